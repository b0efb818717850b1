/* The roll rules every transport request of the GUI passes, on a running
 * program's session: the space bar's start, stop and abort, loop play as
 * a mode or not, rolling out of loop and range play, and the time
 * selection that "follow edits" plays from its start. */
#include "sorrel/location.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_transport.h"

#include "lanes/time_selection.h"
#include "transport/transport_requests.h"

#include "tests/frame_fixture.h"

namespace {

// The session belongs to the running program, so each test gets a loop from 2 s to 3 s and a
// stopped transport, and TearDown takes loop play and the loop away again. The tests call
// TransportRequests directly and read the outcome from the session. Rolling and position are
// waited for with run_until; the loop and range flags are read once after that wait.
class TransportRequestsTest : public MainWindowTest
{
protected:
	SORREL::Session* s = nullptr;
	SORREL::Location* loop = nullptr;
	int rate = 0;

	void SetUp () override
	{
		s = ui->session ();
		ASSERT_TRUE (s);
		rate = s->sample_rate ();
		loop = new SORREL::Location (*s, 2 * rate, 3 * rate, "Loop", SORREL::Location::IsAutoLoop);
		s->locations ()->add (loop);
		s->ranges ().set_auto_loop_location (loop);
		halt ();
	}

	void TearDown () override
	{
		// Config is shared by the whole program, so a mode left on here could change how later
		// tests roll.
		SORREL::Config->set_loop_is_mode (false);
		s->transport ().request_play_loop (false, false);
		s->transport ().request_cancel_play_range ();
		halt ();
		// The ranges let go of the loop before the locations remove it, so no removed location is
		// left as the auto loop. The pointer is not used after this.
		s->ranges ().set_auto_loop_location (nullptr);
		s->locations ()->remove (loop);
		run_pending ();
	}

