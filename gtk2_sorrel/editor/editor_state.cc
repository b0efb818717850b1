/* The editor's saved view ("Editor" in the instant state), its own window
 * and title, the side notebook of lists, the maximised editing space, the
 * activity the GUI lock counts, and the session's notices it follows. */
#include "editor/editor.h"
#include "editor/editor_grid.h"
#include "editor/editor_snapshots.h"
#include "editor/editor_toolbar.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include <gdkmm/screen.h>

#include "guikit/action_manager.h"
#include "guikit/bindings.h"
#include "guikit/gtk_ui.h"
#include "kiln/error.h"
#include "kiln/xml++.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/session_transport.h"
#include "tableau/canvas.h"
#include "tableau/note.h"

#include "config/application_hooks.h"
#include "config/i18n.h"
#include "config/program_name.h"
#include "config/ui_configuration.h"
#include "editor/canvas_cursor.h"
#include "editor/editor_cursor.h"
#include "editor/editor_group_tabs.h"
#include "editor/editor_locations.h"
#include "editor/editor_mixer.h"
#include "editor/editor_regions.h"
#include "editor/editor_side_panel.h"
#include "editor/lane_heights.h"
#include "editor/ops/grid.h"
#include "editor/ops/rulers.h"
#include "editor/playhead_tracker.h"
#include "editor/zoom_focus_setting.h"
#include "lanes/audio_streamview.h"
#include "lanes/audio_time_axis.h"
#include "lanes/mouse_cursors.h"
#include "lanes/selection.h"
#include "lanes/time_axis_view.h"
#include "mixer/mixer_strip.h"
#include "transport/audio_clock.h"

using namespace Editing;
using SORREL::samplepos_t;

namespace {

// The result can be empty, so callers test it before use.
Glib::RefPtr<Gtk::ToggleAction>
toggle_action (char const* group, char const* name)
{
	return ActionManager::get_toggle_action (group, name, false);
}

/* its handler runs even when it already has the value */
void
force_toggle (Glib::RefPtr<Gtk::ToggleAction> const& a, bool yn)
{
	if (a) {
		// A toggle reports only real changes. If it is on and yn is true, setting it straight to
		// true would do nothing; off and then on makes the last call a change.
		a->set_active (!yn);
		a->set_active (yn);
	}
}

} // namespace

// Ends the program when called from another thread; what names the caller in the message.
void
Editor::ensure_gui_thread (char const* what)
{
	if (!Guikit::UI::caller_is_ui_thread ()) {
		std::cerr << "Editor::" << what << " called outside the GUI thread" << std::endl;
		abort ();
	}
}

