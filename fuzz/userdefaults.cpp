// The user defaults file is outside data: whatever its bytes, loading must
// either take it (and then write back a file that loads again to the same
// store, byte for byte on the next write) or set it aside whole and start
// empty, with one log line.
#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/debug.h"
#include "host/userdefaults.h"

using namespace CV52;

namespace {

// In memory: every run writes and syncs the file.
struct TFolder {
  std::string path;
  TFolder() {
    char inMemory[] = "/dev/shm/jxfuzz-defaults-XXXXXX";
    char onDisk[] = "/tmp/jxfuzz-defaults-XXXXXX";
    const char* made = mkdtemp(inMemory);
    if (!made) made = mkdtemp(onDisk);
    if (!made) std::abort();
    path = made;
  }
  ~TFolder() {
    Empty();
    rmdir(path.c_str());
  }
  void Empty() const {
    if (DIR* dir = opendir(path.c_str())) {
      while (dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') unlink((path + "/" + entry->d_name).c_str());
      closedir(dir);
    }
  }
};

bool ReadFile(const std::string& path, std::string* out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  out->clear();
  char buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out->append(buf, n);
  std::fclose(f);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > static_cast<size_t>(TUserDefaults::kMaxFileBytes)) return 0;
  static TFolder folder;
  folder.Empty();
  const std::string file = folder.path + "/" + TUserDefaults::kFileName;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);

  std::string written;
  {
    TDbgCapture log;
    TUserDefaults store(str(file.c_str()));
    std::string now;
    if (!ReadFile(file, &now)) {
      // Set aside whole, with one line, and the store is empty.
      std::string aside;
      if (!ReadFile(file + ".corrupt", &aside) || aside != bytes) __builtin_trap();
      if (log.Lines().size() != 1 || store.HasKey("fuzz")) __builtin_trap();
    } else if (now != bytes || !log.Lines().empty()) {
      __builtin_trap();  // taken, so left as it was and not a word
    }
    (void)store.GetString("a");
    store.SetString("fuzz", "value");
    if (!store.Synchronize() || !ReadFile(file, &written)) __builtin_trap();
  }
  // What was written loads again, silently, and writes back the same bytes.
  TDbgCapture log;
  TUserDefaults again(str(file.c_str()));
  if (!log.Lines().empty()) __builtin_trap();
  if (std::string(again.GetString("fuzz").get_utf8()) != "value") __builtin_trap();
  again.SetString("fuzz", "value");
  std::string rewritten;
  if (!again.Synchronize() || !ReadFile(file, &rewritten) || rewritten != written) __builtin_trap();
  return 0;
}
