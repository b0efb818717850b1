/* Toggles and buttons of the console sections, the mix-bus assign
 * switches and labels, and the compressor mode selector and legend. */
#include <cmath>
#include <iostream>

#include <gtkmm/toggleaction.h>
#include <pangomm/layout.h>

#include "config/ui_configuration.h"
#include "console/marten_vca_strips.h"
#include "console/marten_widgets.h"
#include "guikit/colors.h"
#include "guikit/gtk_ui.h"
#include "guikit/keyboard.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/event_loop.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route.h"
#include "sorrel/route_group.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_solo.h"
#include "sorrel/vca.h"

using namespace SORREL;
using Guikit::Keyboard;

namespace {

void
rr (Cairo::RefPtr<Cairo::Context> const& ctx, double x, double y, double w, double h, double r)
{
	Guikit::rounded_rectangle (ctx, x, y, w, h, r);
}

// Splits a packed colour into red, green and blue and drops its alpha; callers choose the opacity
// when they paint.
void
split (uint32_t c, double out[3])
{
	double a;
	Guikit::color_to_rgba (c, out[0], out[1], out[2], a);
}

// The gradient runs from y = 0 to h in the current coordinates, so the context must already be
// moved to the widget's origin. a0 is the opacity at the top, a1 at the bottom.
Cairo::RefPtr<Cairo::LinearGradient>
vertical (double h, double a0, double a1, bool white)
{
	Cairo::RefPtr<Cairo::LinearGradient> g = Cairo::LinearGradient::create (0, 0, 0, h);
	double const c = white ? 1 : 0;
	g->add_color_stop_rgba (0, c, c, c, a0);
	g->add_color_stop_rgba (1, c, c, c, a1);
	return g;
}

// Draws around the current origin, so callers translate to the centre first. Starting a new path
// stops Cairo from joining the arc to an earlier point. A tiny LED can ask for a negative radius:
// with d = 4 the colour disc would be 2 - 3 = -1, which becomes 0.
void
disc (Cairo::RefPtr<Cairo::Context> const& ctx, double r)
{
	ctx->begin_new_path ();
	ctx->arc (0, 0, std::max (0.0, r), 0, 2 * M_PI);
}

Glib::RefPtr<Pango::Layout>
layout_of (Cairo::RefPtr<Cairo::Context> const& ctx, std::string const& text, Pango::FontDescription const& f, int& tw,
	   int& th)
{
	Glib::RefPtr<Pango::Layout> l = Pango::Layout::create (ctx);
	l->set_font_description (f);
	l->set_text (text);
	l->get_pixel_size (tw, th);
	return l;
}

// Entering announces the control as the one under the pointer, and leaving announces an empty
// pointer. A weak pointer is passed, so the announcement does not keep the control alive. Without
// a control only the hover flag changes. Returns true for these two event types alone.
bool
focus_event (GdkEvent* ev, boost::shared_ptr<AutomationControl> const& c, bool& hover)
{
	if (ev->type == GDK_ENTER_NOTIFY) {
		if (c) {
			Kiln::Controllable::GUIFocusChanged (boost::weak_ptr<Kiln::Controllable> (c));
		}
		hover = true;
		return true;
	}
	if (ev->type == GDK_LEAVE_NOTIFY) {
		if (c) {
			Kiln::Controllable::GUIFocusChanged (boost::weak_ptr<Kiln::Controllable> ());
		}
		hover = false;
		return true;
	}
	return false;
}

} // namespace

/* MartenToggle */

MartenToggle::MartenToggle (SorrelCanvas::Container* parent)
	: MartenWidget (parent)
	, style_name ("marten toggle")
	, shown_value (0)
	, bus_number (-1)
{
	show_reading (shown_value, PlainValue);
	led_color[0] = led_color[1] = led_color[2] = 1;
	fill_color[0] = fill_color[1] = fill_color[2] = 0;
	Event.connect (sigc::mem_fun (*this, &MartenToggle::event_handler));
	UIConfiguration::instance ().ColorsChanged.connect (
		sigc::mem_fun (*this, &MartenToggle::color_handler_callback));
	// At this point style_name is still the default. Whoever changes it later must call
	// color_handler () again, as the fader section does.
	MartenToggle::color_handler ();
}

// Drops the old connection before storing the new control, so a change of the previous one can no
// longer update this widget. The current value is read at once, because Changed fires only for
// later changes. A null control leaves the toggle unbound, and a release then toggles nothing.
void
MartenToggle::set_controllable (boost::shared_ptr<Stripable> s, boost::shared_ptr<AutomationControl> c)
{
	_ctrl_connection.disconnect ();
	_ctrl.reset ();
	_stripable = s;
	_ctrl = c;
	_binding_proxy.set_controllable (c);
	if (c) {
		shown_value = (float) c->get_value ();
		c->Changed.connect (
			_ctrl_connection, invalidator (*this),
			[this] (bool, Kiln::Controllable::GroupControlDisposition) { update_display (); },
			Guikit::UI::instance ());
		redraw ();
	}
}

