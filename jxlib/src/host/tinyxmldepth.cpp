#include "host/tinyxmldepth.h"

#include <algorithm>
#include <string>
#include <vector>

namespace CV52 {

// Nesting depth of a TinyXML parse, measured without recursion.
//
// The library parses nested elements by recursion and frees and prints them
// the same way, so a deep enough document overflows the stack. This walk
// follows the library's parser step for step (with its own helpers, and its
// own node classes for everything that does not nest) but keeps the open
// elements on a heap stack. Where the library would stop with an error the
// walk may go on: that can only make the answer larger, never smaller.

namespace {

class TTinyXmlDepth : public TiXmlBase {
 public:
  static int32_t Measure(const char* p, TiXmlEncoding encoding, int32_t limit);

 private:
  enum EKind { kNone, kDeclaration, kComment, kCData, kUnknown, kElement };
  struct TLeaves {
    TiXmlDeclaration declaration;
    TiXmlComment comment;
    TiXmlText cdata{""};
    TiXmlText text{""};
    TiXmlUnknown unknown;
    TiXmlAttribute attribute;
    TLeaves() { cdata.SetCDATA(true); }
  };
  static EKind Identify(const char* p, TiXmlEncoding encoding);
  static const char* ParseLeaf(TLeaves& leaves, EKind kind, const char* p, TiXmlEncoding encoding);
  static const char* ParseElement(TLeaves& leaves, const char* p, TiXmlEncoding encoding, int32_t limit,
                                  int32_t* deepest);
};

TTinyXmlDepth::EKind TTinyXmlDepth::Identify(const char* p, TiXmlEncoding encoding) {
  p = SkipWhiteSpace(p, encoding);
  if (!p || !*p || *p != '<') return kNone;
  if (StringEqual(p, "<?xml", true, encoding)) return kDeclaration;
  if (StringEqual(p, "<!--", false, encoding)) return kComment;
  if (StringEqual(p, "<![CDATA[", false, encoding)) return kCData;
  if (StringEqual(p, "<!", false, encoding)) return kUnknown;
  if (IsAlpha(static_cast<unsigned char>(p[1]), encoding) || p[1] == '_') return kElement;
  return kUnknown;
}

const char* TTinyXmlDepth::ParseLeaf(TLeaves& leaves, EKind kind, const char* p, TiXmlEncoding encoding) {
  TiXmlBase* node = nullptr;
  switch (kind) {
    case kDeclaration: node = &leaves.declaration; break;
    case kComment: node = &leaves.comment; break;
    case kCData: node = &leaves.cdata; break;
    case kUnknown: node = &leaves.unknown; break;
    default: return nullptr;
  }
  return node->Parse(p, nullptr, encoding);
}

const char* TTinyXmlDepth::ParseElement(TLeaves& leaves, const char* p, TiXmlEncoding encoding, int32_t limit,
                                        int32_t* deepest) {
  std::vector<std::string> open;  // the end tags of the elements being filled
  std::string name;
  for (;;) {
    // p is at the start of an element, nested in the open ones.
    *deepest = std::max(*deepest, static_cast<int32_t>(open.size()) + 1);
    if (*deepest > limit) return nullptr;
    p = SkipWhiteSpace(p, encoding);
    if (!p || !*p || *p != '<') return nullptr;
    p = SkipWhiteSpace(p + 1, encoding);
    p = ReadName(p, &name, encoding);
    if (!p || !*p) return nullptr;
    bool hasContent = false;
    for (;;) {
      p = SkipWhiteSpace(p, encoding);
      if (!p || !*p) return nullptr;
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
      p = static_cast<TiXmlBase&>(leaves.attribute).Parse(p, nullptr, encoding);
      if (!p || !*p) return nullptr;
    }
    if (hasContent) open.push_back("</" + name);
    // Content of the innermost open element: its own from the start, or its
    // parent's after a child ended. Either way white space is stepped over
    // first, keeping where it began for the text that follows.
    bool startChild = false;
    while (!open.empty()) {
      const char* withWhiteSpace = p;
      p = SkipWhiteSpace(p, encoding);
      while (p && *p) {
        if (*p != '<') {
          TiXmlBase& text = leaves.text;
          p = text.Parse(IsWhiteSpaceCondensed() ? p : withWhiteSpace, nullptr, encoding);
        } else {
          if (StringEqual(p, "</", false, encoding)) break;
          const EKind kind = Identify(p, encoding);
          if (kind == kNone) return nullptr;
          if (kind == kElement) {
            startChild = true;
            break;
          }
          p = ParseLeaf(leaves, kind, p, encoding);
        }
        withWhiteSpace = p;
        p = SkipWhiteSpace(p, encoding);
      }
      if (startChild) break;
      // The end tag of the innermost open element.
      if (!p || !*p) return nullptr;
      const std::string& endTag = open.back();
      if (!StringEqual(p, endTag.c_str(), false, encoding)) return nullptr;
      p = SkipWhiteSpace(p + endTag.size(), encoding);
      if (!p || *p != '>') return nullptr;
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
  for (const char* q = p; *q && opens <= limit; ++q) opens += (*q == '<');
  if (opens <= limit) return opens;

  const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
  if (encoding == TIXML_ENCODING_UNKNOWN && u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF)
    encoding = TIXML_ENCODING_UTF8;
  TLeaves leaves;
  int32_t deepest = 0;
  p = SkipWhiteSpace(p, encoding);
  while (p && *p) {
    const EKind kind = Identify(p, encoding);
    if (kind == kNone) break;
    if (kind == kElement) {
      p = ParseElement(leaves, p, encoding, limit, &deepest);
      if (deepest > limit) return deepest;
    } else {
      p = ParseLeaf(leaves, kind, p, encoding);
      if (kind == kDeclaration && encoding == TIXML_ENCODING_UNKNOWN) {
        const char* enc = leaves.declaration.Encoding();
        if (!*enc || StringEqual(enc, "UTF-8", true, TIXML_ENCODING_UNKNOWN) ||
            StringEqual(enc, "UTF8", true, TIXML_ENCODING_UNKNOWN))
          encoding = TIXML_ENCODING_UTF8;
        else
          encoding = TIXML_ENCODING_LEGACY;
      }
    }
    p = SkipWhiteSpace(p, encoding);
  }
  return deepest;
}

}  // namespace

int32_t jxTinyXmlDepth(const char* text, TiXmlEncoding encoding, int32_t limit) {
  return TTinyXmlDepth::Measure(text, encoding, limit);
}

}  // namespace CV52
