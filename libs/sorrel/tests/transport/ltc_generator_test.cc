/* The LTC generator, read back by the engine's own LTC reader: each frame
 * carries the transport's time where it begins, across a jump too; a
 * stopped transport repeats its frame when sending continuously and is
 * silent otherwise, as at another speed than normal. */
#include <cmath>

#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include "sorrel/ltc_file_reader.h"
#include "sorrel/ltc_generator.h"

#include "ltc_read_back.h"
#include "session_fixture.h"

using namespace SORREL;

namespace {

const int rate = 48000;
const pframes_t block = 256;

std::vector<LTCFileReader::LTCMap>
read_back (SorrelTest::TempDir const& dir, std::vector<float> const& signal, double fps)
{
	return SorrelTest::ltc_read_back (dir.file ("ltc.wav"), signal, rate, fps);
}

/* blocks from a transport at pos rolling at normal speed */
void
roll (LTCGenerator& g, std::vector<float>& into, samplepos_t& pos, samplecnt_t len, double fps, float gain = 1.f)
{
	for (samplecnt_t done = 0; done < len; done += block) {
		const size_t at = into.size ();
		into.resize (at + block);
		g.run (into.data () + at, pos, block, 1.0, false, gain, fps, false);
		pos += block;
	}
}

double
peak (std::vector<float> const& v, size_t from, size_t to)
{
	float p = 0.f;
	for (size_t i = from; i < to && i < v.size (); ++i) {
		p = std::max (p, std::fabs (v[i]));
	}
	return p;
}

} // namespace

TEST (LTCGeneratorTest, EachFrameCarriesTheTransportsTimeAcrossAJump)
{
	SorrelTest::TempDir dir;
	for (double fps : { 25.0, 30.0, 24.0 }) {
		SCOPED_TRACE (fps);
		LTCGenerator g (rate);
		std::vector<float> out;
		const samplepos_t from = rate * 3600 + 1234; // mid-frame
		samplepos_t pos = from;
		roll (g, out, pos, rate, fps);
		const size_t jump_at = out.size ();
		const samplepos_t to = rate * 125 + 77;
		pos = to;
		roll (g, out, pos, rate, fps);
		auto const m = read_back (dir, out, fps);
		ASSERT_GT (m.size (), (size_t) (1.6 * fps));
		int before = 0, after = 0;
		for (auto const& f : m) {
			const double at = f.framepos_sec * rate;
			/* a frame decoded across the jump belongs to neither side */
			if (at + rate / fps < jump_at) {
				EXPECT_NEAR (f.timecode_sec, (from + at) / rate, 0.001) << at;
				++before;
			} else if (at > jump_at) {
				EXPECT_NEAR (f.timecode_sec, (to + at - jump_at) / rate, 0.001) << at;
				++after;
			}
		}
		EXPECT_GE (before, (int) fps - 2);
		EXPECT_GE (after, (int) fps - 2);
	}
}

TEST (LTCGeneratorTest, StoppedItRepeatsItsFrameOnlyWhenContinuous)
{
	SorrelTest::TempDir dir;
	LTCGenerator g (rate);
	const samplepos_t at = rate * 10 + 500;
	for (bool continuous : { true, false }) {
		SCOPED_TRACE (continuous);
		std::vector<float> out (block * 94); // half a second
		for (size_t i = 0; i < out.size (); i += block) {
			g.run (out.data () + i, at, block, 0.0, continuous, 0.5f, 25.0, false);
		}
		if (!continuous) {
			EXPECT_EQ (peak (out, 0, out.size ()), 0.0);
			continue;
		}
		EXPECT_NEAR (peak (out, 0, out.size ()), 0.5, 0.02) << "at the gain";
		auto const m = read_back (dir, out, 25.0);
		ASSERT_GT (m.size (), 8u);
		for (auto const& f : m) {
			EXPECT_NEAR (f.timecode_sec, 10.0, 1e-6) << "the frame at 10 s, again";
		}
	}
	std::vector<float> out (block * 8, 1.f);
	for (double speed : { 1.5, -1.0 }) {
		for (size_t i = 0; i < out.size (); i += block) {
			g.run (out.data () + i, at, block, speed, true, 1.f, 25.0, false);
		}
		EXPECT_EQ (peak (out, 0, out.size ()), 0.0) << speed;
	}
}
