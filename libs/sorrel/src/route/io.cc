/*
 * Keeps a named, ordered list of audio ports in one direction, plus an optional MIDI port that
 * joins them in the bundle. Port names derive from the IO's name and the port's index, so renaming
 * the IO renames its audio ports. Saved state relies on the same order.
 */
#include "sorrel/io.h"

#include <kiln/xml++.h>

#include "sorrel/bundle.h"

namespace SORREL {

void
IO::set_name (std::string const& n)
{
	_name = n;
	for (uint32_t i = 0; i < _ports.size (); ++i) {
		_ports[i]->set_name (port_name (i));
	}
}

std::string
IO::port_name (uint32_t n) const
{
	// Names count from one: index 0 of an input called "Bass" becomes "Bass/audio_in 1".
	return _name + (_direction == Input ? "/audio_in " : "/audio_out ") + std::to_string (n + 1);
}

void
IO::ensure_ports (uint32_t n)
{
	// Ports leave and join at the end, so the remaining ones keep their index, name and
	// connections.
	while (_ports.size () > n) {
		_ports.pop_back ();
	}
	while (_ports.size () < n) {
		_ports.push_back (boost::shared_ptr<AudioPort> (new AudioPort (port_name ((uint32_t) _ports.size ()), _direction == Output)));
	}
}

int
IO::connect (uint32_t n, std::string const& other)
{
	return n < _ports.size () ? _ports[n]->connect (other) : -1;
}

int
IO::disconnect (uint32_t n, std::string const& other)
{
	return n < _ports.size () ? _ports[n]->disconnect (other) : -1;
}

void
IO::disconnect_all ()
{
	for (auto& p : _ports) {
		p->disconnect_all ();
	}
}

bool
IO::connected_to (std::string const& other) const
{
	for (auto const& p : _ports) {
		if (p->connected_to (other)) {
			return true;
		}
	}
	return false;
}

boost::shared_ptr<Bundle>
IO::bundle ()
{
	// The same Bundle object is refilled on later calls, so holders of the pointer see the
	// refreshed name and channels.
	if (!_bundle) {
		_bundle.reset (new Bundle (_name, _direction == Input));
	}
	std::vector<Bundle::Channel> chans;
	std::string const prefix = _name + "/";
	auto add = [&] (Port const& p) {
		std::string n = p.name ();
		// The channel label drops the IO's own prefix, "Bass/audio_in 1" becoming "audio_in 1",
		// while the port list keeps the full name.
		if (n.compare (0, prefix.size (), prefix) == 0) {
			n = n.substr (prefix.size ());
		}
		chans.push_back (Bundle::Channel (n, p.type ()));
		chans.back ().ports.push_back (p.full_name ());
	};
	for (auto const& p : _ports) {
		add (*p);
	}
	if (_midi_port) {
		add (*_midi_port);
	}
	_bundle->set_name (_name);
	_bundle->set_channels (chans);
	return _bundle;
}

XMLNode&
IO::get_state () const
{
	XMLNode* node = new XMLNode ("IO");
	node->set_property ("name", _name);
	node->set_property ("direction", std::string (_direction == Input ? "Input" : "Output"));
	for (auto const& p : _ports) {
		node->add_child_nocopy (p->get_state ());
	}
	return *node;
}

int
IO::set_state (XMLNode const& node, int version)
{
	if (node.name () != "IO") {
		return -1;
	}
	/* ports are matched by position: a renamed route keeps its wiring */
	uint32_t i = 0;
	for (XMLNode* child : node.children ("Port")) {
		// Saved ports beyond the current count are skipped, not created, so ensure_ports () has to
		// run first.
		if (i < _ports.size ()) {
			_ports[i]->set_state (*child, version);
		}
		++i;
	}
	return 0;
}

} // namespace SORREL
