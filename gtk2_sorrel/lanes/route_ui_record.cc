/* RouteUI: the record-enable button, its menu and the monitoring buttons. */
#include "lanes/route_ui.h"

#include <gtkmm/separatormenuitem.h>

#include "controls/binding_proxy.h"
#include "controls/sorrel_button.h"
#include "controls/sorrel_icon.h"
#include "guikit/gtk_ui.h"
#include "guikit/keyboard.h"
#include "sorrel/audio_track.h"
#include "sorrel/midi_track.h"
#include "sorrel/monitor_control.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/send.h"
#include "sorrel/session.h"
#include "sorrel/session_record.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/session_transport.h"
#include "sorrel/track.h"
#include "sorrel/utils.h"

#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "config/utils.h"

using namespace SorrelWidgets;
using Guikit::Keyboard;

// Arms tracks for recording, offers record safety and step entry in a menu, and switches
// monitoring between input and disk. Clicks write to the track's controls, often through the
// session so that many routes change together, and the display methods read the controls back to
// set button states. blink_rec_display is the central refresh: the change handlers call it, it
// ends in check_rec_enable_sensitivity, and that normally goes on to update_monitoring_display.
// Menu items exist only after the first build_record_menu, so code that touches them checks for
// null.
bool
RouteUI::rec_enable_press (GdkEventButton* ev)
{
	// GTK sends these in addition to the plain presses, so a double click toggles twice and the
	// extra event is swallowed.
	if (ev->type == GDK_2BUTTON_PRESS || ev->type == GDK_3BUTTON_PRESS) {
		return true;
	}
	if (BindingProxy::is_bind_action (ev)) {
		return false;
	}
	if (!SORREL_UI_UTILS::engine_is_running ()) {
		return false;
	}
	boost::shared_ptr<SORREL::MidiTrack> mt = midi_track ();
	// A context click is let through, so the menu can still be opened during step entry.
	if (mt && !Keyboard::is_context_menu_event (ev) && mt->step_editing ()) {
		/* the press ends step entry and does nothing else */
		mt->set_step_editing (false);
		return false;
	}
	boost::shared_ptr<SORREL::Track> t = track ();
	if (!t || !rec_enable_button || !session ()) {
		return false;
	}
	if (Keyboard::is_button2_event (ev)) {
		/* arming has no momentary mode */
		return false;
	}
	boost::shared_ptr<SORREL::AutomationControl> rec = t->rec_enable_control ();
	// The target is worked out once, from this track. With several tracks addressed they all get
	// the same value: if this one is armed, val is 0.0 and the others are disarmed too, whatever
	// their state.
	double const val = rec->get_value () == 0.0 ? 1.0 : 0.0;

	if (Keyboard::modifier_state_equals (ev->state, Keyboard::PrimaryModifier | Keyboard::TertiaryModifier)) {
		session ()->routes ().set_controls (
			SORREL::route_list_to_control_list (session ()->routes ().get_routes (),
							    &SORREL::Stripable::rec_enable_control),
			val, Kiln::Controllable::NoGroup);
	} else if (Keyboard::modifier_state_equals (ev->state, Keyboard::TertiaryModifier)) {
		if (ev->button == 1) {
			// A list of just this route is enough: the disposition passed along decides how its
			// group is treated.
			boost::shared_ptr<SORREL::RouteList> rl (new SORREL::RouteList);
			rl->push_back (_route);
			session ()->routes ().set_controls (
				SORREL::route_list_to_control_list (rl, &SORREL::Stripable::rec_enable_control), val,
				Kiln::Controllable::InverseGroup);
		}
	} else if (Keyboard::is_context_menu_event (ev)) {
		/* the menu opens on release */
	} else {
		rec->set_value (val, Kiln::Controllable::UseGroup);
	}
	return false;
}

