/* Drags of automation made with the real pointer and keyboard (xdotool)
 * in a running program, on a track's fader lane: a control point moved in
 * time and value, plainly and with the fine-adjust keys; the segment of
 * the line between two points moved up; the automation inside a time
 * selection raised in draw mode, with guard points holding the values
 * outside it. Each is one undo step that gives the list back exactly, and
 * Escape in the middle of a drag leaves the list as it was. */
#include <gtest/gtest.h>

#include <gtkmm/checkmenuitem.h>
#include <gtkmm/menu.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "guikit/action_manager.h"
#include "kiln/xml++.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/automation_control.h"
#include "sorrel/automation_list.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_undo.h"
#include "tableau/canvas.h"
#include "tableau/line.h"
#include "tableau/rectangle.h"

#include "config/sorrel_keyboard.h"
#include "editor/drags/editor_drag_automation.h"
#include "editor/editor.h"
#include "editor/editor_history.h"
#include "editor/visual_change_queue.h"
#include "lanes/audio_region_view.h"
#include "lanes/audio_time_axis.h"
#include "lanes/automation_line.h"
#include "lanes/automation_time_axis.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/streamview.h"
#include "tests/app_fixture.h"
#include "tests/pointer.h"
#include "tests/wav_file.h"

using namespace Editing;
using SORREL::samplepos_t;
using SorrelCanvas::Duple;

namespace {

typedef std::vector<std::pair<double, double>> Points;

class AutomationDragsTest : public AppFixture
{
protected:
	static inline Editor* ed = nullptr;
	static inline boost::shared_ptr<SORREL::AudioTrack> track;
	static inline int64_t const spp = 480;
	SORREL::Session* s = nullptr;
	AutomationTimeAxisView* atv = nullptr;

	static void SetUpTestSuite ()
	{
		if (!fresh_folders ("/tmp/mz-automation-drags-XXXXXX")) {
			return;
		}
		start_ui ();
		start_session ();
		ASSERT_TRUE (ui->session ());
		auto tl = ui->session ()->routes ().new_audio_track (1, 2, nullptr, 1, "Auto");
		ASSERT_EQ (1u, tl.size ());
		track = tl.front ();
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
	}

	static void TearDownTestSuite ()
	{
		track.reset ();
		remove_home ();
	}

	void SetUp () override
	{
		ASSERT_TRUE (ed && ui->session ());
		s = ui->session ();
		ui->main_window_ref ().resize (1200, 700);
		ActionManager::get_action ("Common", "show-editor")->activate ();
		only_the_main_window ();
		ASSERT_TRUE (run_until (
			[] { return ed->track_canvas ()->get_mapped () && ed->visible_canvas_width () > 900; }));
		AudioTimeAxisView* lane = dynamic_cast<AudioTimeAxisView*> (ed->rtav_from_route (track));
		ASSERT_TRUE (lane && lane->gain_track ());
		atv = lane->gain_track ().get ();
		/* shown as the user shows it, from the lane's automation menu */
		lane->build_automation_action_menu (false);
		for (Gtk::MenuItem& i : lane->automation_action_menu ()->items ()) {
			Gtk::CheckMenuItem* c = dynamic_cast<Gtk::CheckMenuItem*> (&i);
			if (c && i.get_label () == "Fader") {
				c->set_active (true);
			}
		}
		ASSERT_TRUE (run_until ([this] { return !atv->hidden () && atv->canvas_display ()->visible (); }));
		ed->set_mouse_mode (MouseObject, true);
		ed->reset_y_origin (0);
		ed->reset_zoom (spp);
		ed->reset_x_origin (0);
		ed->set_snap_mode (SnapOff);
		settle ();
		ed->get_selection ().clear ();
		/* a quarter of unity gain at three places, well below the
		 * unity detent */
		list ()->clear ();
		for (samplepos_t when : { 48000, 96000, 144000 }) {
			list ()->add (when, 0.25, false, false);
		}
		/* drawn from the list now, not from what the last test left */
		line ().reset ();
		ASSERT_EQ (3u, line ().npoints ());
		settle ();
	}

