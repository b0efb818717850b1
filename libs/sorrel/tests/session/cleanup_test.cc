/* Clean-up of unused sources across snapshots, and the wastebasket. */
#include <map>
#include <set>
#include <vector>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "kiln/memento_command.h"
#include "kiln/property_list.h"
#include "kiln/scoped_connections.h"
#include "kiln/xml++.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/cleanup_report.h"
#include "sorrel/filename_extensions.h"
#include "sorrel/playlist.h"
#include "sorrel/region_factory.h"
#include "sorrel/session_directory.h"
#include "sorrel/session_media.h"
#include "sorrel/session_playlists.h"
#include "sorrel/session_state.h"
#include "sorrel/session_undo.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

// Runs the clean-up calls against sessions in real folders and compares three views of the result:
// what the report names, which files are still on disk, and what the session still lists. The
// helpers of the fixture get from a track to the path of its file and look that path up on disk or
// among the session's sources. Where lasting effects matter, a test drops the Session and loads
// the folder again, so the state file is judged and not what was in memory. The order of steps
// decides who uses a file: a snapshot holds what the playlists played at the moment it was saved.
class CleanupTest : public SessionTest
{
protected:
	static std::string file_of (boost::shared_ptr<AudioTrack> const& t)
	{
		// Needs a region in the track's current playlist, as front () of an empty list is
		// undefined. Callers therefore take the path before they clear the playlist or give the
		// track a new one.
		return boost::dynamic_pointer_cast<AudioFileSource> (t->playlist ()->region_list ().front ()->source ())
			->path ();
	}
	static bool exists (std::string const& p) { return Glib::file_test (p, Glib::FILE_TEST_EXISTS); }
	static int64_t size_of (std::string const& p)
	{
		GStatBuf st;
		// A file that is not there gives -1, which keeps it apart from an empty file of 0 bytes.
		return g_stat (p.c_str (), &st) == 0 ? (int64_t) st.st_size : -1;
	}
	static bool has_source_file (Session& s, std::string const& path)
	{
		// This asks what the session lists, not what the disk holds. Sources that are no audio
		// files come out of the cast as null and are passed over.
		for (auto const& i : s.media ().sources ()) {
			boost::shared_ptr<AudioFileSource> a = boost::dynamic_pointer_cast<AudioFileSource> (i.second);
			if (a && a->path () == path) {
				return true;
			}
		}
		return false;
	}
};

} // namespace

