/* IO: the input or output side of a route: its ports, in order.
 *
 * Ports are added and removed in non-audio threads (the route does this
 * while the process graph does not run it); the audio thread only reads
 * the port list of a running route. */
#pragma once

#include <string>
#include <vector>

#include "sorrel/port.h"

class XMLNode;

namespace SORREL {

class Bundle;

class IO
{
public:
	enum Direction { Input, Output };

	IO (std::string const& name, Direction d) : _name (name), _direction (d) {}

	std::string const& name () const { return _name; }
	void set_name (std::string const&);
	Direction direction () const { return _direction; }

	ChanCount n_ports () const { return ChanCount (DataType::AUDIO, (uint32_t) _ports.size ()); }

	/* The nth audio port, or null. */
	boost::shared_ptr<AudioPort> audio (uint32_t n) const {
		return n < _ports.size () ? _ports[n] : boost::shared_ptr<AudioPort> ();
	}

	/* Makes the port count n, naming new ports after the IO. */
	void ensure_ports (uint32_t n);

	/* the nth port to the other end (full name); 0 when made or recorded */
	int connect (uint32_t n, std::string const& other);
	int disconnect (uint32_t n, std::string const& other);
	void disconnect_all ();
	/* some port of this IO is connected to the named port */
	bool connected_to (std::string const& other) const;

	/* The IO's ports as a bundle named after the IO, one channel per
	 * port (the MIDI port last), of inputs for an input IO. The same
	 * bundle every time, brought up to date (and its change told) on
	 * each call. */
	boost::shared_ptr<Bundle> bundle ();
	/* a MIDI port of the route's that belongs to this IO (not owned),
	 * or null */
	void set_midi_port (Port* p) { _midi_port = p; }

	/* the ports and their recorded connections */
	XMLNode& get_state () const;
	int set_state (XMLNode const&, int version);

private:
	std::string port_name (uint32_t n) const;

	std::string _name;
	Direction _direction;
	std::vector<boost::shared_ptr<AudioPort> > _ports;
	Port* _midi_port = nullptr;
	boost::shared_ptr<Bundle> _bundle;
};

} // namespace SORREL