bool
RouteUI::rec_enable_release (GdkEventButton* ev)
{
	if (Keyboard::is_context_menu_event (ev) && is_track ()) {
		build_record_menu ();
		if (_record_menu) {
			_record_menu->popup (1, ev->time);
			/* taken: the lane's own menu would open over it and keep the pointer */
			return true;
		}
	}
	return false;
}

// Makes the menu on first use and keeps it; later calls only bring the items up to date. Step
// Entry is added for MIDI tracks alone, so _step_edit_item stays null on others.
void
RouteUI::build_record_menu ()
{
	boost::shared_ptr<SORREL::Track> t = track ();
	if (!t) {
		return;
	}
	if (!_record_menu) {
		_record_menu = new Gtk::Menu;
		_record_menu->set_name ("SorrelContextMenu");
		_rec_safe_item = Gtk::manage (new Gtk::CheckMenuItem (_ ("Rec-Safe")));
		_rec_safe_item->signal_toggled ().connect (sigc::mem_fun (*this, &RouteUI::toggle_rec_safe));
		_record_menu->append (*_rec_safe_item);
		_rec_safe_item->show ();
		if (is_midi_track ()) {
			Gtk::SeparatorMenuItem* sep = Gtk::manage (new Gtk::SeparatorMenuItem);
			_record_menu->append (*sep);
			sep->show ();
			_step_edit_item = Gtk::manage (new Gtk::CheckMenuItem (_ ("Step Entry")));
			_step_edit_item->signal_toggled ().connect (sigc::mem_fun (*this, &RouteUI::toggle_step_edit));
			_record_menu->append (*_step_edit_item);
			_step_edit_item->show ();
		}
	}
	if (_step_edit_item) {
		if (t->rec_enable_control ()->get_value () != 0.0) {
			_step_edit_item->set_sensitive (false);
		}
		boost::shared_ptr<SORREL::MidiTrack> mt = midi_track ();
		_step_edit_item->set_active (mt && mt->step_editing ());
	}
	bool const armed = t->rec_enable_control ()->get_value () != 0.0;
	if (_rec_safe_item) {
		boost::shared_ptr<SORREL::AutomationControl> safe = t->rec_safe_control ();
		// Safety can't be changed while the track is armed; toggle_rec_safe makes the same test
		// again.
		_rec_safe_item->set_sensitive (!armed);
		bool const on = safe && safe->get_value () != 0.0;
		if (_rec_safe_item->get_active () != on) {
			// set_active emits toggled, and without the flag toggle_rec_safe would write the value
			// straight back to the control, with UseGroup.
			_in_menu_update = true;
			_rec_safe_item->set_active (on);
			_in_menu_update = false;
		}
	}
}

void
RouteUI::toggle_rec_safe ()
{
	boost::shared_ptr<SORREL::Track> t = track ();
	boost::shared_ptr<SORREL::AutomationControl> safe = t ? t->rec_safe_control () : 0;
	if (!safe || _in_menu_update || !_rec_safe_item) {
		return;
	}
	if (t->rec_enable_control ()->get_value () != 0.0) {
		/* no change of safety while armed */
		return;
	}
	safe->set_value (_rec_safe_item->get_active () ? 1.0 : 0.0, Kiln::Controllable::UseGroup);
}

void
RouteUI::toggle_step_edit ()
{
	boost::shared_ptr<SORREL::MidiTrack> mt = midi_track ();
	// Refused while armed, in line with blink_rec_display, which greys out the item then.
	if (!mt || !_step_edit_item || mt->rec_enable_control ()->get_value () != 0.0) {
		return;
	}
	mt->set_step_editing (_step_edit_item->get_active ());
}

// Brings the button, the step entry session and the menu item into line with a step entry state
// that has changed. The item may not exist yet, as the menu is built on first use.
void
RouteUI::step_edit_changed (bool yn)
{
	if (yn) {
		if (rec_enable_button) {
			rec_enable_button->set_active_state (ExplicitActive);
		}
		start_step_editing ();
		if (_step_edit_item) {
			_step_edit_item->set_active (true);
		}
	} else {
		if (rec_enable_button) {
			rec_enable_button->set_active_state (Off);
		}
		stop_step_editing ();
		if (_step_edit_item) {
			_step_edit_item->set_active (false);
		}
	}
}

