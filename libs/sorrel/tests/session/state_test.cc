/*
 * Takes whole sessions through undo, saving, loading, snapshots, templates, save-as and renaming,
 * and checks what comes back from disk. Most tests make and save a session inside a block, so that
 * it is closed before a second one is built from its files. Undo steps pair an object's XML from
 * before an edit with that from after it; a saved history is read when restore_history is called,
 * and objects from outside the session must be registered before that. The tests of damage edit
 * the text of a sound state file and write it back before loading. Config and
 * SessionMetadata::Metadata () are reached globally, so settings and metadata do not belong to one
 * session object.
 */
#include <signal.h>

#include <functional>
#include <random>
#include <regex>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>

#include <kiln/memento_command.h>
#include <kiln/xml++.h>

#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/control_value_command.h"
#include "sorrel/filename_extensions.h"
#include "sorrel/location.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/playlist.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session_media.h"
#include "sorrel/session_metadata.h"
#include "sorrel/session_playlists.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/session_undo.h"
#include "sorrel/template_utils.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

// Moves the region at once and records the move as a memento of its state on either side. The
// order matters: before has to be taken ahead of set_position. Called outside a bracket this makes
// an undo step of its own; inside one it joins the open step.
void
move_region (Session& s, boost::shared_ptr<Region> r, samplepos_t to)
{
	XMLNode* before = &r->get_state ();
	r->set_position (to);
	XMLNode* after = &r->get_state ();
	s.undo ().add_command (new MementoCommand<Region> (*r, before, after));
}

} // namespace

// Follows one region through single steps, a bracket, nested brackets and an abort, using its
// position to tell which commands were undone or redone.
TEST_F (SessionTest, UndoAndRedoOfMementoCommandsThroughTheSession)
{
	auto s = make_session ("undo");
	auto t = add_tone_track (*s, 1, 0.1, 1000);
	auto r = t->playlist ()->region_list ().front ();

	move_region (*s, r, 500);
	EXPECT_EQ (s->undo ().undo_depth (), 1u);
	EXPECT_TRUE (s->dirty ());

	// Both moves go into one step, so one undo takes the region from 900 past 700 straight back to
	// 500.
	s->undo ().begin_reversible_command ("two moves");
	move_region (*s, r, 700);
	move_region (*s, r, 900);
	s->undo ().commit_reversible_command ();
	EXPECT_EQ (s->undo ().undo_depth (), 2u);
	EXPECT_EQ (s->undo ().next_undo (), "two moves");

	s->undo ().undo (1);
	EXPECT_EQ (r->position (), 500);
	s->undo ().undo (1);
	EXPECT_EQ (r->position (), 0);
	EXPECT_EQ (s->undo ().redo_depth (), 2u);
	// Replays both steps in their first order: 0 to 500, then 500 by way of 700 to 900.
	s->undo ().redo (2);
	EXPECT_EQ (r->position (), 900);

	/* an empty bracket leaves no entry */
	s->undo ().begin_reversible_command ("nothing");
	s->undo ().commit_reversible_command ();
	EXPECT_EQ (s->undo ().undo_depth (), 2u);

	/* nested brackets are one step, named by the outermost, closed by its commit */
	s->undo ().begin_reversible_command ("outer");
	move_region (*s, r, 1100);
	s->undo ().begin_reversible_command ("inner");
	move_region (*s, r, 1300);
	s->undo ().commit_reversible_command ();
	EXPECT_EQ (s->undo ().undo_depth (), 2u) << "the inner commit adds nothing yet";
	// The inner commit closes one level and leaves the outer bracket open, so the move to 1500
	// still belongs to the same step.
	EXPECT_EQ (s->undo ().reversible_command_depth (), 1u);
	move_region (*s, r, 1500);
	s->undo ().commit_reversible_command ();
	EXPECT_EQ (s->undo ().undo_depth (), 3u);
	EXPECT_EQ (s->undo ().next_undo (), "outer");
	EXPECT_EQ (s->undo ().reversible_command_depth (), 0u);
	s->undo ().undo (1);
	// One undo takes back 1500, 1300 and 1100 together, to the 900 that held when the outer
	// bracket began.
	EXPECT_EQ (r->position (), 900);

	/* an abort drops the open step at any depth */
	s->undo ().begin_reversible_command ("dropped");
	s->undo ().begin_reversible_command ("inner");
	move_region (*s, r, 100);
	// A single call closes both open brackets. The depth is 2 because the outer step was undone
	// above and nothing was added since.
	s->undo ().abort_reversible_command ();
	EXPECT_EQ (s->undo ().reversible_command_depth (), 0u);
	EXPECT_EQ (s->undo ().undo_depth (), 2u);
	move_region (*s, r, 200);
	EXPECT_EQ (s->undo ().undo_depth (), 3u) << "a command outside any bracket is a step of its own again";
}