TEST_F (CleanupTest, OnlyFilesNoSnapshotUsesMoveAndEverySnapshotStillLoads)
{
	std::unique_ptr<Session> s = make_session ("Song");
	/* a: used by both snapshots; b: by "Old" only; c: by "Song" only;
	 * d: by neither, though "Old" lists it */
	std::string const a = file_of (add_tone_track (*s, 1, 0.5, 4800, "A"));
	// The track is kept in a variable because its playlist is emptied between the two saves, which
	// is what makes the snapshots differ over b.
	boost::shared_ptr<AudioTrack> tb = add_tone_track (*s, 1, 0.5, 4800, "B");
	std::string const b = file_of (tb);
	write_tone (tmp.file ("D-src.wav"), rate, 1, 500.0, 0.5, 9600);
	// Imported but put on no track, so no playlist plays it. It comes before the save of "Old",
	// which therefore lists d without using it.
	std::string const d = s->media ().import_audio_file (tmp.file ("D-src.wav")).front ()->path ();
	ASSERT_EQ (0, s->state ().save_state ("Old"));
	// Has to come after the path of b was read and after "Old" was saved: from here on only "Old"
	// plays b.
	tb->playlist ()->clear ();
	std::string const c = file_of (add_tone_track (*s, 1, 0.5, 4800, "C"));
	ASSERT_EQ (0, s->state ().save_state ());

	std::string const peaks = SessionDirectory (s->path ()).peak_path ();
	// The peak files are written by hand, one for a file that stays and one for a file that goes,
	// so the checks below do not depend on peaks having been built.
	write_file (s->media ().peak_file_path (a), "peaks of a");
	write_file (s->media ().peak_file_path (d), "peaks of d");
	// Measured before the clean-up, since d is no longer at this path afterwards. The same number
	// is expected as the space reported by the move and again by the emptying of the wastebasket.
	int64_t const d_bytes = size_of (d);
	ASSERT_GT (d_bytes, 0);

	CleanupReport rep;
	ASSERT_EQ (0, s->media ().cleanup_sources (rep));
	ASSERT_EQ (std::vector<std::string> { d }, rep.paths);
	EXPECT_EQ ((uint64_t) d_bytes, rep.space);
	std::string const dead =
		Glib::build_filename (SessionDirectory (s->path ()).dead_path (), Glib::path_get_basename (d));
	EXPECT_FALSE (exists (d));
	EXPECT_TRUE (exists (dead)) << "moved, not deleted";
	for (std::string const& kept : { a, b, c }) {
		EXPECT_TRUE (exists (kept)) << kept;
	}
	EXPECT_FALSE (exists (s->media ().peak_file_path (d)));
	EXPECT_TRUE (exists (s->media ().peak_file_path (a)));
	EXPECT_FALSE (has_source_file (*s, d));
	EXPECT_EQ (0u, s->undo ().undo_depth ());

	// A second run has to find nothing: b is still held by "Old", and d has left the session's
	// sources.
	CleanupReport again;
	ASSERT_EQ (0, s->media ().cleanup_sources (again));
	EXPECT_TRUE (again.paths.empty ());
	s.reset ();

	/* no handler answers a missing file: a load that met one would throw */
	struct Snap {
		const char* name;
		std::vector<std::string> files;
		std::vector<std::string> not_files;
	} const snaps[] = {
		{ "Song", { a, b, c }, { d } }, // b stays listed: "Old" uses it
		{ "Old", { a, b }, { c, d } },
	};
	for (Snap const& sn : snaps) {
		SCOPED_TRACE (sn.name);
		std::unique_ptr<Session> l;
		// Both snapshots live in the one folder "Song", and the last argument picks which is
		// loaded. Both were saved while d was listed and the test does not save again, so d can be
		// missing here only if the clean-up changed the state files too. l ends with each turn,
		// before the next snapshot is opened.
		ASSERT_NO_THROW (l.reset (new Session (*engine, folder ("Song"), sn.name)));
		for (std::string const& f : sn.files) {
			EXPECT_TRUE (has_source_file (*l, f)) << f;
		}
		for (std::string const& f : sn.not_files) {
			EXPECT_FALSE (has_source_file (*l, f)) << f;
		}
	}

	s.reset (new Session (*engine, folder ("Song"), "Song"));
	CleanupReport flushed;
	// The report names the file where it lies in the wastebasket, not where it was before the
	// move.
	ASSERT_EQ (0, s->media ().cleanup_trash_sources (flushed));
	EXPECT_EQ (std::vector<std::string> { dead }, flushed.paths);
	EXPECT_EQ ((uint64_t) d_bytes, flushed.space);
	EXPECT_FALSE (exists (dead));
	CleanupReport empty;
	ASSERT_EQ (0, s->media ().cleanup_trash_sources (empty));
	EXPECT_TRUE (empty.paths.empty ());
	EXPECT_EQ (0u, empty.space);
}

TEST_F (CleanupTest, ASnapshotThatCannotBeReadStopsTheCleanUp)
{
	std::unique_ptr<Session> s = make_session ("Song");
	write_tone (tmp.file ("D-src.wav"), rate, 1, 500.0, 0.5, 4800);
	std::string const d = s->media ().import_audio_file (tmp.file ("D-src.wav")).front ()->path ();
	ASSERT_EQ (0, s->state ().save_state ());
	// The unfinished tag makes a snapshot that is found by its file name but cannot be parsed.
	write_file (s->state_file_path ("Broken"), "<Session");
	Messages m;
	CleanupReport rep;
	// d is played by nothing in the readable state and would otherwise move, so the refusal comes
	// from "Broken" alone. It must come before any file is touched.
	EXPECT_EQ (-1, s->media ().cleanup_sources (rep));
	EXPECT_TRUE (rep.paths.empty ());
	EXPECT_TRUE (exists (d)) << "what the snapshot uses is not known";
	EXPECT_EQ (1, m.count ("\"Broken\" cannot be read")) << m.text;
}

TEST_F (CleanupTest, PeakFilesAreDropped)
{
	std::unique_ptr<Session> s = make_session ("Song");
	// The name of a peak file follows from the audio path alone, so the path can be one the
	// session has no source for.
	std::string const p = s->media ().peak_file_path ("/x/take.wav");
	write_file (p, "peaks");
	ASSERT_TRUE (exists (p));
	EXPECT_TRUE (s->media ().can_cleanup_peakfiles ());
	EXPECT_EQ (0, s->media ().cleanup_peakfiles ());
	EXPECT_FALSE (exists (p));
}

