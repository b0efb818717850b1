// The reverb instance: set-up, per-call control handling and the mono and
// stereo run loops.
#include "ambia_plus.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr float kFadeStep = 0.01f;
constexpr uint32_t kGainInterval = 64;
constexpr float kMonoGainStep = 0.02f;
constexpr float kStereoGainStep = 0.1f;
constexpr double kMaxRate = 1e6;  // nearest_int in the engine needs delays below 2^22

struct PortLimits {
  float fallback;  // default, and the value used for NaN or an unconnected port
  float low;
  float high;
};

// The run functions limit some ports themselves (room size, input high-pass,
// pre-delay); the other limits keep the feedback stable and the arithmetic
// finite whatever a host writes (a negative decay or damping above 1 would
// make the network grow without bound, a zero frequency divides by zero).
constexpr PortLimits kLimits[12] = {
    {0.3f, 0.0f, 1.0f},       // mix
    {3.0f, 0.0f, 1000.0f},    // decay time, s
    {0.4f, 0.0f, 1.0f},       // damping
    {0.75f, 0.0f, 1.0f},      // input bandwidth
    {50.0f, 10.0f, 240.0f},   // room size
    {0.5f, 0.0f, 1.0f},       // tail level
    {0.0f, -1.0f, 1.0f},      // balance
    {400.0f, 1.0f, 1e9f},     // engine A high-pass, Hz (also below 0.45 x rate)
    {4000.0f, 1.0f, 1e9f},    // engine B low-pass, Hz (also below 0.45 x rate)
    {30.0f, 20.0f, 1000.0f},  // input high-pass, Hz
    {20.0f, 0.0f, 150.0f},    // pre-delay, ms
    {0.0f, -1e9f, 24.0f},     // wet level, dB
};

float control(const ty_reverb* p, int port) {
  const PortLimits& l = kLimits[port];
  const float* buffer = p->ports[port];
  const float v = buffer ? *buffer : l.fallback;
  if (std::isnan(v)) return l.fallback;
  return std::min(std::max(v, l.low), l.high);
}

float frequency(const ty_reverb* p, int port) {
  return std::min(control(p, port), static_cast<float>(0.45 * static_cast<double>(p->sample_rate)));
}

void step_gain(float& gain, float target, float step) {
  if (gain < target - step)
    gain += step;
  else if (gain > target + step)
    gain -= step;
  else
    gain = target;
}

// Called at every 64th sample of a call.
void step_fade_and_gains(ty_reverb* p, const reverb_controls& c, float step) {
  if (p->fade < 1.0f) p->fade += kFadeStep;
  step_gain(p->wet_gain, c.wet_target, step);
  step_gain(p->dry_gain, c.dry_target, step);
}

float next_dither(ty_reverb* p) {
  p->noise_seed = static_cast<int32_t>(static_cast<uint32_t>(p->noise_seed) * 16807u);
  return static_cast<float>(p->noise_seed) * 4.6566e-10f * 0.0001f;
}

// The engines ignore NaN and absurd samples; the filters before them get the
// same rule so that one bad input sample cannot leave their state NaN.
float guard_input(float x) { return (std::isnan(x) || std::fabs(x) > 100000.0f) ? 0.0f : x; }

bool audio_connected(const ty_reverb* p, bool stereo) {
  if (!p->ports[kPortInLeft] || !p->ports[kPortOutLeft]) return false;
  return !stereo || (p->ports[kPortInRight] && p->ports[kPortOutRight]);
}

}  // namespace

float reverb_port_default(int port) {
  return port >= 0 && port < 12 ? kLimits[port].fallback : 0.0f;
}

reverb_controls reverb_read_controls(const ty_reverb* p) {
  reverb_controls c{};
  const double rate = static_cast<double>(p->sample_rate);
  c.room_size = control(p, kPortRoomSize);
  c.input_hp_freq = frequency(p, kPortInputHighPass);
  c.high_pass_a_freq = frequency(p, kPortHighPassA);
  c.low_pass_b_freq = frequency(p, kPortLowPassB);

  const double seconds = control(p, kPortPredelay) / 1000.0;
  // One sample short of the ring, so the longest delay never wraps to none.
  c.predelay_target =
      std::min(std::trunc(seconds * rate), static_cast<double>(kPredelayLength - 1));

  const float db = control(p, kPortWetLevel);
  c.wet_level = db > -90.0f ? std::pow(10.0f, db * 0.05f) : 0.0f;

  const float t = control(p, kPortDecay);
  const float balance = 0.99f * control(p, kPortBalance);
  c.time_a = balance > 0.0f ? t + 0.1f : t * (1.0f + balance) + 0.1f;
  c.time_b = balance < 0.0f ? t + 0.1f : t * (1.0f - balance) + 0.1f;
  c.gain_b = balance < 0.0f ? 1.0f : 1.0f - balance;

  c.damping = control(p, kPortDamping);
  c.bandwidth = control(p, kPortBandwidth);
  c.tail = control(p, kPortTail);

  c.dry_target = 1.0f - control(p, kPortMix);
  c.wet_target = (1.0f - c.dry_target) * c.wet_level;
  return c;
}

