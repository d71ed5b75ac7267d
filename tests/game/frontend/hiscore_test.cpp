// The high-score window on the sample content, opened from the main menu,
// with the game's high-score service and a score server on 127.0.0.1: the
// view states through pending and answered requests and a failure, which
// buttons and texts show in each state and high-score mode, the local and
// global tables scrolled, the game-mode and category buttons with the name
// of the table they switch to, the "About" page with and without a privacy
// page, names and texts from the server shown as written, and the table a
// level's score lands in, whichever table the window showed last.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config.h"
#include "core/hiscores/jxhiscoresdata.h"
#include "core/stringtable.h"
#include "core/text/text_state.h"
#include "core/window/message.h"
#include "game/frontend/hiscore_fixture.h"
#include "game/support/level_play_fixture.h"
#include "gameplay/gamelevel.h"
#include "gameplay/lookups.h"
#include "gameplay/unit.h"
#include "host/urlopen.h"
#include "support/scratch.h"

namespace {

using namespace CV52;
using hiscoretest::HiscoreScreenTest;
using hiscoretest::ServerScores;

// The outline markup of a row label around `inner`.
std::string HiscoreRow(const std::string& inner) {
  return "<outline size='" + std::to_string(static_cast<int32_t>(TUnit(THiscore::kRowOutline))) +
         "' color='000000'>" + inner + "</outline>";
}

class HiscoreWindowTest : public HiscoreScreenTest {
 protected:
  // The five rows as "name:score", an empty entry for a hidden row.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (int r = 1; r <= THiscore::kRows; ++r) {
      const std::string n = "name" + std::to_string(r);
      const std::string s = "score" + std::to_string(r);
      if (!Shown(n.c_str()) || !Shown(s.c_str())) {
        rows.emplace_back();
        continue;
      }
      rows.push_back(TextOf(n.c_str()) + ":" + TextOf(s.c_str()));
    }
    return rows;
  }
  static std::string Entry(const std::string& name, int score) {
    return HiscoreRow(name) + ":" + HiscoreRow(std::to_string(score));
  }
};

TEST_F(HiscoreWindowTest, TheMainMenuOpensTheWindowAndItsBackButtonReturns) {
  ASSERT_TRUE(TapWindow("hiscores"));
  ASSERT_TRUE(TickUntil([this] { return Window() != nullptr && TopModalName() == "hiscores"; }, 50));
  EXPECT_EQ(Window()->mViewState, THiscore::kViewLocal);
  ASSERT_TRUE(TapWindow("back"));
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "mainmenu"; }, 50));
  EXPECT_EQ(Window(), nullptr);
}

TEST_F(HiscoreWindowTest, ViewStatesGoThroughPendingRequestsToTheGlobalTableOrTheError) {
  AddLocalScore("ann", 500);
  OpenHiscores();
  const std::vector<const char*> parts = {"server", "viewlocal", "categoryleft", "categoryright", "view", "submit"};
  EXPECT_EQ(ShownOf(parts), "000011");

  mServer->Hold("tables");
  mServer->Hold("get");
  Press("view");
  Ticks(5);
  EXPECT_EQ(Window()->mViewState, THiscore::kViewFetchingCategories);
  EXPECT_EQ(ShownOf(parts), "100000");
  mServer->Open("tables");
  ASSERT_TRUE(TickUntilAnswered([this] { return Window()->mViewState != THiscore::kViewFetchingCategories; }));
  EXPECT_EQ(Window()->mViewState, THiscore::kViewFetchingScores);
  Ticks(5);
  EXPECT_EQ(Window()->mViewState, THiscore::kViewFetchingScores);
  EXPECT_EQ(ShownOf(parts), "100000");
  mServer->Open("get");
  ASSERT_TRUE(TickUntilAnswered([this] { return Window()->mViewState != THiscore::kViewFetchingScores; }));
  EXPECT_EQ(Window()->mViewState, THiscore::kViewGlobal);
  EXPECT_EQ(ShownOf(parts), "011100");
  EXPECT_EQ(Rows(), (std::vector<std::string>{Entry("zed", 900), Entry("amy", 800), Entry("bo", 700), "", ""}));
  EXPECT_EQ(TextOf("category"), "Daily");
  EXPECT_TRUE(Shown("global"));
  EXPECT_EQ(mServer->Actions(), (std::vector<std::string>{"tables", "get"}));

  // A failure of the next fetch: the server's own text, and back to local.
  mServer->Set("tables", "<hiscore><message>Closed for the wedding</message></hiscore>");
  Press("viewlocal");
  EXPECT_EQ(Window()->mViewState, THiscore::kViewLocal);
  Press("view");
  ASSERT_TRUE(TickUntilAnswered([this] { return Window()->mViewState != THiscore::kViewFetchingCategories; }));
  EXPECT_EQ(Window()->mViewState, THiscore::kViewError);
  EXPECT_TRUE(Shown("error"));
  EXPECT_EQ(TextOf("error"), "Closed for the wedding");
  EXPECT_EQ(ShownOf(parts), "010000");
  Press("viewlocal");
  EXPECT_EQ(Window()->mViewState, THiscore::kViewLocal);
  EXPECT_FALSE(Shown("error"));
}

