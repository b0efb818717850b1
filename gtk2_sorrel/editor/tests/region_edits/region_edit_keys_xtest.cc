/* The region commands reached from the keyboard in a running program,
 * driven with real keys (xdotool): split at the playhead and at the
 * mouse, nudge later and earlier, trim the start and the end to the edit
 * point; each leaves the engine's regions where it says and is one undo
 * step that the undo and redo keys take back and make again. */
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
#include "sorrel/location.h"
#include "sorrel/playlist.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"
#include "tableau/canvas.h"
#include "tableau/line.h"

#include "editor/editor.h"
#include "editor/marker_display.h"
#include "editor/ops/align_nudge.h"
#include "editor/ops/split.h"
#include "editor/pointer_dispatch.h"
#include "editor/rhythm_ferret.h"
#include "editor/visual_change_queue.h"
#include "lanes/audio_region_view.h"
#include "lanes/marker.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/streamview.h"
#include "tests/app_fixture.h"
#include "tests/dialog_answers.h"
#include "tests/pointer.h"
#include "tests/wav_file.h"

using namespace Editing;
using SORREL::samplepos_t;

namespace {

/* first sample and one past the last of each region, in position order */
typedef std::vector<std::pair<samplepos_t, samplepos_t>> Spans;

class RegionEditKeysTest : public AppFixture
{
protected:
	static inline Editor* ed = nullptr;
	static inline SORREL::Region::SourceList sources;
	SORREL::Session* s = nullptr;
	boost::shared_ptr<SORREL::Playlist> pl;
	boost::shared_ptr<SORREL::Region> region;

