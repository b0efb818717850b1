/*
 * The tests fix what the session tools rely on from SessionUtils: which messages reach standard
 * output, how the process ends on failure, and which thread's slots run. Cases that end the
 * process use death tests, which run them in a child.
 */
#include <atomic>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "kiln/error.h"
#include "kiln/event_loop.h"

#include "common.h"

/* The common module's start-up: the terminal receiver and the event loop
 * it registers for the main thread. */
class SessionUtilsStartup : public ::testing::Test
{
protected:
	// Runs once for the suite, so its tests share one start-up.
	static void SetUpTestSuite () { SessionUtils::init (true); }
};

TEST_F (SessionUtilsStartup, PrintsErrorsAndWarningsButNotInfo)
{
	struct Case {
		Transmitter& stream;
		char const* text;
		std::string expect;
	};
	Case cases[] = {
		{ Kiln::error, "disk full", ": [ERROR]: disk full\n" },
		{ Kiln::warning, "late", ": [WARNING]: late\n" },
		{ Kiln::info, "hello", "" },
	};
	for (auto& c : cases) {
		testing::internal::CaptureStdout ();
		c.stream << c.text << endmsg;
		EXPECT_EQ (testing::internal::GetCapturedStdout (), c.expect) << c.text;
	}
}

TEST_F (SessionUtilsStartup, AFatalMessageEndsTheProcessWithNine)
{
	// The empty pattern accepts any error output; only the status is checked.
	EXPECT_EXIT ({ Kiln::fatal << "giving up" << endmsg; }, testing::ExitedWithCode (9), "");
}

TEST_F (SessionUtilsStartup, RunsSlotsOfTheMainThreadOnlyAndAtOnce)
{
	Kiln::EventLoop* loop = Kiln::EventLoop::get_event_loop_for_thread ();
	// Stops the test here on null, before loop is dereferenced.
	ASSERT_TRUE (loop);
	EXPECT_EQ (loop->event_loop_name (), "util");

	int ran = 0;
	loop->call_slot (MISSING_INVALIDATOR, [&ran] { ++ran; });
	EXPECT_EQ (ran, 1) << "a slot posted from the main thread runs at once";

	std::atomic<int> other { 0 };
	std::thread t ([loop, &other] { loop->call_slot (MISSING_INVALIDATOR, [&other] { ++other; }); });
	t.join ();
	// Gives a queued slot a chance to run, so the zero below means dropped rather than pending.
	loop->call_slot (MISSING_INVALIDATOR, [&ran] { ++ran; });
	EXPECT_EQ (other.load (), 0) << "a slot from another thread is dropped, not queued";
	EXPECT_EQ (ran, 2);
}

TEST (SessionUtilsFailure, AnExceptionNoOneCatchesIsOneLineAndStatusOne)
{
	/* what the runtime does with an exception that leaves main */
	auto escape = [] () {
		try {
			throw std::runtime_error ("the disk went away");
		} catch (...) {
			// Called inside the handler, so the exception is still current for the terminate
			// handler to report.
			std::terminate ();
		}
	};
	EXPECT_EXIT (escape (), testing::ExitedWithCode (1), "^Error: the disk went away\n$");
}
