/* The plug-in scan over the system's plug-ins, the project's own and two
 * broken LADSPA libraries, in a configuration folder of the test's own. */
#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "sorrel/ladspa_plugin.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route.h"

using namespace SORREL;

namespace {

bool
has (PluginInfoList const& l, std::string const& name, std::string const& creator_part = std::string ())
{
	return std::any_of (l.begin (), l.end (), [&] (std::shared_ptr<PluginInfo> const& p) {
		return p->name == name && p->creator.find (creator_part) != std::string::npos;
	});
}

struct ScanRecorder {
	std::vector<std::string> blacklisted;
	bool closed = false;
	int timeouts = 0;
	Kiln::ScopedConnectionList c;
	explicit ScanRecorder (PluginManager& m)
	{
		m.PluginScanMessage.connect_same_thread (c, [this] (std::string t, std::string what, bool) {
			if (t == "Blacklisted") {
				blacklisted.push_back (what);
			}
			closed = closed || t == "closeme";
		});
		m.PluginScanTimeout.connect_same_thread (c, [this] (int t) { timeouts += t > 0; });
	}
};

class PluginScan : public ::testing::Test
{
protected:
	void SetUp () override
	{
		/* under the address sanitizer a crashing library would end the
		 * scanner with the sanitizer's report and exit code, not with the
		 * signal a crash gives: the scanner inherits this */
		char const* a = getenv ("ASAN_OPTIONS");
		std::string asan = a ? a : "";
		if (asan.find ("handle_segv=0") == std::string::npos) {
			asan += (asan.empty () ? "" : ":") +
				std::string ("handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_abort=0");
			setenv ("ASAN_OPTIONS", asan.c_str (), 1);
		}
		g_unlink (PluginManager::cache_file ().c_str ());
		g_unlink (PluginManager::blacklist_file ().c_str ());
		manager ().load_user_files ();
		manager ().set_scan_timeout (20);
	}
	static PluginManager& manager () { return PluginManager::instance (); }
};

} // namespace

TEST_F (PluginScan, FindsTheSystemsAndOurOwnAndBlacklistsTheBrokenLibraries)
{
	std::string const fork_pid =
		Glib::build_filename (g_get_tmp_dir (), "mz-broken-fork-" + std::to_string (getpid ()));
	setenv ("MZ_BROKEN_FORK_PID", fork_pid.c_str (), 1);
	ScanRecorder rec (manager ());
	manager ().refresh (false);
	EXPECT_TRUE (rec.closed) << "the scan finishes";
	unsetenv ("MZ_BROKEN_FORK_PID");
	/* a library that starts a child: the child ends with its scan, and the
	 * library, which has no plug-in, is not held against */
	std::string pid_text;
	ASSERT_TRUE (Glib::file_test (fork_pid, Glib::FILE_TEST_EXISTS)) << "the forking library was scanned";
	pid_text = Glib::file_get_contents (fork_pid);
	g_unlink (fork_pid.c_str ());
	int const child = atoi (pid_text.c_str ());
	ASSERT_GT (child, 0);
	auto gone = [child] () {
		std::ifstream stat ("/proc/" + std::to_string (child) + "/stat");
		std::string pid, comm, state;
		return !(stat >> pid >> comm >> state) || state == "Z";
	};
	for (int i = 0; i < 30000 && !gone (); ++i) {
		std::this_thread::sleep_for (std::chrono::milliseconds (1));
	}
	EXPECT_TRUE (gone ()) << "the library's child runs on after the scan";
	EXPECT_EQ (0u, manager ().blacklist ().count (std::string (BROKEN_DIR) + "/broken_fork.so"))
		<< manager ().blacklist ().at (std::string (BROKEN_DIR) + "/broken_fork.so");

	PluginInfoList const& ladspa = manager ().ladspa_plugin_info ();
	PluginInfoList const& lv2 = manager ().lv2_plugin_info ();
	/* the Debian peers the benchmarks install, each format */
	EXPECT_TRUE (has (ladspa, "TAP Equalizer", "Tom Szilagyi")) << ladspa.size ();
	EXPECT_TRUE (has (ladspa, "Fast Lookahead limiter", "Steve Harris"));
	EXPECT_TRUE (has (lv2, "Calf Reverb", "Calf"));
	EXPECT_TRUE (std::any_of (lv2.begin (), lv2.end (), [] (std::shared_ptr<PluginInfo> const& p) {
		return p->unique_id.find ("http://drobilla.net/plugins/fomp/") == 0;
	}));
	/* the project's own: the channel strip (LADSPA) and the reverb (LV2) */
	EXPECT_TRUE (std::any_of (ladspa.begin (), ladspa.end (), [] (std::shared_ptr<PluginInfo> const& p) {
		return p->creator == "Tidewave Audio";
	}));
	EXPECT_TRUE (has (lv2, "VK Ambia Plus Stereo"));

	/* the crashing, the hanging and the forging library, each
	 * blacklisted with its reason, and told as skipped by this scan: a
	 * list the library itself prints is no plug-in */
	std::map<std::string, std::string> const bl = manager ().blacklist ();
	std::string const crash = std::string (BROKEN_DIR) + "/broken_crash.so";
	std::string const hang = std::string (BROKEN_DIR) + "/broken_hang.so";
	std::string const forge = std::string (BROKEN_DIR) + "/broken_forge.so";
	ASSERT_EQ (1u, bl.count (crash));
	ASSERT_EQ (1u, bl.count (hang));
	ASSERT_EQ (1u, bl.count (forge));
	EXPECT_NE (std::string::npos, bl.at (crash).find ("crashed")) << bl.at (crash);
	EXPECT_NE (std::string::npos, bl.at (hang).find ("timed out")) << bl.at (hang);
	EXPECT_NE (std::string::npos, bl.at (forge).find ("ended early")) << bl.at (forge);
	EXPECT_EQ (3u, rec.blacklisted.size ());
	EXPECT_EQ (3u, manager ().skipped_in_last_scan ().size ());
	EXPECT_GT (rec.timeouts, 0) << "the time left was reported while waiting";
	for (auto const& p : ladspa) {
		EXPECT_NE (crash, p->path);
		EXPECT_NE (hang, p->path);
		EXPECT_NE (forge, p->path);
		EXPECT_NE ("4242", p->unique_id);
	}
}

