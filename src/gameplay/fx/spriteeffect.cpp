/*
 * Moves and turns a texture on each update and draws it at a scale worked out from the remaining
 * share of its life.
 */
#include "gameplay/fx/spriteeffect.h"

#include <cmath>

#include "compat/cv40/shims.h"
#include "core/texture/texture.h"
#include "shell/handheldplatform.h"

using namespace CV52;

TSpriteSpecialEffect::TSpriteSpecialEffect() = default;

TSpriteSpecialEffect::~TSpriteSpecialEffect() = default;

bool TSpriteSpecialEffect::Update(float dt) {
  if (!TSpecialEffect::Update(dt)) return false;
  mRotation += dt * mRotationSpeed;
  mPos = TVec2(mPos.x + dt * mVelocity.x, mPos.y + dt * mVelocity.y);
  return true;
}

void TSpriteSpecialEffect::Draw(float scale, TVec2* at) {
  float alpha = 0.0f;
  float remaining = 0.0f;
  if (!DrawFactors(false, &alpha, &remaining)) return;
  float s;
  // Without a pulse, a remaining share of 1 gives the start scale and 0 the end scale: from 1 to
  // 3, a share of 0.25 gives 3 - 2 * 0.25 = 2.5.
  if (mPulseInterval > 0.0f)
    s = scale * (mStartScale + (mEndScale - mStartScale) * 0.5f * std::sin(mPulseTime / mPulseInterval));
  else
    s = scale * (mEndScale - (mEndScale - mStartScale) * remaining);
  if (!mTexture) return;
  const float drawScale = THandheldPlatform::GetDrawScale();
  CV40::TTexture_DrawSprite(mTexture.get(), DrawPoint(at), alpha, s * drawScale, s * drawScale,
                            mRotation * 0.0174533f, nullptr, nullptr, 0, nullptr);
}
