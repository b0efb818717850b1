/* What the start-up and the session chooser rely on: the recent-sessions
 * list, the templates, the state files of a folder and plug-in discovery. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <kiln/file_utils.h>
#include <kiln/xml++.h>

#include "sorrel/filename_extensions.h"
#include "sorrel/ladspa_plugin.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/recent_sessions.h"
#include "sorrel/session_state.h"
#include "sorrel/session_utils.h"
#include "sorrel/sorrel.h"
#include "sorrel/template_utils.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

// Every test gets its own object of this fixture, so a recent list, template or user file written
// by one is not found by the next. The plug-in manager is different: it is reached through
// instance () and not owned here, so the plug-in tests refresh it themselves after setting their
// paths.
class StartupSupport : public ::testing::Test
{
protected:
	void SetUp () override
	{
		// The last argument, 1, replaces a value inherited from the environment; with 0 a
		// developer's own settings would win and the tests would work on real user files.
		setenv ("XDG_CONFIG_HOME", cfg.path ().c_str (), 1);
		setenv ("SORREL_DATA_PATH", data.path ().c_str (), 1);
	}
	// Runs before the members are destroyed, so the variable goes while its folder still exists.
	void TearDown () override { unsetenv ("SORREL_DATA_PATH"); }

	// The folder and the file in it have to share one name: "Band" becomes Band/Band plus
	// template_suffix. Missing parents are created too. desc goes into the XML unescaped, so keep
	// "&" and "<" out of it.
	static void make_template (std::string const& parent, std::string const& name, std::string const& desc)
	{
		std::string const dir = Glib::build_filename (parent, name);
		g_mkdir_with_parents (dir.c_str (), 0755);
		write_file (Glib::build_filename (dir, name + template_suffix),
			    "<Session version=\"7000\" modified-with=\"MartenZeta 6.0\"><description>" + desc +
				    "</description></Session>\n");
	}

	TempDir cfg;
	TempDir data;
};

} // namespace

TEST_F (StartupSupport, RecentSessionsNewestFirstOncePerFolderAndKeptAcrossReads)
{
	RecentSessions rs;
	EXPECT_EQ (read_recent_sessions (rs), 0) << "no file yet is an empty list";
	EXPECT_TRUE (rs.empty ());

	EXPECT_EQ (store_recent_sessions ("A", "/s/A"), 0);
	// Both characters are markup in XML; the name has to come back from the file exactly as it was
	// given.
	EXPECT_EQ (store_recent_sessions ("B & <b>", "/s/B"), 0);
	EXPECT_EQ (store_recent_sessions ("A", "/s/A/"), 0) << "the same folder, written with a slash";
	ASSERT_EQ (read_recent_sessions (rs), 0);
	// Three stores but two folders: the last one moves A from second place to the front instead of
	// adding an entry, and the path is kept without its slash.
	ASSERT_EQ (rs.size (), 2u);
	EXPECT_EQ (rs[0], std::make_pair (std::string ("A"), std::string ("/s/A")));
	EXPECT_EQ (rs[1], std::make_pair (std::string ("B & <b>"), std::string ("/s/B")));

	EXPECT_EQ (remove_recent_sessions ("/s/A"), 0);
	ASSERT_EQ (read_recent_sessions (rs), 0);
	// rs still held two entries before this read, so a read replaces the contents of the vector
	// and does not append to them.
	ASSERT_EQ (rs.size (), 1u);
	EXPECT_EQ (rs[0].second, "/s/B");
	EXPECT_FALSE (Glib::file_test (recent_sessions_path () + ".XXXXXX", Glib::FILE_TEST_EXISTS));
}

TEST_F (StartupSupport, DamagedRecentSessionsFileIsToldAndKeptAsideBeforeAWrite)
{
	std::string const path = recent_sessions_path ();
	// The text stops inside a tag, so it can't be parsed at all; that is a different case from a
	// missing file, which reads as an empty list and returns 0.
	write_file (path, "<RecentSessions><Session name=\"A\" path=\"/s/A\"");
	Messages m;
	RecentSessions rs;
	EXPECT_EQ (read_recent_sessions (rs), -1);
	EXPECT_TRUE (rs.empty ());
	// Counted before the store below, which gives messages of its own.
	EXPECT_EQ (m.count ("damaged"), 1) << m.text;
	EXPECT_EQ (read_file (path), "<RecentSessions><Session name=\"A\" path=\"/s/A\"") << "reading changes nothing";

	EXPECT_EQ (store_recent_sessions ("C", "/s/C"), 0);
	EXPECT_EQ (read_file (path + ".damaged"), "<RecentSessions><Session name=\"A\" path=\"/s/A\"");
	EXPECT_EQ (m.count ("kept as"), 1) << m.text;
	ASSERT_EQ (read_recent_sessions (rs), 0);
	// The new list starts from nothing: A is not rescued from the damaged text, which lives on
	// only in the file kept aside.
	ASSERT_EQ (rs.size (), 1u);
	EXPECT_EQ (rs[0].first, "C");
}

TEST_F (StartupSupport, TemplatesFromTheUserFolderThenBuiltInOnesItDoesNotHide)
{
	make_template (user_template_directory (), "Band", "mine");
	make_template (user_template_directory (), "Podcast", "my podcast");
	make_template (Glib::build_filename (data.path (), "templates"), "Podcast", "factory podcast");
	make_template (Glib::build_filename (data.path (), "templates"), "Choir", "factory choir");
	// A folder without a template file is left out of the result and told of once, instead of
	// failing the search.
	std::string const empty = Glib::build_filename (user_template_directory (), "Empty");
	g_mkdir_with_parents (empty.c_str (), 0755);

	Messages m;
	std::vector<TemplateInfo> t;
	find_session_templates (t, true);
	// Four templates were made and one is hidden, which leaves three. Choir comes last although it
	// sorts before Podcast: the user's folder is listed completely before the built-in one.
	ASSERT_EQ (t.size (), 3u);
	EXPECT_EQ (t[0].name, "Band");
	EXPECT_EQ (t[1].name, "Podcast");
	EXPECT_EQ (t[1].description, "my podcast") << "the user's template hides the built-in one";
	EXPECT_EQ (t[2].name, "Choir");
	// The path is that of the template's folder, not of the file inside it.
	EXPECT_EQ (t[2].path, Glib::build_filename (data.path (), "templates", "Choir"));
	EXPECT_EQ (t[0].modified_with, "MartenZeta 6.0");
	EXPECT_EQ (m.count ("holds no template file"), 1) << m.text;
}

TEST_F (StartupSupport, StateFilesOfAFolderAndTheLastSavedSnapshot)
{
	TempDir s;
	// "b" is written first, so finding "a" in front shows that the result is sorted and not in
	// order of creation.
	write_file (s.file ("b" + std::string (statefile_suffix)), "x");
	write_file (s.file ("a" + std::string (statefile_suffix)), "x");
	// A backup contains the state file suffix but does not end in it, and must not be listed as a
	// state.
	write_file (s.file ("a" + std::string (statefile_suffix) + backup_suffix), "x");
	std::vector<std::string> files;
	get_state_files_in_directory (s.path (), files);
	ASSERT_EQ (files.size (), 2u);
	EXPECT_EQ (files[0], s.file ("a.sorrel"));
	EXPECT_EQ (get_file_names_no_extension (files), (std::vector<std::string> { "a", "b" }));

	/* "b" saved last */
	std::string const b = s.file ("b.sorrel");
	// Both files were written moments ago and their times could be equal. Ten seconds ahead makes
	// "b" clearly the newer one; the second element of ts is the modification time.
	time_t const now = time (nullptr);
	struct timespec ts[2] = { { now + 10, 0 }, { now + 10, 0 } };
	ASSERT_EQ (utimensat (AT_FDCWD, b.c_str (), ts, 0), 0);
	EXPECT_EQ (SessionState::get_snapshot_from_instant (s.path ()), "b");
	EXPECT_EQ (SessionState::get_snapshot_from_instant (s.file ("nothing")), "");
}