// The qualified call goes past MartenBigToggle's set_controllable (), which also sets up a timer
// and solo watches. Big mute and solo buttons must therefore be bound through set_controllable ()
// directly.
void
MartenToggle::set_route (boost::shared_ptr<Route> r, boost::shared_ptr<AutomationControl> c)
{
	MartenToggle::set_controllable (r, c);
}

// Colour names are built from the style: "mute button" looks up "mute button: fill" and "mute
// button: led active". Both names must exist in the colour configuration for each style in use.
void
MartenToggle::color_handler ()
{
	UIConfiguration& cfg = UIConfiguration::instance ();
	split (cfg.color (string_compose ("%1: fill", style_name)), fill_color);
	split (cfg.color (string_compose ("%1: led active", style_name)), led_color);
	redraw ();
}

// A press is offered to the connected handlers first, then to the binding proxy, and only then
// grabs the pointer. The value changes on release, not on press.
bool
MartenToggle::event_handler (GdkEvent* ev)
{
	switch (ev->type) {
	case GDK_BUTTON_PRESS:
		if (signal_button_press.emit (&ev->button)) {
			return true;
		}
		if (_binding_proxy.button_press_handler (&ev->button)) {
			return true;
		}
		grab ();
		_pressed = true;
		redraw ();
		return true;
	case GDK_BUTTON_RELEASE: {
		// The result is kept until after the cleanup: the grab and the pressed look must end even
		// when a handler takes the release, or the pointer would stay with this widget.
		bool const taken = signal_button_release.emit (&ev->button);
		ungrab ();
		_pressed = false;
		if (!taken && _ctrl) {
			toggle_gesture (ev->button.state);
		}
		redraw ();
		return true;
	}
	case GDK_ENTER_NOTIFY:
	case GDK_LEAVE_NOTIFY:
		focus_event (ev, _ctrl, _hovering);
		redraw ();
		return true;
	case GDK_SCROLL:
		// Vertical scrolling is claimed but changes nothing; sideways scrolling is passed on.
		return ev->scroll.direction == GDK_SCROLL_UP || ev->scroll.direction == GDK_SCROLL_DOWN;
	default:
		return true;
	}
}

// Flips the bound control, with modifiers choosing how far the change reaches. The caller must
// have checked that _ctrl is set.
void
MartenToggle::toggle_gesture (guint state)
{
	if (_ctrl->automation_state () == Touch) {
		_ctrl->set_automation_state (Write);
	}
	// Any nonzero value counts as on, so 0 becomes 1 and, for example, 0.5 becomes 0.
	float const v = (float) _ctrl->get_value () == 0 ? 1.f : 0.f;
	boost::shared_ptr<Route> const r = boost::dynamic_pointer_cast<Route> (_stripable);
	uint32_t const not_a_feeder = 0x20 | 0x40 | 0x80 | 0x2000;
	// The modifiers matter only for an assign switch, one whose bus_number is 0 or more, on a
	// route that has none of these flags and is not a mix bus itself. A strip that is no Route
	// leaves r null and takes the plain path at the end.
	if (r && !(r->presentation_info ().flags () & not_a_feeder) && r->mix_bus_number () == 0 && bus_number >= 0) {
		// The exact match for both modifiers has to come first, since the looser test for the
		// primary one below would also accept this combination. All channels get the same new
		// value v, whatever each had before.
		if (Keyboard::modifier_state_equals (state, Keyboard::PrimaryModifier | Keyboard::TertiaryModifier)) {
			r->session ().routes ().set_all_chan_bussing (bus_number, v);
			return;
		}
		if (Keyboard::modifier_state_contains (state, Keyboard::PrimaryModifier)) {
			r->set_bus_exclusively (bus_number, Kiln::Controllable::UseGroup);
			return;
		}
		// Holding the tertiary modifier alone skips this branch, so a route in a group can still
		// be changed by itself through the last line.
		if (!Keyboard::modifier_state_contains (state, Keyboard::TertiaryModifier) && r->route_group ()) {
			_ctrl->set_value (v, Kiln::Controllable::UseGroup);
			return;
		}
	}
	_ctrl->set_value (v, Kiln::Controllable::NoGroup);
}

// Picks the LED's diameter, left edge and label gap by scale, giving small strips a tighter fit.
// At s = 1 and h = 17 the LED is 11 wide from x = 2 to 13, and the label starts at gap + d = 15,
// two pixels after it.
void
MartenToggle::led_geometry (float s, double h, double& d, double& x_led, double& gap)
{
	if (s < 0.84f) {
		d = h - 2, x_led = 0, gap = 1;
	} else if (s < 0.99f) {
		d = h - 4, x_led = 2, gap = 3;
	} else if (s <= 1.15f) {
		d = h - 6, x_led = 2, gap = 4;
	} else {
		d = h - 10, x_led = 5, gap = 7;
	}
}