void reverb_apply_controls(ty_reverb* p, const reverb_controls& c, bool stereo) {
  const double rate = static_cast<double>(p->sample_rate);
  biquad_highpass(&p->input_hp, c.input_hp_freq, rate, kBiquadInputOctaves);
  biquad_highpass(&p->engine_a_hp, c.high_pass_a_freq, rate, kBiquadTwoOctaves);
  biquad_lowpass(&p->low_pass_left, c.low_pass_b_freq, rate, kBiquadTwoOctaves);
  if (stereo) biquad_lowpass(&p->low_pass_right, c.low_pass_b_freq, rate, kBiquadTwoOctaves);
  p->predelay_target = c.predelay_target;

  if (c.room_size != p->last_room_size) {
    p->fade = 0.0f;
    p->last_room_size = c.room_size;
    gverb_set_room_size(p->engine_a, 0.707f * c.room_size);
    gverb_set_room_size(p->engine_b, c.room_size);
  }

  // After the room size on purpose: a room change computes the tap gains
  // from the reverb time in force before this call.
  gverb_set_reverb_time(p->engine_a, c.time_a);
  gverb_set_reverb_time(p->engine_b, c.time_b);

  for (ty_gverb* e : {p->engine_a, p->engine_b}) {
    gverb_set_damping(e, c.damping);
    gverb_set_input_bandwidth(e, c.bandwidth);
    gverb_set_tail_level(e, c.tail);
  }
  gverb_set_early_level(p->engine_a, (1.0f - c.tail) * 0.5f);
  gverb_set_early_level(p->engine_b, 1.0f - c.tail);
}

LV2_Handle instantiatePlugin(const LV2_Descriptor*, double rate, const char*,
                             const LV2_Feature* const*) {
  if (!(rate >= 1.0 && rate <= kMaxRate)) return nullptr;
  auto* p = static_cast<ty_reverb*>(std::calloc(1, sizeof(ty_reverb)));
  if (!p) return nullptr;
  const int r = static_cast<int>(rate);
  p->engine_a = gverb_new(r, 240.0f, 50.0f, 7.0f, 0.5f, 11.8f, 0.5f, 0.5f, 0.5f);
  p->engine_b = gverb_new(r, 240.0f, 50.0f, 7.0f, 0.5f, 5.2f, 0.5f, 0.5f, 0.5f);
  if (!p->engine_a || !p->engine_b) {
    cleanupPlugin(p);
    return nullptr;
  }
  p->sample_rate = r;
  p->fade = 0.0f;
  p->last_room_size = 0.0f;
  p->wet_gain = 1.0f;
  p->dry_gain = 0.0f;
  p->noise_seed = 1;
  p->predelay_index = 0;
  p->predelay_smoothed = 0.0;
  p->predelay_target = 0.0;
  p->smooth_keep = std::exp(-1.0 / (static_cast<double>(p->sample_rate) * 0.12));
  p->smooth_take = 1.0 - p->smooth_keep;
  std::memset(p->predelay, 0, sizeof p->predelay);
  return p;
}

void connectPortPlugin(LV2_Handle instance, uint32_t port, void* data) {
  if (port < kReverbPortCount)
    static_cast<ty_reverb*>(instance)->ports[port] = static_cast<float*>(data);
}

void activatePlugin(LV2_Handle instance) {
  auto* p = static_cast<ty_reverb*>(instance);
  gverb_flush(p->engine_a);
  gverb_flush(p->engine_b);
  p->fade = 0.0f;
  std::memset(p->predelay, 0, sizeof p->predelay);
  for (ty_biquad* f : {&p->input_hp, &p->low_pass_left, &p->low_pass_right, &p->engine_a_hp})
    biquad_clear(f);
}

