/*
 * Gathers products and peaks of all channels block by block, then rescales or reads them. init()
 * must come first, because it sizes the arrays that the loops index. normalize_correlation() works
 * in place, so the readers after it see normalised values.
 */
#include "correlation.h"

#include <algorithm>
#include <cmath>

namespace PolarityOptimization {

namespace Correlation {

void Algorithm::init(uint64_t n) {
  reset();
  channel_count = n;
  // One entry per unordered pair plus the diagonal: 4 channels need 10.
  products.assign(static_cast<size_t>(n * (n + 1) / 2), 0.0f);
  peaks.assign(static_cast<size_t>(n), 0.0f);
}

void Algorithm::reset() {
  channel_count = 0;
  sample_count = 0;
  products.clear();
  peaks.clear();
}

void Algorithm::accumulate(uint64_t m, const float* const*) { sample_count += m; }

void Algorithm::scale(const std::vector<float>& gains) {
  for (uint64_t r = 0; r < channel_count; ++r) {
    for (uint64_t c = 0; c <= r; ++c) {
      float& e = products[index(r, c)];
      // On the diagonal both gains are the same, so a channel's energy is scaled by its gain
      // squared.
      e = (e * gains[r]) * gains[c];
    }
    peaks[r] = peaks[r] * gains[r];
  }
}

}  // namespace Correlation

void CorrSimple::accumulate(uint64_t m, const float* const* x) {
  Correlation::Algorithm::accumulate(m, x);
  for (uint64_t r = 0; r < channel_count; ++r) {
    const float* xr = x[r];
    for (uint64_t c = 0; c <= r; ++c) {
      const float* xc = x[c];
      // Summing each block on its own keeps small products from being rounded away against a large
      // running total.
      float p = 0.0f;  // single precision, in sample order
      for (uint64_t t = 0; t < m; ++t) p += xr[t] * xc[t];
      products[index(r, c)] += p;
    }
  }
  for (uint64_t ch = 0; ch < channel_count; ++ch) {
    float peak = peaks[ch];
    for (uint64_t t = 0; t < m; ++t) peak = std::max(std::fabs(x[ch][t]), peak);
    peaks[ch] = peak;
  }
}

void normalize_correlation(Correlation::Algorithm& acc, int mode) {
  if (mode != 1 && mode != 2) return;
  const uint64_t n = acc.channel_count;
  std::vector<float> gains(static_cast<size_t>(n), 1.0f);
  for (uint64_t i = 0; i < n; ++i) {
    float level = 0.0f;
    if (mode == 1) {
      level = acc.peaks[i];
    } else {
      // An accumulator that saw no samples counts as silent.
      const float count = static_cast<float>(acc.sample_count);
      // RMS from the channel's energy: 8 over 2 samples gives a level of 2 and so a gain of 0.5.
      level = count > 0.0f ? std::sqrt(acc.entry(i, i) / count) : 0.0f;
    }
    if (level != 0.0f) gains[i] = 1.0f / level;
  }
  acc.scale(gains);
}

float sum_energy(const Correlation::Algorithm& acc, const std::vector<int32_t>& s) {
  const uint64_t n = acc.channel_count;
  float diagonal = 0.0f;
  for (uint64_t i = 0; i < n; ++i) diagonal += acc.entry(i, i);
  // Each pair is visited once, so the diagonal is halved and the total doubled. Energies 4 and 1
  // with cross-product 2 and signs +1, -1 give 2 * (2.5 - 2) = 1.
  float e = 0.5f * diagonal;
  for (uint64_t j = 0; j < n; ++j) {
    if (s[j] == 0) continue;
    for (uint64_t k = 0; k < j; ++k) e += static_cast<float>(s[j] * s[k]) * acc.entry(j, k);
  }
  return 2.0f * e;
}

void correlation_values(const Correlation::Algorithm& acc, std::vector<float>& out) {
  const uint64_t n = acc.channel_count;
  float diagonal = 0.0f;
  for (uint64_t i = 0; i < n; ++i) diagonal += acc.entry(i, i);
  out.push_back(0.5f * diagonal);
  // Three channels append four values: the half sum, then (1,0), (2,0), (2,1).
  for (uint64_t r = 1; r < n; ++r)
    for (uint64_t c = 0; c < r; ++c) out.push_back(acc.entry(r, c));
}

}  // namespace PolarityOptimization
