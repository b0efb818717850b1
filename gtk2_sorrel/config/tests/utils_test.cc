/*
 * Checks helper functions that need no window: key filtering, duration and rate texts, colour
 * packing, small text helpers and XPM decoding. Most tests run a table of inputs and expected
 * results through a single function, with rows placed at the points where the output changes form.
 * Some tests depend on state of the whole process, namely the C locale, an environment variable
 * and the buffer behind std::cerr.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <iostream>
#include <sstream>

#include <gdk/gdkkeysyms.h>

#include "config/utils.h"
#include "guikit/colors.h"
#include "kiln/error.h"
#include "kiln/receiver.h"

using namespace SORREL_UI_UTILS;

TEST (Utils, NumericEntryKeys)
{
	guint const legal[] = { GDK_0,           GDK_5,          GDK_9,
				GDK_plus,        GDK_minus,      GDK_decimalpoint,
				GDK_BackSpace,   GDK_Return,     GDK_Home,
				GDK_Left,        GDK_Right,      GDK_End,
				GDK_KP_Enter,    GDK_KP_Add,     GDK_KP_Separator,
				GDK_KP_Subtract, GDK_KP_Decimal, GDK_KP_0,
				GDK_KP_9,        GDK_Delete };
	// Left and Right move within the entry and are legal, while Up and Down are not. GDK_E is
	// refused, so a number cannot be typed with an exponent.
	guint const illegal[] = { GDK_Up,        GDK_Down, GDK_Tab, GDK_Escape, GDK_KP_Multiply,
				  GDK_KP_Divide, GDK_a,    GDK_E,   GDK_space };
	for (guint k : legal) {
		EXPECT_TRUE (key_is_legal_for_numeric_entry (k)) << std::hex << k;
	}
	for (guint k : illegal) {
		EXPECT_FALSE (key_is_legal_for_numeric_entry (k)) << std::hex << k;
	}
	/* the test runs in the C locale: a point, never a comma */
	EXPECT_TRUE (key_is_legal_for_numeric_entry (GDK_period));
	EXPECT_FALSE (key_is_legal_for_numeric_entry (GDK_comma));
}

TEST (Utils, DurationTexts)
{
	struct {
		int64_t n;
		float rate;
		bool spl;
		char const* text;
	} const rows[] = {
		{ 48, 48000, false, "1000 \u00B5s" },
		{ 48, 48000, true, "48 spl" },
		{ 1000, 48000, true, "20.83 ms" },
		{ 480, 48000, false, "10.00 ms" },
		{ 100, 48000, false, "2.083 ms" },
		{ 24000, 48000, false, "500.0 ms" },
		{ 48000, 48000, false, "1.000 s" },
		{ 48000 * 90 - 1, 48000, false, "90.00 s" },
		{ 48000 * 90, 48000, false, "'1m30.0" },
		{ 48000 * 120, 48000, false, "'2m0.0" },
		{ -5, 48000, true, "-5 spl" },
		{ -5, 48000, false, "-104 \u00B5s" },
		{ 0, 48000, false, "0" },
		{ 0, 0, false, "--" },
		{ 100, 0, true, "--" },
		{ 100, NAN, true, "--" },
	};
	for (auto const& r : rows) {
		EXPECT_EQ (r.text, samples_as_time_string (r.n, r.rate, r.spl)) << r.n << " at " << r.rate;
	}
}

TEST (Utils, RateTexts)
{
	struct {
		float rate;
		char const* text;
	} const rows[] = {
		{ 48000, "48 kHz" },   { 44100, "44.1 kHz" }, { 88200, "88.2 kHz" }, { 22050, "22.1 kHz" },
		{ 192000, "192 kHz" }, { 1150, "1.2 kHz" },   { 2550, "2.6 kHz" }, /* a quotient would round these down
										    */
	};
	for (auto const& r : rows) {
		EXPECT_EQ (r.text, rate_as_string (r.rate));
	}
}

TEST (Utils, ToolkitColourConversions)
{
	Gdk::Color c = gdk_color_from_rgba (0x808080ff);
	EXPECT_EQ (0x8000, c.get_red ());
	// Each byte is multiplied by 256 on the way in and scaled by 255 / 65535 with truncation on
	// the way back: 0x80 becomes 32768, then 127.5, then 0x7f. Colours converted back and forth
	// repeatedly therefore darken. The alpha of the result is ff.
	EXPECT_EQ (0x7f7f7fffu, gdk_color_to_rgba (c)) << "a round trip lowers every non-zero component by one";

	Gdk::Color white;
	white.set_rgb (65535, 65535, 65535);
	// Full white comes back as ff because its components are 65535, not the 0xff00 that a packed
	// colour would produce.
	EXPECT_EQ (0xffffffffu, gdk_color_to_rgba (white));

	Gdk::Color rgb = gdk_color_from_rgb (0xff123456);
	EXPECT_EQ (0x12 * 256, rgb.get_red ()) << "the top byte of a packed RGB value is ignored";
	EXPECT_EQ (0x34 * 256, rgb.get_green ());
	EXPECT_EQ (0x56 * 256, rgb.get_blue ());

	Gdk::Color set;
	set_color_from_rgba (set, 0x11223344);
	EXPECT_EQ (0x1100, set.get_red ());
	EXPECT_EQ (0x2200, set.get_green ());
	EXPECT_EQ (0x3300, set.get_blue ());
}

