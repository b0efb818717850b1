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
// Band k takes its gain from port kHiGain + k, so the order here is bound to the ports: port 2
// drives the 4000 Hz shelf, port 3 the bell and port 4 the 90 Hz shelf.
constexpr Band kBands[3] = {
    {kHighShelf, 4000.0, 1.0}, {kBell, 300.0, 0.699999988079071}, {kLowShelf, 90.0, 1.0}};

// Frequency, Q and dry start with value and target equal, so none of them glides in from a default
// after activation.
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

// Smoothing comes before the countdown step, so a redesign uses this tick's gain and frequency. Q
// is not smoothed, as it keeps the value reset() gave it.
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
    // A moved control arms the section's countdown. That also makes pending positive below, which
    // keeps the equaliser running while the change settles.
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
  // Idle needs every countdown at zero and then either condition for all three bands: no wet
  // signal left, or every gain at 0 dB, where shelves and bell change nothing.
  const bool dry = tiny(q.sec[0].wet) && tiny(q.sec[1].wet) && tiny(q.sec[2].wet);
  const bool flat = tiny(q.sec[0].gain) && tiny(q.sec[1].gain) && tiny(q.sec[2].gain);
  return !(dry || flat);
}

// An unconnected input is silence, an unconnected output is not written.
template <bool kAll>
STRIP_INLINE void process(ToneEq& q, uint32_t n) {
  const float* inL = q.head.port[kInL];
  const float* inR = q.head.port[kInR];
  float* outL = q.head.port[kOutL];
  float* outR = q.head.port[kOutR];
  SkewedChain<3> c(q.sec);
  run_skewed(
      c, n, q.head.counter, q.head.mask,
      [&](int64_t i) {
        const float nz = noise_at(static_cast<uint32_t>(i));
        // With kAll true the pointer tests fold away at compile time. The same noise sample goes
        // to both channels, and a missing input gets none.
        const float l = kAll || inL ? finite_or_zero(inL[i]) + nz : 0.0f;
        const float r = kAll || inR ? finite_or_zero(inR[i]) + nz : 0.0f;
        return v2d{l, r};
      },
      [&](int64_t i, v2d y) {
        if (kAll || outL) outL[i] = static_cast<float>(y[0]);
        if (kAll || outR) outR[i] = static_cast<float>(y[1]);
      },
      [&] { tick(q); }, [&](int k) { c.load(k, q.sec[k]); });
  // The chain works on its own copy of the filter state, so it must be stored back before settle()
  // looks at the sections.
  c.store(q.sec);
  for (Section& s : q.sec) settle(s);
}

constexpr uint8_t kRequired[] = {kEnable, 2, 3, 4};

STRIP_INLINE void run(LADSPA_Handle h, unsigned long count, float range) {
  auto& q = *static_cast<ToneEq*>(h);
  // This must come first: read_controls() dereferences the enable and gain ports without a null
  // test. Audio ports may stay unconnected.
  if (!connected(q.head, kRequired)) return;
  if (!read_controls(q, range)) return;
  DenormalGuard guard;
  const uint32_t n = static_cast<uint32_t>(count);
  const Instance& in = q.head;
  if (in.port[kInL] && in.port[kInR] && in.port[kOutL] && in.port[kOutR])
    process<true>(q, n);
  else
    process<false>(q, n);
  // Advanced after processing, so process() sees the count at the start of its block; idle runs
  // leave it alone.
  q.head.counter += n;
}

// The two plugins differ in gain range: 9 dB either way here, 6 dB for the master version.
STRIP_INLINE void marten_eq_body(LADSPA_Handle h, unsigned long n) { run(h, n, 9.0f); }
STRIP_INLINE void master_eq_body(LADSPA_Handle h, unsigned long n) { run(h, n, 6.0f); }

LADSPA_Handle instantiate(const LADSPA_Descriptor* d, unsigned long rate) {
  auto* q = make_instance<ToneEq>(d, rate);
  if (q) d->activate(q);
  return q;
}

}  // namespace

LADSPA_Handle marten_eq_instantiate(const LADSPA_Descriptor* d, unsigned long rate) {
  return instantiate(d, rate);
}
void marten_eq_activate(LADSPA_Handle h) { reset(*static_cast<ToneEq*>(h)); }
STRIP_RUN_VARIANTS(marten_eq_run, marten_eq_body)

LADSPA_Handle master_eq_instantiate(const LADSPA_Descriptor* d, unsigned long rate) {
  return instantiate(d, rate);
}
void master_eq_activate(LADSPA_Handle h) { reset(*static_cast<ToneEq*>(h)); }
STRIP_RUN_VARIANTS(master_eq_run, master_eq_body)

}  // namespace strip
