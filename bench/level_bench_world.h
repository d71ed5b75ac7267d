// The engine as the level benchmarks need it: a scratch folder made the
// working directory with an "assets" folder holding the named pieces of the
// sample content, the file system scanned over it, pictures loading through
// a renderer over the recording GL table at the default device's size
// (1136 x 640) with the device scale at 1. Made once per process (the
// engine's services are one for the process) and undone at exit. Beside
// it, how a benchmark puts a sprite of its own into a level.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>

#include "../tests/support/mode_display.h"
#include "bench_scratch.h"
#include "core/asset.h"
#include "core/config.h"
#include "core/file/file.h"
#include "core/render/gles/glstatecache.h"
#include "core/render/recorder/glrecorder.h"
#include "core/render/renderer.h"
#include "core/services.h"
#include "core/sprite/sprite.h"
#include "gameplay/gamelevel.h"
#include "shell/iphonedisplay.h"

namespace jxbench {

class TLevelBenchWorld {
 public:
  static constexpr uint32_t kWidth = 1136;
  static constexpr uint32_t kHeight = 640;

  // `pieces`: paths below the sample content's "assets", each a file or a
  // folder copied with all it holds to the same place below "assets".
  TLevelBenchWorld(const char* scratchPrefix, std::initializer_list<const char*> pieces) {
    using namespace CV52;
    mRoot = EnterScratchFolder(scratchPrefix);
    if (mkdir("assets", 0700) != 0) std::abort();
    const std::filesystem::path content = std::filesystem::path(JX_SAMPLE_CONTENT) / "assets";
    for (const char* piece : pieces) {
      const std::filesystem::path target = std::filesystem::path("assets") / piece;
      std::filesystem::create_directories(target.parent_path());
      std::filesystem::copy(content / piece, target, std::filesystem::copy_options::recursive);
    }
    TEngineServices::Reset();
    TFile::ScanForResources();
    TEngineServices::Get().mDisplay.Own(std::make_unique<jxtest::TModeDisplay>(kWidth, kHeight));
    TAssetManager::SetInstance(&mAssets);
    TRenderer::GetInstance();
    TRenderer::OnDisplayChange(kWidth, kHeight, kWidth, kHeight);
    TConfig::Set(str(TConfig::kGameDisplayTechnique), str("iPhone5"));
    TIPhoneDisplay::mDeviceScale = 1.0f;
  }
  ~TLevelBenchWorld() {
    using namespace CV52;
    TEngineServices::Reset();
    TAssetManager::SetInstance(nullptr);
    TGlStateCache::DestroyCurrent();
    TConfig::Set(str(TConfig::kGameDisplayTechnique), str(""));
    TFile::ShutDownFileSystem();
    RemoveTree(mRoot);
  }
  TLevelBenchWorld(const TLevelBenchWorld&) = delete;
  TLevelBenchWorld& operator=(const TLevelBenchWorld&) = delete;

  // The recording GL table every GL call of the world goes through.
  CV52::TGlRecorder& Recorder() { return mRecorder; }

  // Into the level's scene, its object list and its depth order, as the
  // level adds its objects.
  static void Adopt(TGameLevel& level, const std::shared_ptr<CV52::TSprite>& sprite) {
    level.mRootSprite->AddChild(sprite);
    level.mObjects.push_back(sprite);
    level.mDepthSprites.push_back(sprite.get());
  }

 private:
  CV52::TGlRecorder mRecorder{CV52::TGlRecorder::kNoContext, kWidth, kHeight};
  std::string mRoot;
  CV52::TAssetManager mAssets;
};

}  // namespace jxbench
