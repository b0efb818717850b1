/* The MIDI delay line: events come out the delay later, to the sample,
 * across blocks and in time order; what does not fit is dropped. */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "sorrel/midi_buffer.h"
#include "sorrel/midi_delay_line.h"

using namespace SORREL;

namespace {

/* (absolute sample, note) of every event out of the line */
typedef std::vector<std::pair<int64_t, int>> Heard;

struct Block {
	std::vector<std::pair<pframes_t, int>> in; // (offset, note)
	samplecnt_t delay;
};

Heard
run (MidiDelayLine& line, std::vector<Block> const& blocks, pframes_t n)
{
	Heard h;
	MidiBuffer in, out;
	int64_t start = 0;
	for (Block const& b : blocks) {
		in.clear ();
		for (auto const& e : b.in) {
			const uint8_t on[] = { 0x90, (uint8_t) e.second, 100 };
			in.push_back (e.first, 3, on);
		}
		line.process (&in, b.delay, n, out);
		out.for_each ([&] (pframes_t t, uint32_t, uint8_t const* d) { h.emplace_back (start + t, d[1]); });
		start += n;
	}
	return h;
}

} // namespace

TEST (MidiDelayLine, HoldsEventsBackToTheSample)
{
	struct Case {
		const char* why;
		std::vector<Block> blocks;
		Heard want;
	} const cases[] = {
		{ "no delay: as they came", { { { { 3, 1 }, { 60, 2 } }, 0 } }, { { 3, 1 }, { 60, 2 } } },
		{ "within the block", { { { { 3, 1 } }, 10 } }, { { 13, 1 } } },
		{ "into the next blocks", { { { { 60, 1 } }, 100 }, { {}, 100 }, { {}, 100 } }, { { 160, 1 } } },
		{ "a block's last sample to the next one's first", { { { { 63, 1 } }, 1 }, { {}, 1 } }, { { 64, 1 } } },
		{ "a shrunk delay: in time order",
		  { { { { 0, 1 } }, 100 }, { { { 0, 2 } }, 10 }, { {}, 10 } },
		  { { 74, 2 }, { 100, 1 } } },
		{ "equal times keep their order",
		  { { { { 5, 1 }, { 5, 2 } }, 70 }, { {}, 70 } },
		  { { 75, 1 }, { 75, 2 } } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.why);
		MidiDelayLine line;
		EXPECT_EQ (c.want, run (line, c.blocks, 64));
		EXPECT_TRUE (line.empty ());
	}
}

TEST (MidiDelayLine, DropsWhatDoesNotFitAndClears)
{
	/* room for two three-byte events */
	MidiDelayLine line (32);
	Heard h = run (line, { { { { 0, 1 }, { 1, 2 }, { 2, 3 } }, 100 }, { {}, 100 }, { {}, 100 } }, 64);
	EXPECT_EQ ((Heard { { 100, 1 }, { 101, 2 } }), h);
	run (line, { { { { 0, 4 } }, 100 } }, 64);
	EXPECT_FALSE (line.empty ());
	line.clear ();
	EXPECT_TRUE (run (line, { { {}, 100 }, { {}, 100 } }, 64).empty ());
}
