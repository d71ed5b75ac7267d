/*
 * Reads XML in two separate ways and writes it back. In the first, TGetChar turns bytes into code
 * points, jxGetToken groups them into tokens, and TXmlNode::Parse and ParseTag call each other to
 * build a tree of nodes, with the source object carrying the nesting depth and stop flags they
 * share. In the second, TXmlDocument gathers the whole text in memory, normalises it and gives it
 * to TinyXML. Both accept a "ZXML" container, a short header followed by zlib data, which is
 * inflated before parsing. Output goes through jxAppendXmlEscaped for single texts, or through a C
 * stream that forwards TinyXML's printing to a TFile.
 */
#include "core/xml.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/byteorder.h"
#include "base/debug.h"
#include "core/file/file.h"

namespace CV52 {

namespace {

// Deflate cannot expand a byte into more than 1032; a claim beyond that (plus
// one longest match of slack) is a lie that would only cost an allocation.
constexpr uint64_t kDeflateMaxRatio = 1032;

str NameOr(const str& name, const char* fallback) { return name.empty() ? str(fallback) : name; }

// The line and column (both from 1, columns in characters) of a byte offset.
void TextPosition(const std::string& text, size_t offset, int* row, int* column) {
  *row = 1;
  *column = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++*row;
      *column = 1;
    } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      ++*column;
    }
  }
}

// Where a failed parse went wrong when TinyXML gives no position (it names
// none for a document without elements or one cut off inside an element):
// at a zero byte that ended the text, at the first character that should
// have begun an element, or at the end of the text.
str FallbackErrorPlace(const std::string& text, size_t zeroAt, int errorId) {
  int row = 0, column = 0;
  // The zero byte is tested first because it cut the text short, so whatever the parser complained
  // about afterwards is a consequence of it.
  if (zeroAt != std::string::npos) {
    TextPosition(text, zeroAt, &row, &column);
    return str::getFormatted("a zero byte (not text) at line %d, column %d", row, column);
  }
  // Carriage returns need no mention here: LoadText has already turned them into newlines. A text
  // of nothing but blanks finds no character and is reported by its end.
  const size_t first = text.find_first_not_of(" \t\n");
  if (errorId == TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY && first != std::string::npos) {
    TextPosition(text, first, &row, &column);
    return str::getFormatted("no element where one should begin, at line %d, column %d", row, column);
  }
  TextPosition(text, text.size(), &row, &column);
  return str::getFormatted("the text ends at line %d, column %d", row, column);
}

}  // namespace

// ---------------------------------------------------------------------------
// The container

bool jxIsZxml(const void* data, size_t size) {
  // Only the four magic bytes are checked. A true result says nothing about the header or payload
  // behind them, which the inflating functions check.
  return data && size >= 4 && std::memcmp(data, "ZXML", 4) == 0;
}

// On success the output holds exactly the claimed number of bytes; on every failure it is empty
// and one line has been logged.
bool jxInflateZxmlPayload(const uint8_t* packed, uint32_t packedLength, uint32_t unpackedLength, std::string* out,
                          const str& name) {
  out->clear();
  if (unpackedLength > kZxmlMaxUnpacked) {
    jxWriteDbg(str::getFormatted("ZXML: '%s' claims %u unpacked bytes, more than the %u allowed", name, unpackedLength,
                                 kZxmlMaxUnpacked));
    return false;
  }
  // The product is formed in 64 bits because a large packed length times 1032 does not fit in 32.
  // Ten packed bytes may claim at most 10 * 1032 + 258 = 10578.
  if (unpackedLength > static_cast<uint64_t>(packedLength) * kDeflateMaxRatio + 258) {
    jxWriteDbg(str::getFormatted("ZXML: '%s' claims %u unpacked bytes from only %u packed", name, unpackedLength,
                                 packedLength));
    return false;
  }
  // One byte of room past the claim, so a stream that makes more than it
  // claims is caught rather than cut to fit; room for the parser's padding
  // too, so that adding it does not copy the whole text once more.
  out->reserve(static_cast<size_t>(unpackedLength) + std::max<size_t>(1, kXmlPadding));
  out->resize(static_cast<size_t>(unpackedLength) + 1);
  uLongf produced = static_cast<uLongf>(unpackedLength) + 1;
  const int rc = uncompress(reinterpret_cast<Bytef*>(out->data()), &produced, packed, packedLength);
  // A stream that makes fewer bytes than claimed still ends with Z_OK, so the count must be
  // compared as well. One byte too many fills the spare byte and shows up in the same comparison;
  // more than that makes zlib run out of room.
  if (rc != Z_OK || produced != unpackedLength) {
    jxWriteDbg(str::getFormatted("ZXML: '%s' does not inflate to its %u bytes (zlib %d after %u bytes)", name,
                                 unpackedLength, rc, static_cast<uint32_t>(produced)));
    out->clear();
    return false;
  }
  // Drops the spare byte. Shrinking keeps the capacity, so the room reserved for the padding is
  // still there.
  out->resize(unpackedLength);
  return true;
}

