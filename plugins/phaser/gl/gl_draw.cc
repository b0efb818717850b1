/*
 * Draws the toolkit's shapes, images and text in immediate mode around the current origin, mostly
 * with w and h as half sizes. Texturing is expected to be on at entry: untextured parts switch it
 * off and then back on, and textured parts bind their texture before glBegin. Most shapes take
 * whatever colour the caller has set, while shades and glosses set their own and leave it current.
 * Text is built from single glyph quads placed by the font's advances. Blending is expected to be
 * ordinary alpha blending, which the subtractive image restores after use.
 */
#include "gl_draw.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <ctime>

#include "gl_window.h"

#ifndef GL_FUNC_ADD
#define GL_FUNC_ADD 0x8006
#define GL_FUNC_REVERSE_SUBTRACT 0x800B
#endif

namespace {

// glBlendEquation is GL 1.4: reach it through GLX so that no extension
// loader is needed.
typedef void (*BlendEquationFn)(GLenum);
// The separate flag makes a failed lookup count as done too, so a null result is remembered rather
// than looked up on each draw. Callers must test the result for null.
BlendEquationFn blend_equation() {
  static BlendEquationFn fn = nullptr;
  static bool looked = false;
  if (!looked) {
    looked = true;
    fn = reinterpret_cast<BlendEquationFn>(vkfa_gl_proc_address("glBlendEquation"));
  }
  return fn;
}

// Each texture coordinate must come before its vertex, because glVertex2f takes the coordinate
// current at that moment. Passing x0 > x1 or y0 > y1 mirrors the image, which the corner mask
// relies on.
void quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1) {
  glTexCoord2f(u0, v0);
  glVertex2f(x0, y0);
  glTexCoord2f(u1, v0);
  glVertex2f(x1, y0);
  glTexCoord2f(u1, v1);
  glVertex2f(x1, y1);
  glTexCoord2f(u0, v1);
  glVertex2f(x0, y1);
}

void plain_quad(float x0, float y0, float x1, float y1) {
  glVertex2f(x0, y0);
  glVertex2f(x1, y0);
  glVertex2f(x1, y1);
  glVertex2f(x0, y1);
}

void bind(GLuint tex) { glBindTexture(GL_TEXTURE_2D, tex); }

// Rounded rectangle; `top` and `bottom` choose which corners are rounded.
void rounded(GLTextureSet* t, float w, float h, float r, bool top, bool bottom) {
  // With w = 10, h = 6 and r = 2, the corner squares start at x = -8 and 8 and at y = -4 and 4.
  // While r is no larger than w or h, the pieces meet without overlapping, so a translucent colour
  // is not blended twice.
  const float xl = -w + r, xr = w - r, yb = -h + r, yt = h - r;
  glDisable(GL_TEXTURE_2D);
  glBegin(GL_QUADS);
  plain_quad(xl, -h, xr, h);  // middle column
  // The side columns stop short by r only at a rounded end; at a square end they run to the full
  // height and no corner is drawn there.
  plain_quad(-w, bottom ? yb : -h, xl, top ? yt : h);
  plain_quad(xr, bottom ? yb : -h, w, top ? yt : h);
  glEnd();
  glEnable(GL_TEXTURE_2D);
  bind(t ? t->shape_texture : 0);
  glBegin(GL_QUADS);
  if (top) {
    // Each corner takes the matching quarter of the shape texture, so the top left one reads u 0
    // to 0.5 and v 0.5 to 1.
    quad(-w, yt, xl, h, 0, 0.5f, 0.5f, 1);
    quad(xr, yt, w, h, 0.5f, 0.5f, 1, 1);
  }
  if (bottom) {
    quad(-w, -h, xl, yb, 0, 0, 0.5f, 0.5f);
    quad(xr, -h, w, yb, 0.5f, 0, 1, 0.5f);
  }
  glEnd();
}

