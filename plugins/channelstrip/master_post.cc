// Master limiter and meters: a look-ahead peak limiter whose gain follows a
// windowed maximum of recent overshoots, with mean-square and correlation
// meters on its output.
//
// The look-ahead state (delay line, peak ring, indices) lives in each
// instance so that a second limiter (another session, a scan, an export
// beside playback) cannot disturb the first.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "filter_section.h"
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

typedef float v4f __attribute__((vector_size(16)));

inline v4f load4(const float* p) {
  v4f v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline v4f vmax(v4f a, v4f b) { return a > b ? a : b; }

// Maximum taken in two independent vector lanes sets: max is exact in any
// order, so this equals the slot-by-slot scan.
float older_max(const Limiter& s) {
  const float* pk = s.peak + s.r;
  v4f a = {0, 0, 0, 0}, b = a;
  uint32_t j = 1;
  for (; j + 8 <= 64; j += 8) {
    a = vmax(a, load4(s.weight + j) * load4(pk + j));
    b = vmax(b, load4(s.weight + j + 4) * load4(pk + j + 4));
  }
  a = vmax(a, b);
  float t = std::max(std::max(a[0], a[1]), std::max(a[2], a[3]));
  for (; j < 64; ++j) t = std::max(t, s.weight[j] * pk[j]);
  return t;
}

// The state lives in locals for the block: the output buffers are plain
// floats, so writing them would otherwise force every member to be reloaded.
template <bool kOn>
void process(Limiter& s, const float* inL, const float* inR, float* outL, float* outR, uint32_t n) {
  Instance& in = s.head;
  const uint32_t mask = in.mask;
  uint32_t counter = in.counter;
  uint32_t w = s.w, r = s.r;
  int32_t left = s.n;
  const int32_t e = s.e;
  const uint32_t D = s.D;
  float older = s.older, env = s.env, gain = s.gain, display = s.display;
  float corr = s.corr, high = s.high, low = s.low;
  v2d power{s.pL, s.pR};
  // The newest slot is kept in a register and written back, with its
  // mirror, when the ring moves on and at the end of the block; the scan of
  // the older slots never reads it.
  float slot = s.peak[r];
  const float c = s.c, c1 = s.c1, cc = s.cc, cc1 = s.cc1, ph = s.ph, ph1 = s.ph1, w0 = s.weight[0];
  for (uint32_t i = 0; i < n; ++i) {
    if ((counter & mask) == 0) display = std::min(gain, static_cast<float>(display * 0.9856 + 0.014399999999999968));
    const float nz = noise_at(i);
    const float xl = finite_or_zero(inL[i]) + nz;
    const float xr = finite_or_zero(inR[i]) + nz;
    s.delay[w][0] = xl;
    s.delay[w][1] = xr;

    float over = static_cast<float>(bits_log(std::max(std::fabs(xl), std::fabs(xr))) - kThreshold);
    over = over > 1e-12f ? over : 1e-12f;
    slot = std::max(slot, over);
    const float t = std::max(older, w0 * slot);
    env = t * c1 + env * c;
    gain = bits_exp(env);

    float yl = xl, yr = xr;
    if (kOn) {
      const float* d = s.delay[(w - D) & (kDelay - 1)];
      yl = gain * d[0];
      yr = gain * d[1];
    }
    outL[i] = yl;
    outR[i] = yr;

    if (--left < 0) {
      left += e;
      s.peak[r] = slot;
      s.peak[r + 64] = slot;
      r = (r - 1) & 63;
      slot = 0.0f;
      s.r = r;
      older = older_max(s);
    }
    w = (w + 1) & (kDelay - 1);

    const v2d y{yl, yr};
    power = to_single(y * (y * 0.0002083120000000438) + power * 0.999791688 + kEps);
    corr = corr * cc + std::copysign(cc1, yl * yr) + 1e-12f;
    high = std::max(corr, high * ph - ph1);
    low = std::min(corr, low * ph + ph1);
    ++counter;
  }
  s.peak[r] = slot;
  s.peak[r + 64] = slot;
  in.counter = counter;
  s.w = w;
  s.r = r;
  s.n = left;
  s.older = older;
  s.env = env;
  s.gain = gain;
  s.display = display;
  s.pL = static_cast<float>(power[0]);
  s.pR = static_cast<float>(power[1]);
  s.corr = corr;
  s.high = high;
  s.low = low;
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
    if (on)
      process<true>(s, inL, inR, outL, outR, static_cast<uint32_t>(count));
    else
      process<false>(s, inL, inR, outL, outR, static_cast<uint32_t>(count));
  }
  *in.port[kLimRedux] = on ? s.display : 1.0f;
  *in.port[kK14] = std::max(s.pL, s.pR);
  *in.port[kPhaseHigh] = s.high;
  *in.port[kPhaseLow] = s.low;
}

void master_post_cleanup(LADSPA_Handle h) { strip_cleanup(h); }

}  // namespace strip
