// Build-time generator of the editor's artwork: writes the numbered images
// and the glyphs of the bitmap font as 32-bit BMP files under
// <bundle>/res/images and <bundle>/res/chars.
//   make_resources BUNDLE_DIR
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "font_5x7.h"
#include "gl_font.h"

namespace {

struct Rgba {
  float r, g, b, a;
};

// f(x, y) with x, y in 0..1 from the bottom-left corner, 4 x 4 supersampled.
using Painter = std::function<Rgba(float, float)>;

bool write_bmp(const std::string& path, int w, int h, const Painter& paint) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      Rgba sum{0, 0, 0, 0};
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
          const Rgba c = paint((x + (sx + 0.5f) / 4) / w, (y + (sy + 0.5f) / 4) / h);
          sum.r += c.r * c.a, sum.g += c.g * c.a, sum.b += c.b * c.a, sum.a += c.a;
        }
      const float a = sum.a / 16;
      const float k = sum.a > 0 ? 1 / sum.a : 0;
      uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
      auto byte = [](float v) {
        return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255));
      };
      p[0] = byte(sum.b * k), p[1] = byte(sum.g * k), p[2] = byte(sum.r * k), p[3] = byte(a);
      if (sum.a == 0) p[0] = p[1] = p[2] = 255;  // keep edges white under filtering
    }
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) std::fputc((v >> (8 * i)) & 255, f);
  };
  auto u16 = [&](uint16_t v) { std::fputc(v & 255, f), std::fputc(v >> 8, f); };
  const uint32_t data = static_cast<uint32_t>(px.size());
  std::fputc('B', f), std::fputc('M', f);
  u32(54 + data), u32(0), u32(54);
  u32(40), u32(static_cast<uint32_t>(w)), u32(static_cast<uint32_t>(h)), u16(1), u16(32), u32(0),
      u32(data);
  u32(2835), u32(2835), u32(0), u32(0);
  const bool ok = std::fwrite(px.data(), 1, px.size(), f) == px.size();
  return std::fclose(f) == 0 && ok;
}

Rgba white(float a) { return {1, 1, 1, a}; }

// Discs and the shape texture: a white circle filling the square.
Rgba disc(float x, float y) {
  const float dx = x - 0.5f, dy = y - 0.5f;
  return white(dx * dx + dy * dy < 0.25f ? 1.f : 0.f);
}

// The badge: a dark rim, an orange face and a cream chevron.
Rgba badge(float x, float y) {
  const float dx = x - 0.5f, dy = y - 0.5f, r = std::sqrt(dx * dx + dy * dy);
  if (r >= 0.5f) return {0, 0, 0, 0};
  if (r > 0.42f) return {0.25f, 0.15f, 0.05f, 1};
  const float ax = std::fabs(dx);
  const float line = dy - (ax * 1.6f - 0.18f);  // a V opening upwards
  if (std::fabs(line) < 0.07f && dy < 0.26f && dy > -0.22f) return {0.95f, 0.92f, 0.8f, 1};
  return {0.85f, 0.5f, 0.12f, 1};
}

// The pointer: a horizontal pill (drawn turned by 90 degrees).
Rgba pointer(float x, float y) {
  const float dx = std::max(std::fabs(x - 0.5f) - 0.3f, 0.f), dy = y - 0.5f;
  return white(dx * dx + dy * dy < 0.16f * 0.16f ? 1.f : 0.f);
}

// Corner mask: covers what lies outside a quarter circle round (0, 0).
Rgba corner(float x, float y) { return white(x * x + y * y > 1.f ? 1.f : 0.f); }

// Background grain: fine noise over faint diagonal brushing.
Rgba grain(float x, float y) {
  uint32_t h =
      static_cast<uint32_t>(x * 4096) * 73856093u ^ static_cast<uint32_t>(y * 4096) * 19349663u;
  h ^= h >> 13, h *= 0x5bd1e995u, h ^= h >> 15;
  const float noise = static_cast<float>(h & 1023) / 1023.f;
  const float brush = 0.5f + 0.5f * std::sin((x + y) * 160.f);
  return white(0.25f * noise + 0.15f * brush);
}

// A glyph: the 5 x 7 dots centred on a 2 x 2 quad, 0.16 units high and as
// wide as the character's advance asks, so the fixed design reads as a
// proportional face.
Rgba glyph(int c, float x, float y) {
  constexpr float dot = 0.08f;  // in 0..1 of the image (2 glyph units)
  const float dot_x = dot * std::clamp(glyph_advance(c), 0.6f, 1.35f);
  const float gx = (x - (0.5f - 2.5f * dot_x)) / dot_x, gy = ((0.5f + 3.5f * dot) - y) / dot;
  if (gx < 0 || gy < 0 || gx >= 5 || gy >= 7) return {1, 1, 1, 0};
  if (c == 127 || c == 128) return white(std::fabs(gx - 2.5f) < 0.6f ? 1.f : 0.f);
  if (c == 129 || c == 130) {  // left and right pointing triangles
    const float t = c == 129 ? 5 - gx : gx;
    return white(std::fabs(gy - 3.5f) < 3.5f * (1 - t / 5) ? 1.f : 0.f);
  }
  if (c < vkfa_art::kFontFirst || c > vkfa_art::kFontLast) return {1, 1, 1, 0};
  const uint8_t row = vkfa_art::kFont5x7[c - vkfa_art::kFontFirst][static_cast<int>(gy)];
  const int col = static_cast<int>(gx);
  if (!(row & (0x10 >> col))) return {1, 1, 1, 0};
  // Rounded dots, a little wider than their cell, so strokes join.
  const float fx = gx - col - 0.5f, fy = gy - std::floor(gy) - 0.5f;
  const bool left = col > 0 && (row & (0x10 >> (col - 1))),
             right = col < 4 && (row & (0x10 >> (col + 1)));
  const bool inside = (std::fabs(fx) < 0.5f && (fx < 0 ? left : right)) ||
                      fx * fx + fy * fy < 0.36f || std::fabs(fx) < 0.42f;
  return white(inside ? 1.f : 0.f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s BUNDLE_DIR\n", argv[0]);
    return 2;
  }
  const std::string res = std::string(argv[1]) + "/res";
  mkdir(res.c_str(), 0755);
  mkdir((res + "/images").c_str(), 0755);
  mkdir((res + "/chars").c_str(), 0755);
  bool ok = true;
  auto image = [&](unsigned n, int size, const Painter& p) {
    ok = write_bmp(res + "/images/img_" + std::to_string(n) + ".bmp", size, size, p) && ok;
  };
  for (unsigned i = 0; i < 6; ++i) {
    image(160 + i, 64 >> i, disc);
    image(150 + i, 64 >> i, disc);
  }
  for (unsigned i = 0; i < 4; ++i) {
    image(250 + i, 64 >> i, badge);
    image(318 + i, 32 >> i, pointer);
  }
  image(102, 32, corner);
  image(201, 128, grain);
  for (int c = 32; c <= 130; ++c)
    ok = write_bmp(res + "/chars/char_" + std::to_string(c), 64, 64,
                   [c](float x, float y) { return glyph(c, x, y); }) &&
         ok;
  if (!ok) {
    std::fprintf(stderr, "make_resources: cannot write under %s\n", res.c_str());
    return 1;
  }
  return 0;
}
