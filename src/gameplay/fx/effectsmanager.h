// Plays effect scripts: small Lua files (under "fx/") that list sprite,
// text, sound and particle effects in a global table `sfx_list`. Each
// script runs in a fresh Lua state holding `kDeviceScale`; each entry
// becomes a TSpecialEffect kept under a numeric id, moved and faded by
// Update and drawn by Draw in id order, and deleted when it is over. A
// script's effects get the ids of a fresh hundred, its group: group,
// group + 1, ... The id counter and the count of living particle effects
// are shared by every manager of the process (SGameplayProcessState).
//
// An entry's key set to the string "fromgame" takes the caller's value from
// the SSpecialEffectScriptParams record; some caller values apply whatever
// the script says (see AddSpecialEffectScript). At 20 living particle
// effects, particle entries are dropped except from the ten privileged
// scripts.
//
// A script that cannot run adds nothing but still consumes its group; its
// failure is logged with the file, the line and a traceback.
//
// An entry's numbers are content: each is read through the list of number
// keys (NumberKeys) and held, as it is read, within the range its key can
// mean, so that no later update or draw converts a number that does not
// fit. A value outside (an infinity too) takes the nearer bound and NaN the
// key's default, each with one line naming the file and the key, once a run.
//
// Main thread only. Configuration read: none.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "base/color.h"
#include "base/math.h"
#include "base/str.h"

namespace CV52 {
class TSound;
class TTexture;
}  // namespace CV52

class TSpecialEffect;

// What the caller gives a script, read only while it starts.
struct SSpecialEffectScriptParams {
  std::shared_ptr<CV52::TTexture> mTexture;
  CV52::str mTextureName;
  std::shared_ptr<CV52::TSound> mSound;
  CV52::str mSoundName;
  CV52::TVec2 mPos;
  // Followed at every update: it must outlive the effect.
  const CV52::TVec2* mFollowPos = nullptr;
  CV52::TVec2 mOffset;
  // Counts only above 0.
  float mDuration = -1.0f;
  float mAlpha = 1.0f;
  float mVelocity = 0.0f;
  float mRotation = 0.0f;
  float mRotationSpeed = 0.0f;
  float mStartScale = 1.0f;
  float mEndScale = 1.0f;
  CV52::TVec2 mDest;
  CV52::str mText;
  int32_t mOutline = 0;
  CV52::TColor mOutlineColor{0.0f, 0.0f, 0.0f, 0.0f};
  CV52::str mParticleScript;
};

namespace CV52 {
class TScriptCode;
}

// A number an effect script's entry may give: its key (or a field of the
// entry's sub-table `mTable`: "position", "x"), the kinds of entry that read
// it and the range it is held to.
struct SEffectNumberKey {
  enum EKind : uint32_t { kSprite = 1, kText = 2, kSound = 4, kParticles = 8 };
  std::string_view mTable;  // empty for a key of the entry itself
  std::string_view mKey;
  uint32_t mKinds;
  double mLow;
  double mHigh;
};

class TSpecialEffectsManager {
 public:
  // At this many living particle effects, only privileged scripts add more.
  static constexpr int32_t kMaxParticleEffects = 20;

  TSpecialEffectsManager();
  ~TSpecialEffectsManager();
  TSpecialEffectsManager(const TSpecialEffectsManager&) = delete;
  TSpecialEffectsManager& operator=(const TSpecialEffectsManager&) = delete;

  // Runs the script and adds its effects; answers the group id. `params`
  // may be null (no caller values: the script's own stand).
  int32_t AddSpecialEffectScript(const CV52::str& path, const SSpecialEffectScriptParams* params);
  // Keeps the effect under the next id and answers it.
  int32_t AddSpecialEffect(TSpecialEffect* effect, bool unused);
  void Update(float dt);
  void Draw(float scale, CV52::TVec2* at);
  TSpecialEffect* GetSpecialEffect(int32_t id) const;
  // Every effect with an id from `group` to group + 99 fades out over
  // `delay` seconds and then goes, whether or not its neighbours are gone.
  void KillSpecialEffectsGroup(int32_t group, float delay);
  // Deletes every effect; the count of living particle effects falls by
  // those deleted here only. The compiled scripts stay kept.
  void Clear();
  size_t GetCount() const { return mEffects.size(); }

  // The one of the ten privileged scripts.
  static bool IsPrivileged(const CV52::str& path);
  // The id counter shared by every manager (sID).
  static int32_t GetID();
  // Every number an entry is read for: nothing reads one that is not here.
  static std::span<const SEffectNumberKey> NumberKeys();

 private:
  // Holds a compiled script for the manager's life.
  void KeepCode(std::shared_ptr<CV52::TScriptCode> code);

  std::map<int32_t, std::unique_ptr<TSpecialEffect>> mEffects;
  // The effect and particle scripts run so far, compiled: a script's code
  // is cached only while something holds it, and every effect runs its
  // script in a new state that goes when the effect is made or ends, so
  // without these each effect would read and compile its files again.
  std::vector<std::shared_ptr<CV52::TScriptCode>> mKeptCode;
};
