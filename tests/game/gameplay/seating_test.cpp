// The seating puzzle through the level's seating operations (the player's
// drag ends in the same calls): a seat judged against the guest's wish and
// its neighbours', the combo, the crasher's cost, reseat requests handed
// out, triggered and checked.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "weddingguest_fixture.h"

namespace {

using namespace CV52;
using G = TWeddingGuest;

// Seats guests straight onto one of two tables and calls the level's judging operations, then
// compares the score, the guest's need, its anger and the combo. Most tests walk a table of cases
// in which each row empties the tables, seats the guests, sets the counters to known values and
// makes the call under test. The score, the combo and the level's guest list outlive a row, so
// whatever a row checks has to be reset or measured as a difference. Guests must be seated before
// they are judged, because seating alone is only the setup.
class Seating : public guesttest::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // A fatal assertion in the base set-up only returns from that function, so without this check
    // the lines below would go on with a level that may not exist.
    if (HasFatalFailure()) return;
    // The two awards differ so that a score difference shows which rule paid: 30 for a seating,
    // 100 for a reseat request that was met.
    mLevel->mSeatingPoints = 30;
    mLevel->mNewMatchPoints = 100;
    mLevel->GetScoreTable().mGoalScore = 100000;
    mTable->mTableId = 1;
    mOther = TWeddingTable::Create(0);
    ASSERT_TRUE(mOther->LoadTable(str("tables/table"), 4, 500, 200, str("tables/chair")));
    // Table wishes are built on these ids: 101 asks for table 1, 102 for table 2, and 151 refuses
    // table 1.
    mOther->mTableId = 2;
    mLevel->mTables.push_back(mOther);
  }
  void TearDown() override {
    // This drops only the fixture's reference; the level's table list holds its own.
    mOther.reset();
    GuestTest::TearDown();
  }

  // A guest of `type` with wish `wish`, in the scene, at `seat` of `table`
  // and settled there (the gift comes next).
  G& SeatedGuest(int type, int wish, TWeddingTable* table, int seat) {
    G& guest = MakeGuest(type);
    guest.mMatchType = wish;
    // Relies on MakeGuest having just appended this guest to the fixture's list, so the last entry
    // is the guest being seated.
    mLevel->mRootSprite->AddChild(mGuests.back());
    guest.PlayStateInfinite(G::kStateIdle);
    guest.SetSpritePos(100.0f + 40.0f * static_cast<float>(seat), 300.0f, -1);
    guest.SetCurrentTable(table, seat);
    // This is the need the case tables expect once a seat has been judged or a reseat request has
    // ended.
    guest.SetNextNeed(G::kNeedGift);
    guest.ResetNeed();
    return guest;
  }
  // Moves every guest off its seat, so the next case starts at empty tables.
  void ClearTables() {
    // Guests are unseated, not destroyed: the fixture's list keeps growing from case to case,
    // while the level's own list is emptied.
    for (const auto& guest : mGuests) guest->SetCurrentTable(nullptr, -1);
    mLevel->mGuests.clear();
  }
  int32_t Score() { return mLevel->GetScoreTable().GetScore(); }

  std::shared_ptr<TWeddingTable> mOther;
};

}  // namespace

