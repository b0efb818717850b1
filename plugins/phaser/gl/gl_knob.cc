/*
 * Turns pointer and wheel movement into port values and draws the knob. Input never changes the
 * shown position directly: it computes a value from normalised_ and sends it through
 * write_value(). parameter_changed() then takes the reported value, updates position and text, and
 * moves the drag reference. bind() must come first, since until then writes and touches do
 * nothing.
 */
#include "gl_knob.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>

#include "gl_base_view.h"
#include "gl_draw.h"

// If lower exceeds upper the result is upper, and NaN passes through unchanged because both
// comparisons fail.
float clamp_to_limits(float v, float lower, float upper) {
  if (v < lower) v = lower;
  if (v > upper) v = upper;
  return v;
}

GLView_Knob::GLView_Knob(float minimum, float maximum) : minimum_(minimum), maximum_(maximum) {}

void GLView_Knob::bind(LV2UI_Write_Function write, LV2UI_Controller controller, uint32_t port,
                       const LV2UI_Touch* touch) {
  write_ = write;
  controller_ = controller;
  port_ = port;
  touch_port_ = port;
  // The function and handle are copied out, so the LV2UI_Touch struct itself is not kept. A null
  // touch leaves any earlier touch setting in place.
  if (touch) {
    touch_fn_ = touch->touch;
    touch_handle_ = touch->handle;
  }
}

// A custom map replaces the linear one entirely. Otherwise a range of 20 to 220 turns 0.25 into
// 70.
float GLView_Knob::to_value(float n) {
  if (to_value_fn_) return to_value_fn_(n);
  return minimum_ + (maximum_ - minimum_) * n;
}

void GLView_Knob::write_value(uint32_t port, float value) {
  // Protocol 0 is LV2's plain float control, which requires the size to be that of one float.
  if (write_) write_(controller_, port, sizeof(float), 0, &value);
}

void GLView_Knob::touch(bool grabbed) {
  if (touch_fn_) touch_fn_(touch_handle_, touch_port_, grabbed);
}

void GLView_Knob::parameter_changed(uint32_t index) {
  GLView::parameter_changed(index);
  if (index != port_) return;
  const float value = parameter(port_);
  // Inverse of to_value(), so a custom map needs its matching inverse set as well. Equal limits
  // give 0 instead of dividing by zero.
  float n = to_normalised_fn_
                ? to_normalised_fn_(value)
                : (maximum_ != minimum_ ? (value - minimum_) / (maximum_ - minimum_) : 0.0f);
  if (!(n >= 0)) n = 0;  // NaN too
  if (n > 1) n = 1;
  normalised_ = n;

  char text[300];
  if (decibel_) {
    // The value is a linear gain: 0.5 gives about -6.02 and shows without decimals, while sizes
    // below 3 dB keep one.
    const float d = 20.0f * std::log10(value);
    std::snprintf(text, sizeof text, std::fabs(d) >= 3 ? "%3.0f%s" : "%3.1f%s", d, "dB");
  } else if (percent_) {
    std::snprintf(text, sizeof text, "%2.0f%s", value * 100, "%");
  } else if (std::fabs(value) >= 1000) {
    // With the unit "Hz", 1500 is shown as 1.5kHz.
    std::snprintf(text, sizeof text, "%3.1fk%s", value / 1000, unit_text_);
  } else if (std::fabs(value) >= 10) {
    std::snprintf(text, sizeof text, "%3.0f%s", value, unit_text_);
  } else {
    std::snprintf(text, sizeof text, "%3.1f%s", value, unit_text_);
  }
  set_value_text(text);
  if (GLView_BaseView* r = root()) r->set_value_text(value_text_);
  // normalised_ now includes the movement so far, so the reference must catch up or that movement
  // would count twice. At 0.003 per pixel, 10 pixels take 0.5 to 0.53; the next pixel must then
  // add 0.003, not 0.033.
  if (horizontal_)
    rebase_x();
  else
    rebase_y();
}

void GLView_Knob::mouse_down(GLPoint point, GLPoint pixel) {
  GLPoint local = point;
  parent_to_local(local);
  // A child under the pointer takes the press, and the knob then neither captures the pointer nor
  // reports a touch.
  if (GLView* c = child_at(local)) {
    c->mouse_down(local, pixel);
    return;
  }
  begin_drag(pixel);
}

void GLView_Knob::begin_drag(GLPoint pixel) {
  // Both points are set, so a value report arriving before the first movement cannot rebase the
  // drag to an old position.
  press_pixel_ = last_pixel_ = pixel;
  set_capture(true);
  touch(true);
  if (is_double_click() && has_default_) write_value(port_, default_value_);
}

