/* MIDI ports the engine serves by itself (a control surface's), with no
 * session running: what another thread writes to a served output reaches a
 * served input wired to it once and in order, its reader is woken, and
 * what the input's queue cannot hold is dropped and counted, never waited
 * for. */
#include <atomic>
#include <thread>

#include "sorrel/async_midi_port.h"

#include "session_fixture.h"

using namespace SORREL;
using SorrelTest::eventually;

namespace {

std::atomic<int> wakes { 0 };

void
count_wake (void*)
{
	++wakes;
}

typedef SorrelTest::SessionTest ServedMidiPortTest;

} // namespace

TEST_F (ServedMidiPortTest, AServedInputTakesWhatAServedOutputSendsWithoutASession)
{
	boost::shared_ptr<AsyncMidiPort> out = make_port<AsyncMidiPort> ("served out");
	boost::shared_ptr<AsyncMidiInput> in = make_port<AsyncMidiInput> ("served in");
	in->set_wake (&count_wake, nullptr);
	ASSERT_TRUE (out->set_served (true));
	ASSERT_TRUE (in->set_served (true));
	ASSERT_EQ (0, out->connect (in->full_name ()));
	wakes = 0;
	for (uint8_t i = 0; i < 100; ++i) {
		uint8_t const m[] = { 0xb0, 7, i };
		ASSERT_EQ (3, out->write (m, 3, 0));
	}
	std::vector<int> got;
	ASSERT_TRUE (eventually ([&] {
		uint8_t buf[AsyncMidiInput::max_size];
		while (size_t n = in->read (buf)) {
			EXPECT_EQ (3u, n);
			got.push_back (buf[2]);
		}
		return got.size () >= 100;
	}));
	for (int i = 0; i < 100; ++i) {
		ASSERT_EQ (i, got[i]);
	}
	EXPECT_GE (wakes.load (), 1);
	EXPECT_EQ (0u, in->take_dropped ());
	/* nothing more comes than was sent */
	std::this_thread::sleep_for (std::chrono::milliseconds (20));
	uint8_t buf[AsyncMidiInput::max_size];
	EXPECT_EQ (0u, in->read (buf));
	in->set_served (false);
	out->set_served (false);
}

TEST_F (ServedMidiPortTest, AServedInputDropsAndCountsWhatItsQueueCannotHold)
{
	boost::shared_ptr<AsyncMidiPort> out = make_port<AsyncMidiPort> ("flood out");
	boost::shared_ptr<AsyncMidiInput> in = make_port<AsyncMidiInput> ("flood in", 4);
	boost::shared_ptr<AsyncMidiInput> probe = make_port<AsyncMidiInput> ("flood probe", 64);
	ASSERT_TRUE (out->set_served (true));
	ASSERT_TRUE (in->set_served (true));
	ASSERT_TRUE (probe->set_served (true));
	ASSERT_EQ (0, out->connect (in->full_name ()));
	ASSERT_EQ (0, out->connect (probe->full_name ()));
	for (uint8_t i = 0; i < 10; ++i) {
		uint8_t const m[] = { 0x90, 60, (uint8_t) (i + 1) };
		ASSERT_EQ (3, out->write (m, 3, 0));
	}
	/* the probe has all ten once the flooded input has seen them too */
	int seen = 0;
	ASSERT_TRUE (eventually ([&] {
		uint8_t b[AsyncMidiInput::max_size];
		while (probe->read (b)) {
			++seen;
		}
		return seen == 10;
	}));
	uint8_t buf[AsyncMidiInput::max_size];
	std::vector<int> kept;
	while (in->read (buf)) {
		kept.push_back (buf[2]);
	}
	/* room for at least the four asked for; the oldest are kept, in order */
	ASSERT_GE (kept.size (), 4u);
	ASSERT_LT (kept.size (), 10u);
	for (size_t i = 0; i < kept.size (); ++i) {
		EXPECT_EQ ((int) i + 1, kept[i]);
	}
	EXPECT_EQ (10u - kept.size (), in->take_dropped ());
	EXPECT_EQ (0u, in->take_dropped ());
	probe->set_served (false);
	in->set_served (false);
	out->set_served (false);
}
