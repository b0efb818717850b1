/* The press dispatch: an item's event by its type, presses and releases by
 * what the mouse mode and the item call for, motion and crossings, selection
 * by click, Escape, scrubbing and the scroll wheel's lane height steps. */
#include "editor/pointer_dispatch.h"

#include <cmath>
#include <vector>

#include <glibmm/main.h>

#include "guikit/bindings.h"
#include "guikit/keyboard.h"
#include "kiln/error.h"
#include "sorrel/playlist.h"
#include "sorrel/region.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_record.h"
#include "sorrel/session_solo.h"
#include "sorrel/session_transport.h"
#include "sorrel/track.h"
#include "tableau/canvas.h"
#include "tableau/line.h"
#include "tableau/poly_line.h"
#include "tableau/rectangle.h"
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
#include "editor/drags/region_grabs.h"
#include "editor/editor.h"
#include "editor/editor_context_menus.h"
#include "editor/editor_mouse_dispatch.h"
#include "editor/marker_display.h"
#include "editor/mouse_modes.h"
#include "editor/ops/clipboard.h"
#include "editor/ops/control_points.h"
#include "editor/ops/item_edits.h"
#include "editor/ops/layering.h"
#include "editor/ops/marker_commands.h"
#include "editor/ops/playback.h"
#include "editor/ops/rulers.h"
#include "editor/ops/split.h"
#include "editor/playhead_tracker.h"
#include "editor/region_actions.h"
#include "editor/selection_rules.h"
#include "lanes/audio_region_view.h"
#include "lanes/automation_line.h"
#include "lanes/automation_region_view.h"
#include "lanes/automation_time_axis.h"
#include "lanes/marker.h"
#include "lanes/mouse_cursors.h"
#include "lanes/playlist_undo.h"
#include "lanes/region_gain_line.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/time_axis_view.h"
#include "lanes/verbose_cursor.h"
#include "midi/midi_region_view.h"
#include "midi/midi_time_axis.h"
#include "midi/note_base.h"
#include "midi/note_drag.h"
#include "transport/transport_requests.h"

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

/* what a press of that button decides by */
PressState
press_state (Editor& ed, GdkEvent* ev, ItemType type, unsigned button)
{
	// The mouse mode, the smart flag and the smart zone go in separately, so that press_action can
	// weigh them together with the item, the modifiers and the button. The button comes from the
	// caller, which has already switched on it.
	PressState ps;
	ps.type = type;
	ps.mouse_mode = ed.current_mouse_mode ();
	ps.smart_zone = ed.mouse_modes ().smart_mode_zone ();
	ps.smart_mode = ed.get_smart_mode ();
	ps.modifiers = ev->button.state;
	ps.button = button;
	ps.single = is_single_press (ev);
	return ps;
}

/* a meter or tempo item's marker in the colour of its lock style or,
 * entered, of the other one; none when it carries no marker of the item's
 * kind */
SorrelMarker*
show_metric_marker_entered (Item* item, ItemType type, bool entered)
{
	// An untyped pointer comes back, so what is stored under "marker" must have been stored as a
	// SorrelMarker pointer. With no data m is null, both dynamic casts then give null, and the
	// function returns before m is used.
	SorrelMarker* m = static_cast<SorrelMarker*> (item->get_data ("marker"));
	char const* colour;
	SORREL::PositionLockStyle style;
	if (type == MeterMarkerItem) {
		MeterMarker* mm = dynamic_cast<MeterMarker*> (m);
		if (!mm) {
			return 0;
		}
		colour = "meter marker";
		style = mm->meter ().position_lock_style ();
	} else {
		TempoMarker* tm = dynamic_cast<TempoMarker*> (m);
		if (!tm) {
			return 0;
		}
		colour = "tempo marker";
		style = tm->tempo ().position_lock_style ();
	}
	// The two tests are combined as an exclusive or. A marker locked to music time has the "
	// music" colour at rest (true != false) and the plain one when entered (true != true); a
	// marker locked otherwise has the plain colour at rest and the " music" one when entered.
	bool const music_colour = (style == SORREL::MusicTime) != entered;
	m->set_color_rgba (UIConfiguration::instance ().color (music_colour ? std::string (colour) + " music"
									    : std::string (colour)));
	return m;
}

} // namespace

PointerDispatch::PointerDispatch (Editor* e)
	: EditorComponent (e)
{
	// _entered_marker is a plain pointer to a marker owned elsewhere. Clearing it when that marker
	// is deleted keeps marker_under_pointer from following it into freed memory.
	SorrelMarker::CatchDeletion.connect_same_thread (_marker_deletion, [this] (SorrelMarker* m) {
		if (m == _entered_marker) {
			_entered_marker = nullptr;
		}
	});
}

// Answers for the pointer's present place, not for the last crossing event: the entered marker is
// returned only if one of the items now under the pointer belongs to it. Null without an entered
// marker, without a canvas, or when the canvas gives no pointer position.
SorrelMarker*
PointerDispatch::marker_under_pointer () const
{
	SorrelCanvas::GtkCanvas* const canvas = _editor->track_canvas ();
	SorrelCanvas::Duple at;
	if (!_entered_marker || !canvas || !canvas->get_pointer_position (at)) {
		return nullptr;
	}
	std::vector<Item*> under;
	canvas->items_at_point (at, under);
	SorrelCanvas::Item const* const mark = &_entered_marker->the_item ();
	for (Item const* i : under) {
		// The item hit is often a part of the marker, such as its shape or its text, so the walk
		// goes up through the parents until it meets the marker's own item or runs out at the
		// root.
		for (Item const* a = i; a; a = a->parent ()) {
			if (a == mark) {
				return _entered_marker;
			}
		}
	}
	return nullptr;
}

PointerDispatch::~PointerDispatch ()
{
	// The timer calls a method of this object, so it has to stop before the object goes.
	_stepping_timeout.disconnect ();
	// The event is a copy made by gdk_event_copy in button_release_handler and belongs to this
	// object.
	if (_context_click_event) {
		gdk_event_free (_context_click_event);
	}
}

bool
PointerDispatch::handlers_by_type (Item* item, GdkEvent* ev, ItemType type)
{
	// Double and triple presses share the press handler, which tells them apart by the event type
	// itself. Event types not listed go back unhandled.
	switch (ev->type) {
	case GDK_MOTION_NOTIFY:
		return motion_handler (item, ev, false);
	case GDK_BUTTON_PRESS:
	case GDK_2BUTTON_PRESS:
	case GDK_3BUTTON_PRESS:
		return button_press_handler (item, ev, type);
	case GDK_BUTTON_RELEASE:
		return button_release_handler (item, ev, type);
	case GDK_ENTER_NOTIFY:
		return enter_handler (item, ev, type);
	case GDK_LEAVE_NOTIFY:
		return leave_handler (item, ev, type);
	default:
		return false;
	}
}

