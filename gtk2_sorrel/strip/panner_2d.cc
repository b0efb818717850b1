/*
 * Draws the panning circle with cairo and turns mouse input on it into calls on the engine panner.
 * Values travel in a loop: a drag, a speaker click or a scroll notch calls the panner's setters,
 * and its signals bring the result back through handle_position_change, which updates the targets
 * and queues a redraw. Targets are placed in a frame whose origin is the circle's top left, so
 * mouse positions lose hoffset and voffset first. The constructor creates no signal or speaker
 * targets, so reset has to follow it. The window ties its bypass button and width spinner to the
 * same shell.
 */
#include "strip/panner_2d.h"

#include <cmath>

#include <sigc++/adaptors/track_obj.h>

#include <cairomm/context.h>
#include <gtkmm/label.h>

#include "guikit/gtk_ui.h"
#include "guikit/keyboard.h"
#include "sorrel/automation_type.h"
#include "sorrel/panner_shell.h"
#include "sorrel/speakers.h"

#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "config/utils.h"
#include "strip/panner_drawing.h"

using namespace SORREL;

// One scheme is shared by all panners; have_colors makes the first one constructed fill it, so
// nothing is drawn from an unset scheme.
Panner2d::ColorScheme Panner2d::colors;
bool Panner2d::have_colors = false;

// Border, radius and offsets are provisional until on_size_allocate works them out from the real
// size. The closing handle_position_change is needed because handle_state_change reads the
// positions only when the elevation flag flips.
Panner2d::Panner2d (boost::shared_ptr<PannerShell> p, int h)
	: shell (p)
	, position_target (Kiln::AngularVector (0.0, 0.0, 1.0))
	, drag_target (0)
	, width (0)
	, height (h)
	, radius (0)
	, border (h > 100 ? 25 : 8)
	, hoffset (0)
	, voffset (0)
	, last_width (0)
	, have_elevation (false)
	, send_mode (false)
{
	if (!have_colors) {
		set_colors ();
		have_colors = true;
	}
	/* the connection ends with the panner */
	UIConfiguration::instance ().ColorsChanged.connect (sigc::track_obj (
		[this] () {
			// Each live panner refills the shared scheme on a theme change, which repeats the work
			// with the same result, and then redraws itself.
			set_colors ();
			queue_draw ();
		},
		*this));
	shell->Changed.connect (
		connections, invalidator (*this), [this] () { handle_state_change (); }, Guikit::UI::instance ());
	add_events (Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::SCROLL_MASK);
	handle_state_change ();
	handle_position_change ();
}

Panner2d::~Panner2d ()
{
	// The vectors hold raw pointers that the panner owns; position_target is a member and
	// drag_target only borrows, so neither is deleted.
	for (Target* t : speakers) {
		delete t;
	}
	for (Target* t : signals) {
		delete t;
	}
}

// Only the background follows the theme; the other values are fixed and must stay in the field
// order of ColorScheme. The two width fills have alpha 0x73, about 45%, so the rings and
// cross-hairs drawn before the sector show through it.
void
Panner2d::set_colors ()
{
	colors = ColorScheme { UIConfiguration::instance ().color ("mono panner bg"),
			       0x4884a9ff,
			       0x84c5e1ff,
			       0x4884a9ff,
			       0x4884a973,
			       0xff6b6b73,
			       0xffe7e7d9,
			       0xff6b6bd9,
			       0x84c5e1cc,
			       0x4884a9bf,
			       0x4884a9ff,
			       0x84c5e1e6 };
}

bool
Panner2d::bypassed () const
{
	return shell->bypassed ();
}

