/*
 * Chooses a sign per channel so that the signed sum has high energy, working only from the
 * accumulated products. FlipSimple tries every pattern and hands larger counts to FlipFast, which
 * fixes the strongest pair and adds one channel at a time. orient_polarities() settles the overall
 * sign, which the energy does not depend on.
 */
#include "flip_opt.h"

#include <cmath>

namespace PolarityOptimization {

namespace FlipOpt {

void Algorithm::init(const Correlation::Algorithm& acc) {
  reset();
  polarities.assign(static_cast<size_t>(acc.channel_count), 0);
}

void Algorithm::reset() { polarities.clear(); }

}  // namespace FlipOpt

void FlipSimple::solve(const Correlation::Algorithm& acc) {
  const uint64_t n = acc.channel_count;
  if (n == 0) return;
  if (n > kMaxChannels) {
    FlipFast fast;
    fast.init(acc);
    fast.solve(acc);
    polarities = fast.polarities;
    return;
  }
  // The last channel stays at +1, since negating all signs leaves the energy unchanged: 3 channels
  // need 4 patterns, not 8.
  const uint32_t patterns = 1u << (n - 1);
  std::vector<int32_t> s(static_cast<size_t>(n), 1);
  float best = 0.0f;
  uint32_t best_i = 0;
  for (uint32_t i = 0; i < patterns; ++i) {
    for (uint64_t j = 0; j + 1 < n; ++j) s[j] = (i >> j) & 1u ? 1 : -1;
    const float e = sum_energy(acc, s);
    // The strict comparison keeps the first of equal patterns. If none exceeds 0, pattern 0
    // stands, with -1 for all but the last channel.
    if (e > best) {
      best = e;
      best_i = i;
    }
  }
  polarities.assign(static_cast<size_t>(n), 1);
  for (uint64_t j = 0; j + 1 < n; ++j) polarities[j] = (best_i >> j) & 1u ? 1 : -1;
}

void FlipFast::solve(const Correlation::Algorithm& acc) {
  const uint64_t n = acc.channel_count;
  std::vector<int32_t> w(static_cast<size_t>(n), 0);
  if (n == 0) {
    polarities = w;
    return;
  }
  if (n == 1) {
    w[0] = 1;
    polarities = w;
    return;
  }

  uint64_t seed_r = 1, seed_c = 0;
  float seed_mag = std::fabs(acc.entry(1, 0));
  for (uint64_t r = 1; r < n; ++r) {
    for (uint64_t c = 0; c < r; ++c) {
      const float mag = std::fabs(acc.entry(r, c));
      if (mag > seed_mag) {
        seed_mag = mag;
        seed_r = r;
        seed_c = c;
      }
    }
  }
  w[seed_c] = 1;
  w[seed_r] = acc.entry(seed_r, seed_c) >= 0.0f ? 1 : -1;

  // Two channels are set already, so n - 2 steps assign the rest.
  for (uint64_t step = 0; step + 2 < n; ++step) {
    uint64_t pick = n;
    float pick_t = 0.0f;
    float pick_mag = 0.0f;
    uint64_t first_free = n;
    float first_free_t = 0.0f;
    for (uint64_t j = 0; j < n; ++j) {
      if (w[j] != 0) continue;
      float t = 0.0f;
      for (uint64_t k = 0; k < n; ++k)
        if (w[k] != 0) t += static_cast<float>(w[k]) * acc.entry(j, k);
      if (first_free == n) {
        first_free = j;
        first_free_t = t;
      }
      // A pull of exactly 0 never wins here, which is why the first free channel is remembered as
      // a fallback; it then gets +1.
      if (std::fabs(t) > pick_mag) {
        pick_mag = std::fabs(t);
        pick = j;
        pick_t = t;
      }
    }
    if (pick == n) {  // nothing pulls either way
      pick = first_free;
      pick_t = first_free_t;
    }
    w[pick] = pick_t >= 0.0f ? 1 : -1;
  }
  polarities = w;
}

void orient_polarities(float* v, uint64_t n, const float* peaks, const float* rms) {
  float sum = 0.0f;
  for (uint64_t i = 0; i < n; ++i) sum += v[i];
  bool negate = sum < 0.0f;
  // On a tie the loudest channel decides and ends up positive; equal RMS goes to the higher peak,
  // then to the lower index.
  if (sum == 0.0f && n > 0) {
    uint64_t b = 0;
    for (uint64_t ch = 1; ch < n; ++ch)
      if (rms[ch] > rms[b] || (rms[ch] == rms[b] && peaks[ch] > peaks[b])) b = ch;
    negate = v[b] < 0.0f;
  }
  if (negate)
    for (uint64_t i = 0; i < n; ++i) v[i] = -v[i];
}

}  // namespace PolarityOptimization
