/* The track canvas: its groups, its window's own events and the drops it
 * takes. GUI thread only. */
#include "editor/track_canvas.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <gtkmm/action.h>

#include "guikit/action_manager.h"
#include "sorrel/audioengine.h"
#include "sorrel/playlist.h"
#include "sorrel/region_factory.h"
#include "sorrel/session.h"
#include "sorrel/session_undo.h"
#include "tableau/canvas.h"
#include "tableau/rectangle.h"
#include "tableau/scroll_group.h"

#include "config/actions.h"
#include "config/ui_configuration.h"
#include "editor/canvas_cursor.h"
#include "editor/drags/editor_drag.h"
#include "editor/editor.h"
#include "editor/editor_cursor.h"
#include "editor/editor_grid.h"
#include "editor/editor_regions.h"
#include "editor/editor_summary.h"
#include "editor/lane_heights.h"
#include "editor/marker_display.h"
#include "editor/ops/import.h"
#include "editor/ops/rulers.h"
#include "editor/pointer_dispatch.h"
#include "editor/region_actions.h"
#include "lanes/route_time_axis.h"
#include "lanes/verbose_cursor.h"
#include "transport/main_clock.h"

using namespace SorrelCanvas;
using namespace Editing;
using SORREL::samplepos_t;

// The order of construction counts: each group is built on a parent made before it, so the three
// scroll groups come ahead of the containers, rectangles and verbose cursor that hang from them.
// The raw pointers kept here are not deleted by this class.
TrackCanvas::TrackCanvas (Editor* e, Gtk::Adjustment& horizontal, Gtk::Adjustment& vertical)
	: EditorComponent (e)
	, _horizontal_adjustment (horizontal)
{
	_viewport.reset (new GtkCanvasViewport (horizontal, vertical));
	_canvas = _viewport->canvas ();
	_canvas->set_background_color (UIConfiguration::instance ().color ("arrange base"));

	_no_scroll_group = new Container (_canvas->root ());
	_hscroll_group = new ScrollGroup (_canvas->root (), ScrollGroup::ScrollsHorizontally);
	_hscroll_group->set_name ("canvas h scroll");
	_canvas->add_scroller (*_hscroll_group);
	// The OR of two enumerators is a plain int, hence the cast back to ScrollSensitivity.
	_hvscroll_group =
		new ScrollGroup (_canvas->root (), ScrollGroup::ScrollSensitivity (ScrollGroup::ScrollsHorizontally |
										   ScrollGroup::ScrollsVertically));
	_hvscroll_group->set_name ("canvas hv scroll");
	_canvas->add_scroller (*_hvscroll_group);
	// Scrolls as the horizontal group does, but is a group of its own, so that ignoring events
	// applies to the cursors alone and not to what else hangs there.
	_cursor_scroll_group = new ScrollGroup (_canvas->root (), ScrollGroup::ScrollsHorizontally);
	_cursor_scroll_group->set_name ("canvas cursor scroll");
	/* the lines in it take the pointer, not the box around them, which
	 * spans every lane */
	_cursor_scroll_group->set_ignore_events (true);
	_canvas->add_scroller (*_cursor_scroll_group);

	/* times and lengths read as the primary clock shows them */
	Editor* const ed = _editor;
	// The lambdas hold the editor and ask it for its session at each call, so the text follows a
	// session loaded or closed after the canvas was built.
	_verbose_cursor.reset (new VerboseCursor (
		_no_scroll_group, [ed] (samplepos_t t) { return MainClock::primary_time_text (ed->session (), t); },
		[ed] (samplepos_t start, samplepos_t end) {
			return MainClock::primary_duration_text (ed->session (), start, end);
		}));

	_global_rect_group = new Container (_hvscroll_group);
	_global_rect_group->set_name ("global rect group");
	// No width yet, but the full canvas height: whoever shows the loop or punch range has just the
	// two x values to set.
	_loop_rect = new Rectangle (_global_rect_group, Rect (0, 0, 0, COORD_MAX));
	_loop_rect->set_name ("loop rect");
	_loop_rect->hide ();
	_punch_rect = new Rectangle (_global_rect_group, Rect (0, 0, 0, COORD_MAX));
	_punch_rect->set_name ("punch rect");
	_punch_rect->hide ();

	_time_line_group = new Container (_hscroll_group);
	_time_line_group->set_name ("time line group");
	_trackview_group = new Container (_hvscroll_group);
	_trackview_group->set_name ("Canvas TrackViews");
	_rubberband_rect = new Rectangle (_hvscroll_group, Rect (0, 0, 0, 0));
	_rubberband_rect->hide ();
	_drag_motion_group = new Container (_hvscroll_group);
	_drag_motion_group->set_name ("Canvas Drag Motion");
}

