// What the play of a level looks up each time it needs it, rather than
// keep: the platform's string table and clock, the settings' preference
// store and an integer of it. Each answers null, 0 or the fallback while
// there is none.
//
// Main thread only. Configuration read: none.
#pragma once

#include <cstdint>

#include "app/settings.h"
#include "core/platform.h"
#include "core/prefs.h"
#include "base/str.h"

inline CV52::TStringTable* Strings() {
  CV52::TPlatform* platform = CV52::TPlatform::GetInstance();
  return platform ? platform->GetStringTable() : nullptr;
}

// Milliseconds since start.
inline uint32_t PlatformTime() {
  CV52::TPlatform* platform = CV52::TPlatform::GetInstance();
  return platform ? platform->GetTime() : 0;
}

inline CV52::TPrefsBase* Prefs() {
  TSettings* settings = TSettings::GetInstance();
  return settings ? settings->GetPreferences() : nullptr;
}

// Bounded as the settings bound the store's numbers.
inline int32_t PrefInt(const CV52::str& key, int32_t fallback, int32_t profile) {
  CV52::TPrefsBase* prefs = Prefs();
  return prefs ? TSettings::BoundStoredNumber(key, prefs->GetInt(key, fallback, profile)) : fallback;
}
