/* Draws the program's window icons: a dark rounded tile with three fader
 * strips, one PNG per size, the mixer's small logo, the upload options'
 * cloud, the lock window's closed padlock, the search bars' magnifier and
 * the export file pages' add and close marks, and the plug-in editors'
 * keyboard-focus images (grey keys; amber keys while the plug-in has the
 * keyboard), into the folder given. */

#include <cmath>
#include <iostream>
#include <string>

#include <cairomm/context.h>
#include <cairomm/surface.h>

namespace {

void
rounded (Cairo::RefPtr<Cairo::Context> const& cr, double x, double y, double w, double h, double r)
{
	cr->begin_new_sub_path ();
	cr->arc (x + w - r, y + r, r, -M_PI / 2, 0);
	cr->arc (x + w - r, y + h - r, r, 0, M_PI / 2);
	cr->arc (x + r, y + h - r, r, M_PI / 2, M_PI);
	cr->arc (x + r, y + r, r, M_PI, 3 * M_PI / 2);
	cr->close_path ();
}

void
draw_icon (int size, std::string const& path)
{
	Cairo::RefPtr<Cairo::ImageSurface> s = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, size, size);
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (s);
	double const u = size / 16.0;

	rounded (cr, 0.5 * u, 0.5 * u, 15 * u, 15 * u, 3 * u);
	cr->set_source_rgb (0.16, 0.18, 0.21);
	cr->fill ();

	/* three strips with their fader caps at different heights */
	double const caps[3] = { 0.35, 0.6, 0.45 };
	double const colours[3][3] = { { 0.85, 0.33, 0.23 }, { 0.90, 0.83, 0.25 }, { 0.30, 0.76, 0.30 } };
	for (int i = 0; i < 3; ++i) {
		double const x = (3.0 + i * 4.0) * u;
		cr->rectangle (x + 0.75 * u, 3 * u, 0.5 * u, 10 * u);
		cr->set_source_rgb (0.45, 0.47, 0.5);
		cr->fill ();
		rounded (cr, x, (3 + caps[i] * 10 - 1) * u, 2 * u, 2 * u, 0.5 * u);
		cr->set_source_rgb (colours[i][0], colours[i][1], colours[i][2]);
		cr->fill ();
	}
	s->write_to_png (path);
}

/* a cloud with an arrow going up into it */
void
draw_cloud (int size, std::string const& path)
{
	Cairo::RefPtr<Cairo::ImageSurface> s = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, size, size);
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (s);
	double const u = size / 16.0;
	cr->set_source_rgb (0.55, 0.62, 0.70);
	cr->arc (5.5 * u, 8.5 * u, 3.0 * u, 0, 2 * M_PI);
	cr->fill ();
	cr->arc (9.0 * u, 6.5 * u, 4.0 * u, 0, 2 * M_PI);
	cr->fill ();
	cr->arc (12.5 * u, 9.0 * u, 2.5 * u, 0, 2 * M_PI);
	cr->fill ();
	rounded (cr, 2.5 * u, 8.5 * u, 12.5 * u, 3.0 * u, 1.5 * u);
	cr->fill ();
	cr->set_source_rgb (1, 1, 1);
	cr->move_to (8.5 * u, 4.5 * u);
	cr->line_to (11.0 * u, 7.5 * u);
	cr->line_to (9.3 * u, 7.5 * u);
	cr->line_to (9.3 * u, 10.5 * u);
	cr->line_to (7.7 * u, 10.5 * u);
	cr->line_to (7.7 * u, 7.5 * u);
	cr->line_to (6.0 * u, 7.5 * u);
	cr->close_path ();
	cr->fill ();
	s->write_to_png (path);
}

