/*
 * Exercises the colour, alias and modifier tables of UIConfiguration, from plain lookups to theme
 * files on disk. Most tests start from the installed theme, then edit entries through the setters
 * or place a user copy in the user folder and load again. Lookups report failure through a flag or
 * on stderr, while file problems are read back through Messages. The remaining tests cover colour
 * arithmetic and the list of themes offered by display name.
 */
#include "tests/fixture.h"

#include <cmath>
#include <iostream>
#include <map>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "kiln/xml++.h"

#include "config/gui_paths.h"
#include "config/ui_configuration.h"
#include "config/utils.h"

class UIColorsTest : public ConfigFolders
{
protected:
	/* a configuration with the installed theme loaded */
	std::unique_ptr<UIConfiguration> themed ()
	{
		// Loading happens inside post_gui_init, before the caller can connect to ColorsChanged, so
		// a test that counts signals starts from zero.
		std::unique_ptr<UIConfiguration> ui (new UIConfiguration);
		ui->post_gui_init ();
		return ui;
	}
};

TEST_F (UIColorsTest, LookupThroughAliasOneLevelOnly)
{
	// Without post_gui_init the tables hold just what the test puts in, so every hit or miss below
	// follows from these five entries.
	UIConfiguration ui;
	ui.colors["red"] = 0xff0000ff;
	ui.colors["shadowed"] = 0x123456ff;
	ui.color_aliases["warn"] = "red";
	// The alias table is consulted first: "shadowed" leads to "missing", which is no colour, and
	// the lookup does not fall back to the 0x123456ff stored under its own name.
	ui.color_aliases["shadowed"] = "missing";
	ui.color_aliases["twice"] = "warn";

	bool failed = true;
	EXPECT_EQ (0xff0000ffu, ui.color ("warn", &failed));
	EXPECT_FALSE (failed);
	EXPECT_EQ (0xff0000ffu, ui.color ("red"));

	struct {
		char const* name;
		char const* why;
	} const missing[] = {
		{ "shadowed", "an alias whose target is missing fails, even with a colour of that name" },
		{ "twice", "aliases resolve one level only" },
		{ "nowhere", "unknown name" },
	};
	for (auto const& m : missing) {
		testing::internal::CaptureStderr ();
		// Cleared before each lookup, so a true afterwards can only come from the call itself.
		failed = false;
		EXPECT_EQ (UIConfiguration::missing_color, ui.color (m.name, &failed)) << m.why;
		EXPECT_TRUE (failed) << m.why;
		EXPECT_EQ ("", testing::internal::GetCapturedStderr ()) << "silent with a failure flag";
	}

	// "nowhere" was already looked up with a flag above. That silent failure must not use up the
	// single warning, which is due at the first lookup without a flag; the exact text comparison
	// also catches a second one.
	testing::internal::CaptureStderr ();
	EXPECT_EQ (UIConfiguration::missing_color, ui.color ("nowhere"));
	EXPECT_EQ (UIConfiguration::missing_color, ui.color ("nowhere")) << "the same colour every time";
	std::string const err = testing::internal::GetCapturedStderr ();
	EXPECT_EQ ("Color nowhere not found\n", err) << "one warning per name";
	EXPECT_EQ (0xffu, UIConfiguration::missing_color & 0xff) << "opaque";
}

TEST_F (UIColorsTest, ModifiersThroughTheInstalledTheme)
{
	std::unique_ptr<UIConfiguration> ui = themed ();
	ASSERT_FALSE (ui->colors.empty ());

	/* "playhead" is an alias of "alert:red"; "dragging region" assigns alpha 0.7 */
	uint32_t const base = ui->color ("alert:red");
	EXPECT_EQ (base, ui->color ("playhead"));
	uint32_t const modded = ui->color_mod ("playhead", "dragging region");
	EXPECT_EQ (base & 0xffffff00, modded & 0xffffff00);
	// The modifier replaces alpha and leaves the three colour bytes: 0.7 * 255 = 178.5, which
	// rounds up to 179, or 0xb3.
	EXPECT_EQ (uint32_t (0.7 * 255 + 0.5), modded & 0xff);
	// Passing the colour's value must give the same result as passing its name, alias step
	// included.
	EXPECT_EQ (modded, ui->color_mod (base, "dragging region"));

	EXPECT_TRUE (ui->modifier ("no such") == Guikit::SVAModifier ());
	EXPECT_EQ (base, ui->color_mod (base, "no such")) << "an unknown modifier changes nothing";

	/* every gtk_ alias of the theme resolves */
	for (auto const& a : ui->color_aliases) {
		// Passing the flag keeps a failed lookup off stderr and lets the message name the alias.
		// The loop covers the whole alias table, whatever the prefix.
		bool failed = false;
		ui->color (a.first, &failed);
		EXPECT_FALSE (failed) << a.first;
	}
}

