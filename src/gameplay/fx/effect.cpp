/*
 * Keeps the clocks of one effect and turns them into the alpha and time share its drawing uses.
 * Update runs the clocks down and answers false once the effect is over; DrawFactors only reads
 * them. SetVelocity derives the duration from mPos and mDest, so both must be set before it, and a
 * later SetDuration overrides its result.
 */
#include "gameplay/fx/effect.h"

#include <cmath>
#include <cstdlib>

#include "core/platform.h"
#include "gameplay/gameplaystate.h"
#include "gameplay/unit.h"
#include "shell/handheldplatform.h"

using namespace CV52;

TSpecialEffect::TSpecialEffect() {
  if (TPlatform* platform = TPlatform::GetInstance()) mStartTime = platform->GetTime();
}

TSpecialEffect::~TSpecialEffect() = default;

bool TSpecialEffect::Update(float dt) {
  // A negative kill delay means no kill was asked for. Kill(0) ends the effect on the next update
  // with a positive dt.
  if (mKillDelay >= 0.0f) {
    mKillTimeLeft -= dt;
    if (mKillTimeLeft < 0.0f) return false;
  }
  // The position is read through the pointer on each update, so its target must outlive the
  // following.
  if (mFollowPos) mPos = *mFollowPos;
  if (mPulseInterval > 0.0f) mPulseTime += dt;
  mTimeLeft -= dt;
  return mDuration <= 0.0f || mTimeLeft > 0.0f;
}

void TSpecialEffect::Draw(float, TVec2*) {}

void TSpecialEffect::SetAlpha(float) {}

void TSpecialEffect::SetRotationProperties(float speed, bool randomize) {
  const float magnitude = std::fabs(speed);
  const int32_t whole = static_cast<int32_t>(magnitude);
  // Under one degree a second the draw would take a modulo by zero: such a
  // speed stays as it is.
  if (!randomize || whole == 0) {
    mRotationSpeed = speed;
    return;
  }
  const uint32_t r = GameplayRand();
  // A speed of 90 draws 0 to 179 and gives -90 to 89.
  mRotationSpeed = static_cast<float>(r % static_cast<uint32_t>(2 * whole)) - magnitude;
}

void TSpecialEffect::SetVelocity(float velocity) {
  const float threshold = THandheldPlatform::GetDeviceScale() / TUnitGetLogicalUnitScale() * 0.0002f;
  if (std::fabs(velocity) <= threshold) return;
  const float dx = mDest.x - mPos.x;
  const float dy = mDest.y - mPos.y;
  const float distance = std::sqrt(dx * dx + dy * dy);
  // Already there: no direction to head in.
  mVelocity = distance > 0.0f ? TVec2(dx / distance * velocity, dy / distance * velocity) : TVec2();
  // A distance of 300 at velocity 150 gives 2 seconds.
  SetDuration(distance / velocity);
}

bool TSpecialEffect::DrawFactors(bool textProgress, float* alpha, float* remaining) const {
  const float d = mDuration;
  const float l = mTimeLeft;
  if (d > 0.0f && l <= 0.0f) return false;
  const float left = d == 0.0f ? 1.0f : l / d;
  const float progress = (d > 0.0f || textProgress) ? 1.0f - left : 1.0f;
  float a = mAlpha;
  const float span = d - d * mFadeoutPoint;
  // With duration 4 and fade-out point 0.75 the span is 1 second, so 0.5 seconds left gives half
  // of mAlpha.
  if (progress > mFadeoutPoint && span != 0.0f) a = mAlpha * l / span;
  // The kill fade multiplies the normal fade, so both can run at once.
  if (mKillDelay >= 0.0f) a *= mKillDelay > 0.0f ? mKillTimeLeft / mKillDelay : 0.0f;
  *alpha = a;
  *remaining = left;
  return true;
}

TVec2 TSpecialEffect::DrawPoint(const TVec2* at) const {
  TVec2 point = at ? *at : mPos;
  if (mUseOffset) point = TVec2(point.x + mOffset.x, point.y + mOffset.y);
  return point;
}
