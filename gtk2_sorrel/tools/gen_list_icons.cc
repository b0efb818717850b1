/* Draws the state icons of the editor's track and bus list (record,
 * record safe, MIDI input, mute, solo, solo isolate, solo safe), 16 pixels
 * square, one PNG per state, into the folder given. Off: a dim outline;
 * on: a filled tile in the state's colour; set by others: the colour as
 * an outline. */

#include <cmath>
#include <iostream>
#include <string>

#include <cairomm/context.h>
#include <cairomm/surface.h>

namespace {

// A table in main gives each picture its file name, letters, colour and look, and draw turns one
// row into one PNG on a surface of its own, so rows do not affect each other. In draw the look
// decides whether the tile is filled or outlined. It also leaves behind the source colour that the
// letters are then painted with.
enum Look { Off, On, ByOthers };

// Only adds the path; the caller fills or strokes it. Cairo joins the four corner arcs with
// straight edges, and the new sub-path keeps a line from being drawn from an earlier point. r must
// not exceed half of w or h.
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
draw (std::string const& path, char const* letter, uint32_t rgb, Look look)
{
	int const size = 16;
	Cairo::RefPtr<Cairo::ImageSurface> s = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, size, size);
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (s);
	double const r = ((rgb >> 16) & 0xff) / 255.0;
	double const g = ((rgb >> 8) & 0xff) / 255.0;
	double const b = (rgb & 0xff) / 255.0;

	// The 1.5 inset leaves room for the outline: half of its 1.5 width lies outside the path, so
	// it spans 0.75 to 15.25 of 16.
	rounded (cr, 1.5, 1.5, size - 3, size - 3, 3);
	if (look == On) {
		cr->set_source_rgb (r, g, b);
		cr->fill ();
		// Dark letters for the filled tile; the outlined looks keep their outline colour for the
		// letters.
		cr->set_source_rgb (0.1, 0.1, 0.1);
	} else {
		cr->set_line_width (1.5);
		if (look == ByOthers) {
			cr->set_source_rgb (r, g, b);
		} else {
			cr->set_source_rgb (0.45, 0.45, 0.45);
		}
		cr->stroke ();
	}

	cr->select_font_face ("Sans", Cairo::FONT_SLANT_NORMAL, Cairo::FONT_WEIGHT_BOLD);
	cr->set_font_size (std::string (letter).size () > 1 ? 7 : 10);
	Cairo::TextExtents te;
	cr->get_text_extents (letter, te);
	// Centres the inked box, not the advance: with width 6 and bearing 1 the pen starts at 4 and
	// the ink covers 5 to 11.
	cr->move_to ((size - te.width) / 2 - te.x_bearing, (size - te.height) / 2 - te.y_bearing);
	cr->show_text (letter);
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
	std::string const dir = std::string (argv[1]) + "/";
	uint32_t const red = 0xe04040, yellow = 0xe0c040, green = 0x60c060, blue = 0x60a0e0, grey = 0xb0b0b0;
	struct Icon {
		char const* name;
		char const* letter;
		uint32_t colour;
		Look look;
	} const icons[] = {
		{ "record-normal-disabled", "R", red, Off },
		{ "record-normal-in-progress", "R", red, On },
		{ "record-normal-enabled", "R", red, ByOthers },
		{ "record-step", "St", red, ByOthers },
		{ "rec-safe-disabled", "RS", grey, Off },
		{ "rec-safe-enabled", "RS", grey, On },
		{ "midi-input-inactive", "I", blue, Off },
		{ "midi-input-active", "I", blue, On },
		{ "mute-disabled", "M", yellow, Off },
		{ "mute-enabled", "M", yellow, On },
		{ "muted-by-others", "M", yellow, ByOthers },
		{ "solo-disabled", "S", green, Off },
		{ "solo-enabled", "S", green, On },
		{ "soloed-by-others", "S", green, ByOthers },
		{ "solo-isolate-disabled", "SI", green, Off },
		{ "solo-isolate-enabled", "SI", green, On },
		{ "solo-safe-disabled", "SS", grey, Off },
		{ "solo-safe-enabled", "SS", grey, On },
	};
	for (Icon const& i : icons) {
		draw (dir + i.name + ".png", i.letter, i.colour, i.look);
	}
	return 0;
}
