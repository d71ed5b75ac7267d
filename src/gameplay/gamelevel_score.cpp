// TGameLevel's side of scoring: the goal and expert goal announced once
// each, seating points and their combo, the best score and expert flag kept
// per level, the career total, the medal text for the score service and the
// records written when a level ends.
#include <algorithm>

#include "app/gamemetrics/gamemetricsmanager.h"
#include "app/settings.h"
#include "core/game_state.h"
#include "core/platform.h"
#include "core/prefs.h"
#include "core/sound/sound.h"
#include "gameplay/gamelevel.h"
#include "gameplay/lookups.h"
#include "gameplay/statuswidget.h"
#include "gameplay/unit.h"
#include "gameplay/weddingguest.h"
#include "gameplay/weddingwaitress.h"

using CV52::str;

namespace {

constexpr int kVenues = 5;
constexpr int kLevelsPerVenue = 10;
// A combo multiplies the points by its count up to this.
constexpr int kComboCap = 10;

// Levels in these keys count from 1 while CurrentLevel() counts from 0, so callers add 1 first:
// venue 2 with level index 6 is kept under "Score2.7". A change to this format would lose touch
// with the scores already stored.
str LevelKey(const char* name, int venue, int level) { return str::getFormatted("%s%d.%d", name, venue, level); }

str MedalItem(const char* name) { return str::getFormatted("<medal name=\"%s\" per=\"game\"/>", name); }

}  // namespace

// The score table and the panel each keep their own total, so points have to go through here to
// keep the two equal.
void TGameLevel::AddLevelScore(int points) {
  GetScoreTable().AddScore(points);
  if (mStatusWidget) mStatusWidget->AddPoints(points);
}

// The difference is taken from the score read back from the table, so the panel ends on what the
// table really holds: a panel at 300 and a table at 450 add 150.
void TGameLevel::SetLevelScore(int score) {
  GetScoreTable().SetScore(score);
  // The panel moves by the difference, so its flute and its figure follow
  // as they do for points added.
  if (mStatusWidget) mStatusWidget->AddPoints(GetScoreTable().GetScore() - mStatusWidget->GetScore());
}

// May be called again: the old panel leaves the root before its pointer is replaced, otherwise it
// would stay on screen beneath the new one.
void TGameLevel::SetUpStatusPanel(int expertScore, int passScore) {
  if (mStatusWidget && mRootSprite) mRootSprite->RemoveChild(mStatusWidget);
  mStatusWidget = TStatusWidget::Create(1);
  if (mRootSprite) mRootSprite->AddChild(mStatusWidget);
  mStatusWidget->Initialize(CurrentVenue(), CurrentLevel() + 1, mTotalTime);
  mStatusWidget->SetExpertScore(expertScore);
  mStatusWidget->SetPassScore(passScore);
}

// The two goals are tested apart, so a score that jumps past both announces both in the same call.
// Each flag is set on first reaching its goal and not cleared here, so a later drop in score does
// not bring the announcement back. Arcade games skip the effect and the notification, but still
// get the flags, the planner's animation and the expert sound.
void TGameLevel::CheckScoreForGoalAndExpertGoal() {
  const int32_t score = GetScoreTable().GetScore();
  if (!mGoalReached && score >= GetScoreTable().mGoalScore) {
    if (!mArcade) {
      mEffects.AddSpecialEffectScript(str("fx/fx_goal_reached.lua"), nullptr);
      SpawnNotification(str("goalReached"), true);
    }
    mGoalReached = true;
    if (mStatusWidget) mStatusWidget->SetExpertScore(GetScoreTable().mExpertScore);
    if (mPlanner) mPlanner->PlayHappyAnimation();
  }
  if (!mExpertGoalReached && score >= GetScoreTable().mExpertScore) {
    mExpertGoalReached = true;
    if (!mArcade) {
      mEffects.AddSpecialEffectScript(str("fx/fx_expert_goal_reached.lua"), nullptr);
      SpawnNotification(str("expertGoalReached"), true);
    }
    if (const auto& sound = mSoundEffects[kSndExpertScore]) sound->Play(false, 0);
    if (mPlanner) mPlanner->PlayHappyAnimation();
  }
}

