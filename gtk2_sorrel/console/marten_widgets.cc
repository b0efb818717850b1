/*
 * Gives console widgets a shared base that follows an automation control, and builds on it a
 * rotary knob that can also carry a second, concentric control. User input goes from knob_event to
 * a handler, which writes to the control and shows the value on the slate of the parent section;
 * the handlers leave the drawn position alone. That comes back through the control's Changed
 * signal to update_display, which asks for a redraw only when the reading differs. Positions run
 * from 0 to 1 on the interface scale and are clamped to that range when drawn. The labels and drop
 * shadow are painted by render_bg, apart from render, so that moving the knob need not repaint
 * them.
 */
#include "console/marten_widgets.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include <pangomm/layout.h>

#include "config/control_touch.h"
#include "config/ui_configuration.h"
#include "console/marten_vca_strips.h"
#include "guikit/colors.h"
#include "guikit/gtk_ui.h"
#include "guikit/keyboard.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/event_loop.h"
#include "sorrel/automation_type.h"
#include "sorrel/decibels.h"
#include "sorrel/route.h"
#include "sorrel/session.h"

using namespace SORREL;

namespace {

bool
held (guint state, uint32_t mod)
{
	return Guikit::Keyboard::modifier_state_contains (state, mod);
}

void
fill_disc (Cairo::RefPtr<Cairo::Context> const& ctx, double x, double y, double r)
{
	// Dropping the current path first keeps the arc from being joined by a line to a point left
	// over from earlier drawing.
	ctx->begin_new_path ();
	ctx->arc (x, y, r, 0, 2 * M_PI);
	ctx->fill ();
}

} // namespace

/* MartenWidget */

MartenWidget::MartenWidget (SorrelCanvas::Container* parent)
	: SorrelCanvas::Item (parent)
	, _hovering (false)
	, _pressed (false)
{
}

MartenWidget::~MartenWidget ()
{
	// Inside this destructor the call runs MartenWidget's own version, even for a knob. A derived
	// class therefore has to release its additional controls in its own destructor, as MartenKnob
	// does.
	ClearConnections ();
	_timer_connection.disconnect ();
}

SorrelCanvas::Rect
MartenWidget::bounding_box (bool) const
{
	return _bbox;
}

void
MartenWidget::ClearConnections ()
{
	_ctrl_connection.disconnect ();
	_ctrl.reset ();
	_ro_ctrl.reset ();
	_stripable.reset ();
}

void
MartenWidget::set_size (SorrelCanvas::Rect const& r)
{
	if (r == _rect) {
		return;
	}
	begin_change ();
	_rect = r;
	// A rectangle collapsed to a point leaves _bbox at the last real extent, while _rect does take
	// the point.
	if (!is_point (r)) {
		_bbox = r;
	}
	end_change ();
}

void
MartenWidget::update_display ()
{
	if (!_shown) {
		/* a widget that follows a control must say what it shows */
		std::cout << "MartenWidget::update_display  ... some widget needs to override this" << std::endl
			  << std::endl;
		return;
	}
	// With no control bound the last shown value stays as it is.
	if (!_ctrl) {
		return;
	}
	update_shown (*_shown, _reading == PlainValue ? (float) _ctrl->get_value () : _ctrl->get_interface (false));
}

void
MartenWidget::update_shown (float& shown, float v)
{
	// The comparison is exact, so a control that reports the same value again costs no redraw.
	if (v != shown) {
		shown = v;
		redraw ();
	}
}

void
MartenWidget::redraw_if_mapped () const
{
	// The canvas pointer is tested first because it can be null.
	if (canvas () && canvas ()->mapped ()) {
		redraw ();
	}
}

SorrelCanvas::Rect
MartenWidget::window_rect () const
{
	return item_to_window (_rect);
}