// The way in for events of canvas items. Key releases are split off here, the rest goes on to
// handlers_by_type; the test in front keeps the handlers from working on a session that is absent
// or half taken apart.
bool
PointerDispatch::typed_event (Item* item, GdkEvent* ev, ItemType type)
{
	/* not while the session is being torn down */
	if (!_editor->session () || _editor->session ()->deletion_in_progress ()) {
		return false;
	}
	switch (ev->type) {
	case GDK_KEY_PRESS:
		return false;
	case GDK_KEY_RELEASE:
		return key_release_handler (item, ev, type);
	default:
		return handlers_by_type (item, ev, type);
	}
}

bool
PointerDispatch::key_press_handler (Item*, GdkEvent*, ItemType)
{
	return false;
}

// Delete removes the meter or tempo marker the event came from, on the key's release. Other keys
// and other items are left unhandled, so that the key can still act elsewhere.
bool
PointerDispatch::key_release_handler (Item* item, GdkEvent* ev, ItemType type)
{
	if (ev->key.keyval != GDK_KEY_Delete) {
		return false;
	}
	if (type == MeterMarkerItem) {
		remove_meter_marker (*_editor, item);
		return true;
	}
	if (type == TempoMarkerItem) {
		remove_tempo_marker (*_editor, item);
		return true;
	}
	return false;
}

bool
PointerDispatch::track_canvas_button_press_event (GdkEventButton* ev)
{
	// The canvas takes the keyboard focus on a press, so that the keys that follow go to it and
	// not to a widget used before.
	_editor->track_canvas ()->grab_focus ();
	// A context menu press leaves the selection alone, because the menu is to act on it. Any other
	// press that gets here clears it, between begin and commit so that the clearing is a single
	// step of the selection's undo.
	if (!Guikit::Keyboard::is_context_menu_event (ev)) {
		_editor->begin_reversible_selection_op (_ ("Clear Selection Click (track canvas)"));
		_editor->get_selection ().clear ();
		_editor->commit_reversible_selection_op ();
	}
	return false;
}

bool
PointerDispatch::track_canvas_button_release_event (GdkEventButton* ev)
{
	// A drag may be let go over bare canvas, where no item's release handler sees it; it is ended
	// here. The result stays false, so the event remains open to other handlers.
	if (!Guikit::Keyboard::is_context_menu_event (ev) && _editor->drag_active ()) {
		_editor->drags ()->end_grab ((GdkEvent*) ev);
	}
	return false;
}

/* ---- what the pointer is over ---- */