	void halt ()
	{
		s->transport ().request_stop ();
		ASSERT_TRUE (run_until ([this] { return !s->transport ().transport_rolling (); }));
	}
};

TEST_F (TransportRequestsTest, RollsStopsAndBoundedModesByTheRules)
{
	enum Request { Roll, Toggle, ToggleOut, ToggleAbort };
	enum Start { Stopped, Rolling, Looping, Ranging };
	struct Case {
		bool loop_is_mode;
		Start start;
		Request request;
		bool rolling, looping, ranging;
		const char* why;
	};
	// Rolling, looping and ranging are the state expected after the request. The fourth and fifth
	// rows differ only in loop_is_mode: the same roll clears loop play in one and keeps it in the
	// other. In the last row the toggle stops the transport, yet loop play stays on.
	Case const cases[] = {
		{ false, Stopped, Toggle, true, false, false, "a stopped transport starts" },
		{ false, Rolling, Toggle, false, false, false, "a rolling one stops" },
		{ false, Stopped, ToggleAbort, false, false, false, "an abort starts nothing" },
		{ false, Looping, Roll, true, false, false, "a roll leaves loop play" },
		{ true, Looping, Roll, true, true, false, "unless looping is a mode" },
		{ false, Ranging, Roll, true, false, false, "a roll leaves range play" },
		{ false, Looping, ToggleOut, true, false, false, "out of loop play, rolling on" },
		{ false, Ranging, ToggleOut, true, false, false, "out of range play, rolling on" },
		{ false, Looping, Toggle, false, true, false, "the space bar stops a loop" },
	};
	for (Case const& c : cases) {
		halt ();
		SORREL::Config->set_loop_is_mode (c.loop_is_mode);
		switch (c.start) {
		case Stopped:
			break;
		case Rolling:
			s->transport ().request_transport_speed (1.0);
			break;
		case Looping:
			// With the second argument true the transport starts to roll as well; the next test
			// passes false and stays stopped.
			s->transport ().request_play_loop (true, true);
			break;
		case Ranging:
			// The range lasts 598 s, so it does not run out on its own while a case is being
			// checked.
			s->transport ().request_bounded_roll (2 * rate, 600 * rate);
			break;
		}
		// The starting state is proved before the request is made; otherwise a row could pass from
		// a state it does not name.
		ASSERT_TRUE (run_until ([&] { return s->transport ().transport_rolling () == (c.start != Stopped); }))
			<< c.why;
		ASSERT_EQ (c.start == Looping, s->transport ().get_play_loop ()) << c.why;
		ASSERT_EQ (c.start == Ranging, s->transport ().get_play_range ()) << c.why;

		switch (c.request) {
		case Roll:
			TransportRequests::roll (s);
			break;
		case Toggle:
			TransportRequests::toggle_roll (s, false, false, nullptr);
			break;
		case ToggleOut:
			TransportRequests::toggle_roll (s, false, true, nullptr);
			break;
		case ToggleAbort:
			TransportRequests::toggle_roll (s, true, false, nullptr);
			break;
		}
		EXPECT_TRUE (run_until ([&] { return s->transport ().transport_rolling () == c.rolling; })) << c.why;
		EXPECT_EQ (c.looping, s->transport ().get_play_loop ()) << c.why;
		EXPECT_EQ (c.ranging, s->transport ().get_play_range ()) << c.why;
		// A stop alone leaves loop play on, as the last row shows, so both modes are cleared by
		// hand before the next row.
		s->transport ().request_play_loop (false, false);
		s->transport ().request_cancel_play_range ();
	}
}

TEST_F (TransportRequestsTest, AStoppedLoopAsAModeStartsTheLoopAgain)
{
	SORREL::Config->set_loop_is_mode (true);
	// 20 s lies beyond the loop's end at 3 s. A roll from there would only move further away, so a
	// position inside the loop can come only from a jump to it.
	s->transport ().request_locate (20 * rate);
	ASSERT_TRUE (run_until ([this] { return s->transport ().transport_sample () == 20 * rate; }));
	s->transport ().request_play_loop (true, false);
	ASSERT_FALSE (s->transport ().transport_rolling ());

	TransportRequests::toggle_roll (s, false, false, nullptr);
	EXPECT_TRUE (run_until ([this] { return s->transport ().transport_rolling (); }));
	EXPECT_TRUE (s->transport ().get_play_loop ());
	EXPECT_TRUE (run_until ([this] {
		return s->transport ().transport_sample () >= loop->start () &&
		       s->transport ().transport_sample () < loop->end ();
	})) << "from the loop's start, not from where the transport stood";
}

TEST_F (TransportRequestsTest, FollowEditsPlaysTheTimeSelectionOnlyFromItsStart)
{
	s->transport ().request_locate (10 * rate);
	ASSERT_TRUE (run_until ([this] { return s->transport ().transport_sample () == 10 * rate; }));

	TimeSelection elsewhere;
	elsewhere.push_back (SORREL::AudioRange (40 * rate, 600 * rate, 1));
	TransportRequests::toggle_roll (s, false, false, &elsewhere);
	EXPECT_TRUE (run_until ([this] { return s->transport ().transport_rolling (); }));
	EXPECT_FALSE (s->transport ().get_play_range ()) << "the selection starts elsewhere: a plain roll";
	halt ();

	// The plain roll has moved the transport on, so it is put back to 10 s, the start of the next
	// selection.
	s->transport ().request_locate (10 * rate);
	ASSERT_TRUE (run_until ([this] { return s->transport ().transport_sample () == 10 * rate; }));
	TimeSelection here;
	here.push_back (SORREL::AudioRange (10 * rate, 600 * rate, 1));
	TransportRequests::toggle_roll (s, false, false, &here);
	EXPECT_TRUE (run_until ([this] { return s->transport ().transport_rolling (); }));
	EXPECT_TRUE (s->transport ().get_play_range ()) << "the selection starts at the transport: it is played";
}

} // namespace