// Builds the node that set_state reads back, so the property names in the two must agree. The node
// is made on the heap and returned by reference, and the editor keeps no hold on it.
XMLNode&
Editor::get_state ()
{
	XMLNode* node = new XMLNode ("Editor");
	node->set_property ("id", id ().to_s ());
	node->add_child_nocopy (Tabbable::get_state ());
	node->set_property ("edit-horizontal-pane-pos", _edit_pane.get_divider (0));
	node->set_property ("notebook-shrunk", _side_panel->notebook_shrunk ());
	node->set_property ("edit-vertical-pane-pos", _editor_summary_pane.get_divider (0));
	node->set_property ("zoom-focus", _zoom_focus_setting->zoom_focus ());
	node->set_property ("zoom", _samples_per_pixel);
	node->set_property ("grid-type", _grid->grid_type ());
	node->set_property ("snap-mode", _grid->snap_mode ());
	node->set_property ("internal-grid-type", _grid->internal_grid_type ());
	node->set_property ("internal-snap-mode", _grid->internal_snap_mode ());
	node->set_property ("pre-internal-grid-type", _grid->pre_internal_grid_type ());
	node->set_property ("pre-internal-snap-mode", _grid->pre_internal_snap_mode ());
	node->set_property ("edit-point", _edit_point);
	node->set_property ("visible-track-count", _lane_heights->visible_track_count ());
	node->set_property ("playhead", playhead_cursor_sample ());
	node->set_property ("left-frame", _leftmost_sample);
	node->set_property ("y-origin", _vertical_adjustment.get_value ());
	node->set_property ("maximised", _maximised);
	node->set_property ("follow-playhead", follow_playhead ());
	node->set_property ("stationary-playhead", stationary_playhead ());
	node->set_property ("mouse-mode", current_mouse_mode ());
	// Toggles are written only if their action exists. A missing one reads back as off for
	// join-object-range, show-editor-list and show-marker-lines; for show-editor-mixer it changes
	// nothing.
	if (Glib::RefPtr<Gtk::ToggleAction> a = toggle_action ("MouseMode", "set-mouse-mode-object-range")) {
		node->set_property ("join-object-range", a->get_active ());
	}
	if (Glib::RefPtr<Gtk::ToggleAction> a = toggle_action ("Editor", "show-editor-mixer")) {
		node->set_property ("show-editor-mixer", a->get_active ());
	}
	_mixer->maybe_add_mixer_strip_width (*node);
	if (Glib::RefPtr<Gtk::ToggleAction> a = toggle_action ("Editor", "show-editor-list")) {
		node->set_property ("show-editor-list", a->get_active ());
	}
	node->set_property ("editor-list-page", _side_panel->the_notebook ().get_current_page ());
	if (Glib::RefPtr<Gtk::ToggleAction> a = toggle_action ("Editor", "show-marker-lines")) {
		node->set_property ("show-marker-lines", a->get_active ());
	}
	if (_button_bindings && _button_bindings->has_buttons ()) {
		/* read back through button_settings, not set_state */
		_button_bindings->save_buttons (*node->add_child ("Buttons"));
	}
	node->add_child_nocopy (_selection->get_state ());
	if (_side_panel->region_list ()) {
		node->add_child_nocopy (_side_panel->region_list ()->get_state ());
	}
	if (_side_panel->locations_page ()) {
		node->add_child_nocopy (_side_panel->locations_page ()->get_state ());
	}
	/* without a session the clock holds no distance: a 0 kept from then
	 * would stand in for the five seconds a new session starts with */
	if (_toolbar->nudge_clock () && _session) {
		node->set_property ("nudge-clock-value", _toolbar->nudge_clock ()->current_duration (0));
	}
	return *node;
}