void
PointerDispatch::set_entered_regionview (RegionView* rv)
{
	// Entering the view already entered does nothing, so exited() and entered() are called in
	// pairs. The old view is told before the new one; null means that the pointer is over no
	// region view.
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
PointerDispatch::set_entered_track (TimeAxisView* tv)
{
	// Unlike set_entered_regionview this has no test for the same lane: setting the entered lane
	// again calls its exited() and then its entered().
	if (_entered_track) {
		_entered_track->exited ();
	}
	_entered_track = tv;
	if (tv) {
		tv->entered ();
	}
}

// To be called while the view still exists: its canvas group is looked up among the drags, and
// exited() is called on it if it is the entered one. The pointers kept here are cleared so that
// later presses and releases do not reach a deleted view.
void
PointerDispatch::catch_vanishing_regionview (RegionView* rv)
{
	/* a dragged view that goes takes its drag with it */
	if (_editor->drag_active () && _editor->drags ()->have_item (rv->get_canvas_group ()) &&
	    !_editor->drags ()->ending ()) {
		// A drag that is already ending is left out above, since finishing it can itself remove
		// the view, and an abort in the middle would cut into that work.
		_editor->drags ()->abort ();
	}
	if (_entered_regionview == rv) {
		set_entered_regionview (0);
	}
	if (_clicked_regionview == rv) {
		_clicked_regionview = 0;
	}
	/* keys stay live for the commands that look for regions themselves */
	if (!_editor->region_actions ().all_enabled ()) {
		_editor->region_actions ().sensitize_all (true);
	}
}

void
PointerDispatch::lane_going_away (TimeAxisView* tv)
{
	// The pointer is dropped without a call to exited(), as set_entered_track would make: the lane
	// is on its way out and needs no change of its look.
	if (_entered_track == tv) {
		_entered_track = 0;
	}
	if (_clicked_axisview == tv) {
		// _clicked_routeview is the same lane under another type (see set_clicked_axisview), so
		// both have to be cleared together.
		_clicked_axisview = 0;
		_clicked_routeview = 0;
	}
	if (_stepping_lane == tv) {
		// The wheel's height steps hold on to their lane between events; without this the next
		// step would call step_height on a deleted lane. The timer watching over the steps has
		// nothing left to do.
		_stepping_lane = 0;
		_stepping_timeout.disconnect ();
	}
}

/* ---- button presses ---- */

bool
PointerDispatch::button_press_handler (Item* item, GdkEvent* ev, ItemType type)
{
	// GDK sends the second press of a double click as a plain press first and then as this event.
	// The plain one has already been through this handler and may have begun a drag, so here the
	// drags are only told of the double click and the pointer grab is given up.
	if (ev->type == GDK_2BUTTON_PRESS) {
		_editor->drags ()->mark_double_click ();
		gdk_pointer_ungrab (GDK_CURRENT_TIME);
		return true;
	}
	if (ev->type != GDK_BUTTON_PRESS) {
		return false;
	}
	_editor->track_canvas ()->grab_focus ();
	// While recording, a press is swallowed: it neither selects nor starts a drag. The release and
	// motion handlers hold to the same rule.
	if (_editor->session () && _editor->session ()->record ().actively_recording ()) {
		return true;
	}
	// Selecting comes before any drag is started, because the region drags below take the selected
	// regions as they find them. In the other order a drag begun on an unselected region would
	// work on the previous selection.
	button_selection (item, ev, type);

	GdkEventButton* b = &ev->button;
	// Delete, context menu and edit clicks act on the release, in button_release_handler. The
	// press has done its selecting above and is reported as handled, so that no drag begins under
	// them.
	if (!_editor->drag_active () &&
	    (Keyboard::is_delete_event (b) || Keyboard::is_context_menu_event (b) || Keyboard::is_edit_event (b))) {
		return true;
	}
	// In range mode with edits followed, a press also moves the stopped playhead to the snapped
	// place. Presses on fade handles are left out, as are a rolling transport and one that follows
	// an external sync source.
	if (type != FadeInHandleItem && type != FadeOutHandleItem && !_editor->drag_active () && _editor->session () &&
	    !_editor->session ()->transport ().transport_rolling () && _editor->effective_mouse_mode () == MouseRange &&
	    UIConfiguration::instance ().get_follow_edits () && !_editor->session ()->config.get_external_sync ()) {
		SORREL::MusicSample where (_editor->canvas_event_sample (ev), 0);
		_editor->snap_to (where, SORREL::RoundNearest, SORREL::SnapToAny_Visual, false);
		_editor->session ()->transport ().request_locate (where.sample, SORREL::MustStop, SORREL::TRS_UI);
	}
	switch (b->button) {
	case 1:
		return button_press_handler_1 (item, ev, type);
	case 2:
		return button_press_handler_2 (item, ev, type);
	case 3:
		return false;
	default:
		// Buttons beyond the third go to the user's button bindings, matched by modifiers, button
		// and the press itself; without a bindings set the press is unhandled.
		return _editor->button_bindings () &&
		       _editor->button_bindings ()->activate (b->state, b->button, Guikit::Bindings::Press);
	}
}

bool
PointerDispatch::button_press_handler_1 (Item* item, GdkEvent* ev, ItemType type)
{
	// The state is gathered before anything is started, so that the decision below rests on the
	// press as it came in and not on what the trim just after it may change.
	PressState const ps = press_state (*_editor, ev, type, 1);
	bool handled;
	// In smart mode's object zone a press can begin a trim of the time selection as well; a zero
	// action means that it does not. The press's regular action is started afterwards in either
	// case, and only that one decides the result.
	if (PressAction const t = selection_trim_in_object_zone (type, _editor->mouse_modes ().smart_mode_zone ())) {
		start_press_action (t, item, ev, type, handled);
	}
	Press const p = press_action (ps);
	handled = p.handled;
	start_press_action (p.action, item, ev, type, handled);
	return handled;
}

bool
PointerDispatch::button_press_handler_2 (Item* item, GdkEvent* ev, ItemType type)
{
	// press_action only decides. Its handled value is the default answer, which start_press_action
	// overwrites where the outcome depends on what was really pressed.
	Press const p = press_action (press_state (*_editor, ev, type, 2));
	bool handled = p.handled;
	start_press_action (p.action, item, ev, type, handled);
	return handled;
}

void
PointerDispatch::start_press_action (int action, Item* item, GdkEvent* ev, ItemType, bool& handled)
{
	// Carries out the action press_action chose. Several actions share their name with the drag
	// class they start, so the enumerators are written with EditorMouse:: and the classes with a
	// leading ::. A case that does not touch handled leaves the decision's own answer standing.
	switch (PressAction (action)) {
	case PressNothing:
		return;
	case HideMarker:
		hide_marker (*_editor, item);
		return;
	case TimeFX:
		/* without a clicked region view there is nothing to stretch */
		if (_clicked_regionview) {
			std::list<RegionView*> const views = _editor->get_selection ().regions.by_layer ();
			_editor->drags ()->set (new TimeFXDrag (_editor, item, _clicked_regionview, views), ev);
		}
		// Set from the clicked view in both directions: the press counts as handled exactly when a
		// stretch was begun.
		handled = _clicked_regionview != 0;
		return;
	case RubberbandOnAutomationRegion:
		/* the points of a controller lane's region are picked like a lane's */
		if (dynamic_cast<AutomationRegionView*> (_clicked_regionview)) {
			_editor->drags ()->set (new EditorRubberbandSelectDrag (_editor, item), ev);
			handled = true;
		} else {
			handled = false;
		}
		return;
	case EditorMouse::ControlPointDrag:
		// An item without the data its drag works on starts nothing, and handled keeps the value
		// it came with. The line, marker and fade drags below are guarded in the same way.
		if (item->get_data ("control_point")) {
			_editor->drags ()->set (new ::ControlPointDrag (_editor, item), ev);
			handled = true;
		}
		return;
	case EditorMouse::LineDrag:
		if (item->get_data ("line")) {
			_editor->drags ()->set (new ::LineDrag (_editor, item), ev);
			handled = true;
		}
		return;
	case EditorMouse::TempoMarkerDrag:
	case EditorMouse::MeterMarkerDrag:
	case EditorMouse::TempoEndDrag:
		if (!item->get_data ("marker")) {
			return;
		}
		// The tempo and meter drags are told at the press whether the copy modifier is held; the
		// drag of a tempo's end has no copying form.
		if (action == EditorMouse::TempoMarkerDrag) {
			_editor->drags ()->set (
				new ::TempoMarkerDrag (_editor, item,
						       SorrelKeyboard::indicates_copy (ev->button.state)),
				ev);
		} else if (action == EditorMouse::MeterMarkerDrag) {
			_editor->drags ()->set (
				new ::MeterMarkerDrag (_editor, item,
						       SorrelKeyboard::indicates_copy (ev->button.state)),
				ev);
		} else {
			_editor->drags ()->set (new ::TempoEndDrag (_editor, item), ev);
		}
		return;
	case EditorMouse::BBTRulerDrag:
		_editor->drags ()->set (new ::BBTRulerDrag (_editor, item), ev);
		return;
	case EditorMouse::TempoTwistDrag:
		_editor->drags ()->set (new ::TempoTwistDrag (_editor, item), ev);
		return;
	case EditorMouse::FeatureLineDrag:
		_editor->drags ()->set (new ::FeatureLineDrag (_editor, item), ev);
		handled = true;
		return;
	case AutomationRange:
		// for_press may find nothing to drag at this place and return null; then no drag is set.
		if (AutomationRangeDrag* d = AutomationRangeDrag::for_press (_editor, ev)) {
			_editor->drags ()->set (d, ev, _editor->cursors ()->up_down ());
		}
		return;
	case EditorMouse::FadeInDrag:
	case EditorMouse::FadeOutDrag:
		if (RegionView* rv = static_cast<RegionView*> (item->get_data ("regionview"))) {
			// The selected views are copied into a list for the drag, which goes on while the
			// selection itself may change. The view whose handle was pressed is passed separately.
			std::list<RegionView*> const views (_editor->get_selection ().regions.begin (),
							    _editor->get_selection ().regions.end ());
			if (action == EditorMouse::FadeInDrag) {
				_editor->drags ()->set (new ::FadeInDrag (_editor, item, rv, views), ev,
							_editor->cursors ()->fade_in ());
			} else {
				_editor->drags ()->set (new ::FadeOutDrag (_editor, item, rv, views), ev,
							_editor->cursors ()->fade_out ());
			}
			handled = true;
		}
		return;
	case Scrub:
		_editor->drags ()->set (new ScrubDrag (_editor, item), ev, _editor->cursors ()->hidden ());
		// scrub() starts from these values. Direction 0 means that the pointer has not moved yet:
		// the first call of scrub() then locates and starts rolling, and a release that still
		// finds 0 is taken as a click by perform_release_click.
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
		// The copy modifier is asked first, so with it held the B key makes no difference. Without
		// it B turns the grab into a brush, except for RegionGrabNoBrush, which falls through to
		// the plain move.
		if (SorrelKeyboard::indicates_copy (ev->button.state)) {
			add_region_copy_drag (*_editor, item, _clicked_regionview);
		} else if (action == RegionGrab && Keyboard::key_is_down (GDK_KEY_b)) {
			add_region_brush_drag (*_editor, item, _clicked_regionview);
		} else {
			add_region_drag (*_editor, item, _clicked_regionview);
		}
		/* no cursor of its own: the one shown stays */
		_editor->drags ()->start_grab (ev);
		return;
	case RegionTrim:
	case RegionTrimAnchored:
	case RegionTrimUnlocked:
		// A locked region refuses the trim, except for RegionTrimUnlocked, which skips the test.
		// by_layer() hands the drag the selected views in layer order.
		if (!_clicked_regionview ||
		    (action != RegionTrimUnlocked && _clicked_regionview->region ()->locked ())) {
			return;
		}
		_editor->drags ()->set (new TrimDrag (_editor, item, _clicked_regionview,
						      _editor->get_selection ().regions.by_layer (),
						      action == RegionTrimAnchored),
					ev);
		return;
	case RegionTrimNameStrip:
	case RegionTrimNameStripUnlocked:
		// The drag is hung on the view's name highlight and not on the item pressed, so a view
		// that shows no highlight cannot be trimmed this way.
		if (_clicked_regionview && _clicked_regionview->get_name_highlight ()) {
			_editor->drags ()->set (new TrimDrag (_editor, _clicked_regionview->get_name_highlight (),
							      _clicked_regionview,
							      _editor->get_selection ().regions.by_layer (), false),
						ev);
		}
		return;
	case SelectionCreate:
		_editor->drags ()->set (new SelectionDrag (_editor, item, SelectionDrag::CreateRange), ev);
		return;
	case SelectionExtend:
		_editor->drags ()->set (new SelectionDrag (_editor, item, SelectionDrag::ExtendRange), ev);
		return;
	case SelectionMove:
		_editor->drags ()->set (new SelectionDrag (_editor, item, SelectionDrag::MoveRange), ev);
		return;
	case SelectionTrimStart:
		_editor->drags ()->set (new SelectionDrag (_editor, item, SelectionDrag::TrimRangeStart), ev);
		return;
	case SelectionTrimEnd:
		_editor->drags ()->set (new SelectionDrag (_editor, item, SelectionDrag::TrimRangeEnd), ev);
		return;
	case SelectionGrab:
		start_selection_grab (*_editor, ev);
		return;
	case AutomationLanePress:
		// On a lane that shows a MIDI track's regions the press extends or creates a region;
		// anywhere else it starts a rubberband over the points.
		if (automation_lane_press (item, ev)) {
			handled = true;
			return;
		}
		_editor->drags ()->set (new EditorRubberbandSelectDrag (_editor, item), ev);
		return;
	case RubberbandSelect:
		_editor->drags ()->set (new EditorRubberbandSelectDrag (_editor, item), ev);
		return;
	case PlayheadDrag:
	case PlayheadDragNoStop:
		_editor->drags ()->set (
			new CursorDrag (_editor, item, *_editor->playhead_cursor (), action == PlayheadDrag), ev);
		return;
	case EditorMouse::MarkerDrag:
		if (item->get_data ("marker")) {
			_editor->drags ()->set (new ::MarkerDrag (_editor, item), ev);
		}
		return;
	case NewSkipRangeDrag:
		_editor->drags ()->set (new RangeMarkerBarDrag (_editor, item, RangeMarkerBarDrag::NewSkipRange), ev);
		return;
	case NewRangeMarkerDrag:
		_editor->drags ()->set (new RangeMarkerBarDrag (_editor, item, RangeMarkerBarDrag::NewRangeMarker), ev);
		return;
	case NewCDMarkerDrag:
		_editor->drags ()->set (new RangeMarkerBarDrag (_editor, item, RangeMarkerBarDrag::NewCDMarker), ev);
		return;
	case NewTransportRangeDrag:
		_editor->drags ()->set (new RangeMarkerBarDrag (_editor, item, RangeMarkerBarDrag::NewTransportRange),
					ev);
		return;
	case EditorMouse::VideoTimeLineDrag:
		_editor->drags ()->set (new ::VideoTimeLineDrag (_editor, item), ev);
		return;
	case EditorMouse::RemoveTransient:
		// Done at once on the press, with no drag. It counts as handled, so the press is not
		// passed on once its item may be gone.
		remove_transient (*_editor, item);
		handled = true;
		return;
	case RegionCut:
		// The place of the cut is taken from the press itself, before any motion, and the cursor
		// shown at that moment is kept for the drag.
		_editor->drags ()->set (new RegionCutDrag (_editor, item, _editor->canvas_event_sample (ev)), ev,
					_editor->get_canvas_cursor ());
		handled = true;
		return;
	case NoteResize:
		/* the stretch tool only resizes, and only notes wide enough */
		if (NoteBase* n = static_cast<NoteBase*> (item->get_data ("notebase"))) {
			if (n->big_enough_to_trim ()) {
				_editor->drags ()->set (new NoteResizeDrag (_editor, item), ev,
							_editor->get_canvas_cursor ());
			}
		}
		// Handled even when the note is too narrow to resize, so that the press does not go on to
		// the region beneath and start something else there.
		handled = true;
		return;
	case NotePress:
		if (NoteBase* n = static_cast<NoteBase*> (item->get_data ("notebase"))) {
			// A note is resized only if it is wide enough and the pointer is near one of its ends.
			// In the middle, or on a narrow note, where the ends would leave no room to take hold
			// of it, the drag moves it.
			if (n->big_enough_to_trim () && n->mouse_near_ends ()) {
				_editor->drags ()->set (new NoteResizeDrag (_editor, item), ev,
							_editor->get_canvas_cursor ());
			} else {
				_editor->drags ()->set (new NoteDrag (_editor, item), ev);
			}
		}
		return;
	case RegionCreate:
		// New regions can be drawn only on MIDI lanes; on others handled is left as it came.
		if (dynamic_cast<MidiTimeAxisView*> (_clicked_axisview)) {
			_editor->drags ()->set (new RegionCreateDrag (_editor, item, _clicked_axisview), ev);
			handled = true;
		}
		return;
	default:
		/* the tempo, stretch and note drags are not built yet */
		return;
	}
}

// A press on an automation lane that shows the regions of its parent MIDI track. It either
// lengthens the region before the pointer or starts drawing a new one, and returns true for both.
// False means that the lane is of another kind or has no playlist, and the caller falls back to
// the rubberband.
bool
PointerDispatch::automation_lane_press (Item* item, GdkEvent* ev)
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
		samplepos_t const p = _editor->canvas_event_sample (ev);
		// Looks backwards from the press for a region by its end and stretches it to the pointer.
		// With a region at 48000 and a press at 144000 the new length is 144000 - 48000 = 96000
		// samples. If no region is found the code goes on to draw one.
		if (boost::shared_ptr<SORREL::Region> prev = pl->find_next_region (p, SORREL::End, -1)) {
			prev->set_length (p - prev->position ());
			return true;
		}
	}
	// The region is created on the parent MIDI lane, which holds the playlist; the automation lane
	// only shows it.
	_editor->drags ()->set (new RegionCreateDrag (_editor, item, parent), ev);
	return true;
}

