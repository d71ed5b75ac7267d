// The level's side of its guests: score pop-ups and request balloons, the
// guest's request icon, the codes the guest update applies, the waiting
// line and the dance floor.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/settings.h"
#include "mobile/profiles/profilesmodule.h"
#include "gameplay/gameplaystate.h"
#include "gameplay/movingparticle.h"
#include "gameplay/particlemanager.h"
#include "gameplay/unit.h"
#include "gameplay/weddingchair.h"
#include "gameplay/weddingobject.h"
#include "gameplay/weddingtext.h"
#include "shell/handheldplatform.h"
#include "weddingguest_fixture.h"

namespace {

using namespace CV52;
using guesttest::GuestTest;
using G = TWeddingGuest;

// Fixture for the level's handling of guests. It adds sounds, effect scripts, balloon images and
// texts to what GuestTest writes, so that AddParticle, ShowParticle and AddItem run against real
// files. The tests then read the outcome from the pop-up queue, the effect count, the sound log
// and the score. MakeGuest and Seat come from the base; GuestInScene builds on MakeGuest.
class LevelGuests : public GuestTest {
 protected:
  // Runs the base version first, then adds to its files. The nine sounds share the bytes of one
  // sample, because the tests count plays by name and don't look at the content.
  void WriteFiles() override {
    GuestTest::WriteFiles();
    std::ifstream in(guesttest::SampleSoundDir() / "main_click.caf", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (const char* name : {"main_click", "lost_points", "ready_to_be_seated", "special_request", "guest_elated",
                             "bonus_points", "sleepyhead", "bride_groom_to_dancefloor", "crowd_cheer"})
      Put(std::string("audio/sfx/") + name + ".caf", bytes);
    // Every effect the level starts here: a short white square.
    const std::string effect =
        "sfx_list = { { type = \"sprite\", texture_name = \"fx/white.png\", position = { x = 0, y = 0 }, "
        "duration = 10 } }\n";
    // The effects share one script, so a test can tell that an effect started, through Effects(),
    // but not which one.
    for (const char* name : {"fx_lost_points", "fx_normal_point_explosion", "fx_last_guest_foreground",
                             "fx_guest_ready_to_dance"})
      Put(std::string("fx/") + name + ".lua", effect);
    // Plain images are enough: the tests look at a balloon's place, layer and rectangle, not at
    // its picture.
    for (const char* name : {"ui/request_bubble_01", "ui/request_bubble_02", "ui/request_bubble_03"})
      Put(std::string(name) + ".png", jxtestimg::SolidPng(40, 30, 0xFFFFFFFF));
    // The trailing space in "Seated ", "Bonus " and "Favor " matters, because the number follows
    // directly: "Seated " and "+20" give the expected "Seated +20". "Combo!" needs none, as it
    // stands on a line of its own.
    Put("strings.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
        "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
        " <Worksheet ss:Name=\"Strings\"><Table ss:ExpandedColumnCount=\"2\">\n" +
            Row("scoreSeating", "Seated ") + Row("scoreCombo", "Combo!") + Row("scoreBonus", "Bonus ") +
            Row("lastGuest", "Last guest") + Row("scoreFavor", "Favor ") +
            " </Table></Worksheet>\n</Workbook>\n");
  }
  // One row of the string table: the key in the first cell, its text in the second. Both go in
  // without XML escaping, so neither may contain an ampersand or a less-than sign.
  static std::string Row(const char* key, const char* text) {
    return std::string("  <Row><Cell><Data ss:Type=\"String\">") + key +
           "</Data></Cell><Cell><Data ss:Type=\"String\">" + text + "</Data></Cell></Row>\n";
  }

  // A fatal failure in the base SetUp doesn't stop this one by itself, so it is checked before
  // mLevel is used.
  void SetUp() override {
    GuestTest::SetUp();
    if (HasFatalFailure()) return;
    // The time of the last loss is kept outside the level, so it is cleared here; a value left by
    // an earlier test could throttle the first loss of this one.
    SGameplayProcessState::Get().mLastLossEffectTime = 0;
    // SendAllGuestsToDance works its score out from this goal, so the 1000 in that test's
    // expectations comes from here.
    mLevel->GetScoreTable().mGoalScore = 1000;
  }

  // The pop-up the level queued last.
  std::shared_ptr<TMovingParticle> LastQueued() const {
    // Looks only at the pending queue. Once UpdateParticle has made a pop-up active it is no
    // longer found here, so call this straight after AddParticle. An empty queue gives null.
    const auto& pending = mLevel->mParticles->GetPending();
    return pending.empty() ? nullptr : pending.back();
  }
  // Gives an empty string for a null particle or one without a text child, so a missing pop-up
  // shows up as a text mismatch and not as a crash.
  static std::string TextOf(const std::shared_ptr<TMovingParticle>& p) {
    return p && p->GetTextChild() ? p->GetTextChild()->GetText().get_utf8() : std::string();
  }
  size_t Effects() { return mLevel->GetEffects().GetCount(); }
  // Cuts the fraction off the float position, so that it can be compared with the whole numbers
  // TUnit gives.
  static TPoint Pos(const G* guest) {
    return TPoint(static_cast<int32_t>(guest->mPos.x), static_cast<int32_t>(guest->mPos.y));
  }

  // A guest standing in the scene at (x, y) with its idle state playing.
  G& GuestInScene(int type, float x, float y, int patience = 500) {
    // The fixture's mGuests holds the shared pointer, and its last entry is the guest just made.
    // The returned reference stays valid only while that list or the scene keeps the guest.
    G& guest = MakeGuest(type, patience);
    mLevel->mRootSprite->AddChild(mGuests.back());
    guest.PlayStateInfinite(G::kStateStand);
    guest.SetSpritePos(x, y, -1);
    return guest;
  }
};

// ---------------------------------------------------------------- pop-ups

TEST_F(LevelGuests, PointsTextsAreOutlinedGoldForAGainAndRedForALoss) {
  // Zero is treated as a loss: it gets the loss colour and sound, and no plus sign. An empty key
  // leaves the bare number without a word in front.
  const struct {
    int value;
    const char* key;
    const char* text;
    const char* effect;
  } cases[] = {
      {20, "scoreSeating", "<outline color=\"46380a\" size=\"2\">Seated +20</outline>", "gain"},
      {20, "", "<outline color=\"46380a\" size=\"2\">+20</outline>", "gain"},
      {-50, "", "<outline color=\"410516\" size=\"2\">-50</outline>", "loss"},
      {0, "scoreSeating", "<outline color=\"410516\" size=\"2\">Seated 0</outline>", "loss"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SGameplayProcessState::Get().mLastLossEffectTime = 0;
    const size_t effects = Effects();
    const size_t losses = SoundCount("lost_points");
    // The third argument picks the kind of pop-up: 2 is a points text, 18 a combo count and 20 a
    // bonus. The last one turns the throttling of losses on; it is off here, so that each case
    // shows its pop-up.
    mLevel->AddParticle(c.value, TPoint(300, 400), 2, nullptr, str(c.key), false);
    const auto p = LastQueued();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(TextOf(p), c.text);
    // It rises 54 design units from where it starts.
    EXPECT_EQ(p->GetTarget().x, 300);
    // The y axis points down, so rising means a smaller y. The distance goes through TUnit to
    // follow the device scale.
    EXPECT_EQ(p->GetTarget().y, 400 - TUnit(54));
    EXPECT_EQ(Effects(), effects + 1);
    EXPECT_EQ(SoundCount("lost_points"), losses + (std::string(c.effect) == "loss" ? 1u : 0u));
  }
}

// A throttled loss is shown only when more than 1000 ms have passed since the last one: a gap of
// 1000 is still held back, 1001 is not. A loss held back adds neither pop-up nor effect, but its
// sound still plays.
TEST_F(LevelGuests, ALossWithinASecondOfTheLastOnlyPlaysItsSoundWhenThrottled) {
  const struct {
    bool throttle;
    int gapMs;
    bool secondShown;
  } cases[] = {{true, 500, false}, {true, 1000, false}, {true, 1001, true}, {false, 500, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "throttle " << c.throttle << " gap " << c.gapMs);
    SGameplayProcessState::Get().mLastLossEffectTime = 0;
    // A loss at the game timer's first millisecond (0) is not remembered.
    mClock.AdvanceMs(5000);
    mLevel->AddParticle(-50, TPoint(300, 400), 2, nullptr, str(), c.throttle);
    // The counts are taken after the first loss, so the differences below belong to the second one
    // alone.
    const size_t queued = mLevel->mParticles->GetPending().size();
    const size_t effects = Effects();
    const size_t sounds = SoundCount("lost_points");
    mClock.AdvanceMs(c.gapMs);
    mLevel->AddParticle(-50, TPoint(300, 400), 2, nullptr, str(), c.throttle);
    EXPECT_EQ(SoundCount("lost_points"), sounds + 1);
    EXPECT_EQ(mLevel->mParticles->GetPending().size(), queued + (c.secondShown ? 1u : 0u));
    EXPECT_EQ(Effects(), effects + (c.secondShown ? 1u : 0u));
  }
}

TEST_F(LevelGuests, OnlyThePointsTextMayStartNearTheScreensEdge) {
  // The least x for a combo count, measured from the left edge and including the device's padding.
  // The combo asked for at x = 10 is pushed in to this margin, while the points text further down
  // stays at 10.
  const int32_t margin = TUnit(160) + THandheldPlatform::GetDevicePaddingX();
  mLevel->AddParticle(3, TPoint(10, 400), 18, nullptr, str(), true);
  auto combo = LastQueued();
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->GetSpritePos().x, margin);
  // The combo count starts 26 units higher and rises 54 more.
  EXPECT_EQ(combo->GetSpritePos().y, 400 - TUnit(26));
  // The two distances are converted one by one, as a single TUnit(80) could differ by a pixel
  // where the conversion rounds.
  EXPECT_EQ(combo->GetTarget().y, 400 - TUnit(26) - TUnit(54));
  mLevel->AddParticle(20, TPoint(10, 400), 2, nullptr, str(), true);
  auto points = LastQueued();
  ASSERT_NE(points, nullptr);
  EXPECT_EQ(points->GetSpritePos().x, 10);
}

// A combo count is two lines, "x 3" and below it the scoreCombo word, and it has no plus sign. The
// bonus that follows uses its own outline colour, rises 100 units instead of 54 and plays its own
// sound.
TEST_F(LevelGuests, AComboCountReadsItsNumberOverTheComboWordInBlack) {
  mLevel->AddParticle(3, TPoint(400, 400), 18, nullptr, str(), true);
  auto combo = LastQueued();
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(TextOf(combo), "<outline color=\"000000\" size=\"2\">x 3\nCombo!</outline>");
  mLevel->AddParticle(100, TPoint(400, 400), 20, nullptr, str(), true);
  EXPECT_EQ(TextOf(LastQueued()), "<outline color=\"401045\" size=\"2\">Bonus +100</outline>");
  EXPECT_EQ(LastQueued()->GetTarget().y, 400 - TUnit(100));
  EXPECT_EQ(SoundCount("bonus_points"), 1u);
}

TEST_F(LevelGuests, PopUpsRiseAtEightHundredthsOfAUnitAMillisecond) {
  for (float scale : {1.0f, 2.0f}) {
    SetScales(scale, 1.0f);
    mLevel->AddParticle(20, TPoint(400, 600), 2, nullptr, str(), true);
    auto p = LastQueued();
    ASSERT_NE(p, nullptr);
    // 500 ms: 40 design units.
    EXPECT_EQ(std::lround(p->GetSpeed() * 500.0f), TUnit(40)) << "device scale " << scale;
  }
}

// AddParticle only puts a pop-up into the pending queue; UpdateParticle makes it active and puts
// it under the root sprite. Two texts asked for at the same spot both get there in one update.
TEST_F(LevelGuests, FreePopUpsQueueUntilTheOneBeforeHasMovedOn) {
  mLevel->AddParticle(20, TPoint(400, 600), 2, nullptr, str(), true);
  mLevel->AddParticle(20, TPoint(400, 600), 2, nullptr, str(), true);
  // Text particles are never held back: both fly on the first update.
  mLevel->UpdateParticle(20);
  EXPECT_TRUE(mLevel->mParticles->GetPending().empty());
  EXPECT_EQ(mLevel->mParticles->GetActive().size(), 2u);
  for (const auto& p : mLevel->mParticles->GetActive()) EXPECT_EQ(p->mParent, mLevel->mRootSprite.get());
  // Both reach their end and leave the scene.
  for (int i = 0; i < 200 && !mLevel->mParticles->GetActive().empty(); ++i) mLevel->UpdateParticle(20);
  // A rise of 54 units at 0.08 a millisecond takes 675 ms, about 34 updates of 20 ms. The limit of
  // 200 updates leaves ample room and keeps a stuck particle from hanging the test.
  EXPECT_TRUE(mLevel->mParticles->GetActive().empty());
}

// ShowParticle puts a guest's balloon straight into the scene, one layer above the guest, and
// keeps it in mCurIcon. The test holds its own pointer to the first balloon to see what becomes of
// it after the second call.
TEST_F(LevelGuests, ANewBalloonReplacesTheGuestsOldOne) {
  G& guest = GuestInScene(2, 300, 400);
  mLevel->ShowParticle(2, &guest);
  const auto first = guest.mCurIcon;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->mParent, mLevel->mRootSprite.get());
  EXPECT_EQ(first->mLayer, guest.mLayer + 1);
  mLevel->ShowParticle(3, &guest);
  ASSERT_NE(guest.mCurIcon, nullptr);
  EXPECT_NE(guest.mCurIcon, first);
  EXPECT_EQ(first->mParent, nullptr);
  // The old balloon is ended as well as detached: it has no parent and no time left to run.
  EXPECT_EQ(first->GetRepeatTimeLeft(), 0);
  EXPECT_EQ(guest.mCurIcon->mParent, mLevel->mRootSprite.get());
  // A balloon stays put; a guest's balloon is never queued.
  EXPECT_EQ(guest.mCurIcon->GetSpeed(), 0.0f);
  EXPECT_TRUE(mLevel->mParticles->GetPending().empty());
}

TEST_F(LevelGuests, TheNeedsWithoutABalloonShowNothing) {
  G& guest = GuestInScene(2, 300, 400);
  const struct {
    int need;
    bool icon;
    size_t sleepy;
  } cases[] = {{-1, true, 0}, {0, true, 0}, {1, true, 0},  {4, true, 0},   {5, true, 0},
               {6, true, 0},  {7, true, 0}, {8, true, 0},  {9, true, 1},   {10, false, 0},
               {11, false, 0}, {14, false, 0}, {15, false, 0}, {-3, false, 0}};
  for (const auto& c : cases) {
    // The balloon of the case before has to go first, or HasRequestIcon would still be true for a
    // need that shows nothing.
    guest.RemoveIcon();
    const size_t sleepy = SoundCount("sleepyhead");
    mLevel->ShowParticle(c.need, &guest);
    EXPECT_EQ(guest.HasRequestIcon(), c.icon) << "need " << c.need;
    EXPECT_EQ(SoundCount("sleepyhead"), sleepy + c.sleepy) << "need " << c.need;
  }
}

// Two guests who ask for a seat in the same tick both get a balloon, but the sound plays once.
// HandlePlayUpdate begins the next tick, even with no time passed, and the sound may then play
// again.
TEST_F(LevelGuests, TheSeatWishSoundPlaysOnceATick) {
  G& a = GuestInScene(2, 300, 400);
  G& b = GuestInScene(3, 500, 400);
  mLevel->ShowParticle(0, &a);
  mLevel->ShowParticle(0, &b);
  EXPECT_TRUE(a.HasRequestIcon());
  EXPECT_TRUE(b.HasRequestIcon());
  EXPECT_EQ(SoundCount("ready_to_be_seated"), 1u);
  mLevel->mGuestCount = 99;
  mLevel->HandlePlayUpdate(0);
  mLevel->ShowParticle(0, &a);
  EXPECT_EQ(SoundCount("ready_to_be_seated"), 2u);
}

// ---------------------------------------------------------------- the icon

TEST_F(LevelGuests, TheIconHoversAboveTheGuestAndShakesOnlyWhenAngry) {
  G& guest = GuestInScene(2, 300, 400);
  mLevel->ShowParticle(1, &guest);
  ASSERT_TRUE(guest.HasRequestIcon());
  TRect rect;
  guest.GetStateRect(&rect, true);
  // The place where UpdateIconPosition keeps a calm guest's balloon, measured from the top left
  // corner of the guest's rectangle: 36 units to the left and 88 up.
  const TPoint home(rect.left + TUnit(-36), rect.top + TUnit(-88));
  const struct {
    int patience;
    bool shakes;
  } cases[] = {{500, false}, {300, false}, {100, true}};
  for (const auto& c : cases) {
    guest.mPatience = c.patience;
    // Collects the different positions seen over 40 updates. A calm guest must give exactly one,
    // its home; an angry one must give several, each within 2 units of home on both axes.
    std::set<std::pair<int, int>> seen;
    for (int i = 0; i < 40; ++i) {
      guest.UpdateIconPosition(false);
      const TPoint at = guest.mCurIcon->GetSpritePos();
      EXPECT_LE(std::abs(at.x - home.x), TUnit(2));
      EXPECT_LE(std::abs(at.y - home.y), TUnit(2));
      seen.insert({at.x, at.y});
      EXPECT_EQ(guest.mCurIcon->mLayer, guest.mLayer + 1);
    }
    EXPECT_EQ(seen.size() > 1, c.shakes) << "patience " << c.patience;
    if (!c.shakes) {
      EXPECT_EQ(*seen.begin(), std::make_pair(home.x, home.y));
    }
  }
  // CalculatePositionForIcon gives another place than the hovering one: it is 26 units further
  // right and 40 lower than home.
  const TPoint start = guest.CalculatePositionForIcon();
  EXPECT_EQ(start.x, rect.left + TUnit(-10));
  EXPECT_EQ(start.y, rect.top + TUnit(-48));
}

TEST_F(LevelGuests, TheIconRectangleIsAnEightyEightUnitSquareAboutTheIcon) {
  G& guest = GuestInScene(2, 300, 400);
  EXPECT_TRUE(guest.GetRequestIconRect() == TRect());
  mLevel->ShowParticle(0, &guest);
  ASSERT_TRUE(guest.HasRequestIcon());
  guest.mCurIcon->SetSpritePos(200, 100, -1);
  TRect icon;
  guest.mCurIcon->GetSpriteRect(&icon, -1);
  // An empty icon rectangle would make the comparison of the centres below prove little.
  ASSERT_GT(icon.right - icon.left, 0);
  const TRect r = guest.GetRequestIconRect();
  // The square is built from a whole half-size on each side of the centre, so an odd size loses a
  // pixel: 99 pixels would give 49 on each side, 98 in all.
  EXPECT_EQ(r.right - r.left, 2 * (TUnit(88) / 2));
  EXPECT_EQ(r.bottom - r.top, 2 * (TUnit(88) / 2));
  EXPECT_EQ((r.left + r.right) / 2, (icon.left + icon.right) / 2);
  EXPECT_EQ((r.top + r.bottom) / 2, (icon.top + icon.bottom) / 2);
  guest.KillIcon();
  EXPECT_FALSE(guest.HasRequestIcon());
  EXPECT_TRUE(guest.GetRequestIconRect() == TRect());
}

TEST_F(LevelGuests, AFinishedIconIsDroppedByTheParticleUpdate) {
  G& guest = GuestInScene(2, 300, 400);
  // A short request time lets the balloon run out within the loop below, which covers at most 20
  // updates of 20 ms, or 400 ms.
  mLevel->mRequestAppearTime = 100;
  mLevel->ShowParticle(5, &guest);
  ASSERT_TRUE(guest.HasRequestIcon());
  EXPECT_EQ(SoundCount("special_request"), 1u);
  // A second owner keeps the particle alive after the guest drops it, so that its missing parent
  // can be checked.
  const auto icon = guest.mCurIcon;
  for (int i = 0; i < 20 && guest.HasRequestIcon(); ++i) mLevel->UpdateParticle(20);
  EXPECT_FALSE(guest.HasRequestIcon());
  EXPECT_EQ(icon->mParent, nullptr);
}

// ---------------------------------------------------------------- the guest update

TEST_F(LevelGuests, EachCodePlaysItsSoundAndCountsOnTheTable) {
  // Codes 8 and 9 also open a request on the guest's table, 8 for tissue and 9 for coffee. Code 5
  // is the one here without a click. The counts start at 1, so both a wrong rise and a wrong fall
  // would show.
  const struct {
    int code;
    size_t clicks;
    int coffee, tissue;  // the table's counts after, from 1 each
  } cases[] = {
      {1, 1, 1, 1}, {5, 0, 1, 1}, {6, 1, 1, 1}, {8, 1, 1, 2}, {9, 1, 2, 1},
  };
  for (const auto& c : cases) {
    G& guest = MakeGuest(2);
    Seat(guest, 0);
    mTable->mOpenCoffeeRequests = 1;
    mTable->mOpenTissueRequests = 1;
    const size_t clicks = SoundCount("main_click");
    mLevel->AddItem(&guest, c.code, false);
    EXPECT_EQ(SoundCount("main_click"), clicks + c.clicks) << "code " << c.code;
    EXPECT_EQ(mTable->mOpenCoffeeRequests, c.coffee) << "code " << c.code;
    EXPECT_EQ(mTable->mOpenTissueRequests, c.tissue) << "code " << c.code;
    // Frees the seat, because the next case puts a new guest on the same one.
    guest.SetCurrentTable(nullptr, -1);
  }
}

// Codes 15 and 16 don't say which request ended, so AddItem goes by the guest's current need: 9
// takes one off the coffee count, 8 one off the tissue count, and need 3 leaves both alone. With
// need 9 and a coffee count of 0 the count stays 0.
TEST_F(LevelGuests, AnEndedCoffeeOrTissueRequestTakesItsCountOffButNeverBelowZero) {
  const struct {
    int need;
    int code;
    int coffeeBefore, tissueBefore, coffee, tissue;
  } cases[] = {
      {9, 15, 2, 2, 1, 2}, {8, 15, 2, 2, 2, 1}, {9, 16, 0, 0, 0, 0},
      {8, 16, 0, 1, 0, 0}, {3, 15, 1, 1, 1, 1},
  };
  for (const auto& c : cases) {
    G& guest = MakeGuest(2);
    Seat(guest, 1);
    guest.SetCurrentNeed(c.need);
    mTable->mOpenCoffeeRequests = c.coffeeBefore;
    mTable->mOpenTissueRequests = c.tissueBefore;
    mLevel->AddItem(&guest, c.code, false);
    EXPECT_EQ(mTable->mOpenCoffeeRequests, c.coffee) << "need " << c.need << " code " << c.code;
    EXPECT_EQ(mTable->mOpenTissueRequests, c.tissue) << "need " << c.need << " code " << c.code;
    guest.SetCurrentTable(nullptr, -1);
  }
}

// Code 15 takes 50 points and starts the guest's penalty timer. While the timer runs, the same
// code costs nothing and queues no pop-up, so the score goes 200, 150, 150, 150, 100.
TEST_F(LevelGuests, RunningOutOfPatienceCostsFiftyOnlyWhenThePenaltyIsDue) {
  G& guest = GuestInScene(2, 300, 400);
  mLevel->GetScoreTable().SetScore(200);
  const TPoint top = mLevel->GetTopCenterPoint(&guest);
  mLevel->AddItem(&guest, 15, true);
  EXPECT_EQ(mLevel->GetScoreTable().GetScore(), 150);
  EXPECT_EQ(guest.mTolerancePenaltyTimer, G::kTolerancePenaltyTime);
  auto popup = LastQueued();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(TextOf(popup), "<outline color=\"410516\" size=\"2\">-50</outline>");
  EXPECT_EQ(popup->GetSpritePos().x, top.x);
  EXPECT_EQ(popup->GetSpritePos().y, top.y);
  // Not due again until the timer ran down.
  const size_t queued = mLevel->mParticles->GetPending().size();
  mLevel->AddItem(&guest, 15, true);
  EXPECT_EQ(mLevel->GetScoreTable().GetScore(), 150);
  EXPECT_EQ(mLevel->mParticles->GetPending().size(), queued);
  // Tests the edge of the timer: one millisecond short of the full time still blocks the penalty,
  // and the last millisecond makes it due again.
  guest.UpdateTolerancePenaltyTimer(G::kTolerancePenaltyTime - 1);
  mLevel->AddItem(&guest, 15, true);
  EXPECT_EQ(mLevel->GetScoreTable().GetScore(), 150);
  guest.UpdateTolerancePenaltyTimer(1);
  mLevel->AddItem(&guest, 15, true);
  EXPECT_EQ(mLevel->GetScoreTable().GetScore(), 100);
}

TEST_F(LevelGuests, AnExpiredRequestLosesItsIconAndTheGuestTurnsToItsNextNeed) {
  G& guest = GuestInScene(2, 300, 400);
  Seat(guest, 2);
  guest.SetCurrentNeed(G::kNeedDrink);
  mLevel->ShowParticle(G::kNeedDrink, &guest);
  const auto drinkIcon = guest.mCurIcon;
  ASSERT_NE(drinkIcon, nullptr);
  guest.SetNextNeed(G::kNeedAppetizer);
  // Code 16 does three things in one call: it takes the drink balloon out of the scene, makes the
  // next need the current one and shows that need's balloon. The next need therefore has to be set
  // beforehand.
  mLevel->AddItem(&guest, 16, true);
  EXPECT_EQ(drinkIcon->mParent, nullptr);
  EXPECT_EQ(guest.GetCurrentNeed(), G::kNeedAppetizer);
  // The icon shown is the new need's balloon.
  ASSERT_TRUE(guest.HasRequestIcon());
  EXPECT_NE(guest.mCurIcon, drinkIcon);
  EXPECT_EQ(guest.mCurIcon->GetRepeatTimeLeft(), 100000);
}

TEST_F(LevelGuests, TheGuestUpdateTurnsAGuestsRequestIntoItsIcon) {
  G& guest = GuestInScene(2, 300, 400);
  Seat(guest, 0);
  // Served and idle: the gift comes after the wait.
  guest.ResetTolerance();
  guest.SetNextNeed(G::kNeedGift);
  mLevel->mGuestCount = 1;
  const size_t clicks = SoundCount("main_click");
  // Stops as soon as the guest waits, and after 50 updates at the latest. The single click checked
  // below shows that the request was announced once.
  for (int i = 0; i < 50 && guest.GetCurrentAction() != G::kActionWaiting; ++i) mLevel->HandleGuestUpdate(kTick);
  EXPECT_EQ(guest.GetCurrentAction(), G::kActionWaiting);
  EXPECT_EQ(guest.GetCurrentNeed(), G::kNeedGift);
  EXPECT_EQ(SoundCount("main_click"), clicks + 1);
  EXPECT_TRUE(guest.HasRequestIcon());
}

TEST_F(LevelGuests, TheLastGuestNoticeComesOnceAndNeverInArcade) {
  for (bool arcade : {false, true}) {
    SCOPED_TRACE(arcade ? "arcade" : "story");
    G& guest = GuestInScene(2, 300, 400);
    mLevel->mArcade = arcade;
    // Clears what the round before left, so that the notice can be given again and its effect and
    // time are counted from nothing.
    mLevel->mLastGuestNoticeGiven = false;
    mLevel->mNotificationTime = 0;
    const size_t effects = Effects();
    // Nobody came in yet: no notice.
    guest.SetVisible(false);
    mLevel->mGuestEntered = false;
    mLevel->HandleGuestUpdate(kTick);
    EXPECT_EQ(Effects(), effects);
    // This brings the guest in: it becomes visible and the level notes that somebody has entered.
    // The notice waits for both that note and the moment when no guest is visible any more, which
    // is why the guest is hidden again below.
    mLevel->DoNewItem(G::kNeedSeat, &guest);
    EXPECT_TRUE(guest.mVisible);
    EXPECT_TRUE(mLevel->mGuestEntered);
    mLevel->HandleGuestUpdate(kTick);
    EXPECT_EQ(Effects(), effects);
    EXPECT_EQ(mLevel->mNotificationTime, 0);
    guest.SetVisible(false);
    mLevel->HandleGuestUpdate(kTick);
    // The second update checks that the notice isn't repeated while the same condition still
    // holds.
    mLevel->HandleGuestUpdate(kTick);
    EXPECT_EQ(Effects(), effects + (arcade ? 0u : 1u));
    EXPECT_EQ(mLevel->mNotificationTime, arcade ? 0 : TGameLevel::kNotificationTime);
    mLevel->mGuests.clear();
  }
}

// ---------------------------------------------------------------- the waiting line

TEST_F(LevelGuests, TheWaitingLineHasSixPlacesAndAnOverflow) {
  // The places below are written without device padding, so they hold only where the padding is
  // zero.
  ASSERT_EQ(THandheldPlatform::GetDevicePaddingX(), 0);
  ASSERT_EQ(THandheldPlatform::GetDevicePaddingY(), 0);
  // Two rows of three, each filled from right to left. The middle place is 30 units higher than
  // its neighbours, and the second row stands 140 above the first.
  const TPoint places[] = {{160, 500}, {96, 470}, {32, 500}, {160, 360}, {96, 330}, {32, 360}};
  std::vector<G*> line;
  for (int i = 0; i < 7; ++i) {
    G& guest = GuestInScene(2, 0, 0);
    // Frozen beforehand, so that the checks below can see that a place in the line sets the
    // patience running, while the overflow leaves it frozen.
    guest.mPatienceFrozen = true;
    mLevel->PutGuestInFirstValidSlot(&guest);
    line.push_back(&guest);
  }
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Pos(line[i]).x, TUnit(places[i].x));
    EXPECT_EQ(Pos(line[i]).y, TUnit(places[i].y));
    EXPECT_EQ(line[i]->mHomePos.x, static_cast<float>(TUnit(places[i].x)));
    // The place number splits into column and row: place 4, for example, is column 1 of row 1.
    EXPECT_EQ(line[i]->mLineColumn, i % 3);
    EXPECT_EQ(line[i]->mLineRow, i / 3);
    EXPECT_FALSE(line[i]->mPatienceFrozen);
  }
  // The seventh waits frozen, outside the line.
  EXPECT_TRUE(line[6]->mPatienceFrozen);
  EXPECT_EQ(line[6]->mLineColumn, -1);
  ASSERT_EQ(mLevel->mWaitingOverflow.size(), 1u);

  // The second leaves: the later ones move down a place, the seventh takes
  // the last.
  mLevel->RemoveGuestFromWaitingSlot(line[1]);
  EXPECT_EQ(line[1]->mLineColumn, -1);
  EXPECT_TRUE(mLevel->mWaitingOverflow.empty());
  // The order after the second guest has left: those behind it move up one place each, and the
  // first of the overflow fills the sixth.
  const G* expected[] = {line[0], line[2], line[3], line[4], line[5], line[6]};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(mLevel->mWaitingSlots[i], expected[i]);
    EXPECT_EQ(Pos(expected[i]).x, TUnit(places[i].x));
    EXPECT_EQ(Pos(expected[i]).y, TUnit(places[i].y));
  }
  EXPECT_FALSE(line[6]->mPatienceFrozen);
  // A guest not in the line changes nothing.
  mLevel->RemoveGuestFromWaitingSlot(line[1]);
  EXPECT_EQ(mLevel->mWaitingSlots[5], line[6]);
}

