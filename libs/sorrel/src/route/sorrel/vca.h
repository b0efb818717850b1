/* VCA: a VCA master, a stripable of its own with a number and a gain
 * that scales every route assigned to it (a route's level is its own
 * gain times the gains of its masters). A master may itself be assigned
 * to other masters (Slavable): their gains, mutes and solos then reach
 * its routes as well. Made and kept by the session's VCAManager.
 *
 * Non-audio threads; the gain and the mute are read by the audio thread
 * through the routes (atomic loads). */
#pragma once

#include <string>

#include "sorrel/automation_control.h"
#include "sorrel/mute_control.h"
#include "sorrel/route_context.h"
#include "sorrel/slavable.h"
#include "sorrel/solo_control.h"
#include "sorrel/stripable.h"

namespace SORREL {

class Session;

class VCA : public Stripable, public Slavable
{
public:
	VCA (RouteContext&, int32_t number, std::string const& name);
	~VCA () override;

	int32_t number () const { return _number; }
	Session& session () const { return _session.session (); }
	RouteContext& session_context () const { return _session; }
	void set_name (std::string const&);

	/* a GainControl, which tells when the master's own masters change */
	boost::shared_ptr<AutomationControl> gain_control () const override { return _gain_control; }
	bool slaved_to (boost::shared_ptr<VCA> const& v) const override { return Slavable::slaved_to (v); }
	/* muting or soloing the master mutes or solos the routes assigned
	 * to it (muted_by_masters, soloed_by_masters) */
	boost::shared_ptr<MuteControl> mute_control () const override { return _mute_control; }
	boost::shared_ptr<SoloControl> solo_control () const override { return _solo_control; }

	/* "%n" in a name template stands for the VCA's number */
	static std::string default_name_template ();
	static std::string name_from_template (std::string const& name_template, int32_t number);

	XMLNode& get_state () override;
	int set_state (XMLNode const&, int version) override;
	/* the masters the state names, once every master of the session is
	 * there (a master may name one saved after it) */
	void set_masters_from_state (XMLNode const&);

protected:
	void masters_changed () override;
	VCA const* as_vca () const override { return this; }

private:
	RouteContext& _session;
	int32_t _number;
	boost::shared_ptr<AutomationControl> _gain_control;
	boost::shared_ptr<MuteControl> _mute_control;
	boost::shared_ptr<SoloControl> _solo_control;
};

typedef std::list<boost::shared_ptr<VCA>> VCAList;

} // namespace SORREL
