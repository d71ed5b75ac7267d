// Shared by the tests of models and containers: meshes that record every
// draw (the renderer's world matrix and current effect at that moment), a
// fixture with an asset manager and a renderer over the GL recorder (no
// context needed), and model records built in a few lines.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/math.h"
#include "core/asset.h"
#include "core/model/mesh.h"
#include "core/model/proto/model.pb.h"
#include "core/render/effect.h"
#include "core/render/gles/glstatecache.h"
#include "core/render/recorder/glrecorder.h"
#include "core/render/renderer.h"
#include "core/services.h"

namespace modeltest {

using namespace CV52;

// One draw as the renderer stood when the mesh drew.
struct SDrawRecord {
  std::string mMesh;
  TMat4 mWorld;
  std::shared_ptr<TEffect> mEffect;
};

// A mesh that draws nothing but appends a record of its draw to a table.
class TRecordingMesh : public TMesh {
 public:
  TRecordingMesh(const char* name, std::vector<SDrawRecord>* table) : TMesh(str(name)), mTable(table) {}
  void Draw() override {
    TRenderer* r = TRenderer::GetInstance();
    mTable->push_back(SDrawRecord{GetName().get_utf8(), r->GetWorldMatrix(), r->GetData()->mCurrentEffect});
  }
  const uint16_t* GetIndices() override { return nullptr; }
  uint32_t GetNumIndices() override { return 0; }
  TVert* GetVerts() override { return nullptr; }
  TLitVert* GetLitVerts() override { return nullptr; }
  uint32_t GetNumVerts() override { return 0; }

 private:
  std::vector<SDrawRecord>* mTable;
};

// An asset manager and a renderer over a GL recorder without a context.
class ModelRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TEngineServices::Reset();
    TGlStateCache::DestroyCurrent();
    mRecorder = std::make_unique<TGlRecorder>(TGlRecorder::kNoContext);
    TAssetManager::SetInstance(&mManager);
  }
  void TearDown() override {
    TAssetManager::SetInstance(nullptr);
    TRenderer::ShutDown();
    TGlStateCache::DestroyCurrent();
    mRecorder.reset();
    TEngineServices::Reset();
  }

  // A recording mesh registered as "<base><<name>>"; the test keeps it.
  std::shared_ptr<TRecordingMesh> Recording(const char* base, const char* name) {
    auto mesh = std::make_shared<TRecordingMesh>(name, &mDraws);
    mManager.AddAsset(str(base) + "<" + name + ">", mesh, false);
    mKept.push_back(mesh);
    return mesh;
  }

  TAssetManager mManager;
  std::unique_ptr<TGlRecorder> mRecorder;
  std::vector<SDrawRecord> mDraws;
  std::vector<std::shared_ptr<TAsset>> mKept;
};

// A part of a model record: its mesh name, bone id and, when `effect3d`,
// a 3D effect whose emissive colour is `tag` (so two parts' effects differ).
inline CvProtoBuf::Model_MeshData& AddPart(CvProtoBuf::Model& model, const char* mesh, const char* boneId = "",
                                           bool effect3d = false, uint32_t tag = 0) {
  CvProtoBuf::Model_MeshData& part = *model.add_meshes();
  part.set_meshname(mesh);
  if (*boneId) part.set_bonenodeid(boneId);
  if (effect3d) part.mutable_effect()->mutable_effect3d()->mutable_material()->mutable_emissive()->set_argb(tag);
  return part;
}

inline TMat4 ZeroMatrix() {
  const TVec4 zero(0, 0, 0, 0);
  return TMat4(zero, zero, zero, zero);
}

// A row-vector world matrix that moves by (x, y, z).
inline TMat4 WorldMove(float x, float y, float z) {
  return TMat4(TVec4(1, 0, 0, 0), TVec4(0, 1, 0, 0), TVec4(0, 0, 1, 0), TVec4(x, y, z, 1));
}

}  // namespace modeltest
