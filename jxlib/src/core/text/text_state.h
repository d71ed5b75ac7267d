// The markup state of a laid-out text, shared by the layout and the tag
// parser: the font stack (face, size, colour), bold, italic and underline,
// the alignment stack, the link in force and the outline. Also the markup's
// tag reader and the escape function for text that must show literally.
//
// Markup: a tag starts at "<" and ends at the next ">", or after 128
// characters without one; a "\" takes the next character literally. Tags known: br (attribute pad), /p, a (id, color),
// /a, b, /b, i, /i, u, /u, cursor, center, left, right and their closing
// forms, font (size, color, face), /font, outline (color, track, size),
// /outline, tab (pos). Any other complete tag is dropped.
#pragma once

#include <cstdint>

#include "base/color.h"
#include "base/str.h"

namespace CV52 {

struct STextFontEntry {
  str mFace;
  int32_t mSize = 16;
  TColor mColor{0, 0, 0, 0};
};

class TTextState {
 public:
  // The base entry and 31 nested entries.
  static constexpr int kStackSize = 32;
  // A tag ends after this many copied characters ("<" and ">" included).
  static constexpr int kMaxTagLength = 128;
  // Room for a tag's text in UTF-8 with its terminating NUL.
  static constexpr int kMaxTagBytes = kMaxTagLength * 4 + 1;
  // The largest font size a tag may ask for, in pixels; an outline size is
  // held within as much either way.
  static constexpr int kMaxFontSize = 1024;
  // A tab position and a line's pad are held within this many pixels
  // either way, so that the layout's sums of them stay inside an int.
  static constexpr int kMaxTagPixels = 1 << 16;

  enum ETag : int32_t {
    kTagNone = 0,  // no tag here: "<" is a plain character
    kTagUnknown,
    kTagBreak,
    kTagEndParagraph,
    kTagLink,
    kTagEndLink,
    kTagBold,
    kTagEndBold,
    kTagItalic,
    kTagEndItalic,
    kTagUnderline,
    kTagEndUnderline,
    kTagCursor,
    kTagCenter,
    kTagLeft,
    kTagRight,
    kTagEndCenter,
    kTagEndLeft,
    kTagEndRight,
    kTagFont,
    kTagEndFont,
    kTagOutline,
    kTagEndOutline,
    kTagTab,
  };

  // What a tag did, for the layout.
  struct STagResult {
    ETag mTag = kTagNone;
    int32_t mLength = 0;     // code points consumed, both brackets included
    int32_t mPad = 0;        // br: pixels added to the line's height
    int32_t mTabPos = 0;     // tab: pixels
    bool mEndsLine = false;  // br, /p and the alignment tags
    bool mAlignment = false;
    bool mCountsAsCharacter = false;  // br, /p and cursor
  };

  TTextState() { Reset(str(), 16, TColor(0, 0, 0, 0)); }

  // Back to the start of a layout: indexes 0, no style, no link, no outline,
  // the base entry set from the graphic.
  void Reset(const str& face, int32_t size, const TColor& colour);

  // The font entry in force. An index above the stored entries reads the
  // deepest stored one, never past the stack.
  const STextFontEntry& TopFont() const { return mFontStack[ClampIndex(mFontStackIndex)]; }
  STextFontEntry& TopFont() { return mFontStack[ClampIndex(mFontStackIndex)]; }
  // The alignment in force: -1 (the graphic's flags), 0 left, 1 centre, 2 right.
  int32_t TopAlignment() const { return mAlignStack[ClampIndex(mAlignStackIndex)]; }
  static int ClampIndex(int32_t index) { return index < 0 ? 0 : index >= kStackSize ? kStackSize - 1 : index; }

  // Reads the tag starting at text[pos] (a "<") and applies it to the state.
  // Answers kTagNone, and changes nothing, when the text ends before ">"
  // within kMaxTagLength characters.
  STagResult ParseTag(const uint32_t* text, int32_t count, int32_t pos);

  // Copies the tag at text[pos] into `out` (UTF-8): spaces outside quotes
  // dropped, lower case except attribute values and quoted text, at most
  // kMaxTagLength characters, where the tag ends even without ">". Answers
  // the code points the tag spans, or 0 when the text ends first.
  static int32_t GetTag(const uint32_t* text, int32_t count, int32_t pos, str* out);
  // The quoted value of an attribute found anywhere in the tag; false when
  // the name or its quotes are missing.
  static bool GetAttribute(const str& tag, const char* name, str* value);
  // A colour attribute: hex digits after an optional "#"; eight digits are
  // RRGGBBAA, any other count RRGGBB (the low 24 bits) with alpha 1.
  static TColor ParseColor(const str& value, bool allowAlpha);

  STextFontEntry mFontStack[kStackSize];
  int32_t mFontStackIndex = 0;
  bool mBold = false;
  bool mItalic = false;
  bool mUnderline = false;
  int32_t mAlignStack[kStackSize];
  int32_t mAlignStackIndex = 0;
  str mLinkId;
  TColor mLinkColor;
  float mOutlineSize = 0.0f;
  TColor mOutlineColor;
  int32_t mWideTracking = 0;
};

// The text with a "\" put before every "<" and every "\", so markup shows it
// as typed. For text a person typed or a server sent.
str jxEscapeTextMarkup(const str& text);

}  // namespace CV52
