/*
 * Draws a one-position panner, turns keys, wheel, clicks and drags into set_position calls, and
 * adds a numeric editor for the same value. Handlers read the present position from position_ctrl,
 * where 0 is full left and 1 full right. A press records its x and starts the drag; motion then
 * moves by the distance from last_x, with in_detent and detent_accum holding the centre catch
 * between events. The editor writes the controllable directly and uses ignore_changes to stop its
 * two spin buttons from answering each other.
 */
#include "strip/mono_panner.h"

#include <cmath>

#include <cairomm/context.h>
#include <pangomm/layout.h>

#include "guikit/keyboard.h"
#include "sorrel/panner_shell.h"

#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "config/utils.h"
#include "strip/panner_drawing.h"

using namespace SORREL;

MonoPanner::ColorSet MonoPanner::colors;
// Becomes true once the first panner has loaded the shared colours, so later ones skip the lookup.
bool MonoPanner::have_colors = false;

MonoPanner::MonoPanner (boost::shared_ptr<PannerShell> p)
	: PannerInterface (p)
{
	if (!have_colors) {
		set_colors ();
		have_colors = true;
	}
	set_tooltip ();
}

MonoPanner::~MonoPanner () {}

// Fills the static set, so a call through one panner changes the colours every MonoPanner uses at
// its next expose.
void
MonoPanner::set_colors ()
{
	UIConfiguration& u = UIConfiguration::instance ();
	colors.fill = u.color_mod ("mono panner fill", "panner fill");
	colors.outline = u.color ("mono panner outline");
	colors.text = u.color ("mono panner text");
	colors.background = u.color ("mono panner bg");
	colors.position_outline = u.color ("mono panner position outline");
	colors.position_fill = u.color_mod ("mono panner position fill", "mono panner position fill");
}

std::string
MonoPanner::value_tip () const
{
	const double v = position_ctrl->get_value ();
	char buf[64];
	// A position of 0.25 reads as 75 left and 25 right.
	snprintf (buf, sizeof buf, _ ("L:%3d R:%3d"), (int) rint ((1.0 - v) * 100), (int) rint (v * 100));
	return buf;
}

PannerEditor*
MonoPanner::editor ()
{
	return new MonoPannerEditor (this);
}

bool
MonoPanner::on_key_press_event (GdkEventKey* ev)
{
	if (bypassed ()) {
		return false;
	}
	const double step = panner_step (ev->state);
	const double v = position_ctrl->get_value ();
	switch (ev->keyval) {
	case GDK_Left:
		set_position (v - step);
		return true;
	case GDK_Right:
		set_position (v + step);
		return true;
	case GDK_0:
	case GDK_KP_0:
		set_position (0.0);
		return true;
	default:
		return false;
	}
}

bool
MonoPanner::on_scroll_event (GdkEventScroll* ev)
{
	if (bypassed ()) {
		return false;
	}
	const double step = panner_step (ev->state);
	const double v = position_ctrl->get_value ();
	switch (ev->direction) {
	case GDK_SCROLL_UP:
	case GDK_SCROLL_LEFT:
		set_position (v - step);
		break;
	case GDK_SCROLL_DOWN:
	case GDK_SCROLL_RIGHT:
		set_position (v + step);
		break;
	}
	return true;
}

bool
MonoPanner::on_button_press_event (GdkEventButton* ev)
{
	// The base class gets the press first, and one it consumes never starts a drag here.
	if (PannerInterface::on_button_press_event (ev)) {
		return true;
	}
	if (bypassed ()) {
		return false;
	}
	start_press (ev->x);
	// Only the top 20 pixels offer the press to the binding; lower down it goes straight to the
	// button handling.
	if (ev->y < 20 && position_binding.button_press_handler (ev)) {
		return true;
	}
	if (ev->button != 1) {
		return false;
	}
	const bool tertiary = Guikit::Keyboard::modifier_state_contains (ev->state, Guikit::Keyboard::TertiaryModifier);
	if (ev->type == GDK_2BUTTON_PRESS) {
		if (tertiary) {
			return true;
		}
		const int w = get_width ();
		// The thirds use integer division: at width 100, x up to 33 goes left, up to 66 to the
		// centre, and beyond that right.
		if (ev->x <= w / 3) {
			set_position (0.0);
		} else if (ev->x <= (2 * w) / 3) {
			set_position (0.5);
		} else {
			set_position (1.0);
		}
		// GTK delivers the second click as a plain press before the double-click event, so a drag
		// has already begun and must be stopped, or later motion would pull the position off the
		// snapped value.
		in_drag = false;
		target_stop_drag ();
		return true;
	}
	if (ev->type == GDK_BUTTON_PRESS) {
		if (tertiary) {
			/* the release resets */
			return true;
		}
		in_drag = true;
		target_start_drag ();
		DragStarted (); /* EMIT SIGNAL */
	}
	return true;
}

