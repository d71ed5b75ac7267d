// Every screen of the sample story drawn headless on the phone (1136 x 640),
// laid out as the executable lays it out (the 960 x 640 design area 88
// pixels in from the left, the device's padding at its sides), and its
// texts measured where they are drawn (game/support/drawn_texts.h):
// no text may be wider than its box, lose lines its box has no room for,
// stand partly outside the windows around it or the screen, overlap
// another text of the same screen or lie under a picture drawn after it
// (a window's, or one the level draws over its own notice), unless the
// screen's entry below names the two and says why they share their place. The story is reached as a
// player reaches it: the play-through's scenario files tap from the main
// menu into level 1.1 and through its level-end screen, the scripted
// player plays the level (its score pop-ups and notices are measured while
// they show), and the screens a scenario does not reach are opened as their
// buttons open them.
//
// Each screen's frame is written as a PNG: to the folder named by the
// environment's JX_LAYOUT_FRAMES when it is set (kept, for a person to look
// at), else to a scratch folder removed afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/settings.h"
#include "compat/cv40/shims.h"
#include "core/prefs.h"
#include "core/render/renderer.h"
#include "core/text/text_graphic.h"
#include "core/window/button.h"
#include "core/window/text_window.h"
#include "shell/handheldplatform.h"
#include "game/support/drawn_texts.h"
#include "game/support/playthrough_run.h"
#include "gameplay/weddingguest.h"
#include "support/pixel_colours.h"
#include "support/scratch.h"

