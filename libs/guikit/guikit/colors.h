/* Colour values and their hue/saturation/value form.
 *
 * Colours throughout the GUI are packed 32-bit values 0xRRGGBBAA. HSV is a
 * small value type in hue (degrees, 0..360), saturation, value and alpha
 * (0..1); SVAModifier is a named adjustment of saturation, value and alpha
 * that themes store as text. Plain values: any thread, no blocking, no
 * allocation except in the text conversions.
 */
#pragma once

#include <cairomm/context.h>

#include <cstdint>
#include <string>

namespace Guikit {

typedef uint32_t Color;

class SVAModifier
{
public:
	/* Add adds the three numbers, Multiply scales by them, Assign sets the
	 * fields that are not negative. The all-zero modifier (Add, 0, 0, 0)
	 * changes nothing, so it stands in for an unknown name. */
	enum Type { Add = 0, Multiply = 1, Assign = 2 };

	SVAModifier ()
		: _type (Add)
		, _s (0)
		, _v (0)
		, _a (0)
	{
	}
	SVAModifier (Type t, double s, double v, double a)
		: _type (t)
		, _s (s)
		, _v (v)
		, _a (a)
	{
	}
	/* Text form: "<op> s:<n> v:<n> a:<n>" with op one of + * =; fields may be
	 * left out. Text that does not parse gives the all-zero modifier. */
	explicit SVAModifier (std::string const&);

	Type type () const { return _type; }
	double s () const { return _s; }
	double v () const { return _v; }
	double a () const { return _a; }

	std::string to_string () const;

	bool operator== (SVAModifier const& o) const
	{
		return _type == o._type && _s == o._s && _v == o._v && _a == o._a;
	}

private:
	Type _type;
	double _s;
	double _v;
	double _a;
};

class HSV
{
public:
	HSV ()
		: h (0)
		, s (0)
		, v (0)
		, a (0)
	{
	}
	HSV (double hh, double ss, double vv, double aa = 1.0);
	explicit HSV (Color rgba);

	Color color () const;
	HSV mod (SVAModifier const&) const;

	double h; /* degrees, [0, 360) */
	double s;
	double v;
	double a;
};

void color_to_rgba (Color, double& r, double& g, double& b, double& a);
Color rgba_to_color (double r, double g, double b, double a);
void color_to_hsva (Color, double& h, double& s, double& v, double& a);
Color hsva_to_color (double h, double s, double v, double a = 1.0);
Color change_alpha (Color, double alpha);
/* Black or white, whichever reads better on the given background. */
Color contrasting_text_color (Color);
Color color_at_alpha (Color, double alpha);

/* the colour (with its alpha) or its red, green and blue at a given alpha
 * as the cairo source */
void set_source_rgba (Cairo::RefPtr<Cairo::Context> const&, Color);
void set_source_rgb_a (Cairo::RefPtr<Cairo::Context> const&, Color, double alpha);
/* a rounded rectangle as the context's path */
void rounded_rectangle (Cairo::RefPtr<Cairo::Context> const&, double x, double y, double w, double h, double r = 10.0);

} // namespace Guikit
