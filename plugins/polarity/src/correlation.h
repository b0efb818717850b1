// Accumulator of channel cross-products for the polarity search, and the
// functions that read it: normalisation, the energy of a signed sum and the
// flattened values for output.
//
// Cross-products are kept as a packed lower triangle: entry (r, c), c <= r,
// lies at r * (r + 1) / 2 + c and holds the sum over all accumulated samples
// of x_r * x_c; the diagonal holds the channel energies.
//
// Threads: one owner thread, no locking. init() allocates; accumulate(),
// scale() and the readers do not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace PolarityOptimization {

namespace Correlation {

class Algorithm {
 public:
  virtual ~Algorithm() = default;

  // Sizes the accumulator for n channels, all zero.
  virtual void init(uint64_t n);
  // Back to no channels and no samples.
  virtual void reset();
  // Counts m more samples per channel; buffers hold at least m floats each.
  virtual void accumulate(uint64_t m, const float* const* buffers);
  // Entry (r, c) becomes entry * g_r * g_c, peaks[r] becomes peaks[r] * g_r.
  virtual void scale(const std::vector<float>& gains);

  uint64_t channel_count = 0;
  std::vector<float> products;
  std::vector<float> peaks;
  uint64_t sample_count = 0;

  static size_t index(uint64_t r, uint64_t c) { return static_cast<size_t>(r * (r + 1) / 2 + c); }
  // Either order of r and c.
  float entry(uint64_t r, uint64_t c) const { return products[r >= c ? index(r, c) : index(c, r)]; }
};

}  // namespace Correlation

class CorrSimple : public Correlation::Algorithm {
 public:
  void accumulate(uint64_t m, const float* const* buffers) override;
};

// Mode 0 none, 1 peak, 2 RMS; changes the accumulator in place. A silent
// channel keeps the gain 1.
void normalize_correlation(Correlation::Algorithm& acc, int mode);

// Energy of the sum of the channels, each multiplied by its sign in
// `pattern` (one entry per channel); 0 with no channels.
float sum_energy(const Correlation::Algorithm& acc, const std::vector<int32_t>& pattern);

// Appends half the sum of the channel energies, then entry (r, c) for
// r = 1 .. n-1, c = 0 .. r-1.
void correlation_values(const Correlation::Algorithm& acc, std::vector<float>& out);

}  // namespace PolarityOptimization
