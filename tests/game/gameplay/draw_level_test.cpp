// The sample level drawn headless at device scale 1 and 2: the planner and
// the server at their places, nothing of the scene while loading, the
// figures restacked by foot line every tick, the notification rising in
// its box, and the outlines of the tappable areas when a script switches
// them on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

#include "app/gameplayboosts/gameplayboostmanager.h"
#include "core/sprite/sprite.h"
#include "game/support/level_play_fixture.h"
#include "gameplay/gamelevel.h"
#include "gameplay/unit.h"
#include "gameplay/weddingchair.h"
#include "gameplay/weddingguest.h"
#include "gameplay/weddingtable.h"
#include "gameplay/weddingwaitress.h"
#include "shell/handheldplatform.h"

namespace {

using namespace CV52;
using leveltest::LevelPlayTest;

using leveltest::kPlannerColour;
using leveltest::kServerColour;

using leveltest::Show;
class DrawLevel : public LevelPlayTest {
 protected:
  explicit DrawLevel(float scale) { mOptions.deviceScale = scale; }
  // The first sample level, playing; it keeps playing without guests done.
  TGameLevel* Play() {
    TGameLevel* game = PlayLevel(1, 0);
    if (!game) return nullptr;
    game->mGuestCount = 1000;
    return game;
  }

  static int X(int design) { return TUnit(design) + THandheldPlatform::GetDevicePaddingX(); }
  static int Y(int design) { return TUnit(design) + THandheldPlatform::GetDevicePaddingY(); }
  // The middle of a character's body on the screen.
  static TPoint Middle(TWeddingWaitress& w) {
    const TRect r = TWeddingSprite::ScaledRect(w, 0);
    return TPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }

  // The box around every pixel that differs between two frames; empty
  // (right <= left) when none does.
  TRect Difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) const {
    TRect box(mWidth, mHeight, 0, 0);
    for (int y = 0; y < mHeight; ++y)
      for (int x = 0; x < mWidth; ++x) {
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(x)) * 4;
        if (a[i] == b[i] && a[i + 1] == b[i + 1] && a[i + 2] == b[i + 2]) continue;
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x + 1);
        box.bottom = std::max(box.bottom, y + 1);
      }
    return box;
  }

  // The largest difference in any colour channel of any pixel.
  int Strongest(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) const {
    int most = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
      for (size_t k = 0; k < 3; ++k) most = std::max(most, std::abs(int{a[i + k]} - int{b[i + k]}));
    return most;
  }

  void ExpectCharactersAtTheirPlaces();
};

class DrawLevelScale1 : public DrawLevel {
 protected:
  DrawLevelScale1() : DrawLevel(1.0f) {}
};
class DrawLevelScale2 : public DrawLevel {
 protected:
  DrawLevelScale2() : DrawLevel(2.0f) {}
};

void DrawLevel::ExpectCharactersAtTheirPlaces() {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  ASSERT_EQ(level->mWaitresses.size(), 2u);
  TWeddingWaitress& planner = *level->mWaitresses[0];
  TWeddingWaitress& server = *level->mWaitresses[1];
  // Both stand on the bare background left of the title, clear of the
  // floor's tables at either scale.
  planner.SetSpritePos(static_cast<float>(X(40)), static_cast<float>(Y(300)), -1);
  server.SetSpritePos(static_cast<float>(X(200)), static_cast<float>(Y(300)), -1);
  Draw();
  const TPoint p = Middle(planner);
  const TPoint s = Middle(server);
  ASSERT_TRUE(p.x > 0 && p.x < mWidth && p.y > 0 && p.y < mHeight) << p.x << "," << p.y;
  ASSERT_TRUE(s.x > 0 && s.x < mWidth && s.y > 0 && s.y < mHeight) << s.x << "," << s.y;
  EXPECT_EQ(Pixel(p.x, p.y), kPlannerColour) << "the planner at " << p.x << "," << p.y;
  EXPECT_EQ(Pixel(s.x, s.y), kServerColour) << "the server at " << s.x << "," << s.y;

  // While loading neither the scene nor its characters are drawn.
  level->mGameMode = TGameLevel::GM_LOADING;
  Draw();
  EXPECT_NE(Pixel(p.x, p.y), kPlannerColour);
  EXPECT_NE(Pixel(s.x, s.y), kServerColour);
  level->mGameMode = TGameLevel::GM_PLAY;
  Draw();
  EXPECT_EQ(Pixel(p.x, p.y), kPlannerColour);
}

