/* The editor's commands that others reach through its interface, in a
 * running program with a session: splitting and separating regions and
 * their undo, playlist commands on a lane and its group, the question
 * about deleting an unused playlist, regions made of the time selection
 * and the region list showing them, scrolling a lane
 * into view, the fade images, and the requests of control surfaces and
 * the keyboard reaching the editor. */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gdk/gdkkeysyms.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/toggleaction.h>

#include "guikit/action_manager.h"
#include "guikit/keyboard.h"
#include "kiln/command.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/cleanup_report.h"
#include "sorrel/control_protocol.h"
#include "sorrel/playlist.h"
#include "sorrel/route_group.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_playlists.h"
#include "sorrel/session_route_groups.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"
#include "sorrel/track.h"
#include "tableau/canvas.h"

#include "editor/editor.h"
#include "editor/editor_regions.h"
#include "editor/editor_side_panel.h"
#include "editor/fade_images.h"
#include "editor/ops/ranges.h"
#include "editor/pointer_dispatch.h"
#include "editor/visual_change_queue.h"
#include "lanes/playlist_undo.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "tests/app_fixture.h"
#include "tests/dialog_answers.h"
#include "tests/wav_file.h"

using SORREL::samplepos_t;

namespace {

// Each pair is a start and an exclusive end on the timeline: a region at 1000 with 48000 samples
// is { 1000, 49000 }, so pieces that meet share a number.
typedef std::vector<std::pair<samplepos_t, samplepos_t>> Spans;

// The program, its session and the editor are started once and shared by the tests here. Whatever
// a test leaves behind (tracks, selection, mouse mode, clicked range) is still there for the next
// one, which is why the tests remove their routes and clear the selection at the end.
class EditorOpsTest : public AppFixture
{
protected:
	// Static because it is found once for the suite. It stays null when the setup of the suite
	// stops early, and SetUp then fails the test before its body runs.
	static inline Editor* ed = nullptr;
	// Set again in SetUp, since gtest makes a new fixture object for every test.
	SORREL::Session* s = nullptr;

	static void SetUpTestSuite ()
	{
		if (!fresh_folders ("/tmp/mz-editor-ops-XXXXXX")) {
			return;
		}
		start_ui ();
		start_session ();
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		// The length must match the 48000 samples that tone_track gives its region.
		write_wav (home + "/tone.wav", 48000);
	}

	static void TearDownTestSuite () { remove_home (); }

	void SetUp () override
	{
		ASSERT_TRUE (ed && ui->session ());
		s = ui->session ();
		ui->main_window_ref ().resize (1200, 800);
		ActionManager::get_action ("Common", "show-editor")->activate ();
		ui->main_window_ref ().present ();
		// Showing and resizing the window take effect only as the main loop runs, so the test
		// waits for a canvas that is mapped and wide enough to work on.
		ASSERT_TRUE (run_until (
			[] { return ed->track_canvas ()->get_mapped () && ed->visible_canvas_width () > 300; }));
		// The editor outlives the tests, so a selection left by an earlier one would change what
		// the next one's commands act on.
		ed->get_selection ().clear ();
		run_pending ();
	}

	/* a new track holding the tone, 48000 samples, at pos */
	boost::shared_ptr<SORREL::AudioTrack> tone_track (std::string const& name, samplepos_t pos = 0)
	{
		std::list<boost::shared_ptr<SORREL::AudioTrack>> tl =
			s->routes ().new_audio_track (1, 2, nullptr, 1, name);
		// EXPECT and not ASSERT, because gtest's fatal assertions can be used only in functions
		// that return void.
		EXPECT_EQ (1u, tl.size ());
		boost::shared_ptr<SORREL::AudioTrack> t = tl.front ();
		std::vector<boost::shared_ptr<SORREL::AudioFileSource>> srcs =
			s->media ().import_audio_file (home + "/tone.wav");
		EXPECT_FALSE (srcs.empty ());
		SORREL::Region::SourceList sl (srcs.begin (), srcs.end ());
		// The region carries the name given for the track, which later tests use to tell whose
		// region a new one came from. With pos 1000 its span is 1000 to 49000, and a timeline
		// position p lies p - 1000 samples into the sound.
		t->playlist ()->add_region (SORREL::AudioRegion::create (*s, sl, name, 0, 48000), pos);
		run_pending ();
		return t;
	}

	static Spans spans (boost::shared_ptr<SORREL::Playlist> pl)
	{
		Spans v;
		for (auto const& r : pl->region_list ()) {
			v.push_back (std::make_pair (r->position (), r->position () + r->length ()));
		}
		// Sorted, so that comparisons do not depend on the order in which the playlist holds its
		// regions.
		std::sort (v.begin (), v.end ());
		return v;
	}

	RouteTimeAxisView* lane (boost::shared_ptr<SORREL::Route> r) { return ed->rtav_from_route (r); }
};

} // namespace

/* Each way of cutting regions leaves pieces that together are the region
 * again, on the same sound, and one undo brings the whole region back. */
