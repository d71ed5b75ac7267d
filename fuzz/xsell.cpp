// The cross-sell file comes with downloads: its entries become marked-up
// texts on the panel, so whatever a description or link text holds must
// show as typed. The only markup in an entry's text is the link the panel
// adds (six tags when there is link text, none without), its colour is six
// hex digits, and the text lays out and draws.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/str.h"
#include "core/text/text_graphic.h"
#include "core/texture/texture.h"
#include "core/window/xsell_window.h"
#include "core/xml.h"
#include "support/memory_texture.h"

using namespace CV52;

namespace {

// The tags a text opens, read as the layout reads it: character by
// character (a lead byte takes the bytes after it, whatever they are), "\"
// escaping the character after it.
std::vector<std::string> Tags(const std::string& text) {
  std::vector<std::string> tags;
  const char* p = text.c_str();
  while (*p) {
    if (*p == '\\') {
      p = jx_utf8::next_char(p + 1);
    } else if (*p == '<') {
      const char* end = std::strchr(p, '>');
      tags.emplace_back(p, end ? static_cast<size_t>(end - p + 1) : std::strlen(p));
      if (!end) break;
      p = end + 1;
    } else {
      p = jx_utf8::next_char(p);
    }
  }
  return tags;
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TXmlDocument doc;
  if (!doc.LoadBytes(reinterpret_cast<const char*>(data), size, str("xsell.xml"))) return 0;
  const TiXmlElement* root = doc.FirstChildElement("xsell");
  const TXSellWindow::SEntries entries = TXSellWindow::ReadEntries(root, str("xsell.xml"));
  if (entries.mCount < 0 || entries.mCount > TXSellWindow::kGameLinks || (!root && entries.mCount != 0))
    __builtin_trap();

  auto target = std::make_shared<TMemoryTexture>(96, 48);
  const TiXmlElement* info = root ? root->FirstChildElement("gameinfo") : nullptr;
  for (int k = 0; k < entries.mCount; ++k, info = info->NextSiblingElement("gameinfo")) {
    const std::string text = entries.mTexts[k].get_utf8();
    const char* linkText = info->Attribute("linktext");
    const std::vector<std::string> tags = Tags(text);
    // A link text that is one character cut short is no link text.
    const bool hasLink = linkText && *linkText &&
                         (*jx_utf8::next_char(linkText) != 0 ||
                          jx_utf8::next_char(linkText) - linkText >= jx_utf8::sizeof_utf8_char(linkText));
    if (!hasLink) {
      if (!tags.empty()) __builtin_trap();
    } else {
      const std::string font = "<font color=\"";
      const std::string link = "<a id='xsellbutton" + std::to_string(k + 1) + "'>";
      if (tags.size() != 6 || tags[0] != "<u>" || tags[1].compare(0, font.size(), font) != 0 ||
          tags[1].size() != font.size() + 8 || tags[2] != link || tags[3] != "</a>" || tags[4] != "</font>" ||
          tags[5] != "</u>")
        __builtin_trap();
      for (size_t c = font.size(); c < font.size() + 6; ++c)
        if (!IsHex(tags[1][c])) __builtin_trap();
    }
    TTextGraphic graphic(entries.mTexts[k], 90, 40, 0, str(), 12, TColor(0, 0, 0, 1), false);
    graphic.Draw(TVec2(2, 2), 40, 1.0f, 1.0f, target);
  }
  if (entries.mHasCentre)
    for (const str& centre : entries.mCentre) {
      TTextGraphic graphic(centre, 90, 20, 0, str(), 12, TColor(0, 0, 0, 1), false);
      graphic.Draw(TVec2(0, 0), 20, 1.0f, 1.0f, target);
    }
  return 0;
}
