/* The transport clocks of a running program follow the transport that
 * the main window's keys roll, stop and locate: the primary clock in the
 * transport bar and the big clock once its window is open. */
#include <gdk/gdkkeysyms.h>

#include "guikit/action_manager.h"

#include "sorrel/session_ranges.h"
#include "sorrel/session_transport.h"
#include "tests/frame_fixture.h"

namespace {

// Adds nothing of its own; it gives these tests their own suite name on top of the running main
// window.
class TransportClocksTest : public MainWindowTest
{
};

TEST_F (TransportClocksTest, SpaceRollsAndStopsAndTheClockFollows)
{
	SORREL::Session* s = ui->session ();
	ASSERT_TRUE (s);
	MainClock* clock = ui->primary_clock_ptr ();
	ASSERT_TRUE (clock->get_mapped ()) << "the primary clock is in the transport bar";

	press (GDK_space);
	ASSERT_TRUE (run_until ([s] { return s->transport ().transport_rolling (); })) << "space rolls";
	SORREL::samplepos_t const first = clock->current_time ();
	// 4800 samples are a tenth of a second at 48000 per second, so a single update right after the
	// start is not enough.
	ASSERT_TRUE (run_until ([clock, first] { return clock->current_time () > first + 4800; }))
		<< "the clock advances while rolling";

	press (GDK_space);
	ASSERT_TRUE (run_until ([s] { return !s->transport ().transport_rolling (); })) << "space stops";
	// The clock is compared with the audible position, which may differ from the transport's own,
	// and may need a moment to catch up.
	ASSERT_TRUE (run_until ([s, clock] { return clock->current_time () == s->transport ().audible_sample (); }));
	SORREL::samplepos_t const stopped = clock->current_time ();
	// Runs the main loop for about 0.3 seconds, 30 rounds of 10 ms, so that a clock still being
	// updated would move.
	for (int i = 0; i < 30; ++i) {
		run_pending ();
		g_usleep (10000);
	}
	EXPECT_EQ (stopped, clock->current_time ()) << "the clock stops with the transport";
	// A position above 0 shows that the transport has really moved, so that Home has somewhere to
	// return from.
	EXPECT_GT (stopped, 0);

	press (GDK_Home);
	ASSERT_TRUE (run_until ([s] {
		return s->transport ().transport_sample () == s->ranges ().current_start_sample ();
	})) << "Home locates to the start";
	ASSERT_TRUE (run_until ([s, clock] { return clock->current_time () == s->ranges ().current_start_sample (); }));
}

TEST_F (TransportClocksTest, TheBigClockFollowsTheTransportOnceItsWindowIsOpen)
{
	SORREL::Session* s = ui->session ();
	AudioClock* big = ui->big_clock_ptr ();
	// Two actions are switched on, one for the big clock and one for the big transport; both are
	// switched off again at the end.
	ActionManager::get_toggle_action ("Window", "toggle-big-clock")->set_active (true);
	ActionManager::get_toggle_action ("Window", "toggle-big-transport")->set_active (true);
	run_pending ();
	ASSERT_TRUE (big->get_mapped ()) << "the big clock window is on screen";

	press (GDK_space);
	ASSERT_TRUE (run_until ([s] { return s->transport ().transport_rolling (); }));
	// The starting point is read after the transport rolls, so the advance measured is the clock's
	// own.
	SORREL::samplepos_t const first = big->current_time ();
	EXPECT_TRUE (run_until ([big, first] { return big->current_time () > first + 4800; }))
		<< "the big clock advances while rolling";
	press (GDK_space);
	ASSERT_TRUE (run_until ([s] { return !s->transport ().transport_rolling (); }));
	EXPECT_TRUE (run_until ([s, big] { return big->current_time () == s->transport ().audible_sample (); }));

	ActionManager::get_toggle_action ("Window", "toggle-big-clock")->set_active (false);
	ActionManager::get_toggle_action ("Window", "toggle-big-transport")->set_active (false);
	run_pending ();
}

} // namespace
