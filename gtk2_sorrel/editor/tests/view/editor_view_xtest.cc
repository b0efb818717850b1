/* The editor's view commands in a running program with a session, driven
 * through their actions: zoom about its focus, the playhead and the
 * selected marker to region boundaries and points, lane heights, saved
 * views, location and loop commands, the summary, and the lock window. */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "guikit/action_manager.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/location.h"
#include "sorrel/playlist.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_media.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"
#include "tableau/canvas.h"

#include "config/ui_configuration.h"
#include "editor/editor.h"
#include "editor/editor_grid.h"
#include "editor/editor_summary.h"
#include "editor/marker_display.h"
#include "editor/ops/moves.h"
#include "editor/ops/playback.h"
#include "editor/ops/view_nav.h"
#include "editor/ops/zoom.h"
#include "editor/pointer_dispatch.h"
#include "editor/view_history.h"
#include "editor/visual_change_queue.h"
#include "kiln/command.h"
#include "lanes/mouse_cursors.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/time_axis_view.h"
#include "tests/app_fixture.h"
#include "tests/pixels.h"
#include "tests/pointer.h"
#include "tests/wav_file.h"

using SORREL::samplepos_t;

namespace {

class EditorViewTest : public AppFixture
{
protected:
	static inline Editor* ed = nullptr;
	static inline boost::shared_ptr<SORREL::AudioTrack> a, b;
	SORREL::Session* s = nullptr;

	static void SetUpTestSuite ()
	{
		if (!fresh_folders ("/tmp/mz-editor-view-XXXXXX")) {
			return;
		}
		start_ui ();
		start_session ();
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		write_wav (home + "/tone.wav", 48000);
		/* regions 10000..58000 on A and 30000..78000 on B */
		a = tone_track ("A", 10000);
		b = tone_track ("B", 30000);
	}

	static void TearDownTestSuite ()
	{
		a.reset ();
		b.reset ();
		remove_home ();
	}

	void SetUp () override
	{
		ASSERT_TRUE (ed && ui->session () && a && b);
		s = ui->session ();
		ui->main_window_ref ().resize (1200, 800);
		ActionManager::get_action ("Common", "show-editor")->activate ();
		ui->main_window_ref ().present ();
		ASSERT_TRUE (run_until (
			[] { return ed->track_canvas ()->get_mapped () && ed->visible_canvas_width () > 300; }));
		ed->get_selection ().clear ();
		run_pending ();
	}

	static boost::shared_ptr<SORREL::AudioTrack> tone_track (std::string const& name, samplepos_t pos)
	{
		SORREL::Session* s = ui->session ();
		std::list<boost::shared_ptr<SORREL::AudioTrack>> tl =
			s->routes ().new_audio_track (1, 2, nullptr, 1, name);
		EXPECT_EQ (1u, tl.size ());
		boost::shared_ptr<SORREL::AudioTrack> t = tl.front ();
		std::vector<boost::shared_ptr<SORREL::AudioFileSource>> srcs =
			s->media ().import_audio_file (home + "/tone.wav");
		EXPECT_FALSE (srcs.empty ());
		SORREL::Region::SourceList sl (srcs.begin (), srcs.end ());
		t->playlist ()->add_region (SORREL::AudioRegion::create (*s, sl, name, 0, 48000), pos);
		run_pending ();
		return t;
	}

	static void act (char const* name) { ActionManager::get_action ("Editor", name)->activate (); }

	bool view_settled ()
	{
		return run_until ([] { return ed->visual_changes ().pending ().pending == 0; });
	}

	bool locate (samplepos_t p)
	{
		s->transport ().request_locate (p, SORREL::MustStop, SORREL::TRS_UI);
		return run_until (
			[&] { return s->transport ().audible_sample () == p && ed->playhead_cursor_sample () == p; });
	}

	/* the region views of both tracks, selected */
	void select_both_regions ()
	{
		RegionSelection all;
		for (auto const& t : { a, b }) {
			RegionSelection rs;
			ed->get_regionviews_by_id (t->playlist ()->region_list ().front ()->id (), rs);
			ASSERT_EQ (1u, rs.size ());
			all.push_back (rs.front ());
		}
		ed->get_selection ().set (all);
		run_pending ();
	}

	std::vector<SORREL::Location*> ranges () const
	{
		std::vector<SORREL::Location*> v;
		for (SORREL::Location* l : s->locations ()->list ()) {
			if (l->is_range_marker ()) {
				v.push_back (l);
			}
		}
		return v;
	}

	SORREL::Location* new_selected_mark (samplepos_t at)
	{
		size_t const before = s->locations ()->list ().size ();
		ed->markers ().add_location_mark (at);
		EXPECT_TRUE (run_until ([&] { return !ed->get_selection ().markers.empty (); }));
		EXPECT_EQ (before + 1, s->locations ()->list ().size ());
		return s->locations ()->current ();
	}
};

} // namespace

/* A zoom step keeps the sample the zoom focus names where it was on
 * screen; zooming to the session shows the whole of it. */
TEST_F (EditorViewTest, ZoomStepsKeepTheFocusSampleInPlace)
{
	struct Row {
		char const* why;
		Editing::ZoomFocus focus;
		char const* action;
		/* the focus sample's screen fraction: 0 left, 0.5 centre, 1 right */
		double at;
	} const rows[] = {
		{ "in, left", Editing::ZoomFocusLeft, "horolog-zoom-in", 0.0 },
		{ "out, left", Editing::ZoomFocusLeft, "horolog-zoom-out", 0.0 },
		{ "in, centre", Editing::ZoomFocusCenter, "horolog-zoom-in", 0.5 },
		{ "out, centre", Editing::ZoomFocusCenter, "horolog-zoom-out", 0.5 },
		{ "in, right", Editing::ZoomFocusRight, "horolog-zoom-in", 1.0 },
		{ "out, right", Editing::ZoomFocusRight, "horolog-zoom-out", 1.0 },
	};
	for (Row const& r : rows) {
		ed->set_zoom_focus (r.focus);
		ed->reposition_and_zoom (200000, 100);
		ASSERT_TRUE (view_settled ());
		ASSERT_EQ (100, ed->get_current_zoom ());
		double const page = (double) ed->current_page_samples ();
		double const focus = ed->leftmost_sample () + r.at * page;
		act (r.action);
		ASSERT_TRUE (view_settled ());
		EXPECT_EQ (std::string (r.action) == "horolog-zoom-in" ? 50 : 200, ed->get_current_zoom ()) << r.why;
		double const now = ed->leftmost_sample () + r.at * (double) ed->current_page_samples ();
		EXPECT_NEAR (focus, now, 2.0 * ed->get_current_zoom ()) << r.why;
	}

	s->ranges ().maybe_update_session_range (10000, 78000);
	ASSERT_GT (s->ranges ().current_end_sample (), s->ranges ().current_start_sample ());
	ed->set_zoom_focus (Editing::ZoomFocusLeft);
	ed->reposition_and_zoom (2000000, 10);
	ASSERT_TRUE (view_settled ());
	act ("zoom-to-session");
	ASSERT_TRUE (view_settled ());
	EXPECT_LE (ed->leftmost_sample (), s->ranges ().current_start_sample ());
	EXPECT_GE (ed->leftmost_sample () + ed->current_page_samples (), s->ranges ().current_end_sample ());

	/* to the selected regions with a margin, and the selection goes */
	ed->reposition_and_zoom (2000000, 10);
	ASSERT_TRUE (view_settled ());
	ASSERT_NO_FATAL_FAILURE (select_both_regions ());
	act ("zoom-to-selection-horiz");
	ASSERT_TRUE (view_settled ());
	EXPECT_LT (ed->leftmost_sample (), 10000);
	EXPECT_GT (ed->leftmost_sample () + ed->current_page_samples (), 78000);
	EXPECT_LT (ed->current_page_samples (), 2 * (78000 - 10000)) << "a margin, not the session";
	EXPECT_TRUE (ed->get_selection ().regions.empty ());
}

