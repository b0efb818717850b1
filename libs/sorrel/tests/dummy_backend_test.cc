/* The dummy back end on its own: a process thread that halts by itself
 * can be started again, also from inside its halt notice. */
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "../src/engine/dummy_backend.h"

#include "session_fixture.h"

using namespace SORREL;

namespace {

/* fails the given number of blocks into each run, then goes on */
struct FailingClient : AudioBackend::Client {
	std::atomic<int> blocks { 0 };
	std::atomic<int> halts { 0 };
	int fail_at = 3;
	std::function<void ()> on_halt;

	int process_callback (pframes_t) override { return ++blocks % fail_at == 0 ? -1 : 0; }
	/* counted once the notice is done, so a waiter never races a restart */
	void halted_callback (const char*) override
	{
		if (on_halt) {
			on_halt ();
		}
		++halts;
	}
};

} // namespace

TEST (DummyBackend, StartsAgainAfterItHalted)
{
	struct Case {
		const char* what;
		bool restart_from_halt;
	} const cases[] = {
		{ "from another thread", false },
		{ "from its halt notice", true },
	};
	for (Case const& c : cases) {
		FailingClient client;
		DummyBackend b (client, "test");
		ASSERT_EQ (b.set_sample_rate (48000), 0);
		ASSERT_EQ (b.set_buffer_size (64), 0);
		std::atomic<int> restarts { 0 };
		if (c.restart_from_halt) {
			client.on_halt = [&] {
				if (restarts < 2) {
					++restarts;
					EXPECT_EQ (b.start (false), 0);
				}
			};
		}
		ASSERT_EQ (b.start (false), 0) << c.what;
		ASSERT_TRUE (SorrelTest::eventually ([&] { return client.halts.load () >= 1; })) << c.what;
		if (!c.restart_from_halt) {
			ASSERT_TRUE (SorrelTest::eventually ([&] { return !b.running (); })) << c.what;
			ASSERT_EQ (b.start (false), 0) << c.what;
		}
		ASSERT_TRUE (SorrelTest::eventually ([&] { return client.halts.load () >= 2; })) << c.what;
		b.stop ();
		EXPECT_FALSE (b.running ()) << c.what;
	}
}
