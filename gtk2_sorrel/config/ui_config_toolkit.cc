/* UIConfiguration: the toolkit style file, colour scheme, font resolution
 * and scale. */

#include <cstdio>

#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include "guikit/utils.h"
#include "kiln/compose.h"
#include "kiln/error.h"

#include "config/gui_paths.h"
#include "config/i18n.h"
#include "config/ui_configuration.h"

// Turns the aliases whose names start with "gtk_" into the text of GTK's colour scheme. The prefix
// is cut off and the alias's target is resolved through color (), so "gtk_fg" pointing at a colour
// 0x336699ff adds fg:#336699; between the quotes.
std::string
UIConfiguration::color_scheme_string () const
{
	std::string ct = "gtk_color_scheme = \"";
	for (ColorAliases::const_iterator i = color_aliases.begin (); i != color_aliases.end (); ++i) {
		if (i->first.compare (0, 4, "gtk_") != 0) {
			continue;
		}
		char buf[16];
		// Colours carry alpha in the low byte; the shift drops it, leaving at most six hex digits,
		// which fit the buffer.
		snprintf (buf, sizeof (buf), "%06x", color (i->second) >> 8);
		ct += i->first.substr (4);
		ct += ":#";
		ct += buf;
		ct += ";";
	}
	ct += "\"";
	return ct;
}

void
UIConfiguration::reset_gtk_theme ()
{
	std::string const ct = color_scheme_string ();
	/* without a display there is no toolkit to tell */
	GtkSettings* settings = gdk_screen_get_default () ? gtk_settings_get_default () : 0;
	if (settings) {
		g_object_set (settings, "gtk-color-scheme", ct.c_str (), NULL);
	}
}

void
UIConfiguration::load_rc_file (bool reapply, bool /*allow_own*/)
{
	std::string const basename = ui_rc_file.get ();
	GuiPaths::Searchpath const sp = GuiPaths::config_search_path ();
	std::string rc_file_path;

	if (!GuiPaths::find_file (sp, basename, rc_file_path)) {
		Kiln::warning << string_compose (
					 _ ("Unable to find UI style file %1 in search path %2. %3 will look strange"),
					 basename, GuiPaths::to_string (sp), "MartenZeta")
			      << endmsg;
		// A missing style file is not fatal: the toolkit keeps the style it has.
		return;
	}

	Kiln::info << string_compose (_ ("Loading ui configuration file %1"), rc_file_path) << endmsg;
	Guikit::load_rcfile (rc_file_path, reapply);
}

void
UIConfiguration::reset_dpi ()
{
	// Dots per inch times 1024, the unit of gtk-xft-dpi: 98304 means 96 dpi, while 100000 reaches
	// Pango as 97.
	long const val = get_font_scale ();
	/* resolution in whole dots per inch; the toolkit gets the exact value */
	pango_cairo_font_map_set_resolution ((PangoCairoFontMap*) pango_cairo_font_map_get_default (), val / 1024);
	GtkSettings* settings = gdk_screen_get_default () ? gtk_settings_get_default () : 0;
	if (settings) {
		gtk_settings_set_long_property (settings, "gtk-xft-dpi", val, "sorrel");
	}
	// Emitted last, so listeners that measure text already get the new resolution.
	DPIChanged ();
}

float
UIConfiguration::get_ui_scale ()
{
	// 102400, which is 100 dpi, counts as scale 1.0; 51200 gives 0.5.
	return (float) (get_font_scale () * (1.0 / 102400.0));
}