/* A step about the pointer (the scroll wheel's) is undone to the view
 * before it, and the focus the user chose stays the editor's. */
TEST_F (EditorViewTest, UndoingAZoomAboutThePointerKeepsTheChosenFocus)
{
	for (Editing::ZoomFocus const f : { Editing::ZoomFocusLeft, Editing::ZoomFocusCenter }) {
		SCOPED_TRACE (f);
		ed->set_zoom_focus (f);
		ed->reposition_and_zoom (200000, 100);
		ASSERT_TRUE (view_settled ());
		horolog_zoom_step_mouse_focus (*ed, false);
		ASSERT_TRUE (view_settled ());
		ASSERT_EQ (50, ed->get_current_zoom ());
		EXPECT_EQ (f, ed->get_zoom_focus ());
		ed->view_history ().undo_visual_state ();
		ASSERT_TRUE (view_settled ());
		EXPECT_EQ (100, ed->get_current_zoom ());
		EXPECT_EQ (200000, ed->leftmost_sample ());
		EXPECT_EQ (f, ed->get_zoom_focus ());
	}
}

/* The playhead goes to the nearest region start or end of the lanes (the
 * selected ones when asked), or to a region's start, last sample or sync
 * point; it never stays on the boundary it starts on. */
TEST_F (EditorViewTest, ThePlayheadMovesToRegionBoundariesAndPoints)
{
	RouteTimeAxisView* lane_b = ed->rtav_from_route (b);
	ASSERT_TRUE (lane_b);
	struct Row {
		char const* action;
		samplepos_t from;
		bool select_b;
		samplepos_t to;
	} const rows[] = {
		{ "playhead-to-next-region-boundary", 0, false, 10000 },
		{ "playhead-to-next-region-boundary", 10000, false, 30000 },
		{ "playhead-to-next-region-boundary", 30000, false, 58000 },
		{ "playhead-to-previous-region-boundary", 78000, false, 58000 },
		{ "playhead-to-previous-region-boundary", 58000, false, 30000 },
		{ "playhead-to-next-region-boundary", 0, true, 30000 },
		{ "playhead-to-next-region-boundary-noselection", 0, true, 10000 },
		{ "playhead-to-previous-region-boundary", 90000, true, 78000 },
		{ "playhead-to-next-region-start", 0, false, 10000 },
		{ "playhead-to-next-region-start", 10000, false, 30000 },
		{ "playhead-to-next-region-end", 0, false, 57999 },
		{ "playhead-to-previous-region-start", 40000, false, 30000 },
		{ "playhead-to-previous-region-end", 90000, false, 77999 },
		{ "playhead-to-next-region-sync", 20000, false, 30000 },
		{ "playhead-to-next-region-start", 0, true, 30000 },
	};
	for (Row const& r : rows) {
		std::string const why = std::string (r.action) + " from " + std::to_string (r.from);
		if (r.select_b) {
			ed->get_selection ().set (lane_b);
		} else {
			ed->get_selection ().clear_tracks ();
		}
		run_pending ();
		ASSERT_TRUE (locate (r.from)) << why;
		act (r.action);
		EXPECT_TRUE (run_until ([&] { return s->transport ().audible_sample () == r.to; }))
			<< why << ": at " << s->transport ().audible_sample ();
	}
	ed->get_selection ().clear_tracks ();

	/* past the last boundary nothing moves */
	ASSERT_TRUE (locate (100000));
	act ("playhead-to-next-region-boundary");
	run_until ([] { return false; }, 200);
	EXPECT_EQ (100000, s->transport ().audible_sample ());

	/* by a page and a quarter; backward from 0 stays */
	ed->reposition_and_zoom (0, 100);
	ASSERT_TRUE (view_settled ());
	ASSERT_TRUE (locate (0));
	samplepos_t const step = (samplepos_t) std::floor (ed->current_page_samples () * 1.25);
	act ("scroll-playhead-forward");
	EXPECT_TRUE (run_until ([&] { return s->transport ().audible_sample () == step; }));
	ASSERT_TRUE (locate (0));
	act ("scroll-playhead-backward");
	run_until ([] { return false; }, 200);
	EXPECT_EQ (0, s->transport ().audible_sample ());
}

/* Two program-wide switches choose the lanes of a boundary search: the
 * selected ones only when the selection may count, and the lanes on
 * screen. The snap cache holds the points its switches name, hidden lanes
 * included. */
