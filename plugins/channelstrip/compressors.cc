// The three compressors: a detector on the squared input, a gain computer
// in the bit-pattern log2 domain with peak and hold stages, a gain gliding
// between detector updates, smoothed makeup and a gain-reduction meter.
#include <algorithm>
#include <cmath>

#include "strip_common.h"
#include "strip_processors.h"

namespace strip {
namespace {

enum : uint8_t {
  kEnable = 1,
  kThreshold = 2,
  kSpeed = 3,
  kMode = 4,
  kMakeup = 5,
  kRedux = 6,
  kInL = 7,
  kInR = 8,
  kOutL = 9,
  kOutR = 10,
  kSidechain = 11,
};

constexpr float kOvershoot = 2.781828f;

struct Comp {
  Instance head;
  float gain, step, makeup, meter, env, s, pk, hold, integ, floor;
};

struct Kind {
  float thr_lo, thr_hi, makeup_hi;
  int max_mode;
  bool track;  // track strips: left ports required, mono without a right input
};
constexpr Kind kChannel{-50.0f, 3.0f, 20.0f, 2, true};
constexpr Kind kMarten{-30.0f, 3.0f, 10.0f, 3, false};
constexpr Kind kMaster{-20.0f, 3.0f, 10.0f, 2, false};

// Per-run constants of the selected kernel.
struct Params {
  float thr, k, a, a1, b, r, f, w, inc, fa;
};

Params params(int mode, double T, double speed, double rate) {
  Params p{};
  if (mode == 0 || mode == 3) {
    p.thr = static_cast<float>((T - 2.4) * 0.332192808 + 127.0);
    if (mode == 0) {
      p.k = 0.10714286f;
      const float A = static_cast<float>(std::exp(speed * 1.609437912) * 20.0);
      p.a = A > 0.0f ? coef(-1.0 / (rate * 2.5e-4 * A)) : 0.0f;
      p.r = coef(-2.0 / (rate * 2.5e-4 * 20.0));
    } else {
      p.k = 0.5f;
      p.a = coef(-1.0 / (rate * 2.5e-4 * 5.0));
      const float e = static_cast<float>(std::exp(speed * 1.844439) * 316.227);
      p.r = e > 0.0f ? coef(-2.0 / (rate * 2.5e-4 * e)) : 0.0f;
    }
  } else if (mode == 1) {
    p.thr = static_cast<float>(T * 0.166096404);
    const float c = static_cast<float>(std::log(10.0) * 0.5);
    const float R = static_cast<float>(static_cast<float>(std::exp(-c) * 10.0) * std::exp(c * speed));
    p.k = R > 0.0f ? static_cast<float>(1.0 - 1.0 / R) : 0.0f;
    p.a = coef(-1.0 / (rate * 2.5e-4 * 5.0));
    p.b = coef(-1.0 / (rate * 2.5e-4 * 15.0));
  } else {
    p.thr = static_cast<float>(T * 0.166096404);
    const double d = rate * 0.001;
    p.a = coef(-1.0 / (d * 5.0));
    const double ln15 = static_cast<float>(std::log(15.0));
    p.f = coef(-1.0 / (std::exp(ln15 * speed) * d * 15.0));
    p.w = coef(-1.0 / (d * 300.0));
    p.inc = static_cast<float>(1.0 / (rate * 0.4));
    p.fa = std::min(p.f, p.a);
  }
  p.a1 = 1.0f - p.a;
  return p;
}

inline double limit_o(double o) { return o > 1e-12 ? (o < 10.0 ? o : 10.0) : 1e-12; }

// Detector update of modes 0, 1 and 3 from the block peak m; returns G.
template <int kM>
inline float update(Comp& c, const Params& p, float m) {
  if (kM == 1) {
    c.pk = std::max(static_cast<float>(m * 2.781828), p.a * c.pk);
    c.hold = std::min(c.pk, std::max(m, c.hold));
    double o = p.k * ((bits_log(c.hold) - 127.0) * 0.5 - p.thr);
    o = std::max(o, 1e-12);
    const float q = c.s < o ? p.a : p.b;
    c.s = static_cast<float>((1.0f - q) * o + c.s * q);
    return bits_exp(c.s);
  }
  double o;
  if (kM == 0) {
    c.env = m * p.a1 + p.a * c.env;
    o = limit_o(p.k * (bits_log(c.env) - p.thr));
  } else {
    o = limit_o(0.5 * (bits_log(m) - p.thr));
  }
  c.s = static_cast<float>(p.a1 * o + p.a * c.s);
  const float x = c.s > c.hold ? static_cast<float>(c.s * 2.781828) : c.s;
  c.pk = std::max(x, c.pk * p.r);
  c.hold = std::min(c.pk, std::max(c.s, c.hold));
  return bits_exp(c.hold);
}

// Mode 2: instant attack with a release that slows after sustained work.
inline float update2(Comp& c, const Params& p, float pw) {
  float t;
  if (pw > 10.0f) {
    t = 27.81828f;
    pw = 10.0f;
  } else {
    t = static_cast<float>(pw * 2.781828);
  }
  c.pk = std::max(t, p.fa * c.pk);
  c.hold = std::min(c.pk, std::max(pw, c.hold));
  const double o = (bits_log(c.hold) - 127.0) * 0.5 - p.thr;
  c.integ = o > 1e-12 ? c.integ + p.inc : c.integ - p.inc;
  float q;
  if (c.integ < 0.0f) {
    c.integ = 0.0f;
    q = p.f;
  } else if (c.integ > 1.0f) {
    c.integ = 1.0f;
    q = p.w;
  } else {
    q = c.integ > 0.5f ? p.w : p.f;
  }
  c.s = static_cast<float>(std::max(std::max(o, 1e-12), static_cast<double>(q * c.s)));
  return bits_exp(c.s);
}

struct Io {
  const float *inL, *inR, *key;
  float *outL, *outR;
  bool stereo;
};

template <int kM>
void process(Comp& c, const Params& p, const Io& io, float M, uint32_t n) {
  Instance& in = c.head;
  float m = 1e-12f;
  for (uint32_t i = 0; i < n; ++i) {
    if (at_tick(in)) {
      c.makeup = static_cast<float>(c.makeup * 0.95 + M * 0.05 + kEps);
      c.meter = static_cast<float>(c.meter * 0.9856 + 0.014399999999999968);
    }
    const float nz = noise_at(i);
    const float xl = io.inL ? finite_or_zero(io.inL[i]) + nz : 0.0f;
    const float xr = io.stereo && io.inR ? finite_or_zero(io.inR[i]) + nz : 0.0f;
    float pw;
    if (kM == 3) {
      const float k = (io.key ? finite_or_zero(io.key[i]) : 0.0f) + nz;
      pw = k * k;
    } else {
      pw = io.stereo ? std::max(xl * xl, xr * xr) : xl * xl;
    }
    if (kM == 2) {
      const float G = std::max(c.floor, update2(c, p, pw));
      c.gain = G;
      c.meter = std::min(c.meter, G);
    } else {
      m = std::min(10.0f, pw > m ? pw : m);
      if ((i & 3) == 0) {
        const float G = std::max(c.floor, update<kM>(c, p, m));
        m = 1e-12f;
        c.meter = std::min(c.meter, G);
        c.step = (G - c.gain) * 0.25f;
      }
      c.gain += c.step;
    }
    const float g = c.gain * c.makeup;
    if (io.outL) io.outL[i] = xl * g;
    if (io.stereo && io.outR) io.outR[i] = xr * g;
    ++in.counter;
  }
}

// The mix-bus compressor's four kernels, selected per run call.
void marten_comp_mode0(Comp& c, const Params& p, const Io& io, float M, uint32_t n) { process<0>(c, p, io, M, n); }
void marten_comp_mode1(Comp& c, const Params& p, const Io& io, float M, uint32_t n) { process<1>(c, p, io, M, n); }
void marten_comp_mode2(Comp& c, const Params& p, const Io& io, float M, uint32_t n) { process<2>(c, p, io, M, n); }
void marten_comp_mode3(Comp& c, const Params& p, const Io& io, float M, uint32_t n) { process<3>(c, p, io, M, n); }

void run(Comp& c, const Kind& kind, uint32_t n) {
  Instance& in = c.head;
  for (uint8_t port : {kEnable, kThreshold, kSpeed, kMode, kMakeup, kRedux})
    if (!in.port[port]) return;
  Io io{in.port[kInL], in.port[kInR], kind.max_mode == 3 ? in.port[kSidechain] : nullptr, in.port[kOutL],
        in.port[kOutR], true};
  if (kind.track) {
    if (!io.inL || !io.outL) return;
    io.stereo = io.inR && io.outR;
  }
  DenormalGuard guard;

  float M = 1.0f;
  c.floor = 1.0f;
  if (*in.port[kEnable] > 0.5f) {
    c.floor = 0.0f;
    M = static_cast<float>(std::pow(10.0, 0.05 * limit(*in.port[kMakeup], 0.0f, kind.makeup_hi, 0.0f)));
  }
  const double mode_value = static_cast<double>(*in.port[kMode]) + 0.1;
  int mode = mode_value >= 0.0 && mode_value < 4.0 ? static_cast<int>(mode_value) : 0;
  if (mode > kind.max_mode) mode = 0;
  const double T = limit(*in.port[kThreshold], kind.thr_lo, kind.thr_hi, 0.0f);
  const double speed = limit(*in.port[kSpeed], -1.0f, 1.0f, 0.0f);
  const Params p = params(mode, T, speed, static_cast<float>(in.rate));

  switch (mode) {
    case 1:
      marten_comp_mode1(c, p, io, M, n);
      break;
    case 2:
      marten_comp_mode2(c, p, io, M, n);
      break;
    case 3:
      marten_comp_mode3(c, p, io, M, n);
      break;
    default:
      marten_comp_mode0(c, p, io, M, n);
      break;
  }
  *in.port[kRedux] = c.meter;
}

LADSPA_Handle instantiate(const LADSPA_Descriptor* d, unsigned long rate) {
  auto* c = make_instance<Comp>(d, rate);
  if (!c) return nullptr;
  d->activate(c);
  return c;
}

void reset(Comp& c) {
  clear_state(c);
  c.gain = c.makeup = c.meter = 1.0f;
}

}  // namespace

LADSPA_Handle channel_comp_instantiate(const LADSPA_Descriptor* d, unsigned long rate) { return instantiate(d, rate); }
void channel_comp_activate(LADSPA_Handle h) { reset(*static_cast<Comp*>(h)); }
void channel_comp_run(LADSPA_Handle h, unsigned long n) { run(*static_cast<Comp*>(h), kChannel, static_cast<uint32_t>(n)); }

LADSPA_Handle marten_comp_instantiate(const LADSPA_Descriptor* d, unsigned long rate) { return instantiate(d, rate); }
void marten_comp_activate(LADSPA_Handle h) { reset(*static_cast<Comp*>(h)); }
void marten_comp_run(LADSPA_Handle h, unsigned long n) { run(*static_cast<Comp*>(h), kMarten, static_cast<uint32_t>(n)); }

LADSPA_Handle master_comp_instantiate(const LADSPA_Descriptor* d, unsigned long rate) { return instantiate(d, rate); }
void master_comp_activate(LADSPA_Handle h) { reset(*static_cast<Comp*>(h)); }
void master_comp_run(LADSPA_Handle h, unsigned long n) { run(*static_cast<Comp*>(h), kMaster, static_cast<uint32_t>(n)); }

}  // namespace strip
