// The XML reader of the oldest interface, kept for the older animation
// descriptions. It shares the engine's tokenizer, references, tree and
// limits (core/xml.h: nesting depth, packed-size caps), and offers only the
// smaller interface the older code calls: files and packed buffers, no text
// held in memory and no walk over attributes.
//
// Configuration read: none.
#pragma once

#include <cstddef>
#include <memory>

#include "base/str.h"
#include "core/xml.h"

namespace CV34 {

using CV52::str;
using CV52::TGetChar;
using CV52::TGetCharFile;
using CV52::TGetCharString;

class TXmlNode : private CV52::TXmlNode {
 public:
  TXmlNode() = default;
  explicit TXmlNode(const str& name) : CV52::TXmlNode(name) {}
  ~TXmlNode() override = default;

  using CV52::TXmlNode::OnAttribute;
  using CV52::TXmlNode::OnContent;
  using CV52::TXmlNode::OnEndTag;

  // Reads a file, plain or packed, into this node. A file that does not
  // open, a damaged container or too deep a nesting leaves the node empty
  // and answers false (one log line for the last two).
  bool ParseFile(const str& name) { return CV52::TXmlNode::ParseFile(name); }
  // Reads a whole packed container ("ZXML", sizes, zlib stream).
  bool DecompressAndParse(const void* container, size_t size) {
    return CV52::TXmlNode::DecompressAndParse(container, size);
  }
  void Parse(TGetChar* source) { CV52::TXmlNode::Parse(source); }

  TXmlNode* CreateChild(const str& name) { return Legacy(CV52::TXmlNode::CreateChild(name)); }
  TXmlNode* GetChild(const str& name) const { return Legacy(CV52::TXmlNode::GetChild(name)); }
  void ResetChildren() { CV52::TXmlNode::ResetChildren(); }
  bool GetNextChild(str* name, TXmlNode** child) {
    CV52::TXmlNode* node = nullptr;
    if (!CV52::TXmlNode::GetNextChild(name, &node)) return false;
    if (child) *child = Legacy(node);
    return true;
  }
  const str& GetName() const { return CV52::TXmlNode::GetName(); }
  const str& GetContent() const { return CV52::TXmlNode::GetContent(); }
  // The value of the first attribute of that name, empty when absent;
  // *quoted is set from the attribute when there is one.
  str GetAttribute(const str& name, bool* quoted = nullptr) const {
    return CV52::TXmlNode::GetAttribute(name, quoted);
  }

 protected:
  std::unique_ptr<CV52::TXmlNode> MakeNode(const str& name) const override {
    // The base is private: the conversion is made here, where it is known.
    return std::unique_ptr<CV52::TXmlNode>(static_cast<CV52::TXmlNode*>(new TXmlNode(name)));
  }

 private:
  // Every node of a legacy tree is made by MakeNode above.
  static TXmlNode* Legacy(CV52::TXmlNode* node) { return static_cast<TXmlNode*>(node); }
};

}  // namespace CV34
