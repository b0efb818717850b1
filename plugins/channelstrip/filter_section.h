// The two-channel filter section shared by the equalisers and the drive
// stages: its record, the coefficient designer for the pass-through, bell,
// shelf, high-pass and low-pass types, the control-tick smoothing and
// redesign countdown, and the per-sample transposed direct-form II step.
//
// Left and right share the coefficients and run in the two lanes of one
// double-precision vector; each lane does exactly the scalar arithmetic.
// Called from instantiate, activate and run; never blocks or allocates.
#pragma once

#include <algorithm>
#include <cmath>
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
STRIP_INLINE v2d to_single(v2d x) {
#if defined(__SSE2__)
  return reinterpret_cast<v2d>(_mm_cvtps_pd(_mm_cvtpd_ps(reinterpret_cast<__m128d>(x))));
#else
  return __builtin_convertvector(__builtin_convertvector(x, v2f), v2d);
#endif
}

enum SectionType : uint32_t {
  kPass = 0,
  kBell = 1,
  kLowShelf = 2,
  kHighShelf = 3,
  kHighPass = 4,
  kLowPass = 5
};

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

// Filter state that became infinite or not a number (a sample near the
// single-precision limit boosted past it) starts again from 0, lane by
// lane; finite state, however large, is left to decay.
inline v2d finite_or_zero(v2d x) { return (x - x) == 0.0 ? x : splat(0.0); }
inline void settle(Section& s) {
  s.s1 = finite_or_zero(s.s1);
  s.s2 = finite_or_zero(s.s2);
}

// Designs the section's coefficients from gain (dB), frequency (Hz), Q and
// type; any type above 5 is a pass-through.
void design(Section& s, double gain, double freq, double q, uint32_t type);

// A crossfade weight: smoothed, and set exactly on its target once within
// 1e-10 of it (below -200 dB), where kEps alone would hold it about 2e-11
// off for good.
inline double crossfade(double x, double target) {
  const double y = smooth(x, target);
  return std::fabs(y - target) < 1e-10 ? target : y;
}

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

  Biquad2() = default;
  explicit Biquad2(const Section& s)
      : b0(splat(s.b0)),
        b1(splat(s.b1)),
        b2(splat(s.b2)),
        a1n(splat(s.a1n)),
        a2n(splat(s.a2n)),
        s1(s.s1),
        s2(s.s2) {}
  void store(Section& s) const {
    s.s1 = s1;
    s.s2 = s2;
  }
  // New coefficients from the record; the state stays.
  STRIP_INLINE void load(const Section& s) {
    b0 = splat(s.b0);
    b1 = splat(s.b1);
    b2 = splat(s.b2);
    a1n = splat(s.a1n);
    a2n = splat(s.a2n);
  }
  STRIP_INLINE v2d run(v2d x) {
    const v2d y = b0 * x + s1;
    s1 = b1 * x + a1n * y + s2;
    s2 = b2 * x + a2n * y;
    return y;
  }
};

typedef double v4d __attribute__((vector_size(32)));
typedef float v4f __attribute__((vector_size(16)));

STRIP_INLINE v4d join(v2d lo, v2d hi) { return v4d{lo[0], lo[1], hi[0], hi[1]}; }
STRIP_INLINE v2d low(v4d x) { return v2d{x[0], x[1]}; }
STRIP_INLINE v2d high(v4d x) { return v2d{x[2], x[3]}; }
STRIP_INLINE v4d to_single(v4d x) {
  return __builtin_convertvector(__builtin_convertvector(x, v4f), v4d);
}

// Two independent sections side by side (lanes 0-1 the first, 2-3 the
// second, left then right), each lane doing exactly the scalar step.
struct Biquad4 {
  v4d b0, b1, b2, a1n, a2n, s1, s2;

