/*
 * Turns a wanted lane count into one height for the lanes, and gathers pointer resizes into one
 * change made on idle. The count and the queued resize are separate state: set_visible_track_count
 * works at once, while add_to_idle_resize sums deltas until idle_resize applies and clears them. A
 * lane being deleted has to be reported through lane_going_away, as the queue holds a bare pointer
 * to it.
 */
#include "editor/lane_heights.h"

#include <algorithm>
#include <string>

#include <glib.h>

#include "config/i18n.h"
#include "editor/editor.h"
#include "editor/editor_group_tabs.h"
#include "editor/editor_toolbar.h"
#include "lanes/selection.h"
#include "lanes/time_axis_view.h"

using namespace Editing;

LaneHeights::LaneHeights (Editor* e)
	: EditorComponent (e)
{
}

void
LaneHeights::set_visible_track_count (int n)
{
	_visible_track_count = n;
	/* the canvas has no size yet: its allocation calls this again */
	if (_editor->visible_canvas_height () <= 1) {
		return;
	}
	EditorToolbar& toolbar = _editor->toolbar ();
	TrackViewList const& track_views = _editor->get_track_views ();
	RedisplaySuspension rs;
	int h;
	std::string label;
	if (n > 0) {
		// Cut to whole pixels: 600 pixels among 7 lanes give 85 each, with 5 left over.
		h = (int) (_editor->trackviews_height () / n);
		label = std::to_string (n);
	} else if (n == 0) {
		/* every lane shown, with the child lanes shown under them */
		int m = 0;
		for (TimeAxisView* tv : track_views) {
			if (!tv->marked_for_display ()) {
				continue;
			}
			++m;
			for (boost::shared_ptr<TimeAxisView> const& c : tv->get_child_list ()) {
				if (c->marked_for_display ()) {
					++m;
				}
			}
		}
		// With nothing shown the division below would be by zero.
		if (m == 0) {
			toolbar.visible_tracks_selector ().set_text (_ ("*"));
			return;
		}
		h = (int) (_editor->trackviews_height () / m);
		label = _ ("All");
	} else {
		toolbar.visible_tracks_selector ().set_text (_ ("*"));
		return;
	}
	for (TimeAxisView* tv : track_views) {
		tv->set_height (std::max (h, 0), TimeAxisView::HeightPerLane);
	}
	/* the heights set here are no change by hand that overrides the count */
	_visible_track_count = n;
	if (label != toolbar.visible_tracks_selector ().get_text ()) {
		toolbar.visible_tracks_selector ().set_text (label);
	}
}

void
LaneHeights::override_visible_track_count ()
{
	_visible_track_count = -1;
	_editor->toolbar ().visible_tracks_selector ().set_text (_ ("*"));
}

LaneHeights::~LaneHeights ()
{
	// The queued idle call holds this object's bare address, so it must not outlive the object.
	if (_resize_idle_id >= 0) {
		g_source_remove (_resize_idle_id);
	}
}

void
LaneHeights::lane_going_away (TimeAxisView* tv)
{
	// The idle call stays queued; finding no lane, it resizes nothing and still resets the queue.
	if (_pending_resize_view == tv) {
		_pending_resize_view = nullptr;
	}
}

void
LaneHeights::add_to_idle_resize (TimeAxisView* view, int32_t h)
{
	// An id below 0 means nothing is queued. Later deltas join the call already waiting.
	if (_resize_idle_id < 0) {
		_resize_idle_id = g_idle_add_full (G_PRIORITY_HIGH_IDLE + 10, _idle_resize, this, 0);
		_pending_resize_amount = 0;
	}
	_pending_resize_amount += h;
	_pending_resize_view = view;

	/* no lane of the resize below the smallest preset height */
	Selection& selection = _editor->get_selection ();
	int32_t min_resulting = std::max<int32_t> (0, (int32_t) view->current_height () + _pending_resize_amount);
	if (selection.tracks.contains (view)) {
		for (TimeAxisView* tv : selection.tracks) {
			min_resulting = std::min<int32_t> (
				min_resulting,
				std::max<int32_t> (0, (int32_t) tv->current_height () + _pending_resize_amount));
		}
	}
	int32_t const least = (int32_t) TimeAxisView::preset_height (HeightSmall);
	// The smallest result decides for the whole selection: with a least height of 30, a lane of 40
	// and a delta of -25, the result 15 is short by 15, so the amount becomes -10.
	if (min_resulting < least) {
		_pending_resize_amount += least - min_resulting;
	}
}

int
LaneHeights::_idle_resize (void* arg)
{
	return static_cast<LaneHeights*> (arg)->idle_resize ();
}

bool
LaneHeights::idle_resize ()
{
	TimeAxisView* const view = _pending_resize_view;
	if (view) {
		view->idle_resize (view->current_height () + _pending_resize_amount);
		/* a child (automation) lane resizes alone */
		Selection& selection = _editor->get_selection ();
		if (!view->get_parent () && selection.tracks.contains (view)) {
			for (TimeAxisView* tv : selection.tracks) {
				if (tv != view) {
					tv->idle_resize (tv->current_height () + _pending_resize_amount);
				}
			}
		}
	}
	_pending_resize_amount = 0;
	if (EditorGroupTabs* tabs = _editor->editor_group_tabs ()) {
		tabs->set_dirty ();
	}
	// Returning false makes GLib drop the source, so the id has to go back to -1, or the next
	// resize would wait for a call that never comes.
	_resize_idle_id = -1;
	return false;
}

void
LaneHeights::zoom_vertical_modifier_released ()
{
	_editor->set_stepping_axis_view (0);
}
