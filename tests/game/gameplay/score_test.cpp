// The level's scoring: the goal and the expert goal announced once each,
// seatings and their combo, the neighbour count of a seating wish, the
// stored best and expert flag, the career total, the medal text and the
// records written at the level's end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/settings.h"
#include "core/game_state.h"
#include "core/prefs.h"
#include "core/stringtable.h"
#include "core/text/text_graphic.h"
#include "gameplay/particlemanager.h"
#include "gameplay/statuswidget.h"
#include "gameplay/weddingtext.h"
#include "mobile/profiles/profilesmodule.h"
#include "support/game_state_recorder.h"
#include "weddingguest_fixture.h"

namespace {

using namespace CV52;
using G = TWeddingGuest;

// Drives the scoring calls of one level directly and reads the outcome back from the score table,
// the status panel, the notification, the effect and sound counts and the stored preferences.
// SetUp gives the level a user, 30 points a seating, a goal of 300 and an expert goal of 600, and
// the expected numbers in the tests below follow from these. A test usually sets the score or the
// stored values, makes one call on the level and compares. Since its cases share one level and one
// store, state that latches or adds up is either reset before a case or measured as a difference.
class LevelScore : public guesttest::GuestTest {
 protected:
  // The base writes its files first, then this adds what the goal announcements load. The tests
  // count sounds and effects by number and never look at their content, so one click sample and
  // one script body are enough for them.
  void WriteFiles() override {
    GuestTest::WriteFiles();
    std::ifstream in(guesttest::SampleSoundDir() / "main_click.caf", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Put("audio/sfx/expert_score.caf", bytes);
    const std::string effect =
        "sfx_list = { { type = \"sprite\", texture_name = \"fx/white.png\", position = { x = 0, y = 0 }, "
        "duration = 10 } }\n";
    for (const char* name : {"fx_goal_reached", "fx_expert_goal_reached", "fx_normal_point_explosion"})
      Put(std::string("fx/") + name + ".lua", effect);
  }
  void SetUp() override {
    GuestTest::SetUp();
    // A fatal failure in the base's SetUp only returns from that function, so without this check
    // the lines below would go on with a level that may not exist.
    if (HasFatalFailure()) return;
    // Both announcements contain "Now" and the two panel labels do not. The goal test relies on
    // this to tell that no announcement was shown.
    const std::string xml = "<?xml version=\"1.0\"?><Workbook><Worksheet><Table>" + Row("goalReached", "GoalNow") +
                            Row("expertGoalReached", "ExpertNow") + Row("goal", "Goal ") +
                            Row("expertgoal", "Expert ") + "</Table></Worksheet></Workbook>";
    TStringTable* strings = TPlatform::GetInstance()->GetStringTable();
    ASSERT_NE(strings, nullptr);
    strings->MergeRows(xml.data(), xml.size());
    ASSERT_NE(TProfilesModule::Create(), nullptr);
    ASSERT_NE(TSettings::CreateSettings(), nullptr);
    TSettings::GetInstance()->CreateNewUser(str("Ann"));
    // The level stores its results under mUser, so it has to be the profile just created, the one
    // the tests read through GetCurrentUser.
    mLevel->mUser = Settings().GetCurrentUser();
    mLevel->mSeatingPoints = 30;
    mLevel->GetScoreTable().mGoalScore = 300;
    mLevel->GetScoreTable().mExpertScore = 600;
    mLevel->mStatusWidget = TStatusWidget::Create(0);
    mLevel->mStatusWidget->Initialize(1, 1, 0);
    // The panel keeps its own pass score, separate from the score table's mGoalScore, so the 300
    // is given to both.
    mLevel->mStatusWidget->SetPassScore(300);
  }
  void TearDown() override {
    // The level may be missing when SetUp stopped early. The panel is released while the settings
    // still exist, and then settings and profiles go in the reverse order of their creation.
    if (mLevel) mLevel->mStatusWidget.reset();
    TSettings::DeleteSettings();
    TProfilesModule::Destroy();
    GuestTest::TearDown();
  }
  // One spreadsheet row, with the key in the first cell and the text in the second. Nothing is
  // escaped, so neither may contain XML markup characters.
  static std::string Row(const char* key, const char* text) {
    return std::string("<Row><Cell><Data>") + key + "</Data></Cell><Cell><Data>" + text + "</Data></Cell></Row>";
  }

  TSettings& Settings() { return *TSettings::GetInstance(); }
  TPrefsBase& Prefs() { return *Settings().GetPreferences(); }
  int32_t Score() { return mLevel->GetScoreTable().GetScore(); }
  // Gives an empty string when the level has no notification text, so callers can search the
  // result without a null check.
  std::string Notification() {
    const TTextGraphic* text = mLevel->GetNotificationText();
    return text ? text->GetText().get_utf8() : std::string();
  }
  size_t Effects() { return mLevel->GetEffects().GetCount(); }
  // Writes a value under the key the level itself uses, with venue and level both counted from 1:
  // Store("Score", 2, 4, ...) writes "Score2.4".
  void Store(const char* key, int venue, int level, int value, int profile) {
    Prefs().SetInt(str::getFormatted("%s%d.%d", key, venue, level), value, profile, false);
  }

  // Filled by the recorder that the level-end test registers. The recorder holds a pointer to this
  // vector, so the vector must stay in place while states are being recorded.
  std::vector<std::string> mStates;
};

}  // namespace

// ---------------------------------------------------------------- goals

TEST_F(LevelScore, GoalsAreAnnouncedOnceEachGoalFirstAndOnlyMarkedInArcade) {
  // The limits are met exactly: 299 misses the goal and 300 reaches it. At 700 both goals fall in
  // a single call, so two effects appear, one for each, and the expert notice is the one left
  // showing. In arcade the flags are set but there is no notice and no effect.
  const struct {
    bool arcade;
    int score;
    bool goal, expert;
    const char* notice;
    size_t effects;
  } cases[] = {
      {false, 299, false, false, "", 0},     {false, 300, true, false, "GoalNow", 1},
      {false, 700, true, true, "ExpertNow", 2}, {true, 300, true, false, "", 0},
      {true, 700, true, true, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.arcade ? "arcade " : "story ") << c.score);
    mLevel->mArcade = c.arcade;
    // The two flags latch once set, so they are cleared for each case, or a goal reached in an
    // earlier case would never be announced again. The old notice is blanked for the same reason,
    // while effects and sounds are counted from where they stand.
    mLevel->mGoalReached = false;
    mLevel->mExpertGoalReached = false;
    mLevel->mStatusWidget->SetExpertScore(0);
    mLevel->mStatusWidget->SetPassScore(300);
    mLevel->SpawnNotification(str(""), false);
    mLevel->GetScoreTable().SetScore(c.score);
    const size_t effects = Effects();
    const size_t sounds = SoundCount("expert_score");
    mLevel->CheckScoreForGoalAndExpertGoal();
    EXPECT_EQ(mLevel->mGoalReached, c.goal);
    EXPECT_EQ(mLevel->mExpertGoalReached, c.expert);
    EXPECT_NE(Notification().find(c.notice), std::string::npos) << Notification();
    // Searching for an empty string succeeds in any text, so the check above proves nothing for
    // the silent cases. This one shows that neither announcement is there.
    if (c.notice[0] == '\0') {
      EXPECT_EQ(Notification().find("Now"), std::string::npos) << Notification();
    }
    EXPECT_EQ(Effects(), effects + c.effects);
    EXPECT_EQ(SoundCount("expert_score"), sounds + (c.expert ? 1u : 0u));
    // The panel learns the expert score once the normal goal is reached, not before: at 299 it
    // still holds 0, at 300 it holds 600. This holds in arcade too.
    EXPECT_EQ(mLevel->mStatusWidget->mExpertScore, c.goal ? 600 : 0);
    // A later tick announces nothing again.
    mLevel->CheckScoreForGoalAndExpertGoal();
    EXPECT_EQ(Effects(), effects + c.effects);
    EXPECT_EQ(SoundCount("expert_score"), sounds + (c.expert ? 1u : 0u));
  }
}