bool jxInflateZxml(const void* data, size_t size, std::string* out, const str& name) {
  out->clear();
  if (!jxIsZxml(data, size)) return false;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  if (size < kZxmlHeaderSize) {
    jxWriteDbg(str::getFormatted("ZXML: '%s' is cut off inside its header", name));
    return false;
  }
  // Both lengths are little-endian: the packed one at offset 4, the unpacked one at offset 8.
  const uint32_t packed = ReadLe32(bytes + 4);
  const uint32_t unpacked = ReadLe32(bytes + 8);
  // The header check above keeps this subtraction from wrapping below zero. Bytes after the packed
  // data are tolerated and ignored.
  if (packed > size - kZxmlHeaderSize) {
    jxWriteDbg(str::getFormatted("ZXML: '%s' claims %u packed bytes but holds %u", name, packed,
                                 static_cast<uint32_t>(std::min<size_t>(size - kZxmlHeaderSize, UINT32_MAX))));
    return false;
  }
  return jxInflateZxmlPayload(bytes + kZxmlHeaderSize, packed, unpacked, out, name);
}

// Decodes one reference at the start of the text, appends its character as UTF-8 and returns the
// bytes it took up. A return of 0 means nothing was appended and the caller should treat the "&"
// as plain text. For "&#65;" the digits give 65, the semicolon is at index 4, "A" is appended and
// 5 is returned.
size_t jxDecodeXmlReference(const char* text, size_t size, bool allowHex, std::string* out) {
  static const struct {
    const char* name;
    size_t length;
    char value;
  } kNamed[] = {{"&amp;", 5, '&'}, {"&lt;", 4, '<'}, {"&gt;", 4, '>'}, {"&quot;", 6, '"'}, {"&apos;", 6, '\''}};
  if (size < 2 || text[0] != '&') return 0;
  for (const auto& e : kNamed)
    if (size >= e.length && std::memcmp(text, e.name, e.length) == 0) {
      out->push_back(e.value);
      return e.length;
    }
  if (text[1] != '#') return 0;
  // Without allowHex the "x" is not a digit, so the loop stops at once and "&#x41;" is refused as
  // having no digits.
  const bool hex = allowHex && size > 2 && text[2] == 'x';
  const size_t first = hex ? 3 : 2;
  size_t j = first;
  uint32_t value = 0;
  for (; j < size; ++j) {
    const char c = text[j];
    uint32_t digit;
    if (c >= '0' && c <= '9')
      digit = static_cast<uint32_t>(c - '0');
    else if (hex && c >= 'a' && c <= 'f')
      digit = static_cast<uint32_t>(c - 'a' + 10);
    else if (hex && c >= 'A' && c <= 'F')
      digit = static_cast<uint32_t>(c - 'A' + 10);
    else
      break;
    // Past the last code point the number is refused anyway: stop growing it.
    if (value <= 0x10FFFF) value = value * (hex ? 16 : 10) + digit;
  }
  // At least one digit and a closing semicolon are required; a number that runs to the end of the
  // text is refused.
  if (j == first || j >= size || text[j] != ';') return 0;
  // Zero would end a C string early, and the range 0xD800 to 0xDFFF holds surrogates, which are
  // not characters by themselves.
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  char buf[4];
  const int n = jx_utf8::to_utf8(value, buf);
  if (n <= 0) return 0;
  out->append(buf, static_cast<size_t>(n));
  return j + 1;
}

// ---------------------------------------------------------------------------
// Code-point sources

