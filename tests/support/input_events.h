// Input as the host sends it, for tests, fuzz targets and benchmarks: a mouse
// event through the window manager, one finger in one phase through the
// touch manager.
#pragma once

#include <cstdint>

#include "core/event.h"
#include "core/touch/touchmanager.h"
#include "core/window/window_manager.h"

inline void jxTestSendMouse(CV52::TWindowManager* wm, int type, int x, int y) {
  CV52::TEvent event(type);
  event.x = x;
  event.y = y;
  wm->HandleEvent(&event);
}

inline bool jxTestSendTouch(uintptr_t id, int phase, int x, int y) {
  CV52::TEvent::TTouchInfo info;
  info.touch = id;
  info.phase = static_cast<uint8_t>(phase);
  info.x = x;
  info.y = y;
  CV52::TEvent::TTouchList list;
  list.Add(info);
  return CV52::TTouchManager::GetInstance()->ProcessTouches(list);
}
