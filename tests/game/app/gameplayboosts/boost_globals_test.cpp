// The boost menu's Lua globals in the engine as the game runs it: the count
// by external identifier and the free boost's award, which closes the menu
// only when it is the top modal window and has the level's window refresh
// its boost button and resume.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/gameplayboosts/gameplayboostmanager.h"
#include "app/gameplayboosts/gameplayboostsmenu.h"
#include "app/gameplayboosts/levelboosttarget.h"
#include "app/settings.h"
#include "base/debug.h"
#include "core/file/file.h"
#include "core/window/modal_window.h"
#include "mobile/profiles/profilesmodule.h"
#include "support/scratch.h"
#include "support/window_system_fixture.h"

using namespace CV52;

namespace {

// The level's window as the inventory sees it.
class TLevelProbe : public TWindow, public TLevelBoostTarget {
 public:
  void RefreshBoostButton() override { mCalls.push_back("refresh"); }
  void Resume() override { mCalls.push_back("resume"); }
  std::vector<std::string> mCalls;
};

class BoostGlobals : public jxtest::WindowScriptFixture {
 protected:
  void SetUp() override {
    jxtest::WindowScriptFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(TProfilesModule::Create(), nullptr);
    ASSERT_NE(TSettings::CreateSettings(), nullptr);
    // The globals come before the inventory, as at the game's start.
    TGameplayBoostManager::RegisterLuaModule();
    jxTestWriteFile(mSandbox->Content("assets/gameplayboosts.json"),
                    "{\"boosts\": [{\"ID\": \"boost.time\", \"iTunesIDPostFix\": \"currency.time\"}]}");
    TFile::ScanForResources();
  }
  void TearDown() override {
    TGameplayBoostManager::Destroy();
    TSettings::DeleteSettings();
    TProfilesModule::Destroy();
    jxtest::WindowScriptFixture::TearDown();
  }
  TGameplayBoostManager* MakeInventory() {
    TGameplayBoostManager* manager = TGameplayBoostManager::Create();
    EXPECT_TRUE(manager->LoadBoosts());
    return manager;
  }
};

}  // namespace

TEST_F(BoostGlobals, CountsByExternalIdentifierAndWithoutAnInventoryAnswerZero) {
  {
    TDbgCapture log;
    EXPECT_EQ(Eval("GetBoostCount('com.example.currency.time')"), "0");
    Lua("AwardFreeBoost('com.example.currency.time')");
    EXPECT_EQ(log.Count("no boost inventory"), 2u);
  }
  EXPECT_FALSE(TSettings::GetInstance()->GetFreeBoostReceived());
  TGameplayBoostManager* manager = MakeInventory();
  manager->IncrementBoostCount("boost.time", 2);
  EXPECT_EQ(Eval("GetBoostCount('com.example.currency.time')"), "2");
  EXPECT_EQ(Eval("GetBoostCount('com.example.time')"), "0");
  EXPECT_EQ(Eval("GetBoostCount()"), "0");
}

// The award adds one, sets the free boost for good, closes the menu only
// when it is on top, and reaches the level's window.
TEST_F(BoostGlobals, TheFreeBoostClosesTheMenuOnlyWhenOnTopAndResumesTheLevel) {
  TGameplayBoostManager* manager = MakeInventory();
  auto* level = new TLevelProbe();
  level->SetName(str("GameWindow"));
  mScreen->AdoptChild(level, false);

  PushDialog("gameplayboostsmenu");
  PushDialog("other");
  Lua("AwardFreeBoost('store.currency.time')");
  EXPECT_EQ(manager->GetBoostCount("boost.time"), 1);
  EXPECT_TRUE(TSettings::GetInstance()->GetFreeBoostReceived());
  ASSERT_NE(mWm->GetTopModalWindow(), nullptr);
  EXPECT_EQ(mWm->GetTopModalWindow()->GetName().get_utf8(), std::string("other")) << "not on top: stays";
  EXPECT_EQ(level->mCalls, (std::vector<std::string>{"refresh", "resume"}));

  mWm->PopModal(str("other"));
  Lua("AwardFreeBoost('store.currency.time')");
  EXPECT_EQ(manager->GetBoostCount("boost.time"), 2);
  EXPECT_NE(mWm->GetTopModalWindow()->GetName().get_utf8(), std::string("gameplayboostsmenu")) << "closed";
  EXPECT_EQ(level->mCalls.size(), 4u);

  // A "GameWindow" that is no level is left alone; an unknown identifier
  // awards nothing.
  level->SetName(str("GameWindowOld"));
  auto* plain = new TWindow();
  plain->SetName(str("GameWindow"));
  mScreen->AdoptChild(plain, false);
  Lua("AwardFreeBoost('store.currency.time') AwardFreeBoost('store.currency.none')");
  EXPECT_EQ(manager->GetBoostCount("boost.time"), 3);
  EXPECT_EQ(level->mCalls.size(), 4u);
}

TEST_F(BoostGlobals, TheMenuWindowIsAPlainWindowOfItsOwnType) {
  TGameplayBoostsMenu menu;
  EXPECT_EQ(std::string(menu.GetTypeName()), "TGameplayBoostsMenu");
  EXPECT_TRUE(menu.IsKindOf(TGameplayBoostsMenu::ClassId()));
  EXPECT_TRUE(menu.IsKindOf(TWindow::ClassId()));
  EXPECT_FALSE(TWindow().IsKindOf(TGameplayBoostsMenu::ClassId()));
}
