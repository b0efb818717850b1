/* The route's panning step: the shell's current panner, applied around
 * the strip's gain-and-pan stage. Process thread: no allocation, no lock. */
#include "sorrel/route.h"

#include <cmath>
#include <cstring>

#include "sorrel/panner_shell.h"

namespace SORREL {

void
Route::prepare_panning () noexcept
{
	Panner* p = _panner_shell ? _panner_shell->rt_panner () : nullptr;
	const bool strip_law = p && p->strip_pans () && !_panner_shell->rt_bypassed ();
	/* the strip's centre passes both channels (or the one, 3 dB down
	 * each side, which the step makes up for when bypassed) */
	_strip_pan->set_value_rt (strip_law ? _pan_control->get_value () : 0.5);
}

void
Route::run_panning (pframes_t nframes) noexcept
{
	Panner* p = _panner_shell ? _panner_shell->rt_panner () : nullptr;
	const bool bypassed = p && _panner_shell->rt_bypassed ();
	if (p && (p != _rt_last_panner || bypassed != _rt_panner_was_bypassed)) {
		/* a new panner, or one coming back, starts where its controls are */
		p->reset_gains ();
		_rt_last_panner = p;
		_rt_panner_was_bypassed = bypassed;
	}
	const bool spreads = p && !bypassed && !p->strip_pans ();
	if (p && p->in () == 1 && (bypassed || spreads)) {
		/* the strip's centre put the one channel 3 dB down each side */
		for (auto& b : _bufs) {
			for (pframes_t i = 0; i < nframes; ++i) {
				b[i] *= (Sample) M_SQRT2;
			}
		}
	}
	size_t reached = 0;
	if (spreads) {
		p->distribute (_pan_ptrs.data (), (uint32_t) _pan_ptrs.size (), nframes);
		reached = p->out () > _bufs.size () ? p->out () - _bufs.size () : 0;
	}
	/* outputs the panner does not reach carry the last channel */
	Sample const* last = _bufs.back ().data ();
	for (size_t k = reached; k < _spread_bufs.size (); ++k) {
		memcpy (_spread_bufs[k].data (), last, sizeof (Sample) * nframes);
	}
}

} // namespace SORREL