TEST_F (StartupSupport, NamesForPathsAndComparisons)
{
	EXPECT_EQ (legalize_for_path ("a/b\\c d"), "a_b_c d");
	// The tilde stands for the home folder only at the start of a path; elsewhere, as in the next
	// check, it is an ordinary character.
	EXPECT_EQ (poor_mans_glob ("~/x"), Glib::get_home_dir () + "/x");
	EXPECT_EQ (poor_mans_glob ("/a/~"), "/a/~");
	// The results are compared with exactly -1, 0 and 1, so returning some other negative or
	// positive number would fail here.
	EXPECT_EQ (cmp_nocase ("apple", "Banana"), -1);
	// Needs case folding that knows letters outside ASCII; folding single bytes would find these
	// two different.
	EXPECT_EQ (cmp_nocase ("ÄRGER", "ärger"), 0);
	EXPECT_EQ (cmp_nocase ("b", "A"), 1);

	std::string f, n;
	// The sign carries the meaning: positive for a name that is no archive, negative for an
	// archive name that could not be unpacked.
	EXPECT_EQ (inflate_session ("/x/Song", "/p", f, n), 1) << "not an archive";
	EXPECT_LT (inflate_session (std::string ("/x/Song") + session_archive_suffix, "/p", f, n), 0);
}

