/* Delivery: a place where a route's signal leaves it, with the gain,
 * meter and panning of that way out: the route's main outputs (one per
 * route, made with it) and each of its sends (send.h). A console strip
 * shows one delivery at a time on its fader, meter and panner.
 *
 * The parts are shared with whoever shows them; the delivery holds its
 * route weakly, so a view that keeps a delivery past its route finds the
 * counts at zero instead of a dangling route.
 *
 * Made in non-audio threads; run() only in the audio thread (no
 * allocation, no lock); the accessors in any thread. */
#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "sorrel/processor.h"

namespace SORREL {

class RouteContext;

class Amp;
class AutomationControl;
class Panner;
class PannerShell;
class PeakMeter;
class Route;

class Delivery : public Processor
{
public:
	enum Role {
		Main = 0x1,     // the route's own outputs
		External = 0x2, // a send to ports of its own
		Aux = 0x4,      // an internal send into a bus of the session
	};

	Delivery (RouteContext&, boost::weak_ptr<Route> owner, std::string const& name, Role, boost::shared_ptr<Amp>,
		  boost::shared_ptr<PeakMeter>, boost::shared_ptr<PannerShell>);
	~Delivery () override;

	Role role () const { return _role; }
	boost::shared_ptr<Route> owner () const { return _owner.lock (); }

	/* none on a route's main outputs, whose gain the channel strip applies */
	boost::shared_ptr<Amp> amp () const { return _amp; }
	/* what the fader moves: the amp's control, or the main outputs' route's */
	boost::shared_ptr<AutomationControl> gain_control () const;
	boost::shared_ptr<PeakMeter> peak_meter () const { return _meter; }
	boost::shared_ptr<PannerShell> panner_shell () const { return _panner_shell; }
	/* the shell's panner, none while nothing fits the counts */
	boost::shared_ptr<Panner> panner () const;

	/* the panner's input count (the channels panned) and its outputs */
	virtual uint32_t pans_required () const;
	virtual uint32_t pan_outs () const;

	/* Audio thread: the delivery's own stage over what it carries, the
	 * gain and then the meter. A route's main outputs are not run: the
	 * channel strip applies their gain and the route meters itself at
	 * its meter point. */
	void run (BufferSet&, samplepos_t, pframes_t nframes) noexcept override;

protected:
	/* audio thread: whether run() feeds the meter */
	virtual bool rt_metering () const { return false; }

	boost::weak_ptr<Route> _owner;
	Role _role;
	boost::shared_ptr<Amp> _amp;
	boost::shared_ptr<PeakMeter> _meter;
	boost::shared_ptr<PannerShell> _panner_shell;
};

} // namespace SORREL
