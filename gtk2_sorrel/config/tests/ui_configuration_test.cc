/*
 * Exercises UIConfiguration through the two files it reads, default_ui_config among the resources
 * and ui_config in the user folder. A test prepares the files, builds the object, whose
 * constructor loads them, and then checks getters, announced keys, log messages and what is left
 * on disk. Where messages from loading matter, the Messages object is built before the
 * configuration, because the constructor already reports. Options travel as name and value texts
 * in XML nodes, which the helpers read out and alter for the round trip. Several tests use the
 * snap-threshold default of 25 as the sign that a value from a file was not taken.
 */
#include "tests/fixture.h"

#include <cmath>
#include <iostream>
#include <limits>
#include <map>
#include <utility>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "kiln/xml++.h"

#include "config/gui_paths.h"
#include "config/ui_configuration.h"

namespace {

// Keeps the order of the children and any duplicates, so callers can check declaration order as
// well as the count. Every child must carry a "name" property, since the result of the lookup is
// dereferenced unchecked.
std::vector<std::string>
option_names (XMLNode const& n)
{
	std::vector<std::string> r;
	for (XMLNode const* c : n.children ()) {
		r.push_back (c->property ("name")->value ());
	}
	return r;
}

std::map<std::string, std::string>
option_values (XMLNode const& n)
{
	std::map<std::string, std::string> r;
	for (XMLNode const* c : n.children ()) {
		// The map sorts by key and a repeated name overwrites the earlier value, so this helper
		// suits comparing values but not order.
		r[c->property ("name")->value ()] = c->property ("value")->value ();
	}
	return r;
}

/* a different value of the same type, from its text form, inside the
 * option's range */
std::string
other_value (std::string const& key, std::string const& v)
{
	// Looked up before the general rules because those would leave the permitted values: 0.4 for
	// the gradient depth would become 7, and an enumerator name would gain " changed" and match no
	// enumerator. An option with a narrow range or a fixed set of names needs an entry here.
	static std::map<std::string, std::string> const enums = {
		{ "marten-strip-scale", "1.2" },
		{ "timeline-item-gradient-depth", "0.6" },
		{ "draggable-playhead-speed", "0.25" },
		{ "waveform-clip-level", "-1.5" },
		{ "screen-saver-mode", "InhibitAlways" },
		{ "waveform-scale", "Linear" },
		{ "waveform-shape", "Rectified" },
		{ "primary-clock-delta-mode", "DeltaEditPoint" },
		{ "secondary-clock-delta-mode", "DeltaOriginMarker" },
		{ "meter-vu-standard", "VUStandardPlus8dBu" },
		{ "meter-line-up-level", "LineUp24" },
		{ "meter-line-up-din", "LineUp20" },
	};
	std::map<std::string, std::string>::const_iterator e = enums.find (key);
	if (e != enums.end ()) {
		return e->second;
	}
	// The texts "0" and "1" may belong to a switch, so they are swapped rather than sent through
	// the numeric rule, which would turn "0" into "7".
	if (v == "0") {
		return "1";
	}
	if (v == "1") {
		return "0";
	}
	char* end = 0;
	double d = strtod (v.c_str (), &end);
	// strtod stops at once on an empty text and leaves end on the terminator, which looks like a
	// complete number; the empty() test sends such a value to the text rule instead. A text such
	// as "11 pt" stops early and counts as text too. For a real number 25 becomes 32 and 102400
	// becomes 102407.
	if (!v.empty () && *end == '\0') {
		return std::to_string ((long long) std::floor (d) + 7);
	}
	return v + " changed";
}

// Collects announced keys in order of arrival. The tests connect a lambda that refers to this
// object instead of connecting the object itself, so the keys land in the instance they look at
// later.
struct Announcements {
	std::vector<std::string> keys;
	void operator() (std::string k) { keys.push_back (k); }
};

} // namespace

class UIConfigurationTest : public ConfigFolders
{
};

