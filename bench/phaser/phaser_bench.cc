// The phaser against Debian's LV2 phasers, all through the benchmark host:
// ns per stereo frame at 48 kHz in 512-frame blocks (mono plug-ins run as a
// pair), then a table of ratios ours / peer.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lv2_bench_host.h"

namespace {

const char* const kOurs = "http://martenzeta.invalid/vk/lv2/mtPhaser/stereo";
const char* const kOursMono = "http://martenzeta.invalid/vk/lv2/mtPhaser/mono";

struct Subject {
  std::string label;
  std::string uri;
  std::vector<std::pair<std::string, float>> controls;
  bool ours;
};

const std::vector<Subject>& subjects() {
  static const std::vector<Subject> list = {
      {"ours stereo Vintage (5 stages)", kOurs, {{"mix", 100}, {"voicing", 0}}, true},
      {"ours stereo Tight (11 stages)", kOurs, {{"mix", 100}, {"voicing", 2}}, true},
      {"ours stereo Saw Up (16 stages)", kOurs, {{"mix", 100}, {"voicing", 4}}, true},
      {"ours mono x2 Vintage", kOursMono, {{"mix", 100}, {"voicing", 0}}, true},
      {"swh lfoPhaser (mono x2)", "http://plugin.org.uk/swh-plugins/lfoPhaser", {}, false},
      {"fomp cs_phaser1 (mono x2)", "http://drobilla.net/plugins/fomp/cs_phaser1", {}, false},
      {"invada phaser stereo", "http://invadarecords.com/plugins/lv2/phaser/stereo", {}, false},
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
  for (int i = 0; i < 32; ++i) host.run_block();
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
  // The fastest repetition: the least disturbed by other load.
  auto it = results().find(s.label);
  if (it == results().end() || per_frame < it->second) results()[s.label] = per_frame;
}

void print_ratios() {
  std::printf("\n%-34s %12s\n", "plug-in", "ns/frame");
  for (const auto& s : subjects()) {
    auto it = results().find(s.label);
    if (it != results().end()) std::printf("%-34s %12.2f\n", s.label.c_str(), it->second);
  }
  std::printf("\nratio ours / peer (below 1 means ours is faster)\n%-34s", "");
  std::vector<const Subject*> peers;
  for (const auto& s : subjects())
    if (!s.ours && results().count(s.label)) peers.push_back(&s);
  for (const auto* p : peers) std::printf(" %26.26s", p->label.c_str());
  std::printf("\n");
  for (const auto& s : subjects()) {
    if (!s.ours || !results().count(s.label)) continue;
    std::printf("%-34s", s.label.c_str());
    for (const auto* p : peers) std::printf(" %26.2f", results()[s.label] / results()[p->label]);
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (const auto& s : subjects())
    benchmark::RegisterBenchmark(s.label.c_str(), [&s](benchmark::State& st) { run_subject(st, s); })
        ->MinTime(0.5);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  print_ratios();
  return 0;
}
