/* The editor's time rulers in a running program with a session: the bars
 * shown stack from the top and push the lanes down, which ones show is
 * saved with the session, the rulers' marks follow the zoom, and the
 * bars:beats ruler and the grid follow a tempo change and its undo; a
 * click or a drag on a ruler moves the playhead, a click on the playhead
 * while rolling stops; a playhead drag pauses the time code, sends MMC
 * locates as it goes and locates the transport at its end. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>

#include <kiln/memento_command.h>
#include <notewire/parser.h>

#include "guikit/action_manager.h"
#include "sorrel/async_midi_port.h"
#include "sorrel/audioengine.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_ports.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"
#include "sorrel/tempo.h"
#include "tableau/canvas.h"
#include "tableau/ruler.h"
#include "tableau/scroll_group.h"

#include "editor/drags/editor_drag_time.h"
#include "editor/editor.h"
#include "editor/editor_cursor.h"
#include "editor/editor_grid.h"
#include "editor/grid_lines.h"
#include "editor/ops/ruler_marks.h"
#include "editor/ops/rulers.h"
#include "editor/time_bars.h"
#include "editor/visual_change_queue.h"
#include "tests/app_fixture.h"
#include "tests/pointer.h"

using namespace Editing;
using SORREL::samplepos_t;
typedef SorrelCanvas::Ruler::Mark Mark;

namespace {

class EditorRulersTest : public AppFixture
{
protected:
	Editor* ed = nullptr;
	SORREL::Session* s = nullptr;

	static void SetUpTestSuite () { start_on_new_session ("/tmp/mz-rulers-XXXXXX"); }

	static void TearDownTestSuite () { remove_home (); }

	void SetUp ()
	{
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		s = ui->session ();
		ASSERT_TRUE (ed && s);
		ASSERT_TRUE (show_editor ());
	}

	void settle ()
	{
		/* a loaded machine can hold the idle redisplay back for many seconds */
		ASSERT_TRUE (run_until ([this] { return ed->visual_changes ().pending ().pending == 0; }, 60000));
		run_pending ();
	}

	void zoom_to (int64_t spp, samplepos_t left)
	{
		ed->reposition_and_zoom (left, spp);
		settle ();
		ASSERT_EQ (spp, ed->get_current_zoom ());
	}

	static void show (char const* action, bool yn)
	{
		ActionManager::get_toggle_action ("Rulers", action)->set_active (yn);
		run_pending ();
	}

	/* what the ruler would draw now */
	std::vector<Mark> marks (ItemType t)
	{
		SorrelCanvas::Ruler* r = ed->time_bars ().ruler (t);
		std::vector<Mark> m;
		double const lower = (double) ed->leftmost_sample ();
		double const upper = lower + (double) ed->current_page_samples ();
		switch (t) {
		case TimecodeRulerItem:
			metric_get_timecode (*ed, m, lower, upper, 50);
			break;
		case MinsecRulerItem:
			metric_get_minsec (*ed, m, lower, upper, 50);
			break;
		case SamplesRulerItem:
			metric_get_samples (*ed, m, lower, upper, 50);
			break;
		default:
			metric_get_bbt (*ed, m, lower, upper, 50);
			break;
		}
		EXPECT_TRUE (r);
		return m;
	}

	static std::vector<std::string> labels (std::vector<Mark> const& m)
	{
		std::vector<std::string> v;
		for (auto const& x : m) {
			if (!x.label.empty () && x.label != " ") {
				v.push_back (x.label);
			}
		}
		return v;
	}

	static double position_of (std::vector<Mark> const& m, std::string const& label)
	{
		for (auto const& x : m) {
			if (x.label == label) {
				return x.position;
			}
		}
		return -1;
	}
};

} // namespace