TEST_F(DrawLevelScale1, ThePlannerAndTheServerShowAtTheirPlacesExceptWhileLoading) {
  ExpectCharactersAtTheirPlaces();
}
TEST_F(DrawLevelScale2, ThePlannerAndTheServerShowAtTheirPlacesExceptWhileLoading) {
  ExpectCharactersAtTheirPlaces();
}

TEST_F(DrawLevelScale1, EveryTickRestacksTheFiguresByFootLine) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  ASSERT_GE(level->mDepthSprites.size(), 3u);
  // Swap two entries so the tick finds the order changed and writes all.
  std::swap(level->mDepthSprites.front(), level->mDepthSprites.back());
  Tick();
  const std::vector<TSprite*> order = level->mDepthSprites;
  const SDepthSorter& sorter = level->GetDepthSorter();
  for (size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(order[i]->mLayer, 506 + 50 * static_cast<int>(i)) << i;
    for (size_t j = i + 1; j < order.size(); ++j)
      EXPECT_FALSE(sorter(order[j], order[i])) << j << " belongs before " << i;
  }
  // An unchanged order writes no layer; a forced reset writes them all.
  order.front()->SetLayer(9999);
  level->ResetAllDepth(false);
  EXPECT_EQ(order.front()->mLayer, 9999);
  EXPECT_EQ(level->mDepthSprites, order);
  level->ResetAllDepth(true);
  EXPECT_EQ(order.front()->mLayer, 506);
  // The server walks below the planner's foot line: she is drawn in front.
  TWeddingWaitress& planner = *level->mWaitresses[0];
  TWeddingWaitress& server = *level->mWaitresses[1];
  server.mPos = TVec2(planner.mPos.x + 200.0f, planner.mPos.y + 30.0f);
  Tick();
  EXPECT_GT(server.mLayer, planner.mLayer);
  server.mPos = TVec2(planner.mPos.x + 200.0f, planner.mPos.y - 30.0f);
  Tick();
  EXPECT_LT(server.mLayer, planner.mLayer);
}

TEST_F(DrawLevelScale1, ANotificationRisesInItsBoxOpaqueForASecondThenFades) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  level->SpawnNotification(str("WWWW"), false);
  level->mNotificationTime = 0;
  Draw();
  const std::vector<uint8_t> without = ReadFrame();
  const int halfW = TUnit(500) / 2, halfH = TUnit(280) / 2;
  // The timer counts down from 2000 ms; the text rises 100 units over it and
  // fades over its last second.
  const struct {
    int timer;
    float opacity;
  } cases[] = {{2000, 1.0f}, {1500, 1.0f}, {1000, 1.0f}, {500, 0.5f}, {250, 0.25f}};
  int lastTop = mHeight;
  int fresh = 0;
  for (const auto& c : cases) {
    level->mNotificationTime = c.timer;
    Draw();
    const std::vector<uint8_t> frame = ReadFrame();
    const float risen = 1.0f - static_cast<float>(c.timer) / 2000.0f;
    const TRect box(mWidth / 2 - halfW,
                    static_cast<int>(static_cast<float>(mHeight / 2 - halfH) - risen * TUnit(100) + TUnit(60)),
                    mWidth / 2 + halfW,
                    static_cast<int>(static_cast<float>(mHeight / 2 + halfH) - risen * TUnit(100) + TUnit(60)));
    const TRect drawn = Difference(without, frame);
    ASSERT_GT(drawn.right, drawn.left) << "nothing drawn at " << c.timer;
    EXPECT_TRUE(drawn.left >= box.left && drawn.right <= box.right && drawn.top >= box.top &&
                drawn.bottom <= box.bottom)
        << "at " << c.timer << " ms drawn " << Show(drawn) << " outside " << Show(box);
    EXPECT_LT(drawn.top, lastTop) << "the text rises";
    lastTop = drawn.top;
    const int strength = Strongest(without, frame);
    if (c.timer == 2000) {
      fresh = strength;
      ASSERT_GT(fresh, 100) << "the text shows plainly";
    } else if (c.opacity == 1.0f) {
      // The text moves over a background that is not even: some steps of
      // difference between opaque frames, far from a half-faded frame's.
      EXPECT_NEAR(strength, fresh, fresh / 8) << "still opaque at " << c.timer;
    } else {
      EXPECT_NEAR(strength, static_cast<float>(fresh) * c.opacity, fresh / 10) << "at " << c.timer;
    }
  }
  // A timer of 0 draws nothing.
  level->mNotificationTime = 0;
  Draw();
  const TRect none = Difference(without, ReadFrame());
  EXPECT_LE(none.right, none.left);
}

