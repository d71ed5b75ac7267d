// The engine's two XML readers and the packed "ZXML" container they share.
//
// TXmlNode is a small DOM for simple documents: elements become nodes with a
// name, the words of their text joined by blanks, and attributes. It knows no
// namespaces, CDATA or validation.
//
// TXmlDocument is TinyXML's document read from and written to the engine's
// file system: every load goes through TFile, so a document can live in an
// archive, a memory block or a user folder, plain or packed.
//
// A "ZXML" container is the bytes "ZXML", the packed length (uint32 LE), the
// unpacked length (uint32 LE) and a zlib stream of the UTF-8 document.
#pragma once

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/str.h"
#include "host/tinyxmldepth.h"

namespace CV52 {

class TFile;

// Limits on outside data. A document that nests deeper than kXmlMaxDepth
// elements is refused before it can exhaust the stack; a container may not
// unpack to more than kZxmlMaxUnpacked bytes.
constexpr int32_t kXmlMaxDepth = 256;
constexpr uint32_t kZxmlMaxUnpacked = 64u << 20;
constexpr size_t kZxmlHeaderSize = 12;

// True when the bytes begin with the container's magic.
bool jxIsZxml(const void* data, size_t size);

// Inflates `packedLength` bytes of zlib data that claim to unpack to
// `unpackedLength` bytes. On success `out` holds exactly the unpacked bytes
// (its terminating NUL follows them). A claim over the cap, one no zlib
// stream of that size can make, or one that differs from what zlib produced
// is refused with one log line naming `name`.
bool jxInflateZxmlPayload(const uint8_t* packed, uint32_t packedLength, uint32_t unpackedLength, std::string* out,
                          const str& name);

// The same for a whole container of `size` bytes; the packed length must fit
// in what follows the header.
bool jxInflateZxml(const void* data, size_t size, std::string* out, const str& name);

// Decodes the character reference at the start of `text` ('&' and `size`
// bytes available): "&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&#N;" and,
// when `allowHex`, "&#xH;". Appends the character and answers the bytes
// used, or answers 0 when no well-formed reference starts there: "&#"
// without digits or ";", the number 0, a surrogate, or past U+10FFFF.
size_t jxDecodeXmlReference(const char* text, size_t size, bool allowHex, std::string* out);

// Appends `size` bytes of text escaped for an attribute value or element
// content: & < > " ' as the five named references, every other control
// character as a numeric one ("&#x09;"), and so is every byte that is not
// part of a whole UTF-8 sequence (it reads back as the character of that
// number): the output is UTF-8 whatever the input, valid text reads back as
// it was, and no text can end its quotes or add markup, even for a reader
// that takes a broken lead byte's length on trust.
void jxAppendXmlEscaped(std::string* out, const char* text, size_t size);

// ---------------------------------------------------------------------------
// Code-point sources for TXmlNode's parser.

class TGetChar {
 public:
  TGetChar() = default;
  virtual ~TGetChar() = default;
  TGetChar(const TGetChar&) = delete;
  TGetChar& operator=(const TGetChar&) = delete;

  virtual void Rewind() = 0;
  // The next byte, or -1 at the end.
  virtual int DoGetChar() = 0;

  // The next code point (a pushed-back one first), or -1 at the end.
  int GetCodepoint();
  // Pushes a code point back; two at most, returned in the order pushed.
  void PushBack(int codepoint);
  // Ends the input: from now on every read gives -1.
  void Stop();

  int mPushed[2] = {-1, -1};
  bool mStop = false;
  int32_t mDepth = 0;
  bool mEndInTag = false;
  // Set when the input nested deeper than kXmlMaxDepth and was cut off.
  bool mTooDeep = false;

 private:
  int ReadByte() { return mStop ? -1 : DoGetChar(); }
};

// Reads the bytes of a file opened for reading; closes it on destruction.
class TGetCharFile : public TGetChar {
 public:
  explicit TGetCharFile(const str& name);
  ~TGetCharFile() override;
  void Rewind() override;
  int DoGetChar() override;
  bool IsOpen() const { return mFile != nullptr; }
  TFile* GetFile() { return mFile; }

 private:
  TFile* mFile = nullptr;
};

// Reads a byte range that the caller keeps alive.
class TGetCharString : public TGetChar {
 public:
  TGetCharString(const char* start, size_t length) : mStart(start), mLength(length) {}
  void Rewind() override { mPos = 0; }
  int DoGetChar() override { return mPos < mLength ? static_cast<unsigned char>(mStart[mPos++]) : -1; }

