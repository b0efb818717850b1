/*
 * Switches the editor's mouse mode and works out the smart-mode zone from the pointer's height. A
 * switch normally runs from set_mode through the mode's radio action to mode_toggled, which alone
 * assigns _mouse_mode and then updates grid, selection, cursors and signals in that order.
 * update_join_object_range_location stores the zone between calls and effective_mode combines it
 * with the mode, so the zone has to be refreshed as the pointer moves.
 */
#include "editor/mouse_modes.h"

#include <gtkmm/radioaction.h>
#include <gtkmm/toggleaction.h>

#include "guikit/action_manager.h"
#include "sorrel/session.h"
#include "tableau/canvas.h"
#include "tableau/item.h"

#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "editor/canvas_cursor.h"
#include "editor/editor.h"
#include "editor/editor_grid.h"
#include "editor/editor_mouse_dispatch.h"
#include "editor/ops/grid.h"
#include "editor/pointer_dispatch.h"
#include "lanes/cursor_context.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/streamview.h"
#include "lanes/time_axis_view_item.h"
#include "transport/transport_requests.h"

using namespace Editing;
using namespace EditorMouse;
using SorrelCanvas::Duple;

// N_ only marks the labels for translation, so whoever shows one must translate it then. Lookup
// goes by mode, not by row.
MouseModes::ModeAction const MouseModes::mode_actions[7] = {
	{ MouseObject, "set-mouse-mode-object", N_ ("Object Tool") },
	{ MouseRange, "set-mouse-mode-range", N_ ("Range Tool") },
	{ MouseCut, "set-mouse-mode-cut", N_ ("Cut Tool") },
	{ MouseTimeFX, "set-mouse-mode-timefx", N_ ("Time FX Tool") },
	{ MouseAudition, "set-mouse-mode-audition", N_ ("Audition Tool") },
	{ MouseDraw, "set-mouse-mode-draw", N_ ("Note Drawing Tool") },
	{ MouseContent, "set-mouse-mode-content", N_ ("Content Tool") },
};

MouseModes::MouseModes (Editor* e)
	: EditorComponent (e)
{
}

Glib::RefPtr<Gtk::Action>
MouseModes::mode_action (MouseMode m) const
{
	for (ModeAction const& a : mode_actions) {
		if (a.mode == m) {
			return ActionManager::get_action ("MouseMode", a.name, false);
		}
	}
	return Glib::RefPtr<Gtk::Action> ();
}

bool
MouseModes::smart_mode () const
{
	if (_mouse_mode != MouseObject) {
		return false;
	}
	Glib::RefPtr<Gtk::ToggleAction> t =
		ActionManager::get_toggle_action ("MouseMode", "set-mouse-mode-object-range", false);
	return t && t->get_active ();
}

MouseMode
MouseModes::effective_mode () const
{
	return EditorMouse::effective_mode (_mouse_mode, _smart_mode_zone);
}

void
MouseModes::set_mode (MouseMode m, bool force)
{
	if (_editor->drag_active ()) {
		return;
	}
	if (!force && m == _mouse_mode) {
		return;
	}
	if (m == MouseAudition) {
		m = MouseRange;
	}
	Glib::RefPtr<Gtk::ToggleAction> a = Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (mode_action (m));
	if (!a) {
		/* before the actions exist, as while the state is read */
		mode_toggled (m);
		return;
	}
	/* off and on again: the toggle runs even for the active one */
	a->set_active (false);
	a->set_active (true);
}