// Paints discs on top of each other, each smaller than the last: bezel, black ring, colour. For d
// = 11 their radii are 5.5, 4.5 and 2.5. An unlit LED is the same colour at 0.3 opacity rather
// than a colour of its own.
void
MartenToggle::render_led (Cairo::RefPtr<Cairo::Context> const& ctx, double cx, double cy, double d) const
{
	UIConfiguration& cfg = UIConfiguration::instance ();
	bool const flat = cfg.get_flat_buttons ();
	bool const lit = shown_value != 0;
	double const R = d / 2;
	double const h = window_rect ().height ();
	ctx->save ();
	ctx->translate (cx, cy);
	if (!flat) {
		Cairo::RefPtr<Cairo::LinearGradient> bezel = Cairo::LinearGradient::create (0, 0, 0, d);
		bezel->add_color_stop_rgba (0, 0, 0, 0, 0.4);
		bezel->add_color_stop_rgba (1, 1, 1, 1, 0.7);
		ctx->set_source (bezel);
		disc (ctx, R);
		ctx->fill ();
	}
	ctx->set_source_rgb (0, 0, 0);
	disc (ctx, R - 1);
	ctx->fill ();
	ctx->set_source_rgba (led_color[0], led_color[1], led_color[2], lit ? 1.0 : 0.3);
	disc (ctx, R - 3);
	ctx->fill ();
	// The shading inside the LED is left out at small scales as well as in the flat style.
	if (!flat && cfg.get_marten_strip_scale () > 0.89) {
		Cairo::RefPtr<Cairo::RadialGradient> g =
			Cairo::RadialGradient::create (-h / 16, -h / 8, 1, -h / 16, -h / 8, h / 8);
		g->add_color_stop_rgba (0, 0, 0, 0, 0);
		g->add_color_stop_rgba (1, 0, 0, 0, lit ? 0.3 : 0.5);
		ctx->set_source (g);
		disc (ctx, R - 3);
		ctx->fill ();
	}
	ctx->restore ();
}

void
MartenToggle::render_bg (Cairo::RefPtr<Cairo::Context> ctx, bool) const
{
	SorrelCanvas::Rect const wr = window_rect ();
	double const w = wr.width (), h = wr.height ();
	double const r = UIConfiguration::instance ().get_boxy_buttons () ? 0 : h / 2;
	ctx->save ();
	to_origin (ctx);
	// The shadow is the widget's full size shifted by 2 px, so it reaches 2 px past the right and
	// bottom edges.
	if (!UIConfiguration::instance ().get_flat_buttons ()) {
		ctx->set_source_rgba (0, 0, 0, 0.3);
		rr (ctx, 2, 2, w, h, r);
		ctx->fill ();
	}
	ctx->set_source_rgba (fill_color[0], fill_color[1], fill_color[2], 1);
	rr (ctx, 1, 1, w - 2, h - 2, r - 1);
	ctx->fill ();
	ctx->restore ();
	// restore () has just brought back the caller's transform; resetting it leaves the context in
	// surface coordinates for whatever is drawn next.
	ctx->set_identity_matrix ();
}

void
MartenToggle::render (SorrelCanvas::Rect const&, Cairo::RefPtr<Cairo::Context> const& ctx) const
{
	UIConfiguration& cfg = UIConfiguration::instance ();
	SorrelCanvas::Rect const wr = window_rect ();
	double const w = wr.width (), h = wr.height ();
	double const r = cfg.get_boxy_buttons () ? 0 : h / 2;
	float const s = (float) cfg.get_marten_strip_scale ();
	ctx->save ();
	to_origin (ctx);
	// The gradients cover the whole body, and the fill below then covers all but its outer 2 px at
	// 0.75 opacity. The shading thus stays strong at the rim and faint inside.
	if (!cfg.get_flat_buttons ()) {
		ctx->set_source (vertical (h, 0, 0.7, false));
		rr (ctx, 1, 1, w - 2, h - 2, r - 1);
		ctx->fill ();
		Cairo::RefPtr<Cairo::LinearGradient> g = Cairo::LinearGradient::create (0, 0, 0, h / 2);
		g->add_color_stop_rgba (0, 1, 1, 1, 0.3);
		g->add_color_stop_rgba (1, 1, 1, 1, 0);
		ctx->set_source (g);
		rr (ctx, 1, 1, w - 2, h - 2, r - 1);
		ctx->fill ();
	}
	ctx->set_source_rgba (fill_color[0], fill_color[1], fill_color[2], 0.75);
	rr (ctx, 3, 3, w - 6, h - 6, r - 3);
	ctx->fill ();

	double d, x_led, gap;
	led_geometry (s, h, d, x_led, gap);
	render_led (ctx, x_led + d / 2, h / 2, d);

	int tw, th;
	Glib::RefPtr<Pango::Layout> const l = layout_of (ctx, label, ScreenSizer::GetFontDesc (), tw, th);
	// A long label is cut at the body's edge. The inner save and restore lift the clip again
	// before the outline and the overlays are drawn.
	ctx->save ();
	ctx->rectangle (2, 1, w - 4, h - 2);
	ctx->clip ();
	Guikit::set_source_rgb_a (ctx, cfg.color ("gtk_texts"), 0.8);
	ctx->move_to (gap + d, h / 2 - s - th / 2);
	l->show_in_cairo_context (ctx);
	ctx->restore ();

	ctx->set_source_rgb (0, 0, 0);
	ctx->set_line_width (1.5);
	rr (ctx, 1, 1, w - 2, h - 2, r - 1);
	ctx->stroke ();
	// The pressed and hover overlays come last so that they tint the LED and label too. A press
	// lights the widget even when prelight is switched off.
	if (_pressed) {
		ctx->set_source_rgba (0, 0, 0, 0.6);
		ctx->set_line_width (2);
		rr (ctx, 3, 3, w - 6, h - 6, r - 3);
		ctx->stroke ();
	}
	if ((cfg.get_widget_prelight () && _hovering) || _pressed) {
		ctx->set_source_rgba (1, 1, 1, 0.3);
		rr (ctx, 2, 2, w - 4, h - 4, r - 2);
		ctx->fill ();
	}
	ctx->restore ();
	ctx->set_identity_matrix ();
}

