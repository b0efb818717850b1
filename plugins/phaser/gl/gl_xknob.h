// A knob drawn as a lever (the phaser's frequency controls).
// GUI thread only; no allocation, never blocks.
#pragma once

#include "gl_knob.h"

class GLView_Xknob : public GLView_Knob {
 public:
  GLView_Xknob(float minimum, float maximum) : GLView_Knob(minimum, maximum) {}
  void draw() override;
  void set_orientation(int32_t o) { orientation_ = o; }
  int32_t orientation() const { return orientation_; }

 protected:
  int32_t orientation_ = 0;
};
