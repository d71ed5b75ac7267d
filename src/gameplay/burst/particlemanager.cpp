/*
 * Steps and draws a plain vector of particles; filling a dead one's slot from the end spares
 * shifting the rest.
 */
#include "gameplay/burst/particlemanager.h"

#include <utility>

#include "gameplay/burst/particle.h"

namespace KQParticle {

TParticleManager::TParticleManager() = default;

TParticleManager::~TParticleManager() = default;

// Refusing null here lets Update and Draw dereference without a check.
void TParticleManager::AddParticle(std::shared_ptr<TParticle> particle) {
  if (particle) mParticles.push_back(std::move(particle));
}

void TParticleManager::Update(float dt) {
  size_t i = 0;
  while (i < mParticles.size()) {
    mParticles[i]->Update(dt);
    if (mParticles[i]->IsAlive()) {
      ++i;
      continue;
    }
    // The last one fills the hole and is visited next, at this same index.
    if (i + 1 < mParticles.size()) mParticles[i] = std::move(mParticles.back());
    // With A, B, C and A dead, C has moved to slot 0 and the emptied tail goes.
    mParticles.pop_back();
  }
}

void TParticleManager::Draw(const CV52::TDrawSpec& parent) {
  for (size_t i = 0; i < mParticles.size(); ++i) mParticles[i]->Draw(parent);
}

}  // namespace KQParticle