/* MartenTinyToggle */

void
MartenTinyToggle::render (SorrelCanvas::Rect const&, Cairo::RefPtr<Cairo::Context> const& ctx) const
{
	UIConfiguration& cfg = UIConfiguration::instance ();
	SorrelCanvas::Rect const wr = window_rect ();
	double const w = wr.width (), h = wr.height ();
	ctx->save ();
	to_origin (ctx);
	// The LED is the whole widget, centred and 6 px smaller than the height; neither a body nor
	// the label is drawn here.
	render_led (ctx, w / 2, h / 2, h - 6);
	if (_pressed) {
		ctx->set_source_rgba (0, 0, 0, 0.6);
		ctx->set_line_width (2);
		rr (ctx, 3, 3, w - 6, h - 6, (h - 6) / 2);
		ctx->stroke ();
	}
	if ((cfg.get_widget_prelight () && _hovering) || _pressed) {
		ctx->set_source_rgba (1, 1, 1, 0.3);
		rr (ctx, 2, 2, w - 4, h - 4, (h - 4) / 2);
		ctx->fill ();
	}
	ctx->restore ();
	ctx->set_identity_matrix ();
}

/* Marten_MasterToggle */

Marten_MasterToggle::Marten_MasterToggle (SorrelCanvas::Container* parent)
	: MartenToggle (parent)
{
	show_reading (shown_value, InterfacePosition);
	// The base class starts at -1, which rules out the bus gestures. 0 passes the bus_number >= 0
	// test in toggle_gesture () and is the bus handed to the calls made there.
	bus_number = 0;
}

/* MartenButton */

void
MartenButton::render (SorrelCanvas::Rect const&, Cairo::RefPtr<Cairo::Context> const& ctx) const
{
	UIConfiguration& cfg = UIConfiguration::instance ();
	SorrelCanvas::Rect const wr = window_rect ();
	double const w = wr.width (), h = wr.height ();
	double const r = cfg.get_boxy_buttons () ? 0 : 5;
	bool const flat = cfg.get_flat_buttons ();
	// Three states: 0 is off, 1 is lit indirectly and 2 is on. The state is read once so that
	// body, ring and label agree within one paint.
	int const a = active_state ();
	ctx->save ();
	to_origin (ctx);
	if (!flat) {
		ctx->set_source_rgba (0, 0, 0, 0.3);
		rr (ctx, 2, 2, w, h, r);
		ctx->fill ();
	}
	double const* body = a == 2 ? led_color : fill_color;
	ctx->set_source_rgba (body[0], body[1], body[2], 1);
	rr (ctx, 1, 1, w - 2, h - 2, r - 1.5);
	ctx->fill ();
	// State 1 keeps the unlit body and adds a ring in the LED colour, which sets it apart from
	// fully on.
	if (a == 1) {
		ctx->set_source_rgba (led_color[0], led_color[1], led_color[2], 1);
		ctx->set_line_width (2);
		rr (ctx, 2, 2, w - 4, h - 4, r - 1.5);
		ctx->stroke ();
	}
	if (!flat) {
		// The shade falls from the top for a lit button, which then looks pushed in, and gathers
		// at the bottom for an unlit one.
		ctx->set_source (a != 0 ? vertical (h, 0.5, 0, false) : vertical (h, 0, 0.7, false));
		rr (ctx, 1, 1, w - 2, h - 2, r - 1.5);
		ctx->fill ();
	}
	if (a == 0) {
		ctx->set_source_rgba (fill_color[0], fill_color[1], fill_color[2], 0.2);
		rr (ctx, 3, 3, w - 6, h - 6, r - 1.5);
		ctx->fill ();
	}
	render_label (ctx, w, h, a);
	ctx->set_source_rgb (0, 0, 0);
	ctx->set_line_width (1.5);
	rr (ctx, 1, 1, w - 2, h - 2, r - 1.5);
	ctx->stroke ();
	if (_pressed) {
		ctx->set_source_rgba (0, 0, 0, 0.5);
		ctx->set_line_width (3);
		rr (ctx, 2, 2, w - 4, h - 4, r);
		ctx->stroke ();
	}
	if ((cfg.get_widget_prelight () && _hovering) || _pressed) {
		ctx->set_source_rgba (1, 1, 1, 0.3);
		rr (ctx, 2, 2, w - 4, h - 4, r - 1.5);
		ctx->fill ();
	}
	ctx->restore ();
	ctx->set_identity_matrix ();
}