// What shows in each view state and high-score mode.
TEST_F(HiscoreWindowTest, ButtonsAndTextsFollowTheViewStateAndTheHighScoreMode) {
  AddLocalScore("ann", 500);
  const std::vector<const char*> buttons = {"view", "viewlocal", "submit", "moreinfo", "categoryleft",
                                            "categoryright"};
  const std::vector<const char*> texts = {"local", "topplayers", "global", "eligible", "highscoresasterisk",
                                          "info", "server", "error", "yourrankglobalinfo"};
  const struct {
    int mode;
    int32_t view;
    const char* buttons;
    const char* texts;
  } cases[] = {
      {0, THiscore::kViewLocal, "101100", "100111000"},
      {1, THiscore::kViewLocal, "101000", "100111000"},
      {2, THiscore::kViewLocal, "000000", "010001000"},  // no sending: no note on it
      {0, THiscore::kViewFetchingCategories, "000000", "000000100"},
      {0, THiscore::kViewFetching, "000000", "000000100"},
      {0, THiscore::kViewGlobal, "010011", "001000001"},
      {2, THiscore::kViewGlobal, "010011", "000000001"},
      {0, THiscore::kViewError, "010000", "000000010"},
  };
  OpenHiscores();
  THiscore* window = Window();
  for (const auto& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + ", view " + std::to_string(c.view));
    TSettings::GetInstance()->mScoreMode = c.mode;
    window->mViewState = c.view;
    window->UpdateText();
    window->UpdateButtons();
    EXPECT_EQ(ShownOf(buttons), c.buttons);
    EXPECT_EQ(ShownOf(texts), c.texts);
  }
  // Without a local best score neither the note nor "submit" shows.
  Service()->SetProperty(TJxHiscores::kProfileName, str("nobody"));
  TSettings::GetInstance()->mScoreMode = 0;
  window->mViewState = THiscore::kViewLocal;
  window->UpdateText();
  window->UpdateButtons();
  EXPECT_EQ(ShownOf({"view", "submit", "moreinfo", "eligible", "highscoresasterisk", "info"}), "101001");
}

// The player's rank from the server's table replaces the note that asks
// for a submission; with anonymous scores the eligibility note has no
// asterisk.
TEST_F(HiscoreWindowTest, TheRankAndTheEligibilityNoteFollowTheServerAndTheConfiguration) {
  AddLocalScore("ann", 500);
  TConfig::Set(str(TConfig::kHiscoreAnonymous), str("1"));
  OpenHiscores();
  EXPECT_EQ(ShownOf({"eligible", "eligible_no_astrix", "highscoresasterisk"}), "011");
  TConfig::Set(str(TConfig::kHiscoreAnonymous), str(""));
  Window()->UpdateText();
  EXPECT_EQ(ShownOf({"eligible", "eligible_no_astrix", "highscoresasterisk"}), "101");

  ShowGlobal();
  EXPECT_EQ(ShownOf({"yourrank", "yourrankglobalinfo"}), "01");
  mServer->Set("get", "<hiscore><scores><score name=\"zed\" score=\"900\" rank=\"1\" guid=\"g1\"/>"
                      "<score name=\"ann\" score=\"500\" rank=\"2\" guid=\"g2\" account=\"true\"/>"
                      "</scores></hiscore>");
  Press("viewlocal");
  ShowGlobal();
  EXPECT_EQ(ShownOf({"yourrank", "yourrankglobalinfo"}), "10");
  EXPECT_EQ(TextOf("yourrank"), "Your rank: 2");
}

