// A headless GL context, a fresh working directory whose "assets" folder the
// file system scans, and an asset manager of its own, for tests that load
// textures from files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "core/asset.h"
#include "core/file/file.h"
#include "core/texture/texture.h"
#include "support/scratch.h"
#include "support/gl_test_support.h"

class TextureFilesTest : public jxtest::GlTest {
 protected:
  void SetUp() override {
    jxtest::GlTest::SetUp();
    mRoot = jxTestMakeTempDir("jxtex");
    ASSERT_FALSE(mRoot.empty());
    mOldCwd = jxTestCurrentDir();
    ASSERT_EQ(chdir(mRoot.c_str()), 0);
    CV52::TAssetManager::SetInstance(&mManager);
  }
  void TearDown() override {
    CV52::TTexture::mMaxTextureSize = -1;
    jxtest::GlTest::TearDown();
    CV52::TAssetManager::SetInstance(nullptr);
    CV52::TFile::ShutDownFileSystem();
    (void)chdir(mOldCwd.c_str());
    jxTestRemoveTree(mRoot);
  }
  // Writes a file under "assets" and rescans.
  void Add(const std::string& name, const std::string& bytes) {
    jxTestWriteFile("assets/" + name, bytes);
    CV52::TFile::ScanForResources();
  }

  std::string mRoot, mOldCwd;
  CV52::TAssetManager mManager;
};
