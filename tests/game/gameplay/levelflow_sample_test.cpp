// The sample level's flow through its own screens, as the player meets it:
// two runs of it with one seed play the same tick by tick;
// the HUD's pause button pauses the level and the pause menu, opened through
// the command queue, resumes it with no paused time counted; a level ended
// lost runs its outro once, and the outro's button hands over to the same
// level's invitation; a level won hands over to the next level's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/gameplayboosts/gameplayboostmanager.h"
#include "core/game_state.h"
#include "support/game_state_recorder.h"
#include "game/support/level_play_fixture.h"
#include "gameplay/fx/effect.h"
#include "gameplay/fx/effectsmanager.h"
#include "gameplay/gamelevel.h"
#include "gameplay/gameplaystate.h"
#include "gameplay/weddingguest.h"

namespace {

using namespace CV52;
using leveltest::LevelPlayTest;

class SampleLevelFlow : public LevelPlayTest {
 protected:
  // The first sample level, in play.
  TGameLevel* Play() {
    return PlayLevel(1, 0);
  }

  size_t RanCount(const std::string& fragment) const {
    return static_cast<size_t>(std::count_if(mLuaTexts.begin(), mLuaTexts.end(), [&](const SLuaText& t) {
      return t.text.find(fragment) != std::string::npos;
    }));
  }
  bool Shown(const char* name) {
    TWindow* w = mScreen->GetChildWindow(str(name), -1);
    return w && w->IsVisible() && w->IsEnabled();
  }
  static std::string GameState(const char* key) {
    return TGameState::GetInstance()->GetState(str(key)).get_utf8();
  }
};

TEST_F(SampleLevelFlow, ThePauseButtonPausesAndThePauseMenuResumesWithoutThePausedTime) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  ASSERT_TRUE(TapWindow("pause"));
  EXPECT_EQ(level->GetGameMode(), TGameLevel::GM_PAUSED);
  EXPECT_TRUE(level->mAnimsPaused);
  EXPECT_TRUE(level->mMusicPaused);
  EXPECT_EQ(RanCount("table.insert(gCommandQueue, function() DoModal('scripts/pausemenu.lua') end)"), 1u);
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "pausemenu"; }, 50)) << TopModalName();
  // Two seconds under the menu: the level does not run.
  const int32_t played = level->GetPlayTime();
  Ticks(100);
  EXPECT_EQ(level->GetPlayTime(), played);
  EXPECT_EQ(level->GetGameMode(), TGameLevel::GM_PAUSED);
  int x = 0, y = 0;
  ASSERT_TRUE(CentreOf("resume", &x, &y));
  Touch(TEvent::TTouchInfo::kBegan, x, y);
  Tick();
  Touch(TEvent::TTouchInfo::kEnded, x, y);
  ASSERT_TRUE(TickUntil([&] { return level->GetGameMode() == TGameLevel::GM_PLAY; }, 20));
  const int resumed = mTick;
  EXPECT_FALSE(level->mAnimsPaused);
  EXPECT_FALSE(level->mMusicPaused);
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "maingamewindow"; }, 50))
      << TopModalName() << " mode " << level->GetGameMode() << " menus "
      << RanCount("DoModal('scripts/pausemenu.lua')") << " resume " << (FindWindow("resume") != nullptr);
  Ticks(3);
  // Every tick since the resume and none of the paused ones.
  EXPECT_EQ(level->GetPlayTime() - played, (mTick - resumed) * kTickMs);
}

// A pause lets go of a guest the finger holds: it goes back to its place
// in the line.
TEST_F(SampleLevelFlow, APauseLetsGoOfAHeldGuestFirst) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  ASSERT_TRUE(TickUntil([&] { return level->mWaitingSlots[0] != nullptr; }, 200));
  TWeddingGuest* guest = level->mWaitingSlots[0];
  const TVec2 home = guest->mPos;
  level->OnSpriteAction(guest, TWeddingGuest::kClickSeatAction);
  ASSERT_EQ(level->mHeldGuest, guest);
  level->OnSeatingTouchMove(TPoint(5, 5));
  ASSERT_NE(guest->mPos.y, home.y);
  ASSERT_TRUE(RunLua("DoPause()"));
  EXPECT_EQ(level->GetGameMode(), TGameLevel::GM_PAUSED);
  EXPECT_EQ(level->mHeldGuest, nullptr);
  EXPECT_EQ(guest->mPos.x, home.x);
  EXPECT_EQ(guest->mPos.y, home.y);
  EXPECT_EQ(level->mWaitingSlots[0], guest) << "still first in the line";
}

