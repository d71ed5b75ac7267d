// Text drawn from a character atlas: a texture holding pre-rendered
// characters of one font and size, and the graphic that draws a text from
// it quad by quad, the whole text in one triangle strip.
//
// Nothing in the engine builds atlases: whoever makes one (a tool, a test)
// fills it with SetCharacter and registers it with
// TTextGraphic::RegisterCharacterAtlas.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "base/color.h"
#include "base/math.h"
#include "core/render/vertexset.h"
#include "base/str.h"
#include "core/text/text_graphic.h"

namespace CV52 {

class TTexture;

class TCharacterAtlas {
 public:
  TCharacterAtlas(const std::shared_ptr<TTexture>& texture, const str& font, uint32_t size);

  // The character's rectangle in the texture (pixels: left, top, right,
  // bottom).
  void SetCharacter(uint32_t codePoint, const TRect& rect);
  // Same font name and size, and every character of the charset present.
  bool IsCacheValid(const str& font, uint32_t size, const str& charset) const;
  // Width: the sum of the characters' widths; height: the tallest. A
  // character without a rectangle counts as 0 by 0 (and gets an empty one).
  TPoint GetSizeForText(const str& text);
  // Draws the text into `rect` (screen pixels) from `start` inside it,
  // continuing on the next row at x = 0 when a character would pass the
  // rect's width and stopping once a row starts past its height. Onto the
  // current render target (2D drawing must be on), or into `target`.
  void DrawTextW(const str& text, const TRect& rect, const TPoint& start, float alpha, TColor32 colour, float scale,
                 const std::shared_ptr<TTexture>& target);

  const std::shared_ptr<TTexture>& GetTexture() const { return mTexture; }
  const str& GetFont() const { return mFont; }
  uint32_t GetSize() const { return mSize; }
  // The vertices the last DrawTextW drew in its strip.
  uint32_t GetLastVertexCount() const { return mLastVertexCount; }
  const std::vector<TTransformedLitVert>& GetStrip() const { return mStrip; }

 private:
  std::shared_ptr<TTexture> mTexture;
  // By code point: the one-character strings of the rectangles.
  std::map<uint32_t, TRect> mCharacters;
  str mFont;
  uint32_t mSize = 0;
  // Reused from draw to draw.
  std::vector<TTransformedLitVert> mStrip;
  uint32_t mLastVertexCount = 0;
};

class TAtlasTextGraphic : public TTextGraphic {
 public:
  TAtlasTextGraphic(const str& text, uint32_t width, uint32_t height, uint32_t flags, const TColor& colour,
                    const std::shared_ptr<TCharacterAtlas>& atlas);

  void Draw(const TVec2& position, uint32_t visibleHeight, float scale, float alpha,
            const std::shared_ptr<TTexture>& target) override;
  // The placement is computed again for the new text.
  void SetText(const str& text) override;

  int32_t GetOffsetX() const { return mOffsetX; }
  int32_t GetOffsetY() const { return mOffsetY; }
  const std::shared_ptr<TCharacterAtlas>& GetAtlas() const { return mAtlas; }

 private:
  void UpdateShownText();

  std::shared_ptr<TCharacterAtlas> mAtlas;
  int32_t mOffsetX = -1;
  int32_t mOffsetY = -1;
  bool mPlaced = false;
  // The text without markup, made when the text changes.
  str mShownText;
};

}  // namespace CV52
