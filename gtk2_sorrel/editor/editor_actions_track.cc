/* The editor's commands on the selected lanes' tracks and busses, the
 * tempo and meter at the primary clock, the video monitor's controls, the
 * regions list's and the import commands. */
#include "editor/editor.h"
#include "editor/ops/media.h"

#include <gtkmm/toggleaction.h>

#include "guikit/action_manager.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "sorrel/midi_track.h"
#include "sorrel/mute_control.h"
#include "sorrel/session.h"
#include "sorrel/solo_control.h"
#include "sorrel/tempo.h"
#include "sorrel/track.h"

#include "config/actions.h"
#include "config/application_hooks.h"
#include "config/i18n.h"
#include "config/sorrel_message_dialog.h"
#include "config/ui_configuration.h"
#include "editing_dialogs/sound_file_browser.h"
#include "editor/editor_routes.h"
#include "editor/ops/video.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/stripable_time_axis.h"
#include "transport/main_clock.h"

using namespace ActionManager;

void
Editor::register_track_actions ()
{
	Glib::RefPtr<Gtk::ActionGroup> g = editor_action_group;
	struct {
		char const* name;
		char const* label;
		sigc::slot<void> slot;
		ActionList* list;
	} const actions[] = {
		{ "edit-current-tempo", N_ ("Edit Current Tempo"), sigc::mem_fun (*this, &Editor::edit_current_tempo),
		  nullptr },
		{ "edit-current-meter", N_ ("Edit Current Meter"), sigc::mem_fun (*this, &Editor::edit_current_meter),
		  nullptr },
		{ "track-record-enable-toggle", N_ ("Toggle Record Enable"),
		  sigc::mem_fun (*this, &Editor::toggle_record_enable), &track_selection_sensitive_actions },
		{ "track-solo-toggle", N_ ("Toggle Solo"), sigc::mem_fun (*this, &Editor::toggle_solo),
		  &stripable_selection_sensitive_actions },
		{ "track-mute-toggle", N_ ("Toggle Mute"), sigc::mem_fun (*this, &Editor::toggle_mute),
		  &stripable_selection_sensitive_actions },
		{ "track-solo-isolate-toggle", N_ ("Toggle Solo Isolate"),
		  sigc::mem_fun (*this, &Editor::toggle_solo_isolate), &stripable_selection_sensitive_actions },
		{ "move-selected-tracks-up", N_ ("Move Selected Tracks Up"),
		  [this] {
			  if (_routes) {
				  _routes->move_selected_tracks (true);
			  }
		  },
		  &stripable_selection_sensitive_actions },
		{ "move-selected-tracks-down", N_ ("Move Selected Tracks Down"),
		  [this] {
			  if (_routes) {
				  _routes->move_selected_tracks (false);
			  }
		  },
		  &stripable_selection_sensitive_actions },
		{ "toggle-track-active", N_ ("Toggle Active"), sigc::mem_fun (*this, &Editor::toggle_tracks_active),
		  &route_selection_sensitive_actions },
		{ "remove-track", N_ ("Remove"), sigc::mem_fun (*this, &Editor::remove_tracks),
		  &stripable_selection_sensitive_actions },
	};
	for (auto const& a : actions) {
		Glib::RefPtr<Gtk::Action> act = register_action (g, a.name, _ (a.label), a.slot);
		session_sensitive_actions.push_back (act);
		if (a.list) {
			a.list->push_back (act);
		}
	}
	/* twelve saved views: all the stores, then all the recalls */
	for (int n = 1; n <= 12; ++n) {
		session_sensitive_actions.push_back (register_action (
			g, string_compose ("save-visual-state-%1", n), string_compose (_ ("Save View %1"), n),
			sigc::bind (sigc::mem_fun (*this, &Editor::start_visual_state_op), n - 1)));
	}
	for (int n = 1; n <= 12; ++n) {
		session_sensitive_actions.push_back (register_action (
			g, string_compose ("goto-visual-state-%1", n), string_compose (_ ("Go to View %1"), n),
			sigc::bind (sigc::mem_fun (*this, &Editor::cancel_visual_state_op), n - 1)));
	}
	session_sensitive_actions.push_back (
		register_toggle_action (g, "sound-midi-notes", _ ("Sound Selected MIDI Notes"),
					sigc::mem_fun (*this, &Editor::toggle_sound_midi_notes)));
	register_action (g, "toggle-midi-input-active",
			 _ ("Toggle MIDI Input Active for Editor-Selected Tracks/Busses"),
			 sigc::bind (sigc::mem_fun (*this, &Editor::toggle_midi_input_active), false));

	/* the external video monitor's controls */
	/* all off until a video the monitor can show is there */
	register_toggle_action (g, "TogglePellumView", _ ("Video Monitor"), [this] () {
		set_pellum_proc (*this);
	})->set_sensitive (false);
	struct {
		char const* name;
		char const* label;
	} const view_options[] = {
		{ "toggle-vmon-ontop", N_ ("Always on Top") },   { "toggle-vmon-timecode", N_ ("Timecode") },
		{ "toggle-vmon-frame", N_ ("Frame number") },    { "toggle-vmon-osdbg", N_ ("Timecode Background") },
		{ "toggle-vmon-fullscreen", N_ ("Fullscreen") }, { "toggle-vmon-letterbox", N_ ("Letterbox") },
	};
	int option = 1;
	for (auto const& o : view_options) {
		register_toggle_action (g, o.name, _ (o.label), [this, what = option++] () {
			set_pellum_viewoption (*this, what);
		})->set_sensitive (false);
	}
	Glib::RefPtr<Gtk::Action> original = register_action (g, "zoom-vmon-100", _ ("Original Size"),
							      [this] () { set_pellum_viewoption (*this, 7); });
	session_sensitive_actions.push_back (original);
	original->set_sensitive (false);

	/* importing */
	Glib::RefPtr<Gtk::Action> to_source_list = register_action (
		g, "addExternalAudioToRegionList", _ ("Import to Source List..."),
		sigc::bind (sigc::mem_fun (*this, &Editor::add_external_audio_action), Editing::ImportAsRegion));
	session_sensitive_actions.push_back (to_source_list);
	write_sensitive_actions.push_back (to_source_list);
	write_sensitive_actions.push_back (register_action (g, "importFromSession", _ ("Import from Session"),
							    sigc::mem_fun (*this, &Editor::session_import_dialog)));

	Glib::RefPtr<Gtk::ActionGroup> list = create_action_group (key_bindings, "RegionList");
	session_sensitive_actions.push_back (register_action (
		list, "rlAudition", _ ("Audition"), sigc::mem_fun (*this, &Editor::audition_region_from_region_list)));
	session_sensitive_actions.push_back (register_action (list, "removeUnusedRegions", _ ("Remove Unused"),
							      sigc::mem_fun (*this, &Editor::cleanup_regions)));

	write_sensitive_actions.push_back (register_action (g, "bring-into-session",
							    _ ("Bring all media into session folder"),
							    [this] () { bring_all_sources_into_session (*this); }));

	/* a command the editor does not have yet: offered once it exists */
	register_action (g, "addExistingPTFiles", _ ("Import PT session"), [] () {})->set_sensitive (false);
}