bool
MonoPanner::on_motion_notify_event (GdkEventMotion* ev)
{
	if (!motion_drags ()) {
		return false;
	}
	// Movement counts as a fraction of the whole width: 5 pixels on a 100 pixel panner make 0.05.
	const double delta = (ev->x - last_x) / (double) get_width ();
	if (!in_detent) {
		const double v = position_ctrl->get_value ();
		/* the centre holds a drag that passes it */
		if (fabsf ((float) (v - 0.5)) < 0.002f) {
			// No return here: the motion that gets caught already counts towards leaving the
			// detent below.
			in_detent = true;
			set_position (0.5);
		} else {
			set_position (v + delta);
			last_x = (int) ev->x;
			return true;
		}
	}
	detent_accum += delta;
	// The sum is signed, so moves to and fro cancel out. At width 100, 2 pixels (0.02) stay held,
	// while 3 (0.03) release the position to 0.53, far enough from the centre not to be caught
	// again at once.
	if (fabs (detent_accum) >= 0.025) {
		set_position (position_ctrl->get_value () + detent_accum);
		in_detent = false;
		detent_accum = 0;
	}
	last_x = (int) ev->x;
	return true;
}

bool
MonoPanner::on_expose_event (GdkEventExpose*)
{
	Cairo::RefPtr<Cairo::Context> cr = get_window ()->create_cairo_context ();
	const int width = get_width ();
	const int height = get_height ();
	const float scale = UIConfiguration::instance ().get_ui_scale ();
	// Splits the height into a marker strip, the L and R boxes and a bottom margin. A height of 35
	// gives step_down 10, boxes of 15, a marker of 9 and top_step 1. The "| 1" keeps the marker
	// size odd, which the centring below relies on.
	const int step_down = (int) rint (height * 0.2857142857142857);
	const int lr_box_size = height - 2 * step_down;
	const int pos_box_size = ((int) rint (step_down * 0.8)) | 1;
	const int top_step = step_down - pos_box_size;
	const double corner = 5.0 * scale;

	// A copy, since the bypass and send colours must not leak into the set shared by all panners.
	ColorSet c = colors;
	if (bypassed ()) {
		// The values follow the member order of ColorSet, so reordering the struct changes these
		// colours.
		c = ColorSet { 0x606060ff, 0x404040ff, 0x606060ff, 0x20202040, 0x606060ff, 0x404040ff };
	}
	// Tested after the bypass, so a send keeps its own background even while bypassed.
	if (send_mode) {
		c.background = UIConfiguration::instance ().color ("send bg");
	}

	/* background */
	set_source_rgba (cr, c.background);
	cr->rectangle (0, 0, width, height);
	cr->fill ();

	double usable_width = width - pos_box_size;
	// An odd usable width plus the odd marker size is even, so centre falls on a whole pixel.
	// Width 100 with a marker of 9 gives 91 and centre 50; width 101 gives 92, cut to 91, and the
	// same centre.
	if (fmod (usable_width, 2.0) == 0) {
		usable_width -= 1.0;
	}
	const double half_lr_box = lr_box_size / 2.0;
	const double left = pos_box_size * .5 + half_lr_box;
	const double right = width - half_lr_box - pos_box_size * .5;
	const double centre = (usable_width + pos_box_size) / 2.0;
	const double box_top = half_lr_box + step_down;

	/* centre line */
	set_source_rgba (cr, c.outline);
	cr->set_line_width (1.0);
	cr->move_to (centre, 0);
	cr->line_to (centre, height);
	cr->stroke ();

	Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (get_pango_context ());
	layout->set_font_description (UIConfiguration::instance ().get_SmallBoldMonospaceFont ());
	int tw, th;

	/* left box */
	rounded_left_half_rectangle (cr, left - half_lr_box + .5, box_top, lr_box_size, lr_box_size, corner);
	set_source_rgba (cr, c.fill);
	// Preserving the path lets the outline below reuse it.
	cr->fill_preserve ();
	set_source_rgba (cr, c.outline);
	cr->set_line_width (1.0);
	cr->stroke ();
	layout->set_text (Q_ ("Panner|L"));
	layout->get_pixel_size (tw, th);
	cr->move_to (rint (left - tw / 2), rint (lr_box_size + step_down - th / 2));
	set_source_rgba (cr, c.text);
	layout->show_in_cairo_context (cr);

	/* right box */
	rounded_right_half_rectangle (cr, right - half_lr_box - .5, box_top, lr_box_size, lr_box_size, corner);
	set_source_rgba (cr, c.fill);
	cr->fill_preserve ();
	set_source_rgba (cr, c.outline);
	cr->set_line_width (1.0);
	cr->stroke ();
	layout->set_text (Q_ ("Panner|R"));
	layout->get_pixel_size (tw, th);
	cr->move_to (rint (right - tw / 2), rint (lr_box_size + step_down - th / 2));
	set_source_rgba (cr, c.text);
	layout->show_in_cairo_context (cr);

	/* what joins them: lines, or the balance's two triangles */
	cr->set_line_width (1.0);
	if (shell->current_panner_uri () != "urn:martenzeta:panner:balance") {
		set_source_rgba (cr, c.outline);
		cr->move_to (left + half_lr_box, box_top);
		cr->line_to (right - half_lr_box, box_top);
		cr->stroke ();
		cr->move_to (left + half_lr_box, box_top + lr_box_size);
		cr->line_to (right - half_lr_box, box_top + lr_box_size);
		cr->stroke ();
	} else {
		// One closed path makes both triangles: up the left edge, down to the bottom centre, up to
		// the right edge's top and down that edge.
		cr->move_to (left + half_lr_box, box_top + lr_box_size);
		cr->line_to (left + half_lr_box, box_top);
		cr->line_to (centre, box_top + lr_box_size);
		cr->line_to (right - half_lr_box, box_top);
		cr->line_to (right - half_lr_box, box_top + lr_box_size);
		cr->close_path ();
		set_source_rgba (cr, c.fill);
		cr->fill_preserve ();
		set_source_rgba (cr, c.outline);
		cr->stroke ();
	}

	/* the marker and its stem */
	const double pos = usable_width * position_ctrl->get_value () + pos_box_size / 2.0;
	// The marker's middle runs from half a marker to usable_width plus half a marker. With 91 and
	// 9, position 0.5 gives 45.5 + 4.5 = 50, exactly on the centre line.
	cr->set_line_width (2.0);
	cr->move_to (pos + pos_box_size / 2.0, top_step);
	cr->rel_line_to (0, pos_box_size);
	cr->line_to (pos, top_step + pos_box_size + 4 * scale);
	cr->line_to (pos - pos_box_size / 2.0, top_step + pos_box_size);
	cr->rel_line_to (0, -pos_box_size);
	cr->close_path ();
	set_source_rgba (cr, c.position_outline);
	// Stroked before the fill, which then covers the inner half of the 2 pixel outline.
	cr->stroke_preserve ();
	set_source_rgba (cr, c.position_fill);
	cr->fill ();
	cr->set_line_width (1.0);
	// The stem starts one pixel below the marker's point.
	cr->move_to (pos, top_step + pos_box_size + 1 + 4 * scale);
	cr->line_to (pos, box_top + lr_box_size - 1);
	set_source_rgba (cr, c.position_outline);
	cr->stroke ();
	return true;
}

