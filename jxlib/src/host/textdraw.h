// The machine's own text drawing, for the languages whose text the engine's
// vector fonts do not cover: fonts installed on the machine found by name
// (fontconfig), text measured with word wrapping in a box and drawn as 8-bit
// coverage (FreeType). Works in base types only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/str.h"

namespace CV52 {

class THostFont {
 public:
  // The installed font whose family name, or the full name of one of its
  // faces, equals `name` exactly, at `pixelSize`; null when there is none
  // (or it cannot be read).
  static std::unique_ptr<THostFont> Open(const str& name, uint32_t pixelSize);
  // Whether a family or a face of that exact name is installed.
  static bool Exists(const str& name);

  ~THostFont();
  THostFont(const THostFont&) = delete;
  THostFont& operator=(const THostFont&) = delete;

  // The size of `text` laid out in a box `boxWidth` wide with word wrapping
  // (at spaces and newlines; a word wider than the box is cut), its height
  // limited to `boxHeight`.
  void Measure(const str& text, uint32_t boxWidth, uint32_t boxHeight, uint32_t* width, uint32_t* height) const;
  // Draws `text`, wrapped as Measure wraps it, left aligned, into the
  // rectangle (x, y) .. (x + width, y + height) of a coverage bitmap of
  // `bitmapWidth` x `bitmapHeight` bytes, one byte a pixel (0 to 255),
  // adding to what is there. Nothing lands outside the bitmap or below the
  // rectangle.
  void Draw(const str& text, int32_t x, int32_t y, uint32_t width, uint32_t height, uint8_t* bitmap,
            uint32_t bitmapWidth, uint32_t bitmapHeight) const;

  uint32_t GetLineHeight() const { return mLineHeight; }
  const str& GetFile() const { return mFile; }

 private:
  struct TImpl;
  explicit THostFont(std::unique_ptr<TImpl> impl);
  // Lines of `text` wrapped at `boxWidth`: start and end byte offsets.
  void Wrap(const str& text, uint32_t boxWidth, std::vector<std::pair<int, int>>* lines) const;
  int32_t Advance(uint32_t codePoint) const;

  std::unique_ptr<TImpl> mImpl;
  uint32_t mLineHeight = 0;
  str mFile;
};

}  // namespace CV52