int TGetChar::GetCodepoint() {
  // Pushed back characters come out in the order they went in, before anything new is read.
  if (mPushed[0] != -1) {
    const int c = mPushed[0];
    mPushed[0] = mPushed[1];
    mPushed[1] = -1;
    return c;
  }
  const int b = ReadByte();
  if (b < 0) return -1;
  if (b < 0xC0) return b & 0x7F;
  int more;
  int cp;
  // The lead byte gives the count of bytes to follow and the top bits of the value. For 0xC3 0xA9
  // the start is 3, and (3 << 6) | 0x29 gives 0xE9. Following bytes are masked to six bits, not
  // checked.
  if (b < 0xE0) {
    more = 1;
    cp = b & 0x1F;
  } else if (b < 0xF0) {
    more = 2;
    cp = b & 0x0F;
  } else {
    more = 3;
    cp = b & 0x07;
  }
  // A sequence cut short by the end of the input is completed with 0x3F.
  while (more-- > 0) {
    const int n = ReadByte();
    cp = (cp << 6) | ((n < 0 ? 0x3F : n) & 0x3F);
  }
  return cp;
}

// There are two places, as many as jxGetToken needs for one token; a third character would be
// dropped. Negative values are ignored because -1 marks a free place.
void TGetChar::PushBack(int codepoint) {
  if (codepoint < 0) return;
  if (mPushed[0] == -1)
    mPushed[0] = codepoint;
  else if (mPushed[1] == -1)
    mPushed[1] = codepoint;
}

void TGetChar::Stop() {
  mStop = true;
  // GetCodepoint serves pushed back characters before it reads, so they must go too or they would
  // still be delivered after the stop.
  mPushed[0] = mPushed[1] = -1;
}

TGetCharFile::TGetCharFile(const str& name) : mFile(jx_open(name, kFileRead)) {}

TGetCharFile::~TGetCharFile() { jx_close(mFile); }

// ParseFile reads the magic bytes through the same handle, so a plain file must go back to its
// start or its first four bytes would be lost to the parser.
void TGetCharFile::Rewind() {
  if (mFile) mFile->Seek(0, kSeekStart);
}

int TGetCharFile::DoGetChar() {
  if (!mFile) return -1;
  // Unsigned, so a byte of 0xFF is returned as 255 and cannot be mistaken for the -1 that means
  // the end.
  unsigned char c;
  return mFile->Read(&c, 1) == 1 ? c : -1;
}

// ---------------------------------------------------------------------------
// Tokens

bool TXmlToken::IsMarkup(char c) const {
  // A "<" that was quoted or written as "&lt;" is text, and only the flags tell it from real
  // markup, since the token's text is the same.
  return !mEnd && !mQuoted && !mEscaped && mText.bytes() == 1 && mText.get_utf8()[0] == c;
}

namespace {

void AppendCodepoint(std::string* s, int cp) {
  // A NUL cannot live inside an engine text.
  if (cp <= 0) return;
  if (cp < 0x80) {
    s->push_back(static_cast<char>(cp));
    return;
  }
  char buf[4];
  const int n = jx_utf8::to_utf8(static_cast<unsigned>(cp), buf);
  s->append(buf, static_cast<size_t>(n));
}

// A quote is not in the list: it opens a string only at the start of a token, so a"b stays one
// token.
bool IsTokenEnd(int cp) { return cp == '<' || cp == '>' || cp == '=' || cp == 0 || jx_utf8::is_space(static_cast<unsigned>(cp)); }

}  // namespace