// Sets the record button for one blink phase. An armed track that is not yet recording alternates
// between ExplicitActive and Off if blinking is configured, or else stays ImplicitActive. During
// recording it is steadily ExplicitActive, and an unarmed track shows Off.
void
RouteUI::blink_rec_display (bool blink_on)
{
	if (!rec_enable_button || !_route) {
		return;
	}
	/* a strip showing one of the route's sends leaves the button as it is */
	if (boost::dynamic_pointer_cast<SORREL::Send> (current_delivery)) {
		return;
	}
	boost::shared_ptr<SORREL::Track> t = track ();
	if (!t) {
		return;
	}
	if (t->rec_enable_control ()->get_value () != 0.0) {
		switch (session ()->record ().record_status ()) {
		case SORREL::SessionRecord::Disabled:
		case SORREL::SessionRecord::Enabled:
			if (UIConfiguration::instance ().get_blink_rec_arm ()) {
				rec_enable_button->set_active_state (blink_on ? ExplicitActive : Off);
			} else {
				rec_enable_button->set_active_state (ImplicitActive);
			}
			break;
		case SORREL::SessionRecord::Recording:
			rec_enable_button->set_active_state (ExplicitActive);
			break;
		}
		if (_step_edit_item) {
			_step_edit_item->set_sensitive (false);
		}
	} else {
		rec_enable_button->set_active_state (Off);
		if (_step_edit_item) {
			_step_edit_item->set_sensitive (true);
		}
	}
	// Has to follow the state changes above, because the check reads the button's active state.
	check_rec_enable_sensitivity ();
}

void
RouteUI::route_rec_enable_changed ()
{
	// Passing true shows the lit phase at once, without waiting for the next blink.
	blink_rec_display (true);
}

void
RouteUI::session_rec_enable_changed ()
{
	blink_rec_display (true);
}

// Decides whether the button can be clicked. A session that can't be written to overrules
// everything else; then come the lock during roll and the frozen track.
void
RouteUI::check_rec_enable_sensitivity ()
{
	if (!rec_enable_button) {
		return;
	}
	if (session () && !session ()->state ().writable ()) {
		rec_enable_button->set_sensitive (false);
		return;
	}
	boost::shared_ptr<SORREL::AudioTrack> at = audio_track ();
	// Concerns only a button that shows as active, so one that is Off stays usable while the
	// transport rolls.
	if (session () && session ()->transport ().transport_rolling () && rec_enable_button->active_state () != Off &&
	    SORREL::Config->get_disable_disarm_during_roll ()) {
		rec_enable_button->set_sensitive (false);
	} else if (at && at->freeze_state () == SORREL::Track::Frozen) {
		/* a frozen track plays its render: nothing to record onto */
		rec_enable_button->set_sensitive (false);
	} else {
		rec_enable_button->set_sensitive (true);
	}
	/* a record-safe track's button looks insensitive but stays clickable */
	boost::shared_ptr<SORREL::AutomationControl> safe = _route ? _route->rec_safe_control () : 0;
	rec_enable_button->set_visual_insensitive (safe && safe->get_value () != 0.0);
	update_monitoring_display ();
}

void
RouteUI::map_frozen ()
{
	// g_error ends the program, so a call from another thread stops here before any widget is
	// touched.
	if (!Guikit::UI::caller_is_ui_thread ()) {
		g_error ("RouteUI::map_frozen called outside the GUI thread");
	}
	if (is_audio_track ()) {
		check_rec_enable_sensitivity ();
	}
}