// ---------------------------------------------------------------- seatings

TEST_F(LevelScore, SeatingsInARowScoreTheirCountTimesThePointsUpToTen) {
  G& guest = MakeGuest(2);
  mLevel->mRootSprite->AddChild(mGuests.back());
  guest.PlayStateInfinite(G::kStateStand);
  guest.SetSpritePos(300, 400, -1);
  // Each award is 30 times the place in the run: the third seating gives 3 * 30 = 90 and the tenth
  // 300. The eleventh and twelfth stay at 300 because the multiplier stops at ten.
  const int expected[] = {30, 60, 90, 120, 150, 180, 210, 240, 270, 300, 300, 300};
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i + 1);
    const int32_t before = Score();
    const int32_t panel = mLevel->mStatusWidget->GetScore();
    const size_t popups = mLevel->mParticles->GetPending().size();
    mLevel->ScoreNegativeSeatingTimeOut(&guest);
    // Only the award is capped. The combo itself goes on counting, so the last seating has a combo
    // of 12 and an award of 300.
    EXPECT_EQ(mLevel->mSeatingCombo, i + 1);
    EXPECT_EQ(Score() - before, expected[i]);
    EXPECT_EQ(mLevel->mStatusWidget->GetScore() - panel, expected[i]);
    // The first shows its points; a combo shows its count and its award.
    EXPECT_EQ(mLevel->mParticles->GetPending().size() - popups, i == 0 ? 1u : 2u);
  }
  // A broken run starts again at the seating points.
  mLevel->mSeatingCombo = 0;
  const int32_t before = Score();
  mLevel->ScoreNegativeSeatingTimeOut(&guest);
  EXPECT_EQ(Score() - before, 30);
}

