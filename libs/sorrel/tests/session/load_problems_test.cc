/* Sessions that load with something wrong and must lose nothing: a
 * plug-in this system lacks, a folder that may not be written, and the
 * safety backup of unsaved changes. */
#include <sys/stat.h>

#include <algorithm>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <kiln/signals.h>
#include <kiln/xml++.h>

#include "sorrel/filename_extensions.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_record.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/unknown_processor.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

// The names come back sorted because directory order is unspecified, so two listings taken at
// different times can be compared with ==. The entries "." and ".." are not among them, and a
// folder that cannot be opened makes Glib::Dir throw.
std::vector<std::string>
listing (std::string const& dir)
{
	Glib::Dir d (dir);
	std::vector<std::string> r (d.begin (), d.end ());
	std::sort (r.begin (), r.end ());
	return r;
}

const char* const foreign_plugin =
	"<Processor id=\"987654\" name=\"Spring Reverb\" active=\"1\" type=\"lv2\" "
	"unique-id=\"urn:example:spring\" count=\"1\"><Controllable name=\"decay\" value=\"0.75\" "
	"parameter=\"3\"/><Custom blob=\"kept as it is\"/></Processor>";

} // namespace

TEST_F (SessionTest, APluginThisSystemLacksStandsInInactiveAndIsSavedBackAsItWas)
{
	std::string state;
	{
		auto s = make_session ("fx");
		s->routes ().new_audio_track (1, 2, nullptr, 1, "Vox");
		ASSERT_EQ (s->state ().save_state (""), 0);
		state = s->state_file_path ("fx");
	}
	std::string text = read_file (state);
	// The inner search finds the track's name and the outer one the first closing tag after it, so
	// the node goes in as the route's last child. If the name is missing, the outer search starts
	// at npos and fails too, so one check covers both.
	const size_t route_end = text.find ("</Route>", text.find ("name=\"Vox\""));
	ASSERT_NE (route_end, std::string::npos);
	text.insert (route_end, foreign_plugin);
	write_file (state, text);

	// The first round loads the hand-edited text, the second what the first round saved, so a loss
	// that shows only after a full load and save is caught as well.
	for (int round = 0; round < 2; ++round) {
		SCOPED_TRACE (round ? "after saving it" : "as written");
		auto s = load_session ("fx");
		EXPECT_EQ (s->media ().unknown_processors (), std::list<std::string> { "Spring Reverb" });
		boost::shared_ptr<UnknownProcessor> stub;
		for (auto const& p : s->routes ().route_by_name ("Vox")->processors ()) {
			if (auto u = boost::dynamic_pointer_cast<UnknownProcessor> (p)) {
				stub = u;
			}
		}
		ASSERT_TRUE (stub);
		EXPECT_FALSE (stub->active ()) << "a stand-in does not claim to process";
		EXPECT_EQ (stub->name (), "Spring Reverb");
		s->set_dirty ();
		ASSERT_EQ (s->state ().save_state (""), 0);

		XMLTree t;
		ASSERT_TRUE (t.read (state));
		// Points into the tree held by t, so it is good only while t lives and is not read again.
		XMLNode const* kept = 0;
		for (XMLNode const* r : t.root ()->child ("Routes")->children ("Route")) {
			for (XMLNode const* p : r->children ("Processor")) {
				std::string id;
				if (p->get_property ("id", id) && id == "987654") {
					kept = p;
				}
			}
		}
		ASSERT_TRUE (kept) << "the plug-in is saved with its route";
		// Both sides go through the same parser and writer, so differences of layout between the
		// literal and the saved file do not count, only differences of content.
		XMLTree want;
		ASSERT_TRUE (want.read_buffer (foreign_plugin));
		XMLTree got;
		got.set_root (new XMLNode (*kept));
		EXPECT_EQ (got.write_buffer (), want.write_buffer ()) << "its settings unchanged";
	}
}

