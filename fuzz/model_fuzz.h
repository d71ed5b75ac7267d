// Shared by the model containers' fuzz targets: a world with an asset
// manager and a GL recorder (no context needed), and the walk every target
// makes over what a container built: every skinned model posed at three
// times with an instance of every animation, every animation sampled for
// every bone id of the skeletons, and every model drawn with its own parts.
#pragma once

#include <memory>
#include <vector>

#include "core/anim/animation.h"
#include "core/asset.h"
#include "core/model/container_file.h"
#include "core/model/model.h"
#include "core/model/skeletal_animation.h"
#include "core/model/skeleton.h"
#include "core/render/recorder/glrecorder.h"
#include "core/render/renderer.h"
#include "core/task.h"

namespace jxfuzz {

using namespace CV52;

struct SModelFuzzWorld {
  SModelFuzzWorld() : recorder(TGlRecorder::kNoContext) {
    TAssetManager::SetInstance(&manager);
    TRenderer* r = TRenderer::GetInstance();
    r->SetOption(str("initcache"), str("1"));
    r->SetOption(str("width"), str("320"));
    r->SetOption(str("height"), str("480"));
  }
  TAssetManager manager;
  TGlRecorder recorder;
};

inline void jxFuzzModels(TContainerFile& file) {
  std::vector<std::shared_ptr<T3dAnimation>> animations;
  for (auto it = file.GetAnimations().GetIter(); it.HasNext();)
    if (auto a = std::dynamic_pointer_cast<T3dAnimation>(it.GetNext())) animations.push_back(a);
  std::vector<str> boneIds;
  for (auto it = file.GetModels().GetIter(); it.HasNext();)
    if (auto* skinned = dynamic_cast<TSkinnedModel*>(it.GetNext().get()))
      if (skinned->GetSkeleton())
        for (const TBone& bone : skinned->GetSkeleton()->GetBones()) boneIds.push_back(bone.GetId());
  for (const auto& animation : animations)
    for (const str& id : boneIds)
      for (float t : {-1.0f, 0.0f, 0.5f * animation->GetDuration(), animation->GetDuration(), 1e30f}) {
        TQuat q;
        TVec3 translation, scale;
        animation->GetBoneAtTime(id, t, q, translation, scale);
      }

  std::shared_ptr<TClock> clock = TClock::Create();  // paused: it reads what it is set to
  T3dAnimationInstances instances;
  for (const auto& animation : animations) instances.push_back(T3dAnimationInstance::Create(animation, clock, 1.0f));
  TRenderer* r = TRenderer::GetInstance();
  if (!r->BeginDraw()) return;
  if (r->Begin2d()) {
    for (unsigned ms : {0u, 250u, 100000u}) {
      clock->SetTime(ms);
      for (auto it = file.GetModels().GetIter(); it.HasNext();) {
        TModel& model = *it.GetNext();
        model.Draw(model.GetMeshDataList(), instances, TMat4());
      }
    }
    r->End2d();
  }
  r->EndDraw(false);
}

}  // namespace jxfuzz
