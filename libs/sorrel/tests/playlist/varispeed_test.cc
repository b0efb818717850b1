/* Playing at speeds other than 1 and backwards: the disk reader's
 * resampled reads against the ideal signal, and the session's transport
 * on the dummy back end moving by speed × time and playing those samples. */
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/disk_reader.h"
#include "sorrel/playlist.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session_media.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/varispeed.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

const int64_t file_frames = 400000;
const double tone_hz = 1000.0;

/* a straight line: any interpolation that is in the right place plays
 * it exactly, one sample off is 1e-5 away */
double
ramp (double x)
{
	return x * 1e-5;
}

double
tone (double x)
{
	return 0.5 * sin (2.0 * M_PI * tone_hz * x / 48000.0);
}

void
write_mono (std::string const& path, double (*f) (double))
{
	SF_INFO info {};
	info.samplerate = 48000;
	info.channels = 1;
	info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
	SNDFILE* sf = sf_open (path.c_str (), SFM_WRITE, &info);
	ASSERT_NE (sf, nullptr);
	std::vector<float> v ((size_t) file_frames);
	for (int64_t i = 0; i < file_frames; ++i) {
		v[(size_t) i] = (float) f ((double) i);
	}
	sf_writef_float (sf, v.data (), file_frames);
	sf_close (sf);
}

class VarispeedPlay : public SessionTest
{
protected:
	boost::shared_ptr<Playlist> playlist_of (Session& s, std::string const& file)
	{
		Region::SourceList sl { boost::shared_ptr<AudioFileSource> (new AudioFileSource (s, file)) };
		s.media ().add_source (sl.front ());
		boost::shared_ptr<Playlist> pl (new Playlist (s, "speed"));
		pl->add_region (AudioRegion::create (s, sl, "r", 0, file_frames), 0);
		return pl;
	}
};

} // namespace

/* The test is the process thread and the butler: each leg plays some
 * blocks at one speed, the way the session steps its transport (normal
 * speed drops the fraction of a sample and plays the samples themselves). */
TEST_F (VarispeedPlay, DiskReaderPlaysTheSignalAtEverySpeedAndDirection)
{
	std::unique_ptr<Session> s = make_session ("reader");
	write_mono (tmp.file ("ramp.wav"), ramp);
	write_mono (tmp.file ("tone.wav"), tone);
	const pframes_t block = 256;
	struct Leg {
		double speed;
		int blocks;
	};
	struct Row {
		const char* why;
		double (*signal) (double);
		samplepos_t from;
		double frac;
		std::vector<Leg> legs;
		double tolerance;
	};
	const Row rows[] = {
		{ "half speed", ramp, 50000, 0.0, { { 0.5, 40 } }, 1e-6 },
		{ "one and a half, from a quarter past a sample", ramp, 50000, 0.25, { { 1.5, 40 } }, 1e-6 },
		{ "backwards: the samples themselves, last first", ramp, 50000, 0.0, { { -1.0, 40 } }, 0.0 },
		{ "four times as fast backwards", ramp, 150000, 0.0, { { -4.0, 40 } }, 1e-6 },
		{ "slowly backwards from between two samples", ramp, 50000, 0.75, { { -0.5, 40 } }, 1e-6 },
		{ "speeds changed while playing need no new read",
		  ramp,
		  50000,
		  0.0,
		  { { 1.0, 8 }, { 1.5, 8 }, { 0.5, 8 }, { 1.0, 8 }, { 0.5, 3 }, { 8.0, 8 } },
		  1e-6 },
		/* a straight line between samples would be 2e-3 off here */
		{ "a tone at 0.7: a cubic through the samples", tone, 50000, 0.0, { { 0.7, 40 } }, 1e-4 },
	};
	for (Row const& row : rows) {
		DiskReader r (*s, 1, 65536);
		r.set_playlist (playlist_of (*s, tmp.file (row.signal == ramp ? "ramp.wav" : "tone.wav")));
		samplepos_t pos = row.from;
		double frac = row.frac;
		const int dir0 = row.legs.front ().speed < 0 ? -1 : 1;
		EXPECT_FALSE (r.rt_seek (pos, 0, 0, frac, dir0)) << row.why;
		r.refill (16384);
		ASSERT_TRUE (r.rt_seek (pos, 0, 0, frac, dir0)) << row.why;

		std::vector<Sample> out (block);
		Sample* dst[1] = { out.data () };
		double x = (double) pos + frac; // where the ideal signal is
		for (Leg const& leg : row.legs) {
			if (leg.speed == 1.0) {
				frac = 0.0;
				x = (double) pos;
			}
			for (int b = 0; b < leg.blocks; ++b) {
				r.refill (16384);
				const bool normal = leg.speed == 1.0 && frac == 0.0;
				ASSERT_TRUE (normal ? r.rt_read (dst, 1, pos, block)
						    : r.rt_read_at_speed (dst, 1, pos, frac, leg.speed, block))
					<< row.why << ", speed " << leg.speed << ", block " << b;
				for (pframes_t j = 0; j < block; ++j) {
					/* the file holds floats */
					const float want = (float) row.signal (x + leg.speed * j);
					ASSERT_NEAR (out[j], want, row.tolerance)
						<< row.why << ", speed " << leg.speed << ", block " << b << ", sample "
						<< j;
				}
				Varispeed::advance (pos, frac, leg.speed, block, 0, 0, pos, frac);
				x += leg.speed * block;
				ASSERT_NEAR ((double) pos + frac, x, 1e-6) << row.why;
			}
		}
	}
}