namespace {

using namespace CV52;
using leveltest::PlaythroughRun;
using leveltest::SDrawnText;
using leveltest::SScriptedRunResult;
using leveltest::TDrawnTextCensus;

// Two texts of a screen that may overlap: each named by a part of its
// place (SDrawnText::where), and why they share their place.
struct SLayoutShared {
  const char* first;
  const char* second;
  const char* why;
};

// A picture drawn after a text over a good part of it: the text (its index
// in the frame's texts) and the window that draws the picture.
struct SLayoutCover {
  size_t text;
  std::string where;
};

// One measured frame: its texts, its buttons, the pictures over its texts
// and its pixels (RGBA, top row first).
struct SLayoutFrame {
  std::vector<SDrawnText> texts;
  std::vector<leveltest::SDrawnButton> buttons;
  std::vector<SLayoutCover> covers;
  std::vector<uint8_t> pixels;
  int width = 0, height = 0;
};

struct SLayoutScreen {
  // The scenario's screenshot the screen is measured at, or the name of a
  // step of the test.
  const char* step;
  const char* screen;
  std::vector<SLayoutShared> shared;
  // A strip that scrolls across: its texts come in past the screen's left
  // and right edges.
  bool scrollsAcross = false;
  // Faults of this screen that another change mends; each is expected as
  // it is until then, so the list shrinks as they are mended.
  std::vector<std::string> known = {};
  // The screen's own checks of its measured frame, beyond the common ones.
  std::function<void(const SLayoutFrame&)> also = {};
};

bool LayoutRectsOverlap(const TRect& a, const TRect& b) {
  return std::min(a.right, b.right) > std::max(a.left, b.left) && std::min(a.bottom, b.bottom) > std::max(a.top, b.top);
}

// A pixel of slack: the layout sets a line's first glyph half a pixel in.
bool LayoutInside(const TRect& inner, const TRect& outer) {
  return inner.left >= outer.left - 1 && inner.top >= outer.top - 1 && inner.right <= outer.right + 1 &&
         inner.bottom <= outer.bottom + 1;
}

std::string LayoutRectText(const TRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

std::string LayoutName(const SDrawnText& t) { return t.where + " \"" + t.text.substr(0, 40) + "\""; }


bool LayoutSharedAllows(const SLayoutScreen& screen, const std::string& a, const std::string& b) {
  return std::any_of(screen.shared.begin(), screen.shared.end(), [&](const SLayoutShared& s) {
    const auto is = [](const std::string& where, const char* part) { return where.find(part) != std::string::npos; };
    return (is(a, s.first) && is(b, s.second)) || (is(a, s.second) && is(b, s.first));
  });
}

// The relative luminance of a colour (channels 0 to 1) and the contrast
// ratio of two, 1 (none) to 21 (black on white).
double LayoutLuminance(double r, double g, double b) {
  const auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}
double LayoutContrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

// The ground a text stands on: the most frequent colour among the pixels
// of its ink that are not its own colour (to 4 bits a channel). False when
// none of them shows.
bool LayoutGround(const SLayoutFrame& frame, const SDrawnText& t, double rgb[3]) {
  const TRect r(std::max(t.ink.left, 0), std::max(t.ink.top, 0), std::min(t.ink.right, frame.width),
                std::min(t.ink.bottom, frame.height));
  std::map<uint32_t, int> counts;
  const int own[3] = {static_cast<int>(t.colour.red * 255.0f), static_cast<int>(t.colour.green * 255.0f),
                      static_cast<int>(t.colour.blue * 255.0f)};
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const uint8_t* p = &frame.pixels[(static_cast<size_t>(y) * static_cast<size_t>(frame.width) + x) * 4];
      if (std::abs(p[0] - own[0]) + std::abs(p[1] - own[1]) + std::abs(p[2] - own[2]) < 48) continue;
      ++counts[static_cast<uint32_t>(p[0] >> 4) << 8 | static_cast<uint32_t>(p[1] >> 4) << 4 | (p[2] >> 4)];
    }
  if (counts.empty()) return false;
  const auto most = std::max_element(counts.begin(), counts.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
  for (int c = 0; c < 3; ++c) rgb[c] = ((most->first >> (8 - 4 * c) & 15) * 16 + 8) / 255.0;
  return true;
}

// Below this a text does not stand out of its ground (large text asks 3).
constexpr double kLayoutLeastContrast = 2.0;

// What is wrong with the texts of one frame, one line a fault.
std::vector<std::string> LayoutFaults(const SLayoutFrame& frame, const SLayoutScreen& screen) {
  const int width = frame.width, height = frame.height;
  const TRect whole(0, 0, width, height);
  std::vector<std::string> faults;
  std::vector<const SDrawnText*> shown;
  for (size_t index = 0; index < frame.texts.size(); ++index) {
    const SDrawnText& t = frame.texts[index];
    // Wholly off the screen: nothing of it is seen.
    if (t.linesLeftOut == 0 && !LayoutRectsOverlap(t.ink, whole)) continue;
    shown.push_back(&t);
    if (t.linesLeftOut > 0)
      faults.push_back(LayoutName(t) + ": " + std::to_string(t.linesLeftOut) + " line(s) left out of its box");
    if (t.wider) faults.push_back(LayoutName(t) + ": wider than its box");
    // The level's score pop-ups rise 54 units from their point, and the
    // level's rules keep them clear of the side edges only: the points of
    // the planner's events stand at fixed heights (the bride's outburst 100
    // units from the top), so a pop-up there rises past the top edge.
    const bool risesPastTheTop = t.where.rfind("level/TMovingParticle/", 0) == 0 && t.ink.top < 0 &&
                                 t.ink.left >= 0 && t.ink.right <= width && t.ink.bottom <= height;
    const bool offScreen = !LayoutInside(t.ink, whole) && !risesPastTheTop &&
                           !(screen.scrollsAcross && t.ink.top >= 0 && t.ink.bottom <= height);
    if (offScreen)
      faults.push_back(LayoutName(t) + ": partly outside the screen");
    else if (!LayoutInside(t.ink, t.clip) && LayoutInside(t.clip, whole) && !risesPastTheTop &&
             !(screen.scrollsAcross && t.ink.top >= t.clip.top && t.ink.bottom <= t.clip.bottom))
      faults.push_back(LayoutName(t) + ": partly outside the windows around it (" + LayoutRectText(t.ink) +
                       " in " + LayoutRectText(t.clip) + ")");
    // A button drawn after the text, other than the one it is the label
    // of, hides what of it lies under the button.
    for (const leveltest::SDrawnButton& b : frame.buttons) {
      if (b.order <= t.order || !LayoutRectsOverlap(t.ink, b.rect)) continue;
      bool own = false;
      for (const TWindow* w = t.owner; w && !own; w = w->GetParent()) own = w == b.window;
      if (!own && !LayoutSharedAllows(screen, t.where, b.where))
        faults.push_back(LayoutName(t) + ": under the button " + b.where);
    }
    for (const SLayoutCover& c : frame.covers)
      if (c.text == index && !LayoutSharedAllows(screen, t.where, c.where))
        faults.push_back(LayoutName(t) + ": under the picture of " + c.where);
    double ground[3];
    if (!t.outlined && LayoutGround(frame, t, ground)) {
      const double contrast = LayoutContrast(LayoutLuminance(t.colour.red, t.colour.green, t.colour.blue),
                                             LayoutLuminance(ground[0], ground[1], ground[2]));
      if (contrast < kLayoutLeastContrast)
        faults.push_back(LayoutName(t) + ": hardly stands out of its ground (contrast " +
                         std::to_string(contrast).substr(0, 4) + ")");
    }
  }
  for (size_t i = 0; i < shown.size(); ++i)
    for (size_t j = i + 1; j < shown.size(); ++j) {
      const SDrawnText& a = *shown[i];
      const SDrawnText& b = *shown[j];
      if (LayoutRectsOverlap(a.ink, b.ink) && !LayoutSharedAllows(screen, a.where, b.where))
        faults.push_back(LayoutName(a) + " overlaps " + LayoutName(b));
    }
  return faults;
}

// A play-through run whose screens are measured.
class TLayoutRun : public PlaythroughRun {
 public:
  // Laid out as the executable lays the phone out: the design area in the
  // middle of the screen, the device's padding at its sides.
  explicit TLayoutRun(const std::string& out) : PlaythroughRun(out), mOut(out) {
    mChecksWanted = true;
    Options().padded = true;
  }
  // Starts the game, and holds that the design area stands where the
  // executable stands it: 88 pixels in from the left.
  bool StartPadded() {
    if (!Start()) return false;
    EXPECT_EQ(THandheldPlatform::GetDevicePaddingX(), 88);
    return THandheldPlatform::GetDevicePaddingX() == 88;
  }

  // Draws the frame, writes it as `step`.png and measures it.
  SLayoutFrame Measure(const std::string& step) {
    EXPECT_TRUE(WriteFrame(mOut + "/" + step + (step.find(".png") == std::string::npos ? ".png" : "")));
    SLayoutFrame frame;
    TDrawnTextCensus census(mWidth, mHeight);
    frame.texts = census.Take(mWm);
    frame.buttons = census.Buttons();
    frame.pixels = ReadFrame();
    frame.width = mWidth;
    frame.height = mHeight;
    frame.covers = Covers(frame, census.Windows());
    NoticeCovers(frame);
    return frame;
  }
  // The level's notice under a picture drawn after it (a guest's bubble,
  // an effect): the notice is drawn again over the finished frame, and of
  // its solid pixels there (its fill's or its outline's colour), those
  // that differ from the frame were hidden by a later picture. Measured
  // while the notice is drawn opaque: once it fades, what lies under it
  // shows through by design. One that hides a tenth of them hides it (the
  // goal's stars, drawn after it, sprinkle a few of its letters).
  void NoticeCovers(SLayoutFrame& frame) {
    TGameLevel* level = Level();
    // A screen over the level's (the pause menu) is measured as windows.
    if (!level || !level->GetNotificationText() || TopModalName() != TGameLevel::kLevelScreenName ||
        level->mNotificationTime * 2 < TGameLevel::kNotificationTime)
      return;
    for (size_t i = 0; i < frame.texts.size(); ++i) {
      const SDrawnText& t = frame.texts[i];
      if (t.where != "level/notification") continue;
      TTextGraphic* graphic = const_cast<TTextGraphic*>(level->GetNotificationText());
      TColor outline = t.colour;
      for (const std::shared_ptr<TTextLine>& line : graphic->GetLines())
        for (const TTextRun& run : line->mRuns)
          if (run.mOutlineSize > 0.0f) outline = run.mOutlineColor;
      Draw();
      TRenderer* renderer = TRenderer::Peek();
      if (!renderer || !renderer->BeginDraw()) {
        ADD_FAILURE() << "the notice cannot be drawn again over the frame";
        return;
      }
      {
        TBegin2d pass;
        CV40::TTextGraphic_Draw(graphic, t.box, 1.0f, 0, 1.0f, nullptr);
      }
      renderer->EndDraw(false);
      const std::vector<uint8_t> over = ReadFrame();
      TRect ink;
      ink.Intersect(t.ink, TRect(0, 0, frame.width, frame.height));
      const auto near = [](const uint8_t* p, const TColor& c) {
        return std::abs(p[0] - static_cast<int>(c.red * 255.0f + 0.5f)) +
                   std::abs(p[1] - static_cast<int>(c.green * 255.0f + 0.5f)) +
                   std::abs(p[2] - static_cast<int>(c.blue * 255.0f + 0.5f)) <=
               12;
      };
      // Solid: the notice's colour there and all around, so that the
      // blended rim of its strokes, drawn twice over, does not count.
      const auto solidAt = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px < 0 || py < 0 || px >= frame.width || py >= frame.height) return false;
            const uint8_t* p =
                &over[(static_cast<size_t>(py) * static_cast<size_t>(frame.width) + static_cast<size_t>(px)) * 4];
            if (!near(p, t.colour) && !near(p, outline)) return false;
          }
        return true;
      };
      int solid = 0, hidden = 0;
      for (int y = ink.top; y < ink.bottom; ++y)
        for (int x = ink.left; x < ink.right; ++x) {
          if (!solidAt(x, y)) continue;
          const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(frame.width) + static_cast<size_t>(x)) * 4;
          const uint8_t* a = &frame.pixels[at];
          const uint8_t* b = &over[at];
          ++solid;
          if (jxtest::RgbDistance(a, b) > 24) ++hidden;
        }
      if (hidden * 10 > solid) frame.covers.push_back({i, "a picture drawn after it on the level's screen"});
    }
  }
  // The pictures drawn over the texts of `frame`: for each text, each
  // window drawn after it (not one it lies in, not a text or a button,
  // which are measured as such) whose place crosses its lines; the frame is
  // drawn again without that window, and where its pixels change, the
  // window's picture shows. One that shows over a quarter of the text's
  // lines hides it.
  std::vector<SLayoutCover> Covers(const SLayoutFrame& frame, const std::vector<leveltest::SDrawnButton>& windows) {
    std::vector<SLayoutCover> covers;
    std::map<const TWindow*, std::vector<uint8_t>> without;
    const TRect whole(0, 0, frame.width, frame.height);
    for (size_t i = 0; i < frame.texts.size(); ++i) {
      const SDrawnText& t = frame.texts[i];
      TRect ink;
      ink.Intersect(t.ink, whole);
      if (ink.right <= ink.left || ink.bottom <= ink.top) continue;
      for (const leveltest::SDrawnButton& w : windows) {
        if (w.order <= t.order || !LayoutRectsOverlap(ink, w.rect)) continue;
        if (TWindow::GetCast<TText>(const_cast<TWindow*>(w.window)) ||
            TWindow::GetCast<TButton>(const_cast<TWindow*>(w.window)))
          continue;
        bool around = false;
        for (const TWindow* a = t.owner; a && !around; a = a->GetParent()) around = a == w.window;
        if (around) continue;
        auto drawn = without.find(w.window);
        if (drawn == without.end()) {
          TWindow* hidden = const_cast<TWindow*>(w.window);
          const uint32_t flags = hidden->GetFlags();
          hidden->SetFlags(flags & ~TWindow::kVisible);
          Draw();
          drawn = without.emplace(w.window, ReadFrame()).first;
          hidden->SetFlags(flags);
        }
        int changed = 0;
        for (int y = ink.top; y < ink.bottom; ++y)
          for (int x = ink.left; x < ink.right; ++x) {
            const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(frame.width) + static_cast<size_t>(x)) * 4;
            const uint8_t* a = &frame.pixels[at];
            const uint8_t* b = &drawn->second[at];
            if (jxtest::RgbDistance(a, b) > 24) ++changed;
          }
        if (changed * 4 > (ink.right - ink.left) * (ink.bottom - ink.top)) covers.push_back({i, w.where});
      }
    }
    return covers;
  }
  // The screen's faults, checked against what it is known to have; the
  // frame measured, for a screen's own checks.
  SLayoutFrame Check(const SLayoutScreen& screen) {
    SCOPED_TRACE(std::string(screen.screen) + " (" + screen.step + ")");
    SLayoutFrame frame = Measure(screen.step);
    EXPECT_FALSE(frame.texts.empty()) << "a screen of the story shows no text";
    EXPECT_EQ(LayoutFaults(frame, screen), screen.known);
    if (screen.also) screen.also(frame);
    ++mChecked;
    return frame;
  }

  using LevelHarness::OpenLevel;
  using LevelHarness::OpenScreen;
  using LevelHarness::RunLua;
  using LevelHarness::Tap;
  using LevelHarness::mHeight;
  using LevelHarness::mTickHooks;
  using LevelHarness::mWidth;
  using LevelHarness::mWm;
  int mChecked = 0;

 private:
  std::string mOut;
};

class ScreenLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* keep = std::getenv("JX_LAYOUT_FRAMES")) {
      mOut = keep;
      mKeep = true;
    } else {
      mOut = jxTestMakeTempDir("jxlayout");
    }
    ASSERT_FALSE(mOut.empty());
  }
  void TearDown() override {
    if (!mKeep) jxTestRemoveTree(mOut);
  }

  // The steps of a scenario, each measuring its screen.
  static PlaythroughRun::TSteps LayoutSteps(TLayoutRun& run, const std::vector<SLayoutScreen>& screens) {
    PlaythroughRun::TSteps steps;
    for (const SLayoutScreen& screen : screens) steps[screen.step] = [&run, &screen] { run.Check(screen); };
    return steps;
  }

  std::string mOut;
  bool mKeep = false;
};

// From the main menu of a fresh user folder into level 1.1, its play with
// its pop-ups and notices, and its level-end screen after a win.
// The status panel's layout stands the level's label over its number, the
// label's lowest line of pixels in the number's highest.
const SLayoutShared kLayoutPanelLabel = {"TStatusWidget/TWeddingText", "TStatusWidget/TLevelDisplay",
                                         "the panel's label stands over the level's number"};
// The pause menu's panel lies over the paused level and hides what stood
// there, its notice too.
const SLayoutShared kLayoutPausedLevel = {"level/", "panel/", "the pause menu's panel hides the paused level"};
// Its dimmed layer lies over the whole paused level.
const SLayoutShared kLayoutPauseLayer = {"level/", "pausemenu", "the pause menu dims the paused level"};
const SLayoutShared kLayoutPauseFade = {"level/", "PauseMenu/", "the pause menu dims the paused level"};

