// The sample level's guests, played headless with nobody serving them: they
// load hidden into the waiting line, come forward, wait until their
// patience runs out and cost 50 points each time their penalty is due,
// each loss with its pop-up; a second run with the same seed records the
// same pop-ups, sounds and frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/gameplayboosts/gameplayboostmanager.h"
#include "game/support/level_play_fixture.h"
#include "gameplay/gamelevel.h"
#include "gameplay/gameplaystate.h"
#include "gameplay/movingparticle.h"
#include "gameplay/particlemanager.h"
#include "gameplay/weddingguest.h"
#include "gameplay/weddingtext.h"

namespace {

using namespace CV52;
using leveltest::LevelHarness;
using leveltest::LevelPlayTest;

class SampleGuests : public LevelPlayTest {
 public:
  void TestBody() override {}

  // Opens the first sample level and ticks until it plays; every pop-up
  // the level makes from then on is recorded with its tick and text.
  TGameLevel* Play() {
    TGameLevel* game = PlayLevel(1, 0);
    if (!game) return nullptr;
    mTickHooks.push_back([this, game](int tick) {
      for (const auto* list : {&game->mParticles->GetPending(), &game->mParticles->GetActive()})
        for (const auto& p : *list) {
          if (!mSeen.insert(p).second) continue;
          const auto& text = p->GetTextChild();
          mPopups.push_back(std::to_string(tick) + " " + (text ? text->GetText().get_utf8() : std::string("?")));
        }
    });
    return game;
  }

  size_t Losses() const {
    return static_cast<size_t>(std::count_if(mPopups.begin(), mPopups.end(), [](const std::string& p) {
      return p.find("<outline color=\"410516\" size=\"2\">-50</outline>") != std::string::npos;
    }));
  }

  // One run: the guests' arrival and their patience running out, checked
  // as it goes; what it recorded comes back for the comparison of two runs.
  std::vector<std::string> Run(bool check);

  // Held, so that a later pop-up never takes a recorded one's address.
  std::set<std::shared_ptr<TMovingParticle>> mSeen;
  std::vector<std::string> mPopups;
};

std::vector<std::string> SampleGuests::Run(bool check) {
  SampleGuests& run = *this;
  run.SetUp();
  std::vector<std::string> out;
  if (testing::Test::HasFatalFailure()) return out;
  TGameLevel* level = run.Play();
  EXPECT_NE(level, nullptr);
  if (!level) {
    run.TearDown();
    return out;
  }
  const std::vector<TWeddingGuest*> guests = level->mGuests;
  if (check) {
    // Six guests, hidden, each in its own place in the line.
    EXPECT_EQ(guests.size(), 6u);
    EXPECT_EQ(level->mGuestCount, 6);
    std::set<std::pair<int, int>> places;
    for (size_t i = 0; i < guests.size(); ++i) {
      EXPECT_EQ(level->mWaitingSlots[i], guests[i]);
      EXPECT_FALSE(guests[i]->mVisible) << i;
      EXPECT_FALSE(guests[i]->mPatienceFrozen) << i;
      EXPECT_EQ(guests[i]->mStates.size(), 7u) << i;
      places.insert({static_cast<int>(guests[i]->mPos.x), static_cast<int>(guests[i]->mPos.y)});
    }
    EXPECT_EQ(places.size(), 6u);
    EXPECT_TRUE(level->mWaitingOverflow.empty());
  }
  // They come forward after their wait to be seated, in the file's order,
  // each with its seat-wish balloon.
  EXPECT_TRUE(run.TickUntil([&] { return level->mActiveGuests.size() == guests.size(); }, 100));
  if (check) {
    EXPECT_TRUE(level->mActiveGuests == guests);
    for (TWeddingGuest* g : guests) {
      EXPECT_TRUE(g->mVisible);
      EXPECT_EQ(g->GetCurrentNeed(), TWeddingGuest::kNeedSeat);
      EXPECT_TRUE(g->HasRequestIcon());
    }
    EXPECT_EQ(run.Losses(), 0u);
  }
  // Nobody seats them: each runs out of patience and costs 50 with a pop-up,
  // then again each time its penalty timer comes round.
  EXPECT_TRUE(run.TickUntil([&] { return run.Losses() >= guests.size(); }, 2000));
  const int firstRound = run.mTick;
  if (check) {
    for (TWeddingGuest* g : guests) {
      EXPECT_EQ(g->mPatience, 0);
      EXPECT_EQ(g->UpdateGuest(0), TWeddingGuest::kCodePatienceOut);
    }
  }
  EXPECT_TRUE(run.TickUntil([&] { return run.Losses() >= 2 * guests.size(); }, 600));
  if (check) {
    // The second round comes a penalty time later, not before.
    EXPECT_GE((run.mTick - firstRound) * LevelHarness::kTickMs, TWeddingGuest::kTolerancePenaltyTime - 2 * 20);
    EXPECT_EQ(level->GetGameMode(), TGameLevel::GM_PLAY);
  }
  out = run.mPopups;
  for (const auto& s : run.mSounds) out.push_back("sound " + std::to_string(s.tick) + " " + s.name);
  run.Draw();
  const std::vector<uint8_t> frame = run.ReadFrame();
  out.push_back(std::string(frame.begin(), frame.end()));
  run.mSeen.clear();
  run.TearDown();
  return out;
}

TEST(SampleLevelGuests, UnservedGuestsComeForwardRunOutOfPatienceAndCostPointsTheSameEachRun) {
  std::vector<std::string> first, second;
  {
    SampleGuests run;
    first = run.Run(true);
  }
  ASSERT_FALSE(first.empty());
  {
    SampleGuests run;
    second = run.Run(false);
  }
  EXPECT_EQ(first.size(), second.size());
  EXPECT_TRUE(first == second);
}

}  // namespace
