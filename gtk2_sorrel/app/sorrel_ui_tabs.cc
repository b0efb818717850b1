/* The application object's tabbed views: the editor, the mixer and the
 * preferences as notebook pages, in their own windows or hidden, and the
 * actions and page buttons that follow where each is. */
#include <memory>

#include <glibmm/ustring.h>
#include <gtkmm/toggleaction.h>

#include "controls/sorrel_button.h"
#include "guikit/action_manager.h"
#include "guikit/bindings.h"
#include "kiln/failed_constructor.h"
#include "sorrel/gui_support.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_undo.h"

#include "app/sorrel_ui.h"
#include "config/actions.h"
#include "config/command_line.h"
#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "editor/editor.h"
#include "lanes/editor_commands.h"
#include "midi/step_entry.h"
#include "mixer/meterbridge.h"
#include "mixer/mixer_ui.h"
#include "mixer/monitor_section.h"
#include "preferences/rc_option_editor.h"
#include "processors/processor_box.h"
#include "video/video_timeline.h"

using SorrelWidgets::SorrelButton;
using SorrelWidgets::Tabbable;

namespace {

// The action names in install_dependent_actions end in a lower-case view name, so a view called
// "Mixer" has to become "mixer" before it can be put into them. Glib::ustring does the conversion
// because it works on UTF-8 characters and not on single bytes.
std::string
lower_name (Tabbable const& t)
{
	return Glib::ustring (t.name ()).lowercase ();
}

// Puts the name where "%1" stands and sets that action in the Common group: "attach-%1" with
// "mixer" has the mark at index 7 and becomes "attach-mixer". The format must contain "%1", since
// replace throws when find gives it npos. An action that is not found is passed over, so a
// misspelt name shows up only as an action that no longer follows its view.
void
set_common_sensitive (std::string const& format, std::string const& name, bool yn)
{
	std::string action = format;
	action.replace (action.find ("%1"), 2, name);
	if (Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Common", action, false)) {
		a->set_sensitive (yn);
	}
}

} // namespace

// Returns 0, or -1 when the constructor throws failed_constructor. In that case the assignment to
// the editor pointer does not happen and nothing is connected.
int
SORREL_UI::create_editor ()
{
	try {
		editor = new Editor;
	} catch (failed_constructor&) {
		return -1;
	}
	video_timeline ()->start_video_server = [this] () { start_video_server (0, false); };
	// From here on a change of the editor's place reaches tabbable_state_change by itself. The
	// state it already has is applied later, by the direct call in we_have_dependents.
	editor->StateChange.connect (sigc::mem_fun (*this, &SORREL_UI::tabbable_state_change));
	return 0;
}

// Follows create_editor in its result codes, but takes the mixer from instance () and not from
// new. The monitor section is reached through the mixer, so its saved tearoff state can be
// restored only after the mixer exists.
int
SORREL_UI::create_mixer ()
{
	try {
		mixer = Mixer_UI::instance ();
	} catch (failed_constructor&) {
		return -1;
	}
	mixer->StateChange.connect (sigc::mem_fun (*this, &SORREL_UI::tabbable_state_change));
	/* the mixer cannot reach the application's settings itself */
	if (XMLNode* t = tearoff_settings ("monitor-section")) {
		mixer->monitor_section ().tearoff ().set_state (*t);
	}
	return 0;
}

// Runs after the editor, the mixer and the preferences exist, since all three are dereferenced
// here. The order inside matters as well: actions first, then the views' states, then key bindings
// and menus, and the configuration last.
void
SORREL_UI::we_have_dependents ()
{
	install_dependent_actions ();
	editor->TransportClocksUpdate.connect (sigc::mem_fun (*this, &SORREL_UI::update_transport_clocks));
	/* before the menus: the definition's processor popup names them */
	ProcessorBox::register_actions ();
	StepEntry::setup_actions_and_bindings ();

	// The actions these calls switch were registered just above, so any earlier state change could
	// not have reached them. Calling the handler once for each view brings actions and page
	// buttons into step with where the views are now.
	tabbable_state_change (*rc_option_editor);
	tabbable_state_change (*mixer);
	tabbable_state_change (*editor);

	/* the menus show the keys */
	Guikit::Bindings::associate_all ();
	// A result other than zero means the menus did not load, and the start is ended with code 1.
	if (ActionManager::try_load_menus (SORREL_COMMAND_LINE::menus_file)) {
		/* no program without its menus */
		end_start (1);
	}

	// Configuration names go to the same parameter_changed that setup_transport calls by hand for
	// the action table's columns.
	boost::function<void (std::string)> pc = [this] (std::string k) { parameter_changed (k); };
	SORREL::Config->map_parameters (pc);
	UIConfiguration::instance ().reset_dpi ();
}

