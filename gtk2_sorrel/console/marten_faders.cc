/* The gain fader and the compressor threshold control: knobs drawn as a
 * slot with a sliding cap. */
#include <cmath>

#include <pangomm/layout.h>

#include "config/control_touch.h"
#include "config/i18n.h"

#include "config/ui_configuration.h"
#include "console/marten_vca_strips.h"
#include "console/marten_widgets.h"
#include "guikit/colors.h"
#include "guikit/gtk_ui.h"
#include "guikit/keyboard.h"
#include "kiln/event_loop.h"
#include "sorrel/automation_list.h"
#include "sorrel/decibels.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/vca.h"
#include "strip/gain_meter.h"

using namespace SORREL;

namespace {

bool
held (guint state, uint32_t mod)
{
	return Guikit::Keyboard::modifier_state_contains (state, mod);
}

// The gain at the top of the fader's travel. Without a Config it falls back to 2.0, about +6 dB,
// which still leaves room for the highest mark.
float
max_gain ()
{
	return Config ? Config->get_max_gain () : 2.0f;
}

/* the slot: with a light edge at the lower right unless buttons are flat */
void
slot (Cairo::RefPtr<Cairo::Context> const& ctx, double x, double y, double w, double h, double r, double alpha)
{
	// The light copy lies one pixel right and down and must be painted first, so that only its rim
	// shows past the dark slot.
	if (!UIConfiguration::instance ().get_flat_buttons ()) {
		ctx->set_source_rgba (1, 1, 1, 0.1);
		Guikit::rounded_rectangle (ctx, x + 1, y + 1, w, h, r);
		ctx->fill ();
	}
	ctx->set_source_rgba (0, 0, 0, alpha);
	Guikit::rounded_rectangle (ctx, x, y, w, h, r);
	ctx->fill ();
}

// Draws the sliding cap for a position from 0 (bottom) to 1 (top). It moves the context's origin
// and does not put it back, so callers wrap it in save and restore.
void
cap (Cairo::RefPtr<Cairo::Context> const& ctx, float H, float ch, float cw, float position, double r, double g,
     double b, bool lit, bool flat)
{
	// The 4 pixels are a margin of 2 at each end: the cap's top edge runs from 2 at position 1 to
	// H - ch - 2 at position 0. A position out of range is clamped, so the cap cannot leave its
	// slot.
	float const travel = H - ch - 4.f;
	float const p = std::min (1.f, std::max (0.f, position));
	ctx->translate (0, (float) (travel * (1.f - p)) + 2);

	if (!flat) {
		ctx->set_source_rgba (0, 0, 0, 0.4);
		Guikit::rounded_rectangle (ctx, 2 + 4, 0 + 4, cw, ch, 4);
		ctx->fill ();
	}
	ctx->set_source_rgb (r, g, b);
	Guikit::rounded_rectangle (ctx, 2, 0, cw, ch, 2);
	ctx->fill_preserve ();
	if (lit) {
		ctx->set_source_rgb (0.7, 0.7, 0.7);
		ctx->set_line_width (3);
	} else {
		ctx->set_source_rgb (0, 0, 0);
		ctx->set_line_width (2);
	}
	ctx->stroke ();

	if (!flat) {
		Cairo::RefPtr<Cairo::LinearGradient> top = Cairo::LinearGradient::create (0, 0, 0, ch);
		top->add_color_stop_rgba (0, 0, 0, 0, 0.4);
		top->add_color_stop_rgba (0.25, 0, 0, 0, 0.4);
		top->add_color_stop_rgba (0.5, 0, 0, 0, 0);
		top->add_color_stop_rgba (1, 0, 0, 0, 0);
		ctx->set_source (top);
		// Only the second quarter of the cap is painted, where the gradient fades from 0.4 to
		// nothing at the middle line. On a cap 40 high that is 10 to 20; the lower shade covers 30
		// to 40 and darkens towards the edge.
		ctx->rectangle (2, 0.25 * ch, cw, 0.25 * ch);
		ctx->fill ();
		Cairo::RefPtr<Cairo::LinearGradient> bottom = Cairo::LinearGradient::create (0, 0, 0, ch);
		bottom->add_color_stop_rgba (0, 0, 0, 0, 0);
		bottom->add_color_stop_rgba (0.74, 0, 0, 0, 0);
		bottom->add_color_stop_rgba (0.75, 0, 0, 0, 0.2);
		bottom->add_color_stop_rgba (1, 0, 0, 0, 0.6);
		ctx->set_source (bottom);
		ctx->rectangle (2, 0.75 * ch, cw, 0.25 * ch);
		ctx->fill ();
	}
	ctx->set_source_rgba (0, 0, 0, 0.85);
	ctx->set_line_width (0.75);
	ctx->move_to (2, 0.5 * ch);
	ctx->line_to (2 + cw, 0.5 * ch);
	ctx->stroke ();
}

} // namespace

