/*
 * Turns drags on three specialised knobs into port writes and draws them. A drag goes through
 * drag_position() to a knob position and from there to write_value(), while drawing and hit tests
 * read the parameters afresh each time. The display and a handle inside it share one coordinate
 * frame, since a handle takes its place from the half size of its parent and from the phase port.
 * A press on the display goes to a child first and starts a drag of the display only when no child
 * takes it.
 */
#include "phaser_controls.h"

#include <GL/gl.h>

#include <cmath>

#include "gl_base_view.h"
#include "gl_draw.h"
#include "phaser_processor.h"

namespace {

// Rounds down rather than towards zero, so negative input also lands at 0 or above: -0.25 gives
// 0.75.
float frac(float v) { return v - std::floor(v); }

}  // namespace

// --- stereo offset knob ---

void CGLView_OffsetKnob::mouse_drag(GLPoint pixel) {
  const float n = drag_position(pixel, drag_step(sensitivity_), true, false, -1.0f);
  float value = to_value(n);
  // FLT_MAX in clamp_low_ means that no limits are set.
  if (clamp_low_ != FLT_MAX) value = clamp_to_limits(value, clamp_low_, clamp_high_);
  write_value(port_, value);
  if (linked_port_ != kNoLinkedPort) write_value(linked_port_, 1.0f);
}

void CGLView_OffsetKnob::draw() {
  glTranslatef(x_, y_, 0);
  draw_body(half_width_, half_width_);  // round whatever the frame
}

// --- LFO display ---

CGLView_Osc::CGLView_Osc(vkfa::LfoState* lfo, uint32_t phase_port, bool stereo)
    : GLView_Knob(0, 1), lfo_(lfo), phase_port_(phase_port), stereo_(stereo) {
  horizontal_ = true;
}

bool CGLView_Osc::handles_active() {
  // Voicings from 4 up rule the handles out whatever the shape, so both ports are checked.
  const float shape = parameter(vkfa::kPortShape);
  return parameter(vkfa::kPortVoicing) < 4 && (shape == 3 || shape == 4);
}

bool CGLView_Osc::hit_test(GLPoint p) {
  parent_to_local(p);
  const float m = 12 * unit();
  return std::fabs(p.x) < half_width_ + m && std::fabs(p.y) < half_height_ + m;
}

void CGLView_Osc::mouse_down(GLPoint point, GLPoint pixel) {
  GLPoint local = point;
  // Children test against this view's own frame, so a converted copy goes to them. The first child
  // hit takes the press, and the return keeps the display from starting its own drag as well.
  parent_to_local(local);
  if (handles_active()) {
    for (GLView* c = first_child_; c; c = c->next_sibling()) {
      if (c->hit_test(local)) {
        c->mouse_down(local, pixel);
        return;
      }
    }
  }
  begin_drag(pixel);
}

void CGLView_Osc::mouse_drag(GLPoint pixel) {
  // Horizontal and reversed: moving right lowers the offset, which moves the
  // curve right; it wraps round at both ends.
  const float n = drag_position(pixel, drag_step(sensitivity_), true, true, -1.0f);
  float value = to_value(n);
  if (clamp_low_ != FLT_MAX) value = clamp_to_limits(value, clamp_low_, clamp_high_);
  write_value(port_, value);
  if (linked_port_ != kNoLinkedPort) write_value(linked_port_, 1.0f);
}

