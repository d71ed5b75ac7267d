// The venue map drawn headless on Mesa and read back: after a flick the
// venue that snapped to the anchor shows its own colour there (each sample
// cake has a colour of its own), and a venue still hidden by the reveal
// shows the backdrop until it fades in.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/frontend/metamap_fixture.h"

namespace {

using namespace CV52;
using frontendtest::MapHarness;

// The sample's cake colours, venue 1 first (tools/make-sample-level.py).
constexpr uint32_t kMapScreenCakeColours[] = {0xC81E1E, 0x1EC81E, 0x1E1EC8, 0xC8C81E, 0xC81EC8,
                                              0x1EC8C8, 0x962D0A, 0x0A962D, 0x2D0A96, 0x96960A,
                                              0xF08C00, 0x00F08C, 0x8C00F0, 0x5A5A5A, 0xF0A0B4};

using MetaMapScreen = MapHarness;

TEST_F(MetaMapScreen, TheVenueAtTheAnchorShowsItsColourAfterAFlick) {
  TMetaMap* map = OpenMap(10, 4);
  ASSERT_NE(map, nullptr);
  const int x = AnchorX(map), y = CakeY(map);
  Draw();
  EXPECT_EQ(Pixel(x, y + 20), kMapScreenCakeColours[3]);
  Drag(x, y, x - 90, y, 3);
  ASSERT_TRUE(Settle(map));
  const int venue = Selected(map);
  ASSERT_GT(venue, 4);
  Draw();
  EXPECT_EQ(Pixel(x, y + 20), kMapScreenCakeColours[venue - 1]) << venue;
}

TEST_F(MetaMapScreen, AHiddenVenueShowsTheBackdropUntilItFadesIn) {
  TMetaMap* map = OpenMap(9, 15);
  ASSERT_NE(map, nullptr);
  ASSERT_TRUE(map->mRevealing);
  const int x = AnchorX(map), y = CakeY(map);
  // Venue 15 stands at the anchor, transparent: the backdrop shows.
  Draw();
  const uint32_t hidden = Pixel(x, y + 20);
  EXPECT_NE(hidden, kMapScreenCakeColours[14]);
  map->CancelAutoScroll();
  Draw();
  EXPECT_EQ(Pixel(x, y + 20), kMapScreenCakeColours[14]);
  map->mVenues[14].SetAlpha(0.0f);
  Draw();
  EXPECT_EQ(Pixel(x, y + 20), hidden);
}

}  // namespace
