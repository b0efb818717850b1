#include "sorrel/export_channel.h"

#include <algorithm>

namespace SORREL {

bool
PortExportChannel::prepare (pframes_t max_frames)
{
	_live.clear ();
	for (auto const& w : _ports) {
		if (boost::shared_ptr<AudioPort> p = w.lock ()) {
			_live.push_back (p);
		}
	}
	_mix.assign (max_frames, 0.f);
	return !_live.empty ();
}

Sample const*
PortExportChannel::read (pframes_t frames)
{
	frames = std::min<pframes_t> (frames, (pframes_t) _mix.size ());
	std::fill (_mix.begin (), _mix.begin () + frames, 0.f);
	for (auto const& p : _live) {
		AudioBuffer const& b = p->buffer ();
		Sample const* d = b.data ();
		if (!d) {
			continue;
		}
		const pframes_t n = std::min (frames, b.size ());
		for (pframes_t i = 0; i < n; ++i) {
			_mix[i] += d[i];
		}
	}
	return _mix.data ();
}

void
PortExportChannel::release ()
{
	_live.clear ();
}

} // namespace SORREL
