#include "filter_section.h"

#include <emmintrin.h>

#include <cmath>
#include <cstring>

namespace vkfa {
namespace {

bool same_bits(double a, double b) {
  uint64_t x, y;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y;
}

}  // namespace

void filter_section_init(FilterSection& s, int32_t type, double gain_db, double freq, double q,
                         double rate) {
  s.type = type;
  s.gain_t = s.gain_s = gain_db;
  s.freq_t = s.freq_s = freq;
  s.q_t = s.q_s = q;
  s.T = rate > 0 ? 1.0 / rate : static_cast<double>(1.0f / 44100.0f);
  s.z1 = s.z2 = 0;
  s.b0 = s.b1 = s.b2 = s.c1 = s.c2 = 0;
  s.nyquist_guard = 0.49 / s.T;
  s.key_freq = s.key_gain = s.key_q = std::nan("");
}

namespace {

using V2 = __m128d;  // lane 0 section a, lane 1 section b

V2 pick(const FilterSection& a, const FilterSection& b, double FilterSection::*m) {
  return _mm_setr_pd(a.*m, b.*m);
}

void put(FilterSection& a, FilterSection& b, double FilterSection::*m, V2 v) {
  _mm_storel_pd(&(a.*m), v);
  _mm_storeh_pd(&(b.*m), v);
}

V2 select(V2 mask, V2 yes, V2 no) {
  return _mm_or_pd(_mm_and_pd(mask, yes), _mm_andnot_pd(mask, no));
}

V2 splat(double x) { return _mm_set1_pd(x); }

double lane1(V2 v) { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }

// Step 1: the glide of the smoothed values.
void smooth(FilterSection& s) {
  const double k05 = 0.05f, k95 = 0.95f;
  s.freq_s = k05 * s.freq_t + k95 * s.freq_s + 1e-24;
  s.gain_s = k05 * s.gain_t + k95 * s.gain_s + 1e-24;
  s.q_s = k95 * s.q_s + k05 * s.q_t + 1e-24;
}

void smooth_pair(FilterSection& a, FilterSection& b) {
  const V2 k05 = splat(0.05f), k95 = splat(0.95f), tiny = splat(1e-24);
  put(a, b, &FilterSection::freq_s,
      k05 * pick(a, b, &FilterSection::freq_t) + k95 * pick(a, b, &FilterSection::freq_s) + tiny);
  put(a, b, &FilterSection::gain_s,
      k05 * pick(a, b, &FilterSection::gain_t) + k95 * pick(a, b, &FilterSection::gain_s) + tiny);
  put(a, b, &FilterSection::q_s,
      k95 * pick(a, b, &FilterSection::q_s) + k05 * pick(a, b, &FilterSection::q_t) + tiny);
}

// tan(x) for 0 <= x <= 1.54, the span of the warp below: a convergent of
// Lambert's continued fraction, x P(x^2) / Q(x^2) with integer
// coefficients, within 7e-16 of tan (relative) up to 1.3 and 6e-15 at
// 0.49 pi, where tan's own condition is that poor; at a fraction of the
// library's cost. Elsewhere the library's.
double tan_warp(double x) {
  if (!(x >= 0.0 && x <= 1.54)) return std::tan(x);
  const double t = x * x;
  const double p =
      ((((-t + 2145.0) * t - 675675.0) * t + 64324260.0) * t - 1964187225.0) * t + 13749310575.0;
  const double q =
      ((((-66.0 * t + 45045.0) * t - 7567560.0) * t + 413513100.0) * t - 6547290750.0) * t +
      13749310575.0;
  return x * p / q;
}

// Step 2: K = tan(pi f T), reused while the frequency keeps its bits. Keep
// the bilinear warp below Nyquist: past it tan() turns negative and the
// section goes unstable at low sample rates.
void warp(FilterSection& s) {
  double f = s.freq_s;
  if (f > s.nyquist_guard) f = s.nyquist_guard;
  if (!same_bits(f, s.key_freq)) {
    s.tan_k = tan_warp(M_PI * f * s.T);
    s.key_freq = f;
  }
}

// Step 3: the peaking design's 10^(|gain| / 20), when gain or Q moved.
bool peak_moved(const FilterSection& s) {
  return s.type == kFilterPeaking &&
         (!same_bits(s.gain_s, s.key_gain) || !same_bits(s.q_s, s.key_q));
}

// As exp(ln 10 x |gain| / 20): within a few units in the last place of the
// power, at a fraction of its cost (the saw voicings move every gain at
// every update).
double peak_amplitude(const FilterSection& s) {
  return std::exp(std::fabs(s.gain_s) * 0.05 * 2.302585092994045684);
}

// Step 4: the coefficients; A is step 3's amplitude where the peak moved.
void design(FilterSection& s, bool moved, double A) {
  const double K = s.tan_k;
  const double K2 = K * K;
  switch (s.type) {
    case kFilterHighPass1: {
      const double m = 1.0 / (K + 1.0);
      s.c1 = (1.0 - K) * m;
      s.c2 = 0;
      s.b0 = m;
      s.b1 = -m;
      s.b2 = 0;
      break;
    }
    case kFilterPeaking: {
      if (moved) {
        double w = A > 1.732050808 ? std::sqrt(A * A - 2.0) : 1.0;
        w = w / (2.0 * s.q_s);
        if (s.gain_s >= 0) {
          s.peak_u = w;
          s.peak_q = w / A;
        } else {
          s.peak_q = w;
          s.peak_u = w / A;
        }
        s.key_gain = s.gain_s;
        s.key_q = s.q_s;
      }
      const double u = s.peak_u, q = s.peak_q;
      const double t = 1.0 / (K2 + 2.0 * q * K + 1.0);
      s.c1 = -2.0 * (K2 - 1.0) * t;
      s.c2 = -(K2 - 2.0 * q * K + 1.0) * t;
      s.b0 = (K2 + 2.0 * u * K + 1.0) * t;
      s.b1 = 2.0 * (K2 - 1.0) * t;
      s.b2 = (K2 - 2.0 * u * K + 1.0) * t;
      break;
    }
    case kFilterNotch: {
      const double t = 1.0 / (K2 + K / s.q_s + 1.0);
      s.c1 = -2.0 * (K2 - 1.0) * t;
      s.c2 = -(K2 - K / s.q_s + 1.0) * t;
      s.b0 = s.b2 = (1.0 + K2) * t;
      s.b1 = 2.0 * (K2 - 1.0) * t;
      break;
    }
    default:
      break;
  }
}

// Step 4 for two sections of one type in one vector register.
void design_pair(FilterSection& a, FilterSection& b, bool moved_a, bool moved_b, double A_a,
                 double A_b) {
  const V2 K = pick(a, b, &FilterSection::tan_k);
  const V2 K2 = K * K;
  const V2 one = splat(1.0), two = splat(2.0);
  V2 c1, c2, b0, b1, b2;
  switch (a.type) {
    case kFilterHighPass1: {
      const V2 m = one / (K + one);
      c1 = (one - K) * m;
      c2 = _mm_setzero_pd();
      b0 = m;
      b1 = -m;
      b2 = _mm_setzero_pd();
      break;
    }
    case kFilterPeaking: {
      if (moved_a || moved_b) {
        const V2 A = _mm_setr_pd(moved_a ? A_a : 0.0, moved_b ? A_b : 0.0);
        const V2 qs = pick(a, b, &FilterSection::q_s), gs = pick(a, b, &FilterSection::gain_s);
        // The lanes below the threshold take 1; their sqrt is not used.
        V2 w = select(_mm_cmpgt_pd(A, splat(1.732050808)), _mm_sqrt_pd(A * A - two), one);
        w = w / (two * qs);
        const V2 w_over_A = w / A;
        const V2 rising = _mm_cmpge_pd(gs, _mm_setzero_pd());
        const V2 u = select(rising, w, w_over_A), q = select(rising, w_over_A, w);
        if (moved_a) {
          a.peak_u = _mm_cvtsd_f64(u);
          a.peak_q = _mm_cvtsd_f64(q);
          a.key_gain = a.gain_s;
          a.key_q = a.q_s;
        }
        if (moved_b) {
          b.peak_u = lane1(u);
          b.peak_q = lane1(q);
          b.key_gain = b.gain_s;
          b.key_q = b.q_s;
        }
      }
      const V2 u = pick(a, b, &FilterSection::peak_u), q = pick(a, b, &FilterSection::peak_q);
      const V2 t = one / (K2 + two * q * K + one);
      c1 = splat(-2.0) * (K2 - one) * t;
      c2 = -(K2 - two * q * K + one) * t;
      b0 = (K2 + two * u * K + one) * t;
      b1 = two * (K2 - one) * t;
      b2 = (K2 - two * u * K + one) * t;
      break;
    }
    case kFilterNotch: {
      const V2 kq = K / pick(a, b, &FilterSection::q_s);
      const V2 t = one / (K2 + kq + one);
      c1 = splat(-2.0) * (K2 - one) * t;
      c2 = -(K2 - kq + one) * t;
      b0 = (one + K2) * t;
      b1 = two * (K2 - one) * t;
      b2 = b0;
      break;
    }
    default:
      return;
  }
  put(a, b, &FilterSection::c1, c1);
  put(a, b, &FilterSection::c2, c2);
  put(a, b, &FilterSection::b0, b0);
  put(a, b, &FilterSection::b1, b1);
  put(a, b, &FilterSection::b2, b2);
}

}  // namespace

void phaser_compute_coefficients(FilterSection& s) {
  phaser_compute_coefficients_bank(&s, nullptr, 1);
}

void phaser_compute_coefficients_pair(FilterSection& a, FilterSection& b) {
  phaser_compute_coefficients_bank(&a, &b, 1);
}

void phaser_compute_coefficients_bank(FilterSection* a, FilterSection* b, int n) {
  // Step by step over all sections, so that the library calls of different
  // sections (tan, pow) have no other work between them to wait for.
  constexpr int kChunk = 16;
  for (int at = 0; at < n; at += kChunk) {
    const int m = n - at < kChunk ? n - at : kChunk;
    FilterSection* const x = a + at;
    FilterSection* const y = b ? b + at : nullptr;
    for (int k = 0; k < m; ++k) {
      if (y && x[k].type == y[k].type)
        smooth_pair(x[k], y[k]);
      else {
        smooth(x[k]);
        if (y) smooth(y[k]);
      }
    }
    for (int k = 0; k < m; ++k) {
      warp(x[k]);
      if (y) warp(y[k]);
    }
    bool moved_x[kChunk], moved_y[kChunk] = {};
    double A_x[kChunk], A_y[kChunk];
    for (int k = 0; k < m; ++k) {
      moved_x[k] = peak_moved(x[k]);
      A_x[k] = moved_x[k] ? peak_amplitude(x[k]) : 0.0;
      if (y) {
        moved_y[k] = peak_moved(y[k]);
        A_y[k] = moved_y[k] ? peak_amplitude(y[k]) : 0.0;
      }
    }
    for (int k = 0; k < m; ++k) {
      if (y && x[k].type == y[k].type) {
        design_pair(x[k], y[k], moved_x[k], moved_y[k], A_x[k], A_y[k]);
      } else {
        design(x[k], moved_x[k], A_x[k]);
        if (y) design(y[k], moved_y[k], A_y[k]);
      }
    }
  }
}

}  // namespace vkfa
