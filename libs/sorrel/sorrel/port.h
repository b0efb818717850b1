/* Port, AudioPort: a named connection point of a route's IO. An audio
 * port carries one block of samples per process cycle: the buffer it
 * points at is owned by its route and valid for the current cycle.
 *
 * Names and connections change in non-audio threads; the buffer pointer
 * is read and set in the audio thread. */
#pragma once

#include <string>

#include "sorrel/chan_count.h"
#include "sorrel/types.h"

namespace SORREL {

class AudioBuffer
{
public:
	AudioBuffer () {}
	AudioBuffer (Sample* d, pframes_t n) : _data (d), _size (n) {}
	Sample* data (samplecnt_t offset = 0) const { return _data + offset; }
	pframes_t size () const { return _size; }
	void set_data (Sample* d, pframes_t n) { _data = d; _size = n; }
private:
	Sample* _data = nullptr;
	pframes_t _size = 0;
};

class Port
{
public:
	Port (std::string const& name, DataType type, bool is_output)
		: _name (name), _type (type), _is_output (is_output) {}
	virtual ~Port () {}

	std::string const& name () const { return _name; }
	void set_name (std::string const& n) { _name = n; }
	DataType type () const { return _type; }
	bool sends_output () const { return _is_output; }
	bool receives_input () const { return !_is_output; }

	/* set before any session loads (-P): no port gets connected */
	static bool _connecting_blocked;

private:
	std::string _name;
	DataType _type;
	bool _is_output;
};

class AudioPort : public Port
{
public:
	AudioPort (std::string const& name, bool is_output) : Port (name, DataType::AUDIO, is_output) {}

	/* The samples of the current cycle (audio thread, or a render
	 * callback of the session). */
	AudioBuffer& get_audio_buffer (pframes_t) { return _buffer; }
	AudioBuffer const& buffer () const { return _buffer; }
	void set_buffer (Sample* d, pframes_t n) { _buffer.set_data (d, n); }

private:
	AudioBuffer _buffer;
};

} // namespace SORREL