/* MartenFader */

void
MartenFader::set_fader_route (boost::shared_ptr<Route> route)
{
	// The old control is cut off before it is replaced, so it can no longer move this fader.
	_ctrl_connection.disconnect ();
	_ctrl.reset ();
	// stop_touch () casts this back to a Route to reach the session.
	_stripable = route;
	/* the route's gain stage is its amplifier */
	_ctrl = route ? route->gain_control () : boost::shared_ptr<AutomationControl> ();
	_binding_proxy.set_controllable (_ctrl);
	if (!_ctrl) {
		return;
	}
	// The control's normal value is converted to interface units, the same units as position, so
	// the two can be compared directly.
	normal_position = (float) _ctrl->internal_to_interface (_ctrl->normal (), false);
	position = _ctrl->get_interface (false);
	connect_control ();
	/* also follow changes that come without a signal */
	_timer_connection.disconnect ();
	_timer_connection = console_rapid_connect (*this, [this] () {
		/* a hidden console reads nothing: it catches up on the tick after it shows */
		if (canvas () && canvas ()->mapped ()) {
			update_display ();
		}
	});
	redraw ();
}

void
MartenFader::start_touch (boost::shared_ptr<AutomationControl> c)
{
	MartenKnob::start_touch (c);
	if (c) {
		// Keeps the gain at the start of the gesture; stop_touch () pairs it with the gain at the
		// end, so a whole drag is recorded as one change.
		gesture_from = c->get_value ();
	}
}

void
MartenFader::stop_touch (boost::shared_ptr<AutomationControl> c)
{
	MartenKnob::stop_touch (c);
	boost::shared_ptr<Route> r = boost::dynamic_pointer_cast<Route> (_stripable);
	// Without a Route there is no session to record the change in, and the touch just ends.
	if (c && r) {
		record_gain_change (r->session (), c, gesture_from, c->get_value ());
	}
}

// The height at which the middle of the cap stands for a given gain. With H 240 the cap is taken
// as 40 high and the travel as 196, so position 1 gives 22 and position 0 gives 218. This repeats
// the arithmetic of cap (), and the middle line meets the mark only while cap_height () agrees
// with H / 6.
float
MartenFader::mark_y (float db, float H)
{
	float const kh = H / 6.f;
	float const tr = H - kh - 4.f;
	float const g = dB_to_coefficient (db);
	float const p = (float) gain_to_slider_position_with_max (g, max_gain ());
	return (1.f - p) * tr + (0.5f * kh + 2.f);
}

void
MartenFader::render_bg (Cairo::RefPtr<Cairo::Context> ctx, bool full) const
{
	static struct {
		float db;
		char const* label;
	} const marks[] = { { 6, "6" },    { 3, "3" },    { 0, "0" },    { -3, "-3" },   { -6, "-6" },
			    { -12, "12" }, { -24, "24" }, { -40, "40" }, { -200, "off" } };

	SorrelCanvas::Rect const w = window_rect ();
	float const W = w.width ();
	float const H = w.height ();
	float const kh = H / 6.f;
	float const a = W - 8.f;
	float const tr = H - kh - 4.f;

	double r, g, b, alpha;
	Guikit::color_to_rgba (UIConfiguration::instance ().color ("gtk_texts"), r, g, b, alpha);
	ctx->save ();
	to_origin (ctx);
	Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (ctx);
	layout->set_font_description (ScreenSizer::GetFontDesc ());
	ctx->set_line_width (0.75);
	for (auto const& m : marks) {
		float const y = mark_y (m.db, H);
		double const al = m.db == 0 ? 0.9 : 0.7;
		ctx->set_source_rgba (r, g, b, al);
		ctx->move_to (0, y);
		ctx->line_to (W - 2, y);
		ctx->stroke ();
		// The lines are always drawn, the texts only in full mode.
		if (full) {
			layout->set_text (scale_text (m.label));
			int tw, th;
			layout->get_pixel_size (tw, th);
			ctx->save ();
			// A negative x puts the text to the left of the fader, ending one pixel before its
			// edge, so the context must not be clipped to the widget.
			ctx->move_to (-1 - tw, y - th / 2);
			layout->show_in_cairo_context (ctx);
			ctx->restore ();
		}
	}
	// The slot reaches a little past the extreme positions of the cap's middle: with H 240 it runs
	// from 18 to 224, against marks from 22 to 218.
	slot (ctx, 0.5 * a - 1, 0.5 * kh - 2, 6, tr + 10, 3, 1.0);
	ctx->restore ();
	// The caller gets the context back with an identity matrix, not with the transform it passed
	// in.
	ctx->set_identity_matrix ();
}