// Saves three steps, two of which can be rebuilt, and checks that these two undo and redo on the
// objects of the reloaded session.
TEST_F (SessionTest, TheSavedHistoryComesBackWithTheSessionAndUndoes)
{
	// The history is written along with the state, so this has to be on before the save. The depth
	// of 20 is more than the test uses and cuts nothing off.
	Config->set_save_history (true);
	Config->set_save_history_depth (20);
	Kiln::ID region_id;
	size_t marks_before = 0;
	{
		auto s = make_session ("history");
		auto t = add_tone_track (*s, 1, 0.1, 1000);
		auto r = t->playlist ()->region_list ().front ();
		// The region is a different object after the reload, so its id is what links the two
		// sessions.
		region_id = r->id ();
		move_region (*s, r, 500);
		/* a marker added as the editor adds one */
		marks_before = s->locations ()->list ().size ();
		// The memento covers the whole list of locations, so undoing it puts back the list as it
		// was and does not remove one marker by name.
		XMLNode* before = &s->locations ()->get_state ();
		s->locations ()->add (new Location (*s, 2000, 2000, "mark", Location::IsMark));
		XMLNode* after = &s->locations ()->get_state ();
		s->undo ().begin_reversible_command ("add marker");
		s->undo ().add_command (new MementoCommand<Locations> (*s->locations (), before, after));
		s->undo ().commit_reversible_command ();
		/* a step of a kind the engine cannot rebuild is left out */
		s->undo ().begin_reversible_command ("gone");
		// Has no state to offer, just the two calls a command must have. It counts as a step while
		// the session is open, which makes three, and is missing from the two that come back.
		struct Opaque : public Command {
			void operator() () override {}
			void undo () override {}
		};
		s->undo ().add_command (new Opaque);
		s->undo ().commit_reversible_command ();
		ASSERT_EQ (s->undo ().undo_depth (), 3u);
		ASSERT_EQ (s->state ().save_state (""), 0);
	}
	auto back = load_session ("history");
	ASSERT_EQ (back->undo ().undo_depth (), 0u) << "loading alone restores nothing";
	ASSERT_EQ (back->undo ().restore_history (""), 0);
	EXPECT_EQ (back->undo ().undo_depth (), 2u);
	EXPECT_EQ (back->undo ().next_undo (), "add marker");
	// The same id finds the region of this session, and the restored steps act on it, as the
	// positions below show.
	boost::shared_ptr<Region> r = RegionFactory::region_map (*back)[region_id];
	ASSERT_TRUE (r);
	EXPECT_EQ (r->position (), 500);
	back->undo ().undo (1);
	// The marker step was the last one that could be saved, so it is the first to be undone; the
	// move follows.
	EXPECT_EQ (back->locations ()->list ().size (), marks_before) << "the marker is undone";
	back->undo ().undo (1);
	EXPECT_EQ (r->position (), 0) << "the move is undone";
	back->undo ().redo (2);
	EXPECT_EQ (r->position (), 500);
	EXPECT_EQ (back->locations ()->list ().size (), marks_before + 1);

	/* a damaged history file is reported and leaves the history as it is */
	ASSERT_TRUE (g_file_set_contents ((folder ("history") + "/history.history").c_str (), "<UndoHistory><Undo", -1,
					  nullptr));
	EXPECT_EQ (back->undo ().restore_history (""), -1);
	// The two steps come from the redo above. A restore that cleared the history before parsing
	// the file would leave none.
	EXPECT_EQ (back->undo ().undo_depth (), 2u);
}

namespace {

/* an object of the GUI's kind: one value, its state a node of its own */
struct OutsideObject : public Kiln::StatefulDestructible {
	int64_t value = 0;
	// Each call makes a new node, so a state taken before an edit keeps the old value when the
	// object changes later.
	XMLNode& get_state () override
	{
		XMLNode* n = new XMLNode ("Outside");
		n->set_property ("value", value);
		return *n;
	}
	int set_state (XMLNode const& n, int) override
	{
		n.get_property ("value", value);
		return 0;
	}
};

} // namespace

// A step on an object the session does not own can be rebuilt if a living object is registered
// under the saved id. The three cases check that, and the two ways in which it is missing.
TEST_F (SessionTest, SavedStepsOfARegisteredOutsideObjectComeBack)
{
	Config->set_save_history (true);
	Config->set_save_history_depth (20);
	Kiln::ID id;
	{
		auto s = make_session ("outside");
		OutsideObject o;
		id = o.id ();
		XMLNode* before = &o.get_state ();
		// The step records the change from 0 to 7, the two values the undo and redo below look
		// for.
		o.value = 7;
		s->undo ().begin_reversible_command ("move video");
		s->undo ().add_command (new MementoCommand<OutsideObject> (o, before, &o.get_state ()));
		s->undo ().commit_reversible_command ();
		ASSERT_EQ (s->state ().save_state (""), 0);
	}
	/* the same id on a new object, as the GUI reads it from the session */
	struct Case {
		// registered tells whether the object is made known before the restore, gone_first whether
		// it is destroyed again before it, and depth how many steps should then come back.
		bool registered;
		bool gone_first;
		uint32_t depth;
	} const cases[] = { { false, false, 0 }, { true, false, 1 }, { true, true, 0 } };
	for (Case const& k : cases) {
		auto back = load_session ("outside");
		std::unique_ptr<OutsideObject> o (new OutsideObject);
		// A new object has an id of its own, while the saved step names the old one. The id must
		// be set before the registration, which files the object under it.
		o->set_id (id.to_s ());
		o->value = 7;
		if (k.registered) {
			back->undo ().register_with_memento_command_factory (o->id (), o.get ());
		}
		if (k.gone_first) {
			// Destroying the object has to end its registration, or the restored step would point
			// at freed memory.
			o.reset ();
			EXPECT_FALSE (back->undo ().memento_command_object (id));
		}
		// Returns 0 in all three cases: a step whose object is not found is left out and does not
		// make the restore fail.
		ASSERT_EQ (back->undo ().restore_history (""), 0);
		EXPECT_EQ (back->undo ().undo_depth (), k.depth) << k.registered << k.gone_first;
		if (k.depth) {
			EXPECT_EQ (back->undo ().next_undo (), "move video");
			back->undo ().undo (1);
			EXPECT_EQ (o->value, 0) << "the step is undone on the registered object";
			back->undo ().redo (1);
			EXPECT_EQ (o->value, 7);
		}
	}
}

