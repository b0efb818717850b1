/*
 * Draws a position marker above a left and a right box and turns pointer, scroll and key input
 * into values for two engine controls, position and width. The values are read back from the
 * controls at each event, so the widget keeps no copy of them. A press picks what is grabbed,
 * motion moves it, and drag_ended emits the signal that pairs with the one from the press.
 * StereoPannerEditor writes the same controls as percentages and, after a change to one, refreshes
 * the range of the other.
 */
#include "strip/stereo_panner.h"

#include <cmath>

#include <cairomm/context.h>
#include <pangomm/layout.h>

#include "guikit/colors.h"
#include "guikit/keyboard.h"
#include "sorrel/panner_shell.h"

#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "strip/panner_drawing.h"

using namespace SORREL;
using Guikit::Keyboard;

StereoPanner::ColorSet StereoPanner::colors[3];
bool StereoPanner::have_colors = false;

StereoPanner::StereoPanner (boost::shared_ptr<PannerShell> p)
	: PannerInterface (p)
	, width_ctrl (panner->pannable ()->pan_width_control ())
	, grab_position (false)
	, grab_left (false)
	, grab_right (false)
	, width_binding (width_ctrl)
	, last_drag_was_position (true)
{
	if (!have_colors) {
		set_colors ();
		have_colors = true;
	}
	follow (width_ctrl);
	set_tooltip ();
}

StereoPanner::~StereoPanner () {}

void
StereoPanner::pannable_controls ()
{
	width_ctrl = panner->pannable ()->pan_width_control ();
	width_binding.set_controllable (width_ctrl);
	follow (width_ctrl);
}

void
StereoPanner::set_colors ()
{
	UIConfiguration& u = UIConfiguration::instance ();
	// The trailing space joins prefix and part, as in "stereo panner mono outline". The order
	// fixes the indices on_expose_event uses: 0 for positive width, 1 for zero, 2 for negative.
	char const* const sets[3] = { "stereo panner ", "stereo panner mono ", "stereo panner inverted " };
	for (int i = 0; i < 3; ++i) {
		const std::string b = sets[i];
		colors[i] = ColorSet { u.color (b + "outline"), u.color (b + "fill"), u.color (b + "text"),
				       u.color (b + "bg"), u.color ("stereo panner rule") };
	}
}

// The width control may be null: writing then does nothing, and the readers here take the width as
// 1.0.
void
StereoPanner::set_width (double v)
{
	if (width_ctrl) {
		width_ctrl->set_value (v, Kiln::Controllable::NoGroup);
	}
}

// Two sevenths of the height, the row that holds the marker; the box gets what two such rows
// leave. Height 35 gives a step of 10 and a box of 15.
int
StereoPanner::step_down () const
{
	return (int) rint (get_height () * 0.2857142857142857);
}

int
StereoPanner::lr_box_size () const
{
	return get_height () - 2 * step_down ();
}

std::string
StereoPanner::value_tip () const
{
	const double p = position_ctrl->get_value ();
	const double s = width_ctrl ? width_ctrl->get_value () : 1.0;
	char buf[64];
	snprintf (buf, sizeof buf, _ ("L:%3d R:%3d Width:%d%%"), (int) rint ((1.0 - p) * 100), (int) rint (p * 100),
		  (int) floor (s * 100));
	return buf;
}

PannerEditor*
StereoPanner::editor ()
{
	return new StereoPannerEditor (this);
}

bool
StereoPanner::on_key_press_event (GdkEventKey* ev)
{
	if (bypassed ()) {
		return false;
	}
	const double step = panner_step (ev->state);
	const double p = position_ctrl->get_value ();
	const double w = width_ctrl ? width_ctrl->get_value () : 1.0;
	const bool secondary = Keyboard::modifier_state_equals (ev->state, Keyboard::SecondaryModifier);
	switch (ev->keyval) {
	case GDK_Left:
		set_position (p - step);
		return true;
	case GDK_Right:
		set_position (p + step);
		return true;
	case GDK_Up:
		set_width (secondary ? 1.0 : w + step);
		return true;
	case GDK_Down:
		set_width (secondary ? -1.0 : w - step);
		return true;
	case GDK_0:
	case GDK_KP_0:
		set_width (0.0);
		return true;
	default:
		return false;
	}
}

