/* The editor tab of a running program on the dummy back end with a new
 * session: its canvas with the time bars, the playhead following the
 * rolling transport, zooming about the focus point, and scrolling. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include <gtkmm/main.h>

#include "guikit/action_manager.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/audioengine.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "tableau/canvas.h"
#include "tableau/line.h"
#include "tableau/text.h"

#include "config/timers.h"
#include "config/ui_configuration.h"
#include "editor/editor.h"
#include "editor/editor_cursor.h"
#include "editor/editor_lanes.h"
#include "editor/editor_side_panel.h"
#include "editor/editor_summary.h"
#include "editor/editor_toolbar.h"
#include "editor/ops/view_nav.h"
#include "editor/ops/zoom.h"
#include "editor/playhead_tracker.h"
#include "editor/view_history.h"
#include "editor/visual_change_queue.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/streamview.h"
#include "lanes/verbose_cursor.h"
#include "tests/app_fixture.h"
#include "tests/pointer.h"
#include "tests/wav_file.h"
#include "transport/main_clock.h"

using namespace Editing;
using SORREL::samplepos_t;

namespace {

// Drives the editor of a live session and checks its view from outside: zoom in samples per pixel,
// left edge, playhead, selection and pixels on the screen. The tests share one running program, so
// settings such as the zoom focus outlive a test, and several tests put them back before they end.
// Zoom and scroll requests are queued and carried out later in the main loop, so a test makes a
// request, calls settle() and then reads the result. Expected values count 48000 samples to the
// second. SetUp() leaves the transport stopped at 0, but each test picks its own zoom.
class EditorShellTest : public AppFixture
{
protected:
	Editor* ed = nullptr;
	SORREL::Session* s = nullptr;

	static void SetUpTestSuite () { start_on_new_session ("/tmp/mz-editor-XXXXXX"); }

	static void TearDownTestSuite () { remove_home (); }

	// Fetches the session anew for each test, since a test may load it again and leave an older
	// pointer stale.
	void SetUp ()
	{
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		s = ui->session ();
		ASSERT_TRUE (ed && s);
		ASSERT_TRUE (show_editor ()) << "the editor's canvas shows in its tab";
		if (!SORREL::AudioEngine::instance ()->running ()) {
			ASSERT_EQ (0, SORREL::AudioEngine::instance ()->start ());
		}
		// Stop comes before the locate: a rolling transport would run on past the position, and
		// locate() waits for exact equality.
		s->transport ().request_stop ();
		locate (0);
		settle ();
	}

	template <class F>
	static bool run_until (F cond)
	{
		// Hides the base's function of the same name, so the waits in these tests all get the same
		// limit.
		return AppFixture::run_until (cond, 10000);
	}

	/* every queued zoom and scroll carried out */
	void settle ()
	{
		// An empty queue means the changes are carried out; the extra run of the main loop then
		// handles the events they left behind. A fatal failure in here ends the helper, not the
		// test that called it.
		ASSERT_TRUE (run_until ([this] { return ed->visual_changes ().pending ().pending == 0; }));
		run_pending ();
	}

	void locate (samplepos_t p)
	{
		s->transport ().request_locate (p);
		// The engine and the playhead reach the position at different times, as the playhead
		// follows on a screen timer. Waiting for the engine alone would let a test read the old
		// playhead.
		ASSERT_TRUE (run_until ([&] {
			return s->transport ().transport_sample () == p && ed->playhead_cursor_sample () == p;
		}));
	}

	// Takes the zoom first and the left edge second, the reverse of reposition_and_zoom(). Both
	// are checked, so a test that goes on from here knows exactly which samples lie under which
	// pixels.
	void zoom_to (int64_t spp, samplepos_t left)
	{
		ed->reposition_and_zoom (left, spp);
		settle ();
		ASSERT_EQ (spp, ed->get_current_zoom ());
		ASSERT_EQ (left, ed->leftmost_sample ());
	}

	/* the playhead line's window x */
	double playhead_x () const
	{
		// The item's own origin turned into window coordinates, so the scroll offset is already
		// taken off.
		SorrelCanvas::Arrow& a = ed->playhead_cursor ()->track_canvas_item ();
		return a.item_to_window (SorrelCanvas::Duple (0, 0)).x;
	}

	void pointer_to_canvas (int x, int y)
	{
		pointer_at (*ed->track_canvas (), x, y);
		// The pointer is moved on the display and the program hears of it by an event later. Until
		// the editor can give a sample for the pointer, anything that depends on it would use the
		// old place.
		ASSERT_TRUE (run_until ([&] {
			samplepos_t w;
			return ed->mouse_sample (w);
		}));
	}
};

/* the colour at a window point of the canvas, read from the screen */
uint32_t
screen_pixel (Gtk::Widget& w, int x, int y)
{
	// Reads a single pixel back from the window, so the canvas must be showing and drawn. The
	// result is packed as 0xRRGGBB without alpha, fit for comparing colours with each other.
	Glib::RefPtr<Gdk::Pixbuf> pb = Gdk::Pixbuf::create (Glib::RefPtr<Gdk::Drawable> (w.get_window ()), x, y, 1, 1);
	guint8 const* p = pb->get_pixels ();
	return (p[0] << 16) | (p[1] << 8) | p[2];
}

} // namespace