void
MartenFader::render (SorrelCanvas::Rect const&, Cairo::RefPtr<Cairo::Context> const& ctx) const
{
	UIConfiguration& cfg = UIConfiguration::instance ();
	float const s = (float) cfg.get_marten_strip_scale ();
	double r, g, b, a;
	if (cfg.get_colored_faders ()) {
		Guikit::color_to_rgba (cap_color, r, g, b, a);
		// Lightens the colour by mapping 0 to 1 onto 1/3 to 1, so even a black route colour gives
		// a grey cap on which the dark middle line can be seen.
		r = (r + 0.5) * 2 / 3;
		g = (g + 0.5) * 2 / 3;
		b = (b + 0.5) * 2 / 3;
	} else {
		Guikit::color_to_rgba (cfg.color ("marten fader: fill"), r, g, b, a);
	}
	ctx->save ();
	to_origin (ctx);
	cap (ctx, window_rect ().height (), cap_height (s), cap_width (s), position, r, g, b,
	     _pressed || (_hovering && cfg.get_widget_prelight ()), cfg.get_flat_buttons ());
	ctx->restore ();
}

/* MartenThresh */

void
MartenThresh::render_bg (Cairo::RefPtr<Cairo::Context> ctx, bool) const
{
	SorrelCanvas::Rect const w = window_rect ();
	float const H = w.height ();
	// The cap is a tenth of the height here; render () uses the same fraction, and both must
	// change together to keep slot and cap aligned.
	float const kh = 0.1f * H;
	float const a = w.width () - 8.f;
	float const tr = H - kh - 4.f;
	ctx->save ();
	to_origin (ctx);
	slot (ctx, 0.5 * a, 0.5 * kh - 2, 4, tr + 10, 2, 0.9);
	ctx->restore ();
	ctx->set_identity_matrix ();
}

void
MartenThresh::render (SorrelCanvas::Rect const&, Cairo::RefPtr<Cairo::Context> const& ctx) const
{
	UIConfiguration& cfg = UIConfiguration::instance ();
	SorrelCanvas::Rect const w = window_rect ();
	double r, g, b, a;
	Guikit::color_to_rgba (cfg.color ("marten fader: fill"), r, g, b, a);
	ctx->save ();
	to_origin (ctx);
	// With a width of w - 8 starting at 2, the cap is centred on w / 2 - 2, which is also the
	// middle of the 4 pixel slot.
	cap (ctx, w.height (), 0.1f * (float) w.height (), (float) w.width () - 8.f, position, r, g, b,
	     _pressed || (_hovering && cfg.get_widget_prelight ()), cfg.get_flat_buttons ());
	ctx->restore ();
}

/* MartenVcaFader */

MartenVcaFader::MartenVcaFader (SorrelCanvas::Container* parent)
	: MartenWidget (parent)
	, grab_y (0)
	, position (0)
{
	show_reading (position, InterfacePosition);
	Event.connect (sigc::mem_fun (*this, &MartenVcaFader::vca_event));
}

MartenVcaFader::~MartenVcaFader ()
{
	_ctrl_connection.disconnect ();
	_ctrl.reset ();
	vca.reset ();
}