void
MartenButton::render_label (Cairo::RefPtr<Cairo::Context> const& ctx, double w, double h, int a) const
{
	int tw, th;
	// Buttons bound to a strip, such as mute and solo, use the large bold font; a button with no
	// strip, such as one bound to an action, uses the normal font.
	Glib::RefPtr<Pango::Layout> const l = layout_of (
		ctx, label, _stripable ? ScreenSizer::GetBigBoldFontDesc () : ScreenSizer::GetFontDesc (), tw, th);
	ctx->save ();
	ctx->rectangle (2, 1, w - 4, h - 2);
	ctx->clip ();
	double const x = w / 2 - tw / 2, y = h / 2 - th / 2.0;
	// The text is drawn twice for relief, with the offset copy first so that the real one lies on
	// top. On the bright lit body dark text gets a light copy down and right; otherwise light text
	// gets a dark copy up and left.
	if (a == 2) {
		ctx->set_source_rgba (1, 1, 1, 0.4);
		ctx->move_to (x + 1, y + 1);
		l->show_in_cairo_context (ctx);
		ctx->set_source_rgba (0, 0, 0, 0.7);
	} else {
		ctx->set_source_rgba (0, 0, 0, 0.4);
		ctx->move_to (x - 1, y - 1);
		l->show_in_cairo_context (ctx);
		ctx->set_source_rgba (1, 1, 1, 0.7);
	}
	ctx->move_to (x, y);
	l->show_in_cairo_context (ctx);
	ctx->restore ();
}

/* MartenBigToggle */

MartenBigToggle::MartenBigToggle (SorrelCanvas::Container* parent, bool solo)
	: MartenButton (parent)
	, is_solo (solo)
{
	show_reading (shown_value, InterfacePosition);
}

// Besides the bound control this watches whatever else can change the lamp. Old watches and the
// old timer are dropped before new ones are made, or a rebound button would keep reacting to its
// former strip and tick twice.
void
MartenBigToggle::set_controllable (boost::shared_ptr<Stripable> s, boost::shared_ptr<AutomationControl> c)
{
	solo_connections.drop_connections ();
	MartenToggle::set_controllable (s, c);
	_timer_connection.disconnect ();
	_timer_connection = console_rapid_connect (*this, [this] () {
		/* a hidden console reads nothing: it catches up on the tick after it shows */
		if (canvas () && canvas ()->mapped ()) {
			update_display ();
		}
	});
	// A null strip stops here with the timer still running; active_state () answers 0 in that
	// case.
	if (!s) {
		return;
	}
	/* being soloed or muted by others changes no value of the bound control */
	boost::shared_ptr<AutomationControl> const watched[] = { s->solo_control (), s->solo_isolate_control (),
								 s->solo_safe_control (), s->mute_control () };
	// Solo and mute controls are both watched whichever kind of button this is, because a mute
	// lamp can depend on soloing. Controls the strip lacks are null and skipped.
	for (boost::shared_ptr<AutomationControl> const& w : watched) {
		if (w) {
			w->Changed.connect (
				solo_connections, invalidator (*this),
				[this] (bool, Kiln::Controllable::GroupControlDisposition) { update_solo_display (); },
				Guikit::UI::instance ());
		}
	}
	// The session is reached through the concrete type, as a route or a VCA. A strip of another
	// kind gets no session-wide solo signal and relies on the watches above and the timer.
	Session* session = 0;
	if (boost::shared_ptr<Route> r = boost::dynamic_pointer_cast<Route> (s)) {
		session = &r->session ();
	} else if (boost::shared_ptr<VCA> v = boost::dynamic_pointer_cast<VCA> (s)) {
		session = &v->session ();
	}
	if (session) {
		session->solo ().SoloChanged.connect (
			solo_connections, invalidator (*this), [this] () { update_solo_display (); },
			Guikit::UI::instance ());
	}
}

// The strip's own solo or mute gives 2 and is tested first, so it hides any indirect cause; those
// give 1. For example, a channel muted both by itself and by a master shows 2, and 1 once its own
// mute is lifted. A missing control gives 0.
int
MartenBigToggle::active_state () const
{
	if (!_stripable) {
		return 0;
	}
	if (is_solo) {
		boost::shared_ptr<SoloControl> const sc = _stripable->solo_control ();
		if (!sc || !sc->can_solo ()) {
			return 0;
		}
		if (sc->self_soloed ()) {
			return 2;
		}
		return sc->soloed_by_others () || sc->soloed_by_masters () ? 1 : 0;
	}
	boost::shared_ptr<MuteControl> const mc = _stripable->mute_control ();
	if (!mc) {
		return 0;
	}
	if (mc->muted_by_self ()) {
		return 2;
	}
	// Mutes caused by another strip's solo show only if the configuration asks for them and solo
	// is not working as listen.
	if (Config->get_show_solo_mutes () && !Config->get_solo_control_is_listen_control () &&
	    mc->muted_by_others_soloing ()) {
		return 1;
	}
	return mc->muted_by_masters () ? 1 : 0;
}

