// The engine's laid-out text: a string with light markup (text_state.h) in a
// box, broken into lines of styled runs, aligned, shrunk until it fits when
// asked to, drawn glyph by glyph through the shared rasteriser into a
// texture or onto the screen, and asked which link lies under a point.
// Create chooses the back end that shows a text: the system font, a
// character atlas or a cached rendering.
//
// Fonts come from the platform data's font cache (the text system's own
// cache while there is no platform data: tools, tests).
//
// Configuration read: none here (the back ends read "systemfontname" and
// "Use16bitTextSurfaces").
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/color.h"
#include "base/math.h"
#include "base/str.h"
#include "core/text/text_layout.h"

namespace CV52 {

class TCharacterAtlas;
class TFontData;
class TJxMiniVecDraw;
class TMvecFont;
class TTextState;
class TTexture;
class TTextGraphic;

// The state of one draw.
struct TTextGraphic_DrawContext {
  TTextGraphic* mGraphic = nullptr;
  uint32_t mVisibleHeight = 0;
  float mAlpha = 1.0f;
  float mScale = 1.0f;
  std::shared_ptr<TTexture> mTarget;
  float mLineTop = 0.0f;  // unscaled pixels
  bool mPixelSnap = false;
  float mPixelSnapFactor = 0.0f;
  float mHorizontalScale = 1.0f;
  bool mPreviousItalic = false;
  float mPenY = 0.0f;  // layout units
  float mPenX = 0.0f;
  float mOriginX = 0.0f;  // pixels
  float mOriginY = 0.0f;
  TJxMiniVecDraw* mDraw = nullptr;
  const TTextLine* mLine = nullptr;
};

class TTextGraphic {
 public:
  // Layout flags (the window system's constants of the same value).
  enum EFlags : uint32_t {
    kHAlignCenter = 1,
    kHAlignRight = 2,
    kVAlignCenter = 4,
    kVAlignBottom = 8,
    kNoWrap = 16,
    kAutoShrink = 32,
  };
  static constexpr const char* kDefaultFontName = "__DEFAULT";
  static constexpr const char* kDefaultFontFile = "fonts/default.mvec";
  static constexpr uint32_t kSoftHyphen = 173;

  // The atlases GetCharacterAtlas finds, held weakly; kept in the services
  // context's process state.
  static std::vector<std::weak_ptr<TCharacterAtlas>>& CharacterAtlasList();
  static const char* const kDefaultRomanCache;
  static const char* const kDefaultJapaneseCache;
  static const char* const kDefaultKoreanCache;
  static const char* const kDefaultChineseCache;
  // Cut a word too long for its line after the overflowing character
  // instead of before it.
  static bool mLegacyLineWrap;
  static const char* const langUseSystemFont[2];

  // A new graphic of the back end that shows this text; the caller owns it.
  // A font name that is neither a file nor a font the machine knows is
  // logged once (per name) before its text goes to the system font.
  static TTextGraphic* Create(const str& text, uint32_t width, uint32_t height, uint32_t flags, str font,
                              uint32_t lineHeight, const TColor& colour, bool useAtlas);
  // False when the system font shows text in the preferred language, or the
  // font file is missing (other than the default font).
  static bool UseCVFont(const str& font);
  static bool CheckLangForSystemFont(const str& language);
  static std::shared_ptr<TCharacterAtlas> GetCharacterAtlas(const str& font, uint32_t size, const str& charset);
  // Adds an atlas for GetCharacterAtlas to find (held weakly). Nothing in the
  // engine builds atlases; whoever makes one registers it here.
  static void RegisterCharacterAtlas(const std::shared_ptr<TCharacterAtlas>& atlas);
  // Removes markup in place: each "<" with the first ">" after it.
  static void stripHTMLTags(str& text);
  // The font cache text reads.
  static TFontData& GetFonts();