// A band from y0 to y1 over a rounded shape, fading colour c0 (at y0) to c1.
void gradient_band(GLTextureSet* t, float w, float y0, float y1, float r, const GLColor& c0,
                   const GLColor& c1, bool textured_corners, float shape_v0, float shape_v1) {
  // y0 may lie above y1, as it does for highlights that fade downwards. OpenGL interpolates
  // between the two vertex colours, and c1 is left as the current colour.
  const float xl = -w + r, xr = w - r;
  glDisable(GL_TEXTURE_2D);
  glBegin(GL_QUADS);
  c0.apply();
  glVertex2f(xl, y0);
  glVertex2f(xr, y0);
  c1.apply();
  glVertex2f(xr, y1);
  glVertex2f(xl, y1);
  glEnd();
  glEnable(GL_TEXTURE_2D);
  if (!textured_corners) return;
  bind(t ? t->shape_texture : 0);
  glBegin(GL_QUADS);
  // Side 0 is the left end with the left half of the texture, side 1 the right end with the right
  // half. The v range comes from the caller, so the same code serves both top and bottom corners.
  for (int side = 0; side < 2; ++side) {
    const float x0 = side ? xr : -w, x1 = side ? w : xl;
    const float u0 = side ? 0.5f : 0, u1 = side ? 1 : 0.5f;
    c0.apply();
    glTexCoord2f(u0, shape_v0);
    glVertex2f(x0, y0);
    glTexCoord2f(u1, shape_v0);
    glVertex2f(x1, y0);
    c1.apply();
    glTexCoord2f(u1, shape_v1);
    glVertex2f(x1, y1);
    glTexCoord2f(u0, shape_v1);
    glVertex2f(x0, y1);
  }
  glEnd();
}

}  // namespace

void gl_draw_rect(float w, float h) {
  glDisable(GL_TEXTURE_2D);
  glBegin(GL_QUADS);
  plain_quad(-w, -h, w, h);
  glEnd();
  glEnable(GL_TEXTURE_2D);
}

void gl_draw_disc(GLTextureSet* t, float w, float h) {
  bind(t ? t->disc_texture : 0);
  glBegin(GL_QUADS);
  quad(-w, -h, w, h, 0, 0, 1, 1);
  glEnd();
}

void gl_draw_disc_gloss(GLTextureSet* t, float w, float h) {
  bind(t ? t->disc_texture : 0);
  glBegin(GL_QUADS);
  glColor4f(1, 1, 1, 0);
  // Only the upper half of the disc texture is used, squeezed into the band from 0.1h to 0.8h.
  // White fades from clear at the lower edge to half opaque at the upper one, whatever colour was
  // set before.
  glTexCoord2f(0, 0.5f);
  glVertex2f(-0.8f * w, 0.1f * h);
  glTexCoord2f(1, 0.5f);
  glVertex2f(0.8f * w, 0.1f * h);
  glColor4f(1, 1, 1, 0.5f);
  glTexCoord2f(1, 1);
  glVertex2f(0.8f * w, 0.8f * h);
  glTexCoord2f(0, 1);
  glVertex2f(-0.8f * w, 0.8f * h);
  glEnd();
}

void gl_draw_disc_lit(GLTextureSet* t, const GLColor& c, float w, float h) {
  bind(t ? t->disc_texture : 0);
  glBegin(GL_QUADS);
  // The corner brightnesses make the light seem to come from the top left: full there, 0.2 at the
  // bottom right and 0.6 at the other two. Alpha is the same at all four.
  c.apply_scaled(0.6f);
  glTexCoord2f(0, 0);
  glVertex2f(-w, -h);
  c.apply_scaled(0.2f);
  glTexCoord2f(1, 0);
  glVertex2f(w, -h);
  c.apply_scaled(0.6f);
  glTexCoord2f(1, 1);
  glVertex2f(w, h);
  c.apply_scaled(1.0f);
  glTexCoord2f(0, 1);
  glVertex2f(-w, h);
  glEnd();
}

