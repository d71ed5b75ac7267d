// The outlines of the tappable areas on a headless GL surface: a box's top
// and bottom edges two rows high, its sides one column wide (the right side
// and the bottom just past the box), a new colour in every frame, and the
// colours drawn without moving the generator the play rules draw from.
#include <gtest/gtest.h>

#include <cstdint>

#include "gameplay/gameplaystate.h"
#include "gameplay/pickingmanager.h"
#include "gameplay_fixture.h"
#include "support/pixel_colours.h"

namespace {

using namespace CV52;
using jxtest::kBlack;
using gameplaytest::GameplayTest;

class PickingOutlines : public GameplayTest {};

TEST_F(PickingOutlines, EdgesAreTwoRowsHighAndOneColumnWide) {
  TPickingManager picking;
  picking.AddPickingRect(TRect(20, 30, 60, 50));
  Draw([&] { picking.Draw(); });
  const struct {
    int x, y;
    bool drawn;
    const char* what;
  } probes[] = {
      {40, 29, false, "above the box"},
      {40, 30, true, "the top edge's first row"},
      {40, 31, true, "its second row"},
      {40, 32, false, "inside, under the top edge"},
      {19, 40, false, "left of the box"},
      {20, 40, true, "the left edge"},
      {21, 40, false, "inside, right of the left edge"},
      {59, 40, false, "inside, left of the right edge"},
      {60, 40, true, "the right edge, on the box's right"},
      {61, 40, false, "right of the right edge"},
      {40, 49, false, "inside, above the bottom edge"},
      {40, 50, true, "the bottom edge's first row"},
      {40, 51, true, "its second row"},
      {40, 52, false, "below the box"},
  };
  for (const auto& p : probes)
    EXPECT_EQ(Pixel(static_cast<uint32_t>(p.x), static_cast<uint32_t>(p.y)) != kBlack, p.drawn) << p.what;
  // Each edge of one box in one colour.
  EXPECT_EQ(Pixel(40, 30), Pixel(20, 40));
  EXPECT_EQ(Pixel(40, 30), Pixel(40, 51));
}

TEST_F(PickingOutlines, ColoursChangeEveryFrameAndLeaveThePlayGeneratorAlone) {
  TPickingManager picking;
  picking.AddPickingRect(TRect(20, 30, 60, 50));
  Seed(77);
  const uint32_t undisturbed = GameplayRand();
  Seed(77);
  Draw([&] { picking.Draw(); });
  const uint32_t first = Pixel(40, 30);
  Draw([&] { picking.Draw(); });
  const uint32_t second = Pixel(40, 30);
  EXPECT_NE(first, second) << "a new colour each frame";
  EXPECT_EQ(GameplayRand(), undisturbed) << "the play rules draw what they would have drawn";
  // Cleared, nothing is drawn.
  picking.Clear();
  Draw([&] { picking.Draw(); });
  EXPECT_EQ(Pixel(40, 30), kBlack);
}

}  // namespace