// The level-end panel's ribbon runs across its top, from a fifth to four
// fifths of its width and 44 pixels down (tools/sample_pictures.py): "Level"
// and the level's number stand on it.
void ExpectLayoutOnTheRibbon(TLayoutRun& run, const SLayoutFrame& frame) {
  TWindow* panel = run.FindWindow("panel");
  ASSERT_NE(panel, nullptr);
  const TRect p = panel->GetDeviceWindowRect();
  const int w = p.right - p.left;
  const TRect ribbon(p.left + w / 5, p.top, p.left + w * 4 / 5, p.top + 44);
  int found = 0;
  for (const SDrawnText& t : frame.texts)
    if (t.where.find("level_caption") != std::string::npos || t.where.find("level_number") != std::string::npos) {
      ++found;
      EXPECT_TRUE(LayoutInside(t.ink, ribbon)) << LayoutName(t) << " at " << LayoutRectText(t.ink) << ", the ribbon "
                                               << LayoutRectText(ribbon);
    }
  EXPECT_EQ(found, 2);
}

// The planning's heading shown again and moved onto the heroine's body (she
// stands at 670 units across, 400 down, drawn after it) is measured as under
// her picture; put back, it is not.
void ExpectLayoutHeadingUnderTheHeroineCaught(TLayoutRun& run) {
  TWindow* heading = run.FindWindow("heading");
  ASSERT_NE(heading, nullptr);
  // OK took the heading away with it: shown again for the fixture.
  const uint32_t flags = heading->GetFlags();
  heading->SetFlags(flags | TWindow::kVisible);
  const TRect local = heading->GetLocalRect();
  const TRect device = heading->GetDeviceWindowRect();
  const int targetX = THandheldPlatform::GetDevicePaddingX() + TUnit(600);
  const int targetY = TUnit(300);
  heading->SetWindowPos(local.left + targetX - device.left, local.top + targetY - device.top);
  const SLayoutScreen moved = {"09-planned-heading-moved", "planning, its heading moved onto the heroine", {}};
  const std::vector<std::string> faults = LayoutFaults(run.Measure(moved.step), moved);
  heading->SetWindowPos(local.left, local.top);
  heading->SetFlags(flags);
  EXPECT_TRUE(std::any_of(faults.begin(), faults.end(), [](const std::string& f) {
    return f.find("/heading") != std::string::npos && f.find("under the picture of") != std::string::npos &&
           f.find("slidingBrisel") != std::string::npos;
  })) << ::testing::PrintToString(faults);
  heading->SetFlags(flags | TWindow::kVisible);
  const SLayoutScreen back = {"09-planned-heading-back", "planning, its heading back", {}};
  for (const std::string& f : LayoutFaults(run.Measure(back.step), back))
    EXPECT_EQ(f.find("/heading"), std::string::npos) << f;
  heading->SetFlags(flags);
}

// The menus' background runs a band across the screen's top (the colour at
// its left end, 32 pixels down): the screen's title keeps a few pixels clear
// of it.
void ExpectLayoutTitleClearOfTheBand(const SLayoutFrame& frame) {
  const auto at = [&frame](int x, int y) {
    return &frame.pixels[(static_cast<size_t>(y) * static_cast<size_t>(frame.width) + static_cast<size_t>(x)) * 4];
  };
  const uint8_t* band = at(2, 32);
  int titles = 0;
  for (const SDrawnText& t : frame.texts) {
    if (t.where.find("/title") == std::string::npos) continue;
    ++titles;
    int touching = 0;
    for (int y = std::max(0, t.ink.top - 4); y < std::min(frame.height, t.ink.bottom + 4); ++y)
      for (int x = std::max(0, t.ink.left); x < std::min(frame.width, t.ink.right); ++x) {
        const uint8_t* p = at(x, y);
        touching += jxtest::RgbDistance(p, band) < 24;
      }
    EXPECT_EQ(touching, 0) << LayoutName(t) << " at " << LayoutRectText(t.ink) << " touches the band";
  }
  EXPECT_EQ(titles, 1);
}