/* the first eligible lane decides, so that all end up alike */
void
Editor::toggle_solo ()
{
	if (!_session) {
		return;
	}
	boost::shared_ptr<SORREL::ControlList> cl (new SORREL::ControlList);
	bool new_state = false;
	for (TimeAxisView* tv : _selection->tracks) {
		StripableTimeAxisView* stv = dynamic_cast<StripableTimeAxisView*> (tv);
		if (!stv || !stv->stripable () || !stv->stripable ()->solo_control ()) {
			continue;
		}
		if (cl->empty ()) {
			new_state = !stv->stripable ()->solo_control ()->soloed ();
		}
		cl->push_back (stv->stripable ()->solo_control ());
	}
	_session->set_controls (cl, new_state ? 1.0 : 0.0, Kiln::Controllable::UseGroup);
}

void
Editor::toggle_mute ()
{
	if (!_session) {
		return;
	}
	boost::shared_ptr<SORREL::ControlList> cl (new SORREL::ControlList);
	bool new_state = false;
	for (TimeAxisView* tv : _selection->tracks) {
		StripableTimeAxisView* stv = dynamic_cast<StripableTimeAxisView*> (tv);
		if (!stv || !stv->stripable () || !stv->stripable ()->mute_control ()) {
			continue;
		}
		boost::shared_ptr<SORREL::MuteControl> mc = stv->stripable ()->mute_control ();
		if (cl->empty ()) {
			new_state = !mc->muted ();
		}
		mc->start_touch (_session->audible_sample ());
		cl->push_back (mc);
	}
	_session->set_controls (cl, new_state ? 1.0 : 0.0, Kiln::Controllable::UseGroup);
}