/* Loading with every plug-in disabled must not lose them at the next save. */
TEST_F (SessionTest, DisabledPluginsAreNotRunButSavedBackAsTheyWere)
{
	const std::string dir = Glib::path_get_dirname (PORT_PROBE_PLUGIN);
	const char* old = getenv ("LADSPA_PATH");
	// Copied before setenv, which may invalidate the text getenv returned. After this, old serves
	// only to tell whether the variable was set.
	const std::string old_path = old ? old : "";
	// The probe's folder goes before an existing path: "/a" and "/b" give "/a:/b". With no path
	// set it stands alone, without a trailing colon.
	setenv ("LADSPA_PATH", (old ? dir + ":" + old_path : dir).c_str (), 1);
	PluginManager::instance ().refresh (true);

	const char* const probe = "<Processor id=\"876543\" name=\"Probe\" active=\"1\" type=\"ladspa\" "
				  "label=\"port_probe\" unique-id=\"9990\" count=\"1\"/>";
	std::string state;
	{
		auto s = make_session ("off");
		s->routes ().new_audio_track (1, 2, nullptr, 1, "Vox");
		ASSERT_EQ (s->state ().save_state (""), 0);
		state = s->state_file_path ("off");
	}
	std::string text = read_file (state);
	text.insert (text.find ("</Route>", text.find ("name=\"Vox\"")), probe);
	write_file (state, text);

	// The last enabled round reads what the disabled one saved, so the node must have survived
	// well enough to become a running insert again.
	for (bool disabled : { false, true, false }) {
		SCOPED_TRACE (disabled ? "disabled" : "enabled");
		// The flag is static and so shared by every session. It is set for the load alone and
		// cleared before anything else runs.
		Session::_disable_all_loaded_plugins = disabled;
		auto s = load_session ("off");
		Session::_disable_all_loaded_plugins = false;
		bool inserted = false, kept = false;
		for (auto const& p : s->routes ().route_by_name ("Vox")->processors ()) {
			// The route has other processors too, so the name is tested along with the type.
			// Exactly one of the two flags should end up set in each round.
			inserted |= p->name () == "Probe" && bool (boost::dynamic_pointer_cast<PluginInsert> (p));
			kept |= p->name () == "Probe" && bool (boost::dynamic_pointer_cast<UnknownProcessor> (p));
		}
		EXPECT_EQ (!disabled, inserted) << "the plug-in runs unless disabled";
		EXPECT_EQ (disabled, kept) << "a disabled one stands in for itself";
		s->set_dirty ();
		ASSERT_EQ (s->state ().save_state (""), 0);
		EXPECT_NE (read_file (state).find ("unique-id=\"9990\""), std::string::npos) << "saved with its route";
	}

	if (old) {
		setenv ("LADSPA_PATH", old_path.c_str (), 1);
	} else {
		unsetenv ("LADSPA_PATH");
	}
	PluginManager::instance ().refresh (true);
}

TEST_F (SessionTest, ASessionInAFolderMarkedReadOnlyLoadsButNeitherSavesNorRecords)
{
	std::string state, dir;
	{
		auto s = make_session ("ro");
		s->routes ().new_audio_track (1, 2, nullptr, 1, "Vox");
		ASSERT_EQ (s->state ().save_state (""), 0);
		state = s->state_file_path ("ro");
		dir = s->path ();
	}
	const std::string before = read_file (state);
	const std::vector<std::string> files = listing (dir);
	ASSERT_EQ (::chmod (state.c_str (), 0444), 0);
	// Both modes are needed: the file's stops writing in place, while the folder's stops creating,
	// renaming and removing entries. A save through a temporary file and a rename would need only
	// the folder's.
	ASSERT_EQ (::chmod (dir.c_str (), 0555), 0);
	{
		auto s = load_session ("ro");
		EXPECT_FALSE (s->state ().writable ());
		ASSERT_TRUE (s->routes ().route_by_name ("Vox")) << "everything is there to look at";
		s->set_dirty ();
		Messages told;
		EXPECT_NE (s->state ().save_state (""), 0);
		EXPECT_NE (told.text.find ("read-only"), std::string::npos) << told.text;
		// Nothing is returned to check here. The session is dirty, so a backup would be due, and
		// the folder listing compared below shows that none was written.
		s->state ().maybe_write_autosave ();
		s->record ().maybe_enable_record ();
		EXPECT_EQ (s->record ().record_status (), SessionRecord::Disabled);
	}
	::chmod (dir.c_str (), 0755);
	::chmod (state.c_str (), 0644);
	EXPECT_EQ (read_file (state), before);
	EXPECT_EQ (listing (dir), files) << "nothing was written beside it";

	auto s = load_session ("ro");
	EXPECT_TRUE (s->state ().writable ()) << "writable again once the folder is";
}