// Registers the commands that need the editor, the mixer or the preferences. Slots made with
// mem_fun refer to the editor object itself, and the view commands hold the pointers as they are
// at this moment. A view created afterwards would therefore not be reached by its show, hide,
// attach and detach actions.
void
SORREL_UI::install_dependent_actions ()
{
	using ActionManager::register_action;
	Glib::RefPtr<Gtk::ActionGroup> transport = ActionManager::get_action_group ("Transport");
	Glib::RefPtr<Gtk::ActionGroup> main_actions = ActionManager::get_action_group ("Main");
	Glib::RefPtr<Gtk::ActionGroup> common = ActionManager::get_action_group ("Common");
	ActionManager::ActionList* const session = &ActionManager::session_sensitive_actions;
	ActionManager::ActionList* const tr = &ActionManager::transport_sensitive_actions;
	ActionManager::ActionList* const write = &ActionManager::write_sensitive_actions;
	// Held as the EditorCommands base so that the helpers below can take pointers to that class's
	// members. They copy this pointer, and the slots they return do not depend on the local
	// variables of this method.
	EditorCommands* const e = editor;
	auto ed = [e] (void (EditorCommands::*op) ()) { return sigc::mem_fun (*e, op); };
	// The two flags are bound in the order next, playhead. "nudge-next-forward" binds true, false
	// and "nudge-playhead-forward" binds false, true; both end in the same nudge_forward.
	auto nudge = [e] (void (EditorCommands::*op) (bool, bool), bool next, bool playhead) {
		return sigc::bind (sigc::mem_fun (*e, op), next, playhead);
	};
	auto begin = [e] (Editing::EditIgnoreOption ign) {
		return sigc::bind (sigc::mem_fun (*e, &EditorCommands::keyboard_selection_begin), ign);
	};
	// Binds two arguments, a fixed false and then the ignore option, where begin binds the option
	// alone. The slot is left without arguments, as an action needs.
	auto finish = [e] (Editing::EditIgnoreOption ign) {
		return sigc::bind (sigc::mem_fun (*e, &EditorCommands::keyboard_selection_finish), false, ign);
	};

	// One command: where it is registered, what it calls and which sensitivity lists it joins. The
	// label is kept untranslated; N_ marks it for the translators' catalogue and the loop below
	// looks the translation up.
	struct Row {
		Glib::RefPtr<Gtk::ActionGroup> group;
		const char* name;
		const char* label;
		sigc::slot<void> slot;
		std::vector<ActionManager::ActionList*> lists;
	};
	/* export and the clean-up of regions have no windows yet: those
	 * commands say so */
	Row const rows[] = {
		{ transport,
		  "TransitionToRoll",
		  N_ ("Transition to Roll"),
		  sigc::bind (sigc::mem_fun (*e, &EditorCommands::transition_to_rolling), true),
		  { session, tr } },
		{ transport,
		  "TransitionToReverse",
		  N_ ("Transition to Reverse"),
		  sigc::bind (sigc::mem_fun (*e, &EditorCommands::transition_to_rolling), false),
		  { session, tr } },
		{ common,
		  "jump-backward-to-mark",
		  N_ ("Jump to Previous Mark"),
		  ed (&EditorCommands::jump_backward_to_mark),
		  { session } },
		{ common,
		  "jump-forward-to-mark",
		  N_ ("Jump to Next Mark"),
		  ed (&EditorCommands::jump_forward_to_mark),
		  { session } },
		{ common,
		  "addExistingAudioFiles",
		  N_ ("Import"),
		  ed (&EditorCommands::external_audio_dialog),
		  { session, write } },
		{ main_actions, "StemExport", N_ ("Stem export..."), ed (&EditorCommands::stem_export), { session } },
		{ main_actions,
		  "ExportAudio",
		  N_ ("Export to Audio File(s)..."),
		  ed (&EditorCommands::export_audio),
		  { session } },
		{ main_actions,
		  "CleanupUnusedSources",
		  N_ ("Clean-up Unused Sources..."),
		  sigc::mem_fun (*this, &SORREL_UI::cleanup),
		  { session, write } },
		{ main_actions,
		  "CleanupUnusedRegions",
		  N_ ("Clean-up Unused Regions..."),
		  ed (&EditorCommands::cleanup_regions),
		  { session, write } },
		{ main_actions,
		  "CleanupPeakFiles",
		  N_ ("Reset Peak Files"),
		  sigc::mem_fun (*this, &SORREL_UI::cleanup_peakfiles),
		  { session, write } },
		{ common,
		  "alternate-jump-forward-to-mark",
		  N_ ("Jump to Next Mark"),
		  ed (&EditorCommands::jump_forward_to_mark),
		  { session } },
		{ common,
		  "alternate-jump-backward-to-mark",
		  N_ ("Jump to Previous Mark"),
		  ed (&EditorCommands::jump_backward_to_mark),
		  { session } },
		{ common,
		  "set-session-start-from-playhead",
		  N_ ("Set Session Start from Playhead"),
		  ed (&EditorCommands::set_session_start_from_playhead),
		  { session } },
		{ common,
		  "set-session-end-from-playhead",
		  N_ ("Set Session End from Playhead"),
		  ed (&EditorCommands::set_session_end_from_playhead),
		  { session } },
		{ common,
		  "toggle-location-at-playhead",
		  N_ ("Toggle Mark at Playhead"),
		  ed (&EditorCommands::toggle_location_at_playhead_cursor),
		  { session } },
		{ common,
		  "add-location-from-playhead",
		  N_ ("Add Mark from Playhead"),
		  ed (&EditorCommands::add_location_from_playhead_cursor),
		  { session } },
		{ common,
		  "alternate-add-location-from-playhead",
		  N_ ("Add Mark from Playhead"),
		  ed (&EditorCommands::add_location_from_playhead_cursor),
		  { session } },
		{ common,
		  "remove-location-from-playhead",
		  N_ ("Remove Mark at Playhead"),
		  ed (&EditorCommands::remove_location_at_playhead_cursor),
		  { session } },
		{ common,
		  "alternate-remove-location-from-playhead",
		  N_ ("Remove Mark at Playhead"),
		  ed (&EditorCommands::remove_location_at_playhead_cursor),
		  { session } },
		{ common,
		  "nudge-next-forward",
		  N_ ("Nudge Next Later"),
		  nudge (&EditorCommands::nudge_forward, true, false),
		  { session } },
		{ common,
		  "nudge-next-backward",
		  N_ ("Nudge Next Earlier"),
		  nudge (&EditorCommands::nudge_backward, true, false),
		  { session } },
		{ common,
		  "nudge-playhead-forward",
		  N_ ("Nudge Playhead Forward"),
		  nudge (&EditorCommands::nudge_forward, false, true),
		  { session } },
		{ common,
		  "nudge-playhead-backward",
		  N_ ("Nudge Playhead Backward"),
		  nudge (&EditorCommands::nudge_backward, false, true),
		  { session } },
		{ common,
		  "playhead-forward-to-grid",
		  N_ ("Playhead to Next Grid"),
		  ed (&EditorCommands::playhead_forward_to_grid),
		  { session } },
		{ common,
		  "playhead-backward-to-grid",
		  N_ ("Playhead to Previous Grid"),
		  ed (&EditorCommands::playhead_backward_to_grid),
		  { session } },
		{ common,
		  "start-range-from-playhead",
		  N_ ("Start Range from Playhead"),
		  begin (Editing::EDIT_IGNORE_MOUSE),
		  { session } },
		{ common,
		  "finish-range-from-playhead",
		  N_ ("Finish Range from Playhead"),
		  finish (Editing::EDIT_IGNORE_MOUSE),
		  { session } },
		{ common, "start-range", N_ ("Start Range"), begin (Editing::EDIT_IGNORE_NONE), { session } },
		{ common, "finish-range", N_ ("Finish Range"), finish (Editing::EDIT_IGNORE_NONE), { session } },
		{ common,
		  "start-punch-range",
		  N_ ("Start Punch Range"),
		  ed (&EditorCommands::set_punch_start_from_edit_point),
		  { session } },
		{ common,
		  "finish-punch-range",
		  N_ ("Finish Punch Range"),
		  ed (&EditorCommands::set_punch_end_from_edit_point),
		  { session } },
		{ common,
		  "start-loop-range",
		  N_ ("Start Loop Range"),
		  ed (&EditorCommands::set_loop_start_from_edit_point),
		  { session } },
		{ common,
		  "finish-loop-range",
		  N_ ("Finish Loop Range"),
		  ed (&EditorCommands::set_loop_end_from_edit_point),
		  { session } },
		{ common, "alt-start-range", N_ ("Start Range"), begin (Editing::EDIT_IGNORE_NONE), { session } },
		{ common, "alt-finish-range", N_ ("Finish Range"), finish (Editing::EDIT_IGNORE_NONE), { session } },
		{ common,
		  "select-all-visible-lanes",
		  N_ ("Select All Visible Lanes"),
		  ed (&EditorCommands::select_all_visible_lanes),
		  { session } },
		{ common,
		  "select-all-tracks",
		  N_ ("Select All Tracks"),
		  ed (&EditorCommands::select_all_tracks),
		  { session } },
		{ common, "deselect-all", N_ ("Deselect All"), ed (&EditorCommands::deselect_all), { session } },
		{ common,
		  "invert-selection",
		  N_ ("Invert Selection"),
		  ed (&EditorCommands::invert_selection),
		  { session } },
		{ transport,
		  "solo-selection",
		  N_ ("Solo Selection"),
		  sigc::bind (sigc::mem_fun (*e, &EditorCommands::play_solo_selection), true),
		  { session, tr } },
	};
	for (Row const& r : rows) {
		Glib::RefPtr<Gtk::Action> a = register_action (r.group, r.name, _ (r.label), r.slot);
		// An action may join several lists: "TransitionToRoll" goes into the session and the
		// transport list, "addExistingAudioFiles" into the session and the write list. Code that
		// switches a whole list, as setup_transport does with the transport one, then reaches the
		// action without knowing its name.
		for (ActionManager::ActionList* l : r.lists) {
			l->push_back (a);
		}
	}

	// Converted to the common base once, so that one table and one type of member pointer can
	// serve three different classes.
	Tabbable* const edt = editor;
	Tabbable* const mx = mixer;
	Tabbable* const pr = rc_option_editor;
	struct Cmd {
		const char* name;
		const char* label;
		void (SORREL_UI::*op) (Tabbable*);
		Tabbable* t;
	};
	// These names are a contract with tabbable_state_change, which builds "show-", "hide-",
	// "attach-" and "detach-" plus the lower-case view name. The page buttons and
	// set_common_sensitive also look actions up by these strings, so a rename has to be made in
	// each place.
	Cmd const cmds[] = {
		{ "show-preferences", N_ ("Show"), &SORREL_UI::show_tabbable, pr },
		{ "menu-show-preferences", N_ ("Preferences"), &SORREL_UI::show_tabbable, pr },
		{ "hide-editor", N_ ("Hide"), &SORREL_UI::hide_tabbable, edt },
		{ "hide-mixer", N_ ("Hide"), &SORREL_UI::hide_tabbable, mx },
		{ "hide-preferences", N_ ("Hide"), &SORREL_UI::hide_tabbable, pr },
		{ "attach-editor", N_ ("Attach"), &SORREL_UI::attach_tabbable, edt },
		{ "attach-mixer", N_ ("Attach"), &SORREL_UI::attach_tabbable, mx },
		{ "attach-preferences", N_ ("Attach"), &SORREL_UI::attach_tabbable, pr },
		{ "detach-editor", N_ ("Detach"), &SORREL_UI::detach_tabbable, edt },
		{ "detach-mixer", N_ ("Detach"), &SORREL_UI::detach_tabbable, mx },
		{ "detach-preferences", N_ ("Detach"), &SORREL_UI::detach_tabbable, pr },
		{ "show-mixer", N_ ("Show Mixer"), &SORREL_UI::show_tabbable, mx },
		{ "show-editor", N_ ("Show Editor"), &SORREL_UI::show_tabbable, edt },
		{ "change-editor-visibility", N_ ("Change"), &SORREL_UI::button_change_tabbable_visibility, edt },
		{ "change-mixer-visibility", N_ ("Change"), &SORREL_UI::button_change_tabbable_visibility, mx },
		{ "change-preferences-visibility", N_ ("Change"), &SORREL_UI::button_change_tabbable_visibility, pr },
		{ "key-change-editor-visibility", N_ ("Change"), &SORREL_UI::key_change_tabbable_visibility, edt },
		{ "key-change-mixer-visibility", N_ ("Change"), &SORREL_UI::key_change_tabbable_visibility, mx },
		{ "key-change-preferences-visibility", N_ ("Change"), &SORREL_UI::key_change_tabbable_visibility, pr },
	};
	// Unlike the rows above, these join no sensitivity list. Whether a view can be shown, hidden,
	// attached or detached depends on where it is and not on a session.
	for (Cmd const& c : cmds) {
		ActionManager::register_action (common, c.name, _ (c.label),
						sigc::bind (sigc::mem_fun (*this, c.op), c.t));
	}
	ActionManager::register_action (common, "previous-tab", _ ("Previous Tab"),
					sigc::mem_fun (*this, &SORREL_UI::step_up_through_tabs));
	ActionManager::register_action (common, "next-tab", _ ("Next Tab"),
					sigc::mem_fun (*this, &SORREL_UI::step_down_through_tabs));
	ActionManager::register_action (common, "toggle-editor-and-mixer", _ ("Toggle Editor & Mixer"),
					sigc::mem_fun (*this, &SORREL_UI::toggle_editor_and_mixer));
	// A toggle action holds its own on or off state, and the slot receives no argument. The two
	// handlers therefore look the action up again and read get_active.
	ActionManager::register_toggle_action (common, "ToggleMaximalEditor", _ ("Maximise Editor Space"),
					       sigc::mem_fun (*this, &SORREL_UI::toggle_editing_space));
	ActionManager::register_toggle_action (common, "ToggleMaximalMixer", _ ("Maximise Mixer Space"),
					       sigc::mem_fun (*this, &SORREL_UI::toggle_mixer_space));
}

