/*
 * Looks the shared gameplay values up in the engine's process state on each call, so no reference
 * is cached here across a reset.
 */
#include "gameplay/gameplaystate.h"

#include "core/services.h"

SGameplayProcessState& SGameplayProcessState::Get() {
  return CV52::TEngineServices::Get().mProcessState.Get<SGameplayProcessState>();
}

SGameplayProcessState* SGameplayProcessState::Find() {
  return CV52::TEngineServices::Get().mProcessState.Find<SGameplayProcessState>();
}

uint32_t GameplayRand() {
  if (CV52::TRandom* shared = CV52::TEngineServices::Get().GetSharedRandom()) return shared->Rand32();
  return SGameplayProcessState::Get().mRandomWithoutPlatform.Rand32();
}
