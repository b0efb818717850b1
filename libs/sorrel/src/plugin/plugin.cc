#include "sorrel/plugin.h"

namespace SORREL {

int
Plugin::port_by_name (std::string const& name, uint32_t nth) const
{
	for (uint32_t i = 0; i < _ports.size (); ++i) {
		if (_ports[i].name == name) {
			if (nth == 0) {
				return (int) i;
			}
			--nth;
		}
	}
	return -1;
}

uint32_t
Plugin::n_audio_inputs () const
{
	uint32_t n = 0;
	for (auto const& p : _ports) {
		n += (p.is_audio && p.is_input) ? 1 : 0;
	}
	return n;
}

uint32_t
Plugin::n_audio_outputs () const
{
	uint32_t n = 0;
	for (auto const& p : _ports) {
		n += (p.is_audio && !p.is_input) ? 1 : 0;
	}
	return n;
}

} // namespace SORREL
