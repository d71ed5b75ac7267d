// Sample content with pictures taken away, played through the engine's touch
// events on where things are drawn: without the pictures of every button of
// the main menu and of the comics, each button still takes a size, shows its
// label (or its name) and leads on, so the menu's screens open and close and
// the comic is left; without the planning heroine's picture the planning
// screen opens and the log says which picture is missing. Each missing
// picture is named in one line in the whole run.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/text/text_graphic.h"
#include "core/window/button.h"
#include "core/window/text_window.h"
#include "game/frontend/wedding_fixture.h"
#include "game/support/level_harness.h"

namespace {

using namespace CV52;

const std::vector<std::string> kMenuButtonPictures = {"images/button_up", "images/button_down", "images/button_over"};
const std::vector<std::string> kComicButtonPictures = {"comics/button_previous", "comics/button_next",
                                                      "comics/button_continue"};

class ButtonsWithoutPictures : public leveltest::LevelHarness {
 protected:
  ButtonsWithoutPictures() {
    for (const auto* pictures : {&kMenuButtonPictures, &kComicButtonPictures})
      for (const std::string& picture : *pictures) mOptions.omit.push_back(picture + ".png");
  }

  // The lines of the run that hold `text`.
  size_t LinesWith(const std::string& text) const {
    size_t n = 0;
    for (const SLogLine& l : LogLines()) n += l.line.find(text) != std::string::npos;
    return n;
  }
  std::string AllLog() const {
    std::string out;
    for (const SLogLine& l : LogLines()) out += "\n" + std::to_string(l.tick) + ": " + l.line;
    return out;
  }

  // The named button of the top screen: shown, with a size, its label laid
  // out and drawn inside it (the frame differs there from the frame drawn
  // with the label hidden, and nowhere else).
  void ExpectShownWithItsLabel(const std::string& name) {
    SCOPED_TRACE(name);
    TButton* button = TWindow::GetCast<TButton>(FindWindow(name));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(Shown(name));
    TRect r;
    button->GetWindowRect(&r);
    ASSERT_GT(r.right - r.left, 8) << "wide enough for a finger";
    ASSERT_GT(r.bottom - r.top, 8) << "high enough for a finger";
    TText* label = TWindow::GetCast<TText>(button->GetChildWindow(str("label"), -1));
    ASSERT_NE(label, nullptr);
    ASSERT_NE(label->GetGraphic(), nullptr) << "the label is laid out";
    EXPECT_FALSE(label->GetText().empty());
    EXPECT_EQ(label->GetGraphic()->GetLineCount(), 1u) << "the text fits on its line";
    Draw();
    const std::vector<uint8_t> shown = ReadFrame();
    label->SetFlags(label->GetFlags() & ~TWindow::kVisible);
    Draw();
    const std::vector<uint8_t> hidden = ReadFrame();
    label->SetFlags(label->GetFlags() | TWindow::kVisible);
    int inside = 0, outside = 0;
    for (int y = 0; y < mHeight; ++y)
      for (int x = 0; x < mWidth; ++x) {
        const size_t at = (static_cast<size_t>(y) * mWidth + x) * 4;
        if (std::equal(&shown[at], &shown[at] + 4, &hidden[at])) continue;
        (x >= r.left && x < r.right && y >= r.top && y < r.bottom ? inside : outside) += 1;
      }
    EXPECT_GT(inside, 20) << "the label's pixels";
    EXPECT_EQ(outside, 0);
  }
};

// The menu's buttons lead to their screens, and the credits' back button
// (the same pictures) leads back.
TEST_F(ButtonsWithoutPictures, TheMainMenusButtonsAreShownAndTapped) {
  ASSERT_TRUE(StartContent());
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "mainmenu" && FindWindow("credits"); }, 50))
      << TopModalName();
  Ticks(5);
  for (const char* button : {"play", "playlevel", "newplayer", "credits", "hiscores", "options", "quit"})
    ExpectShownWithItsLabel(button);

  const struct {
    const char* button;
    const char* screen;
    const char* back;  // its way back: a button, else closed from Lua
  } routes[] = {{"credits", "credits", "back"}, {"hiscores", "hiscores", nullptr}, {"options", "options", nullptr}};
  for (const auto& route : routes) {
    SCOPED_TRACE(route.button);
    ASSERT_TRUE(TapWindow(route.button));
    ASSERT_TRUE(TickUntil([&] { return TopModalName() == route.screen; }, 50)) << TopModalName();
    if (route.back) {
      ExpectShownWithItsLabel(route.back);
      ASSERT_TRUE(TapWindow(route.back));
    } else {
      ASSERT_TRUE(RunLua(std::string("PopModal('") + route.screen + "')"));
    }
    ASSERT_TRUE(TickUntil([&] { return TopModalName() == "mainmenu"; }, 50)) << TopModalName();
  }
  for (const std::string& picture : kMenuButtonPictures)
    EXPECT_EQ(LinesWith(picture + " cannot be found"), 1u) << picture << AllLog();
  EXPECT_EQ(LinesWith("Attempting to create text window"), 0u) << AllLog();
}

// The comic's buttons have no label: each shows its name, "next" scrolls
// and "continue" leaves the comic for the map.
TEST_F(ButtonsWithoutPictures, TheComicIsLeftThroughItsContinueButton) {
  ASSERT_TRUE(StartContent());
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "mainmenu"; }, 50)) << TopModalName();
  OpenScreen("scripts/comicflow1.lua");
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "comicflow1"; }, 50)) << TopModalName();
  Ticks(5);
  for (const char* button : {"next", "continue"}) ExpectShownWithItsLabel(button);
  EXPECT_EQ(TWindow::GetCast<TButton>(FindWindow("continue"))->GetLabel(), str("continue"));

  ASSERT_TRUE(TapWindow("continue"));
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "metamap_window"; }, 100)) << TopModalName() << AllLog();
  for (const std::string& picture : kComicButtonPictures)
    EXPECT_EQ(LinesWith(picture + " cannot be found"), 1u) << picture << AllLog();
}

// The planning screen without the heroine's picture: it opens, she draws
// nothing, and one line names her picture.
class PlanningWithoutHeroine : public frontendtest::WeddingHarness {
 protected:
  PlanningWithoutHeroine() { mOptions.omit.push_back("ui/wedding_planning/brisel_weddingplanning.png"); }
};

TEST_F(PlanningWithoutHeroine, HerPictureIsNamedOnce) {
  ASSERT_NE(OpenPlanning(1, 0), nullptr);
  ASSERT_NE(Heroine(), nullptr);
  Ticks(50);
  const std::string line = "Picture ui/wedding_planning/brisel_weddingplanning cannot be found; nothing is drawn for it";
  size_t lines = 0;
  for (const SLogLine& l : LogLines()) {
    if (l.line.find("ui/wedding_planning/brisel_weddingplanning") == std::string::npos) continue;
    ++lines;
    EXPECT_EQ(l.line, line);
  }
  EXPECT_EQ(lines, 1u);
  // The screen opened again: no second line.
  ASSERT_TRUE(RunLua("PopModal('selection')"));
  ASSERT_TRUE(TickUntil([this] { return TopModalName() != "selection"; }, 50));
  ASSERT_NE(OpenPlanning(1, 0), nullptr);
  Ticks(20);
  size_t again = 0;
  for (const SLogLine& l : LogLines()) again += l.line.find("ui/wedding_planning/brisel_weddingplanning") != std::string::npos;
  EXPECT_EQ(again, 1u);
}

}  // namespace
