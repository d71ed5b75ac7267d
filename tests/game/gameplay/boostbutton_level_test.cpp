// The HUD's boost button on the sample's levels, played through the level
// harness with the boost inventory as the game makes it: the button pauses
// the level and opens the boost menu, which spends a boost only when the
// player owns one and the level allows it (a guest has come in, none used
// yet), offers the free boost while the level offers it, and resumes the
// level as it closes. The first level of a venue shows no boost button; the
// second does; the seventh of the first venue offers the free boost.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/settings.h"
#include "game/support/level_play_fixture.h"
#include "game/support/owned_boosts.h"
#include "gameplay/weddingguest.h"

namespace {

using leveltest::LevelPlayTest;

class BoostButton : public LevelPlayTest {
 protected:
  static bool AnyGuestIn(const TGameLevel* level) {
    return std::any_of(level->mGuests.begin(), level->mGuests.end(),
                       [](const TWeddingGuest* g) { return g && g->mVisible; });
  }
  static int Owned() {
    return TGameplayBoostManager::GetInstance()->GetBoostCount(str(leveltest::kDanceFloorBoostId));
  }
  // Taps the HUD's boost button; whether the boost menu opened over the
  // level and paused it.
  bool OpenMenu(TGameLevel* level) {
    if (!TapWindow("gameplayboostsmenubutton")) return false;
    return TickUntil([&] { return TopModalName() == "gameplayboostsmenu"; }, 20) &&
           level->GetGameMode() == TGameLevel::GM_PAUSED;
  }
  // Taps a button of the menu; whether the menu closed onto the level.
  bool TapInMenu(const char* button) {
    if (!TapWindow(button)) return false;
    return TickUntil([&] { return TopModalName() == "maingamewindow"; }, 20);
  }
};

// With none owned and none offered the menu offers no way to spend one:
// back resumes the level, nothing is spent and the level plays on past the
// dance-floor boost's few seconds.
TEST_F(BoostButton, WithNoneOwnedTheMenuSpendsNothingAndTheLevelPlaysOn) {
  TGameLevel* level = PlayLevel(1, 1);
  ASSERT_NE(level, nullptr);
  ASSERT_TRUE(Shown("gameplayboostsmenubutton"));
  ASSERT_TRUE(TickUntil([&] { return AnyGuestIn(level); }, 200));
  ASSERT_EQ(Eval("OfferFreeBoost()"), "false");
  ASSERT_EQ(Owned(), 0);
  ASSERT_TRUE(OpenMenu(level));
  EXPECT_FALSE(Shown("use"));
  EXPECT_FALSE(Shown("take"));
  EXPECT_EQ(TextOf("owned"), "You have: 0");
  EXPECT_EQ(TextOf("status"), "You have no boost to use.");
  // While the menu is up the level stands still.
  const int clock = level->GetLevelClock();
  Ticks(50);
  EXPECT_EQ(level->GetLevelClock(), clock);
  ASSERT_TRUE(TapInMenu("back"));
  EXPECT_EQ(level->GetGameMode(), TGameLevel::GM_PLAY);
  EXPECT_FALSE(level->mBoostUsed);
  EXPECT_FALSE(level->mDanceTimerArmed);
  Ticks(300);
  EXPECT_EQ(level->GetGameMode(), TGameLevel::GM_PLAY) << "six seconds on, the wedding goes on";
  EXPECT_GT(level->GetLevelClock(), clock);
  EXPECT_EQ(Owned(), 0);
  EXPECT_FALSE(level->mBoostUsed);
  EXPECT_TRUE(level->mPauseAllowed) << "the pause button still pauses";
}

// One owned: the menu offers it only once a guest has come in; using it
// spends it (the count is then 0, stored so), sends every guest dancing and
// ends the wedding won at its goal; the button's badge goes with the last
// boost, and a second visit offers no use.
TEST_F(BoostButton, OneOwnedIsSpentOnceAGuestIsInAndTheGuestsGoDancing) {
  ASSERT_NE(leveltest::OwnDanceFloorBoosts(1), nullptr);
  TGameLevel* level = PlayLevel(1, 1);
  ASSERT_NE(level, nullptr);
  EXPECT_TRUE(Shown("boostCountImage")) << "the badge shows the boost owned";
  // Nobody has come in yet: nobody to send dancing.
  ASSERT_FALSE(AnyGuestIn(level));
  ASSERT_TRUE(OpenMenu(level));
  EXPECT_EQ(TextOf("owned"), "You have: 1");
  EXPECT_FALSE(Shown("use"));
  EXPECT_EQ(TextOf("status"), "Not now: a boost needs a guest in the room, and a wedding takes one at most.");
  ASSERT_TRUE(TapInMenu("back"));
  EXPECT_EQ(Owned(), 1);

  ASSERT_TRUE(TickUntil([&] { return AnyGuestIn(level); }, 200));
  ASSERT_TRUE(OpenMenu(level));
  ASSERT_TRUE(Shown("use"));
  ASSERT_TRUE(TapInMenu("use"));
  EXPECT_TRUE(level->mBoostUsed);
  EXPECT_EQ(Owned(), 0);
  EXPECT_EQ(TSettings::GetInstance()->GetGameplayBoostCount(str(leveltest::kDanceFloorBoostId)), 0) << "stored";
  EXPECT_FALSE(Shown("boostCountImage")) << "no boost left: no badge";
  EXPECT_TRUE(level->mDanceTimerArmed) << "the room goes dancing when the effect is over";
  EXPECT_FALSE(level->mPauseAllowed);
  EXPECT_EQ(Eval("BoostButtonAllowed()"), "false");

  // Every guest in the room is sent dancing and the level winds down to
  // its win at the goal.
  ASSERT_TRUE(TickUntil([&] { return level->GetGameMode() == TGameLevel::GM_TIMEOUT; }, 300));
  EXPECT_EQ(level->mGuestsDone, level->mGuestCount);
  EXPECT_EQ(level->mPendingResult, TGameLevel::GM_WON);
  int sent = 0;
  for (const TWeddingGuest* guest : level->mGuests)
    if (guest && guest->mVisible && (guest->IsOnSeat() || guest->IsInLine())) {
      ++sent;
      EXPECT_TRUE(guest->GetCurrentNeed() == TWeddingGuest::kNeedWaitToDance ||
                  guest->GetCurrentNeed() == TWeddingGuest::kNeedDance);
    }
  EXPECT_GT(sent, 0);
  EXPECT_EQ(Owned(), 0) << "one boost, one spent";
}

// The seventh level of the first venue offers the free boost: the glow and
// the arrow mark the button, the menu offers it, taking it gives one boost,
// closes the menu and resumes the level, and the offer ends for good (in
// this level and the next); the boost so given is then the player's to use.
TEST_F(BoostButton, TheFreeBoostIsTakenOnceAndTheOfferEnds) {
  TGameLevel* level = PlayLevel(1, 6);
  ASSERT_NE(level, nullptr);
  ASSERT_EQ(Owned(), 0);
  EXPECT_TRUE(Shown("boostGlow"));
  EXPECT_TRUE(Shown("boostArrow"));
  ASSERT_TRUE(OpenMenu(level));
  EXPECT_EQ(TextOf("status"), "Your first boost is free: take it!");
  ASSERT_TRUE(Shown("take"));
  ASSERT_TRUE(TapInMenu("take"));
  EXPECT_EQ(level->GetGameMode(), TGameLevel::GM_PLAY) << "resumed";
  EXPECT_EQ(Owned(), 1);
  EXPECT_TRUE(TSettings::GetInstance()->GetFreeBoostReceived());
  EXPECT_FALSE(Shown("boostGlow"));
  EXPECT_FALSE(Shown("boostArrow"));
  EXPECT_TRUE(Shown("boostCountImage"));
  EXPECT_EQ(Eval("OfferFreeBoost()"), "false");
  EXPECT_FALSE(level->mBoostUsed) << "taken, not spent";

  ASSERT_TRUE(TickUntil([&] { return AnyGuestIn(level); }, 300));
  ASSERT_TRUE(OpenMenu(level));
  EXPECT_FALSE(Shown("take")) << "the offer has ended";
  EXPECT_TRUE(Shown("use"));
  EXPECT_EQ(TextOf("owned"), "You have: 1");
  ASSERT_TRUE(TapInMenu("back"));
  EXPECT_EQ(Owned(), 1);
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
