// The planner's problems and the side events on the sample level played
// through the level harness: a copy whose speaker always blows when the
// first guest is sent to dance; a left-alone problem's penalty on the head
// table, the panel and a pop-up at its score position; a scripted problem
// fixed before it came on; a tap on the tipped cake itself; the chef at
// work while the kitchen queue holds a course; and the mood-boost meter of a
// copy with the blaster, filling in a minute of play.
#include <gtest/gtest.h>

#include <string>

#include "app/gamemetrics/gamemetricsmanager.h"
#include "game/gameplay/visits_fixture.h"
#include "gameplay/briseleventmanager.h"
#include "gameplay/caketable.h"
#include "gameplay/scoretable.h"
#include "gameplay/weddinganimsprite.h"
#include "gameplay/weddingobject.h"
#include "gameplay/weddingstateanim.h"

namespace {

using namespace CV52;
using visitstest::Centre;
using visitstest::VisitsLevel;

constexpr int kSpeakerEvent = 1003;

class SpeakerLevel : public VisitsLevel {
 protected:
  SpeakerLevel() : VisitsLevel("levelSetting.speakerChance = 100") {}
};

TEST_F(SpeakerLevel, TheFirstDancerBlowsTheSpeakerOnceAndATapOnTheFireSendsThePlanner) {
  SSeatedLevel start;
  ASSERT_NO_FATAL_FAILURE(PlaySeated(2, &start));
  TGameLevel* const level = start.level;
  const std::vector<TWeddingGuest*>& guests = start.guests;
  ASSERT_EQ(level->mSpeakerChance, 100);
  ASSERT_NE(level->mFire, nullptr);
  ASSERT_FALSE(level->mFire->mVisible);
  TScoreTable& head = level->GetScoreTable();
  ASSERT_FALSE(head.HasChairsForGuests()) << "the couple's own table: the couple speaks";
  level->SendToDance(guests[0]);
  const std::shared_ptr<TWeddingObject> fire = level->mBriselEvents.GetEventWeddingObject(kSpeakerEvent);
  ASSERT_NE(fire, nullptr) << "the first dancer blows it";
  EXPECT_TRUE(level->mFire->mVisible);
  EXPECT_TRUE(level->mMusicPaused);
  EXPECT_EQ(SoundCount("speakerwire_flap"), 1u);
  EXPECT_EQ(level->mSpeakerChance, 0) << "once per level";
  EXPECT_EQ(guests[0]->GetCurState(), 1) << "the dancer stands and looks mad";
  EXPECT_TRUE(head.mBubble->mVisible);
  EXPECT_EQ(std::string(head.mBubble->GetHint().get_utf8()), "The music stopped: the speaker is on fire!")
      << "the couple's message 20";
  // The second dancer: nothing blows again.
  level->SendToDance(guests[1]);
  size_t speakers = 0;
  for (const BriselEvent* e : level->mBriselEvents.GetEvents()) speakers += e->type == kSpeakerEvent;
  EXPECT_EQ(speakers, 1u);
  EXPECT_EQ(SoundCount("speakerwire_flap"), 1u);
  // The event comes on with the next tick; a tap on the fire sends the
  // planner and counts the event solved.
  ASSERT_TRUE(TickUntil([&] { return level->mBriselEvents.IsBriselEventOnNow(kSpeakerEvent); }, 5));
  TGameMetricsManager* metrics = TGameMetricsManager::Instance();
  ASSERT_NE(metrics, nullptr);
  const int open = metrics->GetOpenBriselEvents();
  ASSERT_GE(open, 1) << "the event's clock runs";
  TRect r;
  level->mFire->GetDeviceSpriteRect(&r, -1);
  ASSERT_TRUE(level->OnGameTouchDown(Centre(r)));
  EXPECT_FALSE(level->mBriselEvents.IsBriselEventOnNow(kSpeakerEvent)) << "answered";
  EXPECT_EQ(metrics->GetOpenBriselEvents(), open - 1) << "counted solved at the tap";
  ASSERT_TRUE(level->mPlanner->HasCurrentDest());
  EXPECT_EQ(level->mPlanner->GetCurrentDest().mSprite, fire.get());
  // She puts it out on arrival: the fire goes, the music comes back.
  ASSERT_TRUE(TickUntil([&] { return !level->mBriselEvents.GetEventWeddingObject(kSpeakerEvent); }, 1500));
  EXPECT_FALSE(level->mFire->mVisible);
  EXPECT_FALSE(level->mMusicPaused);
}

class ProblemLevel : public VisitsLevel {};

TEST_F(ProblemLevel, ALeftAloneProblemCostsTheHeadTableAndThePanelWithAPopUpAtItsScorePoint) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  level->AddLevelScore(1000);
  ASSERT_TRUE(UntilNoPopUps(level));
  const TPoint at(200, 200), score(400, 300);
  level->mBriselEvents.AddBriselEvent(1006, at, at, score);
  const SScore before = Score(level);
  // On with the next tick, then 8000 ms without a penalty.
  int ticks = 0;
  ASSERT_TRUE(TickUntil(
      [&] {
        ++ticks;
        return Score(level).head != before.head;
      },
      8000 / kTickMs + 5));
  EXPECT_GT((ticks - 1) * kTickMs, 8000);
  EXPECT_EQ(Score(level).head - before.head, -50);
  EXPECT_EQ(Score(level).panel - before.panel, -50);
  const auto& active = level->mParticles->GetActive();
  const auto& pending = level->mParticles->GetPending();
  ASSERT_EQ(PopUps(level, "-50"), 1u);
  const auto& popUp = active.empty() ? pending.front() : active.front();
  EXPECT_EQ(popUp->GetTarget().x, score.x);
  EXPECT_EQ(popUp->GetTarget().y, score.y - TUnit(54)) << "a points pop-up rises from above its point";
}

