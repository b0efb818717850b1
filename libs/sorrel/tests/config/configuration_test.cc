/*
 * Checks the program's and the session's configuration: what their setters report and announce,
 * which option keys exist, and how both are saved and loaded, damaged files included. The tests
 * over all options include the lists of variables with their own meaning for the CONFIG_VARIABLE
 * macros, so a new option is covered without being named there. The key lists are written out,
 * however, and must be changed along with the options. Announcements listens to a configuration
 * and records the keys it sends out, and other_than supplies a value that is sure to be a change.
 * The file tests run in a temporary folder of their own.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <type_traits>

#include <unistd.h>

#include <boost/bind/bind.hpp>
#include <glibmm/fileutils.h>

#include <kiln/xml++.h>

#include "sorrel/rc_configuration.h"
#include "sorrel/session_configuration.h"

namespace {

/* collects every key a configuration announces */
struct Announcements {
	// Kept in the order of arrival with repeats, so that a test can check both the order and that
	// nothing was announced twice.
	std::vector<std::string> keys;
	// Declared after keys and so destroyed before it: the slot is cut off while the list it writes
	// to still exists.
	Kiln::ScopedConnectionList conns;

	explicit Announcements (Kiln::Configuration& c)
	{
		// The slot holds a pointer to this object, which must therefore stay where it was made for
		// as long as it is connected.
		c.ParameterChanged.connect_same_thread (conns, [this] (std::string k) { keys.push_back (k); });
	}
};

/* some value other than v */
template <typename T>
T
other_than (T v)
{
	// The choice is made at compile time because the branches do not compile for every type:
	// adding text to an enum, for example, would be an error.
	if constexpr (std::is_same<T, bool>::value) {
		return !v;
	} else if constexpr (std::is_same<T, std::string>::value) {
		// An empty default becomes "/other". The result is not empty and has no slash or blank at
		// its end, which the search path options would strip, so it reads back as it was set.
		return v + "/other";
	} else if constexpr (std::is_enum<T>::value) {
		// Zero becomes 1 and everything else 0, so the enum of an option needs both as values that
		// can be set, saved and read again.
		return static_cast<T> (static_cast<int> (v) == 0 ? 1 : 0);
	} else if constexpr (std::is_floating_point<T>::value) {
		/* inside every option's range, as a file's value must be */
		return v == 0 ? T (0.5) : v / 2;
	} else {
		// Goes towards zero where it can: 10 becomes 9, which stays below an upper limit, and 0
		// becomes 1, which keeps an unsigned type from wrapping.
		return static_cast<T> (v > 0 ? v - 1 : v + 1);
	}
}

/* set to the current value: false, silent; set to another: true, one announcement */
template <typename C, typename T>
void
check_setter (C& config, Announcements& a, T (C::*get) () const, bool (C::*set) (T), char const* key)
{
	// One recorder serves all options of a configuration, so what the option before announced has
	// to go first.
	a.keys.clear ();
	T const current = (config.*get) ();
	EXPECT_FALSE ((config.*set) (current)) << key;
	EXPECT_TRUE (a.keys.empty ()) << key;

	T const next = other_than (current);
	EXPECT_TRUE ((config.*set) (next)) << key;
	ASSERT_EQ (1u, a.keys.size ()) << key;
	EXPECT_EQ (key, a.keys[0]);
	// Setting the new value a second time must be silent, which also shows that the first call
	// really stored it.
	EXPECT_FALSE ((config.*set) (next)) << key;
	EXPECT_EQ (1u, a.keys.size ()) << key;
}

