/*
 * An undoable change of one control from one value to another. The command holds the control
 * weakly, so running or undoing it after the control is gone does nothing. It is saved by the
 * control's id, and from_state() looks that id up again.
 */
#include "sorrel/control_value_command.h"

#include <cmath>

#include <kiln/xml++.h>

#include "sorrel/automation_control.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"
#include "sorrel/vca.h"
#include "sorrel/vca_manager.h"

namespace SORREL {

char const* const ControlValueCommand::node_name = "ControlValueCommand";

ControlValueCommand::ControlValueCommand (boost::shared_ptr<AutomationControl> c, double from, double to,
					  std::string const& name)
	: Command (name)
	, _control (c)
	, _from (from)
	, _to (to)
{
}

void
ControlValueCommand::operator() ()
{
	if (boost::shared_ptr<AutomationControl> c = _control.lock ()) {
		c->set_value (_to, Kiln::Controllable::NoGroup);
	}
}

void
ControlValueCommand::undo ()
{
	if (boost::shared_ptr<AutomationControl> c = _control.lock ()) {
		c->set_value (_from, Kiln::Controllable::NoGroup);
	}
}

XMLNode&
ControlValueCommand::get_state ()
{
	XMLNode* node = new XMLNode (node_name);
	node->set_property ("name", _name);
	// If the control is gone the id is left out, and from_state() then refuses the node.
	if (boost::shared_ptr<AutomationControl> c = _control.lock ()) {
		node->set_property ("obj-id", c->id ().to_s ());
	}
	node->set_property ("from", _from);
	node->set_property ("to", _to);
	return *node;
}

ControlValueCommand*
ControlValueCommand::from_state (Session& s, XMLNode const& node)
{
	std::string id_text, name;
	double from, to;
	// The order matters: from and to are uninitialised until get_property() succeeds, and
	// short-circuiting keeps isfinite() from reading them earlier. NaN and infinite values are
	// refused.
	if (node.name () != node_name || !node.get_property ("obj-id", id_text) || !node.get_property ("from", from) ||
	    !node.get_property ("to", to) || !std::isfinite (from) || !std::isfinite (to)) {
		return nullptr;
	}
	node.get_property ("name", name);
	Kiln::ID const id (id_text);
	boost::shared_ptr<AutomationControl> c;
	boost::shared_ptr<RouteList> routes = s.routes ().get_routes ();
	for (auto const& r : *routes) {
		// The assignment inside the condition is intended; c stays null when no route has the id.
		if ((c = r->automation_control (id))) {
			break;
		}
	}
	// Routes are searched first, then the VCAs' own controls, and last the session-wide lookup.
	// There the cast gives null for a controllable that is not an AutomationControl, and so no
	// command is made.
	if (!c) {
		for (auto const& v : s.vca_manager ().vcas ()) {
			for (auto const& vc :
			     { v->gain_control (), boost::shared_ptr<AutomationControl> (v->mute_control ()),
			       boost::shared_ptr<AutomationControl> (v->solo_control ()) }) {
				if (vc && vc->id () == id) {
					c = vc;
				}
			}
		}
	}
	if (!c) {
		c = boost::dynamic_pointer_cast<AutomationControl> (s.controllable_by_id (id));
	}
	return c ? new ControlValueCommand (c, from, to, name) : nullptr;
}

} // namespace SORREL
