// The upgrade dialog on the sample content through the level harness,
// opened as a won level queues it ("scripts/upgradeswindow.lua" through
// DisplayDialog): the offers it lays out from the priority lists and the
// items (the sample's items, with a test's own priority list for venue 17,
// past the fifteen the sample lists),
// the venue's record as the preferences hold it, what SaveUpgrade records
// and where the story goes, the confirmation button, the highlights drawn
// under the buttons (read back), the level's pause permission while the
// dialog lives, the arcade answer of the sample script, the calls that
// must do nothing, and a dialog whose script fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/gamemetrics/gamemetricsmanager.h"
#include "core/game_state.h"
#include "core/stringtable.h"
#include "core/window/button.h"
#include "core/window/image.h"
#include "core/window/text_window.h"
#include "frontend/upgradedialog.h"
#include "game/support/level_play_fixture.h"
#include "gameplay/gamelevel.h"
#include "gameplay/lookups.h"
#include "support/game_state_recorder.h"
#include "support/scratch.h"

namespace {

using namespace CV52;
using leveltest::LevelPlayTest;

// The sample's rollover and selected pictures (tools/make-sample-level.py).
constexpr uint32_t kUpgradeRollover = 0x78C8FF;
constexpr uint32_t kUpgradeSelected = 0xFF9628;

class UpgradeDialogTest : public LevelPlayTest {
 protected:
  void SetUp() override {
    LevelPlayTest::SetUp();
    if (HasFatalFailure()) return;
    TGameState::RegisterHandler(new jxtest::TGameStateRecorder(&mStates));
  }
  // The content's flow started, without a level.
  void StartMenu() {
    ASSERT_TRUE(StartContent());
    ASSERT_TRUE(TickUntil([this] { return TopModalName() == "mainmenu"; }, 50));
  }
  TUpgradeDialog* Dialog() { return TWindow::GetCast<TUpgradeDialog>(FindWindow("upgradeDialog")); }
  // Level 1.2 (index 1) won and its outro closed: the level queues the
  // upgrade dialog for the screen flow, which runs it with the next message
  // it gets, and that message is sent.
  void WinTheSecondLevelAndWakeTheFlow() {
    TGameLevel* level = PlayLevel(1, 1);
    ASSERT_NE(level, nullptr);
    // The testers' switch wins at any score; the level-end screen offers
    // "continue" for a score at its goal.
    level->GetScoreTable().SetScore(level->GetScoreTable().mGoalScore);
    Prefs()->SetInt(str("instantwin"), 1, -1, false);
    ASSERT_TRUE(TapWindow("pause"));
    ASSERT_EQ(level->GetGameMode(), TGameLevel::GM_WON);
    Prefs()->SetInt(str("instantwin"), 0, -1, false);
    ASSERT_TRUE(TickUntil([this] { return TopModalName() == "outro"; }, 100)) << TopModalName();
    ASSERT_TRUE(TapWindow("continue"));
    ASSERT_TRUE(TickUntil([this] { return Eval("#gCommandQueue") == "1"; }, 50));
    RunLua("PostMessage(CreateNamedMessage('wake'))");
  }
  // Opens the dialog as a won level queues it, at that venue and level
  // index, and waits until it is made.
  TUpgradeDialog* Open(int venue, int level) {
    TSettings::GetInstance()->SetCurrentVenue(venue);
    SetLevelIndex(level);
    // Run while the screen flow waits, the text becomes the flow's command,
    // as the queued command of a won level does.
    RunLua("DisplayDialog{ [=====[scripts/upgradeswindow.lua]=====], body=[=====[]=====], "
           "title=[=====[Select Upgrade]=====], name=[=====[UpgradeWindow]=====] }");
    if (!TickUntil([this] { return Dialog() != nullptr && TopModalName() == "UpgradeWindow"; }, 50))
      ADD_FAILURE() << "no dialog; top " << TopModalName() << ", queue " << Eval("#gCommandQueue");
    return Dialog();
  }
  // The level index as a script sets it, without the settings' checks.
  void SetLevelIndex(int level) {
    Prefs()->SetInt(str("currentLevel"), level, User(), false);
    ASSERT_EQ(TSettings::GetInstance()->GetCurrentLevel(), level);
  }
  int32_t User() { return TSettings::GetInstance()->GetCurrentUser(); }
  void SetRecord(int venue, const std::vector<int32_t>& entries) {
    std::string bytes;
    for (int32_t v : entries)
      for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * b)) & 0xFF));
    Prefs()->SetBinary(str::getFormatted("levelUpgrade%d", venue), bytes.data(), static_cast<unsigned>(bytes.size()),
                       User(), false);
  }
  // Closes the dialog without a pick and waits until it is gone.
  void CloseDialog() {
    TUpgradeDialog* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    const std::shared_ptr<const bool> alive = dialog->GetLivenessToken();
    RunLua("DoPopModal('UpgradeWindow')");
    ASSERT_TRUE(TickUntil([&] { return !*alive; }, 50));
  }
  // The upgrade columns of the metrics line a level end writes now: the
  // three offers and the pick.
  std::string UpgradeMetrics() {
    std::string line;
    TGameMetricsManager* metrics = TGameMetricsManager::Instance();
    metrics->SetLineSink([&line](const str& l) { line = l.get_utf8(); });
    metrics->DumpStoryLevelData(1, 1, 0, 0, 0, 0, false);
    metrics->SetLineSink(nullptr);
    while (!line.empty() && line.back() == '\n') line.pop_back();
    size_t at = line.size();
    for (int commas = 0; commas < 4 && at != std::string::npos; ++commas) at = line.rfind(", ", at - 1);
    return at == std::string::npos ? line : line.substr(at + 2);
  }
  std::string DescriptionOf(TUpgradeDialog* dialog, int k) {
    return dialog->mDescriptions[static_cast<size_t>(k)].GetText().get_utf8();
  }

  std::vector<std::string> mStates;
};

