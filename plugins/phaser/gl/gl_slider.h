// A slider (vertical or horizontal) on the knob's value model.
// GUI thread only; no allocation, never blocks.
#pragma once

#include "gl_knob.h"

class GLView_Slider : public GLView_Knob {
 public:
  GLView_Slider(bool horizontal, float minimum, float maximum);

  void draw() override;
  bool hit_test(GLPoint p) override;
  virtual void draw_horizontal();

  void set_thumb_image(int32_t image, float width, float height) {
    thumb_image_ = image, thumb_width_ = width, thumb_height_ = height;
  }

 protected:
  float thumb_width_ = 0, thumb_height_ = 0;
  int32_t thumb_image_ = 0;
};
