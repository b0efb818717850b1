/*
 * Gives each subject its own benchmark on its own Lv2BenchHost and then compares the timings.
 * run_comparison registers the subjects, runs them, and passes one Results map from run_subject,
 * which fills it, to print_ratios, which reads it. The map is keyed by label, so subjects with
 * equal labels share one entry. A subject without an entry, because it failed to load or was
 * filtered out, is left out of both tables.
 */
#include "lv2_bench_compare.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>

#include "lv2_bench_host.h"

namespace mzbench {
namespace {

using Results = std::map<std::string, double>;

// The library may call this several times per subject, with other iteration counts or for
// repetitions; each call builds and warms up a fresh host.
void run_subject(benchmark::State& state, const BenchSubject& s, unsigned warmup, Results& results) {
  Lv2BenchHost host(s.uri);
  if (!host.ok()) {
    state.SkipWithError(host.error().c_str());
    return;
  }
  for (const auto& c : s.controls) host.set_control(c.first, c.second);
  for (unsigned i = 0; i < warmup; ++i) host.run_block();
  uint64_t blocks = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    host.run_block();
    benchmark::DoNotOptimize(host.output(0)[0]);
    ++blocks;
  }
  const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
  // 1000 blocks of 512 frames in 5.12 ms give 5120000 / 512000 = 10 ns.
  const double per_frame = ns / (static_cast<double>(blocks) * host.block());
  state.counters["ns_per_frame"] = per_frame;
  state.SetItemsProcessed(static_cast<int64_t>(blocks * host.block()));
  auto it = results.find(s.label);
  if (it == results.end() || per_frame < it->second) results[s.label] = per_frame;
}

void print_ratios(const std::vector<BenchSubject>& subjects, const CompareLayout& l, Results& results) {
  const int lw = l.label_width, cw = l.column_width;
  std::printf("\n%-*s %12s\n", lw, "plug-in", "ns/frame");
  for (const auto& s : subjects) {
    auto it = results.find(s.label);
    if (it != results.end()) std::printf("%-*s %12.2f\n", lw, s.label.c_str(), it->second);
  }
  std::vector<const BenchSubject*> peers;
  for (const auto& s : subjects)
    if (!s.ours && results.count(s.label)) peers.push_back(&s);
  std::printf("\nratio ours / peer (below 1 means ours is faster)\n%-*s", lw, "");
  for (const auto* p : peers) std::printf(" %*.*s", cw, cw, p->label.c_str());
  std::printf("\n");
  for (const auto& s : subjects) {
    if (!s.ours || !results.count(s.label)) continue;
    std::printf("%-*s", lw, s.label.c_str());
    // Ours at 12 ns against a peer at 16 ns prints 0.75. Both labels were checked above, so
    // operator[] inserts nothing.
    for (const auto* p : peers) std::printf(" %*.2f", cw, results[s.label] / results[p->label]);
    std::printf("\n");
  }
}

}  // namespace

int run_comparison(int argc, char** argv, const std::vector<BenchSubject>& subjects, CompareLayout layout) {
  static Results results;  // outlives the registered benchmarks
  for (const auto& s : subjects) {
    // s is held by reference, so subjects must stay alive until the benchmarks have run.
    benchmark::RegisterBenchmark(s.label.c_str(), [&s, layout](benchmark::State& st) {
      run_subject(st, s, layout.warmup_blocks, results);
    })->MinTime(0.5);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  print_ratios(subjects, layout, results);
  return 0;
}

}  // namespace mzbench
