#include "filter_section.h"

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

}  // namespace vkfa