TEST_F(LevelScore, ANeighbourCountsAgainstTheSeatingWish) {
  G& guest = MakeGuest(2);
  G& neighbour = MakeGuest(3);
  // A wish of -1 accepts any neighbour, and one below 20 wants exactly that kind, so 19 beside
  // kind 3 gives 0. From 20 to 99 it is a dislike of kind wish - 20: 23 beside kind 3 gives -1,
  // while 20 beside kind 3 gives 1 because kind 0 is not there. The two wishes above 99 tried here
  // count nothing.
  const struct {
    int wish, kind, matches;
  } cases[] = {
      {-1, 3, 1}, {3, 3, 1}, {4, 3, 0}, {23, 3, -1}, {20, 0, -1}, {20, 3, 1}, {99, 3, 1},
      {103, 3, 0}, {150, 3, 0}, {19, 3, 0},
  };
  for (const auto& c : cases) {
    guest.mMatchType = c.wish;
    neighbour.mGuestType = c.kind;
    EXPECT_EQ(mLevel->GetNumMatchesForGuestNextToAnotherGuest(&guest, &neighbour), c.matches)
        << "wish " << c.wish << " kind " << c.kind;
  }
  guest.mMatchType = -1;
  // A missing guest on either side counts 0, even though the wish of -1 would accept any
  // neighbour.
  EXPECT_EQ(mLevel->GetNumMatchesForGuestNextToAnotherGuest(&guest, nullptr), 0);
  EXPECT_EQ(mLevel->GetNumMatchesForGuestNextToAnotherGuest(nullptr, &neighbour), 0);
}

// ---------------------------------------------------------------- records

TEST_F(LevelScore, TheStoredBestOnlyRisesAndTheExpertFlagFollowsTheScore) {
  const int user = Settings().GetCurrentUser();
  Settings().SetCurrentVenue(2);
  // The current level counts from 0 while the keys count from 1, so level 3 of venue 2 is stored
  // under "2.4".
  Settings().SetCurrentLevel(3);
  // The fourth case separates the two records: a score of 650 does not beat the stored 900, yet it
  // passes 600 and so sets the expert flag. In arcade neither record changes, even with 700
  // against a stored 100.
  const struct {
    bool arcade;
    int stored, score;
    int best, expert;
  } cases[] = {
      {false, 500, 400, 500, 0}, {false, 500, 550, 550, 0}, {false, 0, 600, 600, 1},
      {false, 900, 650, 900, 1}, {true, 100, 700, 100, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stored << " then " << c.score << (c.arcade ? " arcade" : ""));
    mLevel->mArcade = c.arcade;
    Store("Score", 2, 4, c.stored, user);
    // The flag is put back to 0 because the cases share one key. A 1 left by the third case would
    // hide a missing write in the fourth and fail the arcade case.
    Store("Expert", 2, 4, 0, user);
    mLevel->GetScoreTable().SetScore(c.score);
    mLevel->UpdateLevelScore();
    // The default of -1 tells a key that was never written from a stored 0.
    EXPECT_EQ(Prefs().GetInt(str("Score2.4"), -1, user), c.best);
    EXPECT_EQ(Prefs().GetInt(str("Expert2.4"), -1, user), c.expert);
    // Other levels are left alone.
    EXPECT_EQ(Prefs().GetInt(str("Score2.3"), -1, user), -1);
  }
}