void gl_draw_frame(GLTextureSet* t, float w, float h, float r) { rounded(t, w, h, r, true, true); }
void gl_draw_top_rounded_rect(GLTextureSet* t, float w, float h, float r) {
  rounded(t, w, h, r, true, false);
}
void gl_draw_bottom_rounded_rect(GLTextureSet* t, float w, float h, float r) {
  rounded(t, w, h, r, false, true);
}

void gl_draw_capsule(GLTextureSet* t, float w, float h) {
  // The end radius equals h, so w = 10 and h = 3 give a middle from -7 to 7 and two ends 3 wide.
  // At w = h the middle vanishes and the halves form a disc; w must not be smaller than h.
  const float xl = -w + h, xr = w - h;
  glDisable(GL_TEXTURE_2D);
  glBegin(GL_QUADS);
  plain_quad(xl, -h, xr, h);
  glEnd();
  glEnable(GL_TEXTURE_2D);
  bind(t ? t->shape_texture : 0);
  glBegin(GL_QUADS);
  quad(-w, -h, xl, h, 0, 0, 0.5f, 1);
  quad(xr, -h, w, h, 0.5f, 0, 1, 1);
  glEnd();
}

void gl_draw_shaded_frame(GLTextureSet* t, bool with_lower, float w, float h, float r) {
  const float u = t ? t->unit : 0;
  const GLColor top(1, 1, 1, 0.4f), clear_white(1, 1, 1, 0), bottom(0, 0, 0, 0.3f),
      clear_black(0, 0, 0, 0);
  // Highlight, from the top inset to the lower end of the top corner band.
  gradient_band(t, w - 2 * u, h - 2 * u, h - r, r, top, clear_white, true, 1.0f, 0.5f);
  // The lower shade uses the bottom half of the shape texture and rises from the bottom edge to
  // the top of the corner band, fading to clear there.
  if (with_lower) gradient_band(t, w, -h, r - h, r, bottom, clear_black, true, 0.0f, 0.5f);
}

void gl_draw_capsule_shade(GLTextureSet* t, float w, float h) {
  const float u = t ? t->unit : 0;
  const float hi = h - 2 * u, wi = w - 2 * u;
  const GLColor top(1, 1, 1, 0.4f), clear_white(1, 1, 1, 0), bottom(0, 0, 0, 0.3f),
      clear_black(0, 0, 0, 0);
  // Passing hi as the radius as well makes the shaded ends follow a capsule inset by 2u. Both
  // bands reach zero alpha at y = 0, so no seam shows where they meet.
  gradient_band(t, wi, hi, 0, hi, top, clear_white, true, 1.0f, 0.5f);
  gradient_band(t, wi, -hi, 0, hi, bottom, clear_black, true, 0.0f, 0.5f);
}

// Draws the shape three times: light, shifted right and down; dark, shifted left and up; then in
// its own colour on top, leaving a thin rim on both sides. The shifts add up to zero, so the
// origin is back in place for the last pass and for the caller, provided shape() leaves the matrix
// as it found it.
template <typename Shape>
static void inset(GLTextureSet* t, const GLColor& c, Shape shape) {
  const float u = t ? t->unit : 0;
  glTranslatef(u, -u, 0);
  glColor4f(1, 1, 1, 0.2f);
  shape();
  glTranslatef(-2 * u, 2 * u, 0);
  glColor4f(0, 0, 0, 0.2f);
  shape();
  glTranslatef(u, -u, 0);
  c.apply();
  shape();
}

void gl_draw_disc_inset(GLTextureSet* t, const GLColor& c, float w, float h) {
  inset(t, c, [&] { gl_draw_disc(t, w, h); });
}
void gl_draw_frame_inset(GLTextureSet* t, const GLColor& c, float w, float h, float r) {
  inset(t, c, [&] { gl_draw_frame(t, w, h, r); });
}
void gl_draw_capsule_inset(GLTextureSet* t, const GLColor& c, float w, float h) {
  inset(t, c, [&] { gl_draw_capsule(t, w, h); });
}

