/*
 * Paints a slider and tests hits on it, reading the value from normalised_, which it inherits.
 * draw() moves to the slider's position, then paints the vertical form or hands over to
 * draw_horizontal(). That move is left on the matrix, so the caller must push and pop around it,
 * as draw_children() does.
 */
#include "gl_slider.h"

#include <GL/gl.h>

#include "gl_draw.h"

GLView_Slider::GLView_Slider(bool horizontal, float minimum, float maximum)
    : GLView_Knob(minimum, maximum) {
  horizontal_ = horizontal;
}

bool GLView_Slider::hit_test(GLPoint p) {
  if (!enabled_) return false;
  parent_to_local(p);
  const float u = unit();
  // The margins of 2 and 8 units equal those of the outermost vertical frame, so its rim can be
  // grabbed too.
  return p.x * p.x < (half_width_ + 2 * u) * (half_width_ + 2 * u) &&
         p.y * p.y < (half_height_ + 8 * u) * (half_height_ + 8 * u);
}

void GLView_Slider::draw() {
  if (horizontal_) {
    glTranslatef(x_, y_, 0);
    draw_horizontal();
    return;
  }
  glTranslatef(x_, y_, 0);
  GLTextureSet* t = textures();
  const float u = unit(), hw = half_width_, hh = half_height_, n = normalised_;
  gl_draw_frame_inset(t, gl_black, hw + 2 * u, hh + 8 * u, 8 * u);

  glPushMatrix();
  // Centre and half height grow together, so the lower edge stays put. With hh 50 and u 1, n 0.5
  // gives centre -25 and half height 32, so -57 to 7; n 1 gives -57 to 57.
  glTranslatef(0, hh * n - hh, 0);
  knob_color_.apply_scaled(0.9f);
  const float fill_h = hh * n + 7 * u;
  gl_draw_frame(t, hw, fill_h, 6 * u);
  // White sheen: clear at both sides, 0.3 along the centre line.
  glDisable(GL_TEXTURE_2D);
  glBegin(GL_QUADS);
  for (int side = -1; side <= 1; side += 2) {
    glColor4f(1, 1, 1, 0);
    glVertex2f(side * hw, -fill_h + 6 * u);
    glColor4f(1, 1, 1, 0.3f);
    glVertex2f(0, -fill_h + 6 * u);
    glVertex2f(0, fill_h - 6 * u);
    glColor4f(1, 1, 1, 0);
    glVertex2f(side * hw, fill_h - 6 * u);
  }
  glEnd();
  glEnable(GL_TEXTURE_2D);
  gl_draw_shaded_frame(t, true, hw, fill_h, 6 * u);
  glPopMatrix();

  if (hovered_view() == this) {
    glColor4f(1, 1, 1, 0.1f + 0.2f * gl_pulse(1000));
    gl_draw_frame(t, hw + u, hh + 7 * u, 7 * u);
  }
  gl_draw_shaded_frame(t, true, hw + 2 * u, hh + 8 * u, 8 * u);
  draw_extra();
}

void GLView_Slider::draw_horizontal() {
  GLTextureSet* t = textures();
  const float u = unit(), hw = half_width_, hh = half_height_, n = normalised_;
  // Backing, text and track all depend on the label; without one they are left out.
  if (label_) {
    glPushMatrix();
    glTranslatef(0, -10 * u, 0);
    theme_khaki.apply();
    gl_draw_frame(t, hw + 6 * u, hh + 16 * u, hh + 3 * u);
    glPopMatrix();
    glPushMatrix();
    glTranslatef(0, -(3 * u + hh), 0);
    glScalef(9 * u, 9 * u, 1);
    gl_black.apply_alpha(0.8f);
    gl_draw_text(t, label_, 1);
    glPopMatrix();
    gl_black.apply();
    gl_draw_frame(t, hw + 2 * u, hh + 2 * u, hh + 2 * u);
  }
  glPushMatrix();
  if (thumb_image_) {
    // Keeps the image within the track: with hw 50 and width 20, its centre runs from -40 at n 0
    // to 40 at n 1.
    glTranslatef(thumb_width_ / 2 + (2 * hw - thumb_width_) * n - hw, 0, 0);
    glScalef(thumb_width_, thumb_height_, 1);
    gl_white.apply();
    gl_draw_image(t, thumb_image_);
  } else {
    glTranslatef((2 * hw - 2 * hh) * (n - 0.5f), 0, 0);
    knob_color_.apply();
    gl_draw_disc(t, hh, hh);
  }
  glPopMatrix();
  if (hovered_view() == this) {
    glColor4f(1, 1, 1, 0.1f);
    gl_draw_frame(t, hw, hh, 8 * u);
  }
  draw_extra();
}
