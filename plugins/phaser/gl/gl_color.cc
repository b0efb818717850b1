/*
 * Sends colours to OpenGL as the current colour and defines the shared palette constants. Each
 * apply call replaces the current colour, which stays in force for later vertices until another
 * call changes it.
 */
#include "gl_color.h"

#include <GL/gl.h>

void GLColor::apply() const { glColor4f(r, g, b, a); }
void GLColor::apply_current() const { glColor4f(r, g, b, a); }
// Scales brightness only: with f = 0.5, (0.8, 0.8, 0.7, 1) is sent as (0.4, 0.4, 0.35, 1), and the
// stored colour stays unchanged.
void GLColor::apply_scaled(float f) const { glColor4f(r * f, g * f, b * f, a); }
void GLColor::apply_alpha(float f) const { glColor4f(r, g, b, a * f); }

const GLColor theme_cream(0.8f, 0.8f, 0.7f, 1), theme_khaki(0.6f, 0.6f, 0.45f, 1),
    theme_green(0.5f, 0.75f, 0.5f, 1), theme_olive(0.48f, 0.45f, 0.2f, 1),
    theme_red(0.9f, 0.19f, 0.19f, 1), theme_sky(0.65f, 0.8f, 0.85f, 1),
    theme_orange(0.75f, 0.45f, 0.1f, 1), theme_brown(0.55f, 0.35f, 0.15f, 1);

const GLColor gl_white(1, 1, 1, 1), gl_black(0, 0, 0, 1), gl_grey(0.5f, 0.5f, 0.5f, 1),
    gl_grey_10(0.1f, 0.1f, 0.1f, 1), gl_grey_20(0.2f, 0.2f, 0.2f, 1),
    gl_grey_30(0.3f, 0.3f, 0.3f, 1), gl_grey_40(0.4f, 0.4f, 0.4f, 1),
    gl_grey_50(0.5f, 0.5f, 0.5f, 1), gl_grey_60(0.6f, 0.6f, 0.6f, 1),
    gl_grey_70(0.7f, 0.7f, 0.7f, 1), gl_grey_80(0.8f, 0.8f, 0.8f, 1),
    gl_grey_90(0.9f, 0.9f, 0.9f, 1), gl_red(1, 0, 0, 1), gl_green(0, 1, 0, 1), gl_blue(0, 0, 1, 1),
    gl_cyan(0, 1, 1, 1), gl_magenta(1, 0, 1, 1), gl_yellow(1, 1, 0, 1),
    gl_dark_red(0.8f, 0.05f, 0.05f, 1), gl_dark_green(0.05f, 0.8f, 0.05f, 1),
    gl_dark_blue(0.05f, 0.05f, 0.8f, 1), gl_olive(0.5f, 0.5f, 0.05f, 1);
