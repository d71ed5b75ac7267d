// The A/B tests in the engine as the game runs it: their Lua globals, the
// presses they count in the settings' store, and their status blocks read
// back from the metrics handler's comma-separated file.
#include "app/abtest/abtestmanager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/abtest/abtest_planningbackbutton.h"
#include "app/abtest/abtest_showcomics.h"
#include "app/settings.h"
#include "base/debug.h"
#include "game/app/addons/addons_fixture.h"

using namespace CV52;

namespace {

using addonstest::SBlock;

// The game's helpers' fixture, with the A/B test manager made.
class ABTests : public addonstest::AddonsTest {
 protected:
  void SetUp() override {
    addonstest::AddonsTest::SetUp();
    if (HasFatalFailure()) return;
    mManager = TABTestManager::Create();
  }

  TABTestManager* mManager = nullptr;
};

}  // namespace

// Every launch is in group B of the planning test and in group A of the
// comics test: the globals answer so, and the activation records the
// launch block with no values.
TEST_F(ABTests, GroupsAreFixedAndTheLaunchBlockIsB) {
  EXPECT_EQ(Eval("ABTest_UsePlanningBackButton()"), "false");
  EXPECT_EQ(Eval("ABTest_ShowComics()"), "true");
  ASSERT_NE(mManager->GetTest(str("planning_back_button")), nullptr);
  ASSERT_NE(mManager->GetTest(str("show_comics")), nullptr);
  EXPECT_EQ(mManager->GetTest(str("other")), nullptr);
  EXPECT_FALSE(mManager->GetTest(str("planning_back_button"))->IsUserA());
  EXPECT_TRUE(mManager->GetTest(str("show_comics"))->IsUserA());
  EXPECT_TRUE(mManager->GetTest(str("show_comics"))->IsEnabled());
  mManager->OnActivate();
  mManager->OnActivate();
  EXPECT_EQ(Blocks(), (std::vector<SBlock>{{"GameLaunch_B", {}}, {"GameLaunch_B", {}}}));
}

// The deactivation's block: the completed-levels estimate, wins and losses,
// the star and planning ratios per game and the back-button presses.
TEST_F(ABTests, ThePlanningBlockReportsRatiosPerGame) {
  mManager->OnDeactivate();
  TSettings& settings = *TSettings::GetInstance();
  settings.CreateNewUser(str("Ann"));
  settings.SetLastLevelReachedForVenue(1, 9);
  settings.SetLastLevelReachedForVenue(2, 4);
  settings.SetWinCount(3);
  settings.SetLossCount(1);
  settings.SetStarRatingCount(3);
  settings.SetCorrectPlanningChoicesCount(2);
  Lua("ABTest_BackButtonPressed() ABTest_BackButtonPressed()");
  EXPECT_EQ(settings.GetABTestBackButtonPressCount(), 2);
  Lua("SendABTestBackButtonMetric()");
  // Stars without games: still 0.
  settings.SetWinCount(0);
  settings.SetLossCount(0);
  mManager->OnDeactivate();
  EXPECT_EQ(Blocks(), (std::vector<SBlock>{
                          {"Planning_Back_Button_B", {"0", "0:0", "0.000", "0.000", "0"}},
                          {"Planning_Back_Button_B", {"14", "3:1", "0.750", "0.500", "2"}},
                          {"Planning_Back_Button_B", {"14", "0:0", "0.000", "0.000", "2"}},
                      }));
}

// The globals go with their tests.
TEST_F(ABTests, GlobalsOfAGoneManagerDoNothing) {
  TEngineServices::Get().mGameServices.Remove<TABTestManager>().reset();
  TDbgCapture log;
  EXPECT_EQ(Eval("select('#', ABTest_ShowComics())"), "0");
  Lua("ABTest_BackButtonPressed()");
  EXPECT_EQ(log.Count("ERROR Lua global"), 2u);
  EXPECT_EQ(TSettings::GetInstance()->GetABTestBackButtonPressCount(), 0);
}