TEST_F (EditorRulersTest, ShownBarsStackFromTheTopAndAreSavedWithTheSession)
{
	double const H = Editor::timebar_height;
	for (ItemType t : { MinsecRulerItem, SamplesRulerItem }) {
		EXPECT_FALSE (ed->time_bars ().ruler (t)->visible ()) << "off at first";
	}
	EXPECT_TRUE (ed->time_bars ().ruler (TimecodeRulerItem)->visible ());
	EXPECT_EQ (ed->time_bars ().ruler (TimecodeRulerItem)->position ().y, 0);
	EXPECT_EQ (ed->time_bars ().ruler (BBTRulerItem)->position ().y, H);
	EXPECT_EQ (ed->get_hvscroll_group ()->position ().y, 8 * H) << "eight bars shown";

	show ("toggle-minsec-ruler", true);
	show ("toggle-samples-ruler", true);
	EXPECT_EQ (ed->time_bars ().ruler (MinsecRulerItem)->position ().y, 0);
	EXPECT_EQ (ed->time_bars ().ruler (TimecodeRulerItem)->position ().y, H);
	EXPECT_EQ (ed->time_bars ().ruler (SamplesRulerItem)->position ().y, 2 * H);
	EXPECT_EQ (ed->time_bars ().ruler (BBTRulerItem)->position ().y, 3 * H);
	EXPECT_EQ (ed->get_hvscroll_group ()->position ().y, 10 * H);

	XMLNode* node = s->extra_xml ("RulerVisibility");
	ASSERT_TRUE (node);
	bool minsec = false, samples = false, video = true;
	EXPECT_TRUE (node->get_property ("minsec", minsec) && minsec);
	EXPECT_TRUE (node->get_property ("samples", samples) && samples);
	EXPECT_TRUE (node->get_property ("videotl", video) && !video);

	/* a saved state that does not parse leaves its bar as it was */
	node->set_property ("samples", std::string ("maybe"));
	node->set_property ("timecode", std::string ("no"));
	restore_ruler_visibility (*ed);
	EXPECT_TRUE (ed->time_bars ().ruler (SamplesRulerItem)->visible ());
	EXPECT_FALSE (ed->time_bars ().ruler (TimecodeRulerItem)->visible ());
	/* so does the CD bar's, with no CD marker in the session */
	Glib::RefPtr<Gtk::ToggleAction> cd = ActionManager::get_toggle_action ("Rulers", "toggle-cd-marker-ruler");
	cd->set_active (true);
	node = s->extra_xml ("RulerVisibility");
	ASSERT_TRUE (node);
	node->set_property ("cdmarker", std::string ("maybe"));
	restore_ruler_visibility (*ed);
	EXPECT_TRUE (cd->get_active ());
	show ("toggle-timecode-ruler", true);
	show ("toggle-samples-ruler", false);
}

/* Zooming out coarsens the fixed rulers' marks. */
TEST_F (EditorRulersTest, FixedRulerMarksFollowTheZoom)
{
	show ("toggle-minsec-ruler", true);
	struct Case {
		int64_t spp;
		std::string first_timecode; // the first label right of 0
		std::string second_minsec;
	} const cases[] = {
		{ 16, "00:00:00:00", "00:00:00.100" }, // about 0.4 s shown: 10 ms marks, a label every 100
		{ 480, "00:00:00:00", "00:00:02" },    // about 12 s: seconds, a label every 2
		{ 48000, "00:00:00:00", "00:05:00" },  // about 20 min: minutes, a label every 5
	};
	for (auto const& c : cases) {
		zoom_to (c.spp, 0);
		std::vector<std::string> const tc = labels (marks (TimecodeRulerItem));
		std::vector<std::string> const ms = labels (marks (MinsecRulerItem));
		ASSERT_GE (tc.size (), 2u) << c.spp;
		ASSERT_GE (ms.size (), 2u) << c.spp;
		EXPECT_EQ (tc[0], c.first_timecode) << c.spp;
		EXPECT_EQ (ms[1], c.second_minsec) << c.spp;
	}
	show ("toggle-minsec-ruler", false);
}

