/*
 * Turns pointer, wheel and controllable input into transport speed requests and draws the
 * resulting speed as a knob on a line. Input ends up in shuttle_fract, a deflection from -1 to 1,
 * which use_shuttle_fract() clamps, limits in rate and converts to a speed by the configured
 * units. In the other direction map_transport_state() compares the transport's speed with the one
 * last drawn and derives shuttle_fract from it. render() closes the loop by recording
 * displayed_speed. In Sprung mode a drag ends at the speed it began with; in Wheel mode the new
 * speed stays.
 */
#include "transport/shuttle_control.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include <glib.h>
#include <gtkmm/radiomenuitem.h>
#include <gtkmm/separatormenuitem.h>

#include "guikit/colors.h"
#include "guikit/gtk_ui.h"
#include "guikit/keyboard.h"
#include "sorrel/audioengine.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_transport.h"

#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "transport/transport_requests.h"

namespace {

// A value no real speed comes near, so that comparing it with the transport's speed counts as a
// change.
float const nothing_shown = -100000000.0f;

// Rounds halves away from zero, so both signs behave alike: 2.5 gives 3 and -2.5 gives -3.
double
round_away (double x)
{
	return x < 0 ? -std::floor (-x + 0.5) : std::floor (x + 0.5);
}

float
pow2_twelfth (int st)
{
	return (float) pow (2.0, st * 0.08333333333333333);
}

} // namespace

// Approximates log2 from the bits of an IEEE single: the exponent gives the whole part and a
// quadratic in the mantissa the rest. x must be positive, so callers pass absolute values. Zero
// does not fail but gives -127, which is why callers treat a stop separately.
float
ShuttleControl::approx_log2 (float x)
{
	uint32_t bits;
	memcpy (&bits, &x, sizeof (bits));
	// The bias taken off is 128, not 127, because the polynomial gives 1 for a mantissa of 1. For
	// x = 8 the exponent field is 130, so e is 2, and 2 + 1 is 3.
	float const e = (float) ((int) ((bits >> 23) & 0xFF) - 128);
	bits = (bits & 0x807FFFFF) + 0x3F800000;
	float m;
	memcpy (&m, &bits, sizeof (m));
	// For x = 1.5 this is about 1.583 - 1 = 0.583 against a true 0.585, close enough for rounding
	// to a semitone.
	return (-0.33333334f * m + 2.0f) * m - 0.6666667f + e;
}

// Semitones count from normal speed: 1.0 is 0, 2.0 is 12 and 0.5 is -12. The direction goes into
// reverse, since the sign of the result already means faster or slower.
int
ShuttleControl::speed_as_semitones (float speed, bool& reverse)
{
	reverse = speed < 0;
	return (int) round_away (12.0 * approx_log2 (fabsf (speed)));
}

float
ShuttleControl::semitones_as_speed (int st, bool reverse)
{
	float const s = pow2_twelfth (st);
	return reverse ? -s : s;
}

// Deflection is logarithmic here: a quarter is normal speed, or 0 semitones, and full deflection
// is 24 semitones, four times normal speed.
int
ShuttleControl::fract_as_semitones (float f, bool& reverse)
{
	reverse = f < 0;
	return (int) round_away (12.0 * approx_log2 (fabsf (4.0f * f)));
}

float
ShuttleControl::semitones_as_fract (int st, bool reverse)
{
	float const f = 0.25f * pow2_twelfth (st);
	return reverse ? -f : f;
}

// In semitones the speed snaps to whole steps and does not depend on max_speed. In percent it is
// proportional: half deflection with a maximum of 8 gives 4.
double
ShuttleControl::fract_as_speed (float f, SORREL::ShuttleUnits units, float max_speed)
{
	if (units == SORREL::Semitones) {
		// Zero has no logarithm, so a stop is returned before the conversion.
		if (f == 0) {
			return 0.0;
		}
		bool reverse;
		int const st = fract_as_semitones (f, reverse);
		return semitones_as_speed (st, reverse);
	}
	return (float) (f * max_speed);
}

// Fits a stored maximum to the speeds the menu offers by rounding down: 5 becomes 4. Anything
// below 2 becomes 1.5, and a value at or above the ceiling becomes the ceiling.
float
ShuttleControl::restored_max_speed (float v, float ceiling)
{
	if (v >= ceiling) {
		return ceiling;
	}
	for (float step : { 6.0f, 4.0f, 3.0f, 2.0f }) {
		if (v >= step) {
			return step;
		}
	}
	return 1.5f;
}

