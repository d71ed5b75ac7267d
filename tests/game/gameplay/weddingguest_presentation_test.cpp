// What a guest shows and how a tap finds it: its states from the image
// list, the plate for each need, the gift's glow, the thought-balloon names,
// the highlights by type, the check mark, the cached state rectangle, the
// tap rectangles, the tap's report and the drawing order of guests.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/debug.h"
#include "core/texture/texture.h"
#include "gameplay/unit.h"
#include "gameplay/weddingchair.h"
#include "weddingguest_fixture.h"

namespace {

using namespace CV52;
using guesttest::GuestTest;
using G = TWeddingGuest;

class WeddingGuestLooks : public GuestTest {
 protected:
  // The checks compare texture pointers, so they rely on the same name giving the same texture
  // object as the one the guest loaded.
  std::shared_ptr<TTexture> Tex(const char* name) { return TTexture::Get(str(name)); }
};

// The types sit on both sides of each limit: 5 and 9 enclose the group 6 to 8, and 14 and 19
// enclose 15 to 18. Type 14 is the one row here with two servings of each course.
TEST_F(WeddingGuestLooks, LoadImageAddsAnEighthStateOnlyForItsTypes) {
  const struct {
    int type;
    size_t states;
    int servings;
  } cases[] = {{0, 7, 1},  {5, 7, 1},  {6, 8, 1},  {8, 8, 1},  {9, 7, 1},
               {14, 7, 2}, {15, 8, 1}, {18, 8, 1}, {19, 7, 1}};
  for (const auto& c : cases) {
    auto guest = TWeddingGuest::Create(507);
    str files[9];
    files[0] = str("characters/guests/type3.png");
    // Entry 0 is the guest's picture and entry i holds state i - 1, so the nine entries carry
    // eight states. The guest keeps the names without their extension and ignores the last one for
    // types with seven states.
    for (int i = 1; i < 9; ++i) files[i] = str::getFormatted("characters/guests/state%d.xml", i - 1);
    guest->LoadImage(files, c.type);
    EXPECT_EQ(guest->mGuestType, c.type);
    EXPECT_EQ(guest->mImageName, str("characters/guests/type3"));
    ASSERT_EQ(guest->mStates.size(), c.states) << "type " << c.type;
    for (size_t s = 0; s < c.states; ++s)
      EXPECT_EQ(guest->mStates[s], str::getFormatted("characters/guests/state%d", static_cast<int>(s)));
    EXPECT_EQ(guest->mAppetizerCount, c.servings);
    EXPECT_EQ(guest->mDinnerCount, c.servings);
    EXPECT_EQ(guest->mCakeCount, c.servings);
  }
  TDbgCapture log;
  auto none = TWeddingGuest::Create(507);
  // Without a list the guest is left without a type (-1) instead of taking the one passed in, and
  // the refusal is logged once.
  none->LoadImage(nullptr, 4);
  EXPECT_EQ(none->mGuestType, -1);
  EXPECT_EQ(log.Count("TWeddingGuest::LoadImage: no image list for guest type 4"), 1u);
}

TEST_F(WeddingGuestLooks, ThePlateOfEachNeed) {
  G& guest = MakeGuest(2);
  const str food[3][4] = {{str("a0"), str("a1"), str("a2"), str("a3")},
                          {str("b0"), str("b1"), str("b2"), str("b3")},
                          {str("c0"), str("c1"), str("c2"), str("c3")}};
  // The made-up names go to a second guest, so the first keeps the fixture's food pictures that
  // the plate checks below look up.
  G& copy = MakeGuest(2);
  copy.SetFoodFile(food);
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 4; ++column) EXPECT_EQ(copy.mFoodFiles[row][column], food[row][column]);

