/* Editor commands in a running program: each edge of the time selection
 * moved to the region boundary before or after it, as one
 * selection step that the selection undo and redo take back and make
 * again; the range between the playhead and the edit point selected in
 * place of the old one; Make Mono Regions, offered for multichannel
 * regions, leaving the playlists and the history as they are; Move to
 * Original Position, offered for moved regions, as one undo step. */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "guikit/action_manager.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"
#include "tableau/canvas.h"

#include "editor/editor.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/streamview.h"
#include "tests/app_fixture.h"
#include "tests/pointer.h"
#include "tests/wav_file.h"

using namespace Editing;
using SORREL::samplepos_t;

namespace {

// Used in two senses: start and end for a time selection, but position and length in the lists
// given to place.
typedef std::pair<samplepos_t, samplepos_t> Range;

class EditorCommandsTest : public AppFixture
{
protected:
	static inline Editor* ed = nullptr;
	// Shared by the regions of the tests. The regions made from it stay within its first 48000
	// samples, well inside the 192000 asked for in the suite's setup.
	static inline SORREL::Region::SourceList sources;
	SORREL::Session* s = nullptr;

	static void SetUpTestSuite ()
	{
		if (!fresh_folders ("/tmp/mz-editor-commands-XXXXXX")) {
			return;
		}
		start_ui ();
		start_session ();
		SORREL::Session* s = ui->session ();
		ASSERT_TRUE (s);
		ASSERT_EQ (2u, s->routes ().new_audio_track (1, 2, nullptr, 2, "Track").size ());
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		write_wav (home + "/tone.wav", 192000);
		auto srcs = s->media ().import_audio_file (home + "/tone.wav");
		sources.assign (srcs.begin (), srcs.end ());
	}

	static void TearDownTestSuite ()
	{
		// A static would hold the sources until the program exits; clearing it here lets go of
		// them before their folder is removed.
		sources.clear ();
		std::error_code ec;
		std::filesystem::remove_all (home, ec);
	}

	// Puts the shared editor into a known state for each test: origin, zoom, selection and both
	// playlists. Tests can then use fixed positions, whatever the one before left behind.
	void SetUp () override
	{
		ASSERT_TRUE (ed && ui->session ());
		s = ui->session ();
		ui->main_window_ref ().resize (1200, 700);
		ActionManager::get_action ("Common", "show-editor")->activate ();
		only_the_main_window ();
		ASSERT_TRUE (run_until (
			[] { return ed->track_canvas ()->get_mapped () && ed->visible_canvas_width () > 300; }));
		ed->reset_y_origin (0);
		// At 480 samples a pixel, x = 200 is about 96000 samples from the origin, which the edit
		// point test needs to lie between its two playhead positions.
		ed->reset_zoom (480);
		ed->reset_x_origin (0);
		ed->get_selection ().clear ();
		/* Track 1: 48000..95999 and 120000..167999; Track 2: 100000..109999 */
		place ("Track 1", { { 48000, 48000 }, { 120000, 48000 } });
		place ("Track 2", { { 100000, 10000 } });
		run_pending ();
	}

	void TearDown () override { ed->get_selection ().clear (); }

	// Replaces the whole content of the track's playlist. Each region starts at 0 in the source,
	// so its length must not exceed the source's.
	void place (char const* track, std::vector<Range> const& at_length)
	{
		boost::shared_ptr<SORREL::Playlist> pl =
			boost::dynamic_pointer_cast<SORREL::Track> (s->routes ().route_by_name (track))->playlist ();
		pl->clear ();
		for (Range const& r : at_length) {
			pl->add_region (SORREL::AudioRegion::create (*s, sources, "tone", 0, r.second), r.first);
		}
	}

	RouteTimeAxisView* lane (char const* track) const
	{
		return ed->rtav_from_route (s->routes ().route_by_name (track));
	}

	// Gives -1, -1 for an empty selection, a value no real range has, so that an empty and a
	// filled selection can be compared in the same way.
	Range time_selection () const
	{
		TimeSelection const& t = ed->get_selection ().time;
		return t.empty () ? Range (-1, -1) : Range (t.start (), t.end_sample ());
	}

	// A locate is only a request, so the helper waits until the audible position has arrived and
	// prints where it stopped if it has not. A failed ASSERT in here ends the helper, not the test
	// that called it.
	void playhead_to (samplepos_t at)
	{
		s->transport ().request_locate (at);
		ASSERT_TRUE (run_until ([&] { return s->transport ().audible_sample () == at; }))
			<< s->transport ().audible_sample ();
		run_pending ();
	}
};

} // namespace