TEST_F (UIConfigurationTest, VariableTablesInDeclarationOrder)
{
	UIConfiguration ui;
	// get_variables hands over a node that the caller has to delete, hence the unique_ptr here and
	// in the other tests.
	std::unique_ptr<XMLNode> gui (ui.get_variables ("UI"));
	std::unique_ptr<XMLNode> canvas (ui.get_variables ("Canvas"));
	// A name that is neither table gives an empty node of that name, not a null pointer, so the
	// result can be dereferenced.
	std::unique_ptr<XMLNode> other (ui.get_variables ("Colors"));

	std::vector<std::string> g = option_names (*gui);
	// An assertion rather than an expectation, because front() and back() on an empty vector are
	// undefined. A new option changes this count, the 146 in the save and load test and the number
	// of map_parameters calls.
	ASSERT_EQ (106u, g.size ());
	EXPECT_EQ ("icon-set", g.front ());
	EXPECT_EQ ("marten-strip-scale", g.back ());
	EXPECT_NE (g.end (), std::find (g.begin (), g.end (), "default-narrow_ms")) << "keeps its underscore";

	std::vector<std::string> c = option_names (*canvas);
	ASSERT_EQ (40u, c.size ());
	EXPECT_EQ ("small font", c.front ());
	EXPECT_EQ ("massive bold monospace font", c.back ());

	EXPECT_EQ ("Colors", other->name ());
	EXPECT_TRUE (other->children ().empty ());
}

TEST_F (UIConfigurationTest, BuiltInDefaultsWithoutAnyFile)
{
	// With the default file gone and no user file written, the values below can come only from the
	// program itself.
	g_unlink (res_file ("default_ui_config").c_str ());
	Messages msgs;
	UIConfiguration ui;
	EXPECT_TRUE (msgs.has (Transmitter::Error, "could not find any ui configuration file"));
	// These comparisons are exact, so the literal must have the option's own type: 0.4f and 0.4
	// are different numbers once the float is widened to double.
	EXPECT_EQ (0.4f, ui.get_timeline_item_gradient_depth ());
	EXPECT_EQ (SORREL::Logarithmic, ui.get_waveform_scale ());
	EXPECT_EQ (-0.0933967, ui.get_waveform_clip_level ());
	EXPECT_EQ (102400, ui.get_font_scale ());
	EXPECT_EQ (2592000u, ui.get_clock_display_limit ());
	EXPECT_EQ ("Input,PhaseInvert,RecMon,SoloIsoLock,Output,Comments", ui.get_mixer_strip_visibility ());
	EXPECT_TRUE (ui.get_marten_tall_strips ());
	EXPECT_TRUE (ui.get_widget_prelight ());
	EXPECT_EQ ("Sans", ui.get_SmallerFont ().get_family ()) << "empty font text takes ui-font-family";
	// Filling in built-in values does not count as a change, so there is nothing to save.
	EXPECT_FALSE (ui.dirty ());
}

// Changes every option, saves, and loads the result into a second object. The inner scope ends the
// first object before the second is built, so the values can only have passed through the file.
TEST_F (UIConfigurationTest, EveryVariableSurvivesSaveAndLoad)
{
	std::map<std::string, std::string> wanted;
	{
		UIConfiguration ui;
		// Options of both tables go into one node named "UI"; set_variables finds variables and
		// fonts alike by their option name.
		XMLNode changed ("UI");
		for (char const* which : { "UI", "Canvas" }) {
			std::unique_ptr<XMLNode> vars (ui.get_variables (which));
			for (XMLNode const* opt : vars->children ()) {
				std::string const key = opt->property ("name")->value ();
				std::string const val = other_value (key, opt->property ("value")->value ());
				XMLNode* o = changed.add_child ("Option");
				o->set_property ("name", key);
				o->set_property ("value", val);
				wanted[key] = val;
			}
		}
		ui.set_variables (changed);
		EXPECT_EQ (0, ui.save_state ());
	}
	ASSERT_TRUE (exists (user_file ("ui_config")));

	UIConfiguration again;
	std::map<std::string, std::string> got = option_values (*std::unique_ptr<XMLNode> (again.get_variables ("UI")));
	std::map<std::string, std::string> fonts =
		option_values (*std::unique_ptr<XMLNode> (again.get_variables ("Canvas")));
	// insert keeps an existing entry when a key occurs twice, so a clash between the tables would
	// not be replaced silently here; the count below excludes one.
	got.insert (fonts.begin (), fonts.end ());
	// 106 variables and 40 fonts. A key present in both tables would collapse into one map entry
	// and make the sum fall short.
	ASSERT_EQ (146u, wanted.size ());
	for (auto const& w : wanted) {
		// operator[] creates an empty text for a key that was not loaded. other_value never
		// returns an empty text, so a lost option shows up as a mismatch.
		EXPECT_EQ (w.second, got[w.first]) << w.first;
	}
	EXPECT_FALSE (again.dirty ());
}

