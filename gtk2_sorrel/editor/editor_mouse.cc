/* The editor's mouse: the mouse modes and the smart-mode zone, and the
 * handlers that every canvas item event reaches: press, release, motion,
 * enter and leave, with selection by click, Escape, scrubbing and the
 * edits made on the item under the pointer. The canvas cursor is
 * canvas_cursor.cc's. */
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

namespace {

bool
is_single_press (GdkEvent const* ev)
{
	return ev->type == GDK_BUTTON_PRESS;
}

Selection::Operation
selection_operation (uint32_t state)
{
	switch (SorrelKeyboard::selection_type (state)) {
	case SorrelKeyboard::SelectionExtend:
		return Selection::Extend;
	case SorrelKeyboard::SelectionToggle:
		return Selection::Toggle;
	case SorrelKeyboard::SelectionAdd:
		return Selection::Add;
	default:
		return Selection::Set;
	}
}

/* the marker of a meter or tempo item: every such item carries one of
 * its own kind, so anything else is a fault of the program */
template <class M>
M&
marker_of_item (Item* item, char const* no_marker, char const* wrong_kind)
{
	SorrelMarker* m = static_cast<SorrelMarker*> (item->get_data ("marker"));
	if (!m) {
		Kiln::fatal << no_marker << endmsg;
		abort ();
	}
	M* mm = dynamic_cast<M*> (m);
	if (!mm) {
		Kiln::fatal << wrong_kind << endmsg;
		abort ();
	}
	return *mm;
}

} // namespace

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
	if (_entered_regionview) {
		Duple const local = _entered_regionview->get_canvas_group ()->window_to_item (
			_canvas->gtk_canvas ()->canvas_to_window (Duple (0, y)));
		double const h = _entered_regionview->height ();
		double const frac = h > 0 ? local.y / h : 0;
		_smart_mode_zone = frac <= 0.5 ? SmartZoneRange : SmartZoneObject;
		context_type = RegionItem;
	} else if (_entered_track) {
		if (RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (_entered_track)) {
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

/* ---- what the pointer is over ---- */

void
Editor::set_entered_regionview (RegionView* rv)
{
	if (rv == _entered_regionview) {
		return;
	}
	if (_entered_regionview) {
		_entered_regionview->exited ();
	}
	_entered_regionview = rv;
	if (rv) {
		rv->entered ();
	}
}

void
Editor::set_entered_track (TimeAxisView* tv)
{
	if (_entered_track) {
		_entered_track->exited ();
	}
	_entered_track = tv;
	if (tv) {
		tv->entered ();
	}
}

void
Editor::catch_vanishing_regionview (RegionView* rv)
{
	/* a dragged view that goes takes its drag with it */
	if (drag_active () && _drags->have_item (rv->get_canvas_group ()) && !_drags->ending ()) {
		_drags->abort ();
	}
	if (_entered_regionview == rv) {
		set_entered_regionview (0);
	}
	if (_clicked_regionview == rv) {
		_clicked_regionview = 0;
	}
	/* keys stay live for the commands that look for regions themselves */
	if (!_region_actions->all_enabled ()) {
		_region_actions->sensitize_all (true);
	}
}

void
Editor::lane_going_away (TimeAxisView* tv)
{
	if (_entered_track == tv) {
		_entered_track = 0;
	}
	if (_clicked_axisview == tv) {
		_clicked_axisview = 0;
		_clicked_routeview = 0;
	}
	if (_stepping_lane == tv) {
		_stepping_lane = 0;
		_stepping_timeout.disconnect ();
	}
}

/* ---- button presses ---- */

bool
Editor::button_press_handler (Item* item, GdkEvent* ev, ItemType type)
{
	if (ev->type == GDK_2BUTTON_PRESS) {
		_drags->mark_double_click ();
		gdk_pointer_ungrab (GDK_CURRENT_TIME);
		return true;
	}
	if (ev->type != GDK_BUTTON_PRESS) {
		return false;
	}
	_canvas->gtk_canvas ()->grab_focus ();
	if (_session && _session->actively_recording ()) {
		return true;
	}
	button_selection (item, ev, type);

	GdkEventButton* b = &ev->button;
	if (!drag_active () &&
	    (Keyboard::is_delete_event (b) || Keyboard::is_context_menu_event (b) || Keyboard::is_edit_event (b))) {
		return true;
	}
	if (type != FadeInHandleItem && type != FadeOutHandleItem && !drag_active () && _session &&
	    !_session->transport_rolling () && effective_mouse_mode () == MouseRange &&
	    UIConfiguration::instance ().get_follow_edits () && !_session->config.get_external_sync ()) {
		SORREL::MusicSample where (canvas_event_sample (ev), 0);
		snap_to (where, SORREL::RoundNearest, SORREL::SnapToAny_Visual, false);
		_session->request_locate (where.sample, SORREL::MustStop, SORREL::TRS_UI);
	}
	switch (b->button) {
	case 1:
		return button_press_handler_1 (item, ev, type);
	case 2:
		return button_press_handler_2 (item, ev, type);
	case 3:
		return false;
	default:
		return _button_bindings && _button_bindings->activate (b->state, b->button, Guikit::Bindings::Press);
	}
}

bool
Editor::button_press_handler_1 (Item* item, GdkEvent* ev, ItemType type)
{
	PressState ps;
	ps.type = type;
	ps.mouse_mode = _mouse_mode;
	ps.smart_zone = _smart_mode_zone;
	ps.smart_mode = get_smart_mode ();
	ps.modifiers = ev->button.state;
	ps.button = 1;
	ps.single = is_single_press (ev);
	bool handled;
	if (PressAction const t = selection_trim_in_object_zone (type, _smart_mode_zone)) {
		start_press_action (t, item, ev, type, handled);
	}
	Press const p = press_action (ps);
	handled = p.handled;
	start_press_action (p.action, item, ev, type, handled);
	return handled;
}

bool
Editor::button_press_handler_2 (Item* item, GdkEvent* ev, ItemType type)
{
	PressState ps;
	ps.type = type;
	ps.mouse_mode = _mouse_mode;
	ps.smart_zone = _smart_mode_zone;
	ps.smart_mode = get_smart_mode ();
	ps.modifiers = ev->button.state;
	ps.button = 2;
	ps.single = is_single_press (ev);
	Press const p = press_action (ps);
	bool handled = p.handled;
	start_press_action (p.action, item, ev, type, handled);
	return handled;
}

void
Editor::start_press_action (int action, Item* item, GdkEvent* ev, ItemType, bool& handled)
{
	switch (PressAction (action)) {
	case PressNothing:
		return;
	case HideMarker:
		hide_marker (item, ev);
		return;
	case TimeFX:
		/* without a clicked region view there is nothing to stretch */
		if (_clicked_regionview) {
			std::list<RegionView*> const views = _selection->regions.by_layer ();
			_drags->set (new TimeFXDrag (this, item, _clicked_regionview, views), ev);
		}
		handled = _clicked_regionview != 0;
		return;
	case RubberbandOnAutomationRegion:
		/* the points of a controller lane's region are picked like a lane's */
		if (dynamic_cast<AutomationRegionView*> (_clicked_regionview)) {
			_drags->set (new EditorRubberbandSelectDrag (this, item), ev);
			handled = true;
		} else {
			handled = false;
		}
		return;
	case EditorMouse::ControlPointDrag:
		if (item->get_data ("control_point")) {
			_drags->set (new ::ControlPointDrag (this, item), ev);
			handled = true;
		}
		return;
	case EditorMouse::LineDrag:
		if (item->get_data ("line")) {
			_drags->set (new ::LineDrag (this, item), ev);
			handled = true;
		}
		return;
	case EditorMouse::TempoMarkerDrag:
	case EditorMouse::MeterMarkerDrag:
	case EditorMouse::TempoEndDrag:
		if (!item->get_data ("marker")) {
			return;
		}
		if (action == EditorMouse::TempoMarkerDrag) {
			_drags->set (
				new ::TempoMarkerDrag (this, item, SorrelKeyboard::indicates_copy (ev->button.state)),
				ev);
		} else if (action == EditorMouse::MeterMarkerDrag) {
			_drags->set (
				new ::MeterMarkerDrag (this, item, SorrelKeyboard::indicates_copy (ev->button.state)),
				ev);
		} else {
			_drags->set (new ::TempoEndDrag (this, item), ev);
		}
		return;
	case EditorMouse::BBTRulerDrag:
		_drags->set (new ::BBTRulerDrag (this, item), ev);
		return;
	case EditorMouse::TempoTwistDrag:
		_drags->set (new ::TempoTwistDrag (this, item), ev);
		return;
	case EditorMouse::FeatureLineDrag:
		_drags->set (new ::FeatureLineDrag (this, item), ev);
		handled = true;
		return;
	case AutomationRange:
		if (AutomationRangeDrag* d = AutomationRangeDrag::for_press (this, ev)) {
			_drags->set (d, ev, _cursors->up_down ());
		}
		return;
	case EditorMouse::FadeInDrag:
	case EditorMouse::FadeOutDrag:
		if (RegionView* rv = static_cast<RegionView*> (item->get_data ("regionview"))) {
			std::list<RegionView*> const views (_selection->regions.begin (), _selection->regions.end ());
			if (action == EditorMouse::FadeInDrag) {
				_drags->set (new ::FadeInDrag (this, item, rv, views), ev, _cursors->fade_in ());
			} else {
				_drags->set (new ::FadeOutDrag (this, item, rv, views), ev, _cursors->fade_out ());
			}
			handled = true;
		}
		return;
	case Scrub:
		_drags->set (new ScrubDrag (this, item), ev, _cursors->hidden ());
		_scrub_turn_count = 0;
		_scrub_turn_distance = 0;
		_scrub_last_x = ev->button.x;
		_scrub_direction = 0;
		return;
	case RegionGrab:
	case RegionGrabNoBrush:
		if (!_clicked_regionview) {
			return;
		}
		if (SorrelKeyboard::indicates_copy (ev->button.state)) {
			add_region_copy_drag (item, ev, _clicked_regionview);
		} else if (action == RegionGrab && Keyboard::key_is_down (GDK_KEY_b)) {
			add_region_brush_drag (item, ev, _clicked_regionview);
		} else {
			add_region_drag (item, ev, _clicked_regionview);
		}
		/* no cursor of its own: the one shown stays */
		_drags->start_grab (ev);
		return;
	case RegionTrim:
	case RegionTrimAnchored:
	case RegionTrimUnlocked:
		if (!_clicked_regionview ||
		    (action != RegionTrimUnlocked && _clicked_regionview->region ()->locked ())) {
			return;
		}
		_drags->set (new TrimDrag (this, item, _clicked_regionview, _selection->regions.by_layer (),
					   action == RegionTrimAnchored),
			     ev);
		return;
	case RegionTrimNameStrip:
	case RegionTrimNameStripUnlocked:
		if (_clicked_regionview && _clicked_regionview->get_name_highlight ()) {
			_drags->set (new TrimDrag (this, _clicked_regionview->get_name_highlight (),
						   _clicked_regionview, _selection->regions.by_layer (), false),
				     ev);
		}
		return;
	case SelectionCreate:
		_drags->set (new SelectionDrag (this, item, SelectionDrag::CreateRange), ev);
		return;
	case SelectionExtend:
		_drags->set (new SelectionDrag (this, item, SelectionDrag::ExtendRange), ev);
		return;
	case SelectionMove:
		_drags->set (new SelectionDrag (this, item, SelectionDrag::MoveRange), ev);
		return;
	case SelectionTrimStart:
		_drags->set (new SelectionDrag (this, item, SelectionDrag::TrimRangeStart), ev);
		return;
	case SelectionTrimEnd:
		_drags->set (new SelectionDrag (this, item, SelectionDrag::TrimRangeEnd), ev);
		return;
	case SelectionGrab:
		start_selection_grab (item, ev);
		return;
	case AutomationLanePress:
		if (automation_lane_press (item, ev)) {
			handled = true;
			return;
		}
		_drags->set (new EditorRubberbandSelectDrag (this, item), ev);
		return;
	case RubberbandSelect:
		_drags->set (new EditorRubberbandSelectDrag (this, item), ev);
		return;
	case PlayheadDrag:
	case PlayheadDragNoStop:
		_drags->set (new CursorDrag (this, item, *_playhead_cursor, action == PlayheadDrag), ev);
		return;
	case EditorMouse::MarkerDrag:
		if (item->get_data ("marker")) {
			_drags->set (new ::MarkerDrag (this, item), ev);
		}
		return;
	case NewSkipRangeDrag:
		_drags->set (new RangeMarkerBarDrag (this, item, RangeMarkerBarDrag::NewSkipRange), ev);
		return;
	case NewRangeMarkerDrag:
		_drags->set (new RangeMarkerBarDrag (this, item, RangeMarkerBarDrag::NewRangeMarker), ev);
		return;
	case NewCDMarkerDrag:
		_drags->set (new RangeMarkerBarDrag (this, item, RangeMarkerBarDrag::NewCDMarker), ev);
		return;
	case NewTransportRangeDrag:
		_drags->set (new RangeMarkerBarDrag (this, item, RangeMarkerBarDrag::NewTransportRange), ev);
		return;
	case EditorMouse::VideoTimeLineDrag:
		_drags->set (new ::VideoTimeLineDrag (this, item), ev);
		return;
	case EditorMouse::RemoveTransient:
		remove_transient (*this, item);
		handled = true;
		return;
	case RegionCut:
		_drags->set (new RegionCutDrag (this, item, canvas_event_sample (ev)), ev, get_canvas_cursor ());
		handled = true;
		return;
	case NoteResize:
		/* the stretch tool only resizes, and only notes wide enough */
		if (NoteBase* n = static_cast<NoteBase*> (item->get_data ("notebase"))) {
			if (n->big_enough_to_trim ()) {
				_drags->set (new NoteResizeDrag (this, item), ev, get_canvas_cursor ());
			}
		}
		handled = true;
		return;
	case NotePress:
		if (NoteBase* n = static_cast<NoteBase*> (item->get_data ("notebase"))) {
			if (n->big_enough_to_trim () && n->mouse_near_ends ()) {
				_drags->set (new NoteResizeDrag (this, item), ev, get_canvas_cursor ());
			} else {
				_drags->set (new NoteDrag (this, item), ev);
			}
		}
		return;
	case RegionCreate:
		if (dynamic_cast<MidiTimeAxisView*> (_clicked_axisview)) {
			_drags->set (new RegionCreateDrag (this, item, _clicked_axisview), ev);
			handled = true;
		}
		return;
	default:
		/* the tempo, stretch and note drags are not built yet */
		return;
	}
}

bool
Editor::automation_lane_press (Item* item, GdkEvent* ev)
{
	AutomationTimeAxisView* atv = dynamic_cast<AutomationTimeAxisView*> (_clicked_axisview);
	MidiTimeAxisView* parent = atv ? dynamic_cast<MidiTimeAxisView*> (atv->get_parent ()) : nullptr;
	if (!atv || !atv->shows_regions () || !parent || !parent->track ()) {
		return false;
	}
	boost::shared_ptr<SORREL::Playlist> pl = parent->track ()->playlist ();
	if (!pl) {
		return false;
	}
	if (!pl->empty ()) {
		samplepos_t const p = canvas_event_sample (ev);
		if (boost::shared_ptr<SORREL::Region> prev = pl->find_next_region (p, SORREL::End, -1)) {
			prev->set_length (p - prev->position ());
			return true;
		}
	}
	_drags->set (new RegionCreateDrag (this, item, parent), ev);
	return true;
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
	if (!_clicked_regionview || !_clicked_routeview || !_session || !_clicked_routeview->view ()) {
		return;
	}
	std::vector<boost::shared_ptr<SORREL::Region>> made;
	create_region_from_selection (*this, made);
	boost::shared_ptr<SORREL::Playlist> pl = _clicked_routeview->playlist ();
	if (made.empty () || !pl) {
		return;
	}
	samplepos_t at = _selection->time.start ();
	for (SORREL::AudioRange const& r : _selection->time) {
		if (r.id == _clicked_selection) {
			at = r.start;
			break;
		}
	}
	RegionSelection latest;
	_latest_regionviews = &latest;
	sigc::connection c = _clicked_routeview->view ()->ViewAdded.connect (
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

/* ---- selection by click ---- */

void
Editor::button_selection (Item* item, GdkEvent* ev, ItemType type)
{
	bool const smart = get_smart_mode ();
	MouseMode eff = effective_mouse_mode ();
	bool const is_press = ev->type == GDK_BUTTON_PRESS;
	bool const is_release = ev->type == GDK_BUTTON_RELEASE;
	unsigned const button = ev->button.button;

	if (eff == MouseCut) {
		return;
	}
	if (smart && eff == MouseRange && button == 3 && type == RegionItem) {
		eff = MouseObject;
	}
	if (smart && (type == FadeInHandleItem || type == FadeInHandleTrimItem || type == FadeOutHandleItem ||
		      type == FadeOutHandleTrimItem)) {
		eff = MouseObject;
	}
	bool const goes_on = _mouse_mode == MouseObject ||
			     ((_mouse_mode == MouseAudition || _mouse_mode == MouseTimeFX) && type == RegionItem) ||
			     _mouse_mode == MouseDraw || (_mouse_mode == MouseContent && type != RegionItem);
	if (!goes_on) {
		return;
	}
	if (!(is_press || is_release) || button < 1 || button > 3) {
		return;
	}
	if ((ev->button.state & Keyboard::RelevantModifierKeyMask) &&
	    !(button == 1 || button == 2 || type == RegionItem ||
	      (is_press && button == 3 && type == ControlPointItem))) {
		return;
	}
	Selection::Operation const op = selection_operation (ev->button.state);
	if (is_press) {
		_button_selection_changed = false;
	}

	switch (type) {
	case RegionItem:
		if (eff == MouseDraw) {
			break;
		}
		if (is_press) {
			if (eff != MouseRange) {
				_button_selection_changed = click_select_regionview (true, op);
				return;
			}
			if (_clicked_axisview && !_selection->selected (_clicked_axisview)) {
				click_select_track (Selection::Set);
			}
			return;
		}
		if (eff != MouseRange) {
			_button_selection_changed |= click_select_regionview (false, op);
		}
		break;
	case RegionViewNameHighlight:
	case RegionViewName:
	case FadeInItem:
	case FadeInHandleItem:
	case FadeInHandleTrimItem:
	case FadeOutItem:
	case FadeOutHandleItem:
	case FadeOutHandleTrimItem:
	case LeftFrameHandle:
	case RightFrameHandle:
	case StartCrossFadeItem:
	case EndCrossFadeItem:
		if (smart || eff != MouseRange) {
			_button_selection_changed |= click_select_regionview (is_press, op);
		} else if (is_press) {
			click_select_track (op);
		}
		break;
	case StreamItem:
		if (button == 3) {
			_selection->clear_tracks ();
			click_select_track (op);
			begin_reversible_selection_op (_ ("Button 3 Menu Select"));
			commit_reversible_selection_op ();
		}
		break;
	case AutomationTrackItem:
		if (eff != MouseDraw && op == Selection::Set) {
			click_select_track (Selection::Set);
		}
		break;
	case NoteItem:
		/* the note menu then acts on the pressed note */
		if (is_press && button == 3) {
			if (NoteBase* n = static_cast<NoteBase*> (item->get_data ("notebase"))) {
				MidiRegionView& rv = n->region_view ();
				if (rv.selected_notes ().empty () || !n->selected ()) {
					_selection->clear_points ();
					rv.unique_select (n);
					begin_reversible_selection_op (_ ("Button 3 Note Selection"));
					commit_reversible_selection_op ();
				}
			}
		}
		return;
	case ControlPointItem:
		if (eff != MouseRange) {
			_button_selection_changed |= _selection_rules->set_selected_control_point_from_click (
				is_press, button == 3 ? Selection::Set : op);
		}
		break;
	case GainLineItem:
		if (eff != MouseRange && is_press) {
			AutomationLine* line = static_cast<AutomationLine*> (item->get_data ("line"));
			AudioRegionGainLine* gl = dynamic_cast<AudioRegionGainLine*> (line);
			if (gl) {
				samplepos_t const x = canvas_event_sample (ev);
				_button_selection_changed |= _selection_rules->select_points_around_line (
					line, (double) (x - gl->get_region_view ().region ()->position ()), op);
			}
		}
		break;
	case AutomationLineItem:
		if (eff != MouseRange && is_press) {
			if (AutomationLine* line = static_cast<AutomationLine*> (item->get_data ("line"))) {
				SorrelCanvas::Duple const c = line->canvas_group ().canvas_to_item (
					SorrelCanvas::Duple (ev->button.x, ev->button.y));
				_button_selection_changed |= _selection_rules->select_points_around_line (
					line, std::floor (c.x * _samples_per_pixel), op);
			}
		}
		break;
	default:
		/* notes come with their lanes */
		break;
	}

	if (is_press) {
		return;
	}
	if (_button_selection_changed) {
		begin_reversible_selection_op (_ ("Button Selection"));
		commit_reversible_selection_op ();
		_button_selection_changed = false;
	}
}

/* the click's change of the selection; the click selection proper
 * comes with the drags */
bool
Editor::click_select_regionview (bool press, Selection::Operation op)
{
	return _selection_rules->set_selected_regionview_from_click (press, op);
}

void
Editor::click_select_track (Selection::Operation op)
{
	_selection_rules->set_selected_track_as_side_effect (op);
}

/* ---- release, motion, crossing ---- */

bool
Editor::button_release_handler (Item* item, GdkEvent* ev, ItemType type)
{
	samplepos_t const where = canvas_event_sample (ev);
	if (_session && _session->actively_recording ()) {
		return true;
	}
	GdkEventButton* b = &ev->button;
	bool const context = Keyboard::is_context_menu_event (b);
	bool were_dragging = false;
	if (!context) {
		if (drag_active ()) {
			if (_drags->end_grab (ev)) {
				return true;
			}
			/* a press that never moved: a click from here on */
			were_dragging = true;
		}
		update_region_layering_order_editor (*this);
	}
	if (!drag_active () && Keyboard::is_edit_event (b)) {
		switch (type) {
		case RegionItem:
			show_region_properties ();
			break;
		case ControlPointItem:
			edit_control_point (item);
			break;
		case MeterMarkerItem:
			edit_meter_marker (
				*this,
				marker_of_item<MeterMarker> (
					item,
					_ ("programming error: meter marker canvas item has no marker object pointer!"),
					_ ("programming error: marker for meter is not a meter marker!")));
			break;
		case TempoMarkerItem:
			edit_tempo_marker (
				*this,
				marker_of_item<TempoMarker> (
					item,
					_ ("programming error: tempo marker canvas item has no marker object pointer!"),
					_ ("programming error: marker for tempo is not a tempo marker!")));
			break;
		case RegionViewName:
			if (_clicked_regionview && _clicked_regionview->get_name_text () &&
			    _clicked_regionview->get_name_text ()->visible ()) {
				return mouse_rename_region (item, ev);
			}
			break;
		default:
			break;
		}
		return true;
	}
	if (context) {
		if (_context_click_event) {
			gdk_event_free (_context_click_event);
		}
		_context_click_event = gdk_event_copy (ev);
		if (!drag_active ()) {
			switch (type) {
			case MarkerItem:
				_markers->marker_context_menu (b, item);
				break;
			case MarkerBarItem:
			case RangeMarkerBarItem:
			case CdMarkerBarItem:
			case VideoBarItem:
			case TransportMarkerBarItem:
			case TempoCurveItem:
			case MeterBarItem:
			case TempoBarItem:
			case TimecodeRulerItem:
			case MinsecRulerItem:
			case BBTRulerItem:
			case SamplesRulerItem:
				popup_ruler_menu (*this, where, type);
				break;
			case MeterMarkerItem:
			case TempoMarkerItem:
				_markers->tempo_or_meter_marker_context_menu (b, item);
				break;
			case RegionItem:
			case StreamItem:
			case RegionViewNameHighlight:
			case RegionViewName:
			case AutomationTrackItem:
			case CrossfadeViewItem:
				_context_menus->popup_track_context_menu (1, b->time, type, false);
				break;
			case SelectionItem:
				_context_menus->popup_track_context_menu (1, b->time, type, true);
				break;
			case ControlPointItem:
				_context_menus->popup_control_point_context_menu (item, ev);
				break;
			case FadeInItem:
			case FadeInHandleItem:
			case FadeInHandleTrimItem:
			case StartCrossFadeItem:
				_context_menus->popup_xfade_in_context_menu (1, b->time, item, type);
				break;
			case FadeOutItem:
			case FadeOutHandleItem:
			case FadeOutHandleTrimItem:
			case EndCrossFadeItem:
				_context_menus->popup_xfade_out_context_menu (1, b->time, item, type);
				break;
			case NoteItem:
				if (internal_editing ()) {
					popup_note_context_menu (item, ev);
				}
				break;
			default:
				break;
			}
			return true;
		}
	}
	MouseMode const eff = effective_mouse_mode ();
	if (!drag_active () && Keyboard::is_delete_event (b)) {
		if (type == MarkerItem) {
			remove_marker (*this, *item, ev);
		} else if (type == MeterMarkerItem) {
			remove_meter_marker (*this, item);
		} else if (type == TempoMarkerItem) {
			remove_tempo_marker (*this, item);
		} else if (type == ControlPointItem) {
			remove_control_point (item);
			_clicked_control_point = 0;
		} else if (type == RegionItem && eff == MouseObject) {
			remove_clicked_region (*this);
		} else if (type == NoteItem) {
			remove_midi_note (item, ev);
		}
		return true;
	}
	bool handled = false;
	perform_release_click (item, ev, type, were_dragging, handled);
	return handled;
}

void
Editor::perform_release_click (Item* item, GdkEvent* ev, ItemType type, bool were_dragging, bool& handled)
{
	Release const r = release_action (type, effective_mouse_mode (), ev->button.button, ev->button.state,
					  _playhead_tracker->dragging_playhead ());
	handled = r.handled;
	switch (r.action) {
	case StopScrubOrPlay:
		if (_scrub_direction != 0) {
			if (_session) {
				_session->request_transport_speed (0.0, true, SORREL::TRS_UI);
			}
		} else if (type == RegionItem) {
			play_selected_region (*this);
		}
		button_selection (item, ev, type);
		break;
	case AddGainPoint:
		if (AudioRegionView* arv = dynamic_cast<AudioRegionView*> (_clicked_regionview)) {
			if (!were_dragging) {
				arv->add_gain_point_event (
					item, ev,
					Keyboard::modifier_state_equals (ev->button.state, Keyboard::PrimaryModifier));
			}
		}
		break;
	case AddAutomationPoint:
		if (AutomationTimeAxisView* atv = dynamic_cast<AutomationTimeAxisView*> (_clicked_axisview)) {
			atv->add_automation_event (
				ev, canvas_event_sample (ev), ev->button.y,
				Keyboard::modifier_state_equals (ev->button.state, Keyboard::PrimaryModifier));
		}
		break;
	case ClickSelection:
		button_selection (item, ev, type);
		break;
	case RaiseRegion:
	case LowerRegion:
		if (_clicked_regionview && _clicked_regionview->region ()) {
			boost::shared_ptr<SORREL::Region> reg = _clicked_regionview->region ();
			boost::shared_ptr<SORREL::Playlist> pl = reg->playlist ();
			if (pl) {
				begin_reversible_command (r.action == RaiseRegion ? _ ("raise region")
										  : _ ("lower region"));
				PlaylistUndoRecorder undo;
				undo.record (pl);
				r.action == RaiseRegion ? pl->raise_region (reg) : pl->lower_region (reg);
				undo.add_commands (*_session);
				commit_reversible_command ();
			}
		}
		break;
	case AddMarker:
	case AddCDMarker: {
		SORREL::MusicSample where (canvas_event_sample (ev), 0);
		snap_to_with_modifier (where, ev, SORREL::RoundNearest, SORREL::SnapToGrid_Scaled);
		mouse_add_new_marker (where.sample, r.action == AddCDMarker);
		break;
	}
	case AddTempo: {
		SORREL::MusicSample where (canvas_event_sample (ev), 0);
		snap_to_with_modifier (where, ev, SORREL::RoundNearest, SORREL::SnapToAny_Visual);
		mouse_add_new_tempo_event (where.sample);
		break;
	}
	case AddMeter:
		mouse_add_new_meter_event (pixel_to_sample (ev->button.x));
		break;
	default:
		/* gain and automation points come with their lines */
		break;
	}
}

bool
Editor::motion_handler (Item*, GdkEvent* ev, bool from_autoscroll)
{
	_last_motion_y = ev->motion.y;
	if (ev->motion.is_hint) {
		int x, y;
		Gdk::ModifierType m;
		_canvas->gtk_canvas ()->get_window ()->get_pointer (x, y, m);
	}
	if (_stepping_lane) {
		_stepping_lane = 0;
		_stepping_timeout.disconnect ();
	}
	if (_session && _session->actively_recording ()) {
		return true;
	}
	update_join_object_range_location (ev->motion.y);
	if (drag_active ()) {
		return _drags->motion_handler (ev, from_autoscroll);
	}
	samplepos_t where;
	bool in_canvas;
	if (mouse_sample (where, in_canvas)) {
		SORREL::MusicSample snapped (where, 0);
		snap_to_with_modifier (snapped, ev, SORREL::RoundNearest, SORREL::SnapToAny_Visual);
		set_snapped_cursor_position (snapped.sample);
	}
	return false;
}

bool
Editor::enter_handler (Item* item, GdkEvent*, ItemType type)
{
	_canvas_cursor->choose_canvas_cursor_on_entry (type);
	switch (type) {
	case WaveItem:
		if (_entered_regionview) {
			_entered_regionview->entered ();
		}
		break;
	case MarkerItem:
		if ((_entered_marker = static_cast<SorrelMarker*> (item->get_data ("marker")))) {
			_entered_marker->set_color_rgba (UIConfiguration::instance ().color ("entered marker"));
		}
		break;
	case ControlPointItem:
		if (_mouse_mode == MouseObject || _mouse_mode == MouseDraw || _mouse_mode == MouseContent) {
			if (ControlPoint* cp = static_cast<ControlPoint*> (item->get_data ("control_point"))) {
				cp->show ();
				AutomationLine& line = cp->line ();
				_canvas->verbose_cursor ()->set (
					line.get_verbose_cursor_string (1.0 - cp->get_y () / line.height ()));
				_canvas->verbose_cursor ()->show ();
			}
		}
		break;
	case GainLineItem:
		if (_mouse_mode == MouseDraw) {
			if (SorrelCanvas::PolyLine* l = dynamic_cast<SorrelCanvas::PolyLine*> (item)) {
				l->set_outline_color (UIConfiguration::instance ().color ("entered gain line"));
			}
		}
		break;
	case AutomationLineItem:
		if (_mouse_mode == MouseDraw || _mouse_mode == MouseObject) {
			if (SorrelCanvas::PolyLine* l = dynamic_cast<SorrelCanvas::PolyLine*> (item)) {
				l->set_outline_color (UIConfiguration::instance ().color ("entered automation line"));
			}
		}
		break;
	case MeterMarkerItem:
		if (MeterMarker* m =
			    dynamic_cast<MeterMarker*> (static_cast<SorrelMarker*> (item->get_data ("marker")))) {
			_entered_marker = m;
			/* the colour of the other lock style */
			m->set_color_rgba (UIConfiguration::instance ().color (
				m->meter ().position_lock_style () == SORREL::MusicTime ? "meter marker"
											: "meter marker music"));
		}
		break;
	case TempoMarkerItem:
		if (TempoMarker* m =
			    dynamic_cast<TempoMarker*> (static_cast<SorrelMarker*> (item->get_data ("marker")))) {
			_entered_marker = m;
			m->set_color_rgba (UIConfiguration::instance ().color (
				m->tempo ().position_lock_style () == SORREL::MusicTime ? "tempo marker"
											: "tempo marker music"));
		}
		break;
	case FadeInHandleItem:
	case FadeInHandleTrimItem:
	case FadeOutHandleItem:
	case FadeOutHandleTrimItem:
		if (_mouse_mode == MouseObject) {
			SorrelCanvas::Rectangle* r = dynamic_cast<SorrelCanvas::Rectangle*> (item);
			RegionView* rv = static_cast<RegionView*> (item->get_data ("regionview"));
			if (r && rv) {
				r->set_fill_color (rv->get_fill_color ());
			}
		}
		break;
	case FeatureLineItem:
		if (SorrelCanvas::Line* l = dynamic_cast<SorrelCanvas::Line*> (item)) {
			l->set_outline_color (0xff0000ff);
		}
		break;
	default:
		break;
	}
	return true;
}

bool
Editor::leave_handler (Item* item, GdkEvent*, ItemType type)
{
	_canvas_cursor->pop_enter_context ();
	switch (type) {
	case MarkerItem:
		_entered_marker = 0;
		if (SorrelMarker* m = static_cast<SorrelMarker*> (item->get_data ("marker"))) {
			bool is_start;
			if (SORREL::Location* l = find_location_from_marker (m, is_start)) {
				_markers->location_flags_changed (l);
			}
		}
		break;
	case MeterMarkerItem:
		_entered_marker = 0;
		if (MeterMarker* m =
			    dynamic_cast<MeterMarker*> (static_cast<SorrelMarker*> (item->get_data ("marker")))) {
			m->set_color_rgba (UIConfiguration::instance ().color (
				m->meter ().position_lock_style () == SORREL::MusicTime ? "meter marker music"
											: "meter marker"));
		}
		break;
	case TempoMarkerItem:
		_entered_marker = 0;
		if (TempoMarker* m =
			    dynamic_cast<TempoMarker*> (static_cast<SorrelMarker*> (item->get_data ("marker")))) {
			m->set_color_rgba (UIConfiguration::instance ().color (
				m->tempo ().position_lock_style () == SORREL::MusicTime ? "tempo marker music"
											: "tempo marker"));
		}
		break;
	case ControlPointItem:
		_canvas->verbose_cursor ()->hide ();
		break;
	case GainLineItem:
	case AutomationLineItem: {
		SorrelCanvas::PolyLine* l = dynamic_cast<SorrelCanvas::PolyLine*> (item);
		AutomationLine* al = static_cast<AutomationLine*> (item->get_data ("line"));
		if (l && al) {
			l->set_outline_color (al->get_line_color ());
		}
		break;
	}
	case FadeInHandleItem:
	case FadeInHandleTrimItem:
	case FadeOutHandleItem:
	case FadeOutHandleTrimItem:
		if (SorrelCanvas::Rectangle* r = dynamic_cast<SorrelCanvas::Rectangle*> (item)) {
			r->set_fill_color (UIConfiguration::instance ().color ("inactive fade handle"));
		}
		break;
	case FeatureLineItem:
		if (SorrelCanvas::Line* l = dynamic_cast<SorrelCanvas::Line*> (item)) {
			l->set_outline_color (UIConfiguration::instance ().color ("zero line"));
		}
		break;
	default:
		break;
	}
	return true;
}

void
Editor::escape ()
{
	if (drag_active ()) {
		_drags->abort ();
	} else if (_session) {
		_selection->clear ();
		_session->request_cancel_play_range ();
		if (_session->solo_selection_active ()) {
			_session->solo_selection (SORREL::StripableList (), false);
		}
	}
	if (ApplicationHooks* ui = ApplicationHooks::instance ()) {
		ui->reset_focus (&contents ());
	}
}

void
Editor::scrub (samplepos_t sample, double x)
{
	if (!_session) {
		return;
	}
	if (_scrub_direction == 0) {
		_session->request_locate (sample, SORREL::MustStop, SORREL::TRS_UI);
		_session->request_transport_speed (0.1, true, SORREL::TRS_UI);
		_scrub_direction = 1;
	} else {
		double const speed = _session->transport_speed ();
		if (x >= _scrub_last_x) {
			if (_scrub_direction < 0) {
				++_scrub_turn_count;
				_scrub_turn_distance += (int) (x - _scrub_last_x);
			} else {
				_scrub_turn_count = 0;
				_scrub_turn_distance = 0;
				_session->request_transport_speed_nonzero (speed + 0.01 * (x - _scrub_last_x), true,
									   SORREL::TRS_UI);
			}
		} else {
			if (_scrub_direction > 0) {
				++_scrub_turn_count;
				_scrub_turn_distance += (int) (_scrub_last_x - x);
			} else {
				_scrub_turn_count = 0;
				_scrub_turn_distance = 0;
				_session->request_transport_speed_nonzero (speed - 0.01 * (_scrub_last_x - x), true,
									   SORREL::TRS_UI);
			}
		}
		if (_scrub_turn_count >= 2 || _scrub_turn_distance > 10) {
			if (_scrub_direction > 0) {
				_session->request_transport_speed (-0.1, true, SORREL::TRS_UI);
				_scrub_direction = -1;
			} else {
				_session->request_transport_speed (0.1, true, SORREL::TRS_UI);
				_scrub_direction = 1;
			}
			_scrub_turn_count = 0;
			_scrub_turn_distance = 0;
		}
	}
	_scrub_last_x = x;
}

void
Editor::cancel_selection ()
{
	for (TimeAxisView* tv : _track_views) {
		tv->hide_selection ();
	}
	_selection->clear ();
	_clicked_selection = 0;
}

void
Editor::cancel_time_selection ()
{
	for (TimeAxisView* tv : _track_views) {
		tv->hide_selection ();
	}
	_selection->time.clear ();
	_clicked_selection = 0;
}

/* ---- edits on the item under the pointer ---- */

void
Editor::point_trim (GdkEvent* ev, samplepos_t where)
{
	if (!_clicked_regionview || !_session) {
		return;
	}
	unsigned const button = ev->button.button;
	if (button != 1 && button != 2) {
		return;
	}
	begin_reversible_command (button == 1 ? _ ("start point trim") : _ ("end point trim"));
	std::list<RegionView*> views;
	if (_selection->selected (_clicked_regionview)) {
		RegionSelection const& rs (_selection->regions);
		for (RegionView* rv : rs.by_layer ()) {
			views.push_back (rv);
		}
	} else {
		views.push_back (_clicked_regionview);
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
	if (!_clicked_regionview) {
		return true;
	}
	boost::shared_ptr<SORREL::Region> r = _clicked_regionview->region ();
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