// Reuses existing targets and creates or deletes only the difference: going from 2 to 5 inputs
// adds three signals. Without a panner it returns early and the old targets stay. The vectors must
// have their final sizes before the loops index them.
void
Panner2d::reset (uint32_t n_inputs)
{
	boost::shared_ptr<Panner> p = shell->panner ();
	if (!p) {
		return;
	}
	const uint32_t n_outputs = p->out ();
	while (signals.size () < n_inputs) {
		add_signal ("", Kiln::AngularVector ());
	}
	while (signals.size () > n_inputs) {
		delete signals.back ();
		signals.pop_back ();
	}
	label_signals ();
	for (uint32_t i = 0; i < n_inputs; ++i) {
		signals[i]->position = p->signal_position (i);
	}
	while (speakers.size () < n_outputs) {
		add_speaker (Kiln::AngularVector ());
	}
	while (speakers.size () > n_outputs) {
		delete speakers.back ();
		speakers.pop_back ();
	}
	for (Target* t : speakers) {
		t->visible = false;
	}
	boost::shared_ptr<Speakers> layout = p->get_speakers ();
	for (uint32_t i = 0; i < n_outputs; ++i) {
		char buf[16];
		snprintf (buf, sizeof buf, "%d", i + 1);
		speakers[i]->set_text (buf);
		// The layout can be missing or shorter than the number of outputs; a speaker without an
		// entry keeps the position it had.
		if (layout && i < layout->size ()) {
			speakers[i]->position = layout->speakers ()[i].angles ();
		}
		speakers[i]->visible = true;
	}
	queue_draw ();
}

void
Panner2d::set_send_drawing_mode (bool yn)
{
	if (send_mode != yn) {
		send_mode = yn;
		queue_draw ();
	}
}

void
Panner2d::toggle_bypass ()
{
	// No redraw is queued here; that is left to handle_state_change when the shell signals a
	// change.
	shell->set_bypassed (!shell->bypassed ());
}

// The returned index holds until reset trims the list, since new speakers go at the end.
int
Panner2d::add_speaker (Kiln::AngularVector const& a)
{
	speakers.push_back (new Target (a, ""));
	speakers.back ()->visible = true;
	queue_draw ();
	return (int) speakers.size () - 1;
}

int
Panner2d::add_signal (char const* text, Kiln::AngularVector const& a)
{
	signals.push_back (new Target (a, text));
	signals.back ()->visible = true;
	return 0;
}

// Maps the unit square with y up onto the circle's bounding box with y down. At radius 50, (0, 1)
// becomes (50, 0), the top, and (-1, 0) becomes (0, 50), the left edge. z is left alone.
void
Panner2d::cart_to_gtk (Kiln::CartesianVector& c) const
{
	const double d = 2 * radius;
	c.x = (c.x + 1.0) * d * 0.5;
	c.y = d - (c.y + 1.0) * d * 0.5;
}

// Undoes cart_to_gtk for the same radius: at 50, (75, 50) gives (0.5, 0). It divides by the
// diameter, so a size must have been allocated first.
void
Panner2d::gtk_to_cart (Kiln::CartesianVector& c) const
{
	const double d = 2 * radius;
	c.x = c.x / d * 2.0 - 1.0;
	c.y = (d - c.y) / d * 2.0 - 1.0;
}

// Keeps only the direction and sets the length to 1, so points inside the circle are pushed out to
// the rim as well: (0.3, 0.4) and (3, 4) both become (0.6, 0.8).
void
Panner2d::clamp_to_circle (double& x, double& y)
{
	double azi, ele, len, z;
	Kiln::cartesian_to_spherical (x, y, 0.0, azi, ele, len);
	Kiln::spherical_to_cartesian (azi, ele, 1.0, x, y, z);
}

// Treats x and y as a view from above onto a unit hemisphere and finds the height: (0.6, 0) gives
// z 0.8, the centre gives 1. A point outside is pulled back to the rim at height 0, so the square
// root never sees a negative number.
void
Panner2d::sphere_project (double& x, double& y, double& z)
{
	const double s = x * x + y * y;
	if (s >= 1.0) {
		const double r = sqrt (s);
		x /= r;
		y /= r;
		z = 0.0;
	} else {
		z = sqrt (1.0 - s);
	}
}

void
Panner2d::screen_point (Target const& t, bool mirrored, double& x, double& y) const
{
	Kiln::CartesianVector c;
	// Azimuth 0 lies at the bottom of the circle, hence the 270 degrees. Mirrored, azimuth 90
	// becomes 180, the left edge; handle_motion reverses this form.
	const double azi = mirrored ? 270.0 - t.position.azi : t.position.azi + 270.0;
	// Without elevation the position marker stays on the rim whatever its control says. The test
	// is by address, so a copy of position_target would not get this treatment.
	const double ele = &t == &position_target && !have_elevation ? 0.0 : t.position.ele;
	Kiln::spherical_to_cartesian (azi, ele, t.position.length, c.x, c.y, c.z);
	cart_to_gtk (c);
	x = c.x;
	y = c.y;
}

