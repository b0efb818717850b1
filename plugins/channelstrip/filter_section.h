// The two-channel filter section shared by the equalisers and the drive
// stages: its record, the coefficient designer for the pass-through, bell,
// shelf, high-pass and low-pass types, the control-tick smoothing and
// redesign countdown, and the per-sample transposed direct-form II step.
//
// Left and right share the coefficients and run in the two lanes of one
// double-precision vector; each lane does exactly the scalar arithmetic.
// Called from instantiate, activate and run; never blocks or allocates.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "strip_common.h"

namespace strip {

typedef double v2d __attribute__((vector_size(16)));
typedef float v2f __attribute__((vector_size(8)));

inline v2d splat(double x) { return v2d{x, x}; }
// Rounds both lanes to single precision and widens them again.
inline v2d to_single(v2d x) {
#if defined(__SSE2__)
  return reinterpret_cast<v2d>(_mm_cvtps_pd(_mm_cvtpd_ps(reinterpret_cast<__m128d>(x))));
#else
  return __builtin_convertvector(__builtin_convertvector(x, v2f), v2d);
#endif
}

enum SectionType : uint32_t { kPass = 0, kBell = 1, kLowShelf = 2, kHighShelf = 3, kHighPass = 4, kLowPass = 5 };

struct Section {
  double gain, freq, q;
  double gain_t, freq_t, q_t;
  double wet, wet_t, dry, dry_t;
  uint32_t type;
  int32_t countdown;
  double T;
  v2d s1, s2;  // lane 0 left, lane 1 right
  double b0, b1, b2, a1n, a2n;
};

inline void set_coefs(Section& s, double b0, double b1, double b2, double a1n, double a2n) {
  s.b0 = b0;
  s.b1 = b1;
  s.b2 = b2;
  s.a1n = a1n;
  s.a2n = a2n;
}

// Designs the section's coefficients from gain (dB), frequency (Hz), Q and
// type; any type above 5 is a pass-through.
void design(Section& s, double gain, double freq, double q, uint32_t type);

inline double smooth(double x, double target) { return 0.95 * x + 0.05 * target + kEps; }

// Redesign countdown: while above 0 the section is redesigned at every tick
// (and 32 taken off), so it follows its gliding values for about 194 ticks
// after a change and then refreshes every 32nd tick.
template <class Redesign>
inline void countdown_step(Section& s, Redesign&& redesign) {
  if (s.countdown > 0) {
    redesign(s);
    s.countdown -= 32;
  }
  s.countdown += 1;
}

// A section's coefficients and state held in registers for a run of samples
// between two ticks.
struct Biquad2 {
  v2d b0, b1, b2, a1n, a2n, s1, s2;

  explicit Biquad2(const Section& s)
      : b0(splat(s.b0)), b1(splat(s.b1)), b2(splat(s.b2)), a1n(splat(s.a1n)), a2n(splat(s.a2n)), s1(s.s1), s2(s.s2) {}
  void store(Section& s) const {
    s.s1 = s1;
    s.s2 = s2;
  }
  v2d run(v2d x) {
    const v2d y = b0 * x + s1;
    s1 = b1 * x + a1n * y + s2;
    s2 = b2 * x + a2n * y;
    return y;
  }
};

}  // namespace strip
