/*
 * Scrolls the editor's view step by step while the pointer lies outside a boundary rectangle held
 * in toplevel window coordinates. maybe_start derives that rectangle and checks the pointer
 * against it, start takes one step and arms a repeating timeout, and step moves the view and then
 * hands the pointer dispatch a synthetic motion event. The step count ties these together: it
 * speeds up horizontal scrolling, paces vertical scrolling, and goes back to zero in stop.
 */
#include "editor/autoscroll.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <gtkmm/viewport.h>
#include <gtkmm/window.h>

#include "sorrel/session.h"
#include "tableau/canvas.h"
#include "tableau/scroll_group.h"

#include "config/ui_configuration.h"
#include "editor/editor.h"
#include "editor/pointer_dispatch.h"
#include "editor/track_canvas.h"
#include "editor/visual_change_queue.h"

using namespace SORREL;
using SorrelCanvas::Rect;

namespace {

/* the editor's toplevel window, when its contents are in one */
Gtk::Window*
toplevel_of (Gtk::Widget& w)
{
	Gtk::Widget* top = w.get_toplevel ();
	if (!top || !top->is_toplevel ()) {
		return 0;
	}
	return dynamic_cast<Gtk::Window*> (top);
}

} // namespace

Autoscroll::Autoscroll (Editor* e)
	: EditorComponent (e)
{
}

void
Autoscroll::maybe_start (bool allow_horiz, bool allow_vert, bool from_headers)
{
	Gtk::Window* toplevel = toplevel_of (_editor->contents ());
	if (!toplevel) {
		return;
	}
	// A scroll already under way is left alone, so repeated calls during a drag do not reset its
	// count and speed.
	if (!UIConfiguration::instance ().get_autoscroll_editor () || active ()) {
		return;
	}

	Gtk::Allocation alloc;
	Gtk::Widget* translated_from;
	if (from_headers) {
		alloc = _editor->_controls_layout.get_allocation ();
		translated_from = _editor->_controls_layout.get_parent ();
	} else {
		SorrelCanvas::GtkCanvasViewport* const viewport = _editor->get_track_canvas ();
		alloc = viewport->get_allocation ();
		/* the time bars and rulers above the lanes are no lane area */
		int const top = (int) _editor->get_hvscroll_group ()->position ().y;
		// Height and y change together, so the first pair moves only the top edge, while the
		// second pulls in both edges by 10 pixels. With y 0, height 600 and top 100, the area
		// becomes y 110 to 590.
		alloc.set_height (alloc.get_height () - top);
		alloc.set_y (alloc.get_y () + top);
		alloc.set_height (alloc.get_height () - 20);
		alloc.set_y (alloc.get_y () + 10);
		if (alloc.get_width () > 20) {
			alloc.set_width (alloc.get_width () - 20);
			alloc.set_x (alloc.get_x () + 10);
		}
		translated_from = viewport->get_parent ();
	}

	int tx = alloc.get_x (), ty = alloc.get_y ();
	if (translated_from) {
		translated_from->translate_coordinates (*toplevel, alloc.get_x (), alloc.get_y (), tx, ty);
	}
	Rect const boundary (tx, ty, tx + alloc.get_width (), ty + alloc.get_height ());

	int x, y;
	toplevel->get_pointer (x, y);

	// Left and up count only when there is something left to scroll to: at sample 0 or at the top
	// of the lanes they start nothing.
	if ((allow_horiz && ((x < boundary.x0 && _editor->leftmost_sample () > 0) || x >= boundary.x1)) ||
	    (allow_vert &&
	     ((y < boundary.y0 && _editor->vertical_adjustment ().get_value () > 0) || y >= boundary.y1))) {
		start (allow_horiz, allow_vert, boundary);
	}
}

bool
Autoscroll::active () const
{
	// Also turns false when step returns false, since Glib then removes the timeout.
	return _connection.connected ();
}

void
Autoscroll::start (bool allow_horiz, bool allow_vert, Rect const& boundary)
{
	if (!_editor->session ()) {
		return;
	}
	// Ends any earlier timeout and zeroes the count, so two timers never run side by side and the
	// speed starts from its lowest.
	stop ();
	_horizontal_allowed = allow_horiz;
	_vertical_allowed = allow_vert;
	_boundary = boundary;
	/* the first step at once, not a period later */
	step ();
	_connection = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &Autoscroll::step), 30);
}

