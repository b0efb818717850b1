/*
 * Takes snapshots of the editor's view (scroll position, zoom, zoom focus and, if asked, the
 * lanes' GUI state) and puts them back. Undo and redo pass them between two stacks: the snapshot
 * used leaves its stack and the present view goes on the other. Numbered views sit apart in slots
 * and can be used again and again.
 */
#include "editor/view_history.h"

#include <gdk/gdk.h>
#include <gtkmm/adjustment.h>

#include "kiln/xml++.h"

#include "config/application_hooks.h"
#include "config/gui_object_state.h"
#include "editor/editor.h"
#include "editor/editor_routes.h"
#include "editor/editor_side_panel.h"
#include "editor/visual_state.h"
#include "editor/zoom_focus_setting.h"
#include "lanes/time_axis_view.h"

using namespace Editing;

VisualState::VisualState (bool with_tracks)
	: y_position (0)
	, samples_per_pixel (0)
	, leftmost_sample (0)
	, zoom_focus (ZoomFocusLeft)
	, gui_state (with_tracks ? new GUIObjectState : 0)
{
}

VisualState::~VisualState () {}

ViewHistory::ViewHistory (Editor* e)
	: EditorComponent (e)
	, _suppress_visual_save (false)
{
}

ViewHistory::~ViewHistory () {}

std::unique_ptr<VisualState>
ViewHistory::current_visual_state (bool with_tracks)
{
	std::unique_ptr<VisualState> vs (new VisualState (with_tracks));
	vs->y_position = _editor->vertical_adjustment ().get_value ();
	vs->samples_per_pixel = _editor->get_current_zoom ();
	vs->leftmost_sample = _editor->leftmost_sample ();
	vs->zoom_focus = _editor->zoom_focus_setting ().chosen_zoom_focus ();
	if (vs->gui_state && ApplicationHooks::instance ()) {
		// The state is copied by way of XML; the node is freed here once read.
		std::unique_ptr<XMLNode> n (ApplicationHooks::instance ()->gui_object_state_ref ().get_state ());
		vs->gui_state->set_state (*n);
	}
	return vs;
}

void
ViewHistory::use_visual_state (VisualState& vs)
{
	// Puts back the flag's earlier value, not false, so a suppression set by a caller outlasts
	// this one.
	struct Suppress {
		bool& flag;
		bool const was;
		explicit Suppress (bool& f)
			: flag (f)
			, was (f)
		{
			flag = true;
		}
		~Suppress () { flag = was; }
	} const nsv (_suppress_visual_save);
	// Destroyed before nsv, being declared after it, so whatever its end sets off still runs with
	// saving suppressed.
	RedisplaySuspension rs;

	_editor->vertical_adjustment ().set_value (vs.y_position);
	_editor->set_zoom_focus (vs.zoom_focus);
	_editor->reposition_and_zoom (vs.leftmost_sample, vs.samples_per_pixel);
	if (vs.gui_state && ApplicationHooks::instance ()) {
		std::unique_ptr<XMLNode> n (vs.gui_state->get_state ());
		ApplicationHooks::instance ()->gui_object_state_ref ().set_state (*n);
		for (TimeAxisView* tv : _editor->get_track_views ()) {
			/* the lanes' cached properties predate the restored state */
			tv->clear_property_cache ();
			tv->reset_visual_state ();
		}
	}
	_editor->side_panel ().routes_list ()->update_visibility ();
}

void
ViewHistory::push_visual_undo_state (bool with_tracks)
{
	_visual_undo_stack.push_back (current_visual_state (with_tracks));
}

void
ViewHistory::push_visual_redo_state (bool with_tracks)
{
	_visual_redo_stack.push_back (current_visual_state (with_tracks));
}

bool
ViewHistory::suppress_visual_save (bool yn)
{
	bool const was = _suppress_visual_save;
	_suppress_visual_save = yn;
	return was;
}

void
ViewHistory::undo_visual_state ()
{
	if (_visual_undo_stack.empty ()) {
		return;
	}
	std::unique_ptr<VisualState> vs = std::move (_visual_undo_stack.back ());
	_visual_undo_stack.pop_back ();
	// Taken before use_visual_state overwrites the view, and with the lanes only if the state
	// being restored has them, so that redo brings back as much as undo changed.
	_visual_redo_stack.push_back (current_visual_state (vs->gui_state != nullptr));
	use_visual_state (*vs);
}

void
ViewHistory::redo_visual_state ()
{
	if (_visual_redo_stack.empty ()) {
		return;
	}
	std::unique_ptr<VisualState> vs = std::move (_visual_redo_stack.back ());
	_visual_redo_stack.pop_back ();
	_visual_undo_stack.push_back (current_visual_state (vs->gui_state != nullptr));
	use_visual_state (*vs);
}

void
ViewHistory::swap_visual_state ()
{
	// With one state saved, the first call undoes and empties the stack, and the next redoes.
	if (_visual_undo_stack.empty ()) {
		redo_visual_state ();
	} else {
		undo_visual_state ();
	}
}

void
ViewHistory::save_visual_state (uint32_t n)
{
	if (n >= _saved_views.size ()) {
		// Saving slot 4 first makes five slots, with 0 to 3 null; goto_visual_state passes over
		// those.
		_saved_views.resize (n + 1);
	}
	_saved_views[n] = current_visual_state (true);
	gdk_beep ();
}

void
ViewHistory::goto_visual_state (uint32_t n)
{
	if (n < _saved_views.size () && _saved_views[n]) {
		use_visual_state (*_saved_views[n]);
	}
}