void gl_draw_pointer(GLTextureSet* t, float size, float angle) {
  glPushMatrix();
  // The quad spans -1 to 1, so half the size as the scale makes it `size` wide.
  glScalef(size / 2, size / 2, 1);
  glRotatef(angle + 90, 0, 0, 1);
  bind(t ? t->pointer_texture : 0);
  glBegin(GL_QUADS);
  quad(-1, -1, 1, 1, 0, 0, 1, 1);
  glEnd();
  glPopMatrix();
}

void gl_draw_badge(GLTextureSet* t) {
  bind(t ? t->badge_texture : 0);
  glBegin(GL_QUADS);
  quad(-1, -1, 1, 1, 0, 0, 1, 1);
  glEnd();
}

void gl_draw_corner_mask(GLTextureSet* t, float w, float h, float r) {
  bind(t ? t->corner_mask_texture : 0);
  // One texture serves all four corners: lo falls on the inner corner and hi on the outer one,
  // with swapped coordinates doing the mirroring. The small margin keeps sampling off the
  // texture's very edge.
  const float lo = 0.01f, hi = 0.99f;
  glBegin(GL_QUADS);
  quad(w - r, h - r, w, h, lo, lo, hi, hi);      // top right
  quad(-w + r, h - r, -w, h, lo, lo, hi, hi);    // top left, mirrored in x
  quad(w - r, -h + r, w, -h, lo, lo, hi, hi);    // bottom right, mirrored in y
  quad(-w + r, -h + r, -w, -h, lo, lo, hi, hi);  // bottom left
  glEnd();
}

void gl_draw_image(GLTextureSet* t, int n) {
  GLuint tex = 0;
  if (t && n >= 0 && n < GLTextureSet::kImages) {
    // Zero marks an image not loaded yet, so the file is read on the first draw that needs it and
    // the texture is reused afterwards. An index out of range binds texture 0 instead.
    if (t->images[n] == 0) {
      char path[4096];
      image_file_name(path, sizeof path, static_cast<unsigned>(n));
      t->images[n] = load_texture_file(path);
    }
    tex = t->images[n];
  }
  bind(tex);
  glBegin(GL_QUADS);
  quad(-1, -1, 1, 1, 0, 0, 1, 1);
  glEnd();
}