/* A tempo change moves the bars:beats ruler's bars and the grid's lines;
 * its undo moves them back. */
TEST_F (EditorRulersTest, BarsAndBeatsAndTheGridFollowATempoChange)
{
	/* about 24 s shown: with the bar grid a mark every bar, labels on 1, 5, 9 */
	zoom_to (960, 0);
	ed->set_grid_to (GridTypeBar);
	settle ();
	ASSERT_TRUE (run_until ([this] {
		return ed->grid ().get_grid_lines () && !ed->grid ().get_grid_lines ()->lines ().lines ().empty ();
	}));
	EXPECT_EQ (position_of (marks (BBTRulerItem), "5"), 8 * 48000) << "bar 5 at 8 s at 120";
	auto line_at = [this] (double x) {
		for (auto const& l : ed->grid ().get_grid_lines ()->lines ().lines ()) {
			if (std::fabs (l.position - x) < 0.01) {
				return true;
			}
		}
		return false;
	};
	EXPECT_TRUE (line_at (4 * 48000 / 960.0)) << "a grid line on bar 3";

	SORREL::TempoMap& map = s->tempo_map ();
	XMLNode* before = &map.get_state ();
	ed->begin_reversible_command ("add tempo mark");
	ASSERT_TRUE (map.add_tempo (SORREL::Tempo (60, 4), 1.0, 0, SORREL::MusicTime)) << "at bar 2";
	s->undo ().add_command (new MementoCommand<SORREL::TempoMap> (map, before, &map.get_state ()));
	ed->commit_reversible_command ();
	ASSERT_TRUE (run_until ([&] { return position_of (marks (BBTRulerItem), "5") == 14 * 48000; }))
		<< "from bar 2 (2 s) a bar lasts 4 s at 60";
	ASSERT_TRUE (run_until ([&] { return line_at (6 * 48000 / 960.0); })) << "and the grid line on bar 3 with it";

	show ("toggle-minsec-ruler", true);
	show ("toggle-samples-ruler", true);
	screenshot ("editor-rulers");

	s->undo ().undo (1);
	ASSERT_TRUE (run_until ([&] { return position_of (marks (BBTRulerItem), "5") == 8 * 48000; }));
	EXPECT_TRUE (run_until ([&] { return line_at (4 * 48000 / 960.0); }));
	ed->set_grid_to (GridTypeNone);
	show ("toggle-minsec-ruler", false);
	show ("toggle-samples-ruler", false);
}

/* A wider canvas (the window maximised, the editor list put away) shows
 * bars and grid lines out to its new right edge, not only as far as the
 * old one, with no zoom in between. */
TEST_F (EditorRulersTest, BarsAndTheGridReachTheRightEdgeOfAWiderCanvas)
{
	Glib::RefPtr<Gtk::ToggleAction> list = ActionManager::get_toggle_action ("Editor", "show-editor-list");
	list->set_active (true);
	/* a bar each 25 pixels, a mark and a grid line on each */
	int64_t const spp = 3840;
	double const bar = 2 * 48000;
	zoom_to (spp, 0);
	ed->set_grid_to (GridTypeBar);
	settle ();
	double const narrow = ed->visible_canvas_width ();
	list->set_active (false);
	ASSERT_TRUE (run_until ([&] { return ed->visible_canvas_width () > narrow + 4 * bar / spp; }))
		<< "the canvas is wider by the list's width, four bars or more";
	settle ();
	double const right = (double) (ed->leftmost_sample () + ed->current_page_samples ());
	double last = 0;
	for (Mark const& m : marks (BBTRulerItem)) {
		last = std::max (last, m.position);
	}
	EXPECT_GT (last, right - 2 * bar) << "the last bar mark, of " << right / bar << " bars shown";
	double line = 0;
	ASSERT_TRUE (ed->grid ().get_grid_lines ());
	for (auto const& l : ed->grid ().get_grid_lines ()->lines ().lines ()) {
		line = std::max (line, l.position);
	}
	EXPECT_GT (line, ed->visible_canvas_width () - 2 * bar / spp) << "the last grid line";
	ed->set_grid_to (GridTypeNone);
}