TEST_F(HiscoreWindowTest, LocalScoresOnlyMoveTheLeftPanelRight) {
  OpenHiscores();
  const int left = FindWindow("leftpanel")->GetLocalRect().left;
  const int top = FindWindow("leftpanel")->GetLocalRect().top;
  RunLua("PopModal('hiscores')");
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "mainmenu"; }, 50));
  TSettings::GetInstance()->mScoreMode = 2;
  OpenHiscores();
  EXPECT_EQ(FindWindow("leftpanel")->GetLocalRect().left, left + static_cast<int32_t>(TUnit(260)));
  EXPECT_EQ(FindWindow("leftpanel")->GetLocalRect().top, top);
  EXPECT_FALSE(Shown("view"));
  EXPECT_FALSE(Shown("submit"));
  EXPECT_FALSE(Shown("moreinfo"));
  EXPECT_TRUE(Shown("topplayers"));
  EXPECT_FALSE(Shown("local"));
}

TEST_F(HiscoreWindowTest, TheLocalTableScrollsWithinItsEntries) {
  for (int i = 1; i <= 7; ++i) AddLocalScore("p" + std::to_string(i), 1000 - i * 100);
  OpenHiscores();
  const std::vector<std::string> top = {Entry("p1", 900), Entry("p2", 800), Entry("p3", 700), Entry("p4", 600),
                                        Entry("p5", 500)};
  EXPECT_EQ(Rows(), top);
  Press("scrollup");
  EXPECT_EQ(Window()->mFirstRow, 0);
  EXPECT_EQ(Rows(), top);
  Press("scrolldown");
  EXPECT_EQ(Rows(), (std::vector<std::string>{Entry("p6", 400), Entry("p7", 300), "", "", ""}));
  Press("scrolldown");
  EXPECT_EQ(Rows(), (std::vector<std::string>(5, "")));
  Press("scrollup");
  Press("scrollup");
  EXPECT_EQ(Rows(), top);
}

TEST_F(HiscoreWindowTest, TheGlobalTableClampsItsFirstRow) {
  mServer->Set("get", ServerScores({{"s1", 70}, {"s2", 60}, {"s3", 50}, {"s4", 40}, {"s5", 30}, {"s6", 20},
                                    {"s7", 10}}));
  OpenHiscores();
  ShowGlobal();
  Press("scrolldown");
  EXPECT_EQ(Window()->mFirstRow, 2);
  EXPECT_EQ(Rows(), (std::vector<std::string>{Entry("s3", 50), Entry("s4", 40), Entry("s5", 30), Entry("s6", 20),
                                              Entry("s7", 10)}));
  Press("scrollup");
  Press("scrollup");
  EXPECT_EQ(Window()->mFirstRow, 0);
  EXPECT_EQ(Rows(), (std::vector<std::string>{Entry("s1", 70), Entry("s2", 60), Entry("s3", 50), Entry("s4", 40),
                                              Entry("s5", 30)}));

  // Three entries fill three rows, whichever way the table is scrolled.
  mServer->Set("get", ServerScores({{"t1", 3}, {"t2", 2}, {"t3", 1}}));
  Press("categoryright");
  AwaitGlobal();
  EXPECT_EQ(Window()->mCategory, 1);
  EXPECT_EQ(TextOf("category"), "All time");
  Press("scrolldown");
  EXPECT_EQ(Rows(), (std::vector<std::string>{Entry("t1", 3), Entry("t2", 2), Entry("t3", 1), "", ""}));
}

