// The main menu on the sample content: its row in the game's window types,
// the greeting of the current profile (escaped inside its markup), the
// more-games button without cross-sell data, one commit permission per
// menu, the notification step once per process, taps on its background,
// SetVenueAndLevel, the merge of every profile into one, its globals once
// the menu is gone and its update task once the menu's modal is refilled.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/gamewindowtypes.h"
#include "app/settings.h"
#include "core/prefs.h"
#include "core/services.h"
#include "core/text/text_state.h"
#include "frontend/mainmenu.h"
#include "frontend/updatemainmenutask.h"
#include "game/frontend/mainmenu_fixture.h"
#include "gameplay/gamelevel.h"
#include "mobile/coreservices/promotionalnetwork.h"
#include "mobile/utilities/uiutilities.h"
#include "support/game_state_recorder.h"

namespace {

using namespace CV52;
using frontendtest::FrontEndFixtureDir;
using frontendtest::MainMenuTest;

// "MainMenu" sits right after the level's row and before the options'
// and "Slider", as the table orders them, once the executable put the class
// into the catalogue.
TEST_F(MainMenuTest, MainMenuIsTheSecondRowOfTheWindowTypes) {
  TGameLevel::RegisterWindowType();
  std::vector<std::string> names;
  for (const SGameWindowType& row : GetGameWindowTypes()) names.push_back(row.mName);
  ASSERT_GE(names.size(), 4u);
  EXPECT_EQ(names[0], "GameWindow");
  EXPECT_EQ(names[1], "MainMenu");
  EXPECT_EQ(names[2], "OptionsWindow");
  EXPECT_EQ(names[3], "Slider");
  EXPECT_EQ(GetGameWindowTypes()[1].mClassId, TMainMenu::ClassId());
}

// No profile: the greetings and the player change are hidden. A profile:
// "changeplayer" shows, "welcome0" shows the outlined greeting, "welcome1"
// and "welcome2" get the same text and keep the visibility the script (or
// anyone) gave them. A name's "<" and "\" are letters, not markup.
TEST_F(MainMenuTest, TheWelcomeFollowsTheCurrentProfile) {
  OpenMainMenu();
  EXPECT_TRUE(Hidden("welcome0"));
  EXPECT_TRUE(Hidden("welcome1"));
  EXPECT_TRUE(Hidden("welcome2"));
  EXPECT_TRUE(Hidden("changeplayer"));
  EXPECT_TRUE(Shown("playlevel"));

  const struct {
    const char* name;
    const char* shown;  // the greeting inside the outline, as stored
    bool welcome1Shown;
  } cases[] = {
      {"Ann", "Welcome, Ann!", false},
      {"a<b>c", "Welcome, a\\<b>c!", true},
      {"x\\<y", "Welcome, x\\\\\\<y!", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AddProfile(c.name);
    UIUtilities::ShowWindow(FindWindow("welcome1"), c.welcome1Shown);
    // Through the Lua global, as a script that changed the player calls it.
    ASSERT_TRUE(RunLua("SetWelcomeName()"));
    Ticks(2);
    const std::string expected = std::string("<outline color=\"654220\" size=\"1\">") + c.shown + "</outline>";
    EXPECT_TRUE(Shown("welcome0"));
    EXPECT_TRUE(Shown("changeplayer"));
    EXPECT_EQ(TextOf("welcome0"), expected);
    EXPECT_EQ(TextOf("welcome1"), expected);
    EXPECT_EQ(TextOf("welcome2"), expected);
    EXPECT_EQ(Shown("welcome1"), c.welcome1Shown);
    EXPECT_TRUE(Hidden("welcome2"));
    // The markup reader takes the escaped name for the typed characters.
    EXPECT_EQ(std::string(jxEscapeTextMarkup(str(c.name)).get_utf8()),
              std::string(c.shown).substr(9, std::string(c.shown).size() - 10));
  }
  EXPECT_EQ(ErrorLines(), 0u) << AllLog();
}

// A menu without some (or any) of its named children greets the profile in
// those it has; nothing fails.
TEST_F(MainMenuTest, MissingChildrenAreSkipped) {
  OpenMainMenu();
  AddProfile("Ann");
  OpenMenuScreen("scripts/menu_bare.lua", "baremenu");
  EXPECT_TRUE(Shown("welcome0"));
  EXPECT_EQ(TextOf("welcome0"), "<outline color=\"654220\" size=\"1\">Welcome, Ann!</outline>");
  OpenMenuScreen("scripts/menu_empty.lua", "emptymenu");
  Menu()->SetWelcomeName();
  TSettings::GetInstance()->DeleteUser(0);
  Menu()->SetWelcomeName();
  Ticks(5);
  EXPECT_EQ(ErrorLines(), 0u) << AllLog();
}

// Without "xsell/xsell.xml" the more-games button is hidden.
TEST_F(MainMenuTest, MoreGamesIsHiddenWithoutCrossSellData) {
  OpenMainMenu();
  EXPECT_TRUE(Hidden("moregames"));
}

class MainMenuCrossSell : public MainMenuTest {
 protected:
  MainMenuCrossSell() { mOptions.overlay = FrontEndFixtureDir("crosssell").string(); }
};

TEST_F(MainMenuCrossSell, MoreGamesStaysWithCrossSellData) {
  OpenMainMenu();
  EXPECT_TRUE(Shown("moregames"));
}

// Each menu made tells the promotional network once that its staged files
// may be committed; its frames tell it nothing more.
TEST_F(MainMenuTest, EachMenuAllowsTheCommitOnce) {
  TPromotionalNetwork* promo = TPromotionalNetwork::Create(nullptr, false);
  ASSERT_NE(promo, nullptr);
  OpenMainMenu();
  EXPECT_EQ(promo->GetSafeToCommitCount(), 1);
  Ticks(30);
  EXPECT_EQ(promo->GetSafeToCommitCount(), 1);
  OpenMenuScreen("scripts/menu_empty.lua", "emptymenu");
  Ticks(30);
  EXPECT_EQ(promo->GetSafeToCommitCount(), 2);
  TPromotionalNetwork::Destroy();
}

// The first update of the process asks nothing when the question was
// answered; otherwise it counts it as answered, takes the device's push
// permission and records "Notifications_Enabled" once. A second menu, with
// the question open again, does not take the step again.
TEST_F(MainMenuTest, TheNotificationStepIsTakenOncePerProcess) {
  std::vector<std::string> states;
  TGameState::RegisterHandler(new jxtest::TGameStateRecorder(&states));
  TSettings* settings = TSettings::GetInstance();
  settings->SetNotificationsSettingsConfirmed(false);
  settings->SetNotificationsState(false);
  SetPushNotificationsEnabled(true);
  OpenMainMenu();
  Ticks(5);
  EXPECT_TRUE(settings->GetNotificationsSettingsConfirmed());
  EXPECT_TRUE(settings->GetNotificationsState());
  const std::vector<std::string> block = {"begin-status=Notifications_Enabled", "add-value=On",
                                          "end-status=Notifications_Enabled"};
  EXPECT_EQ(states, block);

  settings->SetNotificationsSettingsConfirmed(false);
  SetPushNotificationsEnabled(false);
  OpenMenuScreen("scripts/menu_empty.lua", "emptymenu");
  Ticks(10);
  EXPECT_FALSE(settings->GetNotificationsSettingsConfirmed());
  EXPECT_TRUE(settings->GetNotificationsState());
  EXPECT_EQ(states, block);
}

// An answered question is left alone on the first update: no block.
TEST_F(MainMenuTest, AnAnsweredNotificationQuestionIsLeftAlone) {
  std::vector<std::string> states;
  TGameState::RegisterHandler(new jxtest::TGameStateRecorder(&states));
  TSettings* settings = TSettings::GetInstance();
  settings->SetNotificationsSettingsConfirmed(true);
  settings->SetNotificationsState(false);
  SetPushNotificationsEnabled(true);
  OpenMainMenu();
  Ticks(5);
  EXPECT_FALSE(settings->GetNotificationsState());
  EXPECT_TRUE(states.empty());
  EXPECT_TRUE(SMainMenuProcessState::Get().mFirstUpdateDone);
}

// A tap on the menu's background stops at the menu: the button behind it
// is not pressed.
TEST_F(MainMenuTest, TapsOnTheBackgroundStopAtTheMenu) {
  OpenMainMenu();
  OpenMenuScreen("scripts/menu_over_button.lua", "menuoverbutton");
  Tap(300, 300);
  Tap(900, 600);
  Ticks(5);
  EXPECT_FALSE(Logged("the button under the menu was pressed")) << AllLog();
}

// SetVenueAndLevel takes venues 1 to 15 and levels 1 to 10 (the level
// index one less); anything else changes nothing.
TEST_F(MainMenuTest, SetVenueAndLevelTakesOnlyValidNumbers) {
  OpenMainMenu();
  AddProfile("Ann");
  TSettings* settings = TSettings::GetInstance();
  const struct {
    const char* call;
    int venue, level;
  } cases[] = {
      {"SetVenueAndLevel(16, 1)", 2, 4}, {"SetVenueAndLevel(1, 0)", 2, 4}, {"SetVenueAndLevel(1, 11)", 2, 4},
      {"SetVenueAndLevel(0, 5)", 2, 4},  {"SetVenueAndLevel(3, 10)", 3, 9}, {"SetVenueAndLevel(15, 1)", 15, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    settings->SetCurrentVenue(2);
    settings->SetCurrentLevel(4);
    ASSERT_TRUE(RunLua(c.call));
    Ticks(2);
    EXPECT_EQ(settings->GetCurrentVenue(), c.venue);
    EXPECT_EQ(settings->GetCurrentLevel(), c.level);
  }
}

// The merge keeps the profile with the most completed levels (the first of
// a tie) and gives it, in venues 6 to 15, the best level any profile
// reached; 0 or 1 profiles stay as they are.
class MainMenuMerge : public MainMenuTest {
 protected:
  struct SProfile {
    const char* name;
    std::vector<std::pair<int, int>> reached;  // venue, last level reached
  };
  void MakeProfiles(const std::vector<SProfile>& profiles) {
    TSettings* settings = TSettings::GetInstance();
    for (const SProfile& p : profiles) {
      AddProfile(p.name);
      for (const auto& [venue, level] : p.reached) settings->SetLastLevelReachedForVenue(venue, level);
    }
  }
  std::vector<int> Reached() {
    std::vector<int> out;
    for (int v = 1; v <= 15; ++v) out.push_back(TSettings::GetInstance()->GetLastLevelReachedForVenue(v));
    return out;
  }
};

TEST_F(MainMenuMerge, TheProfileWithTheMostLevelsIsKeptWithTheBestVenues) {
  OpenMainMenu();
  // Estimates 5, 12 and 12.
  MakeProfiles({{"first", {{6, 5}}}, {"second", {{1, 9}, {7, 2}}}, {"third", {{6, 7}, {8, 5}}}});
  TSettings* settings = TSettings::GetInstance();
  for (int u = 0; u < 3; ++u) {
    settings->SetCurrentUser(u);
    EXPECT_EQ(settings->GetNumCompletedLevelsEstimate(), u == 0 ? 5 : 12) << u;
  }
  ASSERT_TRUE(RunLua("MergeUserProfiles()"));
  Ticks(2);
  ASSERT_EQ(settings->GetNumUsers(), 1);
  EXPECT_EQ(settings->GetCurrentUser(), 0);
  EXPECT_EQ(std::string(settings->GetCurrentUserName().get_utf8()), "second");
  const std::vector<int> expected = {9, -1, -1, -1, -1, 7, 2, 5, -1, -1, -1, -1, -1, -1, -1};
  EXPECT_EQ(Reached(), expected);
}

TEST_F(MainMenuMerge, NoOrOneProfileStaysAsItIs) {
  OpenMainMenu();
  TSettings* settings = TSettings::GetInstance();
  std::vector<SPrefWrite> before = mPrefWrites;
  Menu()->MergeUserProfiles();
  EXPECT_EQ(settings->GetNumUsers(), 0);
  EXPECT_EQ(mPrefWrites.size(), before.size()) << "nothing written without a profile";
  for (const SPrefWrite& w : mPrefWrites) EXPECT_NE(w.key.rfind("venue_", 0), 0u) << w.key;

  MakeProfiles({{"only", {{2, 3}, {6, 4}}}});
  const std::vector<int> reached = Reached();
  Menu()->MergeUserProfiles();
  ASSERT_EQ(settings->GetNumUsers(), 1);
  EXPECT_EQ(std::string(settings->GetCurrentUserName().get_utf8()), "only");
  EXPECT_EQ(Reached(), reached);
}

// A second menu rebinds the globals; once it is gone each of them does
// nothing, answers no value and logs one line naming itself, whatever the
// first menu (still there) does.
TEST_F(MainMenuTest, TheGlobalsOfAGoneMenuDoNothing) {
  OpenMainMenu();
  AddProfile("Ann");
  AddProfile("Bob");
  TMainMenu* first = Menu();
  OpenMenuScreen("scripts/menu_empty.lua", "emptymenu");
  TMainMenu* second = Menu();
  ASSERT_NE(second, first);
  const std::weak_ptr<const bool> secondAlive = second->GetLivenessToken();
  // The second menu's modal gets other content: the menu goes.
  RunLua("SwapToModal('scripts/metamap.lua')");
  ASSERT_TRUE(TickUntil([&] { return FindWindow("map") != nullptr; }, 50)) << TopModalName();
  Ticks(2);
  const std::shared_ptr<const bool> alive = secondAlive.lock();
  ASSERT_TRUE(alive && !*alive) << "the second menu is gone";
  TSettings* settings = TSettings::GetInstance();
  settings->SetCurrentVenue(2);
  settings->SetCurrentLevel(4);
  for (const char* global : TMainMenu::kLuaGlobals) {
    SCOPED_TRACE(global);
    const std::string call = std::string(global) + (std::string(global) == "SetVenueAndLevel" ? "(3, 10)" : "()");
    EXPECT_EQ(Eval("select('#', " + call + ")"), "0");
    EXPECT_EQ(LoggedCount(std::string("Lua global ") + global + ": its object is gone"), 1u) << AllLog();
  }
  EXPECT_EQ(settings->GetNumUsers(), 2) << "no merge";
  EXPECT_EQ(settings->GetCurrentVenue(), 2);
  EXPECT_EQ(settings->GetCurrentLevel(), 4);
  EXPECT_TRUE(first->mOverlayRunning) << "the first menu is not the one the globals were bound to";
}

// The update task holds the menu weakly: replacing the content of the
// menu's modal destroys the menu and keeps the modal and its task, which
// ends at its next run without touching the menu.
TEST_F(MainMenuTest, RefillingTheMenusModalEndsItsTask) {
  OpenMainMenu();
  OpenMenuScreen("scripts/menu_empty.lua", "emptymenu");
  TMainMenu* menu = Menu();
  TUpdateMainMenuTask probe(menu, menu->GetLivenessToken());
  EXPECT_TRUE(probe.Animate());
  RunLua("SwapToModal('scripts/metamap.lua')");
  ASSERT_TRUE(TickUntil([&] { return FindWindow("map") != nullptr; }, 50)) << TopModalName();
  Ticks(2);
  EXPECT_EQ(TopModalName(), "metamap_window") << "the modal stays, named by its new content";
  EXPECT_EQ(Menu(), nullptr);
  EXPECT_FALSE(probe.Animate());
  Ticks(30);
  EXPECT_EQ(ErrorLines(), 0u) << AllLog();
}

// The two process values of the menu go with a reset of the services.
TEST(MainMenuProcessState, AResetForgetsTheLastBlinkAndTheFirstUpdate) {
  TEngineServices::Reset();
  SMainMenuProcessState::Get().mLastBlinkStart = 12345;
  SMainMenuProcessState::Get().mFirstUpdateDone = true;
  TEngineServices::Reset();
  EXPECT_EQ(SMainMenuProcessState::Get().mLastBlinkStart, 0u);
  EXPECT_FALSE(SMainMenuProcessState::Get().mFirstUpdateDone);
  TEngineServices::Reset();
}

}  // namespace