TEST_F (EditorShellTest, TheTabShowsTheCanvasWithItsTimeBarsAndThePlayhead)
{
	zoom_to (480, 0);
	locate (48000 * 2);
	// The playhead's sample can be right before its line has been placed, so the line itself is
	// awaited too.
	ASSERT_TRUE (run_until ([this] { return std::fabs (playhead_x () - 200) < 1; }));
	screenshot ("editor-tab");
	Gtk::Widget& c = *ed->track_canvas ();
	double const H = Editor::timebar_height;
	uint32_t const base = screen_pixel (c, 600, (int) (8 * H));
	uint32_t const bar = screen_pixel (c, 600, (int) (H / 2));
	// The line sits half a pixel left of its position, at 199.5 for position 200, so its colour is
	// found in column 199.
	uint32_t const line = screen_pixel (c, 199, (int) (8 * H));
	EXPECT_NE (base, bar) << "the time bars stand above the lanes' area";
	EXPECT_NE (base, line) << "the playhead line at 2 s, 480 samples a pixel: x 200";
	EXPECT_EQ (base, screen_pixel (c, 205, (int) (8 * H))) << "and nothing beside it";
	// Bar i ends at row i * H - 1. Its edge is told from its body by comparing that row with the
	// one three rows higher, without naming a colour.
	for (int i = 1; i <= 6; ++i) {
		/* the bars stack from 0, one time bar each; x 695 is clear of the
		 * rulers' marks and labels at this zoom */
		int const edge = (int) (i * H) - 1;
		EXPECT_NE (screen_pixel (c, 695, edge - 3), screen_pixel (c, 695, edge))
			<< "the bottom edge of time bar " << i;
	}
}

TEST_F (EditorShellTest, ThePlayheadFollowsTheRollingTransportAtTheZoom)
{
	// The 4800 samples awaited below are 75 pixels at the fine zoom but not quite 5 at the coarse
	// one, so both fast and slow motion are covered.
	for (int64_t spp : { 64, 1024 }) {
		zoom_to (spp, 0);
		locate (0);
		s->transport ().request_transport_speed (1.0);
		for (int n = 0; n < 3; ++n) {
			samplepos_t const before = ed->playhead_cursor_sample ();
			ASSERT_TRUE (run_until ([&] {
				// The queue must be empty as well: with a scroll still waiting, the left edge and
				// the line's x could belong to different views.
				return ed->playhead_cursor_sample () > before + 4800 &&
				       ed->visual_changes ().pending ().pending == 0;
			})) << "the playhead moves while rolling";
			/* a slow run can reach the page's end: the view follows */
			samplepos_t const at = ed->playhead_cursor_sample () - ed->leftmost_sample ();
			// Adding 0.5 undoes the line's half-pixel shift. One pixel of tolerance remains for
			// rounding.
			EXPECT_NEAR (at / (double) spp, playhead_x () + 0.5, 1.0)
				<< "its x is the position at " << spp << " a pixel";
		}
		s->transport ().request_stop ();
		// The next round zooms and locates again, which needs a transport that has really stopped
		// and not just been asked to.
		ASSERT_TRUE (run_until ([&] { return !s->transport ().transport_rolling (); }));
	}
}

TEST_F (EditorShellTest, AStillPlayheadDrawsNothingOnTheTimerTicks)
{
	zoom_to (480, 0);
	/* x 200.625: past the half pixel, where the item sits at x 200.125 */
	for (samplepos_t p : { (samplepos_t) 480 * 200 + 300, (samplepos_t) 480 * 300 + 100 }) {
		// The second position is 144100 / 480 = 300.21, below the half pixel, so the two cases
		// round in opposite directions.
		locate (p);
		settle ();
		int renders = 0, ticks = 0;
		// Connected only after settle(), so that the redraw caused by the locate is not counted.
		sigc::connection r = ed->track_canvas ()->PreRender.connect ([&] { ++renders; });
		sigc::connection t = Timers::super_rapid_connect ([&] { ++ticks; });
		// Waiting for ticks and not for a time makes sure the timer has really fired while renders
		// are being counted.
		ASSERT_TRUE (run_until ([&] { return ticks >= 5; }));
		// Both handlers refer to counters that end with this turn of the loop, so they must be
		// disconnected before it does.
		r.disconnect ();
		t.disconnect ();
		EXPECT_EQ (0, renders) << "the playhead at " << p << " stands still: no redraw";
	}
}

TEST_F (EditorShellTest, ZoomingKeepsTheFocusPointStill)
{
	int const px = 300;
	pointer_to_canvas (px, 200);
	struct {
		ZoomFocus focus;
		bool out;
		char const* what;
	} const cases[] = {
		{ ZoomFocusLeft, false, "left edge, zooming in" },
		{ ZoomFocusLeft, true, "left edge, zooming out" },
		{ ZoomFocusRight, true, "right edge" },
		{ ZoomFocusCenter, false, "centre" },
		{ ZoomFocusMouse, false, "the pointer, in" },
		{ ZoomFocusMouse, true, "the pointer, out" },
		{ ZoomFocusEdit, true, "the edit point (the pointer)" },
	};
	for (auto const& t : cases) {
		// Starting a minute in leaves room on the left: zooming out about the right edge moves the
		// left edge back by w * 1024 samples, and stopping at 0 would spoil the check.
		zoom_to (1024, 48000 * 60);
		ed->set_zoom_focus (t.focus);
		double const w = ed->visible_canvas_width ();
		// The mouse and edit cases both fall through to px, as the edit point follows the pointer
		// here.
		double const fx = t.focus == ZoomFocusLeft     ? 0
				  : t.focus == ZoomFocusRight  ? w
				  : t.focus == ZoomFocusCenter ? w / 2
							       : px;
		// The sample under the focus before the step. For x 300 it is 2880000 + 307200 = 3187200;
		// after zooming in to 512 the left edge must be about 3033600, since 300 * 512 = 153600.
		samplepos_t const at = ed->leftmost_sample () + (samplepos_t) (fx * 1024);
		ed->horolog_zoom_step (t.out);
		settle ();
		EXPECT_EQ (t.out ? 2048 : 512, ed->get_current_zoom ()) << t.what;
		double const x = (at - ed->leftmost_sample ()) / (double) ed->get_current_zoom ();
		EXPECT_NEAR (fx, x, 1.0) << t.what << ": the focus sample stays at its x";
	}
	// Later tests run in the same program, so the focus is put back.
	ed->set_zoom_focus (ZoomFocusPlayhead);
}

