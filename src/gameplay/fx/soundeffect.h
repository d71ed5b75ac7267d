// An effect that plays a sound once (looping when asked) on its first
// update; without a sound it ends there. It draws nothing. Its duration
// starts at 5 s.
//
// Main thread only. Configuration read: none.
#pragma once

#include <memory>

#include "gameplay/fx/effect.h"

namespace CV52 {
class TSound;
class TSoundInstance;
}  // namespace CV52

class TSoundSpecialEffect : public TSpecialEffect {
 public:
  TSoundSpecialEffect();
  ~TSoundSpecialEffect() override;

  bool Update(float dt) override;

  std::shared_ptr<CV52::TSound> mSound;
  std::shared_ptr<CV52::TSoundInstance> mInstance;
  bool mStarted = false;
  bool mLooping = false;
};