// Saves with one track, then with two under another name, then with two under the session's own
// name. The backup must hold the first of these and not the snapshot in between.
TEST_F (SessionTest, SnapshotsAndBackupsAreSeparateLoadableStates)
{
	auto s = make_session ("snap");
	add_tone_track (*s, 1, 0.1, 1000, "One");
	ASSERT_EQ (s->state ().save_state (""), 0);
	add_tone_track (*s, 1, 0.1, 1000, "Two");
	ASSERT_EQ (s->state ().save_state ("later"), 0);
	// Saving a snapshot writes a second state and leaves the session on its own name, so the next
	// plain save still goes to "snap".
	EXPECT_EQ (s->snapshot_name (), "snap");
	ASSERT_EQ (s->state ().save_state (""), 0);
	EXPECT_EQ (s->state ().possible_states (), (std::vector<std::string> { "later", "snap" }));

	/* the backup is the state before the last save: one track */
	const std::string f = folder ("snap");
	const std::string bak = read_file (f + "/snap" + statefile_suffix + backup_suffix);
	ASSERT_FALSE (bak.empty ());
	// Closed before the backup is opened under a name of its own, so that the folder is not in use
	// by two sessions.
	s.reset ();
	write_file (f + "/frombak" + statefile_suffix, bak);
	std::unique_ptr<Session> b (new Session (*engine, f, "frombak"));
	EXPECT_TRUE (b->routes ().route_by_name ("One"));
	EXPECT_FALSE (b->routes ().route_by_name ("Two"));
}

// Covers a save cut short in two ways: by a half-written temporary file laid down by hand, and by
// a child process killed while it loads or saves.
TEST_F (SessionTest, InterruptedSavesLeaveALoadableState)
{
	{
		auto s = make_session ("crash");
		add_tone_track (*s, 2, 0.1, 1000, "Keep");
		ASSERT_EQ (s->state ().save_state (""), 0);
	}
	const std::string state = folder ("crash") + "/crash" + statefile_suffix;

	/* a temporary file left by a save that stopped before its rename */
	write_file (state + temp_suffix, "<?xml version=\"1.0\"?><Sess");
	{
		// The leftover is not well-formed XML, so a load that took it up would fail. The state
		// file next to it is what counts.
		auto s = load_session ("crash");
		EXPECT_TRUE (s->routes ().route_by_name ("Keep"));
	}

	/* a child killed at some point of a run of saves */
	for (int delay_us : { 0, 2000, 8000, 20000 }) {
		// Stopped before the fork, which copies just this thread, and started again before the
		// load below needs it.
		engine->stop ();
		pid_t pid = fork ();
		ASSERT_GE (pid, 0);
		if (pid == 0) {
			try {
				std::unique_ptr<Session> s (new Session (*engine, folder ("crash"), "crash"));
				for (int i = 0;; ++i) {
					s->routes ().route_by_name ("Keep")->gain_control ()->set_value ((i % 100) /
													 100.0);
					s->state ().save_state ("");
				}
			} catch (...) {
			}
			// Ends the child here, so that it does not go on with the rest of the test as a second
			// copy of the runner.
			_exit (0);
		}
		usleep (delay_us);
		kill (pid, SIGKILL);
		int status;
		// The load must not begin until the child is gone, or it could meet files that are still
		// changing.
		waitpid (pid, &status, 0);
		engine->start ();
		auto s = load_session ("crash");
		EXPECT_TRUE (s->routes ().route_by_name ("Keep")) << "killed after " << delay_us << " us";
	}
}

// Saves a session with a track, a bus and a changed gain as a template, finds it by searching, and
// builds a session of another name from it.
TEST_F (SessionTest, NewSessionFromATemplateStartsWithItsRoutes)
{
	{
		auto s = make_session ("proto");
		s->routes ().new_audio_track (1, 2, nullptr, 1, "Vocal");
		s->routes ().new_audio_route (2, 2, nullptr, 1, "Reverb");
		s->routes ().route_by_name ("Vocal")->gain_control ()->set_value (0.5);
		ASSERT_EQ (s->state ().save_template ("Band"), 0);
	}
	std::vector<TemplateInfo> templates;
	find_session_templates (templates, false);
	ASSERT_EQ (templates.size (), 1u);
	EXPECT_EQ (templates[0].name, "Band");

	std::unique_ptr<Session> s (new Session (*engine, folder ("gig"), "gig", nullptr, templates[0].path));
	EXPECT_EQ (s->name (), "gig");
	ASSERT_TRUE (s->routes ().route_by_name ("Vocal"));
	// The gain was set to 0.5 in the model session, so this shows that the settings of a route
	// come along and not just its name.
	EXPECT_DOUBLE_EQ (s->routes ().route_by_name ("Vocal")->gain_control ()->get_value (), 0.5);
	EXPECT_TRUE (s->routes ().route_by_name ("Reverb"));
	EXPECT_TRUE (s->routes ().master_out ());
	// Nothing has called save_state on this session: making it has already written its state file
	// and its media folder.
	EXPECT_TRUE (Glib::file_test (folder ("gig") + "/gig" + statefile_suffix, Glib::FILE_TEST_IS_REGULAR));
	EXPECT_TRUE (Glib::file_test (folder ("gig") + "/interchange/gig/audiofiles", Glib::FILE_TEST_IS_DIR));
}