// Replaces the current transformation, so what follows is drawn in the widget's own coordinates,
// from 0,0 at its top left and half a pixel up. The matrix stays changed on return: callers save
// the context before and restore it after, as MartenKnob::render does.
void
MartenWidget::to_origin (Cairo::RefPtr<Cairo::Context> const& ctx) const
{
	SorrelCanvas::Rect const w = window_rect ();
	ctx->set_identity_matrix ();
	ctx->translate (w.x0, w.y0 - 0.5);
}

/* MartenKnob */

MartenKnob::MartenKnob (SorrelCanvas::Container* parent)
	: MartenWidget (parent)
	, tint (1.0f)
	, style_name ("marten eq knob")
	, inverted (false)
	, drag_y (0)
	, position (0)
	, normal_position (0)
	, shown_concentric_position (0)
	, shown_concentric_switch (0)
{
	show_reading (position, InterfacePosition);
	Event.connect (sigc::mem_fun (*this, &MartenKnob::knob_event));
	/* about one knob in four is slightly yellowed */
	long const r = random () % 255;
	// The remainder runs from 0 to 254: 4 values give the strongest tint, the next 28 the middle
	// one and the next 32 the faintest. That is 64 of 255, and the others keep a tint of 1.
	if (r <= 3) {
		tint = 0.88f;
	} else if (r <= 31) {
		tint = 0.95f;
	} else if (r <= 63) {
		tint = 0.98f;
	}
	UIConfiguration::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &MartenKnob::color_handler));
	redraw ();
}

MartenKnob::~MartenKnob ()
{
	drop_connections ();
	concentric_switch_connection.disconnect ();
	concentric_position_connection.disconnect ();
	concentric_switch.reset ();
	concentric_position.reset ();
}

// Needs a non-null _ctrl, which set_controllable checks before calling. The connection is held in
// _ctrl_connection, so rebinding or ClearConnections can cut it.
void
MartenKnob::connect_control ()
{
	_ctrl->Changed.connect (
		_ctrl_connection, invalidator (*this),
		[this] (bool, Kiln::Controllable::GroupControlDisposition) { update_display (); },
		Guikit::UI::instance ());
}

// Binds the knob to a new control, cutting the old connection first so that the former control can
// no longer move it. With a null control the binding proxy is cleared too, and the method returns
// with the last position still in place.
void
MartenKnob::set_controllable (boost::shared_ptr<Stripable> s, boost::shared_ptr<AutomationControl> c)
{
	_ctrl_connection.disconnect ();
	_ctrl.reset ();
	_stripable = s;
	_ctrl = c;
	_binding_proxy.set_controllable (c);
	if (!c) {
		std::cout << "NO auto ctrl" << std::endl;
		return;
	}
	// Both positions are read here, so the first redraw is right without waiting for a Changed
	// signal.
	normal_position = (float) c->internal_to_interface (c->normal (), false);
	position = c->get_interface (false);
	connect_control ();
	redraw ();
}

void
MartenKnob::set_route (boost::shared_ptr<Route> r, boost::shared_ptr<AutomationControl> c)
{
	set_controllable (r, c);
}

void
MartenKnob::set_concentric_controllables (boost::shared_ptr<AutomationControl> sw,
					  boost::shared_ptr<AutomationControl> pos)
{
	// Both connections share one handler, which rereads the main and concentric values together.
	// Either argument may be null, which just leaves that part unconnected.
	auto follow = [this] (bool, Kiln::Controllable::GroupControlDisposition) { update_display (); };
	concentric_switch_connection.disconnect ();
	concentric_switch = sw;
	if (sw) {
		sw->Changed.connect (concentric_switch_connection, invalidator (*this), follow,
				     Guikit::UI::instance ());
	}
	concentric_position_connection.disconnect ();
	concentric_position = pos;
	if (pos) {
		pos->Changed.connect (concentric_position_connection, invalidator (*this), follow,
				      Guikit::UI::instance ());
	}
	update_display ();
}

void
MartenKnob::ClearConnections ()
{
	MartenWidget::ClearConnections ();
	concentric_switch.reset ();
	concentric_position.reset ();
}