void
MartenVcaFader::set_vca_controllable (boost::shared_ptr<AutomationControl> c, boost::shared_ptr<VCA> v)
{
	// Disconnecting comes first, so a former control cannot go on updating this fader after the
	// switch.
	_ctrl_connection.disconnect ();
	_ctrl.reset ();
	_ctrl = c;
	vca = v;
	_binding_proxy.set_controllable (c);
	if (!c) {
		return;
	}
	// Read once by hand, as Changed only reports later changes.
	position = c->get_interface (false);
	c->Changed.connect (
		_ctrl_connection, invalidator (*this),
		[this] (bool, Kiln::Controllable::GroupControlDisposition) { update_display (); },
		Guikit::UI::instance ());
	redraw ();
}

void
MartenVcaFader::start_touch (boost::shared_ptr<AutomationControl> c)
{
	if (c) {
		// The VCA is used only to reach the session; without one a null session is passed on.
		start_touch_at_transport (*c, vca ? &vca->session () : nullptr);
	}
}

void
MartenVcaFader::stop_touch (boost::shared_ptr<AutomationControl> c)
{
	if (c) {
		stop_touch_at_transport (*c, vca ? &vca->session () : nullptr);
	}
}

bool
MartenVcaFader::vca_event (GdkEvent* ev)
{
	switch (ev->type) {
	case GDK_BUTTON_PRESS:
		// The binding proxy sees the press first; if it takes it, no touch or drag begins.
		if (_binding_proxy.button_press_handler (&ev->button)) {
			return true;
		}
		if (_ctrl) {
			start_touch (_ctrl);
			grab ();
			grab_y = (float) ev->button.y;
			_pressed = true;
			_hovering = true;
		}
		return true;
	case GDK_2BUTTON_PRESS:
		if (!_ctrl) {
			return false;
		}
		// GDK sends a plain press before the double press, so a touch is already open here and the
		// release that follows closes it. NoGroup keeps the reset to this control alone.
		_ctrl->set_value (_ctrl->normal (), Kiln::Controllable::NoGroup);
		return true;
	case GDK_MOTION_NOTIFY:
		if (_pressed) {
			// One pixel moves the fader by 0.0025 of the interface range, or a tenth of that with
			// the fine modifier: 10 pixels up add 0.025 or 0.0025.
			float const step =
				held (ev->motion.state, Guikit::Keyboard::GainFineScaleModifier) ? 0.00025f : 0.0025f;
			// The distance is taken from the previous motion event, not from the press, so
			// changing the modifier in mid-drag affects only the movement after it. Upward
			// movement is positive because y grows downwards.
			int const d = (int) (grab_y - (float) ev->motion.y);
			grab_y = (float) ev->motion.y;
			if (d != 0 && _ctrl) {
				_ctrl->set_interface (std::max (0.f, _ctrl->get_interface (false) + d * step), false);
			}
		}
		return true;
	case GDK_BUTTON_RELEASE:
		// A release without a drag under way must not end a touch that never began.
		if (_pressed) {
			ungrab ();
			stop_touch (_ctrl);
			_pressed = false;
			redraw ();
		}
		return true;
	case GDK_SCROLL: {
		GdkScrollDirection const dir = ev->scroll.direction;
		if (dir != GDK_SCROLL_UP && dir != GDK_SCROLL_DOWN) {
			return true;
		}
		float step = 0.02f;
		if (held (ev->scroll.state, Guikit::Keyboard::GainFineScaleModifier)) {
			// The extra fine modifier counts only together with the fine one: the steps are 0.02,
			// 0.002 with fine and 0.0002 with both.
			step = held (ev->scroll.state, Guikit::Keyboard::GainExtraFineScaleModifier) ? 0.0002f : 0.002f;
		}
		if (_ctrl) {
			// A wheel step is not enclosed in start_touch () and stop_touch () as a drag is. A
			// control in Touch is switched to Write before its value changes.
			if (_ctrl->alist () && _ctrl->automation_state () == Touch) {
				_ctrl->set_automation_state (Write);
			}
			_ctrl->set_interface (_ctrl->get_interface (false) + (dir == GDK_SCROLL_UP ? step : -step),
					      false);
		}
		return true;
	}
	case GDK_ENTER_NOTIFY:
		if (_ctrl) {
			// Announces the control under the pointer; the leave event sends an empty pointer to
			// withdraw it.
			Kiln::Controllable::GUIFocusChanged (boost::weak_ptr<Kiln::Controllable> (_ctrl));
		}
		_hovering = true;
		redraw ();
		return false;
	case GDK_LEAVE_NOTIFY:
		if (_ctrl) {
			Kiln::Controllable::GUIFocusChanged (boost::weak_ptr<Kiln::Controllable> ());
		}
		_hovering = false;
		redraw ();
		return false;
	default:
		return false;
	}
}

