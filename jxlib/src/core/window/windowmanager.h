// The window manager and the window script, as far as the platform's
// start-up, display changes and teardown use them.
#pragma once

#include "core/str.h"

namespace CV52 {

class TWindowScript {
 public:
  TWindowScript() = default;
  virtual ~TWindowScript() = default;
  // The application is shutting down.
  void CloseRequested() { mCloseRequested = true; }
  bool IsCloseRequested() const { return mCloseRequested; }

 private:
  bool mCloseRequested = false;
};

class TWindowManager {
 public:
  TWindowManager() = default;
  ~TWindowManager();
  void AttachWindowScript(TWindowScript* script);
  TWindowScript* GetScript() const { return mScript; }
  // Stores the flag and answers the previous value.
  bool EnableStringTable(bool on);
  bool IsStringTableEnabled() const { return mStringTable; }
  void BeginShutdown() { mShutDown = true; }
  // Deletes the window script and what it made; the manager stays, empty.
  // The teardown does this while the renderer and the sounds still exist.
  void DestroyWindows() { AttachWindowScript(nullptr); }
  bool IsShuttingDown() const { return mShutDown; }
  // The root screen window's size, set on every display change.
  bool HasScreen() const { return mScreenWidth >= 0; }
  void SetScreenSize(int width, int height);
  int GetScreenWidth() const { return mScreenWidth; }
  int GetScreenHeight() const { return mScreenHeight; }

 private:
  TWindowScript* mScript = nullptr;
  bool mStringTable = false;
  bool mShutDown = false;
  int mScreenWidth = -1;
  int mScreenHeight = -1;
};

}  // namespace CV52