TEST (RCConfiguration, EverySetterReportsAndAnnouncesOnlyChanges)
{
	SORREL::RCConfiguration config;
	Announcements a (config);
// Each entry in the list of variables becomes one check_setter call, with the accessor names
// pasted together from var. The list is included again here after the header has used it, so it
// must remain a file that can be included repeatedly.
#define CONFIG_VARIABLE(Type, var, name, value)                                                                        \
	check_setter<SORREL::RCConfiguration, Type> (config, a, &SORREL::RCConfiguration::get_##var,                   \
						     &SORREL::RCConfiguration::set_##var, name);
// The mutator is passed over: an option that changes its value on the way in owes its callers the
// same report and the same single announcement.
#define CONFIG_VARIABLE_SPECIAL(Type, var, name, value, mutator) CONFIG_VARIABLE (Type, var, name, value)
#include "sorrel/rc_configuration_vars.h"
#undef CONFIG_VARIABLE
#undef CONFIG_VARIABLE_SPECIAL
}

TEST (SessionConfiguration, EverySetterReportsAndAnnouncesOnlyChanges)
{
	SORREL::SessionConfiguration config;
	Announcements a (config);
// The macros were undefined after the test above, so they can be defined anew for the other class
// and its own list.
#define CONFIG_VARIABLE(Type, var, name, value)                                                                        \
	check_setter<SORREL::SessionConfiguration, Type> (config, a, &SORREL::SessionConfiguration::get_##var,         \
							  &SORREL::SessionConfiguration::set_##var, name);
#define CONFIG_VARIABLE_SPECIAL(Type, var, name, value, mutator) CONFIG_VARIABLE (Type, var, name, value)
#include "sorrel/session_configuration_vars.h"
#undef CONFIG_VARIABLE
#undef CONFIG_VARIABLE_SPECIAL
}

// Collects the keys map_parameters hands out. A set drops order and repeats, so a key handed out
// twice would not show here.
std::set<std::string>
keys_of (Kiln::Configuration& c)
{
	std::set<std::string> keys;
	boost::function<void (std::string)> f = [&keys] (std::string k) { keys.insert (k); };
	c.map_parameters (f);
	return keys;
}

TEST (Configurations, HoldEveryOptionTheGuiUses)
{
	// Compared as a whole with what the configuration hands out, so a key missing on either side
	// fails. The keys are the names used in saved files and in announcements; a renamed one would
	// no longer match either.
	std::set<std::string> const rc = {
		"ask-replace-instrument",
		"ask-setup-instrument",
		"auto-analyse-audio",
		"auto-connect-standard-busses",
		"auto-input-does-talkback",
		"automation-follows-regions",
		"boundaries-from-lanes-on-screen",
		"boundaries-from-selected-lanes",
		"click-record-only",
		"clicking",
		"conceal-lv1-if-lv2-exists",
		"create-xrun-marker",
		"denormal-protection",
		"disable-disarm-during-roll",
		"discover-audio-units",
		"discover-vst-on-start",
		"display-first-midi-bank-as-zero",
		"exclusive-solo",
		"latched-record-enable",
		"link-send-and-route-panner",
		"loop-is-mode",
		"ltc-send-continuously",
		"midi-input-follows-selection",
		"mmc-control",
		"mute-affects-control-outs",
		"mute-affects-main-outs",
		"mute-affects-post-fader",
		"mute-affects-pre-fader",
		"new-plugins-active",
		"periodic-safety-backups",
		"plugins-stop-with-transport",
		"quieten-at-speed",
		"replicate-missing-region-channels",
		"send-ltc",
		"send-midi-clock",
		"send-mmc",
		"send-mtc",
		"show-solo-mutes",
		"skip-playback",
		"solo-control-is-listen-control",
		"solo-mute-override",
		"stop-at-session-end",
		"stop-recording-on-xrun",
		"strict-io",
		"timecode-sync-frame-rate",
		"try-autostart-engine",
		"use-monitor-bus",
		"copy-demo-sessions",
		"use-macvst",
		"verify-remove-last-capture",
		"save-history",
		"use-click-emphasis",
		"show-video-export-info",
		"show-video-server-dialog",
		"video-advanced-setup",
		"video-server-url",
		"video-server-docroot",
		"reference-manual-url",
		"pellum-binary",
		"click-sound",
		"click-emphasis-sound",
		"automation-interval-msecs",
		"capture-buffer-seconds",
		"click-gain",
		"ltc-output-volume",
		"max-gain",
		"meter-falloff",
		"playback-buffer-seconds",
		"preroll-seconds",
		"solo-mute-gain",
		"initial-program-change",
		"mmc-receive-device-id",
		"mmc-send-device-id",
		"mtc-qf-speed-tolerance",
		"processor-usage",
		"vst-scan-timeout",
		"history-depth",
		"save-history-depth",
		"limit-n-automatables",
		"max-recent-sessions",
		"periodic-safety-backup-interval",
		"automation-thinning-factor",
		"default-session-parent-dir",
		"afl-position",
		"buffering-preset",
		"default-fade-shape",
		"denormal-model",
		"edit-mode",
		"input-auto-connect",
		"output-auto-connect",
		"layer-model",
		"listen-position",
		"loop-fade-choice",
		"meter-type-bus",
		"meter-type-master",
		"meter-type-track",
		"monitoring-model",
		"pfl-position",
		"range-selection-after-split",
		"region-equivalency",
		"region-selection-after-split",
		"shuttle-units",
		"shuttle-behaviour",
		"max-transport-speed",
		"shuttle-max-speed",
	};
	// The options kept with a session, which share no list with those above: a key moved from one
	// configuration to the other fails both comparisons.
	std::set<std::string> const session = {
		"auto-input",
		"auto-play",
		"auto-return",
		"count-in",
		"external-sync",
		"glue-new-markers-to-bars-and-beats",
		"glue-new-regions-to-bars-and-beats",
		"jack-time-master",
		"layered-record-mode",
		"midi-copy-is-fork",
		"realtime-export",
		"show-busses-on-meterbridge",
		"show-master-on-meterbridge",
		"show-midi-on-meterbridge",
		"show-monitor-on-meterbridge",
		"show-mute-on-meterbridge",
		"show-name-on-meterbridge",
		"show-rec-on-meterbridge",
		"show-region-fades",
		"show-solo-on-meterbridge",
		"track-name-number",
		"track-name-take",
		"use-monitor-fades",
		"use-region-fades",
		"use-transport-fades",
		"use-video-file-fps",
		"videotimeline-pullup",
		"punch-in",
		"punch-out",
		"use-video-sync",
		"audio-search-path",
		"midi-search-path",
		"slave-timecode-offset",
		"take-name",
		"timecode-generator-offset",
		"destructive-xfade-msecs",
		"meterbridge-label-height",
		"minitimeline-span",
		"video-pullup",
		"insert-merge-policy",
		"native-file-data-format",
		"native-file-header-format",
		"timecode-format",
		"session-monitoring",
		"timecode-offset",
		"timecode-offset-negative",
		"show-summary",
		"show-group-tabs",
	};
	SORREL::RCConfiguration r;
	SORREL::SessionConfiguration s;
	EXPECT_EQ (rc, keys_of (r));
	EXPECT_EQ (session, keys_of (s));
}

TEST (RCConfiguration, AccessorsWhoseNameDiffersFromTheKey)
{
	SORREL::RCConfiguration c;
	Announcements a (c);
	// Each setter is given a value that differs from the present one, as an unchanged value would
	// announce nothing and shorten the list below.
	c.set_audio_capture_buffer_seconds (c.get_audio_capture_buffer_seconds () + 1);
	c.set_audio_playback_buffer_seconds (c.get_audio_playback_buffer_seconds () + 1);
	c.set_first_midi_bank_is_zero (!c.get_first_midi_bank_is_zero ());
	// Counts on the default being something other than Overlap.
	c.set_region_equivalence (SORREL::Overlap);
	EXPECT_EQ ((std::vector<std::string> { "capture-buffer-seconds", "playback-buffer-seconds",
					       "display-first-midi-bank-as-zero", "region-equivalency" }),
		   a.keys);
}

TEST (RCConfiguration, SlotsSeeTheNewValueAndSignedZeroIsNoChange)
{
	SORREL::RCConfiguration c;
	float seen = -1.f;
	Kiln::ScopedConnectionList conns;
	// The slot reads the option back while the announcement is running, so the value has to be
	// stored before the signal goes out. In the other order seen would still hold the old gain.
	c.ParameterChanged.connect_same_thread (conns, [&] (std::string k) {
		if (k == "solo-mute-gain") {
			seen = c.get_solo_mute_gain ();
		}
	});
	EXPECT_TRUE (c.set_solo_mute_gain (0.5f));
	EXPECT_EQ (0.5f, seen);
	// From 0.5 to -0 is a change. The step from -0 to 0 is not, because the two compare equal as
	// numbers; a comparison of their bits would announce it.
	EXPECT_TRUE (c.set_solo_mute_gain (-0.0f));
	EXPECT_FALSE (c.set_solo_mute_gain (0.0f));
}

TEST (SessionConfiguration, FilteredSearchPaths)
{
	SORREL::SessionConfiguration c;
	Announcements a (c);
	// The slash at the end of the first folder and the blank before the second are stripped. What
	// is stored is the cleaned list, so the getter's text differs from the one given.
	EXPECT_TRUE (c.set_audio_search_path ("/media/a/: /media/b"));
	EXPECT_EQ ("/media/a:/media/b", c.get_audio_search_path ());
	EXPECT_FALSE (c.set_audio_search_path ("/media/a/: /media/b"));        /* same text */
	// The repeated folder is dropped, which leaves the list that is stored already. The comparison
	// is therefore made on the cleaned result, and the three calls together announce the key once.
	EXPECT_FALSE (c.set_audio_search_path ("/media/a:/media/b:/media/a")); /* same result */
	EXPECT_EQ ((std::vector<std::string> { "audio-search-path" }), a.keys);
	EXPECT_TRUE (c.set_midi_search_path ("/m"));
	EXPECT_EQ ("midi-search-path", a.keys.back ());
}

// Gives each test an empty folder for the files it saves or damages.
class ConfigFiles : public testing::Test
{
protected:
	void SetUp () override
	{
		char tmpl[] = "/tmp/sorrel-config-XXXXXX";
		ASSERT_NE (nullptr, mkdtemp (tmpl));
		dir = tmpl;
	}
	void TearDown () override
	{
		std::string cmd = "rm -rf '" + dir + "'";
		ASSERT_EQ (0, system (cmd.c_str ()));
	}
	std::string text_of (std::string const& path)
	{
		std::ifstream f (path);
		std::stringstream s;
		s << f.rdbuf ();
		return s.str ();
	}
	std::string dir;
};

TEST_F (ConfigFiles, SaveAndLoadRoundTripEveryOption)
{
	// Every option is moved off its default before saving. If loading skipped one, the second
	// configuration would still hold the default and the comparison of variables would fail.
	SORREL::RCConfiguration a;
#define CONFIG_VARIABLE(Type, var, name, value) a.set_##var (other_than (a.get_##var ()));
#define CONFIG_VARIABLE_SPECIAL(Type, var, name, value, mutator) CONFIG_VARIABLE (Type, var, name, value)
#include "sorrel/rc_configuration_vars.h"
#undef CONFIG_VARIABLE
#undef CONFIG_VARIABLE_SPECIAL
	// Two flags joined make a value that is no single one of the enum's names, so the text form
	// has to carry combinations.
	a.set_output_auto_connect (SORREL::AutoConnectOption (SORREL::AutoConnectPhysical | SORREL::AutoConnectMaster));
	// The true asks for the node to be made when it is missing. Such nodes belong to the GUI, not
	// to the options, and must come through the file as well.
	a.extra_xml ("UI", true)->set_property ("show-status-bar", true);
	std::string const path = dir + "/config";
	ASSERT_EQ (0, a.save_state (path));

	SORREL::RCConfiguration b;
	Announcements an (b);
	ASSERT_EQ (0, b.load_state (path));
	// get_variables hands over a new node that the caller has to free, hence the owning pointers.
	std::unique_ptr<XMLNode> va (&a.get_variables ());
	std::unique_ptr<XMLNode> vb (&b.get_variables ());
	EXPECT_TRUE (*va == *vb);
	EXPECT_EQ (a.get_output_auto_connect (), b.get_output_auto_connect ());
	ASSERT_NE (nullptr, b.extra_xml ("UI"));
	EXPECT_EQ (keys_of (b).size (), an.keys.size ()); /* loading announces each option once */

	// Values that a careless text form would lose: a name with a blank in it, a drop-frame
	// timecode format and a negative number.
	SORREL::SessionConfiguration s;
	s.set_take_name ("Vocal take");
	s.set_timecode_format (Timecode::timecode_2997drop);
	s.set_minitimeline_span (-5);
	ASSERT_EQ (0, s.save_state (dir + "/session.rc"));
	SORREL::SessionConfiguration t;
	ASSERT_EQ (0, t.load_state (dir + "/session.rc"));
	EXPECT_EQ ("Vocal take", t.get_take_name ());
	EXPECT_EQ (Timecode::timecode_2997drop, t.get_timecode_format ());
	EXPECT_EQ (-5, t.get_minitimeline_span ());
}

TEST_F (ConfigFiles, DamagedOrMissingFilesKeepTheDefaults)
{
	SORREL::RCConfiguration c;
	EXPECT_EQ (0, c.load_state (dir + "/absent")); /* nothing saved yet */

	/* what can be read of a damaged file applies, and the file is kept
	 * aside before a save could replace it; one that is no configuration
	 * is left alone */
	struct Case {
		char const* text;
		bool clicking;
		bool kept;
		char const* why;
	} const cases[] = {
		{ "<Sorrel><Config><Option name=\"clicking\" value=\"1\"/>", true, true, "truncated" },
		{ "\x01\x02 binary", false, true, "not XML" },
		{ "<Other><Config><Option name=\"clicking\" value=\"1\"/></Config></Other>", false, false,
		  "wrong root" },
	};
	std::string const path = dir + "/config";
	for (auto const& k : cases) {
		{
			// The block closes the stream, so the whole text is in the file before it is loaded.
			std::ofstream f (path);
			f << k.text;
		}
		::unlink ((path + ".damaged").c_str ());
		// The copy of the case before was removed first; otherwise it would be taken for one made
		// by this case.
		SORREL::RCConfiguration d;
		EXPECT_EQ (-1, d.load_state (path)) << k.why;
		EXPECT_EQ (k.clicking, d.get_clicking ()) << k.why;
		EXPECT_EQ (k.text, text_of (path)) << k.why; /* the file is left alone */
		EXPECT_EQ (k.kept, Glib::file_test (path + ".damaged", Glib::FILE_TEST_EXISTS)) << k.why;
		if (k.kept) {
			EXPECT_EQ (k.text, text_of (path + ".damaged")) << k.why;
			// The message names the copy, so whoever shows it can tell the user where the old text
			// went.
			EXPECT_NE (std::string::npos, d.load_problem ().find (path + ".damaged")) << d.load_problem ();
		}
		/* read again (the next start): the same damage is kept once */
		SORREL::RCConfiguration again;
		// The copy made by the first load holds the same text, so a second one with a number after
		// its name would be needless.
		again.load_state (path);
		EXPECT_FALSE (Glib::file_test (path + ".damaged.1", Glib::FILE_TEST_EXISTS)) << k.why;
		/* a file whose text is not safe aside is not saved over */
		if (!k.kept) {
			// The refusal comes from the object that met the file when loading, and the text on
			// disk must be the same afterwards.
			EXPECT_EQ (-1, d.save_state (path)) << k.why;
			EXPECT_EQ (k.text, text_of (path)) << k.why;
			EXPECT_NE (std::string::npos, d.load_problem ().find ("not saved over")) << d.load_problem ();
		}
	}
	/* nor is a damaged one whose copy cannot be made: a name with room
	 * for the save's temporary suffix, but not for the copy's */
	{
		// The name is 7 bytes short of the limit. ".damaged" has 8 and so goes one over it, while
		// a suffix of up to 7 still fits. This makes the copy fail for its name and leaves the
		// save no such excuse.
		std::string const tight = dir + "/" + std::string (NAME_MAX - 7, 'c');
		{
			std::ofstream f (tight);
			f << cases[0].text;
		}
		SORREL::RCConfiguration d;
		EXPECT_EQ (-1, d.load_state (tight));
		// What could be read applies even though the copy failed; only saving over the file is
		// held back.
		EXPECT_TRUE (d.get_clicking ());
		EXPECT_NE (std::string::npos, d.load_problem ().find ("not saved over")) << d.load_problem ();
		EXPECT_EQ (-1, d.save_state (tight));
		EXPECT_EQ (cases[0].text, text_of (tight));
		/* another file is saved as ever */
		EXPECT_EQ (0, d.save_state (dir + "/other"));
		::unlink (tight.c_str ());
	}
	/* the next save replaces the damaged file with what was read */
	{
		// The loop ended with the wrong-root text in place and its copy removed, so the truncated
		// text is written again to start this part afresh.
		std::ofstream f (path);
		f << cases[0].text;
	}
	SORREL::RCConfiguration salvaged;
	// Loading has to come before the save: it reads what is left and puts the damaged text aside,
	// which is what allows the file to be replaced.
	salvaged.load_state (path);
	ASSERT_EQ (0, salvaged.save_state (path));
	SORREL::RCConfiguration reread;
	EXPECT_EQ (0, reread.load_state (path));
	EXPECT_TRUE (reread.get_clicking ());
	// The save replaced the file itself and left the copy alone, so the damaged text can still be
	// had.
	EXPECT_EQ (cases[0].text, text_of (path + ".damaged"));

	/* bad values are skipped one by one */
	{
		std::ofstream f (path);
		// The XML is sound, so loading returns 0. The good option stands after two bad values, a
		// mode with no such name and a word for a number, to show that a bad one does not end the
		// reading. Those two keep their defaults, and the unknown name is passed over.
		f << "<Sorrel><Config>"
		     "<Option name=\"edit-mode\" value=\"Sideways\"/>"
		     "<Option name=\"max-recent-sessions\" value=\"many\"/>"
		     "<Option name=\"clicking\" value=\"1\"/>"
		     "<Option name=\"no-such-option\" value=\"1\"/>"
		     "</Config></Sorrel>";
	}
	SORREL::RCConfiguration e;
	EXPECT_EQ (0, e.load_state (path));
	EXPECT_TRUE (e.get_clicking ());
	EXPECT_EQ (SORREL::Slide, e.get_edit_mode ());
	EXPECT_EQ (10u, e.get_max_recent_sessions ());
}

TEST (RCConfiguration, ProgramWideInstanceExists)
{
	// Config is not made by this test: it has to exist by the time the test runs, with the same
	// default of 10 that the test above finds in an object of its own.
	ASSERT_NE (nullptr, SORREL::Config);
	EXPECT_EQ (10u, SORREL::Config->get_max_recent_sessions ());
}

} // namespace