TEST_F(Seating, ASeatIsJudgedAgainstTheWishAndTheNeighbours) {
  struct SNeighbour {
    int seat, type;
  };
  const struct {
    const char* name;
    // A wish of -1 is none, a plain kind such as 4 likes that kind, and 20 plus a kind dislikes
    // it, so 23 is angered by a neighbour of type 3.
    int type, wish, table, seat;
    std::vector<SNeighbour> neighbours;
    int need;
    int points;
    bool angry;
    int combo;
  } cases[] = {
      {"no wish next to anybody", 2, -1, 1, 1, {{0, 4}}, G::kNeedGift, 30, false, 1},
      {"no wish alone between free seats", 2, -1, 1, 1, {}, G::kNeedSeatWishWait, 0, false, 0},
      {"no wish at a full table", 2, -1, 1, 1, {{0, 4}, {2, 5}}, G::kNeedGift, 30, false, 1},
      {"dislike between the disliked and a free seat", 2, 23, 1, 1, {{0, 3}}, G::kNeedGift, 0, true, 0},
      {"dislike at an end seat beside another kind", 2, 23, 1, 0, {{1, 4}}, G::kNeedGift, 30, false, 1},
      {"dislike with a free seat beside another kind", 2, 23, 1, 1, {{0, 4}}, G::kNeedSeatWishWait, 0, false, 0},
      {"like beside the liked kind", 2, 4, 1, 1, {{2, 4}}, G::kNeedGift, 30, false, 1},
      {"table wish at its table", 2, 101, 1, 1, {}, G::kNeedGift, 30, false, 1},
      {"table wish at another table", 2, 101, 2, 1, {}, G::kNeedGift, 0, true, 0},
      {"refused table at another table", 2, 151, 2, 1, {}, G::kNeedGift, 30, false, 1},
      {"crasher", 19, -1, 1, 1, {{0, 4}}, G::kNeedGift, -50, false, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearTables();
    TWeddingTable* table = c.table == 1 ? mTable.get() : mOther.get();
    for (const SNeighbour& n : c.neighbours) SeatedGuest(n.type, -1, table, n.seat);
    G& guest = SeatedGuest(c.type, c.wish, table, c.seat);
    guest.mAngryShown = false;
    // The crasher starts from 5 so that an untouched combo can be told from one reset to 0 or
    // raised to 6; the others start from 0, where a match gives 1.
    mLevel->mSeatingCombo = c.type == 19 ? 5 : 0;
    // Starting at 1000 leaves room for the crasher's cost, which brings the score to 950.
    mLevel->GetScoreTable().SetScore(1000);
    const int patience = guest.mPatience;
    mLevel->CheckIndividualMatch(table, &guest);
    EXPECT_EQ(guest.GetCurrentNeed(), c.need);
    EXPECT_EQ(Score() - 1000, c.points);
    EXPECT_EQ(guest.mAngryShown, c.angry);
    EXPECT_EQ(guest.mPatience < patience, c.angry) << "a patience level lost";
    EXPECT_EQ(mLevel->mSeatingCombo, c.combo);
    if (c.need == G::kNeedSeatWishWait) {
      EXPECT_EQ(guest.mSeatWishTimer, 5000);
    }
  }
}

// Judging the newcomer also judges the waiter beside it again, within the same call. The newcomer
// takes seat 2 and seat 0 stays free, which is enough for a guest with no wish but leaves a
// dislike open on one side.
TEST_F(Seating, AWaitingGuestIsSettledWhenANeighbourSitsDown) {
  const struct {
    const char* name;
    int waiterWish, newcomerType;
    int waiterNeed;
    bool waiterAngry;
    int points;
  } cases[] = {
      // The newcomer scores 30, the waiter then 2 x 30 in the combo.
      {"no wish", -1, 4, G::kNeedGift, false, 30 + 60},
      // A dislike still waits for its other side.
      {"dislike of another kind", 23, 4, G::kNeedSeatWishWait, false, 30},
      // The disliked kind sits down: the newcomer scores, the waiter is
      // angry and scores nothing.
      {"dislike of the newcomer's kind", 23, 3, G::kNeedGift, true, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearTables();
    mLevel->mSeatingCombo = 0;
    G& waiter = SeatedGuest(2, c.waiterWish, mTable.get(), 1);
    mLevel->CheckIndividualMatch(mTable.get(), &waiter);
    ASSERT_EQ(waiter.GetCurrentNeed(), G::kNeedSeatWishWait);
    waiter.mAngryShown = false;
    mLevel->GetScoreTable().SetScore(1000);
    G& newcomer = SeatedGuest(c.newcomerType, -1, mTable.get(), 2);
    mLevel->CheckIndividualMatch(mTable.get(), &newcomer);
    EXPECT_EQ(waiter.GetCurrentNeed(), c.waiterNeed);
    EXPECT_EQ(waiter.mAngryShown, c.waiterAngry);
    EXPECT_EQ(Score() - 1000, c.points);
    // The combo ends at 2 when both score and at 1 when the waiter goes on waiting; an angry
    // waiter sets it back to 0 after the newcomer had raised it.
    EXPECT_EQ(mLevel->mSeatingCombo == 0, c.waiterAngry);
  }
}

TEST_F(Seating, MatchedSeatingsInARowRaiseTheCombo) {
  const int expected[] = {30, 60, 90};
  // Guests with no wish, one after another at the far table's full row.
  SeatedGuest(4, -1, mOther.get(), 0);
  // Each guest sits next to the one before, so none has to wait. The award is 30 times the combo,
  // which gives 30, 60 and 90.
  for (int i = 0; i < 3; ++i) {
    G& guest = SeatedGuest(2, -1, mOther.get(), i + 1);
    const int32_t before = Score();
    mLevel->CheckIndividualMatch(mOther.get(), &guest);
    EXPECT_EQ(Score() - before, expected[i]) << "seating " << i + 1;
  }
  // An unmatched seating breaks the run.
  G& angry = SeatedGuest(2, 24, mTable.get(), 1);
  SeatedGuest(4, -1, mTable.get(), 0);
  mLevel->CheckIndividualMatch(mTable.get(), &angry);
  EXPECT_EQ(mLevel->mSeatingCombo, 0);
}

TEST_F(Seating, AReseatRequestIsMetByTheRightSeatAndAWrongDropEndsIt) {
  const struct {
    const char* name;
    int wish, neighbourType;
    // Decides what an unmet request does: after a neighbour's change it stays open without anger,
    // after the player's own drop it ends with the guest angry.
    bool fromPlayer;
    bool open;
    int points;
    bool angry;
  } cases[] = {
      {"liked neighbour", 4, 4, false, false, 100, false},
      {"liked neighbour dropped by the player", 4, 4, true, false, 100, false},
      {"unmet, a neighbour changed", 4, 5, false, true, 0, false},
      {"unmet, dropped by the player", 4, 5, true, false, 0, true},
      {"dislike met", 25, 4, false, false, 100, false},
      {"its own table", 101, 5, false, false, 100, false},
      {"another table", 102, 5, false, true, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearTables();
    SeatedGuest(c.neighbourType, -1, mTable.get(), 0);
    G& guest = SeatedGuest(2, c.wish, mTable.get(), 1);
    // The state has to be saved before the need is overwritten, since the gift expected below is
    // restored from it.
    guest.SaveStateBeforeReseat();
    guest.SetCurrentNeed(G::kNeedReseat);
    guest.mAngryShown = false;
    mLevel->GetScoreTable().SetScore(1000);
    // A dislike is met here with seat 2 still free, whereas the first judging of a seat would make
    // the same guest wait.
    mLevel->CheckNewMatch(&guest, c.fromPlayer);
    EXPECT_EQ(guest.GetCurrentNeed() == G::kNeedReseat, c.open);
    if (!c.open) {
      EXPECT_EQ(guest.GetCurrentNeed(), G::kNeedGift) << "the state before the request";
    }
    EXPECT_EQ(Score() - 1000, c.points);
    EXPECT_EQ(guest.mAngryShown, c.angry);
  }
}

TEST_F(Seating, AReseatRequestNamesAnotherTableWhenNoSeatBesideALikedGuestFits) {
  for (int draw = 0; draw < 8; ++draw) {
    SCOPED_TRACE(draw);
    ClearTables();
    Seed(static_cast<uint32_t>(100 + draw));
    // The guest sits alone, so there is nobody to be placed beside. Odd draws use table 1 and
    // expect wish 102, even draws use table 2 and expect 101.
    G& guest = SeatedGuest(2, -1, draw % 2 ? mTable.get() : mOther.get(), 1);
    EXPECT_TRUE(mLevel->AssignReseatRequest(&guest));
    const int other = draw % 2 ? mOther->mTableId : mTable->mTableId;
    EXPECT_EQ(guest.mMatchType, 100 + other);
  }
  ClearTables();
  G& guest = SeatedGuest(2, -1, mTable.get(), 1);
  // The fixture still holds both tables, so the guest's current table stays valid while the level
  // has none left to offer.
  mLevel->mTables.clear();
  EXPECT_FALSE(mLevel->AssignReseatRequest(&guest));
  EXPECT_EQ(guest.mMatchType, -1);
}

TEST_F(Seating, TheScheduleMarksOneSeatedGuestThatCanBeReseated) {
  const struct {
    const char* name;
    int kind;
    bool inLove;
    int need;
    bool marked;
  } cases[] = {
      {"the kind asked for", 4, false, G::kNeedGift, true},
      {"any kind", -1, false, G::kNeedGift, true},
      {"another kind", 5, false, G::kNeedGift, false},
      {"lovesick", 4, true, G::kNeedGift, false},
      {"waiting for cake", 4, false, G::kNeedCake, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearTables();
    G& guest = SeatedGuest(4, -1, mTable.get(), 1);
    // Set after seating, which would otherwise leave the gift as the guest's need.
    guest.SetCurrentNeed(c.need);
    guest.mInLoveGame = c.inLove;
    guest.mReseatPending = false;
    mLevel->TriggerReseatingRequest(c.kind);
    EXPECT_EQ(guest.mReseatPending, c.marked);
  }
}

TEST_F(Seating, AWaitThatRunsOutScoresAHoldingDislikeAndAngersAnyOtherWish) {
  const struct {
    const char* name;
    int wish;
    int points;
    bool angry;
  } cases[] = {
      {"dislike beside another kind", 23, 30, false},
      {"like without the liked kind", 5, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearTables();
    mLevel->mSeatingCombo = 3;
    // Seat 2 stays free, so both wishes are still undecided at the first judging and the guest
    // starts its wait.
    SeatedGuest(4, -1, mTable.get(), 0);
    G& guest = SeatedGuest(2, c.wish, mTable.get(), 1);
    mLevel->CheckIndividualMatch(mTable.get(), &guest);
    ASSERT_EQ(guest.GetCurrentNeed(), G::kNeedSeatWishWait);
    // The neighbour's own judging was a seating of the run.
    mLevel->mSeatingCombo = 0;
    guest.mAngryShown = false;
    mLevel->GetScoreTable().SetScore(1000);
    int ticks = 0;
    // The ten spare ticks bound the loop, so a wait that never ends fails the checks below instead
    // of hanging the test.
    while (guest.GetCurrentNeed() == G::kNeedSeatWishWait && ticks < 5000 / kTick + 10) {
      guest.UpdateGuest(kTick);
      ++ticks;
    }
    // Strictly greater: the guest is still waiting when exactly 5000 has gone by.
    EXPECT_GT(ticks * kTick, 5000);
    EXPECT_NE(guest.GetCurrentNeed(), G::kNeedSeatWishWait);
    EXPECT_EQ(Score() - 1000, c.points);
    EXPECT_EQ(guest.mAngryShown, c.angry);
    EXPECT_EQ(mLevel->mSeatingCombo, c.angry ? 0 : 1);
  }
}

TEST_F(Seating, AReseatThatCannotBeAssignedTurnsToTheNextNeedInTheSameTick) {
  G& guest = SeatedGuest(4, -1, mTable.get(), 1);
  mLevel->mRootSprite->AddChild(mGuests.back());
  // With no tables the assignment has nothing to name and fails, which is the path under test.
  mLevel->mTables.clear();
  guest.SaveStateBeforeReseat();
  guest.mReseatPending = true;
  guest.mNeedTimer = 0;
  // A single update has to drop the pending mark and move past the reseat need, leaving the wish
  // at -1.
  mLevel->HandleGuestUpdate(kTick);
  EXPECT_FALSE(guest.mReseatPending) << "the request was asked for";
  EXPECT_NE(guest.GetCurrentNeed(), G::kNeedReseat);
  EXPECT_EQ(guest.mMatchType, -1);
}