TEST_F (EditorCommandsTest, RangeEdgesMoveToTheRegionBoundariesOfTheSelectedLanes)
{
	struct Case {
		char const* action;
		char const* lane; // the selected lane, or none: all lanes count
		// A boundary the edge already sits on is passed over: a start at 48000 goes on to 96000.
		// Nothing changes when no boundary lies that way, or when the start would pass the end:
		// from 100000..110000 on Track 1 the next boundary is 120000.
		Range from, to;   // to == from: nothing changes
	};
	/* boundaries: 48000, 96000, 120000, 168000 on Track 1; 100000, 110000 on Track 2 */
	const Case cases[] = {
		{ "move-range-start-to-previous-region-boundary", "Track 1", { 60000, 130000 }, { 48000, 130000 } },
		{ "move-range-start-to-next-region-boundary", "Track 1", { 60000, 130000 }, { 96000, 130000 } },
		{ "move-range-end-to-previous-region-boundary", "Track 1", { 60000, 130000 }, { 60000, 120000 } },
		{ "move-range-end-to-next-region-boundary", "Track 1", { 60000, 130000 }, { 60000, 168000 } },
		{ "move-range-start-to-next-region-boundary", "Track 1", { 48000, 130000 }, { 96000, 130000 } },
		{ "move-range-start-to-next-region-boundary", "Track 2", { 60000, 130000 }, { 100000, 130000 } },
		{ "move-range-end-to-previous-region-boundary", nullptr, { 60000, 130000 }, { 60000, 120000 } },
		{ "move-range-end-to-previous-region-boundary", nullptr, { 60000, 115000 }, { 60000, 110000 } },
		{ "move-range-start-to-next-region-boundary", "Track 1", { 100000, 110000 }, { 100000, 110000 } },
		{ "move-range-end-to-next-region-boundary", "Track 1", { 170000, 180000 }, { 170000, 180000 } },
		{ "move-range-start-to-previous-region-boundary", "Track 1", { 10000, 20000 }, { 10000, 20000 } },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (testing::Message () << k.action << " on " << (k.lane ? k.lane : "all") << " from "
						  << k.from.first << ".." << k.from.second);
		Selection& sel = ed->get_selection ();
		// Setting up the range is a selection step of its own. The undo further down then returns
		// to k.from, not to what an earlier row had left.
		ed->begin_reversible_selection_op ("start");
		sel.clear ();
		if (k.lane) {
			sel.set (lane (k.lane));
		}
		sel.set (k.from.first, k.from.second);
		ed->commit_reversible_selection_op ();
		run_pending ();
		ASSERT_EQ (time_selection (), k.from);
		Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Editor", k.action);
		ASSERT_TRUE (a);
		// Checked in the rows that change nothing too: the action stays available and simply has
		// no effect.
		EXPECT_TRUE (a->get_sensitive ());
		a->activate ();
		run_pending ();
		EXPECT_EQ (time_selection (), k.to);
		// Skipped when nothing moved, since an undo would then take back the setup step instead.
		if (k.to != k.from) {
			ed->undo_selection_op ();
			run_pending ();
			EXPECT_EQ (time_selection (), k.from) << "one selection step";
			ed->redo_selection_op ();
			run_pending ();
			EXPECT_EQ (time_selection (), k.to);
		}
	}

	/* without a time range there is nothing to move */
	ed->get_selection ().clear ();
	run_pending ();
	ActionManager::get_action ("Editor", "move-range-end-to-next-region-boundary")->activate ();
	run_pending ();
	EXPECT_EQ (time_selection (), Range (-1, -1));
}

