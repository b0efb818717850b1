/* Creating n audio tracks (or busses) in one call on a new session, on
 * the dummy back end (not started). The counts double, so the growth
 * shows: linear work doubles with them. */
#include <cstdlib>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "sorrel/audio_track.h"
#include "sorrel/audioengine.h"
#include "sorrel/session.h"
#include "sorrel/sorrel.h"

using namespace SORREL;

namespace {

struct Engine {
	AudioEngine* engine;
	Engine ()
	{
		SORREL::init (false, true, "", false);
		engine = AudioEngine::create ();
		engine->set_backend ("None (Dummy)", "", "");
		engine->set_sample_rate (48000);
	}
};

AudioEngine&
engine ()
{
	static Engine e;
	return *e.engine;
}

template <bool tracks>
void
BM_Create (benchmark::State& state)
{
	const uint32_t n = (uint32_t) state.range (0);
	for (auto _ : state) {
		state.PauseTiming ();
		char tmpl[] = "/tmp/track-create-bench-XXXXXX";
		const std::string dir = mkdtemp (tmpl);
		BusProfile bp;
		std::unique_ptr<Session> s (new Session (engine (), dir + "/s", "s", &bp));
		state.ResumeTiming ();
		size_t made;
		if (tracks) {
			made = s->new_audio_track (1, 2, nullptr, n, "Track").size ();
		} else {
			made = s->new_audio_route (2, 2, nullptr, n, "Bus", PresentationInfo::AudioBus).size ();
		}
		state.PauseTiming ();
		if (made != n) {
			state.SkipWithError ("creation failed");
		}
		s.reset ();
		const std::string cmd = "rm -rf '" + dir + "'";
		(void) system (cmd.c_str ());
		state.ResumeTiming ();
	}
	state.counters["per_route"] =
		benchmark::Counter (n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
				    benchmark::Counter::kIs1000);
}

} // namespace

BENCHMARK_TEMPLATE (BM_Create, true)
	->Name ("BM_CreateAudioTracks")
	->RangeMultiplier (2)
	->Range (128, 1024)
	->Iterations (1)
	->Unit (benchmark::kMillisecond);
BENCHMARK_TEMPLATE (BM_Create, false)
	->Name ("BM_CreateBusses")
	->RangeMultiplier (2)
	->Range (128, 1024)
	->Iterations (1)
	->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN ();