/* ---- selection by click ---- */

void
PointerDispatch::button_selection (Item* item, GdkEvent* ev, ItemType type)
{
	// Called for the press, and again for the release when perform_release_click asks for it. The
	// press notes in _button_selection_changed whether it altered anything; the release adds its
	// own changes and then records both as one step of the selection's undo.
	MouseMode const mode = _editor->current_mouse_mode ();
	bool const smart = _editor->get_smart_mode ();
	MouseMode eff = _editor->effective_mouse_mode ();
	bool const is_press = ev->type == GDK_BUTTON_PRESS;
	bool const is_release = ev->type == GDK_BUTTON_RELEASE;
	unsigned const button = ev->button.button;

	if (eff == MouseCut) {
		return;
	}
	// In the smart tool's range zone a right press on a region counts as one in object mode, so
	// that the region is selected before its context menu opens. Fade handles below are treated
	// alike, whatever the button.
	if (smart && eff == MouseRange && button == 3 && type == RegionItem) {
		eff = MouseObject;
	}
	if (smart && (type == FadeInHandleItem || type == FadeInHandleTrimItem || type == FadeOutHandleItem ||
		      type == FadeOutHandleTrimItem)) {
		eff = MouseObject;
	}
	// This tests the mode as set, not the effective one. Smart mode's range zone thus still
	// passes, since its mode is MouseObject, while plain range mode ends here. In content mode a
	// region item is passed over.
	bool const goes_on = mode == MouseObject ||
			     ((mode == MouseAudition || mode == MouseTimeFX) && type == RegionItem) ||
			     mode == MouseDraw || (mode == MouseContent && type != RegionItem);
	if (!goes_on) {
		return;
	}
	if (!(is_press || is_release) || button < 1 || button > 3) {
		return;
	}
	// With a modifier held, the third button goes on only for a region, or for a press on a
	// control point. The first two buttons pass with any modifier, which operation_for turns into
	// the kind of selection to make.
	if ((ev->button.state & Keyboard::RelevantModifierKeyMask) &&
	    !(button == 1 || button == 2 || type == RegionItem ||
	      (is_press && button == 3 && type == ControlPointItem))) {
		return;
	}
	Selection::Operation const op = Selection::operation_for (ev->button.state);
	if (is_press) {
		// A press starts a new count. What an earlier press left behind, for instance when a drag
		// swallowed its release, must not be recorded with this click.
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
			// In range mode a press on a region selects its lane, but only if the lane is not
			// selected yet. Setting it regardless would reduce a selection of several lanes to
			// this one before the range is drawn.
			if (_clicked_axisview && !_editor->get_selection ().selected (_clicked_axisview)) {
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
		// These items lie on a region and select it as a click on the region itself would. In
		// plain range mode, where regions are not selected, the press would pick the lane instead.
		if (smart || eff != MouseRange) {
			_button_selection_changed |= click_select_regionview (is_press, op);
		} else if (is_press) {
			click_select_track (op);
		}
		break;
	case StreamItem:
		if (button == 3) {
			// The lane selection is emptied first, so that the menu acts on the lane pressed even
			// if the modifiers ask for adding. The begin and commit pair records the change right
			// away, as nothing here sets _button_selection_changed.
			_editor->get_selection ().clear_tracks ();
			click_select_track (op);
			_editor->begin_reversible_selection_op (_ ("Button 3 Menu Select"));
			_editor->commit_reversible_selection_op ();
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
				// A note that is already part of the selection keeps it, so the menu can act on
				// the whole group. An unselected one replaces the selection: with notes A and B
				// selected, a right press on C leaves C alone selected.
				if (rv.selected_notes ().empty () || !n->selected ()) {
					_editor->get_selection ().clear_points ();
					rv.unique_select (n);
					_editor->begin_reversible_selection_op (_ ("Button 3 Note Selection"));
					_editor->commit_reversible_selection_op ();
				}
			}
		}
		return;
	case ControlPointItem:
		if (eff != MouseRange) {
			_button_selection_changed |= _editor->selection_rules ().set_selected_control_point_from_click (
				is_press, button == 3 ? Selection::Set : op);
		}
		break;
	case GainLineItem:
		if (eff != MouseRange && is_press) {
			AutomationLine* line = static_cast<AutomationLine*> (item->get_data ("line"));
			AudioRegionGainLine* gl = dynamic_cast<AudioRegionGainLine*> (line);
			if (gl) {
				samplepos_t const x = _editor->canvas_event_sample (ev);
				// The line's points are timed from the start of the region, so the region's
				// position is taken off: a press at 150000 on a region at 100000 looks for points
				// around 50000.
				_button_selection_changed |= _editor->selection_rules ().select_points_around_line (
					line, (double) (x - gl->get_region_view ().region ()->position ()), op);
			}
		}
		break;
	case AutomationLineItem:
		if (eff != MouseRange && is_press) {
			if (AutomationLine* line = static_cast<AutomationLine*> (item->get_data ("line"))) {
				SorrelCanvas::Duple const c = line->canvas_group ().canvas_to_item (
					SorrelCanvas::Duple (ev->button.x, ev->button.y));
				// The x within the line's own group is in pixels and becomes samples by the zoom
				// in samples per pixel: 200 pixels at 512 samples each give 102400.
				_button_selection_changed |= _editor->selection_rules ().select_points_around_line (
					line, std::floor (c.x * _editor->get_current_zoom ()), op);
			}
		}
		break;
	default:
		/* notes come with their lanes */
		break;
	}

	// The press leaves the recording to the release, so that what the two change together is
	// undone in one step.
	if (is_press) {
		return;
	}
	if (_button_selection_changed) {
		_editor->begin_reversible_selection_op (_ ("Button Selection"));
		_editor->commit_reversible_selection_op ();
		_button_selection_changed = false;
	}
}