TEST_F (EditorViewTest, BoundarySearchesFollowTheLaneSwitchesAndTheSnapCacheItsOwn)
{
	RouteTimeAxisView* la = ed->rtav_from_route (a);
	RouteTimeAxisView* lb = ed->rtav_from_route (b);
	ASSERT_TRUE (la && lb);
	SORREL::RCConfiguration& c = *SORREL::Config;
	ed->get_selection ().set (lb);
	run_pending ();
	struct Row {
		bool selected, on_screen;
		samplepos_t from, to;
	} const rows[] = {
		{ true, false, 0, 30000 },      // B alone
		{ false, false, 0, 10000 },     // the selection does not count
		{ false, false, 10000, 30000 }, // both lanes
		{ false, true, 10000, 58000 },  // B is below the view
	};
	uint32_t const a_height = la->current_height ();
	la->set_height (2 * (uint32_t) ed->visible_canvas_height ());
	ed->reset_y_origin (0);
	ASSERT_TRUE (view_settled ());
	ASSERT_TRUE (run_until ([&] { return lb->y_position () > ed->visible_canvas_height (); }));
	for (Row const& r : rows) {
		c.set_boundaries_from_selected_lanes (r.selected);
		c.set_boundaries_from_lanes_on_screen (r.on_screen);
		EXPECT_EQ (r.to, get_region_boundary (*ed, r.from + 1, 1, true, false))
			<< r.selected << r.on_screen << " from " << r.from;
	}
	c.set_boundaries_from_selected_lanes (true);
	c.set_boundaries_from_lanes_on_screen (false);
	la->set_height (a_height);
	ed->get_selection ().clear_tracks ();

	UIConfiguration& u = UIConfiguration::instance ();
	bool const st = u.get_snap_to_region_start (), en = u.get_snap_to_region_end (),
		   sy = u.get_snap_to_region_sync ();
	u.set_snap_to_region_start (false);
	u.set_snap_to_region_sync (false);
	u.set_snap_to_region_end (true);
	ed->hide_track_in_display (la, false);
	run_pending ();
	ed->mark_region_boundary_cache_dirty ();
	ed->build_region_boundary_cache ();
	EXPECT_EQ ((std::vector<samplepos_t> { 58000, 78000 }), ed->grid ().region_boundary_cache ())
		<< "where each region ends, the hidden lane's too, and no 0";
	u.set_snap_to_region_end (false);
	ed->mark_region_boundary_cache_dirty ();
	/* the program's rapid timer rebuilds it, before any snap asks */
	EXPECT_TRUE (run_until ([&] { return ed->grid ().region_boundary_cache ().empty (); }));
	ed->show_track_in_display (la);
	u.set_snap_to_region_start (st);
	u.set_snap_to_region_end (en);
	u.set_snap_to_region_sync (sy);
	run_pending ();
}

/* The selected marker moves to region boundaries, region points and the
 * playhead; the playhead goes to the selected marker. */
TEST_F (EditorViewTest, TheSelectedMarkerMovesInTheSessionsLocations)
{
	SORREL::Location* m = new_selected_mark (5000);
	ASSERT_TRUE (m);
	ASSERT_TRUE (m->is_mark ());
	struct Row {
		char const* action;
		samplepos_t to;
	} const rows[] = {
		{ "selected-marker-to-next-region-boundary", 10000 },
		{ "selected-marker-to-next-region-boundary", 30000 },
		{ "selected-marker-to-previous-region-boundary-noselection", 10000 },
		{ "edit-cursor-to-next-region-end", 57999 },
		{ "edit-cursor-to-next-region-start", -1 },
		{ "edit-cursor-to-previous-region-start", 30000 },
		{ "edit-cursor-to-previous-region-end", -1 },
	};
	for (Row const& r : rows) {
		samplepos_t const was = m->start ();
		act (r.action);
		run_pending ();
		if (r.to < 0) {
			EXPECT_EQ (was, m->start ()) << r.action << ": no region point there";
		} else {
			EXPECT_EQ (r.to, m->start ()) << r.action;
		}
	}

	ASSERT_TRUE (locate (40000));
	act ("edit-to-playhead");
	run_pending ();
	EXPECT_EQ (40000, m->start ());
	ASSERT_TRUE (locate (0));
	act ("playhead-to-edit");
	EXPECT_TRUE (run_until ([&] { return s->transport ().audible_sample () == 40000; }));

	/* a range marker keeps its length when it goes to the playhead */
	ed->get_selection ().clear_markers ();
	SORREL::Location* range = new SORREL::Location (*s, 1000, 3000, "r", SORREL::Location::IsRangeMarker);
	s->locations ()->add (range, true);
	run_pending ();
	MarkerDisplay::LocationMarkers* lm = ed->markers ().find_location_markers (range);
	ASSERT_TRUE (lm && lm->start);
	ed->get_selection ().set (lm->start);
	ASSERT_TRUE (locate (20000));
	act ("edit-to-playhead");
	run_pending ();
	EXPECT_EQ (20000, range->start ());
	EXPECT_EQ (22000, range->end ());
	ed->get_selection ().clear_markers ();
	s->locations ()->remove (range);
	s->locations ()->remove (m);
	run_pending ();
}

/* The height presets act on the selected lanes only and need one; the
 * steps act on the selected lanes, or on all when none is selected. */
TEST_F (EditorViewTest, LaneHeightCommandsChangeTheRightLanes)
{
	RouteTimeAxisView* la = ed->rtav_from_route (a);
	RouteTimeAxisView* lb = ed->rtav_from_route (b);
	ASSERT_TRUE (la && lb);
	for (char const* n : { "track-height-small", "fit-selection" }) {
		ed->get_selection ().set (lb);
		run_pending ();
		EXPECT_TRUE (ActionManager::get_action ("Editor", n)->get_sensitive ()) << n;
		ed->get_selection ().clear_tracks ();
		run_pending ();
		EXPECT_FALSE (ActionManager::get_action ("Editor", n)->get_sensitive ()) << n << ": no lane selected";
	}
	ed->get_selection ().set (lb);
	run_pending ();
	struct Row {
		char const* action;
		Height h;
	} const rows[] = {
		{ "track-height-largest", HeightLargest }, { "track-height-larger", HeightLarger },
		{ "track-height-large", HeightLarge },     { "track-height-normal", HeightNormal },
		{ "track-height-small", HeightSmall },
	};
	uint32_t const a_height = la->current_height ();
	for (Row const& r : rows) {
		act (r.action);
		run_pending ();
		EXPECT_EQ (TimeAxisView::preset_height (r.h), lb->current_height ()) << r.action;
		EXPECT_EQ (a_height, la->current_height ()) << r.action << ": not selected";
	}

	act ("expand-tracks");
	run_pending ();
	EXPECT_EQ (TimeAxisView::preset_height (HeightNormal), lb->current_height ()) << "small steps to normal";
	EXPECT_EQ (a_height, la->current_height ());
	act ("shrink-tracks");
	run_pending ();
	EXPECT_EQ (TimeAxisView::preset_height (HeightSmall), lb->current_height ());

	ed->get_selection ().clear_tracks ();
	run_pending ();
	uint32_t const b_height = lb->current_height ();
	act ("expand-tracks");
	run_pending ();
	EXPECT_GT (la->current_height (), a_height) << "none selected: all lanes";
	EXPECT_GT (lb->current_height (), b_height);
	la->set_height_enum (HeightNormal);
	lb->set_height_enum (HeightNormal);
	run_pending ();
}

/* A smooth shrink stops where the next step would go below the smallest
 * preset; fitting takes the selected regions' lanes, or with nothing
 * selected the vertical zoom to the selection fits the lanes on screen. */
