// One low-frequency oscillator of the phaser: its settings and the value it
// gives at a position in beats. The processor runs one per sweep; the editor
// keeps a mirror of one for drawing the LFO display.
//
// Any thread; lfo_value never allocates or blocks (audio-thread safe).
#pragma once

#include <cstdint>

namespace vkfa {

enum LfoShape : int32_t {
  kLfoSine = 0,
  kLfoTriSaw = 1,
  kLfoTriangle = 2,
  kLfoFreeform = 3,
  kLfoStepped = 4,
  kLfoManual = 5,
  kLfoRampUp = 6,
  kLfoRampDown = 7,
};

struct LfoState {
  float raw_phase = 0;  // 0..1, written by every lfo_value
  int32_t shape = kLfoSine;
  float bias = 0;
  float phase_offset = 0;
  float period = 1;  // beats
  float points[8] = {};
};

// Value 0..1 (for points inside 0..1) at `position` beats, with the extra
// phase offset `extra` of a second channel. Stores the raw phase.
float lfo_value(LfoState& s, double position, float extra = 0.f);

// The two halves of lfo_value, for LFOs that share a period: the raw phase
// at `position` for `period` beats, and the value at a raw phase (which it
// stores).
float lfo_raw_phase(float period, double position);
float lfo_value_at(LfoState& s, float raw_phase, float extra = 0.f);

}  // namespace vkfa
