/*
 * Draws a knob as a lever that swings through half a circle with the normalised value. Painting
 * runs back to front: one dark and one light offset disc, the black base, the turned lever with
 * its pointer, then gloss, label and value text. The first move to x_, y_ stays on the matrix;
 * later moves sit in push/pop pairs.
 */
#include "gl_xknob.h"

#include <GL/gl.h>

#include <cmath>

#include "gl_draw.h"

void GLView_Xknob::draw() {
  glTranslatef(x_, y_, 0);
  GLTextureSet* t = textures();
  const float u = unit(), hw = half_width_, hh = half_height_;
  // Values 0, 0.5 and 1 give 90, 0 and -90 degrees. After the quarter turn below, the pointer aims
  // left, up and right; orientation 1 mirrors this to left, down and right.
  float c = 90.0f - 180.0f * normalised_;
  c = c < -90 ? -90 : (c > 90 ? 90 : c);
  if (orientation_ == 1) c = 360.0f - c;

  glPushMatrix();
  glTranslatef(-u, u, 0);
  gl_black.apply_alpha(0.4f);
  gl_draw_disc(t, hw + 3 * u, hw + 3 * u);
  glTranslatef(2 * u, -2 * u, 0);
  gl_white.apply_alpha(0.6f);
  gl_draw_disc(t, hw + 3 * u, hw + 3 * u);
  glPopMatrix();
  gl_black.apply();
  gl_draw_disc(t, hw + 3 * u, hw + 3 * u);

  glPushMatrix();
  glRotatef(orientation_ == 1 ? 270.0f : 90.0f, 0, 0, 1);
  glPushMatrix();
  glTranslatef(0, 0.5f * hw, 0);
  knob_color_.apply_scaled(hovered_view() == this ? 1.0f + 0.1f * gl_pulse(1000) : 1.0f);
  gl_draw_top_rounded_rect(t, hw, 0.5f * hw, hw);
  glPopMatrix();
  for (int side = -1; side <= 1; side += 2) {
    glPushMatrix();
    glTranslatef(side * 0.69f * hw, -0.15f * hw, 0);
    gl_draw_bottom_rounded_rect(t, 0.31f * hw, 0.15f * hw, 0.31f * hw);
    glPopMatrix();
  }
  gl_black.apply();
  const float rad = c * static_cast<float>(M_PI) / 180.0f;
  glPushMatrix();
  glTranslatef(0.7f * hw * std::cos(rad), 0.7f * hw * std::sin(rad), 0);
  gl_draw_pointer(t, 0.4f * hw, c - 90.0f);
  glPopMatrix();
  gl_draw_disc(t, 0.4f * hw, 0.4f * hh);
  glPopMatrix();

  gl_draw_disc_gloss(t, 1.2f * hw, 1.35f * hh);
  draw_label();
  glPushMatrix();
  glTranslatef(orientation_ == 1 ? 0.1f * hw : -0.1f * hw, 0, 0);
  glScalef(u * text_size_, u * text_size_, 1);
  knob_color_.apply_alpha(0.7f);
  gl_draw_text(t, value_text_, orientation_ == 1 ? 2 : 0);
  glPopMatrix();
  draw_extra();
}
