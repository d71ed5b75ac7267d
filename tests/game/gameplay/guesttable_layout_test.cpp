// The guest tables of the levels as the sample ships them, as a person sees
// them at 1136 x 640,
// read back from a frame drawn headless at the start of play: each table's
// chairs stand in one even row along its back edge, the row centred on the
// table, no chair over another, the table's top hiding their feet and their
// backs showing above it. The level stands the chairs by its own rule; the
// sample's table and chair pictures are what make that rule a seating.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/support/level_play_fixture.h"
#include "gameplay/gamelevel.h"
#include "gameplay/weddingchair.h"
#include "gameplay/weddingtable.h"

namespace {

using namespace CV52;
using leveltest::LevelPlayTest;

// The sample's chair (tools/make-sample-level.py): its back is this colour
// below the lighter panel at its top.
constexpr uint32_t kGuestTableChairColour = 0x8C6E50;

// A level as it ships: venue and level counted from 1.
struct SGuestTableLevel {
  int venue, level;
};

// The levels as the sample ships them, laid out as the executable lays the
// phone out (the device's padding at the sides).
class GuestTableLayout : public LevelPlayTest, public ::testing::WithParamInterface<SGuestTableLevel> {
 protected:
  GuestTableLayout() {
    mOptions.quickLevels = false;
    mOptions.padded = true;
  }
};

TEST_P(GuestTableLayout, ChairsStandEvenlyAlongEachTablesBackEdge) {
  TGameLevel* game = PlayLevel(GetParam().venue, GetParam().level - 1);
  ASSERT_NE(game, nullptr);
  ASSERT_FALSE(game->mTables.empty());
  Draw();
  const std::vector<uint8_t> frame = ReadFrame();
  const auto pixel = [&](int x, int y) {
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(x)) * 4;
    return uint32_t{frame[i]} << 16 | uint32_t{frame[i + 1]} << 8 | frame[i + 2];
  };

  for (const auto& table : game->mTables) {
    SCOPED_TRACE("table " + std::to_string(table->mTableId));
    TRect t;
    table->GetSpriteRect(&t, 0);
    ASSERT_GE(table->mNumSeats, 1);
    // The cloth's colour at the table's middle.
    const uint32_t cloth = pixel((t.left + t.right) / 2, (t.top + t.bottom) / 2);
    std::vector<TRect> chairs;
    for (int seat = 0; seat < table->mNumSeats; ++seat) {
      TRect c;
      table->GetChair(seat)->GetChairRect(&c);
      chairs.push_back(c);
    }
    const int leftMargin = chairs.front().left - t.left;
    const int rightMargin = t.right - chairs.back().right;
    EXPECT_GE(leftMargin, 0);
    EXPECT_LE(std::abs(leftMargin - rightMargin), 1) << "the row is not centred: " << leftMargin << " and "
                                                      << rightMargin;
    for (size_t i = 0; i < chairs.size(); ++i) {
      const TRect& c = chairs[i];
      SCOPED_TRACE("seat " + std::to_string(i));
      if (i > 0) {
        EXPECT_GE(c.left, chairs[i - 1].right) << "a chair over its neighbour";
        EXPECT_EQ(c.top, chairs[0].top) << "one row";
      }
      // Feet just behind the table's top edge, the back above it.
      EXPECT_LT(c.top, t.top);
      EXPECT_GT(c.bottom, t.top);
      EXPECT_LE(c.bottom, t.top + (t.bottom - t.top) / 10);
      const int cx = (c.left + c.right) / 2;
      EXPECT_EQ(pixel(cx, c.bottom + 1), cloth) << "the table's top does not meet the chair's feet";
      EXPECT_EQ(pixel(cx, c.top + (c.bottom - c.top) * 45 / 100), kGuestTableChairColour) << "the chair's back";
    }
  }
}

// The designed levels 1.1 to 1.5, each laid out on its own, and the first
// and the last of the levels derived from them, whose tables follow one rule.
INSTANTIATE_TEST_SUITE_P(SampleLevels, GuestTableLayout,
                         ::testing::Values(SGuestTableLevel{1, 1}, SGuestTableLevel{1, 2}, SGuestTableLevel{1, 3},
                                           SGuestTableLevel{1, 4}, SGuestTableLevel{1, 5}, SGuestTableLevel{1, 6},
                                           SGuestTableLevel{15, 10}),
                         [](const ::testing::TestParamInfo<SGuestTableLevel>& info) {
                           return "Level" + std::to_string(info.param.venue) + "_" + std::to_string(info.param.level);
                         });

}  // namespace