/* the click's change of the selection; the click selection proper
 * comes with the drags */
bool
PointerDispatch::click_select_regionview (bool press, Selection::Operation op)
{
	return _editor->selection_rules ().set_selected_regionview_from_click (press, op);
}

void
PointerDispatch::click_select_track (Selection::Operation op)
{
	_editor->selection_rules ().set_selected_track_as_side_effect (op);
}

/* ---- release, motion, crossing ---- */

bool
PointerDispatch::button_release_handler (Item* item, GdkEvent* ev, ItemType type)
{
	// The place is worked out before anything else happens: ending a drag may scroll or change the
	// view, after which the same pixel could mean another time. The ruler menu is opened for this
	// place.
	samplepos_t const where = _editor->canvas_event_sample (ev);
	if (_editor->session () && _editor->session ()->record ().actively_recording ()) {
		return true;
	}
	GdkEventButton* b = &ev->button;
	bool const context = Keyboard::is_context_menu_event (b);
	bool were_dragging = false;
	if (!context) {
		if (_editor->drag_active ()) {
			// True from end_grab means that the drag did its work, and the release is used up. On
			// false the release goes on as a click, with were_dragging to show that a drag had
			// been begun.
			if (_editor->drags ()->end_grab (ev)) {
				return true;
			}
			/* a press that never moved: a click from here on */
			were_dragging = true;
		}
		update_region_layering_order_editor (*_editor);
	}
	// The edit click is dealt with before the context menu and delete clicks, and is reported as
	// handled even over an item that has no editor. Only the renaming of a region passes on a
	// result of its own.
	if (!_editor->drag_active () && Keyboard::is_edit_event (b)) {
		switch (type) {
		case RegionItem:
			show_region_properties (*_editor);
			break;
		case ControlPointItem:
			edit_control_point (item);
			break;
		case MeterMarkerItem:
			edit_meter_marker (*_editor, meter_marker_of (item));
			break;
		case TempoMarkerItem:
			edit_tempo_marker (*_editor, tempo_marker_of (item));
			break;
		case RegionViewName:
			// Renaming in place needs a name that is on screen; with it hidden the click is
			// swallowed.
			if (_clicked_regionview && _clicked_regionview->get_name_text () &&
			    _clicked_regionview->get_name_text ()->visible ()) {
				return mouse_rename_region (*_editor);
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
		// GDK's event is valid only while it is being handled, but a menu's commands run later and
		// may need the place of the click. One copy is kept, and the previous one is freed first.
		_context_click_event = gdk_event_copy (ev);
		// While a drag is on no menu opens, and the release goes on to the tests below with its
		// event stored all the same.
		if (!_editor->drag_active ()) {
			switch (type) {
			case MarkerItem:
				_editor->markers ().marker_context_menu (b, item);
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
				popup_ruler_menu (*_editor, where, type);
				break;
			case MeterMarkerItem:
			case TempoMarkerItem:
				_editor->markers ().tempo_or_meter_marker_context_menu (b, item);
				break;
			case RegionItem:
			case StreamItem:
			case RegionViewNameHighlight:
			case RegionViewName:
			case AutomationTrackItem:
			case CrossfadeViewItem:
				_editor->context_menus ().popup_track_context_menu (1, b->time, type, false);
				break;
			case SelectionItem:
				// The last argument tells the menu that the click was inside a time selection; for
				// the other items it is false.
				_editor->context_menus ().popup_track_context_menu (1, b->time, type, true);
				break;
			case ControlPointItem:
				_editor->context_menus ().popup_control_point_context_menu (item, ev);
				break;
			case FadeInItem:
			case FadeInHandleItem:
			case FadeInHandleTrimItem:
			case StartCrossFadeItem:
				_editor->context_menus ().popup_xfade_in_context_menu (1, b->time, item, type);
				break;
			case FadeOutItem:
			case FadeOutHandleItem:
			case FadeOutHandleTrimItem:
			case EndCrossFadeItem:
				_editor->context_menus ().popup_xfade_out_context_menu (1, b->time, item, type);
				break;
			case NoteItem:
				// Note menus belong to internal editing; outside it the click does nothing but
				// still counts as handled.
				if (_editor->internal_editing ()) {
					_editor->popup_note_context_menu (item, ev);
				}
				break;
			default:
				break;
			}
			return true;
		}
	}
	MouseMode const eff = _editor->effective_mouse_mode ();
	if (!_editor->drag_active () && Keyboard::is_delete_event (b)) {
		if (type == MarkerItem) {
			remove_marker (*_editor, *item, ev);
		} else if (type == MeterMarkerItem) {
			remove_meter_marker (*_editor, item);
		} else if (type == TempoMarkerItem) {
			remove_tempo_marker (*_editor, item);
		} else if (type == ControlPointItem) {
			remove_control_point (item);
			// The clicked point is most likely the one just removed, so the pointer to it is
			// dropped.
			_clicked_control_point = 0;
		} else if (type == RegionItem && eff == MouseObject) {
			remove_clicked_region (*_editor);
		} else if (type == NoteItem) {
			remove_midi_note (item);
		}
		return true;
	}
	bool handled = false;
	perform_release_click (item, ev, type, were_dragging, handled);
	return handled;
}

void
PointerDispatch::perform_release_click (Item* item, GdkEvent* ev, ItemType type, bool were_dragging, bool& handled)
{
	// release_action picks the action from the item, the effective mode, the button with its
	// modifiers and whether the playhead is being dragged. As with presses, it only decides; the
	// work is done in the switch.
	Release const r = release_action (type, _editor->effective_mouse_mode (), ev->button.button, ev->button.state,
					  _editor->playhead_tracker ().dragging_playhead ());
	handled = r.handled;
	switch (r.action) {
	case StopScrubOrPlay:
		// A direction other than 0 shows that scrub() ran since the press, so the transport it set
		// rolling is stopped. With 0 the pointer stayed put, and a click on a region plays the
		// selected region.
		if (_scrub_direction != 0) {
			if (_editor->session ()) {
				TransportRequests::set_speed (_editor->session (), 0.0);
			}
		} else if (type == RegionItem) {
			play_selected_region (*_editor);
		}
		button_selection (item, ev, type);
		break;
	case AddGainPoint:
		if (AudioRegionView* arv = dynamic_cast<AudioRegionView*> (_clicked_regionview)) {
			// A release that also closed a drag, even an unmoved one, adds no point. The last
			// argument passes on whether exactly the primary modifier is held.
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
				ev, _editor->canvas_event_sample (ev), ev->button.y,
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
			// The region may be in no playlist, and then there is nothing to restack.
			if (pl) {
				_editor->begin_reversible_command (r.action == RaiseRegion ? _ ("raise region")
											   : _ ("lower region"));
				PlaylistUndoRecorder undo;
				// The playlist has to be recorded before its layers change, as that is the state
				// undo returns to. add_commands follows the change and comes before the commit, so
				// that the difference lands in the open command.
				undo.record (pl);
				r.action == RaiseRegion ? pl->raise_region (reg) : pl->lower_region (reg);
				undo.add_commands (*_editor->session ());
				_editor->commit_reversible_command ();
			}
		}
		break;
	case AddMarker:
	case AddCDMarker: {
		SORREL::MusicSample where (_editor->canvas_event_sample (ev), 0);
		// Markers snap to the scaled grid, tempo changes below to any visible snap point; the
		// event goes along so that its modifiers can alter the snapping.
		_editor->snap_to_with_modifier (where, ev, SORREL::RoundNearest, SORREL::SnapToGrid_Scaled);
		_editor->mouse_add_new_marker (where.sample, r.action == AddCDMarker);
		break;
	}
	case AddTempo: {
		SORREL::MusicSample where (_editor->canvas_event_sample (ev), 0);
		_editor->snap_to_with_modifier (where, ev, SORREL::RoundNearest, SORREL::SnapToAny_Visual);
		_editor->mouse_add_new_tempo_event (where.sample);
		break;
	}
	case AddMeter:
		// The meter's place is passed on straight from the pixel, without snapping at this point.
		_editor->mouse_add_new_meter_event (_editor->pixel_to_sample (ev->button.x));
		break;
	default:
		/* gain and automation points come with their lines */
		break;
	}
}

bool
PointerDispatch::motion_handler (Item*, GdkEvent* ev, bool from_autoscroll)
{
	_last_motion_y = ev->motion.y;
	// With motion hints GDK sends one event and then waits until the pointer is asked for. The
	// values read are not used; the query itself is what keeps further motion events coming.
	if (ev->motion.is_hint) {
		int x, y;
		Gdk::ModifierType m;
		_editor->track_canvas ()->get_window ()->get_pointer (x, y, m);
	}
	// Moving the pointer ends a run of wheel steps, so the next step looks up the lane under the
	// pointer afresh.
	if (_stepping_lane) {
		_stepping_lane = 0;
		_stepping_timeout.disconnect ();
	}
	if (_editor->session () && _editor->session ()->record ().actively_recording ()) {
		return true;
	}
	// Brings the smart tool's object or range zone up to date with the pointer's height before
	// anything else uses the effective mode.
	_editor->mouse_modes ().update_join_object_range_location (ev->motion.y);
	if (_editor->drag_active ()) {
		return _editor->drags ()->motion_handler (ev, from_autoscroll);
	}
	samplepos_t where;
	bool in_canvas;
	// With no drag on, only the snapped cursor moves. The false result leaves the motion to
	// others.
	if (_editor->mouse_sample (where, in_canvas)) {
		SORREL::MusicSample snapped (where, 0);
		_editor->snap_to_with_modifier (snapped, ev, SORREL::RoundNearest, SORREL::SnapToAny_Visual);
		_editor->set_snapped_cursor_position (snapped.sample);
	}
	return false;
}

bool
PointerDispatch::enter_handler (Item* item, GdkEvent*, ItemType type)
{
	MouseMode const mode = _editor->current_mouse_mode ();
	// Chosen for each crossing before the item's own case, with its counterpart at the top of
	// leave_handler. An early return in front of either would upset the pairing of enter and
	// leave.
	_editor->canvas_cursor ().choose_canvas_cursor_on_entry (type);
	switch (type) {
	case WaveItem:
		if (_entered_regionview) {
			_entered_regionview->entered ();
		}
		break;
	case MarkerItem:
		// The assignment is meant as the test: the marker is remembered for marker_under_pointer,
		// and coloured only if the item carries one.
		if ((_entered_marker = static_cast<SorrelMarker*> (item->get_data ("marker")))) {
			_entered_marker->set_color_rgba (UIConfiguration::instance ().color ("entered marker"));
		}
		break;
	case ControlPointItem:
		if (mode == MouseObject || mode == MouseDraw || mode == MouseContent) {
			if (ControlPoint* cp = static_cast<ControlPoint*> (item->get_data ("control_point"))) {
				cp->show ();
				AutomationLine& line = cp->line ();
				_editor->verbose_cursor ()->set (
					line.get_verbose_cursor_string (1.0 - cp->get_y () / line.height ()));
				_editor->verbose_cursor ()->show ();
			}
		}
		break;
	case GainLineItem:
		if (mode == MouseDraw) {
			if (SorrelCanvas::PolyLine* l = dynamic_cast<SorrelCanvas::PolyLine*> (item)) {
				l->set_outline_color (UIConfiguration::instance ().color ("entered gain line"));
			}
		}
		break;
	case AutomationLineItem:
		if (mode == MouseDraw || mode == MouseObject) {
			if (SorrelCanvas::PolyLine* l = dynamic_cast<SorrelCanvas::PolyLine*> (item)) {
				l->set_outline_color (UIConfiguration::instance ().color ("entered automation line"));
			}
		}
		break;
	case MeterMarkerItem:
	case TempoMarkerItem:
		// A marker of the wrong kind gives null and leaves the entered marker as it was.
		if (SorrelMarker* m = show_metric_marker_entered (item, type, true)) {
			_entered_marker = m;
		}
		break;
	case FadeInHandleItem:
	case FadeInHandleTrimItem:
	case FadeOutHandleItem:
	case FadeOutHandleTrimItem:
		if (mode == MouseObject) {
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
PointerDispatch::leave_handler (Item* item, GdkEvent*, ItemType type)
{
	_editor->canvas_cursor ().pop_enter_context ();
	switch (type) {
	case MarkerItem:
		_entered_marker = 0;
		if (SorrelMarker* m = static_cast<SorrelMarker*> (item->get_data ("marker"))) {
			bool is_start;
			if (SORREL::Location* l = _editor->find_location_from_marker (m, is_start)) {
				// Its flags decide a marker's resting colour, so going through the location brings
				// back the right one without its being remembered on entry.
				_editor->markers ().location_flags_changed (l);
			}
		}
		break;
	case MeterMarkerItem:
	case TempoMarkerItem:
		_entered_marker = 0;
		show_metric_marker_entered (item, type, false);
		break;
	case ControlPointItem:
		_editor->verbose_cursor ()->hide ();
		break;
	case GainLineItem:
	case AutomationLineItem: {
		SorrelCanvas::PolyLine* l = dynamic_cast<SorrelCanvas::PolyLine*> (item);
		AutomationLine* al = static_cast<AutomationLine*> (item->get_data ("line"));
		if (l && al) {
			// The colour is asked of the automation line, not remembered on entry, so it is right
			// even if it changed in between. This runs in all modes, although the highlight is
			// shown in some only.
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
PointerDispatch::escape ()
{
	SORREL::Session* const session = _editor->session ();
	// One press does one thing: with a drag on, it is only aborted and the selection stays. The
	// next Escape, with no drag left, clears the selection and ends range play and selection solo.
	// The focus is reset in both cases.
	if (_editor->drag_active ()) {
		_editor->drags ()->abort ();
	} else if (session) {
		_editor->get_selection ().clear ();
		session->transport ().request_cancel_play_range ();
		if (session->solo ().solo_selection_active ()) {
			session->solo ().solo_selection (SORREL::StripableList (), false);
		}
	}
	if (ApplicationHooks* ui = ApplicationHooks::instance ()) {
		ui->reset_focus (&_editor->contents ());
	}
}

// One step of the scrub. The pointer's horizontal moves change the speed while they go on in the
// current direction; moves against it are counted until they are enough to turn the transport
// round.
void
PointerDispatch::scrub (samplepos_t sample, double x)
{
	SORREL::Session* const session = _editor->session ();
	if (!session) {
		return;
	}
	if (_scrub_direction == 0) {
		// The first move puts the transport under the pointer and starts it slowly forwards,
		// whichever way the pointer went; a scrub to the left turns round by the count below.
		session->transport ().request_locate (sample, SORREL::MustStop, SORREL::TRS_UI);
		TransportRequests::set_speed (session, 0.1);
		_scrub_direction = 1;
	} else {
		double const speed = session->transport ().transport_speed ();
		if (x >= _scrub_last_x) {
			if (_scrub_direction < 0) {
				++_scrub_turn_count;
				_scrub_turn_distance += (int) (x - _scrub_last_x);
			} else {
				_scrub_turn_count = 0;
				_scrub_turn_distance = 0;
				// Each pixel changes the speed by 0.01: at 0.1 a move of 5 pixels to the right
				// gives 0.15. A move in the running direction also clears the count, so contrary
				// moves have to follow one another to turn it.
				TransportRequests::set_speed_nonzero (session, speed + 0.01 * (x - _scrub_last_x));
			}
		} else {
			if (_scrub_direction > 0) {
				++_scrub_turn_count;
				_scrub_turn_distance += (int) (_scrub_last_x - x);
			} else {
				_scrub_turn_count = 0;
				_scrub_turn_distance = 0;
				TransportRequests::set_speed_nonzero (session, speed - 0.01 * (_scrub_last_x - x));
			}
		}
		// Two contrary moves in a row turn it, or a single one of 11 pixels. The distance is cut
		// to whole pixels, so 10.9 counts as 10 and is not enough. The new direction starts again
		// at the slow speed, with the count cleared.
		if (_scrub_turn_count >= 2 || _scrub_turn_distance > 10) {
			if (_scrub_direction > 0) {
				TransportRequests::set_speed (session, -0.1);
				_scrub_direction = -1;
			} else {
				TransportRequests::set_speed (session, 0.1);
				_scrub_direction = 1;
			}
			_scrub_turn_count = 0;
			_scrub_turn_distance = 0;
		}
	}
	_scrub_last_x = x;
}

void
PointerDispatch::step_lane_height (GdkEventScroll* ev, bool smaller, bool& handled)
{
	// The lane is looked up only for the first step of a run and kept for the next ones. Lanes
	// move as they change height, so looking again at each step could jump to a neighbour while
	// the pointer stands still.
	if (!_stepping_lane) {
		_stepping_timeout.disconnect ();
		_stepping_timeout = Glib::signal_timeout ().connect (
			sigc::mem_fun (*this, &PointerDispatch::track_height_step_timeout), 500);
		// The event is in window coordinates; the lanes are found by canvas coordinates, which
		// take the scrolling into account.
		Duple const c = _editor->track_canvas ()->window_to_canvas (Duple (ev->x, ev->y));
		_stepping_lane = _editor->trackview_by_y_position (c.y, false).first;
		if (!_stepping_lane) {
			handled = false;
			return;
		}
	}
	_last_stepping_time = g_get_monotonic_time ();
	_stepping_lane->step_height (smaller);
	handled = true;
}

bool
PointerDispatch::track_height_step_timeout ()
{
	if (g_get_monotonic_time () - _last_stepping_time < 250000) {
		_stepping_lane = 0;
		return false;
	}
	return true;
}

/* ---- what a press was on ---- */

void
PointerDispatch::set_clicked_axisview (TimeAxisView* tv)
{
	// Both pointers are set here so that they name the same lane. The second is null when the lane
	// is not a route's, or when tv is null.
	_clicked_axisview = tv;
	_clicked_routeview = dynamic_cast<RouteTimeAxisView*> (tv);
}

void
PointerDispatch::forget_clicked ()
{
	// Drops what the last press was on without telling the views; what the pointer has entered is
	// left as it is.
	_clicked_axisview = 0;
	_clicked_routeview = 0;
	_clicked_regionview = 0;
	_clicked_selection = 0;
}
