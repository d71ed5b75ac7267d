// XML and "ZXML" containers come from content and downloads of any quality.
// Both readers must fail cleanly; TinyXML must never be handed a document
// that nests deeper than the limit (it recurses per level); and a container
// of a text must read exactly as the text does.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/xml.h"
#include "../tests/support/xml_dump.h"
#include "../tests/support/tinyxml_tree_depth.h"

using namespace CV52;

namespace {

std::string Pack(const uint8_t* data, size_t size, int32_t unpackedDelta) {
  uLongf packedSize = compressBound(size);
  std::string packed(packedSize, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, data, size, 6);
  packed.resize(packedSize);
  std::string out = "ZXML";
  for (uint32_t v : {static_cast<uint32_t>(packed.size()), static_cast<uint32_t>(size + unpackedDelta)})
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return out + packed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);

  // The engine's own reader, plain or packed.
  TXmlNode node;
  const bool nodeOk = node.ParseString(str(text, size));
  const std::string tree = jxTestXmlDump(&node);

  // TinyXML through the glue: a load either fails or gives a tree within the
  // depth limit, which prints.
  TXmlDocument doc;
  if (doc.LoadBytes(text, size, "fuzz")) {
    if (jxTestTinyXmlTreeDepth(&doc) > kXmlMaxDepth) __builtin_trap();
    (void)doc.AsString();
  }

  // The depth walk itself, forced for small inputs by small limits: when it
  // answers within the limit it may never answer less than the library's
  // real depth.
  if (!jxIsZxml(data, size) && size < 4096) {
    std::string padded(text, size);
    padded.resize(std::strlen(padded.c_str()));
    padded.append(kXmlPadding, '\0');
    if (jxTinyXmlDepth(padded.data(), TIXML_DEFAULT_ENCODING, kXmlMaxDepth) <= kXmlMaxDepth) {
      TiXmlDocument plain;
      plain.Parse(padded.data());
      const int real = jxTestTinyXmlTreeDepth(&plain);
      for (int32_t limit : {1, 2, 4, 8}) {
        const int32_t walked = jxTinyXmlDepth(padded.data(), TIXML_DEFAULT_ENCODING, limit);
        if (walked <= limit && walked < real) __builtin_trap();
      }
    }
  }

  // A container of the same bytes reads exactly as they do; one whose
  // unpacked length lies is refused.
  if (!jxIsZxml(data, size) && size < 65536) {
    const std::string packed = Pack(data, size, 0);
    TXmlNode again;
    if (again.DecompressAndParse(packed.data(), packed.size()) != nodeOk) __builtin_trap();
    if (jxTestXmlDump(&again) != tree) __builtin_trap();
    const int32_t delta = size ? (data[0] % 2 ? 1 : -1) : 1;
    const std::string lying = Pack(data, size, delta);
    TXmlNode refused;
    if (refused.DecompressAndParse(lying.data(), lying.size())) __builtin_trap();
    TXmlDocument lyingDoc;
    if (lyingDoc.LoadBytes(lying.data(), lying.size(), "lying")) __builtin_trap();
  }
  return 0;
}