TEST_F (EditorRulersTest, AClickOrADragOnARulerMovesThePlayhead)
{
	zoom_to (480, 0);
	show ("toggle-timecode-ruler", true);
	show ("toggle-bbt-ruler", true);
	settle ();
	Editing::SnapMode const snap = ed->snap_mode ();
	ed->set_snap_mode (Editing::SnapOff);
	Gtk::Widget& canvas = *ed->track_canvas ();
	/* the screen point of a ruler's middle at a canvas x */
	auto point = [&] (ItemType t, double x, int& sx, int& sy) {
		SorrelCanvas::Ruler* r = ed->time_bars ().ruler (t);
		SorrelCanvas::Rect const bb = r->item_to_window (r->bounding_box ());
		ASSERT_TRUE (screen_origin (canvas, sx, sy));
		sx += (int) x;
		sy += (int) ((bb.y0 + bb.y1) / 2);
	};
	for (ItemType t : { TimecodeRulerItem, BBTRulerItem }) {
		SCOPED_TRACE (t);
		s->transport ().request_locate (0, SORREL::MustStop, SORREL::TRS_UI);
		ASSERT_TRUE (run_until ([this] { return ed->playhead_cursor ()->current_sample () == 0; }));
		int x, y;
		point (t, 300, x, y);
		ASSERT_TRUE (click_at (x, y));
		EXPECT_TRUE (run_until ([this] {
			return std::llabs (s->transport ().transport_sample () - 300 * 480) <= 480;
		})) << "a click locates where it was, at 480 samples a pixel: "
		    << s->transport ().transport_sample ();
		EXPECT_TRUE (run_until ([this] {
			return ed->playhead_cursor ()->current_sample () == s->transport ().transport_sample ();
		}));
		EXPECT_FALSE (s->transport ().transport_rolling ()) << "and stays stopped";

		int x1, y1;
		point (t, 500, x1, y1);
		ASSERT_TRUE (drag_between (x, y, x1, y1));
		EXPECT_TRUE (run_until ([this] {
			return std::llabs (s->transport ().transport_sample () - 500 * 480) <= 480;
		})) << "a drag locates where it ends: "
		    << s->transport ().transport_sample ();
		EXPECT_FALSE (ed->dragging_playhead ());
	}

	/* a click on the playhead line itself while rolling only stops */
	s->transport ().request_transport_speed (1.0);
	ASSERT_TRUE (run_until ([this] { return s->transport ().transport_rolling (); }));
	ASSERT_TRUE (run_until ([this] { return ed->playhead_cursor ()->current_sample () > 500 * 480 + 4800; }));
	samplepos_t const at = ed->playhead_cursor ()->current_sample ();
	SorrelCanvas::Duple const on_line (ed->sample_to_pixel (at), 50);
	drag_in_steps (new CursorDrag (ed, nullptr, *ed->playhead_cursor (), true), on_line, on_line);
	EXPECT_TRUE (run_until ([this] { return !s->transport ().transport_rolling (); }))
		<< "the playhead's click stops";
	EXPECT_FALSE (ed->dragging_playhead ());

	ed->set_snap_mode (snap);
	show ("toggle-bbt-ruler", false);
}

namespace {

/* what a port carries, as whole messages */
struct Heard {
	MIDI::Parser parser;
	Kiln::ScopedConnection link;
	std::mutex lock;
	std::vector<std::vector<uint8_t>> got;