// Expects x and y in the circle's frame. The position marker is tried first and wins within the
// threshold even if a speaker is nearer, so a speaker close by cannot block a drag.
Panner2d::Target*
Panner2d::find_closest_object (double x, double y, bool& is_signal)
{
	const float threshold = height > 100 ? 30.f : 10.f;
	double px, py;
	screen_point (position_target, true, px, py);
	float best = (float) hypot (px - x, py - y);
	is_signal = true;
	if (best <= threshold) {
		return &position_target;
	}
	Target* closest = 0;
	for (Target* s : speakers) {
		/* a hidden speaker is not drawn, so it cannot be clicked */
		if (!s->visible) {
			continue;
		}
		screen_point (*s, true, px, py);
		const float d = (float) hypot (px - x, py - y);
		if (d < best) {
			best = d;
			closest = s;
		}
	}
	if (closest && best < threshold) {
		is_signal = false;
		return closest;
	}
	// is_signal is still true here, so the caller has to test the pointer before the flag.
	return 0;
}

void
Panner2d::on_size_allocate (Gtk::Allocation& a)
{
	width = a.get_width ();
	height = a.get_height ();
	border = height > 100 ? 25 : 8;
	// At 98 by 98 the border is 8, the radius 45.5 and both offsets 4. The extra half pixel, with
	// whole offsets, centres the one-pixel cross-hairs on pixels, where cairo draws them sharp.
	radius = rint ((std::min (width, height) - border) * 0.5) + 0.5;
	hoffset = rint (std::max ((double) (width - height), border) * 0.5);
	voffset = rint (std::max ((double) (height - width), border) * 0.5);
	Gtk::DrawingArea::on_size_allocate (a);
}

void
Panner2d::label_signals ()
{
	/* the labels name the inputs, wherever the width sends them */
	const size_t n = signals.size ();
	if (n == 1) {
		signals[0]->set_text ("");
	} else if (n == 2) {
		signals[0]->set_text (Q_ ("Panner|L"));
		signals[1]->set_text (Q_ ("Panner|R"));
	} else {
		for (size_t i = 0; i < n; ++i) {
			signals[i]->set_text (std::to_string (i + 1).c_str ());
		}
	}
}

void
Panner2d::handle_state_change ()
{
	// Dropping first keeps a replaced panner from calling here and an unchanged one from being
	// connected twice.
	panconnect.drop_connections ();
	boost::shared_ptr<Panner> p = shell->panner ();
	if (!p) {
		return;
	}
	p->SignalPositionChanged.connect (
		panconnect, invalidator (*this), [this] () { handle_position_change (); }, Guikit::UI::instance ());
	/* speakers moved, added or removed in the layout editor show at once */
	if (boost::shared_ptr<Speakers> layout = p->get_speakers ()) {
		layout->Changed.connect (
			panconnect, invalidator (*this), [this] () { handle_layout_change (); },
			Guikit::UI::instance ());
	}
	const bool elevation = p->what_can_be_automated ().count (Tessera::Parameter (PanElevationAutomation)) > 0;
	if (elevation != have_elevation) {
		have_elevation = elevation;
		handle_position_change ();
	}
	queue_draw ();
}

void
Panner2d::handle_position_change ()
{
	// The pannable must exist, but the panner, its layout and the width control may be missing;
	// targets then keep their old positions. Controls are scaled to degrees: azimuth 0.25 becomes
	// 90, elevation 0.5 becomes 45.
	boost::shared_ptr<Panner> p = shell->panner ();
	boost::shared_ptr<Pannable> pa = shell->pannable ();
	const double w = pa->pan_width_control () ? pa->pan_width_control ()->get_value () : 1.0;
	position_target.position = Kiln::AngularVector (pa->pan_azimuth_control ()->get_value () * 360.0,
							pa->pan_elevation_control ()->get_value () * 90.0, 1.0);
	for (size_t i = 0; p && i < signals.size (); ++i) {
		signals[i]->position = p->signal_position ((uint32_t) i);
	}
	// The product is not positive when the width changes sign or either value is 0: 0.5 followed
	// by -0.5 gives -0.25. last_width starts at 0, so the first call labels too.
	if (!(w * last_width > 0)) {
		label_signals ();
	}
	last_width = w;
	boost::shared_ptr<Speakers> layout = p ? p->get_speakers () : boost::shared_ptr<Speakers> ();
	for (size_t i = 0; layout && i < speakers.size () && i < layout->size (); ++i) {
		speakers[i]->position = layout->speakers ()[i].angles ();
	}
	queue_draw ();
}

