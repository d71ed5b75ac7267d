// The particles of the bursts on one screen, updated and drawn in the order
// of their list. A particle that has died leaves the list on the update that
// finds it dead: the last particle takes its place, so the survivors' order
// changes but every particle is updated exactly once per pass.
//
// Main thread only. Configuration read: none.
#pragma once

#include <memory>
#include <vector>

#include "core/sprite/draw_state.h"

namespace KQParticle {

class TParticle;

class TParticleManager {
 public:
  TParticleManager();
  ~TParticleManager();

  // Appends; an empty handle is not kept.
  void AddParticle(std::shared_ptr<TParticle> particle);
  void Update(float dt);
  // Every particle in list order, each under `parent`.
  void Draw(const CV52::TDrawSpec& parent);

  std::vector<std::shared_ptr<TParticle>> mParticles;
};

}  // namespace KQParticle
