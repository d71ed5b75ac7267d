#include "host/tinyxmldepth.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace CV52 {

// Nesting depth of a TinyXML parse, measured without recursion.
//
// The library parses nested elements by recursion and frees and prints them
// the same way, so a deep enough document overflows the stack. This walk
// follows the library's parser step for step but keeps the open elements on
// a heap stack. It steps over text, attribute values, comments and CDATA
// with byte tables built from the library's own character rules (so it
// reads a character exactly as the parser does, a multi-byte UTF-8 one
// included), and hands the rare parts (declarations, other "<!" nodes and
// entities) to the library's own code. Where the library would stop with an
// error the walk may go on: that can only make the answer larger, never
// smaller.

namespace {

class TTinyXmlDepth : public TiXmlBase {
 public:
  static int32_t Measure(const char* p, TiXmlEncoding encoding, int32_t limit);

 private:
  enum EKind { kNone, kDeclaration, kComment, kCData, kUnknown, kElement };
  // Per byte, what the walk must do with it. In text: kPlain steps one byte,
  // anything else is looked at. The tables are built for each walk: the
  // library's rules follow the locale's character classes at the time.
  enum EText : uint8_t { kPlain = 0, kStop, kAmp, kWide };
  struct TTables {
    bool white[256];
    bool nameStart[256];
    bool name[256];
    uint8_t text[256];  // ends at '<'
    uint8_t value[256];  // ends at either quote
    int32_t wide[256];   // bytes a character takes, in UTF-8
    explicit TTables(TiXmlEncoding encoding);
    void SetEncoding(TiXmlEncoding encoding);
  };
  struct TOpen {
    const char* name;
    size_t size;
  };
  struct TWalk {
    TTables tables;
    TiXmlEncoding encoding;
    TiXmlDeclaration declaration;
    TiXmlUnknown unknown;
    std::vector<TOpen> open;  // the elements being filled, innermost last
    explicit TWalk(TiXmlEncoding e) : tables(e), encoding(e) {}
    const char* Skip(const char* p) const;
    EKind Identify(const char* p) const;
    const char* Leaf(EKind kind, const char* p);
    const char* Text(const char* p, const uint8_t* cls, char end) const;
    const char* Attribute(const char* p) const;
    const char* Element(const char* p, int32_t limit, int32_t* deepest);
  };
};

inline unsigned char DepthWalkByte(const char* p) { return static_cast<unsigned char>(*p); }

TTinyXmlDepth::TTables::TTables(TiXmlEncoding encoding) {
  for (int c = 0; c < 256; ++c) {
    const unsigned char u = static_cast<unsigned char>(c);
    white[c] = IsWhiteSpace(static_cast<char>(u));
    nameStart[c] = c != 0 && (IsAlpha(u, encoding) || c == '_');
    name[c] = c != 0 && (IsAlphaNum(u, encoding) || c == '_' || c == '-' || c == '.' || c == ':');
    wide[c] = utf8ByteTable[c];
  }
  SetEncoding(encoding);
}

void TTinyXmlDepth::TTables::SetEncoding(TiXmlEncoding encoding) {
  for (int c = 0; c < 256; ++c) {
    uint8_t cls = kPlain;
    if (c == 0) {
      cls = kStop;
    } else if (c == '&') {
      cls = kAmp;
    } else if (encoding == TIXML_ENCODING_UTF8 && wide[c] != 1) {
      cls = kWide;
    }
    // An attribute value is read character by character; text read with
    // white space condensed steps over white space a byte at a time.
    value[c] = (c == '"' || c == '\'') ? static_cast<uint8_t>(kStop) : cls;
    if (cls == kWide && white[c] && IsWhiteSpaceCondensed()) cls = kPlain;
    text[c] = (c == '<') ? static_cast<uint8_t>(kStop) : cls;
  }
}

// The library's SkipWhiteSpace; in UTF-8 it also steps over the byte-order
// mark and two non-characters, which it alone recognises.
const char* TTinyXmlDepth::TWalk::Skip(const char* p) const {
  for (;;) {
    while (tables.white[DepthWalkByte(p)]) ++p;
    if (encoding != TIXML_ENCODING_UTF8 || DepthWalkByte(p) != 0xEF) return p;
    const char* q = SkipWhiteSpace(p, encoding);
    if (q == p) return p;
    p = q;
  }
}

TTinyXmlDepth::EKind TTinyXmlDepth::TWalk::Identify(const char* p) const {
  p = Skip(p);
  if (*p != '<') return kNone;
  if (StringEqual(p, "<?xml", true, encoding)) return kDeclaration;
  if (p[1] == '!') {
    if (p[2] == '-' && p[3] == '-') return kComment;
    if (std::strncmp(p, "<![CDATA[", 9) == 0) return kCData;
    return kUnknown;
  }
  if (tables.nameStart[DepthWalkByte(p + 1)]) return kElement;
  return kUnknown;
}

const char* TTinyXmlDepth::TWalk::Leaf(EKind kind, const char* p) {
  switch (kind) {
    case kDeclaration:
      return static_cast<TiXmlBase&>(declaration).Parse(p, nullptr, encoding);
    case kUnknown:
      return static_cast<TiXmlBase&>(unknown).Parse(p, nullptr, encoding);
    case kComment: {
      // Everything up to "-->", or to the end of the text.
      p = Skip(p) + 4;
      const char* end = std::strstr(p, "-->");
      return end ? end + 3 : p + std::strlen(p);
    }
    case kCData: {
      p = Skip(p) + 9;
      const char* end = std::strstr(p, "]]>");
      if (!end) return p + std::strlen(p);
      return end[3] ? end + 3 : nullptr;
    }
    default:
      return nullptr;
  }
}

// The library's text read up to `end`, one character at a time as the parser
// takes them: an entity through the library, a multi-byte character whole
// (even when that steps over the end mark). Answers the end mark, or null
// where the library's read fails.
const char* TTinyXmlDepth::TWalk::Text(const char* p, const uint8_t* cls, char end) const {
  for (;;) {
    while (cls[DepthWalkByte(p)] == kPlain) ++p;
    switch (cls[DepthWalkByte(p)]) {
      case kStop:
        if (*p == end) return p;
        if (*p == 0) return nullptr;
        ++p;  // the other quote
        break;
      case kAmp: {
        char value[4];
        int length = 0;
        p = GetEntity(p, value, &length, encoding);
        if (!p) return nullptr;
        break;
      }
      default:
        p += tables.wide[DepthWalkByte(p)];
        break;
    }
  }
}

const char* TTinyXmlDepth::TWalk::Attribute(const char* p) const {
  p = Skip(p);
  if (!tables.nameStart[DepthWalkByte(p)]) return nullptr;
  while (tables.name[DepthWalkByte(p)]) ++p;
  p = Skip(p);
  if (*p != '=') return nullptr;
  p = Skip(p + 1);
  if (*p == '"' || *p == '\'') {
    p = Text(p + 1, tables.value, *p);
    return p && p[1] ? p + 1 : nullptr;
  }
  // An unquoted value runs to white space or the tag's end; a quote in it
  // is an error.
  while (*p && !tables.white[DepthWalkByte(p)] && *p != '/' && *p != '>') {
    if (*p == '"' || *p == '\'') return nullptr;
    ++p;
  }
  return p;
}

const char* TTinyXmlDepth::TWalk::Element(const char* p, int32_t limit, int32_t* deepest) {
  open.clear();
  for (;;) {
    // p is at the start of an element, nested in the open ones.
    *deepest = std::max(*deepest, static_cast<int32_t>(open.size()) + 1);
    if (*deepest > limit) return nullptr;
    p = Skip(p);
    if (*p != '<') return nullptr;
    p = Skip(p + 1);
    if (!tables.nameStart[DepthWalkByte(p)]) return nullptr;
    const char* name = p;
    while (tables.name[DepthWalkByte(p)]) ++p;
    const size_t nameSize = static_cast<size_t>(p - name);
    if (!*p) return nullptr;
    bool hasContent = false;
    for (;;) {
      p = Skip(p);
      if (!*p) return nullptr;
      if (*p == '/') {
        ++p;
        if (*p != '>') return nullptr;
        ++p;
        break;
      }
      if (*p == '>') {
        ++p;
        hasContent = true;
        break;
      }
      p = Attribute(p);
      if (!p || !*p) return nullptr;
    }
    if (hasContent) open.push_back({name, nameSize});
    // Content of the innermost open element: its own from the start, or its
    // parent's after a child ended. Either way white space is stepped over
    // first, keeping where it began for the text that follows.
    bool startChild = false;
    while (!open.empty()) {
      const char* withWhiteSpace = p;
      p = Skip(p);
      while (p && *p) {
        if (*p != '<') {
          // A text node: its read ends at a '<' that is not the text's end.
          p = Text(IsWhiteSpaceCondensed() ? p : withWhiteSpace, tables.text, '<');
          if (p && !p[1]) p = nullptr;
        } else {
          if (p[1] == '/') break;
          const EKind kind = Identify(p);
          if (kind == kNone) return nullptr;
          if (kind == kElement) {
            startChild = true;
            break;
          }
          p = Leaf(kind, p);
        }
        if (!p) break;
        withWhiteSpace = p;
        p = Skip(p);
      }
      if (startChild) break;
      // The end tag of the innermost open element.
      if (!p || !*p) return nullptr;
      const TOpen& innermost = open.back();
      if (p[1] != '/' || std::strncmp(p + 2, innermost.name, innermost.size) != 0) return nullptr;
      p = Skip(p + 2 + innermost.size);
      if (*p != '>') return nullptr;
      ++p;
      open.pop_back();
    }
    if (!startChild) return p;
  }
}

int32_t TTinyXmlDepth::Measure(const char* p, TiXmlEncoding encoding, int32_t limit) {
  if (!p || !*p) return 0;
  // Most documents have fewer tags than the limit: no walk needed.
  int32_t opens = 0;
  for (const char* q = std::strchr(p, '<'); q && opens <= limit; q = std::strchr(q + 1, '<')) ++opens;
  if (opens <= limit) return opens;

  const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
  if (encoding == TIXML_ENCODING_UNKNOWN && u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF)
    encoding = TIXML_ENCODING_UTF8;
  TWalk walk(encoding);
  int32_t deepest = 0;
  p = walk.Skip(p);
  while (p && *p) {
    const EKind kind = walk.Identify(p);
    if (kind == kNone) break;
    if (kind == kElement) {
      p = walk.Element(p, limit, &deepest);
      if (deepest > limit) return deepest;
    } else {
      p = walk.Leaf(kind, p);
      if (kind == kDeclaration && walk.encoding == TIXML_ENCODING_UNKNOWN) {
        const char* enc = walk.declaration.Encoding();
        if (!*enc || StringEqual(enc, "UTF-8", true, TIXML_ENCODING_UNKNOWN) ||
            StringEqual(enc, "UTF8", true, TIXML_ENCODING_UNKNOWN))
          walk.encoding = TIXML_ENCODING_UTF8;
        else
          walk.encoding = TIXML_ENCODING_LEGACY;
        walk.tables.SetEncoding(walk.encoding);
      }
    }
    if (!p) break;
    p = walk.Skip(p);
  }
  return deepest;
}

}  // namespace

int32_t jxTinyXmlDepth(const char* text, TiXmlEncoding encoding, int32_t limit) {
  return TTinyXmlDepth::Measure(text, encoding, limit);
}

}  // namespace CV52
