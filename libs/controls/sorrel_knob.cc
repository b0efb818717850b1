/*
 * Draws a rotary control for a controllable and changes it by drag, wheel or double click.
 * _position is a copy of the controllable's interface value, held between 0 and 1. User changes go
 * through set_position (), which writes the value and then reads it back by controllable_changed
 * (); changes from elsewhere reach the same method through the Changed signal. As in a fader, a
 * drag is one gesture under a modal grab.
 */
#include "controls/sorrel_knob.h"

#include <algorithm>
#include <cmath>

#include "guikit/gtk_ui.h"

namespace SorrelWidgets {

SorrelKnob::SorrelKnob ()
	: _position (0)
	, _dragging (false)
	, _grab_y (0)
	, _grab_position (0)
{
	add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK | Gdk::SCROLL_MASK);
}

SorrelKnob::~SorrelKnob () {}

void
SorrelKnob::set_controllable (boost::shared_ptr<Kiln::Controllable> c)
{
	_changed_connection.disconnect ();
	_controllable = c;
	_binding_proxy.set_controllable (c);
	if (c) {
		c->Changed.connect (
			_changed_connection, invalidator (*this),
			[this] (bool, Kiln::Controllable::GroupControlDisposition) { controllable_changed (); },
			Guikit::UI::instance ());
	}
	// Changed tells of later changes only, so the present value is read here; with a null
	// controllable this puts the knob at 0.
	controllable_changed ();
}

void
SorrelKnob::set_tooltip_prefix (std::string const& p)
{
	_prefix = p;
	update_tooltip ();
}

void
SorrelKnob::controllable_changed ()
{
	_position = _controllable ? std::max (0.f, std::min (1.f, _controllable->get_interface (true))) : 0.f;
	update_tooltip ();
	queue_draw ();
}

void
SorrelKnob::update_tooltip ()
{
	if (!_controllable) {
		set_tooltip_text (_prefix);
		return;
	}
	std::string v = _controllable->get_user_string ();
	// A controllable without a text of its own is shown as a number with two decimals.
	if (v.empty ()) {
		char buf[32];
		snprintf (buf, sizeof buf, "%.2f", _controllable->get_value ());
		v = buf;
	}
	set_tooltip_text (_prefix + v);
}

void
SorrelKnob::set_position (float p)
{
	p = std::max (0.f, std::min (1.f, p));
	if (_controllable) {
		_controllable->set_interface (p, true);
	}
	// Reading back shows what the controllable made of p, which may differ from it, without
	// waiting for the signal.
	controllable_changed ();
}

void
SorrelKnob::render (Cairo::RefPtr<Cairo::Context> const& ctx, cairo_rectangle_t*)
{
	double const w = get_width ();
	double const h = get_height ();
	// The 1.5 pixel margin leaves room for the outer half of the 2 pixel line.
	double const r = std::max (1.0, std::min (w, h) / 2.0 - 1.5);
	double const cx = w / 2.0, cy = h / 2.0;
	/* the travel: from 7 to 5 o'clock, clockwise */
	double const start = M_PI * 0.75;
	double const travel = M_PI * 1.5;
	// Angles run clockwise from 3 o'clock, so position 0.5 gives 0.75 pi + 0.75 pi = 1.5 pi,
	// straight up.
	double const a = start + travel * _position;

	ctx->set_line_width (2.0);
	ctx->set_source_rgba (0.12, 0.13, 0.15, 1.0);
	ctx->arc (cx, cy, r, 0, 2 * M_PI);
	ctx->fill ();
	ctx->set_source_rgba (0.35, 0.37, 0.40, 1.0);
	ctx->arc (cx, cy, r, start, start + travel);
	ctx->stroke ();
	if (_controllable) {
		ctx->set_source_rgba (0.35, 0.61, 0.85, 1.0);
		ctx->arc (cx, cy, r, start, a);
		ctx->stroke ();
	}
	ctx->set_source_rgba (0.9, 0.9, 0.9, 1.0);
	ctx->move_to (cx, cy);
	ctx->line_to (cx + r * cos (a), cy + r * sin (a));
	ctx->stroke ();
}

bool
SorrelKnob::on_button_press_event (GdkEventButton* ev)
{
	if (_binding_proxy.button_press_handler (ev)) {
		return true;
	}
	if (ev->button != 1 || !_controllable) {
		return false;
	}
	if (ev->type == GDK_2BUTTON_PRESS) {
		if (_dragging) {
			// Ends the running drag first, so that its grab and gesture don't stay open behind the
			// reset.
			_dragging = false;
			remove_modal_grab ();
			StopGesture ();
		}
		StartGesture ();
		set_position ((float) _controllable->internal_to_interface (_controllable->normal (), true));
		StopGesture ();
		return true;
	}
	if (ev->type != GDK_BUTTON_PRESS || _dragging) {
		return true;
	}
	_dragging = true;
	_grab_y = ev->y;
	_grab_position = _position;
	add_modal_grab ();
	StartGesture ();
	return true;
}

bool
SorrelKnob::on_motion_notify_event (GdkEventMotion* ev)
{
	if (!_dragging) {
		return false;
	}
	// 200 pixels make the full travel, whatever the knob's size: 50 pixels up from 0.3 gives 0.55.
	// It counts from the position at the press, so errors don't add up.
	set_position (_grab_position + (float) ((_grab_y - ev->y) / 200.0));
	return true;
}

bool
SorrelKnob::on_button_release_event (GdkEventButton* ev)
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
SorrelKnob::on_scroll_event (GdkEventScroll* ev)
{
	if (!_controllable) {
		return false;
	}
	float step = 0;
	if (ev->direction == GDK_SCROLL_UP || ev->direction == GDK_SCROLL_RIGHT) {
		// Twenty steps cover the full travel, and set_position () stops at either end.
		step = 0.05f;
	} else if (ev->direction == GDK_SCROLL_DOWN || ev->direction == GDK_SCROLL_LEFT) {
		step = -0.05f;
	} else {
		return false;
	}
	StartGesture ();
	set_position (_position + step);
	StopGesture ();
	return true;
}

} // namespace SorrelWidgets
