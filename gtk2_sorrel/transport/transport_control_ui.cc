/*
 * Builds the row of transport buttons and keeps their look in step with the engine. setup dresses
 * the buttons and ties them to the provider's controllables, map_actions ties them to named
 * actions, and set_session subscribes to the session's signals. Transport and location signals
 * carry no state that is used here; they make a method read the current state again. What the
 * play, stop, loop and record buttons show is decided in static functions that touch no widget,
 * button_states and rec_state, while the methods around them gather the input and apply the
 * result.
 */
#include "transport/transport_control_ui.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include <gtkmm/sizegroup.h>

#include "controls/sorrel_icon.h"
#include "guikit/action_manager.h"
#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "sorrel/decibels.h"
#include "sorrel/location.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_record.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"

#include "config/i18n.h"
#include "config/timers.h"
#include "config/ui_configuration.h"
#include "transport/transport_control_provider.h"

using SorrelWidgets::ActiveState;
using SorrelWidgets::SorrelButton;
namespace Icon = SorrelWidgets::SorrelIcon;

TransportControlUI::TransportControlUI ()
	: Gtk::HBox (false, 0)
	, step_editing (false)
{
	SORREL::Config->ParameterChanged.connect (
		config_connection, invalidator (*this), [this] (std::string k) { parameter_changed (k); },
		Guikit::UI::instance ());
}

void
TransportControlUI::setup (TransportControlProvider* tcp)
{
	click_button.signal_button_press_event ().connect (
		sigc::mem_fun (*tcp, &TransportControlProvider::click_button_clicked), false);
	// The event mask has to include scroll events, or click_button_scroll might never be called.
	click_button.add_events (Gdk::SCROLL_MASK);
	click_button.signal_scroll_event ().connect (sigc::mem_fun (*this, &TransportControlUI::click_button_scroll),
						     false);

	struct Button {
		SorrelButton* button;
		Icon::Icon icon;
	};
	Button const buttons[] = {
		{ &midi_panic_button, Icon::TransportPanic }, { &click_button, Icon::TransportMetronom },
		{ &goto_start_button, Icon::TransportStart }, { &goto_end_button, Icon::TransportEnd },
		{ &auto_loop_button, Icon::TransportLoop },   { &roll_button, Icon::TransportPlay },
		{ &stop_button, Icon::TransportStop },        { &rec_button, Icon::RecButton },
	};
	// With one size group for both directions, the size request made below for the metronome
	// button alone is the minimum for all eight.
	Glib::RefPtr<Gtk::SizeGroup> size = Gtk::SizeGroup::create (Gtk::SIZE_GROUP_BOTH);
	for (Button const& b : buttons) {
		b.button->set_icon (&Icon::render_icon, Icon::icon_data (b.icon));
		size->add_widget (*b.button);
	}

	float const scale = UIConfiguration::instance ().get_ui_scale ();
	// Never smaller than at scale 1: a scale of 1.5 gives 30 pixels, while a scale of 0.5 gives 10
	// and is raised to 20.
	int const side = std::max (20, (int) rint (20 * scale));
	click_button.set_size_request (side, side);
	set_spacing (std::max (2, (int) rint (2 * scale)));

	for (Button const& b : buttons) {
		int const pad = b.button == &midi_panic_button || b.button == &rec_button ? 3 : 0;
		pack_start (*b.button, true, true, pad);
		b.button->set_name (b.button == &rec_button ? "transport recenable button" : "transport button");
	}

	roll_button.set_controllable (tcp->roll_controllable);
	stop_button.set_controllable (tcp->stop_controllable);
	goto_start_button.set_controllable (tcp->goto_start_controllable);
	goto_end_button.set_controllable (tcp->goto_end_controllable);
	auto_loop_button.set_controllable (tcp->auto_loop_controllable);
	rec_button.set_controllable (tcp->rec_controllable);

	/* armed and recording show red, as the theme names it */
	bool failed = false;
	// When the lookup reports failure the record button is left with the active colour it already
	// has.
	uint32_t const red = UIConfiguration::instance ().color ("transport recenable button: fill active", &failed);
	if (!failed) {
		rec_button.set_active_color (red);
	}

	// Matches what button_states gives without a session, until the first set_session.
	stop_button.set_active (true);

	Timers::blink_connect (sigc::mem_fun (*this, &TransportControlUI::blink_rec_enable));
}