TrackCanvas::~TrackCanvas () = default;

// Neither filled nor outlined, so nothing is drawn, yet the item is there to take events. It is
// made with no height, which viewport_size_allocated gives it. That method uses _drop_zone
// unchecked, so this must run before the viewport's first size arrives.
void
TrackCanvas::add_drop_zone ()
{
	_drop_zone = new Rectangle (_hvscroll_group, Rect (0.0, 0.0, COORD_MAX, 0.0));
	_drop_zone->set_fill (false);
	_drop_zone->set_outline (false);
	_drop_zone->set_name ("drop zone");
}

void
TrackCanvas::connect_events ()
{
	/* before the items: the snapped cursor follows over the drop zone too,
	 * which takes the motion */
	_canvas->signal_motion_notify_event ().connect (sigc::mem_fun (*this, &TrackCanvas::motion_notify_event),
							false);
	// The last argument puts these three after the default handlers. An event signal stops at the
	// first handler that returns true, so they see just what was not taken before them.
	_canvas->signal_drag_motion ().connect (sigc::mem_fun (*this, &TrackCanvas::drag_motion), true);
	_canvas->signal_key_press_event ().connect (sigc::mem_fun (*this, &TrackCanvas::key_press), true);
	_canvas->signal_key_release_event ().connect (sigc::mem_fun (*this, &TrackCanvas::key_release), true);
	_canvas->set_name ("EditorMainCanvas");
	_canvas->add_events (Gdk::POINTER_MOTION_HINT_MASK | Gdk::KEY_PRESS_MASK | Gdk::KEY_RELEASE_MASK |
			     Gdk::SCROLL_MASK);
	_canvas->signal_leave_notify_event ().connect (sigc::mem_fun (*this, &TrackCanvas::left), false);
	_canvas->signal_enter_notify_event ().connect (sigc::mem_fun (*this, &TrackCanvas::entered), false);
	// A GTK widget that cannot take the focus gets no key events, whatever its event mask.
	_canvas->set_flags (Gtk::CAN_FOCUS);
	_canvas->add_events (Gdk::STRUCTURE_MASK);
	_canvas->signal_map_event ().connect (sigc::mem_fun (*this, &TrackCanvas::map_handler));

	std::vector<Gtk::TargetEntry> targets;
	for (char const* t : { "regions", "sources", "text/uri-list", "text/plain", "application/x-rootwin-drop" }) {
		targets.push_back (Gtk::TargetEntry (t));
	}
	// With DEST_DEFAULT_ALL GTK asks for the data itself when something is dropped, so there is no
	// drop handler here, only the one for the data received.
	_canvas->drag_dest_set (targets, Gtk::DEST_DEFAULT_ALL, Gdk::ACTION_COPY);
	_canvas->signal_drag_data_received ().connect (sigc::mem_fun (*this, &TrackCanvas::drag_data_received));

	_viewport->signal_size_allocate ().connect (sigc::mem_fun (*this, &TrackCanvas::viewport_allocate));
}

// Keeps the allocation, so that viewport_size_allocated can also be called by itself to lay out
// again at the last known size.
void
TrackCanvas::viewport_allocate (Gtk::Allocation alloc)
{
	_viewport_allocation = alloc;
	viewport_size_allocated ();
}

void
TrackCanvas::viewport_size_allocated ()
{
	// Both start at 0, so the first real allocation counts as a change of height and of width and
	// runs both branches below.
	double const old_height = _visible_height;
	double const old_width = _visible_width;
	_visible_width = _viewport_allocation.get_width ();
	_visible_height = _viewport_allocation.get_height ();

	// The rectangle is read back and only its foot changed, which keeps its top and its width
	// where they are.
	Rect r = _drop_zone->get ();
	r.y1 = r.y0 + _visible_height - 20;
	_drop_zone->set (r);

	if (old_height != _visible_height) {
		/* the markers' lines reach down to the new foot */
		_editor->markers ().canvas_height_set (_visible_height);
		EditorContext& ctx = *_editor;
		ctx.reset_controls_layout_height (_editor->full_canvas_height ());
		// The count does not change; it is set again for what the setter does with it at the new
		// height.
		_editor->lane_heights ().set_visible_track_count (_editor->lane_heights ().visible_track_count ());
	}
	_horizontal_adjustment.set_page_size (_visible_width);
	/* the playhead keeps its place at the new width */
	if (EditorCursor* playhead = _editor->playhead_cursor ()) {
		playhead->set_position (playhead->current_sample ());
	}
	if (EditorSummary* summary = _editor->summary ()) {
		summary->set_overlays_dirty ();
	}
	if (old_width != _visible_width) {
		/* the bars:beats marks and the grid are counted over the page: a
		 * wider one (a maximised window) has more of them */
		samplepos_t const left = _editor->leftmost_sample ();
		compute_bbt_ruler_scale (*_editor, left, left + _editor->current_page_samples ());
	}
	// Outside the tests above: these two run at every allocation, even one of the same size.
	update_fixed_rulers (*_editor);
	_editor->grid ().redisplay_grid (false);
}

