// Times our plug-ins beside peers of their kind through Lv2BenchHost, one
// Google Benchmark per subject, then prints ns per stereo frame and a table
// of ratios ours / peer.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace mzbench {

struct BenchSubject {
  std::string label;
  std::string uri;
  std::vector<std::pair<std::string, float>> controls;  // all others keep their defaults
  bool ours;
};

struct CompareLayout {
  unsigned warmup_blocks = 32;  // untimed blocks, past fades and ramps
  int label_width = 34;         // first column of both tables
  int column_width = 26;        // one column per peer in the ratio table
};

// Runs every subject (argv carries the usual benchmark flags) and prints the
// tables. With --benchmark_repetitions the fastest run of each is kept: on a
// shared machine the slower ones measure the neighbours. Returns the exit
// status for main().
int run_comparison(int argc, char** argv, const std::vector<BenchSubject>& subjects,
                   CompareLayout layout = {});

}  // namespace mzbench