	Heard ()
	{
		parser.any.connect_same_thread (link, [this] (MIDI::Parser&, uint8_t* m, size_t n, int64_t) {
			std::lock_guard<std::mutex> lm (lock);
			got.emplace_back (m, m + n);
		});
	}
	size_t count (uint8_t status)
	{
		std::lock_guard<std::mutex> lm (lock);
		return std::count_if (got.begin (), got.end (), [=] (auto const& m) { return m[0] == status; });
	}
	/* the positions of the MMC locates heard, at 30 frames a second */
	std::vector<samplepos_t> locates ()
	{
		std::lock_guard<std::mutex> lm (lock);
		std::vector<samplepos_t> r;
		for (auto const& m : got) {
			if (m.size () == 13 && m[4] == 0x44) {
				const int64_t frames = (((m[7] & 0x1f) * 60 + m[8]) * 60 + m[9]) * 30 + m[10];
				r.push_back (frames * 1600 + m[11] * 16);
			}
		}
		return r;
	}
	void clear ()
	{
		std::lock_guard<std::mutex> lm (lock);
		got.clear ();
	}
};

} // namespace

TEST_F (EditorRulersTest, APlayheadDragPausesTheTimecodeAndLocatesAtItsEnd)
{
	ASSERT_EQ (s->sample_rate (), 48000);
	zoom_to (480, 0);
	show ("toggle-timecode-ruler", true);
	settle ();
	Editing::SnapMode const snap = ed->snap_mode ();
	ed->set_snap_mode (Editing::SnapOff);
	/* the view stays put however long the roll takes on a busy machine */
	bool const follow = ed->follow_playhead ();
	ed->set_follow_playhead (false);
	s->config.set_timecode_format (Timecode::timecode_30);
	SORREL::Config->set_send_mmc (true);
	SORREL::Config->set_send_mtc (true);
	Heard mmc, mtc;
	s->ports ().mmc_output_port ()->set_trace (&mmc.parser);
	s->ports ().mtc_output_port ()->set_trace (&mtc.parser);
	auto engine_cycles = [] (int n) {
		uint64_t const until = SORREL::AudioEngine::instance ()->processed_cycles () + n;
		return run_until ([=] { return SORREL::AudioEngine::instance ()->processed_cycles () > until; });
	};

	Gtk::Widget& canvas = *ed->track_canvas ();
	ASSERT_GT (canvas.get_width (), 750) << "room for the drag";
	SorrelCanvas::Ruler* r = ed->time_bars ().ruler (TimecodeRulerItem);
	SorrelCanvas::Rect const bb = r->item_to_window (r->bounding_box ());
	int ox, oy;
	ASSERT_TRUE (screen_origin (canvas, ox, oy));
	int const y = oy + (int) ((bb.y0 + bb.y1) / 2);

	for (bool const abort : { false, true }) {
		SCOPED_TRACE (abort ? "aborted" : "released");
		s->transport ().request_locate (480 * 100, SORREL::MustRoll, SORREL::TRS_UI);
		ASSERT_TRUE (run_until ([&] { return s->transport ().transport_rolling () && mtc.count (0xf1) > 8; }));

		/* pressed behind where the roll starts (pixel 100): the rolling
		 * playhead never comes under the pointer, where a press would
		 * grab it and stop the transport */
		ASSERT_TRUE (move_pointer (ox + 40, y));
		ASSERT_TRUE (xdo ({ "mousedown", "1" }));
		::settle (2);
		for (int x : { 400, 500, 600, 700 }) {
			ASSERT_TRUE (xdo ({ "mousemove", "--sync", std::to_string (ox + x), std::to_string (y) }));
			::settle (1);
		}
		ASSERT_TRUE (run_until ([&] { return ed->dragging_playhead (); }));
		EXPECT_TRUE (s->ports ().timecode_transmission_suspended ()) << "paused from the grab";
		ASSERT_TRUE (engine_cycles (2));
		mtc.clear ();
		ASSERT_TRUE (engine_cycles (20));
		EXPECT_EQ (mtc.count (0xf1), 0u) << "no quarter frames while the pointer moves";
		std::vector<samplepos_t> const heard = mmc.locates ();
		ASSERT_FALSE (heard.empty ()) << "MMC locates follow the playhead";
		EXPECT_NEAR ((double) heard.back (), 700.0 * 480, 16.0);
		EXPECT_TRUE (s->transport ().transport_rolling ()) << "the transport rolls on meanwhile";

		mmc.clear ();
		if (abort) {
			ASSERT_TRUE (xdo ({ "key", "Escape" }));
			ASSERT_TRUE (run_until ([this] { return !ed->drag_active (); })) << "Escape ended the drag";
			ASSERT_TRUE (xdo ({ "mouseup", "1" }));
			::settle (4);
			EXPECT_FALSE (ed->dragging_playhead ());
			EXPECT_TRUE (run_until ([&] { return !s->ports ().timecode_transmission_suspended (); }))
				<< "an abort resumes the time code";
			/* the transport is not located, but the devices that
			 * followed the pointer go back to where it is */
			samplepos_t const there = s->transport ().transport_sample ();
			ASSERT_TRUE (run_until ([&] { return !mmc.locates ().empty (); }));
			ASSERT_TRUE (engine_cycles (20));
			ASSERT_EQ (mmc.locates ().size (), 1u);
			EXPECT_NEAR ((double) mmc.locates ().front (), (double) there, 48000.0);
		} else {
			ASSERT_TRUE (xdo ({ "mouseup", "1" }));
			::settle (4);
			EXPECT_TRUE (run_until ([&] { return !s->ports ().timecode_transmission_suspended (); }));
			EXPECT_TRUE (run_until ([&] {
				return std::llabs (s->transport ().transport_sample () - 700 * 480) <= 48000;
			})) << "located at the release: "
			    << s->transport ().transport_sample ();
			EXPECT_TRUE (s->transport ().transport_rolling ()) << "rolling at the grab, rolling on";
			EXPECT_TRUE (run_until ([&] { return !mmc.locates ().empty (); }));
			EXPECT_NEAR ((double) mmc.locates ().front (), 700.0 * 480, 16.0)
				<< "the transport's own locate goes out";
		}
		mtc.clear ();
		EXPECT_TRUE (run_until ([&] { return mtc.count (0xf1) > 8; })) << "quarter frames again";
		s->transport ().request_stop (false, false, SORREL::TRS_UI);
		ASSERT_TRUE (run_until ([&] { return !s->transport ().transport_rolling (); }));
	}
	s->ports ().mmc_output_port ()->set_trace (nullptr);
	s->ports ().mtc_output_port ()->set_trace (nullptr);
	SORREL::Config->set_send_mmc (false);
	SORREL::Config->set_send_mtc (false);
	ed->set_snap_mode (snap);
	ed->set_follow_playhead (follow);
}

TEST_F (EditorRulersTest, ATimecodeFormatChangeRedrawsTheTimecodeRuler)
{
	show ("toggle-timecode-ruler", true);
	zoom_to (48, 48000);
	SorrelCanvas::Ruler* r = ed->time_bars ().ruler (TimecodeRulerItem);
	for (const char* key : { "timecode-format", "timecode-offset" }) {
		SCOPED_TRACE (key);
		/* a range the ruler drew long ago: only the change redraws it */
		r->set_range (0, 1);
		if (std::string (key) == "timecode-format") {
			s->config.set_timecode_format (Timecode::timecode_25);
		} else {
			s->config.set_timecode_offset (480);
		}
		run_pending ();
		/* the view as it stands: a locate of the test before may still
		 * have scrolled it on a slow build */
		EXPECT_EQ (ed->leftmost_sample (), r->lower ());
		EXPECT_EQ (ed->leftmost_sample () + ed->current_page_samples (), r->upper ());
	}
	s->config.set_timecode_format (Timecode::timecode_30);
	s->config.set_timecode_offset (0);
	settle ();
}
