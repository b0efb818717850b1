// The reverb plug-in instance: two engines side by side (A heard unfiltered
// behind a high-pass, B heard through a low-pass), an input high-pass, a
// smoothed pre-delay, a dither against denormals, a fade-in after activation
// and room-size changes, and a smoothed wet/dry mix. Mono and stereo variants
// share the instance; only their run functions differ.
//
// Threads: instantiatePlugin, activatePlugin and cleanupPlugin allocate or
// clear whole buffers and belong to the host's set-up thread; the run
// functions run in the audio thread and neither allocate, lock nor block.
#pragma once

#include <lv2/core/lv2.h>

#include <cstdint>

#include "biquad.h"
#include "gverb.h"

constexpr int kReverbPortCount = 16;
constexpr int kPredelayLength = 28800;

enum ReverbPort {
  kPortMix = 0,
  kPortDecay = 1,
  kPortDamping = 2,
  kPortBandwidth = 3,
  kPortRoomSize = 4,
  kPortTail = 5,
  kPortBalance = 6,
  kPortHighPassA = 7,
  kPortLowPassB = 8,
  kPortInputHighPass = 9,
  kPortPredelay = 10,
  kPortWetLevel = 11,
  kPortInLeft = 12,
  kPortOutLeft = 13,
  kPortInRight = 14,
  kPortOutRight = 15,
};

struct ty_reverb {
  int64_t sample_rate;
  float* ports[kReverbPortCount];
  ty_gverb* engine_a;
  ty_gverb* engine_b;
  ty_biquad input_hp;
  ty_biquad low_pass_left;
  ty_biquad low_pass_right;
  ty_biquad engine_a_hp;
  float predelay[kPredelayLength];
  int32_t predelay_index;
  double predelay_smoothed;
  double predelay_target;
  double smooth_take;
  double smooth_keep;
  int32_t noise_seed;
  float fade;
  float wet_gain;
  float dry_gain;
  float last_room_size;
};

// What one run call derives from the control ports (read once per call).
struct reverb_controls {
  float room_size;
  float input_hp_freq;
  float high_pass_a_freq;
  float low_pass_b_freq;
  double predelay_target;
  float wet_level;
  float time_a;
  float time_b;
  float gain_b;  // engine B's output level (stereo only)
  float damping;
  float bandwidth;
  float tail;
  float dry_target;
  float wet_target;
};

// Default of each control port, also used for a port left unconnected or
// holding NaN.
float reverb_port_default(int port);

// Reads the control ports of `p`, with the limits the run functions apply.
reverb_controls reverb_read_controls(const ty_reverb* p);

// Applies the per-call settings to filters and engines (steps before the
// sample loop); a room-size change restarts the fade.
void reverb_apply_controls(ty_reverb* p, const reverb_controls& c, bool stereo);

// One pre-delay step: writes y and returns the delayed sample.
inline float reverb_predelay_step(ty_reverb* p, float y) {
  p->predelay_smoothed =
      p->smooth_take * p->predelay_target + p->smooth_keep * p->predelay_smoothed;
  // A delay decaying toward 0 would otherwise end in denormal doubles; below
  // 1e-20 it no longer moves the read position.
  if (p->predelay_smoothed < 1e-20) p->predelay_smoothed = 0.0;
  if (++p->predelay_index >= kPredelayLength) p->predelay_index = 0;
  p->predelay[p->predelay_index] = y;
  int64_t read = static_cast<int64_t>(p->predelay_index + kPredelayLength - p->predelay_smoothed);
  if (read >= kPredelayLength) read -= kPredelayLength;
  return p->predelay[read];
}

// The LV2 entry points shared by both variants (the handle is a ty_reverb).
// instantiatePlugin returns null for a sample rate outside 1 Hz..1 MHz or
// when memory cannot be obtained.
LV2_Handle instantiatePlugin(const LV2_Descriptor* descriptor, double rate, const char* bundle_path,
                             const LV2_Feature* const* features);
void connectPortPlugin(LV2_Handle instance, uint32_t port, void* data);
void activatePlugin(LV2_Handle instance);
void runPlugin(LV2_Handle instance, uint32_t n);
void runPlugin_stereo(LV2_Handle instance, uint32_t n);
void cleanupPlugin(LV2_Handle instance);
