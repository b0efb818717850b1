/* The process thread's side of a stereo disk reader: one block of 256
 * samples at normal speed against the same block resampled (0.5, 1.5,
 * 8) and played backwards (-1, -4), 16 blocks a run. The butler's
 * refills are left out of the timing. */
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audioengine.h"
#include "sorrel/disk_reader.h"
#include "sorrel/init.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/sorrel.h"
#include "sorrel/varispeed.h"

using namespace SORREL;

namespace {

const samplecnt_t length = 48000 * 60;
const pframes_t block = 256;

// One minute of stereo tone in a temporary session, shared by all the speeds. The members depend
// on one another, so the destructor drops them in a fixed order.
struct Fixture {
	std::string dir;
	AudioEngine* engine = nullptr;
	std::unique_ptr<Session> session;
	boost::shared_ptr<Playlist> playlist;

	Fixture ()
	{
		// mkdtemp() writes the final name over the X's in place, so the template has to be a
		// writable array and not a pointer to a literal.
		char tmpl[] = "/tmp/varispeed-bench-XXXXXX";
		dir = mkdtemp (tmpl);
		SORREL::init (false, true, "", false);
		engine = AudioEngine::create ();
		engine->set_backend ("None (Dummy)", "", "");
		engine->set_sample_rate (48000);
		session.reset (new Session (*engine, dir + "/speed", "speed"));
		std::vector<Sample> tone ((size_t) length);
		Region::SourceList sl;
		for (int c = 0; c < 2; ++c) {
			for (size_t i = 0; i < tone.size (); ++i) {
				// The channels differ in pitch: 440 Hz on the first and 550 Hz on the second.
				tone[i] = 0.25f * sinf (2.f * (float) M_PI * (440.f + 110.f * c) * i / 48000.f);
			}
			auto src =
				AudioFileSource::create (*session, "tone" + std::to_string (c), tone.data (), length);
			session->media ().add_source (src);
			sl.push_back (src);
		}
		playlist.reset (new Playlist (*session, "speed"));
		playlist->add_region (AudioRegion::create (*session, sl, "tone", 0, length), 0);
	}
	~Fixture ()
	{
		// The playlist was made from the session and the session from the engine, so they go in
		// reverse. The directory is removed last, once the session has been destroyed.
		playlist.reset ();
		session.reset ();
		AudioEngine::destroy ();
		std::string cmd = "rm -rf '" + dir + "'";
		(void) system (cmd.c_str ());
	}
};

Fixture&
fixture ()
{
	// Built on the first call, so its setup happens once and before a timed loop starts; it is
	// destroyed at program exit.
	static Fixture f;
	return f;
}

void
BM_ReadBlock (benchmark::State& state)
{
	Fixture& f = fixture ();
	// An argument of 100 gives exactly 1.0, so the equality test below reliably picks the plain
	// read; -100 gives -1.0 and goes through the resampling one.
	const double speed = state.range (0) / 100.0;
	const int dir = speed < 0 ? -1 : 1;
	DiskReader r (*f.session, 2, 48000 * 5);
	r.set_playlist (f.playlist);
	std::vector<Sample> l (block), rt (block);
	Sample* dst[2] = { l.data (), rt.data () };
	// Starting in the middle, at sample 1,440,000, leaves equal room for forward and backward
	// runs.
	const samplepos_t start = length / 2;
	samplepos_t pos = start;
	double frac = 0.0;
	const int blocks = 16; // per timed run, then the butler fills the rings again
	auto seek = [&] () {
		pos = start;
		frac = 0.0;
		r.rt_seek (pos, 0, 0, frac, dir);
		// Each call refills a part; the loop goes on until there is nothing more to do.
		while (r.refill (16384)) {
		}
	};
	seek ();
	for (auto _ : state) {
		for (int b = 0; b < blocks; ++b) {
			const bool ok = speed == 1.0 ? r.rt_read (dst, 2, pos, block)
						     : r.rt_read_at_speed (dst, 2, pos, frac, speed, block);
			if (!ok) {
				state.SkipWithError ("the rings ran short");
				break;
			}
			benchmark::DoNotOptimize (l.data ());
			benchmark::DoNotOptimize (rt.data ());
			// pos and frac are both input and output: the fraction left over from one block has to
			// carry into the next.
			Varispeed::advance (pos, frac, speed, block, 0, 0, pos, frac);
		}
		state.PauseTiming ();
		// A run at speed 8 covers 16 * 256 * 8 = 32,768 samples. Going back to the middle once
		// more than 960,000 samples away keeps the reads inside the region, whichever way they go.
		if (std::abs (pos - start) > length / 3) {
			seek ();
		}
		while (r.refill (16384)) {
		}
		state.ResumeTiming ();
	}
	state.SetItemsProcessed (state.iterations () * blocks * block);
	state.SetItemsProcessed (state.iterations () * block);
}

} // namespace

BENCHMARK (BM_ReadBlock)->ArgName ("speed%")->Arg (100)->Arg (50)->Arg (150)->Arg (800)->Arg (-100)->Arg (-400);

BENCHMARK_MAIN ();