TEST_F(UpgradeDialogTest, TheOffersFollowThePriorityListThePrerequisitesAndWhatIsOwned) {
  StartMenu();
  const struct {
    const char* name;
    const char* priority;           // UpgradePriorityVenue17
    std::vector<int32_t> record;    // levelUpgrade17
    int level;
    std::array<int32_t, 3> offers;
  } cases[] = {
      {"no prerequisites: the first three in order", "{1, 3, 5, 7}", {}, 0, {1, 3, 5}},
      {"a prerequisite chosen at a lower index", "{2, 3}", {1}, 1, {2, 3, -1}},
      {"a prerequisite not owned is skipped, the next tried", "{2, 4, 3}", {}, 0, {3, -1, -1}},
      {"a prerequisite chosen at this index or later is not owned", "{2, 1}", {0, 1, 1}, 1, {1, -1, -1}},
      {"a negative prerequisite is never offered", "{19, 1}", {}, 0, {1, -1, -1}},
      {"owned ids are skipped", "{1, 3, 2}", {1}, 1, {3, 2, -1}},
      {"the first id below 1 ends the list", "{1, 0, 3}", {}, 0, {1, -1, -1}},
      {"a negative id ends the list", "{3, -2, 1}", {}, 0, {3, -1, -1}},
      {"an item the table lacks has no prerequisite", "{17}", {}, 0, {17, -1, -1}},
      {"a level index past the record reads its ten entries", "{1, 2}", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 12,
       {2, -1, -1}},
      {"nothing offered", "{19}", {}, 0, {-1, -1, -1}},
      {"no list for the venue", "nil", {}, 0, {-1, -1, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunLua(std::string("UpgradePriorityVenue17 = ") + c.priority);
    SetRecord(17, c.record);
    TUpgradeDialog* dialog = Open(17, c.level);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->mChoices, c.offers);
    int offered = 0;
    for (int k = 0; k < 3; ++k) {
      const int32_t id = c.offers[static_cast<size_t>(k)];
      const std::string button = "button" + std::to_string(k + 1);
      if (id < 1) {
        EXPECT_EQ(FindWindow(button), nullptr) << button << " is removed";
        continue;
      }
      ++offered;
      EXPECT_TRUE(Shown(button.c_str())) << button;
      // The description and the icons of its item.
      // The item the table lacks has no description.
      const std::string text =
          id == 17 ? "" : Strings()->GetString(str::getFormatted("upgradeDesc%d", id)).get_utf8();
      EXPECT_EQ(DescriptionOf(dialog, k), text);
      auto* layered = TWindow::GetCast<TLayeredWindow>(FindWindow(button));
      ASSERT_NE(layered, nullptr);
      EXPECT_EQ(layered->GetCurrentLayer(), 0);
      for (int layer = 0; layer < 4; ++layer) {
        const std::vector<TWindow*>& windows = layered->GetLayer(layer);
        ASSERT_FALSE(windows.empty());
        auto* icon = TWindow::GetCast<TImage>(windows.front());
        ASSERT_NE(icon, nullptr) << "layer " << layer;
        const std::string picture =
            str::getFormatted(layer % 2 ? "ui/upgrades/icon_%d_down" : "ui/upgrades/icon_%d", id).get_utf8();
        if (id != 17) { EXPECT_EQ(icon->GetTexture(), TTexture::Get(str(picture.c_str()))) << "layer " << layer; }
      }
    }
    // "chooseok" waits for a pick, also with nothing to pick.
    EXPECT_FALSE(Shown("chooseok"));
    EXPECT_EQ(UpgradeMetrics(), str::getFormatted("%d, %d, %d, -1", c.offers[0], c.offers[1], c.offers[2]).get_utf8())
        << offered << " offered";
    CloseDialog();
  }
}

TEST_F(UpgradeDialogTest, TheVenuesRecordIsReadAsFarAsItGoesAndWrittenAsFortyBytes) {
  StartMenu();
  const int32_t user = User();
  const struct {
    const char* name;
    std::vector<int32_t> stored;  // empty: no record; entries are int32
    size_t extraBytes;
    std::array<int32_t, 10> read;
  } cases[] = {
      {"absent", {}, 0, {}},
      {"44 bytes", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 0, {}},
      {"8 bytes", {24, 31}, 0, {24, 31, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"40 bytes", {1, 0, 3, 0, 0, 0, 0, 0, 0, 32}, 0, {1, 0, 3, 0, 0, 0, 0, 0, 0, 32}},
      {"6 bytes: the last entry in part", {24}, 2, {24, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Prefs()->SetBinary(str("levelUpgrade3"), "", 0, user, false);
    if (c.stored.empty()) {
      // A fresh venue: nothing under its key.
      EXPECT_EQ(TUpgradeDialog::ReadLevelUpgrades(9, user), (TUpgradeDialog::TLevelUpgrades{}));
      continue;
    }
    SetRecord(3, c.stored);
    if (c.extraBytes) {
      std::string bytes(4 * c.stored.size(), '\0');
      Prefs()->GetBinary(str("levelUpgrade3"), bytes.data(), static_cast<unsigned>(bytes.size()), user);
      bytes.append(c.extraBytes, '\x01');
      Prefs()->SetBinary(str("levelUpgrade3"), bytes.data(), static_cast<unsigned>(bytes.size()), user, false);
    }
    const TUpgradeDialog::TLevelUpgrades read = TUpgradeDialog::ReadLevelUpgrades(3, user);
    if (c.extraBytes) {
      // The partial entry's two bytes land in entry 1's low bytes.
      EXPECT_EQ(read[0], c.read[0]);
      EXPECT_EQ(read[1], 0x0101);
    } else {
      EXPECT_EQ(read, c.read);
    }
  }
  // Written: ten little-endian int32, 40 bytes.
  mPrefWrites.clear();
  ASSERT_TRUE(TUpgradeDialog::WriteLevelUpgrades(3, user, {24, 0, 0x01020304, 0, 0, 0, 0, 0, 0, -1}));
  ASSERT_NE(LastWrite("levelUpgrade3"), nullptr);
  ASSERT_EQ(Prefs()->GetBinary(str("levelUpgrade3"), nullptr, 0, user), 40);
  std::string bytes(40, '\0');
  ASSERT_EQ(Prefs()->GetBinary(str("levelUpgrade3"), bytes.data(), 40, user), 0);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x18\0\0\0", 4));
  EXPECT_EQ(bytes.substr(8, 4), std::string("\x04\x03\x02\x01", 4));
  EXPECT_EQ(bytes.substr(36, 4), std::string("\xff\xff\xff\xff", 4));
}

TEST_F(UpgradeDialogTest, SavingRecordsThePickAndMovesTheStoryOn) {
  StartMenu();
  const struct {
    const char* name;
    int venue, level;
    int button;                     // 0 to 2
    std::vector<int32_t> before;    // the venue's record before
    int32_t id;                     // what the button offers
    const char* subtype;
    int venueAfter, levelAfter;
    const char* next;
  } cases[] = {
      {"level index 1 of venue 1", 1, 1, 1, {}, 24, "server_1", 1, 2, "SwapToModal('scripts/invitation.lua');"},
      {"a replay overwrites this index only", 1, 3, 1, {1, 24, 0, 31, 0, 25}, 2, "appetizer_2", 1, 4,
       "SwapToModal('scripts/invitation.lua');"},
      {"the last level of venue 2: venue 3 and the map", 2, 9, 0, {}, 3, "dinner_1", 3, 0,
       "SwapToModal('scripts/metamap.lua');"},
      {"the last level of venue 5 stays", 5, 9, 0, {1}, 2, "appetizer_2", 5, 9, "SwapToModal('scripts/metamap.lua');"},
      {"the last level of venue 15 stays", 15, 9, 2, {}, 3, "dinner_1", 15, 9, "SwapToModal('scripts/metamap.lua');"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetRecord(c.venue, c.before);
    TUpgradeDialog* dialog = Open(c.venue, c.level);
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->mChoices[static_cast<size_t>(c.button)], c.id);
    const std::array<int32_t, 3> offers = dialog->mChoices;
    const int global = TSettings::GetInstance()->GetCurrentLevelGlobal();
    TUpgradeDialog::TLevelUpgrades expected = TUpgradeDialog::ReadLevelUpgrades(c.venue, User());
    expected[static_cast<size_t>(c.level)] = c.id;
    mStates.clear();
    mPrefWrites.clear();
    mLuaTexts.clear();
    const std::shared_ptr<const bool> alive = dialog->GetLivenessToken();
    ASSERT_TRUE(TapWindow("button" + std::to_string(c.button + 1)));
    EXPECT_EQ(dialog->mSelected, c.button);
    ASSERT_TRUE(Shown("chooseok"));
    ASSERT_TRUE(TapWindow("chooseok"));
    ASSERT_TRUE(TickUntil([&] { return !*alive; }, 50)) << "the dialog closes";
    // The Purchase block comes first; the next screen may record its own
    // (the invitation its "Start_Level").
    const std::vector<std::string> purchase{"begin-status=Purchase", "add-value=" + std::to_string(global),
                                            "add-value=upgrades", std::string("add-value=") + c.subtype,
                                            "end-status=Purchase"};
    ASSERT_GE(mStates.size(), purchase.size());
    EXPECT_EQ(std::vector<std::string>(mStates.begin(), mStates.begin() + static_cast<long>(purchase.size())),
              purchase);
    EXPECT_EQ(std::count(mStates.begin(), mStates.end(), "begin-status=Purchase"), 1);
    EXPECT_EQ(TUpgradeDialog::ReadLevelUpgrades(c.venue, User()), expected);
    ASSERT_NE(LastWrite(str::getFormatted("levelUpgrade%d", c.venue).get_utf8()), nullptr);
    EXPECT_EQ(Prefs()->GetBinary(str::getFormatted("levelUpgrade%d", c.venue), nullptr, 0, User()), 40);
    EXPECT_EQ(TSettings::GetInstance()->GetCurrentVenue(), c.venueAfter);
    EXPECT_EQ(TSettings::GetInstance()->GetCurrentLevel(), c.levelAfter);
    EXPECT_TRUE(RanText(c.next)) << "ran: " << (mLuaTexts.empty() ? "" : mLuaTexts.back().text);
    EXPECT_EQ(UpgradeMetrics(),
              str::getFormatted("%d, %d, %d, %d", offers[0], offers[1], offers[2], c.id).get_utf8());
    // The next screen is built in the place of the menu (the next case's
    // dialog opens over it).
    const char* shown = std::string(c.next).find("invitation") != std::string::npos ? "plan" : "map";
    ASSERT_TRUE(TickUntil([&] { return FindWindow(shown) != nullptr; }, 50)) << TopModalName();
  }
}

// A button with nothing behind it, a pick out of range, a save without a
// pick, a level index past the record and calls after the dialog went: each
// is harmless, the last three each with one line.
TEST_F(UpgradeDialogTest, CallsThatCannotPickDoNothingHarmful) {
  StartMenu();
  RunLua("UpgradePriorityVenue17 = {1}");
  SetRecord(17, {});
  TUpgradeDialog* dialog = Open(17, 2);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(FindWindow("button2"), nullptr);
  // Out of range: ignored.
  for (const char* call : {"SelectUpgrade(7)", "SelectUpgrade(-1)", "SelectUpgrade(3)"}) {
    RunLua(call);
    EXPECT_EQ(dialog->mSelected, -1) << call;
  }
  EXPECT_EQ(LoggedCount("SelectUpgrade("), 3u);
  EXPECT_FALSE(Shown("chooseok"));
  // No pick: the dialog stays, nothing is written.
  mPrefWrites.clear();
  mLuaTexts.clear();
  RunLua("SaveUpgrade()");
  Ticks(3);
  EXPECT_TRUE(Logged("SaveUpgrade without a selected upgrade"));
  EXPECT_EQ(Dialog(), dialog);
  EXPECT_TRUE(mPrefWrites.empty());
  EXPECT_TRUE(mStates.empty());
  // A button without an offer (the script may call it): metrics only, and
  // the story moves on.
  RunLua("SelectUpgrade(2)");
  EXPECT_TRUE(Shown("chooseok"));
  const std::shared_ptr<const bool> alive = dialog->GetLivenessToken();
  ASSERT_TRUE(TapWindow("chooseok"));
  ASSERT_TRUE(TickUntil([&] { return !*alive; }, 50));
  EXPECT_EQ(std::count(mStates.begin(), mStates.end(), "begin-status=Purchase"), 0);
  EXPECT_EQ(LastWrite("levelUpgrade17"), nullptr);
  EXPECT_EQ(TSettings::GetInstance()->GetCurrentLevel(), 3);
  EXPECT_TRUE(RanText("SwapToModal('scripts/invitation.lua');"));
  EXPECT_EQ(UpgradeMetrics(), "1, -1, -1, -1");
  // The globals now belong to a dialog that is gone.
  mLuaTexts.clear();
  RunLua("SelectUpgrade(0) SaveUpgrade()");
  Ticks(2);
  EXPECT_EQ(LoggedCount("Lua global SelectUpgrade: "), 1u);
  EXPECT_EQ(LoggedCount("Lua global SaveUpgrade: "), 1u);
  EXPECT_FALSE(RanText("SwapToModal")) << "a late call moves nothing on";

  // A level index past the record: nothing stored, the story moves on.
  ASSERT_TRUE(TickUntil([this] { return FindWindow("plan") != nullptr; }, 50)) << "the invitation";
  // Venue 7 with the sample's own list.
  dialog = Open(7, 12);
  ASSERT_NE(dialog, nullptr);
  mPrefWrites.clear();
  mStates.clear();
  const std::shared_ptr<const bool> alive2 = dialog->GetLivenessToken();
  ASSERT_TRUE(TapWindow("button1"));
  ASSERT_TRUE(TapWindow("chooseok"));
  ASSERT_TRUE(TickUntil([&] { return !*alive2; }, 50));
  EXPECT_EQ(LastWrite("levelUpgrade7"), nullptr);
  EXPECT_TRUE(Logged("level index 12 of venue 7 is outside 0 to 9"));
  EXPECT_EQ(mStates.size(), 5u) << "the pick still reaches metrics";
  // Past the story's venues: the venue and the index stay.
  EXPECT_EQ(TSettings::GetInstance()->GetCurrentVenue(), 7);
  EXPECT_EQ(TSettings::GetInstance()->GetCurrentLevel(), 12);
  EXPECT_TRUE(RanText("SwapToModal('scripts/metamap.lua');"));
}

// While the dialog lives the level behind it cannot be paused; closing it
// gives the permission back. A dialog that outlives its level leaves the
// level alone when it goes.
TEST_F(UpgradeDialogTest, TheLevelCannotBePausedWhileTheDialogLives) {
  TGameLevel* level = PlayLevel(1, 1);
  ASSERT_NE(level, nullptr);
  ASSERT_TRUE(level->mPauseAllowed);
  ASSERT_NE(Open(1, 1), nullptr);
  EXPECT_FALSE(level->mPauseAllowed);
  CloseDialog();
  EXPECT_TRUE(level->mPauseAllowed);

  // The level goes first.
  ASSERT_NE(Open(1, 1), nullptr);
  const std::shared_ptr<const bool> levelAlive = level->GetLivenessToken();
  mWm->SafeDestroyWindow(level);
  ASSERT_TRUE(TickUntil([&] { return !*levelAlive; }, 10));
  CloseDialog();
}

// The selected button shows the selected picture under it, also while the
// finger is down on another button, which shows the hover picture.
TEST_F(UpgradeDialogTest, TheSelectionAndTheHoverAreDrawnUnderTheButtons) {
  StartMenu();
  TUpgradeDialog* dialog = Open(1, 1);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(TapWindow("button1"));
  ASSERT_EQ(dialog->mSelected, 0);
  int x = 0, y = 0;
  ASSERT_TRUE(CentreOf("button2", &x, &y));
  Touch(TEvent::TTouchInfo::kBegan, x, y);
  Tick();
  ASSERT_EQ(TWindow::GetCast<TButton>(FindWindow("button2"))->GetState(), TButton::kDown);
  Draw();
  // Just left of each button, inside the 200 x 160 picture under it.
  TRect r1, r2, r3;
  FindWindow("button1")->GetWindowRect(&r1);
  FindWindow("button2")->GetWindowRect(&r2);
  FindWindow("button3")->GetWindowRect(&r3);
  const int inside = 15;
  EXPECT_EQ(Pixel(r1.left - inside, (r1.top + r1.bottom) / 2), kUpgradeSelected);
  EXPECT_EQ(Pixel(r2.left - inside, (r2.top + r2.bottom) / 2), kUpgradeRollover);
  EXPECT_NE(Pixel(r3.left - inside, (r3.top + r3.bottom) / 2), kUpgradeRollover);
  EXPECT_NE(Pixel(r3.left - inside, (r3.top + r3.bottom) / 2), kUpgradeSelected);
  // Lifted off the button: no hover; the selection moves only with a press.
  Touch(TEvent::TTouchInfo::kCancelled, x, y);
  Tick();
  Draw();
  EXPECT_EQ(Pixel(r1.left - inside, (r1.top + r1.bottom) / 2), kUpgradeSelected);
  EXPECT_NE(Pixel(r2.left - inside, (r2.top + r2.bottom) / 2), kUpgradeRollover);
  ASSERT_TRUE(TapWindow("button2"));
  Draw();
  EXPECT_EQ(Pixel(r2.left - inside, (r2.top + r2.bottom) / 2), kUpgradeSelected);
  EXPECT_NE(Pixel(r1.left - inside, (r1.top + r1.bottom) / 2), kUpgradeSelected);
}

// An arcade copy of the first sample level with a button that opens the
// upgrade pick, as an arcade level's screen has.
class UpgradeDialogArcadeTest : public UpgradeDialogTest {
 protected:
  UpgradeDialogArcadeTest() {
    MakeOverlay("upgradearcade");
    jxTestWriteFile(mOptions.overlay + "/scripts/game1.1.lua",
                    SampleAsset("scripts/game1.1.lua") + "\nlevelSetting.mode = \"endless\"\n");
    std::string screen = SampleAsset("scripts/maingamewindow.lua");
    const std::string window = "GameWindow { name = \"GameWindow\", x = 0, y = 0, w = screenWidth, h = screenHeight }";
    const size_t at = screen.find(window);
    if (at == std::string::npos) return;
    screen.insert(at + window.size(),
                  ",\n  Button { name = \"upgrade\", x = 10, y = 170,\n"
                  "           graphics = { \"ui/hud_boosts\", \"ui/hud_boosts\", \"ui/hud_boosts\" },\n"
                  "           command = function() OpenArcadeUpgrade() end }");
    jxTestWriteFile(mOptions.overlay + "/scripts/maingamewindow.lua", screen);
  }
};

// An arcade level waiting for a pick (mode 15): the sample script answers
// with the selected button's upgrade through the preferences and closes the
// dialog; the level applies the pick and plays on. The dialog stores no
// story pick.
TEST_F(UpgradeDialogArcadeTest, TheSampleScriptAnswersTheWait) {
  TGameLevel* level = PlayLevel(1, 0);
  ASSERT_NE(level, nullptr);
  const float speed = level->mWaitressSpeed;
  ASSERT_TRUE(level->mArcade);
  ASSERT_TRUE(TapWindow("upgrade"));
  ASSERT_EQ(level->GetGameMode(), TGameLevel::GM_WAITING_UPGRADE);
  ASSERT_TRUE(TickUntil([this] { return Dialog() != nullptr && TopModalName() == "upgradeswindow"; }, 50)) << TopModalName() << " q " << Eval("#gCommandQueue");
  EXPECT_EQ(Dialog()->mChoices, (std::array<int32_t, 3>{1, 24, 31}));
  Ticks(5);
  EXPECT_EQ(level->GetGameMode(), TGameLevel::GM_WAITING_UPGRADE);
  ASSERT_TRUE(TapWindow("button2"));
  ASSERT_TRUE(TapWindow("chooseok"));
  ASSERT_TRUE(TickUntil([&] { return level->GetGameMode() == TGameLevel::GM_PLAY; }, 50));
  EXPECT_EQ(level->mArcadeUpgradesTaken, 1);
  EXPECT_EQ(level->mVenueUpgrades[0], 24);
  EXPECT_GT(level->mWaitressSpeed, speed) << "a faster server";
  EXPECT_EQ(TopModalName(), "maingamewindow");
  EXPECT_EQ(Dialog(), nullptr);
  EXPECT_EQ(LastWrite("levelUpgrade1"), nullptr);
  EXPECT_TRUE(mStates.empty() || std::find(mStates.begin(), mStates.end(), "begin-status=Purchase") == mStates.end());
  EXPECT_TRUE(level->mPauseAllowed);
}

// The story between two weddings as a player meets it: level 1.2 (index 1)
// won, its outro closed, the upgrade dialog the level queues, a pick and its
// confirmation, and the invitation of level 1.3, whose planning leads to it
// with the pick in force.
TEST_F(UpgradeDialogTest, AWonSecondLevelLeadsThroughTheUpgradeToTheNextInvitation) {
  ASSERT_NO_FATAL_FAILURE(WinTheSecondLevelAndWakeTheFlow());
  ASSERT_TRUE(TickUntil([this] { return Dialog() != nullptr && TopModalName() == "UpgradeWindow"; }, 100))
      << TopModalName() << " queue " << Eval("#gCommandQueue");
  EXPECT_EQ(Dialog()->mChoices, (std::array<int32_t, 3>{1, 24, 31}));
  EXPECT_FALSE(Level()->mPauseAllowed);
  ASSERT_TRUE(TapWindow("button3"));
  ASSERT_TRUE(TapWindow("chooseok"));
  ASSERT_TRUE(TickUntil([this] { return FindWindow("plan") != nullptr; }, 100)) << TopModalName();
  EXPECT_EQ(Level(), nullptr) << "the invitation replaced the level";
  EXPECT_EQ(TSettings::GetInstance()->GetCurrentVenue(), 1);
  EXPECT_EQ(TSettings::GetInstance()->GetCurrentLevel(), 2);
  EXPECT_EQ(TUpgradeDialog::ReadLevelUpgrades(1, User())[1], 31);
  // The wedding planned, a pick a row, then the level's introduction.
  ASSERT_TRUE(TapWindow("plan"));
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "selection"; }, 100)) << TopModalName();
  for (const char* picture : {"buttonImage00", "buttonImage10", "buttonImage20"}) ASSERT_TRUE(TapWindow(picture));
  ASSERT_TRUE(TapWindow("chooseok"));
  ASSERT_TRUE(TickUntil([this] { return FindWindow("choosecontinue") && FindWindow("choosecontinue")->IsVisible(); },
                        300));
  ASSERT_TRUE(TapWindow("choosecontinue"));
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "levelintro"; }, 100)) << TopModalName();
  ASSERT_TRUE(TapWindow("start"));
  ASSERT_TRUE(TickUntil([this] { return Level() != nullptr && Level()->GetGameMode() == TGameLevel::GM_PLAY; }, 200));
  EXPECT_EQ(Eval("levelSetting.blaster"), "1") << "level 3's file ran";
  EXPECT_TRUE(Level()->IsUpgradeAvailable(31)) << "the planner's upgrade is in force";
}

}  // namespace

