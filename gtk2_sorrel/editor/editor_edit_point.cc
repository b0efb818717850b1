/* The editor's side of the edit point: where edits act, which the
 * operations ask through the context, and the public interface's nudge,
 * playhead, keyboard range, lane set and track removal commands, each
 * handed over to ops/edit_point.h or ops/track_removal.h. */
#include "sorrel/location.h"
#include "sorrel/session.h"
#include "sorrel/session_transport.h"

#include "editor/editor.h"
#include "editor/ops/edit_point.h"
#include "editor/ops/track_removal.h"
#include "editor/playhead_tracker.h"
#include "editor/pointer_dispatch.h"
#include "lanes/marker.h"
#include "lanes/selection.h"
#include "lanes/time_axis_view.h"

using namespace Editing;
using SORREL::Location;
using SORREL::samplepos_t;

// The first rule that fits wins: the context click for EditAtMouse, then a marker under the
// pointer whatever the edit point, then playhead or selected marker, and last the snapped pointer.
// With EditAtMouse, from_outside_canvas and EDIT_IGNORE_PHEAD, for example, ep goes from mouse to
// playhead to selected marker, and ends at the pointer if no marker is selected.
samplepos_t
Editor::get_preferred_edit_position (EditIgnoreOption ignore, bool from_context_menu, bool from_outside_canvas)
{
	/* a selected marker counts only when the playhead is ignored */
	EditPoint ep = _edit_point == EditAtSelectedMarker ? EditAtPlayhead : _edit_point;
	if (from_outside_canvas && ep == EditAtMouse) {
		ep = EditAtPlayhead;
	} else if (from_context_menu && ep == EditAtMouse && _pointer->context_click_event ()) {
		return canvas_event_sample (_pointer->context_click_event ());
	}
	if (SorrelMarker* m = _pointer->marker_under_pointer ()) {
		return m->position ();
	}
	// Comes after the outside-canvas rule, so that a playhead put in for the mouse is ignored too.
	if (ignore == EDIT_IGNORE_PHEAD && ep == EditAtPlayhead) {
		ep = EditAtSelectedMarker;
	} else if (ignore == EDIT_IGNORE_MOUSE && ep == EditAtMouse) {
		ep = EditAtPlayhead;
	}

	if (ep == EditAtPlayhead) {
		// While the playhead is dragged its cursor is the position that counts; without a session
		// there is no transport to ask.
		if (_playhead_tracker->dragging_playhead () || !_session) {
			return playhead_cursor_sample ();
		}
		return _session->transport ().audible_sample ();
	}
	if (ep == EditAtSelectedMarker && !_selection->markers.empty ()) {
		bool is_start = false;
		if (Location* l = find_location_from_marker (_selection->markers.front (), is_start)) {
			return is_start ? l->start () : l->end ();
		}
	}
	// Also reached when no marker is selected or its location is not found. A pointer without a
	// position gives 0.
	samplepos_t where;
	if (!mouse_sample (where)) {
		return 0;
	}
	SORREL::MusicSample snapped (where, 0);
	snap_to (snapped);
	return snapped.sample;
}

// Gives a range only in range or smart mode with a time selection; otherwise both ends become 0.
// end is the last sample inside the range, not the one after it.
bool
Editor::get_edit_op_range (samplepos_t& start, samplepos_t& end) const
{
	if ((current_mouse_mode () == MouseRange || get_smart_mode ()) && !_selection->time.empty ()) {
		start = _selection->time.start ();
		end = _selection->time.end_sample ();
		return true;
	}
	start = end = 0;
	return false;
}

RegionSelection
Editor::get_regions_from_selection_and_entered () const
{
	// The entered region is added to a copy, so the selection itself stays as it was.
	RegionSelection rs (_selection->regions);
	if (rs.empty () && _pointer->entered_regionview ()) {
		rs.add (_pointer->entered_regionview ());
	}
	return rs;
}

// Appends to lanes without clearing it first.
void
Editor::get_onscreen_tracks (TrackViewList& lanes) const
{
	for (TimeAxisView* tv : _track_views) {
		if (tv->y_position () < visible_canvas_height ()) {
			lanes.push_back (tv);
		}
	}
}

void
Editor::nudge_forward (bool next, bool force_playhead)
{
	::nudge_forward (*this, next, force_playhead);
}

void
Editor::nudge_backward (bool next, bool force_playhead)
{
	::nudge_backward (*this, next, force_playhead);
}

void
Editor::playhead_forward_to_grid ()
{
	::playhead_forward_to_grid (*this);
}

void
Editor::playhead_backward_to_grid ()
{
	::playhead_backward_to_grid (*this);
}

void
Editor::keyboard_selection_begin (EditIgnoreOption ign)
{
	::keyboard_selection_begin (*this, ign);
}

void
Editor::keyboard_selection_finish (bool b, EditIgnoreOption ign)
{
	::keyboard_selection_finish (*this, b, ign);
}

void
Editor::select_all_visible_lanes ()
{
	::select_all_visible_lanes (*this);
}

void
Editor::select_all_tracks ()
{
	::select_all_tracks (*this);
}

void
Editor::invert_selection ()
{
	::invert_selection (*this);
}

void
Editor::remove_tracks ()
{
	::remove_tracks (*this);
}
