// The level's moving particles: new ones wait in a queue until they would
// not sit on top of one already flying (text particles never wait), then
// join the parent sprite and fly, and leave the sprite tree on the update
// that finds them done.
//
// Main thread only. Configuration read: none.
#pragma once

#include <list>
#include <memory>

namespace CV52 {
class TSprite;
}
class TMovingParticle;

class TParticleManager {
 public:
  TParticleManager();
  ~TParticleManager();
  TParticleManager(const TParticleManager&) = delete;
  TParticleManager& operator=(const TParticleManager&) = delete;

  // Not owned: the sprite admitted particles are added to.
  void SetParentRef(CV52::TSprite* parent) { mParent = parent; }
  void AddParticle(std::shared_ptr<TMovingParticle> particle);
  void Update(int ms);
  // Takes every flying particle out of the tree; the waiting ones stay.
  void Shutdown();

  // True when the centre of a flying particle lies nearer to p's centre
  // than p's own height.
  bool IsAnyParticleInRange(TMovingParticle& particle);

  const std::list<std::shared_ptr<TMovingParticle>>& GetPending() const { return mPending; }
  const std::list<std::shared_ptr<TMovingParticle>>& GetActive() const { return mActive; }

 private:
  void ProcessNewParticles();

  CV52::TSprite* mParent = nullptr;
  std::list<std::shared_ptr<TMovingParticle>> mPending;
  std::list<std::shared_ptr<TMovingParticle>> mActive;
};