// The game-mode buttons act in views 0 and 4 only; elsewhere a press is
// left to others and changes nothing.
TEST_F(HiscoreWindowTest, GameModeButtonsActOnlyOnAShownTable) {
  OpenHiscores();
  THiscore* window = Window();
  TSettings* settings = TSettings::GetInstance();
  const struct {
    const char* button;
    int32_t view;
    int modeBefore;
    bool consumed;
    int modeAfter;
    int32_t viewAfter;
  } cases[] = {
      {"gamemodeleft", THiscore::kViewLocal, 0, true, 1, THiscore::kViewLocal},
      {"gamemodeleft", THiscore::kViewLocal, 1, true, 0, THiscore::kViewLocal},
      {"gamemoderight", THiscore::kViewLocal, 0, true, 1, THiscore::kViewLocal},
      {"gamemoderight", THiscore::kViewLocal, 1, true, 0, THiscore::kViewLocal},
      {"gamemoderight", THiscore::kViewGlobal, 0, true, 1, THiscore::kViewFetchingScores},
      {"gamemoderight", THiscore::kViewFetchingCategories, 0, false, 0, THiscore::kViewFetchingCategories},
      {"gamemodeleft", THiscore::kViewFetchingScores, 1, false, 1, THiscore::kViewFetchingScores},
      {"gamemodeleft", THiscore::kViewError, 0, false, 0, THiscore::kViewError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " in view " + std::to_string(c.view));
    settings->SetCurrentGameMode(c.modeBefore);
    window->mViewState = c.view;
    window->mSubmissionResult = THiscore::kSubmissionQualified;
    const size_t asked = mServer->Actions().size();
    TMessage press(TMessage::kButtonPress, str(c.button), window);
    EXPECT_EQ(window->OnMessage(&press), c.consumed);
    EXPECT_EQ(settings->GetCurrentGameMode(), c.modeAfter);
    EXPECT_EQ(window->mViewState, c.viewAfter);
    EXPECT_EQ(window->mSubmissionResult,
              c.consumed ? THiscore::kSubmissionNone : THiscore::kSubmissionQualified);
    if (c.viewAfter == THiscore::kViewFetchingScores && c.view == THiscore::kViewGlobal) {
      ASSERT_TRUE(TickUntilAnswered([&] { return mServer->Actions().size() > asked; }));
      EXPECT_EQ(mServer->Requests().back().Form("type"), TSettings::kEndlessTable);
    }
    ASSERT_TRUE(TickUntilAnswered([&] {
      return Service()->GetServerRequestStatus(nullptr, nullptr) != TJxHiscores::kRequestPending;
    }));
    EXPECT_EQ(mServer->Actions().size() > asked, c.viewAfter == THiscore::kViewFetchingScores &&
                                                     c.view == THiscore::kViewGlobal);
  }
}

// "Next" and "Prev" switch the table between the story's and the arcade's,
// both ways round, and the window says which one it shows: in the local
// view with that table's own rows, and in the global view, whose request
// names the table.
TEST_F(HiscoreWindowTest, TheGameModeButtonsSwitchTheTableAndTheWindowNamesIt) {
  TSettings* settings = TSettings::GetInstance();
  AddLocalScore("ann", 500);
  settings->SetCurrentGameMode(1);
  AddLocalScore("bo", 70);
  AddLocalScore("cy", 40);
  settings->SetCurrentGameMode(0);
  const std::vector<std::string> story = {Entry("ann", 500), "", "", "", ""};
  const std::vector<std::string> arcade = {Entry("bo", 70), Entry("cy", 40), "", "", ""};
  ASSERT_TRUE(TapWindow("hiscores"));
  ASSERT_TRUE(TickUntil([this] { return Window() != nullptr && TopModalName() == "hiscores"; }, 50));
  ASSERT_TRUE(Shown("gamemode"));
  EXPECT_EQ(TextOf("gamemode"), "Story");
  EXPECT_EQ(Rows(), story);

  const struct {
    const char* button;
    const char* name;
    const std::vector<std::string>* rows;
  } steps[] = {
      {"gamemoderight", "Arcade", &arcade},
      {"gamemoderight", "Story", &story},
      {"gamemodeleft", "Arcade", &arcade},
      {"gamemodeleft", "Story", &story},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(std::string(step.button) + " to " + step.name);
    // Tapped where a player taps it.
    ASSERT_TRUE(TapWindow(step.button));
    Ticks(2);
    EXPECT_EQ(TextOf("gamemode"), step.name);
    EXPECT_TRUE(Shown("gamemode"));
    EXPECT_EQ(Rows(), *step.rows);
  }

  // The global view names the table too, and asks the server for it.
  ShowGlobal();
  EXPECT_EQ(TextOf("gamemode"), "Story");
  EXPECT_EQ(mServer->Requests().back().Form("type"), TSettings::kCareerTable);
  ASSERT_TRUE(TapWindow("gamemoderight"));
  AwaitGlobal();
  EXPECT_EQ(TextOf("gamemode"), "Arcade");
  EXPECT_EQ(mServer->Requests().back().Form("type"), TSettings::kEndlessTable);
}

