// Sets the process's time zone (TZ) for the life of the object and puts the
// earlier value back, so local-time tests read the same on any machine.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

class TTimeZoneScope {
 public:
  explicit TTimeZoneScope(const char* zone) {
    if (const char* old = std::getenv("TZ")) mOld = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~TTimeZoneScope() {
    if (mOld)
      setenv("TZ", mOld->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  TTimeZoneScope(const TTimeZoneScope&) = delete;
  TTimeZoneScope& operator=(const TTimeZoneScope&) = delete;

 private:
  std::optional<std::string> mOld;
};
