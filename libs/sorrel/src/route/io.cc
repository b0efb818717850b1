#include "sorrel/io.h"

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

} // namespace SORREL
