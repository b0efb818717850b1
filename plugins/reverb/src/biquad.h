// Second-order filter in direct form I with the cookbook high-pass and
// low-pass designs in their bandwidth form, used around the reverb engines.
//
// Threads: everything here runs in the audio thread; nothing allocates or
// blocks. The design functions are meant to run once per block, the step once
// per sample.
#pragma once

#include <cmath>

#include "gverb_parts.h"

struct ty_biquad {
  float fb1, fb2;    // feedback on the previous and the earlier output
  float b0, b1, b2;  // feed-forward
  float x1, x2;      // previous inputs
  float y1, y2;      // previous outputs
};

namespace biquad_detail {
constexpr double kPi = 3.14159265358979323846;
constexpr double kLn2 = 0.69314718055994530942;

struct Shape {
  double cos_w0;
  double a;  // 1 / (1 + alpha)
  double alpha;
};

inline Shape shape(double freq, double rate, double bandwidth_k) {
  const double w0 = 2.0 * kPi * freq / rate;
  const double sin_w0 = std::sin(w0);
  const double alpha = sin_w0 * std::sinh(bandwidth_k * w0 / sin_w0);
  return {std::cos(w0), 1.0 / (1.0 + alpha), alpha};
}

inline void set_feedback(ty_biquad* f, const Shape& s) {
  f->fb1 = static_cast<float>(2.0 * s.cos_w0 * s.a);
  f->fb2 = static_cast<float>((s.alpha - 1.0) * s.a);
}
}  // namespace biquad_detail

// Bandwidth constants: K = (ln 2 / 2) x octaves.
constexpr double kBiquadTwoOctaves = biquad_detail::kLn2;
constexpr double kBiquadInputOctaves = biquad_detail::kLn2 / 2.0 * 0.6;

inline void biquad_highpass(ty_biquad* f, double freq, double rate, double k) {
  const auto s = biquad_detail::shape(freq, rate, k);
  f->b0 = f->b2 = static_cast<float>((1.0 + s.cos_w0) / 2.0 * s.a);
  f->b1 = static_cast<float>(-(1.0 + s.cos_w0) * s.a);
  biquad_detail::set_feedback(f, s);
}

inline void biquad_lowpass(ty_biquad* f, double freq, double rate, double k) {
  const auto s = biquad_detail::shape(freq, rate, k);
  f->b0 = f->b2 = static_cast<float>((1.0 - s.cos_w0) / 2.0 * s.a);
  f->b1 = static_cast<float>((1.0 - s.cos_w0) * s.a);
  biquad_detail::set_feedback(f, s);
}

inline void biquad_clear(ty_biquad* f) { f->x1 = f->x2 = f->y1 = f->y2 = 0.0f; }

inline float biquad_step(ty_biquad* f, float x) {
  float y = f->b0 * x + f->b1 * f->x1 + f->b2 * f->x2 + f->fb1 * f->y1 + f->fb2 * f->y2;
  if (gverb_is_tiny(y)) y = 0.0f;  // keeps the recursion out of denormals
  f->x2 = f->x1;
  f->x1 = x;
  f->y2 = f->y1;
  f->y1 = y;
  return y;
}
