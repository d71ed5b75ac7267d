// The main menu on the level harness: the sample content's first screen is
// the menu; a fixture folder (tests/fixtures/frontend/) lays further menu
// scripts or the cross-sell data over the content.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/settings.h"
#include "core/window/text_window.h"
#include "frontend/mainmenu.h"
#include "game/support/level_harness.h"
#include "support/source_tree.h"

namespace frontendtest {

inline std::filesystem::path FrontEndFixtureDir(const char* name) { return jxTestFixtureDir("frontend") / name; }

class MainMenuTest : public leveltest::LevelHarness {
 protected:
  MainMenuTest() { mOptions.overlay = FrontEndFixtureDir("menu").string(); }

  // The content's first screen, ticked until its menu is built.
  void OpenMainMenu() {
    ASSERT_TRUE(StartContent());
    ASSERT_TRUE(TickUntil([this] { return Menu() != nullptr; }, 50)) << "top modal: " << TopModalName();
  }
  // A further screen, ticked until its modal is on top with a menu in it.
  void OpenMenuScreen(const std::string& script, const std::string& modal) {
    OpenScreen(script);
    ASSERT_TRUE(TickUntil([&] { return TopModalName() == modal && Menu() != nullptr; }, 50))
        << script << ": top modal " << TopModalName();
  }
  // The menu of the top modal window (not one below it).
  TMainMenu* Menu() const {
    CV52::TModalWindow* top = mWm->GetTopModalWindow();
    return top ? CV52::TWindow::GetCast<TMainMenu>(top->GetChildWindow(CV52::str("MainMenu"), -1)) : nullptr;
  }

  bool Hidden(const std::string& name) const {
    const CV52::TWindow* w = FindWindow(name);
    return w && (w->GetFlags() & (CV52::TWindow::kVisible | CV52::TWindow::kEnabled)) == 0;
  }
  void AddProfile(const char* name) {
    TSettings* settings = TSettings::GetInstance();
    settings->CreateNewUser(CV52::str(name));
    settings->SetCurrentUser(settings->GetNumUsers() - 1);
  }
  std::string AllLog() const {
    std::string out;
    for (const SLogLine& l : LogLines()) out += "\n" + std::to_string(l.tick) + ": " + l.line;
    return out;
  }
  size_t ErrorLines() const {
    size_t n = 0;
    for (const SLogLine& l : LogLines())
      if (l.line.find("ERROR") != std::string::npos) ++n;
    return n;
  }
};

}  // namespace frontendtest
