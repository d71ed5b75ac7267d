// The first props: the cake table tips once, at random, past its delay and
// is righted by the planner; the dish bin's hit test keeps its left and top
// edges and not its right and bottom ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "core/texture/texture.h"
#include "gameplay/caketable.h"
#include "gameplay/dishbin.h"
#include "gameplay/requestitem.h"
#include "gameplay/unit.h"
#include "gameplay/weddingsprite.h"
#include "gameplay/weddingstateanim.h"
#include "gameplay_fixture.h"
#include "mobile/utilities/uiutilities.h"
#include "support/image_encoders.h"

namespace {

using namespace CV52;
using gameplaytest::GameplayTest;

// Runs the cake table, the dish bin and the request item on small solid pictures, whose sizes give
// the expected positions and edges. The cake table's tests depend on chance, so they first search
// for a seed with the wanted first draw, then make the table, then seed again and update it. That
// order matters, since making a table takes draws of its own.
class Props : public GameplayTest {
 protected:
  void WriteFiles() override {
    Put("objects/dishbin.png", jxtestimg::SolidPng(50, 40, 0x808080FF));
    Put("tables/cake.png", jxtestimg::SolidPng(40, 60, 0xFFFFFFFF));
    Put("food/cake_slice.png", jxtestimg::SolidPng(30, 24, 0xFFFFFFFF));
    Put("food/item_tray.png", jxtestimg::SolidPng(60, 20, 0x804000FF));
  }
  // The random ranges draw from the C library's generator, which the level
  // seeds with the engine's.
  static void SeedRanges(unsigned seed) { std::srand(seed); }
  // The first seed on whose first draw of 0 to 100 `pred` holds.
  template <class P>
  static unsigned SeedWhoseFirstDraw(P pred) {
    // Starts at 1 so that a result of 0 can mean that no seed was found, which the callers assert
    // against. The test draw has moved the generator on, so a caller must seed again with the
    // result before using it.
    for (unsigned seed = 1; seed < 100000; ++seed) {
      SeedRanges(seed);
      if (pred(Utilities::GetRandomRange(0, 100))) return seed;
    }
    return 0;
  }
};

TEST_F(Props, TheDrawsCover0To100) {
  // The fixed seed makes the outcome the same in each run with the same C library. With 101
  // possible values, 5000 draws give each end about 50 hits on average.
  SeedRanges(99);
  int low = 1000, high = -1;
  for (int i = 0; i < 5000; ++i) {
    const int v = Utilities::GetRandomRange(0, 100);
    low = std::min(low, v);
    high = std::max(high, v);
  }
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 100);
}

TEST_F(Props, ACertainTableTipsAtTheFirstUpdatePastItsDelayUnlessTheDrawIs100) {
  // At a chance of 100 a draw of 0 to 99 tips the table and a draw of 100 doesn't, so each outcome
  // gets its own seed.
  const unsigned plain = SeedWhoseFirstDraw([](int v) { return v < 100; });
  const unsigned hundred = SeedWhoseFirstDraw([](int v) { return v == 100; });
  ASSERT_NE(plain, 0u);
  ASSERT_NE(hundred, 0u);

  {
    auto table = TCakeTable::Create(0);  // its first animation draws too
    table->SetOptions(1000, 100, nullptr);
    SeedRanges(plain);
    EXPECT_EQ(table->GetCurState(), 0);
    // The updates add up to 500, then 1000, which only equals the delay, then 1020, which is past
    // it and brings the first try.
    EXPECT_EQ(table->Update(500), 0);
    EXPECT_EQ(table->Update(500), 0) << "at the delay, not past it";
    EXPECT_EQ(table->Update(20), 1);
    EXPECT_EQ(table->GetCurState(), 1);
    // Tipping spends the chance, and this is why a righted table stays up however often its delay
    // passes again.
    EXPECT_EQ(table->mTipChance, 0);
    // Righted, it never tips again.
    table->FixCake();
    EXPECT_EQ(table->GetCurState(), 0);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(table->Update(1000), 0) << i;
  }
  {
    auto table = TCakeTable::Create(0);  // its first animation draws too
    table->SetOptions(1000, 100, nullptr);
    SeedRanges(hundred);
    EXPECT_EQ(table->Update(1020), 0) << "the draw of 100 misses";
    // A miss puts the elapsed time back to 0 and doesn't carry over the 20 past the delay, so the
    // next update of 1000 only reaches the delay.
    EXPECT_EQ(table->mElapsed, 0);
    EXPECT_EQ(table->Update(1000), 0) << "the next try is a full delay later";
    // The second draw may be 100 again; a certain table tips within a few delays.
    int tipped = 0;
    // The first round goes from 1000 to 2020, and after a miss each 1020 passes the delay again,
    // so every round is a new try.
    for (int i = 0; i < 10 && !tipped; ++i) tipped = table->Update(1020);
    EXPECT_EQ(tipped, 1);
  }
}