TEST_F (EditorViewTest, SmoothShrinkingAndFittingKeepToTheSmallestHeightAndTheirLanes)
{
	RouteTimeAxisView* la = ed->rtav_from_route (a);
	RouteTimeAxisView* lb = ed->rtav_from_route (b);
	ASSERT_TRUE (la && lb);
	uint32_t const least = TimeAxisView::preset_height (HeightSmall);
	la->set_height (least + 3);
	lb->set_height (least + 8);
	run_pending ();
	tav_zoom_smooth (*ed, true, true);
	run_pending ();
	EXPECT_EQ (least + 3, la->current_height ()) << "5 less would be below the smallest";
	EXPECT_EQ (least + 3, lb->current_height ());

	ed->reset_y_origin (0);
	ASSERT_TRUE (view_settled ());
	RegionSelection rs;
	ed->get_regionviews_by_id (b->playlist ()->region_list ().front ()->id (), rs);
	ASSERT_EQ (1u, rs.size ());
	ed->get_selection ().set (rs);
	run_pending ();
	ed->fit_selection ();
	run_pending ();
	EXPECT_GT (lb->current_height (), TimeAxisView::preset_height (HeightLargest) / 2) << "B's lane fills the view";
	EXPECT_EQ (least + 3, la->current_height ());
	EXPECT_FALSE (la->hidden ()) << "A is not between fitted lanes";

	ed->get_selection ().clear ();
	la->set_height (least);
	lb->set_height (least);
	ed->reset_y_origin (0);
	ASSERT_TRUE (view_settled ());
	run_pending ();
	horolog_zoom_selection (*ed, Editing::Vertical);
	run_pending ();
	EXPECT_GT (la->current_height (), least) << "the lanes on screen are fitted";
	EXPECT_EQ (la->current_height (), lb->current_height ());
	la->set_height_enum (HeightNormal);
	lb->set_height_enum (HeightNormal);
	run_pending ();
}

/* A saved view brings back zoom and position; a view never saved does
 * nothing. */
TEST_F (EditorViewTest, SavedViewsAreRecalled)
{
	ed->reposition_and_zoom (96000, 300);
	ASSERT_TRUE (view_settled ());
	RouteTimeAxisView* lane = ed->rtav_from_route (a);
	ASSERT_TRUE (lane);
	uint32_t const saved = TimeAxisView::preset_height (HeightLarge);
	lane->set_height (saved);
	start_visual_state_op (*ed, 4);
	bool said = false;
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		Gtk::Label* l = w->get_visible () ? dynamic_cast<Gtk::Label*> (w->get_child ()) : nullptr;
		said = said || (l && l->get_text () == "Saved view 5");
	}
	EXPECT_TRUE (said) << "numbered from 1";
	ed->reposition_and_zoom (12000, 40);
	ASSERT_TRUE (view_settled ());
	lane->set_height (TimeAxisView::preset_height (HeightSmall));

	cancel_visual_state_op (*ed, 7);
	ASSERT_TRUE (view_settled ());
	EXPECT_EQ (40, ed->get_current_zoom ()) << "never saved";
	EXPECT_EQ (12000, ed->leftmost_sample ());
	ed->view_history ().goto_visual_state (2);
	ASSERT_TRUE (view_settled ());
	EXPECT_EQ (40, ed->get_current_zoom ()) << "an empty entry below a saved one";

	ed->view_history ().goto_visual_state (4);
	ASSERT_TRUE (view_settled ());
	EXPECT_EQ (300, ed->get_current_zoom ());
	EXPECT_EQ (96000, ed->leftmost_sample ());
	EXPECT_EQ (saved, lane->current_height ()) << "the lane's height comes back with the view";
}

/* The lock window holds the pointer and keys and the actions are off
 * until its button is clicked. */
TEST_F (EditorViewTest, TheLockWindowBlocksInputUntilUnlocked)
{
	act ("lock");
	run_pending ();
	Gtk::Window* lock = nullptr;
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		if (w->get_visible () && w->get_title ().find (": Locked") != std::string::npos) {
			lock = w;
		}
	}
	ASSERT_TRUE (lock);
	EXPECT_TRUE (lock->get_modal ());
	GtkWidget* grab = gtk_grab_get_current ();
	ASSERT_TRUE (grab);
	EXPECT_EQ (GTK_WIDGET (lock->gobj ()), gtk_widget_get_toplevel (grab)) << "input goes to the lock window";
	EXPECT_FALSE (ActionManager::get_action ("Editor", "horolog-zoom-in")->get_sensitive ());

	/* its only way out is the button */
	GdkEvent* del = gdk_event_new (GDK_DELETE);
	del->any.window = GDK_WINDOW (g_object_ref (lock->get_window ()->gobj ()));
	gtk_main_do_event (del);
	gdk_event_free (del);
	run_pending ();
	EXPECT_TRUE (lock->get_visible ()) << "the window manager cannot close it";

	/* the closed padlock above the button */
	std::vector<Gtk::Widget*> inside;
	std::function<void (Gtk::Widget*)> walk = [&] (Gtk::Widget* w) {
		inside.push_back (w);
		if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (w)) {
			for (Gtk::Widget* k : c->get_children ()) {
				walk (k);
			}
		}
	};
	walk (lock);
	Gtk::Image* padlock = nullptr;
	SorrelWidgets::SorrelButton* unlock = nullptr;
	for (Gtk::Widget* w : inside) {
		padlock = padlock ? padlock : dynamic_cast<Gtk::Image*> (w);
		if (auto* b = dynamic_cast<SorrelWidgets::SorrelButton*> (w)) {
			unlock = b->get_name () == "lock button" ? b : unlock;
		}
	}
	ASSERT_TRUE (padlock);
	ASSERT_TRUE (padlock->get_pixbuf ()) << "the icon was found";
	EXPECT_GT (padlock->get_pixbuf ()->get_width (), 32);
	ASSERT_TRUE (unlock);
	EXPECT_EQ ("Click to unlock", unlock->get_text ());
	unlock->signal_clicked ();
	run_pending ();
	EXPECT_FALSE (lock->get_visible ());
	EXPECT_TRUE (ActionManager::get_action ("Editor", "horolog-zoom-in")->get_sensitive ());
	GtkWidget* after = gtk_grab_get_current ();
	EXPECT_TRUE (!after || gtk_widget_get_toplevel (after) != GTK_WIDGET (lock->gobj ()));
}

/* Ranges from regions: one over all of them, or one per region in one
 * undo step; clearing is undone; a plain mark at the playhead is not an
 * undo step. */
