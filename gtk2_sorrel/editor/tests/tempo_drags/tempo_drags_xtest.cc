/* Drags of the tempo map in a running program: a tempo marker moved with
 * the real pointer, or its tempo raised with the constraint key held; a
 * meter marker moved from bar to bar; the end tempo before a marker
 * stretched so that the marker follows the pointer; a section stretched
 * from a beat and two tempi twisted. Each is one undo step that gives the
 * map back exactly, and Escape in the middle leaves it as it was. At 120
 * quarter notes a minute and 48 kHz a quarter note is 24000 samples; the
 * view shows 480 samples a pixel. */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "guikit/action_manager.h"
#include "kiln/xml++.h"
#include "sorrel/session.h"
#include "sorrel/session_undo.h"
#include "sorrel/tempo.h"
#include "tableau/canvas.h"

#include "config/sorrel_keyboard.h"
#include "editor/drags/editor_drag_tempo.h"
#include "editor/editor.h"
#include "editor/editor_history.h"
#include "editor/marker_display.h"
#include "editor/visual_change_queue.h"
#include "lanes/marker.h"
#include "lanes/selection.h"
#include "tests/app_fixture.h"
#include "tests/pointer.h"

using namespace Editing;
using SORREL::samplepos_t;
using SorrelCanvas::Duple;

namespace {

class TempoDragsTest : public AppFixture
{
protected:
	static inline Editor* ed = nullptr;
	static inline int64_t const spp = 480;
	SORREL::Session* s = nullptr;

	static void SetUpTestSuite () { start_on_new_session ("/tmp/mz-tempo-drags-XXXXXX"); }
	static void TearDownTestSuite () { remove_home (); }

	void SetUp () override
	{
		ASSERT_TRUE (ui->session ());
		s = ui->session ();
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		ui->main_window_ref ().resize (1200, 700);
		ActionManager::get_action ("Common", "show-editor")->activate ();
		only_the_main_window ();
		ASSERT_TRUE (run_until (
			[] { return ed->track_canvas ()->get_mapped () && ed->visible_canvas_width () > 900; }));
		ed->set_mouse_mode (MouseObject, true);
		ed->reset_zoom (spp);
		ed->reset_x_origin (0);
		ed->set_grid_to (GridTypeNone);
		ed->set_snap_mode (SnapOff);
		/* 120 from the start, a tempo at quarter 8 (4 s) and one at 16,
		 * a meter of 3/4 at bar 5 (quarter 16) */
		XMLNode* fresh = &SORREL::TempoMap (48000).get_state ();
		map ().set_state (*fresh, Kiln::Stateful::current_state_version);
		delete fresh;
		ASSERT_TRUE (map ().add_tempo (SORREL::Tempo (120, 4), 2.0, 0, SORREL::MusicTime));
		ASSERT_TRUE (map ().add_tempo (SORREL::Tempo (120, 4), 4.0, 0, SORREL::MusicTime));
		ASSERT_TRUE (map ().add_meter (SORREL::Meter (3, 4), SORREL::BBT_Time (5, 1, 0), 0, SORREL::MusicTime));
		settle ();
	}

	void settle ()
	{
		ASSERT_TRUE (run_until ([] { return ed->visual_changes ().pending ().pending == 0; }));
		run_pending ();
	}

	SORREL::TempoMap& map () const { return s->tempo_map (); }

	std::string saved () const
	{
		XMLTree t;
		t.set_root (&map ().get_state ());
		return t.write_buffer ();
	}

	template <class M>
	M* marker (size_t n) const
	{
		for (SorrelMarker* m : ed->markers ().metric_markers ()) {
			if (M* t = dynamic_cast<M*> (m)) {
				if (n-- == 0) {
					return t;
				}
			}
		}
		return nullptr;
	}

