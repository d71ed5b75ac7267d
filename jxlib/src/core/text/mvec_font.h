// A vector font read from a ".mvec" file: glyph lookup by code point, the
// glyphs' programs and metrics, and the line metrics text layout uses.
//
// Font files are outside data (promotion packages carry them), so the reader
// trusts nothing in them: the glyph count, every program offset and every
// command's operands are checked against the bytes that are really there
// before anything is read. A font that fails those checks has no glyphs.
//
// Decisions the format leaves open:
// - A font without a "W" glyph takes its ascent from the largest top among
//   the glyphs of code points 0 to 127 (0 when it has none of them).
// - A program that runs off the end of the file, or meets a command byte
//   other than 1 to 8, ends at that point (one log line names the font);
//   GetGlyphDataSize gives the length that is safe to interpret.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/str.h"

namespace CV52 {

class TMvecFont {
 public:
  // The glyph program's commands.
  enum ECommand : uint8_t {
    kNewLayer = 1,
    kLeftFill = 2,
    kRightFill = 3,
    kMoveTo = 4,
    kLineTo = 5,
    kCurveTo = 6,
    kDefineColor = 7,
    kEnd = 8,
  };
  static constexpr size_t kHeaderSize = 12;
  static constexpr size_t kRecordSize = 18;
  // The share of a line above the glyphs and below them.
  static constexpr float kLSTop = 0.15f;
  static constexpr float kLSBottom = 0.05f;
  // Take the descent from "y" alone instead of every glyph below 128.
  static constexpr bool kLegacyLineSpacing = false;

  // Takes the file's bytes; `name` is only for log lines. Bytes that are not
  // a well-formed font give a font with no glyphs (and one log line, unless
  // they are empty).
  explicit TMvecFont(std::vector<uint8_t> data, const str& name = str());
  TMvecFont(const TMvecFont&) = delete;
  TMvecFont& operator=(const TMvecFont&) = delete;

  // -1 when the code point has no glyph.
  int GetGlyphIndex(uint32_t codePoint) const;
  // The glyph's program; null for an index out of range.
  const uint8_t* GetGlyphData(int index) const;
  // How many bytes of the program may be interpreted (up to and including
  // its end command, or up to where it went wrong); 0 out of range.
  size_t GetGlyphDataSize(int index) const;
  float GetGlyphAdvance(int index) const;
  float GetGlyphMinX(int index) const;
  float GetGlyphMaxX(int index) const;
  float GetGlyphTop(int index) const;
  float GetGlyphBottom(int index) const;
  // 1 out of range.
  float GetGlyphScaleY(int index) const;

  int GetGlyphCount() const { return mGlyphCount; }
  float GetAscent() const { return mAscent; }
  float GetDescent() const { return mDescent; }
  float GetLeading(bool top) const;
  float GetLinePercent() const { return 1.0f - kLSTop - kLSBottom; }
  bool GetForceBold() const { return mForceBold; }
  float GetBoldScale() const { return mBoldScale; }
  const str& GetName() const { return mName; }
  // A number no other font of the process has; the rasteriser's cache keys
  // glyphs by it, since a freed font's address may be reused.
  uint32_t GetSerial() const { return mSerial; }

 private:
  struct SGlyph {
    int16_t mMinX, mMaxX, mTop, mBottom, mAdvance;
    uint32_t mOffset;
    uint32_t mSize;  // interpretable program bytes
  };
  bool Parse();
  // The safe length of the program at `offset`; sets *broken when it had to
  // be cut short.
  uint32_t MeasureProgram(uint32_t offset, bool* broken) const;
  void ComputeMetrics();

  std::vector<uint8_t> mData;
  uint16_t mGlyphCount = 0;
  std::vector<uint32_t> mCodePoints;
  std::vector<SGlyph> mGlyphs;
  std::vector<float> mScaleY;
  float mAscent = 0.0f;
  float mDescent = 0.0f;
  bool mForceBold = false;
  float mBoldScale = 1.0f;
  str mName;
  uint32_t mSerial;
};

}  // namespace CV52
