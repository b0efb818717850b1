/* Draws the console strips' surface images into the folder given: a
 * brushed, tileable grain ("strip_texturezeta"), sparse fine scratches
 * ("strip_scratch"), the small maker's badge ("mtzeta_bug") and the tape
 * meter's reel ("tidewave_bug"). A fixed
 * seed makes every build draw the same pictures. */

#include <cmath>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include <cairomm/context.h>
#include <cairomm/surface.h>

namespace {

/* a small deterministic generator, so the images never change */
struct Noise {
	uint32_t state;
	explicit Noise (uint32_t seed)
		: state (seed)
	{
	}
	double next ()
	{
		state = state * 1664525u + 1013904223u;
		return (state >> 8) / 16777216.0;
	}
};

void
draw_texture (std::string const& path)
{
	int const W = 256, H = 256;
	Cairo::RefPtr<Cairo::ImageSurface> s = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, W, H);
	Noise n (0x5eed01);
	/* grain along the strip: each column a slowly varying brightness,
	 * wrapping at the top and bottom edge so the image tiles */
	std::vector<double> column (W);
	for (double& c : column) {
		c = n.next ();
	}
	unsigned char* data = s->get_data ();
	int const stride = s->get_stride ();
	for (int y = 0; y < H; ++y) {
		for (int x = 0; x < W; ++x) {
			double const wave = 0.5 + 0.5 * sin (2 * M_PI * (y / (double) H) * 3 + column[x] * 6.283);
			double const v = 0.55 * column[x] + 0.25 * wave + 0.2 * n.next ();
			uint8_t const g = (uint8_t) (std::min (1.0, std::max (0.0, v)) * 255);
			uint32_t* px = (uint32_t*) (data + y * stride) + x;
			*px = 0xff000000u | (g << 16) | (g << 8) | g;
		}
	}
	s->mark_dirty ();
	s->write_to_png (path);
}

void
draw_scratches (std::string const& path)
{
	int const W = 256, H = 512;
	Cairo::RefPtr<Cairo::ImageSurface> s = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, W, H);
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (s);
	Noise n (0x5c7a7c4);
	cr->set_line_cap (Cairo::LINE_CAP_ROUND);
	for (int i = 0; i < 60; ++i) {
		double const x = n.next () * W, y = n.next () * H;
		double const len = 6 + n.next () * 40;
		double const a = (n.next () - 0.5) * 0.9 + (n.next () < 0.5 ? 0 : M_PI / 2);
		cr->set_line_width (0.4 + n.next () * 0.6);
		cr->set_source_rgba (1, 1, 1, 0.3 + 0.5 * n.next ());
		cr->move_to (x, y);
		cr->curve_to (x + cos (a) * len * 0.3, y + sin (a) * len * 0.3 + n.next () * 2, x + cos (a) * len * 0.7,
			      y + sin (a) * len * 0.7 - n.next () * 2, x + cos (a) * len, y + sin (a) * len);
		cr->stroke ();
	}
	s->write_to_png (path);
}

void
draw_bug (std::string const& path)
{
	int const W = 48, H = 16;
	Cairo::RefPtr<Cairo::ImageSurface> s = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, W, H);
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (s);
	cr->set_source_rgba (0.85, 0.82, 0.74, 0.9);
	cr->set_line_width (1.5);
	/* an M and a Z of strokes, over a thin plate */
	cr->rectangle (0.5, 0.5, W - 1, H - 1);
	cr->stroke ();
	cr->move_to (6, 12);
	cr->line_to (6, 4);
	cr->line_to (12, 9);
	cr->line_to (18, 4);
	cr->line_to (18, 12);
	cr->move_to (26, 4);
	cr->line_to (40, 4);
	cr->line_to (26, 12);
	cr->line_to (40, 12);
	cr->stroke ();
	s->write_to_png (path);
}

/* the emblem on the tape saturation scale: a reel */
void
draw_reel (std::string const& path)
{
	Cairo::RefPtr<Cairo::ImageSurface> s = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, 12, 12);
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (s);
	cr->set_source_rgba (0, 0, 0, 0.55);
	cr->arc (6, 6, 5.2, 0, 2 * M_PI);
	cr->fill ();
	cr->set_operator (Cairo::OPERATOR_CLEAR);
	for (int i = 0; i < 3; ++i) {
		double const a = i * 2 * M_PI / 3 - M_PI / 2;
		cr->arc (6 + cos (a) * 2.8, 6 + sin (a) * 2.8, 1.3, 0, 2 * M_PI);
		cr->fill ();
	}
	cr->arc (6, 6, 0.8, 0, 2 * M_PI);
	cr->fill ();
	s->write_to_png (path);
}

} // namespace

int
main (int argc, char** argv)
{
	if (argc != 2) {
		std::cerr << "usage: " << argv[0] << " FOLDER" << std::endl;
		return 1;
	}
	std::string const dir = argv[1];
	try {
		draw_texture (dir + "/strip_texturezeta.png");
		draw_scratches (dir + "/strip_scratch.png");
		draw_bug (dir + "/mtzeta_bug.png");
		draw_reel (dir + "/tidewave_bug.png");
	} catch (std::exception const& e) {
		std::cerr << argv[0] << ": " << e.what () << std::endl;
		return 1;
	}
	return 0;
}
