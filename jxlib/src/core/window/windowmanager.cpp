/*
 * Owns one window script, deleting it on replacement or destruction, and stores the display state.
 */
#include "core/window/windowmanager.h"

namespace CV52 {

TWindowManager::~TWindowManager() {
  BeginShutdown();
  delete mScript;
}

void TWindowManager::AttachWindowScript(TWindowScript* script) {
  // Attaching the current script again would otherwise delete it and leave mScript dangling.
  if (script == mScript) return;
  delete mScript;
  mScript = script;
}

bool TWindowManager::EnableStringTable(bool on) {
  const bool previous = mStringTable;
  mStringTable = on;
  return previous;
}

void TWindowManager::SetScreenSize(int width, int height) {
  mScreenWidth = width;
  mScreenHeight = height;
}

}  // namespace CV52