TEST_F(SampleLevelFlow, ALostLevelRunsItsOutroOnceAndOffersTheSameLevelAgain) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  // The invitation that follows records its own block: the level's is read
  // from the record of every state set.
  std::vector<std::string> states;
  TGameState::RegisterHandler(new jxtest::TGameStateRecorder(&states));
  ASSERT_TRUE(RunLua("CheatLoseLevel()"));
  ASSERT_TRUE(TickUntil([&] { return level->GetGameMode() == TGameLevel::GM_LOST; }, 20));
  ASSERT_TRUE(TickUntil([this] { return RanCount("DoModal('scripts/outro.lua')") > 0; }, 5));
  // The outro cleaned the level and hid the HUD.
  EXPECT_TRUE(level->mObjects.empty());
  EXPECT_TRUE(level->mWaitresses.empty());
  for (const char* name : {"pause", "gameplayboostsmenubutton", "boostCountImage", "boostGlow", "boostArrow"})
    EXPECT_FALSE(Shown(name)) << name;
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "outro"; }, 50)) << TopModalName();
  Ticks(10);
  EXPECT_EQ(RanCount("DoModal('scripts/outro.lua')"), 1u) << "the outro runs once";
  EXPECT_EQ(level->GetGameMode(), TGameLevel::GM_LOST);
  EXPECT_EQ(RanCount("SwapToModal"), 0u);
  // Its "Try again" finishes the outro; the level's next tick hands over.
  EXPECT_FALSE(Shown("continue")) << "a loss offers its own two ways on";
  ASSERT_TRUE(TapWindow("again"));
  ASSERT_TRUE(TickUntil([this] { return RanCount("SwapToModal('scripts/invitation.lua');") > 0; }, 20));
  const auto replay = std::find(states.begin(), states.end(), "begin-status=Replay_Level");
  ASSERT_NE(replay, states.end());
  ASSERT_GE(std::distance(replay, states.end()), 3);
  EXPECT_EQ(replay[2], "end-status=Replay_Level");
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "invitation"; }, 50)) << TopModalName();
  EXPECT_EQ(TSettings::GetInstance()->GetCurrentVenue(), 1);
  EXPECT_EQ(TSettings::GetInstance()->GetCurrentLevel(), 0) << "the same level is offered again";
  EXPECT_EQ(RanCount("SwapToModal"), 1u);
}

TEST_F(SampleLevelFlow, AWonLevelHandsOverToTheNextLevelsInvitation) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  ASSERT_TRUE(RunLua("CheatWinLevel()"));
  ASSERT_TRUE(TickUntil([&] { return level->GetGameMode() == TGameLevel::GM_WON; }, 20));
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "outro"; }, 50)) << TopModalName();
  EXPECT_EQ(TSettings::GetInstance()->GetLastLevelReachedForVenue(1), 1);
  ASSERT_TRUE(TapWindow("continue"));
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "invitation"; }, 50)) << TopModalName();
  EXPECT_EQ(RanCount("SwapToModal('scripts/invitation.lua');"), 1u);
  EXPECT_EQ(TSettings::GetInstance()->GetCurrentVenue(), 1);
  EXPECT_EQ(TSettings::GetInstance()->GetCurrentLevel(), 1);
  // Its button opens the next level's planning.
  ASSERT_TRUE(TapWindow("plan"));
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "selection"; }, 50)) << TopModalName();
  EXPECT_EQ(RanCount("SwapToModal('scripts/selection_scripts/selection1.2.lua');"), 1u);
  EXPECT_EQ(Eval("levelSetting.passScore"), "250") << "level 1.2's file ran";
}

// One seed, the same run: the game mode, the living effects with their
// places, the guests' places and needs tick by tick, the sounds, the Lua
// texts and the last frame.
TEST(SampleLevelRuns, TwoRunsWithOneSeedPlayTheSameTickByTick) {
  struct SRun : SampleLevelFlow {
    void TestBody() override {}
    static std::string At(const TVec2& v) {
      char text[64];
      std::snprintf(text, sizeof(text), "%.3f,%.3f", static_cast<double>(v.x), static_cast<double>(v.y));
      return text;
    }
    std::vector<std::string> Record() {
      std::vector<std::string> out;
      SetUp();
      if (HasFatalFailure()) return out;
      TGameLevel* level = Play();
      EXPECT_NE(level, nullptr);
      if (level) {
        mTickHooks.push_back([&](int tick) {
          std::string line = std::to_string(tick) + " mode " + std::to_string(level->GetGameMode());
          const int32_t next = TSpecialEffectsManager::GetID();
          for (int32_t id = std::max(0, next - 400); id < next; ++id)
            if (const TSpecialEffect* e = level->GetEffects().GetSpecialEffect(id)) line += " fx " + At(e->mPos);
          for (const TWeddingGuest* g : level->mGuests)
            line += " guest " + At(g->mPos) + " " + std::to_string(g->GetCurrentNeed());
          out.push_back(line);
        });
        // Twelve seconds of play with nobody served: guests come in, wait
        // and lose patience.
        Ticks(600);
        mTickHooks.clear();
        for (const SSound& sound : mSounds) out.push_back("sound " + std::to_string(sound.tick) + " " + sound.name);
        for (const SLuaText& text : mLuaTexts) out.push_back("lua " + std::to_string(text.tick) + " " + text.text);
        Draw();
        const std::vector<uint8_t> frame = ReadFrame();
        out.push_back(std::string(frame.begin(), frame.end()));
      }
      TearDown();
      return out;
    }
  };
  std::vector<std::string> runs[2];
  for (auto& run : runs) {
    SRun harness;
    run = harness.Record();
    ASSERT_GT(run.size(), 600u);
  }
  ASSERT_EQ(runs[0].size(), runs[1].size());
  for (size_t i = 0; i + 1 < runs[0].size(); ++i) ASSERT_EQ(runs[0][i], runs[1][i]) << "line " << i;
  EXPECT_TRUE(runs[0].back() == runs[1].back()) << "the last frames differ";
  EXPECT_TRUE(std::any_of(runs[0].begin(), runs[0].end(), [](const std::string& l) { return l.find(" fx ") != std::string::npos; }))
      << "the run started effects";
}

}  // namespace
