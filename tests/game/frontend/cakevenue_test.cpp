// A venue slot on the sample content: the state's tint, the alpha's clamp,
// the two hit tests at the cake's edges and after a move or a new picture, the layout and the title's string.
#include <gtest/gtest.h>

#include <string>

#include "core/platform.h"
#include "core/sprite/sprite.h"
#include "core/stringtable.h"
#include "core/text/text_graphic.h"
#include "frontend/cakevenue.h"
#include "game/support/level_harness.h"

namespace {

using namespace CV52;
using leveltest::LevelHarness;

using CakeVenueTest = LevelHarness;

TEST_F(CakeVenueTest, TheStateSetsTheCakesTint) {
  TCakeVenue slot;
  slot.SetVenueId(3);
  EXPECT_EQ(slot.mState, 1);
  EXPECT_FLOAT_EQ(slot.GetTint().red, 1.0f);
  const struct {
    const char* what;
    int state;  // -1: ClearTexture, -2: SetEnabled(true), -3: SetEnabled(false)
    int stored;
    float level;
  } steps[] = {
      {"not yet reached", 2, 2, 0.5f},
      {"an unknown state is stored as 0", 7, 0, 0.5f},
      {"open", 1, 1, 1.0f},
      {"disabled", -3, 2, 0.5f},
      {"cleared: the tint stays", -1, 4, 0.5f},
      {"4 again after clearing changes nothing", 4, 4, 0.5f},
      {"open after clearing lights the cake", 1, 1, 1.0f},
      {"4 set directly keeps the tint", 4, 4, 1.0f},
      {"enabled", -2, 1, 1.0f},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.state == -1)
      slot.ClearTexture();
    else if (s.state == -2)
      slot.SetEnabled(true);
    else if (s.state == -3)
      slot.SetEnabled(false);
    else
      slot.SetState(s.state);
    EXPECT_EQ(slot.mState, s.stored);
    EXPECT_FLOAT_EQ(slot.GetTint().red, s.level);
    EXPECT_FLOAT_EQ(slot.GetTint().green, s.level);
    EXPECT_FLOAT_EQ(slot.GetTint().blue, s.level);
    EXPECT_FLOAT_EQ(slot.GetTint().alpha, 1.0f);
  }
  slot.ClearTexture();
  EXPECT_EQ(slot.mTexture, nullptr);
  EXPECT_EQ(slot.mCakeSprite->mTexture, nullptr);
  // A new picture keeps the state's tint.
  slot.SetState(2);
  slot.SetVenueId(4);
  EXPECT_NE(slot.mCakeSprite->mTexture, nullptr);
  EXPECT_FLOAT_EQ(slot.GetTint().red, 0.5f);
}

TEST_F(CakeVenueTest, TheAlphaIsClampedAndLeavesTheTint) {
  TCakeVenue slot;
  slot.SetVenueId(1);
  const struct {
    float given, kept;
  } cases[] = {{1.7f, 1.0f}, {-0.2f, 0.0f}, {0.4f, 0.4f}, {1.0f, 1.0f}, {0.0f, 0.0f}};
  for (const auto& c : cases) {
    slot.SetAlpha(c.given);
    EXPECT_FLOAT_EQ(slot.GetAlpha(), c.kept) << c.given;
    EXPECT_FLOAT_EQ(slot.mBannerSprite->mDrawSpec.mAlpha, c.kept) << c.given;
    EXPECT_FLOAT_EQ(slot.GetTint().alpha, 1.0f);
  }
}

// The sample's cakes are 200 x 200 pixels, centred on the slot's position.
TEST_F(CakeVenueTest, HitTestsAtTheCakesEdges) {
  TCakeVenue slot;
  slot.SetVenueId(2);
  slot.SetInitPosition(500.0f, 300.0f);
  const TRect cake = slot.GetCakeRect();
  ASSERT_EQ(cake.left, 400);
  ASSERT_EQ(cake.top, 200);
  ASSERT_EQ(cake.right, 600);
  ASSERT_EQ(cake.bottom, 400);
  const struct {
    int x, y;
    bool hit;
  } points[] = {{400, 200, true}, {599, 399, true}, {500, 300, true}, {600, 300, false},
                {500, 400, false}, {399, 300, false}, {500, 199, false}};
  for (const auto& p : points) EXPECT_EQ(slot.HitTest(TPoint(p.x, p.y)), p.hit) << p.x << "," << p.y;
  const struct {
    TRect r;
    bool hit;
  } rects[] = {
      {TRect(600, 250, 700, 300), true},  // touches the right edge
      {TRect(0, 400, 1000, 500), true},   // touches the bottom edge
      {TRect(0, 0, 400, 200), true},      // touches a corner
      {TRect(601, 250, 700, 300), false},
      {TRect(0, 401, 1000, 500), false},
      {TRect(0, 0, 1136, 640), true},
  };
  for (const auto& c : rects)
    EXPECT_EQ(slot.HitTest(c.r), c.hit) << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom;
}

