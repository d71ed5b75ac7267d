// The heroine sliding in from the right edge on the invitation and the
// planning screen: she starts just off the screen at y = 400 units, slows
// down as she goes and stops at BRISEL_FINAL_X, where her owner's speech
// bubble ("brisel_bubble" with its text "brisel_speech", children of the
// owner) is shown unless mShowBubble is off. Between slides she blinks now
// and then (a blink starts only when the previous one has finished, with a
// chance of 0.02 each step, from a generator of her own seeded with the
// platform time), and she frowns while mFrown is set.
//
// The window type "SlidingBriselWindow"; her owners find her as their child
// "slidingBrisel". StartBriselWindowSlide is also a Lua global, bound to the
// window with its liveness token: once she is gone a call does nothing and
// writes one line.
//
// The slide runs on the window's 30 ms animation task and keeps running
// after she stops: the bubble is shown again on each step. Times are the
// platform's uint32 milliseconds, taken as unsigned differences.
//
// Main thread only. Configuration read: none.
#pragma once

#include <cstdint>
#include <memory>

#include "base/math.h"
#include "base/random.h"
#include "base/str.h"
#include "core/classidentity.h"
#include "core/lua/binding.h"
#include "core/window/window.h"

namespace CV52 {
class TTexture;
class TWindowStyle;
}  // namespace CV52
class TWeddingStateAnim;

class TSlidingBriselWindow : public CV52::TWindow {
 public:
  static constexpr const char* kWindowTypeName = "SlidingBriselWindow";

  // Where the slide ends, in device pixels: the device padding across plus
  // 670 units; every constructor computes it again.
  static int32_t BRISEL_FINAL_X;

  TSlidingBriselWindow();
  ~TSlidingBriselWindow() override;
  JX_CLASS_IDENTITY(TSlidingBriselWindow, CV52::TWindow)
  // Puts the window type into the type catalogue (before the engine starts).
  static void RegisterWindowType();

  // The base's steps, then the bubble hidden.
  void PostChildrenInit(CV52::TWindowStyle& style) override;
  void Draw() override;
  // One step of the slide and the blink; true, so the task repeats.
  bool OnTaskAnimate() override;

  // Starts (or restarts) the 30 ms slide from where she stands.
  void StartBriselWindowSlide();
  // The owner's "brisel_bubble" shown or hidden, when it has one.
  void ShowBriselBubble();
  void HideBriselBubble();
  // The owner's "brisel_speech" gets the string table's text of `id`.
  void SetBriselBubbleText(const CV52::str& id);

  // Device pixels per design unit of speed: device scale over logical unit
  // scale.
  static float SpeedScale();

  std::shared_ptr<CV52::TTexture> mBodyTexture;
  std::shared_ptr<CV52::TTexture> mFrownTexture;
  std::shared_ptr<TWeddingStateAnim> mBlinkAnim;
  CV52::TVec2 mPos;
  float mSpeed = 0.0f;
  CV52::TRandom mRandom;
  bool mFrown = false;
  uint32_t mLastTime = 0;
  bool mShowBubble = true;

 private:
  CV52::TLiveness mLiveness;
};
