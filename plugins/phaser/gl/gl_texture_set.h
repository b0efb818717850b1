// The editor's textures: every numbered image, the glyphs of the bitmap font
// and the mipmapped strips (disc, shape, badge, pointer), loaded once from
// the bundle's 32-bit BMP files when a root view draws its first frame.
//
// GUI thread only, with the editor's OpenGL context current. Loading reads
// files and allocates; drawing with a loaded set does neither.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gl_font.h"

struct GLGlyph {
  float advance = 0;
  float half_advance = 0;
  uint32_t texture = 0;
};

struct BmpImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;  // BGRA rows, bottom row first
};

class GLTextureSet {
 public:
  static constexpr int kImages = 512;
  static constexpr int kFirstChar = 32;
  static constexpr int kLastChar = 130;
  static constexpr int kGlyphs = kLastChar - kFirstChar + 1;

  explicit GLTextureSet(float unit);
  ~GLTextureSet();
  GLTextureSet(const GLTextureSet&) = delete;
  GLTextureSet& operator=(const GLTextureSet&) = delete;

  GLGlyph glyphs[kGlyphs];
  uint32_t images[kImages] = {};
  uint32_t disc_texture = 0;
  uint32_t badge_texture = 0;
  uint32_t shape_texture = 0;
  uint32_t corner_mask_texture = 0;
  uint32_t pointer_texture = 0;
  float unit;
};

// The folder prefix of "res/images" and "res/chars"; kept as a copy.
void set_resource_path(const char* path);
const char* resource_path();
// File names of image n and glyph c under the resource path.
void image_file_name(char* out, size_t size, unsigned n);
void glyph_file_name(char* out, size_t size, int c);

// Suppresses the "File not found" message (set during the bulk load).
void set_quiet_loading(bool quiet);

bool load_bmp(const char* path, BmpImage& image);
uint32_t load_texture_file(const char* path);
uint32_t load_texture_image(GLTextureSet& set, unsigned first, unsigned count);
