// The venue map drawn headless on Mesa and read back: after a flick the
// venue that snapped to the anchor shows its own colour there (each sample
// cake has a colour of its own), and a venue still hidden by the reveal
// shows the backdrop until it fades in. The level choice over it: a lit and
// an unlit star read back as their pictures, an open cake in the venue's
// tint and a level not reached at a fifth of its grey; taps alone lead
// from the map through a venue and a level to the invitation; and the map's
// and the invitation's menu buttons, tapped, lead back to the main menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/sprite/sprite.h"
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

// A sprite's rectangle on the screen.
TRect MapScreenRect(TSprite& sprite) { return sprite.GetRect(TDrawSpec(TVec2(0, 0), 1, 1, 0), -1); }
TPoint MapScreenCentre(TSprite& sprite) {
  const TRect r = MapScreenRect(sprite);
  return TPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}
bool MapScreenInside(const TRect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// A point of level `index`'s cake that no other sprite of the choice
// covers (its own plate lies below it), in the lower half of the cake (its
// label sits top left) and off its border; (-1, -1) for none.
TPoint MapScreenBareCakePoint(const TChooseWedding& choice, size_t index) {
  const TRect cake = MapScreenRect(*choice.mLevels[index].mCake);
  const auto covered = [&](int x, int y) {
    for (size_t i = 0; i < choice.mLevels.size(); ++i) {
      const TChooseWedding::CakeLevel& level = choice.mLevels[i];
      for (const auto* sprite : {&level.mCake, &level.mOverlay, &level.mPlate, &level.mExpertIcon, &level.mStarOn[0],
                                 &level.mStarOn[1], &level.mStarOn[2], &level.mStarOff[0], &level.mStarOff[1],
                                 &level.mStarOff[2]}) {
        if (i == index && (sprite == &level.mCake || sprite == &level.mPlate)) continue;
        if (*sprite && MapScreenInside(MapScreenRect(**sprite), x, y)) return true;
      }
    }
    return false;
  };
  for (int y = cake.bottom - 4; y > (cake.top + cake.bottom) / 2; --y)
    for (int x = cake.right - 4; x > cake.left + 3; --x)
      if (!covered(x, y)) return TPoint(x, y);
  return TPoint(-1, -1);
}

// Each channel within `slack` of the expected one.
void ExpectMapScreenColour(uint32_t got, int r, int g, int b, int slack, const std::string& what) {
  const int gr = static_cast<int>(got >> 16 & 255), gg = static_cast<int>(got >> 8 & 255),
            gb = static_cast<int>(got & 255);
  EXPECT_TRUE(std::abs(gr - r) <= slack && std::abs(gg - g) <= slack && std::abs(gb - b) <= slack)
      << what << ": read " << std::hex << got << ", expected about " << std::dec << r << "," << g << "," << b;
}

TEST_F(MetaMapScreen, TheLevelChoiceShowsLitAndUnlitStarsOpenCakesInTheVenuesTintAndDarkCakes) {
  TSettings* settings = TSettings::GetInstance();
  ASSERT_NE(OpenMap(10, 1), nullptr);
  // Levels 1 and 2 of venue 1 reached; level 1 scored 1: one star lit.
  settings->SetLastLevelReachedForVenue(1, 1);
  settings->GetPreferences()->SetInt(str("Score1.1"), 1, settings->GetCurrentUser(), true);
  TChooseWedding* choice = OpenLevelChoice();
  ASSERT_NE(choice, nullptr);
  ASSERT_TRUE(choice->mLevels[0].mEnabled);
  ASSERT_FALSE(choice->mLevels[5].mEnabled);
  Draw();

  // The sample's lit star is 0xFFD200, the unlit one 0x3C3C50.
  const TPoint lit = MapScreenCentre(*choice->mLevels[0].mStarOn[0]);
  const TPoint unlit = MapScreenCentre(*choice->mLevels[0].mStarOff[1]);
  EXPECT_EQ(Pixel(lit.x, lit.y), 0xFFD200u);
  EXPECT_EQ(Pixel(unlit.x, unlit.y), 0x3C3C50u);

  // The grey cake (180 in each channel) in venue 1's tint (230, 120, 140);
  // a level not reached at 0.2 of its grey.
  const TPoint open = MapScreenBareCakePoint(*choice, 0);
  ASSERT_GE(open.x, 0);
  ExpectMapScreenColour(Pixel(open.x, open.y), 180 * 230 / 255, 180 * 120 / 255, 180 * 140 / 255, 2, "open cake");
  const TPoint dark = MapScreenBareCakePoint(*choice, 5);
  ASSERT_GE(dark.x, 0);
  ExpectMapScreenColour(Pixel(dark.x, dark.y), 36, 36, 36, 2, "dark cake");
}

TEST_F(MetaMapScreen, TapsLeadFromTheMapThroughAVenueAndALevelToTheInvitation) {
  TMetaMap* map = OpenMap(10, 1);
  ASSERT_NE(map, nullptr);
  ASSERT_TRUE(Settle(map));
  ASSERT_EQ(Selected(map), 1);
  const auto ran = [this](const std::string& text) {
    return std::count_if(mLuaTexts.begin(), mLuaTexts.end(), [&](const auto& t) { return t.text == text; });
  };
  // The venue at the anchor.
  Tap(AnchorX(map), CakeY(map) + 20);
  EXPECT_EQ(ran("DoModal('scripts/levelselection.lua')"), 1);
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "LevelSelectionDialog"; }, 50));
  auto* choice = TWindow::GetCast<TChooseWedding>(FindWindow("levels"));
  ASSERT_NE(choice, nullptr);
  ASSERT_TRUE(choice->mLevels[0].mEnabled);
  // The first level's cake.
  const TPoint cake = MapScreenCentre(*choice->mLevels[0].mCake);
  Tap(cake.x, cake.y);
  EXPECT_EQ(ran("SwapToModal('scripts/invitation.lua')"), 1);
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "invitation"; }, 50));
  EXPECT_EQ(TSettings::GetInstance()->GetCurrentVenue(), 1);
  EXPECT_EQ(TSettings::GetInstance()->GetCurrentLevel(), 0) << "the first level, counted from 0";
}

