/* Ring buffers with a concurrent reader and writer, across many wraps. */

#include <cstdint>
#include <thread>

#include <gtest/gtest.h>

#include <kiln/ringbuffer.h>
#include <kiln/ringbufferNPT.h>

namespace {

/* The writer sends 0, 1, 2, ... in chunks of changing size; the reader
   must see exactly that sequence. Both sides spin when blocked. */
template <typename Ring>
void
stream_through (Ring& ring, uint32_t total)
{
	std::thread writer ([&] () {
		uint32_t next = 0;
		uint32_t chunk[13];
		while (next < total) {
			uint32_t want = 1 + next % 13;
			for (uint32_t i = 0; i < want; ++i) {
				chunk[i] = next + i;
			}
			uint32_t n = ring.write (chunk, std::min (want, total - next));
			next += n;
			if (n == 0) {
				std::this_thread::yield ();
			}
		}
	});

	uint32_t expect = 0;
	bool in_order = true;
	uint32_t chunk[17];
	while (expect < total) {
		uint32_t n = ring.read (chunk, 1 + expect % 17);
		for (uint32_t i = 0; i < n; ++i) {
			in_order = in_order && chunk[i] == expect + i;
		}
		expect += n;
		if (n == 0) {
			std::this_thread::yield ();
		}
	}
	writer.join ();
	EXPECT_TRUE (in_order);
	EXPECT_EQ (ring.read_space (), 0u);
}

} // namespace

TEST (RingBufferRace, PowerOfTwoRingKeepsOrderAcrossWraps)
{
	Kiln::RingBuffer<uint32_t> ring (64);
	stream_through (ring, 200000);
}

TEST (RingBufferRace, AnySizeRingKeepsOrderAcrossWraps)
{
	Kiln::RingBufferNPT<uint32_t> ring (37);
	stream_through (ring, 200000);
}
