// The tappable floor: a table seats its chairs at its spacing, answers which
// seats are free beside a seat, shows its mark and the check marks, and a
// chair lays its favour on the table.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/debug.h"
#include "core/texture/texture.h"
#include "gameplay/unit.h"
#include "gameplay/weddingchair.h"
#include "gameplay/weddingobject.h"
#include "gameplay/weddingstateanim.h"
#include "gameplay/weddingtable.h"
#include "gameplay_fixture.h"
#include "support/image_encoders.h"

namespace {

using namespace CV52;
using gameplaytest::GameplayTest;

// The fixture writes small solid images for the tests to load by name without their extension.
// Their sizes feed the expected positions: the table is 200 by 100 or twice that, the chair 30 by
// 40, the mark 20 by 20 and the favour 10 by 10.
class WeddingTable : public GameplayTest {
 protected:
  void WriteFiles() override {
    Put("tables/table.png", jxtestimg::SolidPng(200, 100, 0xFF0000FF));
    Put("tables/table2x.png", jxtestimg::SolidPng(400, 200, 0xFF0000FF));
    Put("tables/chair.png", jxtestimg::SolidPng(30, 40, 0x00FF00FF));
    Put("tables/chair_gold.png", jxtestimg::SolidPng(30, 40, 0xFFFF00FF));
    Put("ui/icon_blue.png", jxtestimg::SolidPng(20, 20, 0x0000FFFF));
    Put("objects/favour.png", jxtestimg::SolidPng(10, 10, 0xFFFFFFFF));
  }
};

// A chair's x is the first chair's x plus the seat number times the spacing: seat 2 is at 24 + 2 *
// 42 = 108, and at double scale 48 + 2 * 84 = 216. The table image and the scale double together,
// but the chair image stays 30 by 40, so offsets taken from the chair do not double.
TEST_F(WeddingTable, FourChairsSitAtTheSeatSpacingAtBothScales) {
  const struct {
    float scale;
    const char* image;
    int spacing;
    int chairs[4];
  } cases[] = {
      {1.0f, "tables/table", 42, {24, 66, 108, 150}},
      {2.0f, "tables/table2x", 84, {48, 132, 216, 300}},
  };
  for (const auto& c : cases) {
    SetScales(c.scale, 1.0f);
    auto table = TWeddingTable::Create(0);
    ASSERT_TRUE(table->LoadTable(str(c.image), 4, 100, 50, str("tables/chair")));
    EXPECT_EQ(table->mSeatSpacing, c.spacing) << c.scale;
    ASSERT_EQ(table->mChairs.size(), 4u);
    for (int seat = 0; seat < 4; ++seat) {
      auto chair = table->GetChair(seat);
      ASSERT_NE(chair, nullptr);
      EXPECT_EQ(chair->mParent, table.get());
      EXPECT_EQ(chair->mSeat, seat);
      EXPECT_EQ(chair->mTable, table.get());
      EXPECT_EQ(chair->mObjectType, 1310);
      EXPECT_FLOAT_EQ(chair->mPos.x, float(c.chairs[seat])) << "seat " << seat << " at scale " << c.scale;
      // Anchored by its bottom-left corner at TUnit 4.
      EXPECT_FLOAT_EQ(chair->mPos.y, float(int(TUnit(4)) - (40 - 1))) << "seat " << seat;
      // Its check mark moved onto the table, over the chair's middle.
      EXPECT_EQ(chair->mCheckmark->mParent, table.get());
      // The mark belongs to the table now, so its x is in the table's coordinates: the chair's x
      // plus half its width of 30, which for seat 0 at scale 1 is 24 + 15 = 39.
      EXPECT_FLOAT_EQ(chair->mCheckmark->mPos.x, float(c.chairs[seat]) + 15.0f);
      EXPECT_FLOAT_EQ(chair->mCheckmark->mPos.y, 20.0f);
      EXPECT_TRUE(table->IsSeatEmpty(seat));
    }
    // A seat number past either end gives null, so callers have to check before using the chair.
    EXPECT_EQ(table->GetChair(4), nullptr);
    EXPECT_EQ(table->GetChair(-1), nullptr);
    EXPECT_FLOAT_EQ(table->mCheckmark->mPos.y, float(table->GetSpriteHeight() / 2 - int(TUnit(20))));

    // One call must reach every chair. The comparison relies on TTexture::Get returning the same
    // texture object for the same name.
    table->ChangeChairTexture(str("tables/chair_gold"));
    for (auto& chair : table->mChairs) EXPECT_EQ(chair->mTexture, TTexture::Get(str("tables/chair_gold")));
  }
}

TEST_F(WeddingTable, SeatsBesideASeatAtTheEndsAndOnAOneSeatTable) {
  auto table = TWeddingTable::Create(0);
  ASSERT_TRUE(table->LoadTable(str("tables/table"), 4, 0, 0, str("tables/chair")));
  // With only seat 1 taken, seat 0 has no free neighbour, seat 2 has one (seat 3), and seat 1
  // itself has two, as its own state does not count.
  table->mSeatTaken[1] = true;
  const struct {
    int seat;
    bool empty;
    int emptyBeside;
    // The seat number is not range checked by the two counting calls: -1 finds seat 0 free beside
    // it and 4 finds seat 3, so each reports 1. Both also report two adjacent seats, because only
    // the end seats 0 and 3 are counted as having one.
    int adjacent;
  } cases[] = {
      {-1, false, 1, 2}, {0, true, 0, 1}, {1, false, 2, 2}, {2, true, 1, 2}, {3, true, 1, 1}, {4, false, 1, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(table->IsSeatEmpty(c.seat), c.empty) << c.seat;
    EXPECT_EQ(table->GetNumEmptySeatsNextToSeat(c.seat), c.emptyBeside) << c.seat;
    EXPECT_EQ(table->GetNumAdjacentSeats(c.seat), c.adjacent) << c.seat;
  }
  auto single = TWeddingTable::Create(0);
  ASSERT_TRUE(single->LoadTable(str("tables/table"), 1, 0, 0, str("tables/chair")));
  // The only seat is an end seat and so reports one adjacent seat, though no chair stands beside
  // it; the count of free seats stays 0.
  EXPECT_EQ(single->GetNumAdjacentSeats(0), 1);
  EXPECT_EQ(single->GetNumEmptySeatsNextToSeat(0), 0);
  EXPECT_FALSE(single->IsSeatEmpty(1));
}

TEST_F(WeddingTable, SeatCountsOutside1To16AreRefusedWithALine) {
  const struct {
    int seats;
    bool ok;
  } cases[] = {{0, false}, {17, false}, {-3, false}, {16, true}, {1, true}};
  for (const auto& c : cases) {
    TDbgCapture log;
    auto table = TWeddingTable::Create(0);
    // The id is set before loading because the refusal line names the table by it.
    table->mTableId = 7;
    EXPECT_EQ(table->LoadTable(str("tables/table"), c.seats, 0, 0, str("tables/chair")), c.ok) << c.seats;
    // A refused table is left with no chairs at all, and its line is logged exactly once; the
    // accepted limits 1 and 16 log nothing.
    EXPECT_EQ(table->mChairs.size(), c.ok ? size_t(c.seats) : 0u) << c.seats;
    EXPECT_EQ(log.Count("TWeddingTable::LoadTable: table 7 has " + std::to_string(c.seats) + " chairs"),
              c.ok ? 0u : 1u);
  }
}

TEST_F(WeddingTable, TheMarkReadsTableIconsAsIcon) {
  auto table = TWeddingTable::Create(0);
  ASSERT_TRUE(table->LoadTable(str("tables/table"), 4, 0, 0, str("tables/chair")));
  // "table_icons" in the name is replaced by "icon" for loading, so "ui/table_icons_blue" loads
  // "ui/icon_blue", the only icon image on disk. mIconName keeps the name as given.
  table->SetMarkFile(str("ui/table_icons_blue"), true);
  EXPECT_EQ(table->mIconName, str("ui/table_icons_blue"));
  ASSERT_NE(table->mMark->mTexture, nullptr);
  EXPECT_EQ(table->mMark->mTexture, TTexture::Get(str("ui/icon_blue")));
  EXPECT_EQ(table->mMark->mParent, table.get());
  // The 20 by 20 mark is centred by taking off half its size: x is half the table's width less 10,
  // so 100 - 10 = 90, and y is 56 - 10 = 46.
  EXPECT_FLOAT_EQ(table->mMark->mPos.x, 100.0f - 10.0f);
  EXPECT_FLOAT_EQ(table->mMark->mPos.y, 56.0f - 10.0f);

  // Without "table_icons" the name stays; not added, the mark has no parent.
  auto other = TWeddingTable::Create(0);
  other->SetMarkFile(str("ui/icon_blue"), false);
  EXPECT_EQ(other->mMark->mTexture, TTexture::Get(str("ui/icon_blue")));
  EXPECT_EQ(other->mMark->mParent, nullptr);
}

TEST_F(WeddingTable, AFavourLiesHalfTheChairsWidthInBothAxes) {
  auto table = TWeddingTable::Create(0);
  ASSERT_TRUE(table->LoadTable(str("tables/table"), 4, 0, 0, str("tables/chair")));
  auto chair = table->GetChair(2);
  EXPECT_EQ(chair->getItemFavor(), nullptr);
  chair->RemoveItemFavor();  // nothing to remove
  auto favour = TWeddingObject::Create(0);
  favour->SetTexture(TTexture::Get(str("objects/favour")));
  chair->SetItemFavor(favour);
  EXPECT_EQ(chair->getItemFavor(), favour);
  EXPECT_EQ(favour->mParent, table.get());
  // Seat 2's chair is at x 108 and half its width is 15, giving 123. The y is that same 15, and
  // the favour's own size plays no part.
  EXPECT_FLOAT_EQ(favour->mPos.x, 108.0f + 15.0f);
  EXPECT_FLOAT_EQ(favour->mPos.y, 15.0f) << "half the width, not the height";
  chair->RemoveItemFavor();
  EXPECT_EQ(chair->getItemFavor(), nullptr);
  // Removal must also detach the favour from the table, its parent, and not just clear the chair's
  // reference.
  EXPECT_EQ(favour->mParent, nullptr);
}

TEST_F(WeddingTable, AClickCountBelow1HidesTheCheckMark) {
  auto object = TWeddingObject::Create(2);
  EXPECT_EQ(object->mObjectType, -1);
  // The check mark sits one layer above its object, 2 + 1 = 3.
  EXPECT_EQ(object->mCheckmark->mLayer, 3);
  EXPECT_EQ(object->mCheckmark->mParent, object.get());
  object->SetClick(2);
  EXPECT_TRUE(object->mCheckmark->mVisible);
  EXPECT_EQ(object->mClickCount, 2);
  object->SetClick(0);
  EXPECT_FALSE(object->mCheckmark->mVisible);
  object->SetClick(1);
  EXPECT_TRUE(object->mCheckmark->mVisible);
  object->SetClick(-1);
  EXPECT_FALSE(object->mCheckmark->mVisible);
  object->SetClick(1);
  // The mark was made visible just before, so it is SetType that hides it here.
  object->SetType(1312);
  EXPECT_EQ(object->mObjectType, 1312);
  EXPECT_FALSE(object->mCheckmark->mVisible);

  // The classes know themselves through a sprite handle.
  auto table = TWeddingTable::Create(0);
  // The casts start from a plain TSprite handle, so the answer comes from the object's own type: a
  // table is a TWeddingObject but not a TWeddingChair.
  std::shared_ptr<TSprite> sprite = table;
  EXPECT_NE(sprite->GetCast<TWeddingObject>(), nullptr);
  EXPECT_EQ(sprite->GetCast<TWeddingChair>(), nullptr);
  EXPECT_EQ(std::string(table->GetTypeName()), "TWeddingTable");
}

}  // namespace
