/* The transport commands of a running program: a stop that forgets what
 * was captured, values typed into the transport clocks, the locates that
 * move the editor's view along, and loop play showing its range. */
#include <chrono>
#include <filesystem>

#include "kiln/tsan_lock.h"
#include "sorrel/audio_track.h"
#include "sorrel/audioengine.h"
#include "sorrel/location.h"
#include "sorrel/playlist.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_record.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"

#include "editor/editor.h"
#include "editor/editor_cursor.h"
#include "editor/playhead_tracker.h"
#include "editor/visual_change_queue.h"

#include "tests/pixels.h"
#include "tests/pointer.h"

#include "tests/frame_fixture.h"

namespace {

class TransportCommandsTest : public MainWindowTest
{
protected:
	SORREL::Session* s = nullptr;
	Editor* ed = nullptr;

	void SetUp () override
	{
		s = ui->session ();
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		ASSERT_TRUE (s && ed);
		ASSERT_TRUE (show_editor ());
		only_the_main_window ();
	}

	void TearDown () override
	{
		s->transport ().request_stop ();
		run_until ([this] { return !s->transport ().transport_rolling (); });
	}

	/* the editor's pending view changes all carried out */
	bool view_settles ()
	{
		return run_until ([this] { return ed->visual_changes ().pending ().pending == 0; });
	}

	/* a session range from 20 s to 600 s; had: whether the session had a
	 * range before, so that the test can take it away again */
	SORREL::Location* range_from_20_to_600 (bool& had)
	{
		int const rate = s->sample_rate ();
		had = s->locations ()->session_range_location ();
		s->ranges ().maybe_update_session_range (20 * rate, 600 * rate);
		SORREL::Location* range = s->locations ()->session_range_location ();
		if (range) {
			range->set (20 * rate, 600 * rate);
			run_pending ();
		}
		return range;
	}

	void drop_range (bool had, SORREL::Location* range)
	{
		if (!had) {
			s->locations ()->remove (range);
			run_pending ();
		}
	}

	/* waits, without the GUI's loop, for the engine to reach pos: the
	 * editor hears of it later. Generous, as a busy machine or the
	 * sanitizers locate slowly. */
	bool engine_located_at (SORREL::samplepos_t pos)
	{
		auto const end = std::chrono::steady_clock::now () + std::chrono::seconds (60);
		while (s->transport ().transport_sample () != pos) {
			if (std::chrono::steady_clock::now () > end) {
				return false;
			}
			g_usleep (1000);
		}
		return true;
	}

	static void transport (std::string const& name)
	{
		ActionManager::get_action ("Transport", name)->activate ();
		run_pending ();
	}

	/* files in the session's audio folder */
	size_t audio_files () const
	{
		size_t n = 0;
		std::error_code ec;
		for (auto const& e : std::filesystem::directory_iterator (s->audio_path (), ec)) {
			n += e.is_regular_file ();
		}
		return n;
	}

	/* a click on the clock, digits typed and Return, as a hand does it;
	 * its window has the keyboard (no window manager gives it) */
	static void type_into (AudioClock& clock, std::string const& digits)
	{
		dynamic_cast<Gtk::Window*> (clock.get_toplevel ())->present ();
		settle (5);
		int x, y;
		ASSERT_TRUE (centre_of (clock, x, y));
		ASSERT_TRUE (click_at (x, y));
		ASSERT_TRUE (run_until ([&clock] { return clock.editing (); })) << clock.name ();
		ASSERT_TRUE (xdo ({ "type", "--delay", "20", digits }));
		ASSERT_TRUE (xdo ({ "key", "Return" }));
		settle (5);
		run_pending ();
	}