/* The description a template is saved with goes with the sessions made
 * from it: it is the session's, saved and loaded with it, and offered
 * again when the session is saved as a template. A plain new session has
 * none. */
TEST_F (SessionTest, ATemplatesDescriptionStaysWithItsSessions)
{
	{
		auto s = make_session ("proto");
		// The ampersand and angle brackets would break the XML if they were written as they are,
		// so they check the escaping too.
		ASSERT_EQ (s->state ().save_template ("Band", "Two guitars & a <voice>"), 0);
	}
	std::vector<TemplateInfo> templates;
	find_session_templates (templates, true);
	ASSERT_EQ (templates.size (), 1u);
	EXPECT_EQ (templates[0].description, "Two guitars & a <voice>");
	{
		std::unique_ptr<Session> s (new Session (*engine, folder ("gig"), "gig", nullptr, templates[0].path));
		// Metadata () is asked again in each block, and what it holds is expected to follow the
		// session that was opened last.
		EXPECT_EQ (SessionMetadata::Metadata ()->description (), "Two guitars & a <voice>");
	}
	{
		auto s = make_session ("plain");
		// The session opened before this one had a description, so an empty one here shows that a
		// new session does not inherit it.
		EXPECT_EQ (SessionMetadata::Metadata ()->description (), "");
		ASSERT_EQ (s->state ().save_state (""), 0);
		EXPECT_EQ (read_file (folder ("plain") + "/plain" + statefile_suffix).find ("<Metadata"),
			   std::string::npos);
	}
	{
		// No save was asked for when "gig" was made, and yet the description is in its file.
		auto s = load_session ("gig");
		EXPECT_EQ (SessionMetadata::Metadata ()->description (), "Two guitars & a <voice>");
		SessionMetadata::Metadata ()->set_description ("Live set");
		ASSERT_EQ (s->state ().save_state (""), 0);
	}
	auto s = load_session ("gig");
	EXPECT_EQ (SessionMetadata::Metadata ()->description (), "Live set");
}

/* Every item of the metadata goes into the state file and comes back
 * with the session; another session starts with none of them, and a
 * number the file holds damaged reads as 0. */
TEST_F (SessionTest, MetadataItemsStayWithTheirSession)
{
	{
		auto s = make_session ("album");
		SessionMetadata* m = SessionMetadata::Metadata ();
		m->set_title ("Night & <Day>");
		m->set_user_email ("me@example.org");
		m->set_mixer ("Ann");
		m->set_course ("Recording 101");
		m->set_barcode ("4006381333931");
		m->set_year (1999);
		m->set_track_number (7);
		m->set_total_discs (0);
		m->set_description ("line one\nline two");
		ASSERT_EQ (s->state ().save_state (""), 0);
	}
	{
		auto s = make_session ("other");
		// Opened after "album" was filled and closed, so its values would still be seen here if a
		// new session did not clear them.
		EXPECT_TRUE (SessionMetadata::Metadata ()->empty ());
		EXPECT_EQ (SessionMetadata::Metadata ()->year (), 0u);
	}
	{
		auto s = load_session ("album");
		SessionMetadata* m = SessionMetadata::Metadata ();
		EXPECT_EQ (m->title (), "Night & <Day>");
		EXPECT_EQ (m->user_email (), "me@example.org");
		EXPECT_EQ (m->mixer (), "Ann");
		EXPECT_EQ (m->course (), "Recording 101");
		EXPECT_EQ (m->barcode (), "4006381333931");
		EXPECT_EQ (m->year (), 1999u);
		EXPECT_EQ (m->track_number (), 7u);
		EXPECT_EQ (m->total_discs (), 0u);
		EXPECT_EQ (m->description (), "line one\nline two");
		// Was not set above, so it must come back empty and not pick up the text of another item.
		EXPECT_EQ (m->artist (), "");
	}

	XMLNode node (SessionMetadata::xml_node_name);
	// Must read as 0 and not as 19, the digits in front of the stray letter. The number after it
	// is larger than 32 bits can hold (4294967295 at most) and must read as 0 as well, not wrap
	// round to some other value.
	node.add_child ("year")->add_content ("19x9");
	node.add_child ("disc_number")->add_content ("99999999999");
	node.add_child ("artist")->add_content ("Bo");
	// An object of its own, so the damaged values do not touch the metadata of a session.
	SessionMetadata other;
	other.set_state (node, 3000);
	EXPECT_EQ (other.year (), 0u);
	EXPECT_EQ (other.disc_number (), 0u);
	EXPECT_EQ (other.artist (), "Bo");
}

