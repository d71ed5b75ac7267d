// The promotion manifest arrives from a server: whatever it holds, every
// package that comes out of it has a name that stays inside its folder.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mobile/coreservices/manifestdownloader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<SManifestPackage> packages;
  TManifestDownloader::ParseManifest(reinterpret_cast<const char*>(data), size, &packages);
  for (const SManifestPackage& p : packages) {
    if (!TManifestDownloader::IsSafePackageName(p.mFile) || p.mFile.find("..") != std::string::npos ||
        p.mFile[0] == '/')
      __builtin_trap();
    const std::string folder = TManifestDownloader::FolderPart(p.mFile);
    if (folder.size() >= p.mFile.size() || p.mFile.compare(0, folder.size(), folder) != 0) __builtin_trap();
  }
  return 0;
}