bool
TrackCanvas::motion_notify_event (GdkEventMotion* ev)
{
	if (_editor->session () && ev) {
		// The event's x is in the window, so the scroll position is added: x 100 with the canvas
		// scrolled by 400 is pixel 500 of the timeline. Returning false lets the event go on to
		// the canvas and its items.
		_editor->set_snapped_cursor_position (
			_editor->pixel_to_sample (ev->x + _editor->horizontal_position ()));
	}
	return false;
}

bool
TrackCanvas::key_press (GdkEventKey*)
{
	/* the window's key handling takes them */
	return false;
}

bool
TrackCanvas::key_release (GdkEventKey*)
{
	return false;
}

bool
TrackCanvas::map_handler (GdkEventAny*)
{
	// A GDK cursor is set on a window, so the one on top is shown again once the canvas's window
	// is mapped.
	_editor->canvas_cursor ().show_top ();
	return false;
}

// Answers whether the pointer is over a place that can take the drag, and with which action.
// Returning false tells GTK that it is not.
bool
TrackCanvas::drag_motion (Glib::RefPtr<Gdk::DragContext> const& context, int x, int y, guint time)
{
	Glib::ustring const target = _canvas->drag_dest_find_target (context);
	if (target.empty () || target == "NONE") {
		return false;
	}
	/* busses and automation lanes take nothing */
	GdkEvent ev;
	// window_event_sample takes an event, so a motion with button 1 held is made up from the
	// drag's position. GdkEvent is a plain C union: without the memset the fields not set here
	// would hold garbage.
	memset (&ev, 0, sizeof (ev));
	ev.type = GDK_MOTION_NOTIFY;
	ev.motion.x = x;
	ev.motion.y = y;
	ev.motion.state = GDK_BUTTON1_MASK;
	double cy = 0;
	_editor->window_event_sample (&ev, 0, &cy);
	// Only a lane under the pointer can refuse. Where there is none the drag is let through,
	// though drop_region will still turn down a region there, as it needs a playlist.
	if (TimeAxisView* tv = _editor->trackview_by_y_position (cy, false).first) {
		// The cast gives null for a lane that is no route, such as an automation lane; is_track
		// then sorts out the busses.
		RouteTimeAxisView* r = dynamic_cast<RouteTimeAxisView*> (tv);
		if (!r || !r->is_track ()) {
			context->drag_status (Gdk::DragAction (0), time);
			return false;
		}
	}
	/* files are copied in, or linked where the source may go elsewhere */
	Gdk::DragAction a = Gdk::ACTION_LINK;
	// The mask drops other action bits, so the comparison below means that copying is all the
	// source offers. A source offering copy and link gets a link, unless the preference asks for
	// copies.
	Gdk::DragAction const offered =
		context->get_actions () & (Gdk::ACTION_COPY | Gdk::ACTION_MOVE | Gdk::ACTION_LINK);
	if (UIConfiguration::instance ().get_only_copy_imported_files () || offered == Gdk::ACTION_COPY) {
		a = Gdk::ACTION_COPY;
	}
	context->drag_status (a, time);
	return true;
}

void
TrackCanvas::drag_data_received (Glib::RefPtr<Gdk::DragContext> const& context, int x, int y,
				 Gtk::SelectionData const& data, guint, guint time)
{
	if (!SORREL::AudioEngine::instance () || !SORREL::AudioEngine::instance ()->running ()) {
		return;
	}
	/* regions from the side lists; files and text through the import */
	if (data.get_target () == "regions") {
		boost::shared_ptr<SORREL::Region> r = EditorRegions::get_dragged_region ();
		// The && keeps drop_region from being called without a region. The first argument tells
		// the source whether the drop worked; the second, false, that it must not delete its data.
		context->drag_finish (r && drop_region (r, x, y), false, time);
		return;
	}
	if (data.get_target () == "sources") {
		// Nothing is done with a dropped source: the drag is finished as failed.
		context->drag_finish (false, false, time);
		return;
	}
	drop_paths (*_editor, context, x, y, data, time);
}