TEST_F (EditorViewTest, LocationCommandsChangeTheSessionsLocations)
{
	ASSERT_TRUE (ranges ().empty ());
	ASSERT_NO_FATAL_FAILURE (select_both_regions ());
	size_t const depth = s->undo ().undo_depth ();

	add_location_from_region (*ed);
	run_pending ();
	ASSERT_EQ (1u, ranges ().size ());
	EXPECT_EQ (10000, ranges ()[0]->start ());
	EXPECT_EQ (77999, ranges ()[0]->end ()) << "to the last sample";
	EXPECT_EQ ("add marker", s->undo ().next_undo ());
	s->undo ().undo (1);
	run_pending ();
	EXPECT_TRUE (ranges ().empty ());

	add_locations_from_region (*ed);
	run_pending ();
	ASSERT_EQ (2u, ranges ().size ());
	EXPECT_EQ (depth + 1, s->undo ().undo_depth ()) << "one step for both";
	EXPECT_EQ ("add markers", s->undo ().next_undo ());
	std::set<std::pair<samplepos_t, samplepos_t>> spans;
	for (SORREL::Location* l : ranges ()) {
		spans.insert (std::make_pair (l->start (), l->end ()));
	}
	EXPECT_EQ ((std::set<std::pair<samplepos_t, samplepos_t>> { { 10000, 57999 }, { 30000, 77999 } }), spans);

	clear_locations (*ed);
	run_pending ();
	EXPECT_TRUE (ranges ().empty ());
	EXPECT_EQ ("clear locations", s->undo ().next_undo ());
	s->undo ().undo (1);
	run_pending ();
	EXPECT_EQ (2u, ranges ().size ()) << "cleared, then undone";
	s->undo ().undo (1);
	run_pending ();
	EXPECT_TRUE (ranges ().empty ());
	ed->get_selection ().clear ();

	/* the clicked range of the time selection, only with a clicked lane */
	ed->pointer ().set_clicked_axisview (nullptr);
	uint32_t const id = ed->get_selection ().set (1000, 9000);
	ed->pointer ().set_clicked_selection (id);
	add_location_from_selection (*ed);
	run_pending ();
	EXPECT_TRUE (ranges ().empty ()) << "no lane clicked";
	ed->pointer ().set_clicked_axisview (ed->rtav_from_route (a));
	add_location_from_selection (*ed);
	run_pending ();
	ASSERT_EQ (1u, ranges ().size ());
	EXPECT_EQ (1000, ranges ()[0]->start ());
	EXPECT_EQ (9000, ranges ()[0]->end ());
	EXPECT_EQ ("add marker", s->undo ().next_undo ());
	s->undo ().undo (1);
	run_pending ();
	EXPECT_TRUE (ranges ().empty ());
	ed->pointer ().set_clicked_axisview (nullptr);
	ed->get_selection ().clear ();

	ASSERT_TRUE (locate (24000));
	size_t const before = s->locations ()->list ().size ();
	size_t const d = s->undo ().undo_depth ();
	set_mark (*ed);
	run_pending ();
	EXPECT_EQ (before + 1, s->locations ()->list ().size ());
	EXPECT_EQ (d, s->undo ().undo_depth ()) << "not undoable";
	s->locations ()->remove (s->locations ()->current ());
	run_pending ();
}

/* Three presses of auto punch: in from the playhead to the session end,
 * out at the playhead, then neither and no punch range. */
TEST_F (EditorViewTest, AutoPunchStepsThroughInOutAndOff)
{
	s->ranges ().maybe_update_session_range (0, 200000);
	s->config.set_punch_in (false);
	s->config.set_punch_out (false);
	samplepos_t const end = s->ranges ().current_end_sample ();

	ASSERT_TRUE (locate (20000));
	set_auto_punch_range (*ed);
	run_pending ();
	SORREL::Location* punch = s->locations ()->auto_punch_location ();
	ASSERT_TRUE (punch);
	EXPECT_EQ (20000, punch->start ());
	EXPECT_EQ (end, punch->end ());
	EXPECT_TRUE (s->config.get_punch_in ());
	EXPECT_FALSE (s->config.get_punch_out ());

	ASSERT_TRUE (locate (10000));
	set_auto_punch_range (*ed);
	run_pending ();
	EXPECT_EQ (10000, s->locations ()->auto_punch_location ()->start ()) << "rewound: the start moves back";
	EXPECT_FALSE (s->config.get_punch_out ());

	ASSERT_TRUE (locate (50000));
	set_auto_punch_range (*ed);
	run_pending ();
	punch = s->locations ()->auto_punch_location ();
	ASSERT_TRUE (punch);
	EXPECT_EQ (10000, punch->start ());
	EXPECT_EQ (50000, punch->end ());
	EXPECT_TRUE (s->config.get_punch_out ());

	set_auto_punch_range (*ed);
	run_pending ();
	EXPECT_FALSE (s->config.get_punch_in ());
	EXPECT_FALSE (s->config.get_punch_out ());
	EXPECT_FALSE (s->locations ()->auto_punch_location ());
}

/* The summary's box is drawn where the view is and follows it; dragging
 * the box with the pointer scrolls the editor. */