namespace {

/* a view's window (the main window while it is a page) full screen or not */
void
maximise (Tabbable* t, const char* action)
{
	// The action is asked for by name and tested, and so is the window, because a view may be null
	// or may have no toplevel at the moment. In those cases nothing changes on the screen.
	Glib::RefPtr<Gtk::ToggleAction> a = ActionManager::get_toggle_action ("Common", action, false);
	Gtk::Window* w = t ? t->current_toplevel () : 0;
	if (!a || !w) {
		return;
	}
	if (a->get_active ()) {
		w->fullscreen ();
	} else {
		w->unfullscreen ();
	}
}

} // namespace

// While the editor is a page, its toplevel is the main window, so the whole main window goes full
// screen, with whatever else it shows.
void
SORREL_UI::toggle_editing_space ()
{
	maximise (editor, "ToggleMaximalEditor");
}

// Does not share maximise with the editor: the mixer is asked to do the work itself, and this
// method only passes on the state of the toggle.
void
SORREL_UI::toggle_mixer_space ()
{
	Glib::RefPtr<Gtk::ToggleAction> a = ActionManager::get_toggle_action ("Common", "ToggleMaximalMixer", false);
	if (!a || !mixer) {
		return;
	}
	/* only the mixer's own window goes full screen */
	if (a->get_active ()) {
		mixer->maximise_mixer_space ();
	} else {
		mixer->restore_mixer_space ();
	}
}

