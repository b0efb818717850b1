/*
 * Checks how a parameter's value becomes text, how note names and numbers convert, and how a
 * control gets its step sizes. Most tests build a descriptor with make(), set the one or two
 * fields that matter and compare the text for a value with the expected string. The test of
 * translated text also writes a small message catalogue and changes the process's locale and
 * environment, which it puts back before comparing. The last test goes through an
 * AutomationControl, because the steps are read from the control's own descriptor and not from the
 * one passed in.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <libintl.h>
#include <string>
#include <vector>

#include <glib.h>
#include <glib/gstdio.h>

#include "sorrel/automation_control.h"
#include "sorrel/parameter_descriptor.h"
#include "sorrel/value_as_string.h"

using SORREL::ParameterDescriptor;
using SORREL::value_as_string;

namespace {

ParameterDescriptor
make (SORREL::AutomationType t = SORREL::NullAutomation, float lower = 0.f, float upper = 1.f)
{
	ParameterDescriptor d (t);
	d.lower = lower;
	d.upper = upper;
	return d;
}

// One row of the table: a descriptor, a value, the exact text wanted, and the rule it stands for,
// which is printed on failure.
struct Case {
	ParameterDescriptor desc;
	double value;
	char const* text;
	char const* why;
};

TEST (ValueAsString, EachRuleInItsOrder)
{
	ParameterDescriptor sw = make ();
	sw.toggled = true;

	// Carries both scale points and the switch flag, so its rows show which rule comes first and
	// that the second still applies when no point matches.
	ParameterDescriptor sw_points = sw;
	sw_points.scale_points.reset (new SORREL::ScalePoints { { "Engaged", 1.f }, { "Bypass", 0.f } });

	ParameterDescriptor dup_points = make ();
	// Both labels sit at 2.0 and beta is listed first, so getting alpha shows that the order of
	// listing does not decide.
	dup_points.scale_points.reset (new SORREL::ScalePoints { { "beta", 2.f }, { "alpha", 2.f } });

	ParameterDescriptor note = make ();
	note.unit = ParameterDescriptor::MIDI_NOTE;

	ParameterDescriptor db_unit = make (SORREL::NullAutomation, -20.f, 20.f);
	db_unit.unit = ParameterDescriptor::DB;

	ParameterDescriptor own = make ();
	own.print_format = "%.2f Hz";
	// Has a format and the decibel unit together, to show that the format's text is left as it is.
	ParameterDescriptor own_db = own;
	own_db.unit = ParameterDescriptor::DB;
	ParameterDescriptor long_format = make ();
	long_format.print_format = "%.1f and a long tail of text that will not fit";
	ParameterDescriptor hostile = make ();
	// Passed to printf with a double, %s would read it as a pointer and %n would write to memory.
	// The row therefore expects the text of the plain range rule.
	hostile.print_format = "%s%n";

	ParameterDescriptor steps = make (SORREL::NullAutomation, 0.f, 10.f);
	steps.integer_step = true;

	// Some rows worked out: note 300 keeps 300 - 256 = 44, which is 3 * 12 + 8, the G# of octave 3
	// - 1 = 2. A gain of 0.5 is 20 * log10 (0.5) = -6.02 dB. A width of -0.255 is -25.5 percent,
	// and the floor of that is -26.
	Case const cases[] = {
		{ sw_points, 1.0, "Engaged", "scale point before the switch" },
		{ sw_points, 0.5, "on", "no point matches, switch" },
		{ dup_points, 2.0, "alpha", "the label sorting first wins" },
		{ sw, 0.0, "off", "switch off" },
		{ sw, -0.5, "off", "negative is off" },
		{ sw, 0.001, "on", "any positive is on" },
		{ sw, NAN, "off", "not a number is off" },
		{ note, 60.0, "C4", "middle C" },
		{ note, 60.5, "C4", "halfway rounds to even" },
		{ note, 61.5, "D4", "halfway rounds to even, upwards" },
		{ note, 300.0, "G#2", "low eight bits: 44" },
		{ make (SORREL::GainAutomation), 1.0, "0.0 dB", "unity gain" },
		{ make (SORREL::GainAutomation), 0.5, "-6.0 dB", "half gain" },
		{ make (SORREL::GainAutomation), 0.0, "-inf dB", "silence" },
		{ make (SORREL::GainAutomation), 1e-16, "-inf dB", "below the floor" },
		{ make (SORREL::TrimAutomation), 2.0, "6.0 dB", "trim is a level" },
		{ make (SORREL::BusSendLevel), 1.0, "0.0 dB", "send level is a level" },
		{ make (SORREL::EnvelopeAutomation), 1.0, "0.0 dB", "envelope is a level" },
		{ make (SORREL::PanWidthAutomation), 1.0, "100%", "full width" },
		{ make (SORREL::PanWidthAutomation), -1.0, "-100%", "inverted width" },
		{ make (SORREL::PanWidthAutomation), 0.5, "50%", "half" },
		{ make (SORREL::PanWidthAutomation), -0.255, "-26%", "floor, not truncation" },
		{ own, 440.0, "440.00 Hz", "own format" },
		{ own_db, 3.0, "3.00 Hz", "own format never gets dB" },
		{ long_format, 1.0, "1.0 and a long tail of text tha", "cut at 31 characters" },
		{ hostile, 0.25, "0.250", "a format that is not one float conversion is not used" },
		{ steps, 3.9, "3", "whole steps truncate" },
		{ steps, -3.9, "-3", "toward zero" },
		{ make (SORREL::NullAutomation, 0.f, 1000.f), 500.0, "500.0", "range of 1000" },
		{ make (SORREL::NullAutomation, 0.f, 100.f), 50.0, "50.00", "range of 100" },
		{ make (SORREL::NullAutomation, 0.f, 1.f), 0.25, "0.250", "small range" },
		{ db_unit, -3.5, "-3.500 dB", "decibel unit appends dB" },
	};
	for (auto const& c : cases) {
		EXPECT_EQ (c.text, value_as_string (c.desc, c.value)) << c.why;
	}
}

/* writes a message catalogue holding the given pairs, sorted by msgid */
void
write_catalogue (std::string const& path, std::vector<std::pair<std::string, std::string>> const& pairs)
{
	uint32_t const n = pairs.size ();
	// The header is seven words of four bytes, 28 in all. Each table entry is a length and an
	// offset, 8 bytes, so with two pairs the tables start at 28 and 44 and the text at 60.
	uint32_t const originals = 28;
	uint32_t const translations = originals + 8 * n;
	uint32_t at = translations + 8 * n;
	// The hash table is given size 0, so gettext finds a message by binary search over the
	// originals. That is why the pairs must come sorted.
	std::vector<uint32_t> words = { 0x950412de, 0, n, originals, translations, 0, at };
	std::string text;
	std::vector<uint32_t> otab, ttab;
	for (auto const& p : pairs) {
		// The length leaves out the closing zero byte, but the text includes it, and offsets count
		// from the start of the file. For off and on the entries are 3 at 60 and 2 at 64.
		otab.push_back (p.first.size ());
		otab.push_back (at + text.size ());
		text += p.first + '\0';
	}
	for (auto const& p : pairs) {
		ttab.push_back (p.second.size ());
		ttab.push_back (at + text.size ());
		text += p.second + '\0';
	}
	words.insert (words.end (), otab.begin (), otab.end ());
	words.insert (words.end (), ttab.begin (), ttab.end ());
	std::ofstream f (path, std::ios::binary);
	f.write (reinterpret_cast<char const*> (words.data ()), words.size () * 4);
	f << text;
}

