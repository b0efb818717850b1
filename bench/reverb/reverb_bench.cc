// The reverb against Debian's LV2 reverbs, all through the benchmark host:
// ns per stereo frame at 48 kHz in 512-frame blocks (mono plug-ins run as a
// pair), then a table of ratios ours / peer. Every plug-in runs with its
// default controls except where listed. On a busy machine run with
// --benchmark_repetitions=N (the table keeps the fastest) or use
// count_instructions.sh beside this file.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lv2_bench_host.h"

namespace {

const char* const kOurs = "http://martenzeta.invalid/vk/lv2/ambia_plus/stereo";
const char* const kOursMono = "http://martenzeta.invalid/vk/lv2/ambia_plus/mono";

struct Subject {
  std::string label;
  std::string uri;
  std::vector<std::pair<std::string, float>> controls;
  bool ours;
};

const std::vector<Subject>& subjects() {
  static const std::vector<Subject> list = {
      {"ours stereo", kOurs, {}, true},
      {"ours stereo, room 240, 10 s", kOurs, {{"room_size", 240}, {"decay", 10}}, true},
      {"ours mono x2", kOursMono, {}, true},
      {"mda Ambience (stereo)", "http://drobilla.net/plugins/mda/Ambience", {}, false},
      {"swh gverb (mono in)", "http://plugin.org.uk/swh-plugins/gverb", {}, false},
      {"calf Reverb (stereo)", "http://calf.sourceforge.net/plugins/Reverb", {}, false},
  };
  return list;
}

std::map<std::string, double>& results() {
  static std::map<std::string, double> r;
  return r;
}

void run_subject(benchmark::State& state, const Subject& s) {
  mzbench::Lv2BenchHost host(s.uri);
  if (!host.ok()) {
    state.SkipWithError(host.error().c_str());
    return;
  }
  for (const auto& c : s.controls) host.set_control(c.first, c.second);
  for (int i = 0; i < 64; ++i) host.run_block();  // past fades and ramps
  uint64_t blocks = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    host.run_block();
    benchmark::DoNotOptimize(host.output(0)[0]);
    ++blocks;
  }
  const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
  const double per_frame = ns / (static_cast<double>(blocks) * host.block());
  state.counters["ns_per_frame"] = per_frame;
  state.SetItemsProcessed(static_cast<int64_t>(blocks * host.block()));
  // With --benchmark_repetitions the fastest run is kept: on a shared
  // machine the slower ones measure the neighbours.
  auto it = results().find(s.label);
  if (it == results().end() || per_frame < it->second) results()[s.label] = per_frame;
}

void print_ratios() {
  std::printf("\n%-30s %12s\n", "plug-in", "ns/frame");
  for (const auto& s : subjects()) {
    auto it = results().find(s.label);
    if (it != results().end()) std::printf("%-30s %12.2f\n", s.label.c_str(), it->second);
  }
  std::vector<const Subject*> peers;
  for (const auto& s : subjects())
    if (!s.ours && results().count(s.label)) peers.push_back(&s);
  std::printf("\nratio ours / peer (below 1 means ours is faster)\n%-30s", "");
  for (const auto* p : peers) std::printf(" %22.22s", p->label.c_str());
  std::printf("\n");
  for (const auto& s : subjects()) {
    if (!s.ours || !results().count(s.label)) continue;
    std::printf("%-30s", s.label.c_str());
    for (const auto* p : peers) std::printf(" %22.2f", results()[s.label] / results()[p->label]);
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  setenv("LV2_PATH", MZ_DEFAULT_LV2_PATH, 0);  // an LV2_PATH already set wins
  for (const auto& s : subjects())
    benchmark::RegisterBenchmark(s.label.c_str(), [&s](benchmark::State& st) { run_subject(st, s); })
        ->MinTime(0.5);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  print_ratios();
  return 0;
}
