/*
 * Turns values written to seven controllables into activations of GUI actions. Each controllable
 * has a fixed kind; set_value filters out releases, maps the kind to an action name and looks that
 * action up only when it fires, so an action registered after construction is still found.
 */
#include "transport/transport_control_provider.h"

#include <cmath>

#include "guikit/action_manager.h"
#include "guikit/gtk_ui.h"

typedef TransportControlProvider::TransportControllable TC;

TransportControlProvider::TransportControlProvider ()
	: roll_controllable (new TC ("transport roll", TC::Roll))
	, stop_controllable (new TC ("transport stop", TC::Stop))
	, goto_start_controllable (new TC ("transport goto start", TC::GotoStart))
	, goto_end_controllable (new TC ("transport goto end", TC::GotoEnd))
	, auto_loop_controllable (new TC ("transport auto loop", TC::Loop))
	, play_selection_controllable (new TC ("transport play selection", TC::PlaySelection))
	, rec_controllable (new TC ("transport rec-enable", TC::Record))
{
}

TransportControlProvider::~TransportControlProvider () {}

TC::TransportControllable (std::string name, ToggleType t)
	: Kiln::Controllable (name)
	, type (t)
{
}

const char*
TC::action_name (ToggleType t)
{
	switch (t) {
	case Roll:
		return "Roll";
	case Stop:
		return "Stop";
	case Record:
		return "Record";
	case GotoStart:
		return "GotoStart";
	case GotoEnd:
		return "GotoEnd";
	case Loop:
		return "Loop";
	case PlaySelection:
		return "PlaySelection";
	}
	return "";
}

void
TC::set_value (double value, Kiln::Controllable::GroupControlDisposition)
{
	/* a momentary trigger: a release (below 0.5) does nothing */
	if (std::isnan (value) || value < 0.5) {
		return;
	}
	std::string const name = action_name (type);
	// The name is captured by value because the slot may run after set_value has returned; it does
	// not refer back to the controllable.
	auto fire = [name] () {
		if (Glib::RefPtr<Gtk::Action> act = ActionManager::get_action ("Transport", name, false)) {
			act->activate ();
		}
	};
	/* actions run GUI code: a surface's thread queues it there */
	if (Guikit::UI* ui = Guikit::UI::instance ()) {
		ui->call_slot (MISSING_INVALIDATOR, fire);
	} else {
		fire ();
	}
}
