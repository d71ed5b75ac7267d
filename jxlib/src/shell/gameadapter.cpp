/*
 * Passes each call straight to the game's free functions, fetching the platform anew every time;
 * drawing goes to the window manager instead, and draws nothing without one.
 */
#include "shell/gameadapter.h"

#include "core/platform.h"
#include "core/window/window_manager.h"

namespace CV52 {

void jxPreInit() { CorvaneInit(); }

bool jxInit(const char* commandLine) {
  CorvaneEnter(TPlatform::GetInstance(), commandLine);
  return true;
}

bool jxEvent(const TEvent& event) { return CorvaneHandleEvent(TPlatform::GetInstance(), &event) != 0; }

void jxDraw() {
  if (TWindowManager* windows = TWindowManager::GetInstance()) windows->DrawStack();
}

void jxShutDown() { CorvaneExit(TPlatform::GetInstance()); }

}  // namespace CV52