namespace {
/* sets a variable for the life of the object, then puts it back */
class ScopedEnv
{
public:
	ScopedEnv (const char* name, std::string const& value)
		: _name (name)
	{
		// The old value is copied before setenv, because the pointer from getenv may no longer be
		// valid once the variable is changed.
		const char* old = getenv (name);
		_had = old != nullptr;
		_old = old ? old : "";
		setenv (name, value.c_str (), 1);
	}
	~ScopedEnv ()
	{
		// A variable that was unset is removed again, not left behind as an empty string, which
		// programs may treat differently.
		if (_had) {
			setenv (_name, _old.c_str (), 1);
		} else {
			unsetenv (_name);
		}
	}

private:
	// Only the pointer is kept, so the name has to outlive the object; a string literal does.
	const char* _name;
	bool _had;
	std::string _old;
};

/* An LV2 bundle of one plug-in, "Probe Two": MIDI in and out, an audio output */
void
write_probe_bundle (std::string const& bundle)
{
	// Makes one level only: the folder that holds the bundle must exist already.
	g_mkdir (bundle.c_str (), 0755);
	// The manifest announces the plug-in and points to probe.ttl for its name and ports. It also
	// declares the label of the delay class itself, so that the category does not depend on
	// finding the LV2 specification bundles. The binary it names is not written, since discovery
	// gets by with these descriptions.
	write_file (bundle + "/manifest.ttl",
		    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n@prefix rdfs: "
		    "<http://www.w3.org/2000/01/rdf-schema#> .\n"
		    "<urn:martenzeta:test:probe> a lv2:Plugin, lv2:DelayPlugin ; lv2:binary <probe.so> ; rdfs:seeAlso "
		    "<probe.ttl> .\n"
		    "lv2:DelayPlugin a rdfs:Class ; rdfs:subClassOf lv2:Plugin ; rdfs:label \"Delay Plugin\" .\n");
	/* MIDI in and out through event ports, one audio output */
	write_file (bundle + "/probe.ttl",
		    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
		    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
		    "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
		    "@prefix midi: <http://lv2plug.in/ns/ext/midi#> .\n"
		    "<urn:martenzeta:test:probe> doap:name \"Probe Two\" ; lv2:port\n"
		    " [ a lv2:InputPort, atom:AtomPort ; atom:supports midi:MidiEvent ; lv2:index 0 ; lv2:symbol "
		    "\"in\" ; lv2:name \"In\" ] ,\n"
		    " [ a lv2:OutputPort, lv2:AudioPort ; lv2:index 1 ; lv2:symbol \"out\" ; lv2:name \"Out\" ] ,\n"
		    " [ a lv2:OutputPort, atom:AtomPort ; atom:supports midi:MidiEvent ; lv2:index 2 ; lv2:symbol "
		    "\"thru\" ; lv2:name \"Thru\" ] .\n");
}
} // namespace