/* Without a limit of its own, the scan gives a LADSPA library the
 * configured time but never more than 5 s; 0 (no limit) is the user's to
 * choose. */
TEST_F (PluginScan, ALibraryHasAShortTimeLimitByDefault)
{
	manager ().set_scan_timeout (-1);
	int const configured = Config->get_vst_scan_timeout ();
	for (int const c : { 1200, 30, 0 }) {
		Config->set_vst_scan_timeout (c);
		EXPECT_EQ (c, manager ().scan_timeout ()) << c;
		EXPECT_EQ (c == 1200 ? 50 : c, manager ().ladspa_scan_timeout ()) << c;
	}
	Config->set_vst_scan_timeout (configured);
}

/* A plug-in the cache names that the library no longer has as recorded
 * (another id for the label) is refused for itself alone. */
TEST_F (PluginScan, APluginThatIsNotWhatTheCacheSaidIsRefused)
{
	manager ().refresh (true);
	auto const i = std::find_if (manager ().ladspa_plugin_info ().begin (), manager ().ladspa_plugin_info ().end (),
				     [&] (std::shared_ptr<PluginInfo> const& p) { return p->name == "TAP Equalizer"; });
	ASSERT_NE (manager ().ladspa_plugin_info ().end (), i);
	PluginInfo other = **i;
	other.unique_id = "4242";
	EXPECT_THROW (PluginInsert::factory_for (other, 48000.0) (), LadspaPlugin::Failed);
	EXPECT_TRUE (PluginInsert::factory_for (**i, 48000.0) ()) << "the plug-in as it is still loads";
}

/* The kinds the plug-in manager filters by; of the scanned plug-ins only
 * the channel strip's own stages are kept out of its lists. */
TEST_F (PluginScan, KindsAndTheExclusionOfTheStripsOwnStages)
{
	struct Row {
		bool instrument;
		uint32_t audio_out, midi_out;
		char const* category;
		bool effect, utility, analyzer;
		char const* why;
	} const rows[] = {
		{ false, 2, 0, "Reverb", true, false, false, "audio out" },
		{ false, 0, 1, "", true, false, false, "a MIDI effect" },
		{ true, 2, 0, "Instrument", false, false, false, "an instrument is no effect" },
		{ false, 0, 0, "Analyser", false, false, true, "gives nothing out" },
		{ false, 2, 0, "utility", true, true, false, "ASCII case aside" },
	};
	for (Row const& r : rows) {
		SCOPED_TRACE (r.why);
		PluginInfo p;
		p.type = PluginInfo::LV2;
		p.instrument = r.instrument;
		p.n_audio_outputs = r.audio_out;
		p.n_midi_outputs = r.midi_out;
		p.category = r.category;
		EXPECT_EQ (r.effect, p.is_effect ());
		EXPECT_EQ (r.utility, p.is_utility ());
		EXPECT_EQ (r.analyzer, p.is_analyzer ());
		EXPECT_FALSE (p.is_excluded ());
	}

	manager ().refresh (false);
	size_t strip = 0;
	for (auto const& p : manager ().ladspa_plugin_info ()) {
		bool const own = Glib::path_get_basename (p->path) == Route::strip_library ();
		strip += own;
		EXPECT_EQ (own, p->is_excluded ()) << p->name << " " << p->path;
	}
	EXPECT_GT (strip, 3u) << "the strip's stages were scanned";
	for (auto const& p : manager ().lv2_plugin_info ()) {
		EXPECT_FALSE (p->is_excluded ()) << p->name;
	}
}

