// A preference store that holds nothing, for tests of what only hands a
// store on (the preference holder, the game's services).
#pragma once

#include "core/prefs.h"

namespace jxtest {

class TEmptyPrefs : public CV52::TPrefsBase {
 public:
  int32_t GetNumUsers() const override { return 0; }
  void DeleteUser(unsigned) override {}
  int32_t GetInt(const CV52::str&, int32_t value, int32_t) const override { return value; }
  bool SetInt(const CV52::str&, int32_t, int32_t, bool) override { return false; }
  CV52::str GetStr(const CV52::str&, const CV52::str& value, int32_t) const override { return value; }
  bool SetStr(const CV52::str&, const CV52::str&, int32_t, bool) override { return false; }
  int32_t GetBinary(const CV52::str&, void*, unsigned, int32_t) const override { return -1; }
  bool SetBinary(const CV52::str&, const void*, unsigned, int32_t, bool) override { return false; }
  bool SavePrefs() override { return true; }
};

}  // namespace jxtest
