/*
 * Queues particles, lets each into the parent sprite once there is room, and drops it when it has
 * finished. Update drives it all: it first admits waiting particles, then moves the active ones,
 * then removes those that are done. A particle is thus held by the pending list or the active
 * list, and a newly admitted one already moves in the same update.
 */
#include "gameplay/particlemanager.h"

#include <cmath>
#include <vector>

#include "base/math.h"
#include "core/sprite/sprite.h"
#include "gameplay/movingparticle.h"

using namespace CV52;

namespace {
TPoint ParticleCentre(TMovingParticle& particle) {
  TRect r;
  particle.GetSpriteRect(&r, -1);
  return TPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

void TakeOutOfTree(const std::shared_ptr<TMovingParticle>& particle) {
  if (particle->mParent) particle->mParent->RemoveChild(particle);
}
}  // namespace

TParticleManager::TParticleManager() = default;

TParticleManager::~TParticleManager() = default;

void TParticleManager::AddParticle(std::shared_ptr<TMovingParticle> particle) {
  if (particle) mPending.push_back(std::move(particle));
}

bool TParticleManager::IsAnyParticleInRange(TMovingParticle& particle) {
  const TPoint centre = ParticleCentre(particle);
  const double height = particle.GetSpriteHeight();
  for (const auto& active : mActive) {
    const TPoint other = ParticleCentre(*active);
    const double dx = other.x - centre.x;
    const double dy = other.y - centre.y;
    // With a height of 40, centres 30 and 20 apart on the two axes are about 36 away, so the
    // particle waits. At exactly 40 it may fly, and a height of 0 never waits.
    if (std::sqrt(dx * dx + dy * dy) < height) return true;
  }
  return false;
}

void TParticleManager::ProcessNewParticles() {
  for (auto it = mPending.begin(); it != mPending.end();) {
    // Particles admitted earlier in this pass count as well, so of two queued at one spot the
    // second waits. A waiting one does not hold back those behind it.
    if (IsAnyParticleInRange(**it)) {
      ++it;
      continue;
    }
    if (mParent) mParent->AddChild(*it);
    mActive.push_back(*it);
    it = mPending.erase(it);
  }
}

void TParticleManager::Update(int ms) {
  ProcessNewParticles();
  // Finished particles are gathered first, because removing one from mActive inside the loop over
  // it would invalidate the iterator in use.
  std::vector<std::shared_ptr<TMovingParticle>> done;
  for (const auto& particle : mActive) {
    particle->Update(ms);
    if (particle->IsDone()) done.push_back(particle);
  }
  for (const auto& particle : done) {
    mActive.remove(particle);
    TakeOutOfTree(particle);
  }
}

void TParticleManager::Shutdown() {
  for (const auto& particle : mActive) TakeOutOfTree(particle);
  mActive.clear();
}