// The rectangle is kept between frames: it must follow every change that
// moves or replaces the picture, asked for again after each.
TEST_F(CakeVenueTest, TheCakesRectangleFollowsItsPlaceAndPicture) {
  TCakeVenue slot;
  slot.SetVenueId(2);
  slot.SetInitPosition(500.0f, 300.0f);
  ASSERT_TRUE(slot.HitTest(TPoint(500, 300)));
  slot.SetX(-500.0f);
  EXPECT_EQ(slot.GetCakeRect(), TRect(-600, 200, -400, 400));
  EXPECT_FALSE(slot.HitTest(TPoint(500, 300)));
  slot.SetPosition(500.0f, 1000.0f);
  EXPECT_EQ(slot.GetCakeRect(), TRect(400, 900, 600, 1100));
  slot.mCakeSprite->mDrawSpec.mMatrix.Scale(0.5f);
  EXPECT_EQ(slot.GetCakeRect().right - slot.GetCakeRect().left, 100);
  slot.ClearTexture();
  EXPECT_FALSE(slot.HitTest(TRect(0, 0, 1136, 640)));
  EXPECT_FALSE(slot.HitTest(TPoint(500, 1000)));
  slot.SetVenueId(3);
  EXPECT_TRUE(slot.HitTest(TPoint(500, 1000)));
}

// At scale 2 a design unit is a pixel: the banner stands 194 below the cake.
TEST_F(CakeVenueTest, PositionsMoveBothSpritesAndSetXKeepsTheirHeights) {
  TCakeVenue slot;
  slot.SetInitPosition(100.0f, 250.0f);
  EXPECT_FLOAT_EQ(slot.mInitX, 100.0f);
  EXPECT_FLOAT_EQ(slot.mInitY, 250.0f);
  EXPECT_FLOAT_EQ(slot.mCakeSprite->mDrawSpec.mMatrix.m[2][0], 100.0f);
  EXPECT_FLOAT_EQ(slot.mCakeSprite->mDrawSpec.mMatrix.m[2][1], 250.0f);
  EXPECT_FLOAT_EQ(slot.mBannerSprite->mDrawSpec.mMatrix.m[2][1], 444.0f);
  slot.SetX(-40.0f);
  EXPECT_FLOAT_EQ(slot.mX, -40.0f);
  EXPECT_FLOAT_EQ(slot.mInitX, 100.0f);
  EXPECT_FLOAT_EQ(slot.mCakeSprite->mDrawSpec.mMatrix.m[2][0], -40.0f);
  EXPECT_FLOAT_EQ(slot.mBannerSprite->mDrawSpec.mMatrix.m[2][0], -40.0f);
  EXPECT_FLOAT_EQ(slot.mCakeSprite->mDrawSpec.mMatrix.m[2][1], 250.0f);
  EXPECT_FLOAT_EQ(slot.mBannerSprite->mDrawSpec.mMatrix.m[2][1], 444.0f);
}

// Venues 1 to 5 take "NonshoppingVenueTitle%d", 6 to 15 "shoppingVenueTitle%d";
// a second SetVenueId replaces the title (the first is deleted, which a
// leak check sees).
TEST_F(CakeVenueTest, TheTitleComesFromTheVenuesStringAndIsReplaced) {
  TStringTable* strings = TPlatform::GetInstance()->GetStringTable();
  ASSERT_NE(strings, nullptr);
  const struct {
    int venue;
    const char* key;
  } cases[] = {{1, "NonshoppingVenueTitle1"}, {5, "NonshoppingVenueTitle5"}, {6, "shoppingVenueTitle6"},
               {15, "shoppingVenueTitle15"}};
  for (const auto& c : cases) {
    TCakeVenue slot;
    EXPECT_EQ(slot.mTitleText, nullptr);
    slot.SetVenueId(c.venue);
    ASSERT_NE(slot.mTitleText, nullptr);
    const std::string title = strings->GetString(str(c.key)).get_utf8();
    ASSERT_NE(title, c.key) << "the sample has the title";
    EXPECT_EQ(std::string(slot.mTitleText->GetText().get_utf8()),
              "<outline color=\"000000\" size=\"2\">" + title + "</outline>");
    EXPECT_EQ(slot.mVenueId, c.venue);
    slot.SetVenueId(c.venue);
    ASSERT_NE(slot.mTitleText, nullptr);
    EXPECT_EQ(std::string(slot.mTitleText->GetText().get_utf8()),
              "<outline color=\"000000\" size=\"2\">" + title + "</outline>");
  }
  TCakeVenue slot;
  slot.SetVenueId(16);
  EXPECT_EQ(slot.mVenueId, 0) << "ids beyond the fifteen venues are not used";
  EXPECT_EQ(slot.mTitleText, nullptr);
}

}  // namespace
