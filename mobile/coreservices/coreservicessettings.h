// The REST resources' shared expiry time stamp, kept as a global preference
// of the store the game hands over, and the calendar clock they compare it
// with.
//
// Configuration read: none.
#pragma once

#include <cstdint>

namespace CV52 {
class TPrefsBase;
}  // namespace CV52

class TCoreServicesSettings {
 public:
  static constexpr const char* kGlobalExpiryKey = "core_services.global_expiry_timestamp";

  // The store is not owned and may be null (then nothing is stored).
  explicit TCoreServicesSettings(CV52::TPrefsBase* prefs) : mPrefs(prefs) {}

  // Calendar time in whole seconds, from the engine's time source.
  static int64_t GetCurrentTimestamp();
  // Stores t as decimal text, for every profile (user -1), saved at once.
  void SetGlobalExpiryTimestamp(uint32_t t);

 private:
  CV52::TPrefsBase* mPrefs;
};