// Hands a session to the views, or takes it away when s is null: the set_session calls are made in
// both cases, and only the undo history needs a real session. Views that do not exist are skipped.
void
SORREL_UI::connect_dependents_to_session (SORREL::Session* s)
{
	/* the lanes redisplay once, after the editor and the mixer have the session */
	std::unique_ptr<RedisplaySuspension> rs;
	// The suspension is an object whose lifetime is the rest of this method, so it also covers the
	// meterbridge and the history below. It is made only when there is an EditorCommands instance.
	if (EditorCommands::instance ()) {
		rs.reset (new RedisplaySuspension);
	}
	if (editor) {
		SORREL::BootMessage (_ ("Setup Editor"));
		editor->set_session (s);
	}
	if (mixer) {
		SORREL::BootMessage (_ ("Setup Mixer"));
		mixer->set_session (s);
	}
	if (rc_option_editor) {
		rc_option_editor->set_session (s);
	}
	Meterbridge* mb = Meterbridge::instance ();
	// This method runs again for later sessions, and the test keeps the handler from being
	// connected a second time, which would run it twice for one event.
	if (!_meterbridge_configure_connection.connected ()) {
		/* before the window's own handler, which ends the event */
		_meterbridge_configure_connection = mb->signal_configure_event ().connect (
			sigc::mem_fun (*this, &SORREL_UI::configure_handler), false);
	}
	mb->set_session (s);
	if (s) {
		SORREL::BootMessage (_ ("Reload Session History"));
		s->undo ().restore_history ("");
	}
}

