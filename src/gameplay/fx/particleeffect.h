// An effect that runs a Lua particle system at its point, fading with the
// effect; it lives while its system is not done. Every living particle
// effect of the process is counted (GetNumActive), whichever manager holds
// it.
//
// Main thread only. Configuration read: none.
#pragma once

#include <cstdint>
#include <memory>

#include "base/str.h"
#include "gameplay/fx/effect.h"

namespace CV35 {
class TLuaParticleSystem;
}

class TParticleSpecialEffect : public TSpecialEffect {
 public:
  TParticleSpecialEffect();
  ~TParticleSpecialEffect() override;

  bool Update(float dt) override;
  void Draw(float scale, CV52::TVec2* at) override;
  void SetAlpha(float alpha) override;

  // A new particle system with kDeviceScale set, running `script`.
  void Initialize(const CV52::str& script);

  // The living particle effects of the process (mNumActive).
  static int32_t GetNumActive();

  std::unique_ptr<CV35::TLuaParticleSystem> mParticles;
};
