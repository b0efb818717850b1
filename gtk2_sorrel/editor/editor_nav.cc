/* What moves the editor from outside: the control surfaces (their signals
 * to the view's commands of ops/zoom.h and ops/view_nav.h, the jog to the
 * PlayheadTracker, which also follows the transport); and the scrolling of
 * the view by its buttons and a lane at a time. */
#include "editor/editor.h"

#include <algorithm>
#include <cmath>

#include "guikit/gtk_ui.h"
#include "guikit/keyboard.h"
#include "sorrel/control_protocol.h"
#include "sorrel/session.h"
#include "sorrel/stripable.h"

#include "config/application_hooks.h"
#include "config/i18n.h"
#include "editor/autoscroll.h"
#include "editor/editor_cursor.h"
#include "editor/editor_summary.h"
#include "editor/ops/follow.h"
#include "editor/ops/view_nav.h"
#include "editor/ops/zoom.h"
#include "editor/playhead_tracker.h"
#include "editor/visual_change_queue.h"
#include "lanes/canvas_event_handler.h"
#include "lanes/selection.h"
#include "lanes/time_axis_view.h"

using SORREL::samplecnt_t;
using SORREL::samplepos_t;

/* the transport */

bool
Editor::dragging_playhead () const
{
	return _playhead_tracker->dragging_playhead ();
}

/* control surfaces */

void
Editor::connect_control_surfaces ()
{
	using SORREL::ControlProtocol;
	Guikit::UI* gui = Guikit::UI::instance ();
	Kiln::ScopedConnectionList& c = _control_protocol_connections;
	ControlProtocol::ZoomToSession.connect (
		c, invalidator (*this), [this] () { horolog_zoom_session (*this); }, gui);
	ControlProtocol::ZoomIn.connect (
		c, invalidator (*this), [this] () { horolog_zoom_step (false); }, gui);
	ControlProtocol::ZoomOut.connect (
		c, invalidator (*this), [this] () { horolog_zoom_step (true); }, gui);
	ControlProtocol::Undo.connect (
		c, invalidator (*this), [this] () { undo (1); }, gui);
	ControlProtocol::Redo.connect (
		c, invalidator (*this), [this] () { redo (1); }, gui);
	ControlProtocol::ScrollTimeline.connect (
		c, invalidator (*this), [this] (float f) { _playhead_tracker->control_scroll (f); }, gui);
	ControlProtocol::StepTracksUp.connect (
		c, invalidator (*this), [this] () { control_step_tracks_up (*this); }, gui);
	ControlProtocol::StepTracksDown.connect (
		c, invalidator (*this), [this] () { control_step_tracks_down (*this); }, gui);
	ControlProtocol::GotoView.connect (
		c, invalidator (*this), [this] (uint32_t n) { control_view (*this, n); }, gui);
	ControlProtocol::CloseDialog.connect (
		c, invalidator (*this), [] () { Guikit::Keyboard::close_current_dialog (); }, gui);
	ControlProtocol::VerticalZoomInAll.connect (
		c, invalidator (*this), [this] () { control_vertical_zoom_in_all (*this); }, gui);
	ControlProtocol::VerticalZoomOutAll.connect (
		c, invalidator (*this), [this] () { control_vertical_zoom_out_all (*this); }, gui);
	ControlProtocol::VerticalZoomInSelected.connect (
		c, invalidator (*this), [this] () { control_vertical_zoom_in_selected (*this); }, gui);
	ControlProtocol::VerticalZoomOutSelected.connect (
		c, invalidator (*this), [this] () { control_vertical_zoom_out_selected (*this); }, gui);
	typedef boost::shared_ptr<SORREL::Stripable> SP;
	ControlProtocol::AddStripableToSelection.connect (
		c, invalidator (*this), [this] (SP s) { control_select (*this, s, Selection::Add); }, gui);
	ControlProtocol::RemoveStripableFromSelection.connect (
		c, invalidator (*this), [this] (SP s) { control_select (*this, s, Selection::Toggle); }, gui);
	ControlProtocol::ToggleStripableSelection.connect (
		c, invalidator (*this), [this] (SP s) { control_select (*this, s, Selection::Toggle); }, gui);
	ControlProtocol::SetStripableSelection.connect (
		c, invalidator (*this), [this] (SP s) { control_select (*this, s, Selection::Set); }, gui);
	ControlProtocol::ClearStripableSelection.connect (
		c, invalidator (*this), [this] () { control_unselect (*this); }, gui);
	SORREL::BasicUI::AccessAction.connect (
		c, invalidator (*this), [this] (std::string g, std::string n) { access_action (g, n); }, gui);
}

bool
Editor::edit_controls_button_release (GdkEventButton* ev)
{
	if (Guikit::Keyboard::is_context_menu_event (ev)) {
		ApplicationHooks::instance ()->add_route ();
	} else if (ev->button == 1) {
		_selection->clear_tracks (true);
	}
	return true;
}

/* the lane-header area scrolls as the canvas does */
bool
Editor::control_layout_scroll (GdkEventScroll* ev)
{
	return canvas_events ().canvas_scroll_event (ev, false);
}

void
Editor::tie_vertical_scrolling ()
{
	/* a value set past the last page (the toolkit keeps it only within
	 * the upper bound) would show what lies below the last lane, where
	 * the header column has nothing to draw */
	double const end = std::max (0.0, _vertical_adjustment.get_upper () - _vertical_adjustment.get_page_size ());
	if (_vertical_adjustment.get_value () > end) {
		_vertical_adjustment.set_value (end);
		return;
	}
	/* a pending visual change redraws the summary when it is handled */
	if (_visual_changes->pending ().idle_handler_id < 0 && _summary) {
		_summary->set_overlays_dirty ();
	}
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
Editor::scroll_press (Direction dir)
{
	++_scroll_callbacks;
	if (_scroll_connection.connected () && _scroll_callbacks <= 4) {
		/* the first repeat waits */
		return true;
	}
	switch (dir) {
	case LEFT:
		::scroll_backward (*this, 1.0f);
		break;
	case RIGHT:
		::scroll_forward (*this, 1.0f);
		break;
	case UP:
		scroll_up_one_track (false);
		break;
	case DOWN:
		scroll_down_one_track (false);
		break;
	default:
		break;
	}
	if (!_scroll_connection.connected ()) {
		_scroll_connection = Glib::signal_timeout ().connect (
			sigc::bind (sigc::mem_fun (*this, &Editor::scroll_press), dir), 100);
		_scroll_callbacks = 0;
	}
	return true;
}

void
Editor::scroll_release ()
{
	_scroll_connection.disconnect ();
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