void
Panner2d::handle_layout_change ()
{
	boost::shared_ptr<Panner> p = shell->panner ();
	boost::shared_ptr<Speakers> layout = p ? p->get_speakers () : boost::shared_ptr<Speakers> ();
	if (!layout) {
		return;
	}
	/* speaker i feeds output i: an output past the layout's end is silent */
	for (size_t i = 0; i < speakers.size (); ++i) {
		// Surplus speakers are hidden, not deleted, so the vector keeps one entry per output and a
		// layout that grows again shows them.
		speakers[i]->visible = i < layout->size ();
		if (speakers[i]->visible) {
			speakers[i]->position = layout->speakers ()[i].angles ();
		}
	}
	queue_draw ();
}

bool
Panner2d::on_button_press_event (GdkEventButton* ev)
{
	if (ev->type == GDK_2BUTTON_PRESS && ev->button == 1) {
		/* the holder opens the window */
		return false;
	}
	if (ev->button != 1 && ev->button != 2) {
		return false;
	}
	bool is_signal;
	drag_target = find_closest_object ((int) (ev->x - hoffset), (int) (ev->y - voffset), is_signal);
	if (drag_target && !is_signal) {
		if (boost::shared_ptr<Panner> p = shell->panner ()) {
			p->set_position (drag_target->position.azi / 360.0);
		}
		// A speaker is clicked, not dragged. Clearing the pointer also means it never refers to a
		// speaker between events, so reset may delete speakers.
		drag_target = 0;
	}
	// GDK's state holds the buttons down before the event, so a plain press moves nothing yet; the
	// marker waits for a motion or release.
	return handle_motion ((int) ev->x, (int) ev->y, (GdkModifierType) ev->state);
}

bool
Panner2d::on_button_release_event (GdkEventButton* ev)
{
	// Tested before the general button check, which would take this click for the end of a drag.
	if (ev->button == 2 &&
	    Guikit::Keyboard::modifier_state_contains (ev->state, Guikit::Keyboard::TertiaryModifier)) {
		toggle_bypass ();
		drag_target = 0;
		return true;
	}
	if (ev->button != 1 && ev->button != 2) {
		return false;
	}
	// The final position is applied before drag_target is cleared, since handle_motion ignores
	// events without a target.
	const bool r = handle_motion ((int) floor (ev->x), (int) floor (ev->y), (GdkModifierType) ev->state);
	drag_target = 0;
	return r;
}

bool
Panner2d::on_motion_notify_event (GdkEventMotion* ev)
{
	int x, y;
	GdkModifierType state;
	if (ev->is_hint) {
		gdk_window_get_pointer (ev->window, &x, &y, &state);
	} else {
		x = (int) floor (ev->x);
		y = (int) floor (ev->y);
		state = (GdkModifierType) ev->state;
	}
	return handle_motion (x, y, state);
}

bool
Panner2d::handle_motion (int evx, int evy, GdkModifierType state)
{
	if (!drag_target || !(state & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK))) {
		return false;
	}
	// Button 2 consumes the motion without moving the marker, even with button 1 held as well.
	if (state & GDK_BUTTON2_MASK) {
		return true;
	}
	const int px = (int) (evx - hoffset);
	const int py = (int) (evy - voffset);
	double tx, ty;
	screen_point (*drag_target, true, tx, ty);
	// A pointer still on the marker's own pixel sends nothing; otherwise rounding to whole pixels
	// would nudge the value.
	if (px == (int) tx && py == (int) ty) {
		return true;
	}
	Kiln::CartesianVector c (px, py, 0.0);
	gtk_to_cart (c);
	double azi, ele = 0.0, len;
	if (!have_elevation) {
		// Without elevation only the direction from the centre counts, so the pointer may be
		// anywhere inside or outside the circle.
		clamp_to_circle (c.x, c.y);
		Kiln::cartesian_to_spherical (c.x, c.y, 0.0, azi, ele, len);
	} else {
		// With elevation the distance from the centre sets the height: (0.6, 0) gives z 0.8, angle
		// 0 and elevation 53.1, so the panner receives position 0.75 and elevation about 0.59.
		sphere_project (c.x, c.y, c.z);
		azi = atan2 (c.y, c.x) * 180.0 / M_PI;
		ele = asin (c.z) * 180.0 / M_PI;
	}
	// Converts the screen angle to the panner's azimuth: the left edge, 180, gives 90 and the top,
	// 90, gives 180. fmod keeps the sign, so a negative result is lifted by 360.
	azi = fmod (270.0 - azi, 360.0);
	if (azi < 0) {
		azi += 360.0;
	}
	if (drag_target != &position_target) {
		return true;
	}
	if (boost::shared_ptr<Panner> p = shell->panner ()) {
		// position_target is not touched here; it moves once the panner reports the change.
		p->set_position (azi / 360.0);
		if (have_elevation) {
			p->set_elevation (ele / 90.0);
		}
	}
	return true;
}

