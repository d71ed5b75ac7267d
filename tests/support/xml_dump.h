// A whole XML tree in one line (names, attributes with their quoting,
// content, children), for comparing trees in tests and fuzz targets. Depth
// is bounded by the parser's limit, so recursion is fine here.
#pragma once

#include <string>

#include "core/xml.h"

inline std::string jxTestXmlDump(CV52::TXmlNode* node) {
  std::string out = std::string("<") + node->GetName().get_utf8();
  node->ResetAttributes();
  CV52::str name, value;
  while (node->GetNextAttribute(&name, &value)) {
    bool quoted = false;
    node->GetAttribute(name, &quoted);
    out += std::string(" ") + name.get_utf8() + (quoted ? "=\"" : "=") + value.get_utf8() + (quoted ? "\"" : "");
  }
  out += std::string(">") + node->GetContent().get_utf8();
  node->ResetChildren();
  CV52::TXmlNode* child = nullptr;
  while (node->GetNextChild(&name, &child)) out += jxTestXmlDump(child);
  return out + "</>";
}