void
TransportControlUI::map_actions ()
{
	struct Bound {
		SorrelButton* button;
		const char* group;
		const char* action;
	};
	Bound const bound[] = {
		{ &click_button, "Transport", "ToggleClick" },
		{ &stop_button, "Transport", "Stop" },
		{ &roll_button, "Transport", "Roll" },
		{ &rec_button, "Transport", "Record" },
		{ &goto_start_button, "Transport", "GotoStart" },
		{ &goto_end_button, "Transport", "GotoEnd" },
		{ &auto_loop_button, "Transport", "Loop" },
		{ &midi_panic_button, "MIDI", "panic" },
	};
	for (Bound const& b : bound) {
		b.button->set_related_action (ActionManager::get_action (b.group, b.action, false));
	}

	roll_button.set_tooltip_text (_ ("Play from playhead"));
	stop_button.set_tooltip_text (_ ("Stop playback"));
	rec_button.set_tooltip_text (_ ("Toggle record"));
	goto_start_button.set_tooltip_text (_ ("Go to start of session"));
	goto_end_button.set_tooltip_text (_ ("Go to end of session"));
	auto_loop_button.set_tooltip_text (_ ("Play loop range"));
	midi_panic_button.set_tooltip_text (
		_ ("MIDI Panic\nSend note off and reset controller messages on all MIDI channels"));

	// The tooltip is otherwise set only when the level changes, so it is filled in once here.
	parameter_changed ("click-gain");
}

void
TransportControlUI::set_session (SORREL::Session* s)
{
	SessionHandlePtr::set_session (s);
	// Both calls also run for a null session: loop then goes insensitive and only stop is lit.
	set_loop_sensitivity ();
	map_transport_state ();

	if (_session) {
		_session->config.ParameterChanged.connect (
			_session_connections, invalidator (*this), [this] (std::string k) { parameter_changed (k); },
			Guikit::UI::instance ());
		_session->routes ().StepEditStatusChange.connect (
			_session_connections, invalidator (*this), [this] (bool yn) { step_edit_status_change (yn); },
			Guikit::UI::instance ());
		_session->transport ().TransportStateChange.connect (
			_session_connections, invalidator (*this), [this] () { map_transport_state (); },
			Guikit::UI::instance ());
		/* a loop range comes and goes with the locations (also when they
		 * are restored), or a location becomes or stops being the loop range */
		_session->ranges ().auto_loop_location_changed.connect (
			_session_connections, invalidator (*this),
			[this] (SORREL::Location*) { set_loop_sensitivity (); }, Guikit::UI::instance ());
		_session->locations ()->added.connect (
			_session_connections, invalidator (*this),
			[this] (SORREL::Location*) { set_loop_sensitivity (); }, Guikit::UI::instance ());
		_session->locations ()->removed.connect (
			_session_connections, invalidator (*this),
			[this] (SORREL::Location*) { set_loop_sensitivity (); }, Guikit::UI::instance ());
		_session->locations ()->changed.connect (
			_session_connections, invalidator (*this), [this] () { set_loop_sensitivity (); },
			Guikit::UI::instance ());
	}
	rec_button.set_sensitive (_session != 0);
}

// Any speed other than 0, also a negative one, counts as rolling, and then stop is dark. Rolling
// in a loop with loop_is_mode off lights loop alone; with it on, play and loop are both lit.
// Playing a range darkens both, unless follow_edits without external sync lights play again, so
// that test has to come after the others. At speed 0 stop is lit, and loop is lit beside it only
// when play_loop and loop_is_mode are both set.
TransportControlUI::ButtonStates
TransportControlUI::button_states (TransportView const& v)
{
	using SorrelWidgets::ExplicitActive;
	using SorrelWidgets::Off;
	if (!v.session) {
		return { Off, ExplicitActive, Off };
	}
	ButtonStates b = { Off, Off, Off };
	if (v.speed != 0.0f) {
		if (v.play_range) {
			b.play = b.loop = Off;
		} else if (v.play_loop) {
			b.loop = ExplicitActive;
			b.play = v.loop_is_mode ? ExplicitActive : Off;
		} else {
			b.play = ExplicitActive;
		}
		if (v.follow_edits && !v.external_sync) {
			b.play = ExplicitActive;
		}
		return b;
	}
	b.stop = ExplicitActive;
	b.loop = v.loop_is_mode && v.play_loop ? ExplicitActive : Off;
	return b;
}

