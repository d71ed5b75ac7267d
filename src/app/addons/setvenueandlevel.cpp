// Utilities::SetVenueAndLevel (declared with the other utilities in
// mobile/utilities/uiutilities.h): the game defines it, as it owns the
// settings it changes.
#include "app/settings.h"
#include "base/debug.h"
#include "mobile/utilities/uiutilities.h"

void Utilities::SetVenueAndLevel(int venue, int levelNumber) {
  if (venue < 1 || venue > TSettings::kNumVenues || levelNumber < 1 || levelNumber > TSettings::kLevelsPerVenue)
    return;
  TSettings* settings = TSettings::GetInstance();
  if (!settings) {
    CV52::jxWriteDbg(CV52::str::getFormatted("Utilities::SetVenueAndLevel: no game settings; venue %d, level %d not selected",
                                       venue, levelNumber));
    return;
  }
  settings->SetCurrentVenue(venue);
  settings->SetCurrentLevel(levelNumber - 1);
}
