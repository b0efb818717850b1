// Mix-bus and master tone equalisers: fixed high shelf, mid bell and low
// shelf, each with a gain in dB, crossfaded in and out by "Enable".
#include <algorithm>
#include <cmath>

#include "filter_section.h"
#include "strip_common.h"
#include "strip_processors.h"

namespace strip {
namespace {

enum : uint8_t { kEnable = 1, kHiGain = 2, kInL = 5, kInR = 6, kOutL = 7, kOutR = 8 };

struct ToneEq {
  Instance head;
  Section sec[3];
};

struct Band {
  uint32_t type;
  double freq, q;
};
constexpr Band kBands[3] = {{kHighShelf, 4000.0, 1.0}, {kBell, 300.0, 0.699999988079071}, {kLowShelf, 90.0, 1.0}};

void reset(ToneEq& q) {
  clear_state(q);
  const double T = 1.0 / static_cast<double>(q.head.rate);
  for (int k = 0; k < 3; ++k) {
    Section& s = q.sec[k];
    s = Section{};
    s.freq = s.freq_t = kBands[k].freq;
    s.q = s.q_t = kBands[k].q;
    s.type = kBands[k].type;
    s.dry = s.dry_t = 1.0;
    s.T = T;
  }
}

void tick(ToneEq& q) {
  for (Section& s : q.sec) {
    s.wet = smooth(s.wet, s.wet_t);
    s.dry = smooth(s.dry, s.dry_t);
    s.freq = smooth(s.freq, s.freq_t);
    s.gain = smooth(s.gain, s.gain_t);
    countdown_step(s, [](Section& x) { design(x, x.gain, x.freq, x.q, x.type); });
  }
}

inline bool tiny(double v) { return std::fabs(static_cast<float>(v)) <= 2e-10; }

// Reads the controls; false when the equaliser is idle and the run can
// return without touching the buffers.
bool read_controls(ToneEq& q, float range) {
  const Instance& in = q.head;
  const double w = *in.port[kEnable] > 0.5f ? 1.0 : 0.0;
  int32_t pending = 0;
  for (int k = 0; k < 3; ++k) {
    Section& s = q.sec[k];
    const double g = limit(*in.port[kHiGain + k], -range, range, 0.0f);
    if (g != s.gain_t) {
      s.gain_t = g;
      s.countdown = 6000;
    }
    if (w != s.wet_t) {
      s.wet_t = w;
      s.countdown = 6000;
    }
    s.dry_t = 1.0 - s.wet_t;
    pending += s.countdown;
  }
  if (pending > 0) return true;
  const bool dry = tiny(q.sec[0].wet) && tiny(q.sec[1].wet) && tiny(q.sec[2].wet);
  const bool flat = tiny(q.sec[0].gain) && tiny(q.sec[1].gain) && tiny(q.sec[2].gain);
  return !(dry || flat);
}

void process(ToneEq& q, uint32_t off, uint32_t len) {
  const float* inL = q.head.port[kInL];
  const float* inR = q.head.port[kInR];
  float* outL = q.head.port[kOutL];
  float* outR = q.head.port[kOutR];
  Biquad2 f0(q.sec[0]), f1(q.sec[1]), f2(q.sec[2]);
  v2d wet[3], dry[3];
  for (int k = 0; k < 3; ++k) {
    wet[k] = splat(q.sec[k].wet);
    dry[k] = splat(q.sec[k].dry);
  }
  for (uint32_t i = off; i < off + len; ++i) {
    const float nz = noise_at(i);
    const float l = inL ? finite_or_zero(inL[i]) + nz : 0.0f;
    const float r = inR ? finite_or_zero(inR[i]) + nz : 0.0f;
    v2d x{l, r};
    x = to_single(f0.run(x) * wet[0] + x * dry[0]);
    x = to_single(f1.run(x) * wet[1] + x * dry[1]);
    const v2d y = f2.run(x) * wet[2] + x * dry[2];
    if (outL) outL[i] = static_cast<float>(y[0]);
    if (outR) outR[i] = static_cast<float>(y[1]);
  }
  f0.store(q.sec[0]);
  f1.store(q.sec[1]);
  f2.store(q.sec[2]);
}

constexpr uint8_t kRequired[] = {kEnable, 2, 3, 4};

void run(LADSPA_Handle h, unsigned long count, float range) {
  auto& q = *static_cast<ToneEq*>(h);
  if (!connected(q.head, kRequired)) return;
  if (!read_controls(q, range)) return;
  DenormalGuard guard;
  const uint32_t n = static_cast<uint32_t>(count);
  uint32_t i = 0;
  while (i < n) {
    if (at_tick(q.head)) tick(q);
    const uint32_t len = std::min(n - i, q.head.mask + 1 - (q.head.counter & q.head.mask));
    process(q, i, len);
    i += len;
    q.head.counter += len;
  }
}

LADSPA_Handle instantiate(const LADSPA_Descriptor* d, unsigned long rate) {
  auto* q = make_instance<ToneEq>(d, rate);
  if (q) d->activate(q);
  return q;
}

}  // namespace

LADSPA_Handle marten_eq_instantiate(const LADSPA_Descriptor* d, unsigned long rate) { return instantiate(d, rate); }
void marten_eq_activate(LADSPA_Handle h) { reset(*static_cast<ToneEq*>(h)); }
void marten_eq_run(LADSPA_Handle h, unsigned long n) { run(h, n, 9.0f); }

LADSPA_Handle master_eq_instantiate(const LADSPA_Descriptor* d, unsigned long rate) { return instantiate(d, rate); }
void master_eq_activate(LADSPA_Handle h) { reset(*static_cast<ToneEq*>(h)); }
void master_eq_run(LADSPA_Handle h, unsigned long n) { run(h, n, 6.0f); }

}  // namespace strip
