// The process-wide store of named text values that screens and native code
// share, and the channel through which changes reach registered observers
// (the game-state handlers). The store also carries out the key "mute"
// itself: it silences the sound manager's master volume and gives back the
// volume it silenced.
//
// The store is made on first use once the platform object exists and is
// deleted by the service teardown; its handlers go with it.
//
// Main thread only. Configuration read: none.
#pragma once

#include <map>

#include "base/str.h"

struct lua_State;

namespace CV52 {

// An observer of the store. Slot order (kept for handlers written against
// it): destructor, SetState, GetState, QueryRestartMode, QueryJumpToMenu,
// QueryMuteGame, QueryPauseGame, ShutdownHandler.
class TGameStateHandler {
 public:
  virtual ~TGameStateHandler() = default;
  // True when the handler consumed the change: later handlers and the
  // store's own handling of it do not see it.
  virtual bool SetState(const char* key, const char* value) = 0;
  // The value passed on to the next handler; by default `value` unchanged.
  // A value, not a pointer: nothing a handler answers can change under the
  // caller.
  virtual str GetState(const char* key, const char* value) {
    (void)key;
    return str(value ? value : "");
  }
  virtual bool QueryRestartMode() { return false; }
  virtual bool QueryJumpToMenu() { return false; }
  virtual bool QueryMuteGame() { return false; }
  // Never asked by the store: pausing is decided by the game.
  virtual bool QueryPauseGame() { return false; }
  virtual void ShutdownHandler() { mShutDown = true; }
  bool IsShutDown() const { return mShutDown; }

 protected:
  bool mShutDown = false;
};

class TGameState {
 public:
  static const char* const kMute;

  // The store, made on first use once the platform object exists; null
  // before that.
  static TGameState* GetInstance();
  // Deletes the store. Every registered handler first gets ShutdownHandler
  // and is then deleted, in registration order, also when no store was made;
  // one is deleted before the next is told. While a handler is told, the
  // store's own calls reach only the handlers not yet told.
  static void Delete();
  // Appends `handler` to the handlers; the store owns it from now on.
  static void RegisterHandler(TGameStateHandler* handler);

  // Defines the globals GetState, _SetState, QueryMuteGame,
  // QueryRestartMode and QueryJumpToMenu in `L` (the window script's state,
  // which calls this when it makes its state). Each works on the store of
  // the moment; without one it answers the empty string or false and logs
  // one line.
  static void RegisterLuaGlobals(lua_State* L);

  virtual ~TGameState();
  TGameState(const TGameState&) = delete;
  TGameState& operator=(const TGameState&) = delete;

  // The stored value (a key never set reads as, and is stored as, the empty
  // string), passed through every handler's GetState in registration order.
  str GetState(const str& key);
  // Stores the value and offers it to the handlers in order until one
  // consumes it; "++key" stores key's value plus one (the value given is
  // ignored). See game_state.cpp for "mute".
  void SetState(const str& key, const str& value);
  void SetState(const str& key, int value);
  // True when a handler says so, else when the stored "mute" is a non-zero
  // number.
  bool QueryMuteGame();
  // True when a handler says so (asked in registration order).
  bool QueryRestartMode();
  bool QueryJumpToMenu();

 private:
  TGameState() = default;
  void ApplyMute(int before, int after);

  std::map<str, str> mValues;
  // The master volume "mute" silenced, kept while mHasSavedVolume is set. A
  // flag of its own: a saved volume of 0 is a volume like any other.
  float mSavedVolume = 0;
  bool mHasSavedVolume = false;
};

}  // namespace CV52