// ---------------------------------------------------------------- the dance floor

TEST_F(LevelGuests, TheDanceFloorHasSixPlacesAndTheSeventhDancerTakesTheFirsts) {
  const TPoint places[] = {{760, 580}, {864, 580}, {780, 516}, {844, 516}, {760, 452}, {824, 452}};
  std::vector<G*> dancers;
  for (int i = 0; i < 7; ++i) {
    G& guest = GuestInScene(2, 0, 0);
    mLevel->AddGuestToDanceFloor(&guest);
    dancers.push_back(&guest);
    EXPECT_EQ(guest.GetCurrentAction(), G::kActionDancing);
    EXPECT_EQ(guest.GetCurState(), 3);
  }
  for (int i = 0; i < 6; ++i) {
    // For the first place this picks dancer 6, who took it over from dancer 0; the other places
    // still belong to dancers 1 to 5.
    EXPECT_EQ(Pos(dancers[i + (i == 0 ? 6 : 0)]).x, TUnit(places[i].x)) << i;
    EXPECT_EQ(Pos(dancers[i + (i == 0 ? 6 : 0)]).y, TUnit(places[i].y)) << i;
  }
  EXPECT_FALSE(dancers[0]->mVisible);
  EXPECT_EQ(mLevel->mDanceFloor[0], dancers[6]);
  // Six dancers fill places 0 to 5 and the counter wraps, so the seventh takes place 0 and the
  // next one would take 1. The dancer who is pushed out is hidden.
  EXPECT_EQ(mLevel->mDanceFloorNext, 1);
}