// "About" opens a page that says what each table holds and where the
// scores go; a privacy button only when the settings name the policy's
// page, which it opens. Its OK returns to the table.
TEST_F(HiscoreWindowTest, AboutSaysWhatTheScoresAreAndOffersThePrivacyPolicyWhenItHasAPage) {
  // The desktop's opener, in place of starting it.
  std::vector<std::string> opened;
  jxSetUrlLauncher([&opened](const char*, const char* url) {
    opened.emplace_back(url);
    return true;
  });
  struct SLauncherBack {
    ~SLauncherBack() { jxSetUrlLauncher(nullptr); }
  } launcherBack;
  TStringTable* strings = Strings();
  ASSERT_NE(strings, nullptr);
  for (const char* page : {"", "http://127.0.0.1/privacypolicy.html"}) {
    SCOPED_TRACE(std::string("privacy page \"") + page + "\"");
    TConfig::Set(str("privacypolicyurl"), str(page));
    opened.clear();
    OpenHiscores();
    ASSERT_TRUE(Shown("moreinfo"));
    ASSERT_TRUE(TapWindow("moreinfo"));
    ASSERT_TRUE(TickUntil([this] { return TopModalName() == "hiscoreinfo"; }, 50)) << TopModalName();
    for (const auto& [text, id] : std::vector<std::pair<const char*, const char*>>{
             {"header", "hiscore_about_header"},
             {"story", "hiscore_about_story"},
             {"arcade", "hiscore_about_arcade"},
             {"where", "hiscore_about_where"}}) {
      SCOPED_TRACE(text);
      EXPECT_TRUE(Shown(text));
      const std::string expected = strings->GetString(str(id)).get_utf8();
      EXPECT_NE(expected, "#####") << "the string table has " << id;
      EXPECT_EQ(TextOf(text), expected);
    }
    const bool withPage = *page != '\0';
    EXPECT_EQ(FindWindow("privacy") != nullptr, withPage);
    if (withPage) {
      ASSERT_TRUE(TapWindow("privacy"));
      Ticks(2);
      EXPECT_EQ(opened, std::vector<std::string>{page});
    }
    ASSERT_TRUE(TapWindow("ok"));
    ASSERT_TRUE(TickUntil([this] { return TopModalName() == "hiscores"; }, 50)) << TopModalName();
    EXPECT_EQ(Window()->mViewState, THiscore::kViewLocal);
    RunLua("PopModal('hiscores')");
    ASSERT_TRUE(TickUntil([this] { return TopModalName() == "mainmenu"; }, 50));
  }
  TConfig::Set(str("privacypolicyurl"), str(""));
}

