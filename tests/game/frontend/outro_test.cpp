// The level-end dialog on the sample content through the level harness:
// opened over a level in play whose score and goals the test sets, or with
// no level at all, its tick driven at exact times of the manual clock; its
// layouts, its stars' places on both device profiles, LevelLost while the
// dialog lives and after it is gone, a window script that lacks children,
// and the dialog over a finished sample level drawn and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/sprite/animated_sprite.h"
#include "core/sprite/draw_state.h"
#include "core/stringtable.h"
#include "core/texture/texture.h"
#include "core/window/image.h"
#include "core/window/text_window.h"
#include "frontend/outrowindow.h"
#include "game/support/level_play_fixture.h"
#include "gameplay/burst/spriteparticle.h"
#include "gameplay/lookups.h"
#include "gameplay/scoretable.h"

namespace {

using namespace CV52;
using leveltest::LevelHarness;
using leveltest::LevelPlayTest;

// The sample's star frames and rays (tools/make-sample-level.py).
constexpr uint32_t kOutroEmptyStar = 0x505050;
constexpr uint32_t kOutroFilledStar = 0xFFD700;
constexpr uint32_t kOutroRays = 0xFFF0A0;

// What the dialog's operations of a test need of the harness.
class OutroTest : public LevelPlayTest {
 protected:
  TOutroWindow* Outro() { return TWindow::GetCast<TOutroWindow>(FindWindow("outroWindow")); }

