// The engine event: every input and system notice the platform hands to the
// game, delivered synchronously on the main thread.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>

#include "base/jxlist.h"
#include "base/str.h"

namespace CV52 {

class TEvent {
 public:
  enum EEventType : int32_t {
    kTickEvent = 0,
    kMouseDownEvent = 1,
    kExtendedMouseEvent = 2,
    kMouseUpEvent = 3,
    kMouseMoveEvent = 4,
    kMouseLeaveEvent = 5,
    kMouseHoverEvent = 6,
    kKeyDownEvent = 7,
    kKeyUpEvent = 8,
    kCharEvent = 9,
    kReleaseScreenTextureEvent = 11,
    kActivateEvent = 12,
    kDisplayChangeEvent = 13,
    kTouchEvent = 14,
    kLowMemoryEvent = 15,
    kConnectionFailedEvent = 16,
    kConnectionDoneEvent = 17,
    kLocalNotificationEvent = 18,
    kAppStartedEvent = 20,
    kHandleOpenURLEvent = 21,
    kOpenURLEvent = 22,
  };

  // Modifier bits.
  enum : uint32_t { kShiftModifier = 1, kControlModifier = 2, kAltModifier = 4 };

  // Keys. The device has no keys beyond these three; the others share one
  // value that no real key produces.
  static const int32_t kEnter = 13;
  static const int32_t kEscape = 14;
  static const int32_t kBackspace = 127;
  static const int32_t kUp = INT_MIN;
  static const int32_t kDown = INT_MIN;
  static const int32_t kLeft = INT_MIN;
  static const int32_t kRight = INT_MIN;
  static const int32_t kTab = INT_MIN;
  static const int32_t kPageUp = INT_MIN;
  static const int32_t kPageDown = INT_MIN;
  static const int32_t kDelete = INT_MIN;
  static const int32_t kPaste = INT_MIN;
  static const int32_t kShiftKey = INT_MIN;
  static const int32_t kAltKey = INT_MIN;
  static const int32_t kControlKey = INT_MIN;
  static const int32_t kFnBase = INT_MIN;

  // One tracked finger.
  struct TTouchInfo {
    enum EPhase : uint8_t { kBegan = 0, kMoved = 1, kEnded = 2, kCancelled = 3 };
    uintptr_t touch = 0;  // stable for one finger from began to ended
    uint32_t time = 0;    // milliseconds of the platform clock
    uint8_t phase = kBegan;
    int32_t x = 0;        // device pixels, letter-box margin removed
    int32_t y = 0;
  };
  using TTouchList = TJxVectorList<TTouchInfo>;

  int32_t type = kTickEvent;
  int32_t code = 0;
  int32_t x = 0;
  int32_t y = 0;
  uint32_t modifiers = 0;
  std::shared_ptr<TTouchList> touches;  // kind 14 only
  str text;                             // kinds 21 and 22: the URL

  TEvent() = default;
  explicit TEvent(int32_t eventType, int32_t eventCode = 0) : type(eventType), code(eventCode) {}

  // "Enter", "Escape", "Backspace", ..., "F1" to "F12", or the one-character
  // text of the code.
  static str GetKeyName(int key);
  // The name of an event kind as the enumeration spells it
  // ("kAppStartedEvent"); "unknown" for a number that names no kind.
  static const char* GetTypeName(int32_t type);
};

}  // namespace CV52
