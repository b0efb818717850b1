/* Draws the splash picture, MartenZeta-splash.png, and the same at half
 * size for the session chooser, MartenZeta-small-splash.png, into the
 * given folder. */
#include <cairo.h>

#include <cstdio>
#include <string>

/* the picture at scale, written to folder/name; false (said why) when it
 * cannot be written */
static bool
draw (std::string const& folder, char const* name, double scale)
{
	int const w = 600;
	int const h = 300;
	cairo_surface_t* s = cairo_image_surface_create (CAIRO_FORMAT_RGB24, (int) (w * scale), (int) (h * scale));
	cairo_t* cr = cairo_create (s);
	cairo_scale (cr, scale, scale);

	cairo_pattern_t* bg = cairo_pattern_create_linear (0, 0, 0, h);
	cairo_pattern_add_color_stop_rgb (bg, 0, 0.16, 0.18, 0.22);
	cairo_pattern_add_color_stop_rgb (bg, 1, 0.05, 0.06, 0.08);
	cairo_set_source (cr, bg);
	cairo_paint (cr);
	cairo_pattern_destroy (bg);

	/* a row of fader caps: the console the program is */
	for (int i = 0; i < 12; ++i) {
		double const x = 60 + i * 42;
		double const y = 80 + ((i * 37) % 90);
		cairo_set_source_rgb (cr, 0.30, 0.32, 0.36);
		cairo_rectangle (cr, x + 8, 60, 4, 150);
		cairo_fill (cr);
		cairo_set_source_rgb (cr, 0.85, 0.55, 0.20);
		cairo_rectangle (cr, x, y, 20, 12);
		cairo_fill (cr);
	}

	cairo_select_font_face (cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
	cairo_set_font_size (cr, 34);
	cairo_set_source_rgb (cr, 0.95, 0.95, 0.95);
	cairo_move_to (cr, 60, 250);
	cairo_show_text (cr, "MartenZeta");

	cairo_destroy (cr);
	std::string const path = folder + "/" + name;
	cairo_status_t const st = cairo_surface_write_to_png (s, path.c_str ());
	cairo_surface_destroy (s);
	if (st != CAIRO_STATUS_SUCCESS) {
		fprintf (stderr, "cannot write %s\n", path.c_str ());
		return false;
	}
	return true;
}

int
main (int argc, char* argv[])
{
	if (argc != 2) {
		fprintf (stderr, "usage: %s FOLDER\n", argv[0]);
		return 1;
	}
	bool const big = draw (argv[1], "MartenZeta-splash.png", 1.0);
	bool const small = draw (argv[1], "MartenZeta-small-splash.png", 0.5);
	return big && small ? 0 : 1;
}
