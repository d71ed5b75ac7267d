// A preference store file is outside data: whatever its bytes, loading must
// stay inside them, and whatever was read must be written back in a form
// that reads again to the very same store.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/file/file.h"
#include "core/platform.h"
#include "core/prefs.h"

using namespace CV52;

namespace {

// The key text of the seeds in fuzz/seeds/prefs.
const char* const kKeyText = "ZnV6emtleUFB";

// Every run writes and syncs the store a few times: in a memory folder
// that costs microseconds, on a disk milliseconds.
struct TFolder {
  std::string user;
  TFolder() {
    char inMemory[] = "/dev/shm/jxfuzz-prefs-XXXXXX";
    char onDisk[] = "/tmp/jxfuzz-prefs-XXXXXX";
    const char* made = mkdtemp(inMemory);
    if (!made) made = mkdtemp(onDisk);
    if (!made) std::abort();
    user = made;
    TFile::SetUserDataDirs(user.c_str(), "", "", "");
    TPlatform::SetConfig(TPlatform::kInstallKey, "Fuzz");
  }
  ~TFolder() {
    Empty();
    rmdir(user.c_str());
  }
  std::string Path(const char* name) const { return user + "/" + name; }
  // Removes whatever the store left: the file, its backup, damaged files
  // set aside under numbered names.
  void Empty() const {
    if (DIR* dir = opendir(user.c_str())) {
      while (dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') unlink((user + "/" + entry->d_name).c_str());
      closedir(dir);
    }
  }
};

const TFolder& Folder() {
  static TFolder sFolder;
  return sFolder;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

std::string ReadFile(const std::string& path) {
  std::string out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return "<missing>";
  char buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
  std::fclose(f);
  return out;
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

void Clean(const TFolder& folder) { folder.Empty(); }

// Every answer of the getters keeps its promises for a few likely names.
void Probe(const TPrefs& prefs) {
  const int32_t users = prefs.GetNumUsers();
  if (users < 0 || users > kPrefsMaxSlot) __builtin_trap();
  for (const char* name : {"name", "score", "level", "blob", "x", ""}) {
    for (int32_t profile = -1; profile <= 2 && profile <= users; ++profile) {
      const int32_t length = prefs.GetBinary(name, nullptr, 0, profile);
      if (length < -1) __builtin_trap();
      prefs.GetInt(name, 0, profile);
      prefs.GetStr(name, "", profile);
      if (length <= 0) continue;
      auto buffer = std::make_unique<uint8_t[]>(static_cast<size_t>(length));
      if (prefs.GetBinary(name, buffer.get(), static_cast<unsigned>(length), profile) != 0) __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (8u << 20)) return 0;
  const TFolder& folder = Folder();
  const std::string store = folder.Path("prefs.dat");
  Clean(folder);

  // The older XML form without a key is read as plain text.
  if (size && data[0] == '<') {
    WriteFile(store, data, size);
    TPlatform::SetConfig(TPlatform::kEncryptionKey, "");
    TPrefs plain(false);
    Probe(plain);
  }

  TPlatform::SetConfig(TPlatform::kEncryptionKey, kKeyText);
  WriteFile(store, data, size);
  std::string first;
  {
    TPrefs prefs(true);
    Probe(prefs);
    if (!prefs.SavePrefs()) __builtin_trap();
    first = ReadFile(store);
  }
  unlink(folder.Path("prefs.dat.corrupt").c_str());
  {
    TPrefs again(true);
    if (Exists(folder.Path("prefs.dat.corrupt"))) __builtin_trap();  // our own file read as damaged
    if (!again.SavePrefs()) __builtin_trap();
  }
  if (ReadFile(store) != first) __builtin_trap();
  Clean(folder);
  return 0;
}