// Applies a saved view in an order that matters: zoom and track heights before the scroll
// positions, the mixer's width before its strip is shown. A missing property leaves the present
// value, applies it again or counts as off, depending on the setting.
int
Editor::set_state (XMLNode const& node, int version)
{
	set_id (node);
	// The flag keeps instant_save from writing a half-restored view over the saved one. Its former
	// value is put back at the end, so a restore inside another does not clear it early.
	bool const was_restoring = _restoring_state;
	_restoring_state = true;

	Tabbable::set_state (node, version);

	// Stays 0 when nothing was saved, so the playhead then goes to the start.
	samplepos_t ph = 0;
	if (_session && node.get_property ("playhead", ph) && ph < 0) {
		Kiln::warning << _ ("Playhead position stored with a negative value - ignored (use zero instead)")
			      << endmsg;
		ph = 0;
	}
	_playhead_cursor->set_position (_session ? ph : 0);

	ZoomFocus zf;
	if (node.get_property ("zoom-focus", zf)) {
		_zoom_focus_setting->restore_zoom_focus (zf);
	}
	// Runs with the focus now in force, whether or not one was saved.
	_zoom_focus_setting->zoom_focus_selection_done (_zoom_focus_setting->zoom_focus ());
	double z;
	if (node.get_property ("zoom", z)) {
		/* as written by older versions: a float, to the nearest */
		reset_zoom (llrintf ((float) z));
	} else {
		reset_zoom (_samples_per_pixel);
	}
	int vtc;
	if (node.get_property ("visible-track-count", vtc)) {
		set_visible_track_count (vtc);
	}
	GridType gt;
	// The grid now in use is applied again when none was saved.
	set_grid_to (node.get_property ("grid-type", gt) ? gt : _grid->grid_type ());
	SnapMode sm;
	if (node.get_property ("snap-mode", sm)) {
		snap_mode_selection_done (sm);
		set_snap_mode (sm);
	} else {
		set_snap_mode (_grid->snap_mode ());
	}
	// The internal and pre-internal pairs are only stored in _grid, while the pair in force goes
	// through set_grid_to and set_snap_mode above. gt and sm are reused, so each is used only
	// after a successful read.
	if (node.get_property ("internal-grid-type", gt)) {
		_grid->set_internal_grid_type (gt);
	}
	if (node.get_property ("internal-snap-mode", sm)) {
		_grid->set_internal_snap_mode (sm);
	}
	if (node.get_property ("pre-internal-grid-type", gt)) {
		_grid->set_pre_internal_grid_type (gt);
	}
	if (node.get_property ("pre-internal-snap-mode", sm)) {
		_grid->set_pre_internal_snap_mode (sm);
	}

	std::string mm;
	// Falls back to MouseObject when no mode was saved.
	set_mouse_mode (node.get_property ("mouse-mode", mm) ? str2mousemode (mm) : MouseObject, true);
	samplepos_t left;
	if (node.get_property ("left-frame", left)) {
		// Comes after the zoom, so the saved left edge has the last word. A negative one is raised
		// to 0.
		reset_x_origin (std::max<samplepos_t> (0, left));
	}
	double y;
	if (node.get_property ("y-origin", y)) {
		// A distance down the lanes, so it is set once the visible track count has had its effect
		// on their heights.
		reset_y_origin (y);
	}
	bool yn;
	if (!node.get_property ("join-object-range", yn)) {
		yn = false;
	}
	force_toggle (toggle_action ("MouseMode", "set-mouse-mode-object-range"), yn);
	// The same mode again: the first call ran before join-object-range had its saved value, and
	// this one applies the mode with it.
	set_mouse_mode (current_mouse_mode (), true);

	EditPoint ep;
	if (node.get_property ("edit-point", ep)) {
		set_edit_point_preference (ep, true);
	} else {
		set_edit_point_preference (_edit_point, false);
	}
	if (node.get_property ("follow-playhead", yn)) {
		set_follow_playhead (yn, true);
	}
	if (node.get_property ("stationary-playhead", yn)) {
		set_stationary_playhead (yn);
	}

	std::string mw;
	if (node.get_property ("mixer-width", mw)) {
		/* a damaged name keeps the width */
		if (mw == "Narrow" || mw == "Wide") {
			_mixer->set_mixer_strip_width (mw == "Narrow" ? Narrow : Wide);
		}
	}
	if (node.get_property ("show-editor-mixer", yn)) {
		/* not forced through on and off: that would build a strip to hide it */
		if (Glib::RefPtr<Gtk::ToggleAction> a = toggle_action ("Editor", "show-editor-mixer")) {
			// Setting a different value runs the action's handler. When the toggle is already on
			// no handler would run, so the mixer is told directly.
			if (a->get_active () != yn) {
				a->set_active (yn);
			} else if (yn) {
				_mixer->editor_mixer_button_toggled ();
			}
		}
	}
	if (!node.get_property ("show-editor-list", yn)) {
		yn = false;
	}
	force_toggle (toggle_action ("Editor", "show-editor-list"), yn);
	int page;
	if (node.get_property ("editor-list-page", page)) {
		// GTK takes a negative page for the last one and ignores a number past the end.
		_side_panel->the_notebook ().set_current_page (page);
	}
	if (!node.get_property ("show-marker-lines", yn)) {
		yn = false;
	}
	force_toggle (toggle_action ("Editor", "show-marker-lines"), yn);

	/* a selection names the session's objects: none without one */
	if (_session) {
		restore_selection (node);
	}

	if (node.get_property ("maximised", yn)) {
		Glib::RefPtr<Gtk::ToggleAction> a = toggle_action ("Common", "ToggleMaximalEditor");
		// Activating flips the toggle, so it is done only when the saved value differs.
		if (a && a->get_active () != yn) {
			a->activate ();
		}
	}

	if (AudioClock* const clock = _toolbar->nudge_clock ()) {
		/* a clock without its session takes no value */
		if (_session && !clock->session ()) {
			clock->set_session (_session);
		}
		samplepos_t nudge;
		if (node.get_property ("nudge-clock-value", nudge)) {
			clock->set (nudge);
		} else if (_session) {
			// Without a saved distance the clock starts at five seconds: 240000 samples at 48000
			// Hz.
			clock->set_mode (AudioClock::Timecode);
			clock->set (_session->sample_rate () * 5, true);
		}
	}

	// Brings the two menu toggles into line with the values now in force, including those for
	// which nothing was saved. One that already agrees is left alone, so its handler does not run.
	for (auto const& t : { std::make_pair ("toggle-follow-playhead", follow_playhead ()),
			       std::make_pair ("toggle-stationary-playhead", stationary_playhead ()) }) {
		Glib::RefPtr<Gtk::ToggleAction> a = toggle_action ("Editor", t.first);
		if (a && a->get_active () != t.second) {
			a->set_active (t.second);
		}
	}
	_restoring_state = was_restoring;
	return 0;
}