/* ---- numeric editor ---- */

MonoPannerEditor::MonoPannerEditor (MonoPanner* p)
	: PannerEditor (_ ("Mono Panner"), p)
{
	left_spin.configure (*Gtk::manage (new Gtk::Adjustment (0, 0, 100, 1, 10, 0)), 0, 0);
	right_spin.configure (*Gtk::manage (new Gtk::Adjustment (0, 0, 100, 1, 10, 0)), 0, 0);
	add_rows (_ ("Left"), left_spin, _ ("Right"), right_spin);
	left_spin.signal_value_changed ().connect ([this] () { left_changed (); });
	right_spin.signal_value_changed ().connect ([this] () { right_changed (); });
	follow ({ p->get_position_controllable () });
}

void
MonoPannerEditor::update_editor ()
{
	if (!panner_widget) {
		return;
	}
	const float v = (float) panner_widget->get_position_controllable ()->get_value ();
	// Setting a spin button emits value_changed at once; without the flag, showing a value would
	// make the handlers write it back to the controllable.
	ignore_changes = true;
	left_spin.set_value ((1.f - v) * 100.f);
	right_spin.set_value (v * 100.f);
	ignore_changes = false;
}

void
MonoPannerEditor::left_changed ()
{
	if (ignore_changes || !panner_widget) {
		return;
	}
	/* rounded once, from the whole double: 9 % gives the float nearest 0.91 */
	const float v = (float) (1.0 - left_spin.get_value () * 0.01);
	// The flag makes right_changed return at once while its spin button is brought into line: 9 on
	// the left shows 91 on the right.
	ignore_changes = true;
	right_spin.set_value (v * 100.f);
	panner_widget->get_position_controllable ()->set_value (v, Kiln::Controllable::NoGroup);
	ignore_changes = false;
}

void
MonoPannerEditor::right_changed ()
{
	if (ignore_changes || !panner_widget) {
		return;
	}
	// The mirror of left_changed: 30 on the right stores 0.3 and shows 70 on the left.
	const float v = (float) (right_spin.get_value () * 0.01);
	ignore_changes = true;
	left_spin.set_value ((1.f - v) * 100.f);
	panner_widget->get_position_controllable ()->set_value (v, Kiln::Controllable::NoGroup);
	ignore_changes = false;
}
