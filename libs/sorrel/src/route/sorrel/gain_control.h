/* GainControl: a route's or a VCA master's fader gain. With a disposition that lets the
 * group take part, an active group that shares gain moves its members'
 * faders too: by the same factor when the group is relative (limited so
 * that no fader passes its top), to the same value otherwise.
 *
 * Non-audio threads, like AutomationControl; the audio thread reads the
 * value only. */
#pragma once

#include "sorrel/route_automation_control.h"
#include "sorrel/types.h"

namespace SORREL {

class GainControl : public RouteAutomationControl
{
public:
	GainControl (std::string const& name, ParameterDescriptor const&, boost::weak_ptr<Route>);

	void set_value (double v, GroupControlDisposition gcd = NoGroup) override;

	/* the gain controls of the other members of the route's group while
	 * the group is active and shares gain; none otherwise */
	ControlList grouped_controls () const;

	/* the VCA masters of the control's owner changed */
	Kiln::Signal0<void> MasterStatusChange;
};

} // namespace SORREL