bool
StereoPanner::on_scroll_event (GdkEventScroll* ev)
{
	if (bypassed ()) {
		return false;
	}
	const double step = panner_step (ev->state);
	const double p = position_ctrl->get_value ();
	const double w = width_ctrl ? width_ctrl->get_value () : 1.0;
	switch (ev->direction) {
	case GDK_SCROLL_UP:
		set_position (p - step);
		break;
	case GDK_SCROLL_DOWN:
		set_position (p + step);
		break;
	case GDK_SCROLL_LEFT:
		set_width (w + step);
		break;
	case GDK_SCROLL_RIGHT:
		set_width (w - step);
		break;
	}
	return true;
}

bool
StereoPanner::on_button_press_event (GdkEventButton* ev)
{
	if (PannerInterface::on_button_press_event (ev)) {
		return true;
	}
	if (bypassed ()) {
		/* a grey panner still takes the press */
		return true;
	}
	start_press (ev->x);
	const bool upper = ev->y < 20;
	if ((upper ? position_binding : width_binding).button_press_handler (ev)) {
		return true;
	}
	if (ev->button != 1) {
		return false;
	}
	const bool tertiary = Keyboard::modifier_state_contains (ev->state, Keyboard::TertiaryModifier);
	const bool secondary = Keyboard::modifier_state_contains (ev->state, Keyboard::SecondaryModifier);
	const int W = get_width ();
	const double p = position_ctrl->get_value ();
	const double s = width_ctrl ? width_ctrl->get_value () : 1.0;
	if (ev->type == GDK_2BUTTON_PRESS) {
		if (tertiary) {
			return true;
		}
		if (upper) {
			// The outer thirds put one edge of the image on the side and keep the width: 0.4 gives
			// position 0.2 on the left and 0.8 on the right. With the secondary modifier the width
			// goes to zero first, since a remaining width would reach past the side.
			const double w = fabs (s);
			if (ev->x <= W / 3) {
				if (secondary) {
					set_width (0);
					set_position (0);
				} else {
					set_position (w / 2.0);
				}
			} else if (ev->x <= (2 * W) / 3) {
				set_position (0.5);
			} else if (secondary) {
				set_width (0);
				set_position (1);
			} else {
				set_position (1.0 - w / 2.0);
			}
		} else {
			// The widest spread that fits around the position: p = 0.3 gives 0.6, with edges at 0
			// and 0.6. The right third uses the negative, which swaps left and right.
			const double m = 2.0 * std::min (p, 1.0 - p);
			if (ev->x <= W / 3) {
				set_width (m);
			} else if (ev->x <= (2 * W) / 3) {
				set_width (0);
			} else {
				set_width (-m);
			}
		}
		// GDK sends a plain press before GDK_2BUTTON_PRESS, and that press has already started a
		// drag. It ends here, so later motion does not disturb the values just set.
		in_drag = false;
		target_stop_drag ();
		return true;
	}
	if (ev->type != GDK_BUTTON_PRESS) {
		return true;
	}
	if (tertiary) {
		return true;
	}
	if (upper) {
		grab_position = true;
		last_drag_was_position = true;
		PositionDragStarted (); /* EMIT SIGNAL */
	} else {
		const int L = lr_box_size ();
		// Finds the boxes in pixels: W = 100, L = 15, p = 0.5 and s = 1 give U = 85, c = 50, a = 8
		// and b = 92, so the left box answers from 1 up to, but not including, 15. At negative
		// width the box on the left is the R one, hence the swapped flags. At zero width the boxes
		// coincide and the first test wins.
		const double U = W - L;
		const double c = L / 2.0 + U * p;
		const long a = lrint (c - fabs (s) * U / 2.0);
		const long b = lrint (c + fabs (s) * U / 2.0);
		const int half = L / 2;
		if (a - half <= ev->x && ev->x < a + half) {
			(s < 0 ? grab_right : grab_left) = true;
		} else if (b - half <= ev->x && ev->x < b + half) {
			(s < 0 ? grab_left : grab_right) = true;
		}
		last_drag_was_position = false;
		WidthDragStarted (); /* EMIT SIGNAL */
	}
	in_drag = true;
	target_start_drag ();
	return true;
}

void
StereoPanner::stop_drag ()
{
	PannerInterface::stop_drag ();
	grab_position = grab_left = grab_right = false;
}

// stop_drag clears the grab flags, so the choice rests on last_drag_was_position, which outlives
// them. PannerUI uses the signal to end the touch on the matching control.
void
StereoPanner::drag_ended ()
{
	if (last_drag_was_position) {
		PositionDragEnded (); /* EMIT SIGNAL */
	} else {
		WidthDragEnded (); /* EMIT SIGNAL */
	}
}

