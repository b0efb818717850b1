// Input stages: the track stage (limit and noise) and the tape-style drive
// stages of the mix busses and the master bus.
#include <algorithm>
#include <cmath>

#include "filter_section.h"
#include "strip_common.h"
#include "strip_processors.h"

namespace strip {
namespace {

// ---- track input stage ---------------------------------------------------

enum : uint8_t { kCpIn = 0, kCpOut = 1 };

typedef float v4f __attribute__((vector_size(16)));

// Limited to +-10; a value that is not a number passes both limits and
// becomes 0 after them.
template <class V>
STRIP_INLINE V limit_input(V x) {
  x = x < -10.0f ? -10.0f : x;
  x = x > 10.0f ? 10.0f : x;
  return x == x ? x : 0.0f;
}

STRIP_INLINE void channel_pre_process(Instance& in, uint32_t n) {
  const float* src = in.port[kCpIn];
  float* dst = in.port[kCpOut];
  uint32_t i = 0;
  // Four at a time while the noise index does not wrap; an output may be
  // its own input, each sample being read before it is written.
  for (; i + 4 <= n && ((i + 3) & (kNoiseSize - 1)) >= 3; i += 4) {
    v4f x, nz;
    std::memcpy(&x, src + i, sizeof x);
    std::memcpy(&nz, &g_noise[i & (kNoiseSize - 1)], sizeof nz);
    x = limit_input(x) + nz;
    std::memcpy(dst + i, &x, sizeof x);
  }
  for (; i < n; ++i) dst[i] = limit_input(src[i]) + noise_at(i);
}

// ---- drive stages ----------------------------------------------------------

// Port numbers of the two drive stages; the master stage has no width.
struct DrivePorts {
  uint8_t drive, width, meter, latency, in_l, in_r, out_l, out_r;
};
constexpr uint8_t kNone = 0xff;
constexpr DrivePorts kMartenPorts{0, 1, 2, kNone, 3, 4, 5, 6};
constexpr DrivePorts kMasterPorts{0, kNone, 1, 2, 3, 4, 5, 6};

enum : int { kPre = 0, kDe = 1, kTop1 = 2 };

struct Drive {
  Instance head;
  float g_in, g_out, h, level, hold, clip_scale, follower, meter;
  float rc, lc, lc1, xc, xc1;
  double wet[4], dry[4];
  Section sec[6];
};

constexpr double kFade[4] = {70.00552457, 24.75069057, 8.75069057, 3.09383632};
constexpr double kTopFreq[4] = {14000.0, 11111.8076171875, 8819.447265625, 7000.0};

void drive_setup(Drive& s) {
  s.g_in = s.g_out = 1.0f;
  s.h = 0.5f;
  s.level = 0.0f;
  s.hold = 1.5f;
  s.clip_scale = 1.0f;
  s.follower = 0.0f;
  s.meter = 0.0f;
  const double rate = static_cast<float>(s.head.rate);
  s.rc = coef(-1.0 / (rate * 0.02));
  s.lc = coef(-1.0 / (rate * 0.00375));
  s.lc1 = 1.0f - s.lc;
  s.xc = coef(-1.0 / (rate * 0.005));
  s.xc1 = 1.0f - s.xc;
  for (int k = 0; k < 4; ++k) {
    s.wet[k] = 0.0;
    s.dry[k] = 1.0;
  }
  const double T = 1.0 / static_cast<double>(s.head.rate);
  for (Section& sec : s.sec) sec.T = T;
  design(s.sec[kPre], 7.0, 350.0, 1.0, kLowShelf);
  design(s.sec[kDe], -7.0, 350.0, 1.0, kLowShelf);
  for (int k = 0; k < 4; ++k) design(s.sec[kTop1 + k], -3.0, kTopFreq[k], 1.0, kHighShelf);
}

// Soft clipper c - (4/27)c^3 reaching +-1 at +-1.5 on both channels (in
// the low two lanes), in two steps: its input c = min (1.5, p * scale) from
// the single-precision p, then the output and the cubic term q. Below -1.5
// the output is -1 and q is -0.5.
STRIP_INLINE __m128 clip_input(__m128 p, float scale) {
  // min (1.5, x) as x < 1.5 ? x : 1.5, so a value that is not a number gives 1.5
  return _mm_min_ps(_mm_mul_ps(p, _mm_set1_ps(scale)), _mm_set1_ps(1.5f));
}
STRIP_INLINE v2d clip_output(__m128 c, __m128& q) {
  const __m128d cd = _mm_cvtps_pd(c);
  const __m128 qf =
      _mm_cvtpd_ps(_mm_mul_pd(cd, _mm_mul_pd(_mm_mul_pd(_mm_set1_pd(0.148148148), cd), cd)));
  const __m128 o = _mm_sub_ps(c, qf);
  const __m128 low = _mm_cmplt_ps(c, _mm_set1_ps(-1.5f));
  q = _mm_or_ps(_mm_and_ps(low, _mm_set1_ps(-0.5f)), _mm_andnot_ps(low, qf));
  return reinterpret_cast<v2d>(
      _mm_cvtps_pd(_mm_or_ps(_mm_and_ps(low, _mm_set1_ps(-1.0f)), _mm_andnot_ps(low, o))));
}

// The larger magnitude of the two channels in the low lanes, as
// std::max (|x0|, |x1|).
STRIP_INLINE float max_abs(__m128 x) {
  const __m128 a = _mm_and_ps(x, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)));
  return std::max(_mm_cvtss_f32(a), _mm_cvtss_f32(_mm_shuffle_ps(a, a, 1)));
}