	static void SetUpTestSuite ()
	{
		if (!fresh_folders ("/tmp/mz-region-keys-XXXXXX")) {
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
		sources.clear ();
		std::error_code ec;
		std::filesystem::remove_all (home, ec);
	}

	void SetUp () override
	{
		ASSERT_TRUE (ed && ui->session ());
		s = ui->session ();
		ui->main_window_ref ().resize (1200, 700);
		ActionManager::get_action ("Common", "show-editor")->activate ();
		only_the_main_window ();
		ASSERT_TRUE (run_until (
			[] { return ed->track_canvas ()->get_mapped () && ed->visible_canvas_width () > 300; }));
		ed->set_mouse_mode (MouseObject, true);
		ed->reset_y_origin (0);
		ed->reset_zoom (480);
		ed->reset_x_origin (0);
		ed->get_selection ().clear ();
		/* one region, 48000..95999, source start 48000 */
		pl = boost::dynamic_pointer_cast<SORREL::Track> (s->routes ().route_by_name ("Track 1"))->playlist ();
		pl->clear ();
		region = SORREL::AudioRegion::create (*s, sources, "tone", 48000, 48000);
		pl->add_region (region, 48000);
		ASSERT_TRUE (run_until ([&] { return lane ()->view ()->find_view (region) != 0; }));
		ASSERT_TRUE (run_until ([] { return ed->visual_changes ().pending ().pending == 0; }));
		run_pending ();
	}

	void TearDown () override
	{
		ed->get_selection ().clear ();
		region.reset ();
		pl.reset ();
	}

	RouteTimeAxisView* lane () const { return ed->rtav_from_route (s->routes ().route_by_name ("Track 1")); }

	Spans spans () const
	{
		Spans v;
		for (auto const& r : pl->region_list ()) {
			v.push_back (std::make_pair (r->position (), r->end ()));
		}
		std::sort (v.begin (), v.end ());
		return v;
	}

	void select_region ()
	{
		ed->get_selection ().set (lane ()->view ()->find_view (region));
		run_pending ();
	}

	/* the pointer over the canvas (keys go to the editor from there), at
	 * a sample of the first lane */
	void pointer_at_sample (samplepos_t at)
	{
		RouteTimeAxisView* l = lane ();
		SorrelCanvas::Duple const top = l->canvas_display ()->item_to_window (SorrelCanvas::Duple (0, 0));
		double const x = (at - ed->leftmost_sample ()) / (double) ed->get_current_zoom ();
		pointer_at (*ed->track_canvas (), (int) x, (int) (top.y + l->current_height () * 0.75));
		ASSERT_TRUE (run_until ([&] {
			samplepos_t w;
			return ed->mouse_sample (w);
		}));
		run_pending ();
	}

	void playhead_to (samplepos_t at)
	{
		s->transport ().request_locate (at);
		ASSERT_TRUE (run_until ([&] { return s->transport ().audible_sample () == at; }))
			<< s->transport ().audible_sample ();
		run_pending ();
	}

	/* a key, then the undo and redo keys: before, after and after again */
	void key_undo_redo (std::string const& key, Spans const& after)
	{
		Spans const before = spans ();
		size_t const depth = s->undo ().undo_depth ();
		xdo_step ("key " + key);
		ASSERT_TRUE (run_until ([&] { return spans () == after; })) << key;
		EXPECT_EQ (depth + 1, s->undo ().undo_depth ()) << key << " makes one undo step";
		xdo_step ("key ctrl+z");
		ASSERT_TRUE (run_until ([&] { return spans () == before; })) << key << " undone";
		xdo_step ("key ctrl+r");
		ASSERT_TRUE (run_until ([&] { return spans () == after; })) << key << " redone";
	}
};

} // namespace

TEST_F (RegionEditKeysTest, SplitKeyCutsAtThePlayheadOrAtTheMouse)
{
	/* at the playhead: the selected region */
	ed->set_edit_point_preference (EditAtPlayhead, true);
	select_region ();
	playhead_to (72000);
	pointer_at_sample (150000);
	key_undo_redo ("s", { { 48000, 72000 }, { 72000, 96000 } });
	EXPECT_EQ ("split", s->undo ().next_undo ());

	/* at the mouse: the region under the pointer, nothing selected */
	ed->get_selection ().clear ();
	ed->set_edit_point_preference (EditAtMouse, true);
	pointer_at_sample (84000);
	ASSERT_TRUE (ed->pointer ().entered_regionview ()) << "the pointer is over the second piece";
	samplepos_t w = 0;
	ASSERT_TRUE (ed->mouse_sample (w));
	SORREL::MusicSample at (w, 0);
	ed->snap_to (at);
	ASSERT_GT (at.sample, 72000);
	ASSERT_LT (at.sample, 96000);
	key_undo_redo ("s", { { 48000, 72000 }, { 72000, at.sample }, { at.sample, 96000 } });
}

/* The marker the pointer rested on goes (its location removed, as the
 * session's end is made anew while a take is recorded) or moves away from
 * under the pointer: with the pointer then over a region, "s" splits at
 * the snapped pointer, not at what the marker was. */
TEST_F (RegionEditKeysTest, ASplitAtTheMouseIgnoresAMarkerThePointerLeftBehind)
{
	ed->get_selection ().clear ();
	ed->set_edit_point_preference (EditAtMouse, true);
	for (bool removed : { true, false }) {
		SCOPED_TRACE (removed ? "removed" : "moved");
		SORREL::Location* mark = new SORREL::Location (*s, 60000, 60000, "cue", SORREL::Location::IsMark);
		s->locations ()->add (mark);
		SorrelMarker* m = nullptr;
		ASSERT_TRUE (run_until ([&] {
			MarkerDisplay::LocationMarkers* lm = ed->markers ().find_location_markers (mark);
			return (m = lm ? lm->start : nullptr) != nullptr;
		}));
		int x, y;
		ASSERT_TRUE (centre_of (m->the_item (), x, y));
		ASSERT_TRUE (move_pointer (x, y));
		ASSERT_TRUE (run_until ([&] { return ed->pointer ().entered_marker () == m; })) << "on it";
		if (removed) {
			s->locations ()->remove (mark);
		} else {
			mark->set (150000, 150000);
		}
		run_pending ();
		pointer_at_sample (84000);
		ASSERT_TRUE (ed->pointer ().entered_regionview ());
		EXPECT_FALSE (ed->pointer ().marker_under_pointer ());
		samplepos_t w = 0;
		ASSERT_TRUE (ed->mouse_sample (w));
		SORREL::MusicSample at (w, 0);
		ed->snap_to (at);
		key_undo_redo ("s", { { 48000, at.sample }, { at.sample, 96000 } });
		pl->clear ();
		region = SORREL::AudioRegion::create (*s, sources, "tone", 48000, 48000);
		pl->add_region (region, 48000);
		ASSERT_TRUE (run_until ([&] { return lane ()->view ()->find_view (region) != 0; }));
		if (!removed) {
			s->locations ()->remove (mark);
		}
	}
}

/* What is selected after a split: by default nothing; "after the split
 * point" selects the new pieces from there on, in the object mode only. */
TEST_F (RegionEditKeysTest, TheSelectionAfterASplitFollowsTheConfiguration)
{
	ed->set_edit_point_preference (EditAtPlayhead, true);
	pointer_at_sample (150000);
	playhead_to (72000);
	struct Case {
		SORREL::RegionSelectionAfterSplit rule;
		MouseMode mode;
		Spans selected;
	} const cases[] = {
		{ SORREL::NoSelectionAfterSplit, MouseObject, {} },
		{ SORREL::NewlyCreatedRight, MouseObject, { { 72000, 96000 } } },
		{ SORREL::NewlyCreatedBoth, MouseObject, { { 48000, 72000 }, { 72000, 96000 } } },
		{ SORREL::NewlyCreatedRight, MouseRange, {} },
	};
	SORREL::RegionSelectionAfterSplit const was = SORREL::Config->get_region_selection_after_split ();
	for (Case const& c : cases) {
		SCOPED_TRACE (c.rule);
		pl->clear ();
		region = SORREL::AudioRegion::create (*s, sources, "tone", 48000, 48000);
		pl->add_region (region, 48000);
		ASSERT_TRUE (run_until ([&] { return lane ()->view ()->find_view (region) != 0; }));
		ed->set_mouse_mode (c.mode, true);
		SORREL::Config->set_region_selection_after_split (c.rule);
		if (c.mode == MouseRange) {
			/* the range mode holds no region selection: the split takes the
			 * regions at the edit point on the selected lane */
			ed->get_selection ().set (lane ());
			run_pending ();
		} else {
			select_region ();
		}
		split_region (*ed);
		run_pending ();
		ASSERT_EQ (2u, pl->n_regions ());
		Spans sel;
		for (RegionView* rv : ed->get_selection ().regions) {
			sel.push_back (std::make_pair (rv->region ()->position (), rv->region ()->end ()));
		}
		std::sort (sel.begin (), sel.end ());
		EXPECT_EQ (c.selected, sel);
	}
	SORREL::Config->set_region_selection_after_split (was);
	ed->set_mouse_mode (MouseObject, true);
}

TEST_F (RegionEditKeysTest, NudgeKeysMoveTheSelectedRegionByTheNudgeClock)
{
	ed->set_edit_point_preference (EditAtPlayhead, true);
	select_region ();
	pointer_at_sample (150000);
	samplepos_t next = 0;
	samplepos_t const d = ed->get_nudge_distance (48000, next);
	ASSERT_GT (d, 48000) << "the default five seconds";
	key_undo_redo ("KP_Add", { { 48000 + d, 96000 + d } });
	EXPECT_EQ ("nudge regions forward", s->undo ().next_undo ());
	key_undo_redo ("KP_Subtract", { { 48000, 96000 } });
	/* not before the timeline's start */
	key_undo_redo ("KP_Subtract", { { 0, 48000 } });
	EXPECT_EQ ("nudge regions backward", s->undo ().next_undo ());
}

TEST_F (RegionEditKeysTest, TrimKeysMoveTheEdgesToTheEditPoint)
{
	ed->set_edit_point_preference (EditAtPlayhead, true);
	select_region ();
	pointer_at_sample (150000);
	playhead_to (60000);
	key_undo_redo ("j", { { 60000, 96000 } });
	EXPECT_EQ ("trim front", s->undo ().next_undo ());
	EXPECT_EQ (60000, region->start ()) << "the sound stays where it was";
	playhead_to (80000);
	key_undo_redo ("k", { { 60000, 80001 } });
	EXPECT_EQ ("trim back", s->undo ().next_undo ());
}

/* The region commands from their actions, on two regions of one lane
 * (A 48000..95999, B 120000..167999), the edit point at the playhead:
 * the engine's regions after each, after its undo and after its redo. */
TEST_F (RegionEditKeysTest, RegionActionsAreOneUndoStepEach)
{
	ed->set_edit_point_preference (EditAtPlayhead, true);
	pointer_at_sample (300000);
	struct Case {
		char const* group;
		char const* action;
		char const* selected; /* "A", "B" or "AB"; "T" a time selection */
		samplepos_t playhead;
		Spans after;
	};
	Case const cases[] = {
		{ "Region", "trim-to-next-region", "A", 0, { { 48000, 120000 }, { 120000, 168000 } } },
		{ "Region", "trim-to-previous-region", "B", 0, { { 48000, 96000 }, { 96000, 168000 } } },
		{ "Region", "sequence-regions", "AB", 0, { { 48000, 96000 }, { 96000, 144000 } } },
		{ "Region", "align-regions-start", "B", 10000, { { 10000, 58000 }, { 48000, 96000 } } },
		{ "Region", "align-regions-end-relative", "AB", 100000, { { 52001, 100001 }, { 124001, 172001 } } },
		/* the later region grows back to the edit point */
		{ "Region", "trim-front", "AB", 60000, { { 60000, 96000 }, { 60000, 168000 } } },
		{ "Editor", "editor-crop", "T", 0, { { 60000, 96000 }, { 120000, 130000 } } },
		{ "Editor",
		  "split-region",
		  "T",
		  0,
		  { { 48000, 60000 }, { 60000, 96000 }, { 120000, 130000 }, { 130000, 168000 } } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.action);
		ed->get_selection ().clear ();
		pl->clear ();
		region = SORREL::AudioRegion::create (*s, sources, "A", 48000, 48000);
		boost::shared_ptr<SORREL::Region> b = SORREL::AudioRegion::create (*s, sources, "B", 96000, 48000);
		pl->add_region (region, 48000);
		pl->add_region (b, 120000);
		ASSERT_TRUE (run_until ([&] { return lane ()->view ()->find_view (b) != 0; }));
		playhead_to (c.playhead);
		std::string const sel (c.selected);
		if (sel == "T") {
			ed->get_selection ().set (lane ());
			ed->get_selection ().add (60000, 129999);
			ed->get_selection ().add (lane ());
		}
		for (char n : sel) {
			if (n == 'A' || n == 'B') {
				ed->get_selection ().add (lane ()->view ()->find_view (n == 'A' ? region : b));
			}
		}
		run_pending ();
		Spans const before = spans ();
		size_t const depth = s->undo ().undo_depth ();
		ActionManager::get_action (c.group, c.action)->activate ();
		run_pending ();
		EXPECT_EQ (c.after, spans ());
		EXPECT_EQ (depth + 1, s->undo ().undo_depth ());
		s->undo ().undo (1);
		run_pending ();
		EXPECT_EQ (before, spans ()) << "undone";
		s->undo ().redo (1);
		run_pending ();
		EXPECT_EQ (c.after, spans ()) << "redone";
	}

	/* the lane menu's nudge of everything after the edit point */
	ed->get_selection ().clear ();
	ed->get_selection ().set (lane ());
	s->undo ().undo (1);
	run_pending ();
	Spans const before = spans ();
	ASSERT_EQ ((Spans { { 48000, 96000 }, { 120000, 168000 } }), before);
	playhead_to (100000);
	samplepos_t next = 0;
	samplepos_t const d = ed->get_nudge_distance (100000, next);
	nudge_track (*ed, true, true);
	run_pending ();
	EXPECT_EQ ((Spans { { 48000, 96000 }, { 120000 + d, 168000 + d } }), spans ());
	EXPECT_EQ ("nudge track", s->undo ().next_undo ());
	s->undo ().undo (1);
	run_pending ();
	EXPECT_EQ (before, spans ());
}

/* Splitting at the transients cuts a region at each of them as one undo
 * step; more than twenty ask first, and a cancel leaves the region whole. */
TEST_F (RegionEditKeysTest, SplitAtTransientsAsksBeforeManyPieces)
{
	ed->set_edit_point_preference (EditAtPlayhead, true);
	pointer_at_sample (300000);
	auto split_at = [&] (std::vector<samplepos_t> const& at) {
		pl->clear ();
		region = SORREL::AudioRegion::create (*s, sources, "tone", 48000, 48000);
		pl->add_region (region, 48000);
		ASSERT_TRUE (run_until ([&] { return lane ()->view ()->find_view (region) != 0; }));
		region->set_transients (at);
		select_region ();
		ActionManager::get_action ("Region", "split-region-at-transients")->activate ();
		run_pending ();
	};

	uint32_t depth = s->undo ().undo_depth ();
	split_at ({ 60000, 72000, 84000 });
	EXPECT_EQ ((Spans { { 48000, 60000 }, { 60000, 72000 }, { 72000, 84000 }, { 84000, 96000 } }), spans ());
	EXPECT_EQ (depth + 1, s->undo ().undo_depth ());
	EXPECT_EQ ("split regions", s->undo ().next_undo ());
	s->undo ().undo (1);
	EXPECT_EQ ((Spans { { 48000, 96000 } }), spans ());

	std::vector<samplepos_t> twenty;
	for (int i = 1; i <= 20; ++i) {
		twenty.push_back (48000 + i * 2000);
	}
	std::vector<samplepos_t> twenty_one (twenty);
	twenty_one.push_back (90000);
	{
		Answers a { { { true, GTK_RESPONSE_CANCEL } } };
		a.start ();
		split_at (twenty);
		EXPECT_EQ (0u, a.done) << "twenty do not ask";
		EXPECT_EQ (21u, spans ().size ());
	}
	{
		Answers a { { { true, GTK_RESPONSE_CANCEL } } };
		a.start ();
		split_at (twenty_one);
		ASSERT_EQ (1u, a.done);
		EXPECT_EQ (0u, a.texts[0].find ("You are about to split\ntone\ninto 22 pieces.")) << a.texts[0];
		EXPECT_EQ ((Spans { { 48000, 96000 } }), spans ()) << "cancelled";
	}
	{
		Answers a { { { true, GTK_RESPONSE_APPLY } } };
		a.start ();
		split_at (twenty_one);
		ASSERT_EQ (1u, a.done);
		EXPECT_EQ ((Spans { { 48000, 96000 } }), spans ()) << "the onset window called instead";
		RhythmFerret* ferret = nullptr;
		GList* tops = gtk_window_list_toplevels ();
		for (GList* l = tops; l; l = l->next) {
			if (gtk_widget_get_mapped (GTK_WIDGET (l->data))) {
				if (RhythmFerret* f = dynamic_cast<RhythmFerret*> (Glib::wrap (GTK_WINDOW (l->data)))) {
					ferret = f;
				}
			}
		}
		g_list_free (tops);
		ASSERT_TRUE (ferret);
		ferret->hide ();
		run_pending ();
	}
	{
		Answers a { { { true, GTK_RESPONSE_OK } } };
		a.start ();
		split_at (twenty_one);
		ASSERT_EQ (1u, a.done);
		EXPECT_EQ (22u, spans ().size ());
	}

	/* a transient placed at the edit point */
	pl->clear ();
	region = SORREL::AudioRegion::create (*s, sources, "tone", 48000, 48000);
	pl->add_region (region, 48000);
	ASSERT_TRUE (run_until ([&] { return lane ()->view ()->find_view (region) != 0; }));
	select_region ();
	playhead_to (70000);
	ActionManager::get_action ("Region", "place-transient")->activate ();
	EXPECT_EQ ((std::vector<samplepos_t> { 70000 }), region->transients ());

	/* and taken away by the press on its line */
	AudioRegionView* rv = dynamic_cast<AudioRegionView*> (lane ()->view ()->find_view (region));
	ASSERT_TRUE (rv);
	ASSERT_TRUE (run_until ([&] { return rv->get_feature_lines ().size () == 1; }));
	remove_transient (*ed, rv->get_feature_lines ().front ().second);
	run_pending ();
	EXPECT_TRUE (region->transients ().empty ());
}

/* Restacking, sync points, sequencing past a locked region and closing
 * gaps: what each does to the engine's regions and the name of its undo
 * step. */
TEST_F (RegionEditKeysTest, LayeringSyncSequenceAndGapCommands)
{
	ed->set_edit_point_preference (EditAtPlayhead, true);
	pointer_at_sample (300000);
	boost::shared_ptr<SORREL::Region> b = SORREL::AudioRegion::create (*s, sources, "B", 96000, 48000);
	pl->add_region (b, 72000);
	ASSERT_TRUE (run_until ([&] { return lane ()->view ()->find_view (b) != 0; }));
	auto select = [&] (std::vector<boost::shared_ptr<SORREL::Region>> const& rs) {
		ed->get_selection ().clear ();
		for (auto const& r : rs) {
			ed->get_selection ().add (lane ()->view ()->find_view (r));
		}
		run_pending ();
	};
	auto act = [&] (char const* name) {
		ActionManager::get_action ("Region", name)->activate ();
		run_pending ();
	};
	ASSERT_EQ (1u, b->layer ());

	/* one region to the bottom is named as a one-layer lower */
	select ({ b });
	uint32_t depth = s->undo ().undo_depth ();
	act ("lower-region-to-bottom");
	EXPECT_EQ (0u, b->layer ());
	EXPECT_EQ (1u, region->layer ());
	EXPECT_EQ ("lower region", s->undo ().next_undo ());
	s->undo ().undo (1);
	EXPECT_EQ (1u, b->layer ());
	s->undo ().redo (1);
	EXPECT_EQ (0u, b->layer ());
	select ({ region, b });
	act ("raise-region-to-top");
	EXPECT_EQ ("raise regions to top", s->undo ().next_undo ());
	act ("lower-region-to-bottom");
	EXPECT_EQ ("lower regions to bottom", s->undo ().next_undo ());
	select ({ b });
	act ("raise-region");
	EXPECT_EQ ("raise region", s->undo ().next_undo ());
	EXPECT_EQ (1u, b->layer ());
	ed->get_selection ().clear ();
	depth = s->undo ().undo_depth ();
	act ("raise-region");
	EXPECT_EQ (depth, s->undo ().undo_depth ()) << "nothing selected";

	/* the sync point at a region's last sample, and none outside */
	select ({ region });
	playhead_to (95999);
	act ("set-region-sync-position");
	EXPECT_EQ ("set sync point", s->undo ().next_undo ());
	EXPECT_TRUE (region->sync_marked ());
	EXPECT_EQ (95999, region->sync_position ());
	playhead_to (100000);
	depth = s->undo ().undo_depth ();
	act ("set-region-sync-position");
	EXPECT_EQ (depth, s->undo ().undo_depth ());
	act ("remove-region-sync");
	EXPECT_EQ ("remove region sync", s->undo ().next_undo ());
	EXPECT_FALSE (region->sync_marked ());
	s->undo ().undo (1);
	EXPECT_TRUE (region->sync_marked ());

	/* a locked region neither moves nor counts */
	boost::shared_ptr<SORREL::Region> c = SORREL::AudioRegion::create (*s, sources, "C", 0, 10000);
	pl->add_region (c, 150000);
	ASSERT_TRUE (run_until ([&] { return lane ()->view ()->find_view (c) != 0; }));
	region->set_locked (true);
	select ({ region, b, c });
	act ("sequence-regions");
	EXPECT_EQ ("sequence regions", s->undo ().next_undo ());
	EXPECT_EQ ((Spans { { 48000, 96000 }, { 72000, 120000 }, { 120000, 130000 } }), spans ());
	region->set_locked (false);

	/* closing the gap: the later start pulled back 30 ms, the earlier
	 * end 5 ms past it */
	pl->remove_region (c);
	b->set_position (130000);
	run_pending ();
	select ({ region, b });
	samplepos_t const pull = 30 * s->sample_rate () / 1000;
	samplepos_t const xfade = 5 * s->sample_rate () / 1000;
	{
		Answers a { { { false, GTK_RESPONSE_ACCEPT } } };
		a.start ();
		act ("close-region-gaps");
		ASSERT_EQ (1u, a.done);
	}
	EXPECT_EQ ("close region gaps", s->undo ().next_undo ());
	EXPECT_EQ ((Spans { { 48000, 130000 - pull + xfade + 1 }, { 130000 - pull, 178000 } }), spans ());
	{
		Answers a { { { false, GTK_RESPONSE_CANCEL } } };
		a.start ();
		depth = s->undo ().undo_depth ();
		act ("close-region-gaps");
		ASSERT_EQ (1u, a.done);
		EXPECT_EQ (depth, s->undo ().undo_depth ()) << "cancelled";
	}

	/* the walk runs on across lanes in display order: a region of the
	 * next lane that starts after the last one of this lane closes the
	 * gap to it */
	boost::shared_ptr<SORREL::Playlist> other =
		boost::dynamic_pointer_cast<SORREL::Track> (s->routes ().route_by_name ("Track 2"))->playlist ();
	RouteTimeAxisView* other_lane = ed->rtav_from_route (s->routes ().route_by_name ("Track 2"));
	boost::shared_ptr<SORREL::Region> d = SORREL::AudioRegion::create (*s, sources, "D", 0, 20000);
	other->add_region (d, 200000);
	ASSERT_TRUE (run_until ([&] { return other_lane->view ()->find_view (d) != 0; }));
	Spans const before = spans ();
	ed->get_selection ().clear ();
	ed->get_selection ().add (lane ()->view ()->find_view (b));
	ed->get_selection ().add (other_lane->view ()->find_view (d));
	run_pending ();
	{
		Answers a { { { false, GTK_RESPONSE_ACCEPT } } };
		a.start ();
		act ("close-region-gaps");
		ASSERT_EQ (1u, a.done);
	}
	EXPECT_EQ ((Spans { before[0], { before[1].first, 200000 - pull + xfade + 1 } }), spans ());
	/* D starts at its source's start: there is nothing before it to uncover */
	EXPECT_EQ (200000, d->position ());
	EXPECT_EQ (20000, d->length ());
	other->remove_region (d);

	/* a start 10 ms behind the previous one: no gap, and the previous
	 * region keeps its length rather than shrinking to one sample */
	boost::shared_ptr<SORREL::Region> e = SORREL::AudioRegion::create (*s, sources, "E", 0, 20000);
	pl->add_region (e, region->position () + 480);
	ASSERT_TRUE (run_until ([&] { return lane ()->view ()->find_view (e) != 0; }));
	Spans const stacked = spans ();
	select ({ region, e });
	{
		Answers a { { { false, GTK_RESPONSE_ACCEPT } } };
		a.start ();
		act ("close-region-gaps");
		ASSERT_EQ (1u, a.done);
	}
	EXPECT_EQ (stacked, spans ());
	pl->remove_region (e);
}