/* a closed padlock: the shackle down in the body, a keyhole */
void
draw_padlock (int size, std::string const& path)
{
	Cairo::RefPtr<Cairo::ImageSurface> s = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, size, size);
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (s);
	double const u = size / 16.0;
	cr->set_source_rgb (0.62, 0.64, 0.68);
	cr->set_line_width (1.6 * u);
	cr->arc (8 * u, 6.5 * u, 3.2 * u, M_PI, 2 * M_PI);
	cr->line_to (11.2 * u, 8 * u);
	cr->move_to (4.8 * u, 8 * u);
	cr->line_to (4.8 * u, 6.5 * u);
	cr->stroke ();
	rounded (cr, 2.5 * u, 7.5 * u, 11 * u, 7.5 * u, 1.2 * u);
	cr->set_source_rgb (0.85, 0.68, 0.22);
	cr->fill ();
	cr->set_source_rgb (0.16, 0.18, 0.21);
	cr->arc (8 * u, 10.5 * u, 1.1 * u, 0, 2 * M_PI);
	cr->fill ();
	cr->rectangle (7.5 * u, 10.5 * u, 1 * u, 2.6 * u);
	cr->fill ();
	s->write_to_png (path);
}

/* a magnifying glass: a ring with its handle to the lower right */
void
draw_search (int size, std::string const& path)
{
	Cairo::RefPtr<Cairo::ImageSurface> s = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, size, size);
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (s);
	double const u = size / 16.0;
	cr->set_source_rgb (0.80, 0.82, 0.85);
	cr->set_line_width (1.8 * u);
	cr->arc (6.5 * u, 6.5 * u, 4.2 * u, 0, 2 * M_PI);
	cr->stroke ();
	cr->set_line_width (2.6 * u);
	cr->set_line_cap (Cairo::LINE_CAP_ROUND);
	cr->move_to (9.7 * u, 9.7 * u);
	cr->line_to (14 * u, 14 * u);
	cr->stroke ();
	s->write_to_png (path);
}

/* a plus (add) or a cross (close), in the theme's light grey on nothing */
void
draw_mark (int size, bool cross, std::string const& path)
{
	Cairo::RefPtr<Cairo::ImageSurface> s = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, size, size);
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (s);
	double const u = size / 16.0;
	cr->set_source_rgb (0.80, 0.82, 0.85);
	cr->set_line_width (2.2 * u);
	cr->set_line_cap (Cairo::LINE_CAP_ROUND);
	double const a = cross ? 4 * u : 3 * u, b = cross ? 12 * u : 13 * u;
	if (cross) {
		cr->move_to (a, a);
		cr->line_to (b, b);
		cr->move_to (b, a);
		cr->line_to (a, b);
	} else {
		cr->move_to (8 * u, a);
		cr->line_to (8 * u, b);
		cr->move_to (a, 8 * u);
		cr->line_to (b, 8 * u);
	}
	cr->stroke ();
	s->write_to_png (path);
}

/* a computer keyboard seen from above: a frame, three rows of keys and
 * the space bar */
void
draw_keyboard (bool active, std::string const& path)
{
	int const w = 32, h = 16;
	Cairo::RefPtr<Cairo::ImageSurface> s = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, w, h);
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (s);
	rounded (cr, 0.5, 0.5, w - 1, h - 1, 2);
	if (active) {
		cr->set_source_rgb (0.95, 0.62, 0.12);
	} else {
		cr->set_source_rgb (0.55, 0.57, 0.60);
	}
	cr->set_line_width (1);
	cr->stroke ();
	for (int row = 0; row < 3; ++row) {
		for (int k = 0; k < 9; ++k) {
			cr->rectangle (3 + k * 3 + (row == 1 ? 1 : 0), 3 + row * 3, 2, 2);
		}
	}
	cr->rectangle (9, 12, 14, 2);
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
	for (int size : { 16, 22, 32, 48, 256 }) {
		draw_icon (size, dir + "/MartenZeta-icon_" + std::to_string (size) + "px.png");
	}
	/* the mixer's side column shows it above its lists */
	draw_icon (24, dir + "/MartenZeta-tiny_logo.png");
	draw_cloud (48, dir + "/soundcloud.png");
	draw_padlock (128, dir + "/padlock_closed.png");
	/* the search bars' reset icon */
	draw_search (16, dir + "/search.png");
	draw_mark (16, false, dir + "/add.png");
	draw_mark (16, true, dir + "/close.png");
	draw_keyboard (false, dir + "/computer_keyboard.png");
	draw_keyboard (true, dir + "/computer_keyboard_active.png");
	return 0;
}