void
Autoscroll::stop ()
{
	_connection.disconnect ();
	_count = 0;
}

bool
Autoscroll::step ()
{
	Gtk::Window* toplevel = toplevel_of (_editor->contents ());
	if (!toplevel) {
		return false;
	}
	int x, y;
	Gdk::ModifierType mask;
	// The button and modifier state is read along with the position, because the synthetic event
	// below has to carry it.
	toplevel->get_window ()->get_pointer (x, y, mask);

	VisualChange vc;
	bool keep_going = false;
	bool scrolled_lane = false;
	Rect const& b = _boundary;

	if (_horizontal_allowed) {
		samplepos_t const leftmost = _editor->leftmost_sample ();
		samplepos_t new_origin = leftmost;
		bool outside = false;
		int distance = 0;
		if (x > b.x1) {
			// Overshoot plus a part that grows by two every second step, so the scroll speeds up
			// the longer it lasts. At 7 pixels past the edge and count 5 this is 7 + 4 + 10 = 21
			// pixels.
			distance = (int) (x - b.x1) + (int) ((_count & ~1u) + 10);
			outside = true;
		} else if (x < b.x0) {
			distance = (int) (b.x0 - x) + (int) ((_count & ~1u) + 10);
			outside = true;
		}
		if (outside) {
			samplecnt_t const samples =
				(samplecnt_t) ((float) _editor->pixel_to_sample (distance) *
					       UIConfiguration::instance ().get_draggable_playhead_speed ());
			if (x > b.x1) {
				// The room left is compared before adding, so the sum cannot pass max_samplepos;
				// the left side stops at 0 in the same way.
				new_origin = samples > max_samplepos - leftmost ? max_samplepos : leftmost + samples;
			} else {
				new_origin = samples > leftmost ? 0 : leftmost - samples;
			}
			keep_going = true;
			if (new_origin != leftmost) {
				vc.add (VisualChange::TimeOrigin);
				vc.time_origin = new_origin;
			}
		}
	}

	if (_vertical_allowed) {
		// Lanes move one at a time on every tenth step, roughly each 300 ms, and not on the first
		// step.
		bool const step = _count != 0 && _count % 10 == 0;
		if (y < b.y0) {
			keep_going = true;
			if (step) {
				_editor->scroll_up_one_track (false);
				scrolled_lane = true;
			}
		} else if (y > b.y1) {
			keep_going = true;
			if (step) {
				_editor->scroll_down_one_track (false);
				scrolled_lane = true;
			}
		}
	}

	double wx, wy;
	if (vc.pending & VisualChange::TimeOrigin) {
		_editor->visual_changer (vc);
	}
	if ((vc.pending & VisualChange::TimeOrigin) || scrolled_lane) {
		int cx, cy;
		toplevel->translate_coordinates (*_editor->canvas ().gtk_canvas (), x, y, cx, cy);
		wx = cx;
		wy = cy;
	} else if (!keep_going) {
		// Pointer back inside and nothing moved: the count is reset too, so the next start is slow
		// again.
		stop ();
		return false;
	} else {
		/* nothing moved: the drag still follows the pointer, kept within reach */
		double const lo = _horizontal_allowed ? 0 : b.x0;
		// When horizontal scrolling is allowed the lower limit is the window's left edge, not the
		// boundary's, so the drag can be led left of the lane area.
		double const px = std::max (lo, std::min ((double) x, b.x1));
		double const py = std::max (b.y0, std::min ((double) y, b.y1));
		int cx, cy;
		toplevel->translate_coordinates (*_editor->canvas ().gtk_canvas (), (int) px, (int) py, cx, cy);
		wx = cx;
		wy = cy;
	}

	/* as items are given events: in canvas coordinates */
	SorrelCanvas::Duple const c = _editor->canvas ().gtk_canvas ()->window_to_canvas (SorrelCanvas::Duple (wx, wy));
	GdkEvent ev;
	memset (&ev, 0, sizeof (ev));
	ev.type = GDK_MOTION_NOTIFY;
	ev.motion.x = c.x;
	ev.motion.y = c.y;
	ev.motion.state = (guint) mask;
	_editor->pointer ().motion_handler (0, &ev, true);
	++_count;
	return true;
}