TEST_F (UIConfigurationTest, SettersAnnounceOnlyRealChanges)
{
	UIConfiguration ui;
	Announcements seen;
	// Filled from inside the receiver, which proves that the new value is stored before the signal
	// goes out; a setter that announced first would leave 25 here.
	uint32_t during = 0;
	ui.ParameterChanged.connect ([&] (std::string k) {
		seen (k);
		if (k == "snap-threshold") {
			during = ui.get_snap_threshold ();
		}
	});

	// 25 is already the value, so the setter returns false and stays silent.
	EXPECT_FALSE (ui.set_snap_threshold (25));
	EXPECT_TRUE (seen.keys.empty ());
	EXPECT_TRUE (ui.set_snap_threshold (30));
	EXPECT_EQ (30u, during) << "receivers see the new value";
	EXPECT_TRUE (ui.set_snap_threshold (25)) << "and back again";

	EXPECT_FALSE (ui.set_draggable_playhead_speed (0.5f));
	// nextafter gives the smallest float above 0.5, so even a difference of one bit counts as a
	// change. A comparison with a tolerance would fail here.
	EXPECT_TRUE (ui.set_draggable_playhead_speed (std::nextafter (0.5f, 1.0f)));
	// NaN is unequal to everything, itself included, so a plain inequality test would accept it
	// and announce a change on each call.
	EXPECT_FALSE (ui.set_meter_hold (std::numeric_limits<float>::quiet_NaN ())) << "NaN never changes a float";
	EXPECT_EQ (100.0f, ui.get_meter_hold ());

	EXPECT_TRUE (ui.set_ui_font_family ("sans")) << "texts compare by case";
	EXPECT_TRUE (ui.set_icon_set (""));

	/* the accessors whose stems differ from their keys */
	EXPECT_TRUE (ui.set_mixer_strip_visibility ("Input"));
	EXPECT_TRUE (ui.set_default_narrow_ms (true));
	EXPECT_TRUE (ui.set_marten_tall_strips (false));

	// One entry for each setter that returned true, in call order. The three refused calls for
	// snap-threshold, the playhead speed and meter-hold leave no trace.
	std::vector<std::string> const expected = {
		"snap-threshold", "snap-threshold",           "draggable-playhead-speed", "ui-font-family",
		"icon-set",       "mixer-element-visibility", "default-narrow_ms",        "marten-allow-tall-strips"
	};
	EXPECT_EQ (expected, seen.keys);
	// No save_state call comes before this, so the file must have been written by the setters.
	EXPECT_TRUE (exists (user_file ("ui_config"))) << "every change is saved at once";
}

TEST_F (UIConfigurationTest, SetVariablesAnnouncesInDeclarationOrder)
{
	UIConfiguration ui;
	Announcements seen;
	ui.ParameterChanged.connect ([&] (std::string k) { seen (k); });

	XMLNode node ("UI");
	// The options are given in another order than they are declared, with color-file ahead of
	// icon-set, to show that the announcements follow the tables and not the node. The font comes
	// last because the Canvas table follows the UI table.
	for (auto const& kv : std::vector<std::pair<char const*, char const*>> { { "color-file", "dark" },
										 { "icon-set", "default" },
										 { "normal font", "Serif 12" },
										 { "no-such", "1" } }) {
		XMLNode* o = node.add_child ("Option");
		o->set_property ("name", kv.first);
		o->set_property ("value", kv.second);
	}
	ui.set_variables (node);
	std::vector<std::string> const expected = { "icon-set", "color-file", "normal font" };
	EXPECT_EQ (expected, seen.keys) << "unchanged values are announced too, unknown keys ignored";
	EXPECT_EQ ("Serif", ui.get_NormalFont ().get_family ());

	int calls = 0;
	bool font_key = false;
	boost::function<void (std::string)> f = [&] (std::string k) {
		++calls;
		// The two excepted keys contain "font" but belong to the UI table. With |= a single font
		// key in the whole run is enough to set the flag.
		font_key |= k.find ("font") != std::string::npos && k != "ui-font-family" && k != "font-scale";
	};
	ui.map_parameters (f);
	// map_parameters visits the 106 variables but not the 40 fonts, unlike set_variables, which
	// announces both kinds.
	EXPECT_EQ (106, calls);
	EXPECT_FALSE (font_key);
}

