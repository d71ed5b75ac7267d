/*
 * Finds an installed font by name through Fontconfig, opens it with FreeType, and wraps, measures
 * and draws UTF-8 text into a bitmap of one byte per pixel. Measure and Draw both break the text
 * with Wrap, which takes its widths from Advance, so the same text and box width give the same
 * lines in both. Lines travel as pairs of byte offsets into the text. Although const, Advance and
 * Draw load glyphs into the face's single slot and Advance fills a cache, so a font must be used
 * by one thread at a time.
 */
#include "host/textdraw.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>

#include "base/debug.h"

namespace CV52 {

// Owns the FreeType handles. The face goes first, because closing the library destroys its
// remaining faces too. The null tests let Open drop a half-built object at any failure.
struct THostFont::TImpl {
  FT_Library mLibrary = nullptr;
  FT_Face mFace = nullptr;
  int32_t mAscender = 0;
  // Widths in pixels for code points below 128; -1 marks one not loaded yet.
  int32_t mAdvances[128];
  ~TImpl() {
    if (mFace) FT_Done_Face(mFace);
    if (mLibrary) FT_Done_FreeType(mLibrary);
  }
};

namespace {

struct SFontFile {
  // A collection file holds several faces, so the file name alone does not identify one.
  str mFile;
  int mIndex = 0;
};

// A font can carry several names under one property, so each value is compared until Fontconfig
// has no more. The match is exact, including case.
bool HasString(FcPattern* font, const char* object, const char* name) {
  FcChar8* value = nullptr;
  for (int i = 0; FcPatternGetString(font, object, i, &value) == FcResultMatch; ++i)
    if (value && std::strcmp(reinterpret_cast<const char*>(value), name) == 0) return true;
  return false;
}

int IntOf(FcPattern* font, const char* object, int fallback) {
  int value = fallback;
  return FcPatternGetInteger(font, object, 0, &value) == FcResultMatch ? value : fallback;
}

// The file of the face named `name` exactly, or of the plainest face (regular
// weight, upright, normal width) of the family named so.
bool FindFont(const str& name, SFontFile* out) {
  // `out` may be null when only the answer matters, as in Exists.
  if (name.empty() || !FcInit()) return false;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects =
      FcObjectSetBuild(FC_FAMILY, FC_FULLNAME, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_WIDTH, nullptr);
  // The empty pattern matches every installed font. Only the properties in `objects` come back, so
  // one that is read below must be listed there.
  FcFontSet* set = (pattern && objects) ? FcFontList(nullptr, pattern, objects) : nullptr;
  bool found = false;
  int bestScore = 0;
  if (set) {
    for (int i = 0; i < set->nfont; ++i) {
      FcPattern* font = set->fonts[i];
      int score = 0;
      if (HasString(font, FC_FULLNAME, name.get_utf8())) {
        // Higher than a family match can score, so a full name wins wherever it stands in the
        // list.
        score = 1 << 30;
      } else if (HasString(font, FC_FAMILY, name.get_utf8())) {
        // Weight counts before slant and slant before width: bold (200 against 80) costs 120000,
        // italic 10000 and condensed (75 against 100) only 25.
        score = (1 << 29) - std::abs(IntOf(font, FC_WEIGHT, FC_WEIGHT_REGULAR) - FC_WEIGHT_REGULAR) * 1000 -
                IntOf(font, FC_SLANT, FC_SLANT_ROMAN) * 100 - std::abs(IntOf(font, FC_WIDTH, FC_WIDTH_NORMAL) - FC_WIDTH_NORMAL);
      }
      FcChar8* file = nullptr;
      // A font that matches neither name has score 0 and drops out here. On a tie the first one
      // found stays.
      if (score <= bestScore || FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file) continue;
      bestScore = score;
      found = true;
      if (out) {
        out->mFile = str(reinterpret_cast<const char*>(file));
        out->mIndex = IntOf(font, FC_INDEX, 0);
      }
    }
    FcFontSetDestroy(set);
  }
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  return found;
}

// Code points and their byte offsets.
struct SChar {
  uint32_t mCode;
  // The end is exclusive: in "é!" the characters cover bytes 0 to 2 and 2 to 3.
  int mStart, mEnd;
};
void Decode(const str& text, std::vector<SChar>* out) {
  const char* base = text.get_utf8();
  for (const char* p = base; *p;) {
    const char* next = jx_utf8::next_char(p);
    out->push_back(SChar{jx_utf8::to_utf32(p), static_cast<int>(p - base), static_cast<int>(next - base)});
    p = next;
  }
}

}  // namespace

THostFont::THostFont(std::unique_ptr<TImpl> impl) : mImpl(std::move(impl)) {}
THostFont::~THostFont() = default;

bool THostFont::Exists(const str& name) { return FindFont(name, nullptr); }

std::unique_ptr<THostFont> THostFont::Open(const str& name, uint32_t pixelSize) {
  SFontFile file;
  if (!FindFont(name, &file)) return nullptr;
  auto impl = std::make_unique<TImpl>();
  if (FT_Init_FreeType(&impl->mLibrary) != 0) {
    impl->mLibrary = nullptr;
    jxWriteDbg("ERROR THostFont: FreeType did not start");
    return nullptr;
  }
  if (FT_New_Face(impl->mLibrary, file.mFile.get_utf8(), file.mIndex, &impl->mFace) != 0) {
    impl->mFace = nullptr;
    jxWriteDbg(str::getFormatted("ERROR THostFont: cannot read %s for the font %s", file.mFile, name));
    return nullptr;
  }
  // A size of 0 becomes 1 and one of 5000 becomes 2048.
  const uint32_t size = std::clamp<uint32_t>(pixelSize, 1, 2048);
  if (FT_Set_Pixel_Sizes(impl->mFace, 0, size) != 0) {
    jxWriteDbg(str::getFormatted("ERROR THostFont: %s has no size %d", file.mFile, static_cast<int>(size)));
    return nullptr;
  }
  const FT_Size_Metrics& metrics = impl->mFace->size->metrics;
  // FreeType gives these metrics in 64ths of a pixel, and adding 63 rounds up: 14.25 pixels are
  // 912, and 975 >> 6 is 15.
  impl->mAscender = static_cast<int32_t>((metrics.ascender + 63) >> 6);
  std::fill(std::begin(impl->mAdvances), std::end(impl->mAdvances), -1);
  std::unique_ptr<THostFont> font(new THostFont(std::move(impl)));
  font->mLineHeight = static_cast<uint32_t>(std::max<FT_Pos>(1, (metrics.height + 63) >> 6));
  font->mFile = file.mFile;
  return font;
}

int32_t THostFont::Advance(uint32_t codePoint) const {
  if (codePoint < 128 && mImpl->mAdvances[codePoint] >= 0) return mImpl->mAdvances[codePoint];
  int32_t advance = 0;
  // A glyph that cannot be loaded has width 0. Adding 32 rounds to the nearest pixel, so 7.5
  // pixels (480) become 8.
  if (FT_Load_Char(mImpl->mFace, codePoint, FT_LOAD_DEFAULT) == 0)
    advance = static_cast<int32_t>((mImpl->mFace->glyph->advance.x + 32) >> 6);
  if (codePoint < 128) mImpl->mAdvances[codePoint] = advance;
  return advance;
}

// Fills each line as far as it goes and breaks at the last space seen, or in mid-word when there
// is none. Empty text gives no lines, and a newline at the very end adds no empty line after it.
void THostFont::Wrap(const str& text, uint32_t boxWidth, std::vector<std::pair<int, int>>* lines) const {
  std::vector<SChar> chars;
  Decode(text, &chars);
  size_t start = 0;
  while (start < chars.size()) {
    int64_t width = 0;
    size_t lastSpace = SIZE_MAX, i = start, next = chars.size(), end = chars.size();
    for (; i < chars.size(); ++i) {
      if (chars[i].mCode == '\n') {
        end = i;
        next = i + 1;
        break;
      }
      const int32_t advance = Advance(chars[i].mCode);
      // The i > start test puts at least one character on a line even when it is wider than the
      // box; without it the outer loop would never advance.
      if (width + advance > static_cast<int64_t>(boxWidth) && i > start) {
        if (lastSpace != SIZE_MAX) {
          // The space at the break belongs to neither line. With 10-pixel characters and a box of
          // 50, "ab cdef" overflows at 'e' and splits into "ab" and "cdef".
          end = lastSpace;
          next = lastSpace + 1;
        } else {
          end = i;
          next = i;
        }
        break;
      }
      if (chars[i].mCode == ' ') lastSpace = i;
      width += advance;
    }
    if (i == chars.size()) end = next = chars.size();
    const int first = chars[start].mStart;
    // An empty line, as between two newlines, gets two equal offsets and still takes up a line's
    // height.
    const int last = end > start ? chars[end - 1].mEnd : first;
    lines->push_back({first, last});
    start = next;
  }
}

void THostFont::Measure(const str& text, uint32_t boxWidth, uint32_t boxHeight, uint32_t* width,
                        uint32_t* height) const {
  std::vector<std::pair<int, int>> lines;
  Wrap(text, boxWidth, &lines);
  uint32_t w = 0;
  const char* bytes = text.get_utf8();
  for (const auto& line : lines) {
    uint32_t lineWidth = 0;
    for (const char* p = bytes + line.first; p < bytes + line.second;) {
      lineWidth += static_cast<uint32_t>(std::max(0, Advance(jx_utf8::to_utf32(p))));
      p += std::max(1, jx_utf8::sizeof_utf8_char(p));
    }
    w = std::max(w, lineWidth);
  }
  // Capped because a single character may be wider than the box.
  if (width) *width = std::min(w, boxWidth);
  // Multiplied in 64 bits, so many lines cannot wrap round before the cap is applied.
  const uint64_t h = static_cast<uint64_t>(lines.size()) * mLineHeight;
  if (height) *height = static_cast<uint32_t>(std::min<uint64_t>(h, boxHeight));
}

void THostFont::Draw(const str& text, int32_t x, int32_t y, uint32_t width, uint32_t height, uint8_t* bitmap,
                     uint32_t bitmapWidth, uint32_t bitmapHeight) const {
  if (!bitmap) return;
  std::vector<std::pair<int, int>> lines;
  Wrap(text, width, &lines);
  // Rows are cut at the lower edge of the box or of the bitmap, whichever comes first. Sideways,
  // the box only guides the wrapping, and pixels are cut at the bitmap's edges.
  const int64_t bottom = std::min<int64_t>(static_cast<int64_t>(y) + height, bitmapHeight);
  const char* bytes = text.get_utf8();
  FT_Face face = mImpl->mFace;
  for (size_t i = 0; i < lines.size(); ++i) {
    const int64_t top = static_cast<int64_t>(y) + static_cast<int64_t>(i) * mLineHeight;
    if (top >= bottom) break;
    const int64_t baseline = top + mImpl->mAscender;
    int64_t pen = x;
    for (const char* p = bytes + lines[i].first; p < bytes + lines[i].second;) {
      const uint32_t code = jx_utf8::to_utf32(p);
      p += std::max(1, jx_utf8::sizeof_utf8_char(p));
      // Skipped without moving the pen, which agrees with the width 0 that Advance gives such a
      // glyph.
      if (FT_Load_Char(face, code, FT_LOAD_RENDER) != 0) continue;
      const FT_GlyphSlot slot = face->glyph;
      const FT_Bitmap& glyph = slot->bitmap;
      if (glyph.pixel_mode == FT_PIXEL_MODE_GRAY) {
        // bitmap_top counts upwards from the baseline: with the baseline at 20 and a top of 12,
        // the first row lands on 8.
        const int64_t gx = pen + slot->bitmap_left, gy = baseline - slot->bitmap_top;
        for (unsigned row = 0; row < glyph.rows; ++row) {
          const int64_t ty = gy + row;
          if (ty < 0 || ty >= bottom) continue;
          // Rows are pitch bytes apart, which can be more than the glyph's width.
          const unsigned char* source = glyph.buffer + static_cast<int64_t>(row) * glyph.pitch;
          for (unsigned col = 0; col < glyph.width; ++col) {
            const int64_t tx = gx + col;
            if (tx < 0 || tx >= static_cast<int64_t>(bitmapWidth)) continue;
            uint8_t& d = bitmap[ty * bitmapWidth + tx];
            // Adds to what is already there and stops at 255, so where glyphs overlap 200 + 100
            // gives 255 instead of wrapping to 44.
            d = static_cast<uint8_t>(std::min(255, d + source[col]));
          }
        }
      }
      // Must round as Advance does, or the drawn lines would differ in width from the measured
      // ones. Glyphs in other pixel modes are not drawn but still move the pen.
      pen += (slot->advance.x + 32) >> 6;
    }
  }
}

}  // namespace CV52