TEST_F (EditorCommandsTest, SelectEditRangeSelectsFromThePlayheadToTheEditPoint)
{
	Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Editor", "select-range-between-cursors");
	ASSERT_TRUE (a);
	EXPECT_TRUE (a->get_sensitive ());
	ed->set_mouse_mode (MouseObject, true);
	Selection& sel = ed->get_selection ();

	/* the edit point at the mouse, after the playhead and before it */
	ed->set_edit_point_preference (EditAtMouse, true);
	// The mouse lies between the two positions, so the first pass gives playhead to edit point and
	// the second edit point to playhead.
	for (samplepos_t playhead : { samplepos_t (24000), samplepos_t (480000) }) {
		SCOPED_TRACE (playhead);
		playhead_to (playhead);
		sel.clear ();
		sel.set (lane ("Track 2"));
		// An old range that the new one must replace. The selected lane is Track 2 while the
		// pointer goes over Track 1, so a selection that followed the pointer would show.
		sel.set (1000, 2000);
		run_pending ();
		RouteTimeAxisView* l = lane ("Track 1");
		// Turns the lane's top into window coordinates, so that half the lane's height below it is
		// inside Track 1 wherever the lane is drawn.
		SorrelCanvas::Duple const top = l->canvas_display ()->item_to_window (SorrelCanvas::Duple (0, 0));
		pointer_at (*ed->track_canvas (), 200, (int) (top.y + l->current_height () * 0.5));
		ASSERT_TRUE (run_until ([&] {
			samplepos_t w;
			return ed->mouse_sample (w);
		}));
		run_pending ();
		// Read before the action runs; the two assertions make sure that it really lies between
		// the playhead positions, or one side would go untested.
		samplepos_t const edit = ed->get_preferred_edit_position ();
		ASSERT_GT (edit, 24000);
		ASSERT_LT (edit, 480000);
		a->activate ();
		run_pending ();
		EXPECT_EQ (time_selection (), Range (std::min (playhead, edit), std::max (playhead, edit)));
		EXPECT_EQ (ed->current_mouse_mode (), MouseRange);
		EXPECT_EQ (sel.tracks.size (), 1u) << "the selected lane stays";
		// The action switched to range mode; going back lets the next pass see the switch again.
		ed->set_mouse_mode (MouseObject, true);
	}

	/* the edit point at the playhead: no range between them, the old one goes */
	ed->set_edit_point_preference (EditAtPlayhead, true);
	playhead_to (24000);
	sel.set (1000, 2000);
	run_pending ();
	a->activate ();
	run_pending ();
	EXPECT_TRUE (sel.time.empty ());
	EXPECT_EQ (ed->current_mouse_mode (), MouseObject);
}

TEST_F (EditorCommandsTest, MakeMonoRegionsIsOfferedForMultichannelRegionsAndLeavesThePlaylists)
{
	write_wav (home + "/stereo.wav", 48000, 2, [] (int, int c) { return c ? -0.5f : 0.5f; });
	auto stereo = s->media ().import_audio_file (home + "/stereo.wav");
	// The import gives one source per channel, and a region made from both has two channels.
	ASSERT_EQ (2u, stereo.size ());
	boost::shared_ptr<SORREL::Playlist> pl =
		boost::dynamic_pointer_cast<SORREL::Track> (s->routes ().route_by_name ("Track 2"))->playlist ();
	boost::shared_ptr<SORREL::Region> two = SORREL::AudioRegion::create (
		*s, SORREL::Region::SourceList (stereo.begin (), stereo.end ()), "two", 0, 20000);
	pl->add_region (two, 300000);
	// The lane makes its view of a new region some time after the playlist changes, and the
	// selection below needs that view.
	ASSERT_TRUE (run_until ([&] { return lane ("Track 2")->view ()->find_view (two) != 0; }));
	boost::shared_ptr<SORREL::Region> one =
		boost::dynamic_pointer_cast<SORREL::Track> (s->routes ().route_by_name ("Track 1"))
			->playlist ()
			->region_list ()
			.front ();

	Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Region", "split-multichannel-region");
	ASSERT_TRUE (a);
	struct Case {
		char const* what;
		std::vector<boost::shared_ptr<SORREL::Region>> selected;
		// One multichannel region among the selected is enough: the stereo and mono pair is
		// offered, the mono region alone is not.
		bool offered;
	} const cases[] = {
		{ "a stereo and a mono region", { two, one }, true },
		{ "a mono region", { one }, false },
		{ "a stereo region", { two }, true },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		RegionSelection rs;
		for (auto const& r : k.selected) {
			RegionSelection v;
			ed->get_regionviews_by_id (r->id (), v);
			ASSERT_EQ (1u, v.size ());
			rs.push_back (v.front ());
		}
		ed->get_selection ().set (rs);
		run_pending ();
		EXPECT_EQ (k.offered, a->get_sensitive ());
		if (!k.offered) {
			continue;
		}
		uint32_t const depth = s->undo ().undo_depth ();
		a->activate ();
		run_pending ();
		EXPECT_EQ (depth, s->undo ().undo_depth ()) << "no undo step";
		// The region placed by SetUp and the stereo one: the new mono regions are not put on this
		// playlist.
		ASSERT_EQ (2u, pl->region_list ().size ());
		EXPECT_EQ (2u, two->n_channels ()) << "the region stays as it was";
		EXPECT_EQ (300000, two->position ());
	}
	pl->remove_region (two);
}