float
MartenVcaFader::mark_y (float db, float W, float H)
{
	// The cap height is derived from the width here, while render () passes 30 units at strip
	// scale. The two agree when the widget is 25 units wide, as 1.2 times 25 is 30; another width
	// would shift the marks against the cap. With W 25 and H 200 the marks lie between 17 and 183.
	float const kh = 1.2f * W;
	float const tr = H - kh - 4.f;
	float const g = dB_to_coefficient (db);
	float const p = (float) gain_to_slider_position_with_max (g, max_gain ());
	return (1.f - p) * tr + 0.5f * kh + 2.f;
}

void
MartenVcaFader::render_bg (Cairo::RefPtr<Cairo::Context> ctx, bool) const
{
	static struct {
		float db;
		char const* label;
	} const marks[] = { { 6, "6" },    { 3, "3" },    { 0, "0" },    { -3, "-3" },   { -6, "-6" },
			    { -12, "12" }, { -24, "24" }, { -40, "40" }, { -200, "off" } };

	SorrelCanvas::Rect const w = window_rect ();
	float const W = w.width ();
	float const H = w.height ();
	float const kh = 1.2f * W;
	float const tr = H - kh - 4.f;

	double r, g, b, alpha;
	Guikit::color_to_rgba (UIConfiguration::instance ().color ("gtk_texts"), r, g, b, alpha);
	ctx->save ();
	to_origin (ctx);
	Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (ctx);
	layout->set_font_description (ScreenSizer::GetFontDesc ());
	ctx->set_line_width (0.75);
	for (auto const& m : marks) {
		float const y = mark_y (m.db, W, H);
		ctx->set_source_rgba (r, g, b, m.db == 0 ? 0.9 : 0.96);
		ctx->move_to (0, y);
		ctx->line_to (W - 2, y);
		ctx->stroke ();
		layout->set_text (scale_text (m.label));
		int tw, th;
		layout->get_pixel_size (tw, th);
		ctx->save ();
		ctx->move_to (-1 - tw, y - th / 2);
		layout->show_in_cairo_context (ctx);
		ctx->restore ();
	}
	/* the slot: a light edge, then black */
	ctx->set_source_rgba (1, 1, 1, 0.1);
	// Unlike slot (), this edge is drawn under flat buttons as well.
	Guikit::rounded_rectangle (ctx, 0.5 * (W - 8) - 1 + 1, 0.5 * kh - 2 + 1, 6, tr + 10, 3);
	ctx->fill ();
	ctx->set_source_rgba (0, 0, 0, 1);
	Guikit::rounded_rectangle (ctx, 0.5 * (W - 8) - 1, 0.5 * kh - 2, 6, tr + 10, 3);
	ctx->fill ();
	ctx->restore ();
	ctx->set_identity_matrix ();
}

void
MartenVcaFader::render (SorrelCanvas::Rect const&, Cairo::RefPtr<Cairo::Context> const& ctx) const
{
	UIConfiguration& cfg = UIConfiguration::instance ();
	float const s = (float) cfg.get_marten_strip_scale ();
	double r, g, b, a;
	// Without a VCA there is no colour to take, so the theme's fader colour is used even when
	// coloured faders are on.
	if (vca && cfg.get_colored_faders ()) {
		Guikit::color_to_rgba (vca->presentation_info ().color (), r, g, b, a);
		r = (r + 0.5) * 2 / 3;
		g = (g + 0.5) * 2 / 3;
		b = (b + 0.5) * 2 / 3;
	} else {
		Guikit::color_to_rgba (cfg.color ("marten fader: fill"), r, g, b, a);
	}
	ctx->save ();
	to_origin (ctx);
	/* the VCA fader keeps its shadow and shades under flat buttons */
	cap (ctx, window_rect ().height (), 30.f * s, 20.f * s, position, r, g, b,
	     _pressed || (_hovering && cfg.get_widget_prelight ()), false);
	ctx->restore ();
}
