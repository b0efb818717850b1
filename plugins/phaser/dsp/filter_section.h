// One smoothed second-order section of the phaser's filter cascade
// (first-order high-pass, peaking or notch) and its coefficient update.
//
// Audio thread: the coefficient updates never allocate or block. Setting a
// section up (filter_section_init) is also allocation-free and may run on
// any thread that owns the section.
#pragma once

#include <cstdint>

namespace vkfa {

enum FilterType : int32_t {
  kFilterHighPass1 = 4,
  kFilterPeaking = 10,
  kFilterNotch = 13,
};

struct FilterSection {
  int32_t type = kFilterPeaking;
  double gain_t = 0, gain_s = 0;  // dB
  double freq_t = 0, freq_s = 0;  // Hz
  double q_t = 1, q_s = 1;
  double T = 1.0 / 44100.0;  // sample period
  double z1 = 0, z2 = 0;
  double b0 = 0, b1 = 0, b2 = 0;
  double c1 = 0, c2 = 0;  // -a1/a0 and -a2/a0

  // What the last update derived from values that often stay put (the
  // gains and Q settle, a swept frequency may stand still), reused while the
  // smoothed value keeps the same bits. NaN keys never match.
  double nyquist_guard = 0.49 / (1.0 / 44100.0);
  double key_freq = __builtin_nan(""), tan_k = 0;
  double key_gain = __builtin_nan(""), key_q = __builtin_nan("");
  double peak_u = 0, peak_q = 0;  // the peaking design's numerator and denominator terms
};

// Starts a section at its targets with cleared state and coefficients.
void filter_section_init(FilterSection& s, int32_t type, double gain_db, double freq, double q,
                         double rate);

// Glides the smoothed values one step towards their targets and recomputes
// the coefficients.
void phaser_compute_coefficients(FilterSection& s);

// phaser_compute_coefficients on two sections of one type at once (the
// stereo channels' stage), both in one vector register: the same results.
void phaser_compute_coefficients_pair(FilterSection& a, FilterSection& b);

// phaser_compute_coefficients on sections a[0..n), each paired with b[k] as
// above unless b is null: the same results, computed step by step over all
// sections.
void phaser_compute_coefficients_bank(FilterSection* a, FilterSection* b, int n);

}  // namespace vkfa
