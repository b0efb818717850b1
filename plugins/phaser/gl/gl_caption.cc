/*
 * Draws captions and decorator boxes by moving the model-view matrix, which neither method
 * restores, so callers must save it.
 */
#include "gl_caption.h"

#include <GL/gl.h>

#include "gl_draw.h"

void GLView_Caption::draw() {
  glTranslatef(x_, y_, 0);
  const float s = unit() * text_size_;
  glScalef(s, s, 1);
  color_.apply();
  gl_draw_text(textures(), label_, alignment_);
}

void GLView_DecoratorBox::draw() {
  glTranslatef(x_, y_, 0);
  color_.apply();
  gl_draw_frame(textures(), half_width_, half_height_, 12 * unit());
  draw_children();
}
