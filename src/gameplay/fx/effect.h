// One effect of an effect script (see TSpecialEffectsManager): the state
// every kind shares (duration, time left, fade-out, position and the
// position it follows, offset, destination, alpha, rotation, scales,
// velocity, pulse, kill delay) with its update and the factors its drawing
// reads. Times are seconds; a duration of 0 or less is endless.
//
// Main thread only. Configuration read: none.
#pragma once

#include <cstdint>

#include "base/math.h"

class TSpecialEffect {
 public:
  TSpecialEffect();
  virtual ~TSpecialEffect();
  TSpecialEffect(const TSpecialEffect&) = delete;
  TSpecialEffect& operator=(const TSpecialEffect&) = delete;

  // Counts the kill delay, the pulse and the time left down by `dt`;
  // answers whether the effect lives on.
  virtual bool Update(float dt);
  // Nothing here; the kinds draw at `at` when given, else at their position.
  virtual void Draw(float scale, CV52::TVec2* at);
  virtual void SetAlpha(float alpha);

  // Without `randomize` the speed is used as it is; randomized, a speed
  // under one degree a second too, and any other becomes a whole number of
  // degrees per second drawn in [-|speed|, |speed|).
  void SetRotationProperties(float speed, bool randomize);
  // Above a tiny speed, the effect heads from its position to its
  // destination at `velocity` pixels per second and lives until it arrives.
  void SetVelocity(float velocity);
  void SetDuration(float seconds) { mDuration = mTimeLeft = seconds; }
  // The effect fades out over `delay` seconds, then ends.
  void Kill(float delay) { mKillDelay = mKillTimeLeft = delay; }

  float mDuration = -1.0f;
  float mTimeLeft = -1.0f;
  float mFadeoutPoint = 0.0f;
  CV52::TVec2 mPos;
  CV52::TVec2 mDest;
  CV52::TVec2 mOffset;
  bool mUseOffset = false;
  const CV52::TVec2* mFollowPos = nullptr;
  float mAlpha = 1.0f;
  float mRotation = 0.0f;
  float mRotationSpeed = 0.0f;
  float mStartScale = 1.0f;
  float mEndScale = 1.0f;
  CV52::TVec2 mVelocity;
  float mPulseInterval = -1.0f;
  float mPulseTime = 0.0f;
  float mKillDelay = -1.0f;
  float mKillTimeLeft = -1.0f;
  uint32_t mStartTime = 0;

 protected:
  // What a draw reads: false when the effect shows nothing now; else the
  // alpha and the share of the duration left (time left / duration). Text
  // measures its progress on an endless duration too. A duration of exactly
  // 0 draws as an endless effect at its start, without dividing by it.
  bool DrawFactors(bool textProgress, float* alpha, float* remaining) const;
  // The point drawn at: `at` or the position, plus the offset when it is on.
  CV52::TVec2 DrawPoint(const CV52::TVec2* at) const;
};