// The views that exist, in the fixed order editor, mixer, preferences. Stepping through tabs
// follows this order. The casts are needed because a braced list must have one element type.
std::vector<Tabbable*>
SORREL_UI::tabbables () const
{
	std::vector<Tabbable*> v;
	for (Tabbable* t : { (Tabbable*) editor, (Tabbable*) mixer, (Tabbable*) rc_option_editor }) {
		if (t) {
			v.push_back (t);
		}
	}
	return v;
}

// Anything that is neither the editor nor the mixer gets the preferences button, so a caller must
// pass one of the three views. tabbable_state_change checks this before it comes here.
SorrelButton&
SORREL_UI::page_button (Tabbable& t)
{
	if (&t == editor) {
		return *editor_page_button;
	}
	if (&t == mixer) {
		return *mixer_page_button;
	}
	return *preferences_page_button;
}

// Brings the four place actions of one view, and the page buttons of all views, into line with the
// view's new state. It runs on the StateChange signals connected here and is also called directly
// at start.
void
SORREL_UI::tabbable_state_change (Tabbable& t)
{
	std::string const n = lower_name (t);
	std::vector<const char*> insensitive, sensitive;
	// Four states, tested in this order: a page now, a page that is hidden, a visible window, a
	// hidden window. A mixer that is a page gets "attach-mixer" off and show, detach and hide on.
	// A hidden page can still be detached, while hide is off since there is nothing to hide.
	if (t.tabbed ()) {
		insensitive = { "attach-%1" };
		sensitive = { "show-%1", "detach-%1", "hide-%1" };
	} else if (t.tabbed_by_default ()) {
		insensitive = { "attach-%1", "hide-%1" };
		sensitive = { "show-%1", "detach-%1" };
	} else if (t.window_visible ()) {
		insensitive = { "detach-%1" };
		sensitive = { "show-%1", "attach-%1", "hide-%1" };
	} else {
		insensitive = { "detach-%1", "hide-%1" };
		sensitive = { "show-%1", "attach-%1" };
	}
	for (const char* f : insensitive) {
		set_common_sensitive (f, n, false);
	}
	for (const char* f : sensitive) {
		set_common_sensitive (f, n, true);
	}
	// The actions above are found by name and work for any view, but the buttons belong to these
	// three alone. Without this test another view would go on to the button update.
	if (&t != editor && &t != mixer && &t != rc_option_editor) {
		return;
	}
	/* each button from its own view's state: a tabbed view is lit only
	 * while its page is the one shown, so a state change of another view
	 * (a session opening) leaves the shown page's button lit */
	Gtk::Widget const* shown = _tabs.get_nth_page (_tabs.get_current_page ());
	for (Tabbable* o : tabbables ()) {
		SorrelWidgets::ActiveState st = SorrelWidgets::Off;
		if (o->tabbed ()) {
			// A page is recognised by the address of its contents widget, the same widget that was
			// put into the notebook. ImplicitActive marks the page in front; a visible window of
			// its own gets ExplicitActive below.
			st = &o->contents () == shown ? SorrelWidgets::ImplicitActive : SorrelWidgets::Off;
		} else if (!o->tabbed_by_default () && o->window_visible ()) {
			st = SorrelWidgets::ExplicitActive;
		}
		page_button (*o).set_active_state (st);
	}
}