TEST_F(ScreenLayout, TheStoryFromTheMenuThroughTheFirstWeddingKeepsItsTextsInPlace) {
  TLayoutRun run(mOut + "/story");
  const std::vector<SLayoutScreen> intoTheLevel = {
      {"01-menu.png", "main menu", {}},
      {"02-name.png", "name entry", {}},
      {"03-typed.png", "name entry, a name typed", {}},
      {"04-profile.png", "venue map, its first showing scrolling", {}, true},
      {"05-map.png", "venue map", {}, true},
      {"06-levels.png", "level choice", {}},
      {"07-invitation.png", "invitation", {}},
      {"08-planning.png", "planning", {}, false, {},
       [](const SLayoutFrame& frame) {
         // A heading says what to do.
         EXPECT_TRUE(std::any_of(frame.texts.begin(), frame.texts.end(), [](const SDrawnText& t) {
           return t.where.find("/heading") != std::string::npos && t.text.find("pick") != std::string::npos;
         }));
       }},
      {"09-planned.png", "planning, its picks scored", {}, false, {},
       [&run](const SLayoutFrame& frame) {
         // What to do ("... then OK.") went with OK.
         for (const SDrawnText& t : frame.texts)
           EXPECT_EQ(t.where.find("/heading"), std::string::npos) << LayoutName(t) << " after OK";
         // Each pick's points stand on its heart: of the pixels around
         // their letters, most are the heart's (its colour, dim or not, or
         // its rim).
         for (const SDrawnText& t : frame.texts) {
           if (t.where.find("bonusText") == std::string::npos) continue;
           int heart = 0, all = 0;
           for (int y = t.ink.top; y < t.ink.bottom; ++y)
             for (int x = t.ink.left; x < t.ink.right; ++x) {
               const uint8_t* p =
                   &frame.pixels[(static_cast<size_t>(y) * static_cast<size_t>(frame.width) + x) * 4];
               if (p[0] > 230 && p[1] > 230 && p[2] > 230) continue;
               ++all;
               const bool red = p[0] > 150 && p[1] < 120 && p[2] < 150;
               const bool dim = std::abs(p[0] - p[2]) < 40 && p[0] < 180 && p[1] < 160;
               heart += red || dim;
             }
           EXPECT_GE(heart * 4, all * 3) << LayoutName(t) << ": " << heart << " of " << all
                                         << " pixels around it are its heart's";
         }
         // The check sees a text that a picture drawn after it hides: the
         // heading moved onto the heroine, who now stands there.
         ExpectLayoutHeadingUnderTheHeroineCaught(run);
       }},
      {"10-intro.png", "level introduction", {}},
      {"11-level.png", "level, the planner's opening talk", {kLayoutPanelLabel}},
      {"12-playing.png", "level and its status panel", {kLayoutPanelLabel}},
      {"13-paused.png", "pause menu", {kLayoutPanelLabel, kLayoutPausedLevel, kLayoutPauseLayer, kLayoutPauseFade}},
      {"14-resumed.png", "level resumed", {kLayoutPanelLabel}},
  };
  const std::vector<SLayoutScreen> levelEnd = {
      {"20-end-empty.png", "level end, won, as it opens", {kLayoutPanelLabel}},
      {"21-end-star1.png", "level end, won, the first star", {kLayoutPanelLabel}},
      {"22-end-star2.png", "level end, won, the scores counted", {kLayoutPanelLabel}, false, {},
       [&run](const SLayoutFrame& frame) { ExpectLayoutOnTheRibbon(run, frame); }},
      {"23-next.png", "invitation of the next wedding", {}},
  };
  const SLayoutScreen play = {
      "level-play",
      "level in play, its pop-ups and notices",
      {kLayoutPanelLabel,
       // Each pop-up rises from the guest it belongs to, and text pop-ups
       // are never held back for one another: guests seated or served one
       // after another at one table show theirs over each other.
       {"TMovingParticle", "TMovingParticle", "pop-ups of neighbouring guests"},
       // The notice rises over the middle of the floor, whoever stands
       // there.
       {"TMovingParticle", "level/notification", "a guest's pop-up under the notice"}}};

  ASSERT_TRUE(run.StartPadded());
  ASSERT_TRUE(run.PlayScenario("to-level-1.1.txt", LayoutSteps(run, intoTheLevel)));
  EXPECT_EQ(run.mChecked, static_cast<int>(intoTheLevel.size()));

  // While the level plays: every tenth tick that shows more than the
  // status panel (a pop-up, a notice, a text effect) is measured; each
  // fault counts once, with the first step it was seen at.
  std::map<std::string, std::string> playFaults;
  int measured = 0;
  run.mTickHooks.push_back([&](int tick) {
    if (tick % 10 != 0 || run.TopModalName() != "maingamewindow" || !run.Level() ||
        run.Level()->GetGameMode() != TGameLevel::GM_PLAY)
      return;
    const std::vector<SDrawnText> texts = TDrawnTextCensus(run.mWidth, run.mHeight).Take(run.mWm);
    const bool transient = std::any_of(texts.begin(), texts.end(), [](const SDrawnText& t) {
      return t.where.find("notification") != std::string::npos || t.where.find("effect") != std::string::npos ||
             t.where.find("TMovingParticle") != std::string::npos;
    });
    if (!transient) return;
    const std::string step = "level-play-" + std::to_string(tick);
    ++measured;
    for (const std::string& fault : LayoutFaults(run.Measure(step), play))
      playFaults.emplace(fault, step);
  });
  const SScriptedRunResult played = run.PlayLevel();
  run.mTickHooks.pop_back();
  ASSERT_TRUE(played.finished) << played.failure;
  EXPECT_GT(measured, 0) << "no pop-up was seen while the level played";
  for (const auto& [fault, step] : playFaults) ADD_FAILURE() << play.screen << " (" << step << "): " << fault;

  run.mChecked = 0;
  ASSERT_TRUE(run.PlayScenario("level-end.txt", LayoutSteps(run, levelEnd)));
  EXPECT_EQ(run.mChecked, static_cast<int>(levelEnd.size()));
  EXPECT_EQ(run.ScriptFaults(), std::vector<std::string>());
}

