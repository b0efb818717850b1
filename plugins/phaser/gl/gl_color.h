// Colours of the editor toolkit and its two palettes (theme and named
// colours). GUI thread only; the apply operations need the editor's OpenGL
// context current. Nothing here allocates or blocks.
#pragma once

class GLColor {
 public:
  GLColor() : r(1), g(1), b(1), a(1) {}
  GLColor(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}
  GLColor(const GLColor& o) = default;
  GLColor& operator=(const GLColor& o) = default;

  virtual void apply() const;
  virtual void apply_current() const;  // the same as apply
  virtual void apply_scaled(float f) const;
  virtual void apply_alpha(float f) const;

  void copy_from(const GLColor& o) { *this = o; }
  void set(float red, float green, float blue, float alpha) {
    r = red, g = green, b = blue, a = alpha;
  }
  void scale_alpha(float f) { a *= f; }
  void scale_rgb(float f) { r *= f, g *= f, b *= f; }

  float r, g, b, a;
};

extern const GLColor theme_cream, theme_khaki, theme_green, theme_olive, theme_red, theme_sky,
    theme_orange, theme_brown;
extern const GLColor gl_white, gl_black, gl_grey, gl_grey_10, gl_grey_20, gl_grey_30, gl_grey_40,
    gl_grey_50, gl_grey_60, gl_grey_70, gl_grey_80, gl_grey_90, gl_red, gl_green, gl_blue, gl_cyan,
    gl_magenta, gl_yellow, gl_dark_red, gl_dark_green, gl_dark_blue, gl_olive;
