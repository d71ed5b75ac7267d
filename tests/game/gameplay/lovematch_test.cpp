// The love-match game on a level of its own: who is offered (seated guests
// eating a course, a woman of kinds 9 to 14 and a man of kinds 0 to 8,
// never neighbours at one table), the planner's balloon with both
// portraits, the hearts a tap on the planner starts, the match of the pair
// seated side by side, and a game that runs out.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/settings.h"
#include "compat/cv40/shims.h"
#include "core/prefs.h"
#include "gameplay/movingparticle.h"
#include "gameplay/weddingstateanim.h"
#include "gameplay/weddingwaitress.h"
#include "mobile/profiles/profilesmodule.h"
#include "staffed_guest_fixture.h"

namespace {

using namespace CV52;
using G = TWeddingGuest;

// Extends the staffed guest fixture with a second table, settings and the two heart bursts, so the
// tests can call the level's love-match functions directly and pass the elapsed milliseconds
// themselves instead of ticking a whole level.
class LoveMatch : public guesttest::StaffedGuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // An ASSERT that fails in the base SetUp returns only from that function, so without this
    // check the lines below would run on a fixture that is half built.
    if (HasFatalFailure()) return;
    ASSERT_NE(TProfilesModule::Create(), nullptr);
    ASSERT_NE(TSettings::CreateSettings(), nullptr);
    mOther = TWeddingTable::Create(0);
    ASSERT_TRUE(mOther->LoadTable(str("tables/table"), 4, 500, 200, str("tables/chair")));
    mLevel->mTables.push_back(mOther);
    AddStaff();
    // The run-out test depends on this length: its steps of 9999 and 1 ms add up to exactly 10000.
    mLevel->mMatchGameLength = 10000;
    // Both bursts start hidden, so finding them visible later proves that the match showed them.
    for (auto* burst : {&mLevel->mHeartBurst1, &mLevel->mHeartBurst2}) {
      *burst = TWeddingStateAnim::Create(10506);
      (*burst)->AddState(str("anims/three.xml"));
      (*burst)->SetVisible(false);
      mLevel->mRootSprite->AddChild(*burst);
    }
  }
  // Undoes SetUp, with the base fixture last. The test framework calls this even after a fatal
  // failure in SetUp, so it can meet a table that was never created; resetting an empty pointer
  // does nothing.
  void TearDown() override {
    DropStaff();
    mOther.reset();
    TSettings::DeleteSettings();
    TProfilesModule::Destroy();
    GuestTest::TearDown();
  }

  // A guest of `type` seated at `seat` of `table` (0 the first, 1 the
  // other), in the scene, wanting `need`.
  G& Seated(int type, int table, int seat, int need = G::kNeedDinner) {
    G& guest = MakeGuest(type, 30000);
    // Relies on MakeGuest having put the new guest at the end of mGuests.
    mLevel->mRootSprite->AddChild(mGuests.back());
    TWeddingTable* t = table == 0 ? mTable.get() : mOther.get();
    // Seats are spread 40 apart from the table's position, so seat 2 stands 80 further along x
    // than seat 0.
    guest.SetSpritePos(static_cast<float>(t->mPos.x + 40 * seat), static_cast<float>(t->mPos.y + 60), -1);
    guest.SetCurrentTable(t, seat);
    guest.PlayStateInfinite(G::kStateIdle);
    guest.SetCurrentNeed(need);
    guest.SetNextNeed(G::kNeedCake);
    return guest;
  }
  // Lets one test run several cases. The guests of earlier cases remain in mGuests, so each is
  // unseated first; the level then forgets them and its current pair, and the next case sees only
  // the guests it seats itself.
  void ClearGuests() {
    for (const auto& guest : mGuests) guest->SetCurrentTable(nullptr, -1);
    mLevel->mGuests.clear();
    mLevel->mLoveGuest1 = mLevel->mLoveGuest2 = nullptr;
  }
  // Starts a game now.
  void Offer() {
    // The delay and the step are both 1000 ms, so a single call brings an idle time of 0 up to the
    // delay and triggers the draw.
    mLevel->mMatchGameDelay = 1000;
    mLevel->HandleLoveStuffUpdate(1000);
  }

  std::shared_ptr<TWeddingTable> mOther;
};

