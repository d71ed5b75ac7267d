// Every screen of the sample story drawn headless on the phone (1136 x 640)
// and its texts measured where they are drawn (game/support/drawn_texts.h):
// no text may be wider than its box, lose lines its box has no room for,
// stand partly outside the windows around it or the screen, or overlap
// another text of the same screen, unless the screen's entry below names
// the two and says why they share their place. The story is reached as a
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
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/settings.h"
#include "core/prefs.h"
#include "game/support/drawn_texts.h"
#include "game/support/playthrough_run.h"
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
  std::vector<std::string> known;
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

// What is wrong with the texts of one frame, one line a fault.
std::vector<std::string> LayoutFaults(const std::vector<SDrawnText>& texts, const SLayoutScreen& screen, int width,
                                      int height) {
  const TRect whole(0, 0, width, height);
  std::vector<std::string> faults;
  std::vector<const SDrawnText*> shown;
  for (const SDrawnText& t : texts) {
    // Wholly off the screen: nothing of it is seen.
    if (t.linesLeftOut == 0 && !LayoutRectsOverlap(t.ink, whole)) continue;
    shown.push_back(&t);
    if (t.linesLeftOut > 0)
      faults.push_back(LayoutName(t) + ": " + std::to_string(t.linesLeftOut) + " line(s) left out of its box");
    if (t.wider) faults.push_back(LayoutName(t) + ": wider than its box");
    const bool offScreen = !LayoutInside(t.ink, whole) &&
                           !(screen.scrollsAcross && t.ink.top >= 0 && t.ink.bottom <= height);
    if (offScreen)
      faults.push_back(LayoutName(t) + ": partly outside the screen");
    else if (!LayoutInside(t.ink, t.clip) && LayoutInside(t.clip, whole) &&
             !(screen.scrollsAcross && t.ink.top >= t.clip.top && t.ink.bottom <= t.clip.bottom))
      faults.push_back(LayoutName(t) + ": partly outside the windows around it (" + LayoutRectText(t.ink) +
                       " in " + LayoutRectText(t.clip) + ")");
  }
  for (size_t i = 0; i < shown.size(); ++i)
    for (size_t j = i + 1; j < shown.size(); ++j) {
      const SDrawnText& a = *shown[i];
      const SDrawnText& b = *shown[j];
      if (!LayoutRectsOverlap(a.ink, b.ink)) continue;
      const bool allowed = std::any_of(screen.shared.begin(), screen.shared.end(), [&](const SLayoutShared& s) {
        const auto is = [](const SDrawnText& t, const char* part) { return t.where.find(part) != std::string::npos; };
        return (is(a, s.first) && is(b, s.second)) || (is(a, s.second) && is(b, s.first));
      });
      if (!allowed) faults.push_back(LayoutName(a) + " overlaps " + LayoutName(b));
    }
  return faults;
}

// A play-through run whose screens are measured.
class TLayoutRun : public PlaythroughRun {
 public:
  explicit TLayoutRun(const std::string& out) : PlaythroughRun(out), mOut(out) { mChecksWanted = true; }

  // Draws the frame, writes it as `step`.png and measures its texts.
  std::vector<SDrawnText> Measure(const std::string& step) {
    EXPECT_TRUE(WriteFrame(mOut + "/" + step + (step.find(".png") == std::string::npos ? ".png" : "")));
    return TDrawnTextCensus(mWidth, mHeight).Take(mWm);
  }
  // The screen's faults, checked against what it is known to have.
  void Check(const SLayoutScreen& screen) {
    SCOPED_TRACE(std::string(screen.screen) + " (" + screen.step + ")");
    const std::vector<SDrawnText> texts = Measure(screen.step);
    EXPECT_FALSE(texts.empty()) << "a screen of the story shows no text";
    EXPECT_EQ(LayoutFaults(texts, screen, mWidth, mHeight), screen.known);
    ++mChecked;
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

TEST_F(ScreenLayout, TheStoryFromTheMenuThroughTheFirstWeddingKeepsItsTextsInPlace) {
  const std::vector<SLayoutScreen> intoTheLevel = {
      {"01-menu.png", "main menu", {}},
      {"02-name.png", "name entry", {}},
      {"03-typed.png", "name entry, a name typed", {}},
      {"04-profile.png", "venue map, its first showing scrolling", {}, true},
      {"05-map.png", "venue map", {}, true},
      {"06-levels.png", "level choice", {}},
      {"07-invitation.png", "invitation", {}},
      {"08-planning.png", "planning", {}},
      {"09-planned.png", "planning, its picks scored", {}},
      {"10-intro.png", "level introduction", {}},
      {"11-level.png", "level, the planner's opening talk", {kLayoutPanelLabel}},
      {"12-playing.png", "level and its status panel", {kLayoutPanelLabel}},
      {"13-paused.png", "pause menu", {kLayoutPanelLabel, kLayoutPausedLevel}},
      {"14-resumed.png", "level resumed", {kLayoutPanelLabel}},
  };
  const std::vector<SLayoutScreen> levelEnd = {
      {"20-end-empty.png", "level end, won, as it opens", {kLayoutPanelLabel}},
      {"21-end-star1.png", "level end, won, the first star", {kLayoutPanelLabel}},
      {"22-end-star2.png", "level end, won, the scores counted", {kLayoutPanelLabel}},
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

  TLayoutRun run(mOut + "/story");
  ASSERT_TRUE(run.Start());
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
    for (const std::string& fault : LayoutFaults(run.Measure(step), play, run.mWidth, run.mHeight))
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
// chooser with players in it, a comic, the upgrade dialog and the level-end
// screen of a lost level.
TEST_F(ScreenLayout, TheMenusAndTheDialogsOfTheStoryKeepTheirTextsInPlace) {
  TLayoutRun run(mOut + "/menus");
  ASSERT_TRUE(run.Start());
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
  if (run.Shown("view")) {
    ASSERT_TRUE(run.TapWindow("view"));
    run.WaitFor([] { return false; }, 50);
    run.Check({"hiscores-online", "high scores, the online table without a server", {}});
  }
  ASSERT_TRUE(close("hiscores"));

  ASSERT_TRUE(open("scripts/credits.lua", "credits"));
  run.WaitFor([] { return false; }, 5);
  run.Check({"credits", "credits, before the roll moves", {}});
  run.WaitFor([] { return false; }, 600);
  run.Check({"credits-rolling", "credits, rolling", {}});
  ASSERT_TRUE(close("credits"));

  for (const char* name : {"Ann", "Bartholomew", "Cy"}) settings->CreateNewUser(str(name));
  ASSERT_TRUE(open("scripts/chooseplayer.lua", "chooseplayer"));
  run.WaitFor([] { return false; }, 5);
  run.Check({"chooser", "player chooser", {}});
  ASSERT_TRUE(close("chooseplayer"));

  ASSERT_TRUE(open("scripts/comicflow1.lua", "comicflow1"));
  run.WaitFor([] { return false; }, 25);
  run.Check({"comic", "comic", {}, true});
  ASSERT_TRUE(close("comicflow1"));

  run.RunLua("DisplayDialog{ [=====[scripts/upgradeswindow.lua]=====], body=[=====[]=====], "
             "title=[=====[Select Upgrade]=====], name=[=====[UpgradeWindow]=====] }");
  ASSERT_TRUE(run.WaitFor([&] { return run.TopModalName() == "UpgradeWindow"; }, 100));
  run.WaitFor([] { return false; }, 5);
  run.Check({"upgrade", "upgrade dialog", {}});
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
  EXPECT_EQ(run.ScriptFaults(), std::vector<std::string>());
}

}  // namespace
