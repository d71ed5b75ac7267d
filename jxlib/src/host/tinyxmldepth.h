// How deep TinyXML will nest while it parses a text, measured before it
// does. The library parses nested elements by recursion (and frees and
// prints them the same way), so a deep enough document overflows the stack;
// every reader that hands outside text to it (the engine's XML documents, the
// bundle's Info.plist) measures first and refuses what nests too deep.
#pragma once

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>

namespace CV52 {

// The deepest element nesting TinyXML will reach while parsing the
// NUL-terminated text, found without recursion. Stops counting (and answers
// a number above `limit`) once `limit` is passed. The text must be followed
// by kXmlPadding zero bytes.
constexpr size_t kXmlPadding = 16;
int32_t jxTinyXmlDepth(const char* text, TiXmlEncoding encoding, int32_t limit);

}  // namespace CV52