// The arrow shows the direction, so percentages are printed without a sign: -0.5 reads "< 50.0%".
// In semitones the sign means faster or slower, and normal speed is shown as +0 instead of "Play".
std::string
ShuttleControl::speed_text (double v, SORREL::ShuttleUnits units)
{
	char buf[32];
	if (v == 0) {
		return _ ("Stop");
	}
	if (units == SORREL::Semitones) {
		bool reverse;
		int const st = speed_as_semitones ((float) v, reverse);
		snprintf (buf, sizeof (buf), v > 0 ? _ ("> %+2d st") : _ ("< %+2d st"), st);
	} else if (v == 1.0) {
		return _ ("Play");
	} else if (v > 0) {
		snprintf (buf, sizeof (buf), _ ("> %.1f%%"), v * 100);
	} else {
		snprintf (buf, sizeof (buf), _ ("< %.1f%%"), -v * 100);
	}
	return buf;
}

ShuttleControl::ShuttleControllable::ShuttleControllable (ShuttleControl& s)
	: Kiln::Controllable ("Shuttle")
	, sc (s)
{
}

// Maps the controllable's range linearly on to 0 to 1; get_value() is the inverse. The request may
// be a stop, and it is subject to the rate limit.
void
ShuttleControl::ShuttleControllable::set_value (double v, Kiln::Controllable::GroupControlDisposition)
{
	sc.shuttle_fract = (float) ((v - lower ()) / (upper () - lower ()));
	sc.use_shuttle_fract (false, true);
}

double
ShuttleControl::ShuttleControllable::get_value () const
{
	return lower () + (upper () - lower ()) * sc.shuttle_fract;
}

ShuttleControl::ShuttleControl ()
	: shuttle_fract (0)
	, shuttle_max_speed (8.0f)
	, displayed_speed (nothing_shown)
	, grabbed (false)
	, speed_at_grab (0)
	, requested_speed (0)
	, last_request_time (0)
	, hovering (false)
	, _context_menu (0)
{
	_controllable.reset (new ShuttleControllable (*this));
	binding_proxy.set_controllable (_controllable);

	_info_button.set_sizing_text (Q_ ("LogestShuttle|< +00 st"));
	_info_button.set_name ("shuttle text");
	_info_button.set_sensitive (false);

	set_tooltip_text (_ ("Shuttle speed control (Context-click for options)"));

	set_can_focus (true);
	add_events (Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK |
		    Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::SCROLL_MASK);
	set_name ("ShuttleControl");
	ensure_style ();

	// Must run before the first drawing or request, as both scale by shuttle_max_speed.
	shuttle_max_speed = restored_max_speed (SORREL::Config->get_shuttle_max_speed (),
						SORREL::Config->get_max_transport_speed ());

	SORREL::Config->ParameterChanged.connect (
		parameter_connection, MISSING_INVALIDATOR, [this] (std::string k) { parameter_changed (k); },
		Guikit::UI::instance ());
	UIConfiguration::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &ShuttleControl::set_colors));
	set_colors ();
	/* a widget's natural height: as tall as its text button */
	set_size_request (100, -1);
}

ShuttleControl::~ShuttleControl ()
{
	delete _context_menu;
}

void
ShuttleControl::set_session (SORREL::Session* s)
{
	SessionHandlePtr::set_session (s);
	set_sensitive (_session != 0);
	if (_session) {
		_session->add_controllable (_controllable);
	}
}

// The sign comes from the transport speed and the magnitude from the engine speed. With a
// transport speed of zero the result is 0, whatever the engine speed is.
double
ShuttleControl::signed_speed () const
{
	if (!_session) {
		return 0;
	}
	double const t = _session->transport ().transport_speed ();
	if (t > 0) {
		return _session->transport ().engine_speed ();
	}
	if (t < 0) {
		return -_session->transport ().engine_speed ();
	}
	return 0;
}

void
ShuttleControl::request (double speed, bool flag, bool zero_ok)
{
	if (!_session) {
		return;
	}
	if (zero_ok) {
		TransportRequests::set_speed (_session, speed, flag);
	} else {
		TransportRequests::set_speed_nonzero (_session, speed, flag);
	}
}

