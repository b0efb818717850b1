/* The editor's mouse: the mouse modes and the smart-mode zone, and the
 * edits made on the item under the pointer. The handlers every canvas item
 * event reaches are the press dispatch's (pointer_dispatch.cc); the canvas
 * cursor is canvas_cursor.cc's. */
#include "editor/editor.h"
#include "editor/editor_grid.h"
#include "editor/ops/clipboard.h"
#include "editor/ops/control_points.h"
#include "editor/ops/grid.h"
#include "editor/ops/layering.h"
#include "editor/ops/playback.h"
#include "editor/ops/ranges.h"
#include "editor/ops/rulers.h"
#include "editor/ops/split.h"
#include "editor/ops/zoom.h"
#include "editor/pointer_dispatch.h"
#include "editor/region_actions.h"

#include <cmath>
#include <iostream>

#include <gtkmm/radioaction.h>
#include <gtkmm/toggleaction.h>

#include "controls/prompter.h"
#include "guikit/action_manager.h"
#include "guikit/bindings.h"
#include "guikit/keyboard.h"
#include "kiln/error.h"
#include "kiln/stateful_diff_command.h"
#include "sorrel/operations.h"
#include "sorrel/playlist.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/region.h"
#include "sorrel/region_factory.h"
#include "sorrel/session.h"
#include "sorrel/track.h"
#include "tableau/canvas.h"
#include "tableau/line.h"
#include "tableau/poly_line.h"
#include "tableau/rectangle.h"
#include "tableau/scroll_group.h"
#include "tableau/text.h"

#include "config/application_hooks.h"
#include "config/i18n.h"
#include "config/sorrel_keyboard.h"
#include "config/ui_configuration.h"
#include "editor/canvas_cursor.h"
#include "editor/drags/editor_drag.h"
#include "editor/drags/editor_drag_automation.h"
#include "editor/drags/editor_drag_cut.h"
#include "editor/drags/editor_drag_fade.h"
#include "editor/drags/editor_drag_marker_bar.h"
#include "editor/drags/editor_drag_tempo.h"
#include "editor/drags/editor_drag_time.h"
#include "editor/drags/editor_drag_timefx.h"
#include "editor/drags/editor_drag_video.h"
#include "editor/editor_context_menus.h"
#include "editor/editor_cursor.h"
#include "editor/editor_mouse_dispatch.h"
#include "editor/marker_display.h"
#include "editor/ops/marker_commands.h"
#include "editor/playhead_tracker.h"
#include "editor/selection_rules.h"
#include "editor/track_canvas.h"
#include "lanes/audio_region_view.h"
#include "lanes/automation_line.h"
#include "lanes/automation_region_view.h"
#include "lanes/automation_time_axis.h"
#include "lanes/cursor_context.h"
#include "lanes/marker.h"
#include "lanes/mouse_cursors.h"
#include "lanes/playlist_undo.h"
#include "lanes/region_gain_line.h"
#include "lanes/region_selection.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/streamview.h"
#include "lanes/time_axis_view.h"
#include "lanes/time_axis_view_item.h"
#include "lanes/verbose_cursor.h"
#include "midi/midi_region_view.h"
#include "midi/midi_time_axis.h"
#include "midi/note_base.h"
#include "midi/note_drag.h"

using namespace SorrelCanvas;
using namespace Editing;
using namespace EditorMouse;
using Guikit::Keyboard;
using SORREL::samplepos_t;

bool
Editor::get_smart_mode () const
{
	if (_mouse_mode != MouseObject) {
		return false;
	}
	Glib::RefPtr<Gtk::ToggleAction> t =
		ActionManager::get_toggle_action ("MouseMode", "set-mouse-mode-object-range", false);
	return t && t->get_active ();
}

MouseMode
Editor::effective_mouse_mode () const
{
	return effective_mode (_mouse_mode, _smart_mode_zone);
}

void
Editor::set_mouse_mode (MouseMode m, bool force)
{
	if (drag_active ()) {
		return;
	}
	if (!force && m == _mouse_mode) {
		return;
	}
	if (m == MouseAudition) {
		m = MouseRange;
	}
	Glib::RefPtr<Gtk::ToggleAction> a = Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (get_mouse_mode_action (m));
	if (!a) {
		/* before the actions exist, as while the state is read */
		mouse_mode_toggled (m);
		return;
	}
	/* off and on again: the toggle runs even for the active one */
	a->set_active (false);
	a->set_active (true);
}

