/* IO: the input or output side of a route: its ports, in order (the
 * audio ports, then the route's MIDI port when it has one).
 *
 * Ports are made when the route is built (non-audio thread, before the
 * process graph runs the route); ports added or removed later change the
 * list under the engine's process lock, which no cycle runs without,
 * and their own lock, which the other threads' look-ups take.
 * Connections change in non-audio threads and may block; changed is
 * emitted in the thread that made the change. */
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include <kiln/signals.h>

#include "sorrel/port.h"

class XMLNode;

namespace SORREL {

class Bundle;

/* what changed on an IO */
struct IOChange {
	enum Type {
		NoChange = 0,
		ConfigurationChanged = 0x1, // ports added or removed
		ConnectionsChanged = 0x2,
	};
	IOChange (Type t = NoChange)
		: type (t)
	{
	}
	Type type;
};

class IO
{
public:
	enum Direction { Input, Output };

	IO (std::string const& name, Direction d)
		: _name (name)
		, _direction (d)
	{
	}

	std::string const& name () const { return _name; }
	void set_name (std::string const&);
	Direction direction () const { return _direction; }

	/* ports per data type, the MIDI port included */
	ChanCount n_ports () const
	{
		std::lock_guard<std::mutex> lm (_ports_lock);
		ChanCount c (DataType::AUDIO, (uint32_t) _ports.size ());
		c.set_midi (_midi_port ? 1 : 0);
		return c;
	}
	/* every port in order (the audio ports, then the MIDI port); a port
	 * lives until it is removed, which another thread may do meanwhile:
	 * there, ask for the names */
	std::vector<Port*> ports () const;
	/* the full names of every port in order, read while none can go */
	std::vector<std::string> port_full_names () const;
	/* the port of that full name is one of this IO's */
	bool has_port (std::string const& full_name) const;

	/* The nth audio port, or null (also when another thread's removal
	 * has just taken it). */
	boost::shared_ptr<AudioPort> audio (uint32_t n) const
	{
		std::lock_guard<std::mutex> lm (_ports_lock);
		return n < _ports.size () ? _ports[n] : boost::shared_ptr<AudioPort> ();
	}

	/* The process thread's look at the audio ports: no lock and no
	 * reference, as the list changes only under the engine's process
	 * lock, which a cycle holds (null past the last). */
	uint32_t n_audio_rt () const noexcept { return (uint32_t) _ports.size (); }
	AudioPort* audio_rt (uint32_t n) const noexcept { return n < _ports.size () ? _ports[n].get () : nullptr; }

	/* Makes the port count n, naming new ports after the IO. */
	void ensure_ports (uint32_t n);

	/* the nth port to the other end (full name); 0 when made or recorded */
	int connect (uint32_t n, std::string const& other);
	int disconnect (uint32_t n, std::string const& other);
	void disconnect_all ();
	/* some port of this IO is connected to the named port */
	bool connected_to (std::string const& other) const;

	/* Connects the ports to the bundle's channels, the nth port of each
	 * data type to every port of the bundle's nth channel of that type.
	 * Exclusive: every other connection of the ports is broken first.
	 * Without allow_partial the bundle must have as many channels of each
	 * type as the IO has ports; with it, the types whose counts differ
	 * are paired as far as both go. The bundle's ports must send when
	 * this IO receives and the other way round. 0 when every connection
	 * was made; changed is told whenever something was done. */
	int connect_ports_to_bundle (boost::shared_ptr<Bundle>, bool exclusive, bool allow_partial, void* src);
	/* Breaks the connections that connect_ports_to_bundle would make:
	 * the nth port of each type from the ports of the bundle's nth
	 * channel of that type; other connections stay. 0 when each was
	 * broken; changed is told. */
	int disconnect_ports_from_bundle (boost::shared_ptr<Bundle>, void* src);
	/* breaks every connection of every port */
	int disconnect (void* src);
	/* Audio ports come to an IO whose owner feeds new ones (a route's
	 * outputs, each extra port carrying the route's last channel, or what
	 * its panner puts there) or reshapes itself to them (a route's
	 * inputs: see set_reshape), which also takes a MIDI port when it has
	 * none; add_port fails (-1) elsewhere and when the owner refuses. A
	 * new port is connected to connection when that is not empty. */
	bool can_add_port (DataType t) const
	{
		if (t.symbol () == DataType::AUDIO) {
			return _feed || _reshape;
		}
		return t.symbol () == DataType::MIDI && _reshape && !midi_port ();
	}
	int add_port (std::string const& connection, void* src, DataType);
	/* Breaks the port's connections and drops it; the later ports take
	 * the freed numbers. -1 where no port can be added, for a port not of
	 * this IO's, for its last port and when the owner refuses. */
	int remove_port (Port*, void* src);
	/* The owner of an input IO reshapes itself to the IO's ports: asked
	 * before an audio port is added (add, index the new port's) or the
	 * one at index goes, and before a MIDI port comes or goes (it makes
	 * or drops that port itself, through set_midi_port); false refuses. */
	void set_reshape (std::function<bool (DataType, bool add, uint32_t index)> f) { _reshape = f; }
	/* gives the nth audio port its buffer; set by the owner before the
	 * process graph runs the IO */
	void set_port_feed (std::function<void (AudioPort&, uint32_t)> f) { _feed = f; }
	/* remove_port may take the last audio port (an IO whose owner keeps
	 * other ports of its own beside these) */
	void set_may_lose_last_port (bool y) { _may_lose_last = y; }

	/* The name the back end shows for the IO's ports, "<pretty>/<port>"
	 * each (empty: none); kept for ports made later and saved. */
	void set_pretty_name (std::string const&);
	std::string const& pretty_name () const { return _pretty; }

	/* connections made through this IO, with the caller's source */
	Kiln::Signal2<void, IOChange, void*> changed;
	/* set_name gave it another name */
	Kiln::Signal0<void> NameChanged;

	/* The IO's ports as a bundle named after the IO, one channel per
	 * port (the MIDI port last), of inputs for an input IO. The same
	 * bundle every time, brought up to date (and its change told) on
	 * each call. */
	boost::shared_ptr<Bundle> bundle ();
	/* a MIDI port of the route's that belongs to this IO (not owned),
	 * or null */
	void set_midi_port (Port* p)
	{
		std::lock_guard<std::mutex> lm (_ports_lock);
		_midi_port = p;
	}
	Port* midi_port () const
	{
		std::lock_guard<std::mutex> lm (_ports_lock);
		return _midi_port;
	}

	/* the ports and their recorded connections; a saved count of ports
	 * other than the one made is taken as far as the IO allows */
	XMLNode& get_state () const;
	int set_state (XMLNode const&, int version);

private:
	std::string port_name (uint32_t n) const;
	/* the port list changes while no process cycle runs */
	void append_port (boost::shared_ptr<AudioPort>);
	/* and out of the back end */
	void take_port (uint32_t n);

	std::string _name;
	Direction _direction;
	mutable std::mutex _ports_lock;
	std::vector<boost::shared_ptr<AudioPort>> _ports;
	Port* _midi_port = nullptr;
	boost::shared_ptr<Bundle> _bundle;
	std::function<void (AudioPort&, uint32_t)> _feed;
	std::function<bool (DataType, bool, uint32_t)> _reshape;
	bool _may_lose_last = false;
	std::string _pretty;
	void apply_pretty_name ();
};

} // namespace SORREL