TEST_F (CleanupTest, WholeFileRegionsStandForEachFileAndThoseNoPlaylistPlaysGo)
{
	std::unique_ptr<Session> s = make_session ("Regions");
	add_tone_track (*s, 1, 0.5, 4800, "A");
	boost::shared_ptr<AudioTrack> tb = add_tone_track (*s, 1, 0.5, 4800, "B");
	// Two channels give one import with two sources but a single whole-file region, hence
	// "D-src/2" below.
	write_tone (tmp.file ("D-src.wav"), rate, 2, 500.0, 0.5, 9600);
	const std::string d = s->media ().import_audio_file (tmp.file ("D-src.wav")).front ()->path ();
	/* B's region only in a playlist no track uses */
	boost::shared_ptr<Playlist> spare (new Playlist (*s, "spare"));
	// The copy has to be made before B's playlist is cleared, as it is taken from the region at
	// its front.
	spare->add_region (RegionFactory::create (tb->playlist ()->region_list ().front ()), 0);
	s->playlists ().add (spare);
	tb->playlist ()->clear ();

	// Gives each region as its name and its number of sources, and checks on the way that it spans
	// its source from 0 to the end. Being a set, the result would not show the same entry twice.
	auto names = [] (Session& x) {
		std::set<std::string> n;
		for (boost::shared_ptr<Region> const& r : x.media ().whole_file_regions ()) {
			EXPECT_FALSE (r->playlist ()) << "in no playlist";
			EXPECT_EQ (0, r->start ());
			EXPECT_EQ (r->source ()->length (), r->length ()) << "the whole file";
			n.insert (r->name () + "/" + std::to_string (r->sources ().size ()));
		}
		return n;
	};
	const std::set<std::string> all { "A-src/1", "B-src/1", "D-src/2" };
	EXPECT_EQ (all, names (*s));
	ASSERT_EQ (0, s->state ().save_state ());
	s.reset ();

	s = load_session ("Regions");
	EXPECT_EQ (all, names (*s)) << "saved with the session";
	// Of the three, A is played by its track and B by "spare", which leaves D as the one removed.
	EXPECT_EQ (1u, s->media ().cleanup_regions ())
		<< "the imported file no region plays; an unused playlist counts";
	EXPECT_EQ ((std::set<std::string> { "A-src/1", "B-src/1" }), names (*s));
	EXPECT_TRUE (has_source_file (*s, d)) << "its file stays for the sources' clean-up";
	// "spare" was the last playlist to play B, so the next call removes one region and the call
	// after it none.
	s->playlists ().remove (s->playlists ().by_name ("spare"));
	EXPECT_EQ (1u, s->media ().cleanup_regions ());
	EXPECT_EQ ((std::set<std::string> { "A-src/1" }), names (*s));
	EXPECT_EQ (0u, s->media ().cleanup_regions ());

	/* the sources' clean-up takes the whole-file regions of the files it moves */
	write_tone (tmp.file ("E-src.wav"), rate, 1, 500.0, 0.5, 960);
	s->media ().import_audio_file (tmp.file ("E-src.wav"));
	EXPECT_EQ ((std::set<std::string> { "A-src/1", "E-src/1" }), names (*s));
	CleanupReport rep;
	ASSERT_EQ (0, s->media ().cleanup_sources (rep));
	EXPECT_EQ ((std::set<std::string> { "A-src/1" }), names (*s));
	// The test does not save after the clean-up. Its own last save still had A, B and D, so the
	// shorter list after loading shows that the clean-up's result reached the disk.
	s.reset ();
	s = load_session ("Regions");
	EXPECT_EQ ((std::set<std::string> { "A-src/1" }), names (*s));
}

/* A region the user keeps on no playlist is saved with the session and
 * keeps its file through the sources' clean-up; removing the unused
 * regions drops it. A saved one whose source is gone is left out at load. */
