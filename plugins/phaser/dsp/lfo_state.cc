#include "lfo_state.h"

#include <cmath>

namespace vkfa {
namespace {

float signed_pow(float s, float q) {
  const float m = std::pow(std::fabs(s), q);
  return s < 0 ? -m : m;
}

int clamp_index(int i) { return i < 0 ? 0 : (i > 7 ? 7 : i); }

// floor() of a value that may lie far outside the int range.
int safe_floor(float x) {
  if (!(x > -1e6f && x < 1e6f)) return 0;
  return static_cast<int>(std::floor(x));
}

// fmodf(x, 1) without the call for the values the LFOs meet (0..2); the
// same bits, as both subtractions are exact.
float wrap_unit(float x) {
  if (x >= 0.0f && x < 1.0f) return x;
  if (x >= 1.0f && x < 2.0f) return x - 1.0f;
  return std::fmod(x, 1.0f);
}

}  // namespace

float lfo_raw_phase(float period, double position) {
  double r = 0.0;
  // A zero or non-finite period (or position) would make every value NaN.
  if (period > 0 && std::isfinite(period) && std::isfinite(position)) {
    // Before zero (reverse play, a count-in bar) the phase is negative:
    // the shapes give their values for it as they stand.
    r = std::fmod(position, static_cast<double>(period)) / period;
  }
  return static_cast<float>(r);
}

float lfo_value(LfoState& s, double position, float extra) {
  return lfo_value_at(s, lfo_raw_phase(s.period, position), extra);
}

float lfo_value_at(LfoState& s, float raw_phase, float extra) {
  s.raw_phase = raw_phase;
  float p = wrap_unit(s.raw_phase + s.phase_offset) + extra;
  if (p > 1.0f) p -= 1.0f;
  const float b = s.bias;

  switch (s.shape) {
    case kLfoSine:
      return 0.5f +
             0.5f * signed_pow(std::sin(2.0f * static_cast<float>(M_PI) * p + 4.71238898038469f),
                               4.0f * (1.0f - b) + 0.05f);
    case kLfoTriSaw:
      if (p < b) return p / b;
      if (b >= 1.0f) return 1.0f - p;
      return 1.0f - (p - b) / (1.0f - b);
    case kLfoTriangle: {
      const float t = p < 0.5f ? 2.0f * p : (p - 0.5f) * -2.0f + 1.0f;
      return 0.5f + 0.5f * signed_pow(2.0f * (t - 0.5f), 4.0f * (1.0f - b) + 0.2f);
    }
    case kLfoFreeform: {
      const float d = 8.0f * p - 0.5f;
      const int fl = safe_floor(d);
      int i0 = d < 0 ? 7 : fl;
      int i1 = safe_floor(d + 1.0f);
      if (d + 1.0f > 8.0f) i1 -= 8;
      i0 = clamp_index(i0);
      i1 = clamp_index(i1);
      return s.points[i0] + (d - std::floor(d)) * (s.points[i1] - s.points[i0]);
    }
    case kLfoStepped: {
      const float q = 8.0f * p;
      const int i = q < 0 ? 7 : clamp_index(safe_floor(q));
      return s.points[i];
    }
    case kLfoManual:
      return 0.0f;
    case kLfoRampUp:
      return p;
    case kLfoRampDown:
      return 1.0f - p;
    default:
      return 0.0f;
  }
}

}  // namespace vkfa