/* The engine's own process thread is stopped so the test runs the
 * cycles; the session's butler reads ahead as in real time. */
TEST_F (VarispeedPlay, TheTransportMovesBySpeedTimesTimeAndPlaysTheResampledTrack)
{
	std::unique_ptr<Session> s = make_session ("transport");
	write_mono (tmp.file ("ramp.wav"), ramp);
	std::list<boost::shared_ptr<AudioTrack>> tl = s->routes ().new_audio_track (1, 2, nullptr, 1, "Ramp");
	ASSERT_EQ (tl.size (), 1u);
	boost::shared_ptr<AudioTrack> t = tl.front ();
	t->use_playlist (playlist_of (*s, tmp.file ("ramp.wav")));
	const int cycles = 60;
	boost::shared_ptr<Tap> tap (new Tap (*s, (size_t) cycles * block));
	ASSERT_EQ (t->add_processor (tap, 0), 0);
	ASSERT_EQ (engine->stop (), 0);

	struct Row {
		const char* why;
		double asked;
		double played;
		bool quieten;
		double gain;
	};
	const double minus12 = pow (10.0, -12.0 / 20.0);
	const Row rows[] = {
		{ "half speed", 0.5, 0.5, true, 1.0 },
		{ "one and a half", 1.5, 1.5, true, 1.0 },
		{ "backwards", -1.0, -1.0, true, 1.0 },
		{ "fast backwards: 12 dB down", -4.0, -4.0, true, minus12 },
		{ "fast backwards, not quietened", -4.0, -4.0, false, 1.0 },
		{ "beyond \"max-transport-speed\": held to it", 20.0, 8.0, true, minus12 },
	};
	const samplepos_t from = 150000;
	for (Row const& row : rows) {
		Config->set_quieten_at_speed (row.quieten);
		s->transport ().request_stop ();
		s->transport ().request_locate (from);
		engine->process_callback (block);
		ASSERT_FALSE (s->transport ().transport_rolling ()) << row.why;
		s->transport ().request_transport_speed (row.asked);
		/* held at the place until the butler has it */
		ASSERT_TRUE (eventually ([&] {
			engine->process_callback (block);
			return s->transport ().transport_sample () != from;
		})) << row.why;
		EXPECT_DOUBLE_EQ (s->transport ().transport_speed (), row.played) << row.why;
		/* the first block that moved was the first one played */
		tap->clear ();
		/* the test runs the cycles faster than real time: each waits
		 * for the butler to have read what it plays */
		const samplecnt_t need = (samplecnt_t) std::ceil (std::fabs (row.played) * block) + 8;
		for (int c = 1; c < cycles; ++c) {
			ASSERT_TRUE (eventually ([&] { return t->disk_reader ()->buffered () >= need; })) << row.why;
			engine->process_callback (block);
		}
		const double moved = row.played * cycles * block;
		EXPECT_EQ (s->transport ().transport_sample (), (samplepos_t) std::floor (from + moved)) << row.why;
		std::vector<float> const got = tap->got ();
		ASSERT_EQ (got.size (), (size_t) (cycles - 1) * block) << row.why;
		const double x0 = from + row.played * block;
		for (size_t i = 0; i < got.size (); ++i) {
			ASSERT_NEAR (got[i], row.gain * ramp (x0 + row.played * (double) i), 1e-6)
				<< row.why << ", sample " << i;
		}
	}

	/* backwards into the start it stops there */
	s->transport ().request_stop ();
	s->transport ().request_locate (3000);
	s->transport ().request_transport_speed (-4.0);
	ASSERT_TRUE (eventually ([&] {
		engine->process_callback (block);
		return !s->transport ().transport_rolling ();
	}));
	EXPECT_EQ (s->transport ().transport_sample (), 0);
	Config->set_quieten_at_speed (true);
	engine->start ();
}
