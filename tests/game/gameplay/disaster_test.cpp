// The disaster on the sample level with a dog that comes at once: it starts
// at its delay with its bark and the planner's event, a tap sends the
// planner, her fix plays the exit, and the level removes it at the exit's
// end.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "app/gameplayboosts/gameplayboostmanager.h"
#include "game/support/level_play_fixture.h"
#include "gameplay/briseleventmanager.h"
#include "gameplay/disasterevent.h"
#include "gameplay/gamelevel.h"
#include "gameplay/unit.h"
#include "gameplay/weddingobject.h"
#include "gameplay/weddingwaitress.h"
#include "support/scratch.h"

namespace {

using namespace CV52;
using leveltest::LevelPlayTest;

class DisasterLevel : public LevelPlayTest {
 protected:
  DisasterLevel() {
    mOptions.deviceScale = 1.0f;
    MakeOverlay("disaster");
    std::string text = SampleAsset("scripts/game1.1.lua");
    text += "\nlevelSetting.disasterType = 'dog'\nlevelSetting.disasterChance = 100\n"
            "levelSetting.disasterDelay = 1000\n";
    jxTestWriteFile(mOverlay + "/scripts/game1.1.lua", text);
  }
  TGameLevel* Play() {
    TGameLevel* game = PlayLevel(1, 0);
    if (!game) return nullptr;
    game->mGuestCount = 1000;
    return game;
  }
};

TEST_F(DisasterLevel, TheDogComesIsSentAwayByThePlannerAndLeaves) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  ASSERT_NE(level->mDisasterEvent, nullptr);
  TDisasterEvent* dog = level->mDisasterEvent.get();
  EXPECT_TRUE(dog->UseDog());
  EXPECT_EQ(dog->mStates.size(), 3u) << "loaded at stage 6";
  ASSERT_TRUE(TickUntil([&] { return dog->mParent != nullptr; }, 200));
  EXPECT_EQ(SoundCount("dog_bark.caf"), 1u);
  ASSERT_TRUE(TickUntil([&] { return level->mBriselEvents.IsBriselEventOnNow(1001); }, 5));
  // The entrance gives way to the loop.
  EXPECT_TRUE(TickUntil([&] { return dog->GetCurState() == 1; }, 200));
  // A tap on the dog sends the planner to the event's object.
  CV52::TRect r;
  dog->GetSpriteRect(&r, -1);
  const size_t clicks = SoundCount("game_click.caf");
  Tap((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  EXPECT_GT(SoundCount("game_click.caf"), clicks);
  EXPECT_FALSE(level->mBriselEvents.IsBriselEventOnNow(1001)) << "the bubble answered";
  ASSERT_TRUE(level->mPlanner->HasCurrentDest());
  EXPECT_EQ(level->mPlanner->GetCurrentDest().mSprite, level->mBriselEvents.GetEventWeddingObject(1001).get());
  // She fixes it, the exit plays, and the level takes the dog away.
  ASSERT_TRUE(TickUntil([&] { return !level->mBriselEvents.GetEventWeddingObject(1001); }, 1500));
  EXPECT_EQ(level->mDisasterEvent.get(), dog);
  EXPECT_EQ(dog->GetCurState(), 2);
  EXPECT_TRUE(TickUntil([&] { return level->mDisasterEvent == nullptr; }, 500));
}

}  // namespace
