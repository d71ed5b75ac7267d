// The seating drag: a touch-down on a standing guest picks it up, the moves
// carry it (snapping to a free chair under it) and the release drops it.
//
// Main thread only. Configuration read: none.
#pragma once

#include <memory>

#include "core/classidentity.h"
#include "core/touch/touchmanager.h"

class TGameLevel;

class TSeatingTouchHandler : public CV52::TTouchHandler {
 public:
  explicit TSeatingTouchHandler(TGameLevel* level) : mLevel(level) {}
  ~TSeatingTouchHandler() override;
  JX_CLASS_IDENTITY(TSeatingTouchHandler, CV52::TTouchHandler)
  static std::shared_ptr<TSeatingTouchHandler> Create(TGameLevel* level);

  bool HandleUncaptured(const CV52::TTouch& touch) override;
  bool HandleCaptured(const CV52::TTouch& touch) override;

  bool IsDragging() const { return mDragging; }

 private:
  TGameLevel* mLevel;
  bool mDragging = false;
};