TEST_F(LevelGuests, TheBackRowOfTheDanceFloorMovesRightInVenueTenLevelTwo) {
  // The level reads the current venue and level from the settings. The profiles module is created
  // before them and destroyed after them, in reverse order.
  ASSERT_NE(TProfilesModule::Create(), nullptr);
  ASSERT_NE(TSettings::CreateSettings(), nullptr);
  const struct {
    int venue, level;
    // The x of the fifth and sixth places. Both move 50 units right, from 760 to 810 and from 824
    // to 874, only when venue and level both match; the last two cases each have just one of them
    // right.
    int x4, x5;
  } cases[] = {{10, 2, 810, 874}, {10, 1, 760, 824}, {9, 2, 760, 824}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "venue " << c.venue << " level " << c.level);
    TSettings::GetInstance()->SetCurrentVenue(c.venue);
    TSettings::GetInstance()->SetCurrentLevel(c.level);
    mLevel->mDanceFloorNext = 0;
    std::vector<G*> dancers;
    for (int i = 0; i < 6; ++i) {
      G& guest = GuestInScene(2, 0, 0);
      mLevel->AddGuestToDanceFloor(&guest);
      dancers.push_back(&guest);
    }
    // The front four stay where they are everywhere.
    EXPECT_EQ(Pos(dancers[0]).x, TUnit(760));
    EXPECT_EQ(Pos(dancers[3]).x, TUnit(844));
    EXPECT_EQ(Pos(dancers[4]).x, TUnit(c.x4));
    EXPECT_EQ(Pos(dancers[5]).x, TUnit(c.x5));
    EXPECT_EQ(Pos(dancers[5]).y, TUnit(452));
  }
  TSettings::DeleteSettings();
  TProfilesModule::Destroy();
}

