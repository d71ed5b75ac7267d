// The engine's "platform" Lua module (core/window/lua_modules.h): RandRange,
// RandFloat, GetTimer, GetConfig, IsEnabled, StringToClipboard,
// IgnoreInputEvents and the movie globals (_StartMovie, _IsMoviePlaying,
// IsMovieReady, StopMovie, _GetMovieVariable, _SetMovieVariable), bound to
// the object a window script keeps for the module.
//
// "GetConfig" and "IsEnabled" never answer the secret keys (the encryption
// and install keys, device identifiers, service keys): they give the
// caller's default (and false) and write one line naming the key.
//
// Movies go through TFlashHost, which never starts on this platform: a
// request makes a host, asks it to start and deletes it again. A movie that
// plays stops when the application closes and with the script.
//
// Main thread only. Configuration read: the keys a script names through
// GetConfig and IsEnabled (secret keys refused, see above).
#pragma once

#include <memory>

#include "core/lua/binding.h"
#include "base/str.h"
#include "core/window/flash_host.h"

namespace CV52 {

class TWindowScript;

class TPlatformGlobals {
 public:
  explicit TPlatformGlobals(TWindowScript& script);
  ~TPlatformGlobals();
  TPlatformGlobals(const TPlatformGlobals&) = delete;
  TPlatformGlobals& operator=(const TPlatformGlobals&) = delete;

  // The module's function: binds the globals to the script's object.
  static void Bind(TWindowScript& script);

  // True for the configuration keys scripts may not read.
  static bool IsSecretKey(const str& key);

  int RandRange(int lo, int hi);
  double RandFloat();
  double GetTimer();
  str GetConfig(const str& key, const str& fallback);
  bool IsEnabled(const str& key);
  bool StringToClipboard(const str& text);
  void IgnoreInputEvents(bool on);
  bool StartMovie(const str& file, bool translate, bool allowInput);
  bool IsMoviePlaying();
  bool IsMovieReady();
  void StopMovie();
  str GetMovieVariable(const str& name, const str& fallback);
  bool SetMovieVariable(const str& name, const str& value);

 private:
  // Only while a movie plays, which on this platform is never.
  std::unique_ptr<TFlashHost> mMovie;
  TLiveness mLiveness;
};

}  // namespace CV52
