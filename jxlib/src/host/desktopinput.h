// Turns the desktop's mouse, touch and keyboard input into the platform's
// input: the left mouse button is one finger, each touch-screen finger is a
// further finger, typed text is the on-screen keyboard's, Backspace deletes
// and Return is the keyboard's return key. Window pixels become window
// points by the screen scale.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "base/str.h"

namespace CV52 {

class THostApp;

class TDesktopInput {
 public:
  explicit TDesktopInput(THostApp* app) : mApp(app) {}

  // Left-button presses and releases (other buttons are not fingers);
  // position in window pixels, time in milliseconds of the input clock.
  void MouseButton(bool down, int button, int x, int y, uint32_t timeMs);
  // A mouse move; a finger only while the left button is held.
  void MouseMotion(int x, int y, bool leftHeld, uint32_t timeMs);
  enum EFingerPhase { kFingerDown, kFingerMotion, kFingerUp };
  // A touch-screen finger; position as a fraction of the window.
  void Finger(EFingerPhase phase, int64_t device, int64_t finger, float nx, float ny, int windowWidth,
              int windowHeight, uint32_t timeMs);
  void Text(const char* utf8);
  enum EKey { kBackspace, kReturn };
  void Key(EKey key);

  // The finger key of the mouse.
  static constexpr uint64_t kMouseFinger = 1;

 private:
  float Points(int pixels) const;
  uint64_t FingerKey(int64_t device, int64_t finger, bool create);

  THostApp* mApp;
  bool mMouseDown = false;
  std::map<std::pair<int64_t, int64_t>, uint64_t> mFingerKeys;
  uint64_t mNextKey = kMouseFinger + 1;
};

}  // namespace CV52
