// Reference arithmetic for the channel-strip tests, written out from the
// processors' formulas independently of the library's code: the noise
// generator, the bit-pattern log and exp, the section designer, the track
// equaliser's knob designs, and the frequency response of a section.
//
// Test-thread only.
#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>

namespace striptest::ref {

// Added on every glide step of 5%, so a glide towards 0 comes to rest near 2e-11 (this / 0.05)
// instead of shrinking for ever.
constexpr double kEps = 9.999999960041972e-13;

// kth generated noise value (k = 1 is the first) from state 1.
inline float noise(uint64_t k) {
  // The product wraps at 32 bits and is then read as signed, so values take both signs and stay
  // within about 1e-8. Each call replays all k steps from the start.
  uint32_t s = 1;
  for (uint64_t i = 0; i < k; ++i) s = static_cast<uint32_t>(static_cast<uint64_t>(s) * 16807u);
  return static_cast<float>(static_cast<int32_t>(s)) * 4.6566000234774684e-18f;
}

// Reads the float's bits as an integer scaled by 2^-23, which for positive x is about 127 +
// log2(x), linear between powers of two: L(1) = 127, L(2) = 128, L(3) = 128.5.
inline double L(float x) {
  int32_t i;
  std::memcpy(&i, &x, 4);
  return static_cast<float>(i) * 1.192092896e-07;
}

// Approximates 2^-y by building the bit pattern: E(0) = 1, E(1) = 0.5, E(0.5) = 0.75 where the
// true value is 0.707. It needs y between -128 and 127.
inline float E(double y) {
  const int32_t i = static_cast<int32_t>((127.0 - y) * 8388608.0);
  float f;
  std::memcpy(&f, &i, 4);
  return f;
}

// Feedback terms are stored negated, so users add them to the state.
struct Coefs {
  double b0, b1, b2, a1n, a2n;
};

// One section in transposed direct form II, left and right state apart.
struct Biquad {
  Coefs c{0, 0, 0, 0, 0};
  double s1[2] = {0, 0}, s2[2] = {0, 0};
  double run(int ch, double x) {
    // The output comes first because both states feed on it, and s1 must take s2 before s2 is
    // replaced.
    const double y = c.b0 * x + s1[ch];
    s1[ch] = c.b1 * x + c.a1n * y + s2[ch];
    s2[ch] = c.b2 * x + c.a2n * y;
    return y;
  }
};

// |H| of a section at freq (Hz), a1n and a2n negated feedback.
inline double response(const Coefs& c, double freq, double rate) {
  const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * freq / rate);
  const std::complex<double> z2 = z1 * z1;
  return std::abs((c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 - c.a1n * z1 - c.a2n * z2));
}

// The shared designer: gain dB, frequency Hz, Q, type 0..5.
inline Coefs design(double g, double f, double q, int type, double rate) {
  const double T = 1.0 / rate;
  f = static_cast<float>(f);
  // The tangent prewarps the frequency so that the bilinear transform puts it exactly at f.
  double K = std::tan(M_PI * f * T);
  if (type == 1) {
    g = static_cast<float>(g);
    q = static_cast<float>(q);
    // Both branches of c meet at A = sqrt(3), about 4.8 dB. A cut swaps the two damping terms, so
    // the centre gain n / d is A for a boost and 1 / A for a cut.
    const double A = std::pow(10.0, 0.05 * std::fabs(g));
    const double c = A > 1.732 ? std::sqrt(A * A - 2) : 1.0;
    const double a = c / (2 * q);
    const double n = g >= 0 ? a : a / A, d = g >= 0 ? a / A : a;
    const double N = 1 / (1 + 2 * d * K + K * K);
    return {(1 + 2 * n * K + K * K) * N, 2 * (K * K - 1) * N, (1 - 2 * n * K + K * K) * N,
            -2 * (K * K - 1) * N, -(1 - 2 * d * K + K * K) * N};
  }
  if (type == 2 || type == 3) {
    g = static_cast<float>(g);
    if (type == 3 && f < 100) K = std::tan(314.1592653589793 * T);
    // Half the dB figure, because the shelf gain is the square of the ratio between Z and P: +6 dB
    // gives G = 1.41 and a gain of 2 at DC for type 2. The cap 2.414 is tan(3 pi / 8), a corner at
    // 0.375 of the rate.
    const double G = std::pow(10.0, (type == 2 ? 0.025 : -0.025) * std::fabs(g));
    double P = std::fmin(2.414, g >= 0 ? K : K * G), Z = std::fmin(2.414, g >= 0 ? K * G : K);
    double N, a1n, a2n, na, nb, nc;
    double P2 = P * P, Z2 = Z * Z;
    // Below this floor, about 20 Hz at 48 kHz, fixed coefficients apply. P2 and Z2 are replaced
    // too, since the ratio below uses them.
    if (P < 0.001309) {
      N = 0.9981505079254096, a1n = 1.9962975952269584, a2n = -0.99630443647468, P2 = 1.713481e-06;
    } else {
      N = 1 / (1 + 1.414213562 * P + P2), a1n = -(2 * P2 - 2) * N,
      a2n = -(1 - 1.414213562 * P + P2) * N;
    }
    if (Z < 0.001309) {
      na = 1.001852919033658, nb = -1.999996573038, nc = 0.9981505079283419, Z2 = 1.713481e-06;
    } else {
      na = 1 + 1.414213562 * Z + Z2, nb = 2 * Z2 - 2, nc = 1 - 1.414213562 * Z + Z2;
    }
    // Brings type 3 back to unity at DC, which leaves the gain in the highs.
    const double r = type == 3 ? P2 / Z2 : 1.0;
    return {na * N * r, nb * N * r, nc * N * r, a1n, a2n};
  }
  if (type == 4 || type == 5) {
    // Butterworth damping is built in, so gain and Q are ignored; type 4 is the high-pass and type
    // 5 the low-pass.
    const double N = 1 / (1 + 1.414213562 * K + K * K);
    const double a1n = -(2 * K * K - 2) * N, a2n = -(1 - 1.414213562 * K + K * K) * N;
    if (type == 4) return {N, -2 * N, N, a1n, a2n};
    return {K * K * N, 2 * K * K * N, K * K * N, a1n, a2n};
  }
  return {1, 0, 0, 0, 0};
}

