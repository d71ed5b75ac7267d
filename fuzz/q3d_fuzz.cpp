// Reads bytes as a ".q3d" model file the way the engine loads one: an
// in-memory file of the file layer read by a model container. Then every
// skinned model is posed at three times with an instance of every animation
// of the file, every animation is sampled for every bone id of the file's
// skeletons, and every model is drawn, with its own parts, into the GL
// recorder (no context needed).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/asset.h"
#include "core/file/file.h"
#include "core/model/q3d_file.h"
#include "model_fuzz.h"

namespace {

using namespace CV52;

const char* const kQ3dFuzzName = "fuzz/model.q3d";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static jxfuzz::SModelFuzzWorld* sWorld = new jxfuzz::SModelFuzzWorld();
  TFile::AddMemoryFile(str(kQ3dFuzzName), data, static_cast<unsigned long>(size));
  {
    auto file = std::make_shared<TQ3dFile>(str(kQ3dFuzzName));
    file->InternalLoadNow();
    if (file->GetLoadState() == TAsset::kLoaded) jxfuzz::jxFuzzModels(*file);
  }
  TFile::AddMemoryFile(str(kQ3dFuzzName), nullptr, 0);
  // The elements are gone with their container; their names go too.
  sWorld->manager.ReleaseAssets();
  return 0;
}