// Lights the button of the page being switched to. It uses the number the signal brings and not
// the notebook's current page, which may still be the old one while the signal is handled. A page
// that belongs to none of the views leaves the buttons as they are.
void
SORREL_UI::tabs_switch (GtkNotebookPage*, guint n)
{
	Gtk::Widget* page = _tabs.get_nth_page (n);
	Tabbable* current = 0;
	for (Tabbable* t : tabbables ()) {
		if (&t->contents () == page) {
			current = t;
			break;
		}
	}
	if (!current) {
		return;
	}
	for (Tabbable* t : tabbables ()) {
		if (t == current) {
			// The other buttons go off only for views that live in the notebook. A view in its own
			// window keeps its state, because a page switch does not alter whether that window is
			// visible.
			page_button (*t).set_active_state (SorrelWidgets::ImplicitActive);
		} else if (t->tabbed () || t->tabbed_by_default ()) {
			page_button (*t).set_active_state (SorrelWidgets::Off);
		}
	}
}

// Dragging a page button tears its view off, so it is enabled only from two pages up; otherwise
// the last page could be dragged out and leave the notebook empty. All three buttons are made drag
// sources together, whichever page was added.
void
SORREL_UI::tabs_page_added (Gtk::Widget*, guint)
{
	if (_tabs.get_n_pages () < 2) {
		return;
	}
	std::vector<Gtk::TargetEntry> targets;
	targets.push_back (Gtk::TargetEntry ("tabbable", Gtk::TargetFlags (0), 0));
	for (SorrelButton* b :
	     { editor_page_button.get (), mixer_page_button.get (), preferences_page_button.get () }) {
		b->drag_source_set (targets, Gdk::BUTTON1_MASK, Gdk::ACTION_COPY);
	}
}

