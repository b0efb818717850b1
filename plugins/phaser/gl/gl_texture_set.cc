/*
 * Reads 32-bit BMP files from numbered paths under one global resource path and turns them into
 * OpenGL textures. load_bmp() checks and decodes a file, load_texture_file() uploads it as a
 * single level, and load_texture_image() builds one mipmapped texture from consecutive files. The
 * GLTextureSet constructor runs all of this in bulk, so set_resource_path() must come first. The
 * set owns its textures through glyphs and images; the named strip members are aliases into
 * images.
 */
#include "gl_texture_set.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "gl_font.h"

#ifndef GL_BGRA
// GL_BGRA entered OpenGL with 1.2, so headers that stop at 1.1 lack it.
#define GL_BGRA 0x80E1
#endif

namespace {

std::string g_resource_path;
bool g_quiet = false;

uint32_t read_u32(const uint8_t* p) {
  // BMP fields are little-endian. The top byte is widened to unsigned before the shift, since a
  // value of 0x80 or more would otherwise move into the sign bit of an int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}
uint16_t read_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

bool fail(const char* msg) {
  std::printf("%s\n", msg);
  return false;
}

void report_gl_error(const char* path) {
  const GLenum err = glGetError();
  if (err != GL_NO_ERROR)
    std::printf("ConvertBitmapToGLTexture, Error %d processing file %s\n", err, path);
}

}  // namespace

void set_resource_path(const char* path) {
  // Hosts hand the bundle path with its trailing separator.
  g_resource_path = path ? path : "";
}
// The pointer is valid until the next set_resource_path().
const char* resource_path() { return g_resource_path.c_str(); }

void image_file_name(char* out, size_t size, unsigned n) {
  std::snprintf(out, size, "%sres/images/img_%u.bmp", g_resource_path.c_str(), n);
}

void glyph_file_name(char* out, size_t size, int c) {
  // Glyph files have no extension but go through the same BMP loader as the images.
  std::snprintf(out, size, "%sres/chars/char_%d", g_resource_path.c_str(), c);
}

void set_quiet_loading(bool quiet) { g_quiet = quiet; }

bool load_bmp(const char* path, BmpImage& image) {
  FILE* f = std::fopen(path, "rb");
  if (!f) {
    if (!g_quiet) std::printf("File not found : %s\n", path);
    return false;
  }
  // Closes the file on every return below, including the failures.
  struct Closer {
    FILE* f;
    ~Closer() { std::fclose(f); }
  } closer{f};

  uint8_t head[30];
  if (std::fread(head, 1, 2, f) != 2) return fail("Error reading file!");
  if (head[0] != 'B' || head[1] != 'M') return fail("Not a Bitmap-File!");
  if (std::fread(head + 2, 1, 12, f) != 12) return fail("Error reading file!");
  const uint32_t offset = read_u32(head + 10);
  if (std::fread(head + 14, 1, 12, f) != 12) return fail("Error reading file!");
  const int32_t width = static_cast<int32_t>(read_u32(head + 18));
  const int32_t height = static_cast<int32_t>(read_u32(head + 22));
  if (std::fread(head + 26, 1, 2, f) != 2 || read_u16(head + 26) != 1)
    return fail("Error: number of Planes not 1!");
  if (std::fread(head + 28, 1, 2, f) != 2) return fail("Error reading file!");
  if (read_u16(head + 28) != 32) return fail("Bits per Pixel not 32");
  // Refuse absurd sizes before allocating anything.
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
    return fail("Error loading file!");

  image.width = width;
  image.height = height;
  // Rows of 4-byte pixels need no padding, so the file's pixel block can be read in one piece.
  // From here on image is already changed, so its content counts only when the result is true.
  image.pixels.assign(static_cast<size_t>(width) * height * 4, 0);
  if (std::fseek(f, offset, SEEK_SET) != 0 ||
      std::fread(image.pixels.data(), 1, image.pixels.size(), f) != image.pixels.size())
    return fail("Error loading file!");
  return true;
}

uint32_t load_texture_file(const char* path) {
  // Clears an earlier error, so that the report below concerns this file.
  glGetError();
  BmpImage image;
  if (!load_bmp(path, image)) return 0;
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  // The default minifying filter expects mipmaps; with a single level the texture would be
  // incomplete without this.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, 4, image.width, image.height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
               image.pixels.data());
  report_gl_error(path);
  return name;
}

uint32_t load_texture_image(GLTextureSet& set, unsigned first, unsigned count) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  char path[4096];
  for (unsigned level = 0; level < count; ++level) {
    image_file_name(path, sizeof path, first + level);
    BmpImage image;
    if (!load_bmp(path, image)) continue;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // The strip ends before the 1x1 level, so the top level must be stated. With first 160 and
    // count 6, files 160 to 165 become levels 0 to 5, and each must be half the size of the one
    // before.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(count) - 1);
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 4, image.width, image.height, 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, image.pixels.data());
    report_gl_error(path);
  }
  if (first < GLTextureSet::kImages) {
    // The bulk load may already have put a plain texture in this slot. It is freed and replaced,
    // which also makes the set's destructor responsible for the strip.
    if (set.images[first] && set.images[first] != name) glDeleteTextures(1, &set.images[first]);
    set.images[first] = name;
  }
  return name;
}

GLTextureSet::GLTextureSet(float u) : unit(u) {
  char path[4096];
  // Image numbers without a file are left at 0 without a message; the glyphs and strips below are
  // loaded with messages on.
  set_quiet_loading(true);
  for (unsigned n = 0; n < kImages; ++n) {
    images[n] = 0;
    image_file_name(path, sizeof path, n);
    images[n] = load_texture_file(path);
  }
  set_quiet_loading(false);

  for (auto& g : glyphs) g = GLGlyph{};
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_LINE_SMOOTH);
  glHint(GL_LINE_SMOOTH_HINT, GL_DONT_CARE);
  glClearColor(0, 0, 0, 1);

  for (int c = kFirstChar; c <= kLastChar; ++c) {
    GLGlyph& g = glyphs[c - kFirstChar];
    glyph_file_name(path, sizeof path, c);
    g.texture = load_texture_file(path);
    // The advance does not depend on the texture, so a glyph whose file is missing still keeps its
    // width.
    g.advance = glyph_advance(c);
    g.half_advance = g.advance * 0.5f;
  }
  disc_texture = load_texture_image(*this, 160, 6);
  shape_texture = load_texture_image(*this, 150, 6);
  badge_texture = load_texture_image(*this, 250, 4);
  pointer_texture = load_texture_image(*this, 318, 4);
  // This second try runs with messages on, so a missing mask image is reported.
  if (images[102] == 0) {
    image_file_name(path, sizeof path, 102);
    images[102] = load_texture_file(path);
  }
  corner_mask_texture = images[102];
}

GLTextureSet::~GLTextureSet() {
  // The names die with the editor's context; free them while it is current.
  for (auto& g : glyphs)
    if (g.texture) glDeleteTextures(1, &g.texture);
  // This also frees the strips and the corner mask, which share their names with slots in images;
  // deleting them through their own members as well would free them twice.
  for (auto& n : images)
    if (n) glDeleteTextures(1, &n);
}
