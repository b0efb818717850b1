// Small constructed inputs for the polarity tests.
#pragma once

#include <vector>

namespace polarity_test {

using Channels = std::vector<std::vector<float>>;

inline std::vector<const float*> pointers(const Channels& ch) {
  std::vector<const float*> p;
  for (const auto& c : ch) p.push_back(c.data());
  return p;
}

// Four channels built from the four orthogonal Hadamard rows of length 4, so
// their cross-products are 4 x A A^T for the integer mixing matrix A below.
// On them the greedy search stops at (+1, +1, -1, +1), energy 360, while the
// best pattern gives 376.
inline Channels greedy_trap(size_t silent_channels = 0) {
  const float h[4][4] = {{1, 1, 1, 1}, {1, -1, 1, -1}, {1, 1, -1, -1}, {1, -1, -1, 1}};
  const float a[4][4] = {{2, 3, 1, 0}, {2, 2, -2, 1}, {1, 0, 2, -1}, {3, -3, -2, 3}};
  Channels out(4, std::vector<float>(4, 0.0f));
  for (int ch = 0; ch < 4; ++ch)
    for (int b = 0; b < 4; ++b)
      for (int t = 0; t < 4; ++t) out[ch][t] += a[ch][b] * h[b][t];
  for (size_t i = 0; i < silent_channels; ++i) out.emplace_back(4, 0.0f);
  return out;
}

// A deterministic noise-like channel.
inline std::vector<float> noise(size_t n, float amplitude, unsigned seed) {
  std::vector<float> v(n);
  for (auto& x : v) {
    seed = seed * 1664525u + 1013904223u;
    x = amplitude * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
  }
  return v;
}

inline std::vector<float> scaled(const std::vector<float>& v, float g) {
  std::vector<float> out(v);
  for (auto& x : out) x *= g;
  return out;
}

}  // namespace polarity_test
