// The frame controller of the application delegate.
#pragma once

#include <cstdint>

#include "host/runloop.h"

namespace CV52 {

// The frame controller: a run-loop timer, re-armed after each frame, that
// first drives the staged start-up. Once the application asked its run to
// end (THostApp::EndRun), no frame follows.
class TAppController {
 public:
  // Seconds between the start-up stages, and the delay before the next
  // frame: the single-precision values, widened.
  static constexpr float kStartupInterval = 1.0f / 15.0f;
  static constexpr float kFrameDelay = 0.001f;

  TAppController();  // init
  ~TAppController();
  TAppController(const TAppController&) = delete;
  TAppController& operator=(const TAppController&) = delete;

  void frameTimerFired();
  void setActive(bool active);
  // One chain of firings at a time: live from a scheduling until a firing
  // ends without scheduling the next.
  bool isChainLive() const { return mChainLive; }

  uint32_t mTimeOfLastEventInMs = 0;
  bool mActive = false;

 private:
  void schedule(float seconds);

  CV52::TRunLoop::TPerformId mPending = 0;
  bool mChainLive = false;
};

}  // namespace CV52