bool
Panner2d::on_scroll_event (GdkEventScroll* ev)
{
	boost::shared_ptr<Panner> p = shell->panner ();
	if (!p) {
		return true;
	}
	// One notch is one degree, 1/360 of a turn, counted from the control's value. Down or left
	// adds, which takes the marker clockwise on the screen.
	const double v = shell->pannable ()->pan_azimuth_control ()->get_value ();
	switch (ev->direction) {
	case GDK_SCROLL_DOWN:
	case GDK_SCROLL_LEFT:
		p->set_position (v + 1.0 / 360.0);
		break;
	case GDK_SCROLL_UP:
	case GDK_SCROLL_RIGHT:
		p->set_position (v - 1.0 / 360.0);
		break;
	}
	return true;
}

bool
Panner2d::on_expose_event (GdkEventExpose* ev)
{
	Cairo::RefPtr<Cairo::Context> cr = get_window ()->create_cairo_context ();
	cr->rectangle (ev->area.x, ev->area.y, ev->area.width, ev->area.height);
	uint32_t bg = send_mode ? UIConfiguration::instance ().color ("send bg") : colors.background;
	if (bypassed ()) {
		// Bypass keeps the colour but lowers its alpha to 0x33, a fifth.
		bg = (bg & 0xffffff00) | 0x33;
	}
	set_source_rgba (cr, bg);
	// The exposed rectangle is in widget coordinates, so it is filled and made the clip before the
	// origin moves to the circle's frame.
	cr->fill_preserve ();
	cr->clip ();
	cr->translate (hoffset, voffset);

	const double r = radius;
	const double d = 2 * r;
	cr->set_line_width (1.0);
	set_source_rgba (cr, colors.crosshairs);
	cr->move_to (0, r);
	cr->line_to (d, r);
	cr->stroke ();
	cr->move_to (r, 0);
	cr->line_to (r, d);
	cr->stroke ();

	cr->set_line_width (1.5);
	set_source_rgba (cr, colors.outline);
	cr->arc (r, r, r, 0, 2 * M_PI);
	cr->stroke ();

	// A target at elevation 90 - k projects to sin(k) of the radius, so the k = 30 ring, at half
	// the radius, marks 60 degrees. The 45 degree ring keeps its full alpha, the others get 0xe6.
	for (int k = 15; k <= 75; k += 15) {
		cr->set_line_width (0.5 + k / 150.0);
		set_source_rgba (cr, k == 45 ? colors.rings : ((colors.rings & 0xffffff00) | 0xe6));
		cr->arc (r, r, r * sin (k * M_PI / 180.0), 0, 2 * M_PI);
		cr->stroke ();
	}
	if (bypassed ()) {
		return true;
	}

	boost::shared_ptr<Pannable> pa = shell->pannable ();
	if (signals.size () > 1 && pa->pan_width_control ()) {
		const double w = pa->pan_width_control ()->get_value ();
		const double a = pa->pan_azimuth_control ()->get_value ();
		// The sign of the width picks only the colour; its size sets the angle, centred on the
		// azimuth. Width 0.5 at azimuth 0.25 spans half a turn, from pi/2 to 3pi/2 clockwise,
		// around the left edge.
		const double s = fabs (w) * 2 * M_PI;
		cr->save ();
		cr->translate (r, r);
		cr->rotate (M_PI / 2.0);
		cr->rotate (2 * M_PI * a - s / 2.0);
		cr->move_to (0, 0);
		cr->arc_negative (0, 0, r, s, 0);
		cr->close_path ();
		set_source_rgba (cr, w >= 0 ? colors.width_fill : colors.inverted_width_fill);
		cr->fill ();
		cr->restore ();
	}

	const bool small = height <= 100;
	cr->select_font_face ("sans", Cairo::FONT_SLANT_NORMAL, Cairo::FONT_WEIGHT_NORMAL);
	const double signal_r = small ? 4 : 12;
	const double position_r = small ? 5 : 13;
	if (!small) {
		cr->set_font_size (10);
	}

	double x, y;
	screen_point (position_target, true, x, y);
	cr->arc (x, y, position_r, 0, 2 * M_PI);
	set_source_rgba (cr, colors.position_fill);
	cr->fill_preserve ();
	set_source_rgba (cr, colors.position_outline);
	cr->stroke ();

	for (Target* s : signals) {
		if (!s->visible) {
			continue;
		}
		Kiln::CartesianVector c;
		Kiln::spherical_to_cartesian (s->position.azi + 270, have_elevation ? s->position.ele : 0.0,
					      s->position.length, c.x, c.y, c.z);
		cart_to_gtk (c);
		cr->arc (c.x, c.y, signal_r, 0, 2 * M_PI);
		set_source_rgba (cr, colors.signal_fill);
		cr->fill_preserve ();
		set_source_rgba (cr, colors.signal_outline);
		cr->stroke ();
		if (!small && !s->text.empty ()) {
			set_source_rgba (cr, colors.text);
			cr->move_to (c.x - 4, c.y + 4);
			cr->show_text (s->text);
		}
	}

	int n = 0;
	for (Target* s : speakers) {
		// Counted before the visibility test, so hidden speakers do not shift the numbers of later
		// ones.
		++n;
		if (!s->visible) {
			continue;
		}
		const double g = s->position.azi + 270.0;
		Kiln::CartesianVector c;
		Kiln::spherical_to_cartesian (g, s->position.ele, s->position.length, c.x, c.y, c.z);
		cart_to_gtk (c);
		cr->move_to (c.x, c.y);
		cr->save ();
		// Cairo's angles run clockwise and g runs counterclockwise, hence the minus; the symbol's
		// x axis then points away from the centre. The current point survives the change of
		// matrix, so the relative lines start at the speaker.
		cr->rotate (-g * M_PI / 180.0);
		cr->scale (small ? 0.8 : 1.2, small ? 0.8 : 1.2);
		cr->rel_line_to (4, -2);
		cr->rel_line_to (0, -7);
		cr->rel_line_to (5, 5);
		cr->rel_line_to (5, 0);
		cr->rel_line_to (0, 5);
		cr->rel_line_to (-5, 0);
		cr->rel_line_to (-5, 5);
		cr->rel_line_to (0, -7);
		cr->close_path ();
		set_source_rgba (cr, colors.speaker_fill);
		cr->fill ();
		cr->restore ();
		if (!small) {
			cr->set_font_size (16);
			Kiln::CartesianVector t;
			// The number sits at 0.85 of the unit length, inside the rim on the speaker's own
			// bearing.
			Kiln::spherical_to_cartesian (g, s->position.ele, 0.85, t.x, t.y, t.z);
			cart_to_gtk (t);
			cr->move_to (t.x, t.y);
			cr->show_text (std::to_string (n));
		}
	}
	return true;
}