TEST_F (EditorShellTest, ZoomRequestsAreFoldedIntoOneChangePerRender)
{
	zoom_to (1024, 0);
	uint64_t const done = ed->visual_changes ().done ();
	ed->reset_x_origin (48000);
	ed->reset_x_origin (96000);
	ed->reset_zoom (256);
	// This request takes the place of the 256 in the queue and is then refused itself. The 1024
	// expected below is therefore the zoom from the start of the test, not one of those requested.
	ed->reset_zoom (1024 * 1024 * 1024);
	settle ();
	EXPECT_EQ (done + 1, ed->visual_changes ().done ()) << "one change for the burst";
	EXPECT_EQ (96000, ed->leftmost_sample ()) << "the last left edge wins";
	EXPECT_EQ (1024, ed->get_current_zoom ()) << "the last zoom wins, and one beyond three days is ignored";

	/* three days at 48 kHz over 4000 pixels is the coarsest zoom */
	int64_t const limit = 259200LL * 48000 / 4000;
	// The limit is 12441600000 / 4000 = 3110400 samples a pixel. One more is refused and the limit
	// itself is accepted, which pins the comparison to the exact value.
	ed->reset_zoom (limit + 1);
	settle ();
	EXPECT_EQ (1024, ed->get_current_zoom ());
	ed->reset_zoom (limit);
	settle ();
	EXPECT_EQ (limit, ed->get_current_zoom ());
	// Times 4000 pixels this is just under 2 to the 64th. Wrapped to a signed 64-bit number it
	// would be -3616, which a plain comparison with the limit would let through.
	ed->reset_zoom (INT64_MAX / 2000);
	settle ();
	EXPECT_EQ (limit, ed->get_current_zoom ()) << "a zoom whose width in samples overflows is ignored too";
	uint64_t const before = ed->visual_changes ().done ();
	ed->reset_zoom (limit);
	// An empty queue alone could also mean that a change was queued and carried out during this
	// call, so the count of changes done is compared as well.
	run_pending ();
	EXPECT_EQ (0, ed->visual_changes ().pending ().pending) << "the current zoom queues nothing";
	EXPECT_EQ (before, ed->visual_changes ().done ());
}

TEST_F (EditorShellTest, ScrollingGoesPastTheSessionEndAndStopsAtTheStart)
{
	zoom_to (1024, 0);
	samplepos_t const page = ed->current_page_samples ();
	samplepos_t const end = s->ranges ().current_end_sample ();
	// The bound of 100 pages ends the loop if the view stops moving; the check after it then fails
	// instead of the test hanging.
	for (int i = 0; ed->leftmost_sample () <= end + page && i < 100; ++i) {
		scroll_forward (*ed, 1.0f);
		settle ();
	}
	EXPECT_GT (ed->leftmost_sample (), end) << "the view scrolls beyond the session's end";
	// Exact equality is fair here: dividing by 1024, a power of two, loses nothing in a double.
	EXPECT_EQ (ed->leftmost_sample () / 1024.0, ed->track_canvas ()->scroll_offset ().x)
		<< "and the canvas with it";
	samplepos_t const left = ed->leftmost_sample ();
	scroll_backward (*ed, 1.0f);
	settle ();
	EXPECT_EQ (left - page, ed->leftmost_sample ()) << "one page back";
	// From half a page in, a full page back would land at minus half a page, so the view has to
	// stop at 0.
	ed->reset_x_origin (page / 2);
	settle ();
	scroll_backward (*ed, 1.0f);
	settle ();
	EXPECT_EQ (0, ed->leftmost_sample ()) << "never before the start";

	/* centring: a position on the page does not scroll, one near the
	 * start puts the left edge at 0 */
	zoom_to (1024, 48000 * 100);
	// Ten samples are less than a hundredth of a pixel past the left edge, so the position is
	// already on the page.
	ed->center_screen (48000 * 100 + 10);
	settle ();
	EXPECT_EQ (48000 * 100, ed->leftmost_sample ());
	ed->center_screen (1000);
	settle ();
	EXPECT_EQ (0, ed->leftmost_sample ());
	ed->center_screen (48000 * 1000);
	settle ();
	EXPECT_EQ (48000 * 1000 - (samplepos_t) (page * 0.5f), ed->leftmost_sample ());
}