void CGLView_Osc::draw() {
  glTranslatef(x_, y_, 0);
  GLTextureSet* t = textures();
  const float u = unit(), w = half_width_, h = half_height_;
  const bool saw = parameter(vkfa::kPortVoicing) >= 4;
  const bool manual = parameter(vkfa::kPortShape) == 5;

  gl_black.apply();
  gl_draw_frame(t, w + 24 * u, h + 24 * u, 8 * u);
  if (!manual) {
    theme_orange.apply_alpha(0.1f);
    gl_draw_rect(w, h);
    glDisable(GL_TEXTURE_2D);
    glLineWidth(4);
    theme_orange.apply();
    glBegin(GL_LINE_STRIP);
    // The curve is computed from a copy, so the state shared through lfo_ is not the object handed
    // to lfo_value().
    vkfa::LfoState shown = *lfo_;
    for (int i = 0; i < 200; ++i) {
      const float v = vkfa::lfo_value(shown, i / 50.0);
      // The points sit at the centres of 200 equal columns, from -w + w/200 to w - w/200, and a
      // value of 0 to 1 maps to -h to h.
      glVertex2f(-w + w / 200 + i * 2 * w / 200, h * (2 * v - 1));
    }
    glEnd();
    glLineWidth(1);
    glEnable(GL_TEXTURE_2D);

    const float q = parameter(phase_port_);
    // With voicing 4 or above a marker crosses the display eight times per turn of the phase. For
    // phase 0.3 and width 0.1 the markers stand at 0.4 and 0.2; otherwise they stand at 0.3 and
    // 0.4.
    const float markers[2] = {saw ? frac(8 * q) : q,
                              saw ? frac(8 * frac(q + parameter(vkfa::kPortWidth)))
                                  : frac(q + parameter(vkfa::kPortWidth))};
    for (int m = 0; m < (stereo_ ? 2 : 1); ++m) {
      glPushMatrix();
      glTranslatef(-w + 2 * w * markers[m], 0, 0);
      theme_orange.apply();
      gl_draw_rect(u, h - u);
      glPopMatrix();
    }
    if (!saw && handles_active()) draw_children();
    if (hovered_view() == this && !saw) {
      gl_black.apply_alpha(0.8f);
      glPushMatrix();
      glTranslatef(-8 * u - w, -12 * u - h, 0);
      glScalef(8 * u, 8 * u, 1);
      gl_draw_text(t, "<<", 1);
      glPopMatrix();
      glPushMatrix();
      glTranslatef(8 * u + w, -12 * u - h, 0);
      glScalef(8 * u, 8 * u, 1);
      gl_draw_text(t, ">>", 1);
      glPopMatrix();
    }
  }
  gl_draw_shaded_frame(t, true, w + 24 * u, h + 24 * u, 8 * u);
}

// --- freeform point handle ---

GLPoint GLView_Stepper::position() {
  const float w = parent_ ? parent_->half_width() : 1, h = parent_ ? parent_->half_height() : 1;
  // Subtracting the phase moves the handle along with the curve. Handle 0 at phase 0.25 gives
  // 0.0625 - 0.25 = -0.1875, which wraps to 0.8125; one added turn is enough for phases up to 1.
  float t = (k_ + 0.5f) / 8.0f - parameter(vkfa::kPortPhase);
  if (t < 0) t += 1;
  GLPoint p;
  p.x = -w + 2 * w * t;
  p.y = parameter(vkfa::kPortPoint0 + k_) * 2 * h - h;
  return p;
}

bool GLView_Stepper::hit_test(GLPoint p) {
  const float shape = parameter(vkfa::kPortShape);
  if (shape != 3 && shape != 4) return false;
  const GLPoint at = position();
  const float x = p.x - at.x, y = p.y - at.y;
  return half_width_ * half_width_ > x * x && half_height_ * half_height_ > y * y;
}

void GLView_Stepper::mouse_drag(GLPoint pixel) {
  const float n = drag_position(pixel, drag_step(0.01f), false, false, -1.0f);
  write_value(port_, n);
}

void GLView_Stepper::draw() {
  const GLPoint at = position();
  glTranslatef(at.x, at.y, 0);
  GLTextureSet* t = textures();
  const float u = unit();
  if (hovered_view() == this)
    gl_white.apply();
  else
    theme_orange.apply();
  gl_draw_disc(t, half_width_, half_height_);
  gl_black.apply();
  // The smaller black disc leaves a coloured ring 2 units wide.
  gl_draw_disc(t, half_width_ - 2 * u, half_height_ - 2 * u);
}
