/*
 * Feeds rows of render blocks to a span cursor and compares what it takes with the row. Each row
 * gets a new cursor, is reset to its start and length, and then hands over its blocks in order,
 * since what one take gives depends on those before it. The fault flag and the frames left are
 * checked once the row is done.
 */
#include <vector>

#include <gtest/gtest.h>

#include "../../src/export/export_span_cursor.h"

using namespace SORREL;

/* Blocks as a render hands them over, and what the export takes of each:
 * never more than the span, each frame once. */
TEST (ExportSpanCursor, TakesEachFrameOfTheSpanOnce)
{
	struct Block {
		samplepos_t position;
		pframes_t frames;
		// Of the block at 900 with 150 frames, a span from 1000 skips 100 and takes 50.
		pframes_t offset, taken;
	};
	struct Case {
		const char* why;
		samplepos_t start;
		samplecnt_t length;
		std::vector<Block> blocks;
		bool fault;
	};
	const Case cases[] = {
		{ "in order, the last block cut at the end",
		  100,
		  250,
		  { { 100, 100, 0, 100 }, { 200, 100, 0, 100 }, { 300, 100, 0, 50 } },
		  false },
		{ "blocks after the end add nothing",
		  0,
		  100,
		  { { 0, 100, 0, 100 }, { 100, 100, 0, 0 }, { 200, 100, 0, 0 } },
		  false },
		{ "a block again (the render held in place) is a fault",
		  0,
		  1000,
		  { { 0, 100, 0, 100 }, { 100, 100, 0, 100 }, { 100, 100, 0, 0 }, { 200, 100, 0, 0 } },
		  true },
		{ "a block back over frames taken is a fault",
		  0,
		  1000,
		  { { 0, 100, 0, 100 }, { 50, 100, 0, 0 } },
		  true },
		{ "a gap is a fault", 0, 1000, { { 0, 100, 0, 100 }, { 300, 100, 0, 0 } }, true },
		{ "blocks before the start wait, one across it starts",
		  1000,
		  100,
		  { { 800, 100, 0, 0 }, { 900, 150, 100, 50 }, { 1050, 100, 0, 50 } },
		  false },
		{ "an empty span takes nothing", 0, 0, { { 0, 100, 0, 0 } }, false },
	};
	for (auto const& c : cases) {
		ExportSpanCursor cur;
		cur.reset (c.start, c.length);
		samplecnt_t taken = 0;
		for (size_t i = 0; i < c.blocks.size (); ++i) {
			Block const& b = c.blocks[i];
			const ExportSpanCursor::Take t = cur.take (b.position, b.frames);
			EXPECT_EQ (t.frames, b.taken) << c.why << ", block " << i;
			if (t.frames) {
				EXPECT_EQ (t.offset, b.offset) << c.why << ", block " << i;
			}
			taken += t.frames;
		}
		EXPECT_EQ (cur.faulted (), c.fault) << c.why;
		// A fault sticks: after the repeated block at 100 the one at 200 gives nothing, and 1000 -
		// 200 = 800 frames stay left.
		EXPECT_EQ (cur.left (), c.length - taken) << c.why;
		EXPECT_LE (taken, c.length) << c.why;
	}
}