  // A finished course leaves its empty plate on show, while a finished gift or song list hides the
  // plate. Plate 6 has no picture in either case. The layer and offset of a hidden row are not
  // checked.
  const struct {
    int plate;
    bool done;
    const char* texture;  // null: hidden
    int layer;
    int offsetY;  // design units
    size_t doneSounds;
  } cases[] = {
      {1, false, "objects/item_gift", 1, -18, 0},  {1, true, nullptr, 0, -18, 1},
      {2, false, "food/app_full", -1, -7, 0},      {2, true, "food/app_empty", -1, -7, 1},
      {3, false, "food/dinner_full", -1, -7, 0},   {3, true, "food/dinner_empty", -1, -7, 1},
      {4, false, "food/cake_full", -1, -7, 0},     {4, true, "food/cake_empty", -1, -7, 1},
      {5, false, "objects/item_list", 0, -18, 0},  {5, true, nullptr, 0, -18, 1},
      {6, false, nullptr, 0, -18, 0},              {6, true, nullptr, 0, -18, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.plate) + (c.done ? " done" : ""));
    // A plate on show before, on layer 0.
    guest.mPlate->SetVisible(true);
    guest.mPlate->SetLayer(0);
    mSounds.clear();
    guest.SetPlate(c.plate, c.done);
    EXPECT_EQ(guest.mPlate->mVisible, c.texture != nullptr);
    if (c.texture) {
      EXPECT_EQ(guest.mPlate->mTexture, Tex(c.texture));
      EXPECT_EQ(guest.mPlate->mLayer, c.layer);
      // The middle of its top edge at the offset.
      EXPECT_FLOAT_EQ(guest.mPlate->mPos.x,
                      float(int(TUnit(4))) - float(guest.mPlate->GetSpriteWidth()) * 0.5f);
      // The vertical offset is the plate's top edge: 18 units above the guest's origin for the
      // gift and the list, 7 for food. Horizontally half the picture's width comes off, so the
      // 16-pixel gift starts at 4 - 8 = -4 when a unit is a pixel.
      EXPECT_FLOAT_EQ(guest.mPlate->mPos.y, float(int(TUnit(c.offsetY))));
    }
    // The sound belongs to the done flag and not to a picture: every done row plays it once, even
    // where nothing is shown.
    EXPECT_EQ(SoundCount("guest_done_eating"), c.doneSounds);
  }
}

TEST_F(WeddingGuestLooks, AFinishedPlateEndsTheMealAndTheGiftGlow) {
  G& guest = MakeGuest(2);
  // The glow sits on the plate, the middle of its top edge at its offset.
  EXPECT_EQ(guest.mGiftGlow->mTexture, Tex("objects/item_gift_glow"));
  // The glow is placed relative to the plate with the gift's own offset added again. Its picture
  // is 24 pixels wide, so with one pixel to a unit x is 4 + 18 - 12 = 10 and y is 16 - 18 = -2.
  EXPECT_FLOAT_EQ(guest.mGiftGlow->mPos.x, float(int(TUnit(4)) + int(TUnit(18))) - 12.0f);
  EXPECT_FLOAT_EQ(guest.mGiftGlow->mPos.y, float(int(TUnit(16)) + int(TUnit(-18))));

  guest.PlayStateInfinite(G::kStateEating);
  // The flag is set by hand, because this test is about the glow ending. The full plate must leave
  // the glow attached to the plate; the finished one must clear the flag and detach it.
  guest.mGiftGlowShown = true;
  guest.SetPlate(2, false);
  EXPECT_EQ(guest.GetCurState(), G::kStateEating) << "a full plate: still eating";
  EXPECT_EQ(guest.mGiftGlow->mParent, guest.mPlate.get());
  guest.SetPlate(2, true);
  EXPECT_EQ(guest.GetCurState(), G::kStateIdle);
  EXPECT_TRUE(guest.mLoop);
  EXPECT_FALSE(guest.mGiftGlowShown);
  EXPECT_EQ(guest.mGiftGlow->mParent, nullptr);

  // The song list stops the meal too.
  guest.PlayStateInfinite(G::kStateEating);
  guest.SetPlate(5, false);
  EXPECT_EQ(guest.GetCurState(), G::kStateIdle);

  // So does a drink asked for: a server turns an eating guest away. A guest
  // that is not eating keeps its mood.
  guest.PlayStateInfinite(G::kStateEating);
  guest.SetPlate(6, false);
  EXPECT_EQ(guest.GetCurState(), G::kStateIdle);
  EXPECT_TRUE(guest.mLoop);
  // The happy state tells a rule that stops eating guests from one that sends every guest to idle:
  // a plate that forced idle regardless would fail here.
  guest.PlayStateInfinite(G::kStateHappy);
  guest.SetPlate(6, false);
  EXPECT_EQ(guest.GetCurState(), G::kStateHappy);
}

