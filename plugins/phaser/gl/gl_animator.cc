/*
 * Slides a view along a list of timed steps: apply() reads the clock, evaluate() finds the running
 * step, and restart() moves the shared start time.
 */
#include "gl_animator.h"

#include <GL/gl.h>
#include <sys/time.h>

#include <cmath>

int64_t GLAnimator_Translator::now_ms() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  return static_cast<int64_t>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
}

GLAnimator_Translator::GLAnimator_Translator() : start_ms_(now_ms()) {}

void GLAnimator_Translator::add_step(float duration, float from_x, float from_y, float to_x,
                                     float to_y) {
  steps_.push_back({duration, from_x, from_y, to_x, to_y});
  restart();
}

void GLAnimator_Translator::restart() { start_ms_ = now_ms(); }

// Steps run back to back, each eased by a quarter sine. With steps of 1 s and 2 s, at 2 s the
// first is subtracted and f = sin(pi/4), about 0.71.
float GLAnimator_Translator::evaluate(int64_t now, float& x, float& y) const {
  float d = static_cast<float>(now - start_ms_) / 1000.0f;
  for (const Step& s : steps_) {
    if (s.duration > d) {
      const float f = std::sin(d / s.duration * static_cast<float>(M_PI) / 2);
      x = s.from_x + (s.to_x - s.from_x) * f;
      y = s.from_y + (s.to_y - s.from_y) * f;
      return f;
    }
    d -= s.duration;
  }
  x = y = 0;
  return -1;
}

float GLAnimator_Translator::apply() {
  float x, y;
  const float f = evaluate(now_ms(), x, y);
  glTranslatef(x, y, 0);
  return f;
}

void GLView_Dialog::on_show() {
  GLView::on_show();
  fade_ = 0;
  // Without this the steps would count from construction or the last add_step().
  translator_.restart();
}
