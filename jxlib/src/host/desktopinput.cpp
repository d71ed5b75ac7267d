/*
 * Turns window mouse, finger and key input into touches and text for the host application.
 * Positions go from pixels to points and times from milliseconds to seconds; the left button acts
 * as one finger, while real fingers get keys that last from down to up.
 */
#include "host/desktopinput.h"

#include "host/hostapp.h"

namespace CV52 {

namespace {
constexpr int kLeftButton = 1;
}

float TDesktopInput::Points(int pixels) const {
  const float scale = mApp->Screen().scale;
  // At scale 2, pixel 300 becomes point 150; a scale of zero or less leaves pixels unchanged,
  // avoiding the division.
  return scale > 0 ? static_cast<float>(pixels) / scale : static_cast<float>(pixels);
}

void TDesktopInput::MouseButton(bool down, int button, int x, int y, uint32_t timeMs) {
  // Repeated states are dropped, so a late release after MouseMotion has already ended the touch
  // sends no second end.
  if (button != kLeftButton || down == mMouseDown) return;
  mMouseDown = down;
  mApp->DeliverTouch(kMouseFinger, down ? THostTouch::kBegan : THostTouch::kEnded, Points(x), Points(y), timeMs / 1000.0);
}

void TDesktopInput::MouseMotion(int x, int y, bool leftHeld, uint32_t timeMs) {
  if (!mMouseDown) return;
  if (!leftHeld) {
    // The release happened where this program could not see it (outside
    // the window): the finger ends here.
    MouseButton(false, kLeftButton, x, y, timeMs);
    return;
  }
  mApp->DeliverTouch(kMouseFinger, THostTouch::kMoved, Points(x), Points(y), timeMs / 1000.0);
}

uint64_t TDesktopInput::FingerKey(int64_t device, int64_t finger, bool create) {
  const auto id = std::make_pair(device, finger);
  const auto it = mFingerKeys.find(id);
  if (it != mFingerKeys.end()) return it->second;
  if (!create) return 0;
  const uint64_t key = mNextKey++;
  mFingerKeys.emplace(id, key);
  return key;
}

void TDesktopInput::Finger(EFingerPhase phase, int64_t device, int64_t finger, float nx, float ny, int windowWidth,
                           int windowHeight, uint32_t timeMs) {
  // Only a down creates a key; a motion or up without one gets 0 and is ignored.
  const uint64_t key = FingerKey(device, finger, phase == kFingerDown);
  if (key == 0) return;
  const float x = Points(static_cast<int>(nx * static_cast<float>(windowWidth)));
  const float y = Points(static_cast<int>(ny * static_cast<float>(windowHeight)));
  const THostTouch::EPhase p =
      phase == kFingerDown ? THostTouch::kBegan : phase == kFingerUp ? THostTouch::kEnded : THostTouch::kMoved;
  mApp->DeliverTouch(key, p, x, y, timeMs / 1000.0);
  // Erased after delivery, so the same finger's next press gets a new key.
  if (phase == kFingerUp) mFingerKeys.erase(std::make_pair(device, finger));
}

void TDesktopInput::Text(const char* utf8) {
  if (utf8 && *utf8) mApp->DeliverText(str(utf8));
}

void TDesktopInput::Key(EKey key) { mApp->DeliverText(key == kReturn ? str("\n") : str("")); }

}  // namespace CV52
