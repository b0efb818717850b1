/* A pool lends each of its buffers once until it comes back, and takes
 * back only its own. */
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "kiln/pool.h"

TEST (Pool, LendsEveryBufferOnceAndTakesBackOnlyItsOwn)
{
	Pool pool ("test", 256, 1024);
	EXPECT_EQ (pool.name (), "test");
	// The set exposes a buffer lent twice and keeps the pointers for the releases below.
	std::set<char*> lent;
	for (int i = 0; i < 1024; ++i) {
		char* p = static_cast<char*> (pool.alloc ());
		ASSERT_TRUE (p) << i;
		EXPECT_TRUE (lent.insert (p).second) << "lent twice";
		p[0] = p[255] = 'x'; // the whole buffer is ours
	}
	EXPECT_EQ (pool.alloc (), nullptr) << "none left";

	char other[256];
	pool.release (other);
	// One byte into a lent buffer: inside the pool's memory but not the start of a buffer, so it
	// must be refused too.
	pool.release (*lent.begin () + 1);
	pool.release (nullptr);
	EXPECT_EQ (pool.alloc (), nullptr) << "a foreign pointer is not taken";

	pool.release (*lent.begin ());
	// Only one buffer is free, so it has to be the one returned.
	EXPECT_EQ (pool.alloc (), *lent.begin ());
}

TEST (Pool, OneThreadAllocatesWhileAnotherReleases)
{
	Pool pool ("pass", 64, 16);
	// Holds 31 pointers, more than the 16 buffers that can be out, so the pool is what limits the
	// producer.
	Kiln::RingBuffer<void*> passed (32);
	const int n = 20000;
	std::thread consumer ([&] () {
		for (int got = 0; got < n;) {
			void* p;
			if (passed.read (&p, 1) == 1) {
				// Checked before the release, after which the producer may overwrite the number.
				EXPECT_EQ (*static_cast<int*> (p), got);
				pool.release (p);
				++got;
			} else {
				std::this_thread::yield ();
			}
		}
	});
	for (int i = 0; i < n;) {
		void* p = pool.alloc ();
		if (!p) {
			std::this_thread::yield ();
			continue;
		}
		*static_cast<int*> (p) = i++;
		while (passed.write (&p, 1) != 1) {
			std::this_thread::yield ();
		}
	}
	consumer.join ();
	EXPECT_EQ (pool.available (), 16u);
}