void
Editor::toggle_record_enable ()
{
	bool first = true;
	bool new_state = false;
	for (TimeAxisView* tv : _selection->tracks) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (!rtv || !rtv->is_track ()) {
			continue;
		}
		boost::shared_ptr<SORREL::AutomationControl> rec = rtv->track ()->rec_enable_control ();
		if (first) {
			new_state = rec->get_value () == 0;
			first = false;
		}
		rec->set_value (new_state ? 1.0 : 0.0, Kiln::Controllable::UseGroup);
	}
}

void
Editor::toggle_solo_isolate ()
{
}

void
Editor::toggle_tracks_active ()
{
	bool first = true;
	bool new_state = false;
	for (TimeAxisView* tv : _selection->tracks) {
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

void
Editor::toggle_midi_input_active (bool flip_others)
{
	if (!_session) {
		return;
	}
	boost::shared_ptr<SORREL::RouteList> rl (new SORREL::RouteList);
	bool onoff = false;
	for (TimeAxisView* tv : _selection->tracks) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (!rtv || !rtv->is_midi_track ()) {
			continue;
		}
		rl->push_back (rtv->route ());
		/* the last one decides */
		onoff = !rtv->midi_track ()->input_active ();
	}
	_session->set_exclusive_input_active (rl, onoff, flip_others);
}

void
Editor::toggle_sound_midi_notes ()
{
	Glib::RefPtr<Gtk::ToggleAction> t = get_toggle_action ("Editor", "sound-midi-notes", true);
	if (t->get_active () != UIConfiguration::instance ().get_sound_midi_notes ()) {
		UIConfiguration::instance ().set_sound_midi_notes (t->get_active ());
	}
}

void
Editor::edit_current_tempo ()
{
	ApplicationHooks* ui = ApplicationHooks::instance ();
	MainClock* clock = ui ? ui->primary_clock_ptr () : nullptr;
	if (_session && clock) {
		edit_tempo_section (&_session->tempo_map ().tempo_section_at_sample (clock->absolute_time ()));
	}
}

void
Editor::edit_current_meter ()
{
	ApplicationHooks* ui = ApplicationHooks::instance ();
	MainClock* clock = ui ? ui->primary_clock_ptr () : nullptr;
	if (_session && clock) {
		edit_meter_section (&_session->tempo_map ().meter_section_at_sample (clock->absolute_time ()));
	}
}

void
Editor::add_external_audio_action (Editing::ImportMode mode)
{
	if (!_session) {
		SorrelMessageDialog msg (_ ("You can't import or embed an audiofile until you have a session loaded."),
					 false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
		msg.run ();
		return;
	}
	if (_import_dialog) {
		_import_dialog->set_mode (mode);
	} else {
		_import_dialog.reset (new SoundFileOmega (_ ("Add Existing Media"), _session, 0, 0, true, mode));
	}
	external_audio_dialog ();
}