bool
TrackCanvas::drop_region (boost::shared_ptr<SORREL::Region> region, int x, int y)
{
	SORREL::Session* const session = _editor->session ();
	if (!session || !region) {
		return false;
	}
	// The drop comes in window coordinates, while lanes and times are looked up in canvas ones,
	// which include the scroll.
	Duple const d = _canvas->window_to_canvas (Duple (x, y));
	std::pair<TimeAxisView*, double> const under = _editor->trackview_by_y_position (d.y, false);
	RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (under.first);
	// Stays null over a bus, an automation lane or no lane at all, and the drop is then refused
	// before anything is created.
	boost::shared_ptr<SORREL::Playlist> pl =
		rtv && rtv->is_track () ? rtv->playlist () : boost::shared_ptr<SORREL::Playlist> ();
	if (!pl) {
		return false;
	}
	/* the insert drag places it, starting and ending at the drop point so
	 * that the snap and its modifiers apply as to any drag */
	GdkEvent ev;
	memset (&ev, 0, sizeof (ev));
	// One made-up release of button 1 serves both to start the drag and to end it.
	ev.type = GDK_BUTTON_RELEASE;
	ev.button.x = d.x;
	ev.button.y = d.y;
	ev.button.button = 1;
	ev.button.time = GDK_CURRENT_TIME;
	if (Glib::RefPtr<Gdk::Window> w = _canvas->get_window ()) {
		int px, py;
		Gdk::ModifierType state;
		w->get_pointer (px, py, state);
		// A drop brings no modifier state, so it is read from the pointer. The button bits are
		// cleared and the keys kept: Shift with button 1 leaves Shift.
		ev.button.state = state & ~(GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK);
	}
	// A drop left of the timeline's start lands on it: x of -12 becomes 0.0 before the conversion,
	// and the sample found is held at 0 or more.
	samplepos_t const at = std::max (samplepos_t (0), _editor->pixel_to_sample (std::max (0.0, d.x)));
	RegionInsertDrag* drag = new RegionInsertDrag (_editor, SORREL::RegionFactory::create (region, true), rtv, at);
	// Tested before the drag manager is given the drag, while it is still this method's to delete.
	if (!drag->primary ()) {
		/* a lane of the other data type */
		delete drag;
		return false;
	}
	// end_grab gives no result, so success is read from the undo history: a depth going from 3 to
	// 4 means the region went in, an unchanged one that the drag did nothing.
	uint32_t const depth = session->undo ().undo_depth ();
	DragManager* const drags = _editor->drags ();
	drags->set (drag, &ev);
	drags->end_grab (&ev);
	return session->undo ().undo_depth () != depth;
}

void
TrackCanvas::show_verbose_text (std::string const& text, double xoffset, double yoffset)
{
	if (_verbose_cursor) {
		_verbose_cursor->set (text);
		_verbose_cursor->show ();
		_verbose_cursor->set_offset (Duple (xoffset, yoffset));
	}
}

void
TrackCanvas::hide_verbose_text ()
{
	if (_verbose_cursor) {
		_verbose_cursor->hide ();
	}
}

double
TrackCanvas::clamp_verbose_cursor_x (double x) const
{
	// In a canvas 1000 wide the right limit is 800: 900 becomes 800, 300 stays, and -5 becomes 0.
	return x < 0 ? 0 : std::min (x, _visible_width - 200);
}

double
TrackCanvas::clamp_verbose_cursor_y (double y) const
{
	y = std::max (0.0, y);
	// The same for the height: in 600, a y of 580 becomes 550.
	return std::min (y, _visible_height - 50);
}

bool
TrackCanvas::entered (GdkEventCrossing*)
{
	bool const was = _within;
	// Set before region_actions is called, so that anything there asking pointer_within gets the
	// new answer. The region actions are worked out again only when the pointer was outside
	// before.
	_within = true;
	reset_action_sensitivity (true);
	if (!was) {
		_editor->region_actions ().sensitize_the_right_actions (true);
	}
	return false;
}

bool
TrackCanvas::left (GdkEventCrossing*)
{
	bool const was = _within;
	PublicEditor::DropDownKeys ();
	_within = false;
	/* nothing is under the pointer once it has gone */
	_editor->pointer ().set_entered_track (0);
	_editor->pointer ().set_entered_regionview (0);
	// With any other edit point the snapped cursor is left as it is when the pointer goes.
	if (_editor->edit_point () == EditAtMouse) {
		_editor->snapped_cursor ()->hide ();
	}
	reset_action_sensitivity (false);
	if (was) {
		_editor->region_actions ().sensitize_the_right_actions (true);
	}
	return false;
}

void
TrackCanvas::reset_action_sensitivity (bool over_canvas)
{
	// The edit point is read at the call and not remembered, so changing it calls for another run,
	// with pointer_within as the argument.
	bool const yn = _editor->edit_point () != EditAtMouse || over_canvas;
	for (Glib::RefPtr<Gtk::Action> const& a : ActionManager::mouse_edit_point_requires_canvas_actions) {
		a->set_sensitive (yn);
	}
}
