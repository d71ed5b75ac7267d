// The players' profiles, kept in the preference store: each profile's name,
// identifier and sound switches, the current profile (the global value
// "curuser", -1 or absent for none) and named global flags; offered to the
// screens' Lua scripts as globals of the same names.
//
// Store values: global "curuser" and any flag name (an integer, non-zero for
// set); per profile "name", "profileid" (a UUID), "mapShownAlready" (0 when
// made), "effectsmute" and "musicmute" (1 when muted).
//
// Index checks: a profile index from a script is checked before anything is
// written, so a bad index changes nothing in the store or on disk; without a
// valid current profile the operations on it write nothing. Each refusal
// logs one line.
//
// Main thread only. Configuration read: none (the store reads its own).
#pragma once

#include <memory>

#include "core/lua/binding.h"
#include "core/prefs.h"
#include "base/str.h"

struct lua_State;

class TProfilesModule {
 public:
  // Makes the module with its own store (saving enabled) and makes it the
  // instance, one of the game's services in the services context (so Destroy
  // or a reset of the context deletes it); with one made already, answers
  // that one. The new module registers the Lua module "profiles"
  // (core/window/lua_modules.h), so its globals are defined in the window
  // scripts alive now and in every later one; the module's destruction
  // unregisters it.
  static TProfilesModule* Create();
  // Saves the store, then deletes the module (and the store it owns); the
  // instance becomes null.
  static void Destroy();
  static TProfilesModule* GetInstance();

  virtual ~TProfilesModule();
  TProfilesModule(const TProfilesModule&) = delete;
  TProfilesModule& operator=(const TProfilesModule&) = delete;

  // Defines GetNumUsers, CreateNewUser, SetCurrentUser,
  // ChangeCurrentUserName, DeleteUser, IsNameInUse, GetProfileId,
  // SetSavedGlobalFlag and GetSavedGlobalFlag in `L` (a window script's
  // state, through the Lua module). The globals do nothing once the module
  // is gone.
  void RegisterLuaGlobals(lua_State* L);

  CV52::TPrefsBase* GetPrefs() const { return mPrefs; }

  int GetNumUsers();
  // Adds profile n = GetNumUsers() with the name, a new identifier and the
  // current profile's sound switches, and makes it current.
  void CreateNewUser(const CV52::str& name);
  // Makes `index` current (-1: none) and applies its sound switches. An
  // index not below GetNumUsers is ignored, one below -1 refused; the
  // current index again changes nothing unless `force`.
  void SetCurrentUser(int index, bool force);
  void ChangeCurrentUserName(const CV52::str& name);
  // Removes the profile (later ones move down) and makes index - 1 current,
  // or the last one left when that is below 0. Only 0 <= index <
  // GetNumUsers is accepted.
  void DeleteUser(int index);
  // Some profile's name equals `name`, ignoring case.
  bool IsNameInUse(const CV52::str& name);
  // The current profile's identifier, made and saved when it has none; the
  // empty text without a current profile.
  CV52::str GetProfileId();
  void SetSavedGlobalFlag(const CV52::str& name, bool on);
  bool GetSavedGlobalFlag(const CV52::str& name);
  // The profile's name; empty for an index that is not a profile.
  CV52::str GetUserName(int index);
  // "curuser", -1 when absent.
  int GetCurrentUser();

 private:
  // With a null store the module makes and owns its own.
  explicit TProfilesModule(CV52::TPrefsBase* prefs);
  // The current profile when it is one of the profiles; -1 with one log
  // line naming `what` otherwise.
  int ValidCurrentUser(const char* what);

  CV52::TPrefsBase* mPrefs = nullptr;
  bool mOwnsPrefs = false;
  CV52::TLiveness mLiveness;
};