void
MouseModes::mode_toggled (MouseMode m)
{
	if (m == MouseAudition) {
		m = MouseRange;
	}
	Glib::RefPtr<Gtk::ToggleAction> a = Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (mode_action (m));
	// In a radio group the action being left fires its toggled signal too; only the active one may
	// carry out the switch. With no action at all the call goes on, which is how set_mode works
	// before the actions exist.
	if (a && !a->get_active ()) {
		return;
	}
	SORREL::Session* session = _editor->session ();
	if (session && _mouse_mode == MouseAudition) {
		TransportRequests::set_speed (session, 0.0);
	}
	// Both values must be read before _mouse_mode is overwritten, or no crossing into or out of
	// internal editing could be seen.
	bool const was_internal = internal_editing ();
	MouseMode const was = _mouse_mode;
	_mouse_mode = m;
	/* the grid and snap change through their actions, whose handlers
	 * set them; an active action fires nothing */
	bool const now_internal = internal_editing ();
	EditorGrid& eg (_editor->grid ());
	GridType grid = eg.pre_internal_grid_type ();
	SnapMode snap = eg.pre_internal_snap_mode ();
	// With grid_follows_internal off, each switch applies the pre-internal pair. With it on, only
	// a crossing does: object to draw takes the internal pair, draw to content changes nothing,
	// and content to range restores the pre-internal pair.
	bool switch_grid = !UIConfiguration::instance ().get_grid_follows_internal ();
	if (!switch_grid && now_internal != was_internal) {
		switch_grid = true;
		if (now_internal) {
			grid = eg.internal_grid_type ();
			snap = eg.internal_snap_mode ();
		}
	}
	if (switch_grid && _editor->constructed ()) {
		if (Glib::RefPtr<Gtk::RadioAction> g = grid_type_action (grid)) {
			g->set_active (true);
		}
		if (Glib::RefPtr<Gtk::RadioAction> m = snap_mode_action (snap)) {
			m->set_active (true);
		}
	}
	_editor->instant_save ();
	if (SorrelCanvas::GtkCanvas* c = _editor->track_canvas ()) {
		c->re_enter ();
	}
	update_time_selection_display ();
	_editor->canvas_cursor ().update_all_enter_cursors ();
	_editor->MouseModeSwitched (); /* EMIT SIGNAL */
	// A forced run for the mode already set, as from object_range_toggled, ends with the first
	// signal alone.
	if (_mouse_mode != was) {
		_editor->MouseModeChanged (); /* EMIT SIGNAL */
	}
}

void
MouseModes::step_mode (bool next)
{
	int const current = _mouse_mode;
	// Adding 6 steps back without a negative remainder: 3 gives 9 % 7 = 2, and 0 gives 6. The wrap
	// relies on the modes being numbered 0 to 6.
	set_mode (MouseMode (next ? (current + 1) % 7 : (current + 6) % 7), false);
}

void
MouseModes::object_range_toggled ()
{
	// The mode stays the same, so only force gets past the equality test in set_mode and renews
	// the selection and cursors.
	set_mode (_mouse_mode, true);
}

void
MouseModes::update_time_selection_display ()
{
	Selection& s (_editor->get_selection ());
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
MouseModes::update_join_object_range_location (double y)
{
	if (!smart_mode ()) {
		_smart_mode_zone = SmartZoneNone;
		return;
	}
	int const old = _smart_mode_zone;
	if (_mouse_mode == MouseObject) {
		_smart_mode_zone = SmartZoneObject;
	} else if (_mouse_mode == MouseRange) {
		_smart_mode_zone = SmartZoneRange;
	}
	SorrelCanvas::GtkCanvas* canvas = _editor->track_canvas ();
	ItemType context_type;
	if (RegionView* entered = _editor->pointer ().entered_regionview ()) {
		// Only the height matters, so x is 0; the point goes from canvas to window to the region's
		// own coordinates.
		Duple const local =
			entered->get_canvas_group ()->window_to_item (canvas->canvas_to_window (Duple (0, y)));
		double const h = entered->height ();
		double const frac = h > 0 ? local.y / h : 0;
		// At height 100, a y of 40 gives 0.4 and the range zone, 60 gives 0.6 and object. The
		// middle itself, and a height of zero, count as range.
		_smart_mode_zone = frac <= 0.5 ? SmartZoneRange : SmartZoneObject;
		context_type = RegionItem;
	} else if (TimeAxisView* entered_track = _editor->pointer ().entered_track ()) {
		if (RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (entered_track)) {
			Duple const local =
				rtv->canvas_display ()->window_to_item (canvas->canvas_to_window (Duple (0, y)));
			double h = rtv->view () ? rtv->view ()->child_height () : rtv->current_height ();
			if (UIConfiguration::instance ().get_show_name_highlight ()) {
				// The name strip is left out of the height, so the halfway line lies higher.
				h -= TimeAxisViewItem::NAME_HIGHLIGHT_SIZE;
			}
			double const frac = h > 0 ? local.y / h : 0;
			_smart_mode_zone = frac <= 0.5 ? SmartZoneRange : SmartZoneObject;
		} else {
			_smart_mode_zone = SmartZoneObject;
		}
		context_type = StreamItem;
	} else {
		// Over neither a region nor a lane, the zone set above stands and the cursor is left
		// alone.
		return;
	}
	if (_smart_mode_zone != old) {
		CanvasCursor& cc (_editor->canvas_cursor ());
		if (CanvasCursor::EnterContext* ctx = cc.get_enter_context (context_type)) {
			ctx->cursor_ctx->change (cc.which_track_cursor ());
		}
	}
}