TEST_F(LevelScore, TheCareerTotalAddsEveryLevelUpToThisOneAndTheNext) {
  const int user = Settings().GetCurrentUser();
  // Level n of venue v stores v * 100 + n.
  for (int v = 1; v <= 3; ++v)
    for (int l = 1; l <= 10; ++l) Store("Score", v, l, v * 100 + l, user);
  auto sum = [](int v, int from, int to) {
    int s = 0;
    for (int l = from; l <= to; ++l) s += v * 100 + l;
    return s;
  };
  // The level counts from 0, so venue 1 level 0 adds just "Score1.1", which is 101. Venue 2 level
  // 4 adds ten levels of venue 1 and five of venue 2, 1055 + 1015 = 2070. After the tenth level
  // the next one is the first of the following venue, which adds 301.
  const struct {
    int venue, level;
    bool withNext;
    int total;
  } cases[] = {
      {1, 0, false, 101},
      {1, 0, true, 101 + 102},
      {2, 4, false, sum(1, 1, 10) + sum(2, 1, 5)},
      {2, 4, true, sum(1, 1, 10) + sum(2, 1, 6)},
      {2, 9, false, sum(1, 1, 10) + sum(2, 1, 10)},
      {2, 9, true, sum(1, 1, 10) + sum(2, 1, 10) + 301},
  };
  for (const auto& c : cases) {
    Settings().SetCurrentVenue(c.venue);
    Settings().SetCurrentLevel(c.level);
    EXPECT_EQ(mLevel->GetTotalScore(c.withNext), c.total)
        << "venue " << c.venue << " level " << c.level << (c.withNext ? " with the next" : "");
  }
}

TEST_F(LevelScore, MedalsFollowTheVenuesDoneThePemmaFlagAndEveryExpertFlag) {
  const int user = Settings().GetCurrentUser();
  Prefs().SetInt(str("curuser"), user, -1, false);
  auto medal = [](const char* name) { return std::string("<medal name=\"") + name + "\" per=\"game\"/>"; };
  const std::string venues4 =
      medal("bellwyn_backyard") + medal("bellwyn_ballroom") + medal("bellwyn_cruise") + medal("bellwyn_island");
  // A venue's medal needs its tenth level done: 3.10 gives three medals, 3.4 only two. The fifth
  // venue gives the finish medal instead of one of its own. Any pemma value above 0 tried here, 1
  // or 2, earns that medal. The whole string is compared, so the order of the medals counts as
  // well.
  const struct {
    int lastMap, lastLevel, pemma;
    bool allExpert;
    std::string medals;
  } cases[] = {
      {1, 1, 0, false, ""},
      {1, 10, 0, false, medal("bellwyn_backyard")},
      {3, 10, 0, false, medal("bellwyn_backyard") + medal("bellwyn_ballroom") + medal("bellwyn_cruise")},
      {3, 4, 0, false, medal("bellwyn_backyard") + medal("bellwyn_ballroom")},
      {5, 9, 0, false, venues4},
      {5, 10, 0, false, venues4 + medal("bellwyn_finish")},
      {1, 1, 1, false, medal("bellwyn_pemma")},
      {5, 10, 2, true, venues4 + medal("bellwyn_finish") + medal("bellwyn_pemma") + medal("bellwyn_expert")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lastMap << "." << c.lastLevel << " pemma " << c.pemma);
    Prefs().SetInt(str("lastMap"), c.lastMap, user, false);
    Prefs().SetInt(str("lastLevel"), c.lastLevel, user, false);
    Prefs().SetInt(str("played_as_pemma"), c.pemma, user, false);
    for (int v = 1; v <= 5; ++v)
      for (int l = 1; l <= 10; ++l) Store("Expert", v, l, c.allExpert ? 1 : 0, user);
    EXPECT_EQ(mLevel->CreateMedalsStr().get_utf8(), c.medals);
  }
  // One missing flag of fifty keeps the expert medal back.
  for (int v = 1; v <= 5; ++v)
    for (int l = 1; l <= 10; ++l) Store("Expert", v, l, 1, user);
  // Progress goes back to 1.1 with no pemma flag, so nothing but the fifty expert flags can earn a
  // medal. It also shows that the expert medal does not depend on the venues done.
  Prefs().SetInt(str("lastMap"), 1, user, false);
  Prefs().SetInt(str("lastLevel"), 1, user, false);
  Prefs().SetInt(str("played_as_pemma"), 0, user, false);
  EXPECT_EQ(mLevel->CreateMedalsStr().get_utf8(), medal("bellwyn_expert"));
  Store("Expert", 5, 10, 0, user);
  EXPECT_STREQ(mLevel->CreateMedalsStr().get_utf8(), "");
}