void gl_draw_image_subtractive(GLTextureSet* t, int n) {
  BlendEquationFn eq = blend_equation();
  // Reverse subtraction yields destination minus source times its alpha: 0.8 under a source of 0.5
  // at alpha 0.4 becomes 0.6. The equation and blend factors are global state, so both are put
  // back after the draw.
  if (eq) eq(GL_FUNC_REVERSE_SUBTRACT);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  gl_draw_image(t, n);
  if (eq) eq(GL_FUNC_ADD);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void gl_draw_glyph(GLTextureSet* t, int index) {
  // The index counts from kFirstChar and is not a character code. Without a texture set nothing is
  // drawn, unlike the shapes, which fall back to texture 0.
  if (!t || index < 0 || index >= GLTextureSet::kGlyphs) return;
  bind(t->glyphs[index].texture);
  glBegin(GL_QUADS);
  quad(-1, -1, 1, 1, 0, 0, 1, 1);
  glEnd();
}

// Stops at the terminator or at max, whichever comes first; null gives 0. The cast keeps codes
// above 127 from turning negative. "10" measures 0.946 + 0.946 = 1.892.
float gl_text_width(const char* text, int max) {
  if (!text) return 0;
  float sum = 0;
  for (int i = 0; i < max && text[i]; ++i)
    sum += glyph_advance(static_cast<unsigned char>(text[i]));
  return sum;
}

void gl_draw_text(GLTextureSet* t, const char* text, int align) {
  if (!text || !*text) return;
  glPushMatrix();
  if (align != 0) {
    const float sum = gl_text_width(text, 32767);
    if (sum != 0) glTranslatef(align == 2 ? -sum : -sum / 2, 0, 0);
  }
  for (const char* p = text; *p; ++p) {
    const int c = static_cast<unsigned char>(*p);
    if (c < GLTextureSet::kFirstChar || c > GLTextureSet::kLastChar) break;
    // Glyph quads are centred on the origin, so half the advance goes before each glyph and half
    // after. Centred "10" starts at -0.946 and puts its glyphs at -0.473 and 0.473.
    const float half = glyph_advance(c) * 0.5f;
    glTranslatef(half, 0, 0);
    gl_draw_glyph(t, c - GLTextureSet::kFirstChar);
    glTranslatef(half, 0, 0);
  }
  glPopMatrix();
}

void gl_draw_text_embossed(GLTextureSet* t, const char* text, int align) {
  glTranslatef(0.1f, -0.1f, 0);
  glColor4f(1, 1, 1, 0.6f);
  gl_draw_text(t, text, align);
  // Undoes the first shift, so the dark copy lies over the light one at the caller's origin.
  glTranslatef(-0.1f, 0.1f, 0);
  glColor4f(0, 0, 0, 0.9f);
  gl_draw_text(t, text, align);
}

namespace {

float arc_step(float unit, int a, int b, float g, float radius) {
  // Treats the distance between two glyph centres, plus a gap of 0.25 glyph units, as the opposite
  // side of a right triangle with the radius as hypotenuse. For "00" with g = 4, unit 0.01 and
  // radius 0.5 the ratio is about 0.096, or 5.5 degrees.
  const float chord =
      g * unit * (glyph_advance(a) * 0.5f + glyph_advance(b) * 0.5f + 0.25f) / radius;
  // asin gives NaN outside -1 to 1, so an oversized step becomes 90 degrees instead.
  const float clamped = chord > 1 ? 1 : (chord < -1 ? -1 : chord);
  return std::asin(clamped) * 180.0f / static_cast<float>(M_PI);
}

}  // namespace

void gl_draw_text_arc(GLTextureSet* t, const char* text, float radius, float size) {
  if (!t || !text || !*text || radius == 0) return;
  const size_t n = std::strlen(text);
  float total = 0;
  for (size_t i = 0; i + 1 < n; ++i)
    total += arc_step(t->unit, static_cast<unsigned char>(text[i]),
                      static_cast<unsigned char>(text[i + 1]), 4, radius);
  // Positive angles turn anticlockwise, so with a positive radius the text starts left of the top
  // and the angle falls as it moves right.
  float angle = total * 0.5f;
  for (size_t i = 0; i < n; ++i) {
    const int c = static_cast<unsigned char>(text[i]);
    glPushMatrix();
    glRotatef(angle, 0, 0, 1);
    glTranslatef(0, radius, 0);
    glScalef(size * t->unit, size * t->unit, 1);
    // A character outside the font leaves a gap here and the text goes on, whereas gl_draw_text
    // stops at it.
    if (c >= GLTextureSet::kFirstChar && c <= GLTextureSet::kLastChar)
      gl_draw_glyph(t, c - GLTextureSet::kFirstChar);
    glPopMatrix();
    if (i + 1 < n)
      angle -= arc_step(t->unit, c, static_cast<unsigned char>(text[i + 1]), size, radius);
  }
}

float gl_pulse_at(uint32_t t_ms, unsigned period) {
  // Guards the modulo against division by zero with the middle value. For a period of 1000, time 0
  // gives 0.5, 250 gives 1 and 750 gives 0.
  if (period == 0) return 0.5f;
  const float phase = static_cast<float>(t_ms % period) / static_cast<float>(period);
  return (std::sin(2.0f * static_cast<float>(M_PI) * phase) + 1.0f) * 0.5f;
}

float gl_pulse(unsigned period) {
  // clock() counts processor time in millionths of a second on POSIX, so the pulse slows while the
  // process is idle. Going through 64 bits makes the millisecond count wrap at 32 bits instead of
  // overflowing in the conversion from double.
  const double seconds = static_cast<double>(std::clock()) / 1000000.0;
  return gl_pulse_at(static_cast<uint32_t>(static_cast<uint64_t>(seconds * 1000.0)), period);
}
