/*
 * Turns a section's type, gain, frequency and Q into five biquad coefficients. design maps the
 * frequency to K = tan(pi f T) and branches by type; both shelves pass through shelf_pz, then
 * shelf_terms. The feedback pair is stored negated, because the filter step adds it. T must be set
 * beforehand; the state s1, s2 is left untouched.
 */
#include "filter_section.h"

#include <algorithm>
#include <cmath>

namespace strip {
namespace {

constexpr double kSqrt2 = 1.414213562;
// Shelf terms below this act as if they were exactly this value.
constexpr double kShelfMin = 0.001309;
constexpr double kShelfMax = 2.414;

void bell(Section& s, double K, double g, double q) {
  g = static_cast<float>(g);
  q = static_cast<float>(q);
  const double A = std::pow(10.0, 0.05 * std::fabs(g));
  // At A = 1.732 (about 4.8 dB) the root is about 1, so c changes over without a jump.
  const double c = A > 1.732 ? std::sqrt(A * A - 2.0) : 1.0;
  const double a = c / (2.0 * q);
  // The centre gain is n / d: A for a boost, 1 / A for a cut, which makes a cut the inverse of the
  // equal boost.
  const double n = g >= 0 ? a : a / A;
  const double d = g >= 0 ? a / A : a;
  const double K2 = K * K;
  const double N = 1.0 / (1.0 + 2.0 * d * K + K2);
  set_coefs(s, (1.0 + 2.0 * n * K + K2) * N, 2.0 * (K2 - 1.0) * N, (1.0 - 2.0 * n * K + K2) * N,
            -2.0 * (K2 - 1.0) * N, -(1.0 - 2.0 * d * K + K2) * N);
}

struct ShelfTerms {
  double N, a1n, a2n, na, nb, nc, P2, Z2;
};

// Denominator from P and numerator from Z, with the fixed polynomials below
// the lower limit; P2 and Z2 are the squares with the same replacement.
ShelfTerms shelf_terms(double P, double Z) {
  ShelfTerms t;
  if (P < kShelfMin) {
    t.N = 0.9981505079254096;
    t.a1n = 1.9962975952269584;
    t.a2n = -0.99630443647468;
    t.P2 = 1.713481e-06;
  } else {
    t.P2 = P * P;
    t.N = 1.0 / (1.0 + kSqrt2 * P + t.P2);
    t.a1n = -(2.0 * t.P2 - 2.0) * t.N;
    t.a2n = -(1.0 - kSqrt2 * P + t.P2) * t.N;
  }
  if (Z < kShelfMin) {
    t.na = 1.001852919033658;
    t.nb = -1.999996573038;
    t.nc = 0.9981505079283419;
    t.Z2 = 1.713481e-06;
  } else {
    t.Z2 = Z * Z;
    t.na = 1.0 + kSqrt2 * Z + t.Z2;
    t.nb = 2.0 * t.Z2 - 2.0;
    t.nc = 1.0 - kSqrt2 * Z + t.Z2;
  }
  return t;
}

// A cut swaps pole and zero terms. Once both reach the cap they are equal and the shelf is flat.
void shelf_pz(double K, double G, double g, double& P, double& Z) {
  if (g >= 0) {
    P = std::min(kShelfMax, K);
    Z = std::min(kShelfMax, K * G);
  } else {
    P = std::min(kShelfMax, K * G);
    Z = std::min(kShelfMax, K);
  }
}

void low_shelf(Section& s, double K, double g) {
  g = static_cast<float>(g);
  // The gain at 0 Hz is Z2 / P2, so G is a square root: +6 dB gives G = 1.413, squared 1.995.
  const double G = std::pow(10.0, 0.025 * std::fabs(g));
  double P, Z;
  shelf_pz(K, G, g, P, Z);
  const ShelfTerms t = shelf_terms(P, Z);
  set_coefs(s, t.na * t.N, t.nb * t.N, t.nc * t.N, t.a1n, t.a2n);
}

void high_shelf(Section& s, double f, double g) {
  g = static_cast<float>(g);
  // The corner never goes below 100 Hz.
  const double K = f < 100.0 ? std::tan(314.1592653589793 * s.T) : std::tan(M_PI * f * s.T);
  const double G = std::pow(10.0, -0.025 * std::fabs(g));
  double P, Z;
  shelf_pz(K, G, g, P, Z);
  const ShelfTerms t = shelf_terms(P, Z);
  // Moves unity gain from Nyquist to 0 Hz. The floor in shelf_terms keeps Z2 above 0.
  const double r = t.P2 / t.Z2;
  set_coefs(s, t.na * t.N * r, t.nb * t.N * r, t.nc * t.N * r, t.a1n, t.a2n);
}

}  // namespace

void design(Section& s, double gain, double freq, double q, uint32_t type) {
  const double f = static_cast<float>(freq);
  const double K = std::tan(M_PI * f * s.T);
  const double K2 = K * K;
  switch (type) {
    case kBell:
      bell(s, K, gain, q);
      break;
    case kLowShelf:
      low_shelf(s, K, gain);
      break;
    case kHighShelf:
      high_shelf(s, f, gain);
      break;
    // Gain and q have no effect on this type or the low-pass; kSqrt2 fixes the damping, 3 dB down
    // at freq.
    case kHighPass: {
      const double N = 1.0 / (1.0 + kSqrt2 * K + K2);
      set_coefs(s, N, -2.0 * N, N, -(2.0 * K2 - 2.0) * N, -(1.0 - kSqrt2 * K + K2) * N);
      break;
    }
    case kLowPass: {
      const double N = 1.0 / (1.0 + kSqrt2 * K + K2);
      set_coefs(s, K2 * N, 2.0 * K2 * N, K2 * N, -(2.0 * K2 - 2.0) * N,
                -(1.0 - kSqrt2 * K + K2) * N);
      break;
    }
    // State left by an earlier type drains out within two samples.
    default:
      set_coefs(s, 1.0, 0.0, 0.0, 0.0, 0.0);
      break;
  }
}

}  // namespace strip