void
ShuttleControl::set_shuttle_fract (double f, bool zero_ok)
{
	shuttle_fract = (float) f;
	use_shuttle_fract (false, zero_ok);
}

// Every deflection becomes a request here. force skips the rate limit and is meant for single
// events such as a press, a release or a wheel notch, which no later event would make up for.
void
ShuttleControl::use_shuttle_fract (bool force, bool zero_ok)
{
	uint64_t const now = g_get_monotonic_time ();

	// Written as negated comparisons so that a NaN is caught as well; a plain test for being too
	// small would let it through.
	if (!(shuttle_fract > -1)) {
		shuttle_fract = -1;
	}
	if (!(shuttle_fract < 1)) {
		shuttle_fract = 1;
	}

	/* pointer motion and surfaces ask at most once per engine cycle */
	if (!force && (double) (now - last_request_time) < SORREL::AudioEngine::instance ()->usecs_per_cycle ()) {
		// A request that comes too early is dropped, not queued. shuttle_fract keeps the new
		// value, but requested_speed stays at the last one sent.
		return;
	}
	last_request_time = now;

	requested_speed = fract_as_speed (shuttle_fract, SORREL::Config->get_shuttle_units (), shuttle_max_speed);
	request (requested_speed, SORREL::Config->get_shuttle_behaviour () == SORREL::Wheel, zero_ok);
}

// The middle of the widget is 0 and its edges are -1 and 1, so x 150 in a width of 200 gives 0.5.
// Positions outside, as in a drag beyond the widget, are held at the edge, and a width of zero
// gives 0 instead of a division by zero.
float
ShuttleControl::fract_from_x (double x) const
{
	double const half = get_width () * 0.5;
	double d = x - half;
	d = std::max (-half, std::min (half, d));
	return half > 0 ? (float) (d / half) : 0.0f;
}

bool
ShuttleControl::mouse_shuttle (double x, bool force)
{
	shuttle_fract = fract_from_x (x);
	use_shuttle_fract (force, false);
	return true;
}

// A stopped transport is asked for 0, so that resetting the speed does not start it.
void
ShuttleControl::reset_speed ()
{
	if (_session) {
		TransportRequests::set_speed (_session, _session->transport ().transport_rolling () ? 1.0 : 0.0);
	}
}

void
ShuttleControl::set_shuttle_max_speed (float s)
{
	SORREL::Config->set_shuttle_max_speed (s);
	shuttle_max_speed = s;
	// With this value map_transport_state() sees a changed speed and works out the deflection
	// against the new maximum. render() replaces it with the speed it draws.
	displayed_speed = nothing_shown;
}

// Only the configuration is written; the redraw follows from its change signal through
// parameter_changed(). The same goes for set_shuttle_style().
void
ShuttleControl::set_shuttle_units (SORREL::ShuttleUnits u)
{
	SORREL::Config->set_shuttle_units (u);
}

void
ShuttleControl::set_shuttle_style (SORREL::ShuttleBehaviour b)
{
	SORREL::Config->set_shuttle_behaviour (b);
}

// The order matters: the binding proxy sees the press first, then the context menu, and only a
// plain press of button 1 starts a drag.
bool
ShuttleControl::on_button_press_event (GdkEventButton* ev)
{
	if (!_session) {
		return true;
	}
	if (binding_proxy.button_press_handler (ev)) {
		return true;
	}
	if (Guikit::Keyboard::is_context_menu_event (ev)) {
		if (!_context_menu) {
			build_shuttle_context_menu ();
		}
		_context_menu->popup (ev->button, ev->time);
		return true;
	}
	if (ev->button != 1) {
		return true;
	}
	// A shortcut back to normal speed. It returns before the grab, so no drag begins and the
	// release does nothing more.
	if (Guikit::Keyboard::modifier_state_equals (ev->state, Guikit::Keyboard::TertiaryModifier)) {
		if (_session->transport ().transport_rolling ()) {
			TransportRequests::set_speed (_session, 1.0);
		}
		return true;
	}
	add_modal_grab ();
	grabbed = true;
	// The speed has to be saved before mouse_shuttle() asks for another one, as a Sprung release
	// returns to it.
	speed_at_grab = requested_speed = signed_speed ();
	mouse_shuttle (ev->x, true);
	// The grab keeps motion and the release coming when the pointer leaves the widget;
	// on_button_release_event() has to undo both this and the modal grab.
	gdk_pointer_grab (ev->window, false,
			  GdkEventMask (GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK),
			  NULL, NULL, ev->time);
	return true;
}

