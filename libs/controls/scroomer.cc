/*
 * Works a vertical scroll bar whose slider can be moved and also stretched by its ends, which
 * changes the page size. The range runs upwards, so the adjustment's upper end is at y 0. A press
 * picks a component and records the place, value and page; each motion works from that record, not
 * from the previous motion, so rounding does not add up. _grab_comp is Total while nothing is
 * held. Changes go into the adjustment, whose signals cause the redraw.
 */
#include "controls/scroomer.h"

#include <algorithm>
#include <cmath>

namespace SorrelWidgets {

Scroomer::Scroomer (Gtk::Adjustment& a)
	: adj (a)
{
	add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK | Gdk::SCROLL_MASK);
	_adj_changed = adj.signal_changed ().connect (sigc::mem_fun (*this, &Scroomer::changed));
	_adj_value_changed = adj.signal_value_changed ().connect (sigc::mem_fun (*this, &Scroomer::changed));
}

Scroomer::~Scroomer ()
{
	_adj_changed.disconnect ();
	_adj_value_changed.disconnect ();
}

void
Scroomer::changed ()
{
	queue_draw ();
}

double
Scroomer::units_per_pixel () const
{
	const int h = get_height ();
	// 0 stands for a bar without height, and slider_edges checks for it before dividing.
	return h > 0 ? (adj.get_upper () - adj.get_lower ()) / h : 0;
}

void
Scroomer::slider_edges (double& top, double& bottom) const
{
	const double upp = units_per_pixel ();
	if (upp <= 0) {
		top = bottom = 0;
		return;
	}
	// A range of 0 to 100 on 200 pixels is 0.5 a pixel; value 20 with page 30 then gives top 100
	// and bottom 160.
	top = (adj.get_upper () - adj.get_value () - adj.get_page_size ()) / upp;
	bottom = (adj.get_upper () - adj.get_value ()) / upp;
}

// A slider of 60 pixels gets handles of 8, one of 12 gets handles of 4.
double
Scroomer::handle_size () const
{
	double top, bottom;
	slider_edges (top, bottom);
	/* the middle of a small slider stays a slider */
	return std::max (0.0, std::min (8.0, std::floor ((bottom - top) / 3)));
}

Scroomer::Component
Scroomer::point_in (double y) const
{
	double top, bottom;
	slider_edges (top, bottom);
	const double hs = handle_size ();
	if (y < top) {
		return TopBase;
	}
	if (y < top + hs) {
		return Handle1;
	}
	if (y < bottom - hs) {
		return Slider;
	}
	if (y < bottom) {
		return Handle2;
	}
	return BottomBase;
}

void
Scroomer::set_comp_rect (GdkRectangle& r, Component c) const
{
	double top, bottom;
	slider_edges (top, bottom);
	const int t = (int) std::floor (top), b = (int) std::floor (bottom), hs = (int) handle_size ();
	const int h = get_height ();
	int y0 = 0, y1 = 0;
	switch (c) {
	case TopBase:
		y0 = 0;
		y1 = t;
		break;
	case Handle1:
		y0 = t;
		y1 = t + hs;
		break;
	case Slider:
		y0 = t + hs;
		y1 = b - hs;
		break;
	case Handle2:
		y0 = b - hs;
		y1 = b;
		break;
	case BottomBase:
		y0 = b;
		y1 = h;
		break;
	default:
		// A component not listed leaves r untouched; the others set just y and height.
		return;
	}
	r.y = y0;
	r.height = std::max (0, y1 - y0);
}

bool
Scroomer::on_button_press_event (GdkEventButton* ev)
{
	if (ev->button != 1) {
		return false;
	}
	if (ev->type == GDK_2BUTTON_PRESS) {
		// The plain press that precedes this event took a grab, which is given back before the
		// signal goes out.
		_grab_comp = Total;
		remove_modal_grab ();
		DoubleClicked (); /* EMIT SIGNAL */
		return true;
	}
	if (ev->type != GDK_BUTTON_PRESS) {
		return true;
	}
	_grab_comp = point_in (ev->y);
	_grab_y = ev->y;
	_grab_value = adj.get_value ();
	_grab_page = adj.get_page_size ();
	if (_grab_comp == TopBase || _grab_comp == BottomBase) {
		/* a click beside the slider centres it there */
		const double at = adj.get_upper () - ev->y * units_per_pixel ();
		// With range 0 to 100 on 200 pixels and page 30, a click at y 40 means 80, so the value
		// becomes 65. The press then goes on as a slider drag from there.
		const double v = std::max (adj.get_lower (),
					   std::min (adj.get_upper () - _grab_page, std::round (at - _grab_page / 2)));
		adj.set_value (v);
		_grab_comp = Slider;
		_grab_value = v;
	}
	add_modal_grab ();
	return true;
}

bool
Scroomer::on_button_release_event (GdkEventButton* ev)
{
	if (ev->button != 1 || _grab_comp == Total) {
		return false;
	}
	_grab_comp = Total;
	remove_modal_grab ();
	return true;
}

bool
Scroomer::on_motion_notify_event (GdkEventMotion* ev)
{
	if (_grab_comp == Total) {
		return false;
	}
	/* whole units: the owner's ranges are counted in them */
	const double delta = std::round ((_grab_y - ev->y) * units_per_pixel ());
	const double lower = adj.get_lower (), upper = adj.get_upper ();
	double value = _grab_value, page = _grab_page;
	switch (_grab_comp) {
	case Slider:
		value = std::max (lower, std::min (upper - page, _grab_value + delta));
		break;
	case Handle1: {
		/* the top edge moves, the bottom stays */
		const double top =
			std::max (_grab_value + _min_page_size, std::min (upper, _grab_value + _grab_page + delta));
		// From value 20 and page 30, a move up of 10 units gives page 40 with the value still 20.
		page = top - _grab_value;
		break;
	}
	case Handle2: {
		const double top = _grab_value + _grab_page;
		// From the same start, moving the lower edge down 5 units gives value 15 and page 35, so
		// the top stays at 50.
		value = std::max (lower, std::min (top - _min_page_size, _grab_value + delta));
		page = top - value;
		break;
	}
	default:
		return true;
	}
	if (page != adj.get_page_size ()) {
		adj.set_page_size (page);
		adj.set_value (value);
		/* the owner follows the value: a new page alone must tell it too */
		adj.value_changed ();
	} else if (value != adj.get_value ()) {
		adj.set_value (value);
	}
	return true;
}

bool
Scroomer::on_scroll_event (GdkEventScroll* ev)
{
	double step = adj.get_step_increment ();
	if (ev->direction == GDK_SCROLL_UP) {
		step = -step;
	} else if (ev->direction != GDK_SCROLL_DOWN) {
		return false;
	}
	/* up on the bar is up in the range */
	const double v = std::max (adj.get_lower (),
				   std::min (adj.get_upper () - adj.get_page_size (), adj.get_value () - step));
	adj.set_value (v);
	return true;
}

void
Scroomer::on_size_allocate (Gtk::Allocation& a)
{
	Gtk::DrawingArea::on_size_allocate (a);
	queue_draw ();
}

} // namespace SorrelWidgets