TEST_F(HiscoreWindowTest, CategoryButtonsWithoutCategoriesChangeNothing) {
  mServer->Set("tables", "<hiscore><tables/></hiscore>");
  OpenHiscores();
  ShowGlobal();
  ASSERT_EQ(Service()->GetCategoryCount(), 0);
  const size_t asked = mServer->Actions().size();
  for (const char* button : {"categoryleft", "categoryright"}) {
    SCOPED_TRACE(button);
    Press(button);
    Ticks(3);
    EXPECT_EQ(Window()->mCategory, 0);
    EXPECT_EQ(Window()->mViewState, THiscore::kViewGlobal);
    EXPECT_EQ(mServer->Actions().size(), asked);
  }
  // With categories they wrap both ways.
  mServer->Set("tables", "<hiscore><tables><table table=\"a\" name=\"A\"/><table table=\"b\" name=\"B\"/>"
                         "<table table=\"c\" name=\"C\"/></tables></hiscore>");
  Press("viewlocal");
  ShowGlobal();
  Press("categoryleft");
  EXPECT_EQ(Window()->mCategory, 2);
  AwaitGlobal();
  EXPECT_EQ(mServer->Requests().back().Form("table"), "c");
  Press("categoryright");
  EXPECT_EQ(Window()->mCategory, 0);
  AwaitGlobal();
  EXPECT_EQ(mServer->Requests().back().Form("table"), "a");
}

// Server names, category names, error texts and profile names are text,
// never markup.
TEST_F(HiscoreWindowTest, TextsFromTheServerAndProfilesShowAsWritten) {
  AddLocalScore("<i>me", 40);
  mServer->Set("tables", "<hiscore><tables><table table=\"t1\" name=\"&lt;u&gt;Daily\"/></tables></hiscore>");
  mServer->Set("get", ServerScores({{"&lt;b&gt;x", 10}}));
  OpenHiscores();
  EXPECT_EQ(Rows()[0], Entry(jxEscapeTextMarkup(str("<i>me")).get_utf8(), 40));
  ShowGlobal();
  EXPECT_EQ(Rows()[0], Entry(jxEscapeTextMarkup(str("<b>x")).get_utf8(), 10));
  EXPECT_EQ(TextOf("category"), jxEscapeTextMarkup(str("<u>Daily")).get_utf8());
  mServer->Set("tables", "<hiscore><message>&lt;b&gt;down</message></hiscore>");
  Press("viewlocal");
  Press("view");
  ASSERT_TRUE(TickUntilAnswered([this] { return Window()->mViewState == THiscore::kViewError; }));
  EXPECT_EQ(TextOf("error"), jxEscapeTextMarkup(str("<b>down")).get_utf8());
}

// The update task belongs to the modal window of the moment, which may
// outlive the window; it ends at its first run after the window is gone.
TEST_F(HiscoreWindowTest, TheUpdateTaskEndsOnceTheWindowIsGone) {
  OpenHiscores();
  TModalWindow* modal = Window()->FindParentModal();
  ASSERT_NE(modal, nullptr);
  const std::shared_ptr<const bool> alive = Window()->GetLivenessToken();
  Window()->mViewState = THiscore::kViewFetchingScores;
  // Only the window goes; the modal that runs its task stays.
  TWindow* window = Window();
  window->GetParent()->OrphanChild(window);
  mWm->SafeDestroyWindow(window);
  Ticks(3);
  EXPECT_FALSE(*alive);
  EXPECT_EQ(TopModalName(), "hiscores");
  Ticks(3);
  EXPECT_EQ(mServer->Actions().size(), 0u);
}

// ---------------------------------------------------------------- filing

// The levels' end: the sample's quick level 1.1 as a story level and, laid
// over level 1.2, the same level as an endless reception.
class HiscoreFilingTest : public HiscoreWindowTest {
 protected:
  HiscoreFilingTest() {
    mArcadeOverlay = jxTestMakeTempDir("hiscorefiling");
    jxTestWriteFile(mArcadeOverlay + "/scripts/game1.2.lua",
                    jxTestReadFile((leveltest::QuickLevelsDir() / "scripts/game1.1.lua").string()) +
                        "\nlevelSetting.mode = \"endless\"\n");
    mOptions.overlay = mArcadeOverlay;
  }
  ~HiscoreFilingTest() override { jxTestRemoveTree(mArcadeOverlay); }