TEST_F (EditorViewTest, TheSummaryBoxFollowsTheViewAndDraggingItScrolls)
{
	EditorSummary& sum = *ed->summary ();
	ASSERT_TRUE (run_until ([&] { return sum.get_mapped () && sum.get_width () > 300; }));
	ed->set_follow_playhead (false, false);
	ed->reposition_and_zoom (0, 64);
	ASSERT_TRUE (view_settled ());
	double x0, x1;
	ASSERT_TRUE (sum.view_box (x0, x1));
	ASSERT_GT (x1 - x0, 6) << "a box wide enough to grab";
	int const h = sum.get_height ();
	Glib::RefPtr<Gdk::Pixbuf> at_start = grab_pixels (sum);

	samplepos_t const to = 20 * ed->current_page_samples ();
	ed->reset_x_origin (to);
	ASSERT_TRUE (view_settled ());
	double y0, y1;
	ASSERT_TRUE (sum.view_box (y0, y1));
	EXPECT_GT (y0, x1 + 10) << "well to the right";
	EXPECT_NEAR (x1 - x0, y1 - y0, 1.5) << "as wide as before";
	Glib::RefPtr<Gdk::Pixbuf> moved = grab_pixels (sum);
	PixelBox const old_box { (int) x0 + 2, 1, (int) x1 - 1, h - 1 };
	PixelBox const new_box { (int) y0 + 2, 1, (int) y1 - 1, h - 1 };
	EXPECT_GT (differing_pixels (at_start, moved, old_box), 0) << "the box left its old place";
	EXPECT_GT (differing_pixels (at_start, moved, new_box), 0) << "and is drawn at the new one";

	/* A's row shows its region and nothing past it */
	int row = 0, rows = 0;
	for (TimeAxisView* tv : ed->get_track_views ()) {
		if (!tv->hidden ()) {
			if (tv == ed->rtav_from_route (a)) {
				row = rows;
			}
			++rows;
		}
	}
	ASSERT_GT (rows, 0);
	int const ry = (int) ((row + 0.5) * h / rows);
	int const in_region = (int) sum.playhead_sample_to_position (34000);
	int const past = (int) (y0 - 20);
	ASSERT_GT (past, in_region + 20);
	EXPECT_NE (pixel_at (moved, in_region, ry), pixel_at (moved, past, ry)) << "the region is drawn in its lane";
	EXPECT_NE (0u, pixel_at (moved, past, ry)) << "the lane's line is not the black background";

	/* the box dragged 80 pixels to the right by its middle */
	int ox, oy;
	ASSERT_TRUE (screen_origin (sum, ox, oy));
	int const mx = ox + (int) ((y0 + y1) / 2), my = oy + h / 2;
	ASSERT_EQ (EditorSummary::INSIDE, sum.get_position ((y0 + y1) / 2, h / 2));
	samplepos_t const left = ed->leftmost_sample ();
	ASSERT_TRUE (drag_between (mx, my, mx + 80, my));
	ASSERT_TRUE (view_settled ());
	double z0, z1;
	ASSERT_TRUE (sum.view_box (z0, z1));
	EXPECT_NEAR (y0 + 80, z0, 2) << "the box went with the pointer";
	EXPECT_GT (ed->leftmost_sample (), left) << "and the editor scrolled";
	EXPECT_NEAR ((double) (ed->leftmost_sample () - left),
		     80 * (y1 - y0 > 0 ? ed->current_page_samples () / (y1 - y0) : 0),
		     3 * ed->current_page_samples () / (y1 - y0));
	EXPECT_EQ (64, ed->get_current_zoom ()) << "a move keeps the zoom";

	/* the right edge dragged out zooms out and keeps the left edge */
	ASSERT_TRUE (sum.view_box (z0, z1));
	double const per_pixel = ed->current_page_samples () / (z1 - z0);
	samplepos_t const kept = ed->leftmost_sample ();
	int64_t const zoom = ed->get_current_zoom ();
	ASSERT_EQ (EditorSummary::RIGHT, sum.get_position (z1 - 1, h / 2));
	int const ex = ox + (int) z1 - 1;
	ASSERT_TRUE (drag_between (ex, my, ex + 30, my));
	ASSERT_TRUE (view_settled ());
	EXPECT_GT (ed->get_current_zoom (), zoom);
	EXPECT_NEAR ((double) kept, (double) ed->leftmost_sample (), 2 * per_pixel);

	/* narrowing below 2 pixels does nothing */
	ed->reposition_and_zoom (0, 1);
	ASSERT_TRUE (view_settled ());
	grab_pixels (sum);
	sum.summary_zoom_step (-4);
	ASSERT_TRUE (view_settled ());
	EXPECT_EQ (1, ed->get_current_zoom ());
}

/* Over the summary the pointer shows what a press there would do: the
 * view box's edges resize it, elsewhere it moves; while a move drag runs
 * the pointer says so. Each shape is the one of the editor's cursor set. */
TEST_F (EditorViewTest, TheSummaryPointerShowsWhatADragThereDoes)
{
	EditorSummary& sum = *ed->summary ();
	ASSERT_TRUE (run_until ([&] { return sum.get_mapped () && sum.get_width () > 300; }));
	ed->set_follow_playhead (false, false);
	ed->reposition_and_zoom (10 * 48000, 64);
	ASSERT_TRUE (view_settled ());
	double x0, x1;
	ASSERT_TRUE (sum.view_box (x0, x1));
	ASSERT_GT (x1 - x0, 20) << "a box wide enough for edges and a middle";
	grab_pixels (sum);
	int const h = sum.get_height ();
	/* a point of the widget where each position lies, found from the widget */
	auto point_of = [&] (EditorSummary::Position want, int& px) {
		for (px = 0; px < sum.get_width (); ++px) {
			if (sum.get_position (px, h / 2) == want) {
				return true;
			}
		}
		return false;
	};
	GdkWindow* const win = sum.get_window ()->gobj ();
	MouseCursors const& mc = *ed->cursors ();
	struct {
		char const* what;
		EditorSummary::Position at;
		Gdk::Cursor* shape;
	} const cases[] = {
		{ "left edge", EditorSummary::LEFT, mc.resize_left () },
		{ "right edge", EditorSummary::RIGHT, mc.resize_right () },
		{ "inside the box", EditorSummary::INSIDE, mc.move () },
		{ "outside it", EditorSummary::OUTSIDE, mc.move () },
	};
	int ox, oy;
	ASSERT_TRUE (screen_origin (sum, ox, oy));
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		ASSERT_TRUE (c.shape);
		int px;
		ASSERT_TRUE (point_of (c.at, px));
		ASSERT_TRUE (move_pointer (ox + px, oy + h / 2));
		EXPECT_TRUE (until ([&] { return gdk_window_get_cursor (win) == c.shape->gobj (); }));
	}
	EXPECT_NE (mc.resize_left (), mc.left_side_trim ()) << "not the region trim shapes";

	/* pressed in the box and moving: the move drag's own shape */
	int px;
	ASSERT_TRUE (point_of (EditorSummary::INSIDE, px));
	ASSERT_TRUE (move_pointer (ox + px, oy + h / 2));
	ASSERT_TRUE (xdo ({ "mousedown", "1" }));
	ASSERT_TRUE (xdo ({ "mousemove", "--sync", std::to_string (ox + px + 5), std::to_string (oy + h / 2) }));
	EXPECT_TRUE (until ([&] { return gdk_window_get_cursor (win) == mc.expand_left_right ()->gobj (); }));
	ASSERT_TRUE (xdo ({ "mouseup", "1" }));
	settle (5);
	ASSERT_TRUE (view_settled ());
}

/* The wheel over the summary narrows or widens the box, zooming the
 * editor; resetting it to the extents forgets how far the view went. */