// The plate shown while a guest waits is what the course before left behind: need 4 shows the
// empty dinner plate and need 3 the empty appetizer plate. Need 2 follows no course, so nothing is
// shown, and need 1 shows the gift.
TEST_F(WeddingGuestLooks, PlatesFollowTheNeed) {
  const struct {
    int need;
    const char* texture;
  } cases[] = {{4, "food/dinner_empty"}, {3, "food/app_empty"}, {1, "objects/item_gift"},
               {2, nullptr},             {0, nullptr},        {5, nullptr}};
  for (const auto& c : cases) {
    G& guest = MakeGuest(2);
    // Made visible first, so that a hidden plate is the work of the call and not the guest's
    // starting condition.
    guest.mPlate->SetVisible(true);
    guest.mCurrentNeed = c.need;
    guest.FixPlateBasedOnNeed();
    EXPECT_EQ(guest.mPlate->mVisible, c.texture != nullptr) << c.need;
    if (c.texture) {
      EXPECT_EQ(guest.mPlate->mTexture, Tex(c.texture)) << c.need;
    }
  }
}

TEST_F(WeddingGuestLooks, ThoughtBalloonsByNeedAndBand) {
  const struct {
    int need;
    const char* stem;  // the band's number follows
  } cases[] = {{2, "ui/request_appetizer0"}, {3, "ui/request_entree0"},   {4, "ui/request_dessert0"},
               {5, "ui/request_special0"},   {6, "ui/request_special0"},  {7, "ui/request_special0"},
               {0, "ui/request_bubble_0"},   {1, "ui/request_bubble_0"},  {8, "ui/request_bubble_0"},
               {-1, "ui/request_bubble_0"},  {17, "ui/request_bubble_0"}};
  // Band 0, 1 and 2 show pictures 3, 2 and 1.
  const struct {
    int patience;
    int picture;
  } bands[] = {{100, 3}, {300, 2}, {500, 1}};
  G& guest = MakeGuest(2);
  // One guest runs through all 33 pairs, so the name has to follow the need and patience of the
  // moment. The picture number rises as patience falls: need 2 with patience 100 of 500 gives
  // ui/request_appetizer03. Needs outside the known range, such as -1 and 17, fall back to the
  // plain bubble.
  for (const auto& c : cases)
    for (const auto& b : bands) {
      guest.mCurrentNeed = c.need;
      guest.mPatience = b.patience;
      EXPECT_EQ(guest.GetThoughtBalloon(), str(c.stem) + str::getFormatted("%d", b.picture))
          << "need " << c.need << ", patience " << b.patience;
    }
}

