/*
 * Converts colours between packed 32-bit RGBA, doubles from 0 to 1, and hue, saturation and value,
 * and sets them on Cairo contexts. Red is in the top byte and alpha in the lowest; hue is in
 * degrees. HSV wraps the conversions, and its mod method applies an SVAModifier, which is parsed
 * from a short text.
 */
#include "guikit/colors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace Guikit {

namespace {

double
clamp01 (double x)
{
	return std::min (1.0, std::max (0.0, x));
}

uint32_t
to_byte (double x)
{
	// Rounds to the nearest, so 0.5 becomes 127.5 and then 128, and byte values survive a trip
	// through doubles unchanged.
	return (uint32_t) std::lround (clamp01 (x) * 255.0);
}

} // namespace

void
color_to_rgba (Color c, double& r, double& g, double& b, double& a)
{
	r = ((c >> 24) & 0xff) / 255.0;
	g = ((c >> 16) & 0xff) / 255.0;
	b = ((c >> 8) & 0xff) / 255.0;
	a = (c & 0xff) / 255.0;
}

Color
rgba_to_color (double r, double g, double b, double a)
{
	return (to_byte (r) << 24) | (to_byte (g) << 16) | (to_byte (b) << 8) | to_byte (a);
}

void
color_to_hsva (Color c, double& h, double& s, double& v, double& a)
{
	double r, g, b;
	color_to_rgba (c, r, g, b, a);
	double const mx = std::max (r, std::max (g, b));
	double const mn = std::min (r, std::min (g, b));
	double const d = mx - mn;
	v = mx;
	s = (mx > 0.0) ? d / mx : 0.0;
	// Grey has no hue; 0 is used, and returning here keeps d from being a zero divisor below.
	if (d == 0.0) {
		h = 0.0;
		return;
	}
	if (mx == r) {
		// More blue than green gives a negative angle: 0xff0080ff has (0 - 0.502) / 1, about -30
		// degrees, which the last step turns into 330.
		h = 60.0 * std::fmod ((g - b) / d, 6.0);
	} else if (mx == g) {
		h = 60.0 * ((b - r) / d + 2.0);
	} else {
		h = 60.0 * ((r - g) / d + 4.0);
	}
	if (h < 0.0) {
		h += 360.0;
	}
}

Color
hsva_to_color (double h, double s, double v, double a)
{
	s = clamp01 (s);
	v = clamp01 (v);
	h = std::fmod (h, 360.0);
	if (h < 0.0) {
		h += 360.0;
	}
	double const c = v * s;
	double const hp = h / 60.0;
	double const x = c * (1.0 - std::fabs (std::fmod (hp, 2.0) - 1.0));
	double r = 0, g = 0, b = 0;
	switch ((int) hp) {
	case 0:
		r = c;
		g = x;
		break;
	case 1:
		r = x;
		g = c;
		break;
	case 2:
		g = c;
		b = x;
		break;
	case 3:
		g = x;
		b = c;
		break;
	case 4:
		r = x;
		b = c;
		break;
	// Sector 5, and also 6, which comes up when a tiny negative hue rounds to 360 after the wrap;
	// x is then 0, the same as for hue 0.
	default:
		r = c;
		b = x;
		break;
	}
	double const m = v - c;
	return rgba_to_color (r + m, g + m, b + m, a);
}

Color
change_alpha (Color c, double alpha)
{
	return (c & 0xffffff00) | to_byte (alpha);
}

Color
contrasting_text_color (Color c)
{
	double r, g, b, a;
	color_to_rgba (c, r, g, b, a);
	/* relative luminance weights; dark backgrounds get white text */
	double const lum = 0.2126 * r + 0.7152 * g + 0.0722 * b;
	// Mid grey is the turning point: 0x7f7f7fff gives about 0.498 and white text, 0x808080ff about
	// 0.502 and black.
	return lum < 0.5 ? 0xffffffff : 0x000000ff;
}

HSV::HSV (double hh, double ss, double vv, double aa)
	: h (hh)
	, s (ss)
	, v (vv)
	, a (aa)
{
}

HSV::HSV (Color c)
{
	color_to_hsva (c, h, s, v, a);
}

Color
HSV::color () const
{
	return hsva_to_color (h, s, v, a);
}