// Saves the present view in the session's instant state. It does nothing while the editor is being
// built, without a session or during set_state, when the view is not whole.
void
Editor::instant_save ()
{
	if (!_constructed || !_session || _restoring_state) {
		return;
	}
	_session->state ().add_instant_xml (get_state (), true);
}

// All handlers go through the GUI event loop, which matters because update_title aborts on any
// other thread. The connections are kept together in _session_connections.
void
Editor::connect_session_state (SORREL::Session& s)
{
	Guikit::UI* gui = Guikit::UI::instance ();
	s.routes ().StepEditStatusChange.connect (
		_session_connections, invalidator (*this), [this] (bool yn) { _step_entry.status_change (*this, yn); },
		gui);
	s.DirtyChanged.connect (
		_session_connections, invalidator (*this), [this] () { update_title (); }, gui);
	/* the playhead waits for a locate the editor asked for until it is done */
	s.transport ().Located.connect (
		_session_connections, invalidator (*this),
		[this] (SORREL::samplepos_t) { _playhead_tracker->located (); }, gui);
	s.transport ().TransportLooped.connect (
		_session_connections, invalidator (*this), [this] () { _playhead_tracker->transport_looped (); }, gui);
	s.state ().StateSaved.connect (
		_session_connections, invalidator (*this), [this] (std::string n) { session_state_saved (n); }, gui);
}

// A save can change both the mark for unsaved changes and the set of state files, so the title and
// the snapshot list are renewed. The name passed in is not used.
void
Editor::session_state_saved (std::string const&)
{
	update_title ();
	_side_panel->snapshot_list ()->redisplay ();
}

void
Editor::update_title ()
{
	ensure_gui_thread ("update_title");
	// Asks for the window without making one; while the editor sits in its tab there is no title
	// to set.
	Gtk::Window* w = get (false);
	if (!w || !_session) {
		return;
	}
	std::string name = _session->snapshot_name ();
	// With unsaved changes, a snapshot called mix2 gives a title that begins with "*mix2 - ".
	if (_session->dirty ()) {
		name = "*" + name;
	}
	w->set_title (name + " - " + Q_ ("Window|Editor") + " - " + PROGRAM_NAME);
}

// Moves the editor into a window of its own. A window made by this call gets its size, title, keys
// and event handler once; the work on the contents further down runs on every call.
Gtk::Window*
Editor::use_own_window (bool and_fill_it)
{
	// Has to be asked before the base class makes the window, or it would look like an old one.
	bool const new_window = !get (false);
	/* the size it had in its tab, before it leaves the tab */
	Gtk::Allocation const in_tab = contents ().get_allocation ();
	Gtk::Window* win = Tabbable::use_own_window (and_fill_it);
	if (win && new_window && (_width <= 0 || _height <= 0)) {
		/* no size kept from before: as large as it was in its tab, or as
		 * the main window, so that its lanes show; within the screen */
		int w = in_tab.get_width (), h = in_tab.get_height ();
		Gtk::Window* main = ApplicationHooks::instance () ? ApplicationHooks::instance ()->main_window () : 0;
		// A tab that was never laid out has next to no size, so the main window's size stands in
		// for it.
		if ((w < 400 || h < 300) && main) {
			main->get_size (w, h);
		}
		Glib::RefPtr<Gdk::Screen> screen = win->get_screen ();
		Gdk::Rectangle monitor;
		// Uses the monitor that the main window is on, or the first one if that window is not
		// there yet.
		screen->get_monitor_geometry (
			main && main->get_window () ? screen->get_monitor_at_window (main->get_window ()) : 0, monitor);
		// At least 400 by 300, but the monitor has the last word: a width of 2500 on a monitor
		// 1920 wide becomes 1920.
		win->set_default_size (std::min (std::max (w, 400), monitor.get_width ()),
				       std::min (std::max (h, 300), monitor.get_height ()));
	}
	if (win && new_window) {
		win->set_name ("EditorWindow");
		win->set_title (_ ("Editor"));
		/* the program's keys, icons and saved window state, as for the
		 * main window */
		if (ApplicationHooks* app = ApplicationHooks::instance ()) {
			app->setup_toplevel_window (*win, _ ("Editor"), static_cast<PublicEditor*> (this));
		}
		// Events in this window count as activity for the GUI lock too.
		win->signal_event ().connect (sigc::mem_fun (*this, &Editor::generic_event_handler));
		win->set_data ("sorrel-bindings", key_bindings);
		// Replaces the plain title set above when a session is loaded; without one that title
		// stays.
		update_title ();
	}
	// Lives until the method returns, so it spans the showing, hiding and height changes below.
	RedisplaySuspension rs;
	_content_hbox.show_all ();
	_side_panel->editor_list_button_toggled ();
	/* show_all showed what the configuration hides */
	hide_what_is_off ();
	for (TimeAxisView* tv : _track_views) {
		tv->reset_height ();
	}
	/* show_all showed the strip's hidden parts too */
	if (MixerStrip* strip = _mixer->current_mixer_strip ()) {
		// Both steps follow show_all, which would otherwise undo them.
		strip->hide_things ();
		strip->parameter_changed ("mixer-element-visibility");
	}
	return win;
}