TEST_F (CleanupTest, RegionsOnNoPlaylistAreSavedAndKeepTheirFilesUntilRemoved)
{
	std::unique_ptr<Session> s = make_session ("Unplaced");
	boost::shared_ptr<AudioTrack> t = add_tone_track (*s, 1, 0.5, 4800, "A");
	std::string const file = file_of (t);
	Kiln::PropertyList plist;
	plist.add (Properties::start, 1000);
	plist.add (Properties::length, 500);
	plist.add (Properties::name, std::string ("A.1"));
	// A piece of 500 frames starting at 1000 in a file of 4800. These numbers and the name are
	// what the loaded region is compared with.
	boost::shared_ptr<Region> kept = RegionFactory::create (t->playlist ()->region_list ().front (), plist, true);
	ASSERT_TRUE (kept);
	int announced = 0;
	bool kept_when_heard = false;
	Kiln::ScopedConnection c;
	// Connected after the region was made, so that only add_unplaced_region is counted. The
	// handler asks the session during the signal, which requires the region to be in the list
	// before it is announced.
	RegionFactory::CheckNewRegion.connect_same_thread (c, [&] (boost::shared_ptr<Region> r) {
		++announced;
		kept_when_heard = s->media ().is_unplaced_region (r);
	});
	s->media ().add_unplaced_region (kept);
	s->media ().add_unplaced_region (kept);
	EXPECT_EQ (1u, s->media ().unplaced_regions ().size ()) << "kept once";
	EXPECT_EQ (1, announced) << "announced once";
	EXPECT_TRUE (kept_when_heard);
	// The handler reads s, which is reset below, so it must be gone before any later region is
	// announced.
	c.disconnect ();
	EXPECT_TRUE (s->media ().is_unplaced_region (kept));
	// With the playlist empty, the kept region is the only one besides the whole-file region that
	// still refers to A's file.
	t->playlist ()->clear ();
	ASSERT_EQ (0, s->state ().save_state ());
	s.reset ();

	s = load_session ("Unplaced");
	ASSERT_EQ (1u, s->media ().unplaced_regions ().size ());
	boost::shared_ptr<Region> back = s->media ().unplaced_regions ().front ();
	EXPECT_EQ (kept->id (), back->id ());
	EXPECT_EQ ("A.1", back->name ());
	EXPECT_EQ (1000, back->start ());
	EXPECT_EQ (500, back->length ());
	EXPECT_FALSE (back->playlist ());
	// The old region was held this long only for the comparison of its id.
	kept.reset ();

	CleanupReport rep;
	ASSERT_EQ (0, s->media ().cleanup_sources (rep));
	EXPECT_TRUE (exists (file)) << "no playlist plays it, but a kept region does";
	EXPECT_TRUE (has_source_file (*s, file));

	EXPECT_EQ (2u, s->media ().cleanup_regions ()) << "the kept region and the file's whole-file region";
	EXPECT_TRUE (s->media ().unplaced_regions ().empty ());
	ASSERT_EQ (0, s->state ().save_state ());
	s.reset ();
	s = load_session ("Unplaced");
	EXPECT_TRUE (s->media ().unplaced_regions ().empty ()) << "removed for good";

	/* a saved region whose source went: the rest of the session loads */
	boost::shared_ptr<AudioTrack> b = add_tone_track (*s, 1, 0.5, 4800, "B");
	// A copy is kept while the original stays in B's playlist, so losing the copy must not cost
	// the track anything.
	s->media ().add_unplaced_region (RegionFactory::create (b->playlist ()->region_list ().front (), plist, false));
	ASSERT_EQ (0, s->state ().save_state ());
	s.reset ();
	std::string const path = folder ("Unplaced") + "/Unplaced" + statefile_suffix;
	// The file is edited only after the session has been closed, so no open session can write over
	// the change.
	XMLTree tree (path);
	ASSERT_TRUE (tree.root ());
	XMLNode* un = tree.root ()->child ("UnplacedRegions");
	ASSERT_TRUE (un);
	// Also guards the front () below, which is undefined on an empty list.
	ASSERT_EQ (1u, un->children ("Region").size ());
	// Only the reference to the source is changed. The file stays well formed, so a failure to
	// load could only come from the region whose source is not found.
	un->children ("Region").front ()->set_property ("source-0", std::string ("123456789"));
	ASSERT_TRUE (tree.write (path));
	s = load_session ("Unplaced");
	ASSERT_TRUE (s);
	EXPECT_TRUE (s->media ().unplaced_regions ().empty ());
	EXPECT_EQ (2u, s->playlists ().get_used ().size ()) << "the tracks' playlists still load";
}

/* Each shown unused playlist is asked about in turn; the answers decide
 * which go with the files only they played, and stopping changes nothing. */
