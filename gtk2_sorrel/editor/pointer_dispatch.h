/* PointerDispatch: where the events of the editor's canvas items go once
 * EditorCanvasEvents has recorded what they were on. It hands presses,
 * releases, motion, crossings and keys to what the mouse mode and the item
 * call for (the decision tables are EditorMouse's), selects by click,
 * scrubs, steps lane heights under the scroll wheel and keeps what the
 * pointer is over and what the last press was on. The editor makes and
 * owns it. GUI thread only.
 */
#pragma once

#include <cstdint>

#include <gdk/gdk.h>
#include <sigc++/connection.h>
#include <sigc++/trackable.h>

#include "kiln/scoped_connections.h"
#include "sorrel/types.h"

#include "config/editing.h"
#include "editor/editor_component.h"
#include "lanes/selection.h"

namespace SorrelCanvas {
class Item;
}

class ControlPoint;
class RegionView;
class RouteTimeAxisView;
class SorrelMarker;
class TimeAxisView;

class PointerDispatch : public EditorComponent, public sigc::trackable
{
public:
	explicit PointerDispatch (Editor*);
	~PointerDispatch ();

	/* an item's event by its kind and the event's type */
	bool typed_event (SorrelCanvas::Item*, GdkEvent*, ItemType);
	bool handlers_by_type (SorrelCanvas::Item*, GdkEvent*, ItemType);
	bool key_press_handler (SorrelCanvas::Item*, GdkEvent*, ItemType);
	bool key_release_handler (SorrelCanvas::Item*, GdkEvent*, ItemType);
	/* the canvas widget's own buttons, on no item */
	bool track_canvas_button_press_event (GdkEventButton*);
	bool track_canvas_button_release_event (GdkEventButton*);

	bool button_press_handler (SorrelCanvas::Item*, GdkEvent*, ItemType);
	bool button_release_handler (SorrelCanvas::Item*, GdkEvent*, ItemType);
	bool motion_handler (SorrelCanvas::Item*, GdkEvent*, bool from_autoscroll = false);
	bool enter_handler (SorrelCanvas::Item*, GdkEvent*, ItemType);
	bool leave_handler (SorrelCanvas::Item*, GdkEvent*, ItemType);
	/* selection by click, for presses and releases */
	void button_selection (SorrelCanvas::Item*, GdkEvent*, ItemType);
	/* aborts a drag; else clears the selection and ends range play */
	void escape ();
	void scrub (SORREL::samplepos_t, double x);
	/* the scroll wheel's lane height steps: the lane under the pointer
	 * at the first step keeps them until the wheel rests */
	void step_lane_height (GdkEventScroll*, bool smaller, bool& handled);

	void catch_vanishing_regionview (RegionView*);
	/* a lane being deleted is no longer under the pointer or pressed */
	void lane_going_away (TimeAxisView*);

	/* what the pointer is over */
	void set_entered_regionview (RegionView*);
	void set_entered_track (TimeAxisView*);
	RegionView* entered_regionview () const { return _entered_regionview; }
	TimeAxisView* entered_track () const { return _entered_track; }
	SorrelMarker* entered_marker () const { return _entered_marker; }
	void set_entered_marker (SorrelMarker* m) { _entered_marker = m; }
	/* the entered marker while the pointer is still over it: one that
	 * moved away under a pointer at rest (the session's end as a take
	 * grows) sent no leave, and is where the edit point is no more */
	SorrelMarker* marker_under_pointer () const;
	/* the pointer's y on the canvas at the last motion */
	double last_motion_y () const { return _last_motion_y; }
	TimeAxisView* stepping_lane () const { return _stepping_lane; }

	/* what a press was on, for the click selection and the drags; the
	 * clicked route lane follows the lane */
	void set_clicked_axisview (TimeAxisView*);
	void set_clicked_regionview (RegionView* rv) { _clicked_regionview = rv; }
	void set_clicked_control_point (ControlPoint* cp) { _clicked_control_point = cp; }
	void set_clicked_selection (uint32_t id) { _clicked_selection = id; }
	/* the lanes and their items go with the session */
	void forget_clicked ();
	TimeAxisView* clicked_axisview () const { return _clicked_axisview; }
	RouteTimeAxisView* clicked_routeview () const { return _clicked_routeview; }
	RegionView* clicked_regionview () const { return _clicked_regionview; }
	ControlPoint* clicked_control_point () const { return _clicked_control_point; }
	/* the id of the clicked time range */
	uint32_t clicked_selection () const { return _clicked_selection; }
	/* the release that opened the last context menu; null before one */
	GdkEvent const* context_click_event () const { return _context_click_event; }

private:
	bool button_press_handler_1 (SorrelCanvas::Item*, GdkEvent*, ItemType);
	bool button_press_handler_2 (SorrelCanvas::Item*, GdkEvent*, ItemType);
	void start_press_action (int action, SorrelCanvas::Item*, GdkEvent*, ItemType, bool& handled);
	/* an object-mode press on a MIDI track's automation lane that shows its
	 * regions: the last region before the pointer grows to it, or a region
	 * is drawn; false for any other lane */
	bool automation_lane_press (SorrelCanvas::Item*, GdkEvent*);
	void perform_release_click (SorrelCanvas::Item*, GdkEvent*, ItemType, bool were_dragging, bool& handled);
	bool click_select_regionview (bool press, Selection::Operation);
	void click_select_track (Selection::Operation);
	bool track_height_step_timeout ();

	TimeAxisView* _clicked_axisview = nullptr;
	RouteTimeAxisView* _clicked_routeview = nullptr;
	RegionView* _clicked_regionview = nullptr;
	uint32_t _clicked_selection = 0;
	ControlPoint* _clicked_control_point = nullptr;

	RegionView* _entered_regionview = nullptr;
	TimeAxisView* _entered_track = nullptr;
	SorrelMarker* _entered_marker = nullptr;
	/* a marker that goes is entered no more */
	Kiln::ScopedConnection _marker_deletion;
	double _last_motion_y = 0;
	bool _button_selection_changed = false;
	/* owned: a copy */
	GdkEvent* _context_click_event = nullptr;

	double _scrub_last_x = 0;
	int _scrub_direction = 0;
	int _scrub_turn_count = 0;
	int _scrub_turn_distance = 0;

	TimeAxisView* _stepping_lane = nullptr;
	int64_t _last_stepping_time = 0;
	sigc::connection _stepping_timeout;
};