void
MartenKnob::update_display ()
{
	MartenWidget::update_display ();
	// The concentric readings are refreshed only when both controls are set.
	if (concentric_switch && concentric_position) {
		update_shown (shown_concentric_position, concentric_position->get_interface (false));
		update_shown (shown_concentric_switch, concentric_switch->get_interface (false));
	}
}

void
MartenKnob::start_touch (boost::shared_ptr<AutomationControl> ctrl)
{
	// The stripable need not be a Route; if it is not, the cast yields null and the touch starts
	// without a session.
	boost::shared_ptr<Route> r = boost::dynamic_pointer_cast<Route> (_stripable);
	if (ctrl) {
		start_touch_at_transport (*ctrl, r ? &r->session () : nullptr);
	}
}

void
MartenKnob::stop_touch (boost::shared_ptr<AutomationControl> ctrl)
{
	boost::shared_ptr<Route> r = boost::dynamic_pointer_cast<Route> (_stripable);
	if (ctrl) {
		stop_touch_at_transport (*ctrl, r ? &r->session () : nullptr);
	}
}

// Writes up to 64 bytes, so the caller's buffer must be at least that large. The text is padded to
// five characters: 2.5 gets two leading spaces.
void
MartenKnob::slate_conversion_func (char* buf, float value)
{
	snprintf (buf, 64, "%5.1f", value);
}

// Formats the control's value and hands it to the section that directly contains the knob; with
// any other parent nothing is shown. A null argument stands for the knob's main control.
void
MartenKnob::update_slate (boost::shared_ptr<AutomationControl> ctrl)
{
	MartenStrip* section = dynamic_cast<MartenStrip*> (parent ());
	if (!ctrl) {
		ctrl = _ctrl;
	}
	if (!ctrl) {
		return;
	}
	char buf[64];
	if (ctrl == concentric_position) {
		// Shows the 0 to 1 value as -90 to 90, so 0.75 reads 45.0.
		snprintf (buf, sizeof (buf), "%2.1f", (float) ctrl->get_value () * 180.f - 90.f);
	} else {
		float v = (float) ctrl->get_value ();
		if (_ctrl) {
			AutomationType const t = _ctrl->parameter_type ();
			if (t == GainAutomation || t == TrimAutomation || t == BusSendLevel) {
				v = accurate_coefficient_to_dB (v);
			}
		}
		// Ends the string up front, so a conversion that writes nothing still leaves valid, empty
		// text.
		buf[0] = 0;
		slate_conversion_func (buf, v);
	}
	if (section) {
		section->set_slate_text (buf);
	}
}

bool
MartenKnob::concentric_mode () const
{
	return concentric_switch && concentric_switch->get_value () > 0.5;
}

// Maps a position to an angle in radians, measured clockwise from straight down: 0 gives 45
// degrees, 0.5 gives 180 (straight up) and 1 gives 315. The 90 degrees at the bottom stay unused.
double
MartenKnob::pointer_angle (float p)
{
	p = std::min (1.f, std::max (0.f, p));
	return (45.0 + 270.0 * p) * M_PI / 180.0;
}

// The inverse of pointer_angle; angles in the unused bottom gap are clamped to the nearer end of
// the range.
float
MartenKnob::angle_to_position (double a)
{
	return (float) std::min (1.0, std::max (0.0, (a * 180.0 / M_PI - 45.0) / 270.0));
}

// Label i sits at 45 + 27 * i degrees, where pointer_angle puts position i / 10. Label 5 is thus
// at 180 degrees, the top.
float
MartenKnob::scale_angle (int i)
{
	return (float) i * 0.62831855f * 0.75f + 0.785398f;
}