void
Editor::mouse_mode_toggled (MouseMode m)
{
	if (m == MouseAudition) {
		m = MouseRange;
	}
	Glib::RefPtr<Gtk::ToggleAction> a = Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (get_mouse_mode_action (m));
	if (a && !a->get_active ()) {
		return;
	}
	if (_session && _mouse_mode == MouseAudition) {
		_session->request_transport_speed (0.0, true, SORREL::TRS_UI);
	}
	bool const was_internal = internal_editing ();
	MouseMode const was = _mouse_mode;
	_mouse_mode = m;
	/* the grid and snap change through their actions, whose handlers
	 * set them; an active action fires nothing */
	bool const now_internal = internal_editing ();
	GridType grid = _grid->pre_internal_grid_type ();
	SnapMode snap = _grid->pre_internal_snap_mode ();
	bool switch_grid = !UIConfiguration::instance ().get_grid_follows_internal ();
	if (!switch_grid && now_internal != was_internal) {
		switch_grid = true;
		if (now_internal) {
			grid = _grid->internal_grid_type ();
			snap = _grid->internal_snap_mode ();
		}
	}
	if (switch_grid && _constructed) {
		if (Glib::RefPtr<Gtk::RadioAction> g = grid_type_action (grid)) {
			g->set_active (true);
		}
		if (Glib::RefPtr<Gtk::RadioAction> m = snap_mode_action (snap)) {
			m->set_active (true);
		}
	}
	instant_save ();
	if (_canvas) {
		_canvas->gtk_canvas ()->re_enter ();
	}
	update_time_selection_display ();
	_canvas_cursor->update_all_enter_cursors ();
	MouseModeSwitched (); /* EMIT SIGNAL */
	if (_mouse_mode != was) {
		MouseModeChanged (); /* EMIT SIGNAL */
	}
}

void
Editor::step_mouse_mode (bool next)
{
	int const current = _mouse_mode;
	set_mouse_mode (MouseMode (next ? (current + 1) % 7 : (current + 6) % 7), false);
}

void
Editor::mouse_mode_object_range_toggled ()
{
	set_mouse_mode (_mouse_mode, true);
}

void
Editor::update_time_selection_display ()
{
	Selection& s (*_selection);
	switch (_mouse_mode) {
	case MouseObject:
		s.clear_time ();
		s.clear_midi_notes ();
		break;
	case MouseRange:
		s.clear_objects ();
		break;
	case MouseCut:
		s.clear_objects ();
		s.clear_time ();
		s.clear_tracks ();
		break;
	case MouseTimeFX:
		s.clear_points ();
		s.clear_lines ();
		s.clear_playlists ();
		s.clear_time ();
		s.clear_tracks ();
		break;
	case MouseAudition:
		s.clear_regions ();
		s.clear_playlists ();
		s.clear_time ();
		s.clear_tracks ();
		break;
	case MouseDraw:
		s.clear_regions ();
		s.clear_playlists ();
		break;
	case MouseContent:
		s.clear_regions ();
		s.clear_lines ();
		s.clear_playlists ();
		s.clear_time ();
		s.clear_tracks ();
		break;
	}
}

void
Editor::update_join_object_range_location (double y)
{
	if (!get_smart_mode ()) {
		_smart_mode_zone = SmartZoneNone;
		return;
	}
	int const old = _smart_mode_zone;
	if (_mouse_mode == MouseObject) {
		_smart_mode_zone = SmartZoneObject;
	} else if (_mouse_mode == MouseRange) {
		_smart_mode_zone = SmartZoneRange;
	}
	ItemType context_type;
	if (_pointer->entered_regionview ()) {
		Duple const local = _pointer->entered_regionview ()->get_canvas_group ()->window_to_item (
			_canvas->gtk_canvas ()->canvas_to_window (Duple (0, y)));
		double const h = _pointer->entered_regionview ()->height ();
		double const frac = h > 0 ? local.y / h : 0;
		_smart_mode_zone = frac <= 0.5 ? SmartZoneRange : SmartZoneObject;
		context_type = RegionItem;
	} else if (_pointer->entered_track ()) {
		if (RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (_pointer->entered_track ())) {
			Duple const local = rtv->canvas_display ()->window_to_item (
				_canvas->gtk_canvas ()->canvas_to_window (Duple (0, y)));
			double h = rtv->view () ? rtv->view ()->child_height () : rtv->current_height ();
			if (UIConfiguration::instance ().get_show_name_highlight ()) {
				h -= TimeAxisViewItem::NAME_HIGHLIGHT_SIZE;
			}
			double const frac = h > 0 ? local.y / h : 0;
			_smart_mode_zone = frac <= 0.5 ? SmartZoneRange : SmartZoneObject;
		} else {
			_smart_mode_zone = SmartZoneObject;
		}
		context_type = StreamItem;
	} else {
		return;
	}
	if (_smart_mode_zone != old) {
		if (CanvasCursor::EnterContext* ctx = _canvas_cursor->get_enter_context (context_type)) {
			ctx->cursor_ctx->change (_canvas_cursor->which_track_cursor ());
		}
	}
}