TEST_F(WeddingGuestLooks, HighlightOffsetsByType) {
  const struct {
    int type;
    int standX, standY, seatX, seatY;
    float deviceScale;
  } cases[] = {
      {0, -6, 12, -6, 10, 1},   {1, -4, 16, -6, 12, 1},   {2, 0, 16, 2, 10, 1},    {3, 2, 16, -2, 12, 1},
      {8, 2, 16, -2, 12, 1},    {9, 0, 16, -4, 10, 1},    {10, -8, 16, -6, 12, 1}, {11, 0, 20, 0, 12, 1},
      {12, -12, 18, -6, 12, 1}, {14, -12, 18, -6, 12, 1}, {17, -12, 18, -6, 12, 1}, {18, -12, 18, -6, 12, 1},
      {15, -2, 16, -2, 10, 1},  {16, -6, 14, -4, 14, 1},  {16, -6, 14, -4, 14, 2}, {19, 0, 0, 0, 0, 1},
      {20, 0, 0, 0, 0, 2},      {21, 0, 0, 0, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + " at scale " + std::to_string(c.deviceScale));
    // The scale is set before the guest is made, so the guest and the expected offsets are worked
    // out under the same one. Type 16 appears at two scales to show that its offsets are design
    // units, while the picture's size is taken in pixels.
    SetScales(c.deviceScale, 1.0f);
    G& guest = MakeGuest(c.type);
    // Capturing starts after the guest is built, so the count covers the highlight call alone.
    TDbgCapture log;
    guest.SetHighlightImage(str("guests/hi"));
    // The crashers (19 and 20) are guests every crasher level loads.
    EXPECT_EQ(log.Count("Unhandled guest type in SetHighlightImage"), c.type > 20 ? 1u : 0u);
    EXPECT_EQ(guest.mStandHighlight->mTexture, Tex("guests/hi"));
    // The seated picture is found from the standing one's name with _sit added; a new highlight
    // needs both files.
    EXPECT_EQ(guest.mSeatHighlight->mTexture, Tex("guests/hi_sit"));
    // The middle of the bottom edge at the offsets (40 x 60 and 30 x 50).
    EXPECT_FLOAT_EQ(guest.mStandHighlight->mPos.x, float(int(TUnit(c.standX))) - 20.0f);
    // The picture hangs from its bottom pixel row, which lies 59 below the top of a 60-pixel
    // picture, hence 59 and not 60. Type 0 standing gives x = -6 - 20 = -26 and y = 12 - 59 = -47.
    EXPECT_FLOAT_EQ(guest.mStandHighlight->mPos.y, float(int(TUnit(c.standY))) - 59.0f);
    EXPECT_FLOAT_EQ(guest.mSeatHighlight->mPos.x, float(int(TUnit(c.seatX))) - 15.0f);
    EXPECT_FLOAT_EQ(guest.mSeatHighlight->mPos.y, float(int(TUnit(c.seatY))) - 49.0f);
  }
}

TEST_F(WeddingGuestLooks, TheHighlightOfTheStandingOrSeatedGuest) {
  G& guest = MakeGuest(2);
  guest.SetHighlight(true);
  EXPECT_TRUE(guest.mStandHighlight->mVisible);
  EXPECT_FALSE(guest.mSeatHighlight->mVisible);
  // Unchanged: nothing is touched.
  guest.mStandHighlight->SetVisible(false);
  // The sprite was hidden behind the guest's back. A repeated request that did any work would show
  // it again, so its staying hidden proves that the call returns early.
  guest.SetHighlight(true);
  EXPECT_FALSE(guest.mStandHighlight->mVisible);
  // The highlight goes off before the state changes, because the choice between the standing and
  // the seated picture is made when it is switched on.
  guest.SetHighlight(false);
  guest.PlayStateInfinite(G::kStateIdle);
  guest.SetHighlight(true);
  EXPECT_TRUE(guest.mSeatHighlight->mVisible);
  EXPECT_FALSE(guest.mStandHighlight->mVisible);
  guest.SetHighlight(false);
  EXPECT_FALSE(guest.mSeatHighlight->mVisible);
  EXPECT_FALSE(guest.mHighlightOn);
}

TEST_F(WeddingGuestLooks, TheCheckMarkShowsWhileTapsWait) {
  G& guest = MakeGuest(2);
  EXPECT_EQ(guest.mCheckmark->mParent, &guest);
  EXPECT_EQ(guest.mCheckmark->mLayer, 2);
  ASSERT_EQ(guest.mCheckmark->mStates.size(), 1u);
  EXPECT_EQ(guest.mCheckmark->mStates[0], str("ui/checkmark"));
  EXPECT_FLOAT_EQ(guest.mCheckmark->mPos.x, float(int(TUnit(0))));
  EXPECT_FLOAT_EQ(guest.mCheckmark->mPos.y, float(int(TUnit(30))));
  // A count of zero or less hides the mark, yet the count itself is stored unchanged, -1 included.
  // A shown mark plays its one state a single time without looping.
  const struct {
    int count;
    bool shown;
  } cases[] = {{1, true}, {3, true}, {0, false}, {-1, false}};
  for (const auto& c : cases) {
    guest.SetClick(c.count);
    EXPECT_EQ(guest.GetClick(), c.count);
    EXPECT_EQ(guest.mCheckmark->mVisible, c.shown) << c.count;
    if (c.shown) {
      EXPECT_EQ(guest.mCheckmark->mCurState, 0);
      EXPECT_FALSE(guest.mCheckmark->mLoop);
      EXPECT_EQ(guest.mCheckmark->mRepeatCount, 1);
    }
  }
}

