// Writes ".mvec" vector fonts for test fixtures: glyphs built from commands
// (coordinates in 1/128 font units, y downwards), laid out as the reader
// expects, plus a way to reach into the bytes to damage them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace jxtest {

// One glyph's program.
class TMvecProgram {
 public:
  TMvecProgram& Layer() { return Byte(1); }
  TMvecProgram& LeftFill(uint8_t n) { return Byte(2).Byte(n); }
  TMvecProgram& RightFill(uint8_t n) { return Byte(3).Byte(n); }
  TMvecProgram& Move(int x, int y) { return Byte(4).I16(x).I16(y); }
  TMvecProgram& Line(int x, int y) { return Byte(5).I16(x).I16(y); }
  TMvecProgram& Curve(int cx, int cy, int x, int y) { return Byte(6).I16(cx).I16(cy).I16(x).I16(y); }
  TMvecProgram& Color(uint8_t r, uint8_t g, uint8_t b) { return Byte(7).Byte(r).Byte(g).Byte(b); }
  TMvecProgram& End() { return Byte(8); }
  // A closed rectangle (x0, y0) .. (x1, y1), filled on the left with fill 1
  // when drawn clockwise on screen (y down).
  TMvecProgram& Rect(int x0, int y0, int x1, int y1) {
    return Move(x0, y0).Line(x1, y0).Line(x1, y1).Line(x0, y1).Line(x0, y0);
  }
  TMvecProgram& Byte(int v) {
    mBytes.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  TMvecProgram& I16(int v) { return Byte(v & 0xFF).Byte((v >> 8) & 0xFF); }

  std::vector<uint8_t> mBytes;
};

struct TMvecGlyph {
  uint32_t codePoint = 0;
  int minX = 0, maxX = 0, top = 0, bottom = 0, advance = 0;
  TMvecProgram program;
};

// The glyphs, sorted by code point by the caller; each record points at its
// program, written in order after the records.
inline std::vector<uint8_t> MvecFile(const std::vector<TMvecGlyph>& glyphs) {
  std::vector<uint8_t> out = {'M', 'V', 'C', '4'};
  auto put = [&out](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(i < 4 ? v >> (8 * i) : 0));
  };
  put(static_cast<uint32_t>(glyphs.size()), 2);
  put(0, 6);
  uint32_t offset = static_cast<uint32_t>(12 + 18 * glyphs.size());
  for (const TMvecGlyph& g : glyphs) {
    put(g.codePoint, 4);
    for (int v : {g.minX, g.maxX, g.top, g.bottom, g.advance}) put(static_cast<uint32_t>(v), 2);
    put(offset, 4);
    offset += static_cast<uint32_t>(g.program.mBytes.size());
  }
  for (const TMvecGlyph& g : glyphs) out.insert(out.end(), g.program.mBytes.begin(), g.program.mBytes.end());
  return out;
}

// A square glyph (0, -size) .. (size, 0) in font units x 128, filled with
// colour 1, with its record's box and an advance of size.
inline TMvecGlyph SquareGlyph(uint32_t codePoint, int size) {
  TMvecGlyph g;
  g.codePoint = codePoint;
  g.maxX = size;
  g.top = -size;
  g.advance = size;
  g.program.LeftFill(1).Rect(0, -size, size, 0).End();
  return g;
}

inline std::string AsString(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace jxtest
