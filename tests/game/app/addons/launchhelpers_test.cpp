// The offer-wall connect at launch, through the platform's offer-wall
// client (the host's recorder), and the jump to a venue and level.
#include <gtest/gtest.h>

#include <map>

#include "addons_fixture.h"
#include "app/addons/tapjoyapplaunched.h"
#include "core/window/platform_globals.h"
#include "host/offerwall.h"
#include "mobile/utilities/uiutilities.h"

namespace addonstest {
namespace {

using LaunchHelpers = AddonsTest;

}  // namespace

// The identifier, the key and the options reach the client; its logging is
// on, yet the log holds neither the identifier nor the key; scripts cannot
// read the key's setting.
TEST_F(LaunchHelpers, TheOfferWallConnectsWithItsOptionsAndKeepsItsKey) {
  TDbgCapture log;
  TapjoyAppLaunched(str("5f1c-app-0042"), str("q7Zr-secret-9921"));
  const THostOfferWall::TRecord& record = THostOfferWall::Record();
  EXPECT_EQ(record.connects, 1);
  EXPECT_EQ(record.applicationId, "5f1c-app-0042");
  EXPECT_TRUE(THostOfferWall::WasGivenKey(str("q7Zr-secret-9921")));
  EXPECT_EQ(record.options, (std::map<str, str>{{str("TJC_OPTION_ENABLE_LOGGING"), str("yes")},
                                                {str("TJC_OPTION_COLLECT_MAC_ADDRESS"), str("0")}}));
  EXPECT_EQ(log.Count("Offer wall"), 1u);
  EXPECT_FALSE(log.Contains("q7Zr-secret-9921"));
  EXPECT_FALSE(log.Contains("5f1c-app-0042"));

  TConfig::Set(str(kTapjoySecretKeyKey), str("q7Zr-secret-9921"));
  EXPECT_TRUE(TPlatformGlobals::IsSecretKey(str(kTapjoySecretKeyKey)));
  EXPECT_EQ(UIUtilities::GetSetting(str(kTapjoySecretKeyKey), str("none")), "none");
  UIUtilities::RegisterUtilities();
  EXPECT_EQ(Eval("GetSetting('tapjoysecretkey', 'none')"), "none");
  EXPECT_FALSE(log.Contains("q7Zr-secret-9921"));
  TConfig::mConfigMap.erase(str(kTapjoySecretKeyKey));
}

// Venues 1 to 15 and level numbers 1 to 10 select the venue and the level
// index; anything else changes nothing.
TEST_F(LaunchHelpers, SetVenueAndLevelInRangeOnly) {
  TSettings& settings = *TSettings::GetInstance();
  settings.CreateNewUser(str("Ann"));
  settings.SetCurrentVenue(3);
  settings.SetCurrentLevel(4);
  const struct {
    int venue, levelNumber;
    int wantVenue, wantLevel;
  } cases[] = {
      {16, 5, 3, 4}, {5, 11, 3, 4}, {0, 5, 3, 4},  {5, 0, 3, 4},   {-1, -1, 3, 4},
      {15, 10, 15, 9}, {1, 1, 1, 0}, {7, 10, 7, 9}, {15, 11, 7, 9}, {16, 10, 7, 9},
  };
  for (const auto& c : cases) {
    Utilities::SetVenueAndLevel(c.venue, c.levelNumber);
    EXPECT_EQ(settings.GetCurrentVenue(), c.wantVenue) << c.venue << " " << c.levelNumber;
    EXPECT_EQ(settings.GetCurrentLevel(), c.wantLevel) << c.venue << " " << c.levelNumber;
  }
}

// Without the game's settings there is nothing to select: one line says so.
TEST_F(LaunchHelpers, SetVenueAndLevelWithoutSettings) {
  TSettings::DeleteSettings();
  TDbgCapture log;
  Utilities::SetVenueAndLevel(15, 10);
  EXPECT_EQ(log.Count("Utilities::SetVenueAndLevel: no game settings"), 1u);
}

}  // namespace addonstest