TEST_F (CleanupTest, UnusedPlaylistsGoOrStayAsAnswered)
{
	struct Case {
		const char* what;
		// The answers as the cases show them: 0 keeps the playlist, 1 deletes it, 2 deletes it and
		// all that follow, -2 keeps it and all that follow. -1 stops the whole clean-up, and so
		// does a number with no meaning, such as 7.
		std::map<std::string, int> answers; // none: no handler
		int result;
		std::vector<std::string> asked;
		std::set<std::string> gone;
	} const cases[] = {
		{ "keep, delete, keep", { { "A", 0 }, { "B", 1 }, { "C", 0 } }, 0, { "A", "B", "C" }, { "B" } },
		{ "delete all unused", { { "A", 2 } }, 0, { "A" }, { "A", "B", "C" } },
		{ "delete, then keep the rest", { { "A", 1 }, { "B", -2 } }, 0, { "A", "B" }, { "A" } },
		{ "delete, then cancel", { { "A", 1 }, { "B", -1 } }, -1, { "A", "B" }, {} },
		{ "an unknown answer stops too", { { "A", 7 } }, -1, { "A" }, {} },
		{ "nobody to ask", {}, 0, {}, {} },
	};
	int n = 0;
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		// Each case gets a folder of its own, so what one deletes cannot be missing in the next.
		std::unique_ptr<Session> s = make_session ("Takes" + std::to_string (n++));
		std::map<std::string, std::string> files;
		for (const char* name : { "A", "B", "C" }) {
			boost::shared_ptr<AudioTrack> t = add_tone_track (*s, 1, 0.5, 4800, name);
			// Read before use_new_playlist, after which the track's playlist no longer holds the
			// region. The playlist left behind keeps the name "A", "B" or "C", which is what the
			// handler is asked about.
			files[name] = file_of (t);
			ASSERT_EQ (0, t->use_new_playlist ()) << "the take's playlist is left unused";
		}
		/* a hidden playlist is never asked about and keeps what it plays */
		write_tone (tmp.file ("H-src.wav"), rate, 1, 500.0, 0.5, 960);
		std::vector<boost::shared_ptr<AudioFileSource>> h =
			s->media ().import_audio_file (tmp.file ("H-src.wav"));
		boost::shared_ptr<Playlist> hidden (new Playlist (*s, "H", true));
		hidden->add_region (AudioRegion::create (*s, Region::SourceList (h.begin (), h.end ()), "H"), 0);
		s->playlists ().add (hidden);
		files["H"] = h.front ()->path ();
		// The step has the same state before and after, so it changes nothing. It is there to give
		// the history a depth of 1, which shows afterwards whether the clean-up dropped it.
		s->undo ().begin_reversible_command ("a step");
		s->undo ().add_command (
			new MementoCommand<Playlist> (*hidden, &hidden->get_state (), &hidden->get_state ()));
		s->undo ().commit_reversible_command ();

		std::vector<std::string> asked;
		Kiln::ScopedConnection answering;
		// The signal is static and so shared by all sessions. The scoped connection ends with each
		// turn of the loop, which keeps one case's answers out of the next.
		if (!c.answers.empty ()) {
			SessionMedia::AskAboutPlaylistDeletion.connect_same_thread (
				answering, [&] (boost::shared_ptr<Playlist> p) {
					asked.push_back (p->name ());
					auto a = c.answers.find (p->name ());
					// A playlist without an answer is kept, but its name is already in asked and
					// fails the comparison there.
					return a == c.answers.end () ? 0 : a->second;
				});
		}
		CleanupReport rep;
		EXPECT_EQ (c.result, s->media ().cleanup_sources (rep));
		EXPECT_EQ (c.asked, asked);
		// In "delete, then cancel" A was answered with 1, yet A and its file must both still be
		// there: answers may take effect only once the asking has ended without a stop.
		for (auto const& f : files) {
			bool const gone = c.gone.count (f.first) > 0;
			EXPECT_EQ (!gone, (bool) s->playlists ().by_name (f.first)) << f.first;
			EXPECT_EQ (!gone, exists (f.second))
				<< f.first << ": a file only a deleted playlist played moves";
		}
		// Each playlist plays one file of its own, so as many files move as playlists go: three
		// for "delete all unused", with H staying.
		EXPECT_EQ (c.gone.size (), rep.paths.size ());
		// Every run that returns 0 empties the history, even where nothing went, as in "nobody to
		// ask".
		EXPECT_EQ (c.result == 0 ? 0u : 1u, s->undo ().undo_depth ()) << "stopping keeps the history";
	}
}