// The counterpart of tabs_page_added. The count is taken after the removal: going from two pages
// to one ends dragging, going from three to two leaves it on.
void
SORREL_UI::tabs_page_removed (Gtk::Widget*, guint)
{
	if (_tabs.get_n_pages () >= 2) {
		return;
	}
	for (SorrelButton* b :
	     { editor_page_button.get (), mixer_page_button.get (), preferences_page_button.get () }) {
		b->drag_source_unset ();
	}
}

// Turns a drag that found no target into a detach. Other results, such as a cancelled drag, return
// false and are left to GTK; true tells GTK that the failure has been dealt with.
bool
SORREL_UI::page_button_drag_failed (Glib::RefPtr<Gdk::DragContext> const&, Gtk::DragResult result, Tabbable* t)
{
	/* dropped where nothing takes it: the desktop */
	if (result != Gtk::DRAG_RESULT_NO_TARGET || !t) {
		return false;
	}
	// Detaching comes before the window is asked for and moved. The pointer position is in screen
	// coordinates, which is what move expects, so the window appears where the button was let go.
	t->detach ();
	int x, y;
	Gdk::ModifierType mask;
	Gdk::Display::get_default ()->get_pointer (x, y, mask);
	if (Gtk::Window* w = t->get (false)) {
		w->move (x, y);
	}
	return true;
}

// Finds the view whose contents are the dropped page and lets it supply the notebook that takes
// the page. Zero is returned when no view matches or the view gives no notebook, and then the page
// is not moved.
Gtk::Notebook*
SORREL_UI::tab_window_root_drop (GtkNotebook*, GtkWidget* page, gint x, gint y)
{
	Tabbable* tabbable = 0;
	for (Tabbable* t : tabbables ()) {
		if (t->contents ().gobj () == page) {
			tabbable = t;
			break;
		}
	}
	if (!tabbable) {
		return 0;
	}
	Gtk::Notebook* nb = tabbable->tab_root_drop ();
	if (nb) {
		Gtk::Window* w = tabbable->get (false);
		w->move (x, y);
		/* what the contents keep hidden stays hidden */
		w->show ();
		w->present ();
	}
	return nb;
}

namespace {

/* the notebook's "create-window": a page dropped outside any notebook */
GtkNotebook*
tab_window_root_drop (GtkNotebook* src, GtkWidget* page, gint x, gint y, gpointer)
{
	// Translates between the C signal and the C++ method: the method returns the gtkmm wrapper,
	// and GTK needs the plain GtkNotebook inside it, or null.
	Gtk::Notebook* nb = SORREL_UI::instance ()->tab_window_root_drop (src, page, x, y);
	return nb ? nb->gobj () : 0;
}

} // namespace

void
SORREL_UI::connect_tab_root_drop ()
{
	// The leading :: is needed. Inside this class the bare name means the member function, which
	// cannot serve as a C callback, while :: finds the free function above.
	g_signal_connect (_tabs.gobj (), "create-window", G_CALLBACK (::tab_window_root_drop), this);
}

// This and the next three are the targets of the action table. The pointer was bound when the
// action was registered and may be null, so each of them tests it.
void
SORREL_UI::show_tabbable (Tabbable* t)
{
	if (t) {
		t->make_visible ();
	}
}

void
SORREL_UI::hide_tabbable (Tabbable* t)
{
	if (t) {
		t->make_invisible ();
	}
}

void
SORREL_UI::attach_tabbable (Tabbable* t)
{
	if (t) {
		t->attach ();
	}
}

void
SORREL_UI::detach_tabbable (Tabbable* t)
{
	if (t) {
		t->detach ();
	}
}

// What a page button does: a page is brought to the front, a visible window is hidden and anything
// else is made visible. Clicking twice on the button of a detached view therefore toggles its
// window.
void
SORREL_UI::button_change_tabbable_visibility (Tabbable* t)
{
	if (!t) {
		return;
	}
	if (t->tabbed ()) {
		_tabs.set_current_page (_tabs.page_num (t->contents ()));
	} else if (t->window_visible ()) {
		t->hide ();
	} else {
		t->make_visible ();
	}
}