TEST_F (EditorShellTest, ZoomToSessionAndExtentsShowTheRangeWithEqualMargins)
{
	// A new session may have no range yet, so one is made before its ends are set to 10 s and 70
	// s.
	SORREL::Location* r = s->locations ()->session_range_location ();
	if (!r) {
		s->ranges ().maybe_update_session_range (0, 48000 * 30);
		r = s->locations ()->session_range_location ();
	}
	ASSERT_TRUE (r);
	r->set (48000 * 10, 48000 * 70);
	Glib::RefPtr<Gdk::Screen> scr = Gdk::Screen::get_default ();
	// Pixels per millimetre of this screen, since the margin is checked as a physical size and not
	// as a number of pixels.
	double const mm = scr->get_width () / (double) scr->get_width_mm ();
	for (char const* action : { "zoom-to-session", "zoom-to-extents" }) {
		// Starts from a view unlike the expected one, so that an action that does nothing cannot
		// pass, nor the second action profit from the first.
		zoom_to (100, 0);
		ActionManager::get_action ("Editor", action)->activate ();
		settle ();
		double const spp = ed->get_current_zoom ();
		double const left = (r->start () - ed->leftmost_sample ()) / spp;
		double const right = ed->visible_canvas_width () - (r->end () - ed->leftmost_sample ()) / spp;
		/* the zoom is rounded up: a sample per pixel may be left over on the right */
		EXPECT_NEAR (left, right, 1.5 + ed->visible_canvas_width () / spp)
			<< action << ": the same margin on both sides";
		EXPECT_GT (left, 5 * mm) << action << ": about 10 mm of screen";
		EXPECT_LE (left, 10 * mm + 1) << action;
	}
}

TEST_F (EditorShellTest, ZoomToARangeFillsTheCanvasWithIt)
{
	double const w = ed->visible_canvas_width ();
	struct {
		samplepos_t start, end;
	} const ranges[] = {
		{ 48000, 48000 * 2 },
		{ 48000 * 600, 48000 * 3600 },
		{ 0, 1000 },
	};
	for (auto const& t : ranges) {
		// Starts far to the right of all three ranges, so each call has to change both the zoom
		// and the left edge.
		zoom_to (2048, 48000 * 5000);
		horolog_zoom_by_sample (*ed, t.start, t.end);
		settle ();
		int64_t const spp = ed->get_current_zoom ();
		EXPECT_NEAR (t.start, ed->leftmost_sample (), 1) << "the range starts at the left edge";
		EXPECT_LE (t.end, ed->leftmost_sample () + ed->current_page_samples ()) << "and ends on the page";
		// Shows that the zoom is the finest that fits. On 1000 pixels the first range needs 48
		// samples a pixel, because 47 * 1000 = 47000 falls short of 48000. At one sample a pixel
		// the right side is 0 and any range passes.
		EXPECT_GT (t.end - t.start, (spp - 1) * w) << "where no finer zoom would show it whole";
	}
	zoom_to (2048, 4800);
	horolog_zoom_by_sample (*ed, 48000, 100);
	horolog_zoom_by_sample (*ed, 0, 0);
	settle ();
	EXPECT_EQ (2048, ed->get_current_zoom ()) << "a reversed or empty range changes nothing";
	EXPECT_EQ (4800, ed->leftmost_sample ());
}

TEST_F (EditorShellTest, VisualUndoAndRedoRestoreZoomAndPosition)
{
	/* each zoom keeps the view it leaves: back along them, forward again */
	zoom_to (100, 0);
	zoom_to (200, 1000);
	zoom_to (300, 2000);
	// Set before the last zoom, so the view that zoom leaves, 300 at 2000, is kept together with
	// this focus.
	ed->set_zoom_focus (ZoomFocusLeft);
	horolog_zoom_by_sample (*ed, 48000, 96000);
	settle ();
	Glib::RefPtr<Gtk::Action> toggle = ActionManager::get_action ("Editor", "toggle-zoom");
	struct {
		void (ViewHistory::*step) ();
		int64_t spp;
		samplepos_t left;
	} const steps[] = {
		{ &ViewHistory::undo_visual_state, 300, 2000 }, { &ViewHistory::undo_visual_state, 200, 1000 },
		{ &ViewHistory::undo_visual_state, 100, 0 },    { &ViewHistory::redo_visual_state, 200, 1000 },
		{ &ViewHistory::redo_visual_state, 300, 2000 },
	};
	for (auto const& t : steps) {
		(ed->view_history ().*t.step) ();
		// A restored view goes through the same queue as any other zoom, so it has to be waited
		// for.
		settle ();
		EXPECT_EQ (t.spp, ed->get_current_zoom ());
		EXPECT_EQ (t.left, ed->leftmost_sample ()) << "the left edge comes with the zoom";
	}
	EXPECT_EQ (ZoomFocusLeft, ed->get_zoom_focus ()) << "and the focus the view had then";
	// The steps end on the view at 300 with older views still behind it, so the toggle returns to
	// 200 and not forward to the range zoom.
	toggle->activate ();
	settle ();
	EXPECT_EQ (200, ed->get_current_zoom ()) << "toggling goes back while there is a view to go back to";
	// Restoring a view must not leave the lanes' redisplay held back.
	EXPECT_FALSE (ed->lanes ().route_redisplay_suspended ());
	ed->set_zoom_focus (ZoomFocusPlayhead);
}

TEST_F (EditorShellTest, NestedRedisplaySuspensionsRedisplayOnceAtTheEnd)
{
	uint64_t const before = ed->lanes ().route_redisplays ();
	{
		// The guard holds redisplays back from its construction to the end of its block, so the
		// braces in this test decide when things happen.
		RedisplaySuspension outer;
		EXPECT_TRUE (ed->lanes ().route_redisplay_suspended ());
		{
			RedisplaySuspension inner;
			// Asked for while held back, this is only remembered; the count must not move until
			// the outer guard ends.
			ed->lanes ().redisplay_track_views ();
		}
		EXPECT_TRUE (ed->lanes ().route_redisplay_suspended ()) << "the inner guard's end resumes nothing";
		EXPECT_EQ (before, ed->lanes ().route_redisplays ());
	}
	EXPECT_FALSE (ed->lanes ().route_redisplay_suspended ());
	EXPECT_EQ (before + 2, ed->lanes ().route_redisplays ()) << "once for the end, once for the request held back";
	{
		RedisplaySuspension only;
	}
	// A guard with no request inside still causes one redisplay when it ends.
	EXPECT_EQ (before + 3, ed->lanes ().route_redisplays ());
}