// Despite its name this pays out points for a seating. The combo is raised first because both the
// test below and AddPointsForSeatingCombo read the new count. With 50 points a seating, the first
// pays 50, the second 100 and the third 150.
void TGameLevel::ScoreNegativeSeatingTimeOut(TWeddingGuest* guest) {
  ++mSeatingCombo;
  if (mSeatingCombo == 1) {
    AddParticle(mSeatingPoints, GetTopCenterPoint(guest), 2, nullptr, str("scoreSeating"), false);
    AddLevelScore(mSeatingPoints);
  } else {
    AddPointsForSeatingCombo(mSeatingPoints, guest);
  }
  mLevelMetrics.IncrementValue(str("SeatingMatchesMade"), 1);
}

void TGameLevel::AddPointsForSeatingCombo(int points, TWeddingGuest* guest) {
  const CV52::TPoint at = GetTopCenterPoint(guest);
  AddParticle(mSeatingCombo, at, 18, nullptr, str("seatingCombo"), false);
  // Only the award is capped, not the count shown: a combo of 12 is announced as 12 but pays ten
  // times the points.
  const int award = std::min(mSeatingCombo, kComboCap) * points;
  AddLevelScore(award);
  // Placed 60 units lower so that the number does not cover the combo text started at the same
  // point.
  AddParticle(award, CV52::TPoint(at.x, at.y + static_cast<int>(TUnit(60))), 2, nullptr, str(), false);
}

// Judges the first guest's wish only; the neighbour's own wish needs a second call with the two
// swapped. The result is 1 for a wish met, -1 for a disliked neighbour and 0 when the wish has
// nothing to say about neighbours, as with table colours from 100 up. A wish of 25 gives -1 beside
// kind 5 and 1 beside any other kind; -1 is content with anyone.
int TGameLevel::GetNumMatchesForGuestNextToAnotherGuest(TWeddingGuest* guest, TWeddingGuest* neighbour) {
  if (!guest || !neighbour) return 0;
  const int wish = guest->mMatchType;
  const int kind = neighbour->mGuestType;
  if (wish == -1 || wish == kind) return 1;
  if (wish >= 20 && wish <= 99) return wish == kind + 20 ? -1 : 1;
  return 0;
}

void TGameLevel::UpdateLevelScore() {
  if (mArcade) return;
  CV52::TPrefsBase* prefs = Prefs();
  if (!prefs) return;
  const int venue = CurrentVenue();
  const int level = CurrentLevel() + 1;
  const int32_t score = GetScoreTable().GetScore();
  const str best = LevelKey("Score", venue, level);
  // The stored score only ever rises here, and the expert flag below is set but never taken back,
  // so replaying a level badly loses nothing.
  if (prefs->GetInt(best, 0, mUser) < score) prefs->SetInt(best, score, mUser, true);
  if (score >= GetScoreTable().mExpertScore) {
    prefs->SetInt(LevelKey("Expert", venue, level), 1, mUser, true);
    mLevelMetrics.SetValue(str("ExpertAchived"), 1, false);
  }
}

int TGameLevel::GetTotalScore(bool withNext) {
  const int lastVenue = CurrentVenue();
  const int level = CurrentLevel();
  // Scores are kept for the venues' levels only: a current venue or level
  // beyond them (the store's numbers go far beyond) adds nothing more, and
  // the sum of many bounded scores is held as each of them is.
  int64_t total = 0;
  for (int venue = 1; venue <= std::min(lastVenue, TSettings::kNumVenues); ++venue) {
    // Venues before the current one count in full, the current one up to and including the current
    // level. Venue 3 with level index 4 adds 10, 10 and 5 scores.
    const int levels = venue < lastVenue ? kLevelsPerVenue : std::min(level + 1, kLevelsPerVenue);
    for (int l = 1; l <= levels; ++l) total += PrefInt(LevelKey("Score", venue, l), 0, mUser);
  }
  if (withNext) {
    // The level after the current one, counted from 1, is the index plus 2. Index 4 asks for level
    // 6 of the same venue; index 9 would give 11, so it moves to level 1 of the next venue.
    const bool nextVenue = level + 2 > kLevelsPerVenue;
    total += PrefInt(LevelKey("Score", nextVenue ? lastVenue + 1 : lastVenue, nextVenue ? 1 : level + 2), 0, mUser);
  }
  return static_cast<int>(std::clamp<int64_t>(total, -TSettings::kMaxStoredNumber, TSettings::kMaxStoredNumber));
}

