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

void channel_pre_process(Instance& in, uint32_t n) {
  const float* src = in.port[kCpIn];
  float* dst = in.port[kCpOut];
  for (uint32_t i = 0; i < n; ++i) {
    float x = src[i];
    if (x != x)
      x = 0.0f;
    else
      x = x < -10.0f ? -10.0f : (x > 10.0f ? 10.0f : x);
    dst[i] = x + noise_at(i);
  }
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

// Soft clipper c - (4/27)c^3 reaching +-1 at +-1.5; q is the cubic term.
inline float clip(float p, float scale, float& q) {
  const float c = std::min(1.5f, p * scale);
  if (c < -1.5f) {
    q = -0.5f;
    return -1.0f;
  }
  q = static_cast<float>(c * (0.148148148 * c * c));
  return c - q;
}

template <bool kMaster>
void drive_process(Drive& s, const DrivePorts& pt, uint32_t n) {
  Instance& in = s.head;
  const float* inL = in.port[pt.in_l];
  const float* inR = in.port[pt.in_r];
  float* outL = in.port[pt.out_l];
  float* outR = in.port[pt.out_r];

  const float d = kMaster ? limit(*in.port[pt.drive], -40.0f, 0.0f, -20.0f) : limit(*in.port[pt.drive], -30.0f, 10.0f, -10.0f);
  const float gin_t = static_cast<float>(std::pow(10.0, 0.05 * d));
  const float gout_t = static_cast<float>(std::pow(10.0, -0.05 * d));
  double t = 0.0;
  if (!kMaster) {
    float w = *in.port[pt.width];
    if (w == w) {
      w = w < 0.0f ? 0.0f : (w > 1.0f ? 1.0f : w);
      const int index = static_cast<int>(w * 1024.0f + 0.5f);
      t = index > 1023 ? 0.025 : static_cast<double>(0.5f * g_sine[index]) * 0.05;
    }
  }
  float m = static_cast<float>(s.meter + kEps);

  int32_t noise_state = 0;
  if (kMaster) __atomic_load(&g_noise_state, &noise_state, __ATOMIC_RELAXED);

  float gin = s.g_in, gout = s.g_out, h = s.h;
  float A = static_cast<float>(0.5 + h + kEps), B = static_cast<float>(0.5 - h + kEps);
  Biquad2 pre(s.sec[kPre]), de(s.sec[kDe]);
  Biquad2 top[4] = {Biquad2(s.sec[kTop1]), Biquad2(s.sec[kTop1 + 1]), Biquad2(s.sec[kTop1 + 2]),
                    Biquad2(s.sec[kTop1 + 3])};
  v2d wet[4], dry[4];
  for (int k = 0; k < 4; ++k) {
    wet[k] = splat(s.wet[k]);
    dry[k] = splat(s.dry[k]);
  }
  float peak_level = 0.0f, peak_sat = 0.0f;

  for (uint32_t i = 0; i < n; ++i) {
    if (at_tick(in)) {
      gin = static_cast<float>(gin * 0.95 + 0.05 * gin_t + kEps);
      gout = static_cast<float>(gout * 0.95 + 0.05 * gout_t + kEps);
      if (!kMaster) {
        h = static_cast<float>(h * 0.95 + t);
        A = static_cast<float>(0.5 + h + kEps);
        B = static_cast<float>(0.5 - h + kEps);
      }
      m = static_cast<float>(m * 0.9955654);
    }
    const float l = finite_or_zero(inL[i]);
    const float r = finite_or_zero(inR[i]);
    float xl, xr;
    if (kMaster) {
      const float v = noise_step(noise_state);
      const float o = noise_at(i);
      noise_store(i, v);
      xl = (l + o + 10.0f * v) * gin;
      xr = (r + o + 10.0f * v) * gin;
    } else {
      const float nz = noise_at(i);
      xl = (l * A + r * B + nz) * gin;
      xr = (r * A + l * B + nz) * gin;
    }
    const v2d p = to_single(pre.run(v2d{xl, xr}));
    float ql, qr;
    const float cl = clip(static_cast<float>(p[0]), s.clip_scale, ql);
    const float cr = clip(static_cast<float>(p[1]), s.clip_scale, qr);
    const v2d y = to_single(de.run(v2d{cl, cr}) * splat(gout));
    v2d x = y;
    for (int k = 0; k < 3; ++k) x = to_single(top[k].run(x) * wet[k] + x * dry[k]);
    const v2d o = top[3].run(x) * wet[3] + x * dry[3];
    outL[i] = static_cast<float>(o[0]);
    outR[i] = static_cast<float>(o[1]);

    peak_level = std::max(peak_level, std::max(std::fabs(static_cast<float>(p[0])), std::fabs(static_cast<float>(p[1]))));
    const float sat = std::max(std::fabs(ql), std::fabs(qr));
    peak_sat = std::max(peak_sat, sat);
    m = std::max(m, sat);

    if ((i & 3) == 0) {
      s.level = static_cast<float>(peak_level * s.lc1 + s.lc * s.level + kEps);
      s.hold = std::max(s.level, std::max(1.5f, s.rc * s.hold));
      s.clip_scale = 1.5f / s.hold;
      s.follower = std::max(peak_sat, static_cast<float>(s.rc * s.follower + kEps));
      for (int k = 0; k < 4; ++k) {
        double u = kFade[k] * s.follower - 0.54691816;
        u = u < 0.0 ? 0.0 : (u > 1.0 ? 1.0 : u);
        s.wet[k] = u * s.xc1 + s.xc * s.wet[k] + kEps;
        s.dry[k] = (1.0 - u) * s.xc1 + s.xc * s.dry[k] + kEps;
        wet[k] = splat(s.wet[k]);
        dry[k] = splat(s.dry[k]);
      }
      peak_level = peak_sat = 0.0f;
    }
    ++in.counter;
  }

  pre.store(s.sec[kPre]);
  de.store(s.sec[kDe]);
  for (int k = 0; k < 4; ++k) top[k].store(s.sec[kTop1 + k]);
  s.g_in = gin;
  s.g_out = gout;
  s.h = h;
  if (kMaster) __atomic_store(&g_noise_state, &noise_state, __ATOMIC_RELAXED);
  s.meter = m;
  *in.port[pt.meter] = 2.0f * m;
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

}  // namespace

LADSPA_Handle channel_pre_instantiate(const LADSPA_Descriptor* d, unsigned long rate) {
  auto* s = make_instance<Instance>(d, rate);
  if (s) d->activate(s);
  return s;
}

void channel_pre_activate(LADSPA_Handle h) { clear_state(*static_cast<Instance*>(h)); }

void channel_pre_run(LADSPA_Handle h, unsigned long n) {
  auto& in = *static_cast<Instance*>(h);
  if (!in.port[kCpIn] || !in.port[kCpOut]) return;
  channel_pre_process(in, static_cast<uint32_t>(n));
}

LADSPA_Handle marten_pre_instantiate(const LADSPA_Descriptor* d, unsigned long rate) { return drive_instantiate(d, rate); }

void marten_pre_activate(LADSPA_Handle h) {
  auto& s = *static_cast<Drive*>(h);
  clear_state(s);
  drive_setup(s);
}

void marten_pre_run(LADSPA_Handle h, unsigned long n) {
  auto& s = *static_cast<Drive*>(h);
  if (!connected(s.head, kMartenRequired)) return;
  DenormalGuard guard;
  drive_process<false>(s, kMartenPorts, static_cast<uint32_t>(n));
}

LADSPA_Handle master_pre_instantiate(const LADSPA_Descriptor* d, unsigned long rate) { return drive_instantiate(d, rate); }

void master_pre_activate(LADSPA_Handle h) {
  auto& s = *static_cast<Drive*>(h);
  clear_state(s);
  drive_setup(s);
  int32_t state = 1;
  for (uint32_t k = 0; k < kNoiseSize; ++k) noise_store(k, noise_step(state));
  __atomic_store(&g_noise_state, &state, __ATOMIC_RELAXED);
}

void master_pre_run(LADSPA_Handle h, unsigned long n) {
  auto& s = *static_cast<Drive*>(h);
  if (!connected(s.head, kMasterRequired)) return;
  *s.head.port[kMasterPorts.latency] = 0.0f;
  DenormalGuard guard;
  drive_process<true>(s, kMasterPorts, static_cast<uint32_t>(n));
}

}  // namespace strip