/* a clock takes its colours by its widget name; a name the theme lacks
 * draws the clock as one block of the missing colour, its digits unreadable */
TEST_F (UIColorsTest, EveryClockOfTheProgramHasItsColours)
{
	std::unique_ptr<UIConfiguration> ui = themed ();
	ASSERT_FALSE (ui->colors.empty ());
	char const* const clocks[] = { "clock",           "transport clock",       "transport delta clock",
				       "secondary clock", "secondary delta clock", "big clock",
				       "stretch clock" };
	for (char const* c : clocks) {
		for (char const* part : { ": background", ": text", ": edited text", ": cursor" }) {
			bool failed = false;
			// Seven clocks times four parts make 28 names, such as "big clock: edited text". A new
			// clock widget name needs its four entries in the theme and a place in the list above.
			ui->color (std::string (c) + part, &failed);
			EXPECT_FALSE (failed) << c << part;
		}
	}
}

TEST_F (UIColorsTest, SetOperationsChangeKnownEntriesAndSaveTheCopy)
{
	std::unique_ptr<UIConfiguration> ui = themed ();
	int changed = 0;
	ui->ColorsChanged.connect ([&] () { ++changed; });

	// The setters edit existing entries and never add one. An unknown name therefore leaves no
	// entry, sends no signal and writes no user copy, which the checks below confirm in turn.
	ui->set_color ("no such colour", 0x11111111);
	ui->set_alias ("no such alias", "alert:red");
	ui->set_modifier ("no such modifier", Guikit::SVAModifier (Guikit::SVAModifier::Assign, -1, -1, 0.1));
	EXPECT_EQ (0, changed);
	EXPECT_EQ (0u, ui->colors.count ("no such colour"));
	EXPECT_FALSE (exists (user_file ("my-dark-martenzeta-6.0.colors")));

	uint32_t const same = ui->color ("alert:green");
	ui->set_color ("alert:green", same);
	EXPECT_EQ (1, changed) << "an unchanged value still counts";
	EXPECT_FALSE (ui->colors_dirty_flag ()) << "saved at once, so no longer dirty";
	std::string const copy = user_file ("my-dark-martenzeta-6.0.colors");
	ASSERT_TRUE (exists (copy));

	ui->set_color ("alert:green", 0x010203ff);
	ui->set_alias ("playhead", "alert:green");
	ui->set_modifier ("dragging region", Guikit::SVAModifier (Guikit::SVAModifier::Multiply, 1, 0.5, 1));
	// One signal from the unchanged colour plus one for each of the three edits above.
	EXPECT_EQ (4, changed);

	XMLTree tree (copy);
	ASSERT_TRUE (tree.root ());
	// The theme list is keyed by display name, so a copy without one cannot show up there as a
	// second theme.
	EXPECT_EQ (nullptr, tree.root ()->property ("theme-name")) << "the user's copy carries no display name";
	std::vector<std::string> sections;
	for (XMLNode const* c : tree.root ()->children ()) {
		sections.push_back (c->name ());
	}
	EXPECT_EQ ((std::vector<std::string> { "Colors", "ColorAliases", "Modifiers" }), sections);
	// Values are saved as eight hex digits with the leading zero kept and no 0x prefix.
	EXPECT_NE (std::string::npos, read_file (copy).find ("value=\"010203ff\""));

	/* a new start loads the installed theme, then the user's copy over it */
	UIConfiguration again;
	again.post_gui_init ();
	// This one lookup proves two saved edits: "playhead" now leads to "alert:green", and that
	// colour holds the edited value.
	EXPECT_EQ (0x010203ffu, again.color ("playhead"));
	EXPECT_TRUE (again.modifier ("dragging region") ==
		     Guikit::SVAModifier (Guikit::SVAModifier::Multiply, 1, 0.5, 1));

	/* without the user's copy allowed, only the installed values come back */
	UIConfiguration plain;
	// The user's copy is still on disk here, so getting the old green back shows that the argument
	// kept it out.
	plain.load_color_theme (false);
	EXPECT_EQ (same, plain.color ("alert:green"));
}