// Skips blanks and returns one token: a single markup character, a quoted string or a bare word.
// The text <a b="1"/> gives "<", "a", "b", "=", the quoted "1", "/" and ">". The end of input is a
// token with mEnd set.
TXmlToken jxGetToken(TGetChar* source) {
  TXmlToken token;
  int c;
  do {
    c = source->GetCodepoint();
  } while (c > 0 && jx_utf8::is_space(static_cast<unsigned>(c)));
  if (c < 0) {
    token.mEnd = true;
    return token;
  }
  if (c == 0) return token;  // a token of its own, with no text
  std::string text;
  if (c == '<' || c == '>' || c == '=') {
    text.push_back(static_cast<char>(c));
  } else if (c == '"') {
    // Blanks and markup characters are plain text up to the closing quote, which is consumed. The
    // end of input closes the string as well.
    token.mQuoted = true;
    while ((c = source->GetCodepoint()) >= 0 && c != '"') AppendCodepoint(&text, c);
  } else {
    AppendCodepoint(&text, c);
    while ((c = source->GetCodepoint()) >= 0) {
      if (!IsTokenEnd(c)) {
        AppendCodepoint(&text, c);
        continue;
      }
      // The size test keeps a lone "/" whole. Split as well, it would leave an empty token and
      // push the same two characters back, and the reader would never get past them.
      if (c == '>' && text.size() >= 2 && text.back() == '/') {
        // "name/>" gives the name, then "/" and ">" as tokens of their own.
        text.pop_back();
        source->PushBack('/');
        source->PushBack('>');
      } else {
        source->PushBack(c);
      }
      break;
    }
  }
  // References are decoded only after the token has been cut out, so a decoded "<", "=" or blank
  // cannot split it. Hexadecimal ones are not accepted here and stay as written.
  if (text.find('&') != std::string::npos) {
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
      if (text[i] == '&') {
        const size_t used = jxDecodeXmlReference(text.data() + i, text.size() - i, false, &decoded);
        if (used) {
          // Only a reference at the very start counts, because IsMarkup and the end tag test in
          // ParseTag look at the first character.
          if (i == 0) token.mEscaped = true;
          i += used;
          continue;
        }
      }
      decoded.push_back(text[i++]);
    }
    text.swap(decoded);
  }
  token.mText = str(text.data(), static_cast<unsigned long>(text.size()));
  return token;
}

// ---------------------------------------------------------------------------
// TXmlNode

TXmlNode::~TXmlNode() = default;

// The node returned here receives the tag's attributes from ParseTag, and Parse then descends into
// it for the content.
TXmlNode* TXmlNode::OnOpenTag(const str& name) { return CreateChild(name); }

// The name is not compared with that of the open element: ParseTag reports any end tag as closing
// the current level.
void TXmlNode::OnEndTag(const str&) {}

// Content arrives one token at a time and is joined with single spaces, so runs of blanks and
// newlines shrink to one. Text before and after a child element ends up in the same string.
void TXmlNode::OnContent(const str& text) {
  if (text.empty()) return;
  if (!mContent.empty()) mContent += " ";
  mContent += text;
}

// Repeated names are all kept in order; GetAttribute finds the first, GetNextAttribute reaches the
// others.
void TXmlNode::OnAttribute(const str& name, const str& value, bool quoted) {
  mAttributes.push_back(TAttribute{name, value, quoted});
}

TXmlNode* TXmlNode::CreateChild(const str& name) {
  mChildren.push_back(MakeNode(name));
  // The list owns the node through a smart pointer, so the raw pointer stays valid while the list
  // grows, until Clear destroys the children.
  return mChildren.back().get();
}

// Looks at direct children only and returns the first of that name, or null.
TXmlNode* TXmlNode::GetChild(const str& name) const {
  for (const auto& child : mChildren)
    if (child->mName == name) return child.get();
  return nullptr;
}

// The position is kept in the node, so two loops over the same node share it. After the last child
// the call returns false and leaves the outputs untouched; Clear sets the position back to the
// start.
bool TXmlNode::GetNextChild(str* name, TXmlNode** node) {
  if (mChildCursor >= mChildren.size()) return false;
  TXmlNode* child = mChildren[mChildCursor++].get();
  if (name) *name = child->mName;
  if (node) *node = child;
  return true;
}

// An absent attribute reads as empty and leaves the quoted flag as the caller set it.
str TXmlNode::GetAttribute(const str& name, bool* quoted) const {
  for (const TAttribute& a : mAttributes)
    if (a.mName == name) {
      if (quoted) *quoted = a.mQuoted;
      return a.mValue;
    }
  return str();
}

bool TXmlNode::GetNextAttribute(str* name, str* value) {
  if (mAttributeCursor >= mAttributes.size()) return false;
  const TAttribute& a = mAttributes[mAttributeCursor++];
  if (name) *name = a.mName;
  if (value) *value = a.mValue;
  return true;
}

// Destroys all descendants, so pointers to them become invalid. The cursors are reset with the
// lists, or the next walk would skip the first entries. The node's own name stays.
void TXmlNode::Clear() {
  mContent = str();
  mChildren.clear();
  mChildCursor = 0;
  mAttributes.clear();
  mAttributeCursor = 0;
}