  Biquad4() = default;
  Biquad4(const Section& a, const Section& b)
      : b0{a.b0, a.b0, b.b0, b.b0},
        b1{a.b1, a.b1, b.b1, b.b1},
        b2{a.b2, a.b2, b.b2, b.b2},
        a1n{a.a1n, a.a1n, b.a1n, b.a1n},
        a2n{a.a2n, a.a2n, b.a2n, b.a2n},
        s1(join(a.s1, b.s1)),
        s2(join(a.s2, b.s2)) {}
  void store(Section& a, Section& b) const {
    const v4d x = s1, y = s2;
    a.s1 = low(x);
    b.s1 = high(x);
    a.s2 = low(y);
    b.s2 = high(y);
  }
  STRIP_INLINE v4d run(v4d x) {
    const v4d y = b0 * x + s1;
    s1 = b1 * x + a1n * y + s2;
    s2 = b2 * x + a2n * y;
    return y;
  }
  // Back to old's state in the lanes of a section that did not run.
  STRIP_INLINE void keep(const Biquad4& old, bool a, bool b) {
    const v4d m{a ? 1.0 : 0.0, a ? 1.0 : 0.0, b ? 1.0 : 0.0, b ? 1.0 : 0.0};
    s1 = m != 0.0 ? s1 : old.s1;
    s2 = m != 0.0 ? s2 : old.s2;
  }
};
// A chain of N crossfaded sections, each mixing its output with its input
// (y * wet + x * dry) and rounding to single before the next; the last
// section's mix is not rounded. It runs skewed: in one step section k works
// on sample j - k, so the N recurrences are independent within a step and
// overlap in the pipeline instead of waiting on each other sample by sample.
template <int N>
struct SkewedChain {
  Biquad2 f[N];
  v2d wet[N], dry[N];
  v2d x[N];  // x[k], k >= 1: the input section k takes at the next step

  SkewedChain(const Section* sec) : f{}, x{} {
    for (int k = 0; k < N; ++k) {
      f[k] = Biquad2(sec[k]);
      weights(k, sec[k].wet, sec[k].dry);
    }
  }
  STRIP_INLINE void weights(int k, double w, double d) {
    wet[k] = splat(w);
    dry[k] = splat(d);
  }
  // Section k's new coefficients and weights from its record; the state stays.
  STRIP_INLINE void load(int k, const Section& s) {
    f[k].load(s);
    weights(k, s.wet, s.dry);
  }
  void store(Section* sec) const {
    for (int k = 0; k < N; ++k) f[k].store(sec[k]);
  }
  STRIP_INLINE v2d step(int k, v2d in) {
    const v2d y = f[k].run(in) * wet[k] + in * dry[k];
    return k < N - 1 ? to_single(y) : y;
  }
  // All sections at once: takes sample j, gives sample j - (N - 1).
  STRIP_INLINE v2d steady(v2d in) {
    const v2d out = step(N - 1, x[N - 1]);
    for (int k = N - 2; k >= 1; --k) x[k + 1] = step(k, x[k]);
    if (N > 1) x[1] = step(0, in);
    return out;
  }
};

// Runs a skewed chain over samples 0 .. n-1 of a run whose first sample has
// the tick counter value counter. in(s) gives sample s's input pair,
// out(s, v) takes its output; tick() does the control-tick work on the
// records when the first section reaches a tick sample, and load(k) moves
// section k's record into the chain when section k reaches it, so every
// section sees the values of its own sample's tick, as when run unskewed.
template <int N, class In, class Out, class Tick, class Load>
STRIP_INLINE void run_skewed(SkewedChain<N>& c, uint32_t n, uint32_t counter, uint32_t mask,
                             In&& in, Out&& out, Tick&& tick, Load&& load) {
  const int64_t end = static_cast<int64_t>(n) + N - 1;
  int64_t j = 0;
  while (j < end) {
    if (j >= N - 1 && j < n) {
      // Samples since the last tick; within N of it one section reaches
      // the tick sample in this step.
      const uint32_t since = (counter + static_cast<uint32_t>(j)) & mask;
      if (since < static_cast<uint32_t>(N)) {
        if (since == 0) tick();
        load(static_cast<int>(since));
        out(j - (N - 1), c.steady(in(j)));
        ++j;
        continue;
      }
      const int64_t stop = std::min<int64_t>(n, j + (mask + 1 - since));
      for (; j < stop; ++j) out(j - (N - 1), c.steady(in(j)));
      continue;
    }
    // Filling or draining: section by section.
    for (int k = N - 1; k >= 0; --k) {
      const int64_t s = j - k;
      if (s < 0 || s >= n) continue;
      const bool at = ((counter + static_cast<uint32_t>(s)) & mask) == 0;
      if (k == 0 && at) tick();
      if (at) load(k);
      const v2d r = c.step(k, k == 0 ? in(s) : c.x[k]);
      if (k == N - 1)
        out(s, r);
      else
        c.x[k + 1] = r;
    }
    ++j;
  }
}

}  // namespace strip
