/*
 * Presents a route's mute as an automatable control, while the state the audio side reads lives in
 * the shared MuteMaster. A value set here goes to the master first and then to the base class, and
 * the mute points travel with the control's saved state.
 */
#include "sorrel/mute_control.h"

#include <kiln/xml++.h>

namespace SORREL {

MuteControl::MuteControl (boost::weak_ptr<Route> r, boost::shared_ptr<MuteMaster> mm)
	: RouteAutomationControl ("mute", route_switch_descriptor (MuteAutomation), r)
	, _mute_master (mm)
{
}

bool
MuteControl::muted () const
{
	return muted_by_self () || muted_by_others_soloing () || muted_by_masters ();
}

bool
MuteControl::set_muted_by_masters (bool yn)
{
	// An unchanged flag returns false and sends no signal.
	if (yn == _mute_master->muted_by_masters ()) {
		return false;
	}
	_mute_master->set_muted_by_masters (yn);
	Changed (false, NoGroup); /* EMIT SIGNAL */
	return true;
}

void
MuteControl::set_mute_points (MuteMaster::MutePoint mp)
{
	_mute_master->set_mute_points (mp);
}

void
MuteControl::actually_set_value (double v, GroupControlDisposition gcd)
{
	/* the process thread reads the master, so it changes first */
	_mute_master->set_muted_by_self (clamp (v) > 0.5);
	RouteAutomationControl::actually_set_value (v, gcd);
}

XMLNode&
MuteControl::get_state ()
{
	XMLNode& node = RouteAutomationControl::get_state ();
	node.set_property ("mute-point", (int32_t) mute_points ());
	return node;
}

int
MuteControl::set_state (XMLNode const& node, int version)
{
	int32_t mp;
	if (node.get_property ("mute-point", mp)) {
		// Only the known point bits are kept from a saved number, so a stray bit never reaches the
		// master.
		set_mute_points (MuteMaster::MutePoint (mp & MuteMaster::AllPoints));
	}
	return RouteAutomationControl::set_state (node, version);
}

} // namespace SORREL
