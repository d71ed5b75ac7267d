// The screens the level opens and hands over to, on the
// sample content through the level harness: each opened as the level
// opens it, its button tapped, and what it answers (the level's Lua
// globals it calls, the preferences it writes, the screen it leaves in its
// place). The level's globals are recording stand-ins here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/classidentity.h"
#include "game/support/level_harness.h"

namespace {

using namespace CV52;
using leveltest::LevelHarness;

// The external identifier of the dance-floor boost, as the boost menu asks
// for it.
constexpr const char* kSampleScreensBoost = "org.corvane.weddingplanner.currency.boost.dancefloor";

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
                       "function DoPauseExt(menu) table.insert(gCalls, 'DoPauseExt ' .. tostring(menu)) end "
                       "gOwned, gAllowed, gOffered = 0, true, false "
                       "function GetBoostCount(id) table.insert(gCalls, 'GetBoostCount ' .. id) return gOwned end "
                       "function BoostButtonAllowed() return gAllowed end "
                       "function OfferFreeBoost() return gOffered end "
                       "function UseBoost(id) table.insert(gCalls, 'UseBoost ' .. id) end "
                       "function RefreshBoostButton() table.insert(gCalls, 'RefreshBoostButton') end "
                       "function AwardFreeBoost(id) table.insert(gCalls, 'AwardFreeBoost ' .. id) "
                       "  PopModal('gameplayboostsmenu') end"));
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

// The HUD's buttons call the level: the pause button pauses; the boost
// button pauses the level without its pause menu and opens the boost menu
// over it, spending nothing.
TEST_F(SampleScreens, TheLevelScreensButtonsCallTheLevel) {
  Open("DoModal('scripts/maingamewindow.lua')", "pause");
  TapAndSettle("pause");
  EXPECT_EQ(Calls(), "DoPause");
  RunLua("gCalls = {}");
  TapAndSettle("gameplayboostsmenubutton");
  EXPECT_EQ(TopModalName(), "gameplayboostsmenu");
  EXPECT_EQ(Calls(), std::string("DoPauseExt false,GetBoostCount ") + kSampleScreensBoost);
}

// The boost menu, opened by the HUD's button, as the player's boosts and the
// level stand: it offers a way to use a boost only while one is owned and
// the level allows it, the free boost only while it is offered, and always
// a way back; with none owned and none offered it says so. Each way closes
// it onto the level with the level's calls: back resumes, use resumes and
// spends the dance-floor boost (the identifier it asked the count of), take
// awards the free boost (which closes the menu and resumes the level).
TEST_F(SampleScreens, TheBoostMenuOffersWhatCanBeDoneAndEachWayClosesItOntoTheLevel) {
  const std::string id = kSampleScreensBoost;
  const struct {
    int owned;
    bool allowed, offered;
    std::vector<std::string> buttons;  // those shown, "back" last
    const char* status;                // the text that says why, or ""
    const char* tap;
    std::string calls;                 // the level's calls the tap makes
  } cases[] = {
      {0, true, false, {"back"}, "You have no boost to use.", "back", "Resume"},
      {0, false, false, {"back"}, "You have no boost to use.", "back", "Resume"},
      {1, true, false, {"use", "back"}, "", "use", "Resume,UseBoost " + id + ",RefreshBoostButton"},
      {1, true, false, {"use", "back"}, "", "back", "Resume"},
      {2, false, false, {"back"}, "Not now: a boost needs a guest in the room, and a wedding takes one at most.",
       "back", "Resume"},
      {0, true, true, {"take", "back"}, "Your first boost is free: take it!", "take", "AwardFreeBoost " + id},
      {1, true, true, {"use", "take", "back"}, "Your first boost is free: take it!", "use",
       "Resume,UseBoost " + id + ",RefreshBoostButton"},
  };
  Open("DoModal('scripts/maingamewindow.lua')", "gameplayboostsmenubutton");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.owned) + " owned" + (c.allowed ? ", allowed" : "") + (c.offered ? ", offered" : "") +
                 ", " + c.tap);
    ASSERT_TRUE(RunLua("gOwned, gAllowed, gOffered = " + std::to_string(c.owned) + ", " +
                       (c.allowed ? "true" : "false") + ", " + (c.offered ? "true" : "false")));
    TapAndSettle("gameplayboostsmenubutton");
    ASSERT_EQ(TopModalName(), "gameplayboostsmenu");
    EXPECT_EQ(TextOf("owned"), "You have: " + std::to_string(c.owned));
    EXPECT_EQ(TextOf("status"), c.status);
    std::vector<std::string> shown;
    for (const char* name : {"use", "take", "back"})
      if (Shown(name)) shown.push_back(name);
    EXPECT_EQ(shown, c.buttons);
    // The buttons side by side, inside the panel, none over another.
    const TWindow* panel = FindWindow("panel");
    ASSERT_NE(panel, nullptr);
    int right = -1;
    TRect p;
    panel->GetWindowRect(&p);
    for (const std::string& name : shown) {
      TRect r;
      FindWindow(name)->GetWindowRect(&r);
      EXPECT_TRUE(r.left > right && r.left >= p.left && r.right <= p.right && r.bottom <= p.bottom) << name;
      right = r.right;
    }
    RunLua("gCalls = {}");
    TapAndSettle(c.tap);
    EXPECT_EQ(Calls(), c.calls);
    EXPECT_EQ(TopModalName(), "maingamewindow");
  }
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
