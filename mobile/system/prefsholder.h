// Hands the game's preference store to code that has no other way to it.
// The game's enter callback makes the holder with its settings' store; the
// holder is one of the game's services in the services context (it goes
// with them) and does not own the store.
//
// Configuration read: none.
#pragma once

#include "core/prefs.h"

class TPrefsHolder {
 public:
  // The holder, made with `prefs` on the first call; every later call
  // answers the same holder and ignores its argument.
  static TPrefsHolder* Create(CV52::TPrefsBase* prefs);

  virtual CV52::TPrefsBase* GetPrefs() { return mPrefs; }
  virtual ~TPrefsHolder() = default;

 private:
  explicit TPrefsHolder(CV52::TPrefsBase* prefs) : mPrefs(prefs) {}
  CV52::TPrefsBase* mPrefs;
};
