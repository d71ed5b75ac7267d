// The comic window on the sample content through the level harness, on the
// phone and the tablet profile: each comic of the table opened by its
// script, its panels, stops and captions; dragging, flicks and the
// automatic scroll on the manual clock; the navigation buttons; the band a
// drag may start in; content that lacks pictures; the Lua globals after the
// window went; and comic 1 drawn and read back at each panel stop.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/window/text_window.h"
#include "frontend/comicwindow.h"
#include "game/support/level_harness.h"
#include "gameplay/unit.h"
#include "mobile/utilities/unitscale.h"
#include "shell/handheldplatform.h"

namespace {

using namespace CV52;
using leveltest::LevelHarness;

// The sample's panel widths in picture pixels (tools/make-sample-level.py).
int ComicPanelWidth(int comic) { return comic == 1 ? 480 : comic == 2 ? 560 : comic == 3 ? 640 : 1136; }

// The sample's panel colour (comic_colour in tools/make-sample-level.py).
uint32_t ComicPanelColour(int comic, int panel) {
  const double h = std::fmod(comic * 0.137 + panel * 0.0831, 1.0);
  uint32_t rgb = 0;
  for (int k = 0; k < 3; ++k) {
    const int c = static_cast<int>(255 * (0.5 + 0.45 * std::cos(2 * M_PI * (h + k / 3.0))));
    rgb = rgb << 8 | static_cast<uint32_t>(c);
  }
  return rgb;
}

class ComicTest : public LevelHarness {
 protected:
  void SetUp() override {
    LevelHarness::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(StartContent());
    ASSERT_TRUE(TickUntil([this] { return TopModalName() == "mainmenu"; }, 50));
  }
  TComicWindow* Comic(int n) {
    return TWindow::GetCast<TComicWindow>(FindWindow("ComicFlow" + std::to_string(n)));
  }
  TComicWindow* OpenComic(int n) {
    OpenScreen("scripts/comicflow" + std::to_string(n) + ".lua");
    TickUntil([&] { return Comic(n) != nullptr; }, 50);
    // A turn of its task: the buttons settle.
    Tick();
    return Comic(n);
  }
  static float DrawScale() { return THandheldPlatform::GetDrawScale(); }
  static float Speed() { return THandheldPlatform::GetDeviceScale() / TUnitGetLogicalUnitScale(); }
  float ScreenWidth() const { return static_cast<float>(mWidth); }
  // The stops the sample's pictures give: each panel's left edge, 54 design
  // units further for the two pictures that say so.
  static std::vector<float> ExpectedStops(int comic, const std::vector<int>& panels) {
    std::vector<float> stops;
    float x = 0.0f;
    for (int p : panels) {
      const bool shifted = (comic == 1 && p == 4) || (comic == 3 && p == 2);
      stops.push_back(x + (shifted ? static_cast<float>(static_cast<int32_t>(TUnit(54))) : 0.0f));
      x += static_cast<float>(ComicPanelWidth(comic)) * DrawScale();
    }
    return stops;
  }
  static std::vector<int> AllPanels(int count) {
    std::vector<int> panels;
    for (int i = 0; i < count; ++i) panels.push_back(i);
    return panels;
  }
  bool Visible(const char* name) {
    TWindow* w = FindWindow(name);
    return w && w->IsVisible();
  }
  bool Enabled(const char* name) {
    TWindow* w = FindWindow(name);
    return w && w->IsEnabled();
  }
  // A finger in the comic window: down, moves of `dx` each a tick apart,
  // up. Device pixels; `y` in the window.
  void DragBy(TComicWindow* comic, int fromX, int y, int dx, int moves) {
    TRect r;
    comic->GetWindowRect(&r);
    Touch(TEvent::TTouchInfo::kBegan, r.left + fromX, r.top + y);
    Tick();
    for (int i = 1; i <= moves; ++i) {
      Touch(TEvent::TTouchInfo::kMoved, r.left + fromX + dx * i, r.top + y);
      Tick();
    }
    Touch(TEvent::TTouchInfo::kEnded, r.left + fromX + dx * moves, r.top + y);
  }