// Reads this node's content up to its end tag or the end of input. In <a><b/>x</a> the outer node
// descends into "a"; there "b" closes itself and needs no descent, "x" becomes content, and "/a"
// returns to the outer node.
void TXmlNode::Parse(TGetChar* source) {
  for (;;) {
    const TXmlToken token = jxGetToken(source);
    if (token.mEnd) return;
    if (!token.IsMarkup('<')) {
      OnContent(token.mText);
      continue;
    }
    bool closed = false;
    TXmlNode* child = ParseTag(source, &closed);
    if (child) {
      // Each level of nesting is a level of recursion here: past the limit
      // the input is cut off instead of the stack.
      if (source->mDepth >= kXmlMaxDepth) {
        source->mTooDeep = true;
        source->Stop();
        return;
      }
      ++source->mDepth;
      child->Parse(source);
      --source->mDepth;
    } else if (closed) {
      return;
    }
  }
}

// Called with the "<" already consumed. Returns the element whose content follows, or null when
// there is none to descend into; closed is set only for an end tag.
TXmlNode* TXmlNode::ParseTag(TGetChar* source, bool* closed) {
  enum { kName, kAttributeName, kAttributeValue } state = kName;
  TXmlNode* child = nullptr;
  bool special = false;
  str pending;
  for (;;) {
    const TXmlToken token = jxGetToken(source);
    if (token.mEnd) {
      source->mEndInTag = true;
      return nullptr;
    }
    if (token.IsMarkup('>')) {
      // Declarations, document types and comments still create a node through OnOpenTag, but have
      // no end tag, so descending into them would swallow their siblings.
      if (!child || special) return nullptr;
      // A "/" or "?" just before the ">" was stored as if it were an attribute name, so it is
      // found here as the last pending one. In <a b="1"/> the value clears "b", then "/" becomes
      // pending and the element has no content.
      const char first = pending.get_utf8()[0];
      return (first == '/' || first == '?') ? nullptr : child;
    }
    switch (state) {
      case kName:
        if (!token.mQuoted && !token.mEscaped && token.mText.get_utf8()[0] == '/') {
          *closed = true;
          OnEndTag(str(token.mText.get_utf8() + 1));
        } else {
          child = OnOpenTag(token.mText);
          const char* name = token.mText.get_utf8();
          special = token.mText == "?xml" || token.mText == "!DOCTYPE" || std::strncmp(name, "!--", 3) == 0;
        }
        state = kAttributeName;
        break;
      case kAttributeName:
        // A name not followed by "=" is overwritten by the next one or forgotten at the ">", so
        // attributes without a value never reach OnAttribute.
        if (token.IsMarkup('='))
          state = kAttributeValue;
        else
          pending = token.mText;
        break;
      case kAttributeValue:
        if (child) child->OnAttribute(pending, token.mText, token.mQuoted);
        pending = str();
        state = kAttributeName;
        break;
    }
  }
}

// Parsing adds to what the node already holds. Only the failure clears it, so that no half-built
// tree remains.
bool TXmlNode::ParseSource(TGetChar* source, const str& name) {
  Parse(source);
  if (source->mTooDeep) {
    jxWriteDbg(str::getFormatted("XML: '%s' nests deeper than %d elements", name, kXmlMaxDepth));
    Clear();
    return false;
  }
  return true;
}

bool TXmlNode::ParseFile(const str& name) {
  TGetCharFile source(name);
  if (!source.IsOpen()) {
    Clear();
    return false;
  }
  TFile* file = source.GetFile();
  char magic[4];
  // A container has to be loaded and inflated as a whole, while a plain file is parsed straight
  // from the handle byte by byte. A file shorter than four bytes counts as plain.
  if (file->Read(magic, 4) == 4 && jxIsZxml(magic, 4)) {
    const int64_t size = file->Size();
    std::string bytes(static_cast<size_t>(size > 0 ? size : 0), '\0');
    file->Seek(0, kSeekStart);
    if (file->Read(bytes.data(), bytes.size()) != bytes.size()) {
      jxWriteDbg(str::getFormatted("XML: '%s' could not be read", name));
      Clear();
      return false;
    }
    std::string text;
    if (!jxInflateZxml(bytes.data(), bytes.size(), &text, name)) {
      Clear();
      return false;
    }
    TGetCharString inner(text.data(), text.size());
    return ParseSource(&inner, name);
  }
  source.Rewind();
  return ParseSource(&source, name);
}

