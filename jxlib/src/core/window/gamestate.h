// The process-wide store of named text values that screens and native code
// share, and the channel through which changes reach registered observers.
#pragma once

#include <map>
#include <vector>

#include "core/str.h"

namespace CV52 {

class TGameStateHandler {
 public:
  virtual ~TGameStateHandler() = default;
  // True when the handler consumed the change.
  virtual bool SetState(const char* key, const char* value) = 0;
  virtual const char* GetState(const char* key, const char* value) {
    (void)key;
    return value;
  }
  virtual bool QueryRestartMode() { return false; }
  virtual bool QueryJumpToMenu() { return false; }
  virtual bool QueryMuteGame() { return false; }
  virtual bool QueryPauseGame() { return false; }
  virtual void ShutdownHandler() { mShutDown = true; }
  bool IsShutDown() const { return mShutDown; }

 protected:
  bool mShutDown = false;
};

class TGameState {
 public:
  static const char* const kMute;

  // Made on first use once the platform object exists (null before).
  static TGameState* GetInstance();
  static void Delete();
  // The store owns its handlers.
  static void RegisterHandler(TGameStateHandler* handler);

  virtual ~TGameState();
  str GetState(const str& key);
  void SetState(const str& key, const str& value);
  void SetState(const str& key, int value);
  bool QueryMuteGame();
  bool QueryRestartMode();
  bool QueryJumpToMenu();

 private:
  TGameState() = default;
  std::map<str, str> mValues;
  float mSavedVolume = 0;
};

}  // namespace CV52