namespace {

// The run loops work in stretches of this many samples, stage by stage
// (input path, engine A, engine B, output), through buffers of that length:
// four gain steps, each holding the fade and gains for its 64 samples.
constexpr uint32_t kStretch = 4 * kGainInterval;

struct StretchGains {
  float fade[4], wet[4], dry[4];
};

// The fade, dither, input high-pass, pre-delay and engine A's high-pass for
// samples [0, m) of a stretch, on local copies of the filters; records the
// fade and gains of each gain step for the output.
template <bool kStereo>
void input_path(ty_reverb* p, const reverb_controls& c, const float* in_l, const float* in_r,
                uint32_t m, float step, StretchGains& g, float* d_out, float* h_out) {
  ty_biquad input_hp = p->input_hp, engine_a_hp = p->engine_a_hp;
  for (uint32_t k = 0; k < m; ++k) {
    if (k % kGainInterval == 0) {
      step_fade_and_gains(p, c, step);
      const uint32_t q = k / kGainInterval;
      g.fade[q] = p->fade;
      g.wet[q] = p->wet_gain;
      g.dry[q] = p->dry_gain;
    }
    float x;
    if constexpr (kStereo) {
      const float s = in_l[k] + in_r[k] + next_dither(p);
      x = guard_input(s * p->fade);
    } else {
      x = guard_input(in_l[k] * p->fade + next_dither(p));
    }
    const float d = reverb_predelay_step(p, biquad_step(&input_hp, x));
    d_out[k] = d;
    h_out[k] = biquad_step(&engine_a_hp, d);
  }
  p->input_hp = input_hp;
  p->engine_a_hp = engine_a_hp;
}

}  // namespace

void runPlugin(LV2_Handle instance, uint32_t n) {
  auto* p = static_cast<ty_reverb*>(instance);
  const reverb_controls c = reverb_read_controls(p);
  reverb_apply_controls(p, c, false);
  if (!audio_connected(p, false)) return;

  const float* in = p->ports[kPortInLeft];
  float* out = p->ports[kPortOutLeft];
  float d[kStretch], h[kStretch], a[kStretch], b[kStretch];
  for (uint32_t i = 0; i < n; i += kStretch) {
    const uint32_t m = std::min(kStretch, n - i);
    StretchGains g;
    input_path<false>(p, c, in + i, nullptr, m, kMonoGainStep, g, d, h);
    // Only the engines' left outputs are heard in mono.
    gverb_process_block(p->engine_a, h, a, nullptr, static_cast<int32_t>(m));
    gverb_process_block(p->engine_b, d, b, nullptr, static_cast<int32_t>(m));
    ty_biquad low_pass = p->low_pass_left;
    for (uint32_t k = 0; k < m; ++k) {
      const uint32_t q = k / kGainInterval;
      const float dry = in[i + k];  // read before the write: the host may run in place
      const float l = biquad_step(&low_pass, b[k]);
      out[i + k] = (l + a[k]) * g.wet[q] * g.fade[q] + g.dry[q] * dry;
    }
    p->low_pass_left = low_pass;
  }
}

void runPlugin_stereo(LV2_Handle instance, uint32_t n) {
  auto* p = static_cast<ty_reverb*>(instance);
  const reverb_controls c = reverb_read_controls(p);
  reverb_apply_controls(p, c, true);
  if (!audio_connected(p, true)) return;

  const float* in_l = p->ports[kPortInLeft];
  const float* in_r = p->ports[kPortInRight];
  float* out_l = p->ports[kPortOutLeft];
  float* out_r = p->ports[kPortOutRight];
  float d[kStretch], h[kStretch], al[kStretch], ar[kStretch], bl[kStretch], br[kStretch];
  for (uint32_t i = 0; i < n; i += kStretch) {
    const uint32_t m = std::min(kStretch, n - i);
    StretchGains g;
    input_path<true>(p, c, in_l + i, in_r + i, m, kStereoGainStep, g, d, h);
    gverb_process_block(p->engine_a, h, al, ar, static_cast<int32_t>(m));
    gverb_process_block(p->engine_b, d, bl, br, static_cast<int32_t>(m));
    ty_biquad low_pass_l = p->low_pass_left, low_pass_r = p->low_pass_right;
    for (uint32_t k = 0; k < m; ++k) {
      const uint32_t q = k / kGainInterval;
      const float dry_l = in_l[i + k];
      const float dry_r = in_r[i + k];
      const float wl = al[k] + c.gain_b * biquad_step(&low_pass_l, bl[k]);
      const float wr = ar[k] + c.gain_b * biquad_step(&low_pass_r, br[k]);
      out_l[i + k] = wl * g.wet[q] * g.fade[q] + g.dry[q] * dry_l;
      out_r[i + k] = wr * g.wet[q] * g.fade[q] + g.dry[q] * dry_r;
    }
    p->low_pass_left = low_pass_l;
    p->low_pass_right = low_pass_r;
  }
}

void cleanupPlugin(LV2_Handle instance) {
  auto* p = static_cast<ty_reverb*>(instance);
  if (!p) return;
  gverb_free(p->engine_a);
  gverb_free(p->engine_b);
  std::free(p);
}