bool TXmlNode::ParseString(const str& text) {
  if (jxIsZxml(text.get_utf8(), static_cast<size_t>(text.bytes())))
    return DecompressAndParse(text.get_utf8(), static_cast<size_t>(text.bytes()));
  TGetCharString source(text.get_utf8(), static_cast<size_t>(text.bytes()));
  return ParseSource(&source, str("<text>"));
}

bool TXmlNode::DecompressAndParse(const void* container, size_t size) {
  std::string text;
  if (!jxInflateZxml(container, size, &text, str("<memory>"))) {
    // jxInflateZxml logs every failure except a wrong magic, so that one is reported here.
    if (!jxIsZxml(container, size)) jxWriteDbg("ZXML: '<memory>' is not a container");
    Clear();
    return false;
  }
  TGetCharString source(text.data(), text.size());
  return ParseSource(&source, str("<memory>"));
}

namespace {

// What jxAppendXmlEscaped does with a byte: 0 copies it, 1 replaces it, 2
// (bytes above 0x7F) copies it when it begins a whole UTF-8 sequence.
constexpr std::array<uint8_t, 256> kXmlEscaped = [] {
  std::array<uint8_t, 256> table{};
  // Tabs and line ends are included. Written as references they survive reading, whereas LoadText
  // would turn a raw carriage return into a newline.
  for (int c = 0; c < 0x20; ++c) table[c] = 1;
  for (const char c : {'&', '<', '>', '"', '\''}) table[static_cast<unsigned char>(c)] = 1;
  table[0x7F] = 1;
  for (int c = 0x80; c < 0x100; ++c) table[c] = 2;
  return table;
}();

// The length of the UTF-8 sequence at p (a lead byte and its continuation
// bytes, all there), or 0.
size_t Utf8SequenceAt(const unsigned char* p, size_t left) {
  const unsigned char c = p[0];
  // The lead bytes 0xC0 and 0xC1 could only begin overlong forms, and those above 0xF4 lie past
  // the last code point, so they count as no sequence.
  const size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
  if (n == 0 || n > left) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((p[k] & 0xC0) != 0x80) return 0;
  return n;
}

}  // namespace

// Copies runs of harmless bytes in one go; plain marks where the run not yet written begins. For
// "a<b" the "<" at index 1 writes "a" and "&lt;" and moves plain to 2, and the final append writes
// "b".
void jxAppendXmlEscaped(std::string* out, const char* text, size_t size) {
  static const char kHex[] = "0123456789ABCDEF";
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  size_t plain = 0;
  size_t i = 0;
  while (i < size) {
    const uint8_t kind = kXmlEscaped[bytes[i]];
    if (kind == 0) {
      ++i;
      continue;
    }
    if (kind == 2) {
      if (const size_t n = Utf8SequenceAt(bytes + i, size - i)) {
        i += n;
        continue;
      }
    }
    out->append(text + plain, i - plain);
    switch (bytes[i]) {
      case '&': out->append("&amp;", 5); break;
      case '<': out->append("&lt;", 4); break;
      case '>': out->append("&gt;", 4); break;
      case '"': out->append("&quot;", 6); break;
      case '\'': out->append("&apos;", 6); break;
      default: {
        // Control characters and bytes outside a whole UTF-8 sequence become two-digit references:
        // a newline gives "&#x0A;", a stray 0xFF gives "&#xFF;".
        const char ref[] = {'&', '#', 'x', kHex[bytes[i] >> 4], kHex[bytes[i] & 15], ';'};
        out->append(ref, sizeof ref);
      }
    }
    plain = ++i;
  }
  out->append(text + plain, size - plain);
}

// ---------------------------------------------------------------------------
// TinyXML glue

