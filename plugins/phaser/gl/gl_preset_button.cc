/*
 * Sends stored port values on a press and draws three kinds of button for it. The stored array is
 * indexed by port number, with kUnset marking ports to leave alone; writing, the lit test and the
 * momentary save and restore all skip those. Capture runs from mouse_down() to mouse_up() and also
 * drives the pressed look. Nothing is written until bind() has supplied the host's function.
 */
#include "gl_preset_button.h"

#include <GL/gl.h>

#include "gl_base_view.h"
#include "gl_draw.h"

GLView_PresetButton::GLView_PresetButton() {
  // Zero is a valid port value, so each slot must start as kUnset or a press would write 0 to
  // ports nobody set.
  for (float& v : presets_) v = kUnset;
}

void GLView_PresetButton::set_preset_value(uint32_t index, float value) {
  // An index of 128 or more is ignored without notice.
  if (index < kPorts) presets_[index] = value;
}

void GLView_PresetButton::write_value(uint32_t port, float value) {
  if (write_) write_(controller_, port, sizeof(float), 0, &value);
}

void GLView_PresetButton::write_presets() {
  for (uint32_t i = 0; i < kPorts; ++i)
    if (presets_[i] != kUnset) write_value(i, presets_[i]);
}

bool GLView_PresetButton::is_lit() {
  // The comparison is exact, so a host that rounds a value keeps the button unlit. With no port
  // set the loop finds no mismatch and the result is true.
  for (uint32_t i = 0; i < kPorts; ++i)
    if (presets_[i] != kUnset && parameter(i) != presets_[i]) return false;
  return true;
}

void GLView_PresetButton::mouse_down(GLPoint, GLPoint) {
  set_capture(true);
  // The values go out on the press, so releasing elsewhere does not cancel them.
  write_presets();
  if (GLView_BaseView* r = root()) r->set_value_text("");
}

void GLView_PresetButton::mouse_up(GLPoint) { set_capture(false); }

void GLView_PresetButton::draw() {
  glTranslatef(x_, y_, 0);
  GLTextureSet* t = textures();
  const float u = unit(), hw = half_width_, hh = half_height_;
  gl_draw_capsule_inset(t, gl_black, hw, hh);
  glPushMatrix();
  // Shrinks face, caption and shade together while pressed: with hw = 20u the width scales by
  // 0.95, one unit less on each side. The black surround is drawn earlier and keeps its size.
  if (capture_view() == this) glScalef((hw - u) / hw, (hh - u) / hh, 1);
  color_.apply();
  gl_draw_capsule(t, hw - 2 * u, hh - 2 * u);
  glPushMatrix();
  glScalef(u * text_size_, u * text_size_, 1);
  gl_draw_text_embossed(t, label_, 1);
  glPopMatrix();
  gl_draw_capsule_shade(t, hw, hh);
  glPopMatrix();
  if (hovered_view() == this) {
    // Alpha swings between 0.1 and 0.2 once per 1000 ms of processor time. The three nested
    // capsules add up, so the glow is strongest in the middle.
    glColor4f(1, 1, 1, 0.1f + 0.1f * gl_pulse(1000));
    gl_draw_capsule(t, hw, hh);
    gl_draw_capsule(t, hw - 2 * u, hh - 2 * u);
    gl_draw_capsule(t, hw - 4 * u, hh - 4 * u);
  }
  draw_extra();
}

bool GLView_PresetToggle::hit_test(GLPoint p) {
  if (label_ && enabled_) {
    GLPoint local = p;
    parent_to_local(local);
    // The factor 8 must match the caption scale in draw(), or the clickable area and the text
    // drift apart. A caption 5 glyph units wide at unit 0.01 gives w = 0.4, so clicks count up to
    // 0.52 right of the button's edge.
    const float w = gl_text_width(label_, 32767) * unit() * 8;
    if (local.x >= half_width_ && local.x <= half_width_ + 1.3f * w && local.y >= -half_height_ &&
        local.y <= half_height_)
      return true;
  }
  return GLView::hit_test(p);
}