  // The comics by window name: pictures, stops, the scroll limit, whether
  // they can be dragged and their captions.
  void ExpectTheTable() {
    const struct {
      int comic;
      int pictures;
    } cases[] = {{1, 11}, {2, 6}, {3, 4}, {4, 1}, {8, 1}, {11, 1}, {15, 1}};
    for (const auto& c : cases) {
      SCOPED_TRACE("comic " + std::to_string(c.comic));
      TComicWindow* comic = OpenComic(c.comic);
      ASSERT_NE(comic, nullptr);
      EXPECT_EQ(comic->mComic, c.comic);
      EXPECT_EQ(static_cast<int>(comic->mPanels.size()), c.pictures);
      EXPECT_EQ(comic->mPanelStops, ExpectedStops(c.comic, AllPanels(c.pictures)));
      const float strip = static_cast<float>(ComicPanelWidth(c.comic)) * DrawScale() *
                          static_cast<float>(c.pictures);
      const float width = static_cast<float>(THandheldPlatform::GetMaxDeviceDimensions(true).first);
      // One picture never scrolls, however wide.
      EXPECT_FLOAT_EQ(comic->mScrollLimit, strip > width && c.pictures > 1 ? strip - width : 0.0f);
      EXPECT_EQ(comic->mDragEnabled, c.pictures > 1);
      EXPECT_EQ(comic->mSinglePicture, c.pictures == 1);
      // A caption per picture, upper-cased and in italics, at its home.
      std::vector<TText*> captions;
      for (int i = 0; i < comic->GetChildCount(); ++i)
        if (TText* t = TWindow::GetCast<TText>(comic->GetChild(i))) captions.push_back(t);
      ASSERT_EQ(static_cast<int>(captions.size()), c.pictures);
      ASSERT_EQ(comic->mCaptionHomes.size(), captions.size());
      for (TText* caption : captions) {
        const std::string text = caption->GetText().get_utf8();
        EXPECT_EQ(text.rfind("<i>COMIC ", 0) == 0 || text.rfind("<i>CAF", 0) == 0, true) << text;
        EXPECT_EQ(text.substr(text.size() - 4), "</i>") << text;
      }
      ASSERT_TRUE(RunLua("PopModal('comicflow" + std::to_string(c.comic) + "')"));
      Ticks(3);
    }
  }