/* MartenActionToggle */

MartenActionToggle::MartenActionToggle (SorrelCanvas::Container* parent)
	: MartenButton (parent)
{
	// button_release () returns true, so the base class never goes on to toggle a control.
	signal_button_release.connect (sigc::mem_fun (*this, &MartenActionToggle::button_release));
}

// May be called again with another action: both connections to the previous one are cut first.
// Only a toggle action can light the button; a plain one casts to null and leaves just the
// sensitivity watch.
void
MartenActionToggle::set_related_action (Glib::RefPtr<Gtk::Action> act)
{
	Guikit::Activatable::set_related_action (act);
	_toggled_connection.disconnect ();
	_sensitive_connection.disconnect ();
	Glib::RefPtr<Gtk::ToggleAction> t = Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (act);
	if (t) {
		_toggled_connection =
			t->signal_toggled ().connect (sigc::mem_fun (*this, &MartenActionToggle::update_display));
	}
	if (act) {
		_sensitive_connection = act->connect_property_changed_with_return (
			"sensitive", sigc::mem_fun (*this, &MartenActionToggle::update_display));
	}
	update_display ();
}

int
MartenActionToggle::active_state () const
{
	// The state is read from the action each time, so the button follows when a menu or shortcut
	// toggles it.
	Glib::RefPtr<Gtk::ToggleAction> t = Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (related_action);
	return t && t->get_active () ? 2 : 0;
}

bool
MartenActionToggle::button_release (GdkEventButton*)
{
	Glib::RefPtr<Gtk::ToggleAction> t = Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (related_action);
	if (t) {
		// Nothing is redrawn here: activating flips the action, and its toggled signal calls
		// update_display ().
		t->activate ();
	}
	return true;
}

/* Marten_BusToggle */

Marten_BusToggle::Marten_BusToggle (SorrelCanvas::Container* parent)
	: MartenTinyToggle (parent)
{
	show_reading (shown_value, InterfacePosition);
	// A placeholder until a bus is bound; Marten_BusLabel dims labels that start like this.
	label = "Marten #";
}

// Follows the name and colour of the bus this switch feeds. A null bus ends the old connections
// and leaves the label as it was.
void
Marten_BusToggle::set_bus_route (boost::shared_ptr<Route> bus)
{
	bus_connections.drop_connections ();
	bus_route = bus;
	if (!bus) {
		return;
	}
	/* the engine tells colour and name changes without a change set */
	bus->PresentationInfoChanged.connect (
		bus_connections, invalidator (*this), [this] () { color_handler (); }, Guikit::UI::instance ());
	// The handler reads bus_route instead of capturing bus: a shared pointer stored in the bus's
	// own signal would keep the bus alive.
	bus->NameChanged.connect (
		bus_connections, invalidator (*this),
		[this] () {
			label = bus_route->name ();
			redraw ();
		},
		Guikit::UI::instance ());
	color_handler ();
	label = bus->name ();
	redraw ();
}

void
Marten_BusToggle::route_gui_changed (Kiln::PropertyChange const& what)
{
	if (what.contains (Properties::color)) {
		color_handler ();
	}
}

void
Marten_BusToggle::property_changed (Kiln::PropertyChange const& what)
{
	if (bus_route && what.contains (Properties::name)) {
		label = bus_route->name ();
		redraw ();
	}
}

void
Marten_BusToggle::color_handler ()
{
	/* a bus without a colour of its own keeps the style's LED */
	if (bus_route && bus_route->presentation_info ().color_set ()) {
		split (bus_route->presentation_info ().color (), led_color);
	}
	redraw ();
}

/* Marten_BusLabel */

double
Marten_BusLabel::label_alpha (std::string const& label)
{
	// Names still starting with "Marten " are drawn fainter: "Marten 3" gets 0.48, "Drums" gets
	// 0.8. A label shorter than 7 characters is compared as far as it goes and does not match.
	return label.compare (0, 7, "Marten ") == 0 ? 0.48 : 0.8;
}

