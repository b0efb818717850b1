#include "transport/transport_control_ui.h"

#include "guikit/action_manager.h"
#include "sorrel/session.h"

#include "app/i18n.h"
#include "app/sorrel_ui.h"

TransportControlUI::TransportControlUI ()
	: Gtk::HBox (false, 2)
	, goto_start_button ("|<")
	, goto_end_button (">|")
	, auto_loop_button ("()")
	, roll_button (">")
	, stop_button ("[]")
	, rec_button ("O")
{
	for (SorrelWidgets::SorrelButton* b :
	     { &goto_start_button, &goto_end_button, &auto_loop_button, &roll_button, &stop_button, &rec_button }) {
		b->set_name ("transport button");
		pack_start (*b, false, false);
	}
	rec_button.set_name ("record enable button");
	goto_start_button.set_tooltip_text (_ ("Go to start of session"));
	goto_end_button.set_tooltip_text (_ ("Go to end of session"));
	auto_loop_button.set_tooltip_text (_ ("Play loop range"));
	roll_button.set_tooltip_text (_ ("Start playback"));
	stop_button.set_tooltip_text (_ ("Stop playback"));
	rec_button.set_tooltip_text (_ ("Toggle record"));
}

void
TransportControlUI::map_actions ()
{
	goto_start_button.set_related_action (ActionManager::get_action ("Transport", "GotoStart"));
	goto_end_button.set_related_action (ActionManager::get_action ("Transport", "GotoEnd"));
	auto_loop_button.set_related_action (ActionManager::get_action ("Transport", "Loop"));
	roll_button.set_related_action (ActionManager::get_action ("Transport", "Roll"));
	stop_button.set_related_action (ActionManager::get_action ("Transport", "Stop"));
	rec_button.set_related_action (ActionManager::get_action ("Transport", "Record"));
}

void
TransportControlUI::set_session (SORREL::Session* s)
{
	SessionHandlePtr::set_session (s);
	session_connections.drop_connections ();
	if (_session) {
		_session->TransportStateChange.connect (
			session_connections, MISSING_INVALIDATOR, [this] () { map_transport_state (); },
			SORREL_UI::instance ());
		_session->RecordStateChanged.connect (
			session_connections, MISSING_INVALIDATOR, [this] () { map_transport_state (); },
			SORREL_UI::instance ());
	}
	map_transport_state ();
}

void
TransportControlUI::map_transport_state ()
{
	bool const rolling = _session && _session->transport_rolling ();
	roll_button.set_active (rolling);
	stop_button.set_active (_session && !rolling);
	if (!_session) {
		rec_button.set_active_state (SorrelWidgets::Off);
		return;
	}
	switch (_session->record_status ()) {
	case SORREL::Session::Recording:
		rec_button.set_active_state (SorrelWidgets::ExplicitActive);
		break;
	case SORREL::Session::Enabled:
		rec_button.set_active_state (SorrelWidgets::ImplicitActive);
		break;
	default:
		rec_button.set_active_state (SorrelWidgets::Off);
		break;
	}
}