  // Dragging, flicks and the automatic scroll, on both profiles.
  void ExpectScrolling(TComicWindow* comic) {
    ASSERT_NE(comic, nullptr);
    const float s = Speed();
    const float flick = static_cast<float>(static_cast<int32_t>(TUnit(80)));
    // The velocity of one move: dx x 80 u, capped, small ones zeroed.
    const struct {
      int dx;
    } moves[] = {{1}, {-1}, {2}, {-3}, {10}, {-60}, {200}};
    for (const auto& m : moves) {
      comic->OnMouseDown(TPoint(600, 300));
      comic->OnMouseMove(TPoint(600, 300));
      comic->mScroll = -500.0f;
      comic->OnMouseMove(TPoint(600 + m.dx, 300));
      float v = static_cast<float>(m.dx) * flick;
      if (v > 4000.0f * s) v = 4000.0f * s;
      if (v < -4000.0f * s) v = -4000.0f * s;
      if (std::fabs(v) < 160.0f * s) v = 0.0f;
      EXPECT_EQ(comic->mVelocity, v) << "dx " << m.dx;
      EXPECT_EQ(comic->mScroll, -500.0f + static_cast<float>(m.dx));
      comic->OnMouseUp(TPoint(600 + m.dx, 300));
    }
    comic->mScroll = 0.0f;
    comic->mVelocity = 0.0f;
    Tick();

    // Past the start: clamped on the next turn, the inertia gone.
    Touch(TEvent::TTouchInfo::kBegan, 300, 200);
    Tick();
    Touch(TEvent::TTouchInfo::kMoved, 310, 200);
    Tick();
    Touch(TEvent::TTouchInfo::kMoved, 400, 200);
    EXPECT_GT(comic->mScroll, 0.0f);
    Tick();
    EXPECT_EQ(comic->mScroll, 0.0f);
    EXPECT_EQ(comic->mVelocity, 0.0f);
    Touch(TEvent::TTouchInfo::kEnded, 400, 200);
    Tick();
    EXPECT_EQ(comic->mScroll, 0.0f);
    EXPECT_FALSE(Visible("previous"));
    EXPECT_TRUE(Visible("next"));

    // A flick to the left: the strip glides on and friction brings it to rest.
    DragBy(comic, 800, 200, -20, 4);
    const float released = comic->mScroll;
    ASSERT_LT(comic->mVelocity, 0.0f);
    ASSERT_TRUE(TickUntil([&] { return comic->mVelocity == 0.0f; }, 200)) << "friction stops it";
    EXPECT_LT(comic->mScroll, released);
    const float rest = comic->mScroll;
    Ticks(5);
    EXPECT_EQ(comic->mScroll, rest);
    EXPECT_TRUE(Visible("previous"));
    EXPECT_TRUE(Visible("next"));

    // Past the end: clamped at the limit.
    comic->mScroll = -comic->mScrollLimit + 5.0f;
    Tick();
    Touch(TEvent::TTouchInfo::kBegan, 800, 200);
    Tick();
    Touch(TEvent::TTouchInfo::kMoved, 790, 200);
    Tick();
    Touch(TEvent::TTouchInfo::kMoved, 700, 200);
    Tick();
    EXPECT_EQ(comic->mScroll, -comic->mScrollLimit);
    EXPECT_EQ(comic->mVelocity, 0.0f);
    Touch(TEvent::TTouchInfo::kEnded, 700, 200);
    Tick();
    EXPECT_EQ(comic->mScroll, -comic->mScrollLimit);
    EXPECT_TRUE(Visible("previous"));
    EXPECT_FALSE(Visible("next"));
    // At the last stop there is none further right.
    comic->mScroll = -comic->mPanelStops.back();
    if (comic->mScroll < -comic->mScrollLimit) comic->mScroll = -comic->mScrollLimit;
    const float end = comic->mScroll;
    RunLua("ScrollRight()");
    EXPECT_EQ(comic->mAutoScroll, -end >= comic->mPanelStops.back() ? 0 : 2);
    // Standing on the last stop itself: nothing further right.
    comic->mAutoScroll = 0;
    comic->mScroll = -comic->mPanelStops.back();
    RunLua("ScrollRight()");
    EXPECT_EQ(comic->mAutoScroll, 0);
    comic->mScroll = end;

    // From the first stop: nothing to the left; to the right at 2000 u/s,
    // ending exactly on the next stop.
    comic->mAutoScroll = 0;
    comic->mScroll = 0.0f;
    Tick();
    RunLua("ScrollLeft()");
    EXPECT_EQ(comic->mAutoScroll, 0);
    RunLua("ScrollRight()");
    ASSERT_EQ(comic->mAutoScroll, 2);
    EXPECT_EQ(comic->mAutoScrollTarget, -comic->mPanelStops[1]);
    Tick();
    const float step = static_cast<float>(static_cast<int32_t>(TUnit(2000))) * 0.02f;
    EXPECT_NEAR(comic->mScroll, -step, 0.01f);
    ASSERT_TRUE(TickUntil([&] { return comic->mAutoScroll == 0; }, 200));
    EXPECT_EQ(comic->mScroll, -comic->mPanelStops[1]);
    // And back.
    RunLua("ScrollLeft()");
    ASSERT_EQ(comic->mAutoScroll, 1);
    ASSERT_TRUE(TickUntil([&] { return comic->mAutoScroll == 0; }, 200));
    EXPECT_EQ(comic->mScroll, -comic->mPanelStops[0]);
    // A touch stops an automatic scroll.
    RunLua("ScrollRight()");
    Tick();
    Touch(TEvent::TTouchInfo::kBegan, 600, 200);
    Tick();
    EXPECT_EQ(comic->mAutoScroll, 0);
    Touch(TEvent::TTouchInfo::kEnded, 600, 200);
    Tick();
  }
};

class ComicTestTablet : public ComicTest {
 protected:
  ComicTestTablet() { mOptions.ipad = true; }
};

TEST_F(ComicTest, TheComicsFollowTheTable) { ExpectTheTable(); }
TEST_F(ComicTestTablet, TheComicsFollowTheTable) { ExpectTheTable(); }

TEST_F(ComicTest, ANameOutsideTheTableLoadsNothing) {
  const struct {
    const char* name;
    int comic;
  } names[] = {{"ComicFlow1", 1},  {"ComicFlow15", 15}, {"ComicFlow9", 0}, {"ComicFlow10", 0}, {"ComicFlow16", 0},
               {"ComicFlow01", 0}, {"comicflow1", 0},   {"ComicFlow", 0},  {"ComicFlow1x", 0}, {"", 0}};
  for (const auto& n : names) EXPECT_EQ(TComicWindow::ComicOfName(str(n.name)), n.comic) << n.name;
  TComicWindow window;
  window.LoadComic(16);
  window.LoadComic(0);
  EXPECT_EQ(window.mComic, 0);
  // A number of the range without pictures.
  window.LoadComic(9);
  EXPECT_TRUE(window.mPanels.empty());
  EXPECT_TRUE(window.mPanelStops.empty());
}

TEST_F(ComicTest, CaptionsUpperCaseTheirAsciiLettersOnly) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"hello, world 2", "<i>HELLO, WORLD 2</i>"},
      {"Caf\xc3\xa9 na\xc3\xafve", "<i>CAF\xc3\xa9 NA\xc3\xafVE</i>"},
      {"\xc3\xa0 bient\xc3\xb4t", "<i>\xc3\xa0 BIENT\xc3\xb4T</i>"},
      {"", "<i></i>"},
  };
  for (const auto& c : cases) EXPECT_STREQ(TComicWindow::CaptionText(str(c.in)).get_utf8(), c.out) << c.in;
  // In a caption of the sample: the first picture's.
  TComicWindow* comic = OpenComic(1);
  ASSERT_NE(comic, nullptr);
  TText* first = TWindow::GetCast<TText>(FindWindow("caption0"));
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->GetText().get_utf8(), "<i>CAF\xc3\xa9 NA\xc3\xafVE, PICTURE 1</i>");
}