namespace {

// An upgrade dialog whose script fails: missing, failing before it makes
// its window, or after.
struct SFailingUpgradeScript {
  const char* name;
  const char* text;  // the script's text; null: the file is missing
  const char* line;  // what the log says of it
};

class UpgradeDialogFails : public UpgradeDialogTest, public ::testing::WithParamInterface<SFailingUpgradeScript> {
 protected:
  UpgradeDialogFails() {
    if (!GetParam().text) {
      mOptions.omit = {"scripts/upgradeswindow.lua"};
      return;
    }
    MakeOverlay("upgradefails");
    std::filesystem::create_directories(mOverlay + "/scripts");
    jxTestWriteFile(mOverlay + "/scripts/upgradeswindow.lua", GetParam().text);
  }
};

// Level 1.2 won and its outro closed, as above: the dialog cannot be shown,
// and the story goes on as after a dialog closed without a pick, to the
// invitation of level 1.3, with nothing recorded.
TEST_P(UpgradeDialogFails, TheStoryGoesOnToTheNextInvitation) {
  ASSERT_NO_FATAL_FAILURE(WinTheSecondLevelAndWakeTheFlow());
  ASSERT_TRUE(TickUntil([this] { return FindWindow("plan") != nullptr; }, 100)) << TopModalName();
  EXPECT_EQ(Level(), nullptr) << "the invitation replaced the level";
  EXPECT_EQ(Dialog(), nullptr);
  EXPECT_EQ(TSettings::GetInstance()->GetCurrentVenue(), 1);
  EXPECT_EQ(TSettings::GetInstance()->GetCurrentLevel(), 2);
  EXPECT_EQ(TUpgradeDialog::ReadLevelUpgrades(1, User()), TUpgradeDialog::TLevelUpgrades{}) << "no pick recorded";
  EXPECT_EQ(LoggedCount(GetParam().line), 1u);
  // Once: the invitation is the next screen, and it stays.
  Ticks(20);
  EXPECT_NE(FindWindow("plan"), nullptr);
  EXPECT_EQ(TSettings::GetInstance()->GetCurrentLevel(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, UpgradeDialogFails,
    ::testing::Values(SFailingUpgradeScript{"Missing", nullptr, "cannot open scripts/upgradeswindow.lua"},
                      SFailingUpgradeScript{"FailsFirst", "error('no upgrades today')",
                                            "scripts/upgradeswindow.lua:1: no upgrades today"},
                      SFailingUpgradeScript{"FailsWithItsWindow",
                                            "MakeDialog { name = 'UpgradeWindow', UpgradeDialog { name = "
                                            "'upgradeDialog', x = 0, y = 0, w = kMax, h = kMax } }\n"
                                            "error('the dialog broke')",
                                            "scripts/upgradeswindow.lua:2: the dialog broke"}),
    [](const ::testing::TestParamInfo<SFailingUpgradeScript>& info) { return std::string(info.param.name); });

}  // namespace
