/*
 * Supplies export audio block by block from live ports summed together, from a region, or from a
 * route, where a bus is read at its tap and a track from its playlist. The code counts on an order
 * of calls: prepare() sizes the buffer and takes hold of the sources, align_to() sets the delays,
 * the reads follow, and release() lets go. Aligning makes early sources wait until they match a
 * common total latency. The pointers returned by the reads lead into the channel's own buffer, so
 * the next read overwrites that data. A factory and create_from_route() pick the kind of channel
 * to build.
 */
#include "sorrel/export_channel.h"

#include <algorithm>

#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/io.h"
#include "sorrel/playlist.h"

namespace SORREL {

// Locks the weak port references and keeps the strong ones in _live until release(), so a port
// dropped elsewhere stays alive while it is read. Ports already gone are skipped, and the result
// is false when none is left.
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
	// This size is the upper bound for later reads: read() cuts a larger request down to it.
	_mix.assign (max_frames, 0.f);
	return !_live.empty ();
}

// The latest port decides: with ports 64 and 256 samples late the answer is 256. Before prepare()
// there are no live ports and it is 0.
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
		// The wait is what the port lacks to the total: with total 512 and latency 128 the line
		// gets 384 zeros. A port later than the total gets an empty line, which read() takes as no
		// delay.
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
		// A port buffer may be shorter than the request; the rest of the block gets nothing from
		// this port.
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

RegionExportChannel::RegionExportChannel (boost::shared_ptr<AudioRegion const> r, uint32_t channel, bool with_fades)
	: _region (r)
	, _channel (channel)
	, _with_fades (with_fades)
{
}

bool
RegionExportChannel::prepare (pframes_t max_frames)
{
	_buf.assign (max_frames, 0.f);
	// A channel index past the region's last one is refused here, and read_at() answers it with
	// silence.
	return _region && _channel < _region->n_channels ();
}

Sample const*
RegionExportChannel::read (pframes_t frames)
{
	/* without a position only silence is sure to be right */
	std::fill (_buf.begin (), _buf.begin () + std::min<size_t> (frames, _buf.size ()), 0.f);
	return _buf.data ();
}

Sample const*
RegionExportChannel::read_at (samplepos_t position, pframes_t frames)
{
	frames = std::min<pframes_t> (frames, (pframes_t) _buf.size ());
	std::fill (_buf.begin (), _buf.begin () + frames, 0.f);
	if (!_region || _channel >= _region->n_channels ()) {
		return _buf.data ();
	}
	if (_with_fades) {
		_region->read_at (_buf.data (), position, frames, _channel);
		return _buf.data ();
	}
	// Clips the request to the region, then maps it to the source. For a long region at 1000 with
	// start 200, reading 256 samples at 900 gives s0 1000 and s1 1156: 156 samples from source
	// position 200 land at buffer offset 100. A request wholly outside leaves s1 <= s0 and stays
	// silent.
	const samplepos_t s0 = std::max (position, _region->position ());
	const samplepos_t s1 = std::min (position + (samplepos_t) frames, _region->end ());
	if (s1 > s0) {
		if (boost::shared_ptr<AudioSource> src = _region->audio_source (_channel)) {
			src->read (_buf.data () + (s0 - position), _region->start () + (s0 - _region->position ()),
				   s1 - s0);
		}
	}
	return _buf.data ();
}

void
RegionExportChannel::release ()
{
	_buf.clear ();
}

void
RouteExportChannel::create_from_route (std::list<ExportChannelPtr>& list, boost::shared_ptr<Route> route)
{
	if (!route || route->is_monitor ()) {
		return;
	}
	// Audio tracks must be caught before the is_track() test below, which drops the tracks that
	// are not audio. What passes both is treated as a bus.
	if (boost::shared_ptr<AudioTrack> t = boost::dynamic_pointer_cast<AudioTrack> (route)) {
		for (uint32_t c = 0; c < t->n_channels (); ++c) {
			list.push_back (ExportChannelPtr (new RouteExportChannel (t, c)));
		}
		return;
	}
	if (route->is_track ()) {
		return;
	}
	for (uint32_t c = 0; c < route->n_channels (); ++c) {
		list.push_back (ExportChannelPtr (new RouteExportChannel (route, c)));
	}
}

RouteExportChannel::RouteExportChannel (boost::shared_ptr<AudioTrack> t, uint32_t channel)
	: _track (t)
	, _channel (channel)
{
}

RouteExportChannel::RouteExportChannel (boost::shared_ptr<Route> bus, uint32_t channel)
	: _bus (bus)
	, _channel (channel)
{
}

