/* Draws the images of the step entry window's buttons into the folder
 * given: a note head with stem and flags per note length ("wholenote" ..
 * "sixtyfourthnote"), the dynamic marks "pianississimo" ..
 * "fortississimo" as a wedge that widens with the loudness and the mark's
 * letters, and "chord", three stacked note heads on one stem. */

#include <cmath>
#include <iostream>
#include <string>

#include <cairomm/context.h>
#include <cairomm/surface.h>

namespace {

// Each picture begins with start, which makes a fresh canvas of this size and a context with the
// shared light grey and line width. note and chord build on head for their note heads, while
// dynamic draws a wedge and text. main supplies the file names and the values that tell one
// picture from the next.
int const W = 24, H = 24;

Cairo::RefPtr<Cairo::Context>
start (Cairo::RefPtr<Cairo::ImageSurface>& surf)
{
	surf = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, W, H);
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (surf);
	cr->set_source_rgb (0.9, 0.9, 0.9);
	cr->set_line_width (1.2);
	return cr;
}

// Draws a tilted ellipse by squashing and turning a circle. The path survives restore, so the
// outline is stroked with an even pen instead of a squashed one. The path must be empty on entry,
// or the arc would be joined to the earlier point.
void
head (Cairo::RefPtr<Cairo::Context> const& cr, double x, double y, bool filled)
{
	cr->save ();
	cr->translate (x, y);
	cr->rotate (-0.4);
	cr->scale (1.0, 0.7);
	cr->arc (0, 0, 3.5, 0, 2 * M_PI);
	cr->restore ();
	if (filled) {
		cr->fill ();
	} else {
		cr->stroke ();
	}
}

/* flags: -1 for no stem (a whole note) */
void
note (std::string const& path, bool filled, int flags)
{
	Cairo::RefPtr<Cairo::ImageSurface> surf;
	Cairo::RefPtr<Cairo::Context> cr = start (surf);
	// The stem stands just inside the head's right edge, which reaches about 3.4 from its centre.
	double const hx = 9, hy = 18, sx = hx + 3.2;
	head (cr, hx, hy, filled);
	if (flags >= 0) {
		cr->move_to (sx, hy - 1);
		cr->line_to (sx, 3);
		cr->stroke ();
		for (int i = 0; i < flags; ++i) {
			// Flags hang down from the stem's top, 3.2 apart: four start at 3, 6.2, 9.4 and 12.6,
			// and the last ends at 18.6.
			double const y = 3 + i * 3.2;
			cr->move_to (sx, y);
			cr->curve_to (sx + 3, y + 1, sx + 6, y + 3, sx + 5, y + 6);
			cr->stroke ();
		}
	}
	surf->write_to_png (path);
}

void
dynamic (std::string const& path, double loudness, char const* mark)
{
	Cairo::RefPtr<Cairo::ImageSurface> surf;
	Cairo::RefPtr<Cairo::Context> cr = start (surf);
	// Loudness runs from 0 to 1, so the wedge's open end is 2 to 10 pixels high and stays above
	// the letters.
	double const half = 1 + loudness * 4;
	cr->move_to (2, 6);
	cr->line_to (22, 6 - half);
	cr->line_to (22, 6 + half);
	cr->close_path ();
	cr->fill ();
	cr->select_font_face ("Serif", Cairo::FONT_SLANT_ITALIC, Cairo::FONT_WEIGHT_BOLD);
	cr->set_font_size (9);
	Cairo::TextExtents te;
	cr->get_text_extents (mark, te);
	cr->move_to ((W - te.x_advance) / 2, H - 3);
	cr->show_text (mark);
	surf->write_to_png (path);
}

void
chord (std::string const& path)
{
	Cairo::RefPtr<Cairo::ImageSurface> surf;
	Cairo::RefPtr<Cairo::Context> cr = start (surf);
	double const hx = 9;
	// Heads 5 apart just touch, as each is a little over 5 high.
	for (double y : { 19.0, 14.0, 9.0 }) {
		head (cr, hx, y, true);
	}
	cr->move_to (hx + 3.2, 18);
	cr->line_to (hx + 3.2, 2);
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
	note (dir + "wholenote.png", false, -1);
	note (dir + "halfnote.png", false, 0);
	note (dir + "quarternote.png", true, 0);
	note (dir + "eighthnote.png", true, 1);
	note (dir + "sixteenthnote.png", true, 2);
	note (dir + "thirtysecondnote.png", true, 3);
	note (dir + "sixtyfourthnote.png", true, 4);
	struct {
		char const* name;
		char const* mark;
	} const dynamics[] = {
		{ "pianississimo", "ppp" }, { "pianissimo", "pp" }, { "piano", "p" },       { "mezzopiano", "mp" },
		{ "mezzoforte", "mf" },     { "forte", "f" },       { "fortissimo", "ff" }, { "fortississimo", "fff" },
	};
	for (int i = 0; i < 8; ++i) {
		// The floating divisor spreads the eight marks evenly from 0 to 1; it is the last index,
		// so it and the loop bound must follow the table's size.
		dynamic (dir + dynamics[i].name + ".png", i / 7.0, dynamics[i].mark);
	}
	chord (dir + "chord.png");
	return 0;
}
