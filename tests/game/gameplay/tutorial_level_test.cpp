// The sample tutorial level (venue 1 level 4) played headless through its
// states: the welcome box times out while touches are refused, a guest is
// picked up, held over the one allowed chair and seated, the planner and
// the server are selected, and the last state releases every switch. The
// run is made twice with one seed and gives the same path.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/gameplayboosts/gameplayboostmanager.h"
#include "game/support/level_play_fixture.h"
#include "gameplay/gamelevel.h"
#include "gameplay/gameplaystate.h"
#include "gameplay/dishbin.h"
#include "gameplay/tutorialmanager.h"
#include "gameplay/unit.h"
#include "gameplay/weddingchair.h"
#include "gameplay/weddingguest.h"
#include "gameplay/weddingsprite.h"
#include "gameplay/weddingtable.h"
#include "gameplay/weddingwaitress.h"

namespace {

using namespace CV52;
using leveltest::LevelPlayTest;

class TutorialLevel : public LevelPlayTest {
 public:
  // The planner's talk bubble stays up: its closing is one of the
  // tutorial's triggers.
  TutorialLevel() { mOptions.closeTalkBubble = false; }
  void TestBody() override {}

  TGameLevel* Play() {
    return PlayLevel(1, 3);
  }

  static std::string State(TGameLevel* level) { return level->mTutorial.GetStateName().get_utf8(); }
  static TPoint Centre(const TRect& r) { return TPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

  bool TickUntilState(TGameLevel* level, const std::string& state, int maxTicks) {
    return TickUntil([&] { return State(level) == state; }, maxTicks);
  }

  // The run; what it saw as text lines (each state with the tick it was
  // first seen on, and the checks along the way).
  std::vector<std::string> Run();
};

std::vector<std::string> TutorialLevel::Run() {
  std::vector<std::string> seen;
  // The harness counts ticks and sounds across runs.
  const int firstTick = mTick;
  const size_t firstSound = mSounds.size();
  TGameLevel* level = Play();
  EXPECT_NE(level, nullptr);
  if (!level) return seen;
  auto note = [&](const std::string& what) { seen.push_back(std::to_string(mTick - firstTick) + " " + what); };
  TTutorialManager& tutorial = level->mTutorial;

  // The start action ran when the level was made and again when it loaded.
  EXPECT_EQ(Eval("gTutorialPath"), "start;start;");
  EXPECT_EQ(State(level), "start");
  EXPECT_TRUE(tutorial.GetTextBox()->mVisible);
  EXPECT_EQ(tutorial.GetArrows().size(), 1u);
  // Touches are refused and the server stands still.
  EXPECT_FALSE(level->OnGameTouchDown(TPoint(10, 10)));
  EXPECT_FALSE(level->OnSeatingTouchDown(TPoint(10, 10)));
  TWeddingWaitress* server = level->mActiveWaitress.get();
  EXPECT_NE(server, nullptr);
  if (!server) return seen;
  const TVec2 serverAt = server->mPos;
  server->AddDest(level->mGuests.front());
  Ticks(10);
  EXPECT_EQ(server->mPos.x, serverAt.x);
  EXPECT_FALSE(server->HasCurrentDest());

  // The talk bubble holds play, the welcome box's clock with it; the bubble
  // closes itself after 12 s and the tutorial moves on.
  EXPECT_TRUE(level->mTalkBubbleShown);
  EXPECT_TRUE(TickUntilState(level, "pickGuest", 700));
  EXPECT_FALSE(level->mTalkBubbleShown);
  note(State(level));
  EXPECT_FALSE(tutorial.GetTextBox()->mVisible) << "the next box waits 500 ms";
  EXPECT_NE(tutorial.GetHand(), nullptr);
  EXPECT_TRUE(TickUntil([&] { return tutorial.GetTextBox()->mVisible; }, 40));
  note("box shown");
  // The hand presses at its start, then glides 3 % of the way a tick and
  // jumps back near its end.
  const TVec2 handStart = tutorial.GetHandStart();
  const TVec2 handEnd = tutorial.GetHandEnd();
  const auto& hand = tutorial.GetHand();
  EXPECT_TRUE(TickUntil([&] { return hand && hand->mPos.x != handStart.x; }, 100));
  if (!hand) return seen;
  // Along the line, by k steps of 3 % of what is left (a tick may hold
  // more than one play update).
  const float fx = (hand->mPos.x - handStart.x) / (handEnd.x - handStart.x);
  const float fy = (hand->mPos.y - handStart.y) / (handEnd.y - handStart.y);
  EXPECT_NEAR(fx, fy, 1e-4);
  const int k = static_cast<int>(std::lround(std::log(1.0 - fx) / std::log(0.97)));
  EXPECT_GE(k, 1);
  EXPECT_NEAR(fx, 1.0 - std::pow(0.97, k), 1e-4);
  note("hand glides");
  EXPECT_TRUE(TickUntil([&] { return hand->mPos.x == handStart.x; }, 400));
  note("hand back");
  EXPECT_TRUE(WaitForAllGuests(level, 300));

  // Only chair 0 of table 1 takes a guest.
  TWeddingTable* table = nullptr;
  for (const auto& t : level->mTables)
    if (t->mTableId == 1) table = t.get();
  EXPECT_NE(table, nullptr);
  TWeddingGuest* guest = level->mActiveGuests.empty() ? nullptr : level->mActiveGuests.front();
  EXPECT_NE(guest, nullptr);
  if (!table || !guest) return seen;
  TWeddingTable* otherTable = nullptr;
  for (const auto& t : level->mTables)
    if (t->mTableId != 1) otherTable = t.get();
  EXPECT_NE(otherTable, nullptr);
  if (!otherTable) return seen;
  TRect chair;
  otherTable->GetChair(0)->GetChairRect(&chair);
  const TRect tap = guest->GetTappingRect();
  const TPoint from((tap.left + tap.right) / 2, tap.top + 10);
  DragOnFloor(level, from, Centre(chair));
  EXPECT_EQ(guest->GetCurrentTable(), nullptr) << "only table 1 is allowed";
  note(State(level));
  table->GetChair(0)->GetChairRect(&chair);
  DragOnFloor(level, from, Centre(chair));
  EXPECT_EQ(guest->GetCurrentTable(), table);
  EXPECT_EQ(State(level), "seated");
  note(State(level));
  EXPECT_EQ(tutorial.GetArrows().size(), 2u);

  // Seating pauses on the first update after 500 ms.
  EXPECT_TRUE(TickUntil([&] { return tutorial.IsSeatingPaused(); }, 40));
  note("seating paused");

  // The planner, then the server.
  level->OnSpriteAction(level->mPlanner.get(), 1900);
  EXPECT_EQ(State(level), "server");
  Tick();
  level->OnSpriteAction(server, 1900);
  EXPECT_EQ(State(level), "finish");
  note(State(level));
  EXPECT_TRUE(TickUntilState(level, "finished", 200));
  note(State(level));
  EXPECT_EQ(Eval("gTutorialPath"),
            "start;start;pickGuest;overChair;dropGuest;seated;server;finish;finished;");

  // Every switch is released.
  EXPECT_FALSE(tutorial.IsRequestingPaused() || tutorial.IsSeatingPaused() || tutorial.IsWaitressPaused() ||
               tutorial.IsCookPaused() || tutorial.IsDishBinPaused() || tutorial.IsWinePaused() ||
               tutorial.IsChampagnePaused() || tutorial.IsCoupleRequestPaused() ||
               tutorial.IsGuestTolerancePaused() || tutorial.IsLockedDropInChairs() ||
               tutorial.ShowGiftBoxHighlight() || tutorial.IsSeatingPausePending());
  EXPECT_TRUE(tutorial.IsTouchDownEnabled());
  for (int type = 1; type <= 7; ++type) EXPECT_TRUE(tutorial.IsItemTypeOkayForServerToPickup(type));
  EXPECT_TRUE(tutorial.IsSeatNumberOkay(3, 2));
  EXPECT_TRUE(tutorial.GetArrows().empty());
  EXPECT_EQ(tutorial.GetHand(), nullptr);
  EXPECT_FALSE(tutorial.GetTextBox()->mVisible);
  EXPECT_TRUE(tutorial.GetTriggers().empty());
  // The window sound played for each box but the very first: the manager
  // loads it after entering "start" when the level is made.
  size_t windows = 0;
  for (size_t i = firstSound; i < mSounds.size(); ++i)
    windows += mSounds[i].name.find("tutorial_window") != std::string::npos;
  note("window sounds " + std::to_string(windows));
  EXPECT_EQ(windows, 6u);
  return seen;
}

TEST_F(TutorialLevel, TheTutorialLevelRunsThroughItsStatesAlikeTwice) {
  const std::vector<std::string> first = Run();
  ASSERT_FALSE(HasFailure());
  TearDown();
  SetUp();
  ASSERT_FALSE(HasFatalFailure());
  const std::vector<std::string> second = Run();
  EXPECT_EQ(first, second);
}

// The switches on the first sample level, whose file has no tutorial: the
// globals still reach the level's manager, and each switch stops what it
// guards until it is lifted.
class TutorialSwitches : public TutorialLevel {
 protected:
  TutorialSwitches() { mOptions.closeTalkBubble = true; }
  TGameLevel* PlaySample() {
    TGameLevel* game = PlayLevel(1, 0);
    if (!game) return nullptr;
    WaitForAllGuests(game, 300);
    return game;
  }
  static bool Queued(const TWeddingWaitress* w, const CV52::TSprite* sprite) {
    if (w->HasCurrentDest() && w->GetCurrentDest().mSprite == sprite) return true;
    for (const auto& d : w->GetQueue())
      if (d.mSprite == sprite) return true;
    return false;
  }
  static TPoint CentreOf(CV52::TSprite* sprite) {
    TRect r;
    static_cast<TWeddingSprite*>(sprite)->GetSpriteRect(&r, -1);
    return Centre(r);
  }
};

TEST_F(TutorialSwitches, EachSwitchStopsWhatItGuardsUntilLifted) {
  TGameLevel* level = PlaySample();
  ASSERT_NE(level, nullptr);
  ASSERT_TRUE(level->mDishBin && level->mWineTable && level->mBriselTable && level->mPlanner);
  TWeddingWaitress* server = level->mActiveWaitress.get();
  ASSERT_NE(server, nullptr);
  ASSERT_EQ(server->GetType(), TWeddingWaitress::kServer);
  ASSERT_TRUE(level->mUseWineTable);

  // Taps that a switch turns away: the server for the bins, the planner
  // for the champagne, any tap for touch-down.
  struct Tap {
    const char* pause;
    const char* unpause;
    CV52::TSprite* target;
    TWeddingWaitress* who;
  };
  const Tap taps[] = {
      {"PauseDishBin()", "UnpauseDishBin()", level->mDishBin.get(), server},
      {"PauseWine()", "UnpauseWine()", level->mWineTable.get(), server},
      {"DisableTouchDown()", "EnableTouchDown()", level->mDishBin.get(), server},
      {"PauseChampagne()", "UnpauseChampagne()", level->mBriselTable.get(), level->mPlanner.get()},
  };
  for (const Tap& t : taps) {
    SCOPED_TRACE(t.pause);
    ASSERT_TRUE(TickUntil([&] { return !server->HasCurrentDest() && !level->mPlanner->HasCurrentDest(); }, 1500));
    ASSERT_TRUE(RunLua(t.pause));
    level->OnGameTouchDown(CentreOf(t.target));
    Tick();
    EXPECT_FALSE(Queued(t.who, t.target));
    ASSERT_TRUE(RunLua(t.unpause));
    level->OnGameTouchDown(CentreOf(t.target));
    Tick();
    EXPECT_TRUE(Queued(t.who, t.target));
  }

  // A paused server neither walks nor arrives and takes no new
  // destination; the planner still walks.
  ASSERT_TRUE(TickUntil([&] { return !server->HasCurrentDest() && !level->mPlanner->HasCurrentDest(); }, 1500));
  // She stands by the dish bin: the wine table is a walk away.
  level->OnGameTouchDown(CentreOf(level->mWineTable.get()));
  Tick();
  ASSERT_TRUE(server->HasCurrentDest());
  ASSERT_TRUE(RunLua("PauseWaitress()"));
  level->mPlanner->AddDest(level->mBriselTable.get());
  const TVec2 serverAt = server->mPos;
  const TVec2 plannerAt = level->mPlanner->mPos;
  Ticks(25);
  EXPECT_EQ(server->mPos.x, serverAt.x);
  EXPECT_EQ(server->mPos.y, serverAt.y);
  EXPECT_TRUE(server->HasCurrentDest());
  EXPECT_FALSE(server->AddDest(level->mDishBin.get()));
  EXPECT_TRUE(level->mPlanner->mPos.x != plannerAt.x || level->mPlanner->mPos.y != plannerAt.y);
  ASSERT_TRUE(RunLua("UnpauseWaitress()"));
  EXPECT_TRUE(TickUntil([&] { return !server->HasCurrentDest(); }, 1500));

  // A guest waiting in the line loses patience only while neither seating
  // nor guest patience is paused.
  TWeddingGuest* waiting = level->mWaitingSlots[0];
  ASSERT_NE(waiting, nullptr);
  for (const auto& pause : {std::pair<const char*, const char*>{"PauseSeating()", "UnpauseSeating()"},
                            std::pair<const char*, const char*>{"PauseGuestTolerance()", "UnpauseGuestTolerance()"}}) {
    SCOPED_TRACE(pause.first);
    ASSERT_TRUE(RunLua(pause.first));
    const int32_t before = waiting->mPatience;
    Ticks(25);
    EXPECT_EQ(waiting->mPatience, before);
    ASSERT_TRUE(RunLua(pause.second));
    Ticks(25);
    EXPECT_LT(waiting->mPatience, before);
  }

  // A locked drop sends the guest back to the line.
  TRect chair;
  level->mTables[0]->GetChair(0)->GetChairRect(&chair);
  const TPoint to(chair.right + TUnit(20) - 1, Centre(chair).y);
  ASSERT_TRUE(RunLua("LockDroppingInChairs()"));
  DragOnFloor(level, Centre(waiting->GetTappingRect()), to);
  EXPECT_EQ(waiting->GetCurrentTable(), nullptr);
  ASSERT_TRUE(RunLua("UnlockDroppingInChairs()"));
  DragOnFloor(level, Centre(waiting->GetTappingRect()), to);
  EXPECT_EQ(waiting->GetCurrentTable(), level->mTables[0].get());
}

}  // namespace