// Differs from the button in the middle case. A window that is fully visible is not hidden; the
// main window is raised instead. One that is visible but not fully so is made visible here, where
// the button would hide it.
void
SORREL_UI::key_change_tabbable_visibility (Tabbable* t)
{
	if (!t) {
		return;
	}
	if (t->tabbed ()) {
		_tabs.set_current_page (_tabs.page_num (t->contents ()));
	} else if (t->fully_visible ()) {
		_main_window.present ();
	} else {
		t->make_visible ();
	}
}

namespace {

/* the views not in a window of their own, in the page buttons' order,
 * and the index of the one that is the current page; -1 when none is.
 * A hidden view has no page to step to: it is left out too. */
int
tab_candidates (std::vector<Tabbable*> const& all, Gtk::Notebook& nb, std::vector<Tabbable*>& c)
{
	for (Tabbable* t : all) {
		if (!t->window_visible () && t->tabbed ()) {
			c.push_back (t);
		}
	}
	// An empty notebook has no page to return, so the pointer is null, nothing matches and the
	// result is -1.
	Gtk::Widget* page = nb.get_nth_page (nb.get_current_page ());
	for (size_t i = 0; i < c.size (); ++i) {
		if (&c[i]->contents () == page) {
			return i;
		}
	}
	return -1;
}

} // namespace

// Goes to the next page and wraps at the end: with three candidates, index 2 leads to (2 + 1) % 3
// = 0. With fewer than two candidates, or when the current page is not among them, nothing
// happens.
void
SORREL_UI::step_down_through_tabs ()
{
	std::vector<Tabbable*> c;
	int const i = tab_candidates (tabbables (), _tabs, c);
	if (c.size () < 2 || i < 0) {
		return;
	}
	Tabbable* next = c[(i + 1) % c.size ()];
	_tabs.set_current_page (_tabs.page_num (next->contents ()));
}

void
SORREL_UI::step_up_through_tabs ()
{
	std::vector<Tabbable*> c;
	int const i = tab_candidates (tabbables (), _tabs, c);
	if (c.size () < 2 || i < 0) {
		return;
	}
	// The size is added before 1 is taken off, so the unsigned sum cannot fall below zero: with
	// three candidates, index 0 gives (0 + 3 - 1) % 3 = 2.
	Tabbable* prev = c[(i + c.size () - 1) % c.size ()];
	_tabs.set_current_page (_tabs.page_num (prev->contents ()));
}

// Swaps between the two views wherever they are. With both as pages it switches the page; with one
// as a page it looks at which of them has the keyboard. When neither is a page it does nothing.
void
SORREL_UI::toggle_editor_and_mixer ()
{
	if (!editor || !mixer) {
		return;
	}
	Gtk::Widget* page = _tabs.get_nth_page (_tabs.get_current_page ());
	auto focused = [] (Tabbable* t) {
		Gtk::Window* w = t->current_toplevel ();
		// A window remembers its focus widget even while another window is in use. Asking that
		// widget for has_focus tells whether the keyboard is really there.
		return w && w->get_mapped () && w->get_focus () && w->get_focus ()->has_focus ();
	};
	if (editor->tabbed () && mixer->tabbed ()) {
		// From any page other than the mixer, the preferences included, this goes to the mixer.
		Tabbable* to = page == &mixer->contents () ? (Tabbable*) editor : (Tabbable*) mixer;
		_tabs.set_current_page (_tabs.page_num (to->contents ()));
	} else if (editor->tabbed ()) {
		// The keyboard is in the mixer's window, so the editor page is wanted; otherwise the mixer
		// is brought up. The next branch is the same with the two views exchanged.
		if (focused (mixer)) {
			editor->make_visible ();
		} else {
			mixer->make_visible ();
		}
	} else if (mixer->tabbed ()) {
		if (focused (editor)) {
			mixer->make_visible ();
		} else {
			editor->make_visible ();
		}
	}
}

void
SORREL_UI::show_ui_prefs ()
{
	if (rc_option_editor) {
		show_tabbable (rc_option_editor);
		// The page is chosen by its translated title, so the text here has to be the same string
		// the page goes by.
		rc_option_editor->set_current_page (_ ("Appearance"));
	}
}