// Track equaliser: knob taper and resistance.
inline float taper(float u) {
  // The exponential and the quadratic meet at u = 0.85 near 0.7153, and the curve ends at 1 for u
  // = 1.
  if (u < 0.85f) return static_cast<float>(0.009110787 * std::exp(5.148097086 * u) - 0.009110787);
  const float v = static_cast<float>((u - 0.85) / 0.15000000000000002);
  return static_cast<float>(u * 3.729273742 - 2.45459481 + (v * v) * -0.274678762);
}
// Turning the knob up lowers the resistance, from 50000 + base at 0 to base at 1, and so raises
// the frequency.
inline float resistance(double knob, float base) {
  return taper(static_cast<float>(1.0 - knob)) * 50000.0f + base;
}

inline Coefs eq_high_shelf(double knob_f, double gain, double rate) {
  const float R = resistance(knob_f, 2400.0f);
  const double K = std::tan(0.5 / rate / static_cast<float>(R * 1.12e-8f));
  // Gain 0.5 gives a = 0.5 and a flat response. The shelf gain is (1 - a) / a, so gain 1 gives
  // 0.89 / 0.11 = 8.1, about 18 dB, and gain 0 its inverse.
  const double a = static_cast<float>((1 - gain) * 0.78 + 0.11);
  const double D = -1 / (K + a);
  return {(a - 1 - K) * D, (1 - a - K) * D, 0, (K - a) * D, 0};
}

inline Coefs eq_low_shelf(double knob_f, double gain, double rate) {
  const float R = resistance(knob_f, 2400.0f);
  // Same gain law as the high shelf, but acting at DC with unity in the highs.
  const double K = std::tan(1.0 / rate / static_cast<float>(R * 5.6e-8f));
  const double a = static_cast<float>((1 - gain) * 0.78 + 0.11);
  const double D = -1 / (1 + K * a);
  return {((a - 1) * K - 1) * D, ((a - 1) * K + 1) * D, 0, (K * a - 1) * D, 0};
}

inline Coefs eq_bell(double knob_f, double gain, float C1, float C2, double rate) {
  const float R = resistance(knob_f, 2400.0f);
  const float d = static_cast<float>((1 - gain) * 0.98 + 0.01);
  const float r = C1 / C2;
  const double e = std::sqrt(r), f = (2.0 * r + 1) / (2 * e);
  // The centre gain is n / m; at gain 0.5 the two are equal and the bell is flat, and gains 0 and
  // 1 swap them.
  const double n = f - d * e, m = (d - 1.0f) * e + f;
  const double K = std::tan(0.5 / rate / (static_cast<double>(R) * C2 * e));
  const double h = K * K + 1, N = 1 / (2 * m * K + h);
  return {(2 * n * K + h) * N, (2 * K * K - 2) * N, (h - 2 * n * K) * N, -(2 * K * K - 2) * N,
          -(h - 2 * m * K) * N};
}

inline Coefs eq_high_pass(double knob_f, double rate) {
  const float R = resistance(knob_f, 390.0f);
  const double K = std::tan(0.5 / rate / static_cast<float>(R * 1e-7f));
  const double N = 1 / (K + 1 + K * K);
  // The doubled numerator gives a passband gain of 2, about +6 dB.
  return {2 * N, -4 * N, 2 * N, -(2 * K * K - 2) * N, -(1 + K * K - K) * N};
}

inline Coefs eq_low_pass(double knob_f, double rate) {
  const float R = resistance(knob_f, 390.0f);
  const float C1 = 4.7e-8f;
  const double s = std::sqrt(static_cast<float>(C1 * 1.2e-8f));
  const double K = std::tan(0.5 / rate / (R * s));
  // The capacitor ratio sets the damping, here a Q near 1, with unity gain at DC.
  const double D = 2 * K / (C1 / s), N = 1 / (D + K * K + 1);
  return {K * K * N, 2 * K * K * N, K * K * N, -(2 * K * K - 2) * N, -(K * K + 1 - D) * N};
}

}  // namespace striptest::ref
