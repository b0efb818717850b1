/* The application object's alert indicators: the error-log indicator's
 * level from the messages shown, the sync and feedback indicators, the
 * blink steps that drive them, the audition indicator, and the main
 * window's title. */
#include "guikit/action_manager.h"
#include "kiln/xml++.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_audition.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_solo.h"
#include "sorrel/session_transport.h"

#include "app/sorrel_ui.h"
#include "app/transport_bar.h"
#include "config/actions.h"
#include "config/i18n.h"
#include "config/program_name.h"
#include "config/timers.h"
#include "config/ui_configuration.h"
#include "controls/ui_config_base.h"
#include "transport/shuttle_control.h"

// Raises and redraws the alert lights of the transport bar and composes the main window's title.
// Messages raise a stored severity in log_alert_level, and the timer connected by start_blinking()
// calls blink_handler(), which redraws the error, sync, solo, audition and feedback lights from
// the state at that moment. Changes in soloing and auditioning are also shown directly, without
// waiting for the next step. Pressing the error light with button 1 sets the severity back to
// zero.
void
SORREL_UI::display_message (const char* prefix, gint prefix_len, Glib::RefPtr<Gtk::TextBuffer::Tag> ptag,
			    Glib::RefPtr<Gtk::TextBuffer::Tag> mtag, const char* msg)
{
	// A negative prefix_len means that prefix is null-terminated and is measured here. A null
	// prefix becomes an empty string, which leaves the level at 0.
	std::string const p = prefix ? std::string (prefix, prefix_len >= 0 ? prefix_len : strlen (prefix)) : "";
	append_to_log (p, ptag, mtag, msg);
	int level = 0;
	// The match is against the translated text, so a caller must pass the prefix in the same
	// translation for its level to count.
	if (p == _ ("[ERROR]: ")) {
		level = 3;
	} else if (p == _ ("[WARNING]: ")) {
		level = 2;
	} else if (p == _ ("[INFO]: ")) {
		level = 1;
	}
	// The level can only climb here: a warning (2) after an error (3) leaves it at 3.
	log_alert_level = std::max (log_alert_level, level);
}

void
SORREL_UI::error_blink (bool onoff)
{
	if (!error_alert_button_ptr) {
		return;
	}
	// This colour stays for level 0. Just level 3 changes with onoff; levels 1 and 2 are steady.
	uint32_t c = 0x333333ff;
	switch (log_alert_level) {
	case 3:
		c = onoff ? 0xff0000ff : 0x880000ff;
		break;
	case 2:
		c = 0xccaa00ff;
		break;
	case 1:
		c = 0x88cc00ff;
		break;
	}
	error_alert_button_ptr->set_custom_led_color (c, true);
}

void
SORREL_UI::sync_blink (bool onoff)
{
	if (!_transport_bar) {
		return;
	}
	SorrelWidgets::SorrelButton& b = _transport_bar->sync_button;
	if (!_session || !_session->config.get_external_sync ()) {
		b.set_active (false);
		return;
	}
	/* steady while the transport keeps to its master, blinking while it looks for it */
	b.set_active (_session->transport ().transport_locked () || onoff);
}

void
SORREL_UI::solo_blink (bool phase)
{
	if (_session && _transport_bar) {
		/* the third state: a route isolated from solo */
		const bool any = _session->solo ().soloing () || _session->solo ().listening () ||
				 _session->solo ().solo_isolated ();
		_transport_bar->solo_alert_button.set_active (phase && any);
	}
}

void
SORREL_UI::soloing_changed (bool soloing)
{
	if (_transport_bar && _transport_bar->solo_alert_button.get_active () != soloing) {
		_transport_bar->solo_alert_button.set_active (soloing);
	}
}

void
SORREL_UI::audition_blink (bool phase)
{
	if (_session && _transport_bar) {
		_transport_bar->audition_alert_button.set_active (phase && _session->audition ().is_auditioning ());
	}
}

