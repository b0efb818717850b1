/* The timecode read from an audio file: LTC made by libltc's encoder,
 * after a lead of silence and on a chosen channel, written with
 * libsndfile and read back as frame positions and times. */

#include <ltc.h>
#include <sndfile.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <glib.h>
#include <glib/gstdio.h>

#include "sorrel/ltc_file_reader.h"

using SORREL::LTCFileReader;

namespace {

struct Tc {
	int h, m, s, f;
};

/* seconds of LTC from a start time at a frame rate, after lead seconds
   of silence, on channel ltc_channel of a file of channels channels */
std::string
write_ltc (std::string const& dir, double fps, Tc start, double lead, int seconds, int channels = 1,
	   int ltc_channel = 0, int rate = 48000)
{
	LTCEncoder* enc = ltc_encoder_create (rate, fps, fps == 25 ? LTC_TV_625_50 : LTC_TV_FILM_24, 0);
	SMPTETimecode st;
	std::memset (&st, 0, sizeof (st));
	std::strcpy (st.timezone, "+0000");
	st.hours = start.h;
	st.mins = start.m;
	st.secs = start.s;
	st.frame = start.f;
	ltc_encoder_set_timecode (enc, &st);
	std::vector<float> signal ((size_t) (lead * rate), 0.f);
	for (int i = 0; i < (int) (seconds * fps); ++i) {
		ltc_encoder_encode_frame (enc);
		ltcsnd_sample_t* b;
		int const n = ltc_encoder_get_bufferptr (enc, &b, 1);
		for (int k = 0; k < n; ++k) {
			signal.push_back ((b[k] - 128.f) / 128.f);
		}
		ltc_encoder_inc_timecode (enc);
	}
	ltc_encoder_free (enc);

	std::vector<float> frames (signal.size () * channels, 0.f);
	for (size_t i = 0; i < signal.size (); ++i) {
		frames[i * channels + ltc_channel] = signal[i];
	}
	std::string const path = dir + "/ltc.wav";
	SF_INFO info {};
	info.samplerate = rate;
	info.channels = channels;
	info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
	SNDFILE* sf = sf_open (path.c_str (), SFM_WRITE, &info);
	EXPECT_TRUE (sf);
	sf_writef_float (sf, frames.data (), signal.size ());
	sf_close (sf);
	return path;
}

class LTCFileReaderTest : public ::testing::Test
{
protected:
	void SetUp () override
	{
		char tmpl[] = "/tmp/ltc-reader-XXXXXX";
		dir = g_mkdtemp (tmpl);
	}
	void TearDown () override
	{
		std::string const f = dir + "/ltc.wav";
		g_unlink (f.c_str ());
		g_rmdir (dir.c_str ());
	}
	std::string dir;
};

} // namespace

/* the time each frame carries, less where it starts in the file, is the
 * time at the file's start: what places the video */
TEST_F (LTCFileReaderTest, EachFrameGivesItsPositionAndTime)
{
	struct Case {
		double fps;
		Tc start;
		double lead;
		int channels, channel;
		double file_start; // the time at the file's first sample
	} const cases[] = {
		{ 25, { 1, 0, 0, 0 }, 0.0, 1, 0, 3600.0 },
		{ 25, { 0, 0, 10, 5 }, 0.5, 1, 0, 10.2 - 0.5 },
		{ 24, { 0, 2, 0, 12 }, 1.25, 2, 1, 120.5 - 1.25 }, // the timecode on the second channel
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (testing::Message () << c.fps << " fps, lead " << c.lead);
		LTCFileReader r (write_ltc (dir, c.fps, c.start, c.lead, 2, c.channels, c.channel), c.fps);
		ASSERT_TRUE (r.readable ());
		std::vector<LTCFileReader::LTCMap> const m = r.read_ltc (c.channel, 15);
		ASSERT_EQ (15u, m.size ());
		for (size_t i = 0; i < m.size (); ++i) {
			/* libltc puts a frame's start about at its first transition */
			EXPECT_NEAR (c.file_start, m[i].timecode_sec - m[i].framepos_sec, 2.0 / 48000 * 10) << i;
			if (i) {
				EXPECT_NEAR (1.0 / c.fps, m[i].timecode_sec - m[i - 1].timecode_sec, 1e-9);
			}
		}
		EXPECT_NEAR (c.lead, m.front ().framepos_sec, 1.0 / c.fps);
		if (c.channels > 1) {
			EXPECT_TRUE (r.read_ltc (0, 15).empty ()) << "the silent channel holds none";
		}
		EXPECT_LT (15u, r.read_ltc (c.channel, 0).size ()) << "no limit reads the whole file";
	}
}

TEST_F (LTCFileReaderTest, WhatHoldsNoTimecodeGivesNone)
{
	/* a channel that is not there */
	LTCFileReader r (write_ltc (dir, 25, { 0, 0, 1, 0 }, 0, 1), 25);
	EXPECT_TRUE (r.read_ltc (1, 15).empty ());

	/* a file that is no audio, and one that is not there */
	std::string const text = dir + "/ltc.wav";
	std::ofstream (text) << "not audio\n";
	LTCFileReader t (text, 25);
	EXPECT_FALSE (t.readable ());
	EXPECT_TRUE (t.read_ltc (0, 15).empty ());
	LTCFileReader missing (dir + "/none.wav", 25);
	EXPECT_TRUE (missing.read_ltc (0, 15).empty ());
}

TEST (LTCFileReaderTimes, DropFrameLabelsSkipTheDroppedNumbers)
{
	struct Case {
		Tc tc;
		double fps;
		bool drop;
		double seconds;
	} const cases[] = {
		{ { 1, 2, 3, 4 }, 25, false, 3723.16 },
		{ { 0, 0, 59, 29 }, 30000.0 / 1001, true, 1799 * 1.001 / 30 },
		{ { 0, 1, 0, 2 }, 30000.0 / 1001, true, 1800 * 1.001 / 30 },   // ;00 and ;01 are skipped
		{ { 0, 10, 0, 0 }, 30000.0 / 1001, true, 17982 * 1.001 / 30 }, // each tenth minute keeps them
	};
	for (Case const& c : cases) {
		EXPECT_NEAR (c.seconds, LTCFileReader::timecode_seconds (c.tc.h, c.tc.m, c.tc.s, c.tc.f, c.fps, c.drop),
			     1e-9)
			<< c.tc.h << ":" << c.tc.m << ":" << c.tc.s << ":" << c.tc.f;
	}
}
