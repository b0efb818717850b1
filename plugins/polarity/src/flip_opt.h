// Searches for the channel polarities (+1 or -1) that give the sum of all
// channels the largest energy, working on the accumulated cross-products
// alone: FlipSimple tries every pattern, FlipFast assigns channels greedily.
// orient_polarities settles the overall sign of a result.
//
// Threads: one owner thread, no locking. init() allocates the polarity list
// and solve() one work list; neither allocates per pattern.
#pragma once

#include <cstdint>
#include <vector>

#include "correlation.h"

namespace PolarityOptimization {

namespace FlipOpt {

class Algorithm {
 public:
  virtual ~Algorithm() = default;
  // One zero per channel of the accumulator.
  virtual void init(const Correlation::Algorithm& acc);
  virtual void solve(const Correlation::Algorithm& acc) = 0;
  virtual void reset();

  std::vector<int32_t> polarities;
};

}  // namespace FlipOpt

// Exhaustive: 2^(n-1) patterns with the last channel fixed at +1; ties go to
// the lowest pattern number. The pattern counter is 32 bits wide, so it is
// meant for at most 31 channels; above that it falls back to the greedy
// search rather than never finishing.
class FlipSimple : public FlipOpt::Algorithm {
 public:
  static constexpr uint64_t kMaxChannels = 31;
  void solve(const Correlation::Algorithm& acc) override;
};

// Greedy: seeds with the most strongly related pair, then adds the channel
// with the strongest pull toward the assigned ones, one at a time.
class FlipFast : public FlipOpt::Algorithm {
 public:
  void solve(const Correlation::Algorithm& acc) override;
};

// Negates the n values when they sum to less than 0, or when they sum to 0
// and the loudest channel (largest rms, then largest peak, then lowest
// number) is at -1.
void orient_polarities(float* values, uint64_t n, const float* peaks, const float* rms);

}  // namespace PolarityOptimization
