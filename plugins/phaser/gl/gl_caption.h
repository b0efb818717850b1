// A text caption (never takes the mouse) and the rounded decorator box that
// groups controls on a panel. GUI thread only; no allocation when drawing.
#pragma once

#include "gl_view.h"

class GLView_Caption : public GLView {
 public:
  virtual void set_alignment(int32_t a) { alignment_ = a; }
  bool hit_test(GLPoint) override { return false; }
  void draw() override;
  void set_scale(float s) override { GLView::set_scale(s); }
  void set_text_size(float s) override { GLView::set_text_size(s); }
  int32_t alignment() const { return alignment_; }

 protected:
  int32_t alignment_ = 0;
};

class GLView_DecoratorBox : public GLView {
 public:
  void draw() override;
};