TEST_F (UIConfigurationTest, UserFileOverridesDefaultFile)
{
	// Two UI nodes carry the same option with 40 and then 41, so applying just the first node, or
	// both in reverse, would give 40. The Extra node is unknown to the program and must come
	// through untouched.
	write_file (user_file ("ui_config"), "<Sorrel><UI><Option name=\"snap-threshold\" value=\"40\"/></UI>"
					     "<UI><Option name=\"snap-threshold\" value=\"41\"/><Option "
					     "name=\"meter-line-up-din\" value=\"LineUp24\"/></UI>"
					     "<Extra><Keep me=\"1\"/></Extra></Sorrel>");
	Messages msgs;
	UIConfiguration ui;
	EXPECT_EQ (41u, ui.get_snap_threshold ()) << "both UI nodes, the later last";
	EXPECT_EQ (SORREL::LineUp24, ui.get_meter_line_up_din ());
	EXPECT_EQ ("Sans", ui.get_ui_font_family ()) << "from the default file";
	EXPECT_EQ (0, msgs.count (Transmitter::Error));
	EXPECT_EQ (2, msgs.count (Transmitter::Info));
	EXPECT_FALSE (ui.dirty ());

	// get_state returns a reference to a node the caller owns; taking its address lets the
	// unique_ptr delete it. The child list below refers into that node and must not outlive it.
	std::unique_ptr<XMLNode> state (&ui.get_state ());
	XMLNodeList const& kids = state->children ();
	ASSERT_EQ (3u, kids.size ());
	EXPECT_EQ ("Extra", kids.back ()->name ()) << "extra XML survives as the third child";
}

TEST_F (UIConfigurationTest, DamagedFilesKeepDefaultsAndAreNotOverwritten)
{
	/* what can be read of a damaged file applies (the snap threshold of a
	 * file cut short), the rest keeps the defaults */
	struct {
		char const* content;
		char const* message;
		unsigned snap;
	} const rows[] = {
		{ "<Sorrel><UI><Option name=\"snap-threshold\" value=\"9\"/>", "cannot read ui configuration file", 9 },
		{ "", "cannot read ui configuration file", 25 },
		{ "\x01\x02 not xml at all", "cannot read ui configuration file", 25 },
		{ "<Other><UI><Option name=\"snap-threshold\" value=\"9\"/></UI></Other>", "user ui configuration file",
		  25 },
	};
	for (auto const& r : rows) {
		make (true);
		std::string const path = user_file ("ui_config");
		write_file (path, r.content);
		Messages msgs;
		UIConfiguration ui;
		EXPECT_TRUE (msgs.has (Transmitter::Error, r.message)) << r.content;
		EXPECT_TRUE (msgs.has (Transmitter::Error, path)) << "names the file";
		EXPECT_EQ (r.snap, ui.get_snap_threshold ()) << r.content;
		// Finishing the start-up must not write either: the user's damaged text has to stay byte
		// for byte until a setting really changes.
		ui.post_gui_init ();
		EXPECT_EQ (r.content, read_file (path)) << "nothing overwritten before the user changes something";
		EXPECT_TRUE (ui.set_snap_threshold (12));
		XMLTree saved (path);
		// Stops here if the saved file cannot be parsed, since the next line dereferences the
		// root.
		ASSERT_TRUE (saved.root ()) << "a change writes a whole, readable file";
		EXPECT_EQ ("Sorrel", saved.root ()->name ());
	}
}

/* The user's file as a FIFO, or a link to a device made here: said at
 * once, the defaults stand, no copy is made of it and no save replaces it. */