// A one-picture comic: no drag moves it, its buttons are disabled once both
// are there, and it has nothing to scroll.
TEST_F(ComicTest, AOnePictureComicStaysPut) {
  TComicWindow* comic = OpenComic(6);
  ASSERT_NE(comic, nullptr);
  EXPECT_EQ(comic->mScrollLimit, 0.0f);
  EXPECT_TRUE(comic->mButtonsSettled);
  EXPECT_FALSE(Enabled("previous"));
  EXPECT_FALSE(Enabled("next"));
  EXPECT_TRUE(Enabled("continue"));
  DragBy(comic, 600, 300, -40, 5);
  Ticks(5);
  EXPECT_EQ(comic->mScroll, 0.0f);
  EXPECT_EQ(comic->mVelocity, 0.0f);
  RunLua("ScrollRight()");
  Ticks(5);
  EXPECT_EQ(comic->mScroll, 0.0f);
}

TEST_F(ComicTest, ScrollingClampsGlidesAndSnapsToStops) { ExpectScrolling(OpenComic(2)); }
TEST_F(ComicTestTablet, ScrollingClampsGlidesAndSnapsToStops) { ExpectScrolling(OpenComic(2)); }

// The captions move with the strip.
TEST_F(ComicTest, CaptionsMoveWithTheStrip) {
  TComicWindow* comic = OpenComic(3);
  ASSERT_NE(comic, nullptr);
  // Each caption's home, in the order the window keeps them.
  std::vector<TWindow*> captions;
  for (int i = 0; i < comic->GetChildCount(); ++i)
    if (TWindow::GetCast<TText>(comic->GetChild(i))) captions.push_back(comic->GetChild(i));
  ASSERT_EQ(captions.size(), comic->mCaptionHomes.size());
  comic->mScroll = -300.0f;
  Tick();
  for (size_t i = 0; i < captions.size(); ++i) {
    EXPECT_EQ(captions[i]->GetLocalRect().left, comic->mCaptionHomes[i].x - 300) << i;
    EXPECT_EQ(captions[i]->GetLocalRect().top, comic->mCaptionHomes[i].y) << i;
  }
  comic->mScroll = 0.0f;
  Tick();
  for (size_t i = 0; i < captions.size(); ++i) EXPECT_EQ(captions[i]->GetLocalRect().left, comic->mCaptionHomes[i].x);
}

// Only a finger that comes down in the top 500 design units drags.
TEST_F(ComicTest, ATouchBelowTheBandNeverDrags) {
  TComicWindow* comic = OpenComic(1);
  ASSERT_NE(comic, nullptr);
  const int band = TUnit(500);
  DragBy(comic, 900, band + 1, -30, 4);
  Ticks(10);
  EXPECT_EQ(comic->mScroll, 0.0f);
  DragBy(comic, 900, band, -30, 4);
  Ticks(2);
  EXPECT_LT(comic->mScroll, 0.0f);
}

TEST_F(ComicTestTablet, ATouchBelowTheBandNeverDrags) {
  TComicWindow* comic = OpenComic(1);
  ASSERT_NE(comic, nullptr);
  const int band = TUnit(500);
  DragBy(comic, 900, band + 1, -30, 4);
  Ticks(10);
  EXPECT_EQ(comic->mScroll, 0.0f);
}

