// The process-wide values of the game's sprite classes and effect scripts,
// kept in the services context's process state (made on first use, cleared
// by TEngineServices::Reset, so a test run starts where a new process does):
// the animation fudge shared by every state animation, the effect id counter
// shared by every effect manager, the number of living particle effects and
// the head table's wait between couple requests.
// Also the game's random draws: every one goes through the engine's seeded
// generators, never the C library's.
//
// Main thread only. Configuration read: none.
#pragma once

#include <cstdint>

#include "base/random.h"

struct SGameplayProcessState {
  // The next fudge a state animation's generated script uses: -10, -5, 0,
  // 5, 10, then -10 again.
  int32_t mAnimFudge = -10;
  // TSpecialEffectsManager's id counter (sID).
  int32_t mEffectId = 0;
  // TParticleSpecialEffect's count of living particle effects (mNumActive).
  int32_t mActiveParticleEffects = 0;
  // TScoreTable::TIME_TO_NEXT_REQUEST: a level file's "timeToNextRequest"
  // stays for the later levels of the run that give none.
  int32_t mTimeToNextRequest = 10000;
  // A level window exists (TGameLevel::sInGame): set when a level is made,
  // cleared when it is destroyed.
  bool mInGame = false;
  // The platform time of the last loss pop-up's effect (0: none yet); one
  // value for every level of the process.
  uint32_t mLastLossEffectTime = 0;
  // Draws made while no platform exists (tools, tests without one).
  CV52::TRandom mRandomWithoutPlatform;

  // The state of this process; made on first use.
  static SGameplayProcessState& Get();
  // The state when one exists, for destructors that must not make one.
  static SGameplayProcessState* Find();
};

// The platform's random number (TPlatform::Rand), from the generator the
// platform shares with scripts; without a platform, from the process
// state's own.
uint32_t GameplayRand();
