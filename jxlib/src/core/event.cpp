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
  for (const auto& n : kNames)
    if (n.key == key) return str(n.name);
  const int64_t fn = static_cast<int64_t>(key) - kFnBase;
  if (fn >= 0 && fn <= 11) return str::getFormatted("F%d", static_cast<int>(fn) + 1);
  return str(key);
}

}  // namespace CV52
