/*
 * Passes events, time and drawing on to the window manager, which is looked up again on every
 * call, so it may appear or go away between calls. The event's result comes from the touch manager
 * alone.
 */
#include "core/window/event_pump.h"

#include "core/event.h"
#include "core/touch/touchmanager.h"
#include "core/window/window_manager.h"

namespace CV52 {

bool jxPumpEvent(const TEvent& event) {
  bool touched = false;
  if (event.type == TEvent::kTouchEvent && event.touches)
    touched = TTouchManager::GetInstance()->ProcessTouches(*event.touches);
  if (TWindowManager* windows = TWindowManager::GetInstance()) windows->HandleEvent(&event);
  return touched;
}

void jxPumpUpdate(float seconds) {
  if (TWindowManager* windows = TWindowManager::GetInstance()) windows->Update(seconds);
}

void jxPumpDraw() {
  if (TWindowManager* windows = TWindowManager::GetInstance()) windows->DrawStack();
}

}  // namespace CV52
