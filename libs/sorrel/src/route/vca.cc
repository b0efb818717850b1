/*
 * Models a VCA as a stripable with its own gain, mute and solo controls but no route behind them.
 * State is restored in two steps: set_state() reads the identity, presentation and control values,
 * and set_masters_from_state() links masters later, once the manager's list is filled. When its
 * masters change, masters_changed() refreshes the routes and then tells the session and the gain
 * control's listeners.
 */
#include "sorrel/vca.h"

#include <kiln/xml++.h>

#include "sorrel/gain_control.h"
#include "sorrel/route.h"
#include "sorrel/route_context.h"
#include "sorrel/route_group.h"
#include "sorrel/vca_manager.h"

namespace SORREL {

namespace {
ParameterDescriptor
gain_range ()
{
	ParameterDescriptor d (GainAutomation);
	d.lower = 0.f;
	d.upper = 2.f;
	d.normal = 1.f;
	return d;
}
} // namespace

// The controls get empty route pointers because no route owns them, and the mute control brings
// its own MuteMaster for the same reason.
VCA::VCA (RouteContext& s, int32_t number, std::string const& name)
	: Stripable (xml_valid_text (name), PresentationInfo (PresentationInfo::VCA))
	, _session (s)
	, _number (number)
	, _gain_control (new GainControl ("gaincontrol", gain_range (), boost::weak_ptr<Route> ()))
	, _mute_control (new MuteControl (boost::weak_ptr<Route> (), boost::shared_ptr<MuteMaster> (new MuteMaster)))
	, _solo_control (new SoloControl (SoloControl::OfMaster ()))
{
	/* its slaves follow its mute when it changes */
	_mute_control->set_played_through_notifier (true);
}

VCA::~VCA () {}

std::string
VCA::default_name_template ()
{
	return "VCA %n";
}

std::string
VCA::name_from_template (std::string const& name_template, int32_t number)
{
	std::string n = name_template;
	const std::string num = std::to_string (number);
	// The search resumes after the inserted digits, so replaced text is not scanned again. With
	// number 12, "%n-%n" becomes "12-12".
	for (size_t p = n.find ("%n"); p != std::string::npos; p = n.find ("%n", p + num.size ())) {
		n.replace (p, 2, num);
	}
	return n;
}

void
VCA::set_name (std::string const& n)
{
	// The text is cleaned before the comparison, so a name that differs only in characters XML
	// cannot hold counts as unchanged. Empty or unchanged names emit no signal and leave the
	// session clean.
	const std::string v = xml_valid_text (n);
	if (!v.empty () && v != _name) {
		_name = v;
		_session.set_dirty ();
		PresentationInfoChanged ();                                /* EMIT SIGNAL */
		PropertyChanged (Kiln::PropertyChange (Properties::name)); /* EMIT SIGNAL */
	}
}

XMLNode&
VCA::get_state ()
{
	XMLNode* node = new XMLNode ("VCA");
	node->set_property ("id", id ());
	node->set_property ("name", name ());
	node->set_property ("number", _number);
	const std::string m = masters_state ();
	if (!m.empty ()) {
		node->set_property ("vca-masters", m);
	}
	// The children are handed over, not copied, and the caller owns the returned node.
	node->add_child_nocopy (_presentation_info.get_state ());
	node->add_child_nocopy (_gain_control->get_state ());
	node->add_child_nocopy (_mute_control->get_state ());
	node->add_child_nocopy (_solo_control->get_state ());
	return *node;
}

int
VCA::set_state (XMLNode const& node, int version)
{
	if (node.name () != "VCA") {
		return -1;
	}
	Kiln::ID id;
	if (node.get_property ("id", id)) {
		_id = id;
	}
	std::string n;
	if (node.get_property ("name", n) && !n.empty ()) {
		_name = xml_valid_text (n);
	}
	// VCAManager::set_state() builds the object with number 0 and refuses results below 1, so the
	// number has to come from the node.
	node.get_property ("number", _number);
	if (XMLNode* pi = node.child ("PresentationInfo")) {
		_presentation_info.set_state (*pi, version);
	}
	for (XMLNode* c : node.children ("Controllable")) {
		std::string cn;
		c->get_property ("name", cn);
		for (AutomationControl* ctl : { _gain_control.get (), (AutomationControl*) _mute_control.get (),
						(AutomationControl*) _solo_control.get () }) {
			/* older states hold the gain alone, unnamed or named */
			if (cn == ctl->name () || (cn.empty () && ctl == _gain_control.get ())) {
				if (ctl->restore_state (*c, version)) {
					_session.note_repair ("control values outside their range were clamped");
				}
			}
		}
	}
	return 0;
}

void
VCA::set_masters_from_state (XMLNode const& node)
{
	std::string m;
	if (node.get_property ("vca-masters", m)) {
		set_masters_state (m, _session.vca_manager ());
	}
}

void
VCA::masters_changed ()
{
	/* every route below this master follows the new chain */
	for (auto const& r : *_session.get_routes ()) {
		r->refresh_masters ();
	}
	_session.vca_assignments_changed ();
	_session.set_dirty ();
	// The unchecked cast holds because the constructor creates _gain_control as a GainControl. The
	// signal goes last, so listeners find the routes already refreshed.
	boost::static_pointer_cast<GainControl> (_gain_control)->MasterStatusChange (); /* EMIT SIGNAL */
}

} // namespace SORREL
