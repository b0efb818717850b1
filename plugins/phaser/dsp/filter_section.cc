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

void phaser_compute_coefficients(FilterSection& s) {
  const double k05 = 0.05f, k95 = 0.95f;
  s.freq_s = k05 * s.freq_t + k95 * s.freq_s + 1e-24;
  s.gain_s = k05 * s.gain_t + k95 * s.gain_s + 1e-24;
  s.q_s = k95 * s.q_s + k05 * s.q_t + 1e-24;

  // Keep the bilinear warp below Nyquist: past it tan() turns negative and
  // the section goes unstable at low sample rates.
  double f = s.freq_s;
  if (f > s.nyquist_guard) f = s.nyquist_guard;
  if (!same_bits(f, s.key_freq)) {
    s.tan_k = std::tan(M_PI * f * s.T);
    s.key_freq = f;
  }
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
      if (!same_bits(s.gain_s, s.key_gain) || !same_bits(s.q_s, s.key_q)) {
        const double A = std::pow(10.0, std::fabs(s.gain_s) * 0.05);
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

// The tan of the bilinear warp, reused while the frequency keeps its bits.
void warp(FilterSection& s, double f) {
  if (!same_bits(f, s.key_freq)) {
    s.tan_k = std::tan(M_PI * f * s.T);
    s.key_freq = f;
  }
}

}  // namespace

void phaser_compute_coefficients_pair(FilterSection& a, FilterSection& b) {
  if (a.type != b.type) {
    phaser_compute_coefficients(a);
    phaser_compute_coefficients(b);
    return;
  }
  const V2 k05 = splat(0.05f), k95 = splat(0.95f), tiny = splat(1e-24);
  const V2 fs =
      k05 * pick(a, b, &FilterSection::freq_t) + k95 * pick(a, b, &FilterSection::freq_s) + tiny;
  const V2 gs =
      k05 * pick(a, b, &FilterSection::gain_t) + k95 * pick(a, b, &FilterSection::gain_s) + tiny;
  const V2 qs =
      k95 * pick(a, b, &FilterSection::q_s) + k05 * pick(a, b, &FilterSection::q_t) + tiny;
  put(a, b, &FilterSection::freq_s, fs);
  put(a, b, &FilterSection::gain_s, gs);
  put(a, b, &FilterSection::q_s, qs);

  const V2 guard = pick(a, b, &FilterSection::nyquist_guard);
  const V2 f = select(_mm_cmpgt_pd(fs, guard), guard, fs);
  warp(a, _mm_cvtsd_f64(f));
  warp(b, _mm_cvtsd_f64(_mm_unpackhi_pd(f, f)));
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
      const bool miss_a = !same_bits(a.gain_s, a.key_gain) || !same_bits(a.q_s, a.key_q);
      const bool miss_b = !same_bits(b.gain_s, b.key_gain) || !same_bits(b.q_s, b.key_q);
      if (miss_a || miss_b) {
        const V2 A = _mm_setr_pd(miss_a ? std::pow(10.0, std::fabs(a.gain_s) * 0.05) : 0.0,
                                 miss_b ? std::pow(10.0, std::fabs(b.gain_s) * 0.05) : 0.0);
        // The lanes below the threshold take 1; their sqrt is not used.
        V2 w = select(_mm_cmpgt_pd(A, splat(1.732050808)), _mm_sqrt_pd(A * A - two), one);
        w = w / (two * qs);
        const V2 w_over_A = w / A;
        const V2 rising = _mm_cmpge_pd(gs, _mm_setzero_pd());
        const V2 u = select(rising, w, w_over_A), q = select(rising, w_over_A, w);
        if (miss_a) {
          a.peak_u = _mm_cvtsd_f64(u);
          a.peak_q = _mm_cvtsd_f64(q);
          a.key_gain = a.gain_s;
          a.key_q = a.q_s;
        }
        if (miss_b) {
          b.peak_u = _mm_cvtsd_f64(_mm_unpackhi_pd(u, u));
          b.peak_q = _mm_cvtsd_f64(_mm_unpackhi_pd(q, q));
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
      const V2 kq = K / qs;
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

}  // namespace vkfa