// The screens the menus open and the ones a scenario above does not reach:
// the options (before and after a switch is turned), the music menu, the
// high scores (the local table, and the online one as far as it goes
// without a score server), the credits (still, then rolling), the player
// chooser with players in it, a comic of many pictures and one of one, the upgrade dialog and the level-end
// screen of a lost level.
TEST_F(ScreenLayout, TheMenusAndTheDialogsOfTheStoryKeepTheirTextsInPlace) {
  TLayoutRun run(mOut + "/menus");
  ASSERT_TRUE(run.StartPadded());
  TSettings* settings = TSettings::GetInstance();
  const auto open = [&run](const std::string& script, const std::string& modal) {
    run.OpenScreen(script);
    return run.WaitFor([&] { return run.TopModalName() == modal; }, 100);
  };
  const auto close = [&run](const std::string& modal) {
    run.RunLua("PopModal('" + modal + "')");
    return run.WaitFor([&] { return run.TopModalName() != modal; }, 100);
  };

  run.Check({"menu", "main menu", {}});
  ASSERT_TRUE(open("scripts/options.lua", "options"));
  run.Check({"options", "options", {}});
  // A switch turned: its label now says the other state.
  ASSERT_TRUE(run.TapWindow("musicmute"));
  run.WaitFor([] { return false; }, 5);
  run.Check({"options-music-off", "options, the music switched off", {}});
  EXPECT_FALSE(run.Shown("musicmute_on"));
  EXPECT_TRUE(run.Shown("musicmute_off"));
  EXPECT_TRUE(run.Shown("effectsmute_on"));
  ASSERT_TRUE(open("scripts/musicmenu.lua", "musicmenu"));
  run.Check({"music-menu", "music menu", {}});
  ASSERT_TRUE(close("musicmenu"));
  ASSERT_TRUE(close("options"));

  ASSERT_TRUE(open("scripts/hiscores.lua", "hiscores"));
  run.WaitFor([] { return false; }, 5);
  run.Check({"hiscores", "high scores, this device's table", {}});
  // The arcade's table, named between the buttons that switch to it.
  ASSERT_TRUE(run.TapWindow("gamemoderight"));
  run.WaitFor([] { return false; }, 5);
  run.Check({"hiscores-arcade", "high scores, the arcade's table", {}});
  ASSERT_TRUE(run.TapWindow("gamemodeleft"));
  // The page about the scores, with the privacy policy's button beside its
  // OK when the settings name the policy's page.
  TConfig::Set(str("privacypolicyurl"), str("http://127.0.0.1/privacypolicy.html"));
  ASSERT_TRUE(run.TapWindow("moreinfo"));
  ASSERT_TRUE(run.WaitFor([&run] { return run.TopModalName() == "hiscoreinfo"; }, 100));
  run.Check({"hiscores-about", "high scores, the page about them", {}});
  TConfig::Set(str("privacypolicyurl"), str(""));
  ASSERT_TRUE(close("hiscoreinfo"));
  if (run.Shown("view")) {
    ASSERT_TRUE(run.TapWindow("view"));
    run.WaitFor([] { return false; }, 50);
    run.Check({"hiscores-online", "high scores, the online table without a server", {}});
  }
  ASSERT_TRUE(close("hiscores"));

  ASSERT_TRUE(open("scripts/credits.lua", "credits"));
  run.WaitFor([] { return false; }, 5);
  // The roll fills the most of its band, still and rolling: read off the
  // frame, the rows in which its names' or its headers' colour (the
  // script's fontcolor 70, 40, 90 and headercolor 200, 40, 110) shows span
  // two thirds of the band at least.
  const auto filled = [](const SLayoutFrame& frame) {
    const int top = static_cast<int>(TCredits::BandTop()), bottom = static_cast<int>(TCredits::BandBottom());
    int first = -1, last = -1;
    for (int y = 0; y < frame.height; ++y)
      for (int x = frame.width / 4; x < frame.width * 3 / 4; ++x) {
        const uint8_t* p = &frame.pixels[(static_cast<size_t>(y) * static_cast<size_t>(frame.width) + x) * 4];
        const bool name = std::abs(p[0] - 70) + std::abs(p[1] - 40) + std::abs(p[2] - 90) <= 12;
        const bool header = std::abs(p[0] - 200) + std::abs(p[1] - 40) + std::abs(p[2] - 110) <= 12;
        if (!name && !header) continue;
        if (first < 0) first = y;
        last = y;
        break;
      }
    EXPECT_GE(first, top);
    EXPECT_LT(last, bottom);
    EXPECT_GE(last - first, (bottom - top) * 2 / 3) << "rows " << first << " to " << last << " of the band "
                                                     << top << " to " << bottom;
  };
  // The roll's band ends above the heroine's picture, and the way back
  // stands below the background's band across the top (the colour at its
  // left end, 32 pixels down), as the screens' titles do.
  const auto apart = [&run](const SLayoutFrame& frame) {
    TWindow* heroine = run.FindWindow("heroine");
    TWindow* back = run.FindWindow("back");
    ASSERT_NE(heroine, nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_GT(heroine->GetDeviceWindowRect().top, static_cast<int>(TCredits::BandBottom()))
        << "the roll runs into the heroine's picture";
    const uint8_t* band = &frame.pixels[(static_cast<size_t>(32) * static_cast<size_t>(frame.width) + 2) * 4];
    const TRect b = back->GetDeviceWindowRect();
    int crossed = 0;
    for (int y = std::max(0, b.top); y < std::min(frame.height, b.bottom); ++y) {
      const uint8_t* p = &frame.pixels[(static_cast<size_t>(y) * static_cast<size_t>(frame.width) + 2) * 4];
      crossed += jxtest::RgbDistance(p, band) <= 24;
    }
    EXPECT_EQ(crossed, 0) << "rows of the band the back button (" << LayoutRectText(b) << ") crosses";
  };
  const auto rolled = [&](const SLayoutFrame& frame) {
    filled(frame);
    apart(frame);
  };
  run.Check({"credits", "credits, before the roll moves", {}, false, {}, rolled});
  run.WaitFor([] { return false; }, 600);
  run.Check({"credits-rolling", "credits, rolling", {}, false, {}, rolled});
  ASSERT_TRUE(close("credits"));

  for (const char* name : {"Ann", "Bartholomew", "Cy"}) settings->CreateNewUser(str(name));
  ASSERT_TRUE(open("scripts/chooseplayer.lua", "chooseplayer"));
  run.WaitFor([] { return false; }, 5);
  run.Check({"chooser", "player chooser", {}, false, {}, ExpectLayoutTitleClearOfTheBand});
  ASSERT_TRUE(close("chooseplayer"));

  ASSERT_TRUE(open("scripts/comicflow1.lua", "comicflow1"));
  run.WaitFor([] { return false; }, 25);
  run.Check({"comic", "comic", {}, true});
  ASSERT_TRUE(close("comicflow1"));
  // The one picture of the comic before venue 7 fills the screen across:
  // nothing of the screen it was opened over shows at its sides.
  ASSERT_TRUE(open("scripts/comicflow5.lua", "comicflow5"));
  run.WaitFor([] { return false; }, 25);
  run.Check({"comic-one-picture", "comic of one picture", {}, false, {}, [](const SLayoutFrame& frame) {
               // A row of the picture's sky, between its caption and its
               // figures.
               const auto at = [&frame](int x) {
                 const uint8_t* p = &frame.pixels[(static_cast<size_t>(150) * static_cast<size_t>(frame.width) + x) * 4];
                 return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
               };
               const uint32_t picture = at(frame.width / 2);
               for (const int x : {2, 40, frame.width / 4, frame.width * 3 / 4, frame.width - 40, frame.width - 3})
                 EXPECT_EQ(at(x), picture) << "the picture does not reach x " << x;
             }});
  ASSERT_TRUE(close("comicflow5"));

  run.RunLua("DisplayDialog{ [=====[scripts/upgradeswindow.lua]=====], body=[=====[]=====], "
             "title=[=====[Select Upgrade]=====], name=[=====[UpgradeWindow]=====] }");
  ASSERT_TRUE(run.WaitFor([&] { return run.TopModalName() == "UpgradeWindow"; }, 100));
  run.WaitFor([] { return false; }, 5);
  run.Check({"upgrade", "upgrade dialog", {}, false, {}, ExpectLayoutTitleClearOfTheBand});
  run.RunLua("DoPopModal('UpgradeWindow')");
  ASSERT_TRUE(run.WaitFor([&] { return run.TopModalName() != "UpgradeWindow"; }, 100));

  // A level lost at once: the testers' switch ends it lost at its pause.
  settings->GetPreferences()->SetInt(str("instantlose"), 1, -1, true);
  run.OpenLevel(1, 0);
  ASSERT_TRUE(run.WaitFor(
      [&] { return run.Level() && run.Level()->GetGameMode() == TGameLevel::GM_PLAY; }, 1000));
  ASSERT_TRUE(run.TapWindow("pause"));
  ASSERT_TRUE(run.WaitFor([&] { return run.TopModalName() == "outro"; }, 500));
  run.WaitFor([] { return false; }, 200);
  run.Check({"lost", "level end, lost", {kLayoutPanelLabel}});

  // Level 1.2 ended as soon as it plays (its planning bonus reaches its
  // goal): the first level to show the boost button and its count, which
  // the end hides both.
  run.RunLua("PopModal('outro')");
  run.OpenLevel(1, 1);
  ASSERT_TRUE(run.WaitFor(
      [&] { return run.Level() && run.Level()->GetGameMode() == TGameLevel::GM_PLAY; }, 1000));
  ASSERT_TRUE(run.WaitFor([&] { return run.Shown("gameplayboostsmenubutton"); }, 100));
  run.WaitFor([] { return false; }, 10);
  // Its talk bubble holds a picture beside its words.
  run.Check({"talk-1.2", "level 1.2, the planner's opening talk", {kLayoutPanelLabel}, false, {},
             [&run](const SLayoutFrame& frame) {
               TGameLevel* level = run.Level();
               ASSERT_NE(level, nullptr);
               ASSERT_TRUE(level->mTalkBubbleImage && level->mTalkBubbleImage->mVisible) << "no picture in the bubble";
               TRect picture;
               level->mTalkBubbleImage->GetAbsoluteRect(&picture, 0);
               int talk = 0;
               for (const SDrawnText& t : frame.texts)
                 if (t.text.find("guests") != std::string::npos && t.where.find("THintBox") != std::string::npos) {
                   ++talk;
                   EXPECT_FALSE(LayoutRectsOverlap(t.ink, picture))
                       << LayoutName(t) << " at " << LayoutRectText(t.ink) << " runs under the picture at "
                       << LayoutRectText(picture);
                 }
               EXPECT_EQ(talk, 1) << "the talk's words";
             }});
  ASSERT_TRUE(run.TapWindow("pause"));
  ASSERT_TRUE(run.WaitFor([&] { return run.TopModalName() == "outro"; }, 500));
  run.WaitFor([] { return false; }, 200);
  run.Check({"ended-1.2", "level end of level 1.2", {kLayoutPanelLabel}, false, {}, [](const SLayoutFrame& frame) {
               for (const SDrawnText& t : frame.texts)
                 EXPECT_EQ(t.where.find("boostCount"), std::string::npos) << LayoutName(t) << " after the level's end";
             }});
  EXPECT_EQ(run.ScriptFaults(), std::vector<std::string>());
}

// The arcade's screens as a player meets them: the endless reception's card
// from the main menu's "Arcade", the reception with its note and its
// "Upgrade" button, the upgrade pick it opens, and the end of the night
// with the reception's own texts.
TEST_F(ScreenLayout, TheArcadesScreensKeepTheirTextsInPlace) {
  TLayoutRun run(mOut + "/arcade");
  ASSERT_TRUE(run.StartPadded());
  TSettings* settings = TSettings::GetInstance();
  settings->CreateNewUser(str("Ann"));
  settings->SetCurrentUser(0);
  ASSERT_TRUE(run.TapWindow("arcade"));
  ASSERT_TRUE(run.WaitFor([&] { return run.FindWindow("start") != nullptr; }, 100)) << run.TopModalName();
  run.WaitFor([] { return false; }, 5);
  run.Check({"arcade-card", "the endless reception's card", {}, false, {}, ExpectLayoutTitleClearOfTheBand});
  ASSERT_TRUE(run.TapWindow("start"));
  ASSERT_TRUE(run.WaitFor([&] { return run.Level() && run.Level()->mTalkBubbleShown; }, 1000));
  run.WaitFor([] { return false; }, 10);
  run.Check({"arcade-note", "the endless reception, its note and its upgrade button", {kLayoutPanelLabel}, false, {},
             [](const SLayoutFrame& frame) {
               EXPECT_TRUE(std::any_of(frame.texts.begin(), frame.texts.end(), [](const SDrawnText& t) {
                 return t.where.find("upgrade") != std::string::npos && t.text == "Upgrade";
               })) << "the upgrade button's label";
             }});
  run.Level()->CloseBriselTalkBubble();
  ASSERT_TRUE(run.TapWindow("upgrade"));
  ASSERT_TRUE(run.WaitFor([&] { return run.TopModalName() == "upgradeswindow"; }, 100)) << run.TopModalName();
  run.WaitFor([] { return false; }, 5);
  run.Check({"arcade-upgrade", "the endless reception's upgrade pick", {}, false, {}, ExpectLayoutTitleClearOfTheBand});
  ASSERT_TRUE(run.TapWindow("button1"));
  ASSERT_TRUE(run.TapWindow("chooseok"));
  ASSERT_TRUE(run.WaitFor([&] { return run.Level() && run.Level()->GetGameMode() == TGameLevel::GM_PLAY; }, 100));
  // Ended by the testers' switch at its pause, once the planning bonus's
  // notice is gone.
  run.WaitFor([] { return false; }, 150);
  settings->GetPreferences()->SetInt(str("instantlose"), 1, -1, true);
  ASSERT_TRUE(run.TapWindow("pause"));
  ASSERT_TRUE(run.WaitFor([&] { return run.TopModalName() == "outro"; }, 500));
  run.WaitFor([] { return false; }, 200);
  run.Check({"arcade-end", "the endless reception's end", {kLayoutPanelLabel}, false, {},
             [](const SLayoutFrame& frame) {
               bool named = false;
               for (const SDrawnText& t : frame.texts) {
                 named = named || t.text == "Endless reception";
                 EXPECT_EQ(t.where.find("level_number"), std::string::npos) << LayoutName(t);
                 EXPECT_EQ(t.where.find("totalscore"), std::string::npos) << LayoutName(t);
               }
               EXPECT_TRUE(named) << "the reception's name on the ribbon";
             }});
  EXPECT_EQ(run.ScriptFaults(), std::vector<std::string>());
}

// Level 1.3's notice over its guests' thought bubbles: while it is drawn
// opaque, a notice shown while a guest's bubble lies under it is not
// hidden by the bubble or by anything else the level draws after it. The
// notice is given every 60 ticks once the planner's talk is closed (the
// level's own notices come at the goals only), and the frames in which it
// stands over a bubble are measured. Then a flash the level's effects draw
// after the notice is laid over it: that the check sees.
TEST_F(ScreenLayout, TheLevelsNoticeStandsOverTheGuestsBubbles) {
  const std::string overlay = mOut + "/notice-overlay";
  jxTestWriteFile(overlay + "/fx/notice_cover.lua",
                  "sfx_list = { { type = \"sprite\", texture_name = \"fx/flash\", position = \"fromgame\", "
                  "start_scale = 4, end_scale = 4, duration = 1 } }\n");
  TLayoutRun run(mOut + "/notice");
  run.Options().overlay = overlay;
  ASSERT_TRUE(run.StartPadded());
  run.OpenLevel(1, 2);
  ASSERT_TRUE(run.WaitFor([&] { return run.Level() && run.Level()->GetGameMode() == TGameLevel::GM_PLAY; }, 1000));
  const SLayoutScreen notice = {"level-1.3-notice",
                                "level 1.3, its notice over the guests' bubbles",
                                {kLayoutPanelLabel,
                                 {"TMovingParticle", "TMovingParticle", "pop-ups of neighbouring guests"},
                                 {"TMovingParticle", "level/notification", "a guest's pop-up under the notice"}}};
  std::map<std::string, std::string> faults;
  int overBubbles = 0, coverFrom = -1;
  bool coverSeen = false;
  run.mTickHooks.push_back([&](int tick) {
    TGameLevel* level = run.Level();
    if (!level || level->GetGameMode() != TGameLevel::GM_PLAY || level->mTalkBubbleShown) return;
    if (level->mNotificationTime <= 0 && tick % 60 == 0) {
      level->SpawnNotification(str("goalReached"), true);
      // Once the notice was seen over a bubble: the next one is covered.
      if (overBubbles > 0 && coverFrom < 0) coverFrom = tick;
      return;
    }
    if (tick % 5 != 0 || level->mNotificationTime * 2 < TGameLevel::kNotificationTime) return;
    const std::vector<SDrawnText> texts = TDrawnTextCensus(run.mWidth, run.mHeight).Take(run.mWm);
    const auto text = std::find_if(texts.begin(), texts.end(),
                                   [](const SDrawnText& t) { return t.where == "level/notification"; });
    if (text == texts.end()) return;
    if (coverFrom >= 0) {
      if (coverSeen) return;
      SSpecialEffectScriptParams params;
      params.mPos = TVec2(static_cast<float>(text->ink.left + text->ink.right) / 2.0f,
                          static_cast<float>(text->ink.top + text->ink.bottom) / 2.0f);
      level->GetEffects().AddSpecialEffectScript(str("fx/notice_cover.lua"), &params);
      const std::string step = "level-1.3-notice-covered-" + std::to_string(tick);
      const std::vector<std::string> found = LayoutFaults(run.Measure(step), notice);
      coverSeen = std::any_of(found.begin(), found.end(), [](const std::string& f) {
        return f.find("notification") != std::string::npos && f.find("under the picture of") != std::string::npos;
      });
      EXPECT_TRUE(coverSeen) << step << ": " << ::testing::PrintToString(found);
      coverSeen = true;
      return;
    }
    const bool overABubble = std::any_of(level->mActiveGuests.begin(), level->mActiveGuests.end(),
                                         [&](TWeddingGuest* guest) {
                                           return guest && guest->HasRequestIcon() &&
                                                  LayoutRectsOverlap(guest->GetRequestIconRect(), text->ink);
                                         });
    if (!overABubble) return;
    ++overBubbles;
    const std::string step = "level-1.3-notice-" + std::to_string(tick);
    for (const std::string& fault : LayoutFaults(run.Measure(step), notice)) faults.emplace(fault, step);
  });
  const SScriptedRunResult played = run.PlayLevel();
  run.mTickHooks.pop_back();
  ASSERT_TRUE(played.finished) << played.failure;
  EXPECT_GT(overBubbles, 0) << "the notice never stood over a guest's bubble";
  EXPECT_TRUE(coverSeen) << "the covered notice was not measured";
  for (const auto& [fault, step] : faults) ADD_FAILURE() << notice.screen << " (" << step << "): " << fault;
  EXPECT_EQ(run.ScriptFaults(), std::vector<std::string>());
}

}  // namespace