// The map opened by the main menu's Story button and the invitation reached
// from it by taps: a tap on either's "menu" button, drawn wholly on the
// screen, closes every screen over the main menu.
TEST_F(MetaMapScreen, TheMapsAndTheInvitationsMenuButtonsTapBackToTheMainMenu) {
  TSettings* settings = TSettings::GetInstance();
  settings->CreateNewUser(str("Ann"));
  settings->SetNumIAPVenuesReleased(10);
  settings->SetCurrentVenue(1);
  ASSERT_EQ(TopModalName(), "mainmenu");
  const std::string menuDepth = Eval("GetWindowDepth()");
  const auto openTheMap = [this] {
    EXPECT_TRUE(TapWindow("play"));
    return TickUntil([this] { return TopModalName() == "metamap_window" && TMetaMap::GetInstance(); }, 50);
  };
  const auto tapBack = [&, this](const std::string& screen) {
    SCOPED_TRACE(screen);
    ASSERT_EQ(TopModalName(), screen);
    ASSERT_TRUE(Shown("menu"));
    const TRect button = FindWindow("menu")->GetDeviceWindowRect();
    EXPECT_TRUE(button.left >= 0 && button.top >= 0 && button.right <= mWidth && button.bottom <= mHeight)
        << button.left << "," << button.top << "-" << button.right << "," << button.bottom;
    Tap((button.left + button.right) / 2, (button.top + button.bottom) / 2);
    EXPECT_TRUE(TickUntil([this] { return TopModalName() == "mainmenu"; }, 50)) << TopModalName();
    EXPECT_EQ(Eval("GetWindowDepth()"), menuDepth) << "a screen stayed over the menu";
    EXPECT_EQ(TMetaMap::GetInstance(), nullptr);
  };

  ASSERT_TRUE(openTheMap());
  tapBack("metamap_window");

  ASSERT_TRUE(openTheMap());
  TMetaMap* map = TMetaMap::GetInstance();
  ASSERT_TRUE(Settle(map));
  Tap(AnchorX(map), CakeY(map) + 20);
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "LevelSelectionDialog"; }, 50));
  auto* choice = TWindow::GetCast<TChooseWedding>(FindWindow("levels"));
  ASSERT_NE(choice, nullptr);
  const TPoint cake = MapScreenCentre(*choice->mLevels[0].mCake);
  Tap(cake.x, cake.y);
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "invitation"; }, 50));
  tapBack("invitation");
  // The menu takes taps again: its Story button opens the map once more.
  ASSERT_TRUE(openTheMap());
}

}  // namespace