TEST (ValueAsString, OnAndOffComeFromTheGuiCatalogue)
{
	gchar* dir = g_dir_make_tmp ("catalogue-XXXXXX", 0);
	ASSERT_NE (nullptr, dir);
	std::string const messages = std::string (dir) + "/xx/LC_MESSAGES";
	ASSERT_EQ (0, g_mkdir_with_parents (messages.c_str (), 0700));
	write_catalogue (messages + "/gtk2_sorrel6.mo", { { "off", "aus" }, { "on", "ein" } });

	// setlocale() returns a pointer to storage that a later call may overwrite, so the name is
	// copied before the locale changes.
	std::string const old_locale = setlocale (LC_ALL, 0);
	ASSERT_NE (nullptr, setlocale (LC_ALL, "C.utf8"));
	// gettext ignores LANGUAGE in the plain C locale, so another locale has to be set first.
	setenv ("LANGUAGE", "xx", 1);
	bindtextdomain ("gtk2_sorrel6", dir);

	ParameterDescriptor sw = make ();
	sw.toggled = true;
	// Both texts are fetched while the catalogue is still on disk and bound, and are compared only
	// after everything is put back.
	std::string const on = value_as_string (sw, 1.0);
	std::string const off = value_as_string (sw, 0.0);

	unsetenv ("LANGUAGE");
	setlocale (LC_ALL, old_locale.c_str ());
	g_remove ((messages + "/gtk2_sorrel6.mo").c_str ());
	// g_rmdir() removes only empty directories, so the file goes first and then the folders from
	// the inside out.
	g_rmdir (messages.c_str ());
	g_rmdir ((std::string (dir) + "/xx").c_str ());
	g_rmdir (dir);
	g_free (dir);

	EXPECT_EQ ("ein", on);
	EXPECT_EQ ("aus", off);
}

