/*
 * Turns key codes and event kinds into readable names by searching small static tables from the
 * top. A key not in its table is tried as a function key and then handed to str; an unlisted kind
 * gets a fixed fallback name.
 */
#include "core/event.h"

namespace CV52 {

str TEvent::GetKeyName(int key) {
  // First match wins: where the constants share one value only the first
  // name of that value is ever given.
  static const struct {
    int32_t key;
    const char* name;
  } kNames[] = {
      {kEnter, "Enter"},       {kEscape, "Escape"},       {kTab, "Tab"},          {kBackspace, "Backspace"},
      {kUp, "Up"},             {kDown, "Down"},           {kLeft, "Left"},        {kRight, "Right"},
      {kPaste, "Paste"},       {kPageUp, "PageUp"},       {kPageDown, "PageDown"}, {kShiftKey, "ShiftKey"},
      {kControlKey, "ControlKey"}, {kAltKey, "AltKey"},   {kDelete, "Delete"},
  };
  // INT_MIN, the value many constants share, gives "Tab", the first of them in the table;
  // reordering the entries changes that answer.
  for (const auto& n : kNames)
    if (n.key == key) return str(n.name);
  // Widened first because kFnBase is INT_MIN: subtracting it from a key of 0 or more would
  // overflow an int. INT_MIN + 1 gives fn 1 and "F2", while 65 gives a huge fn and falls through.
  const int64_t fn = static_cast<int64_t>(key) - kFnBase;
  if (fn >= 0 && fn <= 11) return str::getFormatted("F%d", static_cast<int>(fn) + 1);
  return str(key);
}

const char* TEvent::GetTypeName(int32_t type) {
  // The one table of the kinds' names.
  static const struct {
    int32_t type;
    const char* name;
  } kNames[] = {
      {kTickEvent, "kTickEvent"},
      {kMouseDownEvent, "kMouseDownEvent"},
      {kExtendedMouseEvent, "kExtendedMouseEvent"},
      {kMouseUpEvent, "kMouseUpEvent"},
      {kMouseMoveEvent, "kMouseMoveEvent"},
      {kMouseLeaveEvent, "kMouseLeaveEvent"},
      {kMouseHoverEvent, "kMouseHoverEvent"},
      {kKeyDownEvent, "kKeyDownEvent"},
      {kKeyUpEvent, "kKeyUpEvent"},
      {kCharEvent, "kCharEvent"},
      {kReleaseScreenTextureEvent, "kReleaseScreenTextureEvent"},
      {kActivateEvent, "kActivateEvent"},
      {kDisplayChangeEvent, "kDisplayChangeEvent"},
      {kTouchEvent, "kTouchEvent"},
      {kLowMemoryEvent, "kLowMemoryEvent"},
      {kConnectionFailedEvent, "kConnectionFailedEvent"},
      {kConnectionDoneEvent, "kConnectionDoneEvent"},
      {kLocalNotificationEvent, "kLocalNotificationEvent"},
      {kAppStartedEvent, "kAppStartedEvent"},
      {kHandleOpenURLEvent, "kHandleOpenURLEvent"},
      {kOpenURLEvent, "kOpenURLEvent"},
  };
  // The kinds have gaps, so 10 and 19 end as "unknown". The names are string literals, which
  // callers may keep and must not free.
  for (const auto& n : kNames)
    if (n.type == type) return n.name;
  return "unknown";
}

}  // namespace CV52