// One run of a drive stage held in registers. The steps of a sample run
// skewed, so that no step waits on another within a pass and their filter
// recurrences overlap: in one pass the input works on sample j, the
// pre-emphasis on j-1, the level control on j-2, the clipper's input on j-3
// and its output on j-4, the saturation follower and the de-emphasis on
// j-5 and the four top cuts on j-6 to j-9, cuts 1 and 3 and cuts 2 and 4
// side by side in wide registers. The level control only needs the
// pre-emphasised signal, so the clipper finds its scale ready; the follower
// only needs the clipper's cubic terms. Each step does its own part of the
// tick work when it reaches a tick sample; the cuts read the crossfade
// weights of their own sample from a short history.
template <bool kMaster>
struct DriveRun {
  static constexpr int kDepth = 9;  // the last cut's lag
  explicit DriveRun(Drive& d) : s(d), x(), p1(), p2(), ci(), c(), q(), y(), z1(), z2(), z3() {}
  Drive& s;
  const float *inL, *inR;
  float *outL, *outR;
  uint32_t counter, mask;
  // input
  float gin_t, gin, h, A, B;
  double t;
  int32_t noise_state;
  Biquad2 pre;
  // level control
  float peak_level, clip_scale, level, hold;
  // clipper: the scales for the last two samples the level control saw
  float cs1, cs2;
  // follower
  float m, peak_sat, follower;
  v2d wet[2], dry[2];  // stages 1-2 and 3-4
  // de-emphasis
  float gout_t, gout;
  Biquad2 de;
  // top cuts 1 and 3, 2 and 4
  Biquad4 top13, top24;
  // crossfade weights after the update at sample 4g, in slot g + 1
  struct Weights {
    double wet[4], dry[4];
  } * hist;
  // from each step to the next: the input, the pre-emphasised signal of one
  // and two passes ago, the clipper's input, its output and cubic terms, the
  // de-emphasised signal, the cuts' outputs
  v2d x, p1, p2;
  __m128 ci;
  v2d c, q, y, z1, z2, z3;

  bool at_tick(int64_t i) const { return ((counter + static_cast<uint32_t>(i)) & mask) == 0; }