bool
ShuttleControl::on_button_release_event (GdkEventButton* ev)
{
	if (!_session) {
		return true;
	}
	bool const wheel = SORREL::Config->get_shuttle_behaviour () == SORREL::Wheel;
	if (ev->button == 1 && grabbed) {
		grabbed = false;
		remove_modal_grab ();
		gdk_pointer_ungrab (GDK_CURRENT_TIME);
		// Sprung: a transport that was moving at the press goes back to that speed, and one that
		// stood still is halted.
		if (!wheel) {
			if (speed_at_grab != 0) {
				TransportRequests::set_speed (_session, speed_at_grab);
			} else {
				TransportRequests::halt (_session);
			}
		} else {
			// The last motion may have been dropped by the rate limit, so the final position is
			// sent once more, forced.
			mouse_shuttle (ev->x, true);
		}
	} else if (ev->button == 2) {
		if (_session->transport ().transport_rolling ()) {
			TransportRequests::set_speed (_session, 1.0, wheel);
		}
	}
	return true;
}

// Steps the deflection by one notch and asks for the speed at once. In Sprung mode the wheel does
// nothing, as no release would follow to spring back.
bool
ShuttleControl::on_scroll_event (GdkEventScroll* ev)
{
	if (!_session || SORREL::Config->get_shuttle_behaviour () == SORREL::Sprung) {
		return true;
	}
	bool up;
	switch (ev->direction) {
	case GDK_SCROLL_UP:
	case GDK_SCROLL_RIGHT:
		up = true;
		break;
	case GDK_SCROLL_DOWN:
	case GDK_SCROLL_LEFT:
		up = false;
		break;
	default:
		return false;
	}
	if (SORREL::Config->get_shuttle_units () == SORREL::Percentage) {
		// With a maximum speed of 8 a notch is 0.01, or one percent of normal speed.
		shuttle_fract = (float) (shuttle_fract + (up ? 0.00125 : -0.00125));
	} else {
		if (shuttle_fract == 0) {
			// Zero has no semitone value to step from, so the first notch goes straight to 1
			// semitone in the wheel's direction.
			shuttle_fract = semitones_as_fract (1, !up);
		} else {
			bool reverse;
			int st = fract_as_semitones (shuttle_fract, reverse);
			st += up ? 1 : -1;
			shuttle_fract = semitones_as_fract (st, reverse);
		}
		/* the slowest speed each way, never a stop */
		if (shuttle_fract > -0.0625f && shuttle_fract < 0.0625f) {
			shuttle_fract = up ? 0.0625f : -0.0625f;
		}
	}
	use_shuttle_fract (true, false);
	return true;
}

bool
ShuttleControl::on_motion_notify_event (GdkEventMotion* ev)
{
	if (_session && grabbed) {
		shuttle_fract = fract_from_x (ev->x);
		use_shuttle_fract (false, false);
	}
	return true;
}

bool
ShuttleControl::on_enter_notify_event (GdkEventCrossing* ev)
{
	hovering = true;
	if (UIConfiguration::instance ().get_widget_prelight ()) {
		queue_draw ();
	}
	return CairoWidget::on_enter_notify_event (ev);
}

bool
ShuttleControl::on_leave_notify_event (GdkEventCrossing* ev)
{
	hovering = false;
	if (UIConfiguration::instance ().get_widget_prelight ()) {
		queue_draw ();
	}
	return CairoWidget::on_leave_notify_event (ev);
}

