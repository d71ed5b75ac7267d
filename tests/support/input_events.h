// Input as the host sends it, for tests, fuzz targets and benchmarks: a mouse
// event through the window manager, one finger in one phase through the
// touch manager, or a frame's fingers together.
#pragma once

#include <cstdint>
#include <vector>

#include "core/event.h"
#include "core/touch/touchmanager.h"
#include "core/window/window_manager.h"
#include "host/timesource.h"

inline void jxTestSendMouse(CV52::TWindowManager* wm, int type, int x, int y) {
  CV52::TEvent event(type);
  event.x = x;
  event.y = y;
  wm->HandleEvent(&event);
}

inline bool jxTestSendTouch(uintptr_t id, int phase, int x, int y, uint32_t time = 0) {
  CV52::TEvent::TTouchInfo info;
  info.touch = id;
  info.phase = static_cast<uint8_t>(phase);
  info.x = x;
  info.y = y;
  info.time = time;
  CV52::TEvent::TTouchList list;
  list.Add(info);
  return CV52::TTouchManager::GetInstance()->ProcessTouches(list);
}

// One frame's fingers, as the host hands them over together.
inline bool jxTestSendTouches(const std::vector<CV52::TEvent::TTouchInfo>& infos) {
  CV52::TEvent::TTouchList list;
  for (const CV52::TEvent::TTouchInfo& info : infos) list.Add(info);
  return CV52::TTouchManager::GetInstance()->ProcessTouches(list);
}

// One finger, stamped with the time since start as the host stamps it.
inline bool jxTestSendTouchNow(uintptr_t id, uint8_t phase, int32_t x, int32_t y) {
  return jxTestSendTouch(id, phase, x, y, CV52::jxGetMsSinceStart());
}

// Leaves the shared touch manager with no fingers and no handlers.
inline void jxTestResetTouches() {
  CV52::TTouchManager* manager = CV52::TTouchManager::GetInstance();
  manager->InvalidateAllTouches();
  jxTestSendTouches({});
  manager->UpdateRegisteredTouchHandlers();
}