  // Opens the sample's dialog as a level does and waits until it is made.
  TOutroWindow* OpenOutro() {
    RunLua("DoModal('scripts/outro.lua')");
    TickUntil([this] { return Outro() != nullptr; }, 50);
    return Outro();
  }
  // Pops the dialog and ticks until the window is destroyed.
  void CloseOutro() {
    TOutroWindow* outro = Outro();
    ASSERT_NE(outro, nullptr);
    const std::shared_ptr<const bool> alive = outro->GetLivenessToken();
    RunLua("PopModal('outro')");
    ASSERT_TRUE(TickUntil([&] { return !*alive; }, 50));
  }
  bool ShowsPicture(const char* name, const char* picture) {
    TImage* image = TWindow::GetCast<TImage>(FindWindow(name));
    return image && image->GetTexture() && image->GetTexture() == TTexture::Get(str(picture));
  }
  void SetTotalScore(int total) {
    ASSERT_NE(Prefs(), nullptr);
    Prefs()->SetInt(str("totalScore"), total, TSettings::GetInstance()->GetCurrentUser(), false);
  }
  // Puts the platform's clock `ms` after the dialog opened.
  void ClockAt(const TOutroWindow* outro, int ms) {
    const uint32_t want = outro->mOpenTime + static_cast<uint32_t>(ms);
    const uint32_t ahead = want - PlatformTime();
    ASSERT_LT(ahead, 0x80000000u) << "the clock is already past " << ms << " ms";
    mClock->AdvanceMs(static_cast<int64_t>(ahead));
  }
  size_t Sounds(const char* fragment) const { return SoundCount(fragment); }
  // The level in play with its score and goals set.
  TGameLevel* LevelAt(int score, int goal, int expertGoal) {
    TGameLevel* level = Level();
    if (!level) level = PlayLevel(1, 0);
    if (!level) return nullptr;
    level->GetScoreTable().SetScore(score);
    level->GetScoreTable().mGoalScore = goal;
    level->GetScoreTable().mExpertScore = expertGoal;
    return level;
  }
};

// The award's timeline, as one table: each row a time after the dialog
// opened, the three stars' scales and the three ray wheels' alphas of the
// full award (won with the expert goal); a star not earned keeps scale 1
// and shows no rays.
struct SOutroRow {
  int ms;
  float scale[3];
  float alpha[3];
};
const SOutroRow kOutroTimeline[] = {
    {0, {1, 1, 1}, {0, 0, 0}},
    {1000, {1, 1, 1}, {0, 0, 0}},
    {1500, {1, 1, 1}, {0, 0, 0}},
    {2000, {1, 1, 1}, {0, 0, 0}},
    {2500, {1, 1, 1}, {0, 0, 0}},
    {3000, {1, 1, 1}, {0, 0, 0}},
    {3300, {1, 1, 1}, {0.285714f, 0, 0}},
    {3500, {1, 1, 1}, {1, 0, 0}},
    {3750, {1.6f, 1, 1}, {1, 0, 0}},
    {4000, {1, 1, 1}, {1, 0, 0}},
    {4250, {1, 1, 1}, {1, 1, 0}},
    {4500, {1, 1.6f, 1}, {0.785714f, 1, 0}},
    {4750, {1, 1, 1}, {0.071429f, 1, 0}},
    {5000, {1, 1, 1}, {0, 1, 1}},
    {5250, {1, 1, 1.6f}, {0, 0.785714f, 1}},
    {6300, {1, 1, 1}, {0, 0, 0}},
};

// A label counted up from `startMs` over one second.
std::string OutroCounted(int full, int ms, int startMs) {
  if (ms < startMs) return "0";
  if (ms - startMs >= 1000) return std::to_string(full);
  return std::to_string(static_cast<int>(static_cast<float>(full) * (static_cast<float>(ms - startMs) / 1000.0f)));
}

TEST_F(OutroTest, TheAwardFollowsItsTimelineForEachResult) {
  enum EWhat { kLevel, kNoLevelAcrossTheClocksWrap };
  const struct {
    const char* name;
    EWhat what;
    int score, goal, expertGoal;
    bool won, expert;
  } cases[] = {
      // Scores exactly at the goals count as reached.
      {"won with the expert goal", kLevel, 400, 200, 400, true, true},
      {"won", kLevel, 200, 200, 400, true, false},
      {"lost", kLevel, 199, 200, 400, false, false},
      {"no level window: won and expert with score 0", kNoLevelAcrossTheClocksWrap, 0, 0, 0, true, true},
  };
  const int total = 1000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TOutroWindow* outro = nullptr;
    if (c.what == kLevel) {
      ASSERT_NE(LevelAt(c.score, c.goal, c.expertGoal), nullptr);
      SetTotalScore(total);
      outro = OpenOutro();
    } else {
      // The level goes; the platform's clock is put 1.8 s before its wrap,
      // so the dialog's times run across it.
      RunLua("PopModal('maingamewindow')");
      ASSERT_TRUE(TickUntil([this] { return Level() == nullptr; }, 50));
      mClock->AdvanceMs(static_cast<int64_t>(static_cast<uint32_t>(0u - 1800u - PlatformTime())));
      SetTotalScore(total);
      outro = OpenOutro();
      ASSERT_GT(outro->mOpenTime, 0xFFFF0000u);
    }
    ASSERT_NE(outro, nullptr);
    EXPECT_EQ(outro->mWon, c.won);
    EXPECT_EQ(outro->mExpert, c.expert);
    const bool earned[3] = {true, c.won, c.expert};
    const size_t soundsBefore[3] = {Sounds("bonus_points_2"), Sounds("bonus_points_3"), Sounds("bonus_points_4")};
    for (const SOutroRow& row : kOutroTimeline) {
      SCOPED_TRACE(row.ms);
      std::set<const KQParticle::TParticle*> before;
      for (const auto& p : outro->mBursts.mParticles) before.insert(p.get());
      ClockAt(outro, row.ms);
      EXPECT_TRUE(outro->OnTaskAnimate());
      for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(outro->mStarScale[i], earned[i] ? row.scale[i] : 1.0f, 1e-4) << "star " << i + 1;
        EXPECT_NEAR(outro->mRayAlpha[i], earned[i] ? row.alpha[i] : 0.0f, 1e-4) << "rays " << i + 1;
        // One radian a second since the first tick, within one turn.
        EXPECT_NEAR(outro->mRayAngle[i], std::fmod(row.ms / 1000.0, 6.2831855), 2e-3) << "rays " << i + 1;
      }
      // Each fill sound once, from its star's fill time, only when earned.
      const char* sounds[3] = {"bonus_points_2", "bonus_points_3", "bonus_points_4"};
      const int fillMs[3] = {3000, 3750, 4500};
      for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Sounds(sounds[i]) - soundsBefore[i], earned[i] && row.ms >= fillMs[i] ? 1u : 0u) << sounds[i];
      // The bursts: 24 particles of one picture at 4.0 s when won; two of
      // 32, each of its own picture, at 4.75 s when expert.
      std::map<const TSprite*, int> added;
      for (const auto& p : outro->mBursts.mParticles)
        if (!before.count(p.get())) ++added[static_cast<const KQParticle::TSpriteParticle*>(p.get())->mSprite.get()];
      std::vector<int> counts;
      for (const auto& a : added) counts.push_back(a.second);
      std::vector<int> expected;
      if (row.ms == 4000 && c.won) expected = {24};
      if (row.ms == 4750 && c.expert) expected = {32, 32};
      EXPECT_EQ(counts, expected);
      EXPECT_EQ(TextOf("yourscore_value"), OutroCounted(c.score, row.ms, 1000));
      EXPECT_EQ(TextOf("totalscore_value"), OutroCounted(total, row.ms, 2000));
    }
    CloseOutro();
  }
}

