/* The route list's copy-on-write manager: a value replaced while a
 * process-thread reader still holds it is freed once that reader leaves,
 * however long its cycle lasted, and not before. */
#include <atomic>
#include <chrono>
#include <thread>

#include <boost/make_shared.hpp>
#include <boost/weak_ptr.hpp>
#include <gtest/gtest.h>

#include "sorrel/rcu.h"

using namespace SORREL;

TEST (SerializedRCU, AValueReplacedUnderASlowReaderIsFreedWhenTheReaderLeaves)
{
	SerializedRCUManager<int> rcu (boost::make_shared<int> (1));
	boost::weak_ptr<int> old = rcu.reader ();

	std::atomic<bool> inside { false }, seen_alive { false };
	std::thread cycle ([&] {
		rcu.rt_enter ();
		int* v = rcu.reader_raw ();
		inside = true;
		/* a cycle stretched by a loaded machine */
		std::this_thread::sleep_for (std::chrono::milliseconds (80));
		seen_alive = (*v == 1);
		rcu.rt_leave ();
	});
	while (!inside) {
		std::this_thread::yield ();
	}
	auto w = rcu.write_copy ();
	*w = 2;
	rcu.update (w);
	cycle.join ();

	EXPECT_TRUE (seen_alive) << "the reader's value lived as long as it read it";
	EXPECT_TRUE (old.expired ()) << "and went once it left, not at some later update";
	EXPECT_EQ (*rcu.reader (), 2);
}
