// Formats, searches and edits driven by arbitrary bytes: format strings come
// from string tables and Lua, so none may crash or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/str.h"

using CV52::str;

volatile unsigned gSink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const str fmt(reinterpret_cast<const char*>(data), size);
  const str text(fmt.get_utf8());
  // Unsigned: the values added may be anything, and wrapping is intended.
  unsigned sink = 0;
  sink += static_cast<unsigned>(str::getFormatted(text, 42, str("abc"), 2.5, static_cast<const char*>(nullptr)).bytes());
  sink += static_cast<unsigned>(str::getFormatted(text, -1L, 7u, 'x', &sink).bytes());
  sink += static_cast<unsigned>(str::getFormatted(text).bytes());
  sink += static_cast<unsigned>(text.find(str("%"), str::kBackwards)) + static_cast<unsigned>(text.find_first_of(str("%s"))) +
          static_cast<unsigned>(text.length_u());
  str edit = text;
  edit.replace(str("%"), str("%%"), str::kAllMatches);
  edit.erase(1, 3);
  edit.insert(-2, str("\xE2\x82\xAC"));
  edit.setchar(0, 0x1F600);
  sink += static_cast<unsigned>(edit.substr(-3).length_u()) + static_cast<unsigned>(edit.to_int(1)) +
          static_cast<unsigned>(edit.to_double(0) > 0);
  for (int i = 0; i < text.length_u(); ++i) sink += text[i] & 1;
  gSink = sink;
  return 0;
}
