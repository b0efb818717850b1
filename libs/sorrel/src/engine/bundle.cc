/*
 * Keeps a named list of channels that all face one direction, each with a type and the names of
 * its ports, and compares such lists or checks their connections through a PortManager. _lock
 * guards the name, the direction and the channels. Methods that change something edit under the
 * lock and call emit_changed() after releasing it, so a handler may read the bundle back without
 * waiting on a lock its own thread holds. Methods that look at two bundles copy the other's data
 * first and never hold both locks together.
 */
#include "sorrel/bundle.h"

#include <algorithm>

#include "sorrel/port_manager.h"

namespace SORREL {

Bundle::Bundle (std::string const& name, bool ports_are_inputs)
	: _name (name)
	, _ports_are_inputs (ports_are_inputs)
{
}

std::string
Bundle::name () const
{
	std::lock_guard<std::mutex> lm (_lock);
	return _name;
}

void
Bundle::set_name (std::string const& n)
{
	{
		std::lock_guard<std::mutex> lm (_lock);
		if (_name == n) {
			return;
		}
		_name = n;
	}
	emit_changed (NameChanged);
}

bool
Bundle::ports_are_inputs () const
{
	std::lock_guard<std::mutex> lm (_lock);
	return _ports_are_inputs;
}

void
Bundle::set_ports_are_inputs (bool yn)
{
	{
		std::lock_guard<std::mutex> lm (_lock);
		if (_ports_are_inputs == yn) {
			return;
		}
		_ports_are_inputs = yn;
	}
	emit_changed (DirectionChanged);
}

ChanCount
Bundle::nchannels () const
{
	std::lock_guard<std::mutex> lm (_lock);
	ChanCount c;
	for (Channel const& ch : _channels) {
		c.set (ch.type, c.get (ch.type) + 1);
	}
	return c;
}

uint32_t
Bundle::n_total () const
{
	std::lock_guard<std::mutex> lm (_lock);
	return (uint32_t) _channels.size ();
}

void
Bundle::add_channel (std::string const& name, DataType t)
{
	{
		std::lock_guard<std::mutex> lm (_lock);
		_channels.push_back (Channel (name, t));
	}
	emit_changed (ConfigurationChanged);
}

void
Bundle::add_channel (std::string const& name, DataType t, std::string const& port)
{
	{
		std::lock_guard<std::mutex> lm (_lock);
		_channels.push_back (Channel (name, t));
		_channels.back ().ports.push_back (port);
	}
	// One notice carries both flags, since the channel arrives with its port already in place.
	emit_changed (Change (ConfigurationChanged | PortsChanged));
}

void
Bundle::remove_channel (uint32_t n)
{
	{
		std::lock_guard<std::mutex> lm (_lock);
		// An index past the end changes nothing and sends no notice; the other methods that edit
		// one channel do the same.
		if (n >= _channels.size ()) {
			return;
		}
		_channels.erase (_channels.begin () + n);
	}
	emit_changed (ConfigurationChanged);
}

void
Bundle::remove_channels ()
{
	{
		std::lock_guard<std::mutex> lm (_lock);
		if (_channels.empty ()) {
			return;
		}
		_channels.clear ();
	}
	emit_changed (ConfigurationChanged);
}

std::string
Bundle::channel_name (uint32_t n) const
{
	std::lock_guard<std::mutex> lm (_lock);
	// An index past the end gives an empty string, which a caller cannot tell from a channel
	// without a name.
	return n < _channels.size () ? _channels[n].name : std::string ();
}

void
Bundle::set_channel_name (uint32_t n, std::string const& name)
{
	{
		std::lock_guard<std::mutex> lm (_lock);
		if (n >= _channels.size () || _channels[n].name == name) {
			return;
		}
		_channels[n].name = name;
	}
	emit_changed (NameChanged);
}

DataType
Bundle::channel_type (uint32_t n) const
{
	std::lock_guard<std::mutex> lm (_lock);
	return n < _channels.size () ? _channels[n].type : DataType (DataType::NIL);
}

std::vector<std::string>
Bundle::channel_ports (uint32_t n) const
{
	std::lock_guard<std::mutex> lm (_lock);
	return n < _channels.size () ? _channels[n].ports : std::vector<std::string> ();
}

void
Bundle::set_port (uint32_t n, std::string const& port)
{
	{
		std::lock_guard<std::mutex> lm (_lock);
		if (n >= _channels.size ()) {
			return;
		}
		// Replaces whatever ports the channel had, where add_port_to_channel() keeps them.
		_channels[n].ports.assign (1, port);
	}
	emit_changed (PortsChanged);
}

void
Bundle::add_port_to_channel (uint32_t n, std::string const& port)
{
	{
		std::lock_guard<std::mutex> lm (_lock);
		if (n >= _channels.size ()) {
			return;
		}
		std::vector<std::string>& p = _channels[n].ports;
		// A port already in the channel is not added again, and no notice goes out.
		if (std::find (p.begin (), p.end (), port) != p.end ()) {
			return;
		}
		p.push_back (port);
	}
	emit_changed (PortsChanged);
}

void
Bundle::remove_port_from_channel (uint32_t n, std::string const& port)
{
	{
		std::lock_guard<std::mutex> lm (_lock);
		if (n >= _channels.size ()) {
			return;
		}
		std::vector<std::string>& p = _channels[n].ports;
		std::vector<std::string>::iterator i = std::find (p.begin (), p.end (), port);
		if (i == p.end ()) {
			return;
		}
		p.erase (i);
	}
	emit_changed (PortsChanged);
}

void
Bundle::set_channels (std::vector<Channel> const& c)
{
	// Collects every kind of difference, so one notice covers the whole replacement.
	int what = 0;
	{
		std::lock_guard<std::mutex> lm (_lock);
		if (c == _channels) {
			return;
		}
		if (c.size () != _channels.size ()) {
			what |= ConfigurationChanged;
		}
		// Only positions present in both lists are compared; surplus channels count as
		// ConfigurationChanged. Going from channels named L, R to L, X, Y gives
		// ConfigurationChanged and NameChanged. This has to run before the old list is
		// overwritten.
		for (size_t i = 0; i < std::min (c.size (), _channels.size ()); ++i) {
			if (c[i].name != _channels[i].name) {
				what |= NameChanged;
			}
			if (c[i].type != _channels[i].type) {
				what |= TypeChanged;
			}
			if (c[i].ports != _channels[i].ports) {
				what |= PortsChanged;
			}
		}
		_channels = c;
	}
	emit_changed (Change (what));
}

bool
Bundle::offers_port (std::string const& port) const
{
	std::lock_guard<std::mutex> lm (_lock);
	for (Channel const& ch : _channels) {
		if (std::find (ch.ports.begin (), ch.ports.end (), port) != ch.ports.end ()) {
			return true;
		}
	}
	return false;
}

bool
Bundle::offers_port_alone (std::string const& port) const
{
	std::lock_guard<std::mutex> lm (_lock);
	for (Channel const& ch : _channels) {
		// A channel that holds this port together with others does not count, though a later
		// channel may still match.
		if (ch.ports.size () == 1 && ch.ports[0] == port) {
			return true;
		}
	}
	return false;
}

bool
Bundle::has_same_ports (boost::shared_ptr<Bundle const> other) const
{
	if (!other) {
		return false;
	}
	if (other.get () == this) {
		return true;
	}
	// The copy lets the other bundle's lock go before this one's is taken. Holding both could
	// deadlock when two threads compare the same pair from opposite sides.
	std::vector<Channel> theirs;
	{
		std::lock_guard<std::mutex> lm (other->_lock);
		theirs = other->_channels;
	}
	std::lock_guard<std::mutex> lm (_lock);
	if (theirs.size () != _channels.size ()) {
		return false;
	}
	for (size_t i = 0; i < theirs.size (); ++i) {
		// Ports are compared by position and in order, so a, b differs from b, a. Names, types and
		// direction play no part.
		if (theirs[i].ports != _channels[i].ports) {
			return false;
		}
	}
	return true;
}

bool
Bundle::connected_to_anything (PortManager& pm) const
{
	// Works on a copy, so _lock is not held while the port manager is asked.
	std::vector<Channel> chans;
	{
		std::lock_guard<std::mutex> lm (_lock);
		chans = _channels;
	}
	for (Channel const& ch : chans) {
		for (std::string const& p : ch.ports) {
			if (pm.connected (p)) {
				return true;
			}
		}
	}
	return false;
}

bool
Bundle::connected_to (boost::shared_ptr<Bundle const> other, PortManager& pm, DataType type, bool exclusive) const
{
	if (!other || other.get () == this) {
		return false;
	}
	std::vector<Channel> theirs;
	bool their_direction;
	{
		std::lock_guard<std::mutex> lm (other->_lock);
		theirs = other->_channels;
		their_direction = other->_ports_are_inputs;
	}
	std::vector<Channel> mine;
	{
		std::lock_guard<std::mutex> lm (_lock);
		mine = _channels;
		// Two bundles facing the same way cannot be connected to each other.
		if (their_direction == _ports_are_inputs) {
			return false;
		}
	}
	auto of_type = [type] (std::vector<Channel>& v) {
		// NIL keeps every channel. Any other type thins out the copies before they are paired: of
		// audio, MIDI, audio, asking for audio leaves the first and third, which then pair as 0
		// and 1.
		if (type.symbol () != DataType::NIL) {
			v.erase (std::remove_if (v.begin (), v.end (),
						 [type] (Channel const& c) { return c.type != type; }),
				 v.end ());
		}
	};
	of_type (mine);
	of_type (theirs);
	// Without the test for empty, two bundles with no channel of this type would pass the loop
	// below and count as connected.
	if (mine.empty () || mine.size () != theirs.size ()) {
		return false;
	}
	for (size_t i = 0; i < mine.size (); ++i) {
		std::vector<std::string> const& want = theirs[i].ports;
		// Channel i is matched with channel i, and each port on one side must reach each port on
		// the other: two ports against two need four connections. A channel without ports here
		// asks for nothing.
		for (std::string const& p : mine[i].ports) {
			for (std::string const& q : want) {
				if (!pm.connected_to (p, q)) {
					return false;
				}
			}
			// Looks at this bundle's ports only: a connection from one of them to a port outside
			// the matching channel fails the test, while extra connections on the other bundle's
			// ports are not looked at.
			if (exclusive) {
				std::vector<std::string> has;
				pm.get_connections (p, has);
				for (std::string const& c : has) {
					if (std::find (want.begin (), want.end (), c) == want.end ()) {
						return false;
					}
				}
			}
		}
	}
	return true;
}

bool
Bundle::operator== (Bundle const& o) const
{
	if (&o == this) {
		return true;
	}
	std::vector<Channel> theirs;
	std::string their_name;
	bool their_direction;
	{
		std::lock_guard<std::mutex> lm (o._lock);
		theirs = o._channels;
		their_name = o._name;
		their_direction = o._ports_are_inputs;
	}
	std::lock_guard<std::mutex> lm (_lock);
	// Stricter than has_same_ports(): name and direction must agree too.
	return _name == their_name && _ports_are_inputs == their_direction && _channels == theirs;
}

} // namespace SORREL