// The tick as the window's own task runs it, frame after frame: the labels
// change at most once per 0.05 s, read 0 for the first second, the full
// level score from 2.0 s and the full total from 3.0 s; the sounds and
// bursts come once each, however many frames pass.
TEST_F(OutroTest, TheWindowsTaskCountsTheLabelsUpAtMostOncePer50Ms) {
  TGameLevel* level = LevelAt(450, 200, 400);
  ASSERT_NE(level, nullptr);
  SetTotalScore(2000);
  TOutroWindow* outro = OpenOutro();
  ASSERT_NE(outro, nullptr);
  struct SChange {
    uint32_t ms;
    std::string text;
  };
  std::vector<SChange> changes[2];
  const char* labels[2] = {"yourscore_value", "totalscore_value"};
  std::string last[2] = {TextOf(labels[0]), TextOf(labels[1])};
  size_t most = 0;
  while (PlatformTime() - outro->mOpenTime < 6500) {
    Tick();
    const uint32_t ms = PlatformTime() - outro->mOpenTime;
    for (int i = 0; i < 2; ++i) {
      const std::string now = TextOf(labels[i]);
      if (now != last[i]) changes[i].push_back({ms, now});
      last[i] = now;
    }
    if (ms < 1000) { EXPECT_EQ(TextOf(labels[0]), "0") << ms; }
    if (ms < 2000) { EXPECT_EQ(TextOf(labels[1]), "0") << ms; }
    // A tick later than the refresh interval the labels are full.
    if (ms >= 2080) { EXPECT_EQ(TextOf(labels[0]), "450") << ms; }
    if (ms >= 3080) { EXPECT_EQ(TextOf(labels[1]), "2000") << ms; }
    most = std::max(most, outro->mBursts.mParticles.size());
  }
  for (const auto& list : changes) {
    ASSERT_GE(list.size(), 10u);
    for (size_t i = 1; i < list.size(); ++i) EXPECT_GT(list[i].ms - list[i - 1].ms, 50u) << list[i].text;
    // Counting up, never down.
    for (size_t i = 1; i < list.size(); ++i) EXPECT_GT(std::stoi(list[i].text), std::stoi(list[i - 1].text));
  }
  EXPECT_EQ(SoundCount("bonus_points_2"), 1u);
  EXPECT_EQ(SoundCount("bonus_points_3"), 1u);
  EXPECT_EQ(SoundCount("bonus_points_4"), 1u);
  // The expert bursts' 64 live at once for a while.
  EXPECT_GE(most, 64u);
  EXPECT_TRUE(outro->mBursts.mParticles.empty()) << "every burst particle has died by 6.5 s";
}

