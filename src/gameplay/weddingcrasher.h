// A wedding crasher (guest types 19 and 20): it queues and asks for a seat
// like a guest but is meant to be thrown out at the exit sign. Seated, or
// out of patience, it reports 15 (the level's penalty) on every update; it
// makes no requests and shows no courses or moods.
//
// Main thread only. Configuration read: none.
#pragma once

#include <memory>

#include "core/classidentity.h"
#include "gameplay/weddingguest.h"

class TWeddingCrasher : public TWeddingGuest {
 public:
  static constexpr int32_t kPenaltyTime = 5000;

  explicit TWeddingCrasher(int layer = 0) : TWeddingGuest(layer) {}
  ~TWeddingCrasher() override;

  JX_CLASS_IDENTITY(TWeddingCrasher, TWeddingGuest)

  static std::shared_ptr<TWeddingCrasher> Create(int layer);

  // -3, 15, 0 or the need that has just started.
  int UpdateGuest(int dt) override;
  void ResetTolerancePenaltyTimer() override { mTolerancePenaltyTimer = kPenaltyTime; }
  // 0 while it waits for its seat; 15 with no patience once it was seated.
  int ResetNeed() override;
  // The level drops it on its next tick and it never reports again.
  void OnKickedOut();

  bool mKickedOut = false;
};