void
Marten_BusLabel::render (SorrelCanvas::Rect const&, Cairo::RefPtr<Cairo::Context> const& ctx) const
{
	UIConfiguration& cfg = UIConfiguration::instance ();
	SorrelCanvas::Rect const wr = window_rect ();
	double const w = wr.width (), h = wr.height ();
	float const s = (float) cfg.get_marten_strip_scale ();
	double const r = cfg.get_boxy_buttons () ? 0 : h / 2;
	ctx->save ();
	to_origin (ctx);
	int tw, th;
	Glib::RefPtr<Pango::Layout> const l = layout_of (ctx, label, ScreenSizer::GetFontDesc (), tw, th);
	ctx->save ();
	ctx->rectangle (0, 0, w, h);
	ctx->clip ();
	// Only the text is painted, with no body or LED; the overlays below appear on hover or press.
	Guikit::set_source_rgb_a (ctx, cfg.color ("gtk_texts"), label_alpha (label));
	ctx->move_to (h / 2 - 2, h / 2 - s - th / 2.0);
	l->show_in_cairo_context (ctx);
	ctx->restore ();
	if (_pressed) {
		ctx->set_source_rgba (0, 0, 0, 0.6);
		ctx->set_line_width (2);
		rr (ctx, 3, 3, w - 6, h - 6, r - 3);
		ctx->stroke ();
	}
	if ((cfg.get_widget_prelight () && _hovering) || _pressed) {
		ctx->set_source_rgba (1, 1, 1, 0.3);
		rr (ctx, 2, 2, w - 4, h - 4, r - 2);
		ctx->fill ();
	}
	ctx->restore ();
	ctx->set_identity_matrix ();
}

/* MartenModeSelector */

char const* const MartenModeSelector::chan_comp_modes[4] = { "Leveler", "Comprs", "Limiter", "UNDEF" };
// The three tables agree on modes 0 to 2 and are indexed by shown_mode (); just the fourth entry
// differs, and mode_count () lets only mix buses reach it.
char const* const MartenModeSelector::mrtn_comp_modes[4] = { "Leveler", "Comprs", "Limiter", "SideCh" };
char const* const MartenModeSelector::mstr_comp_modes[4] = { "Leveler", "Comprs", "Limiter", "UNDEF" };
// Uses the same mode index as the name tables, so a mode added there needs a legend here.
char const* const MartenModeSelector::legends[4] = { "Attk", "Ratio", "Rels", "Rels" };

MartenModeSelector::MartenModeSelector (SorrelCanvas::Container* parent, StripView* s)
	: MartenWidget (parent)
	, strip (s)
	, shown_value (0)
	, style_name ("marten compressor button")
{
	show_reading (shown_value, PlainValue);
	// The connection is kept so that MartenCompLegend, which inherits this constructor's work, can
	// cut it.
	event_connection = Event.connect (sigc::mem_fun (*this, &MartenModeSelector::click_handler));
}

// Binds as MartenToggle does: old connection off, new control in, value read at once. With a null
// control shown_mode () falls back to mode 0.
void
MartenModeSelector::set_route (boost::shared_ptr<Route> route, boost::shared_ptr<AutomationControl> c)
{
	_ctrl_connection.disconnect ();
	_ctrl.reset ();
	_stripable = route;
	_ctrl = c;
	_binding_proxy.set_controllable (c);
	if (!c) {
		std::cout << "NO auto ctrl" << std::endl;
		return;
	}
	shown_value = (float) c->get_value ();
	c->Changed.connect (
		_ctrl_connection, invalidator (*this),
		[this] (bool, Kiln::Controllable::GroupControlDisposition) { update_display (); },
		Guikit::UI::instance ());
	redraw ();
}

int
MartenModeSelector::mode_count () const
{
	return _stripable && _stripable->mix_bus_number () != 0 ? 4 : 3;
}

// Adding 0.1 before rounding down absorbs small errors in the stored value: 1.95 gives 2, while
// 1.5 still gives 1. The clamp keeps the result a valid index into the name and legend tables,
// whatever the control holds.
int
MartenModeSelector::shown_mode () const
{
	double const x = _ctrl ? _ctrl->get_value () : 0.0;
	int const m = (int) floor (x + 0.1);
	return std::max (0, std::min (mode_count () - 1, m));
}

// Moves one mode and wraps at both ends. With 3 modes, up from 2 gives 3.1 and so 0; down from 0
// gives -0.9, which becomes 2.9 and rounds down to 2.
float
MartenModeSelector::step (double value, bool up, int modes)
{
	float m = (float) (value + 0.1);
	m += up ? 1.f : -1.f;
	if (m >= modes) {
		m = 0;
	} else if (m < 0) {
		m = modes - 0.1f;
	}
	return floorf (m);
}

char const*
MartenModeSelector::mode_name () const
{
	char const* const* table = chan_comp_modes;
	// The flag is tested before the mix-bus number, so a route with both uses the first table.
	if (_stripable && (_stripable->presentation_info ().flags () & 0x20)) {
		table = mstr_comp_modes;
	} else if (_stripable && _stripable->mix_bus_number () != 0) {
		table = mrtn_comp_modes;
	}
	return table[shown_mode ()];
}

bool
MartenModeSelector::click_handler (GdkEvent* ev)
{
	switch (ev->type) {
	case GDK_BUTTON_PRESS:
		// The menu belongs to the enclosing section, found through the canvas parent. Under a
		// parent of another type the press does nothing but is still claimed.
		if (MartenStrip* section = dynamic_cast<MartenStrip*> (parent ())) {
			section->comp_mode_button_press (&ev->button);
		}
		return true;
	case GDK_ENTER_NOTIFY:
	case GDK_LEAVE_NOTIFY:
		focus_event (ev, _ctrl, _hovering);
		redraw ();
		return true;
	case GDK_SCROLL:
		if (ev->scroll.direction != GDK_SCROLL_UP && ev->scroll.direction != GDK_SCROLL_DOWN) {
			return false;
		}
		if (_ctrl) {
			// Scrolling writes the control directly, for this route only, as the menu does; the
			// number of modes decides where it wraps.
			_ctrl->set_value (
				step (_ctrl->get_value (), ev->scroll.direction == GDK_SCROLL_UP, mode_count ()),
				Kiln::Controllable::NoGroup);
		}
		return true;
	default:
		return true;
	}
}

