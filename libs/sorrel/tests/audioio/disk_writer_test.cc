/* A track's disk writer on its own: what a full ring refuses is an
 * overrun, told once, and the take keeps everything captured before it. */
#include <atomic>

#include <sndfile.h>

#include <gtest/gtest.h>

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
