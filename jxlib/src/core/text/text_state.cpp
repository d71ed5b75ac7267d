#include "core/text/text_state.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace CV52 {

namespace {

bool IsHexDigit(uint32_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
uint32_t HexDigitValue(uint32_t c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

bool TagStartsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// An attribute's quoted value where it lies in the tag text: [mBegin, mEnd),
// the closing quote at mEnd.
struct SAttribute {
  const char* mBegin = nullptr;
  const char* mEnd = nullptr;
  str ToStr() const { return str(mBegin, static_cast<unsigned long>(mEnd - mBegin)); }
  bool Is(const char* text) const {
    const size_t n = std::strlen(text);
    return static_cast<size_t>(mEnd - mBegin) == n && std::memcmp(mBegin, text, n) == 0;
  }
};

// Finds the name anywhere in the tag, then the first double quote after it
// (else the first single quote) and the closing one of the same kind (else
// of the other kind).
bool FindAttribute(const char* tag, const char* name, SAttribute* out) {
  const char* at = std::strstr(tag, name);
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
  out->mBegin = open + 1;
  out->mEnd = close;
  return true;
}

// The value read as a decimal integer, as str::to_int reads it: leading
// white space, a sign, digits (saturating); 0 without digits.
int32_t IntValue(const SAttribute& a) {
  const char* p = a.mBegin;
  while (p < a.mEnd && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
  const bool neg = p < a.mEnd && *p == '-';
  if (p < a.mEnd && (*p == '-' || *p == '+')) ++p;
  long long v = 0;
  for (; p < a.mEnd && *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + (*p - '0');
    if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
  }
  if (neg) v = -v;
  return static_cast<int32_t>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

// An integer attribute; `fallback` when absent.
int32_t IntAttribute(const char* tag, const char* name, int32_t fallback) {
  SAttribute a;
  return FindAttribute(tag, name, &a) ? IntValue(a) : fallback;
}

// A colour from the hex digits after an optional "#" in [p, end).
TColor ColorValue(const char* p, const char* end, bool allowAlpha) {
  if (p < end && *p == '#') ++p;
  uint32_t number = 0;
  int digits = 0;
  for (; p + digits < end && IsHexDigit(static_cast<unsigned char>(p[digits])); ++digits)
    number = number << 4 | HexDigitValue(static_cast<unsigned char>(p[digits]));
  if (allowAlpha && digits == 8)
    return TColor(((number >> 24) & 0xFF) / 255.0f, ((number >> 16) & 0xFF) / 255.0f, ((number >> 8) & 0xFF) / 255.0f,
                  (number & 0xFF) / 255.0f);
  return TColor(((number >> 16) & 0xFF) / 255.0f, ((number >> 8) & 0xFF) / 255.0f, (number & 0xFF) / 255.0f, 1.0f);
}

// The tag a name (the tag text after "<") begins with. Names are prefixes,
// the first in the markup's order winning ("br" before "b", so "bold" is
// "b"); only names with the same first character compete, so the order is
// kept within each case.
TTextState::ETag TagKind(const char* name) {
  switch (name[0]) {
    case 'b':
      return name[1] == 'r' ? TTextState::kTagBreak : TTextState::kTagBold;
    case 'a':
      return TTextState::kTagLink;
    case 'i':
      return TTextState::kTagItalic;
    case 'u':
      return TTextState::kTagUnderline;
    case 'c':
      if (TagStartsWith(name, "cursor")) return TTextState::kTagCursor;
      if (TagStartsWith(name, "center")) return TTextState::kTagCenter;
      return TTextState::kTagUnknown;
    case 'l':
      return TagStartsWith(name, "left") ? TTextState::kTagLeft : TTextState::kTagUnknown;
    case 'r':
      return TagStartsWith(name, "right") ? TTextState::kTagRight : TTextState::kTagUnknown;
    case 'f':
      return TagStartsWith(name, "font") ? TTextState::kTagFont : TTextState::kTagUnknown;
    case 'o':
      return TagStartsWith(name, "outline") ? TTextState::kTagOutline : TTextState::kTagUnknown;
    case 't':
      return TagStartsWith(name, "tab") ? TTextState::kTagTab : TTextState::kTagUnknown;
    case '/':
      switch (name[1]) {
        case 'p':
          return TTextState::kTagEndParagraph;
        case 'a':
          return TTextState::kTagEndLink;
        case 'b':
          return TTextState::kTagEndBold;
        case 'i':
          return TTextState::kTagEndItalic;
        case 'u':
          return TTextState::kTagEndUnderline;
        case 'c':
          return TagStartsWith(name, "/center") ? TTextState::kTagEndCenter : TTextState::kTagUnknown;
        case 'l':
          return TagStartsWith(name, "/left") ? TTextState::kTagEndLeft : TTextState::kTagUnknown;
        case 'r':
          return TagStartsWith(name, "/right") ? TTextState::kTagEndRight : TTextState::kTagUnknown;
        case 'f':
          return TagStartsWith(name, "/font") ? TTextState::kTagEndFont : TTextState::kTagUnknown;
        case 'o':
          return TagStartsWith(name, "/outline") ? TTextState::kTagEndOutline : TTextState::kTagUnknown;
        default:
          return TTextState::kTagUnknown;
      }
    default:
      return TTextState::kTagUnknown;
  }
}

// Copies the tag at text[pos] into `out` as GetTag describes; answers the
// code points it spans, or 0 when the text ends before its ">" and before
// the copy is full. A tag ends at its ">" or at its kMaxTagLength-th copied
// character, whichever comes first: what follows a cut tag is text again, so
// a "<" is never read further than that (no scan to a distant ">", none to
// the end of a text of nothing but "<").
int32_t CopyTag(const uint32_t* text, int32_t count, int32_t pos, char (&out)[TTextState::kMaxTagBytes]) {
  char* o = out;
  int copied = 0;
  bool inValue = false, inQuotes = false;
  for (int32_t i = pos; i < count; ++i) {
    uint32_t c = text[i];
    if (c == '>') {
      *o++ = '>';
      *o = 0;
      return i - pos + 1;
    }
    if (c == '"' || c == '\'') {
      inQuotes = !inQuotes;
    } else if (!inQuotes) {
      if (c == ' ') {
        inValue = false;
        continue;
      }
      if (c == '=') inValue = true;
      // A quoted value keeps its case throughout: a face or file name with
      // a space in it stays the name it was.
      else if (!inValue && c - 'A' < 26u) c += 'a' - 'A';
    }
    // At most four bytes a code point; some encode to none.
    if (c - 1 < 0x7F) *o++ = static_cast<char>(c);
    else if (c != 0) o += jx_utf8::to_utf8(c, o);
    if (++copied == TTextState::kMaxTagLength) {
      *o = 0;
      return i - pos + 1;
    }
  }
  out[0] = 0;
  return 0;
}

}  // namespace

void TTextState::Reset(const str& face, int32_t size, const TColor& colour) {
  // Every layout starts here: faces already empty are left as they are.
  for (STextFontEntry& e : mFontStack) {
    if (!e.mFace.empty()) e.mFace = str();
    e.mSize = 16;
    e.mColor = TColor(0, 0, 0, 0);
  }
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
  char tag[kMaxTagBytes];
  const int32_t length = CopyTag(text, count, pos, tag);
  if (length != 0 && out) *out = str(tag);
  return length;
}

bool TTextState::GetAttribute(const str& tag, const char* name, str* value) {
  SAttribute a;
  if (!FindAttribute(tag.get_utf8(), name, &a)) return false;
  if (value) *value = a.ToStr();
  return true;
}

TColor TTextState::ParseColor(const str& value, bool allowAlpha) {
  const char* p = value.get_utf8();
  return ColorValue(p, p + std::strlen(p), allowAlpha);
}

TTextState::STagResult TTextState::ParseTag(const uint32_t* text, int32_t count, int32_t pos) {
  STagResult result;
  // The tag is read in place, on the stack: markup costs no allocation
  // (only a link's identifier and a face name are kept as strings).
  char tag[kMaxTagBytes];
  result.mLength = CopyTag(text, count, pos, tag);
  if (result.mLength == 0) return result;
  const char* name = tag + 1;  // after "<"
  const ETag kind = TagKind(name);
  SAttribute value;
  auto push = [](int32_t* index) { ++*index; };
  auto pop = [](int32_t* index) {
    if (*index > 0) --*index;
  };
  result.mTag = kind;
  switch (kind) {
    case kTagBreak:
      result.mPad = std::clamp(IntAttribute(tag, "pad", 0), -kMaxTagPixels, kMaxTagPixels);
      result.mEndsLine = result.mCountsAsCharacter = true;
      break;
    case kTagEndParagraph:
      result.mEndsLine = result.mCountsAsCharacter = true;
      break;
    case kTagLink:
      mLinkId = FindAttribute(tag, "id", &value) ? value.ToStr() : str();
      mLinkColor = FindAttribute(tag, "color", &value) ? ColorValue(value.mBegin, value.mEnd, false) : TopFont().mColor;
      break;
    case kTagEndLink:
      mLinkId = str();
      mLinkColor = TopFont().mColor;
      break;
    case kTagBold:
    case kTagEndBold:
      mBold = kind == kTagBold;
      break;
    case kTagItalic:
    case kTagEndItalic:
      mItalic = kind == kTagItalic;
      break;
    case kTagUnderline:
    case kTagEndUnderline:
      mUnderline = kind == kTagUnderline;
      break;
    case kTagCursor:
      result.mCountsAsCharacter = true;
      break;
    case kTagCenter:
    case kTagLeft:
    case kTagRight:
      push(&mAlignStackIndex);
      if (mAlignStackIndex < kStackSize) mAlignStack[mAlignStackIndex] = kind == kTagCenter ? 1 : kind == kTagLeft ? 0 : 2;
      result.mEndsLine = result.mAlignment = true;
      break;
    case kTagEndCenter:
    case kTagEndLeft:
    case kTagEndRight:
      pop(&mAlignStackIndex);
      result.mEndsLine = result.mAlignment = true;
      break;
    case kTagFont: {
      const STextFontEntry copy = TopFont();
      push(&mFontStackIndex);
      // Deeper entries are not stored, and their attributes go nowhere: the
      // runs below the deepest stored entry read it, and the text back at
      // its depth after the deeper tags close keeps its own size and colour.
      if (mFontStackIndex >= kStackSize) break;
      STextFontEntry& top = mFontStack[mFontStackIndex];
      top = copy;
      // A size outside 0 .. kMaxFontSize would mirror or blow up the glyphs.
      if (FindAttribute(tag, "size", &value)) top.mSize = std::clamp(IntValue(value), 0, kMaxFontSize);
      if (FindAttribute(tag, "color", &value)) top.mColor = ColorValue(value.mBegin, value.mEnd, true);
      if (FindAttribute(tag, "face", &value)) top.mFace = value.ToStr();
      break;
    }
    case kTagEndFont:
      pop(&mFontStackIndex);
      break;
    case kTagOutline:
      if (FindAttribute(tag, "color", &value)) mOutlineColor = ColorValue(value.mBegin, value.mEnd, false);
      if (FindAttribute(tag, "track", &value)) {
        if (value.Is("wide")) mWideTracking = 1;
        else if (value.Is("narrow")) mWideTracking = 0;
      } else {
        mWideTracking = 0;
      }
      mOutlineSize = static_cast<float>(std::clamp(IntAttribute(tag, "size", 2), -kMaxFontSize, kMaxFontSize));
      break;
    case kTagEndOutline:
      mOutlineSize = 0.0f;
      mOutlineColor = TColor(0, 0, 0, 0);
      mWideTracking = 0;
      break;
    case kTagTab:
      result.mTabPos = std::clamp(IntAttribute(tag, "pos", 0), -kMaxTagPixels, kMaxTagPixels);
      break;
    default:
      result.mTag = kTagUnknown;
      break;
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