TEST_F (EditorShellTest, TheViewIsRestoredWhenTheSessionIsLoadedAgain)
{
	// The saved view differs from the later one in zoom, left edge and focus, so a restore from
	// the save alone would show up in each check.
	zoom_to (64, 0);
	ed->set_zoom_focus (ZoomFocusLeft);
	ActionManager::get_action ("Common", "Save")->activate ();
	run_pending ();
	/* the view is kept as it changes, not only when the session is saved */
	zoom_to (960, 48000 * 7);
	ActionManager::get_action ("Zoom", "zoom-focus-center")->activate ();
	EXPECT_EQ (ZoomFocusCenter, ed->get_zoom_focus ());

	ASSERT_EQ (0, ui->load_session (home + "/Song", "Song"));
	// Loading replaces the session, so the old pointer must not be used after this.
	s = ui->session ();
	ASSERT_TRUE (s);
	settle ();
	EXPECT_EQ (960, ed->get_current_zoom ());
	EXPECT_EQ (48000 * 7, ed->leftmost_sample ());
	EXPECT_EQ (ZoomFocusCenter, ed->get_zoom_focus ());
	EXPECT_TRUE (ActionManager::get_toggle_action ("Zoom", "zoom-focus-center")->get_active ());
	ed->set_zoom_focus (ZoomFocusPlayhead);
}

TEST_F (EditorShellTest, TheSnappedCursorFollowsThePointerAndTakesNoClicks)
{
	zoom_to (1000, 0);
	pointer_to_canvas (400, 300);
	// A further move on the display gives the canvas a motion event of its own. It puts the
	// pointer at x 410, which is sample 410000 at 1000 a pixel; the check allows one pixel.
	xdo_step ("mousemove_relative 10 0");
	ASSERT_TRUE (run_until ([this] { return ed->snapped_cursor ()->track_canvas_item ().visible (); }));
	ASSERT_TRUE (run_until ([this] {
		return std::abs (ed->snapped_cursor ()->current_sample () - 410000) <= 1000;
	})) << ed->snapped_cursor ()->current_sample ();
	SorrelCanvas::Duple const at =
		ed->snapped_cursor ()->track_canvas_item ().item_to_window (SorrelCanvas::Duple (0, 0));
	// Looks straight through the line's own x. Whatever lies there may answer, or nothing at all,
	// as long as it is not the line.
	SorrelCanvas::Item* hit = ed->track_canvas ()->root ()->item_at (SorrelCanvas::Duple (at.x, 300));
	EXPECT_NE (&ed->snapped_cursor ()->track_canvas_item (), hit) << "clicks pass through the line";
}

TEST_F (EditorShellTest, ZoomPresetsAndTheJogWheel)
{
	ed->set_zoom_focus (ZoomFocusLeft);
	zoom_to (1024, 0);
	double const w = ed->visible_canvas_width ();
	set_zoom_preset (*ed, 1000);
	settle ();
	// The preset is in milliseconds and the division is truncated: 48000 samples over 1000 pixels
	// give 48.
	EXPECT_EQ ((int64_t) (48000 / w), ed->get_current_zoom ()) << "one second across the canvas";
	set_zoom_preset (*ed, 0);
	settle ();
	EXPECT_GT (ed->get_current_zoom (),
		   (int64_t) ((s->ranges ().current_end_sample () - s->ranges ().current_start_sample ()) / w))
		<< "below 1 ms: the session, with margins";
	EXPECT_LE (ed->leftmost_sample (), s->ranges ().current_start_sample ());
	ed->set_zoom_focus (ZoomFocusPlayhead);

	/* the jog wheel turned left from 10000 with a step of 20000 */
	zoom_to (100, 0);
	locate (10000);
	// Scrolling is given in pages, so 20000 samples are turned into a fraction of one. From 10000
	// that would end at -10000, which has to become 0.
	float const fraction = -20000.0f / ed->current_page_samples ();
	ed->playhead_tracker ().control_scroll (fraction);
	EXPECT_EQ (0, ed->playhead_cursor_sample ()) << "the playhead stops at the start at once";
	// The main loop has not run since the scroll, so the delayed locate cannot have been sent yet.
	EXPECT_EQ (10000, s->transport ().transport_sample ()) << "the transport waits for the wheel to stop";
	ed->playhead_tracker ().control_scroll (0.5f);
	// Half a page counted from the playhead at 0, not from the transport still at 10000.
	// Successive scrolls add to the target on screen, even before the engine has moved.
	samplepos_t const target = (samplepos_t) (0.5f * ed->current_page_samples ());
	EXPECT_EQ (target, ed->playhead_cursor_sample ());
	ASSERT_TRUE (run_until ([&] { return s->transport ().transport_sample () == target; }))
		<< "then it locates to the last target";
	/* it follows on the screen timer's next tick */
	EXPECT_TRUE (run_until ([&] { return ed->playhead_cursor_sample () == target; }))
		<< "and the playhead follows the engine again: " << ed->playhead_cursor_sample ();
}