TEST_F(LoveMatch, OnlySeatedEatingWomenAndMenApartAreOffered) {
  // Fields are in the order Seated takes them: {12, 0, 1, 3} is a guest of kind 12 at the first
  // table, seat 1, with need 3.
  struct SSeat {
    int type, table, seat, need;
  };
  const struct {
    const char* what;
    std::vector<SSeat> seats;
    int women, men;  // indices into seats, -1: no pair is offered
  } cases[] = {
      {"a woman and a man at two tables", {{9, 0, 0, 3}, {2, 1, 0, 2}}, 0, 1},
      {"only men", {{2, 0, 0, 3}, {3, 1, 0, 3}}, -1, -1},
      {"only women", {{10, 0, 0, 3}, {14, 1, 2, 4}}, -1, -1},
      {"the man waits for his gift, not a course", {{9, 0, 0, 3}, {2, 1, 0, 1}}, -1, -1},
      {"neighbours at one table only", {{12, 0, 1, 3}, {4, 0, 2, 3}}, -1, -1},
      {"the same pair two seats apart", {{12, 0, 1, 3}, {4, 0, 3, 3}}, 0, 1},
      {"kinds 15 and over are neither", {{15, 0, 0, 3}, {2, 1, 0, 3}}, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ClearGuests();
    std::vector<G*> guests;
    for (const SSeat& s : c.seats) guests.push_back(&Seated(s.type, s.table, s.seat, s.need));
    // Time left over from the previous case must not count towards this one's delay.
    mLevel->mLoveIdleTime = 0;
    Offer();
    if (c.women < 0) {
      EXPECT_EQ(mLevel->mLoveGuest1, nullptr);
      EXPECT_EQ(mLevel->mLoveGuest2, nullptr);
      // The step was 1000 ms, so a zero here means the failed draw cleared the idle time, and a
      // full delay must pass before the next try.
      EXPECT_EQ(mLevel->mLoveIdleTime, 0) << "the idle time starts again";
      continue;
    }
    EXPECT_EQ(mLevel->mLoveGuest1, guests[static_cast<size_t>(c.women)]);
    EXPECT_EQ(mLevel->mLoveGuest2, guests[static_cast<size_t>(c.men)]);
    EXPECT_TRUE(mLevel->mLoveGuest1->mInLoveGame);
    EXPECT_TRUE(mLevel->mLoveGuest2->mInLoveGame);
  }
}

TEST_F(LoveMatch, PairsAreDrawnAtRandomAndNeighboursNeverTogether) {
  // Two women and two men at one table, seats 0 to 3: W M W M. Every pair
  // but (0, 3) sits side by side.
  G& w0 = Seated(9, 0, 0);
  G& m1 = Seated(1, 0, 1);
  G& w2 = Seated(10, 0, 2);
  G& m3 = Seated(2, 0, 3);
  std::set<std::pair<G*, G*>> offered;
  int none = 0;
  // If the four woman and man pairings are equally likely, a draw is rejected three times in four,
  // and eleven in a row fail about 4% of the time. Over 300 rounds that is some 13 empty ones, so
  // a run without any is very unlikely.
  for (int round = 0; round < 300; ++round) {
    mLevel->mLoveGuest1 = mLevel->mLoveGuest2 = nullptr;
    mLevel->mLoveIdleTime = 0;
    // Called directly, so no delay has to run; the pair is cleared before each round so that a
    // result from the last one cannot be counted again.
    mLevel->PrepareLovesickGame();
    if (!mLevel->mLoveGuest1) {
      ++none;
      continue;
    }
    offered.insert({mLevel->mLoveGuest1, mLevel->mLoveGuest2});
  }
  // The set holds woman and man in that order, so a single neighbouring or swapped pair in any
  // round would add a second entry and fail.
  EXPECT_EQ(offered, (std::set<std::pair<G*, G*>>{{&w0, &m3}})) << "only the pair at the table's two ends";
  EXPECT_GT(none, 0) << "eleven rejected pairs in a row offer nobody";
  (void)m1;
  (void)w2;
}

TEST_F(LoveMatch, TheDefaultDelayNeverStartsAGame) {
  Seated(9, 0, 0);
  Seated(2, 1, 0);
  mLevel->mMatchGameDelay = 9999000;
  // One millisecond short of the delay set above.
  mLevel->HandleLoveStuffUpdate(9998999);
  EXPECT_EQ(mLevel->mLoveGuest1, nullptr);
  EXPECT_FALSE(mPlanner->mIcon);
}

TEST_F(LoveMatch, TheBalloonShowsBothAndATapOnThePlannerStartsTheHearts) {
  G& woman = Seated(9, 0, 0);
  G& man = Seated(2, 1, 0);
  // The two pictures differ so that the layer checks can tell the portraits apart: the woman's
  // belongs on layer 1, the man's on layer 2. They are set before the offer, which builds the
  // balloon.
  woman.mImageName = str("guests/hi");
  man.mImageName = str("guests/hi_sit");
  Offer();
  ASSERT_EQ(mLevel->mLoveGuest1, &woman);
  ASSERT_TRUE(mPlanner->mIcon) << "the thought balloon is the planner's icon";
  ASSERT_TRUE(mPlanner->mIcon->GetLayer1());
  ASSERT_TRUE(mPlanner->mIcon->GetLayer2());
  EXPECT_EQ(mPlanner->mIcon->GetLayer1()->mTexture, CV40::TTexture_Get(str("guests/hi"), 1));
  EXPECT_EQ(mPlanner->mIcon->GetLayer2()->mTexture, CV40::TTexture_Get(str("guests/hi_sit"), 1));
  EXPECT_EQ(mPlanner->mIcon->mLayer, 10515);
  EXPECT_FALSE(woman.mCurIcon);

  // Stands in for the tap: the action is handed straight to the level, with no touch routing
  // involved.
  mLevel->OnSpriteAction(mPlanner.get(), 1900);
  EXPECT_FALSE(mPlanner->mIcon) << "the balloon goes";
  for (G* g : {&woman, &man}) {
    EXPECT_EQ(g->GetCurrentAction(), G::kActionLoveMatch);
    EXPECT_EQ(g->GetCurrentNeed(), G::kNeedLoveMatch);
    ASSERT_TRUE(g->mCurIcon) << "a heart over each";
    ASSERT_TRUE(g->mCurIcon->GetLayer1());
    EXPECT_EQ(g->mCurIcon->GetLayer1()->mTexture, CV40::TTexture_Get(str("ui/heart"), 1));
  }
  // The needs held before the hearts are kept here, since both guests now want the love match
  // instead.
  EXPECT_EQ(mLevel->mLoveNeed1, G::kNeedDinner);
  EXPECT_EQ(mLevel->mLoveNeed2, G::kNeedDinner);
  EXPECT_TRUE(mLevel->mLoveGameAccepted);
}

TEST_F(LoveMatch, ThePairSeatedSideBySideIsAMatchThatEndsTheGame) {
  G& woman = Seated(11, 0, 0);
  G& man = Seated(3, 1, 0);
  Offer();
  mLevel->OnSpriteAction(mPlanner.get(), 1900);
  // A known starting score, so the 1200 below means the match gave exactly 200.
  mLevel->GetScoreTable().SetScore(1000);
  // Apart, nothing happens.
  mLevel->CheckLoveMatch(&man);
  EXPECT_EQ(mLevel->mLoveGuest1, &woman);
  // Side by side: a match.
  man.SetCurrentTable(mTable.get(), 1);
  mLevel->CheckLoveMatch(&man);
  EXPECT_EQ(mLevel->GetScoreTable().GetScore(), 1200);
  TPrefsBase* prefs = TSettings::GetInstance()->GetPreferences();
  ASSERT_NE(prefs, nullptr);
  // The fallback of -1 is no guest's kind, so a value that was never written cannot pass.
  EXPECT_EQ(prefs->GetInt(str("FutureBride"), -1, mLevel->mUser), 3);
  EXPECT_EQ(prefs->GetInt(str("FutureGroom"), -1, mLevel->mUser), 11);
  EXPECT_TRUE(mLevel->mHeartBurst1->mVisible);
  EXPECT_TRUE(mLevel->mHeartBurst2->mVisible);
  EXPECT_EQ(mLevel->mLoveGuest1, nullptr);
  EXPECT_EQ(mLevel->mLoveGuest2, nullptr);
  EXPECT_FALSE(mLevel->mLoveHeart1);
  // A match pushes the delay out to 9999000, far beyond the 99999 that a game which runs out
  // leaves.
  EXPECT_EQ(mLevel->mMatchGameDelay, 9999000);
  EXPECT_EQ(mLevel->mMatchGameLength, 9999000);
  for (G* g : {&woman, &man}) EXPECT_NE(g->GetCurrentAction(), G::kActionLoveMatch);
  for (G* g : {&woman, &man}) EXPECT_FALSE(g->mInLoveGame) << "the match ends the pair's game";
  // The game does not come back.
  mLevel->HandleLoveStuffUpdate(9998999);
  EXPECT_EQ(mLevel->mLoveGuest1, nullptr);
}

TEST_F(LoveMatch, AGameThatRunsOutGivesBothBackTheirNeeds) {
  // Each guest starts with a different course.
  G& woman = Seated(9, 0, 0, G::kNeedAppetizer);
  G& man = Seated(2, 1, 0, G::kNeedCake);
  Offer();
  mLevel->OnSpriteAction(mPlanner.get(), 1900);
  ASSERT_EQ(woman.GetCurrentNeed(), G::kNeedLoveMatch);
  mLevel->HandleLoveStuffUpdate(9999);
  EXPECT_EQ(mLevel->mLoveGuest1, &woman) << "not yet run out";
  mLevel->HandleLoveStuffUpdate(1);
  EXPECT_EQ(mLevel->mLoveGuest1, nullptr);
  EXPECT_FALSE(woman.mInLoveGame);
  EXPECT_FALSE(man.mInLoveGame);
  EXPECT_NE(woman.GetCurrentAction(), G::kActionLoveMatch);
  EXPECT_NE(woman.GetCurrentNeed(), G::kNeedLoveMatch);
  EXPECT_NE(man.GetCurrentNeed(), G::kNeedLoveMatch);
  EXPECT_FALSE(mLevel->mLoveHeart1);
  EXPECT_EQ(mLevel->mMatchGameDelay, 99999);
  // The next game comes 99 999 ms later, though the ended game's last step
  // repeats on every tick until then.
  for (int i = 0; i < 4; ++i) mLevel->HandleLoveStuffUpdate(20000);
  EXPECT_EQ(mLevel->mLoveGuest1, nullptr);
  // The four steps above made 80000 ms, still short of 99999; this fifth makes 100000 and passes
  // it. The pair is still seated and can be drawn again.
  mLevel->HandleLoveStuffUpdate(20000);
  EXPECT_NE(mLevel->mLoveGuest1, nullptr) << "offered again";
}

}  // namespace