TEST_F (UIConfigurationTest, AUserFileThatIsNoFileIsSaidAndKept)
{
	std::vector<std::pair<std::string, std::string>> kinds;
	// An empty second text stands for a FIFO to be created; otherwise it is the device that the
	// user file will link to.
	kinds.push_back (std::make_pair (std::string ("is a FIFO"), std::string ()));
	std::string const dev = Glib::build_filename (root, "zero");
	// Making a device node usually takes privileges, so a failure drops this case with a note
	// instead of failing the test.
	if (mknod (dev.c_str (), S_IFCHR | 0666, makedev (1, 5)) == 0) {
		kinds.push_back (std::make_pair (std::string ("is a device"), dev));
	} else {
		std::cout << "cannot make a device node here: the link to a device is not checked\n";
	}
	std::string const path = user_file ("ui_config");
	for (auto const& k : kinds) {
		// Removes the FIFO or link of the previous round. unlink acts on a link itself and leaves
		// the device alone; in the first round there is nothing to remove.
		g_unlink (path.c_str ());
		if (k.second.empty ()) {
			ASSERT_EQ (0, mkfifo (path.c_str (), 0644));
		} else {
			ASSERT_EQ (0, symlink (k.second.c_str (), path.c_str ()));
		}
		Messages msgs;
		// Opening a FIFO for reading blocks until a writer appears, and reading a zero device
		// never reaches an end. The kind of file therefore has to be found out before reading, or
		// this constructor would not return.
		UIConfiguration ui;
		EXPECT_TRUE (msgs.has (Transmitter::Error, "cannot read ui configuration file")) << k.first;
		EXPECT_TRUE (msgs.has (Transmitter::Error, k.first)) << k.first;
		EXPECT_EQ (25u, ui.get_snap_threshold ()) << "the default";
		EXPECT_FALSE (exists (path + ".damaged")) << k.first;
		ui.post_gui_init ();
		ui.set_snap_threshold (12);
		// The setter has just changed a value, so there is something to save and a result of 0
		// would mean the special file had been written or replaced.
		EXPECT_NE (0, ui.save_state ()) << k.first;
		GStatBuf st;
		// lstat looks at the entry itself and does not follow the link. A save that renamed a new
		// file over the path would leave a regular file here.
		ASSERT_EQ (0, g_lstat (path.c_str (), &st));
		EXPECT_FALSE (S_ISREG (st.st_mode)) << k.first;
	}
}

TEST_F (UIConfigurationTest, ADamagedUserFileIsKeptAsideAndWhatCouldBeReadIsSaved)
{
	/* cut short in the middle of an option: the font scale of 150% before
	 * the damage is the user's and must survive the next save */
	std::string const damaged = "<Sorrel><UI><Option name=\"font-scale\" value=\"153600\"/>"
				    "<Option name=\"snap-threshold\" value=\"33\"/><Option name=\"waveform-sh";
	std::string const path = user_file ("ui_config");
	write_file (path, damaged);
	// Starts twice on the same damaged file. The first start ends without saving, so the second
	// one meets identical damage and must recognise the copy already kept instead of adding
	// ".damaged.1".
	for (int start = 0; start < 2; ++start) {
		Messages msgs;
		UIConfiguration ui;
		EXPECT_EQ (153600, ui.get_font_scale ()) << "start " << start;
		EXPECT_EQ (33u, ui.get_snap_threshold ()) << "start " << start;
		EXPECT_TRUE (msgs.has (Transmitter::Warning, path + ".damaged")) << "the log says where the file is";
		EXPECT_EQ (damaged, read_file (path + ".damaged"));
		EXPECT_FALSE (exists (path + ".damaged.1")) << "the same damage is kept once, however often it is read";
		if (start == 0) {
			continue; // stopped before saving: the next start finds the same file
		}
		/* quitting saves, and the readable settings replace the damaged file */
		ui.post_gui_init ();
		// No setter has run, yet this writes, because post_gui_init leaves the object dirty.
		EXPECT_EQ (0, ui.save_state ());
		UIConfiguration again;
		EXPECT_EQ (153600, again.get_font_scale ());
		EXPECT_EQ (33u, again.get_snap_threshold ());
		XMLTree saved (path);
		EXPECT_TRUE (saved.root ()) << saved.error_message ();
	}

	/* another damage later is kept beside the first */
	write_file (path, "<Sorrel><UI>");
	Messages msgs;
	UIConfiguration ui;
	// The kept copy holds other text than the new damage, so the next free number is used and the
	// older copy stays as it was.
	EXPECT_EQ ("<Sorrel><UI>", read_file (path + ".damaged.1"));
	EXPECT_EQ (damaged, read_file (path + ".damaged"));
}

