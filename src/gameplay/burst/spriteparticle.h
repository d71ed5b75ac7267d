// A burst particle that draws one sprite: it waits for its delay, fades in,
// holds, fades out and dies, never going back. While it shows it flies
// with its velocity (which its acceleration changes), spins and grows or
// shrinks. The sprite is shared by every particle of a burst and lives as
// long as any of them.
//
// CreateBurst makes a burst from a record of ranges: every value of every
// particle is drawn from the caller's generator, thirteen draws a particle
// in a fixed order, so a seed replays a burst exactly.
//
// Main thread only. Configuration read: none.
#pragma once

#include <cstdint>
#include <memory>

#include "base/color.h"
#include "base/math.h"
#include "core/sprite/draw_state.h"
#include "gameplay/burst/particle.h"

namespace CV52 {
class TRandom;
class TSprite;
}  // namespace CV52

namespace KQParticle {

class TParticleManager;

class TSpriteParticle : public TParticle {
 public:
  enum EPhase : int32_t { kWaiting = 0, kFadingIn = 1, kHolding = 2, kFadingOut = 3, kDead = 4 };

  // The range each value of a burst's particles is drawn from, minimum to
  // maximum. The tints default to fully transparent: a caller sets them.
  struct BurstSettings {
    BurstSettings();

    int32_t mMinCount, mMaxCount;  // both included
    CV52::TColor mMinTint, mMaxTint;
    CV52::TVec2 mMinPos, mMaxPos;
    float mMinScale, mMaxScale;
    float mMinSpeed, mMaxSpeed;  // pixels per second, in a random direction
    CV52::TVec2 mAccel;          // the same for every particle
    float mMinAngle, mMaxAngle;  // radians
    float mMinSpin, mMaxSpin;    // radians per second
    float mMinDelay, mMaxDelay;
    float mMinFadeIn, mMaxFadeIn;
    float mMinHold, mMaxHold;
    float mMinFadeOut, mMaxFadeOut;
    float mMinScaleSpeed, mMaxScaleSpeed;  // per second
  };

  TSpriteParticle(std::shared_ptr<CV52::TSprite> sprite, const CV52::TColor& tint, const CV52::TVec2& position,
                  float scale, const CV52::TVec2& velocity, const CV52::TVec2& acceleration, float angle,
                  float angularVelocity, float delay, float fadeIn, float hold, float fadeOut, float scaleVelocity);
  ~TSpriteParticle() override;

  // Adds RandRange(mMinCount, mMaxCount) particles of `sprite` to `manager`;
  // without a sprite, nothing, not even a draw from the generator.
  static void CreateBurst(TParticleManager& manager, CV52::TRandom& random, std::shared_ptr<CV52::TSprite> sprite,
                          const BurstSettings& settings);

  bool IsAlive() const override { return mPhase != kDead; }
  // Nothing while waiting or dead; otherwise the sprite turned, scaled and
  // placed by the particle under `parent`, in the particle's tint at the
  // current tint's alpha.
  void Draw(const CV52::TDrawSpec& parent) override;
  // Advances the phase time and, once it reaches the phase's length, moves
  // to the next phase with the rest carried over. The particle moves only
  // from fading in on.
  void Update(float dt) override;

  // The tint with its alpha faded by the phase: rising through the fade-in,
  // full while holding, falling through the fade-out; all zero while
  // waiting or dead. A fade of no length counts as already done.
  CV52::TColor GetCurrentTint() const;

  std::shared_ptr<CV52::TSprite> mSprite;
  CV52::TColor mTint;
  int32_t mPhase = kWaiting;
  float mPhaseTime = 0.0f;
  CV52::TVec2 mPosition;
  float mScale;
  CV52::TVec2 mVelocity;
  CV52::TVec2 mAcceleration;
  float mAngle;            // radians, kept within one turn
  float mAngularVelocity;  // radians per second
  float mDelay;
  float mFadeIn;
  float mHold;
  float mFadeOut;
  float mScaleVelocity;  // per second

 private:
  void Move(float dt);
};

}  // namespace KQParticle
