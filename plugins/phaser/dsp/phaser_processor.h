// The phaser processor: a cascade of peaking and notch sections swept by an
// LFO, with regeneration through a feedback limiter and a wet/dry mix, in a
// mono and a stereo form. These are the LV2 descriptor callbacks.
//
// Threads as LV2 prescribes: instantiate, activate, deactivate and cleanup
// on a host thread (instantiate allocates the instance); the run functions in
// the audio thread, where they never allocate, lock or make system calls.
#pragma once

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <cstdint>

#include "filter_section.h"
#include "lfo_state.h"

#define VKFA_URI_BASE "http://martenzeta.invalid/vk"
#define VKFA_PHASER_MONO_URI VKFA_URI_BASE "/lv2/mtPhaser/mono"
#define VKFA_PHASER_STEREO_URI VKFA_URI_BASE "/lv2/mtPhaser/stereo"
#define VKFA_PHASER_GUI_URI VKFA_URI_BASE "/lv2/mtPhaser/gui"

namespace vkfa {

enum PhaserPort : uint32_t {
  kPortControl = 0,  // atom sequence in: time:Position
  kPortNotify = 1,   // atom sequence out
  kPortMix = 2,
  kPortRegen = 3,
  kPortVoicing = 4,
  kPortLoFreq = 5,
  kPortRange = 6,
  kPortShape = 7,
  kPortBias = 8,
  kPortPhase = 9,
  kPortDivision = 10,
  kPortPoint0 = 11,  // .. 18
  kPortSync = 19,
  kPortBpm = 20,
  kPortLfoOut = 21,
  kPortLimiterOut = 22,
  kPortInL = 23,
  kPortOutL = 24,
  kPortWidth = 25,
  kPortInR = 26,
  kPortOutR = 27,
  kPortCount = 28,
};

constexpr int kStages = 16;

struct PhaserUrids {
  LV2_URID atom_Blank, atom_Object, atom_Sequence, atom_Float, atom_Int, atom_Long;
  LV2_URID time_Position, time_bar, time_barBeat, time_beatUnit, time_beatsPerBar,
      time_beatsPerMinute, time_speed, time_frame;
};

struct PhaserInstance {
  int32_t seed = 1;
  int32_t rate = 0;          // 44100 when the host gave none, so that no step divides by 0
  int32_t section_rate = 0;  // the host's rate; 0 gives the sections T = 1/44100 in single
  FilterSection post;
  double post_z_right[2] = {0, 0};
  FilterSection bank_a[2][kStages];
  LfoState lfo_a;
  FilterSection bank_b[2][kStages];
  LfoState stage_lfo[kStages];

  int64_t host_frame = 0;
  float host_tempo = 0;
  float host_speed = 0;
  int32_t host_beat_unit = 0;
  double host_position = 0;

  const LV2_Atom_Sequence* control = nullptr;
  LV2_Atom_Sequence* notify = nullptr;
  float* ports[kPortCount] = {};

  LV2_Atom_Forge forge;
  PhaserUrids uris;

  int32_t last_voicing = -1;
  double lfo_position = 0;
  float feedback[2] = {0, 0};
  float env_in = 0, env_out = 0;
  float env_a = 0, env_1ma = 0;
};

LV2_Handle phaser_instantiate(const LV2_Descriptor* descriptor, double rate,
                              const char* bundle_path, const LV2_Feature* const* features);
void phaser_connect_port(LV2_Handle instance, uint32_t index, void* buffer);
void phaser_activate(LV2_Handle instance);
void phaser_run_mono(LV2_Handle instance, uint32_t n);
void phaser_run_stereo(LV2_Handle instance, uint32_t n);
void phaser_deactivate(LV2_Handle instance);
void phaser_cleanup(LV2_Handle instance);

const LV2_Descriptor* phaser_descriptor(uint32_t index);

}  // namespace vkfa
