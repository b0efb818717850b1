/* A track's disk writer on its own: what a full ring refuses is an
 * overrun, told once, and the take keeps everything captured before it. */
#include <atomic>

#include <sndfile.h>

#include <gtest/gtest.h>

#include "sorrel/disk_reader.h"
#include "sorrel/disk_writer.h"

#include "../session_fixture.h"

using namespace SORREL;
using SorrelTest::SessionTest;

TEST_F (SessionTest, DiskWriterOverrunKeepsWhatWasCaptured)
{
	auto s = make_session ("overrun");
	DiskWriter w (*s, "Take", 2, 8192);
	std::vector<Sample> left (256), right (256);
	Sample const* chans[2] = { left.data (), right.data () };
	/* the engine's notifier thread may tell it as well as this one */
	std::atomic<int> overrun { 0 };
	Kiln::ScopedConnectionList c;
	DiskWriter::Overrun.connect_same_thread (c, [&] () { ++overrun; });

	/* nobody drains the rings: they fill, and the take ends there */
	size_t blocks = 0;
	while (blocks < 100) {
		for (size_t i = 0; i < 256; ++i) {
			left[i] = (float) (blocks * 256 + i) / 65536.f;
			right[i] = -left[i];
		}
		w.capture (chans, 256, 48000 + blocks * 256, 100);
		++blocks;
		if (!w.capturing ()) {
			break;
		}
	}
	ASSERT_LT (blocks, 100u) << "the rings hold a limited time";
	DiskWriter::emit_pending ();
	EXPECT_TRUE (SorrelTest::eventually ([&] { return overrun.load () == 1; }));
	EXPECT_FALSE (DiskWriter::emit_pending ()) << "told once";
	EXPECT_EQ (overrun.load (), 1);
	EXPECT_FALSE (w.capturing ());

	w.flush ();
	ASSERT_TRUE (w.idle ());
	std::vector<DiskWriter::Take> t = w.take_finished ();
	ASSERT_EQ (t.size (), 1u);
	const samplecnt_t captured = (samplecnt_t) (blocks - 1) * 256;
	EXPECT_EQ (t[0].length, captured);
	EXPECT_EQ (t[0].position, 48000 - 100) << "placed earlier by the latency";
	ASSERT_EQ (t[0].paths.size (), 2u);
	for (size_t ch = 0; ch < 2; ++ch) {
		SF_INFO info = {};
		SNDFILE* sf = sf_open (t[0].paths[ch].c_str (), SFM_READ, &info);
		ASSERT_TRUE (sf) << t[0].paths[ch];
		EXPECT_EQ (info.frames, captured);
		EXPECT_EQ (info.samplerate, (int) rate);
		std::vector<float> d (info.frames);
		sf_readf_float (sf, d.data (), info.frames);
		sf_close (sf);
		for (samplecnt_t i = 0; i < captured; ++i) {
			const float want = (float) i / 65536.f * (ch ? -1.f : 1.f);
			ASSERT_EQ (d[i], want) << ch << " " << i;
		}
	}
	/* the next capture is a new take in new files */
	w.capture (chans, 256, 0, 0);
	w.end_capture ();
	w.flush ();
	t = w.take_finished ();
	ASSERT_EQ (t.size (), 1u);
	EXPECT_EQ (t[0].length, 256);
	EXPECT_NE (t[0].paths[0].find ("Take-2"), std::string::npos) << t[0].paths[0];
}

/* A take captured while the transport loops: a new pass begins where what
 * was played after going round reaches the inputs (the latency later),
 * at the loop's start; the passes follow one another in the take's files. */
TEST_F (SessionTest, DiskWriterStartsAPassEachTimeTheLoopGoesRound)
{
	auto s = make_session ("passes");
	struct Case {
		const char* why;
		samplepos_t from; // where the capture begins
		samplecnt_t latency;
		bool loops;
		samplecnt_t blocks;
		samplepos_t current; // where the pass being captured at the end starts
		std::vector<DiskWriter::Pass> want;
	};
	/* the loop [1000, 1600): 600 samples, blocks of 256 */
	const samplepos_t ls = 1000, le = 1600;
	const Case cases[] = {
		{ "no latency: a pass per round, the last as far as it came",
		  1000,
		  0,
		  true,
		  6,
		  1000,
		  { { 0, 1000, 600 }, { 600, 1000, 600 }, { 1200, 1000, 336 } } },
		{ "latency: the first pass starts earlier and ends later",
		  1000,
		  100,
		  true,
		  6,
		  1000,
		  { { 0, 900, 700 }, { 700, 1000, 600 }, { 1300, 1000, 236 } } },
		{ "begun inside the loop", 1500, 0, true, 2, 1000, { { 0, 1500, 100 }, { 100, 1000, 412 } } },
		{ "stopped before the round reached the inputs: no empty pass",
		  1000,
		  168,
		  true,
		  3,
		  1000,
		  { { 0, 832, 768 } } },
		{ "no loop: one pass", 1000, 0, false, 4, 1000, { { 0, 1000, 1024 } } },
	};
	for (Case const& c : cases) {
		DiskWriter w (*s, "Loop", 1, 65536);
		std::vector<Sample> buf (256);
		Sample const* chans[1] = { buf.data () };
		samplepos_t pos = c.from;
		samplecnt_t n = 0;
		for (samplecnt_t b = 0; b < c.blocks; ++b) {
			for (size_t i = 0; i < 256; ++i) {
				buf[i] = (float) n++;
			}
			w.capture (chans, 256, pos, c.latency, c.loops ? ls : 0, c.loops ? le : 0);
			pos = DiskReader::loop_advance (pos, 256, c.loops ? ls : 0, c.loops ? le : 0);
		}
		EXPECT_EQ (w.current_pass ().position, c.current) << c.why;
		for (size_t k = 0; k < c.want.size (); ++k) {
			EXPECT_EQ (w.captured ((uint32_t) k), c.want[k].length) << c.why << " " << k;
			EXPECT_EQ (w.capture_start ((uint32_t) k), c.want[k].position) << c.why << " " << k;
		}
		w.end_capture ();
		w.flush ();
		std::vector<DiskWriter::Take> t = w.take_finished ();
		ASSERT_EQ (t.size (), 1u) << c.why;
		EXPECT_EQ (t[0].length, c.blocks * 256) << "one set of files: " << c.why;
		ASSERT_EQ (t[0].passes.size (), c.want.size ()) << c.why;
		for (size_t k = 0; k < c.want.size (); ++k) {
			EXPECT_EQ (t[0].passes[k].start, c.want[k].start) << c.why << " " << k;
			EXPECT_EQ (t[0].passes[k].position, c.want[k].position) << c.why << " " << k;
			EXPECT_EQ (t[0].passes[k].length, c.want[k].length) << c.why << " " << k;
		}
	}
}