  STRIP_INLINE v2d input(int64_t i, bool at) {
    if (at) {
      gin = static_cast<float>(smooth(gin, gin_t));
      if (!kMaster) {
        h = static_cast<float>(h * 0.95 + t);
        A = static_cast<float>(0.5 + h + kEps);
        B = static_cast<float>(0.5 - h + kEps);
      }
    }
    // Left and right in the low lanes; samples that are not finite become 0.
    __m128 lr = _mm_unpacklo_ps(_mm_load_ss(inL + i), _mm_load_ss(inR + i));
    const __m128 magnitude = _mm_and_ps(lr, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)));
    lr = _mm_and_ps(lr, _mm_cmplt_ps(magnitude, _mm_set1_ps(__builtin_inff())));
    __m128 x;
    if (kMaster) {
      const float v = noise_step(noise_state);
      const float o = noise_at(static_cast<uint32_t>(i));
      noise_store(static_cast<uint32_t>(i), v);
      x = _mm_add_ps(_mm_add_ps(lr, _mm_set1_ps(o)), _mm_set1_ps(10.0f * v));
    } else {
      const float nz = noise_at(static_cast<uint32_t>(i));
      const __m128 rl = _mm_shuffle_ps(lr, lr, _MM_SHUFFLE(3, 2, 0, 1));
      x = _mm_add_ps(_mm_add_ps(_mm_mul_ps(lr, _mm_set1_ps(A)), _mm_mul_ps(rl, _mm_set1_ps(B))),
                     _mm_set1_ps(nz));
    }
    return reinterpret_cast<v2d>(_mm_cvtps_pd(_mm_mul_ps(x, _mm_set1_ps(gin))));
  }

  // Level, hold and clip scale from sample i's pre-emphasised value.
  STRIP_INLINE void level_control(int64_t i) {
    peak_level = std::max(peak_level, max_abs(_mm_cvtpd_ps(reinterpret_cast<__m128d>(p1))));
    if ((i & 3) == 0) {
      level = static_cast<float>(peak_level * s.lc1 + s.lc * level + kEps);
      hold = std::max(level, std::max(1.5f, s.rc * hold));
      clip_scale = 1.5f / hold;
      peak_level = 0.0f;
    }
  }

  // Saturation meter, follower and crossfade weights from sample i's
  // cubic terms.
  STRIP_INLINE void follow(int64_t i, bool at) {
    if (at) m = static_cast<float>(m * 0.9955654);
    const float sat = max_abs(_mm_cvtpd_ps(reinterpret_cast<__m128d>(q)));
    peak_sat = std::max(peak_sat, sat);
    m = std::max(m, sat);
    if ((i & 3) == 0) {
      follower = std::max(peak_sat, static_cast<float>(s.rc * follower + kEps));
      const double xc1 = s.xc1, xc = s.xc;
      for (int k = 0; k < 2; ++k) {
        v2d u = v2d{kFade[2 * k], kFade[2 * k + 1]} * follower - 0.54691816;
        u = u < 0.0 ? splat(0.0) : (u > 1.0 ? splat(1.0) : u);
        wet[k] = u * xc1 + xc * wet[k] + kEps;
        dry[k] = (1.0 - u) * xc1 + xc * dry[k] + kEps;
      }
      save(hist[((i >> 2) + 1) & 7]);
      peak_sat = 0.0f;
    }
  }

  // Lanes are read from copies: a lane of a member would keep the whole
  // run record out of registers.
  STRIP_INLINE void save(Weights& w) const {
    for (int k = 0; k < 2; ++k) {
      const v2d a = wet[k], d = dry[k];
      w.wet[2 * k] = a[0];
      w.wet[2 * k + 1] = a[1];
      w.dry[2 * k] = d[0];
      w.dry[2 * k + 1] = d[1];
    }
  }

  // Weights of cut k at sample i and of cut k + 2 at sample i - 2.
  STRIP_INLINE void weights(int k, int64_t i, v4d& w, v4d& d) const {
    const Weights& a = hist[((i + 3) >> 2) & 7];
    const Weights& b = hist[((i + 1) >> 2) & 7];
    w = v4d{a.wet[k], a.wet[k], b.wet[k + 2], b.wet[k + 2]};
    d = v4d{a.dry[k], a.dry[k], b.dry[k + 2], b.dry[k + 2]};
  }

  // One pass. kMasked: filling or draining, where only the steps whose
  // sample lies in 0 .. n-1 run; tick is otherwise the lag of the step
  // that reaches a tick sample, or -1.
  template <bool kMasked>
  STRIP_INLINE void pass(int64_t j, int tick, uint32_t n) {
    auto on = [&](int lag) { return !kMasked || (j - lag >= 0 && j - lag < n); };
    auto at = [&](int lag) { return kMasked ? on(lag) && at_tick(j - lag) : tick == lag; };
    // Top cuts 1 and 3 on samples j-6 and j-8, 2 and 4 on j-7 and j-9.
    v4d w13, d13, w24, d24;
    weights(0, j - 6, w13, d13);
    weights(1, j - 7, w24, d24);
    const v4d x13 = join(y, z2), x24 = join(z1, z3);
    const Biquad4 old13 = top13, old24 = top24;
    const v4d o13 = to_single(top13.run(x13) * w13 + x13 * d13);
    const v4d o24 = to_single(top24.run(x24) * w24 + x24 * d24);
    if (on(9)) {
      const v2d o = high(o24);
      outL[j - 9] = static_cast<float>(o[0]);
      outR[j - 9] = static_cast<float>(o[1]);
    }
    if (kMasked) {
      top13.keep(old13, on(6), on(8));
      top24.keep(old24, on(7), on(9));
    }
    z1 = low(o13);
    z2 = low(o24);
    z3 = high(o13);
    if (on(5)) {
      if (at(5)) gout = static_cast<float>(smooth(gout, gout_t));
      y = de.run(c) * splat(gout);
      follow(j - 5, at(5));
    }
    if (on(4)) {
      __m128 qf;
      c = clip_output(ci, qf);
      q = reinterpret_cast<v2d>(_mm_cvtps_pd(qf));
    }
    if (on(3)) ci = clip_input(_mm_cvtpd_ps(reinterpret_cast<__m128d>(p2)), cs2);
    cs2 = cs1;
    p2 = p1;
    if (on(2)) level_control(j - 2);
    cs1 = clip_scale;
    if (on(1)) p1 = to_single(pre.run(x));
    if (on(0)) x = input(j, at(0));
  }

  STRIP_INLINE void run(uint32_t n) {
    const int64_t end = static_cast<int64_t>(n) + kDepth;
    int64_t j = 0;
    while (j < end) {
      if (j >= kDepth && j < n) {
        // Only the input, the follower and the de-emphasis have tick work.
        const uint32_t since = (counter + static_cast<uint32_t>(j)) & mask;
        if (since <= 5) {
          pass<false>(j, static_cast<int>(since), n);
          ++j;
          continue;
        }
        const int64_t stop = std::min<int64_t>(n, j + (mask + 1 - since));
        for (; j < stop; ++j) pass<false>(j, -1, n);
        continue;
      }
      pass<true>(j, -1, n);
      ++j;
    }
  }
};