  void SetUp() override {
    HiscoreWindowTest::SetUp();
    if (HasFatalFailure()) return;
    leveltest::SetUpLevelPlay(mScript);
  }
  void TearDown() override {
    leveltest::TearDownLevelPlay();
    HiscoreWindowTest::TearDown();
  }

  // The rows of the device's table of that name as "name:score".
  static std::vector<std::string> Table(const char* name) {
    std::vector<std::string> rows;
    const auto& tables = Service()->GetData().mLocalTables;
    const auto it = tables.find(str(name));
    if (it == tables.end() || !it->second) return rows;
    for (const TJxHiscoreRow& row : it->second->mRows)
      rows.push_back(std::string(row.mName.get_utf8()) + ":" + std::to_string(row.mScore));
    return rows;
  }

  // Level `level` of venue 1 opened as the front end opens it and played
  // until `points` are scored; then `cheat` ends it, and the level-end
  // window comes up.
  void PlayToTheEnd(int level, int points, const char* cheat) {
    OpenLevel(1, level);
    TGameLevel* game = nullptr;
    ASSERT_TRUE(TickUntil(
        [&] {
          game = TWindow::GetCast<TGameLevel>(FindWindow("GameWindow"));
          return game && game->GetGameMode() == TGameLevel::GM_PLAY;
        },
        200));
    if (points > 0) game->AddLevelScore(points);
    mLevelScore = game->GetScoreTable().GetScore();
    ASSERT_TRUE(RunLua(cheat));
    ASSERT_TRUE(TickUntil([this] { return TopModalName() == "outro"; }, 200)) << TopModalName();
  }

  std::string mArcadeOverlay;
  // The level's own score when it was ended.
  int mLevelScore = -1;
};

// The player taps "Next" and sees the arcade's table, then plays a story
// level: its score lands in the story's table, and the window opened again
// shows that table with it. Left on the story's table, an endless reception
// files the score it made in the arcade's table.
TEST_F(HiscoreFilingTest, ALevelFilesItsScoreUnderItsOwnKindWhicheverTableTheWindowShowedLast) {
  TSettings* settings = TSettings::GetInstance();
  const int user = settings->GetCurrentUser();
  ASSERT_TRUE(TapWindow("hiscores"));
  ASSERT_TRUE(TickUntil([this] { return Window() != nullptr && TopModalName() == "hiscores"; }, 50));
  ASSERT_TRUE(TapWindow("gamemoderight"));
  Ticks(2);
  ASSERT_EQ(TextOf("gamemode"), "Arcade");
  ASSERT_TRUE(TapWindow("back"));
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "mainmenu"; }, 50));

  PlayToTheEnd(0, 0, "CheatWinLevel()");
  const int total = settings->GetPreferences()->GetInt(str("totalScore"), -1, user);
  ASSERT_GT(total, 0);
  EXPECT_EQ(Table(TSettings::kCareerTable), std::vector<std::string>{"ann:" + std::to_string(total)});
  EXPECT_EQ(Table(TSettings::kEndlessTable), std::vector<std::string>{});
  OpenHiscores();
  EXPECT_EQ(TextOf("gamemode"), "Story");
  EXPECT_EQ(Rows(), (std::vector<std::string>{Entry("ann", total), "", "", "", ""}));
  RunLua("PopModal('hiscores')");
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "outro"; }, 50)) << TopModalName();

  // Not the career total the level's end stores, the reception's own score.
  PlayToTheEnd(1, 120, "CheatLoseLevel()");
  const int reception = mLevelScore;
  ASSERT_GE(reception, 120);
  ASSERT_NE(reception, settings->GetPreferences()->GetInt(str("totalScore"), -1, user));
  EXPECT_EQ(Table(TSettings::kEndlessTable), std::vector<std::string>{"ann:" + std::to_string(reception)});
  EXPECT_EQ(Table(TSettings::kCareerTable), std::vector<std::string>{"ann:" + std::to_string(total)});
  OpenHiscores();
  EXPECT_EQ(TextOf("gamemode"), "Arcade");
  EXPECT_EQ(Rows(), (std::vector<std::string>{Entry("ann", reception), "", "", "", ""}));
}

}  // namespace