TEST_F (UIColorsTest, ThemeFilesAndTheirNames)
{
	UIConfiguration ui;
	ui.post_gui_init ();
	EXPECT_EQ ("dark-martenzeta.colors", ui.color_file_name (false, false));
	// With both arguments true the name gains the "my-" prefix and the "-6.0" before its
	// extension, which keeps the user's copy apart from the installed file.
	EXPECT_EQ ("my-dark-martenzeta-6.0.colors", ui.color_file_name (true, true));
	// The part before the dash picks the file: "light-ish" leads to "light-martenzeta.colors".
	ui.set_color_file ("light-ish");
	EXPECT_EQ ("light-martenzeta.colors", ui.color_file_name (false, false));

	Messages msgs;
	ui.set_color_file ("nowhere-at-all");
	EXPECT_TRUE (msgs.has (Transmitter::Warning, "Color file for nowhere-at-all not found along"))
		<< "the warning quotes the whole value";

	/* a theme file in the theme folder, reached through a dashed name */
	write_file (res_file ("themes/light-martenzeta.colors"),
		    "<Sorrel theme-name=\"Light\"><Colors><Color name=\"x\" value=\"0xAABBCCDD\"/>"
		    "<Color name=\"y\" value=\"  1234567890\"/><Color name=\"z\" value=\"zz\"/>"
		    "<Color name=\"x2\" value=\"1\"/><Color name=\"x2\" value=\"2\"/><Color value=\"3\"/>"
		    "<NotAColor name=\"w\" value=\"1\"/></Colors></Sorrel>");
	int changed = 0;
	ui.ColorsChanged.connect ([&] () { ++changed; });
	ui.set_color_file ("light-ish");
	// One load sends one signal, however many entries the file holds.
	EXPECT_EQ (1, changed);
	EXPECT_EQ (0xaabbccddu, ui.color ("x"));
	// The text is read as hex after its leading blanks: 0x1234567890 has ten digits, and the top
	// two, 12, are dropped.
	EXPECT_EQ (0x34567890u, ui.color ("y")) << "low 32 bits";
	EXPECT_EQ (0u, ui.color ("z")) << "no digits reads as 0";
	EXPECT_EQ (2u, ui.color ("x2")) << "the later entry wins";
	EXPECT_EQ (0u, ui.colors.count ("w"));
	// "alert:red" came with the dark theme loaded at the start. A theme that omits a name thus
	// leaves the earlier theme's value in place.
	EXPECT_NE (0u, ui.colors.count ("alert:red")) << "loading never clears a table";
}

TEST_F (UIColorsTest, InvalidColoursInAUserThemeAreNamedAndKeepTheirValue)
{
	std::unique_ptr<UIConfiguration> ui = themed ();
	uint32_t const red = ui->color ("alert:red");
	struct {
		char const* why;
		std::string value;
		bool valid;
		uint32_t expect;
	} const rows[] = {
		{ "a CSS colour", "#ff0000", false, red },
		{ "a colour's name", "red", false, red },
		{ "empty", "", false, red },
		{ "digits, then more", "ff0000ffzz", false, red },
		{ "digits and blanks", "  0x11223344  ", true, 0x11223344u },
		{ "more than eight digits keep the low 32 bits", "1234567890", true, 0x34567890u },
	};
	for (auto const& r : rows) {
		// Puts the starting value back, since a valid row leaves its own colour behind, such as
		// 0x11223344, and the next row could not tell kept from overwritten.
		ui->colors["alert:red"] = red;
		std::string const copy = user_file ("my-dark-martenzeta-6.0.colors");
		write_file (copy, "<Sorrel><Colors><Color name=\"alert:red\" value=\"" + r.value +
					  "\"/><Color name=\"alert:green\" value=\"0x010203ff\"/></Colors></Sorrel>");
		Messages msgs;
		// A bad entry does not fail the load: the result stays 0, and the warning is the only sign
		// of it.
		EXPECT_EQ (0, ui->load_color_theme (true));
		EXPECT_EQ (r.expect, ui->color ("alert:red")) << r.why;
		EXPECT_EQ (0x010203ffu, ui->color ("alert:green")) << r.why << ": the rest of the file applies";
		// The comparison works both ways: an invalid value must be named together with its file,
		// and a valid one must raise no such warning.
		EXPECT_EQ (!r.valid, msgs.has (Transmitter::Warning, "Colour \"alert:red\" in \"" + copy + "\""))
			<< r.why;
		EXPECT_FALSE (msgs.has (Transmitter::Warning, "alert:green")) << r.why;
	}
}