TEST_F (EditorOpsTest, SplitsAndSeparationsAreOneUndoStepEach)
{
	boost::shared_ptr<SORREL::AudioTrack> t = tone_track ("Cut", 1000);
	boost::shared_ptr<SORREL::Playlist> pl = t->playlist ();
	RouteTimeAxisView* l = lane (t);
	ASSERT_TRUE (l);
	// Holding the pointer keeps the uncut region alive through the cuts, so its source and id can
	// still be asked for when the playlist holds pieces instead.
	boost::shared_ptr<SORREL::Region> whole = pl->region_list ().front ();
	Spans const original { { 1000, 49000 } };

	// The cuts are stored as functions and run one by one in the loop below. They look up the
	// playlist's region when they run, not when the table is built, because each case starts from
	// what the previous undo put back.
	struct Case {
		char const* what;
		std::function<void ()> cut;
		Spans pieces;
	};
	Case const cases[] = {
		{ "split at a position",
		  [&] {
			  RegionSelection rs;
			  ed->get_regionviews_by_id (pl->region_list ().front ()->id (), rs);
			  ASSERT_EQ (1u, rs.size ());
			  ed->split_regions_at (SORREL::MusicSample (25000), rs);
		  },
		  { { 1000, 25000 }, { 25000, 49000 } } },
		{ "split at points, unsorted, one outside",
		  [&] {
			  // The points are timeline positions. 60000 lies past the region's end at 49000 and
			  // cuts nothing; the other three, once in order, give four pieces.
			  std::list<samplepos_t> at { 30000, 10000, 60000, 20000 };
			  ed->split_region_at_points (pl->region_list ().front (), at, false);
		  },
		  { { 1000, 10000 }, { 10000, 20000 }, { 20000, 30000 }, { 30000, 49000 } } },
		{ "separate at the time selection of the lane",
		  [&] {
			  ed->get_selection ().set (l);
			  // A time range includes its last sample: 12000 to 35999 is 24000 samples, so the
			  // middle piece ends at 36000 in the exclusive form of the spans.
			  ed->get_selection ().add (12000, 35999);
			  ed->get_selection ().add (l);
			  ed->separate_region_from_selection ();
		  },
		  { { 1000, 12000 }, { 12000, 36000 }, { 36000, 49000 } } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		// Read anew for each case, so that the check below counts the steps of this cut alone.
		uint32_t const depth = s->undo ().undo_depth ();
		c.cut ();
		run_pending ();
		EXPECT_EQ (c.pieces, spans (pl));
		EXPECT_EQ (depth + 1, s->undo ().undo_depth ());
		for (auto const& r : pl->region_list ()) {
			EXPECT_EQ (whole->source (0), r->source (0)) << "every piece plays the same sound";
		}
		// Views may appear only after the main loop has run. The lookup adds to the selection it
		// is given, so a fresh one is used on each try; otherwise views found in earlier tries
		// could add to the count.
		ASSERT_TRUE (run_until ([&] {
			RegionSelection rs;
			for (auto const& r : pl->region_list ()) {
				ed->get_regionviews_by_id (r->id (), rs);
			}
			return rs.size () == c.pieces.size ();
		})) << "each piece has its view";
		// Exactly one step is taken back. A cut that had been spread over two steps would leave
		// the playlist in pieces here.
		s->undo ().undo (1);
		run_pending ();
		EXPECT_EQ (original, spans (pl));
		// Drops the lane and the time range that the last case selects, before the edge cases
		// below.
		ed->get_selection ().clear ();
	}

	/* cutting nothing is no undo step */
	uint32_t const depth = s->undo ().undo_depth ();
	RegionSelection rs;
	ed->get_regionviews_by_id (whole->id (), rs);
	// 1000 and 49000 are the region's own edges. A cut at either would leave one piece with no
	// length, so the region stays whole and the undo depth does not move.
	ed->split_regions_at (SORREL::MusicSample (1000), rs);
	ed->split_regions_at (SORREL::MusicSample (49000), rs);
	EXPECT_EQ (depth, s->undo ().undo_depth ());
	EXPECT_EQ (original, spans (pl));
	s->routes ().remove_route (t);
}

/* Separating at a range works on the lanes of the selected regions when
 * no lane is selected, leaves a destructive track whole, and does nothing
 * without a time selection in the object mode. */
TEST_F (EditorOpsTest, SeparationTakesTheRangeLanesAndSparesDestructiveTracks)
{
	boost::shared_ptr<SORREL::AudioTrack> a = tone_track ("SepA", 1000);
	boost::shared_ptr<SORREL::AudioTrack> b = tone_track ("SepB", 1000);
	boost::shared_ptr<SORREL::AudioTrack> c = tone_track ("SepC", 1000);
	Spans const whole { { 1000, 49000 } };
	Spans const cut { { 1000, 12000 }, { 12000, 36000 }, { 36000, 49000 } };
	// The mode stays in the shared editor from test to test, so it is set here; the part at the
	// end without a time selection depends on it.
	ed->set_mouse_mode (Editing::MouseObject, true);

	/* no lane selected: only the lane of the selected region */
	RegionSelection rs;
	// The selection stays empty until the view exists, so the wait ends with the first successful
	// lookup and rs.front () can be used below.
	ASSERT_TRUE (run_until ([&] {
		ed->get_regionviews_by_id (a->playlist ()->region_list ().front ()->id (), rs);
		return !rs.empty ();
	}));
	ed->get_selection ().clear ();
	ed->get_selection ().add (12000, 35999);
	/* a range drawn takes the objects away: the region goes in after it */
	ed->get_selection ().regions.add (rs.front ());
	// The case is about the fallback to the regions' lanes. With a lane selected, the same result
	// could come from the lane selection instead.
	ASSERT_TRUE (ed->get_selection ().tracks.empty ());
	ed->separate_region_from_selection ();
	run_pending ();
	EXPECT_EQ (cut, spans (a->playlist ()));
	EXPECT_EQ (whole, spans (b->playlist ()));
	EXPECT_EQ (whole, spans (c->playlist ()));
	s->undo ().undo (1);
	run_pending ();
	ed->get_selection ().clear ();

	/* the lanes selected, one of them destructive */
	c->set_mode (SORREL::Destructive);
	// Lane a is left out on purpose: its region lies under the same range and must stay whole
	// because its lane is not selected.
	ed->get_selection ().set (lane (b));
	ed->get_selection ().add (lane (c));
	ed->get_selection ().add (12000, 35999);
	ed->separate_region_from_selection ();
	run_pending ();
	EXPECT_EQ (whole, spans (a->playlist ()));
	EXPECT_EQ (cut, spans (b->playlist ()));
	EXPECT_EQ (whole, spans (c->playlist ())) << "a destructive track is never cut";
	s->undo ().undo (1);
	run_pending ();
	c->set_mode (SORREL::Normal);

	/* no time selection: no range to separate at */
	ed->get_selection ().clear_time ();
	uint32_t const depth = s->undo ().undo_depth ();
	// The playhead is put inside the regions (1000 < 30000 < 49000), so a separation that fell
	// back on the playhead would show up in the spans. Locating is only a request, hence the wait
	// for it to arrive.
	s->transport ().request_locate (30000);
	ASSERT_TRUE (run_until ([&] { return s->transport ().transport_sample () == 30000; }));
	ed->separate_region_from_selection ();
	run_pending ();
	EXPECT_EQ (depth, s->undo ().undo_depth ());
	EXPECT_EQ (whole, spans (b->playlist ()));
	ed->get_selection ().clear ();
	for (auto const& t : { a, b, c }) {
		s->routes ().remove_route (t);
	}
}

/* The clicked range makes a region on each selected lane from its top
 * region: the range's stretch of sound under a new level of the name, on
 * no playlist, kept by the session and listed, with no undo step. */
TEST_F (EditorOpsTest, RegionsFromTheClickedRangeAreListedOnNoPlaylist)
{
	// The first two tracks get selected; the third has the same sound at the same place and shows
	// that an unselected lane yields no region.
	boost::shared_ptr<SORREL::AudioTrack> const ta = tone_track ("FromA", 1000);
	boost::shared_ptr<SORREL::AudioTrack> const tb = tone_track ("FromB", 1000);
	boost::shared_ptr<SORREL::AudioTrack> const tc = tone_track ("FromC", 1000);
	Spans const whole { { 1000, 49000 } };
	EditorRegions& list = *ed->side_panel ().region_list ();
	Selection& sel = ed->get_selection ();

	/* two lanes and a range on them, as a click leaves them */
	auto select = [&] {
		sel.clear ();
		sel.set (lane (ta));
		sel.add (lane (tb));
		// This range is a decoy. It comes first in the time selection, so a command that took the
		// first range and not the clicked one would give a start of 1000 and a length of 1000.
		sel.add (2000, 2999);
		// Adding a range returns its id, and that id is what marks it as clicked. 11000 to 20999
		// is 10000 samples, and the region lies at 1000, so the new region starts 11000 - 1000 =
		// 10000 samples into the sound.
		ed->pointer ().set_clicked_selection (sel.add (11000, 20999));
		ed->pointer ().set_clicked_axisview (lane (ta));
	};
	auto made_since = [&] (size_t before) {
		// Relies on new regions being put at the end of the session's list: whatever follows the
		// first `before` entries was made since the count was taken.
		SORREL::RegionList const kept = s->media ().unplaced_regions ();
		return std::vector<boost::shared_ptr<SORREL::Region>> (std::next (kept.begin (), before), kept.end ());
	};
	auto check = [&] (std::vector<boost::shared_ptr<SORREL::Region>> const& made, char const* what) {
		ASSERT_EQ (2u, made.size ()) << what << ": one per selected lane";
		std::set<std::string> stems;
		for (boost::shared_ptr<SORREL::Region> const& r : made) {
			// Without a dot, find gives npos and the stem is the whole name, which the check two
			// lines on reports as a missing new level.
			std::string const stem = r->name ().substr (0, r->name ().find ('.'));
			stems.insert (stem);
			EXPECT_NE (stem, r->name ()) << what << ": a new level of the name";
			EXPECT_EQ (10000, r->start ()) << what << ": from the range's start in the sound";
			EXPECT_EQ (10000, r->length ()) << what;
			EXPECT_EQ (0u, r->layer ()) << what;
			EXPECT_FALSE (r->playlist ()) << what;
		}
		// Together with the count of two, comparing sets shows one region from each selected lane,
		// in whichever order they were made.
		EXPECT_EQ ((std::set<std::string> { "FromA", "FromB" }), stems) << what;
		// The row may appear only after the main loop has run, so the list is polled.
		EXPECT_TRUE (run_until ([&] { return list.row_of (made[0]) && list.row_of (made[1]); })) << what;
		for (boost::shared_ptr<SORREL::Region> const& r : made) {
			Gtk::TreeModel::Row row = list.row_of (r);
			ASSERT_TRUE (row) << what;
			EXPECT_EQ (r->name (), std::string (row[list.columns ().name])) << what;
		}
		for (auto const& t : { ta, tb, tc }) {
			EXPECT_EQ (whole, spans (t->playlist ())) << what << ": no playlist changes";
		}
	};

	select ();
	uint32_t const depth = s->undo ().undo_depth ();
	size_t before = s->media ().unplaced_regions ().size ();
	region_from_selection (*ed);
	std::vector<boost::shared_ptr<SORREL::Region>> const first = made_since (before);
	check (first, "region_from_selection");
	EXPECT_EQ (depth, s->undo ().undo_depth ()) << "no undo step";
	EXPECT_EQ (2u, sel.time.size ()) << "the selection stays";
	EXPECT_EQ (2u, sel.tracks.size ());
	// Fills the list again from the session, which shows that the rows do not hang on the notice
	// given when the regions were made.
	list.redisplay ();
	EXPECT_TRUE (list.row_of (first[0]) && list.row_of (first[1])) << "kept in the list when it is made again";

	before = s->media ().unplaced_regions ().size ();
	// The selection is not made again first: this call works on the one that region_from_selection
	// left in place, and clears it afterwards.
	ed->new_region_from_selection ();
	std::vector<boost::shared_ptr<SORREL::Region>> const second = made_since (before);
	check (second, "new_region_from_selection");
	// The same range of the same lane gives a different name the second time.
	EXPECT_NE (first[0]->name (), second[0]->name ());
	EXPECT_TRUE (sel.time.empty () && sel.tracks.empty ()) << "the selection is cleared";
	// 0 stands for no clicked range, so the id of a range that has been cleared is not left
	// behind.
	EXPECT_EQ (0u, ed->pointer ().clicked_selection ());
	EXPECT_EQ (depth, s->undo ().undo_depth ());

	// Each entry takes away one thing that select () has set up while the rest stays, so every
	// condition is tested by itself.
	struct Nothing {
		char const* what;
		std::function<void ()> spoil;
	} const nothing[] = {
		{ "no lane clicked", [&] { ed->pointer ().set_clicked_axisview (nullptr); } },
		{ "no time selection", [&] { sel.clear_time (); } },
		{ "a range made without a click", [&] { ed->pointer ().set_clicked_selection (0); } },
		{ "the clicked range gone", [&] { ed->pointer ().set_clicked_selection (sel.time.back ().id + 100); } },
	};
	for (Nothing const& n : nothing) {
		// Made afresh for each case, because the one before has spoiled part of it.
		select ();
		n.spoil ();
		before = s->media ().unplaced_regions ().size ();
		region_from_selection (*ed);
		EXPECT_EQ (before, s->media ().unplaced_regions ().size ()) << n.what;
	}

	/* removing the unused regions takes them out of the list */
	s->media ().cleanup_regions ();
	list.redisplay ();
	// The vectors still hold these regions, so their rows can be looked for even after the session
	// has let them go.
	for (auto const& r : { first[0], first[1], second[0], second[1] }) {
		EXPECT_FALSE (list.row_of (r));
	}
	sel.clear ();
	// The clicked lane belongs to a route that is removed next, so the pointer to it is cleared
	// first.
	ed->pointer ().set_clicked_axisview (nullptr);
	for (auto const& t : { ta, tb, tc }) {
		s->routes ().remove_route (t);
	}
}

/* The selection drag's regions: the clicked range, or without one the
 * whole extent of the time selection, on each selected lane; neither
 * kept by the session nor listed until a playlist takes one. */
TEST_F (EditorOpsTest, RegionsForTheSelectionDragCoverTheClickedRangeOrTheWholeSelection)
{
	boost::shared_ptr<SORREL::AudioTrack> const ta = tone_track ("DragA", 1000);
	boost::shared_ptr<SORREL::AudioTrack> const tb = tone_track ("DragB", 1000);
	Selection& sel = ed->get_selection ();
	sel.clear ();
	sel.set (lane (ta));
	sel.add (lane (tb));
	sel.add (11000, 15999);
	// The id is kept so that the second case can name this range as the clicked one.
	uint32_t const second = sel.add (30000, 30999);
	size_t const kept = s->media ().unplaced_regions ().size ();

	// start is counted in the sound, length in samples. The extent runs from 11000 to 30999, over
	// the gap between the ranges: 20000 samples, starting 11000 - 1000 = 10000 into the sound. The
	// second range alone starts at 30000 - 1000 = 29000 and is 1000 long.
	struct Case {
		char const* what;
		uint32_t clicked;
		samplepos_t start;
		samplepos_t length;
	} const cases[] = {
		{ "no clicked range: the whole extent", 0, 10000, 20000 },
		{ "the clicked range", second, 29000, 1000 },
	};
	for (Case const& c : cases) {
		ed->pointer ().set_clicked_selection (c.clicked);
		std::vector<boost::shared_ptr<SORREL::Region>> made;
		create_region_from_selection (*ed, made);
		ASSERT_EQ (2u, made.size ()) << c.what;
		for (boost::shared_ptr<SORREL::Region> const& r : made) {
			EXPECT_EQ (c.start, r->start ()) << c.what;
			EXPECT_EQ (c.length, r->length ()) << c.what;
			EXPECT_EQ (0u, r->name ().find ("Drag")) << c.what;
			EXPECT_NE (std::string::npos, r->name ().find ('.')) << c.what << ": a new level of the name";
			EXPECT_FALSE (r->playlist ()) << c.what;
		}
		// Waiting for something that should not happen has no end, so whatever is queued is run
		// once and the row must still be missing.
		run_pending ();
		EXPECT_FALSE (ed->side_panel ().region_list ()->row_of (made[0])) << c.what;
	}
	EXPECT_EQ (kept, s->media ().unplaced_regions ().size ());
	ed->pointer ().set_clicked_selection (0);
	// The time selection stays, so the empty result below is due to the missing lanes alone.
	sel.clear_tracks ();
	std::vector<boost::shared_ptr<SORREL::Region>> none;
	create_region_from_selection (*ed, none);
	EXPECT_TRUE (none.empty ()) << "no lane selected";
	sel.clear ();
	for (auto const& t : { ta, tb }) {
		s->routes ().remove_route (t);
	}
}

/* An edit's undo recorder gives a command for each playlist the edit
 * changed, from the state before its first change, and none for a
 * playlist it left as it was; each command takes its own playlist back. */
TEST_F (EditorOpsTest, PlaylistUndoRecorderCommandsOnlyChangedPlaylists)
{
	boost::shared_ptr<SORREL::AudioTrack> const ta = tone_track ("RecA", 1000);
	boost::shared_ptr<SORREL::AudioTrack> const tb = tone_track ("RecB", 1000);
	boost::shared_ptr<SORREL::AudioTrack> const tc = tone_track ("RecC", 1000);
	boost::shared_ptr<SORREL::Playlist> const a = ta->playlist ();
	boost::shared_ptr<SORREL::Playlist> const b = tb->playlist ();
	boost::shared_ptr<SORREL::Playlist> const c = tc->playlist ();
	Spans const original { { 1000, 49000 } };

	PlaylistUndoRecorder undo;
	undo.record (a);
	a->region_list ().front ()->set_position (5000);
	undo.record (a); /* again after a change: the first state stays */
	undo.record (b);
	b->remove_region (b->region_list ().front ());
	// Recorded and then left alone, to show that recording by itself gives no command.
	undo.record (c);
	EXPECT_TRUE (undo.recorded (a) && undo.recorded (b) && undo.recorded (c));

	std::vector<std::unique_ptr<Command>> made = undo.take_commands ();
	EXPECT_TRUE (undo.empty ());
	ASSERT_EQ (2u, made.size ()) << "the unchanged playlist has no command";
	// Undone in the reverse of the order they were made, as a step of several commands is taken
	// back.
	for (auto i = made.rbegin (); i != made.rend (); ++i) {
		(*i)->undo ();
	}
	run_pending ();
	EXPECT_EQ (original, spans (a));
	EXPECT_EQ (original, spans (b));
	EXPECT_EQ (original, spans (c));
	(*made[0]) ();
	run_pending ();
	// Calling a command does its edit again. The region is back at 5000 with its length unchanged,
	// so it ends at 5000 + 48000 = 53000.
	EXPECT_EQ (Spans ({ { 5000, 53000 } }), spans (a)) << "the first command is the first playlist's";
	EXPECT_EQ (original, spans (b));
	(*made[1]) ();
	EXPECT_TRUE (b->empty ());
	// Frees the commands without undoing them: a stays at 5000 and b stays empty, which is where
	// the next part begins.
	made.clear ();

	/* one playlist's command alone, the others' states kept; into the
	 * session, an unchanged playlist adds nothing to the step */
	undo.record (a);
	undo.record (c);
	// Back from 5000 to 1000, which is a change against the state recorded just before and so
	// earns a command.
	a->region_list ().front ()->set_position (1000);
	EXPECT_FALSE (undo.take_command (b)) << "not recorded";
	// Taking the command also forgets the playlist's record. The command itself is destroyed at
	// the end of this statement and does not reach the session's undo history.
	EXPECT_TRUE (undo.take_command (a));
	EXPECT_FALSE (undo.recorded (a));
	EXPECT_TRUE (undo.recorded (c));
	uint32_t const depth = s->undo ().undo_depth ();
	// The recorder only adds commands to the step that is open in the session; beginning and
	// committing it are left to the caller.
	ed->begin_reversible_command ("recorded");
	EXPECT_FALSE (undo.add_command (*s, c));
	undo.record (c);
	c->region_list ().front ()->set_position (3000);
	// The count is of commands added, not of playlists recorded.
	EXPECT_EQ (1u, undo.add_commands (*s));
	ed->commit_reversible_command ();
	EXPECT_EQ (depth + 1, s->undo ().undo_depth ());
	s->undo ().undo (1);
	run_pending ();
	EXPECT_EQ (original, spans (c));
	for (auto const& t : { ta, tb, tc }) {
		s->routes ().remove_route (t);
	}
}

/* New, copied and cleared playlists go to the lane and the lanes its
 * active group selects with it, and to them only. */
TEST_F (EditorOpsTest, PlaylistCommandsActOnTheLaneAndItsSelectingGroup)
{
	std::vector<boost::shared_ptr<SORREL::AudioTrack>> grouped;
	for (char const* n : { "PA", "PB", "PC" }) {
		grouped.push_back (tone_track (n, 2000));
	}
	boost::shared_ptr<SORREL::AudioTrack> alone = tone_track ("Alone", 2000);
	// Handed over to the session's groups in the next line and taken out again with
	// remove_route_group at the end; the test does not delete it.
	SORREL::RouteGroup* g = new SORREL::RouteGroup (*s, "Takes");
	s->groups ().add_route_group (g);
	for (auto const& t : grouped) {
		g->add (t);
	}
	// Being active is not enough for the commands to spread over the group: it must also share
	// selection, which is switched off by itself further down.
	g->set_active (true);
	g->set_select (true);

	// These pointers keep the old playlists within reach after the tracks have moved on to new
	// ones.
	std::vector<boost::shared_ptr<SORREL::Playlist>> before;
	for (auto const& t : grouped) {
		before.push_back (t->playlist ());
	}
	boost::shared_ptr<SORREL::Playlist> alone_before = alone->playlist ();

	// Given on the middle member, so the copies on the first and third come from the group and not
	// from the lane itself.
	ed->copy_playlists (lane (grouped[1]));
	run_pending ();
	for (size_t i = 0; i < grouped.size (); ++i) {
		SCOPED_TRACE (grouped[i]->name ());
		ASSERT_NE (before[i], grouped[i]->playlist ()) << "a playlist of its own";
		EXPECT_EQ (spans (before[i]), spans (grouped[i]->playlist ())) << "holding the same regions";
		EXPECT_NE (before[i]->region_list ().front ()->id (),
			   grouped[i]->playlist ()->region_list ().front ()->id ())
			<< "as copies";
		EXPECT_EQ (grouped[i]->id (), grouped[i]->playlist ()->orig_track_id ());
	}
	EXPECT_EQ (alone_before, alone->playlist ()) << "a lane outside the group keeps its playlist";

	/* one lane alone is asked for the name, whoever gives the command */
	{
		Answers a { { { false, GTK_RESPONSE_ACCEPT } } };
		// The answering must be started before the command, because the command returns only when
		// its question has been answered.
		a.start ();
		ed->new_playlists (lane (alone));
		ASSERT_EQ (1u, a.done);
		EXPECT_NE (std::string::npos, a.texts[0].find ("Name for new playlist:")) << a.texts[0];
	}
	run_pending ();
	EXPECT_NE (alone_before, alone->playlist ());
	EXPECT_TRUE (alone->playlist ()->empty ()) << "a new playlist is empty";
	EXPECT_EQ (spans (before[0]), spans (grouped[0]->playlist ())) << "an ungrouped lane acts alone";

	uint32_t const depth = s->undo ().undo_depth ();
	ed->clear_playlists (lane (grouped[0]));
	run_pending ();
	EXPECT_EQ (depth + 1, s->undo ().undo_depth ()) << "one undo step for the group";
	for (auto const& t : grouped) {
		EXPECT_TRUE (t->playlist ()->empty ()) << t->name ();
	}
	// One step brings back the regions of all three lanes, so the group's playlists were cleared
	// in a single command.
	s->undo ().undo (1);
	run_pending ();
	for (size_t i = 0; i < grouped.size (); ++i) {
		EXPECT_EQ (spans (before[i]), spans (grouped[i]->playlist ())) << "back after the undo";
	}
	EXPECT_EQ (spans (alone_before), Spans ({ { 2000, 50000 } })) << "the old playlist untouched";

	// The group stays active; only the sharing of selection ends, and the clearing then stops at
	// the lane it was given.
	g->set_select (false);
	ed->clear_playlists (lane (grouped[2]));
	run_pending ();
	EXPECT_FALSE (grouped[0]->playlist ()->empty ()) << "a group that does not share selection is left out";
	EXPECT_TRUE (grouped[2]->playlist ()->empty ());

	s->groups ().remove_route_group (g);
	for (auto const& t : grouped) {
		s->routes ().remove_route (t);
	}
	s->routes ().remove_route (alone);
}

/* A lane below the page is scrolled up to its bottom edge, one above it
 * or asked at the top to the top, one on the page not at all; stepping a
 * lane reports whether it scrolled. */
TEST_F (EditorOpsTest, ALaneIsScrolledIntoView)
{
	// Enough lanes to be taller than the page by a wide margin, which the wait below makes sure
	// of.
	std::list<boost::shared_ptr<SORREL::AudioTrack>> tl = s->routes ().new_audio_track (1, 2, nullptr, 14, "Many");
	ASSERT_EQ (14u, tl.size ());
	// A reference to the live adjustment, so the reads below see the value after each scroll.
	Gtk::Adjustment const& adj = ed->vertical_adjustment ();
	ASSERT_TRUE (run_until ([&] { return adj.get_upper () > adj.get_page_size () + 300; }));
	std::vector<TimeAxisView*> lanes (ed->get_track_views ().begin (), ed->get_track_views ().end ());
	TimeAxisView& first = *lanes.front ();
	auto settle = [] { return run_until ([] { return ed->visual_changes ().pending ().pending == 0; }); };
	/* a lane whose bottom lies below the page but not at the very end */
	TimeAxisView* below = 0;
	for (TimeAxisView* tv : lanes) {
		// The second condition leaves room to bring the lane's top to the page's top without the
		// adjustment stopping at its end. With a page of 500 and an upper of 1000, a lane at 450
		// that is 70 high qualifies: 520 > 510 and 950 < 1000.
		if (tv->y_position () + tv->current_height () > adj.get_page_size () + 10 &&
		    tv->y_position () + adj.get_page_size () < adj.get_upper ()) {
			below = tv;
			break;
		}
	}
	ASSERT_TRUE (below);

	ed->reset_y_origin (0);
	ASSERT_TRUE (settle ());
	ed->ensure_time_axis_view_is_visible (first, false);
	EXPECT_EQ (0, adj.get_value ()) << "on the page already";

	ed->ensure_time_axis_view_is_visible (*below, false);
	EXPECT_DOUBLE_EQ (below->y_position () + below->current_height (), adj.get_value () + adj.get_page_size ())
		<< "its bottom at the page's bottom";
	// Depends on the call before, which has left the lane's bottom exactly on the page's edge.
	// That does not count as being on the page, so the same call now scrolls further.
	ed->ensure_time_axis_view_is_visible (*below, false);
	EXPECT_DOUBLE_EQ (below->y_position (), adj.get_value ()) << "a bottom exactly on the page's: to the top";

	ed->ensure_time_axis_view_is_visible (*lanes[2], true);
	EXPECT_DOUBLE_EQ (lanes[2]->y_position (), adj.get_value ()) << "at the top when asked";

	ed->ensure_time_axis_view_is_visible (first, false);
	EXPECT_EQ (0, adj.get_value ()) << "above the page: to its top";
	// The stepping below starts from the origin, so queued changes are let through first.
	ASSERT_TRUE (settle ());
	EXPECT_FALSE (ed->scroll_up_one_track ()) << "at the top nothing to scroll";
	EXPECT_TRUE (ed->scroll_down_one_track ());
	ASSERT_TRUE (settle ());
	// From the very top, one step down puts the second lane's top at the origin.
	EXPECT_DOUBLE_EQ (lanes[1]->y_position (), ed->get_y_origin ());

	for (auto const& t : tl) {
		s->routes ().remove_route (t);
	}
}

/* Each fade shape has its image, in and out. */
TEST_F (EditorOpsTest, EveryFadeShapeHasItsImage)
{
	for (SORREL::FadeShape sh : { SORREL::FadeLinear, SORREL::FadeFast, SORREL::FadeSlow, SORREL::FadeConstantPower,
				      SORREL::FadeSymmetric }) {
		for (bool in : { true, false }) {
			SCOPED_TRACE (testing::Message () << sh << (in ? " in" : " out"));
			Gtk::Image* im = ed->fade_images ().fade_image (sh, in);
			ASSERT_TRUE (im);
			ASSERT_TRUE (im->get_pixbuf ());
			EXPECT_EQ (32, im->get_pixbuf ()->get_width ());
		}
	}
	// Two shapes must not share one image; a lookup that gave the same picture for everything
	// would pass the loop above.
	EXPECT_NE (ed->fade_images ().fade_image (SORREL::FadeFast, true),
		   ed->fade_images ().fade_image (SORREL::FadeSlow, true));
}

/* What control surfaces and the keyboard ask reaches the editor, in the
 * GUI thread, from any thread. */
TEST_F (EditorOpsTest, SurfaceAndKeyboardRequestsReachTheEditor)
{
	ed->reset_zoom (1024);
	// The zoom changes through the main loop, so each step is waited for; the next one halves or
	// doubles the value reached here.
	ASSERT_TRUE (run_until ([] { return ed->get_current_zoom () == 1024; }));
	SORREL::ControlProtocol::ZoomIn ();
	ASSERT_TRUE (run_until ([] { return ed->get_current_zoom () == 512; })) << "zoom in halves";
	// join () blocks the thread that runs the main loop, so the request has to return without
	// waiting for the GUI. The zoom itself changes later, inside the wait below.
	std::thread ([] { SORREL::ControlProtocol::ZoomOut (); }).join ();
	ASSERT_TRUE (run_until ([] { return ed->get_current_zoom () == 1024; })) << "from another thread too";

	boost::shared_ptr<SORREL::AudioTrack> t = tone_track ("Surface", 0);
	uint32_t const depth = s->undo ().undo_depth ();
	RegionSelection rs;
	ed->get_regionviews_by_id (t->playlist ()->region_list ().front ()->id (), rs);
	ed->split_regions_at (SORREL::MusicSample (100), rs);
	ASSERT_EQ (2u, t->playlist ()->n_regions ());
	SORREL::ControlProtocol::Undo ();
	ASSERT_TRUE (run_until ([&] { return t->playlist ()->n_regions () == 1; })) << "undo";
	SORREL::ControlProtocol::Redo ();
	ASSERT_TRUE (run_until ([&] { return t->playlist ()->n_regions () == 2; })) << "redo";
	// The split, its undo and its redo come to one step more than before.
	EXPECT_EQ (depth + 1, s->undo ().undo_depth ());

	Glib::RefPtr<Gtk::ToggleAction> follow = ActionManager::get_toggle_action ("Editor", "toggle-follow-playhead");
	bool const was = follow->get_active ();
	SORREL::BasicUI::AccessAction ("Editor", "toggle-follow-playhead");
	ASSERT_TRUE (run_until ([&] { return follow->get_active () != was; })) << "an action by its names";
	// The second call puts the toggle back as it was, since the setting outlives this test.
	SORREL::BasicUI::AccessAction ("Editor", "toggle-follow-playhead");
	ASSERT_TRUE (run_until ([&] { return follow->get_active () == was; }));

	ed->set_stepping_axis_view (lane (t));
	Guikit::Keyboard::ZoomVerticalModifierReleased ();
	EXPECT_EQ (nullptr, ed->stepping_axis_view ()) << "the vertical-zoom modifier's release ends the stepping";
	s->routes ().remove_route (t);
}

namespace {

/* the shown "Playlist Deletion" dialog, or null */
Gtk::Dialog*
deletion_dialog ()
{
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		if (w->get_visible () && w->get_title () == "Playlist Deletion") {
			return dynamic_cast<Gtk::Dialog*> (w);
		}
	}
	return 0;
}

/* the labels of the widgets under w of type T, in order */
template <class T>
void
labels_of (Gtk::Widget& w, std::vector<std::string>& out)
{
	// T must have get_label (). A widget is listed before its children, which gives the order of a
	// walk from the top down.
	if (T* t = dynamic_cast<T*> (&w)) {
		out.push_back (t->get_label ());
	}
	if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (&w)) {
		for (Gtk::Widget* child : c->get_children ()) {
			labels_of<T> (*child, out);
		}
	}
}

