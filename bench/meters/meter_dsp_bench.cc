/* The process thread's cost of metering: PeakMeter::run on one channel of
 * a tone, per block, for each meter type's ballistics (the peak and the
 * maximum run with every type). Counters: ns per sample. */
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "sorrel/meter.h"

#include "bench_session.h"

using namespace SORREL;

namespace {

BenchSession&
bench_session ()
{
	static BenchSession s;
	return s;
}

void
BM_MeterChannelBlock (benchmark::State& state)
{
	MeterType const type = (MeterType) state.range (0);
	pframes_t const block = (pframes_t) state.range (1);
	PeakMeter m (*bench_session ().session, "bench", 1);
	m.configure (ChanCount (DataType::AUDIO, 1));
	m.set_meter_type (type);
	std::vector<Sample> buf (block);
	for (pframes_t i = 0; i < block; ++i) {
		buf[i] = 0.5f * (float) sin (2 * M_PI * 997.0 * i / 48000.0);
	}
	Sample* p = buf.data ();
	BufferSet bs;
	bs.set (&p, 1, block);
	samplepos_t t = 0;
	for (auto _ : state) {
		m.run (bs, t, block);
		t += block;
		benchmark::ClobberMemory ();
	}
	state.SetLabel (std::to_string (type));
	state.counters["ns/sample"] = benchmark::Counter ((double) state.iterations () * block,
							  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK (BM_MeterChannelBlock)
	->ArgNames ({ "type", "block" })
	->ArgsProduct ({ { MeterPeak, MeterK20, MeterVU, MeterIEC1DIN, MeterIEC2BBC }, { 64, 256, 1024 } })
	->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN ();
