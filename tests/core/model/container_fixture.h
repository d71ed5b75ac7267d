// Shared by the tests of model containers: a scratch bundle with an asset
// manager whose "q3d" and "dae" extensions go to the model containers, and
// model files put into the bundle from messages or from bytes.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/asset.h"
#include "core/file/file.h"
#include "core/model/container_file.h"
#include "core/model/proto/q3dfile.pb.h"
#include "core/render/gles/glstatecache.h"
#include "core/render/recorder/glrecorder.h"
#include "core/render/renderer.h"
#include "core/services.h"
#include "support/fs_fixture.h"

namespace modeltest {

using namespace CV52;

class ContainerTest : public TFsFixture {
 protected:
  void SetUp() override {
    TFsFixture::SetUp();
    TEngineServices::Reset();
    TAssetManager::SetInstance(&mManager);
    TContainerFile::RegisterLoaders();
  }
  void TearDown() override {
    TAssetManager::UnregisterLoader(str("q3d"));
    TAssetManager::UnregisterLoader(str("dae"));
    TAssetManager::SetInstance(nullptr);
    TEngineServices::Reset();
    TFsFixture::TearDown();
  }

  // Puts the bytes into the bundle as `name` and rescans it.
  void PutModel(const std::string& name, const std::string& bytes) {
    Put("assets/" + name, bytes);
    TFile::ScanForResources();
  }
  void PutModel(const std::string& name, const CvProtoBuf::Q3dFile& file) { PutModel(name, file.SerializeAsString()); }

  TAssetManager mManager;
};

}  // namespace modeltest