void
MartenModeSelector::render (SorrelCanvas::Rect const&, Cairo::RefPtr<Cairo::Context> const& ctx) const
{
	UIConfiguration& cfg = UIConfiguration::instance ();
	SorrelCanvas::Rect const wr = window_rect ();
	double const w = wr.width (), h = wr.height ();
	bool const boxy = cfg.get_boxy_buttons ();
	double const r = boxy ? 0 : h / 2;
	float const s = (float) cfg.get_marten_strip_scale ();
	double fill[3];
	split (cfg.color (string_compose ("%1: fill", style_name)), fill);
	ctx->save ();
	to_origin (ctx);
	if (!cfg.get_flat_buttons ()) {
		ctx->set_source_rgba (0, 0, 0, 0.3);
		rr (ctx, 1.2, 1.2, w - 1, h - 1, r);
		ctx->fill ();
	}
	ctx->set_source_rgba (fill[0], fill[1], fill[2], 1);
	rr (ctx, 1, 1, w - 2, h - 2, r - 1.5);
	ctx->fill ();
	if (!cfg.get_flat_buttons ()) {
		ctx->set_source (vertical (h, 0, 0.7, false));
		rr (ctx, 1, 1, w - 2, h - 2, r - 1);
		ctx->fill ();
		Cairo::RefPtr<Cairo::LinearGradient> g = Cairo::LinearGradient::create (0, 0, 0, h / 2);
		g->add_color_stop_rgba (0, 1, 1, 1, 0.3);
		g->add_color_stop_rgba (1, 1, 1, 1, 0);
		ctx->set_source (g);
		rr (ctx, 1, 1, w - 2, h - 2, r - 1);
		ctx->fill ();
	}
	ctx->set_source_rgba (fill[0], fill[1], fill[2], 0.75);
	rr (ctx, 3, 3, w - 6, h - 6, r - 1.5);
	ctx->fill ();

	int tw, th;
	Glib::RefPtr<Pango::Layout> const l = layout_of (ctx, mode_name (), ScreenSizer::GetFontDesc (), tw, th);
	ctx->save ();
	ctx->rectangle (2, 1, w - 4, h - 2);
	ctx->clip ();
	// Mode 3 stands out in red. It can occur only on a mix bus, since shown_mode () stops at 2
	// elsewhere.
	if (shown_mode () == 3) {
		ctx->set_source_rgba (1, 0.1, 0.1, 0.88);
	} else {
		Guikit::set_source_rgb_a (ctx, cfg.color ("gtk_texts"), 0.8);
	}
	ctx->move_to (w / 2 - tw / 2, h / 2 - s - th / 2);
	l->show_in_cairo_context (ctx);
	ctx->restore ();
	ctx->set_source_rgb (0, 0, 0);
	ctx->set_line_width (1.5);
	rr (ctx, 1, 1, w - 2, h - 2, r - 1.5);
	ctx->stroke ();
	if ((cfg.get_widget_prelight () && _hovering) || _pressed) {
		ctx->set_source_rgba (1, 1, 1, 0.2);
		rr (ctx, 2, 2, w - 4, h - 4, boxy ? 0 : 2);
		ctx->fill ();
	}
	ctx->restore ();
	ctx->set_identity_matrix ();
}

/* MartenCompLegend */

MartenCompLegend::MartenCompLegend (SorrelCanvas::Container* parent, StripView* s)
	: MartenModeSelector (parent, s)
{
	// The legend borrows the selector's binding and mode logic but must not react to the pointer,
	// so the handler connected by the base constructor is removed.
	event_connection.disconnect ();
}

void
MartenCompLegend::render (SorrelCanvas::Rect const&, Cairo::RefPtr<Cairo::Context> const& ctx) const
{
	SorrelCanvas::Rect const wr = window_rect ();
	ctx->save ();
	to_origin (ctx);
	ctx->begin_new_path ();
	int tw, th;
	// The caption follows the same mode control as the selector: mode 1 shows "Ratio", for
	// example. It is centred across and drawn from the top edge.
	Glib::RefPtr<Pango::Layout> const l =
		layout_of (ctx, legends[shown_mode ()], ScreenSizer::GetFontDesc (), tw, th);
	Guikit::set_source_rgb_a (ctx, UIConfiguration::instance ().color ("gtk_texts"), 0.8);
	ctx->move_to (wr.width () / 2 - tw / 2, 0);
	l->show_in_cairo_context (ctx);
	ctx->restore ();
	ctx->set_identity_matrix ();
}