str TGameLevel::CreateMedalsStr() {
  const int32_t lastMap = PrefInt(str("lastMap"), 1, mUser);
  const int32_t lastLevel = PrefInt(str("lastLevel"), 1, mUser);
  const int32_t user = PrefInt(str("curuser"), -1, -1);
  // A venue counts as completed only once its tenth level is the last one reached. Map 3 with
  // level 4 gives 2, and so the first two venue medals; map 3 with level 10 gives 3.
  const int32_t completed = lastLevel == kLevelsPerVenue ? lastMap : lastMap - 1;
  str medals;
  constexpr const char* kVenueMedals[] = {"bellwyn_backyard", "bellwyn_ballroom", "bellwyn_cruise", "bellwyn_island"};
  for (int i = 0; i < 4; ++i)
    if (completed >= i + 1) medals += MedalItem(kVenueMedals[i]);
  if (completed == kVenues) medals += MedalItem("bellwyn_finish");
  if (PrefInt(str("played_as_pemma"), 0, user) != 0) medals += MedalItem("bellwyn_pemma");
  // Needs the expert flag of all fifty levels; both loops stop at the first one not set.
  bool everyExpert = true;
  for (int venue = 1; venue <= kVenues && everyExpert; ++venue)
    for (int level = 1; level <= kLevelsPerVenue && everyExpert; ++level)
      everyExpert = PrefInt(LevelKey("Expert", venue, level), 0, user) != 0;
  if (everyExpert) medals += MedalItem("bellwyn_expert");
  return medals;
}

void TGameLevel::DumpMetricsData(GameMode mode) {
  // 0 is a win, 1 a loss and 2 any other way of leaving the level.
  const int result = mode == GM_WON ? 0 : mode == GM_LOST ? 1 : 2;
  const int32_t score = GetScoreTable().GetScore();
  const bool expertReached = GetScoreTable().mExpertScore <= score;
  const int venue = CurrentVenue();
  const int level = CurrentLevel();
  // 1.
  if (TGameMetricsManager* metrics = TGameMetricsManager::Instance()) {
    if (mArcade)
      metrics->DumpArcadeLevelData(level + 1, mPlayTime, result, mGuestCount, score, expertReached);
    else
      metrics->DumpStoryLevelData(venue, level + 1, mPlayTime, result, mGuestCount, score, expertReached);
  }
  // 2.
  CV52::TGameState* state = CV52::TGameState::GetInstance();
  if (!state) return;
  TSettings* settings = TSettings::GetInstance();
  // The values that follow all share one key, so only their order tells them apart: current level,
  // last level reached, won or not, score, stars. Adding or moving one shifts the meaning of those
  // after it, and the whole run must stay between the begin and end marks.
  state->SetState(str("begin-status"), str("Complete_Level"));
  state->SetState(str("add-value"), settings ? settings->GetCurrentLevelGlobal() : 0);
  // Folds venue and level into one running number: venue 2 with level 3 gives 14.
  state->SetState(str("add-value"),
                  settings ? settings->GetLastVenue() * 10 + settings->GetLastLevel() - 9 : 0);
  // Here only a win is told apart: result 2 is reported as "no" and raises the loss count just
  // like a loss.
  if (result == 0) {
    state->SetState(str("add-value"), str("yes"));
    if (settings) settings->SetWinCount(settings->GetWinCount() + 1);
  } else {
    state->SetState(str("add-value"), str("no"));
    if (settings) settings->SetLossCount(settings->GetLossCount() + 1);
  }
  state->SetState(str("add-value"), score);
  // Stars depend on the win as well as the score: an expert score without a win still reports 0. A
  // win gives 1, or 2 with the expert score, and the same number is added to the running star
  // count, on every win and not just the first.
  str stars("0");
  if (result == 0) {
    stars = str(expertReached ? "2" : "1");
    if (settings) settings->SetStarRatingCount(settings->GetStarRatingCount() + (expertReached ? 2 : 1));
  }
  state->SetState(str("add-value"), stars);
  state->SetState(str("end-status"), str("Complete_Level"));
}
