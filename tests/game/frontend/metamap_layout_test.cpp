// The venue map and the level choice on the sample content as a person sees
// them at 1136 x 640, read back from frames drawn headless: the heroine's
// blink closes her own eyes (also after the strip was dragged away and
// back), the venues' titles stand on their banners, apart from each other
// and from the heroine, the two counts have captions that stay clear of
// everything else, and every cake of the level choice carries its level's
// number.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/sprite/sprite.h"
#include "core/window/text_window.h"
#include "game/frontend/metamap_fixture.h"

namespace {

using namespace CV52;
using frontendtest::MapHarness;

using MapLayout = MapHarness;

// A frame read back whole, with its pixels as 0xRRGGBB.
struct SMapLayoutFrame {
  std::vector<uint8_t> rgba;
  int width = 0, height = 0;
  uint32_t At(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return uint32_t{rgba[i]} << 16 | uint32_t{rgba[i + 1]} << 8 | rgba[i + 2];
  }
};

// An empty box has right < left.
struct SMapLayoutBox {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool Empty() const { return right < left; }
  void Add(int x, int y) {
    left = std::min(left, x);
    top = std::min(top, y);
    right = std::max(right, x);
    bottom = std::max(bottom, y);
  }
  bool Contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
  bool Inside(const SMapLayoutBox& o) const {
    return left >= o.left && right <= o.right && top >= o.top && bottom <= o.bottom;
  }
  bool Meets(const SMapLayoutBox& o) const {
    return !Empty() && !o.Empty() && left <= o.right && o.left <= right && top <= o.bottom && o.top <= bottom;
  }
};

std::string MapLayoutText(const SMapLayoutBox& b) {
  return "(" + std::to_string(b.left) + "," + std::to_string(b.top) + ")-(" + std::to_string(b.right) + "," +
         std::to_string(b.bottom) + ")";
}

SMapLayoutBox MapLayoutScreenBox(TSprite& sprite) {
  const TRect r = sprite.GetRect(TDrawSpec(TVec2(0, 0), 1, 1, 0), -1);
  SMapLayoutBox b;
  b.Add(r.left, r.top);
  b.Add(r.right - 1, r.bottom - 1);
  return b;
}

SMapLayoutBox MapLayoutWindowBox(const TWindow& w) {
  TRect r;
  w.GetWindowRect(&r);
  SMapLayoutBox b;
  b.Add(r.left, r.top);
  b.Add(r.right - 1, r.bottom - 1);
  return b;
}

// The pixels two frames differ in, within `area`.
SMapLayoutBox MapLayoutChanged(const SMapLayoutFrame& a, const SMapLayoutFrame& b, const SMapLayoutBox& area,
                               int* count = nullptr) {
  SMapLayoutBox changed;
  int n = 0;
  for (int y = std::max(0, area.top); y <= std::min(a.height - 1, area.bottom); ++y)
    for (int x = std::max(0, area.left); x <= std::min(a.width - 1, area.right); ++x)
      if (a.At(x, y) != b.At(x, y)) {
        changed.Add(x, y);
        ++n;
      }
  if (count) *count = n;
  return changed;
}

class MapLayoutTest : public MapLayout {
 protected:
  SMapLayoutFrame Frame() {
    Draw();
    SMapLayoutFrame f;
    f.rgba = ReadFrame();
    f.width = mWidth;
    f.height = mHeight;
    return f;
  }
  SMapLayoutBox Screen() const {
    SMapLayoutBox b;
    b.Add(0, 0);
    b.Add(mWidth - 1, mHeight - 1);
    return b;
  }
};

// The sample's portrait: her skin and the ink of her eyes
// (tools/sample_pictures.py).
constexpr uint32_t kMapLayoutSkin = 0xF2C9A8;
constexpr uint32_t kMapLayoutInk = 0x2A1E1E;

TEST_F(MapLayoutTest, TheBlinkClosesTheHeroinesEyesAfterTheStripIsDraggedAwayAndBack) {
  TMetaMap* map = OpenMap(10, 1);
  ASSERT_NE(map, nullptr);
  ASSERT_TRUE(Settle(map));
  const int x = AnchorX(map), y = CakeY(map);
  // Away to later venues and back to the first, as a finger does.
  Drag(x, y, x - 300, y, 6);
  ASSERT_TRUE(Settle(map));
  ASSERT_GT(Selected(map), 1);
  Drag(x - 300, y, x + 500, y, 8);
  ASSERT_TRUE(Settle(map));
  ASSERT_EQ(Selected(map), 1);

  // Her eyes open between two blinks, then shut by the next one.
  ASSERT_TRUE(TickUntil([map] { return !map->mBlinkAnim->mVisible; }, 400));
  const SMapLayoutFrame open = Frame();
  ASSERT_TRUE(TickUntil([map] { return map->mBlinkAnim->mVisible; }, 400));
  const SMapLayoutFrame shut = Frame();

  // Her face: the portrait's skin, within the heroine's picture.
  const SMapLayoutBox picture = MapLayoutScreenBox(*map->mHeroineSprite);
  SMapLayoutBox face;
  std::vector<std::pair<int, int>> eyes;
  for (int py = std::max(0, picture.top); py <= std::min(mHeight - 1, picture.bottom); ++py)
    for (int px = std::max(0, picture.left); px <= std::min(mWidth - 1, picture.right); ++px)
      if (open.At(px, py) == kMapLayoutSkin) face.Add(px, py);
  ASSERT_FALSE(face.Empty()) << "no face in the heroine's picture " << MapLayoutText(picture);
  for (int py = face.top; py <= face.bottom; ++py)
    for (int px = face.left; px <= face.right; ++px)
      if (open.At(px, py) == kMapLayoutInk) eyes.emplace_back(px, py);
  ASSERT_GE(eyes.size(), 2u) << "her open eyes in the face " << MapLayoutText(face);

  // The blink changes only her face, and covers both eyes.
  int count = 0;
  const SMapLayoutBox blink = MapLayoutChanged(open, shut, Screen(), &count);
  ASSERT_FALSE(blink.Empty()) << "the blink drew nothing";
  EXPECT_TRUE(blink.Inside(face)) << "the blink " << MapLayoutText(blink) << " leaves her face " << MapLayoutText(face);
  EXPECT_LT(blink.right - blink.left, face.right - face.left) << "the eyelids are wider than her face";
  for (const auto& [ex, ey] : eyes) EXPECT_NE(shut.At(ex, ey), kMapLayoutInk) << "eye open at " << ex << "," << ey;
}

// The titles' outline is black: the runs of black pixels along the banner
// row, split where 20 columns hold none, are the titles as drawn.
std::vector<SMapLayoutBox> MapLayoutTitles(const SMapLayoutFrame& f, int top, int bottom) {
  std::vector<SMapLayoutBox> titles;
  SMapLayoutBox current;
  int lastColumn = -100;
  for (int x = 0; x < f.width; ++x) {
    bool any = false;
    for (int y = std::max(0, top); y <= std::min(f.height - 1, bottom) && !any; ++y) any = f.At(x, y) == 0x000000;
    if (!any) continue;
    if (!current.Empty() && x - lastColumn > 20) {
      titles.push_back(current);
      current = SMapLayoutBox();
    }
    for (int y = std::max(0, top); y <= std::min(f.height - 1, bottom); ++y)
      if (f.At(x, y) == 0x000000) current.Add(x, y);
    lastColumn = x;
  }
  if (!current.Empty()) titles.push_back(current);
  return titles;
}

// The sample's banner draws its ribbon over the rows 58 to 112 of its
// 112 (tools/sample_pictures.py); the title belongs on the ribbon.
SMapLayoutBox MapLayoutRibbon(SMapLayoutBox banner) {
  banner.top += (banner.bottom + 1 - banner.top) * 58 / 112;
  return banner;
}

TEST_F(MapLayoutTest, TitlesStandOnTheirBannersApartFromEachOtherAndFromTheHeroine) {
  TMetaMap* map = OpenMap(10, 1);
  ASSERT_NE(map, nullptr);
  // The first venue, one after it, a shop venue and the last at the anchor.
  for (const int venue : {1, 2, 7, 15}) {
    SCOPED_TRACE("venue " + std::to_string(venue) + " at the anchor");
    TSettings::GetInstance()->SetCurrentVenue(venue);
    map->InitLayout();
    Tick();
    ASSERT_TRUE(Settle(map));
    ASSERT_EQ(Selected(map), venue);

    const SMapLayoutFrame withHeroine = Frame();
    map->mHeroineSprite->SetVisible(false);
    const SMapLayoutFrame without = Frame();
    map->mHeroineSprite->SetVisible(true);
    const SMapLayoutBox heroine = MapLayoutChanged(withHeroine, without, Screen());
    ASSERT_FALSE(heroine.Empty());

    // The banners of the venues on screen, left to right.
    std::vector<SMapLayoutBox> banners;
    for (TCakeVenue& slot : map->mVenues)
      if (slot.HitTest(map->mVisibleRect)) banners.push_back(MapLayoutScreenBox(*slot.mBannerSprite));
    ASSERT_GE(banners.size(), 2u);
    const int rowTop = banners.front().top, rowBottom = banners.front().bottom;
    const std::vector<SMapLayoutBox> titles = MapLayoutTitles(without, rowTop - 40, rowBottom + 40);
    std::string found;
    for (const SMapLayoutBox& t : titles) found += " " + MapLayoutText(t);
    ASSERT_EQ(titles.size(), banners.size()) << "one title a banner on screen:" << found;
    for (size_t i = 0; i < titles.size(); ++i) {
      const SMapLayoutBox& t = titles[i];
      EXPECT_FALSE(t.Meets(heroine)) << "the heroine " << MapLayoutText(heroine) << " covers title "
                                     << MapLayoutText(t);
      if (i + 1 < titles.size()) {
        EXPECT_GE(titles[i + 1].left - t.right, 8) << "titles " << MapLayoutText(t) << " and "
                                                   << MapLayoutText(titles[i + 1]) << " touch";
      }
      // A title the screen's edge cuts has only its part on screen.
      if (t.left == 0 || t.right == mWidth - 1) continue;
      EXPECT_TRUE(t.Inside(MapLayoutRibbon(banners[i])))
          << "title " << MapLayoutText(t) << " leaves its ribbon " << MapLayoutText(MapLayoutRibbon(banners[i]));
    }
    for (size_t i = 0; i + 1 < banners.size(); ++i)
      EXPECT_GT(banners[i + 1].left, banners[i].right) << "banners " << i << " and " << i + 1 << " touch";
  }
}

TEST_F(MapLayoutTest, TheCountsHaveCaptionsClearOfEachOtherAndOfTheHeroine) {
  TMetaMap* map = OpenMap(10, 1);
  ASSERT_NE(map, nullptr);
  ASSERT_TRUE(Settle(map));
  const SMapLayoutFrame withHeroine = Frame();
  map->mHeroineSprite->SetVisible(false);
  const SMapLayoutFrame without = Frame();
  map->mHeroineSprite->SetVisible(true);
  const SMapLayoutBox heroine = MapLayoutChanged(withHeroine, without, Screen());

  const struct {
    const char* caption;
    const char* count;
    const char* shows;
  } cases[] = {{"txtLevelsCaption", "txtLevelsCompleted", "0/10"}, {"txtVenuesCaption", "txtVenuesCompleted", "15/15"}};
  std::vector<SMapLayoutBox> boxes;
  for (const auto& c : cases) {
    EXPECT_EQ(TextOf(c.count), c.shows);
    const std::string caption = TextOf(c.caption);
    EXPECT_NE(caption, "<none>");
    EXPECT_EQ(caption.find("###"), std::string::npos) << "the caption's string is missing";
    EXPECT_GE(caption.size(), 5u) << caption;
    for (const char* name : {c.caption, c.count}) {
      const TWindow* w = FindWindow(name);
      ASSERT_NE(w, nullptr) << name;
      boxes.push_back(MapLayoutWindowBox(*w));
      EXPECT_TRUE(boxes.back().Inside(Screen())) << name << " " << MapLayoutText(boxes.back());
      EXPECT_FALSE(boxes.back().Meets(heroine)) << name << " under the heroine";
    }
  }
  for (size_t i = 0; i < boxes.size(); ++i)
    for (size_t j = i + 1; j < boxes.size(); ++j)
      EXPECT_FALSE(boxes[i].Meets(boxes[j])) << MapLayoutText(boxes[i]) << " and " << MapLayoutText(boxes[j]);
  // Each caption stands over its count.
  EXPECT_LT(boxes[0].bottom, boxes[1].top);
  EXPECT_LT(boxes[2].bottom, boxes[3].top);
}

TEST_F(MapLayoutTest, EveryCakeOfTheLevelChoiceCarriesItsLevelsNumber) {
  TSettings* settings = TSettings::GetInstance();
  ASSERT_NE(OpenMap(10, 1), nullptr);
  // Levels 1 to 3 reached: open cakes and dark ones.
  settings->SetLastLevelReachedForVenue(1, 2);
  TChooseWedding* choice = OpenLevelChoice();
  ASSERT_NE(choice, nullptr);
  ASSERT_TRUE(choice->mLevels[2].mEnabled);
  ASSERT_FALSE(choice->mLevels[3].mEnabled);
  const SMapLayoutFrame frame = Frame();

  std::vector<SMapLayoutBox> numbers;
  for (size_t i = 0; i < choice->mLevels.size(); ++i) {
    const int level = static_cast<int>(i) + 1;
    SCOPED_TRACE("level " + std::to_string(level));
    const std::string name = "number" + std::to_string(level);
    const std::string text = TextOf(name);
    EXPECT_NE(text.find(">" + std::to_string(level) + "<"), std::string::npos) << text;
    const TWindow* w = FindWindow(name);
    ASSERT_NE(w, nullptr);
    numbers.push_back(MapLayoutWindowBox(*w));
    // The number stands on its own cake's plaque.
    const SMapLayoutBox plaque = MapLayoutScreenBox(*choice->mLevels[i].mOverlay);
    const int cx = (numbers.back().left + numbers.back().right) / 2, cy = (numbers.back().top + numbers.back().bottom) / 2;
    EXPECT_TRUE(plaque.Contains(cx, cy)) << MapLayoutText(numbers.back()) << " off " << MapLayoutText(plaque);
    // And is drawn there: white strokes, which neither the cream plaque
    // nor a darkened one has.
    int white = 0;
    for (int y = plaque.top; y <= plaque.bottom; ++y)
      for (int x = plaque.left; x <= plaque.right; ++x) {
        const uint32_t p = frame.At(x, y);
        if ((p >> 16 & 255) >= 250 && (p >> 8 & 255) >= 250 && (p & 255) >= 250) ++white;
      }
    EXPECT_GE(white, 4) << "no number drawn on the plaque " << MapLayoutText(plaque);
  }
  for (size_t i = 0; i < numbers.size(); ++i)
    for (size_t j = i + 1; j < numbers.size(); ++j) EXPECT_FALSE(numbers[i].Meets(numbers[j])) << i << " " << j;
}

}  // namespace