TEST_F(WeddingGuestLooks, TheStateRectangleIsKeptUntilTheStateChanges) {
  G& guest = MakeGuest(2);
  guest.SetSpritePos(100, 200, -1);
  guest.PlayStateInfinite(G::kStateStand);
  TRect first;
  guest.GetStateRect(&first, false);
  TRect sprite;
  guest.GetSpriteRect(&sprite, -1);
  EXPECT_EQ(first, sprite);
  // Guards against an empty rectangle, for which the comparisons in this test would say little.
  EXPECT_GT(first.right, first.left);

  // Moving the guest does not refresh the cache, so code that moves a guest within one state has
  // to force the rectangle if it needs the new place. Forced, it shifts by 150 - 100 = 50 and 230
  // - 200 = 30.
  guest.SetSpritePos(150, 230, -1);
  TRect kept;
  guest.GetStateRect(&kept, false);
  EXPECT_EQ(kept, first) << "same state: the cache";
  TRect forced;
  guest.GetStateRect(&forced, true);
  EXPECT_EQ(forced.left, first.left + 50);
  EXPECT_EQ(forced.top, first.top + 30);

  guest.SetSpritePos(10, 20, -1);
  guest.PlayStateInfinite(G::kStateImpatient);
  TRect changed;
  guest.GetStateRect(&changed, false);
  // The differences count from the first place: 10 - 100 = -90 across and 20 - 200 = -180 down.
  // That works because the fixture gives every state the same animation, so changing state adds no
  // shift of its own.
  EXPECT_EQ(changed.left, first.left - 90);
  EXPECT_EQ(changed.top, first.top - 180);

  // The real position is the rectangle's top-left corner.
  guest.GetSpriteRect(&sprite, -1);
  const TPoint real = guest.GetRealPos();
  EXPECT_EQ(real.x, sprite.left);
  EXPECT_EQ(real.y, sprite.top);
}

TEST_F(WeddingGuestLooks, TheTappingRectangleOfASeatedGuestIsItsChairsWidened) {
  const struct {
    float deviceScale, drawScale;
  } scales[] = {{1, 1}, {2, 2}};
  for (const auto& s : scales) {
    SCOPED_TRACE(s.deviceScale);
    SetScales(s.deviceScale, s.drawScale);
    G& guest = MakeGuest(2);
    guest.SetSpritePos(300, 100, -1);
    guest.PlayStateInfinite(G::kStateStand);
    TRect device;
    guest.GetDeviceSpriteRect(&device, -1);
    EXPECT_EQ(guest.GetTappingRect(), device) << "standing";

    // The chair's rectangle applies when the guest has a table and is in a seated state. Either
    // one alone leaves the sprite's own rectangle, which the checks before and after the widened
    // one show.
    guest.SetCurrentTable(mTable.get(), 2);
    EXPECT_EQ(guest.GetTappingRect(), device) << "on a seat but not sitting yet";
    guest.PlayStateInfinite(G::kStateIdle);
    TRect chair;
    mTable->GetChair(2)->GetChairRect(&chair);
    const TRect tap = guest.GetTappingRect();
    // The chair grows by 6 units to each side, 38 upwards and 80 downwards. With one pixel to a
    // unit, a chair from x = 100 to 130 is tapped from 94 to 136.
    EXPECT_EQ(tap.left, chair.left - int(TUnit(6)));
    EXPECT_EQ(tap.right, chair.right + int(TUnit(6)));
    EXPECT_EQ(tap.top, chair.top - int(TUnit(38)));
    EXPECT_EQ(tap.bottom, chair.bottom + int(TUnit(80)));
    guest.SetCurrentTable(nullptr, -1);
    EXPECT_EQ(guest.GetTappingRect(), device) << "seated state without a table";
  }
}

