/*
 * Checks how icons are found, loaded and listed, against a small resource folder filled afresh for
 * each test. The lookup tries the chosen set, then the resources folder, then the default icons,
 * and warns only when an image had to come from the last of these in place of a named set. Loading
 * builds on the lookup: PNG icons are read from disk each time, while XPM images come from a cache
 * after the first read. An image found nowhere ends the process, so that case runs as a death
 * test.
 */
#include "tests/gtk_fixture.h"

#include <gtkmm.h>

#include "config/utils.h"
#include "tests/fixture.h"

using namespace SORREL_UI_UTILS;

namespace {

// An image 2 pixels wide and 1 high with two colours; LoadingIcons checks that width.
char const* const tiny_xpm =
	"/* XPM */\nstatic char * x[] = {\n\"2 1 2 1\",\n\". c #FF0000\",\n\"x c #00FF00\",\n\".x\"};\n";

} // namespace

class IconsTest : public ConfigFolders
{
protected:
	// The toolkit is started once for the whole suite. Everything is static so that the argument
	// array lives as long as the Gtk::Main object.
	static void SetUpTestSuite ()
	{
		static int argc = 1;
		static char arg0[] = "icons";
		static char* argv_[] = { arg0, 0 };
		static char** argv = argv_;
		static Gtk::Main kit (argc, argv);
	}

	std::string icon (std::string const& rel) { return res_file (rel); }

	void SetUp () override
	{
		ConfigFolders::SetUp ();
		// MZ_RESOURCES has to be set, since a string cannot be built from a null pointer.
		std::string const installed = getenv ("MZ_RESOURCES");
		std::string const png = read_file (Glib::build_filename (installed, "icons/MartenZeta-icon_16px.png"));
		write_file (icon ("icons/record.png"), png);
		write_file (icon ("icons/mute.png"), png);
		write_file (icon ("icons/dusk/record.png"), png);
		write_file (icon ("icons/dusk/hotspots"), "0 0");
		write_file (icon ("resources/splash.png"), png);
		// The file exists, so the lookup succeeds and only the decoding fails.
		write_file (icon ("icons/broken.png"), "not a png");
		write_file (icon ("pixmaps/tiny.xpm"), tiny_xpm);
	}
};

TEST_F (IconsTest, LookupsFallBackFromTheSetToTheDefaultFolder)
{
	struct {
		char const* name;
		char const* set;
		bool image;
		char const* found;
		bool warns;
		char const* why;
	} const rows[] = {
		{ "record", "", true, "icons/record.png", false, "empty set: the icons folder" },
		{ "record", "default", true, "icons/record.png", false, "the default set has no folder" },
		{ "record", "dusk", true, "icons/dusk/record.png", false, "the set's own image" },
		{ "mute", "dusk", true, "icons/mute.png", true, "missing in the set: fallback with a warning" },
		{ "splash", "dusk", true, "resources/splash.png", false, "resources are searched before the fallback" },
		{ "hotspots", "dusk", false, "icons/dusk/hotspots", false, "a data file of the set" },
		{ "hotspots", "", false, "", false, "a missing data file is not reported" },
	};
	for (auto const& r : rows) {
		// A fresh collector per row, so a warning from one lookup is not counted for the next.
		Messages msgs;
		std::string const path = get_icon_path (r.name, r.set, r.image);
		EXPECT_EQ (*r.found ? icon (r.found) : std::string (), path) << r.why;
		EXPECT_EQ (r.warns, msgs.has (Transmitter::Warning,
					      std::string ("icon \"") + r.name +
						      "\" not found for icon set \"dusk\", fallback to default"))
			<< r.why;
	}
}

TEST_F (IconsTest, LoadingIcons)
{
	Glib::RefPtr<Gdk::Pixbuf> img = get_icon ("record");
	ASSERT_TRUE (img);
	EXPECT_EQ (16, img->get_width ());
	EXPECT_NE (img, get_icon ("record")) << "icons are read again each time";

	testing::internal::CaptureStderr ();
	EXPECT_FALSE (get_icon ("broken", ""));
	EXPECT_NE (std::string::npos, testing::internal::GetCapturedStderr ().find ("Caught PixbufError: "));

	Glib::RefPtr<Gdk::Pixbuf> x = get_xpm ("tiny.xpm");
	ASSERT_TRUE (x);
	EXPECT_EQ (2, x->get_width ());
	// With the file gone, only the cache can give the same image again.
	g_unlink (icon ("pixmaps/tiny.xpm").c_str ());
	EXPECT_EQ (x, get_xpm ("tiny.xpm")) << "the cache answers without the disk";
}

TEST_F (IconsTest, IconSets)
{
	EXPECT_EQ ((std::vector<std::string> { "default", "dusk" }), get_icon_sets ());
	g_mkdir_with_parents (icon ("icons/default").c_str (), 0755);
	// The default entry is listed whether or not it has a folder, so a folder of that name appears
	// as a second one.
	EXPECT_EQ ((std::vector<std::string> { "default", "default", "dusk" }), get_icon_sets ());
}

TEST_F (IconsTest, AMissingIconEndsTheProgram)
{
	// This style runs the test again in a fresh process instead of only forking, which matters
	// once GTK may have started threads. The last argument asks for an image; a missing data file
	// would just give an empty path.
	GTEST_FLAG_SET (death_test_style, "threadsafe");
	EXPECT_EXIT (get_icon_path ("nowhere", "dusk", true), ::testing::ExitedWithCode (1), "");
}
