/* MuteControl: a route's mute switch. Its value is the route's own mute;
 * the route's MuteMaster holds it for the process thread together with
 * the points the mute acts at, and with the muting that others' solos
 * put on the route (which the session's solo bookkeeping sets).
 *
 * Non-audio threads (see RouteAutomationControl). */
#pragma once

#include "sorrel/mute_master.h"
#include "sorrel/route_automation_control.h"

namespace SORREL {

class MuteControl : public RouteAutomationControl
{
public:
	MuteControl (boost::weak_ptr<Route>, boost::shared_ptr<MuteMaster>);

	/* muted in any way: by itself, by others' solos or by its masters */
	bool muted () const;
	bool muted_by_self () const { return _mute_master->muted_by_self (); }
	bool muted_by_others_soloing () const { return _mute_master->muted_by_others_soloing (); }
	/* a VCA master the route is assigned to is muted */
	bool muted_by_masters () const { return _mute_master->muted_by_masters (); }
	/* the route's masters changed their mute: true (and Changed emitted,
	 * not from the user) when that changed the route's */
	bool set_muted_by_masters (bool);

	MuteMaster::MutePoint mute_points () const { return _mute_master->mute_points (); }
	/* emits the MuteMaster's MutePointChanged when they changed */
	void set_mute_points (MuteMaster::MutePoint);

	/* the mute points are saved with the value ("mute-point") */
	XMLNode& get_state () override;
	int set_state (XMLNode const&, int version) override;

protected:
	void actually_set_value (double v, GroupControlDisposition gcd) override;
	/* the master mutes from the block its automation says so */
	void played_rt (double v) noexcept override { _mute_master->set_muted_by_self (v > 0.5); }

private:
	boost::shared_ptr<MuteMaster> _mute_master;
};

} // namespace SORREL