TEST_F(LevelGuests, AFinishedGuestWaitsThenDancesForItsPoints) {
  G& guest = GuestInScene(2, 300, 400);
  Seat(guest, 0);
  mLevel->mDancePoints = 20;
  mLevel->mGuestCount = 2;
  MakeGuest(3).SetVisible(true);  // another guest still eats
  guest.SetCurrentNeed(G::kNeedWaitToDance);
  guest.mDanceWaitTimer = G::kDanceWait;
  mLevel->GetScoreTable().SetScore(100);
  const size_t effects = Effects();
  int ticks = 0;
  while (guest.GetCurrentAction() != G::kActionDancing && ticks < 400) {
    mLevel->HandleGuestUpdate(kTick);
    ++ticks;
    // The ready-to-dance effect once, in the last second only.
    if (guest.mDanceWaitTimer > 1000 && guest.GetCurrentNeed() == G::kNeedWaitToDance) {
      EXPECT_EQ(Effects(), effects);
    }
  }
  EXPECT_EQ(guest.GetCurrentAction(), G::kActionDancing);
  // The change to dancing comes two updates after the number of ticks the wait itself takes.
  EXPECT_EQ(ticks, G::kDanceWait / kTick + 2);
  EXPECT_EQ(Effects(), effects + 2);  // the ready effect and the points' effect
  EXPECT_EQ(mLevel->GetScoreTable().GetScore(), 120);
  EXPECT_EQ(TextOf(LastQueued()), "<outline color=\"46380a\" size=\"2\">+20</outline>");
  EXPECT_EQ(SoundCount("guest_elated"), 1u);
  EXPECT_EQ(guest.GetCurrentTable(), nullptr);
  // The couple waits for the others.
  EXPECT_EQ(SoundCount("crowd_cheer"), 0u);
}

