/* The scrolling of the view a lane at a time and the forwards to the view's
 * scroll commands (ops/view_nav.h), to the PlayheadTracker and to
 * Autoscroll; the scroll buttons and the control surfaces are in
 * scroll_controls.h. */
#include "editor/editor.h"

#include <cmath>

#include "sorrel/session.h"

#include "config/i18n.h"
#include "editor/autoscroll.h"
#include "editor/editor_cursor.h"
#include "editor/ops/follow.h"
#include "editor/ops/view_nav.h"
#include "editor/playhead_tracker.h"
#include "lanes/time_axis_view.h"

using SORREL::samplecnt_t;
using SORREL::samplepos_t;

/* the transport */

bool
Editor::dragging_playhead () const
{
	return _playhead_tracker->dragging_playhead ();
}

/* scrolling */

void
Editor::scroll_tracks_down_line ()
{
	::scroll_tracks_down_line (*this);
}

void
Editor::scroll_tracks_up_line ()
{
	::scroll_tracks_up_line (*this);
}

bool
Editor::scroll_up_one_track (bool skip_child_views)
{
	double const top = _vertical_adjustment.get_value ();
	TimeAxisView* prev = nullptr;
	for (TimeAxisView* tv : _track_views) {
		if (tv->hidden ()) {
			continue;
		}
		if (tv->covers_y_position (top).first) {
			if (skip_child_views) {
				break;
			}
			/* inside the lane: up to its header or the child above */
			TimeAxisView* prev_child = nullptr;
			bool first = true;
			for (boost::shared_ptr<TimeAxisView> const& c : tv->get_child_list ()) {
				if (c->hidden ()) {
					continue;
				}
				if (c->covers_y_position (top).first) {
					TimeAxisView* to = first ? tv : prev_child;
					if (to) {
						ensure_time_axis_view_is_visible (*to, true);
						return true;
					}
					break;
				}
				prev_child = c.get ();
				first = false;
			}
			break;
		}
		prev = tv;
	}
	if (!prev) {
		return false;
	}
	TimeAxisView* to = prev;
	if (!skip_child_views) {
		for (boost::shared_ptr<TimeAxisView> const& c : prev->get_child_list ()) {
			if (!c->hidden ()) {
				to = c.get ();
			}
		}
	}
	ensure_time_axis_view_is_visible (*to, true);
	return true;
}

bool
Editor::scroll_down_one_track (bool skip_child_views)
{
	double const top = _vertical_adjustment.get_value ();
	TimeAxisView* next = nullptr;
	for (auto i = _track_views.rbegin (); i != _track_views.rend (); ++i) {
		TimeAxisView* tv = *i;
		if (tv->hidden ()) {
			continue;
		}
		if (tv->covers_y_position (top).first) {
			if (skip_child_views) {
				break;
			}
			/* the child below the one at the top, or the first child
			 * when the header is at the top */
			TimeAxisView* below = nullptr;
			TimeAxisView* to = nullptr;
			bool last = true;
			bool found = false;
			TimeAxisView::Children const kids = tv->get_child_list ();
			for (auto c = kids.rbegin (); c != kids.rend (); ++c) {
				if ((*c)->hidden ()) {
					continue;
				}
				if ((*c)->covers_y_position (top).first) {
					to = last ? nullptr : below;
					found = true;
					break;
				}
				below = c->get ();
				last = false;
			}
			if (!found) {
				to = below;
			}
			if (to) {
				ensure_time_axis_view_is_visible (*to, true);
				return true;
			}
			break;
		}
		next = tv;
	}
	if (!next) {
		return false;
	}
	ensure_time_axis_view_is_visible (*next, true);
	return true;
}

/* autoscroll: autoscroll.cc */

void
Editor::maybe_autoscroll (bool allow_horiz, bool allow_vert, bool from_headers)
{
	_autoscroll->maybe_start (allow_horiz, allow_vert, from_headers);
}

void
Editor::stop_canvas_autoscroll ()
{
	_autoscroll->stop ();
}

bool
Editor::autoscroll_active () const
{
	return _autoscroll->active ();
}
