/*
 * Shows a text as one sprite whose texture is made at draw time and kept until the text, colour,
 * line height or chosen font changes. Draw asks IsCacheValid, and when that fails
 * CreateTextureWithString opens the font, measures the text, has it drawn as coverage and passes
 * the coverage on to be coloured into a texture. The values the texture was made from are stored
 * beside it as the cache key. The base class is built without layout, so no lines or runs exist
 * here.
 */
#include "core/text/system_text_graphic.h"

#include <algorithm>
#include <vector>

#include "core/config.h"
#include "base/debug.h"
#include "core/render/renderer.h"
#include "core/services.h"
#include "core/texture/spritedraw.h"
#include "core/texture/surfacetexture.h"
#include "host/textdraw.h"

namespace CV52 {

namespace {

// Holds plain pointers that own nothing: the constructor adds the graphic and the destructor must
// remove it, or the set would keep a dangling pointer.
struct SSystemTextGraphics {
  std::set<TIOSTextGraphic*> mLive;
};

constexpr const char* kDefaultSystemFont = "MarkerFelt-Wide";

}  // namespace

std::unique_ptr<THostFont> TIOSTextData::createFontWithName(const str& name, uint32_t pointSize, const str* text,
                                                           uint32_t boxWidth, uint32_t boxHeight,
                                                           uint32_t* textWidth, uint32_t* textHeight) {
  // Cleared first, so a caller reads 0 by 0 when the font cannot be opened or no text is given.
  // Either pointer may be null here.
  if (textWidth) *textWidth = 0;
  if (textHeight) *textHeight = 0;
  std::unique_ptr<THostFont> font = THostFont::Open(name, pointSize);
  if (font && text) font->Measure(*text, boxWidth, boxHeight, textWidth, textHeight);
  return font;
}

// The colour is not used at this stage: the buffer receives coverage alone, and
// CreateTextureWithCGBitmapData applies the colour.
bool TIOSTextData::createCGBitmapWithString(const str& text, const THostFont* font, const TColor&,
                                            uint32_t alignment, uint32_t boxWidth, uint32_t boxHeight,
                                            uint32_t textWidth, uint32_t textHeight, uint8_t* data) {
  if (!font || !data || boxWidth == 0 || boxHeight == 0) return false;
  int32_t x = 0, y = 0;
  // Signed, because a text larger than its box gives a negative spare, which unsigned arithmetic
  // would wrap: a text 120 wide centred in 100 starts at -10 and overhangs both sides equally.
  const int32_t spareX = static_cast<int32_t>(boxWidth) - static_cast<int32_t>(textWidth);
  const int32_t spareY = static_cast<int32_t>(boxHeight) - static_cast<int32_t>(textHeight);
  if (alignment & TTextGraphic::kHAlignCenter) x = spareX / 2;
  else if (alignment & TTextGraphic::kHAlignRight) x = spareX;
  if (alignment & TTextGraphic::kVAlignCenter) y = spareY / 2;
  else if (alignment & TTextGraphic::kVAlignBottom) y = spareY;
  // The rectangle is the text's size plus the offset, as the machine's
  // drawing of a string in a rectangle is given it.
  font->Draw(text, x, y, textWidth + static_cast<uint32_t>(std::max(x, 0)),
             textHeight + static_cast<uint32_t>(std::max(y, 0)), data, boxWidth, boxHeight);
  return true;
}

bool TIOSTextGraphic::IsValidFont(const str& name) { return THostFont::Exists(name); }

TIOSTextGraphic::TIOSTextGraphic(const str& text, uint32_t width, uint32_t height, uint32_t flags, const str& font,
                                 uint32_t lineHeight, const TColor& colour)
    : TTextGraphic(text, width, height, flags, font, lineHeight, colour, true),
      mBoxWidth(width),
      mBoxHeight(height),
      mRequestedFont(font) {
  // Looked up once: the machine's font list is not read at every draw.
  mRequestedFontValid = IsValidFont(font);
  AllInstances().insert(this);
}

TIOSTextGraphic::~TIOSTextGraphic() { AllInstances().erase(this); }

std::set<TIOSTextGraphic*>& TIOSTextGraphic::AllInstances() {
  return TEngineServices::Get().mProcessState.Get<SSystemTextGraphics>().mLive;
}

// The box is not compared because it is fixed at construction. ChosenFont is asked afresh, so when
// the requested font is not installed, a changed font setting also makes the texture stale.
bool TIOSTextGraphic::IsCacheValid() const {
  return mHasTexture && mTextureText == mText && mTextureColor.red == mColor.red &&
         mTextureColor.green == mColor.green && mTextureColor.blue == mColor.blue &&
         mTextureColor.alpha == mColor.alpha && mTextureLineHeight == mLineHeight &&
         mTextureFont == ChosenFont();
}

str TIOSTextGraphic::ChosenFont() const {
  return mRequestedFontValid ? mRequestedFont : TConfig::Get(str(TConfig::kSystemFontName), str(kDefaultSystemFont));
}

void TIOSTextGraphic::Draw(const TVec2& position, uint32_t, float scale, float alpha, const std::shared_ptr<TTexture>&) {
  if (mText.empty()) return;
  // A failed attempt leaves no texture and no valid key, so the next draw tries again.
  if (!IsCacheValid()) CreateTextureWithString();
  if (!mTexture) {
    jxWriteDbg(str::getFormatted("TIOSTextGraphic - Can't find the texture for this text [%s]", jxLogExcerpt(mText)));
    return;
  }
  TDrawSpec spec(position, alpha, scale, TDrawSpec::kUseCenter);
  // Any turn, either way, as the vector text turns.
  const float angle = GetAngleOfRotation();
  // The angle is in radians. The test against exactly 0 works because SetRotation snaps a turn
  // that is nearly none to cosine 1 and sine 0.
  if (angle != 0.0f) spec.mMatrix.Rotate(angle);
  mTexture->DrawSprite(spec);
}

void TIOSTextGraphic::CreateTextureWithString() {
  str text = mText;
  stripHTMLTags(text);
  const str fontName = ChosenFont();
  uint32_t textWidth = 0, textHeight = 0;
  std::unique_ptr<THostFont> font = TIOSTextData::createFontWithName(fontName, mLineHeight, &text, mBoxWidth,
                                                                      mBoxHeight, &textWidth, &textHeight);
  // Widened before multiplying, so that a large box does not overflow 32 bits. A box with a zero
  // side gives an empty buffer and ends in the failure branch below.
  std::vector<uint8_t> coverage(static_cast<size_t>(mBoxWidth) * mBoxHeight, 0);
  if (font && !coverage.empty() &&
      TIOSTextData::createCGBitmapWithString(text, font.get(), mColor, mFlags, mBoxWidth, mBoxHeight, textWidth,
                                             textHeight, coverage.data())) {
    CreateTextureWithCGBitmapData(mBoxWidth, mBoxHeight, coverage.data());
    // The key stores the text with its markup, since that is what IsCacheValid compares; the
    // stripped copy is only for drawing.
    mTextureText = mText;
    mTextureColor = mColor;
    mTextureLineHeight = mLineHeight;
    mTextureFont = fontName;
    mHasTexture = mTexture != nullptr;
    return;
  }
  // The old texture goes too, so that a failure cannot leave an outdated text on the screen.
  mTexture.reset();
  mHasTexture = false;
}

// The new texture reaches mTexture only once it is filled and unlocked; both early returns leave
// mTexture null, from which the caller sees the failure.
void TIOSTextGraphic::CreateTextureWithCGBitmapData(uint32_t width, uint32_t height, const uint8_t* coverage) {
  mTexture.reset();
  std::shared_ptr<TSurfaceTexture> texture =
      TSurfaceTexture::Create(width, height, true, TTexture::kTypeMarked, true, false, str());
  if (!texture) return;
  TColor32* pixels = nullptr;
  uint32_t pitch = 0;
  if (!texture->Lock(&pixels, &pitch, TTexture::kLockWriteOnly) || !pixels) {
    jxWriteDbg("ERROR TIOSTextGraphic: cannot lock the text texture");
    return;
  }
  // Scales a colour channel by the coverage and truncates: 0.5 at full coverage gives 127, and
  // coverage 0 gives 0 in all four channels. The clamp keeps values outside 0 to 1 from wrapping
  // in the byte.
  auto channel = [](float value, uint8_t c) {
    return static_cast<uint8_t>(std::clamp(value, 0.0f, 1.0f) * (static_cast<float>(c) / 255.0f) * 255.0f);
  };
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t c = coverage[static_cast<size_t>(y) * width + x];
      // The pitch counts pixels, not bytes, and may differ from the width; the coverage buffer has
      // no such padding.
      pixels[static_cast<size_t>(y) * pitch + x] =
          TColor32(channel(mColor.red, c), channel(mColor.green, c), channel(mColor.blue, c), channel(mColor.alpha, c));
    }
  texture->Unlock();
  mTexture = texture;
}

}  // namespace CV52