	/* the playhead somewhere else first, so that a locate shows */
	void locate_away (SORREL::samplepos_t to)
	{
		s->transport ().request_locate (to);
		ASSERT_TRUE (run_until ([this, to] { return s->transport ().transport_sample () == to; }));
	}
};

TEST_F (TransportCommandsTest, StopAndForgetCaptureLeavesNoRegionAndNoFile)
{
	std::list<boost::shared_ptr<SORREL::AudioTrack>> tl = s->routes ().new_audio_track (1, 2, nullptr, 1, "Forget");
	ASSERT_EQ (1u, tl.size ());
	boost::shared_ptr<SORREL::AudioTrack> track = tl.front ();
	size_t const files_before = audio_files ();
	size_t const undo_before = s->undo ().undo_depth ();

	track->rec_enable_control ()->set_value (1.0);
	transport ("Record");
	ASSERT_TRUE (run_until ([this] { return s->record ().record_status () == SORREL::SessionRecord::Enabled; }));
	transport ("Roll");
	ASSERT_TRUE (run_until ([this] { return s->record ().actively_recording (); }));
	SORREL::samplepos_t const from = s->transport ().transport_sample ();
	ASSERT_TRUE (run_until ([this, from] { return s->transport ().transport_sample () > from + 24000; }));
	EXPECT_GT (audio_files (), files_before) << "the take is being written";

	transport ("ToggleRollForgetCapture");
	ASSERT_TRUE (run_until ([this] { return !s->transport ().transport_rolling (); }));
	/* the take's files go after the stop, when the machine gets to it */
	EXPECT_TRUE (run_until ([&] { return audio_files () == files_before; })) << "no file of the capture";
	for (int i = 0; i < 20; ++i) {
		run_pending ();
		g_usleep (10000);
	}
	EXPECT_EQ (0u, track->playlist ()->n_regions ()) << "no region of the capture";
	EXPECT_EQ (files_before, audio_files ()) << "no file of the capture";
	EXPECT_EQ (undo_before, s->undo ().undo_depth ()) << "nothing to undo";
	EXPECT_NE (SORREL::SessionRecord::Recording, s->record ().record_status ());

	/* while stopped it does nothing at all */
	transport ("ToggleRollForgetCapture");
	for (int i = 0; i < 10; ++i) {
		run_pending ();
		g_usleep (10000);
	}
	EXPECT_FALSE (s->transport ().transport_rolling ());

	track->rec_enable_control ()->set_value (0.0);
	s->record ().disable_record (false, true);
	s->routes ().remove_route (track);
	run_pending ();
}

TEST_F (TransportCommandsTest, AValueTypedIntoATransportClockLocatesThere)
{
	int const rate = s->sample_rate ();
	struct Case {
		const char* why;
		std::function<AudioClock*()> clock;
		SORREL::samplepos_t away;
	} const cases[] = {
		{ "primary", [] { return (AudioClock*) ui->primary_clock_ptr (); }, 7 * rate },
		{ "secondary", [] { return (AudioClock*) ui->secondary_clock_ptr (); }, 9 * rate },
		{ "big", [] { return ui->big_clock_ptr (); }, 11 * rate },
	};
	ActionManager::get_toggle_action ("Window", "toggle-big-clock")->set_active (true);
	run_pending ();
	for (Case const& c : cases) {
		SCOPED_TRACE (c.why);
		AudioClock* clock = c.clock ();
		ASSERT_TRUE (run_until ([clock] { return clock->get_mapped (); }));
		clock->set_mode (AudioClock::Samples, true);
		locate_away (c.away);
		ASSERT_TRUE (run_until ([clock, c] { return clock->current_time () == c.away; }));
		ASSERT_NO_FATAL_FAILURE (type_into (*clock, "96000"));
		EXPECT_FALSE (clock->editing ());
		EXPECT_TRUE (run_until ([this] { return s->transport ().transport_sample () == 96000; }))
			<< "the playhead goes where the clock says";
		EXPECT_FALSE (s->transport ().transport_rolling ());
	}
	ActionManager::get_toggle_action ("Window", "toggle-big-clock")->set_active (false);
	for (AudioClock* clock : { (AudioClock*) ui->primary_clock_ptr (), (AudioClock*) ui->secondary_clock_ptr () }) {
		clock->set_mode (AudioClock::Timecode, true);
	}
	only_the_main_window ();
}

TEST_F (TransportCommandsTest, LocatesToZeroStartAndEndMoveTheEditorsView)
{
	int const rate = s->sample_rate ();
	bool had_range = false;
	SORREL::Location* range = range_from_20_to_600 (had_range);
	ASSERT_TRUE (range);
	SORREL::samplecnt_t const page = ed->current_page_samples ();
	ASSERT_LT (page, 300 * rate) << "the end is off the first page";

	transport ("GotoEnd");
	ASSERT_TRUE (run_until ([this, rate] { return s->transport ().transport_sample () == 600 * rate; }));
	ASSERT_TRUE (view_settles ());
	/* the view follows the playhead at the editor's next redraws */
	run_until ([&] { return std::abs (600 * rate - page / 2 - ed->leftmost_sample ()) <= rate / 10; });
	EXPECT_NEAR (600 * rate - page / 2, ed->leftmost_sample (), rate / 10) << "the end in the middle";

	transport ("GotoStart");
	ASSERT_TRUE (run_until ([this, rate] { return s->transport ().transport_sample () == 20 * rate; }));
	ASSERT_TRUE (view_settles ());
	run_until ([&] { return std::max<SORREL::samplepos_t> (0, 20 * rate - page / 2) == ed->leftmost_sample (); });
	EXPECT_EQ (std::max<SORREL::samplepos_t> (0, 20 * rate - page / 2), ed->leftmost_sample ())
		<< "the start in the middle, or the view at zero";

	/* the locates' own scrolling is done before the view is moved by hand */
	settle (25);
	ASSERT_TRUE (view_settles ());
	ed->reset_x_origin (100 * rate);
	ASSERT_TRUE (view_settles ());
	ASSERT_EQ (100 * rate, ed->leftmost_sample ());
	transport ("GotoZero");
	ASSERT_TRUE (run_until ([this] { return s->transport ().transport_sample () == 0; }));
	ASSERT_TRUE (view_settles ());
	EXPECT_EQ (0, ed->leftmost_sample ()) << "the view back at zero";
	drop_range (had_range, range);
}

/* the engine reports the locate before the program has carried out the
 * command's own move of the view, as on a slow machine */
TEST_F (TransportCommandsTest, ALocateReportedBeforeTheViewMovesFollowsFromWhereTheViewGoes)
{
	int const rate = s->sample_rate ();
	bool had_range = false;
	SORREL::Location* range = range_from_20_to_600 (had_range);
	ASSERT_TRUE (range);
	SORREL::samplecnt_t const page = ed->current_page_samples ();

	transport ("GotoEnd");
	ASSERT_TRUE (run_until ([this, rate] { return s->transport ().transport_sample () == 600 * rate; }));
	ASSERT_TRUE (view_settles ());
	settle (25);
	ASSERT_TRUE (view_settles ());
	ASSERT_GT (ed->leftmost_sample (), 20 * rate);

	ActionManager::get_action ("Transport", "GotoStart")->activate ();
	ASSERT_TRUE (engine_located_at (20 * rate)) << s->transport ().transport_sample ();
	g_usleep (300000);
	ASSERT_TRUE (view_settles ());
	settle (25);
	EXPECT_EQ (std::max<SORREL::samplepos_t> (0, 20 * rate - page / 2), ed->leftmost_sample ());
	drop_range (had_range, range);
}

/* A report of an earlier locate arriving after a command asked to centre
 * at its own locate neither follows the playhead nor drops the centre. */
TEST_F (TransportCommandsTest, ALateReportOfAnEarlierLocateKeepsTheCommandsCentre)
{
	int const rate = s->sample_rate ();
	bool had_range = false;
	SORREL::Location* range = range_from_20_to_600 (had_range);
	ASSERT_TRUE (range);
	SORREL::samplecnt_t const page = ed->current_page_samples ();

	transport ("GotoEnd");
	ASSERT_TRUE (run_until ([this, rate] { return s->transport ().transport_sample () == 600 * rate; }));
	ASSERT_TRUE (view_settles ());
	settle (25);

	ed->center_screen_at_locate (20 * rate);
	/* a follow move with the playhead still at the end, then the end's
	 * own report, late */
	ed->reset_x_origin (560 * rate);
	ed->playhead_tracker ().located ();
	s->transport ().request_locate (20 * rate);
	ASSERT_TRUE (engine_located_at (20 * rate)) << s->transport ().transport_sample ();
	/* the periodic update sees the new position before its report */
	ed->playhead_tracker ().super_rapid_screen_update ();
	ASSERT_TRUE (view_settles ());
	settle (25);
	EXPECT_EQ (std::max<SORREL::samplepos_t> (0, 20 * rate - page / 2), ed->leftmost_sample ());
	drop_range (had_range, range);
}

/* While rolling, a locate the engine has not carried out yet stops the
 * interpolation: the playhead stands at the engine's place, not ahead of it. */
TEST_F (TransportCommandsTest, APendingLocateStopsThePlayheadsInterpolation)
{
	int const rate = s->sample_rate ();
	locate_away (rate);
	s->transport ().request_transport_speed (1.0);
	ASSERT_TRUE (run_until ([this, rate] {
		return s->transport ().transport_rolling () && s->transport ().transport_sample () > rate;
	}));
	PlayheadTracker& tracker = ed->playhead_tracker ();
	SORREL::AudioEngine& engine = *SORREL::AudioEngine::instance ();
	for (int round = 0; round < 2; ++round) {
		tracker.super_rapid_screen_update ();
		/* no cycle moves the engine on while this is held */
		Kiln::TsanLock lm (engine.process_lock ());
		SORREL::samplepos_t const at = s->transport ().transport_sample ();
		s->transport ().request_locate (at + 10 * rate);
		/* wall-clock time to interpolate over */
		int64_t const t0 = g_get_monotonic_time ();
		while (g_get_monotonic_time () < t0 + 100000) {
			g_usleep (2000);
		}
		tracker.super_rapid_screen_update ();
		EXPECT_EQ (at, ed->playhead_cursor ()->current_sample ()) << "round " << round;
	}
}

/* A redraw that follows the old playhead before the wall clock's locate
 * is reported, as on a slow machine, still leaves the time of day centred. */
TEST_F (TransportCommandsTest, GoToWallClockCentresTheTimeOfDay)
{
	int const rate = s->sample_rate ();
	ASSERT_TRUE (ed->follow_playhead ());
	auto seconds_of_day = [] {
		time_t const now = time (0);
		struct tm local;
		localtime_r (&now, &local);
		return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
	};
	SORREL::samplecnt_t const page = ed->current_page_samples ();
	int const before = seconds_of_day ();
	if (before * (int64_t) rate < 100 * rate + 2 * page || before > 24 * 3600 - 5) {
		GTEST_SKIP () << "too near midnight for the view to move";
	}
	locate_away (0);
	ASSERT_TRUE (view_settles ());
	settle (25);
	/* the view off the playhead, so that following it moves the view */
	ed->reset_x_origin (100 * rate);
	ASSERT_TRUE (view_settles ());
	ASSERT_EQ (100 * rate, ed->leftmost_sample ());

	ActionManager::get_action ("Transport", "GotoWallClock")->activate ();
	/* the old playhead's follow redraw, before the locate's report */
	ed->playhead_tracker ().map_position_change (0);
	ASSERT_TRUE (
		run_until ([&] { return s->transport ().transport_sample () >= (SORREL::samplepos_t) before * rate; }));
	SORREL::samplepos_t const at = s->transport ().transport_sample ();
	EXPECT_EQ (0, at % rate) << "a whole second";
	EXPECT_LE (at, (SORREL::samplepos_t) (before + 5) * rate);
	ASSERT_TRUE (view_settles ());
	settle (25);
	ASSERT_TRUE (view_settles ());
	EXPECT_NEAR (at - page / 2, ed->leftmost_sample (), rate / 10) << "the time of day in the middle";
}

TEST_F (TransportCommandsTest, PlayLoopRangeShowsAHiddenLoopRange)
{
	int const rate = s->sample_rate ();
	SORREL::Location* loop = new SORREL::Location (*s, 2 * rate, 3 * rate, "Loop", SORREL::Location::IsAutoLoop);
	s->locations ()->add (loop);
	s->ranges ().set_auto_loop_location (loop);
	loop->set_hidden (true, this);
	run_pending ();
	ASSERT_TRUE (loop->is_hidden ());

	transport ("Loop");
	EXPECT_TRUE (run_until ([this] { return s->transport ().get_play_loop (); }));
	EXPECT_FALSE (loop->is_hidden ()) << "what plays is shown";
	transport ("Loop");
	EXPECT_TRUE (run_until ([this] { return !s->transport ().get_play_loop (); }));
	EXPECT_FALSE (loop->is_hidden ());

	s->ranges ().set_auto_loop_location (nullptr);
	s->locations ()->remove (loop);
	run_pending ();
}

TEST_F (TransportCommandsTest, TheBigClockTakesItsRecordingLookWhileATakeRecords)
{
	ActionManager::get_toggle_action ("Window", "toggle-big-clock")->set_active (true);
	AudioClock* big = ui->big_clock_ptr ();
	ASSERT_TRUE (run_until ([big] { return big->get_mapped (); }));
	Gtk::Widget& win = *big->get_toplevel ();
	PixelBox const box = box_in (*big, win);
	Glib::RefPtr<Gdk::Pixbuf> const plain = grab_pixels (win);
	EXPECT_FALSE (big->active_state ());

	std::list<boost::shared_ptr<SORREL::AudioTrack>> tl = s->routes ().new_audio_track (1, 2, nullptr, 1, "Look");
	ASSERT_EQ (1u, tl.size ());
	boost::shared_ptr<SORREL::AudioTrack> track = tl.front ();
	transport ("Record");
	ASSERT_TRUE (run_until ([this] { return s->record ().record_status () == SORREL::SessionRecord::Enabled; }));
	transport ("Roll");
	ASSERT_TRUE (run_until ([this] { return s->record ().actively_recording (); }));
	run_pending ();
	EXPECT_FALSE (big->active_state ()) << "recording, but no track takes anything";
	track->rec_enable_control ()->set_value (1.0);
	s->record ().disable_record (false, true);
	transport ("Record");
	ASSERT_TRUE (run_until ([this] { return s->record ().actively_recording (); }));
	EXPECT_TRUE (run_until ([big] { return big->active_state (); })) << "a take records";
	Glib::RefPtr<Gdk::Pixbuf> const recording = grab_pixels (win);
	EXPECT_GT (differing_pixels (plain, recording, box), (box.x1 - box.x0) * (box.y1 - box.y0) / 2)
		<< "its background changes";

	transport ("ToggleRollForgetCapture");
	ASSERT_TRUE (run_until ([this] { return !s->transport ().transport_rolling (); }));
	EXPECT_TRUE (run_until ([big] { return !big->active_state (); })) << "and goes back when it stops";
	track->rec_enable_control ()->set_value (0.0);
	s->record ().disable_record (false, true);
	s->routes ().remove_route (track);
	ActionManager::get_toggle_action ("Window", "toggle-big-clock")->set_active (false);
	only_the_main_window ();
}

} // namespace