// Hue is copied unchanged. For Assign a negative component means that the old value stays, which
// is how a field missing from the text is passed on.
HSV
HSV::mod (SVAModifier const& m) const
{
	HSV r (*this);
	switch (m.type ()) {
	case SVAModifier::Add:
		r.s = clamp01 (s + m.s ());
		r.v = clamp01 (v + m.v ());
		r.a = clamp01 (a + m.a ());
		break;
	case SVAModifier::Multiply:
		r.s = clamp01 (s * m.s ());
		r.v = clamp01 (v * m.v ());
		r.a = clamp01 (a * m.a ());
		break;
	case SVAModifier::Assign:
		if (m.s () >= 0) {
			r.s = clamp01 (m.s ());
		}
		if (m.v () >= 0) {
			r.v = clamp01 (m.v ());
		}
		if (m.a () >= 0) {
			r.a = clamp01 (m.a ());
		}
		break;
	}
	return r;
}

// Reads an operator standing alone, then fields such as s:0.5 in any order. The members are set
// only at the very end, so malformed text leaves an Add of zeros. Missing fields get the
// operator's neutral value: "* s:0.5" gives 0.5, 1 and 1.
SVAModifier::SVAModifier (std::string const& text)
	: _type (Add)
	, _s (0)
	, _v (0)
	, _a (0)
{
	std::istringstream in (text);
	in.imbue (std::locale::classic ());
	std::string op;
	if (!(in >> op) || op.size () != 1) {
		return;
	}
	Type t;
	double unset;
	switch (op[0]) {
	case '+':
		t = Add;
		unset = 0.0;
		break;
	case '*':
		t = Multiply;
		unset = 1.0;
		break;
	case '=':
		t = Assign;
		unset = -1.0;
		break;
	default:
		return;
	}
	double vals[3] = { unset, unset, unset };
	std::string field;
	while (in >> field) {
		std::string::size_type colon = field.find (':');
		if (colon != 1) {
			return;
		}
		/* not strtod: the GUI runs in the user's numeric locale */
		std::istringstream num (field.substr (2));
		num.imbue (std::locale::classic ());
		double x;
		if (!(num >> x) || num.peek () != std::char_traits<char>::eof ()) {
			return;
		}
		switch (field[0]) {
		case 's':
			vals[0] = x;
			break;
		case 'v':
			vals[1] = x;
			break;
		case 'a':
			vals[2] = x;
			break;
		default:
			return;
		}
	}
	_type = t;
	_s = vals[0];
	_v = vals[1];
	_a = vals[2];
}

std::string
SVAModifier::to_string () const
{
	std::ostringstream out;
	out.imbue (std::locale::classic ());
	// 17 significant digits let the constructor read back the very same doubles.
	out.precision (17);
	char const op = _type == Add ? '+' : (_type == Multiply ? '*' : '=');
	out << op << " s:" << _s << " v:" << _v << " a:" << _a;
	return out.str ();
}

Color
color_at_alpha (Color c, double alpha)
{
	return change_alpha (c, alpha);
}

void
set_source_rgba (Cairo::RefPtr<Cairo::Context> const& ctx, Color c)
{
	double r, g, b, a;
	color_to_rgba (c, r, g, b, a);
	ctx->set_source_rgba (r, g, b, a);
}

void
set_source_rgb_a (Cairo::RefPtr<Cairo::Context> const& ctx, Color c, double alpha)
{
	double r, g, b, a;
	color_to_rgba (c, r, g, b, a);
	ctx->set_source_rgba (r, g, b, alpha);
}

void
rounded_rectangle (Cairo::RefPtr<Cairo::Context> const& ctx, double x, double y, double w, double h, double r)
{
	static double const degrees = M_PI / 180.0;
	if (r < 1.0) {
		ctx->rectangle (x, y, w, h);
		return;
	}
	// Without a new sub-path Cairo would draw a line from the current point to the first arc. The
	// arcs run clockwise from the top right, and Cairo joins them with the straight edges.
	ctx->begin_new_sub_path ();
	ctx->arc (x + w - r, y + r, r, -90 * degrees, 0 * degrees);
	ctx->arc (x + w - r, y + h - r, r, 0 * degrees, 90 * degrees);
	ctx->arc (x + r, y + h - r, r, 90 * degrees, 180 * degrees);
	ctx->arc (x + r, y + r, r, 180 * degrees, 270 * degrees);
	ctx->close_path ();
}

} // namespace Guikit