void
RouteUI::track_mode_changed ()
{
	boost::shared_ptr<SORREL::Track> t = track ();
	if (!rec_enable_button || !t) {
		return;
	}
	// Destructive mode has its own icon; the other two modes share the plain record icon.
	switch (t->mode ()) {
	case SORREL::Normal:
	case SORREL::NonLayered:
		rec_enable_button->set_icon (SorrelIcon::render_icon, SorrelIcon::icon_data (SorrelIcon::RecButton));
		break;
	case SORREL::Destructive:
		rec_enable_button->set_icon (SorrelIcon::render_icon, SorrelIcon::icon_data (SorrelIcon::RecTapeMode));
		break;
	}
	rec_enable_button->queue_draw ();
}

void
RouteUI::set_disk_io_point (SORREL::DiskIOPoint p)
{
	if (boost::shared_ptr<SORREL::Track> t = track ()) {
		t->set_disk_io_point (p);
	}
}

bool
RouteUI::monitor_input_release (GdkEventButton* ev)
{
	return monitor_release (ev, SORREL::MonitorInput);
}

bool
RouteUI::monitor_disk_release (GdkEventButton* ev)
{
	return monitor_release (ev, SORREL::MonitorDisk);
}

// Toggles one monitoring source, starting from this track's own choice, and sends the resulting
// choice to all addressed routes. If this track monitors input and the disk button is clicked,
// each of them is set to both sources, not toggled from its own state.
bool
RouteUI::monitor_release (GdkEventButton* ev, SORREL::MonitorChoice monitor_choice)
{
	if (ev->button != 1) {
		return false;
	}
	boost::shared_ptr<SORREL::Track> t = track ();
	if (!t || !session ()) {
		return true;
	}
	int c = (int) t->monitoring_control ()->monitoring_choice ();
	/* toggles one source: automatic, input, then both, then disk alone */
	if (c & monitor_choice) {
		// The choice is a set of bits, so clearing or setting one leaves the other source alone.
		c &= ~monitor_choice;
	} else {
		c |= monitor_choice;
	}
	boost::shared_ptr<SORREL::RouteList> rl;
	Kiln::Controllable::GroupControlDisposition gcd;
	// Both modifiers together address every route of the session with grouping off. Otherwise the
	// list holds this route alone, and the primary modifier by itself inverts the group behaviour.
	if (Keyboard::modifier_state_equals (ev->state, Keyboard::PrimaryModifier | Keyboard::TertiaryModifier)) {
		rl = session ()->routes ().get_routes ();
		gcd = Kiln::Controllable::NoGroup;
	} else {
		rl.reset (new SORREL::RouteList);
		rl->push_back (_route);
		gcd = Keyboard::modifier_state_equals (ev->state, Keyboard::PrimaryModifier)
			      ? Kiln::Controllable::InverseGroup
			      : Kiln::Controllable::UseGroup;
	}
	session ()->routes ().set_controls (
		SORREL::route_list_to_control_list (rl, &SORREL::Stripable::monitoring_control), (double) c, gcd);
	return false;
}

// Separates what the user chose from what is in effect. With no explicit choice and input being
// monitored, the input button is ImplicitActive and the disk button Off; a chosen source is
// ExplicitActive whatever the state.
void
RouteUI::update_monitoring_display ()
{
	boost::shared_ptr<SORREL::Track> t = track ();
	if (!t || !monitor_input_button || !monitor_disk_button) {
		return;
	}
	int const s = t->monitoring_state ();
	int c = t->monitoring_control ()->monitoring_choice ();
	monitor_input_button->set_active_state ((c & SORREL::MonitorInput)      ? ExplicitActive
						: (s & SORREL::MonitoringInput) ? ImplicitActive
										: Off);
	c = t->monitoring_control ()->monitoring_choice ();
	monitor_disk_button->set_active_state ((c & SORREL::MonitorDisk)      ? ExplicitActive
					       : (s & SORREL::MonitoringDisk) ? ImplicitActive
									      : Off);
}