TEST_F (SessionTest, TheSafetyBackupHoldsUnsavedChangesAndIsOfferedAtTheNextLoad)
{
	std::string state, pending, dir;
	{
		auto s = make_session ("auto");
		ASSERT_EQ (s->state ().save_state (""), 0);
		state = s->state_file_path ("auto");
		dir = s->path ();
		pending = Glib::build_filename (dir, std::string ("auto") + pending_suffix);
		const std::vector<std::string> files = listing (dir);

		s->state ().maybe_write_autosave ();
		EXPECT_FALSE (Glib::file_test (pending, Glib::FILE_TEST_EXISTS)) << "nothing unsaved, nothing written";

		const std::string saved = read_file (state);
		s->routes ().new_audio_track (1, 2, nullptr, 1, "Late");
		ASSERT_TRUE (s->dirty ());
		s->state ().maybe_write_autosave ();
		ASSERT_TRUE (Glib::file_test (pending, Glib::FILE_TEST_IS_REGULAR));
		EXPECT_NE (read_file (pending).find ("name=\"Late\""), std::string::npos);
		EXPECT_EQ (read_file (state), saved) << "the state file is the user's to save";
		EXPECT_TRUE (s->dirty ());
		// The expected listing is the one from before the change plus the pending file, sorted
		// again because push_back breaks the order that listing gives.
		std::vector<std::string> want = files;
		want.push_back (std::string ("auto") + pending_suffix);
		std::sort (want.begin (), want.end ());
		EXPECT_EQ (listing (dir), want) << "one new file: no temporary, no backup of it";
	}

	int asked = 0;
	Kiln::ScopedConnection c;
	// Connected before the load, since the question is raised during it. The signal is static, so
	// no session has to exist yet. Answering 1 accepts the recovery.
	Session::AskAboutPendingState.connect_same_thread (c, [&] () {
		++asked;
		return 1;
	});
	auto s = load_session ("auto");
	EXPECT_EQ (asked, 1);
	// The state file was shown above to be unchanged by the backup, so this track can have come
	// only from the pending file.
	EXPECT_TRUE (s->routes ().route_by_name ("Late")) << "recovered";
	EXPECT_TRUE (s->dirty ());
	s->state ().remove_pending_capture_state ();
	EXPECT_FALSE (Glib::file_test (pending, Glib::FILE_TEST_EXISTS));
}

/* A state whose master bus lost its presentation flags (set to none, or
 * the whole node gone) still has its master, recognised by its strip,
 * says it was repaired, and saves it as the master again; a bus without a
 * kind is loaded as a bus, and says so. */
TEST_F (SessionTest, AMasterBusThatLostItsFlagsIsRecognisedAndTheRepairSaid)
{
	std::string state;
	{
		auto s = make_session ("lost");
		s->routes ().new_audio_route (2, 2, nullptr, 1, "FX");
		ASSERT_EQ (s->state ().save_state (""), 0);
		state = s->state_file_path ("lost");
	}
	const std::string saved = read_file (state);
	// Gives the offset and length of the first presentation node after the route's name, with its
	// closing "/>" included: a node at 100 whose "/>" is at 150 has length 52. It relies on the
	// node having no children.
	auto presentation_of = [] (std::string const& text, std::string const& route) {
		const size_t at = text.find ("<PresentationInfo", text.find ("name=\"" + route + "\""));
		return std::make_pair (at, text.find ("/>", at) + 2 - at);
	};
	struct Case {
		const char* why;
		const char* route;
		const char* becomes;
		const char* says;
	};
	const Case cases[] = {
		{ "the master's flags are none", "Master", "<PresentationInfo order=\"0\" flags=\"0\" color=\"0\"/>",
		  "the master bus had lost its kind" },
		{ "the master has no presentation", "Master", "", "the master bus had lost its kind" },
		{ "a bus without a kind", "FX", "<PresentationInfo order=\"1\" flags=\"0\" color=\"0\"/>",
		  "a route without a kind was loaded as a bus" },
	};
	for (auto const& c : cases) {
		// Each case starts from the state as first saved, so neither the damage nor the repair of
		// an earlier case carries over.
		std::string text = saved;
		const auto pi = presentation_of (text, c.route);
		ASSERT_NE (pi.first, std::string::npos) << c.why;
		text.replace (pi.first, pi.second, c.becomes);
		write_file (state, text);
		// The repair is told once in the first round. The save at its end stores the mended kind,
		// so the second load must say nothing.
		for (int round = 0; round < 2; ++round) {
			SCOPED_TRACE (std::string (c.why) + (round ? ", after saving it" : ", as written"));
			// Set up before the load, because the repair is reported while loading.
			Messages m;
			auto s = load_session ("lost");
			EXPECT_EQ (m.count (c.says), round ? 0 : 1) << m.text;
			ASSERT_TRUE (s->routes ().master_out ());
			EXPECT_EQ (s->routes ().master_out ()->name (), "Master");
			// The name alone would not prove much, as a plain bus could bear it too. The label of
			// the first plug-in insert in the chain tells the strips apart, and a chain without
			// inserts leaves this empty and fails.
			std::string first_label;
			for (auto const& p : s->routes ().master_out ()->processors ()) {
				auto insert = boost::dynamic_pointer_cast<PluginInsert> (p);
				if (insert && first_label.empty ()) {
					first_label = insert->plugin ()->label ();
				}
			}
			EXPECT_EQ (first_label, "plugin_master_pre") << "the master's own strip";
			// Checked in the master's cases as well: the search for a lost master must not pick
			// this bus instead.
			auto fx = s->routes ().route_by_name ("FX");
			ASSERT_TRUE (fx);
			EXPECT_TRUE (fx->presentation_info ().flags () & PresentationInfo::AudioBus);
			EXPECT_FALSE (fx->is_master ());
			s->set_dirty ();
			ASSERT_EQ (s->state ().save_state (""), 0);
		}
	}
}
