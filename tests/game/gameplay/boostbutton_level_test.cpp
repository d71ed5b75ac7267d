// The HUD's boost button on the sample's second level (the first level of
// a venue shows no boost button), played through the level harness: the
// level allows the boost once a guest has come in and until one boost was
// used, and the sample HUD's button uses it only then.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/support/level_play_fixture.h"
#include "gameplay/weddingguest.h"

namespace {

using leveltest::LevelPlayTest;

class BoostButton : public LevelPlayTest {
 protected:
  static bool AnyGuestIn(const TGameLevel* level) {
    return std::any_of(level->mGuests.begin(), level->mGuests.end(),
                       [](const TWeddingGuest* g) { return g && g->mVisible; });
  }
};

TEST_F(BoostButton, TheButtonUsesTheBoostOnceAGuestIsInAndOnlyOnce) {
  TGameLevel* level = PlayLevel(1, 1);
  ASSERT_NE(level, nullptr);
  ASSERT_NE(FindWindow("gameplayboostsmenubutton"), nullptr);
  // Nobody has come in yet: nobody to send dancing.
  ASSERT_FALSE(AnyGuestIn(level));
  EXPECT_EQ(Eval("BoostButtonAllowed()"), "false");
  ASSERT_TRUE(TapWindow("gameplayboostsmenubutton"));
  EXPECT_FALSE(level->mBoostUsed);
  EXPECT_FALSE(level->mDanceTimerArmed);

  ASSERT_TRUE(TickUntil([&] { return AnyGuestIn(level); }, 200));
  EXPECT_EQ(Eval("BoostButtonAllowed()"), "true");
  ASSERT_TRUE(TapWindow("gameplayboostsmenubutton"));
  EXPECT_TRUE(level->mBoostUsed);
  EXPECT_TRUE(level->mDanceTimerArmed) << "the room goes dancing when the effect is over";
  EXPECT_FALSE(level->mPauseAllowed);
  // Used: the button is refused for the rest of the level.
  EXPECT_EQ(Eval("BoostButtonAllowed()"), "false");

  // The boost sends everybody dancing and the level winds down.
  ASSERT_TRUE(TickUntil([&] { return level->GetGameMode() == TGameLevel::GM_TIMEOUT; }, 300));
  EXPECT_EQ(level->mGuestsDone, level->mGuestCount);
  EXPECT_EQ(Eval("BoostButtonAllowed()"), "false");
}

// With every guest gone from the room (hidden) and no boost used, there is
// still nobody to send.
TEST_F(BoostButton, ARoomWithNoGuestInItRefusesTheBoost) {
  TGameLevel* level = PlayLevel(1, 1);
  ASSERT_NE(level, nullptr);
  ASSERT_TRUE(WaitForAllGuests(level));
  ASSERT_EQ(Eval("BoostButtonAllowed()"), "true");
  level->mGuests.back()->Hide();
  EXPECT_EQ(Eval("BoostButtonAllowed()"), "true") << "one guest in is enough";
  for (TWeddingGuest* guest : level->mGuests) guest->Hide();
  EXPECT_EQ(Eval("BoostButtonAllowed()"), "false");
  EXPECT_FALSE(level->mBoostUsed);
}

}  // namespace