/* ---- the cursor stack: canvas_cursor.cc ---- */

void
Editor::set_canvas_cursor (Gdk::Cursor* c)
{
	_canvas_cursor->set (c);
}

size_t
Editor::push_canvas_cursor (Gdk::Cursor* c)
{
	return _canvas_cursor->push (c);
}

boost::shared_ptr<CursorContext>
Editor::busy_cursor ()
{
	return _canvas_cursor->busy ();
}

void
Editor::pop_canvas_cursor ()
{
	_canvas_cursor->pop ();
}

Gdk::Cursor*
Editor::get_canvas_cursor () const
{
	return _canvas_cursor->top ();
}

size_t
Editor::cursor_stack_size () const
{
	return _canvas_cursor->stack_size ();
}

void
Editor::set_cursor_stack_entry (size_t i, Gdk::Cursor* c)
{
	_canvas_cursor->set_stack_entry (i, c);
}

/* ---- region drags of the clicked view: added, started by the caller ---- */

void
Editor::add_region_drag (Item* item, GdkEvent*, RegionView* rv)
{
	if (!rv->region ()->playlist ()) {
		return;
	}
	switch (SORREL::Config->get_edit_mode ()) {
	case SORREL::Splice:
		_drags->add (new RegionSpliceDrag (this, item, rv, _selection->regions.by_layer ()));
		break;
	case SORREL::Ripple:
		_drags->add (new RegionRippleDrag (this, item, rv, _selection->regions.by_layer ()));
		break;
	default:
		_drags->add (new RegionMoveDrag (this, item, rv, _selection->regions.by_layer (), false, false));
		break;
	}
}

void
Editor::add_region_copy_drag (Item* item, GdkEvent*, RegionView* rv)
{
	if (!rv->region ()->playlist ()) {
		return;
	}
	_drags->add (new RegionMoveDrag (this, item, rv, _selection->regions.by_layer (), false, true));
}

void
Editor::add_region_brush_drag (Item* item, GdkEvent*, RegionView* rv)
{
	SORREL::EditMode const m = SORREL::Config->get_edit_mode ();
	if (!rv->region ()->playlist () || m == SORREL::Splice || m == SORREL::Ripple) {
		return;
	}
	_drags->add (new RegionMoveDrag (this, item, rv, _selection->regions.by_layer (), true, false));
}

void
Editor::start_selection_grab (Item*, GdkEvent* ev)
{
	if (!_pointer->clicked_regionview () || !_pointer->clicked_routeview () || !_session ||
	    !_pointer->clicked_routeview ()->view ()) {
		return;
	}
	std::vector<boost::shared_ptr<SORREL::Region>> made;
	create_region_from_selection (*this, made);
	boost::shared_ptr<SORREL::Playlist> pl = _pointer->clicked_routeview ()->playlist ();
	if (made.empty () || !pl) {
		return;
	}
	samplepos_t at = _selection->time.start ();
	for (SORREL::AudioRange const& r : _selection->time) {
		if (r.id == _pointer->clicked_selection ()) {
			at = r.start;
			break;
		}
	}
	RegionSelection latest;
	_latest_regionviews = &latest;
	sigc::connection c = _pointer->clicked_routeview ()->view ()->ViewAdded.connect (
		sigc::mem_fun (*this, &Editor::collect_new_region_view));
	begin_reversible_command (SORREL::Operations::selection_grab);
	/* the playlist's own change record leaves out its regions: its
	 * state before and after, instead */
	PlaylistUndoRecorder undo;
	undo.record (pl);
	pl->add_region (made.front (), at);
	undo.add_commands (*_session);
	c.disconnect ();
	_latest_regionviews = nullptr;
	if (latest.empty ()) {
		abort_reversible_command ();
		return;
	}
	_selection->set (latest);
	commit_reversible_command ();
	_drags->set (
		new RegionMoveDrag (this, latest.front ()->get_canvas_group (), latest.front (), latest, false, false),
		ev);
}