TEST_F (StartupSupport, PluginDiscoveryFindsEachFormatOnItsPath)
{
	TempDir ladspa;
	ASSERT_TRUE (Kiln::copy_file (PORT_PROBE_PLUGIN, ladspa.file ("port_probe.so")));
	write_file (ladspa.file ("broken.so"), "not a library");
	// Declared after its folder and therefore destroyed before it, so the variable is put back
	// before the folder goes. The other pairs below keep the same order.
	ScopedEnv le ("LADSPA_PATH", ladspa.path ());

	TempDir lv2;
	write_probe_bundle (lv2.file ("probe.lv2"));
	ScopedEnv lve ("LV2_PATH", lv2.path ());

	TempDir vamp; // an empty path finds nothing
	ScopedEnv ve ("VAMP_PATH", vamp.path ());

	Messages m;
	PluginManager& pm = PluginManager::instance ();
	pm.refresh (true);
	// An ASSERT, since the next lines index the list and must not run on an empty one.
	ASSERT_GE (pm.ladspa_plugin_info ().size (), 1u);
	EXPECT_EQ (pm.ladspa_plugin_info ()[0]->path, ladspa.file ("port_probe.so"));
	EXPECT_EQ (pm.ladspa_plugin_info ()[0]->type, PluginInfo::LADSPA);
	// A file that can't be loaded costs one message and does not stop the scan from listing its
	// neighbour.
	EXPECT_EQ (m.count ("broken.so"), 1) << m.text;
	ASSERT_EQ (pm.lv2_plugin_info ().size (), 1u);
	EXPECT_EQ (pm.lv2_plugin_info ()[0]->unique_id, "urn:martenzeta:test:probe");
	EXPECT_EQ (pm.lv2_plugin_info ()[0]->name, "Probe Two");
	// The bundle has three ports: 0 takes MIDI, 1 gives audio, 2 gives MIDI. That makes one MIDI
	// input, one MIDI output, no audio input and one audio output.
	EXPECT_EQ (1u, pm.lv2_plugin_info ()[0]->n_midi_inputs);
	EXPECT_EQ (1u, pm.lv2_plugin_info ()[0]->n_midi_outputs);
	EXPECT_EQ (0u, pm.lv2_plugin_info ()[0]->n_audio_inputs);
	EXPECT_EQ (1u, pm.lv2_plugin_info ()[0]->n_audio_outputs);
	/* the kind from its class, not the word every class name ends in */
	EXPECT_EQ ("Delay", pm.lv2_plugin_info ()[0]->category);
	EXPECT_EQ (std::vector<std::string> { "delay" }, pm.get_tags (pm.lv2_plugin_info ()[0]));
	EXPECT_TRUE (pm.vamp_plugin_info ().empty ());

	std::string const examples = "/usr/lib/x86_64-linux-gnu/vamp";
	// These plug-ins are optional on the machine; without them this part is passed over.
	if (Glib::file_test (examples + "/vamp-example-plugins.so", Glib::FILE_TEST_EXISTS)) {
		// Nested inside the earlier setting of the same variable: at the end of the block the path
		// goes back to the empty folder, not to the value from outside the test.
		ScopedEnv ex ("VAMP_PATH", examples);
		pm.refresh ();
		bool found = false;
		for (auto const& p : pm.vamp_plugin_info ()) {
			found = found || p->unique_id == "zerocrossing";
		}
		EXPECT_TRUE (found);
	}
}