TEST_F (UIConfigurationTest, DamagedDefaultFileStillLoadsTheUsersSettings)
{
	// The default file is cut short while the user file is whole; an error in the first must not
	// end loading before the second is read.
	write_file (res_file ("default_ui_config"), "<Sorrel><UI>");
	write_file (user_file ("ui_config"),
		    "<Sorrel><UI><Option name=\"snap-threshold\" value=\"33\"/></UI></Sorrel>");
	Messages msgs;
	UIConfiguration ui;
	EXPECT_TRUE (msgs.has (Transmitter::Error, res_file ("default_ui_config")));
	EXPECT_EQ (33u, ui.get_snap_threshold ());
}

TEST_F (UIConfigurationTest, UnknownEnumeratorKeepsTheValue)
{
	// The valid option stands between two bad ones, so it is reached only if loading goes on after
	// a rejected value.
	write_file (user_file ("ui_config"), "<Sorrel><UI><Option name=\"waveform-shape\" value=\"Wobbly\"/>"
					     "<Option name=\"snap-threshold\" value=\"31\"/><Option "
					     "name=\"font-scale\" value=\"lots\"/></UI></Sorrel>");
	Messages msgs;
	UIConfiguration ui;
	EXPECT_EQ (SORREL::Traditional, ui.get_waveform_shape ());
	EXPECT_EQ (102400, ui.get_font_scale ());
	EXPECT_EQ (31u, ui.get_snap_threshold ()) << "the rest of the file still applies";
	EXPECT_TRUE (msgs.has (Transmitter::Warning, "waveform-shape"));
}

/* A value the option cannot take (out of its range, not finite, not a
 * number) is told and the default stays; the rest of the file applies. */