void
Editor::mouse_brush_insert_region (RegionView* rv, SORREL::samplepos_t pos)
{
	/* brushing needs a grid, and never copies onto the region itself */
	if (_grid->grid_type () == Editing::GridTypeNone || !_session || !rv || pos == rv->region ()->position ()) {
		return;
	}
	RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (&rv->get_time_axis_view ());
	if (!rtv || !rtv->is_track ()) {
		return;
	}
	boost::shared_ptr<SORREL::Playlist> pl = rtv->track ()->playlist ();
	if (!pl) {
		return;
	}
	pl->clear_changes ();
	pl->add_region (SORREL::RegionFactory::create (rv->region (), true), pos);
	_session->add_command (new Kiln::StatefulDiffCommand (pl));
}

void
Editor::cancel_selection ()
{
	for (TimeAxisView* tv : _track_views) {
		tv->hide_selection ();
	}
	_selection->clear ();
	_pointer->set_clicked_selection (0);
}

void
Editor::cancel_time_selection ()
{
	for (TimeAxisView* tv : _track_views) {
		tv->hide_selection ();
	}
	_selection->time.clear ();
	_pointer->set_clicked_selection (0);
}

/* ---- edits on the item under the pointer ---- */

void
Editor::point_trim (GdkEvent* ev, samplepos_t where)
{
	if (!_pointer->clicked_regionview () || !_session) {
		return;
	}
	unsigned const button = ev->button.button;
	if (button != 1 && button != 2) {
		return;
	}
	begin_reversible_command (button == 1 ? _ ("start point trim") : _ ("end point trim"));
	std::list<RegionView*> views;
	if (_selection->selected (_pointer->clicked_regionview ())) {
		RegionSelection const& rs (_selection->regions);
		for (RegionView* rv : rs.by_layer ()) {
			views.push_back (rv);
		}
	} else {
		views.push_back (_pointer->clicked_regionview ());
	}
	for (RegionView* rv : views) {
		boost::shared_ptr<SORREL::Region> r = rv->region ();
		if (r->locked ()) {
			continue;
		}
		r->clear_changes ();
		button == 1 ? r->trim_front (where, 0) : r->trim_end (where, 0);
		_session->add_command (new Kiln::StatefulDiffCommand (r));
	}
	commit_reversible_command ();
}

void
Editor::edit_region (RegionView* rv)
{
	if (UIConfiguration::instance ().get_use_double_click_to_zoom_to_selection ()) {
		horolog_zoom_selection (*this, Both);
	} else if (rv) {
		rv->show_region_editor ();
	}
}

bool
Editor::mouse_rename_region (Item*, GdkEvent*)
{
	if (!_pointer->clicked_regionview ()) {
		return true;
	}
	boost::shared_ptr<SORREL::Region> r = _pointer->clicked_regionview ()->region ();
	SorrelWidgets::Prompter prompter (false);
	prompter.set_prompt (_ ("Name for region:"));
	prompter.set_initial_text (r->name (), true);
	prompter.add_button (_ ("Rename"), Gtk::RESPONSE_ACCEPT);
	prompter.set_response_sensitive (Gtk::RESPONSE_ACCEPT, false);
	prompter.show_all ();
	if (prompter.run () == Gtk::RESPONSE_ACCEPT) {
		std::string str;
		prompter.get_result (str, true);
		if (!str.empty ()) {
			r->set_name (str);
		}
	}
	return true;
}

void
Editor::show_region_properties ()
{
	/* copied: a window that opens may change the selection */
	RegionSelection const rs = _selection->regions;
	for (RegionView* rv : rs) {
		rv->show_region_editor ();
	}
}

void
Editor::hide_marker (Item* item, GdkEvent*)
{
	SorrelMarker* m = static_cast<SorrelMarker*> (item->get_data ("marker"));
	if (!m) {
		Kiln::fatal << _ ("programming error: marker canvas item has no marker object pointer!") << endmsg;
		abort ();
	}
	bool is_start;
	if (SORREL::Location* l = find_location_from_marker (m, is_start)) {
		l->set_hidden (true, this);
	}
}

void
Editor::collect_new_region_view (RegionView* rv)
{
	if (_latest_regionviews) {
		_latest_regionviews->push_back (rv);
	}
}

void
Editor::collect_and_select_new_region_view (RegionView* rv)
{
	_selection->add (rv);
	collect_new_region_view (rv);
}

void
Editor::remove_midi_note (Item* item, GdkEvent*)
{
	NoteBase* n = item ? static_cast<NoteBase*> (item->get_data ("notebase")) : nullptr;
	if (!n) {
		return;
	}
	/* the note's item goes with the redisplay: keep what is needed first */
	MidiRegionView& rv = n->region_view ();
	NoteBase::NotePtr const note = n->note ();
	if (n->selected ()) {
		rv.remove_from_selection (n);
	}
	rv.delete_note (note);
}
