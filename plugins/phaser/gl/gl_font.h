// The bitmap font's fixed advance widths (in glyph units; a glyph is drawn
// on a quad two units wide). Any thread; pure functions.
#pragma once

constexpr int kGlyphFirst = 32;
constexpr int kGlyphLast = 130;
constexpr int kGlyphCount = kGlyphLast - kGlyphFirst + 1;

// Advance of a character; 0 outside 32..130.
float glyph_advance(int c);
