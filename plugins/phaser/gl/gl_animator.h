// Time-based animations of the editor toolkit: a translation that eases
// through a list of steps, and the modal dialog view that uses one.
// GUI thread only; add_step allocates, apply() does not.
#pragma once

#include <cstdint>
#include <vector>

#include "gl_view.h"

class GLAnimator {
 public:
  virtual ~GLAnimator() = default;
  virtual void restart() = 0;
  virtual float apply() = 0;
};

class GLAnimator_Translator : public GLAnimator {
 public:
  struct Step {
    float duration, from_x, from_y, to_x, to_y;
  };

  GLAnimator_Translator();
  void add_step(float duration, float from_x, float from_y, float to_x, float to_y);
  void restart() override;
  // Translates the model-view matrix; returns the eased progress of the
  // current step, or -1 once every step is over.
  float apply() override;
  // The same at a given wall-clock time in ms (for tests); returns the
  // offset through x, y.
  float evaluate(int64_t now_ms, float& x, float& y) const;

  static int64_t now_ms();

 protected:
  int64_t start_ms_;
  std::vector<Step> steps_;
};

class GLView_Dialog : public GLView {
 public:
  void on_show() override;

 protected:
  float fade_ = 0;
  GLAnimator_Translator translator_;
};