TEST_F (EditorCommandsTest, MoveToOriginalPositionIsOneStepOfferedForMovedRegions)
{
	boost::shared_ptr<SORREL::Playlist> pl =
		boost::dynamic_pointer_cast<SORREL::Track> (s->routes ().route_by_name ("Track 2"))->playlist ();
	pl->clear ();
	/* the source was recorded at 0: a region's natural place is its start */
	sources.front ()->set_natural_position (0);
	// With the source at 0, the original positions are the start offsets: 10000, 30000 and 20000.
	// The first two are placed elsewhere, at 60000 and 90000; the third is already in its place.
	boost::shared_ptr<SORREL::Region> moved = SORREL::AudioRegion::create (*s, sources, "moved", 10000, 5000);
	boost::shared_ptr<SORREL::Region> other = SORREL::AudioRegion::create (*s, sources, "other", 30000, 5000);
	boost::shared_ptr<SORREL::Region> home = SORREL::AudioRegion::create (*s, sources, "home", 20000, 5000);
	pl->add_region (moved, 60000);
	pl->add_region (other, 90000);
	pl->add_region (home, 20000);
	ASSERT_TRUE (run_until ([&] {
		return lane ("Track 2")->view ()->find_view (moved) && lane ("Track 2")->view ()->find_view (other) &&
		       lane ("Track 2")->view ()->find_view (home);
	}));
	/* the region under the pointer would count too */
	pointer_at (ui->main_window_ref (), 5, 5);
	// Moving the pointer is not enough; the editor has to have noticed that it left the canvas
	// before the selection alone decides.
	ASSERT_TRUE (run_until ([] { return !ed->within_track_canvas (); }));
	run_pending ();
	Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Region", "naturalize-region");
	ASSERT_TRUE (a);
	auto positions = [&] () {
		return std::vector<samplepos_t> { moved->position (), other->position (), home->position () };
	};
	std::vector<samplepos_t> const was = positions ();
	// The step's name goes by how many regions are selected, not how many move: the one in its
	// place with a moved one gives "regions", though just the second changes position. Positions
	// are in the order moved, other, home.
	struct Case {
		char const* what;
		std::vector<boost::shared_ptr<SORREL::Region>> selected;
		bool offered;
		char const* step;
		std::vector<samplepos_t> after;
	} const cases[] = {
		{ "one moved region", { moved }, true, "move region to original position", { 10000, 90000, 20000 } },
		{ "two moved regions",
		  { moved, other },
		  true,
		  "move regions to original position",
		  { 10000, 30000, 20000 } },
		{ "a region in its place and a moved one",
		  { home, other },
		  true,
		  "move regions to original position",
		  { 60000, 30000, 20000 } },
		{ "a region in its place", { home }, false, "", was },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		RegionSelection rs;
		for (auto const& r : k.selected) {
			rs.push_back (lane ("Track 2")->view ()->find_view (r));
		}
		ed->get_selection ().set (rs);
		run_pending ();
		EXPECT_EQ (k.offered, a->get_sensitive ());
		if (!k.offered) {
			continue;
		}
		uint32_t const depth = s->undo ().undo_depth ();
		a->activate ();
		run_pending ();
		EXPECT_EQ (positions (), k.after);
		// One step even for two regions, so the single undo below brings both back and the next
		// row starts from the same positions.
		EXPECT_EQ (depth + 1, s->undo ().undo_depth ());
		EXPECT_EQ (k.step, s->undo ().next_undo ());
		s->undo ().undo ();
		run_pending ();
		EXPECT_EQ (positions (), was);
	}
}

/* The transient moves go to the next or previous onset of the selected
 * lanes' playlists, or of the selected regions, where onsets 3 ms apart
 * count once; without a lane or a region there is nothing to go to. */