bool TXmlDocument::Fail(int error, const char* why) {
  if (error) SetError(error, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
  if (why) jxWriteDbg(str::getFormatted("XML: cannot load '%s': %s", NameOr(str(Value()), "(unnamed)"), why));
  return false;
}

bool TXmlDocument::LoadFile(TiXmlEncoding encoding) { return LoadFile(str(Value()), encoding); }

bool TXmlDocument::LoadFile(const str& name, TiXmlEncoding encoding) {
  // The name is stored first because the overload below takes it from Value() for its messages.
  SetValue(name.get_utf8());
  TFile* file = jx_open(name, kFileRead);
  if (!file) {
    Clear();
    ClearError();
    return Fail(TIXML_ERROR_OPENING_FILE, nullptr);
  }
  const bool ok = LoadFile(file, encoding);
  jx_close(file);
  return ok;
}

// The file stays open and belongs to the caller. Reading starts at its beginning wherever its
// position was.
bool TXmlDocument::LoadFile(TFile* file, TiXmlEncoding encoding) {
  Clear();
  ClearError();
  location.Clear();
  if (!file || !file->IsValid()) return Fail(TIXML_ERROR_OPENING_FILE, nullptr);
  const int64_t size = file->Size();
  if (size < 1) return Fail(TIXML_ERROR_DOCUMENT_EMPTY, "the file is empty");
  file->Seek(0, kSeekStart);
  uint8_t head[kZxmlHeaderSize];
  std::string text;
  if (file->Read(head, 4) == 4 && jxIsZxml(head, 4)) {
    if (file->Read(head + 4, 8) != 8) return Fail(0, "the packed header is cut off");
    const uint32_t packed = ReadLe32(head + 4);
    const uint32_t unpacked = ReadLe32(head + 8);
    // Checked before anything is allocated: the packed bytes must be there.
    if (packed > static_cast<uint64_t>(size) - kZxmlHeaderSize)
      return Fail(TIXML_ERROR_OPENING_FILE, "the file is shorter than its packed length");
    std::string bytes(packed, '\0');
    if (file->Read(bytes.data(), packed) != packed) return Fail(TIXML_ERROR_OPENING_FILE, "short read");
    if (!jxInflateZxmlPayload(reinterpret_cast<const uint8_t*>(bytes.data()), packed, unpacked, &text,
                              NameOr(str(Value()), "(unnamed)")))
      return Fail(TIXML_ERROR, nullptr);
  } else {
    file->Seek(0, kSeekStart);
    // Room for the parser's padding from the start: appending it later
    // would copy a large document once more.
    text.reserve(static_cast<size_t>(size) + kXmlPadding);
    text.resize(static_cast<size_t>(size));
    if (file->Read(text.data(), text.size()) != text.size()) return Fail(TIXML_ERROR_OPENING_FILE, "short read");
  }
  return LoadText(std::move(text), str(Value()), encoding);
}

// The bytes are copied, so the caller's buffer is not needed after the call.
bool TXmlDocument::LoadBytes(const char* data, size_t size, const str& name, TiXmlEncoding encoding) {
  std::string text;
  text.reserve(size + kXmlPadding);
  text.assign(data, size);
  return LoadText(std::move(text), name, encoding);
}

bool TXmlDocument::LoadText(std::string text, const str& name, TiXmlEncoding encoding) {
  Clear();
  ClearError();
  if (jxIsZxml(text.data(), text.size())) {
    std::string inflated;
    if (!jxInflateZxml(text.data(), text.size(), &inflated, NameOr(name, "(unnamed)"))) {
      SetError(TIXML_ERROR, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
      return false;
    }
    text = std::move(inflated);
  }
  // The parser reads a C string: it ends at the first NUL. Line ends become
  // single newlines, carriage returns alone included.
  // Most texts have neither: nothing is then moved.
  char* const base = text.data();
  const char* const zero = static_cast<const char*>(std::memchr(base, 0, text.size()));
  const size_t end = zero ? static_cast<size_t>(zero - base) : text.size();
  const char* cr = static_cast<const char*>(std::memchr(base, '\r', end));
  size_t out = cr ? static_cast<size_t>(cr - base) : end;
  // Works in place: the write position never passes the read position, and memmove is needed
  // because the two ranges may overlap. For "a\r\nb\rc" the first round writes a newline at 1 and
  // moves "b" to 2, the second writes a newline at 3 and moves "c" to 4, leaving five bytes.
  for (size_t in = out; in < end;) {
    // text[in] is a carriage return; the run after it moves down whole.
    base[out++] = '\n';
    ++in;
    if (in < end && base[in] == '\n') ++in;
    cr = static_cast<const char*>(std::memchr(base + in, '\r', end - in));
    const size_t next = cr ? static_cast<size_t>(cr - base) : end;
    std::memmove(base + out, base + in, next - in);
    out += next - in;
    in = next;
  }
  // The place of the zero byte after the line ends were folded, which is the end of the shortened
  // text, so the reported line and column match what was parsed.
  const size_t zeroAt = zero ? out : std::string::npos;
  text.resize(out);
  // The parser may step a few bytes past the NUL after a multi-byte lead
  // byte; zeros there keep it inside the buffer and stop it.
  text.append(kXmlPadding, '\0');
  const str who = NameOr(name, "(unnamed)");
  // Measured before parsing because TinyXML recurses for each level of nesting; checking
  // afterwards would be too late to protect the stack.
  if (jxTinyXmlDepth(text.data(), encoding, kXmlMaxDepth) > kXmlMaxDepth) {
    jxWriteDbg(str::getFormatted("XML: cannot load '%s': nests deeper than %d elements", who, kXmlMaxDepth));
    SetError(TIXML_ERROR, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
    return false;
  }
  Parse(text.data(), nullptr, encoding);
  if (Error()) {
    if (ErrorRow() > 0) {
      jxWriteDbg(str::getFormatted("XML: cannot load '%s': %s (line %d, column %d)", who, ErrorDesc(), ErrorRow(),
                                   ErrorCol()));
    } else {
      // Rebuilt without the padding, whose zeros would otherwise be counted as columns at the end
      // of the text.
      const std::string parsed(text.data(), out);
      jxWriteDbg(str::getFormatted("XML: cannot load '%s': %s (%s)", who, ErrorDesc(),
                                   FallbackErrorPlace(parsed, zeroAt, ErrorId())));
    }
    return false;
  }
  return true;
}

namespace {

// TinyXML prints to a C stream; this one hands every write to a TFile and
// remembers when one fell short.
struct TFileCookie {
  TFile* file;
  bool failed;
};

ssize_t CookieWrite(void* cookie, const char* buffer, size_t size) {
  auto* c = static_cast<TFileCookie*>(cookie);
  // After one short write nothing more is passed on, so the file never gets later data behind a
  // gap. Returning 0 is how a cookie stream reports a failed write.
  if (c->failed) return 0;
  if (c->file->Write(buffer, size) != size) {
    c->failed = true;
    return 0;
  }
  return static_cast<ssize_t>(size);
}

// Prints through a temporary stream and leaves the TFile open. The cookie lives on this stack
// frame, so the stream must be closed before returning.
bool PrintInto(const TiXmlDocument& doc, TFile* file, bool asSaved) {
  if (!file || jx_error(file)) return false;
  TFileCookie cookie{file, false};
  cookie_io_functions_t io{};
  io.write = CookieWrite;
  FILE* stream = fopencookie(&cookie, "w", io);
  if (!stream) return false;
  bool ok;
  if (asSaved) {
    // The library's own save writes the byte-order mark the document was
    // read with, then the document.
    ok = doc.SaveFile(stream);
  } else {
    doc.Print(stream, 0);
    ok = std::ferror(stream) == 0;
  }
  // Closing flushes the stream's buffer and may make the last call to CookieWrite, so the failed
  // flag is read only afterwards. The fclose stands first in the expression so that it runs even
  // when printing has failed.
  ok = (std::fclose(stream) == 0) && ok;
  return ok && !cookie.failed;
}

}  // namespace

bool TXmlDocument::SaveFile(TFile* file) const {
  const bool ok = PrintInto(*this, file, true);
  if (!ok) jxWriteDbg(str::getFormatted("XML: could not write '%s'", NameOr(str(Value()), "(unnamed)")));
  return ok;
}

// Prints into an in-memory file without the byte-order mark that SaveFile may write. Any failure
// gives an empty text and, unlike in SaveFile, no log line.
str TXmlDocument::AsString() const {
  TFile buffer;
  if (!buffer.Open("buffer:", kFileWrite) || !PrintInto(*this, &buffer, false)) return str();
  const void* base = buffer.GetBase();
  if (!base) return str();
  return str(static_cast<const char*>(base), static_cast<unsigned long>(buffer.Size()));
}

}  // namespace CV52