void
TransportControlUI::map_transport_state ()
{
	// Zeroed first, so that without a session every field still has a defined value.
	TransportView v = {};
	v.session = _session != 0;
	if (_session) {
		v.speed = (float) _session->transport ().transport_speed ();
		v.play_range = _session->transport ().get_play_range ();
		v.play_loop = _session->transport ().get_play_loop ();
		v.loop_is_mode = SORREL::Config->get_loop_is_mode ();
		v.follow_edits = UIConfiguration::instance ().get_follow_edits ();
		v.external_sync = _session->config.get_external_sync ();
	}
	ButtonStates const b = button_states (v);
	roll_button.set_active_state (b.play);
	stop_button.set_active_state (b.stop);
	auto_loop_button.set_active_state (b.loop);
}

void
TransportControlUI::set_loop_sensitivity ()
{
	/* nothing in the engine rules loop play out beyond these */
	bool const can =
		_session && !_session->config.get_external_sync () && _session->locations ()->auto_loop_location ();
	auto_loop_button.set_sensitive (can);
}

// A blinking button follows onoff. Enabled blinks, and so does Recording while no track is armed;
// Recording with an armed track is lit in both phases, and any other status is dark in both.
ActiveState
TransportControlUI::rec_state (int record_status, bool have_rec_enabled_track, bool onoff)
{
	bool const blinking = record_status == SORREL::SessionRecord::Enabled ||
			      (record_status == SORREL::SessionRecord::Recording && !have_rec_enabled_track);
	if (blinking) {
		return onoff ? SorrelWidgets::ExplicitActive : SorrelWidgets::Off;
	}
	if (record_status == SORREL::SessionRecord::Recording) {
		return SorrelWidgets::ExplicitActive;
	}
	return SorrelWidgets::Off;
}

void
TransportControlUI::blink_rec_enable (bool onoff)
{
	// During step editing the record button shows ImplicitActive, set by step_edit_status_change;
	// without this return the next blink would overwrite it.
	if (!_session || step_editing) {
		return;
	}
	rec_button.set_active_state (
		rec_state (_session->record ().record_status (), _session->record ().have_rec_enabled_track (), onoff));
}

void
TransportControlUI::step_edit_status_change (bool yn)
{
	step_editing = yn;
	rec_button.set_active_state (yn ? SorrelWidgets::ImplicitActive : SorrelWidgets::Off);
	rec_button.set_sensitive (!yn);
}

float
TransportControlUI::click_gain_db (float gain)
{
	return SORREL::accurate_coefficient_to_dB (gain);
}

float
TransportControlUI::click_gain_after_step (float gain, int step, float max_gain)
{
	// Steps are taken in dB, so each one changes the level by the same ratio: gain 1.0 with step
	// -1 gives -1 dB, about 0.891. A silent gain is minus infinity dB, where adding 1 changes
	// nothing; the floor turns it into -60 dB, a gain of 0.001, so the wheel can bring the level
	// back.
	float db = click_gain_db (gain) + step;
	if (db <= -60.0f) {
		db = -60.0f;
	}
	float g = SORREL::dB_to_coefficient (db);
	return g > max_gain ? max_gain : g;
}

std::string
TransportControlUI::click_tooltip (float gain)
{
	char buf[31];
	// The sign is always printed: gain 1.0 reads +0.0, gain 0.5 reads -6.0.
	snprintf (buf, sizeof (buf), "%+.1f", click_gain_db (gain));
	return string_compose (_ ("Enable/Disable metronome\n\nRight-click to access preferences\n"
				  "Mouse-wheel to modify level\nSignal Level: %1 dBFS"),
			       buf);
}

// Receives keys from both the global and the session configuration: external-sync is read from the
// session's, the click keys from the global one. map_actions also calls it directly. Other keys
// are ignored.
void
TransportControlUI::parameter_changed (std::string key)
{
	if (key == "external-sync") {
		set_loop_sensitivity ();
	} else if (key == "click-record-only") {
		click_button.set_name (SORREL::Config->get_click_record_only () ? "generic button"
										: "transport button");
	} else if (key == "click-gain") {
		click_button.set_tooltip_text (click_tooltip (SORREL::Config->get_click_gain ()));
	}
}

bool
TransportControlUI::click_button_scroll (GdkEventScroll* ev)
{
	int step = 0;
	switch (ev->direction) {
	case GDK_SCROLL_UP:
	case GDK_SCROLL_LEFT:
		step = 1;
		break;
	case GDK_SCROLL_DOWN:
	case GDK_SCROLL_RIGHT:
		step = -1;
		break;
	default:
		break;
	}
	SORREL::Config->set_click_gain (
		click_gain_after_step (SORREL::Config->get_click_gain (), step, SORREL::Config->get_max_gain ()));
	// Consumed, so that the scroll does not also reach the containers around the button.
	return true;
}
