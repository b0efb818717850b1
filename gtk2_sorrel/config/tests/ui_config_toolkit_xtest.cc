/*
 * Checks what UIConfiguration passes on to the live toolkit: the GTK colour scheme, widget styles
 * and font resolution. Each test drives a fresh configuration, then reads the result back from
 * GtkSettings, a real label, the Pango font map or captured stderr. GTK must be initialised first,
 * which the suite's set-up does once for all tests.
 */
#include "tests/fixture.h"
#include "tests/gtk_fixture.h"

#include <gtkmm.h>
#include <pango/pangocairo.h>

#include "config/ui_configuration.h"

class UIConfigToolkitTest : public ConfigFolders
{
protected:
	static void SetUpTestSuite ()
	{
		// Gtk::Main takes argc and argv by reference and may be created only once per process, so
		// all of these are static and outlive every test.
		static int argc = 1;
		static char arg0[] = "t";
		static char* argv_[] = { arg0, 0 };
		static char** argv = argv_;
		static Gtk::Main kit (argc, argv);
	}
};

namespace {

std::string
scheme ()
{
	gchar* s = 0;
	// g_object_get hands back a newly allocated string that the caller must free, or null when
	// unset, which becomes an empty string here.
	g_object_get (gtk_settings_get_default (), "gtk-color-scheme", &s, NULL);
	std::string r = s ? s : "";
	g_free (s);
	return r;
}

} // namespace

TEST_F (UIConfigToolkitTest, ThemeLoadSetsTheColourSchemeAndStyle)
{
	/* a style file that gives labels named MzStyled a font of its own */
	write_file (res_file ("mz-test.rc"),
		    "style \"mz\" { font_name = \"Serif 17\" }\nwidget \"*MzStyled\" style \"mz\"\n");

	Messages msgs;
	UIConfiguration ui;
	Gtk::Window win;
	Gtk::Label label ("styled");
	label.set_name ("MzStyled");
	win.add (label);
	win.show_all ();
	settle ();

	ui.post_gui_init ();
	// Each 8-bit channel appears doubled as 16 bits: 2a becomes 2a2a.
	EXPECT_NE (std::string::npos, scheme ().find ("background: #2a2a2d2d3333")) << scheme ();
	EXPECT_TRUE (msgs.has (Transmitter::Info, "Loading ui configuration file " + res_file ("clearlooks.rc")));

	// Confirms that the label does not start at 17 points, or the check after the style change
	// would prove nothing.
	EXPECT_NE (17 * PANGO_SCALE, label.get_style ()->get_font ().get_size ());
	ui.set_ui_rc_file ("mz-test.rc");
	settle ();
	EXPECT_EQ (17 * PANGO_SCALE, label.get_style ()->get_font ().get_size ()) << "existing widgets are re-styled";

	ui.set_ui_rc_file ("not-there.rc");
	EXPECT_TRUE (msgs.has (Transmitter::Warning, "Unable to find UI style file not-there.rc in search path"));
	EXPECT_TRUE (msgs.has (Transmitter::Warning, "MartenZeta will look strange"));
	EXPECT_EQ (17 * PANGO_SCALE, label.get_style ()->get_font ().get_size ()) << "the old style stays";

	/* a colour edit rebuilds the scheme at once (the toolkit reads it back in 16-bit form) */
	ui.set_color ("theme:bg", 0x102030ff);
	EXPECT_NE (std::string::npos, scheme ().find ("background: #101020203030")) << scheme ();
}

TEST_F (UIConfigToolkitTest, FontResolutionFollowsTheScale)
{
	UIConfiguration ui;
	int dpi_changes = 0;
	ui.DPIChanged.connect ([&] () { ++dpi_changes; });
	ui.set_font_scale (102400 + 600);
	EXPECT_EQ (0, dpi_changes) << "the scale takes effect when reset_dpi is called";
	ui.reset_dpi ();
	EXPECT_EQ (1, dpi_changes);
	// Resolution is kept in 1024ths of a dpi: 103000 / 1024 = 100.59, and the font map gets the
	// whole part, 100.
	EXPECT_EQ (100.0,
		   pango_cairo_font_map_get_resolution ((PangoCairoFontMap*) pango_cairo_font_map_get_default ()));
	gint xft = 0;
	g_object_get (gtk_settings_get_default (), "gtk-xft-dpi", &xft, NULL);
	EXPECT_EQ (103000, xft) << "the toolkit gets the exact value";
}

TEST_F (UIConfigToolkitTest, InstalledStyleFileParsesCleanly)
{
	UIConfiguration ui;
	// Capture starts before the load because a scheme colour that fails to resolve is reported on
	// stderr as "Color ... not found".
	testing::internal::CaptureStderr ();
	ui.post_gui_init ();
	std::string const err = testing::internal::GetCapturedStderr ();
	EXPECT_EQ (std::string::npos, err.find ("error")) << err;
	EXPECT_EQ (std::string::npos, err.find ("not found")) << "every colour the scheme names resolves: " << err;
}
