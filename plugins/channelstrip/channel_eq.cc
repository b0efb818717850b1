// Track equaliser: four bands and two filters modelled on an analogue
// circuit, each knob position driving a resistance through a taper.
#include <algorithm>
#include <cmath>

#include "filter_section.h"
#include "strip_common.h"
#include "strip_processors.h"

namespace strip {
namespace {

enum : uint8_t {
  kEqEnable = 1,
  kFiltEnable = 2,
  kHiBell = 3,
  kLoBell = 4,
  kHpFreq = 5,
  kLpFreq = 6,
  kHiFreq = 7,  // band b has its frequency at 7 + 2b and its gain at 8 + 2b
  kInL = 15,
  kInR = 16,
  kOutL = 17,
  kOutR = 18,
};
enum : int { kHigh = 0, kHighMid = 1, kLowMid = 2, kLow = 3, kLowPassSec = 4, kHighPassSec = 5 };

// The bands (sections 0-3) and the filters (4-5) are switched as two groups.
constexpr int kGroupStart[2] = {kHigh, kLowPassSec};
constexpr int kGroupEnd[2] = {kLowPassSec, 6};

// Frames of a left-out group's input kept for it to catch up on: enough for
// the slowest section (the high-pass at its lowest knob position) to forget
// what came before.
constexpr uint32_t kKept = 8192;

struct ChannelEq {
  Instance head;
  Section sec[6];
  uint32_t hi_bell, lo_bell;
  // A group switched out and settled is left out of the chain; while one
  // is, the input it would take goes into kept (the bands' and the
  // filters' inputs are the same while both are out).
  uint32_t out[2];
  uint32_t out_frames[2];  // frames left out, up to kKept
  uint32_t kept_w;
  float kept[kKept][2];
};

// Above pi/2 the tangent turns negative and the section unstable; that only
// happens when a natural frequency exceeds the Nyquist frequency, at rates
// below about 36 kHz.
constexpr double kMaxWarp = 1.5;
inline double warp(double x) { return std::tan(std::min(x, kMaxWarp)); }

float taper(float u) {
  double y;
  if (u < 0.85f) {
    y = 0.009110787 * std::exp(5.148097086 * u) - 0.009110787;
  } else {
    const float v = static_cast<float>((u - 0.85) / 0.15000000000000002);
    y = u * 3.729273742 - 2.45459481 + static_cast<double>(v * v) * -0.274678762;
  }
  return static_cast<float>(y);
}

void high_shelf1(Section& s, float R) {
  const double K = warp(0.5 * s.T / static_cast<float>(R * 1.12e-8f));
  const double a = static_cast<float>((1.0 - s.gain) * 0.78 + 0.11);
  const double D = -1.0 / (K + a);
  set_coefs(s, (a - 1.0 - K) * D, (1.0 - a - K) * D, 0.0, (K - a) * D, 0.0);
}

void low_shelf1(Section& s, float R) {
  const double K = warp(0.5 * s.T * 2.0 / static_cast<float>(R * 5.6e-8f));
  const double a = static_cast<float>((1.0 - s.gain) * 0.78 + 0.11);
  const double D = -1.0 / (1.0 + K * a);
  set_coefs(s, ((a - 1.0) * K - 1.0) * D, ((a - 1.0) * K + 1.0) * D, 0.0, (K * a - 1.0) * D, 0.0);
}

void bell(Section& s, float R, float C1, float C2) {
  const float d = static_cast<float>((1.0 - s.gain) * 0.98 + 0.01);
  const float r = C1 / C2;
  const double e = std::sqrt(static_cast<double>(r));
  const double f = (2.0 * r + 1.0) / (2.0 * e);
  const double nd = f - d * e;
  const double md = static_cast<double>(d - 1.0f) * e + f;
  const double K = warp(0.5 * s.T / (static_cast<double>(R) * C2 * e));
  const double K2 = K * K;
  const double h = K2 + 1.0;
  const double N = 1.0 / (2.0 * md * K + h);
  set_coefs(s, (2.0 * nd * K + h) * N, (2.0 * K2 - 2.0) * N, (h - 2.0 * nd * K) * N,
            -(2.0 * K2 - 2.0) * N, -(h - 2.0 * md * K) * N);
}

void low_pass(Section& s, float R) {
  constexpr float C1 = 4.7e-8f, C2 = 1.2e-8f;
  const double sq = std::sqrt(static_cast<double>(C1 * C2));
  const double K = warp(0.5 * s.T / (R * sq));
  const double K2 = K * K;
  const double D = 2.0 * K / (C1 / sq);
  const double N = 1.0 / (D + K2 + 1.0);
  set_coefs(s, K2 * N, 2.0 * K2 * N, K2 * N, -(2.0 * K2 - 2.0) * N, -(K2 + 1.0 - D) * N);
}

void high_pass(Section& s, float R) {
  const double K = warp(0.5 * s.T / static_cast<float>(R * 1e-7f));
  const double K2 = K * K;
  const double N = 1.0 / (K + 1.0 + K2);
  set_coefs(s, 2.0 * N, -4.0 * N, 2.0 * N, -(2.0 * K2 - 2.0) * N, -(1.0 + K2 - K) * N);
}

void redesign(ChannelEq& q, int k) {
  Section& s = q.sec[k];
  const float u = static_cast<float>(1.0 - s.freq);
  const float Y = taper(u);
  const float R = Y * 50000.0f + (k >= kLowPassSec ? 390.0f : 2400.0f);
  switch (k) {
    case kHigh:
      if (q.hi_bell)
        bell(s, R, 5.6e-9f, 2.7e-9f);
      else
        high_shelf1(s, R);
      break;
    case kHighMid:
      bell(s, R, 1.2e-8f, 5.6e-9f);
      break;
    case kLowMid:
      bell(s, R, 2.2e-8f, 1.2e-8f);
      break;
    case kLow:
      if (q.lo_bell)
        bell(s, R, 1e-7f, 5.6e-8f);
      else
        low_shelf1(s, R);
      break;
    case kLowPassSec:
      low_pass(s, R);
      break;
    default:
      high_pass(s, R);
      break;
  }
}

void tick(ChannelEq& q) {
  for (int k = 0; k < 6; ++k) {
    Section& s = q.sec[k];
    s.wet = crossfade(s.wet, s.wet_t);
    s.dry = crossfade(s.dry, s.dry_t);
    s.freq = smooth(s.freq, s.freq_t);
    if (k < kLowPassSec) s.gain = smooth(s.gain, s.gain_t);
    countdown_step(s, [&](Section&) { redesign(q, k); });
  }
}

// The high-pass section's gain of 2 is halved in the output mix; it is
// the last section of any chain it is in.
template <int kN>
void halve_high_pass(SkewedChain<kN>& c, const ChannelEq& q) {
  c.weights(kN - 1, 0.5 * q.sec[kHighPassSec].wet, q.sec[kHighPassSec].dry);
}

// Runs sections kB .. kB + kN - 1 as the chain; the groups outside it are
// left out. A left-out group before the chain takes the chain's input, one
// after it the chain's output, and that is what is kept for it.
template <bool kStereo, int kB, int kN>
STRIP_INLINE void process(ChannelEq& q, uint32_t n) {
  const float* inL = q.head.port[kInL];
  const float* inR = kStereo ? q.head.port[kInR] : nullptr;
  float* outL = q.head.port[kOutL];
  float* outR = kStereo ? q.head.port[kOutR] : nullptr;
  constexpr bool kKeepIn = kB > 0, kKeepOut = kB + kN < 6;
  const uint32_t w = q.kept_w;
  auto keep = [&](int64_t i, float l, float r) {
    float* k = q.kept[(w + static_cast<uint32_t>(i)) & (kKept - 1)];
    k[0] = l;
    k[1] = r;
  };
  SkewedChain<kN> c(q.sec + kB);
  if (kB + kN == 6) halve_high_pass(c, q);
  run_skewed(
      c, n, q.head.counter, q.head.mask,
      [&](int64_t i) {
        const float nz = noise_at(static_cast<uint32_t>(i));
        const float l = finite_or_zero(inL[i]) + nz;
        const float r = kStereo ? finite_or_zero(inR[i]) + nz : 0.0f;
        if (kKeepIn) keep(i, l, r);
        return v2d{l, r};
      },
      [&](int64_t i, v2d y) {
        const float l = static_cast<float>(y[0]), r = kStereo ? static_cast<float>(y[1]) : 0.0f;
        outL[i] = l;
        if (kStereo) outR[i] = r;
        if (kKeepOut) keep(i, l, r);
      },
      [&] { tick(q); },
      [&](int k) {
        c.load(k, q.sec[kB + k]);
        if (kB + k == kHighPassSec) halve_high_pass(c, q);
      });
  c.store(q.sec + kB);
}

// Frames [i, stop) of a pass, within which neither the noise table nor the
// kept input wraps: the input with noise to the outputs and into kept.
template <bool kStereo>
STRIP_INLINE void pass_frames(const float* inL, const float* inR, float* outL, float* outR,
                              const float* nz, float* kept, uint32_t i, uint32_t stop) {
#if defined(__SSE2__)
  const __m128 abs_mask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  const __m128 inf = _mm_set1_ps(__builtin_inff());
  auto take = [&](const float* in) {
    const __m128 v = _mm_loadu_ps(in);
    return _mm_and_ps(v, _mm_cmplt_ps(_mm_and_ps(v, abs_mask), inf));
  };
  for (; i + 4 <= stop; i += 4, nz += 4, kept += 8) {
    const __m128 n4 = _mm_loadu_ps(nz);
    const __m128 l = _mm_add_ps(take(inL + i), n4);
    const __m128 r = kStereo ? _mm_add_ps(take(inR + i), n4) : _mm_setzero_ps();
    _mm_storeu_ps(outL + i, l);
    if (kStereo) _mm_storeu_ps(outR + i, r);
    _mm_storeu_ps(kept, _mm_unpacklo_ps(l, r));
    _mm_storeu_ps(kept + 4, _mm_unpackhi_ps(l, r));
  }
#endif
  for (; i < stop; ++i, ++nz, kept += 2) {
    const float l = finite_or_zero(inL[i]) + *nz;
    const float r = kStereo ? finite_or_zero(inR[i]) + *nz : 0.0f;
    outL[i] = l;
    if (kStereo) outR[i] = r;
    kept[0] = l;
    kept[1] = r;
  }
}

// Both groups left out: the output is the input with noise, which is what
// the chain gives with every wet weight 0 and every dry weight 1. The
// frames between two ticks go in one stretch.
template <bool kStereo>
STRIP_INLINE void pass(ChannelEq& q, uint32_t n) {
  const float* inL = q.head.port[kInL];
  const float* inR = kStereo ? q.head.port[kInR] : nullptr;
  float* outL = q.head.port[kOutL];
  float* outR = kStereo ? q.head.port[kOutR] : nullptr;
  const uint32_t w = q.kept_w;
  uint32_t i = 0;
  while (i < n) {
    const uint32_t since = (q.head.counter + i) & q.head.mask;
    if (since == 0) tick(q);
    uint32_t stop = std::min(n, i + (q.head.mask + 1 - since));
    stop = std::min(stop, i + (kNoiseSize - (i & (kNoiseSize - 1))));
    stop = std::min(stop, i + (kKept - ((w + i) & (kKept - 1))));
    pass_frames<kStereo>(inL, inR, outL, outR, &g_noise[i & (kNoiseSize - 1)],
                         q.kept[(w + i) & (kKept - 1)], i, stop);
    i = stop;
  }
}

// A group switched in again first runs its sections over the input it
// missed, so that it comes back with the state it would have had; with
// its wet weights at 0 every section of it took the group's input.
void catch_up(ChannelEq& q, int g) {
  const uint32_t n = std::min(q.out_frames[g], kKept);
  for (int k = kGroupStart[g]; k < kGroupEnd[g]; ++k) {
    Biquad2 f(q.sec[k]);
    for (uint32_t i = 0; i < n; ++i) {
      const float* x = q.kept[(q.kept_w - n + i) & (kKept - 1)];
      f.run(v2d{x[0], x[1]});
    }
    f.store(q.sec[k]);
    settle(q.sec[k]);
  }
  q.out[g] = 0;
  q.out_frames[g] = 0;
}

// Switched out, with the crossfade settled exactly on the input.
bool settled_out(const ChannelEq& q, int g) {
  for (int k = kGroupStart[g]; k < kGroupEnd[g]; ++k) {
    const Section& s = q.sec[k];
    if (s.wet_t != 0.0 || s.wet != 0.0 || s.dry != 1.0) return false;
  }
  return true;
}

template <bool kStereo>
STRIP_INLINE void process(ChannelEq& q, uint32_t n) {
  for (int g = 0; g < 2; ++g) {
    const bool out = settled_out(q, g);
    if (!out && q.out[g]) catch_up(q, g);
    q.out[g] = out;
  }
  if (q.out[0] && q.out[1])
    pass<kStereo>(q, n);
  else if (q.out[0])
    process<kStereo, kLowPassSec, 2>(q, n);
  else if (q.out[1])
    process<kStereo, 0, kLowPassSec>(q, n);
  else
    process<kStereo, 0, 6>(q, n);
  if (q.out[0] || q.out[1]) q.kept_w = (q.kept_w + n) & (kKept - 1);
  for (int g = 0; g < 2; ++g)
    if (q.out[g]) q.out_frames[g] = std::min(q.out_frames[g] + n, kKept);
  for (Section& s : q.sec) settle(s);
}

void reset(ChannelEq& q) {
  clear_state(q);
  const double T = 1.0 / static_cast<double>(q.head.rate);
  for (Section& s : q.sec) {
    s = Section{};
    s.freq = s.freq_t = 0.5;
    s.dry = s.dry_t = 1.0;
    s.T = T;
  }
}

// Knob positions limited to 0..1; one that is not a number takes the
// port's default position.
inline double knob(const Instance& in, int port, float nan_value) {
  return limit(*in.port[port], 0.0f, 1.0f, nan_value);
}

void read_controls(ChannelEq& q) {
  const Instance& in = q.head;
  for (int b = 0; b < 4; ++b) {
    Section& s = q.sec[b];
    const double f = knob(in, kHiFreq + 2 * b, 0.5f);
    const double g = knob(in, kHiFreq + 2 * b + 1, 0.5f);
    if (g != s.gain_t || f != s.freq_t) {
      s.gain_t = g;
      s.freq_t = f;
      s.countdown = 6000;
    }
  }
  const double lp = knob(in, kLpFreq, 1.0f), hp = knob(in, kHpFreq, 0.0f);
  if (lp != q.sec[kLowPassSec].freq_t) {
    q.sec[kLowPassSec].freq_t = lp;
    q.sec[kLowPassSec].countdown = 6000;
  }
  if (hp != q.sec[kHighPassSec].freq_t) {
    q.sec[kHighPassSec].freq_t = hp;
    q.sec[kHighPassSec].countdown = 6000;
  }
  const double eq = *in.port[kEqEnable] > 0.5f ? 1.0 : 0.0;
  const double filt = *in.port[kFiltEnable] > 0.5f ? 1.0 : 0.0;
  for (int k = 0; k < 6; ++k) {
    q.sec[k].wet_t = k < kLowPassSec ? eq : filt;
    q.sec[k].dry_t = 1.0 - q.sec[k].wet_t;
  }
  q.hi_bell = !(*in.port[kHiBell] == 0.0f);
  q.lo_bell = !(*in.port[kLoBell] == 0.0f);
}

constexpr uint8_t kRequired[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, kInL, kOutL};

STRIP_INLINE void run_body(LADSPA_Handle h, unsigned long count) {
  auto& q = *static_cast<ChannelEq*>(h);
  if (!connected(q.head, kRequired)) return;
  DenormalGuard guard;
  read_controls(q);
  // Mono when the right input is absent; a right input without a right
  // output is also run as mono rather than written to nowhere.
  const bool stereo = q.head.port[kInR] && q.head.port[kOutR];
  const uint32_t n = static_cast<uint32_t>(count);
  if (stereo)
    process<true>(q, n);
  else
    process<false>(q, n);
  q.head.counter += n;
}

}  // namespace

LADSPA_Handle channel_eq_instantiate(const LADSPA_Descriptor* d, unsigned long rate) {
  auto* q = make_instance<ChannelEq>(d, rate);
  if (q) d->activate(q);
  return q;
}

void channel_eq_activate(LADSPA_Handle h) { reset(*static_cast<ChannelEq*>(h)); }

STRIP_RUN_VARIANTS(channel_eq_run, run_body)

}  // namespace strip
