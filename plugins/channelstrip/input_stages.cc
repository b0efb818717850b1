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

// Soft clipper c - (4/27)c^3 reaching +-1 at +-1.5 on both channels of p
// (already single); q is the cubic term. Below -1.5 the output is -1 and q
// is -0.5.
STRIP_INLINE v2d clip(v2f p, float scale, v2f& q) {
  const v2f pf = p * scale;
  // min (1.5, x) as x < 1.5 ? x : 1.5, so a value that is not a number gives 1.5
  const v2f c = pf < 1.5f ? pf : v2f{1.5f, 1.5f};
  const v2d cd = __builtin_convertvector(c, v2d);
  const v2f qf = __builtin_convertvector(cd * (0.148148148 * cd * cd), v2f);
  const v2f o = c - qf;
  const auto low = c < -1.5f;
  q = low ? v2f{-0.5f, -0.5f} : qf;
  return __builtin_convertvector(low ? v2f{-1.0f, -1.0f} : o, v2d);
}

// The larger magnitude of the two channels.
inline float max_abs(v2f x) { return std::max(std::fabs(x[0]), std::fabs(x[1])); }

// One run of a drive stage held in registers. The seven steps of a sample
// (input and pre-emphasis, clipper and level control, de-emphasis, the four
// top cuts) run skewed: in one pass step k works on sample j - k, so their
// filter recurrences do not wait on each other. Each step does its own part
// of the tick work when it reaches a tick sample; the top cuts read the
// crossfade weights of their own sample from a short history.
template <bool kMaster>
struct DriveRun {
  static constexpr int kSteps = 7;
  explicit DriveRun(Drive& d) : s(d), p(), c(), y(), z() {}
  Drive& s;
  const float *inL, *inR;
  float *outL, *outR;
  uint32_t counter, mask;
  // step 0
  float gin_t, gin, h, A, B;
  double t;
  int32_t noise_state;
  Biquad2 pre;
  // step 1
  float m, peak_level, peak_sat, clip_scale, level, hold, follower;
  v2d wet[2], dry[2];  // stages 1-2 and 3-4
  // step 2
  float gout_t, gout;
  Biquad2 de;
  // steps 3 to 6
  Biquad2 top[4];
  // crossfade weights after the update at sample 4g, in slot g + 1
  struct Weights {
    double wet[4], dry[4];
  } * hist;
  // from each step to the next
  v2d p, c, y, z[3];

  bool at_tick(int64_t i) const { return ((counter + static_cast<uint32_t>(i)) & mask) == 0; }

  STRIP_INLINE void step0(int64_t i, bool at) {
    if (at) {
      gin = static_cast<float>(gin * 0.95 + 0.05 * gin_t + kEps);
      if (!kMaster) {
        h = static_cast<float>(h * 0.95 + t);
        A = static_cast<float>(0.5 + h + kEps);
        B = static_cast<float>(0.5 - h + kEps);
      }
    }
    const float l = finite_or_zero(inL[i]);
    const float r = finite_or_zero(inR[i]);
    float xl, xr;
    if (kMaster) {
      const float v = noise_step(noise_state);
      const float o = noise_at(static_cast<uint32_t>(i));
      noise_store(static_cast<uint32_t>(i), v);
      xl = (l + o + 10.0f * v) * gin;
      xr = (r + o + 10.0f * v) * gin;
    } else {
      const float nz = noise_at(static_cast<uint32_t>(i));
      xl = (l * A + r * B + nz) * gin;
      xr = (r * A + l * B + nz) * gin;
    }
    p = to_single(pre.run(v2d{xl, xr}));
  }

  STRIP_INLINE void step1(int64_t i, bool at) {
    if (at) m = static_cast<float>(m * 0.9955654);
    v2f q;
    const v2f in = __builtin_convertvector(p, v2f);
    c = clip(in, clip_scale, q);
    peak_level = std::max(peak_level, max_abs(in));
    const float sat = max_abs(q);
    peak_sat = std::max(peak_sat, sat);
    m = std::max(m, sat);
    if ((i & 3) == 0) {
      level = static_cast<float>(peak_level * s.lc1 + s.lc * level + kEps);
      hold = std::max(level, std::max(1.5f, s.rc * hold));
      clip_scale = 1.5f / hold;
      follower = std::max(peak_sat, static_cast<float>(s.rc * follower + kEps));
      const double xc1 = s.xc1, xc = s.xc;
      for (int k = 0; k < 2; ++k) {
        v2d u = v2d{kFade[2 * k], kFade[2 * k + 1]} * follower - 0.54691816;
        u = u < 0.0 ? splat(0.0) : (u > 1.0 ? splat(1.0) : u);
        wet[k] = u * xc1 + xc * wet[k] + kEps;
        dry[k] = (1.0 - u) * xc1 + xc * dry[k] + kEps;
      }
      save(hist[((i >> 2) + 1) & 7]);
      peak_level = peak_sat = 0.0f;
    }
  }

