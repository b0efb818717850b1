// Master limiter and meters: a look-ahead peak limiter whose gain follows a
// windowed maximum of recent overshoots, with mean-square and correlation
// meters on its output.
//
// The look-ahead state (delay line, peak ring, indices) lives in each
// instance so that a second limiter (another session, a scan, an export
// beside playback) cannot disturb the first.
#include <algorithm>
#include <cmath>

#include "strip_common.h"
#include "strip_processors.h"

namespace strip {
namespace {

enum : uint8_t {
  kEnable = 1,
  kLimRedux = 2,
  kPhaseLow = 3,
  kPhaseHigh = 4,
  kK14 = 5,
  kLatency = 6,
  kInL = 7,
  kInR = 8,
  kOutL = 9,
  kOutR = 10,
};

constexpr uint32_t kDelay = 2048;
constexpr float kThreshold = 126.66781f;

struct Limiter {
  Instance head;
  float delay[kDelay][2];
  // Slots 64..127 mirror 0..63 so that 64 consecutive slots never wrap.
  float peak[128];
  float weight[64];
  uint32_t w, r;
  int32_t n, e;
  uint32_t D;
  // Largest weighted peak of slots r+1 .. r+63: constant while r stays, as
  // only slot r (and its mirror, which is not read) changes meanwhile.
  float older;
  float env, gain, display, pL, pR, corr, high, low;
  float c, c1, cc, cc1, ph, ph1;
};

void setup(Limiter& s) {
  for (int j = 0; j <= 28; ++j) {
    const float wj = static_cast<float>(std::sin((static_cast<double>(static_cast<float>(j)) + 0.5) * M_PI / 58.0));
    s.weight[j] = wj;
    s.weight[63 - j] = wj;
  }
  for (int j = 29; j <= 34; ++j) s.weight[j] = 1.0f;
  const uint64_t rate = s.head.rate;
  if (rate < 67001) {
    s.e = 8;
    s.D = 280;
    s.c = std::exp(-0.125f);
  } else {
    s.e = 16;
    s.D = 560;
    s.c = std::exp(-0.0625f);
  }
  s.c1 = 1.0f - s.c;
  const double rf = static_cast<float>(rate);
  s.cc = coef(-1.0 / (rf * 0.005));
  s.cc1 = 1.0f - s.cc;
  s.ph = coef(-1.0 / (rf * 0.3));
  s.ph1 = 1.0f - s.ph;
}

float older_max(const Limiter& s) {
  float t = 0.0f;
  for (uint32_t j = 1; j < 64; ++j) t = std::max(t, s.weight[j] * s.peak[s.r + j]);
  return t;
}

void process(Limiter& s, const float* inL, const float* inR, float* outL, float* outR, bool on, uint32_t n) {
  Instance& in = s.head;
  for (uint32_t i = 0; i < n; ++i) {
    if (at_tick(in)) s.display = std::min(s.gain, static_cast<float>(s.display * 0.9856 + 0.014399999999999968));
    const float nz = noise_at(i);
    const float xl = finite_or_zero(inL[i]) + nz;
    const float xr = finite_or_zero(inR[i]) + nz;
    s.delay[s.w][0] = xl;
    s.delay[s.w][1] = xr;

    float over = static_cast<float>(bits_log(std::max(std::fabs(xl), std::fabs(xr))) - kThreshold);
    if (!(over > 1e-12f)) over = 1e-12f;
    float& slot = s.peak[s.r];
    slot = std::max(slot, over);
    s.peak[s.r + 64] = slot;
    const float t = std::max(s.older, s.weight[0] * slot);
    s.env = t * s.c1 + s.env * s.c;
    s.gain = bits_exp(s.env);

    float yl = xl, yr = xr;
    if (on) {
      const float* d = s.delay[(s.w - s.D) & (kDelay - 1)];
      yl = s.gain * d[0];
      yr = s.gain * d[1];
    }
    outL[i] = yl;
    outR[i] = yr;

    if (--s.n < 0) {
      s.n += s.e;
      s.r = (s.r - 1) & 63;
      s.peak[s.r] = 0.0f;
      s.older = older_max(s);
    }
    s.w = (s.w + 1) & (kDelay - 1);

    s.pL = static_cast<float>(yl * (yl * 0.0002083120000000438) + s.pL * 0.999791688 + kEps);
    s.pR = static_cast<float>(yr * (yr * 0.0002083120000000438) + s.pR * 0.999791688 + kEps);
    s.corr = s.corr * s.cc + std::copysign(s.cc1, yl * yr) + 1e-12f;
    s.high = std::max(s.corr, s.high * s.ph - s.ph1);
    s.low = std::min(s.corr, s.low * s.ph + s.ph1);
    ++in.counter;
  }
}

constexpr uint8_t kRequired[] = {kEnable, kLimRedux, kPhaseLow, kPhaseHigh, kK14, kLatency, kInL, kOutL};

}  // namespace

LADSPA_Handle master_post_instantiate(const LADSPA_Descriptor* d, unsigned long rate) {
  auto* s = make_instance<Limiter>(d, rate);
  if (!s) return nullptr;
  setup(*s);
  d->activate(s);
  return s;
}

void master_post_activate(LADSPA_Handle) {}

void master_post_run(LADSPA_Handle h, unsigned long count) {
  auto& s = *static_cast<Limiter*>(h);
  Instance& in = s.head;
  if (!connected(in, kRequired)) return;
  const float* inL = in.port[kInL];
  const float* inR = in.port[kInR];
  float* outL = in.port[kOutL];
  float* outR = in.port[kOutR];
  // Mono master: the left input feeds both sides and the right result, equal
  // to the left, goes to the left output.
  if (!inR || !outR) {
    inR = inL;
    outR = outL;
  }
  const float enable = *in.port[kEnable];
  const bool on = !(enable == 0.0f);
  *in.port[kLatency] = on ? static_cast<float>(s.D) : 0.0f;
  {
    DenormalGuard guard;
    process(s, inL, inR, outL, outR, on, static_cast<uint32_t>(count));
  }
  *in.port[kLimRedux] = on ? s.display : 1.0f;
  *in.port[kK14] = std::max(s.pL, s.pR);
  *in.port[kPhaseHigh] = s.high;
  *in.port[kPhaseLow] = s.low;
}

void master_post_cleanup(LADSPA_Handle h) { strip_cleanup(h); }

}  // namespace strip