bool
StereoPanner::on_motion_notify_event (GdkEventMotion* ev)
{
	if (!motion_drags ()) {
		return false;
	}
	const double delta0 = (ev->x - last_x) / (double) (get_width () - lr_box_size ());
	const double w0 = width_ctrl ? width_ctrl->get_value () : 1.0;
	double delta = delta0;
	if (grab_left || grab_right) {
		if (grab_left) {
			delta = -delta;
		}
		if (Keyboard::modifier_state_contains (ev->state, Keyboard::SecondaryModifier)) {
			/* the position and the width move as one step of the engine's */
			panner->freeze ();
			const double p = position_ctrl->get_value ();
			set_position (grab_left ? p - delta : p + delta);
			set_width (delta > 0 ? w0 + 2 * delta : w0 + delta);
			panner->thaw ();
		} else {
			/* zero width holds a drag that passes it */
			if (!in_detent && fabs (w0) < 0.02) {
				in_detent = true;
				set_width (0);
			}
			// Movement is summed until it reaches 0.025, more than the 0.02 that starts the hold,
			// so the width does not fall straight back in. With 85 usable pixels one pixel is
			// about 0.012: two stay at zero, the third releases at about 0.035.
			if (in_detent) {
				detent_accum += delta;
				if (fabs (detent_accum) >= 0.025) {
					set_width (w0 + detent_accum);
					in_detent = false;
					detent_accum = 0;
				}
			} else {
				// The width spreads evenly round the position, so an edge moves by half of a
				// change: 17 of 85 pixels is 0.2, the width grows by 0.4, and the box stays under
				// the pointer.
				set_width (w0 + 2 * delta);
			}
		}
	} else if (grab_position) {
		set_position (position_ctrl->get_value () + delta);
	}
	last_x = (int) ev->x;
	return true;
}

bool
StereoPanner::on_expose_event (GdkEventExpose*)
{
	Cairo::RefPtr<Cairo::Context> cr = get_window ()->create_cairo_context ();
	const int width = get_width ();
	const int height = get_height ();
	const double scale = UIConfiguration::instance ().get_ui_scale ();
	const double p = position_ctrl->get_value ();
	const double s = width_ctrl ? width_ctrl->get_value () : 1.0;
	const int S = step_down ();
	const int L = lr_box_size ();
	const int P = ((int) rint (S * 0.8)) | 1;
	const int T = S - P;
	const double r = 5.0 * scale;

	ColorSet c = colors[s == 0 ? 1 : (s < 0 ? 2 : 0)];
	if (bypassed ()) {
		c = ColorSet { 0x606060ff, 0x404040ff, 0x606060ff, 0x20202040, 0x606060ff };
	}
	if (send_mode) {
		c.background = UIConfiguration::instance ().color ("send bg");
	}
	set_source_rgba (cr, c.background);
	cr->rectangle (0, 0, width, height);
	cr->fill_preserve ();
	cr->clip ();

	// With an odd L, an odd U puts the middle on a whole number. Width 101 and L = 15 give 86, cut
	// to 85, so the middle is (85 + 15) / 2 = 50; the shift by one pixel takes up the spare
	// column.
	double U = width - L;
	if (fmod (U, 2.0) == 0) {
		U -= 1.0;
		cr->translate (1.0, 0.0);
	}
	/* the boxes lie the same whole number of pixels either side of the
	 * marker, so the picture stays symmetric */
	const double centre = rint (L / 2.0 + U * p);
	// With U = 85, full width gives 84 / 2 = 42, so at p = 0.5 the boxes are centred on 8 and 92.
	const double spread = rint ((U - 1.0) * fabs (s) / 2.0);
	const double xa = centre - spread;
	const double xb = centre + spread;

	/* the rule at the middle */
	cr->set_line_width (1.0);
	set_source_rgba (cr, c.rule);
	cr->move_to ((U + L) / 2.0, 0);
	cr->rel_line_to (0, height);
	cr->stroke ();

	/* the bracket joining the boxes */
	const double y1 = T + P / 2.0;
	const double y2 = y1 + S + 1;
	cr->set_line_width (2.0);
	set_source_rgba (cr, c.outline);
	cr->move_to (xa, y2);
	cr->line_to (xa, y1);
	cr->line_to (xb, y1);
	cr->line_to (xb, y2);
	cr->stroke ();

	Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (get_pango_context ());
	layout->set_font_description (UIConfiguration::instance ().get_SmallBoldMonospaceFont ());
	const double yb = L / 2.0 + S;
	auto box = [&] (double x, char const* label) {
		cr->set_line_width (1.0);
		Guikit::rounded_rectangle (cr, x - L / 2.0, yb, L, L, r);
		set_source_rgba (cr, c.fill);
		cr->fill_preserve ();
		set_source_rgba (cr, c.outline);
		cr->stroke ();
		int tw, th;
		layout->set_text (label);
		layout->get_pixel_size (tw, th);
		cr->move_to (rint (x - tw / 2), rint (S - th / 2 + L));
		set_source_rgba (cr, c.text);
		layout->show_in_cairo_context (cr);
	};
	// At zero width both boxes would fall on the same spot, so a single M box is drawn. A negative
	// width swaps the letters, just as the grab test in on_button_press_event swaps its flags.
	if (s == 0) {
		box (xa, Q_ ("Panner|M"));
	} else {
		box (xa, s < 0 ? Q_ ("Panner|R") : Q_ ("Panner|L"));
		box (xb, s < 0 ? Q_ ("Panner|L") : Q_ ("Panner|R"));
	}

	/* the position marker */
	cr->set_line_width (2.0);
	cr->move_to (centre + P / 2.0, T);
	cr->rel_line_to (0, P);
	cr->line_to (centre, T + P + 4);
	cr->line_to (centre - P / 2.0, T + P);
	cr->rel_line_to (0, -P);
	cr->close_path ();
	set_source_rgba (cr, c.outline);
	cr->stroke_preserve ();
	set_source_rgba (cr, c.fill);
	cr->fill ();
	return true;
}

