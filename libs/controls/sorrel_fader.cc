/*
 * Draws a bar filled in proportion to a Gtk::Adjustment and lets the user change it by drag, wheel
 * or double click. The adjustment holds the only copy of the value: the handlers write to it, and
 * its change signal queues the redraw, so changes from elsewhere show up too. Each user change
 * lies between StartGesture () and StopGesture (), with a drag holding one gesture and a modal
 * grab from press to release.
 */
#include "controls/sorrel_fader.h"

#include <algorithm>

namespace SorrelWidgets {

namespace {

void
source (Cairo::RefPtr<Cairo::Context> const& ctx, uint32_t c)
{
	ctx->set_source_rgba (((c >> 24) & 0xff) / 255.0, ((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0,
			      (c & 0xff) / 255.0);
}

} // namespace

// Keeps a reference to adj, which must outlive the fader. The value it has now becomes the one a
// double click returns to, until set_default_value () changes it.
SorrelFader::SorrelFader (Gtk::Adjustment& adj, int orientation, int span, int girth)
	: _adjustment (adj)
	, _orien (orientation)
	, _span (span)
	, _girth (girth)
	, _tweaks (0)
	, _default_value (adj.get_value ())
	, _fill (0x5a9bd9ff)
	, _bg (0x1e2025ff)
	, _dragging (false)
	, _grab_start (0)
	, _grab_value (0)
{
	add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK | Gdk::SCROLL_MASK);
	_adjustment.signal_value_changed ().connect (sigc::mem_fun (*this, &SorrelFader::adjustment_changed));
}

SorrelFader::~SorrelFader () {}

void
SorrelFader::on_size_request (Gtk::Requisition* req)
{
	req->width = _orien == VERT ? _girth : _span;
	req->height = _orien == VERT ? _span : _girth;
}

void
SorrelFader::set_default_value (double d)
{
	_default_value = d;
}

void
SorrelFader::set_text (std::string const& t)
{
	_text = t;
	queue_draw ();
}

// A value of 5 between -10 and 10 gives 15 / 20 = 0.75. An empty or reversed range gives 0 instead
// of a division by zero.
double
SorrelFader::fraction () const
{
	double const range = _adjustment.get_upper () - _adjustment.get_lower ();
	if (range <= 0) {
		return 0;
	}
	return std::max (0.0, std::min (1.0, (_adjustment.get_value () - _adjustment.get_lower ()) / range));
}

void
SorrelFader::adjustment_changed ()
{
	queue_draw ();
}

void
SorrelFader::render (Cairo::RefPtr<Cairo::Context> const& ctx, cairo_rectangle_t*)
{
	double const w = get_width ();
	double const h = get_height ();
	source (ctx, _bg);
	ctx->rectangle (0, 0, w, h);
	ctx->fill ();

	double const f = fraction ();
	source (ctx, _fill);
	if (_orien == VERT) {
		// y grows downwards, so the bar starts at h - h * f to rise from the bottom.
		ctx->rectangle (0, h - h * f, w, h * f);
	} else {
		ctx->rectangle (0, 0, w * f, h);
	}
	ctx->fill ();

	if (!_text.empty ()) {
		ctx->set_source_rgba (1, 1, 1, 1);
		ctx->move_to (3, h / 2 + 4);
		ctx->show_text (_text);
	}
}

bool
SorrelFader::on_button_press_event (GdkEventButton* ev)
{
	if (ev->button != 1) {
		return false;
	}
	if (ev->type == GDK_2BUTTON_PRESS) {
		/* the first press of the double click began a drag */
		if (_dragging) {
			_dragging = false;
			remove_modal_grab ();
			StopGesture ();
		}
		// The drag's gesture is closed above before this one opens, which keeps starts and stops
		// in pairs.
		StartGesture ();
		_adjustment.set_value (_default_value);
		StopGesture ();
		return true;
	}
	if (ev->type != GDK_BUTTON_PRESS || _dragging) {
		return true;
	}
	_dragging = true;
	_grab_start = _orien == VERT ? ev->y : ev->x;
	_grab_value = _adjustment.get_value ();
	add_modal_grab ();
	StartGesture ();
	return true;
}

bool
SorrelFader::on_motion_notify_event (GdkEventMotion* ev)
{
	if (!_dragging) {
		return false;
	}
	double const length = _orien == VERT ? get_height () : get_width ();
	if (length <= 0) {
		return true;
	}
	double delta = ((_orien == VERT ? ev->y : ev->x) - _grab_start) / length;
	if (_orien == VERT) {
		/* up is more */
		delta = -delta;
	}
	double const range = _adjustment.get_upper () - _adjustment.get_lower ();
	// Measured from the press and not from the last event, so a press alone moves nothing and
	// rounding doesn't add up. On a 200 pixel upright fader from 0 to 1, a drag from y 150 to 110
	// adds 0.2 to the value at the press.
	double const v =
		std::max (_adjustment.get_lower (), std::min (_adjustment.get_upper (), _grab_value + delta * range));
	_adjustment.set_value (v);
	return true;
}

bool
SorrelFader::on_button_release_event (GdkEventButton* ev)
{
	if (ev->button != 1 || !_dragging) {
		return false;
	}
	_dragging = false;
	remove_modal_grab ();
	StopGesture ();
	return true;
}

bool
SorrelFader::on_scroll_event (GdkEventScroll* ev)
{
	if ((_tweaks & NoVerticalScroll) && (ev->direction == GDK_SCROLL_UP || ev->direction == GDK_SCROLL_DOWN)) {
		// Left unhandled, so that a scrolling parent can use the wheel.
		return false;
	}
	double const step = _adjustment.get_step_increment ();
	double v = _adjustment.get_value ();
	switch (ev->direction) {
	case GDK_SCROLL_UP:
	case GDK_SCROLL_RIGHT:
		v += step;
		break;
	default:
		v -= step;
		break;
	}
	StartGesture ();
	_adjustment.set_value (std::max (_adjustment.get_lower (), std::min (_adjustment.get_upper (), v)));
	StopGesture ();
	return true;
}

} // namespace SorrelWidgets