// The globals of a comic that went do nothing but say so.
TEST_F(ComicTest, TheGlobalsOfAGoneComicDoNothing) {
  TComicWindow* comic = OpenComic(2);
  ASSERT_NE(comic, nullptr);
  const std::shared_ptr<const bool> alive = comic->GetLivenessToken();
  RunLua("PopModal('comicflow2')");
  ASSERT_TRUE(TickUntil([&] { return !*alive; }, 50));
  RunLua("ScrollLeft() ScrollRight() ClearComic() SetVenueAndLevel(2, 3)");
  for (const char* name : TComicWindow::kLuaGlobals)
    EXPECT_EQ(LoggedCount(std::string("Lua global ") + name + ": "), 1u) << name;
}

TEST_F(ComicTest, ClearComicReleasesThePanelsAndKeepsTheStops) {
  TComicWindow* comic = OpenComic(3);
  ASSERT_NE(comic, nullptr);
  const std::vector<float> stops = comic->mPanelStops;
  RunLua("ClearComic()");
  EXPECT_TRUE(comic->mPanels.empty());
  EXPECT_EQ(comic->mNextPanelX, 0.0f);
  EXPECT_EQ(comic->mPanelStops, stops);
  EXPECT_EQ(comic->mCaptionHomes.size(), 4u);
  RunLua("SetVenueAndLevel(3, 2)");
  EXPECT_EQ(TSettings::GetInstance()->GetCurrentVenue(), 3);
  EXPECT_EQ(TSettings::GetInstance()->GetCurrentLevel(), 1);
}

// Content that lacks a picture.
class ComicMissingMiddle : public ComicTest {
 protected:
  ComicMissingMiddle() { mOptions.omit = {"comics/comic2/comic2_2.png"}; }
};
class ComicMissingLast : public ComicTest {
 protected:
  ComicMissingLast() { mOptions.omit = {"comics/comic2/comic2_5.png"}; }
};

TEST_F(ComicMissingMiddle, TheStripIsShorterAndStillScrollsToItsEnd) {
  TComicWindow* comic = OpenComic(2);
  ASSERT_NE(comic, nullptr);
  EXPECT_EQ(comic->mPanels.size(), 5u);
  EXPECT_EQ(LoggedCount("TComicWindow: ComicFlow2: the picture comics/comic2/comic2_2 is missing"), 1u);
  EXPECT_EQ(LoggedCount("is missing"), 1u);
  EXPECT_EQ(comic->mPanelStops, ExpectedStops(2, {0, 1, 3, 4, 5}));
  const float strip = 5.0f * static_cast<float>(ComicPanelWidth(2)) * DrawScale();
  EXPECT_FLOAT_EQ(comic->mScrollLimit, strip - ScreenWidth());
  for (int i = 0; i < 10 && comic->mScroll > -comic->mScrollLimit; ++i) {
    RunLua("ScrollRight()");
    TickUntil([&] { return comic->mAutoScroll == 0; }, 200);
  }
  EXPECT_EQ(comic->mScroll, -comic->mScrollLimit);
}

TEST_F(ComicMissingLast, TheLimitIsTheLastLoadedPanels) {
  TComicWindow* comic = OpenComic(2);
  ASSERT_NE(comic, nullptr);
  EXPECT_EQ(comic->mPanels.size(), 5u);
  const float strip = 5.0f * static_cast<float>(ComicPanelWidth(2)) * DrawScale();
  EXPECT_FLOAT_EQ(comic->mScrollLimit, strip - ScreenWidth());
  DragBy(comic, 900, 200, -200, 20);
  ASSERT_TRUE(TickUntil([&] { return comic->mVelocity == 0.0f; }, 300));
  EXPECT_EQ(comic->mScroll, -comic->mScrollLimit);
}

// Content with none of comic 2's pictures, and then without the buttons'
// pictures either: each missing picture is named once, and the comic, which
// has nothing to show, goes on at once as its "continue" button would (to
// the venue map), though the player could see no button to tap.
class ComicWithoutPictures : public ComicTest {
 protected:
  explicit ComicWithoutPictures(bool buttonsToo = false) {
    for (int i = 0; i < 6; ++i) mOptions.omit.push_back("comics/comic2/comic2_" + std::to_string(i) + ".png");
    if (buttonsToo)
      for (const char* button : {"previous", "next", "continue"})
        mOptions.omit.push_back(std::string("comics/button_") + button + ".png");
  }
  void ExpectItGoesOn() {
    OpenScreen("scripts/comicflow2.lua");
    ASSERT_TRUE(TickUntil([this] { return TopModalName() == "metamap_window"; }, 50)) << TopModalName();
    EXPECT_EQ(Comic(2), nullptr) << "the venue map took the comic's place";
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(LoggedCount("TComicWindow: ComicFlow2: the picture comics/comic2/comic2_" + std::to_string(i) +
                            " is missing; the strip goes on without it"),
                1u)
          << i;
    EXPECT_EQ(LoggedCount("TComicWindow: ComicFlow2 shows none of its 6 pictures; it goes on as its \"continue\" "
                          "button would"),
              1u);
    // Once: the map stays.
    Ticks(10);
    EXPECT_EQ(TopModalName(), "metamap_window");
  }
};
class ComicWithoutAnyPicture : public ComicWithoutPictures {
 protected:
  ComicWithoutAnyPicture() : ComicWithoutPictures(true) {}
};

