// Reads bytes as a ".dae" COLLADA document the way the engine loads one: an
// in-memory file of the file layer read by a model container. Whatever the
// import built, failed or not, is then posed, sampled and drawn as the
// model file's target does (model_fuzz.h). Seeds are generated documents
// (gen-dae) and the tests' fragments; dae_fuzz.dict holds the names the
// importer reads.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/asset.h"
#include "core/file/file.h"
#include "core/model/collada/dae_file.h"
#include "model_fuzz.h"

namespace {

using namespace CV52;

const char* const kDaeFuzzName = "fuzz/model.dae";
// Larger inputs only slow the search: a document's counts are bounded by
// its size, so a small one reaches every path.
constexpr size_t kDaeFuzzMaxBytes = 256 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kDaeFuzzMaxBytes) return 0;
  static jxfuzz::SModelFuzzWorld* sWorld = new jxfuzz::SModelFuzzWorld();
  TFile::AddMemoryFile(str(kDaeFuzzName), data, static_cast<unsigned long>(size));
  {
    auto file = std::make_shared<TDaeFile>(str(kDaeFuzzName));
    file->Process();
    if (file->GetLoadState() != TAsset::kNotLoaded) jxfuzz::jxFuzzModels(*file);
  }
  TFile::AddMemoryFile(str(kDaeFuzzName), nullptr, 0);
  sWorld->manager.ReleaseAssets();
  return 0;
}
