/* Delivery, Send and InternalSend (delivery.h, send.h). */
#include "sorrel/delivery.h"
#include "sorrel/send.h"

#include <algorithm>

#include "gain_ramp.h"
#include "sorrel/amp.h"
#include "sorrel/meter.h"
#include "sorrel/panner_shell.h"
#include "sorrel/route.h"
#include "sorrel/route_context.h"

namespace SORREL {

Delivery::Delivery (RouteContext& s, boost::weak_ptr<Route> owner, std::string const& name, Role role,
		    boost::shared_ptr<Amp> amp, boost::shared_ptr<PeakMeter> meter,
		    boost::shared_ptr<PannerShell> shell)
	: Processor (s, name)
	, _owner (owner)
	, _role (role)
	, _amp (amp)
	, _meter (meter)
	, _panner_shell (shell)
{
}

Delivery::~Delivery () {}

boost::shared_ptr<AutomationControl>
Delivery::gain_control () const
{
	// An amp held by the delivery wins. Without one, only the Main role borrows the route's gain
	// control; any other role, or a route already gone, yields a null pointer that callers must
	// check.
	if (_amp) {
		return _amp->gain_control ();
	}
	boost::shared_ptr<Route> r = _role == Main ? _owner.lock () : boost::shared_ptr<Route> ();
	return r ? r->gain_control () : boost::shared_ptr<AutomationControl> ();
}

boost::shared_ptr<Panner>
Delivery::panner () const
{
	return _panner_shell ? _panner_shell->panner () : boost::shared_ptr<Panner> ();
}

/* the main outputs: the channels that reach the strip's gain stage onto
 * the output's audio ports; onto two of them the strip pans its first two */
uint32_t
Delivery::pans_required () const
{
	boost::shared_ptr<Route> r = _owner.lock ();
	if (!r) {
		return 0;
	}
	// With two outputs and six pan inputs this gives 2; with four outputs it gives all 6. A single
	// output, or none, also falls under the limit of two.
	return pan_outs () > 2 ? r->pan_inputs () : std::min<uint32_t> (r->pan_inputs (), 2);
}

uint32_t
Delivery::pan_outs () const
{
	boost::shared_ptr<Route> r = _owner.lock ();
	return r && r->output () ? r->output ()->n_ports ().n_audio () : 0;
}

void
Delivery::run (BufferSet& bufs, samplepos_t pos, pframes_t nframes) noexcept
{
	// The amp runs on bufs before the meter does, so the meter reads the level after the gain.
	if (_amp) {
		_amp->run (bufs, pos, nframes);
	}
	if (_meter && rt_metering ()) {
		_meter->run (bufs, pos, nframes);
	}
}

Send::Send (RouteContext& s, boost::weak_ptr<Route> owner, std::string const& name, Role role,
	    boost::shared_ptr<Amp> amp, boost::shared_ptr<PeakMeter> meter, boost::shared_ptr<PannerShell> shell)
	: Delivery (s, owner, name, role, amp, meter, shell)
{
}

void
Send::set_metering (bool yn)
{
	if (yn) {
		++_metering;
		return;
	}
	// Unbalanced calls must not take the count below zero. A failed exchange reloads n with the
	// current value, so n > 0 is tested again against what another thread has just stored.
	int n = _metering.load ();
	while (n > 0 && !_metering.compare_exchange_weak (n, n - 1)) {
	}
}

boost::shared_ptr<InternalSend>
InternalSend::create (RouteContext& s, boost::shared_ptr<Route> owner, boost::shared_ptr<Route> target, uint32_t slot)
{
	const uint32_t n = owner->n_buffers ();
	boost::shared_ptr<Amp> amp (
		new Amp (s, "amp", owner->send_level_control (slot), ChanCount (DataType::AUDIO, n)));
	boost::shared_ptr<PeakMeter> meter (new PeakMeter (s, "meter", n));
	meter->configure (ChanCount (DataType::AUDIO, n));
	/* the send's pan is a balance over its two sides: no width */
	boost::shared_ptr<PannerShell> shell (
		new PannerShell (boost::shared_ptr<Pannable> (new Pannable (owner->send_pan_control (slot),
									    boost::shared_ptr<AutomationControl> ())),
				 nullptr, false));
	shell->set_speakers (s.speakers ());
	boost::shared_ptr<InternalSend> send (new InternalSend (s, owner, target, slot, amp, meter, shell));
	// The shell is configured last because both counts come from the finished send: the owner's
	// buffers in, the target's buffers out.
	shell->configure (send->pans_required (), send->pan_outs ());
	return send;
}

boost::shared_ptr<Route>
InternalSend::target_route () const
{
	boost::shared_ptr<Route> r = _target.lock ();
	// The route found by id is not stored, so the lookup repeats on each call for as long as the
	// weak pointer is empty, and the result can still be null.
	if (!r && !_target_id.empty ()) {
		/* a loaded send meets its bus once the bus is in the session */
		r = _session.route_context ().route_by_id (Kiln::ID (_target_id));
	}
	return r;
}

InternalSend::InternalSend (RouteContext& s, boost::shared_ptr<Route> owner, boost::shared_ptr<Route> target,
			    uint32_t slot, boost::shared_ptr<Amp> amp, boost::shared_ptr<PeakMeter> meter,
			    boost::shared_ptr<PannerShell> shell)
	: Send (s, owner, target ? target->name () : std::string (), Aux, amp, meter, shell)
	, _target (target)
	, _slot (slot)
	, _n_channels (owner->n_buffers ())
	, _n_outs (target ? target->n_buffers () : owner->n_buffers ())
	, _bufs (_n_channels, std::vector<Sample> (Route::max_block, 0.f))
{
	if (target) {
		_target_id = target->id ().to_s ();
	}
	// The pointer tables refer into the sample storage, so the vectors must keep their size from
	// here on, or the pointers would dangle.
	for (auto& b : _bufs) {
		_buf_ptrs.push_back (b.data ());
	}
	if (slot == no_slot) {
		_tap.assign (_n_channels, std::vector<Sample> (Route::max_block, 0.f));
		for (auto& b : _tap) {
			_tap_ptrs.push_back (b.data ());
		}
	}
}

uint32_t
InternalSend::pans_required () const
{
	return _n_channels;
}

uint32_t
InternalSend::pan_outs () const
{
	// Taken once at construction; a send made without a target counts the owner's buffers instead.
	return _n_outs;
}

void
InternalSend::rt_meter (Sample const* const* chans, uint32_t n, gain_t from, gain_t to, gain_t const* chan_gain,
			pframes_t nframes) noexcept
{
	if (!rt_metering ()) {
		return;
	}
	// Both limits keep the writes inside _bufs, which holds _n_channels buffers of max_block
	// samples. Of a longer block only the first max_block samples are metered.
	nframes = std::min (nframes, Route::max_block);
	n = std::min (n, _n_channels);
	for (uint32_t c = 0; c < n; ++c) {
		Sample const* src = chans[c];
		Sample* dst = _buf_ptrs[c];
		const gain_t k = chan_gain ? chan_gain[c] : 1.f;
		// The scaled copy goes to the send's own buffers and leaves chans untouched. From 0 to 1
		// over four frames g is 0.25, 0.5, 0.75 and 1, each multiplied by the channel's k.
		gain_ramp (from, to, nframes, [=] (pframes_t i, gain_t g) { dst[i] = src[i] * g * k; });
	}
	BufferSet bs;
	bs.set (_buf_ptrs.data (), n, nframes);
	/* the amp applies the send's level, as the bus hears it */
	Delivery::run (bs, 0, nframes);
}

} // namespace SORREL