TEST_F(ComicWithoutPictures, ItNamesThemAndGoesOnAsItsContinueButtonWould) { ExpectItGoesOn(); }
TEST_F(ComicWithoutAnyPicture, ItNamesThemAndGoesOnAsItsContinueButtonWould) { ExpectItGoesOn(); }

// A comic whose script gives it no "continue" button stays, and says so.
TEST_F(ComicWithoutPictures, WithoutAContinueButtonItSaysItCannotGoOn) {
  RunLua("DoModalString([[MakeDialog { name = 'bare', ComicWindow { name = 'ComicFlow2', x = 0, y = 0, "
         "w = kMax, h = kMax } }]], 'bare')");
  ASSERT_TRUE(TickUntil([this] { return Comic(2) != nullptr; }, 50));
  Ticks(3);
  EXPECT_NE(Comic(2), nullptr);
  EXPECT_EQ(LoggedCount("TComicWindow: ComicFlow2 shows none of its 6 pictures and has no \"continue\" button to "
                        "go on with"),
            1u);
}

// A strip narrower than the screen: limit 0, and it does not move.
TEST_F(ComicTest, AStripNarrowerThanTheScreenDoesNotShift) {
  TComicWindow window;
  EXPECT_TRUE(window.LoadPanel(str("comics/comic1/comic1_0"), false));
  EXPECT_TRUE(window.LoadPanel(str("comics/button_next"), true));
  const float strip = (480.0f + 100.0f) * DrawScale();
  ASSERT_LT(strip - ScreenWidth(), 0.0f) << "the sample's two pictures are narrower than the screen together";
  EXPECT_EQ(window.mScrollLimit, 0.0f);
  window.mScroll = -10.0f;
  window.UpdateScrolling();
  window.UpdateScrolling();
  EXPECT_EQ(window.mScroll, 0.0f);
  EXPECT_FALSE(window.LoadPanel(str("comics/comic2/nothing"), true));
  EXPECT_EQ(window.mPanels.size(), 2u);
}

// Comic 1 drawn: scrolled by drags back to the start, then panel by panel
// with the "next" button; at each stop the panel of that stop stands at the
// screen's left edge.
TEST_F(ComicTest, ComicOneShowsEachPanelAtItsStop) {
  TComicWindow* comic = OpenComic(1);
  ASSERT_NE(comic, nullptr);
  DragBy(comic, 900, 200, -60, 6);
  ASSERT_TRUE(TickUntil([&] { return comic->mVelocity == 0.0f; }, 300));
  EXPECT_LT(comic->mScroll, 0.0f);
  DragBy(comic, 200, 200, 100, 10);
  ASSERT_TRUE(TickUntil([&] { return comic->mVelocity == 0.0f; }, 300));
  ASSERT_EQ(comic->mScroll, 0.0f);
  const int y = TUnit(300);
  for (size_t k = 0; k < comic->mPanelStops.size(); ++k) {
    SCOPED_TRACE("panel " + std::to_string(k));
    const float want = std::max(-comic->mPanelStops[k], -comic->mScrollLimit);
    EXPECT_EQ(comic->mScroll, want);
    Draw();
    // The panel whose stop it is, unless the end of the strip came first.
    if (want == -comic->mPanelStops[k]) { EXPECT_EQ(Pixel(10, y), ComicPanelColour(1, static_cast<int>(k))); }
    if (!Visible("next")) break;
    ASSERT_TRUE(TapWindow("next"));
    TickUntil([&] { return comic->mAutoScroll == 0; }, 200);
  }
  EXPECT_EQ(comic->mScroll, -comic->mScrollLimit);
  EXPECT_FALSE(Visible("next"));
}

}  // namespace