bool
MartenKnob::knob_event (GdkEvent* ev)
{
	switch (ev->type) {
	case GDK_MOTION_NOTIFY:
		return on_motion (&ev->motion);
	case GDK_BUTTON_PRESS:
		return on_press (&ev->button);
	case GDK_2BUTTON_PRESS:
		return on_double_click (&ev->button);
	case GDK_BUTTON_RELEASE:
		return on_release (&ev->button);
	case GDK_ENTER_NOTIFY:
		if (_ctrl) {
			Kiln::Controllable::GUIFocusChanged (boost::weak_ptr<Kiln::Controllable> (_ctrl));
		}
		_hovering = true;
		redraw ();
		return false;
	case GDK_LEAVE_NOTIFY:
		if (_ctrl) {
			// An empty pointer announces that no control has the focus any more.
			Kiln::Controllable::GUIFocusChanged (boost::weak_ptr<Kiln::Controllable> ());
		}
		_hovering = false;
		redraw ();
		return false;
	case GDK_SCROLL:
		return on_scroll (&ev->scroll);
	default:
		return false;
	}
}

bool
MartenKnob::on_motion (GdkEventMotion* ev)
{
	if (!_pressed) {
		return true;
	}
	// Window y grows downwards, so moving up gives a positive dy and raises the value. 40 pixels
	// change it by 0.1, or by 0.01 with the fine modifier.
	int const dy = (int) (drag_y - (float) ev->y);
	drag_y = (float) ev->y;
	if (dy == 0) {
		return true;
	}
	float const step = held (ev->state, Guikit::Keyboard::GainFineScaleModifier) ? 0.00025f : 0.0025f;
	bool const tertiary = held (ev->state, Guikit::Keyboard::TertiaryModifier);
	boost::shared_ptr<AutomationControl> moved;
	if (concentric_position && tertiary) {
		// The sign is opposite to the main control's: dragging up lowers this value, which turns
		// its mark clockwise because render draws it from 1 - value.
		concentric_position->set_interface (
			std::max (concentric_position->get_interface (false) - dy * step, 0.f), false);
		moved = concentric_position;
	} else if (_ctrl) {
		float delta = dy * step;
		if (inverted) {
			delta = -delta;
		}
		float const nu = std::max (_ctrl->get_interface (false) + delta, 0.f);
		// A fader writes through set_value so that it can choose the group behaviour; the tertiary
		// modifier moves it without its group.
		if (is_fader ()) {
			_ctrl->set_value (_ctrl->interface_to_internal (nu, false),
					  tertiary ? Kiln::Controllable::NoGroup : Kiln::Controllable::UseGroup);
		} else {
			_ctrl->set_interface (nu, false);
		}
		moved = _ctrl;
	}
	if (moved) {
		update_slate (moved);
	}
	return true;
}

bool
MartenKnob::on_press (GdkEventButton* ev)
{
	// The widget's own press handling and the binding proxy come first; a press either of them
	// takes starts no drag.
	if (own_press (ev) || _binding_proxy.button_press_handler (ev)) {
		return true;
	}
	boost::shared_ptr<AutomationControl> target = _ctrl;
	if (concentric_position && ev->button == 1 && held (ev->state, Guikit::Keyboard::TertiaryModifier)) {
		target = concentric_position;
	}
	if (!target) {
		return true;
	}
	// The touch begins before any motion can change the value, and the grab keeps motion and
	// release coming to the knob when the pointer leaves it. _pressed is what lets on_motion and
	// on_release act.
	start_touch (target);
	grab ();
	drag_y = (float) ev->y;
	_pressed = true;
	_hovering = true;
	update_slate (target);
	return true;
}

bool
MartenKnob::on_double_click (GdkEventButton* ev)
{
	// With the tertiary modifier a double click toggles the concentric switch, and is consumed
	// even if there is none. Otherwise it returns the main control to its normal value, without
	// its group.
	if (ev->button == 1 && held (ev->state, Guikit::Keyboard::TertiaryModifier)) {
		if (concentric_switch) {
			concentric_switch->set_value (concentric_switch->get_value () > 0.5 ? 0.0 : 1.0,
						      Kiln::Controllable::NoGroup);
			update_slate (concentric_switch);
		}
		return true;
	}
	if (!_ctrl) {
		return false;
	}
	_ctrl->set_value (_ctrl->normal (), Kiln::Controllable::NoGroup);
	update_slate (_ctrl);
	return true;
}

