/* Creating n audio tracks (or busses) in one call on a new session, on
 * the dummy back end (not started). The counts double, so the growth
 * shows: linear work doubles with them. Then 128 tracks added to a
 * session that has 640 against 128 added to an empty one, in alternating
 * pairs; the figures end beside their targets. */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <malloc.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "run_keeper.h"

#include "sorrel/audio_track.h"
#include "sorrel/audioengine.h"
#include "sorrel/bus_profile.h"
#include "sorrel/init.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"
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

double
seconds (clockid_t c)
{
	timespec t;
	clock_gettime (c, &t);
	return (double) t.tv_sec + t.tv_nsec * 1e-9;
}

/* a new session in a folder of its own, removed with it */
struct Scratch {
	std::string dir;
	std::unique_ptr<Session> s;
	Scratch ()
	{
		char tmpl[] = "/tmp/track-create-bench-XXXXXX";
		dir = mkdtemp (tmpl);
		BusProfile bp;
		s.reset (new Session (engine (), dir + "/s", "s", &bp));
	}
	~Scratch ()
	{
		s.reset ();
		const std::string cmd = "rm -rf '" + dir + "'";
		(void) system (cmd.c_str ());
	}
};

template <bool tracks>
void
BM_Create (benchmark::State& state)
{
	const uint32_t n = (uint32_t) state.range (0);
	for (auto _ : state) {
		state.PauseTiming ();
		std::unique_ptr<Scratch> x (new Scratch);
		state.ResumeTiming ();
		size_t made;
		if (tracks) {
			made = x->s->routes ().new_audio_track (1, 2, nullptr, n, "Track").size ();
		} else {
			made = x->s->routes ()
				       .new_audio_route (2, 2, nullptr, n, "Bus", PresentationInfo::AudioBus)
				       .size ();
		}
		state.PauseTiming ();
		if (made != n) {
			state.SkipWithError ("creation failed");
		}
		x.reset ();
		state.ResumeTiming ();
	}
	state.counters["per_route"] =
		benchmark::Counter (n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
				    benchmark::Counter::kIs1000);
}

/* apart, so that a profile tells the timed creation from the set-up */
__attribute__ ((noinline)) size_t
add_to_empty (Session& s, uint32_t n)
{
	return s.routes ().new_audio_track (1, 2, nullptr, n, "New").size ();
}

__attribute__ ((noinline)) size_t
add_to_larger (Session& s, uint32_t n)
{
	return s.routes ().new_audio_track (1, 2, nullptr, n, "Added").size ();
}

/* 128 tracks added to a session with range(0) tracks and to an empty
 * one, in turns; the median of the pairs' ratios */
void
BM_AddToLarger (benchmark::State& state)
{
	const uint32_t have = (uint32_t) state.range (0), add = 128;
	const int pairs = 5;
	std::vector<double> ratios, empty_s, larger_s;
	for (auto _ : state) {
		for (int p = 0; p < pairs; ++p) {
			double took[2];
			for (int larger = 0; larger < 2; ++larger) {
				std::unique_ptr<Scratch> x (new Scratch);
				if (larger &&
				    x->s->routes ().new_audio_track (1, 2, nullptr, have, "Old").size () != have) {
					state.SkipWithError ("creation failed");
					return;
				}
				/* both start from a heap without free memory: else the
				 * empty case reuses the pages the last pair freed */
				malloc_trim (0);
				const double t0 = seconds (CLOCK_PROCESS_CPUTIME_ID);
				const size_t made = larger ? add_to_larger (*x->s, add) : add_to_empty (*x->s, add);
				took[larger] = seconds (CLOCK_PROCESS_CPUTIME_ID) - t0;
				if (made != add) {
					state.SkipWithError ("creation failed");
					return;
				}
			}
			empty_s.push_back (took[0]);
			larger_s.push_back (took[1]);
			ratios.push_back (took[1] / took[0]);
		}
	}
	auto median = [] (std::vector<double> v) {
		std::sort (v.begin (), v.end ());
		return v[v.size () / 2];
	};
	state.counters["to_empty_ms"] = 1000 * median (empty_s);
	state.counters["to_larger_ms"] = 1000 * median (larger_s);
	state.counters["ratio"] = median (ratios);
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
BENCHMARK (BM_AddToLarger)->Arg (640)->Iterations (1)->Unit (benchmark::kMillisecond);

int
main (int argc, char** argv)
{
	benchmark::Initialize (&argc, argv);
	if (benchmark::ReportUnrecognizedArguments (argc, argv)) {
		return 1;
	}
	RunKeeper keeper (isatty (1) ? benchmark::ConsoleReporter::OO_ColorTabular
				     : benchmark::ConsoleReporter::OO_Tabular);
	benchmark::RunSpecifiedBenchmarks (&keeper);
	std::printf ("\nfigure                                      now         target\n");
	if (auto const* r = keeper.find ("BM_CreateAudioTracks/1024")) {
		std::printf ("1,024 tracks in one call, wall             %6.2f s     < 1.5 s\n",
			     r->GetAdjustedRealTime () / 1000);
		std::printf ("1,024 tracks in one call, CPU              %6.2f s     < 1.5 s\n",
			     r->GetAdjustedCPUTime () / 1000);
	}
	if (auto const* r = keeper.find ("BM_AddToLarger/640")) {
		auto c = [r] (char const* k) {
			auto i = r->counters.find (k);
			return i == r->counters.end () ? 0.0 : (double) i->second;
		};
		std::printf ("128 tracks added to 640 / to none, CPU     %6.2fx     <= 1.3x (%.0f / %.0f ms)\n",
			     c ("ratio"), c ("to_larger_ms"), c ("to_empty_ms"));
	}
	benchmark::Shutdown ();
	return 0;
}
