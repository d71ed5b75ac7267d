/*
 * Plays its sound once, on the first update the base class lets live, and keeps the instance it
 * gets back.
 */
#include "gameplay/fx/soundeffect.h"

#include "core/sound/sound.h"

TSoundSpecialEffect::TSoundSpecialEffect() { SetDuration(5.0f); }

TSoundSpecialEffect::~TSoundSpecialEffect() = default;

bool TSoundSpecialEffect::Update(float dt) {
  if (!TSpecialEffect::Update(dt)) return false;
  if (mStarted) return true;
  if (!mSound) return false;
  mInstance = mSound->Play(mLooping, 0.0f);
  mStarted = true;
  return true;
}