void
Editor::show_window ()
{
	Tabbable::show_window ();
	/* the window shows all it holds */
	_side_panel->editor_list_button_toggled ();
	hide_what_is_off ();
}

// Runs the handlers as if the three settings had just changed, so the rules for what shows stay in
// parameter_changed alone.
void
Editor::hide_what_is_off ()
{
	parameter_changed ("show-summary");
	parameter_changed ("show-group-tabs");
	parameter_changed ("show-zoom-tools");
}

// Handles the keys that belong to the GUI's own configuration and passes the rest to
// parameter_changed. A key handled here does not get there.
void
Editor::ui_parameter_changed (std::string const& key)
{
	if (key == "icon-set") {
		// The stack refers to cursors of the old set, so it is emptied before the set changes. The
		// canvas and both panes then take theirs from the new one.
		_canvas_cursor->clear_stack ();
		_cursors->set_cursor_set (UIConfiguration::instance ().get_icon_set ());
		push_canvas_cursor (_cursors->grabber ());
		_edit_pane.set_drag_cursor (*_cursors->expand_left_right ());
		_editor_summary_pane.set_drag_cursor (*_cursors->expand_up_down ());
	} else if (key == "marten-strip-scale") {
		if (MixerStrip* strip = _mixer->current_mixer_strip ()) {
			strip->set_width_enum (_mixer->mixer_strip_width (), this);
		}
	} else if (key == "show-track-meters") {
		toggle_meter_updating ();
	} else if (key == "use-note-bars-for-velocity") {
		// The setting is shared by all notes, so one call is enough, and the visible part of the
		// canvas is redrawn to show it.
		SorrelCanvas::Note::set_show_velocity_bars (
			UIConfiguration::instance ().get_use_note_bars_for_velocity ());
		if (SorrelCanvas::GtkCanvas* c = track_canvas ()) {
			c->request_redraw (c->visible_area ());
		}
	} else if (key == "draggable-playhead") {
		if (verbose_cursor ()) {
			_playhead_cursor->set_sensitive (UIConfiguration::instance ().get_draggable_playhead ());
		}
	} else {
		parameter_changed (key);
	}
}

void
Editor::update_region_fade_visibility ()
{
	if (!_session) {
		return;
	}
	bool const yn = _session->config.get_show_region_fades ();
	for (TimeAxisView* tv : _track_views) {
		// Other kinds of lane have no audio fades and are skipped.
		if (AudioTimeAxisView* atv = dynamic_cast<AudioTimeAxisView*> (tv)) {
			if (AudioStreamView* sv = atv->audio_view ()) {
				yn ? sv->show_all_fades () : sv->hide_all_fades ();
			}
		}
	}
}