TEST_F (EditorShellTest, TheVerboseCursorShowsTimesInTheClockModeBesideThePointer)
{
	VerboseCursor* vc = ed->verbose_cursor ();
	ASSERT_TRUE (vc);
	EXPECT_FALSE (vc->visible ()) << "hidden until a drag shows it";
	auto* text = dynamic_cast<SorrelCanvas::Text*> (vc->canvas_item ());
	ASSERT_TRUE (text);
	MainClock& clock = *ui->primary_clock_ptr ();
	AudioClock::Mode const was = clock.mode ();
	struct {
		AudioClock::Mode mode;
		samplepos_t start, end;
		char const* time;
		char const* length;
	} const cases[] = {
		{ AudioClock::Samples, 48000, 96001, "48000", "48001" },
		{ AudioClock::Seconds, 72000, 96000, "1.5", "0.5" },
	};
	// At 48000 a second, 72000 samples read as 1.5 and the 24000 up to the end as 0.5. In samples
	// the length is the plain difference, 96001 - 48000.
	for (auto const& t : cases) {
		clock.set_mode (t.mode);
		vc->set_time (t.start);
		EXPECT_EQ (t.time, text->text ());
		vc->set_duration (t.start, t.end);
		EXPECT_EQ (t.length, text->text ());
	}
	// The clock belongs to the whole program, so its mode is put back for the tests that follow.
	clock.set_mode (was);

	pointer_to_canvas (300, 200);
	// The offset is counted from the pointer at 300, 200, which puts the text at 330, 180. As a
	// hide resets it, it has to be set again before a later show.
	vc->set_offset (SorrelCanvas::Duple (30, -20));
	vc->show ();
	EXPECT_TRUE (vc->visible ());
	SorrelCanvas::Duple at = text->item_to_window (SorrelCanvas::Duple (0, 0));
	EXPECT_NEAR (330, at.x, 1);
	EXPECT_NEAR (180, at.y, 1);
	vc->hide ();
	vc->show ();
	at = text->item_to_window (SorrelCanvas::Duple (0, 0));
	EXPECT_NEAR (310, at.x, 1) << "each hide puts the offset back to 10, 10";
	EXPECT_NEAR (210, at.y, 1);
	screenshot ("editor-verbose-cursor");
	vc->hide ();
}

TEST_F (EditorShellTest, LeavingTheCanvasDropsHeldKeys)
{
	pointer_to_canvas (300, 200);
	// Leaving can only be noticed once the editor knows the pointer is inside, so entering is
	// awaited first.
	ASSERT_TRUE (run_until ([this] { return ed->within_track_canvas (); }));
	int drops = 0;
	sigc::connection c = EditorCommands::DropDownKeys.connect ([&] { ++drops; });
	pointer_at (ui->main_window_ref (), 5, 5);
	EXPECT_TRUE (run_until ([&] { return drops == 1; }));
	EXPECT_FALSE (ed->within_track_canvas ());
	// The signal is static and outlives the test, while the handler refers to a local counter.
	c.disconnect ();
}

TEST_F (EditorShellTest, TheSidePanelToolbarAndOverviewWorkTheView)
{
	std::vector<std::string> tabs;
	Gtk::Notebook& nb = ed->side_panel ().the_notebook ();
	for (int i = 0; i < nb.get_n_pages (); ++i) {
		auto* box = dynamic_cast<Gtk::EventBox*> (nb.get_tab_label (*nb.get_nth_page (i)));
		ASSERT_TRUE (box);
		tabs.push_back (dynamic_cast<Gtk::Label*> (box->get_child ())->get_text ());
	}
	// Compares whole lists, so the order of the tabs counts as well as their names.
	EXPECT_EQ ((std::vector<std::string> { "Tracks & Busses", "Sources", "Regions", "Snapshots",
					       "Track & Bus Groups", "Ranges & Marks" }),
		   tabs);

	for (ZoomFocus f : { ZoomFocusCenter, ZoomFocusMouse, ZoomFocusPlayhead }) {
		ed->set_zoom_focus (f);
		// The names are looked up by the enum's value, so their order must match that of
		// ZoomFocus. The loop ends on the playhead focus, which is the one other tests go back to.
		EXPECT_EQ (ed->toolbar ().zoom_focus_strings ()[f], ed->toolbar ().zoom_focus_selector ().get_text ());
	}

	/* the toolbar's zoom-in button, clicked */
	zoom_to (1024, 0);
	SorrelWidgets::SorrelButton& in = ed->toolbar ().zoom_in_button ();
	pointer_on (in, "click 1");
	ASSERT_TRUE (run_until ([this] { return ed->get_current_zoom () == 512; }));

	/* the overview's box moves with the view */
	zoom_to (1024, 0);
	run_pending ();
	double x0, x1;
	ASSERT_TRUE (ed->summary ()->view_box (x0, x1));
	EXPECT_NEAR (0, x0, 1);
	scroll_forward (*ed, 1.0f);
	settle ();
	double y0, y1;
	ASSERT_TRUE (ed->summary ()->view_box (y0, y1));
	// With the left edge one page further on, the box must have moved by more than a pixel, while
	// its width stays, as the zoom is unchanged.
	EXPECT_GT (y0, x0 + 1) << "to the right";
	EXPECT_NEAR (x1 - x0, y1 - y0, 1) << "as wide as before";
}