TEST_F(LevelScore, TheLevelEndWritesItsBlockWithTheResultAndStars) {
  ASSERT_NE(TGameState::GetInstance(), nullptr);
  TGameState::RegisterHandler(new jxtest::TGameStateRecorder(&mStates));
  Settings().SetCurrentVenue(2);
  Settings().SetCurrentLevel(3);
  const int global = Settings().GetCurrentLevelGlobal();
  // The last level played as a running number over ten levels a venue, with the venue counted from
  // 1 and the level from 0: venue 2 level 3 gives 20 + 3 - 9 = 14.
  const int last = Settings().GetLastVenue() * 10 + Settings().GetLastLevel() - 9;
  // A win earns one star, or two once the score reaches the expert goal of 600. The third case
  // shows that 650 points earn nothing without a win, and the last that a level merely ended is
  // recorded as a loss.
  const struct {
    TGameLevel::GameMode mode;
    int score;
    const char* won;
    const char* stars;
    int wins, losses, starCount;
  } cases[] = {
      {TGameLevel::GM_WON, 650, "yes", "2", 1, 0, 2},
      {TGameLevel::GM_WON, 400, "yes", "1", 1, 0, 1},
      {TGameLevel::GM_LOST, 650, "no", "0", 0, 1, 0},
      {TGameLevel::GM_ENDED, 100, "no", "0", 0, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " score " << c.score);
    mStates.clear();
    // The counts add up over the cases, so each case compares with what they were just before its
    // own call.
    const int wins = Settings().GetWinCount(), losses = Settings().GetLossCount();
    const int stars = Settings().GetStarRatingCount();
    mLevel->GetScoreTable().SetScore(c.score);
    mLevel->DumpMetricsData(c.mode);
    // Vectors compare element by element, so this pins the order of the values inside the block as
    // well as the values themselves.
    const std::vector<std::string> expected{"begin-status=Complete_Level",
                                            "add-value=" + std::to_string(global),
                                            "add-value=" + std::to_string(last),
                                            std::string("add-value=") + c.won,
                                            "add-value=" + std::to_string(c.score),
                                            std::string("add-value=") + c.stars,
                                            "end-status=Complete_Level"};
    EXPECT_EQ(mStates, expected);
    EXPECT_EQ(Settings().GetWinCount(), wins + c.wins);
    EXPECT_EQ(Settings().GetLossCount(), losses + c.losses);
    EXPECT_EQ(Settings().GetStarRatingCount(), stars + c.starCount);
  }
}

// ---------------------------------------------------------------- the couple

TEST_F(LevelScore, ACombosCountCheersTheCoupleAndAPlannerRequestMakesThemComplain) {
  TScoreTable& head = mLevel->GetScoreTable();
  // Half of 100 leaves a gap of 50, wide enough for the cheer of 20 to be added in full. With a
  // full couple the boost would be dropped and the test would see 0.
  head.SetMaxHappiness(100);
  head.mHappiness = 50.0f;
  mLevel->AddParticle(0, TPoint(300, 400), 18, nullptr, str("seatingCombo"), false);
  EXPECT_EQ(head.mPendingHappiness, 0.0f) << "no count, no cheer";
  mLevel->AddParticle(2, TPoint(300, 400), 18, nullptr, str("seatingCombo"), false);
  EXPECT_EQ(head.mPendingHappiness, 20.0f);

  head.mLevel = mLevel;
  head.LoadTable(str("tables/table"));
  // Each comment text names its own index, so the text in the bubble tells which comment was
  // chosen.
  for (int i = 0; i < TScoreTable::kCommentCount; ++i) head.mComments[i] = str::getFormatted("C%d", i);
  // For kind 14 the guest type picks the comment: 18 gives 21, 17 gives 22 and type 2 gives 3. For
  // kind 15 the same type 18 gives 4.
  const struct {
    int kind, guestType;
    const char* shown;
  } cases[] = {{14, 18, "C21"}, {14, 17, "C22"}, {14, 2, "C3"}, {15, 18, "C4"}};
  for (const auto& c : cases) {
    G& guest = MakeGuest(c.guestType);
    // Hidden before each case, so that a bubble left open by the previous one cannot pass the
    // visibility check.
    head.mBubble->SetVisible(false);
    mLevel->AddParticle(0, TPoint(300, 400), c.kind, &guest, str(), false);
    EXPECT_TRUE(head.mBubble->mVisible) << c.kind << " " << c.guestType;
    EXPECT_EQ(head.mBubble->GetHint(), str(c.shown)) << c.kind << " " << c.guestType;
  }
}