// Brings the deflection into line with the transport's real speed. Differences under 0.005 from
// the drawn speed cause no redraw, apart from the exact values handled below.
void
ShuttleControl::map_transport_state ()
{
	float const speed = (float) signed_speed ();
	bool const semitones = SORREL::Config->get_shuttle_units () == SORREL::Semitones;
	auto derive = [&] () {
		if (semitones) {
			bool reverse;
			int const st = speed_as_semitones (speed, reverse);
			shuttle_fract = semitones_as_fract (st, reverse);
		} else {
			shuttle_fract = speed / shuttle_max_speed;
		}
	};
	if (fabsf (speed - displayed_speed) >= 0.005f) {
		// Tiny residues count as a stop, which also keeps them away from the logarithm.
		if (fabsf (speed) <= 4.440892e-16f) {
			shuttle_fract = 0;
		} else {
			derive ();
		}
		queue_draw ();
	} else if (speed == 1.0f) {
		// Exactly 1.0 is drawn even if the last speed was as near as 0.998, so that the text can
		// change to "Play". Exactly 0 gets the same treatment for "Stop".
		if (displayed_speed != 1.0f) {
			derive ();
			queue_draw ();
		}
	} else if (speed == 0.0f) {
		shuttle_fract = 0;
		if (displayed_speed != 0.0f) {
			queue_draw ();
		}
	}
}

void
ShuttleControl::parameter_changed (std::string key)
{
	if (key == "shuttle-behaviour") {
		switch (SORREL::Config->get_shuttle_behaviour ()) {
		case SORREL::Sprung:
			if (!_session) {
				return;
			}
			// Changing to Sprung ends a lasting shuttle speed: a rolling transport returns to
			// normal speed. If it already runs at that speed or is stopped, a redraw is enough.
			if (_session->transport ().transport_rolling () && signed_speed () != 1.0) {
				TransportRequests::set_speed (_session, 1.0);
			} else {
				queue_draw ();
			}
			break;
		case SORREL::Wheel:
			queue_draw ();
			break;
		}
	} else if (key == "shuttle-max-speed" || key == "shuttle-units") {
		queue_draw ();
	}
}

void
ShuttleControl::set_colors ()
{
	uint32_t const c = UIConfiguration::instance ().color ("shuttle bg");
	bg_colour[0] = (c >> 24) / 255.0f;
	bg_colour[1] = ((c >> 16) & 0xff) / 255.0f;
	bg_colour[2] = ((c >> 8) & 0xff) / 255.0f;
	queue_draw ();
}

// The gradient is laid out for one height, so each allocation builds it again.
void
ShuttleControl::on_size_allocate (Gtk::Allocation& a)
{
	gradient.clear ();
	CairoWidget::on_size_allocate (a);
	uint32_t const c = UIConfiguration::instance ().color ("shuttle");
	double const r = c >> 24, g = (c >> 16) & 0xff, b = (c >> 8) & 0xff;
	gradient = Cairo::LinearGradient::create (0, 0, 0, a.get_height ());
	// The factors apply to channels from 0 to 255: 0.0025 gives about 64% brightness at the top,
	// the full colour comes at 0.4, and the bottom falls to half.
	gradient->add_color_stop_rgb (0, r * 0.0025, g * 0.0025, b * 0.0025);
	gradient->add_color_stop_rgb (0.4, r / 255, g / 255, b / 255);
	gradient->add_color_stop_rgb (1.0, r * 0.001953125, g * 0.001953125, b * 0.001953125);
}

void
ShuttleControl::render (Cairo::RefPtr<Cairo::Context> const& cr, cairo_rectangle_t*)
{
	int const W = get_width ();
	int const H = get_height ();
	bool const lit = UIConfiguration::instance ().get_widget_prelight () && hovering;

	cr->set_line_width (3);
	cr->set_line_cap (Cairo::LINE_CAP_ROUND);
	cr->move_to (3, H / 2);
	cr->line_to (W - 3, H / 2);
	cr->set_source_rgb (bg_colour[0], bg_colour[1], bg_colour[2]);
	if (lit) {
		cr->stroke_preserve ();
		cr->set_source_rgba (1, 1, 1, 0.15);
	}
	cr->stroke ();

	// During a drag the knob follows the requested speed, so it does not wait for the transport to
	// catch up. The clamp holds it on the line when the speed exceeds the maximum.
	double c = (grabbed ? requested_speed : signed_speed ()) / shuttle_max_speed;
	c = std::max (-1.0, std::min (1.0, c));
	double const w = round_away (0.66 * H);
	// The knob's left side runs from 0 to W - w. For W 200 and H 20, w is 13, so a stop puts it at
	// 93.5 and full speed forward at 187.
	double const x = ((W - w) + (W - w) * c) * 0.5;

	Guikit::rounded_rectangle (cr, x, 0, w, H, 5);
	cr->set_source_rgb (0, 0, 0);
	cr->fill ();
	Guikit::rounded_rectangle (cr, x + 1, 1, w - 2, H - 2, 3.5);
	if (flat_buttons () || !gradient) {
		uint32_t const s = UIConfiguration::instance ().color ("shuttle");
		cr->set_source_rgb ((s >> 24) / 255.0, ((s >> 16) & 0xff) / 255.0, ((s >> 8) & 0xff) / 255.0);
	} else {
		cr->set_source (gradient);
	}
	if (lit) {
		cr->fill_preserve ();
		cr->set_source_rgba (1, 1, 1, 0.15);
	}
	cr->fill ();

	double const v = signed_speed ();
	// Records what is on screen for the comparison in map_transport_state(). The text shows the
	// transport's real speed, even during a drag.
	displayed_speed = (float) v;
	_info_button.set_text (speed_text (v, SORREL::Config->get_shuttle_units ()));
}

