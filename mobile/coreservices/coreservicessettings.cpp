/*
 * Reads the engine's wall clock and writes the shared expiry time as unsigned decimal text when a
 * preference store was given.
 */
#include "mobile/coreservices/coreservicessettings.h"

#include "core/prefs.h"
#include "base/str.h"
#include "host/timesource.h"

int64_t TCoreServicesSettings::GetCurrentTimestamp() { return CV52::jxGetWallSeconds(); }

void TCoreServicesSettings::SetGlobalExpiryTimestamp(uint32_t t) {
  if (!mPrefs) return;
  mPrefs->SetStr(CV52::str(kGlobalExpiryKey), CV52::str::getFormattedUnsafe("%u", t), -1, true);
}
