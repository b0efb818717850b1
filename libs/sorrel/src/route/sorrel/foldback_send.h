/* FoldbackSend: a route's send into a foldback bus, a bus outside the
 * main mix that feeds a performer's own monitor mix. A route sends once
 * at most to each foldback bus, at the send's level, before or after its
 * fader as the send's pre-fader switch says, panned between the sides
 * of a stereo bus.
 *
 * The send is owned by its route; the session's process graph holds it
 * too while a cycle may read its controls. Saved with the route, the bus
 * named by its id, and found again once every route is loaded. */
#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <kiln/id.h>
#include <kiln/signals.h>

#include "sorrel/types.h"

class XMLNode;

namespace SORREL {

class AutomationControl;
class Panner;
class PannerShell;
class Route;

class FoldbackSend
{
public:
	explicit FoldbackSend (boost::shared_ptr<Route> target);

	boost::shared_ptr<Route> target () const { return _target.lock (); }
	Kiln::ID const& target_id () const { return _target_id; }
	bool feeds (Route const& r) const;

	boost::shared_ptr<AutomationControl> gain_control () const { return _gain; }
	boost::shared_ptr<AutomationControl> pre_fader_control () const { return _pre; }
	boost::shared_ptr<AutomationControl> enable_control () const { return _enable; }
	/* where the send sits between a stereo bus's two sides (0 left, 0.5
	 * both, 1 right): the azimuth of its panner's pannable */
	boost::shared_ptr<AutomationControl> pan_control () const { return _pan; }
	/* The send's panner, over the channels the route sends onto a
	 * stereo bus's two (the default law of those counts); none while
	 * nothing fits, and a bus of another width takes the send unpanned.
	 * The session configures it as it lays out the feeds. */
	boost::shared_ptr<PannerShell> panner_shell () const { return _panner_shell; }
	boost::shared_ptr<Panner> panner () const;
	bool pre_fader () const;
	bool enabled () const;

	XMLNode& get_state () const;
	/* a send made from `node`, its bus not yet found, or none */
	static boost::shared_ptr<FoldbackSend> from_state (XMLNode const& node, int version);
	/* with the bus once it is in the session */
	void set_target (boost::shared_ptr<Route> const& r)
	{
		_target = r;
		_resolved = true;
	}
	/* whether the send has had its bus (so a lost one has gone) */
	bool was_resolved () const { return _resolved; }

	/* a route made or removed one of its sends; in that thread */
	static Kiln::Signal0<void> RouteSendsChanged;

private:
	FoldbackSend ();

	boost::weak_ptr<Route> _target;
	Kiln::ID _target_id;
	bool _resolved = false;
	boost::shared_ptr<AutomationControl> _gain;
	boost::shared_ptr<AutomationControl> _pre;
	boost::shared_ptr<AutomationControl> _enable;
	boost::shared_ptr<AutomationControl> _pan;
	boost::shared_ptr<PannerShell> _panner_shell;
};

} // namespace SORREL
