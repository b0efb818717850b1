/* Source: a stream of samples the session owns (one channel of audio kept
 * as a file in the session folder), identified by its id and name.
 *
 * Construction, state and file work in non-audio threads (they allocate
 * and do I/O); AudioSource::read() is audio-thread safe. */
#pragma once

#include <atomic>
#include <string>

#include <kiln/id.h>
#include <kiln/signals.h>
#include <kiln/stateful_destructible.h>

#include "sorrel/types.h"

namespace SORREL {

class Session;

class Source : public Kiln::StatefulDestructible, public boost::enable_shared_from_this<Source>
{
public:
	Source (Session& s, std::string const& name);
	~Source () override;

	std::string const& name () const { return _name; }
	Session& session () const { return _session; }

	virtual samplecnt_t length () const = 0;
	bool empty () const { return length () == 0; }

	/* How many regions use the source; the session drops unused ones. */
	int use_count () const { return _use_count.load (); }
	void inc_use_count () { ++_use_count; }
	void dec_use_count () { --_use_count; }

	XMLNode& get_state () override;
	int set_state (XMLNode const&, int version) override;

protected:
	Session& _session;
	std::string _name;
	std::atomic<int> _use_count { 0 };
};

/* A source of audio samples. read() copies from memory: the audio thread
 * may call it. */
class AudioSource : public Source
{
public:
	AudioSource (Session& s, std::string const& name) : Source (s, name) {}

	/* Copies up to cnt samples from position start into dst; returns the
	 * number copied (fewer past the end). Audio-thread safe. */
	virtual samplecnt_t read (Sample* dst, samplepos_t start, samplecnt_t cnt) const = 0;

	/* Largest absolute sample value (non-audio thread). */
	virtual Sample max_amplitude () const = 0;
};

} // namespace SORREL