 private:
  const char* mStart;
  size_t mPos = 0;
  size_t mLength;
};

// One token of the parser: its text and how it was written.
struct TXmlToken {
  str mText;
  bool mQuoted = false;   // written between double quotes
  bool mEscaped = false;  // began with a character reference
  bool mEnd = false;      // the input ended: no token

  // The token is the markup character `c` itself, written plainly.
  bool IsMarkup(char c) const;
};

// Reads the next token: skips white space, then a "<", ">", "=" or zero code
// point alone, a double-quoted text, or a run of other characters; character
// references are replaced. A reference that is not well formed ("&#" without
// digits or ";", the number 0 or one past U+10FFFF) stays as written.
TXmlToken jxGetToken(TGetChar* source);

// ---------------------------------------------------------------------------
// The engine's own small DOM.

class TXmlNode {
 public:
  TXmlNode() = default;
  explicit TXmlNode(const str& name) : mName(name) {}
  virtual ~TXmlNode();
  TXmlNode(const TXmlNode&) = delete;
  TXmlNode& operator=(const TXmlNode&) = delete;

  // Parse callbacks. OnOpenTag is called on the parent and answers the new
  // child; OnAttribute is called on the element the attribute belongs to.
  virtual TXmlNode* OnOpenTag(const str& name);
  virtual void OnEndTag(const str& name);
  virtual void OnContent(const str& text);
  virtual void OnAttribute(const str& name, const str& value, bool quoted);

  // Each parses into this node, plain or packed, and answers false (with the
  // node left empty and one log line) when the file does not open, a
  // container is damaged or the document nests too deeply. Malformed text is
  // not an error: it gives whatever tree the rules build.
  bool ParseFile(const str& name);
  bool ParseString(const str& text);
  bool DecompressAndParse(const void* container, size_t size);

  // Parses elements and text into this node until the input ends or this
  // node's end tag is read.
  void Parse(TGetChar* source);
  // Reads one tag after its "<". Answers the new child when its element is
  // still to be filled, else null; sets *closed for an end tag.
  TXmlNode* ParseTag(TGetChar* source, bool* closed);

  const str& GetName() const { return mName; }
  TXmlNode* GetChild(const str& name) const;
  void ResetChildren() { mChildCursor = 0; }
  bool GetNextChild(str* name, TXmlNode** node);
  // The value of the first attribute of that name, or empty (and *quoted
  // untouched) when there is none.
  str GetAttribute(const str& name, bool* quoted = nullptr) const;
  void ResetAttributes() { mAttributeCursor = 0; }
  bool GetNextAttribute(str* name, str* value);
  const str& GetContent() const { return mContent; }
  TXmlNode* CreateChild(const str& name);

 protected:
  // Makes the node CreateChild appends; a derived tree makes its own kind,
  // so every node of one tree is of one class.
  virtual std::unique_ptr<TXmlNode> MakeNode(const str& name) const { return std::make_unique<TXmlNode>(name); }

 private:
  struct TAttribute {
    str mName;
    str mValue;
    bool mQuoted;
  };
  bool ParseSource(TGetChar* source, const str& name);
  void Clear();

  str mContent;
  str mName;
  std::vector<std::unique_ptr<TXmlNode>> mChildren;
  size_t mChildCursor = 0;
  std::vector<TAttribute> mAttributes;
  size_t mAttributeCursor = 0;
};

// ---------------------------------------------------------------------------
// TinyXML over the engine's file system. The library's own file functions
// (which read and write real paths through the C library) are hidden here.

class TXmlDocument : public TiXmlDocument {
 public:
  TXmlDocument() = default;
  explicit TXmlDocument(const str& name) : TiXmlDocument(name.get_utf8()) {}

  // Loads the file named by the document's stored name.
  bool LoadFile(TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);
  // Stores the name and loads it; a name that does not open sets TinyXML's
  // "Failed to open file" error.
  bool LoadFile(const str& name, TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);
  // Loads the whole file, plain or packed, with its line ends normalised.
  bool LoadFile(TFile* file, TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);
  // Parses text held in memory (plain or packed) as LoadFile does; `name`
  // is only for the log.
  bool LoadBytes(const char* data, size_t size, const str& name, TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);
  // Prints the document into the file, after a byte-order mark when the
  // document was read with one. False when the file has no back end or any
  // write fails.
  bool SaveFile(TFile* file) const;
  // The printed document.
  str AsString() const;

 private:
  bool Fail(int error, const char* why);
  // Parses `text`, taken over so a large document is not copied again.
  bool LoadText(std::string text, const str& name, TiXmlEncoding encoding);
};

}  // namespace CV52