/* ---- numeric editor ---- */

StereoPannerEditor::StereoPannerEditor (StereoPanner* p)
	: PannerEditor (_ ("Stereo Panner"), p)
{
	position_spin.configure (*Gtk::manage (new Gtk::Adjustment (0, 0, 100, 1, 10, 0)), 0, 0);
	width_spin.configure (*Gtk::manage (new Gtk::Adjustment (0, -100, 100, 1, 10, 0)), 0, 0);
	add_rows (_ ("Position"), position_spin, _ ("Width"), width_spin);
	// The ranges are set before the signals are connected, so a value clamped by set_range is not
	// written to the engine.
	set_position_range ();
	set_width_range ();
	position_spin.signal_value_changed ().connect ([this] () { position_changed (); });
	width_spin.signal_value_changed ().connect ([this] () { width_changed (); });
	follow ({ p->get_position_controllable (), p->get_width_controllable () });
}

boost::shared_ptr<SORREL::AutomationControl>
StereoPannerEditor::width_control () const
{
	return static_cast<StereoPanner*> (panner_widget)->get_width_controllable ();
}

void
StereoPannerEditor::update_editor ()
{
	if (!panner_widget) {
		return;
	}
	// Changing a spinner fires value_changed, whose handler would write the value straight back to
	// the control; the flag makes it return at once.
	ignore_changes = true;
	position_spin.set_value (panner_widget->get_position_controllable ()->get_value () * 100);
	if (width_control ()) {
		width_spin.set_value (width_control ()->get_value () * 100);
	}
	ignore_changes = false;
}

void
StereoPannerEditor::position_changed ()
{
	if (ignore_changes || !panner_widget) {
		return;
	}
	ignore_changes = true;
	panner_widget->get_position_controllable ()->set_value (position_spin.get_value () * 0.01,
								Kiln::Controllable::NoGroup);
	// The room for the width can change with the position, so its range is asked for again.
	// set_range may clamp the width spinner and fire width_changed, which returns at once because
	// the flag is still up.
	set_width_range ();
	ignore_changes = false;
}

void
StereoPannerEditor::width_changed ()
{
	if (ignore_changes || !panner_widget || !width_control ()) {
		return;
	}
	ignore_changes = true;
	width_control ()->set_value (width_spin.get_value () * 0.01, Kiln::Controllable::NoGroup);
	set_position_range ();
	ignore_changes = false;
}

void
StereoPannerEditor::set_position_range ()
{
	if (panner_widget) {
		std::pair<double, double> const r = panner_widget->get_panner ()->position_range ();
		position_spin.set_range (100 * r.first, 100 * r.second);
	}
}

void
StereoPannerEditor::set_width_range ()
{
	if (panner_widget) {
		std::pair<double, double> const r = panner_widget->get_panner ()->width_range ();
		width_spin.set_range (100 * r.first, 100 * r.second);
	}
}
