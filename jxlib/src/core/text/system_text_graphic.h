// The system-font text back end, for the languages the vector fonts do not
// serve: the text, markup removed, drawn by the machine's text drawing
// (host/textdraw.h) into an 8-bit coverage bitmap of the box, made into a
// premultiplied texture of the text's colour and drawn as one sprite.
//
// Configuration read: "systemfontname" (the font used when the graphic's
// own font is not installed).
#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include "core/text/text_graphic.h"

namespace CV52 {

class THostFont;
class TTexture;

// The machine's side: font lookup, measuring and drawing into coverage.
class TIOSTextData {
 public:
  // The font of that name at `pointSize` pixels and, when a text is given,
  // its size laid out in the box with word wrapping (else 0 by 0); null when
  // the machine has no font of that name.
  static std::unique_ptr<THostFont> createFontWithName(const str& name, uint32_t pointSize, const str* text,
                                                       uint32_t boxWidth, uint32_t boxHeight, uint32_t* textWidth,
                                                       uint32_t* textHeight);
  // Draws the text into `data` (boxWidth x boxHeight bytes), placed in the
  // box by the alignment flags; false without a font or a buffer.
  static bool createCGBitmapWithString(const str& text, const THostFont* font, const TColor& colour,
                                       uint32_t alignment, uint32_t boxWidth, uint32_t boxHeight,
                                       uint32_t textWidth, uint32_t textHeight, uint8_t* data);
};

class TIOSTextGraphic : public TTextGraphic {
 public:
  // The live graphics, kept in the services context's process state.
  static std::set<TIOSTextGraphic*>& AllInstances();
  // A family or face name installed on the machine, matched exactly.
  static bool IsValidFont(const str& name);

  TIOSTextGraphic(const str& text, uint32_t width, uint32_t height, uint32_t flags, const str& font,
                  uint32_t lineHeight, const TColor& colour);
  ~TIOSTextGraphic() override;

  void Draw(const TVec2& position, uint32_t visibleHeight, float scale, float alpha,
            const std::shared_ptr<TTexture>& target) override;
  bool IsCacheValid() const;
  void CreateTextureWithString();
  void CreateTextureWithCGBitmapData(uint32_t width, uint32_t height, const uint8_t* coverage);
  // The graphic's font when installed, else the "systemfontname" setting.
  str ChosenFont() const;

  const std::shared_ptr<TTexture>& GetTexture() const { return mTexture; }
  // The font the graphic asked for (the base class keeps none).
  const str& GetRequestedFont() const { return mRequestedFont; }
  // The font the current texture was drawn with.
  const str& GetTextureFont() const { return mTextureFont; }

 private:
  std::shared_ptr<TTexture> mTexture;
  uint32_t mBoxWidth = 0;
  uint32_t mBoxHeight = 0;
  str mTextureText;
  TColor mTextureColor;
  str mTextureFont;
  uint32_t mTextureLineHeight = 0;
  bool mHasTexture = false;
  str mRequestedFont;
  bool mRequestedFontValid = false;
};

}  // namespace CV52
