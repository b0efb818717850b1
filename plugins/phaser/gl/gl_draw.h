// Immediate-mode drawing primitives of the editor toolkit: rectangles, discs
// and rounded shapes (their rounded parts come from the shape and disc
// textures), shades, glosses, insets, the pointer, badge and corner mask,
// numbered images, the bitmap font and the hover pulse.
//
// GUI thread only, with the editor's OpenGL context current and a loaded
// texture set. Nothing here allocates or blocks.
#pragma once

#include "gl_color.h"
#include "gl_texture_set.h"

void gl_draw_rect(float w, float h);
void gl_draw_disc(GLTextureSet* t, float w, float h);
void gl_draw_disc_gloss(GLTextureSet* t, float w, float h);
void gl_draw_disc_lit(GLTextureSet* t, const GLColor& c, float w, float h);
void gl_draw_frame(GLTextureSet* t, float w, float h, float r);
void gl_draw_capsule(GLTextureSet* t, float w, float h);
void gl_draw_top_rounded_rect(GLTextureSet* t, float w, float h, float r);
void gl_draw_bottom_rounded_rect(GLTextureSet* t, float w, float h, float r);
void gl_draw_shaded_frame(GLTextureSet* t, bool with_lower, float w, float h, float r);
void gl_draw_capsule_shade(GLTextureSet* t, float w, float h);
void gl_draw_disc_inset(GLTextureSet* t, const GLColor& c, float w, float h);
void gl_draw_frame_inset(GLTextureSet* t, const GLColor& c, float w, float h, float r);
void gl_draw_capsule_inset(GLTextureSet* t, const GLColor& c, float w, float h);
void gl_draw_pointer(GLTextureSet* t, float size, float angle);
void gl_draw_badge(GLTextureSet* t);
void gl_draw_corner_mask(GLTextureSet* t, float w, float h, float r);
void gl_draw_image(GLTextureSet* t, int n);
void gl_draw_image_subtractive(GLTextureSet* t, int n);
void gl_draw_glyph(GLTextureSet* t, int index);

// Sum of the advances of the first `max` characters (outside 32..130: 0).
float gl_text_width(const char* text, int max);
// align: 0 left, 1 centred, 2 right. Stops at the first character outside
// 32..130 (the alignment still counts past it).
void gl_draw_text(GLTextureSet* t, const char* text, int align);
void gl_draw_text_embossed(GLTextureSet* t, const char* text, int align);
// Text running clockwise over the top of a circle.
void gl_draw_text_arc(GLTextureSet* t, const char* text, float radius, float size);

// 0..1, following processor time; period in milliseconds.
float gl_pulse(unsigned period);
// The same for a given processor time in milliseconds (testable).
float gl_pulse_at(uint32_t t_ms, unsigned period);