/* ---- the window ---- */

Panner2dWindow::Panner2dWindow (boost::shared_ptr<PannerShell> p, int size, uint32_t n_inputs)
	: SorrelWindow (_ ("Panner (2D)"))
	, widget (p, size)
	, bypass_button (_ ("Bypass"))
	, width_adjustment (0, -100, 100, 1, 5, 0)
	, width_spinner (width_adjustment, 0, 0)
{
	widget.set_name ("MixerPanZone");
	set_title (_ ("Panner"));
	widget.set_size_request (size, size);
	bypass_button.signal_toggled ().connect ([this] () { bypass_toggled (); });
	width_spinner.signal_changed ().connect ([this] () { width_changed (); });
	Guikit::UI* gui = Guikit::UI::instance ();
	p->Changed.connect (
		connections, invalidator (*this), [this] () { set_bypassed (); }, gui);
	p->PannableChanged.connect (
		connections, invalidator (*this), [this] () { pannable_handler (); }, gui);
	// The width's connection has its own list, so pannable_handler can drop it without losing the
	// shell's.
	if (boost::shared_ptr<AutomationControl> w = p->pannable ()->pan_width_control ()) {
		w->Changed.connect (
			panvalue_connections, invalidator (*this),
			[this] (bool, Kiln::Controllable::GroupControlDisposition) { set_width (); }, gui);
	}
	button_box.set_spacing (6);
	button_box.pack_start (bypass_button, false, false);
	left_side.set_spacing (6);
	left_side.pack_start (button_box, false, false);
	boost::shared_ptr<Panner> pn = p->panner ();
	Gtk::Label* l = Gtk::manage (new Gtk::Label (
		pn ? pn->describe_parameter (Tessera::Parameter (PanWidthAutomation)) : std::string ()));
	l->set_alignment (0, 1);
	spinner_box.pack_start (*l, false, false);
	spinner_box.pack_start (width_spinner, false, false);
	left_side.pack_start (spinner_box, false, false);
	l->show ();
	bypass_button.show ();
	button_box.show ();
	width_spinner.show ();
	spinner_box.show ();
	left_side.show ();
	hpacker.set_spacing (6);
	hpacker.set_border_width (12);
	hpacker.pack_start (widget, false, false);
	hpacker.pack_start (left_side, false, false);
	hpacker.show ();
	add (hpacker);
	reset (n_inputs);
	// The engine's values go into controls that are already connected; the handlers compare, find
	// them equal and send nothing back.
	set_width ();
	set_bypassed ();
	widget.show ();
}

