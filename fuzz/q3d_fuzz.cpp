// Reads bytes as a ".q3d" model file the way the engine loads one: an
// in-memory file of the file layer read by a model container. Then every
// skinned model is posed at three times with an instance of every animation
// of the file, every animation is sampled for every bone id of the file's
// skeletons, and every model is drawn, with its own parts, into the GL
// recorder (no context needed).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/anim/animation.h"
#include "core/asset.h"
#include "core/file/file.h"
#include "core/model/model.h"
#include "core/model/q3d_file.h"
#include "core/model/skeletal_animation.h"
#include "core/model/skeleton.h"
#include "core/render/recorder/glrecorder.h"
#include "core/render/renderer.h"
#include "core/task.h"

namespace {

using namespace CV52;

const char* const kQ3dFuzzName = "fuzz/model.q3d";

struct SQ3dFuzzWorld {
  SQ3dFuzzWorld() : recorder(TGlRecorder::kNoContext) {
    TAssetManager::SetInstance(&manager);
    TRenderer* r = TRenderer::GetInstance();
    r->SetOption(str("initcache"), str("1"));
    r->SetOption(str("width"), str("320"));
    r->SetOption(str("height"), str("480"));
  }
  TAssetManager manager;
  TGlRecorder recorder;
};

void Q3dFuzzModels(TQ3dFile& file) {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static SQ3dFuzzWorld* sWorld = new SQ3dFuzzWorld();
  TFile::AddMemoryFile(str(kQ3dFuzzName), data, static_cast<unsigned long>(size));
  {
    auto file = std::make_shared<TQ3dFile>(str(kQ3dFuzzName));
    file->InternalLoadNow();
    if (file->GetLoadState() == TAsset::kLoaded) Q3dFuzzModels(*file);
  }
  TFile::AddMemoryFile(str(kQ3dFuzzName), nullptr, 0);
  // The elements are gone with their container; their names go too.
  sWorld->manager.ReleaseAssets();
  return 0;
}