void
SORREL_UI::auditioning_changed (bool auditioning)
{
	// The flag is captured by value, so the posted call still has it after this method has
	// returned.
	call_slot (MISSING_INVALIDATOR, [this, auditioning] () { _auditioning_changed (auditioning); });
}

void
SORREL_UI::_auditioning_changed (bool auditioning)
{
	if (_transport_bar) {
		SorrelWidgets::SorrelButton& b = _transport_bar->audition_alert_button;
		b.set_active (auditioning);
		b.set_sensitive (auditioning);
		if (!auditioning) {
			b.set_visual_insensitive (false);
		}
	}
	/* the transport is the audition's while it runs */
	ActionManager::set_sensitive (ActionManager::transport_sensitive_actions, !auditioning);
	if (shuttle_box) {
		shuttle_box->set_sensitive (!auditioning);
	}
}

void
SORREL_UI::audition_alert_clicked ()
{
	if (_session) {
		_session->audition ().cancel_audition ();
	}
}

void
SORREL_UI::feedback_blink (bool onoff)
{
	if (!_transport_bar) {
		return;
	}
	SorrelWidgets::SorrelButton& b = _transport_bar->feedback_alert_button;
	if (!_feedback_exists) {
		b.reset_fixed_colors ();
		b.set_active (false);
		return;
	}
	b.set_active (true);
	if (onoff) {
		b.reset_fixed_colors ();
	} else {
		b.set_active_color (
			SorrelWidgets::UIConfigurationBase::instance ().color ("feedback alert: alt active"));
	}
}

void
SORREL_UI::blink_handler (bool onoff)
{
	// Sync gets the raw step and so keeps blinking when blinking of alerts is turned off. The
	// others then get a constant true, which shows them steadily for as long as their condition
	// holds.
	sync_blink (onoff);
	bool const phase = UIConfiguration::instance ().get_blink_alert_indicators () ? onoff : true;
	error_blink (phase);
	solo_blink (phase);
	audition_blink (phase);
	feedback_blink (phase);
}

void
SORREL_UI::start_blinking ()
{
	// Dropping the earlier connection first keeps a repeated call from running blink_handler()
	// twice per step.
	blink_connection.disconnect ();
	blink_connection = Timers::blink_connect (sigc::mem_fun (*this, &SORREL_UI::blink_handler));
}

bool
SORREL_UI::error_alert_press (GdkEventButton* ev)
{
	if (ev->button != 1) {
		return false;
	}
	bool shown = false;
	if (log_alert_level == 3) {
		Glib::RefPtr<Gtk::ToggleAction> t =
			ActionManager::get_toggle_action ("Editor", "toggle-log-window", false);
		shown = t && t->get_active ();
	}
	// Taken before the level is cleared. True tells GTK that the press is dealt with: an error was
	// pending and the log window is already open. Otherwise the press goes on to further handling.
	bool const keep = log_alert_level == 3 && shown;
	log_alert_level = 0;
	// Redraws at level 0 now instead of at the next blink step.
	error_blink (false);
	return keep;
}

void
SORREL_UI::update_title ()
{
	std::string title = Glib::get_application_name ();
	if (_session) {
		std::string name = _session->snapshot_name () != _session->name () ? _session->snapshot_name ()
										   : _session->name ();
		// An unsaved session called Song gives "*Song - " followed by the application name.
		if (_session->dirty ()) {
			name = "*" + name;
		}
		title = name + " - " + title;
	}
	_main_window.set_title (title);
}

XMLNode*
SORREL_UI::tearoff_settings (const char* name) const
{
	XMLNode* ui = SORREL::Config->extra_xml ("UI");
	// Null is an ordinary result, given when either level or the named entry is absent, so callers
	// have to test for it.
	if (!ui) {
		return 0;
	}
	XMLNode* t = ui->child ("Tearoffs");
	return t ? t->child (name) : 0;
}
