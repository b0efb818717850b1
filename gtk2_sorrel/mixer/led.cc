/*
 * Draws a round lamp whose size is either fixed by set_diameter or taken from the allocation.
 * Realizing the widget reads the colour from the style, and a change of state or size queues a
 * redraw, which render turns into ring, disc and gloss.
 */
#include "mixer/led.h"

#include <cmath>

LED::LED () {}

LED::~LED () {}

void
LED::set_diameter (float d)
{
	// The stored value is derived, not the argument: 3 gives 11, which the size request and
	// diameter () then use.
	_diameter = 2.f * d + 5.f;
	if (_diameter != 0.f) {
		_fixed_diameter = true;
	}
	queue_draw ();
}

void
LED::set_active_state (int s)
{
	if (s != _active_state) {
		_active_state = s;
		queue_draw ();
	}
}

void
LED::on_size_request (Gtk::Requisition* r)
{
	if (_fixed_diameter) {
		r->width = r->height = (int) _diameter;
	} else {
		Gtk::EventBox::on_size_request (r);
	}
}

void
LED::on_realize ()
{
	set_colors_from_style ();
	CairoWidget::on_realize ();
}

/* the widget set has no visual states: the lamp takes the normal state's
 * foreground */
void
LED::set_colors_from_style ()
{
	Gdk::Color const c = get_style ()->get_fg (Gtk::STATE_NORMAL);
	_red = (float) c.get_red_p ();
	_green = (float) c.get_green_p ();
	_blue = (float) c.get_blue_p ();
	queue_draw ();
}

void
LED::render (Cairo::RefPtr<Cairo::Context> const& cr, cairo_rectangle_t*)
{
	if (!_fixed_diameter) {
		_diameter = (float) std::min (get_width (), get_height ());
	}
	double const d = _diameter;
	cr->translate (get_width () / 2, get_height () / 2);

	/* the ring */
	Cairo::RefPtr<Cairo::LinearGradient> ring = Cairo::LinearGradient::create (0, 0, 0, d);
	ring->add_color_stop_rgba (0, 0, 0, 0, 0.4);
	ring->add_color_stop_rgba (1, 1, 1, 1, 0.7);
	cr->arc (0, 0, d / 2, 0, 2 * M_PI);
	cr->set_source (ring);
	cr->fill ();

	cr->arc (0, 0, d / 2 - 2, 0, 2 * M_PI);
	cr->set_source_rgb (0, 0, 0);
	cr->fill ();

	/* the lamp */
	cr->arc (0, 0, d / 2 - 3, 0, 2 * M_PI);
	// Only state 1 lights the lamp fully. State 2 keeps the dim 0.2 here and differs from off just
	// by the gloss, 0.4 against 0.2.
	cr->set_source_rgba (_red, _green, _blue, _active_state == 1 ? 0.8 : 0.2);
	cr->fill ();

	/* the gloss */
	cr->scale (0.7, 0.7);
	Cairo::RefPtr<Cairo::LinearGradient> gloss = Cairo::LinearGradient::create (0, 0, 0, d / 2 - 3);
	gloss->add_color_stop_rgba (0, 1, 1, 1, _active_state ? 0.4 : 0.2);
	gloss->add_color_stop_rgba (1, 1, 1, 1, 0.0);
	cr->arc (0, 0, d / 2 - 3, 0, 2 * M_PI);
	cr->set_source (gloss);
	cr->fill ();
}