	/* the window point of a marker's middle */
	Duple at (SorrelMarker& m) const
	{
		SorrelCanvas::Rect const r = m.the_item ().item_to_window (m.the_item ().bounding_box ());
		return Duple ((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
	}

	void pointer_to (Duple p)
	{
		pointer_at (*ed->track_canvas (), (int) p.x, (int) p.y);
		ASSERT_TRUE (run_until ([&] {
			int x, y;
			ed->track_canvas ()->get_pointer (x, y);
			return x == (int) p.x && y == (int) p.y;
		}));
		run_pending ();
	}

	/* press with press_keys held, hold then_keys, move in steps, release;
	 * escape presses Escape before the release */
	void mouse_drag (Duple from, Duple to, std::string const& press_keys, std::string const& then_keys,
			 bool escape = false)
	{
		ASSERT_NO_FATAL_FAILURE (pointer_to (from));
		struct Release {
			std::string keys;
			~Release ()
			{
				xdo_step ("mouseup 1");
				if (!keys.empty ()) {
					xdo_step ("keyup " + keys);
				}
			}
		} release { press_keys.empty () ? then_keys : press_keys };
		if (!press_keys.empty ()) {
			xdo_step ("keydown " + press_keys);
		}
		xdo_step ("mousedown 1");
		ASSERT_TRUE (run_until ([] { return ed->drag_active (); })) << "the press started a drag";
		if (!then_keys.empty ()) {
			xdo_step ("keydown " + then_keys);
		}
		for (int i = 1; i <= 5; ++i) {
			ASSERT_NO_FATAL_FAILURE (pointer_to (
				Duple (from.x + (to.x - from.x) * i / 5, from.y + (to.y - from.y) * i / 5)));
		}
		if (escape) {
			/* the keys up first: with them Escape is another key */
			if (!release.keys.empty ()) {
				xdo_step ("keyup " + release.keys);
				release.keys.clear ();
			}
			xdo_step ("key Escape");
			ASSERT_TRUE (run_until ([] { return !ed->drag_active (); })) << "Escape ended the drag";
		}
	}

	void pointer_drag (Duple from, Duple to, std::string const& press_keys = "", std::string const& then_keys = "",
			   bool escape = false)
	{
		ASSERT_NO_FATAL_FAILURE (mouse_drag (from, to, press_keys, then_keys, escape));
		ASSERT_TRUE (run_until ([] { return !ed->drag_active (); }));
		settle ();
	}

	void undo ()
	{
		ActionManager::get_action ("Editor", "undo")->activate ();
		run_pending ();
	}

	/* one drag's whole story: the change, one undo step named so that
	 * gives the map back, and the same drag ended with Escape changing
	 * nothing */
	template <class Check>
	void drag_undo_escape (std::function<SorrelMarker*()> const& pressed, double dx, double dy,
			       std::string const& press_keys, std::string const& then_keys, std::string const& name,
			       Check check)
	{
		std::string const before = saved ();
		uint32_t const depth = s->undo ().undo_depth ();
		SorrelMarker* m = pressed ();
		ASSERT_TRUE (m);
		Duple const from = at (*m);
		ASSERT_NO_FATAL_FAILURE (pointer_drag (from, Duple (from.x + dx, from.y + dy), press_keys, then_keys));
		check ();
		EXPECT_EQ (depth + 1, s->undo ().undo_depth ()) << "one step of undo";
		EXPECT_EQ (name, s->undo ().next_undo ());
		undo ();
		EXPECT_EQ (before, saved ());

		m = pressed ();
		ASSERT_TRUE (m);
		ASSERT_NO_FATAL_FAILURE (
			pointer_drag (at (*m), Duple (at (*m).x + dx, at (*m).y + dy), press_keys, then_keys, true));
		EXPECT_EQ (before, saved ()) << "Escape";
		EXPECT_EQ (depth, s->undo ().undo_depth ());
		EXPECT_EQ (0u, ed->edit_history ().reversible_command_depth ());
	}
};

} // namespace

TEST_F (TempoDragsTest, ATempoMarkerMovesOrChangesItsTempo)
{
	/* undo puts new sections in the map: each is looked up afresh */
	auto tempo = [this] (size_t n) { return map ().tempos ()[n]; };
	auto pressed = [this] { return marker<TempoMarker> (1); };
	{
		SCOPED_TRACE ("moved 50 pixels on");
		drag_undo_escape (pressed, 50, 0, "", "", "move tempo mark", [&] {
			EXPECT_DOUBLE_EQ (9.0, tempo (1)->quarter ());
			EXPECT_EQ (216000, tempo (1)->sample ());
			EXPECT_EQ (120.0, tempo (1)->note_types_per_minute ());
		});
	}
	{
		/* made a sample after the pointer's first move, so as not to
		 * replace the original, then moved with the pointer */
		SCOPED_TRACE ("copied 50 pixels on");
		drag_undo_escape (pressed, 50, 0, "alt", "", "copy tempo mark", [&] {
			ASSERT_EQ (4u, map ().n_tempos ());
			EXPECT_DOUBLE_EQ (8.0, tempo (1)->quarter ()) << "the original stays";
			EXPECT_EQ (216000, tempo (2)->sample ());
			EXPECT_DOUBLE_EQ (9.0, tempo (2)->quarter ());
			EXPECT_EQ (120.0, tempo (2)->note_types_per_minute ());
		});
	}
	{
		SCOPED_TRACE ("raised 50 pixels with the constraint key");
		drag_undo_escape (pressed, 0, -50, "", "ctrl", "move tempo mark", [&] {
			EXPECT_NEAR (130.0, tempo (1)->note_types_per_minute (), 0.2 + 1e-9)
				<< "5 pixels a beat a minute";
			EXPECT_DOUBLE_EQ (8.0, tempo (1)->quarter ()) << "in its place";
		});
	}
}

TEST_F (TempoDragsTest, AMeterMarkerMovesFromBarToBar)
{
	/* 150 pixels on from bar 5 of 4/4 (quarter 16) is nearer bar 6 */
	drag_undo_escape ([this] { return marker<MeterMarker> (1); }, 150, 0, "", "", "move meter mark",
			  [&] {
				  EXPECT_EQ (6u, map ().meters ()[1]->bar ());
				  EXPECT_EQ (20 * 24000, map ().meters ()[1]->sample ());
				  EXPECT_EQ (GridTypeNone, ed->grid_type ()) << "the grid as it was";
				  EXPECT_EQ (SnapOff, ed->snap_mode ());
			  });
}

/* A copy to the right starts a bar after the pressed meter and follows
 * the pointer from there. */
TEST_F (TempoDragsTest, AMeterMarkerIsCopiedToALaterBar)
{
	/* the view starts at quarter 8, so that the pointer stays well inside
	 * the canvas: past its edge the view scrolls on for as long as the
	 * drag lasts */
	ed->reset_x_origin (8 * 24000);
	settle ();
	drag_undo_escape ([this] { return marker<MeterMarker> (1); }, 250, 0, "alt", "", "copy meter mark",
			  [&] {
				  ASSERT_EQ (3u, map ().n_meters ());
				  EXPECT_EQ (5u, map ().meters ()[1]->bar ()) << "the original stays";
				  /* 250 pixels past quarter 16 is quarter 21, nearest bar 7 of 3/4 */
				  EXPECT_EQ (7u, map ().meters ()[2]->bar ());
				  EXPECT_EQ (3.0, map ().meters ()[2]->divisions_per_bar ());
			  });
}

TEST_F (TempoDragsTest, TheConstraintKeyOnATempoMarkerStretchesTheTempoBeforeIt)
{
	/* 25 pixels sooner: the first section ramps up to get there */
	drag_undo_escape ([this] { return marker<TempoMarker> (1); }, -25, 0, "ctrl", "", "stretch end tempo",
			  [&] {
				  SORREL::TempoSection const* first = map ().tempos ()[0];
				  EXPECT_NEAR (192000 - 25 * spp, map ().tempos ()[1]->sample (), 1.0);
				  EXPECT_DOUBLE_EQ (8.0, map ().tempos ()[1]->quarter ());
				  EXPECT_EQ (120.0, first->note_types_per_minute ());
				  EXPECT_GT (first->end_note_types_per_minute (), 120.0);
			  });
}

/* The stretch and the twist through the editor's drag handling: a grab at
 * quarter 10 pulled 25 pixels back makes the section from quarter 8 4/3
 * as fast; a twist 50 pixels up raises the first section's tempo by 10
 * and lowers the next one's so that the third keeps its time. */
TEST_F (TempoDragsTest, ASectionIsStretchedFromABeatAndTwoTempiAreTwisted)
{
	auto tempo = [this] (size_t n) { return map ().tempos ()[n]; };
	SorrelCanvas::Item* bar = ed->marker_bar_group (TempoBarItem);
	ASSERT_TRUE (bar);
	auto window_x = [] (samplepos_t s) { return (double) (s / spp); };
	double const y = bar->item_to_window (Duple (0, Editor::timebar_height / 2)).y;
	unsigned const C = SorrelKeyboard::constraint_mod;

	std::string const before = saved ();
	uint32_t const depth = s->undo ().undo_depth ();
	drag_in_steps (new BBTRulerDrag (ed, bar), Duple (window_x (240000), y), Duple (window_x (240000) - 25, y), C);
	EXPECT_NEAR (160.0, tempo (1)->note_types_per_minute (), 1e-9);
	EXPECT_NEAR (228000, map ().sample_at_quarter_note (10), 1.0) << "the grabbed beat follows";
	EXPECT_EQ (depth + 1, s->undo ().undo_depth ());
	EXPECT_EQ ("stretch tempo", s->undo ().next_undo ());
	undo ();
	EXPECT_EQ (before, saved ());

	samplepos_t const kept = tempo (2)->sample ();
	drag_in_steps (new TempoTwistDrag (ed, bar), Duple (window_x (48000), y), Duple (window_x (48000), y - 50), C);
	EXPECT_NEAR (130.0, tempo (0)->note_types_per_minute (), 1e-9);
	EXPECT_NEAR (120.0 * 4 / (8 - 4 * 120.0 / 130), tempo (1)->note_types_per_minute (), 1e-6);
	EXPECT_EQ (kept, tempo (2)->sample ());
	EXPECT_EQ ("twist tempo", s->undo ().next_undo ());
	undo ();
	EXPECT_EQ (before, saved ());

	drag_in_steps (new TempoTwistDrag (ed, bar), Duple (window_x (48000), y), Duple (window_x (48000), y - 50), C,
		       false);
	ed->drags ()->abort ();
	run_pending ();
	EXPECT_EQ (before, saved ()) << "an abort gives the map back";
	EXPECT_EQ (depth, s->undo ().undo_depth ());
}