TEST_F (StartupSupport, AnLv2ListPutOffIsReadWhenFirstAskedFor)
{
	TempDir lv2;
	ScopedEnv lve ("LV2_PATH", lv2.path ());
	PluginManager& pm = PluginManager::instance ();
	std::vector<std::string> steps;
	// Declared after steps, so it is destroyed first, before the vector the handler writes to.
	Kiln::ScopedConnectionList c;
	pm.PluginScanMessage.connect_same_thread (
		c, [&] (std::string t, std::string what, bool) { steps.push_back (t + " " + what); });
	// The second argument puts off the LV2 list. The folder is still empty here, so a plug-in
	// found later can't come from this call.
	pm.refresh (true, true);
	EXPECT_EQ (std::count (steps.begin (), steps.end (), "Scanning LV2 plugins"), 0);
	/* a bundle that came after the refresh is in the list: it was read
	 * when asked for, once */
	write_probe_bundle (lv2.file ("probe.lv2"));
	ASSERT_EQ (pm.lv2_plugin_info ().size (), 1u);
	EXPECT_EQ (pm.lv2_plugin_info ()[0]->name, "Probe Two");
	EXPECT_EQ (std::vector<std::string> { "delay" }, pm.get_tags (pm.lv2_plugin_info ()[0]));
	Kiln::remove_directory (lv2.file ("probe.lv2"));
	// The bundle is gone from the disk but still listed: asking again does not read the folder a
	// second time.
	EXPECT_EQ (pm.lv2_plugin_info ().size (), 1u);
	/* a refresh that reads every format reads it at once */
	pm.refresh (true);
	// The count covers the whole test, the read on demand included, so just one of the two reads
	// announced itself this way.
	EXPECT_EQ (std::count (steps.begin (), steps.end (), "Scanning LV2 plugins"), 1);
	write_probe_bundle (lv2.file ("probe.lv2"));
	// The reverse of the first half: the last refresh has already read the empty folder, so a
	// bundle added afterwards stays unseen until another refresh.
	EXPECT_TRUE (pm.lv2_plugin_info ().empty ());
}

