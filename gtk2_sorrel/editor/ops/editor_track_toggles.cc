/*
 * Flips solo, mute, record, active and MIDI input states for the selected lanes, and opens the
 * tempo or meter in force at the main clock for editing. The lane toggles do not invert each lane
 * by itself: one lane's state is read, its opposite is chosen, and all suitable lanes get that
 * value, so a mixed selection ends up uniform. Solo, mute and MIDI input collect their targets and
 * hand them to the session's routes in a single call, whereas record and active are set lane by
 * lane. Lanes without the needed control or route are skipped.
 */
#include <gtkmm/toggleaction.h>

#include "guikit/action_manager.h"
#include "sorrel/midi_track.h"
#include "sorrel/mute_control.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/solo_control.h"
#include "sorrel/tempo.h"
#include "sorrel/track.h"

#include "config/application_hooks.h"
#include "config/ui_configuration.h"
#include "editor/editor_context.h"
#include "editor/marker_display.h"
#include "editor/ops/track_toggles.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/stripable_time_axis.h"
#include "transport/main_clock.h"

// The first selected lane with a solo control decides. If it is soloed and the second is not, both
// end up unsoloed; in the opposite order both end up soloed.
void
toggle_solo (EditorContext& ed)
{
	if (!ed.session ()) {
		return;
	}
	boost::shared_ptr<SORREL::ControlList> cl (new SORREL::ControlList);
	bool new_state = false;
	for (TimeAxisView* tv : ed.get_selection ().tracks) {
		StripableTimeAxisView* stv = dynamic_cast<StripableTimeAxisView*> (tv);
		if (!stv || !stv->stripable () || !stv->stripable ()->solo_control ()) {
			continue;
		}
		// An empty list marks the first usable lane, so this test has to come before the push.
		if (cl->empty ()) {
			new_state = !stv->stripable ()->solo_control ()->soloed ();
		}
		cl->push_back (stv->stripable ()->solo_control ());
	}
	// UseGroup lets the change reach route group members beyond the selection.
	ed.session ()->routes ().set_controls (cl, new_state ? 1.0 : 0.0, Kiln::Controllable::UseGroup);
}

// Works like toggle_solo, with the first lane that has a mute control deciding.
void
toggle_mute (EditorContext& ed)
{
	if (!ed.session ()) {
		return;
	}
	boost::shared_ptr<SORREL::ControlList> cl (new SORREL::ControlList);
	bool new_state = false;
	for (TimeAxisView* tv : ed.get_selection ().tracks) {
		StripableTimeAxisView* stv = dynamic_cast<StripableTimeAxisView*> (tv);
		if (!stv || !stv->stripable () || !stv->stripable ()->mute_control ()) {
			continue;
		}
		boost::shared_ptr<SORREL::MuteControl> mc = stv->stripable ()->mute_control ();
		if (cl->empty ()) {
			new_state = !mc->muted ();
		}
		// The touch starts at the audible position and before the value changes, so that mute
		// automation being written can take in the new value.
		mc->start_touch (ed.session ()->transport ().audible_sample ());
		cl->push_back (mc);
	}
	ed.session ()->routes ().set_controls (cl, new_state ? 1.0 : 0.0, Kiln::Controllable::UseGroup);
}

// Only tracks can record, so busses and VCAs in the selection are skipped and cannot be the lane
// that decides.
void
toggle_record_enable (EditorContext& ed)
{
	bool first = true;
	bool new_state = false;
	for (TimeAxisView* tv : ed.get_selection ().tracks) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (!rtv || !rtv->is_track ()) {
			continue;
		}
		boost::shared_ptr<SORREL::AutomationControl> rec = rtv->track ()->rec_enable_control ();
		if (first) {
			// Read once, before any control is set. Setting one track may change others through
			// its group, so reading again for each lane could undo what was just done.
			new_state = rec->get_value () == 0;
			first = false;
		}
		rec->set_value (new_state ? 1.0 : 0.0, Kiln::Controllable::UseGroup);
	}
}

void
toggle_solo_isolate (EditorContext&)
{
}

// Covers busses as well as tracks, since any lane with a route will do. The first such lane
// decides: if it is active, all of them become inactive.
void
toggle_tracks_active (EditorContext& ed)
{
	bool first = true;
	bool new_state = false;
	for (TimeAxisView* tv : ed.get_selection ().tracks) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (!rtv || !rtv->route ()) {
			continue;
		}
		if (first) {
			new_state = !rtv->route ()->active ();
			first = false;
		}
		rtv->route ()->set_active (new_state);
	}
}

// Unlike the other toggles, this one follows the last MIDI track in the selection: with inputs on,
// on, off, all three are switched on. flip_others is passed through to the session, which applies
// the whole list in one call.
void
toggle_midi_input_active (EditorContext& ed, bool flip_others)
{
	if (!ed.session ()) {
		return;
	}
	boost::shared_ptr<SORREL::RouteList> rl (new SORREL::RouteList);
	bool onoff = false;
	for (TimeAxisView* tv : ed.get_selection ().tracks) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (!rtv || !rtv->is_midi_track ()) {
			continue;
		}
		rl->push_back (rtv->route ());
		/* the last one decides */
		onoff = !rtv->midi_track ()->input_active ();
	}
	ed.session ()->routes ().set_exclusive_input_active (rl, onoff, flip_others);
}

void
toggle_sound_midi_notes (EditorContext&)
{
	Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Editor", "sound-midi-notes", true);
	// Writes only on a difference, so an action that was just set from the configuration does not
	// write the same value back.
	if (t->get_active () != UIConfiguration::instance ().get_sound_midi_notes ()) {
		UIConfiguration::instance ().set_sound_midi_notes (t->get_active ());
	}
}

// Uses the section in force at the clock's time, which may have begun well before it. Without the
// hooks, a clock or a session nothing opens.
void
edit_current_tempo (EditorContext& ed)
{
	ApplicationHooks* ui = ApplicationHooks::instance ();
	MainClock* clock = ui ? ui->primary_clock_ptr () : nullptr;
	if (ed.session () && clock) {
		ed.markers ().edit_tempo_section (
			&ed.session ()->tempo_map ().tempo_section_at_sample (clock->absolute_time ()));
	}
}

// The counterpart of edit_current_tempo for the meter, with the same conditions.
void
edit_current_meter (EditorContext& ed)
{
	ApplicationHooks* ui = ApplicationHooks::instance ();
	MainClock* clock = ui ? ui->primary_clock_ptr () : nullptr;
	if (ed.session () && clock) {
		ed.markers ().edit_meter_section (
			&ed.session ()->tempo_map ().meter_section_at_sample (clock->absolute_time ()));
	}
}
