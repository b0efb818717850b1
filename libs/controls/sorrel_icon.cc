/*
 * Draws the controls' icons as Cairo paths, scaled to the box they are given. render () sets up
 * colour and line style, then picks the drawing by its enum value; render_icon () fits it to a
 * callback that carries that value in a void pointer. Coordinates are offsets from the centre in
 * parts of the glyph size s. Cairo's y axis points down, so negative offsets lie above the centre
 * and growing angles run clockwise.
 */
#include "controls/sorrel_icon.h"

#include <algorithm>
#include <cmath>

namespace SorrelWidgets {
namespace SorrelIcon {

namespace {

void
set_rgba (cairo_t* cr, uint32_t c)
{
	cairo_set_source_rgba (cr, (c >> 24) / 255.0, ((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0,
			       (c & 0xff) / 255.0);
}

/* red whatever the state: a record button's fill shows whether it is armed */
void
record_circle (cairo_t* cr, double x, double y, double s, uint32_t fg)
{
	// The fill keeps the path so that the same circle can be outlined. The source is left at fg,
	// which later drawing by the caller then uses.
	cairo_arc (cr, x, y, s * 0.42, 0, 2 * M_PI);
	cairo_set_source_rgba (cr, 0.95, 0.15, 0.12, 1);
	cairo_fill_preserve (cr);
	set_rgba (cr, fg);
	cairo_set_line_width (cr, 1);
	cairo_stroke (cr);
}

// Only adds the path; the caller has to fill it. s is the width from base to tip, the height is
// 1.16 times that, and a negative d mirrors the shape to point left.
void
triangle (cairo_t* cr, double x, double y, double s, bool right)
{
	double const d = right ? s : -s;
	cairo_move_to (cr, x - d * 0.5, y - s * 0.58);
	cairo_line_to (cr, x + d * 0.5, y);
	cairo_line_to (cr, x - d * 0.5, y + s * 0.58);
	cairo_close_path (cr);
}

} // namespace

// A 40 by 24 box gives s = 12 and a line width of 1.5. In a tiny box s stops at 6 and the line at
// 1, so the glyph stays visible. A value without a case draws nothing.
void
render (cairo_t* cr, Icon icon, int w, int h, uint32_t fg)
{
	double const x = w * 0.5;
	double const y = h * 0.5;
	/* the glyph size follows the smaller side, so scaled buttons scale it */
	double const s = std::max (6.0, std::min (w, h) * 0.5);

	// The cases change line width, cap and colour as they like; the restore at the end gives the
	// caller its own settings back.
	cairo_save (cr);
	set_rgba (cr, fg);
	cairo_set_line_width (cr, std::max (1.0, s / 8));
	cairo_set_line_join (cr, CAIRO_LINE_JOIN_ROUND);
	switch (icon) {
	case TransportStop:
		cairo_rectangle (cr, x - s * 0.4, y - s * 0.4, s * 0.8, s * 0.8);
		cairo_fill (cr);
		break;
	case TransportPlay:
		triangle (cr, x, y, s * 0.9, true);
		cairo_fill (cr);
		break;
	case TransportStart:
	case TransportEnd: {
		// The two are mirror images: the bar is on the side the triangle points to. Its offset is
		// that of its left edge, hence 0.35 on one side and -0.45 on the other, as the bar is 0.12
		// wide.
		bool const end = icon == TransportEnd;
		double const bar = end ? x + s * 0.35 : x - s * 0.45;
		cairo_rectangle (cr, bar, y - s * 0.45, s * 0.12, s * 0.9);
		cairo_fill (cr);
		triangle (cr, end ? x - s * 0.05 : x + s * 0.05, y, s * 0.7, end);
		cairo_fill (cr);
		break;
	}
	case TransportLoop: {
		double const r = s * 0.4;
		// Leaves a gap of 0.2 pi, or 36 degrees, around 3 o'clock for the arrow head.
		cairo_arc (cr, x, y, r, M_PI * 0.1, M_PI * 1.9);
		cairo_stroke (cr);
		/* the arrow head at the open end of the ring */
		double const ax = x + r * cos (M_PI * 1.9);
		double const ay = y + r * sin (M_PI * 1.9);
		cairo_move_to (cr, ax - s * 0.18, ay - s * 0.2);
		cairo_line_to (cr, ax + s * 0.12, ay + s * 0.02);
		cairo_line_to (cr, ax - s * 0.14, ay + s * 0.2);
		cairo_close_path (cr);
		cairo_fill (cr);
		break;
	}
	case RecButton:
		record_circle (cr, x, y, s, fg);
		break;
	case RecTapeMode: {
		/* the record circle over a strip of tape */
		record_circle (cr, x, y, s, fg);
		// Drawn in fg, which record_circle () set for its outline.
		cairo_rectangle (cr, x - s * 0.6, y + s * 0.12, s * 1.2, s * 0.18);
		cairo_fill (cr);
		break;
	}
	case TransportPanic:
		/* an exclamation mark */
		cairo_rectangle (cr, x - s * 0.08, y - s * 0.45, s * 0.16, s * 0.6);
		cairo_fill (cr);
		// The fill before it cleared the path; otherwise cairo_arc () would draw a line from the
		// current point to the start of the dot.
		cairo_arc (cr, x, y + s * 0.35, s * 0.1, 0, 2 * M_PI);
		cairo_fill (cr);
		break;
	case TransportMetronom:
		/* the body and its pendulum */
		cairo_move_to (cr, x - s * 0.35, y + s * 0.45);
		cairo_line_to (cr, x - s * 0.15, y - s * 0.45);
		cairo_line_to (cr, x + s * 0.15, y - s * 0.45);
		cairo_line_to (cr, x + s * 0.35, y + s * 0.45);
		cairo_close_path (cr);
		cairo_stroke (cr);
		cairo_move_to (cr, x, y + s * 0.3);
		cairo_line_to (cr, x + s * 0.35, y - s * 0.35);
		cairo_stroke (cr);
		break;
	case NudgeLeft:
	case NudgeRight: {
		/* two small steps in the nudge direction */
		bool const right = icon == NudgeRight;
		triangle (cr, x - s * 0.2, y, s * 0.5, right);
		cairo_fill (cr);
		triangle (cr, x + s * 0.2, y, s * 0.5, right);
		cairo_fill (cr);
		break;
	}
	case CloseCross:
		cairo_move_to (cr, x - s * 0.35, y - s * 0.35);
		cairo_line_to (cr, x + s * 0.35, y + s * 0.35);
		cairo_move_to (cr, x + s * 0.35, y - s * 0.35);
		cairo_line_to (cr, x - s * 0.35, y + s * 0.35);
		// Replaces the common width with a bolder one: at s = 12 it is 2.4 instead of 1.5.
		cairo_set_line_width (cr, std::max (1.5, s / 5));
		cairo_set_line_cap (cr, CAIRO_LINE_CAP_ROUND);
		cairo_stroke (cr);
		break;
	case StripWidth:
		cairo_move_to (cr, x - s * 0.45, y);
		cairo_line_to (cr, x + s * 0.45, y);
		cairo_set_line_cap (cr, CAIRO_LINE_CAP_ROUND);
		cairo_stroke (cr);
		triangle (cr, x - s * 0.5, y, s * 0.45, false);
		cairo_fill (cr);
		triangle (cr, x + s * 0.5, y, s * 0.45, true);
		cairo_fill (cr);
		break;
	case PresetAdd:
		cairo_move_to (cr, x - s * 0.4, y);
		cairo_line_to (cr, x + s * 0.4, y);
		cairo_move_to (cr, x, y - s * 0.4);
		cairo_line_to (cr, x, y + s * 0.4);
		cairo_set_line_width (cr, std::max (1.5, s / 5));
		cairo_stroke (cr);
		break;
	case PresetSave:
		/* an arrow down into a tray */
		cairo_move_to (cr, x, y - s * 0.45);
		cairo_line_to (cr, x, y + s * 0.05);
		cairo_stroke (cr);
		cairo_move_to (cr, x - s * 0.25, y - s * 0.05);
		cairo_line_to (cr, x, y + s * 0.2);
		cairo_line_to (cr, x + s * 0.25, y - s * 0.05);
		cairo_close_path (cr);
		cairo_fill (cr);
		cairo_move_to (cr, x - s * 0.45, y + s * 0.1);
		cairo_line_to (cr, x - s * 0.45, y + s * 0.42);
		cairo_line_to (cr, x + s * 0.45, y + s * 0.42);
		cairo_line_to (cr, x + s * 0.45, y + s * 0.1);
		cairo_stroke (cr);
		break;
	case PresetDelete:
		cairo_move_to (cr, x - s * 0.4, y);
		cairo_line_to (cr, x + s * 0.4, y);
		cairo_set_line_width (cr, std::max (1.5, s / 5));
		cairo_stroke (cr);
		break;
	case PresetBrowse:
		/* three lines of a list */
		for (int i = -1; i <= 1; ++i) {
			// The rows sit at -0.3, 0 and 0.3 of s. The bullet is a square of 0.1, moved up by
			// half its size to centre it on its line.
			cairo_rectangle (cr, x - s * 0.45, y + i * s * 0.3 - s * 0.05, s * 0.1, s * 0.1);
			cairo_fill (cr);
			cairo_move_to (cr, x - s * 0.2, y + i * s * 0.3);
			cairo_line_to (cr, x + s * 0.45, y + i * s * 0.3);
			cairo_stroke (cr);
		}
		break;
	case ParamReset:
		/* an arc turning back, its arrow head at the top */
		cairo_arc (cr, x, y, s * 0.38, -M_PI * 0.35, M_PI * 1.35);
		cairo_stroke (cr);
		cairo_move_to (cr, x + s * 0.05, y - s * 0.55);
		cairo_line_to (cr, x + s * 0.38, y - s * 0.38);
		cairo_line_to (cr, x + s * 0.05, y - s * 0.15);
		cairo_close_path (cr);
		cairo_fill (cr);
		break;
	case PluginBypass:
		/* the power sign: a ring open at the top, a bar through it */
		cairo_arc (cr, x, y + s * 0.04, s * 0.38, -M_PI * 0.3, M_PI * 1.3);
		cairo_set_line_cap (cr, CAIRO_LINE_CAP_ROUND);
		cairo_stroke (cr);
		cairo_move_to (cr, x, y - s * 0.45);
		cairo_line_to (cr, x, y);
		cairo_stroke (cr);
		break;
	case PluginPinout:
		/* two pins on the left wired to one on the right */
		cairo_move_to (cr, x - s * 0.3, y - s * 0.3);
		// The control points lie level with the ends, so each wire leaves its pin and reaches the
		// other side horizontally.
		cairo_curve_to (cr, x, y - s * 0.3, x, y, x + s * 0.3, y);
		cairo_move_to (cr, x - s * 0.3, y + s * 0.3);
		cairo_curve_to (cr, x, y + s * 0.3, x, y, x + s * 0.3, y);
		cairo_stroke (cr);
		for (double py : { -0.3, 0.3 }) {
			cairo_arc (cr, x - s * 0.38, y + py * s, s * 0.1, 0, 2 * M_PI);
			cairo_fill (cr);
		}
		cairo_arc (cr, x + s * 0.38, y, s * 0.1, 0, 2 * M_PI);
		cairo_fill (cr);
		break;
	case PluginLatency:
		/* a clock face at ten past */
		cairo_arc (cr, x, y, s * 0.42, 0, 2 * M_PI);
		cairo_stroke (cr);
		cairo_move_to (cr, x, y - s * 0.3);
		cairo_line_to (cr, x, y);
		cairo_line_to (cr, x + s * 0.22, y + s * 0.1);
		cairo_stroke (cr);
		break;
	// Draws nothing, but still reaches the restore below.
	case IconCount:
		break;
	case ScrollLeft:
	case ScrollRight:
		triangle (cr, x, y, s * 0.7, icon == ScrollRight);
		cairo_fill (cr);
		break;
	case MidiInput:
		/* a five-pin socket: the ring, its key and the pins on an arc */
		cairo_arc (cr, x, y, s * 0.45, 0, 2 * M_PI);
		cairo_stroke (cr);
		cairo_rectangle (cr, x - s * 0.08, y + s * 0.3, s * 0.16, s * 0.15);
		cairo_fill (cr);
		for (int i = 0; i < 5; ++i) {
			// The angles go from 180 to 360 degrees in steps of 45. With y pointing down that is
			// the upper half, the third pin being at the top, opposite the key.
			double const a = M_PI * (1.0 + i / 4.0);
			cairo_arc (cr, x + cos (a) * s * 0.25, y + sin (a) * s * 0.25 + s * 0.05, s * 0.06, 0,
				   2 * M_PI);
			cairo_fill (cr);
		}
		break;
	}
	cairo_restore (cr);
}

// data is the enum value itself in a pointer's clothing, so it is never dereferenced and nobody
// has to free it. Going through intptr_t avoids a direct cast from a pointer to a narrower type.
void
render_icon (cairo_t* cr, int w, int h, uint32_t fg, void* data)
{
	render (cr, (Icon) (intptr_t) data, w, h, fg);
}

} // namespace SorrelIcon
} // namespace SorrelWidgets