TEST_F (StartupSupport, TheUsersPluginMarksTagsPresetsAndOrderSurviveARead)
{
	TempDir ladspa;
	ASSERT_TRUE (Kiln::copy_file (PORT_PROBE_PLUGIN, ladspa.file ("port_probe.so")));
	ScopedEnv le ("LADSPA_PATH", ladspa.path ());
	PluginManager& pm = PluginManager::instance ();
	pm.load_user_files ();
	pm.refresh ();
	ASSERT_EQ (1u, pm.ladspa_plugin_info ().size ());
	// Holding a shared pointer keeps the description alive whatever happens to the manager's list.
	std::shared_ptr<PluginInfo> const probe = pm.ladspa_plugin_info ().front ();

	std::vector<PluginManager::PluginStatusType> told;
	Kiln::ScopedConnection c;
	pm.PluginStatusChanged.connect_same_thread (
		c, [&] (PluginInfo::Type, std::string, PluginManager::PluginStatusType s) { told.push_back (s); });
	pm.set_status (probe->type, probe->unique_id, PluginManager::Favorite);
	// A status can be set for a plug-in that no scan found; it is told like the others and appears
	// in the list of changes checked further down.
	pm.set_status (PluginInfo::LV2, "urn:martenzeta:test:gone", PluginManager::Hidden);
	pm.save_statuses ();
	std::vector<std::string> tag_texts;
	Kiln::ScopedConnection tc;
	pm.PluginTagChanged.connect_same_thread (tc, [&] (PluginInfo::Type t, std::string id, std::string tags) {
		EXPECT_EQ (probe->type, t);
		EXPECT_EQ (probe->unique_id, id);
		tag_texts.push_back (tags);
	});
	// Commas and spaces both separate, capitals are lowered and repeats dropped: "Drive", "warm"
	// and "drive" become "drive warm".
	pm.set_tags (probe->type, probe->unique_id, "Drive,  warm drive");
	EXPECT_EQ ("drive warm", pm.get_tags_as_string (probe));
	pm.reset_tags (probe);
	std::string const own = pm.get_tags_as_string (probe);
	EXPECT_NE ("drive warm", own) << "its own tags again";
	// Set once more because the reset took the tags away, and these are the ones the save has to
	// write.
	pm.set_tags (probe->type, probe->unique_id, "Drive,  warm drive");
	EXPECT_EQ ((std::vector<std::string> { "drive warm", own, "drive warm" }), tag_texts)
		<< "every change is told with the tags it leaves";
	pm.save_tags ();

	LadspaPlugin p (ladspa.file ("port_probe.so"), "port_probe", 48000);
	// Ties this instance to the scanned description; the presets saved through p are later looked
	// up through probe.
	p.set_info_key (probe->type, probe->unique_id);
	int const level = p.port_by_name ("level");
	ASSERT_GE (level, 0);
	p.set_control (level, 1.5f);
	p.save_preset ("Hot");
	p.set_control (level, 0.25f);
	p.save_preset ("Soft");
	p.set_control (level, 0.5f);
	// Hot was 1.5 and is now 0.5, while Soft stays at 0.25. Two presets are expected in the end,
	// not three.
	p.save_preset ("Hot"); // the same label: replaced

	XMLNode order ("PluginOrder");
	XMLNode* first = order.add_child ("PluginInfo");
	first->set_property ("sort", 0);
	first->set_property ("unique-id", probe->unique_id);
	first->set_property ("expanded", true);
	pm.save_plugin_order_file (order);

	/* all of it read back from the files alone */
	pm.set_status (probe->type, probe->unique_id, PluginManager::Normal);
	// Neither this nor the status above is saved. Memory now disagrees with the files, so the
	// values checked after the load can't be leftovers.
	pm.set_tags (probe->type, probe->unique_id, "");
	pm.load_user_files ();
	EXPECT_EQ (PluginManager::Favorite, pm.get_status (probe));
	EXPECT_EQ (std::vector<std::string> ({ "drive", "warm" }), pm.get_tags (probe));
	EXPECT_EQ (std::vector<std::string> ({ "drive", "warm" }), pm.get_all_tags (PluginManager::OnlyFavorites));
	std::vector<Plugin::PresetRecord> const presets = probe->get_presets (true);
	ASSERT_EQ (2u, presets.size ());
	EXPECT_EQ ("Hot", presets[0].label);
	EXPECT_EQ ("Soft", presets[1].label);
	EXPECT_TRUE (presets[0].valid && presets[0].user);
	ASSERT_TRUE (p.load_preset (presets[0]));
	EXPECT_FLOAT_EQ (0.5f, p.control (level));
	ASSERT_TRUE (p.load_preset (presets[1]));
	EXPECT_FLOAT_EQ (0.25f, p.control (level));
	EXPECT_FALSE (p.load_preset (Plugin::PresetRecord ())) << "no preset in an empty record";
	// Starts under another name, so that "PluginOrder" can only have come from the file.
	XMLNode back ("x");
	ASSERT_TRUE (pm.load_plugin_order_file (back));
	EXPECT_EQ ("PluginOrder", back.name ());
	ASSERT_EQ (1u, back.children ().size ());
	std::string id, expanded;
	EXPECT_TRUE (back.children ().front ()->get_property ("unique-id", id) && id == probe->unique_id);
	EXPECT_TRUE (back.children ().front ()->get_property ("expanded", expanded));
	// Compared with the text the first node holds for true, so the test does not fix how a boolean
	// is spelled.
	EXPECT_EQ (std::string (first->property ("expanded")->value ()), expanded);

	EXPECT_TRUE (p.remove_preset ("Soft"));
	EXPECT_FALSE (p.remove_preset ("Soft"));
	pm.load_user_files ();
	EXPECT_EQ (1u, probe->get_presets (true).size ());
	// Exactly the three set_status calls, in order. The loads in between brought Favorite back
	// without telling of it.
	EXPECT_EQ (std::vector<PluginManager::PluginStatusType> (
			   { PluginManager::Favorite, PluginManager::Hidden, PluginManager::Normal }),
		   told);

	/* a damaged file is told of and kept aside; the next save is a fresh one */
	write_file (PluginManager::statuses_file (), "<PluginStatuses><Plugin");
	Messages m;
	pm.load_user_files ();
	// The probe was a favorite until this load: when the file can't be read the statuses fall back
	// to Normal, and the earlier ones are not kept in memory.
	EXPECT_EQ (PluginManager::Normal, pm.get_status (probe));
	EXPECT_EQ (1, m.count ("plugin_statuses")) << m.text;
	EXPECT_TRUE (Glib::file_test (PluginManager::statuses_file () + ".damaged", Glib::FILE_TEST_EXISTS));
	EXPECT_EQ (1u, probe->get_presets (true).size ()) << "the other files are still read";
}