TEST_F (UIConfigurationTest, AValueOutOfItsRangeIsToldAndTheDefaultKept)
{
	struct Case {
		char const* key;
		char const* value;
	} const cases[] = {
		{ "marten-strip-scale", "1000" }, { "marten-strip-scale", "1e308" },
		{ "marten-strip-scale", "nan" },  { "marten-strip-scale", "0" },
		{ "font-scale", "-5" },           { "snap-threshold", "0" },
		{ "meter-peak", "inf" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (std::string (c.key) + "=" + c.value);
		write_file (user_file ("ui_config"),
			    std::string ("<Sorrel><UI><Option name=\"") + c.key + "\" value=\"" + c.value +
				    "\"/><Option name=\"max-inline-controls\" value=\"16\"/></UI></Sorrel>");
		Messages msgs;
		UIConfiguration ui;
		// These defaults are checked in every round, whichever key was bad, so a value that
		// slipped into a different option would be noticed as well.
		EXPECT_EQ (1.0, ui.get_marten_strip_scale ());
		EXPECT_EQ (102400, ui.get_font_scale ());
		EXPECT_EQ (25u, ui.get_snap_threshold ());
		EXPECT_EQ (0.0f, ui.get_meter_peak ());
		EXPECT_EQ (16u, ui.get_max_inline_controls ()) << "the rest of the file applies";
		EXPECT_TRUE (msgs.has (Transmitter::Warning, std::string ("\"") + c.key + "\""));
		EXPECT_TRUE (msgs.has (Transmitter::Warning, std::string ("\"") + c.value + "\""));
	}
	/* in range: taken, nothing said */
	write_file (user_file ("ui_config"),
		    "<Sorrel><UI><Option name=\"marten-strip-scale\" value=\"1.3\"/></UI></Sorrel>");
	Messages msgs;
	UIConfiguration ui;
	EXPECT_EQ (1.3, ui.get_marten_strip_scale ());
	EXPECT_EQ (0, msgs.count (Transmitter::Warning));
}

TEST_F (UIConfigurationTest, SavingRulesAndLoadDefaults)
{
	UIConfiguration ui;
	// Having nothing to save counts as success, so 0 does not mean that a file was written.
	EXPECT_EQ (0, ui.save_state ());
	EXPECT_FALSE (exists (user_file ("ui_config"))) << "nothing dirty, nothing written";

	ui.post_gui_init ();
	EXPECT_TRUE (ui.dirty ()) << "the start-up save is refused while the theme loads";
	EXPECT_FALSE (exists (user_file ("ui_config")));
	EXPECT_EQ (0, ui.save_state ());
	EXPECT_TRUE (exists (user_file ("ui_config")));
	EXPECT_FALSE (ui.dirty ());

	// The pattern matches whatever the folder holds; the single hit is ui_config itself.
	std::vector<std::string> leftovers = GuiPaths::find_files_matching_pattern (user_dir, "*");
	EXPECT_EQ (1u, leftovers.size ()) << "no temporary file stays behind";

	ui.set_snap_threshold (50);
	EXPECT_EQ (0, ui.load_defaults ());
	EXPECT_EQ (25u, ui.get_snap_threshold ());
	{
		// The text of the default file is kept so that it can be put back after the check for a
		// missing file.
		std::string const def = read_file (res_file ("default_ui_config"));
		g_unlink (res_file ("default_ui_config").c_str ());
		Messages m;
		EXPECT_EQ (-1, ui.load_defaults ());
		EXPECT_TRUE (
			m.has (Transmitter::Warning, "Could not find default UI configuration file default_ui_config"));
		write_file (res_file ("default_ui_config"), def);
	}

	/* a user folder that cannot be written to */
	g_unlink (user_file ("ui_config").c_str ());
	// rmdir removes only an empty folder, so ui_config has to go first. A regular file then takes
	// the folder's name, which makes creating anything below it fail even for root, whom
	// permission bits would not stop.
	g_rmdir (user_dir.c_str ());
	write_file (user_dir, "a file where the folder should be");
	Messages msgs;
	// load_defaults brought the value back to 25, so this is no change. The next call is one and
	// returns true although its save fails: the result tells of the value, not of the disk.
	EXPECT_FALSE (ui.set_snap_threshold (25));
	EXPECT_TRUE (ui.set_snap_threshold (26));
	EXPECT_TRUE (msgs.has (Transmitter::Error, "Config file"));
	EXPECT_TRUE (ui.dirty ()) << "the next save tries again";
}

TEST_F (UIConfigurationTest, PreGuiInitSetsImageSurface)
{
	// The environment belongs to the whole process, so a value set before this test would spoil
	// the check that nothing is set while the option is off.
	unsetenv ("SORREL_IMAGE_SURFACE");
	UIConfiguration ui;
	EXPECT_EQ (0, ui.pre_gui_init ());
	EXPECT_EQ (nullptr, getenv ("SORREL_IMAGE_SURFACE"));
	ui.set_cairo_image_surface (true);
	EXPECT_EQ (0, ui.pre_gui_init ());
	EXPECT_STREQ ("1", getenv ("SORREL_IMAGE_SURFACE"));
}

TEST_F (UIConfigurationTest, ScaleAndColourScheme)
{
	UIConfiguration ui;
	struct {
		int32_t scale;
		float ui;
	} const rows[] = { { 102400, 1.0f }, { 153600, 1.5f }, { 204800, 2.0f }, { 103000, 1.005859375f } };
	for (auto const& r : rows) {
		ui.set_font_scale (r.scale);
		EXPECT_EQ (r.ui, ui.get_ui_scale ()) << r.scale;
	}

	// Colours that came with the configuration would otherwise appear in the string.
	ui.colors.clear ();
	ui.color_aliases.clear ();
	EXPECT_EQ ("gtk_color_scheme = \"\"", ui.color_scheme_string ());
	ui.colors["a"] = 0x1a2b3cff;
	ui.colors["b"] = 0xaabbccff;
	ui.colors["g"] = 0x00ff00ff;
	ui.color_aliases["gtk_bg"] = "a";
	ui.color_aliases["gtk_fg"] = "b";
	ui.color_aliases["gtk_Z"] = "g";
	// An alias that is nothing but the prefix yields an empty name, hence the entry starting with
	// ":" below.
	ui.color_aliases["gtk_"] = "g";
	ui.color_aliases["other"] = "a";
	// The prefix "gtk_" is cut off and "other" is left out for lacking it. The alpha byte is
	// dropped, so 0x1a2b3cff becomes #1a2b3c. Entries are in byte order, which puts the capital Z
	// before bg.
	EXPECT_EQ ("gtk_color_scheme = \":#00ff00;Z:#00ff00;bg:#1a2b3c;fg:#aabbcc;\"", ui.color_scheme_string ());
}
