#include "sorrel/export_channel.h"

#include <algorithm>

namespace SORREL {

bool
PortExportChannel::prepare (pframes_t max_frames)
{
	_live.clear ();
	for (auto const& w : _ports) {
		if (boost::shared_ptr<AudioPort> p = w.lock ()) {
			Live l;
			l.port = p;
			_live.push_back (std::move (l));
		}
	}
	_mix.assign (max_frames, 0.f);
	return !_live.empty ();
}

samplecnt_t
PortExportChannel::latency () const
{
	samplecnt_t l = 0;
	for (auto const& p : _live) {
		l = std::max (l, (samplecnt_t) p.port->private_latency_range (false).max);
	}
	return l;
}

void
PortExportChannel::align_to (samplecnt_t total)
{
	for (auto& p : _live) {
		p.latency = (samplecnt_t) p.port->private_latency_range (false).max;
		const samplecnt_t d = std::max<samplecnt_t> (0, total - p.latency);
		p.line.assign ((size_t) d, 0.f);
		p.head = 0;
	}
}

Sample const*
PortExportChannel::read (pframes_t frames)
{
	frames = std::min<pframes_t> (frames, (pframes_t) _mix.size ());
	std::fill (_mix.begin (), _mix.begin () + frames, 0.f);
	for (auto& p : _live) {
		AudioBuffer const& b = p.port->buffer ();
		Sample const* d = b.data ();
		if (!d) {
			continue;
		}
		const pframes_t n = std::min (frames, b.size ());
		if (p.line.empty ()) {
			for (pframes_t i = 0; i < n; ++i) {
				_mix[i] += d[i];
			}
			continue;
		}
		/* the line holds the last samples: each one read comes out
		 * line-length later */
		const size_t len = p.line.size ();
		for (pframes_t i = 0; i < n; ++i) {
			Sample& slot = p.line[p.head];
			_mix[i] += slot;
			slot = d[i];
			if (++p.head == len) {
				p.head = 0;
			}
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