// The score is set so that the dancers' own points complete it: three guests at 20 points put it
// at 940, and their dances bring it to 1000. Two guests at 60 start from 880.
TEST_F(LevelGuests, SendingEveryoneToDanceLeavesTheDancersToBringTheScoreToTheGoal) {
  const struct {
    int dancePoints;
    int guests;
  } cases[] = {{20, 3}, {40, 3}, {60, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dancePoints << " points, " << c.guests << " guests");
    // Each round starts from a level in play again, as the one before has left it in its timeout.
    mLevel->mGuests.clear();
    mLevel->mGameMode = TGameLevel::GM_PLAY;
    mLevel->mDancePhase = false;
    mLevel->mDancePoints = c.dancePoints;
    // One more than the seated guests, for the hidden one made below. It isn't sent to dance, but
    // it still counts among the guests that are done.
    mLevel->mGuestCount = c.guests + 1;
    mLevel->GetScoreTable().SetScore(350);
    for (int i = 0; i < c.guests; ++i) Seat(GuestInScene(2, 300, 400), i);
    GuestInScene(2, 300, 400).SetVisible(false);  // not in the scene: not sent
    mLevel->SendAllGuestsToDance();
    EXPECT_EQ(mLevel->GetScoreTable().GetScore(), 1000 - c.guests * c.dancePoints);
    EXPECT_EQ(mLevel->GetGameMode(), TGameLevel::GM_TIMEOUT);
    EXPECT_EQ(mLevel->mTimeoutTimer, 5000);
    EXPECT_EQ(mLevel->mPendingResult, TGameLevel::GM_WON);
    EXPECT_EQ(mLevel->mGuestsDone, c.guests + 1);
    const size_t cheers = SoundCount("crowd_cheer");
    for (int i = 0; i < 50; ++i) mLevel->HandleTimeoutUpdate(kTick);
    EXPECT_EQ(mLevel->GetScoreTable().GetScore(), 1000);
    EXPECT_EQ(SoundCount("crowd_cheer"), cheers + 1);
    EXPECT_FALSE(mLevel->mDancePhase);
    // The old dancers leave the floor and their seats, because the next round drops them from the
    // level and seats new guests on the same chairs.
    for (int i = 0; i < 6; ++i) mLevel->mDanceFloor[static_cast<size_t>(i)] = nullptr;
    for (TWeddingGuest* g : mLevel->mGuests) g->SetCurrentTable(nullptr, -1);
  }
  // Dancers stand and look mad, then dance again.
  mLevel->MakeAllDancingGuestsStandAndLookMad();
  // Works on the guests of the last round. The hidden guest was never sent to dance, so guests
  // with another action are passed over.
  for (TWeddingGuest* g : mLevel->mGuests)
    if (g->GetCurrentAction() == G::kActionDancing) {
      EXPECT_EQ(g->GetCurState(), 1);
    }
  mLevel->MakeAllGuestsResumeDancing();
  for (TWeddingGuest* g : mLevel->mGuests)
    if (g->GetCurrentAction() == G::kActionDancing) {
      EXPECT_EQ(g->GetCurState(), 3);
    }
}

}  // namespace

