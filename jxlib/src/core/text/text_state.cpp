#include "core/text/text_state.h"

#include <algorithm>
#include <cstring>

namespace CV52 {

namespace {

bool IsHexDigit(uint32_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
uint32_t HexValue(uint32_t c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// An integer attribute; `fallback` when absent.
int32_t IntAttribute(const str& tag, const char* name, int32_t fallback) {
  str value;
  return TTextState::GetAttribute(tag, name, &value) ? value.to_int() : fallback;
}

}  // namespace

void TTextState::Reset(const str& face, int32_t size, const TColor& colour) {
  for (STextFontEntry& e : mFontStack) e = STextFontEntry();
  mFontStack[0].mFace = face;
  mFontStack[0].mSize = size;
  mFontStack[0].mColor = colour;
  mFontStackIndex = 0;
  mBold = mItalic = mUnderline = false;
  for (int32_t& a : mAlignStack) a = 0;
  mAlignStack[0] = -1;
  mAlignStackIndex = 0;
  mLinkId = str();
  mLinkColor = TColor(0, 0, 0, 0);
  mOutlineSize = 0.0f;
  mOutlineColor = TColor(0, 0, 0, 0);
  mWideTracking = 0;
}

int32_t TTextState::GetTag(const uint32_t* text, int32_t count, int32_t pos, str* out) {
  str tag;
  int copied = 0;
  bool inValue = false, inQuotes = false;
  for (int32_t i = pos; i < count; ++i) {
    const uint32_t c = text[i];
    bool keep = true;
    uint32_t put = c;
    if (c == '"' || c == '\'') {
      inQuotes = !inQuotes;
    } else if (c == ' ' && !inQuotes) {
      keep = false;
      inValue = false;
    } else if (c == '=' && !inQuotes) {
      inValue = true;
    } else if (!inValue && !inQuotes && c >= 'A' && c <= 'Z') {
      // A quoted value keeps its case throughout: a face or file name with a
      // space in it stays the name it was.
      put = c + ('a' - 'A');
    }
    if (keep && copied < kMaxTagLength) {
      tag += static_cast<int>(put);
      ++copied;
    }
    if (c == '>') {
      if (out) *out = tag;
      return i - pos + 1;
    }
  }
  return 0;
}

bool TTextState::GetAttribute(const str& tag, const char* name, str* value) {
  const char* t = tag.get_utf8();
  const char* at = std::strstr(t, name);
  if (!at) return false;
  at += std::strlen(name);
  char quote = '"';
  const char* open = std::strchr(at, '"');
  if (!open) {
    quote = '\'';
    open = std::strchr(at, '\'');
  }
  if (!open) return false;
  const char* close = std::strchr(open + 1, quote);
  if (!close) close = std::strchr(open + 1, quote == '"' ? '\'' : '"');
  if (!close) return false;
  if (value) *value = str(open + 1, static_cast<unsigned long>(close - open - 1));
  return true;
}

TColor TTextState::ParseColor(const str& value, bool allowAlpha) {
  const char* p = value.get_utf8();
  if (*p == '#') ++p;
  uint32_t number = 0;
  int digits = 0;
  for (; IsHexDigit(static_cast<unsigned char>(p[digits])); ++digits)
    number = number << 4 | HexValue(static_cast<unsigned char>(p[digits]));
  if (allowAlpha && digits == 8)
    return TColor(((number >> 24) & 0xFF) / 255.0f, ((number >> 16) & 0xFF) / 255.0f, ((number >> 8) & 0xFF) / 255.0f,
                  (number & 0xFF) / 255.0f);
  return TColor(((number >> 16) & 0xFF) / 255.0f, ((number >> 8) & 0xFF) / 255.0f, (number & 0xFF) / 255.0f, 1.0f);
}

TTextState::STagResult TTextState::ParseTag(const uint32_t* text, int32_t count, int32_t pos) {
  STagResult result;
  str tag;
  result.mLength = GetTag(text, count, pos, &tag);
  if (result.mLength == 0) return result;
  const char* name = tag.get_utf8() + 1;  // after "<"
  str value;
  auto push = [](int32_t* index) { ++*index; };
  auto pop = [](int32_t* index) {
    if (*index > 0) --*index;
  };
  if (StartsWith(name, "br")) {
    result.mTag = kTagBreak;
    result.mPad = IntAttribute(tag, "pad", 0);
    result.mEndsLine = result.mCountsAsCharacter = true;
  } else if (StartsWith(name, "/p")) {
    result.mTag = kTagEndParagraph;
    result.mEndsLine = result.mCountsAsCharacter = true;
  } else if (StartsWith(name, "a")) {
    result.mTag = kTagLink;
    mLinkId = GetAttribute(tag, "id", &value) ? value : str();
    mLinkColor = GetAttribute(tag, "color", &value) ? ParseColor(value, false) : TopFont().mColor;
  } else if (StartsWith(name, "/a")) {
    result.mTag = kTagEndLink;
    mLinkId = str();
    mLinkColor = TopFont().mColor;
  } else if (StartsWith(name, "b")) {
    result.mTag = kTagBold;
    mBold = true;
  } else if (StartsWith(name, "/b")) {
    result.mTag = kTagEndBold;
    mBold = false;
  } else if (StartsWith(name, "i")) {
    result.mTag = kTagItalic;
    mItalic = true;
  } else if (StartsWith(name, "/i")) {
    result.mTag = kTagEndItalic;
    mItalic = false;
  } else if (StartsWith(name, "u")) {
    result.mTag = kTagUnderline;
    mUnderline = true;
  } else if (StartsWith(name, "/u")) {
    result.mTag = kTagEndUnderline;
    mUnderline = false;
  } else if (StartsWith(name, "cursor")) {
    result.mTag = kTagCursor;
    result.mCountsAsCharacter = true;
  } else if (StartsWith(name, "center") || StartsWith(name, "left") || StartsWith(name, "right")) {
    const int32_t alignment = name[0] == 'c' ? 1 : name[0] == 'l' ? 0 : 2;
    result.mTag = alignment == 1 ? kTagCenter : alignment == 0 ? kTagLeft : kTagRight;
    push(&mAlignStackIndex);
    if (mAlignStackIndex < kStackSize) mAlignStack[mAlignStackIndex] = alignment;
    result.mEndsLine = result.mAlignment = true;
  } else if (StartsWith(name, "/center") || StartsWith(name, "/left") || StartsWith(name, "/right")) {
    result.mTag = name[1] == 'c' ? kTagEndCenter : name[1] == 'l' ? kTagEndLeft : kTagEndRight;
    pop(&mAlignStackIndex);
    result.mEndsLine = result.mAlignment = true;
  } else if (StartsWith(name, "font")) {
    result.mTag = kTagFont;
    const STextFontEntry copy = TopFont();
    push(&mFontStackIndex);
    if (mFontStackIndex < kStackSize) mFontStack[mFontStackIndex] = copy;
    // Deeper entries are not stored: their attributes change the deepest
    // stored entry, which the runs at that depth read.
    STextFontEntry& top = TopFont();
    // A size outside 0 .. kMaxFontSize would mirror or blow up the glyphs.
    if (GetAttribute(tag, "size", &value)) top.mSize = std::clamp(value.to_int(), 0, kMaxFontSize);
    if (GetAttribute(tag, "color", &value)) top.mColor = ParseColor(value, true);
    if (GetAttribute(tag, "face", &value)) top.mFace = value;
  } else if (StartsWith(name, "/font")) {
    result.mTag = kTagEndFont;
    pop(&mFontStackIndex);
  } else if (StartsWith(name, "outline")) {
    result.mTag = kTagOutline;
    if (GetAttribute(tag, "color", &value)) mOutlineColor = ParseColor(value, false);
    if (GetAttribute(tag, "track", &value)) {
      if (value == "wide") mWideTracking = 1;
      else if (value == "narrow") mWideTracking = 0;
    } else {
      mWideTracking = 0;
    }
    mOutlineSize = static_cast<float>(IntAttribute(tag, "size", 2));
  } else if (StartsWith(name, "/outline")) {
    result.mTag = kTagEndOutline;
    mOutlineSize = 0.0f;
    mOutlineColor = TColor(0, 0, 0, 0);
    mWideTracking = 0;
  } else if (StartsWith(name, "tab")) {
    result.mTag = kTagTab;
    result.mTabPos = IntAttribute(tag, "pos", 0);
  } else {
    result.mTag = kTagUnknown;
  }
  return result;
}

str jxEscapeTextMarkup(const str& text) {
  str out;
  out.reserve(static_cast<unsigned>(text.bytes()) + 8);
  for (const char* p = text.get_utf8(); *p;) {
    const char* next = jx_utf8::next_char(p);
    if (*p == '<' || *p == '\\') out += "\\";
    out.append(p, static_cast<unsigned long>(next - p));
    p = next;
  }
  return out;
}

}  // namespace CV52