TEST (ValueAsString, HugeValuesStayDefined)
{
	ParameterDescriptor steps = make ();
	steps.integer_step = true;
	// Converting a double beyond int's range is undefined in C++, so the value has to be limited
	// first, here to the largest 32-bit int.
	EXPECT_EQ ("2147483647", value_as_string (steps, 1e300));
	EXPECT_EQ ("0", value_as_string (steps, NAN));
	ParameterDescriptor note = make ();
	note.unit = ParameterDescriptor::MIDI_NOTE;
	// Infinity has no low eight bits to take, and the expected name is that of note 0.
	EXPECT_EQ ("C-1", value_as_string (note, INFINITY));
}

TEST (ParameterDescriptor, NoteNamesRoundTripAndCopiesShareScalePoints)
{
	for (int n = 0; n < 128; ++n) {
		EXPECT_EQ (n, ParameterDescriptor::midi_note_num (ParameterDescriptor::midi_note_name (n, false))) << n;
	}
	EXPECT_EQ ("C-1", ParameterDescriptor::midi_note_name (0, false));
	EXPECT_EQ ("G9", ParameterDescriptor::midi_note_name (127, false));
	// Past 127 the name is the plain number, unlike value_as_string(), which first reduces the
	// value to eight bits.
	EXPECT_EQ ("200", ParameterDescriptor::midi_note_name (200, false));
	EXPECT_EQ (61, ParameterDescriptor::midi_note_num ("Db4"));
	// A result above 127 means that the text names no note. G#9 is well formed but would be (9 +
	// 1) * 12 + 8 = 128, one past the last.
	EXPECT_GT (ParameterDescriptor::midi_note_num ("H4"), 127);
	EXPECT_GT (ParameterDescriptor::midi_note_num ("G#9"), 127);
	EXPECT_GT (ParameterDescriptor::midi_note_num (""), 127);

	ParameterDescriptor a;
	a.label = "Drive";
	a.scale_points.reset (new SORREL::ScalePoints { { "x", 1.f } });
	{
		// The copy shares the scale points by reference count: two owners inside this block and
		// one after it.
		ParameterDescriptor b (a);
		EXPECT_EQ (a.scale_points.get (), b.scale_points.get ());
		EXPECT_EQ (2, a.scale_points.use_count ());
		EXPECT_EQ ("Drive", b.label);
	}
	EXPECT_EQ (1, a.scale_points.use_count ());
}

} // namespace

TEST (ParameterDescriptor, AControlWithoutStepsMovesByAHundredthAndATenthOfItsTravel)
{
	ParameterDescriptor gain = make (SORREL::GainAutomation, 0.f, 2.f);
	ParameterDescriptor freq = make (SORREL::PluginAutomation, 20.f, 20000.f);
	freq.logarithmic = true;
	ParameterDescriptor lin = make (SORREL::PluginAutomation, -1.f, 1.f);
	ParameterDescriptor steps = make (SORREL::PluginAutomation, 0.f, 40.f);
	steps.integer_step = true;
	ParameterDescriptor given = make (SORREL::PluginAutomation, 0.f, 1.f);
	given.smallstep = 0.25f;
	given.largestep = 0.5f;
	ParameterDescriptor sw = make ();
	sw.toggled = true;
	// The sign of small picks the check: positive values are distances on the interface scale, and
	// zero or negative ones are the steps themselves, negated.
	struct {
		ParameterDescriptor desc;
		double small, large; // interface distance from the lower end; < 0: the step itself
		char const* what;
	} const cases[] = {
		{ gain, 0.01, 0.1, "gain, on the fader's curve" },
		{ freq, 0.01, 0.1, "a logarithmic range" },
		{ lin, 0.01, 0.1, "a linear range" },
		{ steps, -1, -4, "whole steps: one, and a tenth of the range" },
		{ given, -0.25, -0.5, "the maker's own steps stay" },
		{ sw, -0, -0, "a switch has none" },
	};
	for (auto const& t : cases) {
		SORREL::AutomationControl c ("c", t.desc);
		ParameterDescriptor const& d = c.desc ();
		if (t.small > 0) {
			// The step is measured from the lower end, because on a curved scale the same internal
			// step covers a different distance elsewhere.
			const double lo = c.internal_to_interface (d.lower, true);
			EXPECT_NEAR (t.small, c.internal_to_interface (d.lower + d.smallstep, true) - lo, 1e-4)
				<< t.what;
			EXPECT_NEAR (t.large, c.internal_to_interface (d.lower + d.largestep, true) - lo, 1e-4)
				<< t.what;
		} else {
			// For whole steps over 0 to 40 this wants a small step of 1 and a large one of 40 / 10
			// = 4. For the switch both are 0.
			EXPECT_FLOAT_EQ (-t.small, d.smallstep) << t.what;
			EXPECT_FLOAT_EQ (-t.large, d.largestep) << t.what;
		}
	}
}