void
ShuttleControl::build_shuttle_context_menu ()
{
	using namespace Gtk;
	_context_menu = new Menu;
	auto submenu = [this] (const char* label) {
		MenuItem* item = manage (new MenuItem (label));
		Menu* m = manage (new Menu);
		item->set_submenu (*m);
		_context_menu->append (*item);
		return m;
	};
	auto radio = [] (Menu* m, RadioMenuItem::Group& g, std::string const& label, bool active,
			 sigc::slot<void> const& slot) {
		RadioMenuItem* i = manage (new RadioMenuItem (g, label));
		// The current choice is made active before the handler is connected, so building the menu
		// does not write the configuration.
		if (active) {
			i->set_active (true);
		}
		/* only the item turned on acts, not the one turned off */
		i->signal_toggled ().connect ([i, slot] () {
			if (i->get_active ()) {
				slot ();
			}
		});
		m->append (*i);
	};

	Menu* units = submenu (_ ("Units"));
	RadioMenuItem::Group ug;
	SORREL::ShuttleUnits const u = SORREL::Config->get_shuttle_units ();
	radio (units, ug, _ ("Percent"), u == SORREL::Percentage,
	       sigc::bind (sigc::mem_fun (*this, &ShuttleControl::set_shuttle_units), SORREL::Percentage));
	radio (units, ug, _ ("Semitones"), u == SORREL::Semitones,
	       sigc::bind (sigc::mem_fun (*this, &ShuttleControl::set_shuttle_units), SORREL::Semitones));

	Menu* mode = submenu (_ ("Mode"));
	RadioMenuItem::Group mg;
	SORREL::ShuttleBehaviour const b = SORREL::Config->get_shuttle_behaviour ();
	radio (mode, mg, _ ("Sprung"), b == SORREL::Sprung,
	       sigc::bind (sigc::mem_fun (*this, &ShuttleControl::set_shuttle_style), SORREL::Sprung));
	radio (mode, mg, _ ("Wheel"), b == SORREL::Wheel,
	       sigc::bind (sigc::mem_fun (*this, &ShuttleControl::set_shuttle_style), SORREL::Wheel));

	Menu* speed = submenu (_ ("Maximum speed"));
	RadioMenuItem::Group sg;
	struct Speed {
		const char* label;
		float value;
	};
	Speed const speeds[] = { { "8", 8.0f }, { "6", 6.0f }, { "4", 4.0f },
				 { "3", 3.0f }, { "2", 2.0f }, { "1.5", 1.5f } };
	for (Speed const& s : speeds) {
		// Comparing floats for equality works for the listed speeds, because restored_max_speed()
		// and this menu use the same constants. Any other maximum selects none of them.
		radio (speed, sg, s.label, s.value == shuttle_max_speed,
		       sigc::bind (sigc::mem_fun (*this, &ShuttleControl::set_shuttle_max_speed), s.value));
	}
	_context_menu->append (*manage (new SeparatorMenuItem));
	MenuItem* reset = manage (new MenuItem (_ ("Reset to 100%")));
	reset->signal_activate ().connect (sigc::mem_fun (*this, &ShuttleControl::reset_speed));
	_context_menu->append (*reset);
	_context_menu->show_all ();
}