TEST_F (EditorViewTest, TheSummaryWheelZoomsAndResetShowsTheExtents)
{
	EditorSummary& sum = *ed->summary ();
	ASSERT_TRUE (run_until ([&] { return sum.get_mapped () && sum.get_width () > 300; }));
	ed->set_follow_playhead (false, false);
	auto wheel = [&] (GdkScrollDirection d) {
		GdkEvent* ev = gdk_event_new (GDK_SCROLL);
		ev->scroll.window = GDK_WINDOW (g_object_ref (sum.get_window ()->gobj ()));
		ev->scroll.direction = d;
		ev->scroll.x = 10;
		ev->scroll.y = sum.get_height () / 2;
		gtk_widget_event (GTK_WIDGET (sum.gobj ()), ev);
		gdk_event_free (ev);
		EXPECT_TRUE (view_settled ());
		grab_pixels (sum);
	};
	ed->reposition_and_zoom (0, 256);
	ASSERT_TRUE (view_settled ());
	grab_pixels (sum);
	wheel (GDK_SCROLL_UP);
	EXPECT_LT (ed->get_current_zoom (), 256) << "up zooms in";
	int64_t const in = ed->get_current_zoom ();
	wheel (GDK_SCROLL_DOWN);
	EXPECT_GT (ed->get_current_zoom (), in) << "down zooms out";

	ed->reposition_and_zoom (0, 64);
	ASSERT_TRUE (view_settled ());
	double x0, x1;
	grab_pixels (sum);
	ASSERT_TRUE (sum.view_box (x0, x1));
	ed->reset_x_origin (200 * ed->current_page_samples ());
	ASSERT_TRUE (view_settled ());
	grab_pixels (sum);
	double y0, y1;
	ASSERT_TRUE (sum.view_box (y0, y1));
	EXPECT_LT (y1 - y0, (x1 - x0) / 2) << "the overview grew with the view";
	sum.reset_to_extents ();
	ASSERT_TRUE (view_settled ());
	grab_pixels (sum);
	EXPECT_LE (ed->leftmost_sample (), 10000);
	ASSERT_TRUE (sum.view_box (y0, y1));
	std::pair<samplepos_t, samplepos_t> const ext = ed->session_gui_extents (true);
	EXPECT_NEAR ((double) ed->current_page_samples () * sum.get_width () / (double) (ext.second - ext.first),
		     y1 - y0, 2)
		<< "the overview spans the extents again, not the far view";
}

/* With the editor not following summary drags, the box moves alone and
 * the editor takes its place at the release; a click with the secondary
 * modifier locates the playhead and drags nothing. */
TEST_F (EditorViewTest, ASuspendedSummaryDragMovesTheEditorAtTheRelease)
{
	EditorSummary& sum = *ed->summary ();
	ASSERT_TRUE (run_until ([&] { return sum.get_mapped () && sum.get_width () > 300; }));
	ed->set_follow_playhead (false, false);
	ed->reposition_and_zoom (20 * 64000, 64);
	ASSERT_TRUE (view_settled ());
	grab_pixels (sum);
	double x0, x1;
	ASSERT_TRUE (sum.view_box (x0, x1));
	int ox, oy;
	ASSERT_TRUE (screen_origin (sum, ox, oy));
	int const mx = ox + (int) ((x0 + x1) / 2), my = oy + sum.get_height () / 2;
	samplepos_t const left = ed->leftmost_sample ();

	UIConfiguration::instance ().set_update_editor_during_summary_drag (false);
	ASSERT_TRUE (move_pointer (mx, my));
	ASSERT_TRUE (xdo ({ "mousedown", "1" }));
	settle (2);
	for (int dx = 10; dx <= 60; dx += 10) {
		ASSERT_TRUE (xdo ({ "mousemove", "--sync", std::to_string (mx + dx), std::to_string (my) }));
		settle (1);
	}
	grab_pixels (sum);
	EXPECT_EQ (left, ed->leftmost_sample ()) << "the editor waits";
	double y0, y1;
	ASSERT_TRUE (sum.view_box (y0, y1));
	EXPECT_NEAR (x0 + 60, y0, 2) << "while the box moves";
	ASSERT_TRUE (xdo ({ "mouseup", "1" }));
	settle (10);
	ASSERT_TRUE (view_settled ());
	EXPECT_GT (ed->leftmost_sample (), left) << "and follows at the release";
	UIConfiguration::instance ().set_update_editor_during_summary_drag (true);

	grab_pixels (sum);
	ASSERT_TRUE (sum.view_box (x0, x1));
	samplepos_t const now_left = ed->leftmost_sample ();
	ASSERT_TRUE (locate (0));
	int const cx = ox + (int) ((x0 + x1) / 2);
	ASSERT_TRUE (move_pointer (cx, my));
	ASSERT_TRUE (xdo ({ "keydown", "alt" }));
	ASSERT_TRUE (xdo ({ "click", "1" }));
	ASSERT_TRUE (xdo ({ "keyup", "alt" }));
	settle (5);
	EXPECT_TRUE (run_until ([&] { return s->transport ().audible_sample () > 0; })) << "located";
	EXPECT_NEAR ((double) ed->leftmost_sample () + ed->current_page_samples () / 2.0,
		     (double) s->transport ().audible_sample (), ed->current_page_samples () / 4.0)
		<< "to the sample under the pointer";
	EXPECT_EQ (now_left, ed->leftmost_sample ()) << "no drag";
}

/* Playing the selected regions rolls over their span; a location with
 * no length neither loops nor plays. */
TEST_F (EditorViewTest, PlaybackCommandsRollOverTheirRanges)
{
	ASSERT_TRUE (locate (0));
	ASSERT_NO_FATAL_FAILURE (select_both_regions ());
	play_selected_region (*ed);
	ASSERT_TRUE (run_until ([&] { return s->transport ().transport_rolling (); }));
	EXPECT_GE (s->transport ().audible_sample (), 10000) << "from the first region's start";
	ASSERT_TRUE (run_until ([&] { return !s->transport ().transport_rolling (); }));
	ed->get_selection ().clear ();

	SORREL::Location empty (*s, 5000, 5000, "point", SORREL::Location::IsRangeMarker);
	play_location (*ed, empty);
	loop_location (*ed, empty);
	run_until ([] { return false; }, 200);
	EXPECT_FALSE (s->transport ().transport_rolling ());
	EXPECT_FALSE (s->transport ().get_play_loop ());
}

/* The wheel over the canvas scrolls the lanes a lane at a time, but never
 * past the last lane's foot: lanes that all fit in the view stay where
 * they are, with no blank space shown under them, also once the window
 * has grown wider. */
TEST_F (EditorViewTest, TheWheelLeavesLanesThatFitInTheView)
{
	Gtk::Adjustment const& adj = ed->vertical_adjustment ();
	Gtk::Window& top = ui->main_window_ref ();
	int const height = top.get_height ();
	for (int const wider : { 0, 60 }) {
		SCOPED_TRACE (wider);
		double const canvas_width = ed->visible_canvas_width ();
		if (wider) {
			top.resize (top.get_width () + wider, height);
			ASSERT_TRUE (run_until ([&] { return ed->visible_canvas_width () > canvas_width; }));
			ASSERT_EQ (height, top.get_height ());
		}
		ed->reset_y_origin (0);
		ASSERT_TRUE (view_settled ());
		ASSERT_LT (ed->full_canvas_height (), adj.get_page_size ()) << "the lanes fit";
		EXPECT_LE (adj.get_upper (), adj.get_page_size ()) << "nothing to scroll";
		int x, y;
		ASSERT_TRUE (centre_of (*ed->track_canvas (), x, y));
		for (int i = 0; i < 3; ++i) {
			ASSERT_TRUE (click_at (x, y, 5));
			ASSERT_TRUE (view_settled ());
			EXPECT_EQ (0, adj.get_value ()) << "after " << i + 1 << " turns of the wheel";
		}
	}
}

