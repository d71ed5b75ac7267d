// The A/B tests in the engine as the game runs it: their Lua globals, the
// presses they count in the settings' store, and their status blocks read
// back from the metrics handler's comma-separated file.
#include "app/abtest/abtestmanager.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/abtest/abtest_planningbackbutton.h"
#include "app/abtest/abtest_showcomics.h"
#include "app/settings.h"
#include "core/debug.h"
#include "core/game_state.h"
#include "core/metrics/glimmerlyhandler.h"
#include "mobile/profiles/profilesmodule.h"
#include "support/scratch.h"
#include "support/window_system_fixture.h"

using namespace CV52;

namespace {

// One line of the metrics file: the block's name and its values (the date,
// time and play-time columns left out).
struct SBlock {
  std::string name;
  std::vector<std::string> values;
  bool operator==(const SBlock& o) const { return name == o.name && values == o.values; }
};

std::ostream& operator<<(std::ostream& os, const SBlock& b) {
  os << b.name << "[";
  for (const std::string& v : b.values) os << v << ";";
  return os << "]";
}

class ABTests : public jxtest::WindowScriptFixture {
 protected:
  void SetUp() override {
    jxtest::WindowScriptFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(TProfilesModule::Create(), nullptr);
    ASSERT_NE(TSettings::CreateSettings(), nullptr);
    mFolder = jxTestMakeTempDir("jx-abtest");
    ASSERT_FALSE(mFolder.empty());
    TGameState* state = TGameState::GetInstance();
    ASSERT_NE(state, nullptr);
    TGameState::RegisterHandler(new TGlimmerlyHandler());
    state->SetState(str("userdatadir"), str(mFolder.c_str()));
    mManager = TABTestManager::Create();
  }
  void TearDown() override {
    TSettings::DeleteSettings();
    TProfilesModule::Destroy();
    jxtest::WindowScriptFixture::TearDown();
    if (!mFolder.empty()) jxTestRemoveTree(mFolder);
  }

  std::vector<SBlock> Blocks() const {
    std::vector<SBlock> blocks;
    const std::optional<std::string> text = jxTestReadFileIfAny(mFolder + "/metrics.txt");
    if (!text) return blocks;
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::vector<std::string> fields;
      std::istringstream cells(line);
      for (std::string cell; std::getline(cells, cell, ',');) fields.push_back(cell);
      if (fields.size() < 4) {
        blocks.push_back({"<short line> " + line, {}});
        continue;
      }
      blocks.push_back({fields[0], std::vector<std::string>(fields.begin() + 4, fields.end())});
    }
    return blocks;
  }

  std::string mFolder;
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