void GLView_Knob::mouse_up(GLPoint) {
  touch(false);
  set_capture(false);
}

// Either of the two lowest modifier bits makes the drag ten times finer.
float GLView_Knob::drag_step(float base) { return (modifiers() & 3) ? base * 0.1f : base; }

float GLView_Knob::drag_position(GLPoint pixel, float step, bool wrap, bool use_x, float sign) {
  const float delta = use_x ? pixel.x - press_pixel_.x : pixel.y - press_pixel_.y;
  float n = normalised_ + sign * delta * step;
  if (n < 0) {
    n = wrap ? n + 1 : 0;
  } else if (n > 1) {
    n = wrap ? n - 1 : 1;
  } else {
    // Only inside the range does the reference follow the pointer, so that
    // dragging back from beyond a limit responds at once.
    last_pixel_ = pixel;
  }
  return n;
}

void GLView_Knob::mouse_drag(GLPoint pixel) {
  const float n =
      drag_position(pixel, drag_step(sensitivity_), false, horizontal_, horizontal_ ? 1.0f : -1.0f);
  float value = to_value(n);
  // FLT_MAX as the lower bound means no clamp is set. The bounds are in port units, so they apply
  // after mapping: with 50 to 150, a value of 170 is written as 150.
  if (clamp_low_ != FLT_MAX) value = std::fmin(std::fmax(value, clamp_low_), clamp_high_);
  write_value(port_, value);
  if (linked_port_ != kNoLinkedPort) write_value(linked_port_, 1.0f);
}

void GLView_Knob::wheel(float delta) {
  const float step = (modifiers() & 3) ? 0.002f : 0.02f;
  float n = delta * step + normalised_;
  if (n < 0) n = 0;
  if (n > 1) n = 1;
  write_value(port_, to_value(n));
}

void GLView_Knob::draw_body(float hw, float hh) {
  GLTextureSet* t = textures();
  const float u = unit();
  glPushMatrix();
  // Painted back to front: shadow, black rim, lit ring, dark groove, then the face, which is
  // brighter while hovered.
  glTranslatef(0.08f * hw, -0.08f * hw, 0);
  gl_black.apply_alpha(0.2f);
  gl_draw_disc(t, hw + 2 * u, hw + 3 * u);
  glPopMatrix();
  gl_black.apply();
  gl_draw_disc(t, hw + 2 * u, hw + 2 * u);
  gl_draw_disc_lit(t, theme_khaki, hw, hh);
  gl_black.apply();
  gl_draw_disc(t, hw - 4 * u, hh - 4 * u);
  if (hovered_view() == this)
    theme_cream.apply();
  else
    theme_cream.apply_scaled(0.9f);
  gl_draw_disc(t, hw - 5 * u, hw - 5 * u);
  gl_draw_disc_gloss(t, 0.95f * hw, 0.95f * hw);
}

void GLView_Knob::draw_label() {
  if (!label_) return;
  GLTextureSet* t = textures();
  const float u = unit(), hw = half_width_;
  glPushMatrix();
  glTranslatef(0, -(12 * u + hw), 0);
  glScalef(u * text_size_, u * text_size_, 1);
  gl_black.apply_alpha(0.7f);
  gl_draw_text(t, label_, 1);
  glPopMatrix();
}

void GLView_Knob::draw() {
  // This shift stays in force on return and during draw_extra(), so both work from the knob's
  // centre.
  glTranslatef(x_, y_, 0);
  GLTextureSet* t = textures();
  const float u = unit(), hw = half_width_;
  draw_body(hw, half_height_);

  // Position 0 gives 135 degrees (lower left), 0.5 points straight up and 1 gives -135 (lower
  // right).
  const float angle = -(normalised_ * 270.0f - 135.0f);
  const struct {
    GLColor c;
    float dy;
  } passes[] = {
      {GLColor(0, 0, 0, 0.5f), 0.8f * u}, {gl_black, 0}, {GLColor(1, 1, 1, 0.5f), -0.8f * u}};
  for (const auto& p : passes) {
    glPushMatrix();
    // Shifting before the rotation keeps the dark copy above and the light one below on screen, at
    // whatever angle the pointer stands.
    glTranslatef(0, p.dy, 0);
    glRotatef(angle, 0, 0, 1);
    glTranslatef(0, hw - 11 * u, 0);
    p.c.apply();
    gl_draw_pointer(t, 8 * u, 0);
    glPopMatrix();
  }

  glPushMatrix();
  glScalef(u * text_size_, u * text_size_, 1);
  gl_black.apply_alpha(0.8f);
  gl_draw_text(t, value_text_, 1);
  glPopMatrix();
  draw_label();
  draw_extra();
}
