// A whole user folder is outside data: the four store files, each left as a
// fault left it or made of the input's own bytes, then a start under the
// right key, another key first or not. Whatever the files, a start keeps the
// promise of tests/support/store_faults.h: a wrong key refused or nothing to
// tell, every player value and score row that deciphers read back, no
// damaged file lost.
//
// Input: one byte of options (bit 0: another key first, bit 1: save too,
// bits 2-7: which other key), then per file (prefs.dat, its backup,
// hiscore.dat, its backup) one fault byte and five bytes placing it. A fault
// byte of 200 or more takes the file's bytes from the input instead: a
// 16-bit length, then that many bytes.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/file/file.h"
#include "core/platform.h"
#include "support/store_faults.h"

using namespace jxstorefaults;

namespace {

const char* const kRightKey = "ZnV6emtleUFB";
// None of them the key the foreign files were written under.
const char* const kOtherKeys[] = {"b3RoZXJrZXlB", "6MfDyRdLMKrE", "QUFBQUFBQUFB", "mnbvcxzlkAAA"};

struct TStoreFolder {
  SStoreStart start;
  std::map<std::string, std::string> foreign;
  TStoreFolder() {
    // Every run writes a few files: in a memory folder that costs
    // microseconds, on a disk milliseconds.
    char inMemory[] = "/dev/shm/jxfuzz-stores-XXXXXX";
    char onDisk[] = "/tmp/jxfuzz-stores-XXXXXX";
    const char* made = mkdtemp(inMemory);
    if (!made) made = mkdtemp(onDisk);
    if (!made) std::abort();
    start.user = std::string(made) + "/user";
    start.away = std::string(made) + "/away";
    mkdir(start.user.c_str(), 0700);
    mkdir(start.away.c_str(), 0700);
    CV52::TFile::SetUserDataDirs(start.user.c_str(), "", "", "");
    CV52::TPlatform::SetConfig(CV52::TPlatform::kInstallKey, "Fuzz");
    start.rightKey = kRightKey;
    UseStoreKey("zyxwvutsrAAA");
    foreign = PlayStoreFolder(start.user);
    UseStoreKey(kRightKey);
    start.played = PlayStoreFolder(start.user);
    if (start.played.size() != 4 || foreign.size() != 4) std::abort();
    root = made;
  }
  ~TStoreFolder() {
    for (const std::string& folder : {start.user, start.away}) {
      EmptyFolder(folder);
      rmdir(folder.c_str());
    }
    rmdir(root.c_str());
  }
  std::string root;
};

TStoreFolder& Folder() {
  static TStoreFolder sFolder;
  return sFolder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  TStoreFolder& folder = Folder();
  SStoreStart& start = folder.start;
  size_t at = 1;
  auto next = [&]() -> uint32_t { return at < size ? data[at++] : 0; };
  for (const std::string& name : StoreFileNames()) {
    const uint32_t fault = next();
    if (fault >= 200) {
      const uint32_t length = next() | next() << 8;
      SFaultedFile raw;
      raw.fault = EFault::kRandom;
      const size_t taken = std::min<size_t>(length, size - std::min(at, size));
      raw.bytes.assign(reinterpret_cast<const char*>(data) + std::min(at, size), taken);
      at += taken;
      raw.intact.assign(start.played.at(name).size(), false);
      raw.foreign = true;
      start.files[name] = raw;
      continue;
    }
    const uint32_t a = next() | next() << 8 | next() << 16 | next() << 24;
    const uint32_t b = next();
    start.files[name] = ApplyFault(start.played.at(name), folder.foreign.at(name),
                                   static_cast<EFault>(fault % static_cast<uint32_t>(EFault::kCount)), a, b);
  }
  start.wrongKey = data[0] & 1 ? kOtherKeys[(data[0] >> 2) % 4] : "";
  start.saveToo = (data[0] & 2) != 0;
  const std::string broken = CheckStoreStarts(start);
  if (!broken.empty()) {
    std::fprintf(stderr, "store folder: %s\n", broken.c_str());
    __builtin_trap();
  }
  return 0;
}
