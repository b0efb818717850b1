/* The level bar and the lamps of the console sections. */
#include <cmath>

#include "config/ui_configuration.h"
#include "console/marten_widgets.h"
#include "guikit/colors.h"
#include "sorrel/decibels.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route.h"

using namespace SORREL;

namespace {

// Falls back to 2.0 while there is no Config object, so positions can be worked out without one.
float
max_gain ()
{
	return Config ? Config->get_max_gain () : 2.0f;
}

void
fill (Cairo::RefPtr<Cairo::Context> const& ctx, uint32_t c, double x, double y, double w, double h)
{
	Guikit::set_source_rgba (ctx, c);
	ctx->rectangle (x, y, w, h);
	ctx->fill ();
}

} // namespace

/* MartenMeterBar */

MartenMeterBar::MartenMeterBar (SorrelCanvas::Container* parent)
	: MartenWidget (parent)
	, level_left (0)
	, level_right (0)
	, hold_left (0)
	, hold_right (0)
	, over_left (0)
	, over_right (0)
	, stereo (false)
{
}

// Turns a level in dB into a bar position on the fader's scale, with the same maximum gain, so
// that bar and fader line up.
float
MartenMeterBar::level_to_position (float x)
{
	float const mg = max_gain ();
	float const floor_pos = (float) gain_to_slider_position_with_max (0.001, mg);
	float const gate_pos = (float) gain_to_slider_position_with_max (0.0001, mg);
	float const top_pos = (float) gain_to_slider_position_with_max (dB_to_amplitude (6.0), mg);
	float const gain = dB_to_coefficient (x);
	float const p = std::min ((float) gain_to_slider_position_with_max (gain, mg), top_pos);
	// Below a gain of 0.0001 the bar is empty. From there up to 0.001 it stands at the position of
	// 0.001, so a faint signal still shows: a gain of 0.0003 is drawn like 0.001. Levels above +6
	// dB stay at the +6 dB position.
	return p >= gate_pos ? std::max (floor_pos, p) : 0.f;
}

void
MartenMeterBar::meter (float l, float r, float hl, float hr, bool st, bool peak_lamps)
{
	float const peak_db = UIConfiguration::instance ().get_meter_peak ();
	bool changed = false;
	// Compares with the position on screen, not with the last reading, so slow drift is not lost:
	// two steps of 0.0015 add up to 0.003 and the second one is taken.
	auto follow = [&changed] (float& shown, float db) {
		float const p = level_to_position (db);
		if (fabsf (p - shown) > 0.002f) {
			shown = p;
			changed = true;
		}
	};
	follow (level_left, l);
	over_left = peak_lamps && hl >= peak_db ? 1.f : 0.f;
	follow (hold_left, hl);
	// For a mono signal the right-hand fields keep their old values, which render doesn't read
	// while stereo is false.
	if (st) {
		follow (level_right, r);
		over_right = peak_lamps && hr >= peak_db ? 1.f : 0.f;
		follow (hold_right, hr);
	}
	// Mono and stereo are laid out differently, so a switch needs a redraw even when no level has
	// moved.
	if (st != stereo) {
		stereo = st;
		changed = true;
	}
	if (changed) {
		redraw_if_mapped ();
	}
}

// The whole bar is painted green first, then a dark mask is laid from the top down over the part
// above the level. With S = 100 and a level of 0.75, the mask is 25 high.
void
MartenMeterBar::render (SorrelCanvas::Rect const&, Cairo::RefPtr<Cairo::Context> const& ctx) const
{
	SorrelCanvas::Rect const wr = window_rect ();
	double const W = wr.width ();
	double const H = wr.height ();
	double const S = H - 1.5;
	uint32_t const green = Guikit::rgba_to_color (0, 1, 0, stereo ? 0.8 : 0.55);
	uint32_t const mask = Guikit::rgba_to_color (0, 0, 0, 0.85);
	uint32_t const red = Guikit::rgba_to_color (1, 0, 0, 1);

	ctx->save ();
	to_origin (ctx);
	fill (ctx, Guikit::rgba_to_color (0, 0, 0, 0.8), 0, 0, W, H);
	fill (ctx, green, 2, 2, W - 4, H - 3);
	// A hold setting below 1, such as 0.5, is floored to 0 and turns the hold lines off.
	bool const holds = floorf (UIConfiguration::instance ().get_meter_hold ()) != 0;
	if (!stereo) {
		fill (ctx, mask, 1, 1.5, W - 2, (1 - level_left) * S);
		if (holds) {
			fill (ctx, over_left ? red : green, 2, (1 - hold_left) * S, W - 4, 2);
		}
	} else {
		// Splits the width into two bars with a black gap. For W = 14, t is 4 and M is 9: the left
		// bar spans 1 to 5, the gap 5 to 9 and the right bar 9 to 13.
		float const t = (float) (W - 2) / 3.f;
		double const M = W - t - 1;
		fill (ctx, Guikit::rgba_to_color (0, 0, 0, 1), 1 + t, 0, t, H);
		fill (ctx, mask, 1, 1.5, t, (1 - level_left) * S);
		fill (ctx, mask, M, 1.5, t, (1 - level_right) * S);
		if (holds) {
			fill (ctx, over_left ? red : green, 2, (1 - hold_left) * S, t - 1, 2);
			fill (ctx, over_right ? red : green, M, (1 - hold_right) * S, t - 1, 2);
		}
	}
	ctx->restore ();
}

/* MartenMeterDot */

MartenMeterDot::MartenMeterDot (SorrelCanvas::Container* parent)
	: MartenWidget (parent)
	, threshold (0)
	, invert (false)
	, lit (false)
	, color (Guikit::rgba_to_color (0, 0, 0, 0.8))
{
}

void
MartenMeterDot::meter (float value)
{
	// A value equal to the threshold lights a normal lamp but leaves an inverted one dark.
	bool const now = invert ? value < threshold : value >= threshold;
	if (now != lit) {
		lit = now;
		redraw_if_mapped ();
	}
}

void
MartenMeterDot::render (SorrelCanvas::Rect const&, Cairo::RefPtr<Cairo::Context> const& ctx) const
{
	SorrelCanvas::Rect const wr = window_rect ();
	ctx->save ();
	to_origin (ctx);
	fill (ctx, Guikit::rgba_to_color (0, 0, 0, 0.8), 0, 0, wr.width (), wr.height ());
	// An unlit lamp keeps a faint tint of its own colour.
	fill (ctx, lit ? color : Guikit::color_at_alpha (color, 0.1), 1, 1, wr.width () - 2, wr.height () - 2);
	ctx->restore ();
}

/* MartenReduxDot */

MartenReduxDot::MartenReduxDot (SorrelCanvas::Container* parent)
	: MartenMeterDot (parent)
{
	// Replaces the defaults set by the base constructor. Inverted, the lamp lights when the
	// control's value falls below the threshold: with a threshold of 0.9, 0.8 lights it and 0.9
	// does not.
	color = Guikit::rgba_to_color (1, 1, 0, 0.8);
	invert = true;
}

// The old connection is cut before the new pointers are stored, so that the former control can't
// call back into a lamp that already belongs to another route.
void
MartenReduxDot::set_route (boost::shared_ptr<Route> route, boost::shared_ptr<ReadOnlyControl> control)
{
	_ctrl_connection.disconnect ();
	_ctrl.reset ();
	_stripable = route;
	_ro_ctrl = control;
}

// Polls the control. With a null control the lamp stays in its last state.
void
MartenReduxDot::meter_redux ()
{
	if (_ro_ctrl) {
		meter ((float) _ro_ctrl->get_value ());
	}
}