TEST_F (UIColorsTest, DamagedThemeFilesAreReportedAndKeepTheTables)
{
	// The first two rows are not well-formed XML and fail while being read. The third parses, but
	// its root is not Sorrel, so it is refused later with a different message.
	struct {
		char const* content;
		char const* message;
	} const rows[] = {
		{ "<Sorrel><Colors><Color name=\"alert:red\" value=\"1\"/>", "cannot read color file" },
		{ "", "cannot read color file" },
		{ "<Theme><Colors><Color name=\"alert:red\" value=\"1\"/></Colors></Theme>",
		  "not loaded successfully" },
	};
	for (auto const& r : rows) {
		make (true);
		std::unique_ptr<UIConfiguration> ui = themed ();
		uint32_t const red = ui->color ("alert:red");
		std::string const copy = user_file ("my-dark-martenzeta-6.0.colors");
		write_file (copy, r.content);
		Messages msgs;
		// The installed theme has loaded, so the result is 0 even though the user's copy was
		// refused; callers learn of the damage from the error message alone.
		EXPECT_EQ (0, ui->load_color_theme (true));
		EXPECT_TRUE (msgs.has (Transmitter::Error, r.message)) << r.content;
		EXPECT_TRUE (msgs.has (Transmitter::Error, copy)) << "names the file";
		EXPECT_EQ (red, ui->color ("alert:red"));
		EXPECT_EQ (r.content, read_file (copy)) << "left alone until a colour is edited";
	}
}

/* The user's colour file as a FIFO, or a link to a device made here
 * (read without end, it kept the start busy for good): said at once, the
 * theme's colours stand, and a save leaves the file as it is. */
TEST_F (UIColorsTest, AColourFileThatIsNoFileIsSaidAndKept)
{
	// Each pair holds the text expected in the error and the target of the link; an empty target
	// means a FIFO is made instead.
	std::vector<std::pair<std::string, std::string>> kinds;
	kinds.push_back (std::make_pair (std::string ("is a FIFO"), std::string ()));
	std::string const dev = Glib::build_filename (root, "zero");
	// Making a device node usually needs privileges, so a failure here drops that case and leaves
	// the FIFO one. The node lives under the test's own root, so a save that wrongly replaced it
	// would not touch a system node.
	if (mknod (dev.c_str (), S_IFCHR | 0666, makedev (1, 5)) == 0) {
		kinds.push_back (std::make_pair (std::string ("is a device"), dev));
	} else {
		std::cout << "cannot make a device node here: the link to a device is not checked\n";
	}
	for (auto const& k : kinds) {
		std::unique_ptr<UIConfiguration> ui = themed ();
		uint32_t const red = ui->color ("alert:red");
		std::string const mine = user_file (ui->color_file_name (true, true));
		// mkfifo and symlink both fail when the path exists, and the second round finds the FIFO
		// of the first. The result is ignored because there may be nothing to remove.
		g_unlink (mine.c_str ());
		if (k.second.empty ()) {
			ASSERT_EQ (0, mkfifo (mine.c_str (), 0644));
		} else {
			ASSERT_EQ (0, symlink (k.second.c_str (), mine.c_str ()));
		}
		Messages msgs;
		// Opening a FIFO for reading normally blocks until a writer appears, and none ever does
		// here, so the kind of file has to be found out before a blocking open or this call would
		// hang.
		EXPECT_EQ (0, ui->load_color_theme (true));
		EXPECT_TRUE (msgs.has (Transmitter::Error, k.first)) << k.first;
		EXPECT_TRUE (msgs.has (Transmitter::Error, mine)) << "names the file";
		EXPECT_EQ (red, ui->color ("alert:red"));
		EXPECT_NE (0, ui->store_color_theme ()) << k.first;
		EXPECT_TRUE (msgs.has (Transmitter::Error, "not replaced")) << k.first;
		GStatBuf st;
		// lstat looks at the link itself. A save that swapped the link for a regular file would
		// show here, whereas stat would follow the link to the device.
		ASSERT_EQ (0, g_lstat (mine.c_str (), &st));
		EXPECT_FALSE (S_ISREG (st.st_mode)) << k.first;
		if (!k.second.empty ()) {
			ASSERT_EQ (0, g_stat (dev.c_str (), &st));
			EXPECT_TRUE (S_ISCHR (st.st_mode)) << "the device is left alone";
		}
	}
}