TEST_F(Props, AChanceOf0NeverTips) {
  // A draw of 0 must miss too: a draw has to be below the chance, not equal to it. Even the delay
  // of 5000 is passed about 83 times, once in six updates.
  for (int delay : {0, 1, 5000}) {
    auto table = TCakeTable::Create(0);
    table->SetOptions(delay, 0, nullptr);
    for (int i = 0; i < 500; ++i) ASSERT_EQ(table->Update(1000), 0) << delay;
    EXPECT_EQ(table->GetCurState(), 0);
  }
}

TEST_F(Props, TheCakeStandsOnTheTableByItsBottomCentre) {
  auto table = TCakeTable::Create(4);
  EXPECT_EQ(table->mCake->mParent, table.get());
  EXPECT_EQ(table->mCake->mLayer, 5);
  table->SetCake(str("tables/cake"));
  EXPECT_EQ(table->mCake->mTexture, TTexture::Get(str("tables/cake")));
  EXPECT_TRUE(table->mCake->mVisible);
  // The picture is 40 by 60. Half its width to the left gives -20, and a top at 16 - 59 = -43 puts
  // its last row, 59 further down, at 16.
  EXPECT_FLOAT_EQ(table->mCake->mPos.x, -20.0f);
  EXPECT_FLOAT_EQ(table->mCake->mPos.y, 16.0f - 59.0f);
}

TEST_F(Props, TheDishBinTakesItsLeftAndTopEdgesOnly) {
  auto bin = TDishBin::Create(0);
  bin->LoadDishBin(str("objects/dishbin"));
  bin->SetSpritePos(100, 200, 0);
  // The picture is 50 by 40 and stands at (100, 200), so the bin takes x from 100 to 149 and y
  // from 200 to 239; 150 and 240 are already outside.
  const struct {
    TPoint p;
    bool in;
  } cases[] = {
      {{100, 200}, true}, {{149, 239}, true}, {{150, 220}, false}, {{120, 240}, false},
      {{99, 220}, false}, {{120, 199}, false}, {{125, 220}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(bin->IsPointWithinDishBin(c.p), c.in) << c.p.x << ", " << c.p.y;
  EXPECT_EQ(bin->OnClicked(TPoint(120, 220)), 0);

  bin->SetCheckmarkPos(25, 0, 6);
  EXPECT_EQ(bin->mCheckmark->mAnchor, 6);
  std::shared_ptr<TSprite> sprite = bin;
  EXPECT_NE(sprite->GetCast<TDishBin>(), nullptr);
  EXPECT_NE(sprite->GetCast<TWeddingObject>(), nullptr);
}

TEST_F(Props, ARequestItemSitsOnItsTrayOnlyWhenLoadedWithOne) {
  for (float scale : {1.0f, 2.0f}) {
    // Set before the item is made, so that its layout and the TUnit values expected below use the
    // same scale.
    SetScales(scale, 1.0f);
    for (bool tray : {false, true}) {
      auto item = TRequestItem::Create(2);
      item->LoadObj(str("food/cake_slice"), tray);
      EXPECT_EQ(item->mTexture, TTexture::Get(str("food/cake_slice")));
      EXPECT_FLOAT_EQ(item->mPos.x, 0.0f);
      EXPECT_FLOAT_EQ(item->mPos.y, float(int(TUnit(40))));
      // The tray sprite exists even for an item loaded without one; it's then just not attached,
      // so mTray can be read in both cases.
      EXPECT_EQ(item->mTray->mParent, tray ? item.get() : nullptr) << tray;
      if (tray) {
        EXPECT_EQ(item->mTray->mTexture, TTexture::Get(str("food/item_tray")));
        EXPECT_FLOAT_EQ(item->mTray->mPos.x, float(int(TUnit(20))));
        EXPECT_FLOAT_EQ(item->mTray->mPos.y, float(int(TUnit(20))));
      }
      // Half of the 30 by 24 picture, its centre. Unlike the TUnit offsets, this is the same at
      // both scales.
      EXPECT_FLOAT_EQ(item->mCheckmark->mPos.x, 15.0f);
      EXPECT_FLOAT_EQ(item->mCheckmark->mPos.y, 12.0f);
      EXPECT_EQ(item->mGuest, nullptr);
      item->SetCheck(true);
      EXPECT_TRUE(item->mCheckmark->mVisible);
      EXPECT_EQ(item->mClickCount, 1);
      item->SetCheck(false);
      EXPECT_FALSE(item->mCheckmark->mVisible);
      item->AddClick();
      EXPECT_EQ(item->mClickCount, 1);
      std::shared_ptr<TSprite> sprite = item;
      EXPECT_NE(sprite->GetCast<TRequestItem>(), nullptr);
    }
  }
}

}  // namespace