Gtk::Button*
button_labelled (Gtk::Dialog& d, std::string const& label)
{
	for (Gtk::Widget* w : d.get_action_area ()->get_children ()) {
		Gtk::Button* b = dynamic_cast<Gtk::Button*> (w);
		if (b && b->get_label () == label) {
			return b;
		}
	}
	return 0;
}

} // namespace

/* The clean-up's question about an unused playlist: every way out gives
 * its answer, and the key that activates what has the focus keeps it. */
TEST_F (EditorOpsTest, PlaylistDeletionQuestionGivesTheAnswerChosen)
{
	boost::shared_ptr<SORREL::AudioTrack> t = tone_track ("Spare");
	boost::shared_ptr<SORREL::Playlist> pl = t->playlist ();
	std::vector<std::string> const buttons { "Delete All Unused", "Delete Playlist", "Keep Playlist",
						 "Keep Remaining", "Cancel" };
	// The answers the clean-up expects: 2 deletes every unused playlist, 1 deletes this one, 0
	// keeps it, -2 keeps it and the rest, -1 cancels. Closing the window counts as cancelling, and
	// Return presses the focused "Keep Playlist".
	struct Case {
		char const* how;
		int answer;
	} const cases[] = {
		{ "Delete All Unused", 2 }, { "Delete Playlist", 1 }, { "Keep Playlist", 0 }, { "Keep Remaining", -2 },
		{ "Cancel", -1 },           { "Return", 0 },          { "closed", -1 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.how);
		std::vector<std::string> shown_buttons, texts;
		std::string focus;
		bool centred = false;
		// Set up before the question is asked, because asking blocks until there is an answer. The
		// slot runs inside the dialog's main loop every 20 ms, returning true to look again until
		// the dialog is mapped and false once it has answered.
		sigc::connection answering = Glib::signal_timeout ().connect (
			[&] () {
				Gtk::Dialog* d = deletion_dialog ();
				if (!d || !d->get_mapped ()) {
					return true;
				}
				/* as they stand, left to right */
				std::vector<Gtk::Widget*> row = d->get_action_area ()->get_children ();
				// The order of the children need not be the order on screen, so they are sorted by
				// where they were laid out.
				std::sort (row.begin (), row.end (), [] (Gtk::Widget* a, Gtk::Widget* b) {
					return a->get_allocation ().get_x () < b->get_allocation ().get_x ();
				});
				for (Gtk::Widget* w : row) {
					labels_of<Gtk::Button> (*w, shown_buttons);
				}
				// In GTK 2 the vbox also contains the action area, so labels of the buttons can
				// follow the message; the check below therefore looks at the first text only.
				labels_of<Gtk::Label> (*d->get_vbox (), texts);
				// The focus may be on nothing or on another kind of widget; the name is then empty
				// and the comparison below fails without a crash.
				Gtk::Button* f = dynamic_cast<Gtk::Button*> (d->get_focus ());
				focus = f ? std::string (f->get_label ()) : std::string ();
				centred = d->property_window_position () == Gtk::WIN_POS_CENTER;
				if (std::string (c.how) == "Return") {
					GdkEventKey key = {};
					key.type = GDK_KEY_PRESS;
					key.window = d->get_window ()->gobj ();
					key.keyval = GDK_Return;
					/* key bindings match the key, not the symbol */
					GdkKeymapKey* keys = 0;
					gint n = 0;
					if (gdk_keymap_get_entries_for_keyval (0, GDK_Return, &keys, &n) && n > 0) {
						key.hardware_keycode = keys[0].keycode;
					}
					// g_free accepts null, so this also holds when no key was found.
					g_free (keys);
					d->event ((GdkEvent*) &key);
				} else if (std::string (c.how) == "closed") {
					// The event a window gets when the window manager is asked to close it.
					GdkEventAny close = {};
					close.type = GDK_DELETE;
					close.window = d->get_window ()->gobj ();
					d->event ((GdkEvent*) &close);
				} else if (Gtk::Button* b = button_labelled (*d, c.how)) {
					b->clicked ();
				}
				return false;
			},
			20);
		boost::optional<int> const r = SORREL::SessionMedia::AskAboutPlaylistDeletion (pl);
		// The slot refers to this round's local variables, so it must not fire once they are gone.
		// Disconnecting one that has already ended does nothing.
		answering.disconnect ();
		ASSERT_TRUE (r) << "the editor answers";
		EXPECT_EQ (c.answer, *r);
		EXPECT_EQ (buttons, shown_buttons);
		EXPECT_EQ ("Keep Playlist", focus);
		EXPECT_TRUE (centred);
		ASSERT_FALSE (texts.empty ());
		EXPECT_EQ ("Playlist Spare is currently unused.\nIf it is kept, its audio files will not be cleaned.\n"
			   "If it is deleted, audio files used by it alone will be cleaned.",
			   texts.front ());
		run_pending ();
		EXPECT_FALSE (deletion_dialog ()) << "gone once answered";
	}

	/* a real clean-up asks once when told to delete every unused playlist */
	ASSERT_EQ (0, t->use_new_playlist ());
	// Noted while the playlist still has its region, since the clean-up removes both the playlist
	// and the file.
	std::string const file =
		boost::dynamic_pointer_cast<SORREL::AudioFileSource> (pl->region_list ().front ()->source ())->path ();
	int asked = 0;
	sigc::connection answering = Glib::signal_timeout ().connect (
		[&] () {
			Gtk::Dialog* d = deletion_dialog ();
			if (d && d->get_mapped ()) {
				// Unlike the slot above, this one stays connected after answering, so a second
				// question would be counted, and also answered instead of blocking the test.
				++asked;
				button_labelled (*d, "Delete All Unused")->clicked ();
			}
			return true;
		},
		20);
	SORREL::CleanupReport rep;
	// Returns only after the question has been answered by the slot above; 0 is success.
	EXPECT_EQ (0, s->media ().cleanup_sources (rep));
	answering.disconnect ();
	EXPECT_EQ (1, asked);
	EXPECT_TRUE (s->playlists ().get_unused ().empty ());
	EXPECT_FALSE (s->playlists ().by_name ("Spare"));
	EXPECT_FALSE (std::filesystem::exists (file)) << "the file only it played went to the dead folder";
	s->routes ().remove_route (t);
}
