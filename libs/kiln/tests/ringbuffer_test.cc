/* Ring buffer capacity, partial transfers and wrap-around. */

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include <kiln/ringbuffer.h>
#include <kiln/ringbufferNPT.h>

using Kiln::RingBuffer;
using Kiln::RingBufferNPT;

TEST (RingBuffer, SizeIsAPowerOfTwo)
{
	struct {
		uint32_t asked, got;
	} const cases[] = {
		{ 1024, 1024 },
		{ 1000, 1024 }, /* rounded up */
		{ 1, 1 },
		{ 3, 4 },
	};
	for (auto const& c : cases) {
		// bufsize () counts slots, not usable room: a ring asked for 3 gets 4 slots, which hold 3
		// items.
		RingBuffer<char*> r (c.asked);
		EXPECT_EQ (r.bufsize (), c.got) << c.asked;
	}
}

TEST (RingBuffer, HoldsOneLessThanItsSize)
{
	RingBuffer<char*> r (1024);
	std::vector<char*> src (1100, (char*) 0);
	// One slot stays unused, so 1024 slots take 1023 of the 1100 items offered. The call reports
	// the shortfall through its result and is not an error.
	EXPECT_EQ (r.write (src.data (), 1100), 1023u);
	EXPECT_EQ (r.write (src.data (), 1), 0u);
	EXPECT_EQ (r.write_space (), 0u);
	EXPECT_EQ (r.read_space (), 1023u);
}

TEST (RingBuffer, ShortTransfersReportWhatMoved)
{
	RingBuffer<int> r (8); /* room for 7 */
	int src[10] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
	int dst[10] = {};
	EXPECT_EQ (r.write (src, 3), 3u);
	EXPECT_EQ (r.write (src + 3, 10), 4u); /* only 4 free */
	EXPECT_EQ (r.read (dst, 10), 7u);
	for (int i = 0; i < 7; ++i) {
		EXPECT_EQ (dst[i], i);
	}
	EXPECT_EQ (r.read (dst, 10), 0u); /* empty: nothing moves */
	EXPECT_EQ (r.get_read_idx (), 7u);
}

TEST (RingBuffer, WriteAndReadAcrossTheEnd)
{
	RingBuffer<char*> r (1024);
	// Moving 1022 items in and out leaves the ring empty with both indices at 1022, two slots
	// before the end, so the next five items have to split.
	std::vector<char*> fill (1022, (char*) 0);
	ASSERT_EQ (r.write (fill.data (), 1022), 1022u);
	ASSERT_EQ (r.read (fill.data (), 1022), 1022u);

	// Only the addresses are used, as five distinct pointer values; the bytes of text are never
	// read and can stay unset.
	char text[5];
	char* src[5] = { &text[0], &text[1], &text[2], &text[3], &text[4] };
	EXPECT_EQ (r.write (src, 5), 5u);
	EXPECT_EQ (r.get_write_idx (), 3u); /* last 2 slots, then the first 3 */
	EXPECT_EQ (r.buffer ()[1023], src[1]);
	EXPECT_EQ (r.buffer ()[0], src[2]);

	char* dst[5] = {};
	EXPECT_EQ (r.read (dst, 5), 5u);
	for (int i = 0; i < 5; ++i) {
		EXPECT_EQ (dst[i], src[i]);
	}
	EXPECT_EQ (r.get_read_idx (), 3u);
}

TEST (RingBufferNPT, ReadAcrossTheEnd)
{
	RingBufferNPT<unsigned char> r (10);
	unsigned char src[10] = { 10, 11, 12, 13, 14, 15, 16, 17, 18, 19 };
	unsigned char dst[10] = {};
	// Both positions move to 8. Five more items take the write position to (8 + 5) % 10 = 3, below
	// the read position, so read_space () has to allow for the wrap: 3 - 8 + 10 = 5.
	ASSERT_EQ (r.write (src, 8), 8u);
	ASSERT_EQ (r.read (dst, 8), 8u);
	ASSERT_EQ (r.write (src, 5), 5u); /* slots 8, 9, 0, 1, 2 */
	EXPECT_EQ (r.get_write_ptr (), 3u);
	EXPECT_EQ (r.get_read_ptr (), 8u);
	EXPECT_EQ (r.read_space (), 5u);

	EXPECT_EQ (r.read (dst, 5), 5u);
	for (int i = 0; i < 5; ++i) {
		EXPECT_EQ (dst[i], src[i]);
	}
	EXPECT_EQ (r.get_read_ptr (), 3u);
	EXPECT_EQ (r.write_space (), 9u);
}

TEST (RingBufferNPT, VectorsCoverTheTwoPieces)
{
	RingBufferNPT<int> r (7);
	int src[6] = { 1, 2, 3, 4, 5, 6 };
	int dst[6];
	r.write (src, 5);
	r.read (dst, 5);
	r.write (src, 4); /* slots 5, 6, 0, 1 */

	RingBufferNPT<int>::rw_vector v;
	r.get_read_vector (&v);
	// Slots 5 and 6 form the first piece, 0 and 1 the second, so buf[1][1] is slot 1, which holds
	// the fourth item.
	EXPECT_EQ (v.len[0], 2u);
	EXPECT_EQ (v.len[1], 2u);
	EXPECT_EQ (v.buf[0][0], 1);
	EXPECT_EQ (v.buf[1][1], 4);

	r.get_write_vector (&v);
	// 7 slots, less 4 queued and 1 kept free, leave 2. Only the sum is checked, so the split
	// between the pieces is left open.
	EXPECT_EQ (v.len[0] + v.len[1], 2u);
	// Consumes the items without copying them; get_read_vector () had left them in the ring.
	r.increment_read_ptr (4);
	EXPECT_EQ (r.read_space (), 0u);
}