bool
MartenKnob::on_release (GdkEventButton* ev)
{
	// Without a press taken by on_press there is no grab or touch to end.
	if (!_pressed) {
		return true;
	}
	ungrab ();
	if (concentric_position && ev->button == 1 && held (ev->state, Guikit::Keyboard::TertiaryModifier)) {
		stop_touch (concentric_position);
	} else {
		stop_touch (_ctrl);
	}
	_pressed = false;
	redraw ();
	return true;
}

bool
MartenKnob::on_scroll (GdkEventScroll* ev)
{
	if (ev->direction != GDK_SCROLL_UP && ev->direction != GDK_SCROLL_DOWN) {
		return true;
	}
	// Steps are 0.02, 0.002 with the fine modifier and 0.0002 with both; the extra fine modifier
	// alone has no effect.
	float step = 0.02f;
	if (held (ev->state, Guikit::Keyboard::GainFineScaleModifier)) {
		step = held (ev->state, Guikit::Keyboard::GainExtraFineScaleModifier) ? 0.0002f : 0.002f;
	}
	bool const tertiary = held (ev->state, Guikit::Keyboard::TertiaryModifier);
	boost::shared_ptr<AutomationControl> target = _ctrl;
	if (!is_fader () && tertiary && concentric_position) {
		target = concentric_position;
		step = -step;
	}
	if (!target) {
		return true;
	}
	// A wheel step has no press and release to bracket a touch, so a control in Touch is put into
	// Write before its value changes.
	if (target->automation_state () == Touch) {
		target->set_automation_state (Write);
	}
	float nu = ev->direction == GDK_SCROLL_UP ? step : -step;
	if (inverted) {
		nu = -nu;
	}
	nu += target->get_interface (false);
	if (is_fader ()) {
		target->set_value (target->interface_to_internal (std::max (nu, 0.f), false),
				   tertiary ? Kiln::Controllable::NoGroup : Kiln::Controllable::UseGroup);
	} else {
		target->set_interface (nu, false);
	}
	update_slate (target);
	return true;
}

void
MartenKnob::color_handler ()
{
	redraw ();
}

// Swaps a leading hyphen for the true minus sign, U+2212; hyphens further on are kept.
std::string
scale_text (std::string const& label)
{
	if (!label.empty () && label[0] == '-') {
		return "\u2212" + label.substr (1);
	}
	return label;
}

void
MartenKnob::render_bg (Cairo::RefPtr<Cairo::Context> ctx, bool) const
{
	SorrelCanvas::Rect const w = window_rect ();
	double const H = w.height ();
	double const R = H / 2;
	UIConfiguration& cfg = UIConfiguration::instance ();

	// Works in window pixels from the widget's corner, not through to_origin, hence the offsets
	// added to each coordinate.
	ctx->save ();
	ctx->set_identity_matrix ();
	if (!cfg.get_flat_buttons ()) {
		ctx->set_source_rgba (0, 0, 0, 0.3);
		fill_disc (ctx, w.x0 + R + 0.08 * H, w.y0 - 0.5 + R + 0.08 * H, R);
	}
	Guikit::set_source_rgb_a (ctx, cfg.color ("gtk_texts"), 0.8);
	ctx->set_line_width (1);
	Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (ctx);
	layout->set_font_description (ScreenSizer::GetFontDesc ());

	// The share of a label's width that lies left of its anchor point: 1 ends the text there, 0.5
	// centres it (label 5, at the top) and 0 starts it there.
	static float const k[11] = { 0.65f, 0.75f, 1.0f, 0.85f, 0.65f, 0.5f, 0.35f, 0.15f, 0.f, 0.25f, 0.35f };
	double const cx = w.x0 - 0.5 + R;
	double const cy = w.y0 - 0.5 + R;
	for (int i = 0; i <= 10; ++i) {
		std::string const& label = scale_labels[i];
		if (label.empty ()) {
			continue;
		}
		/* clockwise from straight down: x = -sin, y = cos */
		double const th = scale_angle (i);
		double const dx = -sin (th);
		double const dy = cos (th);
		// Two labels are drawn as marks instead of text: a bar is a tick across the rim at its own
		// angle, a star a thicker line from the centre to the right, whatever its index.
		if (label == "|") {
			ctx->move_to (cx + dx * 0.8 * R, cy + dy * 0.8 * R);
			ctx->line_to (cx + dx * 1.1 * R, cy + dy * 1.1 * R);
			ctx->stroke ();
		} else if (label == "*") {
			ctx->set_line_width (1.5);
			ctx->move_to (cx, cy);
			ctx->line_to (cx + 1.2 * R, cy);
			ctx->stroke ();
			ctx->set_line_width (1);
		} else {
			layout->set_text (scale_text (label));
			int tw, th2;
			layout->get_pixel_size (tw, th2);
			ctx->move_to (cx + dx * 1.25 * R - k[i] * tw, cy + dy * 1.25 * R - 0.5 * th2);
			layout->show_in_cairo_context (ctx);
		}
	}
	ctx->restore ();
}

