// A guest that asks for a drink in the pause after a course, while it still
// eats: the request must be one the server can answer. The sample level is
// copied with every guest asking for a drink between courses and a drink
// request that outlasts any patience, so a request the server could not
// answer would hold the level open for ever; the scripted player plays the
// copy to its end.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/support/level_play_fixture.h"
#include "game/support/scripted_player.h"
#include "gameplay/gamelevel.h"
#include "gameplay/weddingguest.h"
#include "support/scratch.h"

namespace {

using namespace CV52;
using leveltest::LevelPlayTest;
using leveltest::RunScripted;
using leveltest::SScriptedRunResult;
using leveltest::SScriptOptions;

class DrinkRequestTest : public LevelPlayTest, public leveltest::TScriptWorld {
 public:
  DrinkRequestTest() {
    MakeOverlay("drinkrequest");
    // Every guest asks for a song at its first pause between needs and for
    // a drink at the next, the one after its appetizer, while it eats (each
    // roll fires on 100 of 101 draws); the drink request never expires
    // before the guest's patience is gone.
    jxTestWriteFile(mOverlay + "/scripts/game1.1.lua",
                    SampleAsset("scripts/game1.1.lua") +
                        "\nlevelSetting.drinkRequestTime = 10000000\n"
                        "for _, g in ipairs(gameObject.guestList) do\n"
                        "  g.percentRequestMusic = 100\n"
                        "  g.percentRequestDrink = 100\n"
                        "end\n");
  }
  void Tick() override { LevelHarness::Tick(); }
  int TickNumber() const override { return mTick; }
  TGameLevel* Level() override { return LevelPlayTest::Level(); }
  bool WindowCentre(const std::string& name, TPoint* at) override { return CentreOf(name, &at->x, &at->y); }
  void TouchScreen(int phase, const TPoint& at) override { Touch(phase, at.x, at.y); }
  std::string TopModalName() override { return LevelHarness::TopModalName(); }
  bool HashFrame(uint64_t*) override { return false; }
  void TakeRecords(std::vector<std::string>*) override {}
};

TEST_F(DrinkRequestTest, AGuestAskingForADrinkWhileEatingIsServedAndTheLevelEnds) {
  ASSERT_TRUE(StartContent());

  // Watches each guest's need from tick to tick: a drink request that
  // starts while the guest was eating, and every drink request at all.
  struct SSeen {
    int need = TWeddingGuest::kNeedNone;
    int state = -1;
  };
  std::map<const TWeddingGuest*, SSeen> seen;
  int drinkRequests = 0, askedWhileEating = 0, eatingDuringRequest = 0;
  mTickHooks.push_back([&](int) {
    TGameLevel* level = Level();
    if (!level) return;
    for (TWeddingGuest* guest : level->mGuests) {
      if (!guest) continue;
      SSeen& before = seen[guest];
      const int need = guest->GetCurrentNeed();
      if (need == TWeddingGuest::kNeedDrink && before.need != TWeddingGuest::kNeedDrink) {
        ++drinkRequests;
        if (before.state == TWeddingGuest::kStateEating) ++askedWhileEating;
      }
      // An eating guest is turned away by the server: a guest that asks
      // for a drink must not be eating while it waits for it.
      if (need == TWeddingGuest::kNeedDrink && guest->GetCurState() == TWeddingGuest::kStateEating)
        ++eatingDuringRequest;
      before.need = need;
      before.state = guest->GetCurState();
    }
  });

  OpenLevel(1, 0);
  SScriptOptions options;
  options.hashEvery = 0;
  options.maxTicks = 40000;
  const SScriptedRunResult result = RunScripted(*this, options);
  mTickHooks.clear();
  ASSERT_TRUE(result.finished) << result.failure;

  // The situation came up: guests asked for a drink in the pause after a
  // course they were eating.
  EXPECT_GE(askedWhileEating, 1);
  EXPECT_EQ(eatingDuringRequest, 0) << "a guest waiting for its drink still ate";
  // Every drink request was answered with a glass (none can expire here).
  int glasses = 0;
  for (const auto& sound : mSounds)
    if (sound.name.find("bring_drink") != std::string::npos) ++glasses;
  EXPECT_GE(drinkRequests, 1);
  EXPECT_EQ(glasses, drinkRequests);
  // The level wound down once every guest had been through its courses.
  bool woundDown = false;
  for (const std::string& line : result.log)
    if (line.find(" mode 5") != std::string::npos) woundDown = true;
  EXPECT_TRUE(woundDown);
  EXPECT_EQ(result.seatings, 6);
}

}  // namespace