template <bool kMaster>
STRIP_INLINE void drive_process(Drive& s, const DrivePorts& pt, uint32_t n) {
  Instance& in = s.head;
  DriveRun<kMaster> r(s);
  typename DriveRun<kMaster>::Weights hist[8];
  r.hist = hist;
  r.inL = in.port[pt.in_l];
  r.inR = in.port[pt.in_r];
  r.outL = in.port[pt.out_l];
  r.outR = in.port[pt.out_r];
  r.counter = in.counter;
  r.mask = in.mask;

  const float d = kMaster ? limit(*in.port[pt.drive], -40.0f, 0.0f, -20.0f)
                          : limit(*in.port[pt.drive], -30.0f, 10.0f, -10.0f);
  r.gin_t = static_cast<float>(std::pow(10.0, 0.05 * d));
  r.gout_t = static_cast<float>(std::pow(10.0, -0.05 * d));
  r.t = 0.0;
  if (!kMaster) {
    float w = *in.port[pt.width];
    if (w == w) {
      w = w < 0.0f ? 0.0f : (w > 1.0f ? 1.0f : w);
      const int index = static_cast<int>(w * 1024.0f + 0.5f);
      r.t = index > 1023 ? 0.025 : static_cast<double>(0.5f * g_sine[index]) * 0.05;
    }
  }
  r.m = static_cast<float>(s.meter + kEps);
  r.noise_state = 0;
  if (kMaster) __atomic_load(&g_noise_state, &r.noise_state, __ATOMIC_RELAXED);
  r.gin = s.g_in;
  r.gout = s.g_out;
  r.h = s.h;
  r.A = static_cast<float>(0.5 + r.h + kEps);
  r.B = static_cast<float>(0.5 - r.h + kEps);
  r.pre = Biquad2(s.sec[kPre]);
  r.de = Biquad2(s.sec[kDe]);
  r.top13 = Biquad4(s.sec[kTop1], s.sec[kTop1 + 2]);
  r.top24 = Biquad4(s.sec[kTop1 + 1], s.sec[kTop1 + 3]);
  for (int k = 0; k < 4; ++k) {
    hist[0].wet[k] = s.wet[k];
    hist[0].dry[k] = s.dry[k];
  }
  r.wet[0] = v2d{s.wet[0], s.wet[1]};
  r.wet[1] = v2d{s.wet[2], s.wet[3]};
  r.dry[0] = v2d{s.dry[0], s.dry[1]};
  r.dry[1] = v2d{s.dry[2], s.dry[3]};
  r.peak_level = r.peak_sat = 0.0f;
  r.clip_scale = s.clip_scale;
  r.cs1 = r.cs2 = s.clip_scale;
  r.level = s.level;
  r.hold = s.hold;
  r.follower = s.follower;

  r.run(n);

  r.pre.store(s.sec[kPre]);
  r.de.store(s.sec[kDe]);
  typename DriveRun<kMaster>::Weights last;
  r.save(last);
  r.top13.store(s.sec[kTop1], s.sec[kTop1 + 2]);
  r.top24.store(s.sec[kTop1 + 1], s.sec[kTop1 + 3]);
  for (int k = 0; k < 4; ++k) {
    s.wet[k] = last.wet[k];
    s.dry[k] = last.dry[k];
  }
  s.level = r.level;
  s.hold = r.hold;
  s.clip_scale = r.clip_scale;
  s.follower = r.follower;
  // A sample near the single-precision limit can overflow the emphasised
  // signal: the filter states and the level control then hold inf or NaN
  // (an infinite hold silences the clipper for good). Those start again.
  for (Section& sec : s.sec) settle(sec);
  if (!std::isfinite(s.level)) s.level = 0.0f;
  if (!std::isfinite(s.hold)) {
    s.hold = 1.5f;
    s.clip_scale = 1.0f;
  }
  s.g_in = r.gin;
  s.g_out = r.gout;
  s.h = r.h;
  if (kMaster) __atomic_store(&g_noise_state, &r.noise_state, __ATOMIC_RELAXED);
  s.meter = r.m;
  in.counter += n;
  *in.port[pt.meter] = 2.0f * r.m;
}

