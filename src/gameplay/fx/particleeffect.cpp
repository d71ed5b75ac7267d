/*
 * Ties a Lua particle system to the life of one special effect. Construction and destruction keep
 * the process-wide count, Initialize builds the system, and each update moves the point and steps
 * the system. Draw takes its alpha from the base class's fade.
 */
#include "gameplay/fx/particleeffect.h"

#include "compat/cv35/lua_particle_system.h"
#include "core/lua/script.h"
#include "gameplay/gameplaystate.h"
#include "shell/handheldplatform.h"

using namespace CV52;

TParticleSpecialEffect::TParticleSpecialEffect() { ++SGameplayProcessState::Get().mActiveParticleEffects; }

TParticleSpecialEffect::~TParticleSpecialEffect() {
  // An effect that outlived a reset of the process state leaves the new
  // count alone.
  if (SGameplayProcessState* state = SGameplayProcessState::Find())
    if (state->mActiveParticleEffects > 0) --state->mActiveParticleEffects;
}

int32_t TParticleSpecialEffect::GetNumActive() {
  const SGameplayProcessState* state = SGameplayProcessState::Find();
  return state ? state->mActiveParticleEffects : 0;
}

void TParticleSpecialEffect::Initialize(const str& script) {
  mParticles = std::make_unique<CV35::TLuaParticleSystem>();
  // Set before Init, so that the script finds the global when it first runs.
  if (TScript* lua = mParticles->GetScript())
    lua->SetGlobalNumber(str("kDeviceScale"), THandheldPlatform::GetDeviceScale());
  mParticles->Init(script);
}

bool TParticleSpecialEffect::Update(float dt) {
  if (!TSpecialEffect::Update(dt)) return false;
  mPos = TVec2(mPos.x + dt * mVelocity.x, mPos.y + dt * mVelocity.y);
  if (!mParticles) return true;
  // The system takes whole milliseconds: a dt of 0.0167 s becomes 16, the fraction being dropped.
  mParticles->Update(static_cast<int>(dt * 1000.0f));
  return !mParticles->IsDone();
}

void TParticleSpecialEffect::SetAlpha(float alpha) {
  if (mParticles) mParticles->SetAlpha(alpha);
}

void TParticleSpecialEffect::Draw(float, TVec2* at) {
  float alpha = 0.0f;
  float remaining = 0.0f;
  if (!DrawFactors(false, &alpha, &remaining)) return;
  if (!mParticles) return;
  SetAlpha(alpha);
  mParticles->Draw2d(DrawPoint(at));
}