/* The lanes scroll by pages and by lanes, and the lane at the top can be
 * selected. Last: it leaves many lanes behind. */
TEST_F (EditorViewTest, LanesScrollByPagesAndLanes)
{
	std::list<boost::shared_ptr<SORREL::AudioTrack>> tl = s->routes ().new_audio_track (1, 2, nullptr, 14, "Many");
	ASSERT_EQ (14u, tl.size ());
	Gtk::Adjustment const& adj = ed->vertical_adjustment ();
	ASSERT_TRUE (run_until ([&] { return adj.get_upper () > 2 * adj.get_page_size () + 100; }));
	ed->reset_y_origin (0);
	ASSERT_TRUE (view_settled ());
	ASSERT_EQ (0, adj.get_value ());
	double const page = adj.get_page_size ();

	act ("scroll-tracks-down");
	ASSERT_TRUE (view_settled ());
	EXPECT_EQ (page, adj.get_value ()) << "one page";
	act ("select-topmost");
	run_pending ();
	ASSERT_EQ (1u, ed->get_selection ().tracks.size ());
	TimeAxisView* top = ed->get_selection ().tracks.front ();
	EXPECT_LE (top->y_position (), page);
	EXPECT_GT (top->y_position () + top->current_height (), page) << "the lane at the top of the view";

	act ("scroll-tracks-up");
	ASSERT_TRUE (view_settled ());
	EXPECT_EQ (0, adj.get_value ());

	std::vector<TimeAxisView*> lanes (ed->get_track_views ().begin (), ed->get_track_views ().end ());
	act ("step-tracks-down");
	ASSERT_TRUE (view_settled ());
	EXPECT_EQ (lanes[1]->y_position (), adj.get_value ()) << "the second lane at the top";
	act ("step-tracks-up");
	ASSERT_TRUE (view_settled ());
	EXPECT_EQ (0, adj.get_value ());

	/* with the first lane's automation shown, one lane down goes into
	 * its children unless they are skipped */
	RouteTimeAxisView* first = dynamic_cast<RouteTimeAxisView*> (lanes[0]);
	ASSERT_TRUE (first);
	first->show_all_automation ();
	run_pending ();
	std::vector<TimeAxisView*> kids;
	for (boost::shared_ptr<TimeAxisView> const& c : first->get_child_list ()) {
		if (!c->hidden ()) {
			kids.push_back (c.get ());
		}
	}
	ASSERT_GE (kids.size (), 2u);
	ASSERT_TRUE (run_until ([&] { return lanes[1]->y_position () > kids.back ()->y_position (); }));
	EXPECT_TRUE (ed->scroll_down_one_track (false));
	ASSERT_TRUE (view_settled ());
	EXPECT_EQ (kids[0]->y_position (), adj.get_value ()) << "the first child at the top";
	EXPECT_TRUE (ed->scroll_down_one_track (false));
	ASSERT_TRUE (view_settled ());
	EXPECT_EQ (kids[1]->y_position (), adj.get_value ()) << "then the next";
	EXPECT_TRUE (ed->scroll_up_one_track (false));
	ASSERT_TRUE (view_settled ());
	EXPECT_EQ (kids[0]->y_position (), adj.get_value ());
	EXPECT_TRUE (ed->scroll_up_one_track (false));
	ASSERT_TRUE (view_settled ());
	EXPECT_EQ (0, adj.get_value ()) << "from the first child to the lane's own header";
	act ("step-tracks-down");
	ASSERT_TRUE (view_settled ());
	EXPECT_EQ (lanes[1]->y_position (), adj.get_value ()) << "children skipped";
	act ("step-tracks-up");
	ASSERT_TRUE (view_settled ());
	EXPECT_EQ (0, adj.get_value ());
	first->hide_all_automation ();
	ed->get_selection ().clear_tracks ();

	/* lane by lane to the foot: the last lane's foot stays at the view's */
	ASSERT_TRUE (run_until ([&] { return adj.get_upper () > 2 * adj.get_page_size (); }));
	for (size_t i = 0; i < lanes.size () + 2; ++i) {
		act ("step-tracks-down");
		ASSERT_TRUE (view_settled ());
		EXPECT_LE (adj.get_value (), adj.get_upper () - adj.get_page_size ()) << "step " << i + 1;
	}
	EXPECT_EQ (adj.get_upper () - adj.get_page_size (), adj.get_value ()) << "at the foot";
	ed->reset_y_origin (0);
	ASSERT_TRUE (view_settled ());
}

/* While the canvas's window holds its drawing no render comes; zoom
 * changes queued meanwhile still apply. */
TEST_F (EditorViewTest, ZoomChangesApplyWhileTheCanvasIsNotRendered)
{
	int64_t const before = ed->get_current_zoom ();
	GdkWindow* w = ed->track_canvas ()->get_window ()->gobj ();
	gdk_window_freeze_updates (w);
	for (int64_t spp : { before * 2, before * 4, before }) {
		ed->reposition_and_zoom (0, (double) spp);
		EXPECT_TRUE (run_until ([spp] { return ed->get_current_zoom () == spp; })) << spp;
	}
	gdk_window_thaw_updates (w);
}

/* The function keys over the editor: with Primary a view is saved under
 * the key's number, alone it comes back. */
TEST_F (EditorViewTest, FunctionKeysSaveAndRecallNumberedViews)
{
	ed->reposition_and_zoom (48000, 200);
	ASSERT_TRUE (view_settled ());
	pointer_at (*ed->track_canvas (), 60, 40);
	ASSERT_TRUE (run_until ([] { return ed->within_track_canvas (); }));
	xdo_step ("key ctrl+F3");
	ed->reposition_and_zoom (0, 50);
	ASSERT_TRUE (view_settled ());

	xdo_step ("key F2");
	ASSERT_TRUE (view_settled ());
	EXPECT_EQ (50, ed->get_current_zoom ()) << "view 2 was never saved";
	xdo_step ("key F3");
	EXPECT_TRUE (run_until ([] { return ed->get_current_zoom () == 200; }));
	EXPECT_EQ (48000, ed->leftmost_sample ());
}