	void settle ()
	{
		ASSERT_TRUE (run_until ([] { return ed->visual_changes ().pending ().pending == 0; }));
		run_pending ();
	}

	boost::shared_ptr<SORREL::AutomationList> list () const { return track->gain_control ()->alist (); }
	AutomationLine& line () const { return *atv->line (); }

	Points points () const
	{
		Points v;
		for (Tessera::ControlEvent const* e : list ()->events ()) {
			v.push_back ({ e->when, e->value });
		}
		return v;
	}

	/* the list's saved state, as text */
	std::string saved () const
	{
		XMLTree t;
		t.set_root (&list ()->get_state ());
		return t.write_buffer ();
	}

	static std::string envelope_state (SORREL::AudioRegion& r)
	{
		XMLTree t;
		t.set_root (&r.envelope ()->get_state ());
		return t.write_buffer ();
	}

	/* the canvas window's point of a time on the line, at a line y */
	Duple at (samplepos_t when, double y) const
	{
		return line ().canvas_group ().item_to_window (Duple (ed->sample_to_pixel_unrounded (when), y));
	}

	/* the value the line gives a height, as a drag writes it */
	double value_at_y (double y) const
	{
		double v = 1.0 - y / line ().height ();
		line ().view_to_model_coord_y (v);
		return v;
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

	/* press at one point, hold the keys, move there in steps and release;
	 * escape presses Escape before the release. The pointer comes into
	 * the lane below the press first, as a hand does, so the lane shows
	 * its points before the pointer reaches one. */
	void mouse_drag (Duple from, Duple to, std::string const& keys = "", bool escape = false)
	{
		ASSERT_NO_FATAL_FAILURE (pointer_to (Duple (from.x - 6, from.y + 12)));
		ASSERT_NO_FATAL_FAILURE (pointer_to (from));
		/* released even after a failure, so no later drag starts pressed */
		struct Release {
			std::string keys;
			~Release ()
			{
				xdo_step ("mouseup 1");
				if (!keys.empty ()) {
					xdo_step ("keyup " + keys);
				}
			}
		} release { keys };
		xdo_step ("mousedown 1");
		ASSERT_TRUE (run_until ([] { return ed->drag_active (); })) << "the press started a drag";
		if (!keys.empty ()) {
			xdo_step ("keydown " + keys);
		}
		for (int i = 1; i <= 5; ++i) {
			ASSERT_NO_FATAL_FAILURE (pointer_to (
				Duple (from.x + (to.x - from.x) * i / 5, from.y + (to.y - from.y) * i / 5)));
			EXPECT_TRUE (ed->drag_active ()) << "the drag lasts until the release";
		}
		if (escape) {
			xdo_step ("key Escape");
			ASSERT_TRUE (run_until ([] { return !ed->drag_active (); })) << "Escape ended the drag";
		}
	}

	/* a drag as above, then the editor settled */
	void pointer_drag (Duple from, Duple to, std::string const& keys = "", bool escape = false)
	{
		ASSERT_NO_FATAL_FAILURE (mouse_drag (from, to, keys, escape));
		ASSERT_TRUE (run_until ([] { return !ed->drag_active (); }));
		settle ();
		ASSERT_TRUE (run_until ([this] { return !line ().update_pending (); }));
	}

	void undo ()
	{
		ActionManager::get_action ("Editor", "undo")->activate ();
		run_pending ();
	}

	/* the list matches want: times exactly, values within a hair */
	static void expect_points (Points const& want, Points const& got)
	{
		ASSERT_EQ (want.size (), got.size ());
		for (size_t i = 0; i < want.size (); ++i) {
			EXPECT_EQ (want[i].first, got[i].first) << i;
			EXPECT_NEAR (want[i].second, got[i].second, 1e-4) << i;
		}
	}
};

} // namespace

/* The point follows the pointer: 20 pixels to the right is 20 pixels'
 * worth of time and 10 up the value 10 pixels higher. */
TEST_F (AutomationDragsTest, AControlPointFollowsThePointerAndUndoGivesTheListBack)
{
	{
		std::string const before = saved ();
		uint32_t const depth = s->undo ().undo_depth ();
		double const y0 = line ().nth (1)->get_y ();
		Duple const from = at (96000, y0);
		pointer_drag (from, Duple (from.x + 20, from.y - 10));
		expect_points ({ { 48000, 0.25 }, { 96000 + 20 * spp, value_at_y (y0 - 10) }, { 144000, 0.25 } },
			       points ());
		EXPECT_EQ (depth + 1, s->undo ().undo_depth ()) << "one step of undo";
		EXPECT_EQ ("automation event move", s->undo ().next_undo ());
		undo ();
		EXPECT_EQ (before, saved ());
	}

	std::string const before = saved ();
	uint32_t const depth = s->undo ().undo_depth ();
	Duple const from = at (96000, line ().nth (1)->get_y ());
	pointer_drag (from, Duple (from.x + 30, from.y - 15), "", true);
	EXPECT_EQ (before, saved ()) << "Escape";
	EXPECT_EQ (depth, s->undo ().undo_depth ());
	EXPECT_EQ (0u, ed->edit_history ().reversible_command_depth ());
	ASSERT_TRUE (run_until ([this] { return !line ().update_pending (); }));
	EXPECT_EQ (ed->sample_to_pixel_unrounded (96000), line ().nth (1)->get_x ()) << "the line is drawn back";
}

/* A press on the line between two points and a drag up moves both ends of
 * that segment alike, in value only, also after a point's drag ended with
 * Escape. */
TEST_F (AutomationDragsTest, TheLineBetweenTwoPointsMovesUpAsOne)
{
	std::string const before = saved ();
	uint32_t const depth = s->undo ().undo_depth ();
	double const y0 = line ().nth (0)->get_y ();
	Duple const point = at (96000, y0);
	pointer_drag (point, Duple (point.x + 10, point.y - 5), "", true);
	ASSERT_EQ (before, saved ());
	Duple const from = at (72000, y0);
	pointer_drag (from, Duple (from.x + 15, from.y - 10));
	double const v = value_at_y (y0 - 10);
	expect_points ({ { 48000, v }, { 96000, v }, { 144000, 0.25 } }, points ());
	EXPECT_EQ (depth + 1, s->undo ().undo_depth ());
	EXPECT_EQ ("automation range move", s->undo ().next_undo ());
	undo ();
	EXPECT_EQ (before, saved ());

	pointer_drag (from, Duple (from.x, from.y - 10), "", true);
	EXPECT_EQ (before, saved ()) << "Escape";
	EXPECT_EQ (depth, s->undo ().undo_depth ());
}

/* In draw mode a drag up inside a time selection of the lane raises the
 * points inside it; guard points at each edge and 64 samples in keep the
 * curve outside as it was. */
TEST_F (AutomationDragsTest, ARangeDragRaisesTheAutomationInsideTheSelection)
{
	struct Restore {
		~Restore () { ed->set_mouse_mode (MouseObject, true); }
	} restore;
	double const y0 = line ().nth (0)->get_y ();
	ed->set_mouse_mode (MouseRange, true);
	settle ();
	pointer_drag (at (72000, y0 + 2), at (120000, y0 + 2));
	ASSERT_FALSE (ed->get_selection ().time.empty ());
	samplepos_t const rs = ed->get_selection ().time.start ();
	samplepos_t const re = ed->get_selection ().time.end_sample ();
	ASSERT_TRUE (rs > 48000 && rs < 96000 && re > 96000 && re < 144000) << rs << ".." << re;
	ASSERT_TRUE (ed->get_selection ().tracks.contains (atv));

	ed->set_mouse_mode (MouseDraw, true);
	settle ();
	std::string const before = saved ();
	uint32_t const depth = s->undo ().undo_depth ();
	Duple const from = at (96000, y0 + 2);
	pointer_drag (from, Duple (from.x + 25, from.y - 10));
	screenshot ("range-raised");
	/* the lane's height, not the line's, scales the drag: the raised
	 * value is read off the moved point */
	Points const got = points ();
	ASSERT_EQ (7u, got.size ());
	double const v = got[3].second;
	EXPECT_GT (v, 0.3) << "raised";
	expect_points ({ { 48000, 0.25 },
			 { (double) rs, 0.25 },
			 { (double) rs + 64, v },
			 { 96000, v },
			 { (double) re - 64, v },
			 { (double) re, 0.25 },
			 { 144000, 0.25 } },
		       got);
	EXPECT_EQ (depth + 1, s->undo ().undo_depth ()) << "guard points and move in one step";
	EXPECT_EQ ("automation range move", s->undo ().next_undo ());
	undo ();
	EXPECT_EQ (before, saved ());

	pointer_drag (from, Duple (from.x, from.y - 10), "", true);
	EXPECT_EQ (before, saved ()) << "Escape takes the guard points too";
	EXPECT_EQ (depth, s->undo ().undo_depth ());
	EXPECT_EQ (0u, ed->edit_history ().reversible_command_depth ());
}

/* With the fine-adjust keys held a point moves a tenth as far as the
 * pointer, in time unsnapped. (Held with the real pointer, the keys take
 * its presses and releases away from the canvas under the test server, so
 * these are the editor's own events.) */
TEST_F (AutomationDragsTest, TheFineAdjustKeysMoveAPointATenthAsFar)
{
	ed->set_grid_to (GridTypeBar);
	ed->set_snap_mode (SnapNormal);
	struct Restore {
		~Restore ()
		{
			ed->set_snap_mode (SnapOff);
			ed->set_grid_to (GridTypeNone);
		}
	} restore;
	ControlPoint* cp = line ().nth (1);
	double const y0 = cp->get_y ();
	Duple const from = line ().canvas_group ().item_to_window (Duple (cp->get_x (), y0));
	uint32_t const depth = s->undo ().undo_depth ();
	/* held from after the press: at the press they would constrain */
	GdkEvent p = pointer_event (GDK_BUTTON_PRESS, from, 0);
	ed->drags ()->set (new ControlPointDrag (ed, cp->item ()), &p);
	unsigned const fine = SorrelKeyboard::fine_adjust_mod | GDK_BUTTON1_MASK;
	for (int i = 1; i <= 4; ++i) {
		GdkEvent m = pointer_event (GDK_MOTION_NOTIFY, Duple (from.x + 5 * i, from.y - 2.5 * i), fine);
		ed->drags ()->motion_handler (&m, false);
		run_pending ();
	}
	GdkEvent r = pointer_event (GDK_BUTTON_RELEASE, Duple (from.x + 20, from.y - 10), fine);
	ed->drags ()->end_grab (&r);
	run_pending ();
	expect_points ({ { 48000, 0.25 }, { 96000 + 2 * spp, value_at_y (y0 - 1) }, { 144000, 0.25 } }, points ());
	EXPECT_EQ (depth + 1, s->undo ().undo_depth ());
}

/* Over the track's own lane the draw-mode drag takes the gain envelope of
 * each region under the selection: guard points hold the envelope at the
 * edges, the span between them goes down, one undo step. */
TEST_F (AutomationDragsTest, ARangeDragOverARegionMovesItsGainEnvelope)
{
	struct Restore {
		~Restore ()
		{
			ed->set_mouse_mode (MouseObject, true);
			track->playlist ()->clear ();
		}
	} restore;
	write_wav (home + "/tone.wav", 96000);
	auto srcs = s->media ().import_audio_file (home + "/tone.wav");
	SORREL::Region::SourceList sl (srcs.begin (), srcs.end ());
	boost::shared_ptr<SORREL::AudioRegion> r = boost::dynamic_pointer_cast<SORREL::AudioRegion> (
		SORREL::AudioRegion::create (*s, sl, "env", 0, 96000));
	ASSERT_TRUE (r);
	track->playlist ()->add_region (r, 48000);
	RouteTimeAxisView* lane = ed->rtav_from_route (track);
	ASSERT_TRUE (run_until ([&] { return lane->view ()->find_view (r) != 0; }));
	settle ();
	auto envelope = [&] {
		Points v;
		for (Tessera::ControlEvent const* e : r->envelope ()->events ()) {
			v.push_back ({ e->when, e->value });
		}
		return v;
	};
	Points const start = envelope ();
	auto on_lane = [&] (samplepos_t when) {
		Duple const top = lane->canvas_display ()->item_to_window (Duple (0, 0));
		return Duple (ed->sample_to_pixel (when) - ed->horizontal_position (),
			      top.y + lane->current_height () * 0.5);
	};

	ed->set_mouse_mode (MouseRange, true);
	settle ();
	pointer_drag (on_lane (72000), on_lane (120000));
	ASSERT_FALSE (ed->get_selection ().time.empty ());
	samplepos_t const rs = ed->get_selection ().time.start ();
	samplepos_t const re = ed->get_selection ().time.end_sample ();
	ed->set_mouse_mode (MouseDraw, true);
	settle ();
	std::string const before = envelope_state (*r);
	uint32_t const depth = s->undo ().undo_depth ();
	pointer_drag (on_lane (96000), Duple (on_lane (96000).x, on_lane (96000).y + 10));

	/* in the region's own time */
	Points const got = envelope ();
	ASSERT_EQ (start.size () + 4, got.size ());
	std::vector<double> whens;
	for (auto const& p : got) {
		whens.push_back (p.first);
	}
	std::vector<double> want_whens;
	for (auto const& p : start) {
		want_whens.push_back (p.first);
	}
	for (samplepos_t w : { rs, rs + 64, re - 64, re }) {
		want_whens.push_back (w - 48000);
	}
	std::sort (want_whens.begin (), want_whens.end ());
	EXPECT_EQ (want_whens, whens);
	for (auto const& p : got) {
		bool const inside = p.first > rs - 48000 && p.first < re - 48000;
		if (inside) {
			EXPECT_LT (p.second, 0.95) << p.first << " lowered";
		} else {
			EXPECT_NEAR (1.0, p.second, 1e-6) << p.first << " held";
		}
	}
	EXPECT_EQ (depth + 1, s->undo ().undo_depth ());
	EXPECT_EQ ("automation range move", s->undo ().next_undo ());
	undo ();
	EXPECT_EQ (before, envelope_state (*r));
}

/* A region's transient line dragged sideways moves the transient by as
 * much, at most to the region's end; an abort leaves it. (The drag is fed
 * the editor's own events: with the real pointer the press lands on the
 * region under the line.) */
TEST_F (AutomationDragsTest, ATransientLineMovesItsTransient)
{
	struct Restore {
		~Restore () { track->playlist ()->clear (); }
	} restore;
	write_wav (home + "/tone.wav", 96000);
	auto srcs = s->media ().import_audio_file (home + "/tone.wav");
	SORREL::Region::SourceList sl (srcs.begin (), srcs.end ());
	boost::shared_ptr<SORREL::Region> r = SORREL::AudioRegion::create (*s, sl, "onsets", 0, 96000);
	track->playlist ()->add_region (r, 48000);
	RouteTimeAxisView* lane = ed->rtav_from_route (track);
	AudioRegionView* rv = 0;
	ASSERT_TRUE (run_until ([&] { return (rv = dynamic_cast<AudioRegionView*> (lane->view ()->find_view (r))); }));

	struct {
		char const* what;
		double dx;
		samplepos_t after;
		bool release;
	} const cases[] = {
		{ "20 pixels on", 20, 96000 + 20 * spp, true },
		{ "past the region's end", 300, 48000 + 96000, true },
		{ "before its start", -300, 48000, true },
		{ "aborted", 20, 96000, false },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		r->set_transients ({ 96000 });
		ASSERT_TRUE (run_until ([&] { return rv->get_feature_lines ().size () == 1; }));
		settle ();
		SorrelCanvas::Line* l = rv->get_feature_lines ().front ().second;
		SorrelCanvas::Rect const b = l->item_to_window (l->bounding_box ());
		Duple const from ((b.x0 + b.x1) / 2, b.y0 + 6);
		drag_in_steps (new FeatureLineDrag (ed, l), from, Duple (from.x + c.dx, from.y), 0, c.release);
		if (!c.release) {
			ed->drags ()->abort ();
			run_pending ();
		}
		EXPECT_EQ (std::vector<samplepos_t> { c.after }, r->transients ());
		EXPECT_EQ (48000, r->position ()) << "the region stays";
	}
}