TEST (Utils, UniqueRandomColoursArePaleAndBright)
{
	std::list<Gdk::Color> used;
	// The list is both input and output: the function avoids the colours in it and appends the one
	// it returns.
	Gdk::Color first = unique_random_color (used);
	ASSERT_EQ (1u, used.size ());
	EXPECT_TRUE (used.front () == first);
	for (int i = 0; i < 50; ++i) {
		Gdk::Color c = unique_random_color (used);
		double h, s, v, a;
		Guikit::color_to_hsva (gdk_color_to_rgba (c), h, s, v, a);
		// The colour has been cut to eight bits per component, which can move saturation and value
		// slightly past their limits, so one step of 1/255 is allowed.
		EXPECT_LE (s, 0.5 + 1.0 / 255);
		EXPECT_GE (v, 0.9 - 1.0 / 255);
	}
	EXPECT_EQ (51u, used.size ());
}

TEST (Utils, TextHelpers)
{
	EXPECT_EQ ("a__b", escape_underscores ("a_b"));
	EXPECT_EQ ("plain", escape_underscores ("plain"));
	// Every underscore is doubled, even one that already has a neighbour, because GTK takes a
	// single one in a label as a mnemonic mark. Escaping a text twice therefore shows extra
	// underscores.
	EXPECT_EQ ("____", escape_underscores ("__"));

	std::vector<std::string> v = { "ab", "cd", "a" };
	EXPECT_EQ ("ab", longest (v)) << "the first of equally long strings";
	std::vector<std::string> none;
	EXPECT_EQ ("", longest (none));

	unsetenv ("SORREL_THEMES_PATH");
	EXPECT_FALSE (running_from_source_tree ());
	setenv ("SORREL_THEMES_PATH", "/src/gtk2_sorrel/themes", 1);
	EXPECT_TRUE (running_from_source_tree ());
	// The last argument 1 makes setenv replace the value set above; with 0 the old path would
	// remain.
	setenv ("SORREL_THEMES_PATH", "/usr/share/themes", 1);
	EXPECT_FALSE (running_from_source_tree ());
}

TEST (Utils, XpmConversion)
{
	const char* xpm[] = {
		"3 2 2 1 0 0", ". c None", "x c #FF0000", ".x.", "xx.",
	};
	uint32_t w = 0, h = 0;
	unsigned char* rgba = xpm2rgba (xpm, w, h);
	ASSERT_NE (nullptr, rgba) << "six header numbers are accepted";
	EXPECT_EQ (3u, w);
	EXPECT_EQ (2u, h);
	unsigned char const want[] = { 0,   0, 0, 0,   255, 0, 0, 255, 0, 0, 0, 0,
				       255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 0, 0 };
	EXPECT_EQ (0, memcmp (want, rgba, sizeof (want)));
	// The buffer belongs to the caller and is released with free, not delete[].
	free (rgba);

	const char* one[] = { "1 1 1 1", "q c #0a0b0c", "q" };
	unsigned char* rgb = xpm2rgb (one, w, h);
	ASSERT_NE (nullptr, rgb);
	EXPECT_EQ (0x0a, rgb[0]);
	EXPECT_EQ (0x0b, rgb[1]);
	EXPECT_EQ (0x0c, rgb[2]);
	free (rgb);

	// With a height of 0 there are no pixel lines to read, and the result is still a non-null
	// buffer, which keeps an empty image apart from an error.
	const char* empty[] = { "4 0 1 1", "q c #000000" };
	unsigned char* none = xpm2rgba (empty, w, h);
	EXPECT_NE (nullptr, none);
	free (none);

	/* a bad header is told once, on the error stream and not besides */
	struct Errors : public Receiver {
		Errors () { listen_to (Kiln::error); }
		// Hangs up in this destructor's body, while the vector that receive appends to still
		// exists.
		~Errors () override { hangup (); }
		std::vector<std::string> told;
		void receive (Transmitter::Channel, char const* msg) override { told.push_back (msg); }
	};
	const char* bad[] = { "3 2 2", ". c None" };
	for (bool rgba : { true, false }) {
		Errors e;
		std::ostringstream side;
		std::streambuf* was = std::cerr.rdbuf (side.rdbuf ());
		unsigned char* got = rgba ? xpm2rgba (bad, w, h) : xpm2rgb (bad, w, h);
		// Put back before the checks, because side ends with this round and std::cerr would be
		// left with a dangling buffer.
		std::cerr.rdbuf (was);
		EXPECT_EQ (nullptr, got);
		// Comparing the whole vector shows that the message came exactly once.
		EXPECT_EQ (std::vector<std::string> { "bad XPM header 3 2 2" }, e.told) << rgba;
		EXPECT_EQ ("", side.str ()) << rgba;
	}
}
