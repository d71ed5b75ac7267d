// An effect that shows a texture: centred on its point, turning, scaled
// from its start to its end scale over its duration (or pulsing between
// them), fading after its fade-out point.
//
// Main thread only. Configuration read: none.
#pragma once

#include <memory>

#include "gameplay/fx/effect.h"

namespace CV52 {
class TTexture;
}

class TSpriteSpecialEffect : public TSpecialEffect {
 public:
  TSpriteSpecialEffect();
  ~TSpriteSpecialEffect() override;

  // Turns and moves it while it lives.
  bool Update(float dt) override;
  void Draw(float scale, CV52::TVec2* at) override;

  std::shared_ptr<CV52::TTexture> mTexture;
};
