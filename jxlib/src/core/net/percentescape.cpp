/*
 * Builds the escaped text byte by byte, taking one digit from each half of the byte: 0x2F becomes
 * %2F. Copying ends at the first NUL.
 */
#include "core/net/percentescape.h"

#include <string>

namespace CV52 {

str jxPercentEscape(const str& text, bool (*mustEscape)(unsigned char byte)) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(static_cast<size_t>(text.bytes()) + 16);
  for (const char* p = text.get_utf8(); *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (mustEscape(c)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return str(out.c_str());
}

}  // namespace CV52
