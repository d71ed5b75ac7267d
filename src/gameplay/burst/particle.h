// One particle of a one-shot burst (a star of the level-end medals, say):
// it lives through its own phases under the particle manager, which updates
// it, draws it under a parent draw state and drops it once it has died.
// Times are seconds; positions are pixels in the frame of the draw state
// given to Draw.
//
// Main thread only. Configuration read: none.
#pragma once

#include "core/sprite/draw_state.h"

namespace KQParticle {

class TParticle {
 public:
  TParticle() = default;
  TParticle(const TParticle&) = delete;
  TParticle& operator=(const TParticle&) = delete;
  virtual ~TParticle() = default;

  virtual bool IsAlive() const = 0;
  virtual void Draw(const CV52::TDrawSpec& parent) = 0;
  virtual void Update(float dt) = 0;
};

}  // namespace KQParticle
