// The three controls that belong only to the phaser's editor: the LFO shape
// display (CGLView_Osc), its freeform point handles (GLView_Stepper) and the
// stereo offset knob (CGLView_OffsetKnob).
//
// GUI thread only; no allocation after construction, never blocks.
#pragma once

#include "gl_knob.h"
#include "lfo_state.h"

class CGLView_OffsetKnob : public GLView_Knob {
 public:
  CGLView_OffsetKnob() : GLView_Knob(0, 1) {}
  void draw() override;
  void mouse_drag(GLPoint pixel) override;
};

class CGLView_Osc : public GLView_Knob {
 public:
  CGLView_Osc(vkfa::LfoState* lfo, uint32_t phase_port, bool stereo);
  void draw() override;
  bool hit_test(GLPoint p) override;
  void mouse_down(GLPoint point, GLPoint pixel) override;
  void mouse_drag(GLPoint pixel) override;

 private:
  bool handles_active();
  vkfa::LfoState* lfo_;
  uint32_t phase_port_;
  bool stereo_;
};

class GLView_Stepper : public GLView_Knob {
 public:
  explicit GLView_Stepper(int k) : GLView_Knob(0, 1), k_(k) { sensitivity_ = 0.01f; }
  GLPoint position() override;
  void draw() override;
  bool hit_test(GLPoint p) override;
  void mouse_drag(GLPoint pixel) override;
  void wheel(float delta) override { GLView_Knob::wheel(delta); }
  int index() const { return k_; }

 private:
  int k_;
};