TEST_F(ProblemLevel, AScriptedProblemFixedBeforeItCameOnStillScoresItsFix) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  ASSERT_TRUE(UntilNoPopUps(level));
  const TPoint at(300, 300);
  const int key = level->mBriselEvents.AddBriselEvent(TBriselEventManager::kDynamicType, at, at, at, str(), 100000);
  const SScore before = Score(level);
  level->mBriselEvents.RemoveAllDynamicBriselEvents();
  EXPECT_EQ(Score(level).head, before.head) << "the sweep leaves what is not on";
  level->mBriselEvents.FixDynamicBriselEvent(key);
  EXPECT_EQ(Score(level).head - before.head, 100);
  EXPECT_EQ(Score(level).panel - before.panel, 100);
  EXPECT_EQ(PopUps(level, "Fixed +100"), 1u);
  EXPECT_FALSE(level->mBriselEvents.GetEventWeddingObjectByKey(key));
}

TEST_F(ProblemLevel, ATapOnTheTippedCakeItselfSendsThePlanner) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  ASSERT_NE(level->mCakeTable, nullptr);
  level->mCakeTable->SetOptions(0, 100, level);
  ASSERT_TRUE([&] {
    for (int i = 0; i < 50; ++i)
      if (level->mCakeTable->Update(20) == 1) return true;
    return false;
  }());
  ASSERT_TRUE(TickUntil([&] { return level->mBriselEvents.IsBriselEventOnNow(1002); }, 5));
  TRect r;
  level->mCakeTable->GetSpriteRect(&r, -1);
  ASSERT_TRUE(level->OnGameTouchDown(Centre(r)));
  ASSERT_TRUE(level->mPlanner->HasCurrentDest());
  EXPECT_EQ(level->mPlanner->GetCurrentDest().mSprite, level->mBriselEvents.GetEventWeddingObject(1002).get());
  EXPECT_FALSE(level->mBriselEvents.IsBriselEventOnNow(1002)) << "answered";
}

TEST_F(ProblemLevel, TheChefCooksWhileTheQueueHoldsACourseAndIdlesWhenItEmpties) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  ASSERT_NE(level->mChef, nullptr);
  ASSERT_FALSE(level->mQueue.empty()) << "a course ordered for each plate";
  EXPECT_EQ(level->mChef->GetCurState(), 1);
  // Cooking on every tick the queue holds something, then idle.
  ASSERT_TRUE(TickUntil(
      [&] {
        if (!level->mQueue.empty()) {
          EXPECT_EQ(level->mChef->GetCurState(), 1);
        }
        return level->mQueue.empty();
      },
      3000));
  EXPECT_TRUE(TickUntil([&] { return level->mChef->GetCurState() == 0; }, 500));
}

class BlasterLevel : public VisitsLevel {
 protected:
  BlasterLevel() : VisitsLevel("levelSetting.blaster = 1") {}
};

TEST_F(BlasterLevel, TheMeterFillsInAMinuteOfPlayAndATapOnItWhenFullCheersEverySeatedGuest) {
  SSeatedLevel start;
  ASSERT_NO_FATAL_FAILURE(PlaySeated(1, &start));
  TGameLevel* const level = start.level;
  const std::vector<TWeddingGuest*>& guests = start.guests;
  ASSERT_NE(level->mBoostMeter, nullptr);
  ASSERT_TRUE(level->mBoostMeterActive);
  // A frame every ten seconds of play; frame 6 at 60 000 ms and no further.
  ASSERT_TRUE(TickUntil([&] { return level->mBoostMeter->GetCurrentFrame() == 6; }, 60000 / kTickMs + 5));
  EXPECT_EQ(level->mBoostMeterTime, 60000);
  Ticks(50);
  EXPECT_EQ(level->mBoostMeterTime, 60000);
  EXPECT_EQ(level->mBoostMeter->GetCurrentFrame(), 6);
  // The tap on the full meter spends it and goes on through the routing.
  TWeddingGuest* seated = guests[0];
  seated->mPatience = seated->mMaxPatience / 3 - 1;
  const int before = seated->mPatience;
  TRect r;
  level->mBoostMeter->GetSpriteRect(&r, -1);
  level->OnGameTouchDown(Centre(r));
  EXPECT_EQ(SoundCount("confetti_blaster"), 1u);
  EXPECT_EQ(level->mBoostMeterTime, 0);
  EXPECT_EQ(level->mBoostMeter->GetCurrentFrame(), 0);
  EXPECT_GT(seated->mPatience, before) << "one patience level up";
  EXPECT_EQ(level->mPlanner->mCurAnim, kWaitressHappy) << "the planner is happy";
}

}  // namespace