// Makes one copy without media that the session does not move to, and one with media that it does.
// Then the original folder is deleted to show that the full copy needs nothing from it.
TEST_F (SessionTest, SaveAsWithCopiedMediaSwitchesOverAndWithoutMediaKeepsTheRoutes)
{
	auto s = make_session ("orig");
	add_tone_track (*s, 1, 0.1, 1000, "Take");
	ASSERT_EQ (s->state ().save_state (""), 0);

	SessionState::SaveAs bare;
	bare.new_parent_folder = tmp.path ();
	bare.new_name = "bare";
	ASSERT_EQ (s->state ().save_as (bare), 0) << bare.failure_text;
	EXPECT_EQ (s->name (), "orig");
	{
		std::unique_ptr<Session> b (new Session (*engine, bare.new_session_folder, "bare"));
		ASSERT_TRUE (b->routes ().route_by_name ("Take"));
		// The route is kept while its sources and regions are not, since a region without its
		// source would have nothing to play.
		EXPECT_TRUE (b->media ().sources ().empty ());
		EXPECT_TRUE (boost::dynamic_pointer_cast<Track> (b->routes ().route_by_name ("Take"))
				     ->playlist ()
				     ->empty ());
	}

	SessionState::SaveAs full;
	full.new_parent_folder = tmp.path ();
	full.new_name = "copy";
	// All three are wanted here: media taken along, copied rather than shared, and the open
	// session moved to the copy.
	full.include_media = full.copy_media = full.switch_to = true;
	std::vector<float> progress;
	Kiln::ScopedConnectionList c;
	full.progress.connect_same_thread (c, [&] (float f, int64_t, int64_t) {
		progress.push_back (f);
		return true;
	});
	ASSERT_EQ (s->state ().save_as (full), 0) << full.failure_text;
	EXPECT_EQ (s->name (), "copy");
	EXPECT_EQ (s->path (), folder ("copy") + "/");
	ASSERT_FALSE (progress.empty ());
	// Whatever steps are reported on the way, the last one has to be the whole, so that a progress
	// display ends full.
	EXPECT_EQ (progress.back (), 1.f);
	s.reset ();

	/* the copy stands on its own */
	system (("rm -rf '" + folder ("orig") + "'").c_str ());
	auto l = load_session ("copy");
	auto t = boost::dynamic_pointer_cast<Track> (l->routes ().route_by_name ("Take"));
	ASSERT_TRUE (t);
	// The region still has its source, although the folder the sound was first written to is gone.
	EXPECT_EQ (t->playlist ()->n_regions (), 1u);

	/* an existing folder is refused */
	SessionState::SaveAs again;
	again.new_parent_folder = tmp.path ();
	again.new_name = "copy";
	// The folder "copy" belongs to the session that is open at this moment, so writing into it
	// would overwrite live files. The refusal has to give a reason in failure_text.
	EXPECT_NE (l->state ().save_as (again), 0);
	EXPECT_FALSE (again.failure_text.empty ());
}

// Tries a name that is taken, then one that is free, and loads the session under the latter to see
// that its regions still find their sound.
TEST_F (SessionTest, RenameMovesTheFolderAndKeepsTheMedia)
{
	auto s = make_session ("before");
	add_tone_track (*s, 1, 0.1, 1000, "Take");
	ASSERT_EQ (s->state ().save_state (""), 0);
	// An empty folder is enough to block the name. The refused rename must leave the session as it
	// was, so that the second attempt starts from a sound one.
	g_mkdir_with_parents (folder ("taken").c_str (), 0755);
	EXPECT_EQ (s->state ().rename ("taken"), -1);
	EXPECT_EQ (s->name (), "before");

	ASSERT_EQ (s->state ().rename ("after"), 0);
	EXPECT_EQ (s->name (), "after");
	EXPECT_EQ (s->path (), folder ("after") + "/");
	EXPECT_FALSE (Glib::file_test (folder ("before"), Glib::FILE_TEST_EXISTS));
	// The folder and the state file inside it both carry the name. Were the file left behind, the
	// folder would hold a second, outdated state.
	EXPECT_FALSE (Glib::file_test (folder ("after") + "/before" + statefile_suffix, Glib::FILE_TEST_EXISTS));
	s.reset ();

	auto l = load_session ("after");
	auto t = boost::dynamic_pointer_cast<Track> (l->routes ().route_by_name ("Take"));
	ASSERT_TRUE (t);
	EXPECT_EQ (t->playlist ()->n_regions (), 1u);
	EXPECT_TRUE (Glib::file_test (l->audio_path (), Glib::FILE_TEST_IS_DIR));
}

// Works on two snapshots beside the current state and checks after each step which names are left
// in the folder.
TEST_F (SessionTest, SnapshotsAreRemovedAndRenamedButNeverTheCurrentOneLost)
{
	auto s = make_session ("snaps");
	ASSERT_EQ (s->state ().save_state ("a"), 0);
	ASSERT_EQ (s->state ().save_state ("b"), 0);
	// The current state cannot be removed, since the open session would be left without its file.
	// The second try at "a" fails for a plainer reason: it is already gone.
	EXPECT_NE (s->state ().remove_state ("snaps"), 0);
	EXPECT_EQ (s->state ().remove_state ("a"), 0);
	EXPECT_NE (s->state ().remove_state ("a"), 0);
	EXPECT_NE (s->state ().rename_state ("b", "snaps"), 0) << "would overwrite";
	// Asserted first, because the checks after the rename would say little if the snapshot had no
	// history file to begin with.
	ASSERT_TRUE (Glib::file_test (folder ("snaps") + "/b" + history_suffix, Glib::FILE_TEST_IS_REGULAR));
	EXPECT_EQ (s->state ().rename_state ("b", "c"), 0);
	EXPECT_TRUE (Glib::file_test (folder ("snaps") + "/c" + history_suffix, Glib::FILE_TEST_IS_REGULAR))
		<< "the history goes with its snapshot";
	EXPECT_FALSE (Glib::file_test (folder ("snaps") + "/b" + history_suffix, Glib::FILE_TEST_EXISTS));
	EXPECT_EQ (s->state ().rename_state ("c", "b"), 0);
	// Renaming the current state must also change the name the session saves under. The save below
	// proves it: were the old name still in use, "snaps" would turn up in the list again.
	EXPECT_EQ (s->state ().rename_state ("snaps", "main"), 0);
	EXPECT_EQ (s->snapshot_name (), "main");
	EXPECT_EQ (s->state ().possible_states (), (std::vector<std::string> { "b", "main" }));
	ASSERT_EQ (s->state ().save_state (""), 0);
	EXPECT_EQ (s->state ().possible_states (), (std::vector<std::string> { "b", "main" }));
}