void
Panner2dWindow::reset (uint32_t n_inputs)
{
	widget.reset (n_inputs);
}

void
Panner2dWindow::set_width ()
{
	boost::shared_ptr<AutomationControl> w = widget.get_shell ()->pannable ()->pan_width_control ();
	if (!w) {
		return;
	}
	const float v = (float) (w->get_value () * 100.0);
	// The spinner shows percent. Width 0.5 sets 50, width_changed turns that back into 0.5, finds
	// it equal and stops, so the two do not call each other endlessly.
	if (v != (float) width_spinner.get_value ()) {
		width_spinner.set_value (v);
	}
}

void
Panner2dWindow::width_changed ()
{
	boost::shared_ptr<PannerShell> s = widget.get_shell ();
	boost::shared_ptr<AutomationControl> w = s->pannable ()->pan_width_control ();
	const float n = (float) (width_spinner.get_value () * 0.01);
	if (w && s->panner () && n != (float) w->get_value ()) {
		s->panner ()->set_width (n);
	}
}

void
Panner2dWindow::bypass_toggled ()
{
	boost::shared_ptr<PannerShell> s = widget.get_shell ();
	if (bypass_button.get_active () != s->bypassed ()) {
		s->set_bypassed (bypass_button.get_active ());
	}
}

void
Panner2dWindow::set_bypassed ()
{
	boost::shared_ptr<PannerShell> s = widget.get_shell ();
	// set_active fires bypass_toggled, which by then finds button and shell in agreement.
	if (bypass_button.get_active () != s->bypassed ()) {
		bypass_button.set_active (s->bypassed ());
	}
	boost::shared_ptr<Panner> p = s->panner ();
	spinner_box.set_sensitive (p && p->what_can_be_automated ().count (Tessera::Parameter (PanWidthAutomation)));
}

void
Panner2dWindow::pannable_handler ()
{
	// The old control must be let go first, or it would still drive the spinner.
	panvalue_connections.drop_connections ();
	if (boost::shared_ptr<AutomationControl> w = widget.get_shell ()->pannable ()->pan_width_control ()) {
		w->Changed.connect (
			panvalue_connections, invalidator (*this),
			[this] (bool, Kiln::Controllable::GroupControlDisposition) { set_width (); },
			Guikit::UI::instance ());
	}
	set_width ();
}

bool
Panner2dWindow::on_key_press_event (GdkEventKey* ev)
{
	return SORREL_UI_UTILS::relay_key_press (ev, this);
}

bool
Panner2dWindow::on_key_release_event (GdkEventKey*)
{
	return true;
}
