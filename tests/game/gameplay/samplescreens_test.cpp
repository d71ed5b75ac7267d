// The screens the level opens and hands over to, on the
// sample content through the level harness: each opened as the level
// opens it, its button tapped, and what it answers (the level's Lua
// globals it calls, the preferences it writes, the screen it leaves in its
// place). The level's globals are recording stand-ins here.
#include <gtest/gtest.h>

#include <string>

#include "core/classidentity.h"
#include "game/support/level_harness.h"

namespace {

using namespace CV52;
using leveltest::LevelHarness;

class TScreenLevelStandIn : public TWindow {
 public:
  JX_CLASS_IDENTITY(TScreenLevelStandIn, TWindow)
};

class SampleScreens : public LevelHarness {
 protected:
  void SetUp() override {
    LevelHarness::SetUp();
    if (HasFatalFailure()) return;
    if (!mScript->GetWindowType(str("GameWindow"))) {
      ASSERT_TRUE(mScript->AddWindowType(str("GameWindow"), TScreenLevelStandIn::ClassId()));
    }
    ASSERT_TRUE(StartContent());
    ASSERT_TRUE(TickUntil([this] { return TopModalName() == "mainmenu"; }, 50));
    ASSERT_TRUE(RunLua("gCalls = {} "
                       "function Resume() table.insert(gCalls, 'Resume') end "
                       "function FinishOutro() table.insert(gCalls, 'FinishOutro') end "
                       "function DoPause() table.insert(gCalls, 'DoPause') end "
                       "function BoostButtonAllowed() return true end "
                       "function UseBoost(id) table.insert(gCalls, 'UseBoost ' .. id) end"));
    TSettings::GetInstance()->SetCurrentVenue(1);
    TSettings::GetInstance()->SetCurrentLevel(1);
  }
  void TearDown() override {
    for (const SLogLine& l : LogLines())
      EXPECT_TRUE(l.line.find("ERROR") == std::string::npos && l.line.find("Missing string") == std::string::npos)
          << l.line;
    LevelHarness::TearDown();
  }
  std::string Calls() { return Eval("table.concat(gCalls, ',')"); }
  // Opens a screen as the level does and waits for its window `name`.
  void Open(const std::string& lua, const std::string& name) {
    ASSERT_TRUE(RunLua(lua));
    ASSERT_TRUE(TickUntil([&] { return FindWindow(name) != nullptr; }, 50)) << lua << " top " << TopModalName();
  }
  void TapAndSettle(const std::string& name) {
    ASSERT_TRUE(TapWindow(name)) << name;
    Ticks(5);
  }
  std::string Upgrade(const char* title) {
    return std::string("DisplayDialog{ [=====[scripts/upgradeswindow.lua]=====], body=[=====[]=====], "
                       "title=[=====[") + title + "]=====], name=[=====[UpgradeWindow]=====] }";
  }
};

TEST_F(SampleScreens, ThePauseMenusButtonResumesTheLevelAndCloses) {
  Open("DoModal('scripts/pausemenu.lua')", "resume");
  EXPECT_EQ(TopModalName(), "pausemenu");
  TapAndSettle("resume");
  EXPECT_EQ(Calls(), "Resume");
  EXPECT_EQ(TopModalName(), "mainmenu");
}

TEST_F(SampleScreens, TheOutroFinishesTheOutroWhenItCloses) {
  Open("DoModal('scripts/outro.lua')", "continue");
  EXPECT_EQ(Calls(), "");
  TapAndSettle("continue");
  EXPECT_EQ(Calls(), "FinishOutro");
  EXPECT_EQ(TopModalName(), "mainmenu");
}

// The HUD's buttons call the level: the pause button pauses, the boost
// button uses the level's boost while the level allows it.
TEST_F(SampleScreens, TheLevelScreensButtonsCallTheLevel) {
  Open("DoModal('scripts/maingamewindow.lua')", "pause");
  TapAndSettle("pause");
  TapAndSettle("gameplayboostsmenubutton");
  RunLua("function BoostButtonAllowed() return false end");
  TapAndSettle("gameplayboostsmenubutton");
  EXPECT_EQ(Calls(), "DoPause,UseBoost boost_1");
}

// While an arcade level waits, the picked upgrade (the second button's, a
// faster server) is written for it and the wait cleared; the window closes
// onto the level.
TEST_F(SampleScreens, TheUpgradeWindowAnswersAnArcadeWaitThroughThePreferences) {
  Open("DoModal('scripts/maingamewindow.lua')", "GameWindow");
  TSettings::GetInstance()->SetPreferenceSettingInt(str("waitingUpgrade"), 1);
  Open("table.insert(gCommandQueue, function() " + Upgrade("") + " end) PostMessage(CreateNamedMessage('wake'))",
       "button2");
  EXPECT_EQ(TopModalName(), "UpgradeWindow");
  TapAndSettle("button2");
  TapAndSettle("chooseok");
  ASSERT_NE(LastWrite("arcadeUpgrade"), nullptr);
  EXPECT_EQ(LastWrite("arcadeUpgrade")->value, "24");
  EXPECT_EQ(LastWrite("waitingUpgrade")->value, "0");
  EXPECT_TRUE(LastWrite("arcadeUpgrade")->tick <= LastWrite("waitingUpgrade")->tick);
  EXPECT_EQ(TopModalName(), "maingamewindow");
}

// After a story level the pick moves the story on by one level and the
// next invitation shows in the place of the screen below the window;
// planning a pick per row leads through the level's introduction to that
// level.
TEST_F(SampleScreens, TheUpgradeWindowAfterAStoryLevelLeadsToTheNextInvitation) {
  Open(Upgrade("Select Upgrade"), "button1");
  TapAndSettle("button1");
  TapAndSettle("chooseok");
  EXPECT_EQ(LastWrite("arcadeUpgrade"), nullptr);
  EXPECT_EQ(TSettings::GetInstance()->GetCurrentLevel(), 2);
  ASSERT_NE(FindWindow("plan"), nullptr);
  TapAndSettle("plan");
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "selection"; }, 50)) << TopModalName();
  for (const char* picture : {"buttonImage00", "buttonImage10", "buttonImage20"}) TapAndSettle(picture);
  TapAndSettle("chooseok");
  ASSERT_TRUE(TickUntil([this] { return FindWindow("choosecontinue") && FindWindow("choosecontinue")->IsVisible(); },
                        200));
  TapAndSettle("choosecontinue");
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "levelintro"; }, 50)) << TopModalName();
  TapAndSettle("start");
  ASSERT_TRUE(TickUntil([this] { return FindWindow("GameWindow") != nullptr; }, 50));
  EXPECT_EQ(TopModalName(), "maingamewindow");
  TRect r;
  FindWindow("GameWindow")->GetWindowRect(&r);
  EXPECT_EQ(r.right - r.left, mWidth) << "the level covers the screen";
  EXPECT_EQ(r.bottom - r.top, mHeight);
  EXPECT_EQ(Eval("levelSetting.blaster"), "1") << "level 3's file ran";
}

// The comics after a venue's last level (the second after venue 1, the
// third after venue 5) open over the won level's screen; their "continue"
// button closes the comic and puts the venue map in the level's place, so
// no finished level stays behind the map.
TEST_F(SampleScreens, TheComicsAfterAVenueLeadToTheMapInTheLevelsPlace) {
  for (const char* comic : {"scripts/comicflow2.lua", "scripts/comicflow3.lua"}) {
    SCOPED_TRACE(comic);
    Open("DoModal('scripts/maingamewindow.lua')", "GameWindow");
    Open(std::string("DoModal('") + comic + "')", "continue");
    TapAndSettle("continue");
    EXPECT_EQ(TopModalName(), "metamap_window");
    EXPECT_NE(FindWindow("map"), nullptr);
    EXPECT_EQ(FindWindow("continue"), nullptr) << "the comic is closed";
    EXPECT_EQ(FindWindow("GameWindow"), nullptr) << "the level's screen is gone";
  }
}

}  // namespace