TEST_F (PluginScan, CacheAndBlacklistAreKeptAndUsed)
{
	manager ().refresh (false);
	size_t const n = manager ().ladspa_plugin_info ().size ();
	ASSERT_GT (n, 0u);
	ASSERT_TRUE (Glib::file_test (PluginManager::cache_file (), Glib::FILE_TEST_EXISTS));
	ASSERT_TRUE (Glib::file_test (PluginManager::blacklist_file (), Glib::FILE_TEST_EXISTS));

	/* read back from the files: the broken ones are not tried again, the
	 * others come from the cache with all they said */
	manager ().load_user_files ();
	EXPECT_EQ (3u, manager ().blacklist ().size ());
	ScanRecorder rec (manager ());
	manager ().set_scan_timeout (0);
	manager ().refresh (true);
	EXPECT_TRUE (rec.blacklisted.empty ());
	EXPECT_EQ (0, rec.timeouts) << "nothing was run, so nothing hung";
	EXPECT_EQ (n, manager ().ladspa_plugin_info ().size ());
	EXPECT_TRUE (has (manager ().ladspa_plugin_info (), "TAP Equalizer", "Tom Szilagyi"));
	auto const p = std::find_if (manager ().ladspa_plugin_info ().begin (), manager ().ladspa_plugin_info ().end (),
				     [] (std::shared_ptr<PluginInfo> const& i) { return i->name == "TAP Equalizer"; });
	EXPECT_FALSE ((*p)->label.empty ());
	EXPECT_GT ((*p)->n_audio_outputs, 0u);
}

TEST_F (PluginScan, DamagedCacheIsScannedAgain)
{
	{
		std::ofstream f (PluginManager::cache_file ());
		f << "<PluginCache><Library path=";
	}
	manager ().load_user_files ();
	manager ().refresh (true);
	EXPECT_TRUE (has (manager ().ladspa_plugin_info (), "TAP Equalizer", "Tom Szilagyi"));
}

TEST_F (PluginScan, CancelStopsTheScan)
{
	Kiln::ScopedConnectionList c;
	manager ().PluginScanMessage.connect_same_thread (c, [] (std::string t, std::string, bool) {
		if (t == "LADSPA") {
			manager ().cancel_plugin_scan ();
		}
	});
	manager ().refresh (false);
	EXPECT_TRUE (manager ().cancelled ());
	EXPECT_TRUE (manager ().ladspa_plugin_info ().empty ());
	EXPECT_TRUE (manager ().blacklist ().empty ()) << "a cancelled library is not blamed";
}

TEST_F (PluginScan, AnUntimedHangCanBeCancelled)
{
	manager ().set_scan_timeout (0);
	Kiln::ScopedConnectionList c;
	std::string at;
	int beats = 0;
	manager ().PluginScanMessage.connect_same_thread (c, [&] (std::string t, std::string lib, bool) {
		if (t == "LADSPA") {
			at = lib;
		}
	});
	/* what the scan dialog's Cancel does while the library hangs */
	manager ().PluginScanTimeout.connect_same_thread (c, [&] (int) {
		if (at.find ("broken_hang") != std::string::npos && ++beats == 3) {
			manager ().cancel_plugin_scan ();
		}
	});
	manager ().refresh (false);
	EXPECT_GE (beats, 3) << "the scan went on beating while it waited";
	EXPECT_TRUE (manager ().cancelled ());
	EXPECT_EQ (0u, manager ().blacklist ().count (std::string (BROKEN_DIR) + "/broken_hang.so"));
}

TEST_F (PluginScan, AScannedLadspaPluginCanBeMade)
{
	manager ().refresh (true);
	for (char const* name : { "TAP Equalizer", "Fast Lookahead limiter" }) {
		auto const i = std::find_if (manager ().ladspa_plugin_info ().begin (),
					     manager ().ladspa_plugin_info ().end (),
					     [&] (std::shared_ptr<PluginInfo> const& p) { return p->name == name; });
		ASSERT_NE (manager ().ladspa_plugin_info ().end (), i) << name;
		boost::shared_ptr<Plugin> p = PluginInsert::factory_for (**i, 48000.0) ();
		ASSERT_TRUE (p);
		EXPECT_EQ (name, p->name ());
		EXPECT_EQ ((*i)->unique_id, std::to_string (p->unique_id ()));
		EXPECT_EQ ((*i)->n_audio_outputs, p->n_audio_outputs ());
	}
}
