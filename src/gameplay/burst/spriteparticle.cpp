/*
 * Turns a record of ranges into independent particles and plays each one as a small timed state
 * machine. CreateBurst draws all random values up front, so from then on a particle depends only
 * on the time steps given to Update. Update advances the phase and the motion, GetCurrentTint
 * derives the alpha from the phase time, and Draw combines both with the parent state. The
 * particles of a burst share one sprite, which Draw alters briefly and must put back.
 */
#include "gameplay/burst/spriteparticle.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/random.h"
#include "core/sprite/sprite.h"
#include "gameplay/burst/particlemanager.h"

using namespace CV52;

namespace KQParticle {

namespace {

constexpr float kTurn = 6.28318530717958647692f;

float Lerp(float a, float b, float u) { return a + (b - a) * u; }

// How far through a fade of `length` seconds the phase time is, 0 to 1. A
// fade of no length is over at once.
float FadeDone(float phaseTime, float length) {
  // The negated test also catches a NaN length, and it keeps the division below from meeting zero.
  if (!(length > 0.0f)) return 1.0f;
  return std::clamp(phaseTime / length, 0.0f, 1.0f);
}

}  // namespace

// Left as they are, these ranges give one motionless particle at scale 1 that lives three seconds:
// one each to fade in, hold and fade out.
TSpriteParticle::BurstSettings::BurstSettings()
    : mMinCount(1),
      mMaxCount(1),
      mMinTint(0, 0, 0, 0),
      mMaxTint(0, 0, 0, 0),
      mMinPos(0, 0),
      mMaxPos(0, 0),
      mMinScale(1),
      mMaxScale(1),
      mMinSpeed(0),
      mMaxSpeed(0),
      mAccel(0, 0),
      mMinAngle(0),
      mMaxAngle(0),
      mMinSpin(0),
      mMaxSpin(0),
      mMinDelay(0),
      mMaxDelay(0),
      mMinFadeIn(1),
      mMaxFadeIn(1),
      mMinHold(1),
      mMaxHold(1),
      mMinFadeOut(1),
      mMaxFadeOut(1),
      mMinScaleSpeed(0),
      mMaxScaleSpeed(0) {}

TSpriteParticle::TSpriteParticle(std::shared_ptr<TSprite> sprite, const TColor& tint, const TVec2& position,
                                 float scale, const TVec2& velocity, const TVec2& acceleration, float angle,
                                 float angularVelocity, float delay, float fadeIn, float hold, float fadeOut,
                                 float scaleVelocity)
    : mSprite(std::move(sprite)),
      mTint(tint),
      mPosition(position),
      mScale(scale),
      mVelocity(velocity),
      mAcceleration(acceleration),
      mAngle(angle),
      mAngularVelocity(angularVelocity),
      mDelay(delay),
      mFadeIn(fadeIn),
      mHold(hold),
      mFadeOut(fadeOut),
      mScaleVelocity(scaleVelocity) {}

TSpriteParticle::~TSpriteParticle() = default;

void TSpriteParticle::CreateBurst(TParticleManager& manager, TRandom& random, std::shared_ptr<TSprite> sprite,
                                  const BurstSettings& s) {
  if (!sprite) return;
  const int count = random.RandRange(s.mMinCount, s.mMaxCount);
  for (int i = 0; i < count; ++i) {
    // One statement per draw: the order of the draws is what a seed replays.
    const float x = Lerp(s.mMinPos.x, s.mMaxPos.x, random.RandFloat());
    const float y = Lerp(s.mMinPos.y, s.mMaxPos.y, random.RandFloat());
    // One draw serves all four channels, so a tint lies on the straight line between the two ends:
    // black to white at 0.5 gives mid-grey, where separate draws would give stray hues.
    const float t = random.RandFloat();
    const TColor tint(Lerp(s.mMinTint.red, s.mMaxTint.red, t), Lerp(s.mMinTint.green, s.mMaxTint.green, t),
                      Lerp(s.mMinTint.blue, s.mMaxTint.blue, t), Lerp(s.mMinTint.alpha, s.mMaxTint.alpha, t));
    const float scale = Lerp(s.mMinScale, s.mMaxScale, random.RandFloat());
    // Direction and speed are drawn apart and joined into a velocity below; a quarter turn at
    // speed 100 gives about (0, 100).
    const float direction = random.RandFloat() * kTurn;
    const float speed = Lerp(s.mMinSpeed, s.mMaxSpeed, random.RandFloat());
    const float angle = Lerp(s.mMinAngle, s.mMaxAngle, random.RandFloat());
    const float spin = Lerp(s.mMinSpin, s.mMaxSpin, random.RandFloat());
    const float delay = Lerp(s.mMinDelay, s.mMaxDelay, random.RandFloat());
    const float fadeIn = Lerp(s.mMinFadeIn, s.mMaxFadeIn, random.RandFloat());
    const float hold = Lerp(s.mMinHold, s.mMaxHold, random.RandFloat());
    const float fadeOut = Lerp(s.mMinFadeOut, s.mMaxFadeOut, random.RandFloat());
    const float scaleSpeed = Lerp(s.mMinScaleSpeed, s.mMaxScaleSpeed, random.RandFloat());
    const TVec2 velocity(std::cos(direction) * speed, std::sin(direction) * speed);
    manager.AddParticle(std::make_shared<TSpriteParticle>(sprite, tint, TVec2(x, y), scale, velocity, s.mAccel,
                                                          angle, spin, delay, fadeIn, hold, fadeOut, scaleSpeed));
  }
}

// Position advances with the old velocity before acceleration changes it: with a step of 0.5,
// velocity 10 and acceleration 4, the particle moves 5 and leaves with velocity 12. The path
// therefore depends slightly on the step size.
void TSpriteParticle::Move(float dt) {
  mPosition.x += dt * mVelocity.x;
  mPosition.y += dt * mVelocity.y;
  mVelocity.x += dt * mAcceleration.x;
  mVelocity.y += dt * mAcceleration.y;
  // fmod keeps the sign, so a negative spin leaves the angle between minus one turn and zero.
  mAngle = std::fmod(mAngle + dt * mAngularVelocity, kTurn);
  mScale += dt * mScaleVelocity;
}

// One call crosses at most one phase boundary. With a delay of 0.2, a first step of 0.5 ends in
// the fade-in at 0.3, and even if that exceeds mFadeIn the next change waits for another call.
void TSpriteParticle::Update(float dt) {
  mPhaseTime += dt;
  switch (mPhase) {
    case kWaiting:
      if (mPhaseTime >= mDelay) {
        mPhase = kFadingIn;
        mPhaseTime -= mDelay;
      }
      break;
    case kFadingIn:
      Move(dt);
      if (mPhaseTime >= mFadeIn) {
        mPhase = kHolding;
        mPhaseTime -= mFadeIn;
      }
      break;
    case kHolding:
      Move(dt);
      if (mPhaseTime >= mHold) {
        mPhase = kFadingOut;
        mPhaseTime -= mHold;
      }
      break;
    case kFadingOut:
      Move(dt);
      if (mPhaseTime >= mFadeOut) {
        // IsAlive is false from here, so the manager drops the particle in this same pass.
        mPhase = kDead;
        mPhaseTime = 0.0f;
      }
      break;
    default:
      break;
  }
}

TColor TSpriteParticle::GetCurrentTint() const {
  switch (mPhase) {
    case kFadingIn:
      return TColor(mTint.red, mTint.green, mTint.blue, mTint.alpha * FadeDone(mPhaseTime, mFadeIn));
    case kHolding:
      return mTint;
    case kFadingOut:
      return TColor(mTint.red, mTint.green, mTint.blue, mTint.alpha * (1.0f - FadeDone(mPhaseTime, mFadeOut)));
    default:
      return TColor();
  }
}

void TSpriteParticle::Draw(const TDrawSpec& parent) {
  if (mPhase == kWaiting || mPhase == kDead || !mSprite) return;
  TDrawSpec own;
  own.mMatrix = TMat3::GetRotation(mAngle);
  own.mMatrix.Scale(mScale);
  // The position is written straight into the translation row after turning and scaling, so
  // neither of them affects where the particle stands.
  own.mMatrix.m[2][0] = mPosition.x;
  own.mMatrix.m[2][1] = mPosition.y;
  TDrawSpec spec = own.GetRelative(parent);
  // Set after GetRelative, so these values replace whatever tint and alpha it produced.
  spec.mTint = mTint;
  spec.mAlpha = GetCurrentTint().alpha;
  // A draw state's tint colours only its own picture and never passes to a
  // child, so the sprite would show in its own colour under `spec`. The
  // particle lends its tint to the shared sprite for this one draw.
  const TColor ownTint = mSprite->mDrawSpec.mTint;
  mSprite->mDrawSpec.mTint = mTint;
  mSprite->DrawDevice(spec, -1);
  // Without this the tint would leak into whatever draws the shared sprite next.
  mSprite->mDrawSpec.mTint = ownTint;
}

}  // namespace KQParticle