TEST_F (EditorShellTest, ActionsByNameAndLaneScrollingThroughTheInterface)
{
	EditorCommands& pe = *EditorCommands::instance ();
	zoom_to (1024, 0);
	pe.access_action ("Editor", "horolog-zoom-in");
	settle ();
	EXPECT_EQ (512, ed->get_current_zoom ());
	// Capturing starts just before the call and ends with the read below, so that only the output
	// of this action is searched.
	testing::internal::CaptureStderr ();
	pe.access_action ("Editor", "no-such-action");
	EXPECT_NE (std::string::npos, testing::internal::GetCapturedStderr ().find ("MissingActionException:"))
		<< "reported, not thrown";

	pe.set_toggleaction ("Zoom", "zoom-focus-left", true);
	EXPECT_EQ (ZoomFocusLeft, ed->get_zoom_focus ());
	pe.set_toggleaction ("Zoom", "zoom-focus-playhead", true);
	EXPECT_EQ (ZoomFocusPlayhead, ed->get_zoom_focus ());

	/* lanes that fit on the canvas: nothing to scroll to, in either direction */
	for (void (EditorCommands::*scroll) () :
	     { &EditorCommands::scroll_tracks_down_line, &EditorCommands::scroll_tracks_up_line }) {
		(pe.*scroll) ();
		// The scroll is checked after settling, since a queued one would otherwise leave the
		// origin at 0 for the moment and pass.
		settle ();
		EXPECT_EQ (0, pe.get_y_origin ());
	}

	pointer_to_canvas (250, 100);
	// The view scrolls under a pointer that stays put: 48000 / 1000 = 48 pixels are added to its
	// window x of 250, making 298 on the canvas.
	zoom_to (1000, 48000);
	double x, y;
	pe.get_pointer_position (x, y);
	EXPECT_NEAR (250 + 48, x, 1) << "canvas coordinates: scrolled by the left edge";
	EXPECT_NEAR (100, y, 1);
}

TEST_F (EditorShellTest, ZoomToTheSelectedRangeShowsItAndClearsTheSelection)
{
	Selection& sel = ed->get_selection ();
	// An earlier test may have left tracks or regions selected, and these could take part in the
	// zoom.
	sel.clear ();
	for (char const* action : { "zoom-to-selection-horiz", "zoom-to-selection" }) {
		zoom_to (64, 0);
		// Set again in each round, because the action clears the selection when it is done.
		sel.set (48000 * 3, 48000 * 9);
		samplepos_t a, b;
		ASSERT_TRUE (ed->get_selection_extents (a, b));
		EXPECT_EQ (48000 * 3, a);
		EXPECT_EQ (48000 * 9, b);
		ActionManager::get_action ("Editor", action)->activate ();
		settle ();
		double const spp = ed->get_current_zoom ();
		double const left = (a - ed->leftmost_sample ()) / spp;
		double const right = ed->visible_canvas_width () - (b - ed->leftmost_sample ()) / spp;
		EXPECT_GT (left, 2) << action << ": the range on screen, with a margin";
		/* the zoom is rounded up: a sample per pixel may be left over on the right */
		EXPECT_NEAR (left, right, 1.5 + ed->visible_canvas_width () / spp) << action;
		EXPECT_TRUE (sel.time.empty ()) << action << ": then the selection goes";
		EXPECT_FALSE (ed->get_selection_extents (a, b));
	}
	zoom_to (64, 0);
	ActionManager::get_action ("Editor", "zoom-to-selection-horiz")->activate ();
	settle ();
	EXPECT_EQ (128, ed->get_current_zoom ()) << "nothing selected: one step out";
}

TEST_F (EditorShellTest, ZoomToTheSelectedRegionsShowsTheirSpan)
{
	struct Lane : public RouteTimeAxisView {
		Lane (EditorCommands& e, SORREL::Session* s, SorrelCanvas::Canvas& c)
			: RouteTimeAxisView (e, s, c)
		{
		}
	};
	struct View : public RegionView {
		View (TimeAxisView& tv, boost::shared_ptr<SORREL::Region> r)
			: RegionView (tv.canvas_display (), tv, r, 480, 0x8aa6c1ff)
		{
			// The test builds this view itself, so the view also has to tell the editor that it
			// exists.
			dynamic_cast<Editor*> (PublicEditor::instance ())->region_view_added (this);
		}
		// Sent from this destructor, while the object is still whole as a View, so that those who
		// keep a pointer, such as the selection, can drop it in time.
		~View () override { RegionViewGoingAway (this); /* EMIT SIGNAL */ }
		GhostRegion* add_ghost (TimeAxisView&) override { return 0; }
	};
	write_wav (home + "/tone.wav", 48000 * 2);
	boost::shared_ptr<SORREL::Route> route = s->routes ().new_audio_track (1, 2, nullptr, 1, "Zoomed").front ();
	std::unique_ptr<Lane> lane (new Lane (*ed, s, *ed->track_canvas ()));
	lane->set_route (route);
	ed->add_time_axis_view (lane.get ());
	auto srcs = s->media ().import_audio_file (home + "/tone.wav");
	SORREL::Region::SourceList sl (srcs.begin (), srcs.end ());
	std::vector<std::unique_ptr<View>> views;
	// Each region is one second long, so the two cover 5 s to 6 s and 12 s to 13 s; the span of
	// both also takes in the gap between them.
	for (samplepos_t at : { 48000 * 5, 48000 * 12 }) {
		auto r = SORREL::AudioRegion::create (*s, sl, "r", 0, 48000);
		lane->track ()->playlist ()->add_region (r, at);
		views.emplace_back (new View (*lane, r));
	}
	Selection& sel = ed->get_selection ();
	sel.set (views[0].get ());
	sel.add (views[1].get ());
	samplepos_t a, b;
	ASSERT_TRUE (ed->get_selection_extents (a, b));
	EXPECT_EQ (48000 * 5, a);
	EXPECT_EQ (48000 * 13, b) << "one past the last one's last sample";

	zoom_to (64, 0);
	ActionManager::get_action ("Editor", "zoom-to-selection-horiz")->activate ();
	settle ();
	double const spp = ed->get_current_zoom ();
	double const left = (a - ed->leftmost_sample ()) / spp;
	double const right = ed->visible_canvas_width () - (b - ed->leftmost_sample ()) / spp;
	EXPECT_GT (left, 2);
	/* the zoom is rounded up: a sample per pixel may be left over on the right */
	EXPECT_NEAR (left, right, 1.5 + ed->visible_canvas_width () / spp);
	EXPECT_TRUE (sel.regions.empty ());

	// The views were built on the lane, so they go first. Declaring them after the lane gives the
	// same order when a failed assertion leaves the test early.
	views.clear ();
	lane.reset ();
	run_pending ();
}