/* A value the state file holds that cannot be what it claims (an id that
 * is no number, a position past any sample count, a polarity that is no
 * bit string) is told once when the session loads, naming the element
 * and the attribute; a polarity that is no bit string inverts nothing. */
TEST_F (SessionTest, ValuesThatCannotBeWhatTheyClaimAreToldAtLoad)
{
	{
		auto s = make_session ("values");
		add_tone_track (*s, 2, 0.1, 500, "T");
		ASSERT_EQ (s->state ().save_state (""), 0);
	}
	const std::string state = folder ("values") + "/values" + statefile_suffix;
	const std::string good = read_file (state);
	// The attribute to damage, the text to put in it, and the element the message is expected to
	// name.
	struct Case {
		char const* attribute;
		char const* value;
		char const* element;
	} const cases[] = {
		{ "source-1", "1.5", "Region" },          { "source-1", "-inf", "Region" },
		{ "position", "1e308", "Region" },        { "audio-playlist", "garbage", "Route" },
		{ "phase-invert", "x1", "Controllable" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (std::string (c.attribute) + "=" + c.value);
		std::string bad = good;
		std::smatch m;
		// The blank in front ties the match to the start of the attribute's name, so a longer name
		// that merely ends the same way is not hit. With "position", for example, the whole of the
		// attribute up to its closing quote is replaced by position="1e308".
		std::regex const attr (std::string (" ") + c.attribute + "=\"[^\"]*\"");
		// Finds the first place and no more, so one value is damaged and one message is due. The
		// assertion also guards against an attribute that the file no longer has.
		ASSERT_TRUE (std::regex_search (bad, m, attr)) << "the state has no " << c.attribute;
		bad.replace (m.position (0), m.length (0), std::string (" ") + c.attribute + "=\"" + c.value + "\"");
		write_file (state, bad);
		Messages msgs;
		std::unique_ptr<Session> s;
		// Such values are no reason to refuse the file: the session opens, and the message is the
		// sign that something was wrong.
		ASSERT_NO_THROW (s.reset (new Session (*engine, folder ("values"), "values")));
		EXPECT_EQ (1, msgs.count (std::string ("\"") + c.attribute + "\"")) << msgs.text;
		EXPECT_EQ (1, msgs.count (std::string (c.element))) << msgs.text;
		EXPECT_EQ (1, msgs.count (std::string ("\"") + c.value + "\"")) << msgs.text;
		auto t = boost::dynamic_pointer_cast<AudioTrack> (s->routes ().route_by_name ("T"));
		ASSERT_TRUE (t);
		// Both channels of the track are looked at. A text like "x1" holds a 1, which a careless
		// reading could take as an order to invert one of them.
		EXPECT_FALSE (t->phase_control ()->inverted (0) || t->phase_control ()->inverted (1))
			<< "nothing is inverted that was not";
	}
	/* the file as saved: nothing said */
	write_file (state, good);
	Messages msgs;
	std::unique_ptr<Session> s (new Session (*engine, folder ("values"), "values"));
	// The counterpart of the cases: the sound file gives no message at all, so those above come
	// from the damage.
	EXPECT_EQ ("", msgs.text);
}

// Makes 40 damaged copies of a sound state and opens each one. Loading or throwing Session::Failed
// are both fine; a crash or another kind of exception fails the test.
TEST_F (SessionTest, MangledStateFilesLoadOrThrowButNeverCrash)
{
	{
		auto s = make_session ("mangle");
		add_tone_track (*s, 2, 0.1, 500, "T");
		s->routes ().new_audio_route (2, 2, nullptr, 1, "B");
		ASSERT_EQ (s->state ().save_state (""), 0);
	}
	const std::string state = folder ("mangle") + "/mangle" + statefile_suffix;
	const std::string good = read_file (state);
	// The fixed seed gives the same 40 files on each run, so a failure can be repeated.
	std::mt19937 rng (1234);
	// Mostly characters that matter to XML or to numbers, and a zero byte, which would cut the
	// text short wherever it is handled as a C string.
	const char junk[] = { '<', '>', '"', '=', '/', '9', '-', 'x', '\0', '&' };
	for (int i = 0; i < 40; ++i) {
		std::string bad = good;
		const int edits = 1 + (int) (rng () % 4);
		for (int e = 0; e < edits; ++e) {
			// The remainder needs a text that is not empty. At most four edits take out up to 16
			// bytes each, 64 in all, which a state file with routes and regions can spare.
			const size_t at = rng () % bad.size ();
			switch (rng () % 3) {
			case 0:
				bad[at] = junk[rng () % sizeof (junk)];
				break;
			case 1:
				// at lies inside the text, so erase cannot throw, and a count that runs past the
				// end is cut to what is left.
				bad.erase (at, 1 + rng () % 16);
				break;
			default:
				bad.insert (at, 1, junk[rng () % sizeof (junk)]);
				break;
			}
		}
		write_file (state, bad);
		try {
			std::unique_ptr<Session> s (new Session (*engine, folder ("mangle"), "mangle"));
		} catch (Session::Failed const&) {
		}
		// Holds for files that loaded and for files that did not: repairs stay in memory until a
		// save is asked for, so the damaged original is still there to be looked at.
		EXPECT_EQ (read_file (state), bad) << "loading must not write";
	}
}

/* An ordinary editing session's steps come back whole at the next open:
 * a fader gesture, notes drawn, changed and erased, and the selection's
 * part of each step on the GUI's object of that kind, which each run of
 * the program makes anew with an id of its own. */
TEST_F (SessionTest, AnEditingSessionsWholeHistoryComesBack)
{
	Config->set_save_history (true);
	Config->set_save_history_depth (20);
	Kiln::ID source_id;
	{
		auto s = make_session ("editing");
		auto t = add_tone_track (*s, 1, 0.1, 1000);
		OutsideObject selection;
		s->undo ().register_with_memento_command_factory (selection.id (), &selection);
		// Puts the edit and the selection's change in one bracket. The selection's value goes up
		// by one with each step, so it tells how many steps are in effect: 4 at the end, 0 when
		// all are undone.
		auto step = [&] (char const* name, std::function<void ()> edit) {
			XMLNode* before = &selection.get_state ();
			s->undo ().begin_reversible_command (name);
			edit ();
			++selection.value;
			s->undo ().add_command (
				new MementoCommand<OutsideObject> (selection, before, &selection.get_state ()));
			s->undo ().commit_reversible_command ();
		};
		step ("change gain", [&] {
			// The control is changed directly, and the command just records the way from 1.0 to
			// 0.5 for undo and redo.
			t->gain_control ()->set_value (0.5);
			s->undo ().add_command (new ControlValueCommand (t->gain_control (), 1.0, 0.5, "change gain"));
		});
		/* played by a track, as a drawn region's source is (the track
		 * makes the MIDI folder) */
		boost::shared_ptr<MidiTrack> keys = s->routes ().new_midi_track (1, "Keys").front ();
		boost::shared_ptr<MidiSource> src = SourceFactory::createWritable (*s, s->midi_path () + "/n.mid");
		ASSERT_TRUE (src);
		// The source is found by this id after the reload, as the pointer ends with the session.
		source_id = src->id ();
		keys->playlist ()->add_region (
			MidiRegion::create (*s, Region::SourceList (1, src), "drawn", 0, 4 * rate), 0);
		MidiModel& m = src->model ();
		MidiModel::NotePtr note (
			new MidiModel::NoteType (0, Horolog::Beats (1, 0), Horolog::Beats (1, 0), 60, 90));
		/* one that stays, so that the source keeps a note */
		MidiModel::NotePtr kept (
			new MidiModel::NoteType (0, Horolog::Beats (3, 0), Horolog::Beats (1, 0), 64, 80));
		step ("add notes", [&] {
			MidiModel::NoteDiffCommand* c = m.new_note_diff_command ("add notes");
			c->add (note);
			c->add (kept);
			// Applies the notes and puts the command into the step that is already open. A step of
			// its own here would make the depth more than 4 at the end.
			m.apply_command_as_subcommand (*s, c);
		});
		step ("change note", [&] {
			MidiModel::NoteDiffCommand* c = m.new_note_diff_command ("change note");
			// Velocity and start time change in one command, so one undo must bring back both:
			// from beat 2 and velocity 30 to beat 1 and velocity 90.
			c->change (note, MidiModel::NoteDiffCommand::Velocity, 30);
			c->change (note, MidiModel::NoteDiffCommand::StartTime, Horolog::Beats (2, 0));
			m.apply_command_as_subcommand (*s, c);
		});
		step ("erase note", [&] {
			MidiModel::NoteDiffCommand* c = m.new_note_diff_command ("erase note");
			c->remove (note);
			m.apply_command_as_subcommand (*s, c);
		});
		ASSERT_EQ (4u, s->undo ().undo_depth ());
		ASSERT_EQ (0, s->state ().save_state (""));
	}
	Messages log;
	auto back = load_session ("editing");
	OutsideObject selection;
	// Set to where the saved session ended, since the restore brings back the steps and not the
	// value they led to.
	selection.value = 4;
	// Unlike the earlier test of an outside object, the id is not set to the saved one. The steps
	// have to find this object although its id differs.
	back->undo ().register_with_memento_command_factory (selection.id (), &selection);
	ASSERT_EQ (0, back->undo ().restore_history (""));
	EXPECT_EQ (0, log.count ("could not be restored")) << log.text;
	ASSERT_EQ (4u, back->undo ().undo_depth ());
	boost::shared_ptr<MidiSource> src =
		boost::dynamic_pointer_cast<MidiSource> (back->media ().source_by_id (source_id));
	ASSERT_TRUE (src);
	// Writes each note as pitch, start in ticks and velocity, such as 64@ followed by the ticks of
	// beat 3 and v80. The read lock is held while the list is walked and is let go on return.
	auto notes = [&src] {
		std::vector<std::string> v;
		MidiModel::ReadLock lm = src->model ().read_lock ();
		for (MidiModel::NotePtr const& n : src->model ().notes ()) {
			v.push_back (std::to_string (n->note ()) + "@" + std::to_string (n->time ().to_ticks ()) + "v" +
				     std::to_string (n->velocity ()));
		}
		return v;
	};
	std::string const one = std::to_string (Horolog::Beats (1, 0).to_ticks ());
	std::string const two = std::to_string (Horolog::Beats (2, 0).to_ticks ());
	std::string const stays = "64@" + std::to_string (Horolog::Beats (3, 0).to_ticks ()) + "v80";
	// Restoring runs no command, so the notes are those that were saved: the erased one is gone
	// and the other is there.
	EXPECT_EQ (std::vector<std::string> { stays }, notes ());
	back->undo ().undo (1);
	EXPECT_EQ ((std::vector<std::string> { "60@" + two + "v30", stays }), notes ()) << "the erased note is back";
	back->undo ().undo (1);
	EXPECT_EQ ((std::vector<std::string> { "60@" + one + "v90", stays }), notes ()) << "as drawn";
	back->undo ().undo (1);
	// Both notes came in with one step, so this undo removes both.
	EXPECT_TRUE (notes ().empty ());
	boost::shared_ptr<Route> t = back->routes ().route_by_name ("Tone");
	ASSERT_TRUE (t);
	// Checked before the last undo, to show that undoing the three note steps has not touched the
	// gain.
	EXPECT_DOUBLE_EQ (0.5, t->gain_control ()->get_value ());
	back->undo ().undo (1);
	EXPECT_DOUBLE_EQ (1.0, t->gain_control ()->get_value ());
	EXPECT_EQ (0, selection.value) << "the selection's part went back with each step";
	back->undo ().redo (4);
	// Four steps forward again: gain, notes added, note changed, note erased, which leads back to
	// what was saved.
	EXPECT_EQ (std::vector<std::string> { stays }, notes ());
	EXPECT_DOUBLE_EQ (0.5, t->gain_control ()->get_value ());
	EXPECT_EQ (4, selection.value);
}

/* A fade drawn and then split keeps its undo step across a reopen: the
 * step names the region's fade list, which no view has registered when
 * the history loads, and the pieces of the split have lists of their own
 * so that the name finds the one that was drawn. */
TEST_F (SessionTest, AFadeStepBeforeASplitComesBackWhole)
{
	Config->set_save_history (true);
	Config->set_save_history_depth (20);
	Kiln::ID drawn;
	{
		auto s = make_session ("fades");
		auto t = add_tone_track (*s, 1, 0.1, 4000);
		boost::shared_ptr<AudioRegion> r =
			boost::dynamic_pointer_cast<AudioRegion> (t->playlist ()->region_list ().front ());
		ASSERT_TRUE (r);
		// The whole region's id, to tell below that undoing the split brings back this region and
		// not one of the pieces.
		drawn = r->id ();
		boost::shared_ptr<AutomationList> l = r->fade_in ();
		// The step is a memento of the fade's list and not of the region, so the list's own id is
		// what the saved step refers to.
		XMLNode* before = &l->get_state ();
		s->undo ().begin_reversible_command ("change fade in length");
		r->set_fade_in_length (1000);
		s->undo ().add_command (new MementoCommand<AutomationList> (*l, before, &l->get_state ()));
		s->undo ().commit_reversible_command ();
		boost::shared_ptr<Playlist> pl = t->playlist ();
		XMLNode* pl_before = &pl->get_state ();
		s->undo ().begin_reversible_command ("split");
		// The cut at 2000 lies behind the fade of 1000, in the middle of the 4000 samples, so the
		// drawn fade is not cut by it.
		ASSERT_TRUE (pl->split_region (r, 2000));
		s->undo ().add_command (new MementoCommand<Playlist> (*pl, pl_before, &pl->get_state ()));
		s->undo ().commit_reversible_command ();
		ASSERT_EQ (2u, pl->region_list ().size ());
		std::set<Kiln::ID> ids;
		for (auto const& piece : pl->region_list ()) {
			auto a = boost::dynamic_pointer_cast<AudioRegion> (piece);
			// Two pieces with three lists each must give six different ids. If two pieces shared
			// one, a saved step could act on the wrong piece.
			for (auto const& list : { a->fade_in (), a->fade_out (), a->envelope () }) {
				EXPECT_TRUE (ids.insert (list->id ()).second) << "a list shared by two pieces";
			}
		}
		ASSERT_EQ (0, s->state ().save_state (""));
	}
	Messages log;
	auto back = load_session ("fades");
	ASSERT_EQ (0, back->undo ().restore_history (""));
	EXPECT_EQ (0, log.count ("could not be restored")) << log.text;
	ASSERT_EQ (2u, back->undo ().undo_depth ());
	auto tone = boost::dynamic_pointer_cast<Track> (back->routes ().route_by_name ("Tone"));
	ASSERT_TRUE (tone);
	boost::shared_ptr<Playlist> pl = tone->playlist ();
	back->undo ().undo (1);
	// With the split undone one region is left, and it still has the fade of 1000 that was drawn
	// before the split.
	ASSERT_EQ (1u, pl->region_list ().size ());
	auto whole = boost::dynamic_pointer_cast<AudioRegion> (pl->region_list ().front ());
	ASSERT_TRUE (whole);
	EXPECT_EQ (drawn, whole->id ());
	EXPECT_EQ (1000, whole->fade_in_length ());
	back->undo ().undo (1);
	// The length the fade had before it was drawn, which is where the step on the list must lead
	// back to.
	EXPECT_EQ (AudioRegion::min_fade_length, whole->fade_in_length ()) << "the drawn fade went back";
	// Redoes the fade alone. The split stays undone, so the whole region is still the one to look
	// at.
	back->undo ().redo (1);
	EXPECT_EQ (1000, whole->fade_in_length ());
}