TEST_F (UIColorsTest, ColourArithmetic)
{
	UIConfiguration ui;
	EXPECT_EQ ("aabbccdd", UIConfiguration::color_to_hex_string (0xaabbccdd));
	EXPECT_EQ ("aabbcc", UIConfiguration::color_to_hex_string_no_alpha (0xaabbccdd));
	EXPECT_EQ ("000000ff", UIConfiguration::color_to_hex_string (0xff));
	EXPECT_EQ ("000000", UIConfiguration::color_to_hex_string_no_alpha (0xff));

	/* hue in whole multiples of 18 degrees, halves away from zero */
	uint32_t const cases[] = { 0xff0000ff, 0xc81e0080, 0xff7f00ff, 0x20c040ff, 0x3060e0ff, 0xe01040ff, 0xfe0001ff };
	for (uint32_t c : cases) {
		Guikit::HSV const orig (c);
		// For example, 0xff7f00ff has a hue near 29.9; 29.9 / 18 + 0.5 is about 2.16, whose floor
		// 2 gives 36 degrees.
		double const want = std::floor (orig.h / 18.0 + 0.5) * 18.0;
		Guikit::HSV const q (ui.quantized (c));
		// A hue near 359.8, as in 0xfe0001ff, rounds to 360, which is the same red as 0. A small
		// q.h is lifted by a full turn so the two compare as neighbours.
		double const got = (want >= 360.0 - 1e-9) ? q.h + (q.h < 180 ? 360.0 : 0.0) : q.h;
		// The tolerance leaves room for the hue shift that comes from packing the result into
		// 8-bit channels.
		EXPECT_NEAR (want, got, 0.8) << std::hex << c;
		EXPECT_NEAR (orig.s, q.s, 0.01);
		EXPECT_NEAR (orig.v, q.v, 0.01);
		EXPECT_EQ (c & 0xff, ui.quantized (c) & 0xff) << "alpha kept";
	}
}

TEST_F (UIColorsTest, ThemeListSkipsCopiesAndForeignFiles)
{
	// Only this file of the five qualifies. The others lack a display name, have a foreign root,
	// are cut off, or carry the "my-" prefix of a user copy.
	write_file (res_file ("themes/light-martenzeta.colors"), "<Sorrel theme-name=\"Light\"/>");
	write_file (res_file ("themes/nameless-martenzeta.colors"), "<Sorrel/>");
	write_file (res_file ("themes/foreign-martenzeta.colors"), "<Other theme-name=\"Foreign\"/>");
	write_file (res_file ("themes/broken-martenzeta.colors"), "<Sorrel theme-name=\"Broken\"");
	write_file (res_file ("themes/my-dark-martenzeta.colors"), "<Sorrel><Colors/></Sorrel>");
	/* a second theme folder later on the path with a clashing display name */
	std::string const second = Glib::build_filename (root, "res2");
	write_file (Glib::build_filename (second, "themes/other-martenzeta.colors"), "<Sorrel theme-name=\"Light\"/>");
	// The folder order decides the clash: res comes first, so "Light" must stay mapped to "light"
	// and not to "other".
	setenv ("SORREL_CONFIG_PATH", (res + ":" + second).c_str (), 1);

	std::map<std::string, std::string> themes;
	SORREL_UI_UTILS::get_color_themes (themes);
	std::map<std::string, std::string> const expected = { { "Dark", "dark" }, { "Light", "light" } };
	EXPECT_EQ (expected, themes);
}
