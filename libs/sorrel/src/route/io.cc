#include "sorrel/io.h"

#include <kiln/xml++.h>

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
	return _name + (_direction == Input ? "/audio_in " : "/audio_out ") + std::to_string (n + 1);
}

void
IO::ensure_ports (uint32_t n)
{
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
		if (i < _ports.size ()) {
			_ports[i]->set_state (*child, version);
		}
		++i;
	}
	return 0;
}

} // namespace SORREL