TEST_F (EditorShellTest, LookupsAndTheTopmostLaneThroughTheInterface)
{
	EditorCommands& pe = *EditorCommands::instance ();

	write_wav (home + "/look.wav", 48000);
	boost::shared_ptr<SORREL::Route> route = s->routes ().new_audio_track (1, 2, nullptr, 1, "Looked up").front ();
	TimeAxisView* tv = 0;
	// The editor makes the lane for a new track by itself, perhaps only after some turns of the
	// main loop. The assignment inside the condition keeps the pointer once it is there.
	ASSERT_TRUE (run_until ([&] { return (tv = pe.time_axis_view_from_stripable (route)); }));
	EXPECT_EQ (pe.rtav_from_route (route), tv);
	RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
	ASSERT_TRUE (rtv && rtv->view ());
	auto srcs = s->media ().import_audio_file (home + "/look.wav");
	SORREL::Region::SourceList sl (srcs.begin (), srcs.end ());
	auto r = SORREL::AudioRegion::create (*s, sl, "found", 0, 4800);
	EXPECT_FALSE (pe.regionview_from_region (r)) << "not on a playlist yet";
	rtv->track ()->playlist ()->add_region (r, 1000);
	// The view of the region follows from adding it to the playlist; the test does not create one
	// here.
	ASSERT_TRUE (run_until ([&] { return pe.regionview_from_region (r); }));
	EXPECT_EQ (rtv->view ()->find_view (r), pe.regionview_from_region (r));

	/* the first shown lane that reaches below the top of the view */
	TimeAxisView* first = 0;
	for (TimeAxisView* v : pe.get_track_views ()) {
		if (!v->hidden ()) {
			first = v;
			break;
		}
	}
	ASSERT_TRUE (first);
	// With no track selected beforehand, a selected first lane can only come from the call below.
	ed->get_selection ().clear_tracks ();
	ed->select_topmost_track ();
	run_pending ();
	EXPECT_TRUE (ed->get_selection ().selected (first));
	EXPECT_FALSE (pe.track_selection_change_without_scroll ());

	// Takes the track out again so that its lane does not stay for later tests.
	s->routes ().remove_route (route);
	run_pending ();
}

TEST_F (EditorShellTest, AnEditLocatesAfterThePrerollOnlyWithFollowEditsWhileStopped)
{
	EditorCommands& pe = *EditorCommands::instance ();
	UIConfiguration& cfg = UIConfiguration::instance ();
	bool const was = cfg.get_follow_edits ();
	zoom_to (100, 0);
	samplepos_t const preroll = s->transport ().preroll_samples (480000);
	// With no preroll the first case would expect 480000 itself and could not show that anything
	// was subtracted.
	ASSERT_LT (0, preroll);

	struct Case {
		bool follow_edits;
		samplepos_t at, expect;
	};
	// The first case goes back by the preroll. The second starts only half a preroll in and must
	// stop at 0. The third has the option off and must stay at 1234, a position that neither of
	// the others can be confused with.
	for (Case const& c :
	     { Case { true, 480000, 480000 - preroll }, Case { true, preroll / 2, 0 }, Case { false, 480000, 1234 } }) {
		SCOPED_TRACE (c.at);
		locate (1234);
		cfg.set_follow_edits (c.follow_edits);
		pe.maybe_locate_with_edit_preroll (c.at);
		// In the third case the wait below is true at once, so the main loop runs first to give an
		// unwanted locate the chance to be sent.
		run_pending ();
		ASSERT_TRUE (run_until ([&] { return s->transport ().transport_sample () == c.expect; }));
	}
	cfg.set_follow_edits (was);
}

TEST_F (EditorShellTest, SamplesAndPixelsRoundHalvesAwayFromZeroAndTruncatePixels)
{
	zoom_to (2048, 0);
	struct {
		samplepos_t sample;
		double pixel;
	} const to_pixel[] = {
		{ 1024, 1 }, { -1024, -1 }, { 1023, 0 }, { 3072, 2 }, { -3072, -2 }, { 0, 0 },
	};
	// At 2048 a pixel, 1024 is exactly half and goes to 1, where rounding to even would give 0,
	// while 1023 stays at 0. The negative values mirror this.
	for (auto const& c : to_pixel) {
		EXPECT_EQ (c.pixel, ed->sample_to_pixel (c.sample)) << c.sample;
	}
	EXPECT_EQ (0.5, ed->sample_to_pixel_unrounded (1024));
	struct {
		double pixel;
		samplepos_t sample;
	} const to_sample[] = {
		{ 0.9, 1843 },
		{ -0.9, -1843 },
		{ 2, 4096 },
		{ -2, -4096 },
	};
	// 0.9 * 2048 = 1843.2 is cut to 1843, and -1843.2 to -1843; rounding down would give -1844
	// instead.
	for (auto const& c : to_sample) {
		EXPECT_EQ (c.sample, ed->pixel_to_sample (c.pixel)) << c.pixel;
	}
}