constexpr uint8_t kMartenRequired[] = {0, 1, 2, 3, 4, 5, 6};
constexpr uint8_t kMasterRequired[] = {0, 1, 2, 3, 4, 5, 6};

// Both drive stages are set up alike; they differ in activate and run.
LADSPA_Handle drive_instantiate(const LADSPA_Descriptor* d, unsigned long rate) {
  auto* s = make_instance<Drive>(d, rate);
  if (!s) return nullptr;
  drive_setup(*s);
  d->activate(s);
  return s;
}

STRIP_INLINE void channel_pre_body(LADSPA_Handle h, unsigned long n) {
  auto& in = *static_cast<Instance*>(h);
  if (!in.port[kCpIn] || !in.port[kCpOut]) return;
  channel_pre_process(in, static_cast<uint32_t>(n));
}

STRIP_INLINE void marten_pre_body(LADSPA_Handle h, unsigned long n) {
  auto& s = *static_cast<Drive*>(h);
  if (!connected(s.head, kMartenRequired)) return;
  DenormalGuard guard;
  drive_process<false>(s, kMartenPorts, static_cast<uint32_t>(n));
}

STRIP_INLINE void master_pre_body(LADSPA_Handle h, unsigned long n) {
  auto& s = *static_cast<Drive*>(h);
  if (!connected(s.head, kMasterRequired)) return;
  *s.head.port[kMasterPorts.latency] = 0.0f;
  DenormalGuard guard;
  drive_process<true>(s, kMasterPorts, static_cast<uint32_t>(n));
}

}  // namespace

LADSPA_Handle channel_pre_instantiate(const LADSPA_Descriptor* d, unsigned long rate) {
  auto* s = make_instance<Instance>(d, rate);
  if (s) d->activate(s);
  return s;
}

// The input stages keep their state across activate: instantiate sets it up.
void channel_pre_activate(LADSPA_Handle) {}

STRIP_RUN_VARIANTS(channel_pre_run, channel_pre_body)

LADSPA_Handle marten_pre_instantiate(const LADSPA_Descriptor* d, unsigned long rate) {
  return drive_instantiate(d, rate);
}

void marten_pre_activate(LADSPA_Handle) {}

STRIP_RUN_VARIANTS(marten_pre_run, marten_pre_body)

LADSPA_Handle master_pre_instantiate(const LADSPA_Descriptor* d, unsigned long rate) {
  return drive_instantiate(d, rate);
}

// Only the saturation meter and the library's noise table start again.
void master_pre_activate(LADSPA_Handle h) {
  static_cast<Drive*>(h)->meter = 0.0f;
  int32_t state = 1;
  for (uint32_t k = 0; k < kNoiseSize; ++k) noise_store(k, noise_step(state));
  __atomic_store(&g_noise_state, &state, __ATOMIC_RELAXED);
}

STRIP_RUN_VARIANTS(master_pre_run, master_pre_body)

}  // namespace strip