// The seat action, 1500, comes from a seated state, from one of the needs 0, 7 and 17 in any state
// listed, or from force. Failing these, allowOther gives 1501, and without it the tap reports 0.
TEST_F(WeddingGuestLooks, ATapReportsTheSeatActionOrTheOtherOrNothing) {
  const struct {
    int state, need;
    bool allowOther, force;
    int action;
  } cases[] = {
      {G::kStateIdle, 1, false, false, 1500},  {G::kStateEating, 3, false, false, 1500},
      {G::kStateStand, 0, false, false, 1500}, {G::kStateStand, 7, false, false, 1500},
      {G::kStateImpatient, 17, false, false, 1500}, {G::kStateStand, 1, false, true, 1500},
      {G::kStateStand, 1, true, false, 1501},  {G::kStateNotSeated, 5, true, false, 1501},
      {G::kStateStand, 1, false, false, 0},    {G::kStateNotSeated, -3, false, false, 0},
  };
  for (const auto& c : cases) {
    G& guest = MakeGuest(2);
    guest.PlayStateInfinite(c.state);
    guest.mCurrentNeed = c.need;
    EXPECT_EQ(guest.GetClickAction(c.allowOther, c.force), c.action)
        << "state " << c.state << ", need " << c.need << ", other " << c.allowOther << ", force " << c.force;
    // The return value tells whether the tap was used, so it must be true exactly when an action
    // number exists.
    EXPECT_EQ(guest.OnGuestClicked(TPoint(1, 2), c.allowOther, c.force), c.action != 0);
  }
  auto alone = TWeddingGuest::Create(507);
  alone->PlayStateInfinite(G::kStateIdle);
  TDbgCapture log;
  // Both flags are set and the guest is in a seated state, so an action would be due; the refusal
  // comes from the missing level alone.
  EXPECT_FALSE(alone->OnGuestClicked(TPoint(1, 2), true, true));
  EXPECT_EQ(log.Count("TWeddingGuest::OnGuestClicked -- Window is NULL."), 1u);
}

TEST_F(WeddingGuestLooks, GuestsSortByTruncatedYThenX) {
  std::vector<std::shared_ptr<TWeddingGuest>> made;
  // The vector owns the guests for the whole test, while the lists being sorted hold plain
  // pointers to them.
  auto at = [&](float x, float y) {
    made.push_back(TWeddingGuest::Create(507));
    made.back()->SetSpritePos(x, y, -1);
    return made.back().get();
  };
  TWeddingGuest* a = at(10.7f, 5.9f);
  TWeddingGuest* b = at(3.2f, 5.1f);   // the same truncated y: x decides
  TWeddingGuest* c = at(50.0f, 2.0f);
  TWeddingGuest* d = at(0.0f, 40.0f);
  TWeddingGuest* e = at(10.2f, 5.5f);  // x truncates to a's: neither comes first
  const struct {
    std::vector<TWeddingGuest*> in;
    std::vector<TWeddingGuest*> out;
  } cases[] = {
      {{a, b, c, d}, {c, b, a, d}},
      {{d, nullptr, a, nullptr, b}, {b, a, d}},
      {{nullptr}, {}},
      {{}, {}},
  };
  // Truncated, a is (10, 5), b is (3, 5), c is (50, 2) and d is (0, 40), which gives c, b, a, d.
  // Null entries are removed, so a list can come back shorter. Guest e stays out of the lists
  // because its tie with a leaves their order open.
  for (const auto& t : cases) {
    std::vector<TWeddingGuest*> list = t.in;
    TWeddingGuest::ZSortCustomerList(list);
    EXPECT_EQ(list, t.out);
  }
  EXPECT_FALSE(TWeddingGuest::ZSortCustomerListPredicate(a, e));
  EXPECT_FALSE(TWeddingGuest::ZSortCustomerListPredicate(e, a));
  // A null compares as a tie with every guest. Mixed into a sort this would break the ordering
  // rules, since b comes before a while both tie with null, so nulls have to leave the list before
  // it is sorted.
  EXPECT_FALSE(TWeddingGuest::ZSortCustomerListPredicate(nullptr, a));
  EXPECT_FALSE(TWeddingGuest::ZSortCustomerListPredicate(a, nullptr));
}

}  // namespace