TEST_F (EditorCommandsTest, TransientMovesLocateToTheSelectedLanesOnsets)
{
	auto regions_of = [&] (char const* track) {
		return boost::dynamic_pointer_cast<SORREL::Track> (s->routes ().route_by_name (track))
			->playlist ()
			->region_list ();
	};
	auto r1 = regions_of ("Track 1");
	ASSERT_EQ (2u, r1.size ());
	/* 60050 lies within 3 ms of 60000 */
	r1.front ()->set_transients ({ 50000, 60000, 60050 });
	r1.back ()->set_transients ({ 130000 });
	regions_of ("Track 2").front ()->set_transients ({ 105000 });

	/* the action from the playhead at `from` leaves it at `to` */
	auto moves = [&] (char const* action, samplepos_t from, samplepos_t to) {
		playhead_to (from);
		ActionManager::get_action ("Editor", action)->activate ();
		if (to != from) {
			EXPECT_TRUE (run_until ([&] { return s->transport ().audible_sample () == to; }))
				<< s->transport ().audible_sample ();
		} else {
			run_pending ();
			EXPECT_EQ (from, s->transport ().audible_sample ());
		}
	};
	struct Case {
		char const* action;
		char const* lane; // none: no lane selected
		samplepos_t from, to;
	} const cases[] = {
		{ "tab-to-transient-forwards", "Track 1", 55000, 60000 },
		/* the playlist's own next onset, however close */
		{ "alternate-tab-to-transient-forwards", "Track 1", 60000, 60050 },
		{ "tab-to-transient-forwards", "Track 1", 60050, 130000 },
		{ "tab-to-transient-backwards", "Track 1", 55000, 50000 },
		{ "alternate-tab-to-transient-backwards", "Track 1", 130000, 60050 },
		{ "tab-to-transient-forwards", "Track 2", 55000, 105000 },
		{ "tab-to-transient-forwards", "Track 1", 140000, 140000 },
		{ "tab-to-transient-forwards", nullptr, 55000, 55000 },
	};
	// The plain and the alternate action both take lane onsets singly: 60000 goes to 60050, and
	// 130000 goes back to 60050. From 140000 on Track 1 there is no later onset, so the playhead
	// stays.
	for (Case const& k : cases) {
		SCOPED_TRACE (testing::Message ()
			      << k.action << " on " << (k.lane ? k.lane : "none") << " from " << k.from);
		ed->get_selection ().clear ();
		if (k.lane) {
			ed->get_selection ().set (lane (k.lane));
		}
		moves (k.action, k.from, k.to);
	}

	/* the first region selected, no lane: 60050 is 60000 again */
	RegionView* rv = lane ("Track 1")->view ()->find_view (r1.front ());
	ASSERT_TRUE (rv);
	struct {
		char const* action;
		samplepos_t from, to;
	} const by_region[] = {
		{ "tab-to-transient-forwards", 55000, 60000 },
		{ "tab-to-transient-forwards", 60000, 60000 },
		{ "tab-to-transient-backwards", 70000, 60000 },
	};
	// From 60000 forwards nothing is left: 60050 is folded into 60000, and 130000 belongs to the
	// region that is not selected. Backwards from 70000 lands on 60000 for the same reason.
	for (auto const& k : by_region) {
		SCOPED_TRACE (testing::Message () << k.action << " on the region from " << k.from);
		ed->get_selection ().clear ();
		ed->get_selection ().set (rv);
		moves (k.action, k.from, k.to);
	}
}

/* Next and previous step the lane selection through the lanes, wrapping
 * round, and start from the first (last) lane without a selection. */
TEST_F (EditorCommandsTest, SelectNextAndPreviousStepThroughTheLanes)
{
	// Gives the name of the one selected lane, or a text saying what was found instead, so a
	// failed comparison shows the actual selection.
	auto only_selected = [&] () -> std::string {
		TrackViewList const& t = ed->get_selection ().tracks;
		if (t.size () != 1) {
			return std::to_string (t.size ()) + " selected";
		}
		RouteTimeAxisView* r = dynamic_cast<RouteTimeAxisView*> (t.front ());
		return r ? r->route ()->name () : "not a route";
	};
	ed->get_selection ().set (lane ("Track 1"));
	ActionManager::get_action ("Editor", "select-next-route")->activate ();
	run_pending ();
	EXPECT_EQ ("Track 2", only_selected ());
	ActionManager::get_action ("Editor", "select-prev-stripable")->activate ();
	run_pending ();
	EXPECT_EQ ("Track 1", only_selected ());
	/* the last lane's next is the first */
	ActionManager::get_action ("Editor", "select-prev-route")->activate ();
	run_pending ();
	// The last lane is taken from what the program does and not named here; all the test needs is
	// that it is not Track 1, the first.
	std::string const last = only_selected ();
	EXPECT_NE ("Track 1", last);
	ActionManager::get_action ("Editor", "select-next-stripable")->activate ();
	run_pending ();
	EXPECT_EQ ("Track 1", only_selected ());

	ed->get_selection ().clear ();
	ActionManager::get_action ("Editor", "select-prev-route")->activate ();
	run_pending ();
	EXPECT_EQ (last, only_selected ());
}