// ---------------------------------------------------------------- the guest's calls into the level

namespace {

// The same fixture under another suite name. These tests begin at the guest's own methods and
// check what they bring about in the level: balloons, pop-ups, score and sounds.
class GuestCalls : public LevelGuests {};

TEST_F(GuestCalls, TheIconFollowsTheMoodBand) {
  G& guest = GuestInScene(2, 300, 400);
  Seat(guest, 0);  // waiting for its gift
  mLevel->ShowParticle(guest.GetCurrentNeed(), &guest);
  const auto before = guest.mCurIcon;
  ASSERT_NE(before, nullptr);
  // Band 2 of 500 ends below 332: 360 stays in it for a tick, the next
  // leaves it.
  guest.mPatience = 360;
  EXPECT_EQ(guest.UpdateGuest(kTick), G::kCodeNothing);
  EXPECT_EQ(guest.GetToleranceLevel(), 2);
  // The same object, not just a similar one: while the mood band stays the same, the balloon isn't
  // built anew on every update.
  EXPECT_EQ(guest.mCurIcon, before);
  EXPECT_EQ(guest.UpdateGuest(kTick), G::kCodeNothing);
  EXPECT_EQ(guest.GetToleranceLevel(), 1);
  ASSERT_TRUE(guest.HasRequestIcon());
  EXPECT_NE(guest.mCurIcon, before);
  EXPECT_EQ(before->mParent, nullptr);
}

TEST_F(GuestCalls, APartyTakesTheIconAndLeavingItShowsTheNeedsIconAgain) {
  G& guest = GuestInScene(6, 300, 400);
  Seat(guest, 1);
  guest.PlayStateInfinite(G::kStateIdle);
  mLevel->ShowParticle(guest.GetCurrentNeed(), &guest);
  ASSERT_TRUE(guest.HasRequestIcon());
  ASSERT_TRUE(guest.EnterParty(true));
  EXPECT_FALSE(guest.HasRequestIcon());
  ASSERT_TRUE(guest.EnterParty(false));
  EXPECT_EQ(guest.GetCurrentNeed(), G::kNeedGift);
  EXPECT_TRUE(guest.HasRequestIcon());
  // An eating guest comes back to its plate, not to an icon.
  guest.RemoveIcon();
  guest.PlayStateInfinite(G::kStateEating);
  ASSERT_TRUE(guest.EnterParty(true));
  ASSERT_TRUE(guest.EnterParty(false));
  EXPECT_FALSE(guest.HasRequestIcon());
}

TEST_F(GuestCalls, AReseatRequestTakesTheIconAndItsEndShowsTheOldNeedsIcon) {
  G& guest = GuestInScene(2, 300, 400);
  Seat(guest, 2);
  guest.PlayStateInfinite(G::kStateIdle);
  mLevel->ShowParticle(guest.GetCurrentNeed(), &guest);
  // Has to come before the reseat is forced, as RestoreStateAfterReseat goes back to what is saved
  // here.
  guest.SaveStateBeforeReseat();
  guest.mForcedReseat = true;
  guest.ResetTolerance();
  guest.mNeedTimer = 0;
  guest.UpdateGuest(kTick);
  EXPECT_TRUE(guest.mReseatPending);
  // The reseat request is made on the next update, with its sound.
  EXPECT_EQ(guest.UpdateGuest(kTick), G::kNeedReseat);
  EXPECT_EQ(SoundCount("ready_to_switch_seats"), 1u);
  // With the reseat balloon gone, an icon found after the restore can only come from the restore
  // itself.
  guest.RemoveIcon();
  guest.RestoreStateAfterReseat();
  EXPECT_TRUE(guest.HasRequestIcon());
}

TEST_F(GuestCalls, AFavourOnTheChairPaysAHundredWithABonusPopUp) {
  G& guest = GuestInScene(2, 300, 400);
  auto chair = mTable->GetChair(3);
  ASSERT_NE(chair, nullptr);
  chair->SetItemFavor(TWeddingObject::Create(0));
  mLevel->GetScoreTable().SetScore(10);
  // The favour has to lie on the chair before the guest sits down, because SetCurrentTable is what
  // collects it: 10 points become 110, and the chair is left empty, so the favour can't be paid
  // twice.
  guest.SetCurrentTable(mTable.get(), 3);
  EXPECT_EQ(mLevel->GetScoreTable().GetScore(), 110);
  EXPECT_EQ(chair->getItemFavor(), nullptr);
  auto popup = LastQueued();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(TextOf(popup), "<outline color=\"401045\" size=\"2\">Favor +100</outline>");
  EXPECT_EQ(SoundCount("bonus_points"), 1u);
  // The guest keeps no bonus text as its icon.
  EXPECT_FALSE(guest.HasRequestIcon());
}

TEST_F(GuestCalls, AGuestsDestructionTakesItsIconOutOfTheScene) {
  G& guest = GuestInScene(2, 300, 400);
  mLevel->ShowParticle(0, &guest);
  const std::shared_ptr<TMovingParticle> icon = guest.mCurIcon;
  ASSERT_NE(icon->mParent, nullptr);
  // The guest goes only when its last owner lets go. The level's list is cleared first, so that it
  // keeps no pointer to a dead guest, then the scene's reference and at last the fixture's. The
  // icon pointer held above outlives the guest and shows that it was detached.
  mLevel->mGuests.clear();
  mLevel->mRootSprite->RemoveChild(mGuests.back());
  mGuests.clear();
  EXPECT_EQ(icon->mParent, nullptr);
}

}  // namespace
