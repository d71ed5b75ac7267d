// A disaster that may break into the wedding once per level: a dog, or
// pigeons that land on the food counter. The level gives it a delay, a
// chance in percent and a kind ("dog" exactly for the dog, anything else
// means pigeons). Each time the delay runs out a roll of the C library's
// generator below the chance starts it: it plays its entrance, loops in
// place and registers the planner's event (1001 for the dog, 1000 for the
// pigeons) that the player must have solved. Finish plays its exit; at the
// exit's end it asks the level to take it away (sprite action 2000).
//
// States after LoadStates: 0 entrance, 1 loop, 2 exit. Its tappable spot is
// a hidden object of type 1314 at the disaster's place.
//
// Main thread only. Configuration read: none.
#pragma once

#include <cstdint>
#include <memory>

#include "core/classidentity.h"
#include "base/str.h"
#include "gameplay/weddingstateanim.h"

namespace CV52 {
class TSound;
}
class TGameLevel;
class TWeddingObject;

class TDisasterEvent : public TWeddingStateAnim {
 public:
  static constexpr int32_t kTargetType = 1314;
  static constexpr int32_t kDogEvent = 1001;
  static constexpr int32_t kPigeonsEvent = 1000;
  // The sprite action that asks the level to remove it after its exit.
  static constexpr int32_t kFinishedAction = 2000;
  static constexpr int32_t kBarkInterval = 4500;
  static constexpr int32_t kNeverDelay = 9999000;

  explicit TDisasterEvent(int layer = 0);
  ~TDisasterEvent() override;

  JX_CLASS_IDENTITY(TDisasterEvent, TWeddingStateAnim)

  static std::shared_ptr<TDisasterEvent> Create(int layer);

  // Stores the three and starts the timer again.
  void SetOptions(int delay, int chance, const CV52::str& kind);
  // The kind is "dog", exactly.
  bool UseDog() const;
  // The three states of the kind and the tappable spot at its place.
  void LoadStates(TGameLevel* level);
  // 1 on the update in which the disaster starts, else 0.
  int Update(int dt);
  // Hides the spot, plays the exit and removes the planner's event.
  void Finish();

  int32_t GetDelay() const { return mDelay; }
  int32_t GetChance() const { return mChance; }
  const CV52::str& GetKind() const { return mKind; }
  const std::shared_ptr<TWeddingObject>& GetTarget() const { return mTarget; }

 private:
  int32_t mDelay = 9999999;
  int32_t mChance = 0;
  CV52::str mKind;
  int32_t mTimer = 0;
  std::shared_ptr<CV52::TSound> mBirdsSound;
  std::shared_ptr<CV52::TSound> mBarkSound;
  std::shared_ptr<TWeddingObject> mTarget;
  int32_t mBarkTimer = 0;
};
