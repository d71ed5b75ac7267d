// The level's two touch handlers. The tap handler routes a touch-down to
// the level's tap rules and swallows the touch when one handled it; a tap
// that leaves a guest held stays uncaptured so the seating handler below
// it takes the drag. The seating handler drags a standing guest from the
// touch-down to the release.
//
// Both take a touch only as it begins, while the level is not paused, its
// window is enabled, the level's modal window is the top one and the point
// lies in the level's rectangle (left and top edges inside, right and
// bottom outside).
//
// Main thread only. Configuration read: none.
#pragma once

#include <memory>

#include "core/classidentity.h"
#include "base/math.h"
#include "core/touch/touchmanager.h"

class TGameLevel;

// The entry test both handlers share; on success `client` holds the point
// in the level's client coordinates. With `clientRect` the level's
// rectangle is converted to client coordinates too (the tap handler's
// form); without, it is compared as the window reports it.
bool jxLevelAcceptsTouch(TGameLevel* level, const CV52::TTouch& touch, bool clientRect, CV52::TPoint* client);

class TGameTouchHandler : public CV52::TTouchHandler {
 public:
  explicit TGameTouchHandler(TGameLevel* level) : mLevel(level) {}
  ~TGameTouchHandler() override;
  JX_CLASS_IDENTITY(TGameTouchHandler, CV52::TTouchHandler)
  static std::shared_ptr<TGameTouchHandler> Create(TGameLevel* level);

  bool HandleUncaptured(const CV52::TTouch& touch) override;
  bool HandleCaptured(const CV52::TTouch& touch) override;

 private:
  TGameLevel* mLevel;
};