// The layout of each result: one speaker or two, the pictures, the badge
// and the ways on; the texts of the level's keys.
TEST_F(OutroTest, EachResultHasItsLayout) {
  const struct {
    const char* name;
    int levelIndex;
    int score;
    const char* body;     // dialogBody's text, or null when it is hidden
    const char* brisel;   // the two speakers' texts, or null for one speaker
    const char* pemma;
    const char* left;     // leftImage's picture, or null when it is hidden
    const char* right;
    bool badge;
  } cases[] = {
      {"lost", 0, 100, "Level 1.1 did not reach its goal. Try again!", nullptr, nullptr, nullptr,
       "ui/outro/brisel_fail", false},
      {"won", 0, 200, "Level 1.1 is done: the couple is delighted!", nullptr, nullptr, nullptr, "ui/outro/brisel_goal",
       false},
      {"won with the expert goal", 0, 400, "Level 1.1 is done: the couple is delighted!", nullptr, nullptr, nullptr,
       "ui/outro/brisel_expert", true},
      {"won where the server speaks too", 1, 200, nullptr, "Level 1.2 is done: the couple is delighted!",
       "And I served every table in time!", "ui/outro/brisel_talk", "ui/outro/pemma_talk", false},
      {"won with the expert goal where the server speaks too", 1, 400, nullptr,
       "Level 1.2 is done: the couple is delighted!", "And I served every table in time!", "ui/outro/brisel_talk",
       "ui/outro/pemma_talk", true},
      {"lost where the server would speak", 1, 100, "Level 1.2 did not reach its goal. Try again!", nullptr, nullptr,
       nullptr, "ui/outro/brisel_fail", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(LevelAt(c.score, 200, 400), nullptr);
    TSettings::GetInstance()->SetCurrentLevel(c.levelIndex);
    ASSERT_NE(OpenOutro(), nullptr);
    EXPECT_EQ(TextOf("level_number"), "1." + std::to_string(c.levelIndex + 1));
    EXPECT_EQ(Shown("dialogBody"), c.body != nullptr);
    if (c.body) { EXPECT_EQ(TextOf("dialogBody"), c.body); }
    EXPECT_EQ(Shown("pemmaDialogBody"), c.brisel != nullptr);
    if (c.brisel) {
      EXPECT_EQ(TextOf("briselSpeechText"), c.brisel);
      EXPECT_EQ(TextOf("pemmaSpeechText"), c.pemma);
    }
    EXPECT_EQ(Shown("leftImage"), c.left != nullptr);
    if (c.left) { EXPECT_TRUE(ShowsPicture("leftImage", c.left)); }
    EXPECT_TRUE(Shown("rightImage"));
    EXPECT_TRUE(ShowsPicture("rightImage", c.right));
    EXPECT_EQ(Shown("expertBadge"), c.badge);
    // A win goes on one way; a loss offers trying again and the venue map.
    const bool lost = c.score < 200;
    EXPECT_EQ(Shown("continue"), !lost);
    EXPECT_EQ(Shown("again"), lost);
    EXPECT_EQ(Shown("map"), lost);
    CloseOutro();
  }
  EXPECT_FALSE(Logged("Missing string")) << "level 1.1 has no line of the server, and needs none";
}

// Venue 2 with level index 0 is level "2.1", and its texts are those of
// the keys formatted with 2 and 1; without a level window the level counts
// as won and expert, with score 0. A level without the server's line is
// the usual case: asking for it logs no missing text, and the line of
// another level is not taken.
TEST_F(OutroTest, TheLevelNumberAndTheTextKeysAreOneBased) {
  ASSERT_TRUE(StartContent());
  Ticks(3);
  TSettings::GetInstance()->SetCurrentVenue(2);
  TSettings::GetInstance()->SetCurrentLevel(0);
  const std::string rows =
      "<Workbook><Worksheet><Table>"
      "<Row><Cell><Data>winText2.1</Data></Cell><Cell><Data>Venue two, level one</Data></Cell></Row>"
      "<Row><Cell><Data>winText2.0</Data></Cell><Cell><Data>wrong</Data></Cell></Row>"
      "<Row><Cell><Data>winText1.1</Data></Cell><Cell><Data>wrong</Data></Cell></Row>"
      "<Row><Cell><Data>winTextPemma2.0</Data></Cell><Cell><Data>wrong</Data></Cell></Row>"
      "<Row><Cell><Data>winTextPemma1.1</Data></Cell><Cell><Data>wrong</Data></Cell></Row>"
      "</Table></Worksheet></Workbook>";
  ASSERT_GT(Strings()->MergeRows(rows.data(), rows.size()), 0u);
  TOutroWindow* outro = OpenOutro();
  ASSERT_NE(outro, nullptr);
  EXPECT_EQ(TextOf("level_number"), "2.1");
  EXPECT_EQ(TextOf("dialogBody"), "Venue two, level one");
  EXPECT_FALSE(Shown("pemmaDialogBody"));
  EXPECT_FALSE(Logged("Missing string")) << "no text of this level is missing";
  EXPECT_TRUE(outro->mWon);
  EXPECT_TRUE(outro->mExpert);
  EXPECT_EQ(outro->mLevelScore, 0);
  EXPECT_TRUE(ShowsPicture("rightImage", "ui/outro/brisel_expert"));
  EXPECT_TRUE(Shown("expertBadge"));
  CloseOutro();

  // With its own line the server speaks too.
  const std::string pemma =
      "<Workbook><Worksheet><Table>"
      "<Row><Cell><Data>winTextPemma2.1</Data></Cell><Cell><Data>Venue two, the server</Data></Cell></Row>"
      "</Table></Worksheet></Workbook>";
  ASSERT_GT(Strings()->MergeRows(pemma.data(), pemma.size()), 0u);
  ASSERT_NE(OpenOutro(), nullptr);
  EXPECT_FALSE(Shown("dialogBody"));
  EXPECT_EQ(TextOf("briselSpeechText"), "Venue two, level one");
  EXPECT_EQ(TextOf("pemmaSpeechText"), "Venue two, the server");
}

// LevelLost reads the level's live score on every call; false without a
// level window; once the dialog is gone the global does nothing, answers
// false (still a boolean) and says so in one line, and a new dialog binds
// it again.
TEST_F(OutroTest, LevelLostAnswersWhileTheDialogLivesAndFalseOnceItIsGone) {
  TGameLevel* level = LevelAt(150, 200, 400);
  ASSERT_NE(level, nullptr);
  ASSERT_NE(OpenOutro(), nullptr);
  EXPECT_EQ(Eval("tostring(LevelLost())"), "true");
  level->GetScoreTable().SetScore(200);
  EXPECT_EQ(Eval("tostring(LevelLost())"), "false") << "the goal itself is no loss";
  level->GetScoreTable().SetScore(199);
  EXPECT_EQ(Eval("tostring(LevelLost())"), "true");
  CloseOutro();
  const size_t linesBefore = LoggedCount("LevelLost");
  EXPECT_EQ(Eval("select('#', LevelLost())"), "1") << "one value";
  EXPECT_EQ(Eval("type(LevelLost()) .. ' ' .. tostring(LevelLost())"), "boolean false");
  EXPECT_EQ(Eval("tostring(pcall(LevelLost))"), "true") << "no Lua error";
  EXPECT_EQ(LoggedCount("LevelLost") - linesBefore, 4u) << "one line per call";
  EXPECT_EQ(LoggedCount("Lua global LevelLost: its object is gone; the call does nothing and answers false"), 4u);
  // Without a level window.
  RunLua("PopModal('maingamewindow')");
  ASSERT_TRUE(TickUntil([this] { return Level() == nullptr; }, 50));
  ASSERT_NE(OpenOutro(), nullptr);
  EXPECT_EQ(Eval("tostring(LevelLost())"), "false");
}

// A window script that lacks children, or gives one of another kind: each
// is named in one line when the dialog opens, and the rest works.
class OutroPartialScript : public OutroTest {
 protected:
  OutroPartialScript() {
    jxTestWriteFile(MakeOverlay("jxoutropartial") + "/scripts/outro.lua",
                    "MakeDialog { name = 'outro',\n"
                    "  OutroWindow { name = 'outroWindow', x = 0, y = 0, w = kMax, h = kMax,\n"
                    "    Text { name = 'level_number', x = 0, y = 0, w = 100, h = 30, label = '' },\n"
                    "    Text { name = 'totalscore_value', x = 0, y = 40, w = 100, h = 30, label = '' },\n"
                    "    Bitmap { name = 'dialogBody', x = 0, y = 80, image = 'ui/outro/speech' },\n"
                    "    Text { name = 'rightImage', x = 0, y = 300, w = 100, h = 30, label = '' } } }\n");
  }
};

TEST_F(OutroPartialScript, EachMissingChildIsNamedOnceAndTheRestWorks) {
  ASSERT_NE(LevelAt(120, 100, 400), nullptr);
  SetTotalScore(700);
  TOutroWindow* outro = OpenOutro();
  ASSERT_NE(outro, nullptr);
  for (const char* missing : {"yourscore_value", "briselSpeechText", "pemmaSpeechText", "pemmaDialogBody",
                              "leftImage", "expertBadge"})
    EXPECT_EQ(LoggedCount(std::string("has no child \"") + missing + "\""), 1u) << missing;
  EXPECT_EQ(LoggedCount("child \"dialogBody\" is not a text window"), 1u);
  EXPECT_EQ(LoggedCount("child \"rightImage\" is not a picture window"), 1u);
  EXPECT_EQ(LoggedCount("TOutroWindow"), 8u);
  // Through the whole award nothing more is said, and what is there works.
  while (PlatformTime() - outro->mOpenTime < 6400) Tick();
  EXPECT_EQ(LoggedCount("TOutroWindow"), 8u);
  EXPECT_EQ(TextOf("level_number"), "1.1");
  EXPECT_EQ(TextOf("totalscore_value"), "700");
  EXPECT_EQ(TextOf("rightImage"), "") << "a text in a picture's place is left alone";
  EXPECT_TRUE(outro->mWon);
  EXPECT_FALSE(outro->mExpert);
  EXPECT_EQ(SoundCount("bonus_points_3"), 1u);
}

// The stars' places on each device profile: star 1 at (padX + 372 u,
// padY + 140 u), each next one 108 u to the right, u the device scale over
// the logical unit scale; each ray wheel on its star's centre.
TEST(OutroProfiles, TheStarsStandAtTheirDesignPlacesPastThePadding) {
  const struct {
    const char* name;
    bool ipad, padded;
    float scale;
  } cases[] = {
      {"phone", false, true, 2.0f},
      {"small phone", false, true, 1.0f},
      {"tablet", true, false, 1.0f},
      {"retina tablet", true, false, 2.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    struct SRun : LevelHarness {
      SRun(bool ipad, bool padded, float scale) {
        mOptions.ipad = ipad;
        mOptions.padded = padded;
        mOptions.deviceScale = scale;
      }
      void TestBody() override {}
      void Check() {
        SetUp();
        if (!HasFatalFailure()) Body();
        TearDown();
      }
      void Body() {
        ASSERT_TRUE(StartContent());
        Ticks(3);
        RunLua("DoModal('scripts/outro.lua')");
        TOutroWindow* outro = nullptr;
        ASSERT_TRUE(TickUntil(
            [&] { return (outro = TWindow::GetCast<TOutroWindow>(FindWindow("outroWindow"))) != nullptr; }, 50));
        const float u = THandheldPlatform::GetDeviceScale();
        const int padX = THandheldPlatform::GetDevicePaddingX();
        const int padY = THandheldPlatform::GetDevicePaddingY();
        EXPECT_TRUE(padX > 0 || padY > 0) << "a profile with padding";
        for (int i = 0; i < 3; ++i) {
          const auto& star = outro->mStars[i];
          ASSERT_NE(star, nullptr);
          EXPECT_NEAR(star->mDrawSpec.mMatrix.m[2][0], padX + 372 * u + i * 108 * u, 1e-3) << i;
          EXPECT_NEAR(star->mDrawSpec.mMatrix.m[2][1], padY + 140 * u, 1e-3) << i;
          const TRect r = star->GetRect(TDrawSpec(TVec2(0, 0), 1, 1, 0), -1);
          ASSERT_GT(r.right, r.left);
          EXPECT_FLOAT_EQ(outro->mRayWheels[i]->mDrawSpec.mMatrix.m[2][0], (r.left + r.right) / 2.0f);
          EXPECT_FLOAT_EQ(outro->mRayWheels[i]->mDrawSpec.mMatrix.m[2][1], (r.top + r.bottom) / 2.0f);
        }
      }
    } run(c.ipad, c.padded, c.scale);
    run.Check();
  }
}

// The dialog over the sample level finished through the level's own end:
// drawn headless and read back, the star fills at 3.0 s, ray 1 is lit at
// 3.5 s and gone at 5.0 s, and the button hands the level on.
TEST_F(OutroTest, OverAFinishedSampleLevelTheAwardIsDrawnAndTheButtonFinishes) {
  TGameLevel* level = PlayLevel(1, 0);
  ASSERT_NE(level, nullptr);
  ASSERT_TRUE(RunLua("CheatWinExpert()"));
  TOutroWindow* outro = nullptr;
  ASSERT_TRUE(TickUntil([&] { return (outro = Outro()) != nullptr; }, 400)) << TopModalName();
  EXPECT_TRUE(outro->mWon);
  EXPECT_TRUE(outro->mExpert);
  const TRect r = outro->mStars[0]->GetRect(TDrawSpec(TVec2(0, 0), 1, 1, 0), -1);
  const int cx = (r.left + r.right) / 2;
  const int cy = (r.top + r.bottom) / 2;
  // Above the star, inside its wheel of rays.
  const int rayY = r.top - 10;
  auto at = [&](int ms) {
    while (PlatformTime() - outro->mOpenTime < static_cast<uint32_t>(ms)) Tick();
    Draw();
  };
  at(500);
  EXPECT_EQ(Pixel(cx, cy), kOutroEmptyStar);
  const uint32_t background = Pixel(cx, rayY);
  EXPECT_NE(background, kOutroRays);
  at(2980);
  EXPECT_EQ(Pixel(cx, cy), kOutroEmptyStar);
  at(3200);
  EXPECT_EQ(Pixel(cx, cy), kOutroFilledStar) << "the fill has played";
  at(3500);
  EXPECT_EQ(Pixel(cx, rayY), kOutroRays);
  at(5000);
  EXPECT_EQ(Pixel(cx, rayY), background);
  EXPECT_EQ(Pixel(cx, cy), kOutroFilledStar);
  const size_t textsBefore = mLuaTexts.size();
  ASSERT_TRUE(TapWindow("continue"));
  ASSERT_TRUE(TickUntil([this] { return TopModalName() != "outro" && TopModalName() != "maingamewindow"; }, 50))
      << TopModalName();
  bool handedOver = false;
  for (size_t i = textsBefore; i < mLuaTexts.size(); ++i)
    handedOver = handedOver || mLuaTexts[i].text.find("SwapToModal(") != std::string::npos;
  EXPECT_TRUE(handedOver) << "the level's next tick took the finished outro and handed over";
}

}  // namespace