namespace {

/* a mark of the knob's skirt, the rotation of an upward-pointing mark */
void
skirt_mark (Cairo::RefPtr<Cairo::Context> const& ctx, double cx, double cy, double rot, double w, double h, double r,
	    double outer)
{
	ctx->save ();
	ctx->translate (cx, cy);
	ctx->rotate (rot);
	// The top edge lies at distance outer above the centre, so the rotation carries the mark round
	// the rim at a constant distance.
	Guikit::rounded_rectangle (ctx, -w / 2, -outer, w, h, r);
	ctx->fill ();
	ctx->restore ();
}

} // namespace

void
MartenKnob::render (SorrelCanvas::Rect const&, Cairo::RefPtr<Cairo::Context> const& ctx) const
{
	UIConfiguration& cfg = UIConfiguration::instance ();
	uint32_t const fill = cfg.color (string_compose ("%1: fill", style_name));
	uint32_t const line = cfg.color (string_compose ("%1: line", style_name));
	double fr, fg, fb, fa;
	Guikit::color_to_rgba (fill, fr, fg, fb, fa);
	// Less blue makes the cap yellower.
	fb *= tint;

	SorrelCanvas::Rect const w = window_rect ();
	double const H = w.height ();
	double const W = w.width ();
	double const R = H / 2;
	bool const flat = cfg.get_flat_buttons ();
	bool const conc = concentric_mode ();
	float const p = std::min (1.f, std::max (0.f, drawn_position ()));

	ctx->save ();
	to_origin (ctx);
	double const cx = R, cy = R;

	if ((cfg.get_widget_prelight () && _hovering) || _pressed) {
		ctx->set_source_rgba (1, 1, 1, 0.2);
		fill_disc (ctx, cx, cy, 0.99 * R);
	}
	ctx->set_source_rgb (0, 0, 0);
	fill_disc (ctx, cx, cy, 0.87 * R);

	if (!conc) {
		// Here 0 points up and angles grow clockwise: position 0 gives 5/4 pi, 0.5 gives 2 pi and
		// 1 gives 11/4 pi.
		float const a = (float) (5 * M_PI / 4 + 1.5 * M_PI * p);
		float a2 = a + (float) M_PI;
		// Folding by a full turn brings a2 within pi of 7/4 pi, so the distance taken for its grey
		// is the short way round.
		if (a2 >= (float) (11 * M_PI / 4)) {
			a2 -= (float) (2 * M_PI);
		}
		// The skirt marks are brightest at the upper left, 7/4 pi. The first reaches 0.2 there, at
		// position 1/3, and the opposite one 0.3; both fade with distance, and the negative
		// results are clamped to black.
		float const g1 = (2.f - fabsf (a - (float) (7 * M_PI / 4))) * 0.1f;
		float const g2 = (1.f - fabsf (a2 - (float) (7 * M_PI / 4))) * 0.2f + 0.1f;
		ctx->set_source_rgb (std::max (0.f, g1), std::max (0.f, g1), std::max (0.f, g1));
		skirt_mark (ctx, cx, cy, a, 0.3 * H, 0.1 * H, 0.05 * H, 0.485 * H);
		ctx->set_source_rgb (std::max (0.f, g2), std::max (0.f, g2), std::max (0.f, g2));
		skirt_mark (ctx, cx, cy, a + M_PI, 0.3 * H, 0.1 * H, 0.05 * H, 0.485 * H);
	} else {
		double const v = concentric_position ? concentric_position->get_interface (false) : 0.0;
		double const rot = 5 * M_PI / 4 + 1.5 * M_PI * (1.0 - std::min (1.0, std::max (0.0, v)));
		// The larger black mark goes first and frames the white one.
		ctx->set_source_rgb (0, 0, 0);
		skirt_mark (ctx, cx, cy, rot, 0.3 * W, 0.1 * W, 0.05 * W, 0.46 * W);
		ctx->set_source_rgb (1, 1, 1);
		skirt_mark (ctx, cx, cy, rot, 0.1 * W, 0.1 * W, 0.05 * W, 0.44 * W);
	}

	// In concentric mode the cap shrinks to 85 percent, leaving more of the skirt and its mark in
	// view.
	double const Rc = conc ? 0.85 * R : R;
	ctx->set_source_rgb (fr, fg, fb);
	fill_disc (ctx, cx, cy, 0.7 * Rc);

	if (!flat) {
		Cairo::RefPtr<Cairo::RadialGradient> shade =
			Cairo::RadialGradient::create (1.2 * R, 1.85 * R, 1, 1.2 * R, 1.85 * R, 1.3 * R);
		shade->add_color_stop_rgba (0, 0, 0, 0, 0.35);
		shade->add_color_stop_rgba (1, 0, 0, 0, 0);
		ctx->set_source (shade);
		fill_disc (ctx, cx, cy, 1.1 * Rc);
		Cairo::RefPtr<Cairo::RadialGradient> hi =
			Cairo::RadialGradient::create (0.8 * R, 0.35 * R, 1, 0.8 * R, 0.35 * R, 1.1 * R);
		hi->add_color_stop_rgba (0, 1, 1, 1, 0.25);
		hi->add_color_stop_rgba (1, 1, 1, 1, 0);
		ctx->set_source (hi);
		fill_disc (ctx, cx, cy, 0.85 * Rc);
	}

	// A translucent second coat over the middle of the cap softens the shading there and leaves it
	// full at the edge.
	ctx->set_source_rgba (fr, fg, fb, 0.6);
	fill_disc (ctx, cx, cy, 0.65 * Rc);

	// A knob with no stripable gets no pointer.
	if (_stripable) {
		double const phi = pointer_angle (p);
		double const dx = -sin (phi), dy = cos (phi);
		double const ox = W / 2, oy = W / 2;
		ctx->set_line_width (W / 18);
		auto stroke = [&] (double shift, double to) {
			ctx->move_to (ox + shift + dx * W / 6, oy + shift + dy * W / 6);
			ctx->line_to (ox + shift + dx * to, oy + shift + dy * to);
			ctx->stroke ();
		};
		// A dark stroke half a pixel down and right and a light one half a pixel up and left give
		// the pointer relief, so both must come before the coloured line.
		ctx->set_source_rgba (0, 0, 0, 0.4);
		stroke (0.5, 5 * W / 12);
		ctx->set_source_rgba (1, 1, 1, 0.2);
		stroke (-0.5, conc ? 10 * W / 29 : 10 * W / 23);
		ctx->set_line_cap (Cairo::LINE_CAP_ROUND);
		// The pointer is dimmed while the control is at its normal value: with a normal position
		// of 0.5, 0.504 draws at 0.3 opacity and 0.51 at full.
		Guikit::set_source_rgb_a (ctx, line, fabsf (position - normal_position) >= 0.005f ? 1.0 : 0.3);
		stroke (0, 10 * W / 29);
	}
	ctx->restore ();
}