bool
RouteExportChannel::prepare (pframes_t max_frames)
{
	_buf.assign (max_frames, 0.f);
	// Any earlier alignment is dropped here, so align_to() has to come after prepare().
	_delay = 0;
	_playlist.reset ();
	_line.clear ();
	_head = 0;
	if (boost::shared_ptr<Route> b = _bus.lock ()) {
		if (_channel >= b->n_channels ()) {
			return false;
		}
		// The hold is taken once even if prepare() runs again, because release() gives back just
		// one.
		if (!_tapped) {
			b->hold_head_tap ();
			_tapped = b;
		}
		return true;
	}
	// A bus that no longer exists also gets here; its _track was never set, so the result is
	// false.
	boost::shared_ptr<AudioTrack> t = _track.lock ();
	if (!t || _channel >= t->n_channels ()) {
		return false;
	}
	/* its own playlist, not a frozen one: that holds the processing */
	_playlist = t->playlist ();
	return (bool) _playlist;
}

samplecnt_t
RouteExportChannel::latency () const
{
	/* what feeds the bus is as late as its path up to the bus's input */
	return _tapped ? std::max<samplecnt_t> (0, _tapped->output_latency () - _tapped->signal_latency ()) : 0;
}

Sample const*
RouteExportChannel::read (pframes_t frames)
{
	if (_tapped) {
		return read_tap (frames);
	}
	/* without a position only silence is sure to be right */
	std::fill (_buf.begin (), _buf.begin () + std::min<size_t> (frames, _buf.size ()), 0.f);
	return _buf.data ();
}

Sample const*
RouteExportChannel::read_at (samplepos_t position, pframes_t frames)
{
	// The tap delivers what the bus is carrying now, so the position plays no part.
	if (_tapped) {
		return read_tap (frames);
	}
	frames = std::min<pframes_t> (frames, (pframes_t) _buf.size ());
	if (!_playlist) {
		std::fill (_buf.begin (), _buf.begin () + frames, 0.f);
		return _buf.data ();
	}
	/* silent while an edit holds the regions, as the track itself plays it */
	_playlist->read (_buf.data (), position - _delay, frames, _channel);
	return _buf.data ();
}

Sample const*
RouteExportChannel::read_tap (pframes_t frames)
{
	frames = std::min<pframes_t> (frames, (pframes_t) _buf.size ());
	Sample const* d = _tapped->head_tap (_channel);
	if (!d) {
		std::fill (_buf.begin (), _buf.begin () + frames, 0.f);
		return _buf.data ();
	}
	if (_line.empty ()) {
		std::copy (d, d + frames, _buf.begin ());
		return _buf.data ();
	}
	/* each sample comes out the line's length later */
	const size_t len = _line.size ();
	for (pframes_t i = 0; i < frames; ++i) {
		_buf[i] = _line[_head];
		_line[_head] = d[i];
		if (++_head == len) {
			_head = 0;
		}
	}
	return _buf.data ();
}

void
RouteExportChannel::align_to (samplecnt_t total)
{
	if (_tapped) {
		// A bus with output latency 700 and signal latency 200 is 500 late; with a total of 800
		// its line holds 300 samples.
		_line.assign ((size_t) std::max<samplecnt_t> (0, total - latency ()), 0.f);
		_head = 0;
		return;
	}
	/* the timeline itself is not late: reading it earlier delays it */
	_delay = std::max<samplecnt_t> (0, total);
}

void
RouteExportChannel::release ()
{
	// Resetting _tapped along with the hold makes a second release() harmless and lets a later
	// prepare() take a new hold.
	if (_tapped) {
		_tapped->release_head_tap ();
		_tapped.reset ();
	}
	_playlist.reset ();
	_line.clear ();
	_buf.clear ();
}

RegionExportChannelFactory::RegionExportChannelFactory (Session& s, boost::shared_ptr<AudioRegion const> r,
							boost::shared_ptr<AudioTrack> t, Type type)
	: _session (s)
	, _region (r)
	, _track (t)
	, _type (type)
{
}

// Gives an empty pointer when the type has no channel i, such as i = 2 for a two-channel region,
// so the caller has to test the result.
ExportChannelPtr
RegionExportChannelFactory::create (uint32_t i) const
{
	switch (_type) {
	case Raw:
	case Fades:
		if (_region && i < _region->n_channels ()) {
			return ExportChannelPtr (new RegionExportChannel (_region, i, _type == Fades));
		}
		break;
	case Processed:
		if (_track && _track->output () && i < _track->output ()->n_ports ().n_audio ()) {
			PortExportChannel* c = new PortExportChannel ();
			c->add_port (_track->output ()->audio (i));
			return ExportChannelPtr (c);
		}
		break;
	case None:
		break;
	}
	return ExportChannelPtr ();
}

} // namespace SORREL