  TTextGraphic(const str& text, uint32_t width, uint32_t height, uint32_t flags, const str& font, uint32_t lineHeight,
               const TColor& colour, bool noLayout);
  virtual ~TTextGraphic();
  TTextGraphic(const TTextGraphic&) = delete;
  TTextGraphic& operator=(const TTextGraphic&) = delete;

  // Draws at `position` (pixels; the top-left of the box) into `target`,
  // or onto the screen when it is empty. Nothing for a negative scale.
  virtual void Draw(const TVec2& position, uint32_t visibleHeight, float scale, float alpha,
                    const std::shared_ptr<TTexture>& target);
  virtual void SetText(const str& text);

  const str& GetText() const { return mText; }
  void SetFont(str name);
  const str& GetFont() const { return mFontName; }
  void SetColor(const TColor& colour);
  const TColor& GetColor() const { return mColor; }
  void SetFlags(uint32_t flags);
  uint32_t GetFlags() const { return mFlags; }
  void SetLineHeight(uint32_t height);
  uint32_t GetLineHeight() const { return mLineHeight; }
  uint32_t GetRequestedLineHeight() const { return mRequestedLineHeight; }
  void SetLinePadding(int32_t padding) { mLinePadding = padding; }
  int32_t GetLinePadding() const { return mLinePadding; }
  uint32_t GetLineCount() const { return static_cast<uint32_t>(mLines.size()); }
  const std::vector<std::shared_ptr<TTextLine>>& GetLines() const { return mLines; }
  uint32_t GetWidth() const { return mWidth; }
  uint32_t GetHeight() const { return mHeight; }
  void SetAlphaBlend() {
    mAlphaBlend = true;
    mReplace = false;
  }
  void SetRotation(float degrees, uint32_t centreX, uint32_t centreY);
  float GetAngleOfRotation() const;
  float GetVerticalOffset() const { return mVerticalOffset; }
  const TRect& GetLayoutBounds() const { return mTextBounds; }

  void GetTextBounds(TRect* rect, float scale) const;
  uint32_t GetMaxScroll(float scale) const;
  // The link identifier under a point (unscaled pixels of the graphic).
  str Pick(const TPoint& point) const;
  // Highlights the link under the point (none for a null point); true when
  // the highlighted link changed.
  bool Rollover(const TPoint* point);
  const str& GetRolloverLink() const { return mRolloverLink; }
  bool IsCodePointPrintable(uint32_t codePoint, bool allowDefault);
  // Whether drawing the laid-out text would put nothing at all on the
  // target: no run holds a character, a cursor or an underline (markup
  // alone, or no text).
  bool DrawsNothing() const;

  // Scroll in lines; the text window sets it directly.
  float mScroll = 0.0f;

 protected:
  // Lays the text out (nothing when no-layout is set), shrinking the line
  // height while asked to and the text does not fit (line_layout.h).
  void RenderText();

  str mText;
  std::unique_ptr<TTextState> mState;
  TRect mTextBounds;
  uint32_t mWidth = 0;
  uint32_t mHeight = 0;
  float mRotationCos = 1.0f;
  float mRotationSin = 0.0f;
  uint32_t mRotationCentreX = 0;
  uint32_t mRotationCentreY = 0;
  bool mReplace = false;
  bool mAlphaBlend = false;
  int32_t mLinePadding = 0;
  std::vector<std::shared_ptr<TTextLine>> mLines;
  str mFontName;
  uint32_t mLineHeight = 0;
  TColor mColor;
  float mVerticalOffset = 0.0f;
  str mRolloverLink;
  uint32_t mFlags = 0;
  uint32_t mRequestedLineHeight = 0;
  bool mNoLayout = false;

 private:
  void DrawLine(TTextGraphic_DrawContext& context);
  void DrawRun(TTextGraphic_DrawContext& context, const TTextRun& run, int pass);

  // The text's code points, decoded once per layout, for the layout and the
  // draws; a mark no code point equals follows the last one.
  std::vector<uint32_t> mCodePoints;
  int32_t mCodePointCount = 0;
};

}  // namespace CV52
