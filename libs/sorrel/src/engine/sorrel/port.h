/* Port, AudioPort: a named connection point of a route's IO, registered
 * with the back end under the program's client name while the engine has
 * one. A port keeps the connections it was given by the other ends' full
 * names, also while an end does not exist (a device unplugged, a server
 * without that client): they are saved with the session and made again
 * when the other end comes back.
 *
 * Names and connections change in non-audio threads (they may block);
 * the buffer calls are the audio thread's. */
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <boost/enable_shared_from_this.hpp>

#include "sorrel/chan_count.h"
#include "sorrel/port_engine.h"
#include "sorrel/types.h"

class XMLNode;

namespace SORREL {

class PortManager;

class AudioBuffer
{
public:
	AudioBuffer () {}
	AudioBuffer (Sample* d, pframes_t n)
		: _data (d)
		, _size (n)
	{
	}
	Sample* data (samplecnt_t offset = 0) const { return _data + offset; }
	pframes_t size () const { return _size; }
	void set_data (Sample* d, pframes_t n)
	{
		_data = d;
		_size = n;
	}

private:
	Sample* _data = nullptr;
	pframes_t _size = 0;
};

/* Held by shared pointers where the port manager hands them out (see
 * PortManager::get_port_by_name); made through make_port. */
class Port : public boost::enable_shared_from_this<Port>
{
public:
	/* once its owning pointer exists: the manager hands it out only then,
	 * as another thread must not read the owner while it is being made */
	void owned () { _owned.store (true, std::memory_order_release); }
	bool is_owned () const { return _owned.load (std::memory_order_acquire); }

	/* name: the short name, without the client name */
	Port (std::string const& name, DataType type, bool is_output);
	virtual ~Port ();

	Port (Port const&) = delete;
	Port& operator= (Port const&) = delete;

	std::string name () const
	{
		std::lock_guard<std::mutex> lm (_name_lock);
		return _name;
	}
	/* "<client>:<name>" as the back end knows it */
	std::string full_name () const;
	void set_name (std::string const&);
	DataType type () const { return _type; }
	bool sends_output () const { return _is_output; }
	bool receives_input () const { return !_is_output; }
	PortFlags flags () const { return _is_output ? IsOutput : IsInput; }

	/* by the other end's full name; 0 when made or recorded to be made
	 * once both ends exist */
	int connect (std::string const& other);
	int disconnect (std::string const& other);
	void disconnect_all ();
	bool connected () const;
	bool connected_to (std::string const& other) const;
	/* the recorded connections (full names), sorted */
	int get_connections (std::vector<std::string>&) const;

	/* the latency the back end reports for this port's connections */
	LatencyRange public_latency_range (bool playback) const;
	void set_public_latency_range (LatencyRange, bool playback);
	/* latency of the route's own signal path up to this port */
	LatencyRange private_latency_range (bool playback) const;
	void set_private_latency_range (LatencyRange, bool playback);

	XMLNode& get_state () const;
	/* takes the recorded connections of a saved port */
	int set_state (XMLNode const&, int version);

	/* engine side (non-audio threads) */
	PortEngine::PortHandle port_handle () const { return _handle.load (std::memory_order_acquire); }
	/* registers with the back end; 0 when registered */
	int reestablish ();
	/* the back end's ports went: forget the handle */
	void drop ();
	/* makes the recorded connections that are not made yet; with
	 * unseen_only, only those not seen made since the port registered
	 * (one seen made and gone since was undone outside, or its other
	 * end is on its way out: refresh_connections decides) */
	void reconnect (bool unseen_only = false);
	/* takes connections made or broken outside into the record; a
	 * connection whose other end went away stays recorded. True when a
	 * broken one is to be looked at again shortly. */
	bool refresh_connections ();
	/* nothing in the record for refresh_connections to settle: every
	 * connection seen made, none broken a moment ago */
	bool settled () const;
	void manager_gone () { _manager = nullptr; }

	/* set before any session loads (-P): no port gets connected */
	static bool _connecting_blocked;

protected:
	PortManager* _manager;

private:
	/* the other end, one of ours, was disconnected from this port */
	void forget_connection (std::string const& other);
	/* the other end, one of ours, was renamed */
	void rename_connection (std::string const& was, std::string const& now);

	/* the notifier thread reads the name while the GUI renames */
	mutable std::mutex _name_lock;
	std::string _name;
	DataType _type;
	bool _is_output;
	std::atomic<PortEngine::PortHandle> _handle { nullptr };
	std::atomic<bool> _owned { false };
	/* held through a change and the back end's calls for it, so a look
	 * at the back end's connections never crosses one */
	mutable std::mutex _op_lock;
	mutable std::mutex _connections_lock;
	std::set<std::string> _connections;
	/* recorded connections the back end was seen to have made */
	std::set<std::string> _seen;
	/* seen made, then found broken while both ends exist (since when) */
	std::map<std::string, int64_t> _suspect;
	/* broken here (since when): a server's view that still shows one of
	 * them a while is its lag, not a connection made outside */
	std::map<std::string, int64_t> _dropped;
	LatencyRange _private_capture;
	LatencyRange _private_playback;
};

class AudioPort : public Port
{
public:
	AudioPort (std::string const& name, bool is_output)
		: Port (name, DataType::AUDIO, is_output)
	{
	}

	/* The samples of the current cycle as the route sees them (audio
	 * thread, or a render callback of the session). */
	AudioBuffer& get_audio_buffer (pframes_t) { return _buffer; }
	AudioBuffer const& buffer () const { return _buffer; }
	void set_buffer (Sample* d, pframes_t n) { _buffer.set_data (d, n); }

	/* Audio thread, inside the engine's process callback: an input's
	 * samples from the back end (null while it is not registered), and an
	 * output's samples handed to it. */
	Sample const* backend_input (pframes_t);
	void publish (pframes_t);
	/* an output's silence handed to it (its buffer left alone) */
	void publish_silence (pframes_t);

private:
	AudioBuffer _buffer;
};

template <typename P, typename... Args>
boost::shared_ptr<P>
make_port (Args&&... args)
{
	boost::shared_ptr<P> p (new P (std::forward<Args> (args)...));
	p->owned ();
	return p;
}

} // namespace SORREL
