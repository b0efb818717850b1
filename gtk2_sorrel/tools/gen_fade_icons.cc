/* Draws the fade-shape images of the fade menus, one PNG per shape and
 * direction ("fadein-linear" .. "fadeout-symmetric"), into the folder
 * given: the gain curve over the fade's length, filled below. The curves
 * are the engine's fade shapes. */

#include <cmath>
#include <iostream>
#include <string>

#include <cairomm/context.h>
#include <cairomm/surface.h>

namespace {

enum Shape { Linear, Fast, Slow, ConstantPower, Symmetric };

double
fade_in_gain (Shape s, double x)
{
	switch (s) {
	case Fast:
		return 1.0 - std::pow (1.0 - x, 3.0);
	case Slow:
		return std::pow (x, 3.0);
	case ConstantPower:
		return std::sin (x * M_PI * 0.5);
	case Symmetric:
		return 0.5 - 0.5 * std::cos (x * M_PI);
	case Linear:
	default:
		return x;
	}
}

/* a fade-out is the fade-in of the mirrored shape, backwards */
double
gain (Shape s, bool in, double x)
{
	if (in) {
		return fade_in_gain (s, x);
	}
	Shape const m = s == Fast ? Slow : (s == Slow ? Fast : s);
	return fade_in_gain (m, 1.0 - x);
}

void
draw (std::string const& path, Shape s, bool in)
{
	int const w = 32, h = 24, pad = 2;
	Cairo::RefPtr<Cairo::ImageSurface> surf = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, w, h);
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (surf);
	double const x0 = pad, y0 = h - pad, cw = w - 2 * pad, ch = h - 2 * pad;
	cr->move_to (x0, y0);
	for (int i = 0; i <= 64; ++i) {
		double const x = i / 64.0;
		cr->line_to (x0 + x * cw, y0 - gain (s, in, x) * ch);
	}
	cr->line_to (x0 + cw, y0);
	cr->close_path ();
	cr->set_source_rgba (0.55, 0.7, 0.85, 0.45);
	cr->fill_preserve ();
	cr->set_source_rgb (0.8, 0.9, 1.0);
	cr->set_line_width (1.5);
	cr->stroke ();
	surf->write_to_png (path);
}

} // namespace

int
main (int argc, char** argv)
{
	if (argc != 2) {
		std::cerr << "usage: " << argv[0] << " FOLDER" << std::endl;
		return 1;
	}
	std::string const dir = std::string (argv[1]) + "/";
	struct {
		Shape shape;
		char const* name;
	} const shapes[] = {
		{ Linear, "linear" },       { Fast, "fast-cut" },
		{ Slow, "slow-cut" },       { ConstantPower, "constant-power" },
		{ Symmetric, "symmetric" },
	};
	for (auto const& s : shapes) {
		draw (dir + "fadein-" + s.name + ".png", s.shape, true);
		draw (dir + "fadeout-" + s.name + ".png", s.shape, false);
	}
	return 0;
}
