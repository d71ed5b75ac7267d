// The bundle's Info.plist is read at start-up, before anything else, from a
// content folder anyone may have edited. Whatever its bytes, opening the
// bundle must not crash, and the XML parser must never be handed a text
// that nests deeper than the bundle's limit (it recurses per level).
#include <stdlib.h>
#include <tinyxml.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/debug.h"
#include "host/bundle.h"
#include "host/tinyxmldepth.h"
#include "support/tinyxml_tree_depth.h"

using namespace CV52;

namespace {

// In memory: the target writes one file per run.
struct TFolder {
  std::string path;
  TFolder() {
    char tmpl[] = "/dev/shm/jxfuzz-plist-XXXXXX";
    char fallback[] = "/tmp/jxfuzz-plist-XXXXXX";
    const char* made = mkdtemp(tmpl);
    if (!made) made = mkdtemp(fallback);
    if (!made) std::abort();
    path = made;
  }
  ~TFolder() {
    unlink((path + "/Info.plist").c_str());
    rmdir(path.c_str());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > static_cast<size_t>(TBundle::kMaxInfoPlistBytes)) return 0;
  static TFolder folder;
  const std::string file = folder.path + "/Info.plist";
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);

  TBundle bundle;
  TDbgCapture log;
  if (!bundle.Open(str(folder.path.c_str()))) __builtin_trap();
  (void)bundle.GetDisplayName();
  (void)bundle.GetVersion();
  for (const str& item : bundle.GetLocalizations()) (void)item.bytes();
  // At most one line: what was wrong with the file.
  if (log.Lines().size() > 1) __builtin_trap();

  // When the bundle let the parser read the file, the parser's own tree is
  // within the limit.
  if (!log.Contains("nested deeper")) {
    // As the bundle hands it over: to the first NUL, then zeros (the parser
    // may step over a NUL inside a multi-byte character).
    std::string text(reinterpret_cast<const char*>(data), size);
    text.resize(std::strlen(text.c_str()));
    text.append(kXmlPadding, '\0');
    TiXmlDocument doc;
    doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (jxTestTinyXmlTreeDepth(&doc) > TBundle::kMaxInfoPlistDepth) __builtin_trap();
  }
  return 0;
}
