/*
 * Scales a route's audio channels in place by its gain control, or by 1 when it has none.
 * configure and run share the channel counts through atomics. run keeps the gain it ended on, so
 * the next block ramps from there to the control's present value and a change makes no step at a
 * block's edge.
 */
#include "sorrel/amp.h"
#include "sorrel/route_context.h"

#include <algorithm>

#include "gain_ramp.h"

namespace SORREL {

Amp::Amp (RouteContext& s, std::string const& name, boost::shared_ptr<AutomationControl> gain, ChanCount streams)
	: Processor (s, name)
	, _gain_control (gain)
	, _n_audio (streams.n_audio ())
	, _n_midi (streams.n_midi ())
	, _current (gain ? (gain_t) gain->get_value () : 1.f)
{
	set_display_to_user (false);
}

ChanCount
Amp::input_streams () const
{
	ChanCount c;
	c.set_audio (_n_audio.load ());
	c.set_midi (_n_midi.load ());
	return c;
}

void
Amp::configure (ChanCount c)
{
	ChanCount const was = input_streams ();
	_n_audio.store (c.n_audio ());
	_n_midi.store (c.n_midi ());
	if (!(was == c)) {
		ConfigurationChanged (c, c); /* EMIT SIGNAL */
	}
}

void
Amp::run (BufferSet& bufs, samplepos_t, pframes_t nframes) noexcept
{
	if (nframes == 0) {
		return;
	}
	const gain_t from = _current.load (std::memory_order_relaxed);
	const gain_t to = _gain_control ? (gain_t) _gain_control->get_value () : 1.f;
	// The smaller count wins: with 2 buffers and 6 configured channels only 2 are scaled.
	const uint32_t n = std::min (bufs.count (), _n_audio.load (std::memory_order_relaxed));
	for (uint32_t c = 0; c < n; ++c) {
		gain_ramp_in_place (bufs.channel (c), from, to, nframes);
	}
	_current.store (to, std::memory_order_relaxed);
}

} // namespace SORREL