  // Lanes are read from copies: a lane of a member would keep the whole
  // run record out of registers.
  STRIP_INLINE void save(Weights& h) const {
    for (int k = 0; k < 2; ++k) {
      const v2d w = wet[k], d = dry[k];
      h.wet[2 * k] = w[0];
      h.wet[2 * k + 1] = w[1];
      h.dry[2 * k] = d[0];
      h.dry[2 * k + 1] = d[1];
    }
  }

  STRIP_INLINE void step2(int64_t, bool at) {
    if (at) gout = static_cast<float>(gout * 0.95 + 0.05 * gout_t + kEps);
    y = to_single(de.run(c) * splat(gout));
  }

  // Top cut k (0..3) on sample i.
  template <int k>
  STRIP_INLINE void top_step(int64_t i) {
    const Weights& h = hist[((i + 3) >> 2) & 7];
    const v2d x = k == 0 ? y : z[k - 1];
    const v2d o = top[k].run(x) * splat(h.wet[k]) + x * splat(h.dry[k]);
    if (k < 3) {
      z[k] = to_single(o);
    } else {
      outL[i] = static_cast<float>(o[0]);
      outR[i] = static_cast<float>(o[1]);
    }
  }

  STRIP_INLINE void step(int k, int64_t i, bool at) {
    switch (k) {
      case 0:
        step0(i, at);
        break;
      case 1:
        step1(i, at);
        break;
      case 2:
        step2(i, at);
        break;
      case 3:
        top_step<0>(i);
        break;
      case 4:
        top_step<1>(i);
        break;
      case 5:
        top_step<2>(i);
        break;
      default:
        top_step<3>(i);
        break;
    }
  }

  // All steps at once; tick is the step that reaches a tick sample, or -1.
  STRIP_INLINE void steady(int64_t j, int tick) {
    top_step<3>(j - 6);
    top_step<2>(j - 5);
    top_step<1>(j - 4);
    top_step<0>(j - 3);
    step2(j - 2, tick == 2);
    step1(j - 1, tick == 1);
    step0(j, tick == 0);
  }

  STRIP_INLINE void run(uint32_t n) {
    const int64_t end = static_cast<int64_t>(n) + kSteps - 1;
    int64_t j = 0;
    while (j < end) {
      if (j >= kSteps - 1 && j < n) {
        // Only the first three steps have tick work.
        const uint32_t since = (counter + static_cast<uint32_t>(j)) & mask;
        if (since < 3) {
          steady(j, static_cast<int>(since));
          ++j;
          continue;
        }
        const int64_t stop = std::min<int64_t>(n, j + (mask + 1 - since));
        for (; j < stop; ++j) steady(j, -1);
        continue;
      }
      // Filling or draining: step by step.
      for (int k = kSteps - 1; k >= 0; --k) {
        const int64_t i = j - k;
        if (i >= 0 && i < n) step(k, i, k < 3 && at_tick(i));
      }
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
  for (int k = 0; k < 4; ++k) {
    r.top[k] = Biquad2(s.sec[kTop1 + k]);
    hist[0].wet[k] = s.wet[k];
    hist[0].dry[k] = s.dry[k];
  }
  r.wet[0] = v2d{s.wet[0], s.wet[1]};
  r.wet[1] = v2d{s.wet[2], s.wet[3]};
  r.dry[0] = v2d{s.dry[0], s.dry[1]};
  r.dry[1] = v2d{s.dry[2], s.dry[3]};
  r.peak_level = r.peak_sat = 0.0f;
  r.clip_scale = s.clip_scale;
  r.level = s.level;
  r.hold = s.hold;
  r.follower = s.follower;

  r.run(n);

  r.pre.store(s.sec[kPre]);
  r.de.store(s.sec[kDe]);
  typename DriveRun<kMaster>::Weights last;
  r.save(last);
  for (int k = 0; k < 4; ++k) {
    r.top[k].store(s.sec[kTop1 + k]);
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

void channel_pre_activate(LADSPA_Handle h) { clear_state(*static_cast<Instance*>(h)); }

STRIP_RUN_VARIANTS(channel_pre_run, channel_pre_body)

LADSPA_Handle marten_pre_instantiate(const LADSPA_Descriptor* d, unsigned long rate) { return drive_instantiate(d, rate); }

void marten_pre_activate(LADSPA_Handle h) {
  auto& s = *static_cast<Drive*>(h);
  clear_state(s);
  drive_setup(s);
}

STRIP_RUN_VARIANTS(marten_pre_run, marten_pre_body)

LADSPA_Handle master_pre_instantiate(const LADSPA_Descriptor* d, unsigned long rate) { return drive_instantiate(d, rate); }

void master_pre_activate(LADSPA_Handle h) {
  auto& s = *static_cast<Drive*>(h);
  clear_state(s);
  drive_setup(s);
  int32_t state = 1;
  for (uint32_t k = 0; k < kNoiseSize; ++k) noise_store(k, noise_step(state));
  __atomic_store(&g_noise_state, &state, __ATOMIC_RELAXED);
}

STRIP_RUN_VARIANTS(master_pre_run, master_pre_body)

}  // namespace strip