TEST_F(DrawLevelScale2, OutlinesShowEverySeatAndEveryGuestWhenSwitchedOn) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  Draw();
  const std::vector<uint8_t> plain = ReadFrame();
  EXPECT_TRUE(level->GetPickingManager().GetRects().empty());
  ASSERT_TRUE(RunLua("ToggleRenderBoundingBoxes()"));
  ASSERT_TRUE(level->GetRenderBoundingBoxes());
  Draw();
  const std::vector<TRect>& rects = level->GetPickingManager().GetRects();
  // The guests' own rectangles first (icons only while shown), then one
  // drop zone per seat, occupied or not, table by table.
  std::vector<TRect> seats;
  for (const auto& table : level->mTables) {
    TRect t;
    table->GetSpriteRect(&t, 0);
    for (int i = 0; i < table->mNumSeats; ++i) {
      TRect c;
      table->GetChair(i)->GetSpriteRect(&c, -1);
      seats.emplace_back(c.left + t.left - TUnit(20), c.top + t.top - TUnit(70), c.right + t.left + TUnit(20),
                         c.bottom + t.top + TUnit(80));
    }
  }
  size_t guestRects = 0;
  for (TWeddingGuest* g : level->mGuests)
    if (g) guestRects += g->HasRequestIcon() ? 2 : 1;
  ASSERT_FALSE(seats.empty());
  ASSERT_EQ(rects.size(), guestRects + seats.size());
  for (size_t i = 0; i < seats.size(); ++i)
    EXPECT_EQ(Show(rects[guestRects + i]), Show(seats[i])) << "seat " << i;
  // A seat's outline on the screen (the first whose top and sides show):
  // the top edge 2 rows high, the side edges 1 column wide.
  const std::vector<uint8_t> outlined = ReadFrame();
  auto differs = [&](int x, int y) {
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(x)) * 4;
    return plain[i] != outlined[i] || plain[i + 1] != outlined[i + 1] || plain[i + 2] != outlined[i + 2];
  };
  auto shown = std::find_if(seats.begin(), seats.end(), [&](const TRect& r) {
    return r.left > 0 && r.right < mWidth - 1 && r.top > 0 && r.top + 8 < mHeight;
  });
  ASSERT_NE(shown, seats.end()) << "no seat outline on the screen";
  const TRect r = *shown;
  const int midX = (r.left + r.right) / 2;
  const int sideY = std::min(r.top + 6, mHeight - 1);
  EXPECT_TRUE(differs(midX, r.top)) << Show(r);
  EXPECT_TRUE(differs(midX, r.top + 1)) << Show(r);
  EXPECT_TRUE(differs(r.left, sideY)) << Show(r);
  EXPECT_TRUE(differs(r.right, sideY)) << Show(r);
  if (r.bottom + 1 < mHeight) {
    EXPECT_TRUE(differs(midX, r.bottom + 1)) << Show(r);
  }
  // Switched off again, the outlines go and the list stays as it was.
  ASSERT_TRUE(RunLua("ToggleRenderBoundingBoxes()"));
  Draw();
  EXPECT_EQ(level->GetPickingManager().GetRects().size(), guestRects + seats.size());
  const TRect left = Difference(plain, ReadFrame());
  EXPECT_LE(left.right, left.left) << "still drawn: " << Show(left);
}

}  // namespace
