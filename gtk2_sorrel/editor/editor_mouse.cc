/* The editor's mouse: the forwards of the mouse modes (mouse_modes.cc)
 * and the cursor stack (canvas_cursor.cc), and cancelling the selections.
 * The handlers every canvas item event reaches are the press dispatch's
 * (pointer_dispatch.cc); the edits made on the item under the pointer are
 * ops/item_edits.h's. */
#include "editor/editor.h"
#include "editor/ops/clipboard.h"
#include "editor/ops/control_points.h"
#include "editor/ops/item_edits.h"
#include "editor/ops/layering.h"
#include "editor/ops/playback.h"
#include "editor/ops/rulers.h"
#include "editor/ops/split.h"
#include "editor/pointer_dispatch.h"
#include "editor/region_actions.h"

#include <cmath>
#include <iostream>

#include "guikit/bindings.h"
#include "guikit/keyboard.h"
#include "kiln/error.h"
#include "sorrel/playlist.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/region.h"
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
#include "editor/drags/region_grabs.h"
#include "editor/editor_context_menus.h"
#include "editor/editor_cursor.h"
#include "editor/editor_mouse_dispatch.h"
#include "editor/marker_display.h"
#include "editor/mouse_modes.h"
#include "editor/ops/marker_commands.h"
#include "editor/playhead_tracker.h"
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

/* ---- the mouse modes: mouse_modes.cc ---- */

MouseMode
Editor::current_mouse_mode () const
{
	// The mode as chosen, as distinct from effective_mouse_mode. split_regions_at compares this
	// one with MouseObject, so the smart zone under the pointer has no say in whether new pieces
	// get selected.
	return _mouse_modes->mode ();
}

// fit_selection falls back on the entered lane only while this is true, and only after finding
// neither lanes nor regions selected.
bool
Editor::internal_editing () const
{
	return _mouse_modes->internal_editing ();
}

bool
Editor::get_smart_mode () const
{
	return _mouse_modes->smart_mode ();
}

// press_action applies the smart zone itself and so wants the chosen mode, while release_action
// applies none and expects the effective one. Mixing them up would make a press and its release
// disagree inside a smart zone.
MouseMode
Editor::effective_mouse_mode () const
{
	return _mouse_modes->effective_mode ();
}

void
Editor::set_mouse_mode (MouseMode m, bool force)
{
	_mouse_modes->set_mode (m, force);
}

void
Editor::step_mouse_mode (bool next)
{
	_mouse_modes->step_mode (next);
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

// The context is handed out as a shared pointer, so it lives at least as long as the caller keeps
// its copy.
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

// Drops the whole selection. Hiding what each lane shows and clearing the selection are separate
// steps, so both are needed; with no lanes the loop does nothing and the rest is cleared all the
// same.
void
Editor::cancel_selection ()
{
	for (TimeAxisView* tv : _track_views) {
		tv->hide_selection ();
	}
	_selection->clear ();
	// The clicked selection goes back to 0 so that the pointer's record does not outlive the
	// ranges just cleared.
	_pointer->set_clicked_selection (0);
}

// Empties the time ranges alone: selected lanes and regions stay in _selection, unlike in
// cancel_selection. Every lane is still told to hide its selection, since a range is not tied here
// to one lane.
void
Editor::cancel_time_selection ()
{
	for (TimeAxisView* tv : _track_views) {
		tv->hide_selection ();
	}
	_selection->time.clear ();
	_pointer->set_clicked_selection (0);
}
