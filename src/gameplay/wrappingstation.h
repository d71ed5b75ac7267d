// The wrapping station by the planner's table, where party favours (cards)
// are made for the guests' chairs. Once the appearance interval has run
// since the last favours were laid on a table, a card shows on the station
// (an object of its own, code 1309, for the planner to collect) and the
// pick-up sound plays. The planner carries the favours away, then either
// lays them on a chair, which starts the interval again, or brings them
// back, which shows a card again at once. While a card waits or travels no
// new one is made, and the elapsed time keeps growing.
//
// Main thread only. Configuration read: none.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/classidentity.h"
#include "base/math.h"
#include "base/str.h"
#include "gameplay/weddingobject.h"

namespace CV52 {
class TSound;
}

class TWrappingStation : public TWeddingObject {
 public:
  static constexpr int kObjectType = 1308;
  static constexpr int kFavourType = 1309;
  static constexpr int kDefaultIntervalMs = 5000;
  static constexpr const char* kFavourImage = "objects/card";
  // Without an extension: the asset search takes the first one it finds.
  static constexpr const char* kPickUpSound = "audio/sfx/pickup_up_gift";

  // Centred on its position (anchor 8), code 1308, the sound loaded.
  explicit TWrappingStation(int layer = 0);
  ~TWrappingStation() override;

  JX_CLASS_IDENTITY(TWrappingStation, TWeddingObject)

  static std::shared_ptr<TWrappingStation> Create(int layer);

  void LoadImage(const CV52::str& path);
  // The elapsed time grows; at the interval, with no card out, a card
  // shows and the pick-up sound plays.
  void Update(int elapsedMs);
  using CV52::TSprite::HitTest;
  // Inside the station's own rectangle: left and top edges in, right and
  // bottom edges out.
  bool HitTest(const CV52::TPoint& point);
  // A card on the station, at (25, 17) design units from its position,
  // owned by the station's level.
  void AddNewFavor();
  // The planner took the card: it leaves the station, and no new card is
  // made while the favours travel.
  void SetFavorsInTraveling();
  // The favours reached a chair: the next card comes a full interval later.
  void DropFavorsOnGuestTable();
  // The planner brought the favours back: a card shows again at once,
  // without the sound.
  void LeaveFavorOnWrapping();

  // A card waits on the station for the planner.
  bool HasWaitingFavor() const { return mFavorReady && !mFavorsTraveling && mFavor; }

  int32_t mElapsed = 0;
  int32_t mInterval = kDefaultIntervalMs;
  bool mFavorsTraveling = false;
  bool mFavorReady = false;
  std::shared_ptr<TWeddingObject> mFavor;
  std::shared_ptr<CV52::TSound> mPickUpSound;

 private:
  // Cards that left the station: a character's queue may still name one,
  // so each lives as long as the station.
  std::vector<std::shared_ptr<TWeddingObject>> mTakenFavors;
};