void GLView_PresetToggle::draw() {
  glTranslatef(x_, y_, 0);
  GLTextureSet* t = textures();
  const float u = unit(), hw = half_width_, hh = half_height_;
  const bool hovered = hovered_view() == this;
  if (hovered) {
    glColor4f(1, 1, 1, 0.3f);
    gl_draw_disc(t, hw + 2 * u, hw + 2 * u);
  }
  gl_draw_disc_inset(t, gl_black, hw + 2 * u, hw + 2 * u);
  if (hovered) {
    glColor4f(1, 1, 1, 0.3f);
    gl_draw_disc(t, hw + 2 * u, hw + 2 * u);
  }
  glPushMatrix();
  if (capture_view() == this) glScalef((hw - u) / hw, (hh - u) / hh, 1);
  if (is_lit()) {
    const float sizes[4][2] = {{0.8f, 0.8f}, {0.7f, 0.6f}, {0.6f, 0.5f}, {0.5f, 0.4f}};
    color_.apply_alpha(0.4f);
    // Four shrinking discs at 0.4 of the colour's alpha overlap, so the glow builds up towards the
    // centre.
    for (const auto& s : sizes) gl_draw_disc(t, s[0] * hw, s[1] * hh);
  }
  // A copy is faded because gl_draw_disc_lit() scales only brightness; color_ itself must keep its
  // alpha for the next draw.
  GLColor lit = color_;
  lit.scale_alpha(0.3f);
  gl_draw_disc_lit(t, lit, 0.9f * hw, 0.9f * hh);
  gl_draw_disc_gloss(t, hw, hw);
  glPopMatrix();
  if (label_) {
    glPushMatrix();
    glTranslatef(hw + 4 * u, 0, 0);
    glScalef(8 * u, 8 * u, 1);
    gl_black.apply();
    gl_draw_text(t, label_, 0);
    glPopMatrix();
  }
  draw_extra();
}

void GLView_MomentaryButton::mouse_down(GLPoint, GLPoint) {
  set_capture(true);
  // The current values must be saved before write_presets(), since the host's reports may replace
  // them afterwards.
  for (uint32_t i = 0; i < kPorts; ++i)
    if (presets_[i] != kUnset) saved_[i] = parameter(i);
  write_presets();
  if (GLView_BaseView* r = root()) r->set_value_text("");
}

void GLView_MomentaryButton::mouse_up(GLPoint) {
  // Relies on an earlier mouse_down(): saved_ starts as zeros, which would otherwise be written.
  // Changes made to these ports during the hold are overwritten too.
  for (uint32_t i = 0; i < kPorts; ++i)
    if (presets_[i] != kUnset) write_value(i, saved_[i]);
  set_capture(false);
}

void GLView_MomentaryButton::draw() {
  glTranslatef(x_, y_, 0);
  GLTextureSet* t = textures();
  const float u = unit(), hw = half_width_, hh = half_height_;
  gl_black.apply();
  gl_draw_frame(t, hw + u, hh + u, 3 * u);
  glPushMatrix();
  if (capture_view() == this) glScalef((hw - u) / hw, (hh - u) / hh, 1);
  color_.apply();
  gl_draw_frame(t, hw - u, hh - u, 2 * u);
  if (label_) {
    glPushMatrix();
    glScalef(u * text_size_, u * text_size_, 1);
    gl_black.apply_alpha(0.8f);
    gl_draw_text(t, label_, 1);
    glPopMatrix();
  } else {
    glPushMatrix();
    glTranslatef(0, u, 0);
    glScalef(12 * u, 12 * u, 1);
    // Both strings are centred on the same point, so the "o" lands in the gap between the dashes
    // and the two form one symbol.
    gl_draw_text_embossed(t, "- -", 1);
    gl_draw_text_embossed(t, "o", 1);
    glPopMatrix();
  }
  glPopMatrix();
  if (hovered_view() == this) {
    glColor4f(1, 1, 1, 0.1f + 0.1f * gl_pulse(1000));
    gl_draw_frame(t, hw, hh, 2 * u);
    gl_draw_frame(t, hw - 2 * u, hh - 2 * u, u);
  }
  draw_extra();
}