// Brings widgets and toggles into line with a setting that has changed. It can also be called when
// nothing changed, as hide_what_is_off does, and then applies the value again.
void
Editor::parameter_changed (std::string const& key)
{
	/* other threads' changes come through the GUI event loop */
	ensure_gui_thread ("parameter_changed");
	edit_mode_parameter_changed (key);
	/* without a session the rows a session hides show */
	if (key == "show-region-fades") {
		update_region_fade_visibility ();
	} else if (key == "show-summary") {
		bool const yn = !_session || _session->config.get_show_summary ();
		yn ? _summary_hbox.show () : _summary_hbox.hide ();
		Glib::RefPtr<Gtk::ToggleAction> a = toggle_action ("Editor", "ToggleSummary");
		// Setting the toggle can lead through set_summary back into the configuration. Touching it
		// only when it differs ends that circle.
		if (a && a->get_active () != yn) {
			a->set_active (yn);
		}
	} else if (key == "show-group-tabs") {
		bool const yn = !_session || _session->config.get_show_group_tabs ();
		if (_group_tabs) {
			yn ? _group_tabs->show () : _group_tabs->hide ();
		}
		// The tabs take up width in the controls column, so its layout asks for the new width; -1
		// leaves the height open.
		if (_controls_hbox) {
			_controls_layout.set_size_request (_controls_hbox->size_request ().width, -1);
		}
		Glib::RefPtr<Gtk::ToggleAction> a = toggle_action ("Editor", "ToggleGroupTabs");
		if (a && a->get_active () != yn) {
			a->set_active (yn);
		}
	} else if (key == "show-zoom-tools") {
		UIConfiguration::instance ().get_show_zoom_tools () ? _toolbar->zoom_tools ().show ()
								    : _toolbar->zoom_tools ().hide ();
	} else if (key == "timecode-format" || key == "timecode-offset" || key == "timecode-offset-negative") {
		/* the labels change, not the scale */
		update_just_timecode (*this);
	} else if (key == "skip-playback") {
		Glib::RefPtr<Gtk::ToggleAction> a = toggle_action ("Editor", "toggle-skip-playback");
		// Counts as off while there is no Config.
		bool const yn = SORREL::Config && SORREL::Config->get_skip_playback ();
		if (a && a->get_active () != yn) {
			a->set_active (yn);
		}
	} else if (key == "sound-midi-notes") {
		Glib::RefPtr<Gtk::ToggleAction> a = toggle_action ("Editor", "sound-midi-notes");
		bool const yn = UIConfiguration::instance ().get_sound_midi_notes ();
		if (a && a->get_active () != yn) {
			a->set_active (yn);
		}
	}
}

Gtk::Widget*
Editor::group_tabs () const
{
	return _group_tabs.get ();
}

// The way back from toggle to configuration. _toggles_follow_config blocks it, so that a toggle
// being set from the configuration is not written back as if the user had clicked it.
void
Editor::set_summary ()
{
	Glib::RefPtr<Gtk::ToggleAction> a = toggle_action ("Editor", "ToggleSummary");
	if (_session && a && !_toggles_follow_config) {
		_session->config.set_show_summary (a->get_active ());
	}
}

void
Editor::set_group_tabs ()
{
	Glib::RefPtr<Gtk::ToggleAction> a = toggle_action ("Editor", "ToggleGroupTabs");
	if (_session && a && !_toggles_follow_config) {
		_session->config.set_show_group_tabs (a->get_active ());
	}
}

// The flag changes only along with a window: without one the call does nothing and can be made
// again later. get_state saves the flag.
void
Editor::maximise_editing_space ()
{
	Gtk::Window* w = current_toplevel ();
	if (_maximised || !w) {
		return;
	}
	w->fullscreen ();
	_maximised = true;
}

// Does nothing unless maximise_editing_space took effect before.
void
Editor::restore_editing_space ()
{
	Gtk::Window* w = current_toplevel ();
	if (!_maximised || !w) {
		return;
	}
	w->unfullscreen ();
	_maximised = false;
}

/* activity for the GUI lock */

bool
Editor::generic_event_handler (GdkEvent* ev)
{
	switch (ev->type) {
	case GDK_MOTION_NOTIFY:
	case GDK_BUTTON_PRESS:
	case GDK_BUTTON_RELEASE:
	case GDK_KEY_PRESS:
	case GDK_KEY_RELEASE:
		// Input counts only while the editor's contents are on screen, since the same window can
		// be showing something else.
		if (_content_hbox.get_mapped ()) {
			_gui_lock.note_activity (g_get_real_time ());
		}
		break;
	case GDK_LEAVE_NOTIFY:
		// These kinds mean that the pointer left for a window outside this one's own branch. Moves
		// between a window and its parent or child fall to the default and keep the focus.
		switch (ev->crossing.detail) {
		case GDK_NOTIFY_VIRTUAL:
		case GDK_NOTIFY_NONLINEAR:
		case GDK_NOTIFY_NONLINEAR_VIRTUAL:
			ApplicationHooks::instance ()->reset_focus (&_content_hbox);
			break;
		default:
			break;
		}
		break;
	default:
		break;
	}
	// The handler only watches; each event goes on to its usual receiver.
	return false;
}
