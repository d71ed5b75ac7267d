// The animation asset every kind of animation shares: the 2D keyframed
// timelines (core/anim/keyframed_animation.h) and the model layer's
// skeletal animations. It knows its name and duration only; nothing here is
// 2D or Lua, so the model layer builds on it alone.
//
// Configuration read: none.
#pragma once

#include <memory>

#include "core/asset.h"
#include "core/classidentity.h"
#include "base/str.h"

// The model format's animation record, which only the model layer knows.
namespace CvProtoBuf {
class SkeletalAnimation;
}

namespace CV52 {

class TAnimation : public TAsset {
 public:
  explicit TAnimation(const str& name) : mName(name) { SetLoadState(kLoaded); }

  // An animation that stands for another is also of the other's kinds.
  JX_CLASS_ID_AND_NAME(TAnimation, TAsset, false)
  bool IsKindOf(int id) const override {
    if (id == ClassId() || TAsset::_IsKindOf(id)) return true;
    const std::shared_ptr<TAnimation> proxy = GetProxy();
    return proxy && proxy->IsKindOf(id);
  }

  // The animation this one stands for, if any.
  virtual std::shared_ptr<TAnimation> GetProxy() const { return nullptr; }
  // Seconds.
  virtual float GetDuration() const = 0;
  // Writes the animation into a model file's animation record; only the
  // model layer's animations have one to write.
  virtual void CopyToQ3dAnimation(CvProtoBuf::SkeletalAnimation& record) const { (void)record; }

  const str& GetName() const { return mName; }

 private:
  str mName;
};

}  // namespace CV52
