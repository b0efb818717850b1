/* The actions of the editor's commands on the selected lanes' tracks and
 * busses (ops/track_toggles.h), the tempo and meter at the primary clock,
 * the video monitor's controls, the regions list's and the import
 * commands. */
#include "editor/editor.h"
#include "editor/editor_dialogs.h"
#include "editor/editor_side_panel.h"
#include "editor/ops/media.h"

#include <gtkmm/toggleaction.h>

#include "guikit/action_manager.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "sorrel/session.h"

#include "config/actions.h"
#include "config/i18n.h"
#include "config/sorrel_message_dialog.h"
#include "editing_dialogs/sound_file_browser.h"
#include "editor/editor_routes.h"
#include "editor/ops/track_toggles.h"
#include "editor/ops/video.h"
#include "editor/ops/view_nav.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/stripable_time_axis.h"
#include "transport/main_clock.h"

using namespace ActionManager;

// Most commands come from the table below, which names the sensitivity list each belongs to. The
// rest are registered one by one, because they need a number, a toggle, a different action group
// or a different set of lists.
void
Editor::register_track_actions ()
{
	Glib::RefPtr<Gtk::ActionGroup> g = editor_action_group;
	// A row's list is the selection list the action joins in addition to the session list. A null
	// list means that the action depends on the session alone.
	struct {
		char const* name;
		char const* label;
		sigc::slot<void> slot;
		ActionList* list;
	} const actions[] = {
		{ "edit-current-tempo", N_ ("Edit Current Tempo"), [this] () { edit_current_tempo (*this); }, nullptr },
		{ "edit-current-meter", N_ ("Edit Current Meter"), [this] () { edit_current_meter (*this); }, nullptr },
		{ "track-record-enable-toggle", N_ ("Toggle Record Enable"),
		  [this] () { toggle_record_enable (*this); }, &track_selection_sensitive_actions },
		{ "track-solo-toggle", N_ ("Toggle Solo"), [this] () { toggle_solo (*this); },
		  &stripable_selection_sensitive_actions },
		{ "track-mute-toggle", N_ ("Toggle Mute"), [this] () { toggle_mute (*this); },
		  &stripable_selection_sensitive_actions },
		{ "track-solo-isolate-toggle", N_ ("Toggle Solo Isolate"), [this] () { toggle_solo_isolate (*this); },
		  &stripable_selection_sensitive_actions },
		{ "move-selected-tracks-up", N_ ("Move Selected Tracks Up"),
		  [this] {
			  // Looked up when the command runs and not at registration, so the action can be
			  // registered before the side panel has a routes list. Without one the command does
			  // nothing.
			  if (_side_panel->routes_list ()) {
				  _side_panel->routes_list ()->move_selected_tracks (true);
			  }
		  },
		  &stripable_selection_sensitive_actions },
		{ "move-selected-tracks-down", N_ ("Move Selected Tracks Down"),
		  [this] {
			  // The same call as for moving up; only the flag differs, true for up and false for
			  // down.
			  if (_side_panel->routes_list ()) {
				  _side_panel->routes_list ()->move_selected_tracks (false);
			  }
		  },
		  &stripable_selection_sensitive_actions },
		{ "toggle-track-active", N_ ("Toggle Active"), [this] () { toggle_tracks_active (*this); },
		  &route_selection_sensitive_actions },
		{ "remove-track", N_ ("Remove"), sigc::mem_fun (*this, &Editor::remove_tracks),
		  &stripable_selection_sensitive_actions },
	};
	// Every row goes on the session list. "track-solo-toggle", for one, then also goes on the
	// stripable selection list, while "edit-current-tempo" stops at the first.
	for (auto const& a : actions) {
		Glib::RefPtr<Gtk::Action> act = register_action (g, a.name, _ (a.label), a.slot);
		session_sensitive_actions.push_back (act);
		if (a.list) {
			a.list->push_back (act);
		}
	}
	/* twelve saved views: all the stores, then all the recalls */
	for (int n = 1; n <= 12; ++n) {
		// Names and labels count from 1, the saved views from 0: "save-visual-state-12" uses index
		// 11.
		session_sensitive_actions.push_back (register_action (
			g, string_compose ("save-visual-state-%1", n), string_compose (_ ("Save View %1"), n),
			[this, n] () { start_visual_state_op (*this, n - 1); }));
	}
	for (int n = 1; n <= 12; ++n) {
		// The same shift as for the stores, so that view 3 is saved and recalled through index 2.
		// The two loops must keep to the same range.
		session_sensitive_actions.push_back (register_action (
			g, string_compose ("goto-visual-state-%1", n), string_compose (_ ("Go to View %1"), n),
			[this, n] () { cancel_visual_state_op (*this, n - 1); }));
	}
	session_sensitive_actions.push_back (register_toggle_action (g, "sound-midi-notes",
								     _ ("Sound Selected MIDI Notes"),
								     [this] () { toggle_sound_midi_notes (*this); }));
	register_action (g, "toggle-midi-input-active",
			 _ ("Toggle MIDI Input Active for Editor-Selected Tracks/Busses"),
			 [this] () { toggle_midi_input_active (*this, false); });

	/* the external video monitor's controls */
	/* all off until a video the monitor can show is there */
	register_toggle_action (g, "TogglePellumView", _ ("Video Monitor"), [this] () {
		set_pellum_proc (*this);
	})->set_sensitive (false);
	// The order of the rows matters: a row's position becomes the option number its handler sends.
	struct {
		char const* name;
		char const* label;
	} const view_options[] = {
		{ "toggle-vmon-ontop", N_ ("Always on Top") },   { "toggle-vmon-timecode", N_ ("Timecode") },
		{ "toggle-vmon-frame", N_ ("Frame number") },    { "toggle-vmon-osdbg", N_ ("Timecode Background") },
		{ "toggle-vmon-fullscreen", N_ ("Fullscreen") }, { "toggle-vmon-letterbox", N_ ("Letterbox") },
	};
	// The capture is evaluated as each handler is made, so every handler keeps its own number:
	// "toggle-vmon-ontop" gets 1 and "toggle-vmon-letterbox" gets 6. A row inserted in the middle
	// would shift the numbers of those after it.
	int option = 1;
	for (auto const& o : view_options) {
		register_toggle_action (g, o.name, _ (o.label), [this, what = option++] () {
			set_pellum_viewoption (*this, what);
		})->set_sensitive (false);
	}
	// Carries on from the six toggles with the fixed number 7. It is a plain action, as it has no
	// on and off state, and so stands outside the table.
	Glib::RefPtr<Gtk::Action> original = register_action (g, "zoom-vmon-100", _ ("Original Size"),
							      [this] () { set_pellum_viewoption (*this, 7); });
	session_sensitive_actions.push_back (original);
	original->set_sensitive (false);

	/* importing */
	Glib::RefPtr<Gtk::Action> to_source_list = register_action (
		g, "addExternalAudioToRegionList", _ ("Import to Source List..."),
		sigc::bind (sigc::mem_fun (*this, &Editor::add_external_audio_action), Editing::ImportAsRegion));
	// This action is on two lists, so a change of sensitivity applied to either list reaches it.
	// The session import below is on the write list only.
	session_sensitive_actions.push_back (to_source_list);
	write_sensitive_actions.push_back (to_source_list);
	write_sensitive_actions.push_back (register_action (g, "importFromSession", _ ("Import from Session"),
							    sigc::mem_fun (*this, &Editor::session_import_dialog)));

	// A group of its own, so these two actions are looked up under "RegionList" and not under the
	// editor's group.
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

// Opens the import dialog in the given mode. One dialog is kept and reused from call to call, and
// external_audio_dialog then works with whatever the slot holds.
void
Editor::add_external_audio_action (Editing::ImportMode mode)
{
	// Tested before the slot is touched, because a dialog made here is built with the session
	// pointer and stays in the slot for later calls.
	if (!_session) {
		SorrelMessageDialog msg (_ ("You can't import or embed an audiofile until you have a session loaded."),
					 false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
		msg.run ();
		return;
	}
	// Has to be a reference: the reset below then fills the slot itself, and the next call finds
	// the dialog there. A copy would let the new dialog go at the end of this method.
	std::shared_ptr<SoundFileOmega>& dialog = _dialogs->import_dialog_slot ();
	if (dialog) {
		// A new dialog takes the mode through its constructor, so only a kept one, which may still
		// have the mode of the last call, needs it set.
		dialog->set_mode (mode);
	} else {
		dialog.reset (new SoundFileOmega (_ ("Add Existing Media"), _session, 0, 0, true, mode));
	}
	external_audio_dialog ();
}
