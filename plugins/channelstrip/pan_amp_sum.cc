// Gain, pan and sum: linear gain with an equal-power pan law read from the
// quarter-sine table, and a "silent" report when nothing can be heard.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "strip_common.h"
#include "strip_processors.h"

namespace strip {
namespace {

enum : uint8_t {
  kStereo = 0,
  kGain = 1,
  kPan = 2,
  kSilent = 3,
  kInL = 4,
  kInR = 5,
  kOutL = 6,
  kOutR = 7
};

struct PanAmp {
  Instance head;
  float gL, gR;
};

// Table index from a position scaled to 0..1024, truncated toward zero;
// values outside the table read as 0 below and 1 above.
inline float law(float scaled) {
  if (!(scaled >= 0.0f)) return 0.0f;
  if (scaled >= 1024.0f) return 1.0f;
  return g_sine[static_cast<int>(scaled)];
}

typedef float v4f __attribute__((vector_size(16)));

// One multiply per sample, four at a time. Each group is loaded before it
// is stored, so the output may be the input buffer itself.
inline void scale(const float* in, float* out, float g, uint32_t n) {
  const v4f gv = {g, g, g, g};
  uint32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    v4f a, b;
    std::memcpy(&a, in + i, sizeof a);
    std::memcpy(&b, in + i + 4, sizeof b);
    a *= gv;
    b *= gv;
    std::memcpy(out + i, &a, sizeof a);
    std::memcpy(out + i + 4, &b, sizeof b);
  }
  for (; i < n; ++i) out[i] = in[i] * g;
}

constexpr uint8_t kRequired[] = {kStereo, kGain, kPan, kSilent, kInL, kInR, kOutL, kOutR};

}  // namespace

LADSPA_Handle pan_amp_sum_instantiate(const LADSPA_Descriptor* d, unsigned long rate) {
  auto* s = make_instance<PanAmp>(d, rate);
  if (s) d->activate(s);
  return s;
}

void pan_amp_sum_activate(LADSPA_Handle h) { clear_state(*static_cast<PanAmp*>(h)); }

void pan_amp_sum_run(LADSPA_Handle h, unsigned long count) {
  auto& s = *static_cast<PanAmp*>(h);
  Instance& in = s.head;
  if (!connected(in, kRequired)) return;
  // Gains past the port's range could overflow the target; they are held
  // to it, and a gain that is not a number is silence.
  const float a = limit(*in.port[kGain], 0.0f, 20.0f, 0.0f);
  const float p = *in.port[kPan];
  const bool stereo = *in.port[kStereo] > 0.5f;
  const float vL = law((1.0f - p) * 1024.0f + 0.5f);
  const float vR = law(p * 1024.0f + 0.5f);
  float tL, tR;
  if (stereo) {
    tL = static_cast<float>(vL * (a * 1.4142135));
    tR = static_cast<float>(vR * (a * 1.4142135));
  } else {
    tL = vL * a;
    tR = vR * a;
  }
  if (tL < 1e-6 && tR < 1e-6 && s.gL < 1e-6 && s.gR < 1e-6) {
    *in.port[kSilent] = 1.0f;
    return;
  }
  *in.port[kSilent] = 0.0f;

  const float* inL = in.port[kInL];
  const float* inR = in.port[kInR];
  float* outL = in.port[kOutL];
  float* outR = in.port[kOutR];
  const uint32_t n = static_cast<uint32_t>(count);
  const uint32_t chunk = in.mask + 1;
  float gL = s.gL, gR = s.gR;
  for (uint32_t i = 0; i < n; i += chunk) {
    const uint32_t len = std::min(chunk, n - i);
    gL = static_cast<float>(gL + (tL - gL) * 0.05 + kEps);
    gR = static_cast<float>(gR + (tR - gR) * 0.05 + kEps);
    scale(inL + i, outL + i, gL, len);
    scale(inR + i, outR + i, gR, len);
  }
  s.gL = gL;
  s.gR = gR;
}

}  // namespace strip
