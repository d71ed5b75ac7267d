// The main of a program holding several fuzz targets (fuzz/CMakeLists.txt
// makes one for each set of libraries the targets link): each target is a
// link to the program named fuzz_<target>, and the name the program was
// started under says which target it fuzzes. The list of its targets is
// fuzz_entries.h, one JX_FUZZ_ENTRY(name) a line, which the build writes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define JX_FUZZ_ENTRY(name) extern "C" int jxFuzzEntry_##name(const uint8_t* data, size_t size);
#include "fuzz_entries.h"
#undef JX_FUZZ_ENTRY

namespace {

struct SFuzzEntry {
  const char* name;
  int (*run)(const uint8_t* data, size_t size);
};

#define JX_FUZZ_ENTRY(name) {#name, &jxFuzzEntry_##name},
const SFuzzEntry kFuzzEntries[] = {
#include "fuzz_entries.h"
};
#undef JX_FUZZ_ENTRY

int (*sFuzzRun)(const uint8_t* data, size_t size) = nullptr;

}  // namespace

// libFuzzer calls this once, before any input, with the command line.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const char* path = *argc > 0 ? (*argv)[0] : "";
  const char* slash = std::strrchr(path, '/');
  const char* name = slash ? slash + 1 : path;
  if (std::strncmp(name, "fuzz_", 5) == 0) name += 5;
  for (const SFuzzEntry& entry : kFuzzEntries) {
    if (std::strcmp(entry.name, name) == 0) {
      sFuzzRun = entry.run;
      return 0;
    }
  }
  std::fprintf(stderr, "%s: no fuzz target of that name; start one through its link:", path);
  for (const SFuzzEntry& entry : kFuzzEntries) std::fprintf(stderr, " fuzz_%s", entry.name);
  std::fprintf(stderr, "\n");
  std::exit(2);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return sFuzzRun(data, size); }
