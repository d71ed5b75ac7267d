// The profile windows on the sample content: the profile choice's buttons
// for 0, 3 and 5 profiles (shown, labelled, switched on), its answers with
// no button on, its buttons' flows through the name entry; the name entry's
// confirmation button and keystroke sound as characters are typed and
// erased through the window manager's key events; the main menu's Play
// without a profile and its "newplayer" going through the name entry; the
// globals once their window is gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/settings.h"
#include "core/event.h"
#include "core/prefs.h"
#include "core/text/text_state.h"
#include "core/window/button.h"
#include "core/window/event_pump.h"
#include "frontend/chooseplayer.h"
#include "frontend/entername.h"
#include "game/frontend/mainmenu_fixture.h"

namespace {

using namespace CV52;
using frontendtest::MainMenuTest;

class ProfilesTest : public MainMenuTest {
 protected:
  void OpenTop(const std::string& script, const std::string& modal) {
    OpenScreen(script);
    ASSERT_TRUE(TickUntil([&] { return TopModalName() == modal; }, 50)) << script << ": top " << TopModalName();
  }
  void SetProfiles(const std::vector<const char*>& names, int current) {
    TSettings* settings = TSettings::GetInstance();
    while (settings->GetNumUsers() > 0) settings->DeleteUser(0);
    for (const char* name : names) settings->CreateNewUser(str(name));
    settings->SetCurrentUser(current);
  }
  bool IsOn(const std::string& name) const {
    TButton* button = TWindow::GetCast<TButton>(FindWindow(name));
    return button && button->IsOn();
  }
  std::string LabelOf(const std::string& name) const {
    TButton* button = TWindow::GetCast<TButton>(FindWindow(name));
    return button ? std::string(button->GetLabel().get_utf8()) : std::string("<no button>");
  }
  // One character, or an erase, as the keyboard hands it to the engine.
  void Char(int32_t code) {
    TEvent event(TEvent::kCharEvent, code);
    jxPumpEvent(event);
    Tick();
  }
  void Type(const std::string& text) {
    for (char c : text) Char(static_cast<unsigned char>(c));
  }
  size_t Keystrokes() const {
    size_t n = 0;
    for (const SSound& s : mSounds)
      if (s.name.find("keystroke") != std::string::npos) ++n;
    return n;
  }
  bool OnlyInvisible(const std::string& name) const {
    const TWindow* w = FindWindow(name);
    return w && !w->IsVisible() && w->IsEnabled();
  }
};

// Which buttons show, what they say and which one is on, for 0, 3 and 5
// profiles (the five at once through the window's PostChildrenInit, the
// others through SetPlayerChoices from Lua). A name is a label: escaped.
TEST_F(ProfilesTest, TheProfileButtonsFollowTheProfiles) {
  OpenMainMenu();
  const struct {
    std::vector<const char*> names;
    int current;
    bool reopen;
  } cases[] = {
      {{}, -1, true},
      {{"Ann", "a<b>c", "Cy"}, 1, false},
      {{"P1", "P2", "P3", "P4", "P5"}, 4, true},
      {{"Solo"}, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.names.size());
    SetProfiles(c.names, c.current);
    if (c.reopen) {
      if (TopModalName() == "chooseplayer") {
        ASSERT_TRUE(RunLua("PopModal('chooseplayer')"));
      }
      OpenTop("scripts/chooseplayer.lua", "chooseplayer");
    } else {
      ASSERT_TRUE(RunLua("SetPlayerChoices()"));
      Tick();
    }
    const int n = static_cast<int>(c.names.size());
    for (int i = 0; i < TChoosePlayer::kMaxProfiles; ++i) {
      const std::string button = "button" + std::to_string(i);
      if (i < n) {
        EXPECT_TRUE(Shown(button)) << button;
        EXPECT_EQ(LabelOf(button), std::string(jxEscapeTextMarkup(str(c.names[static_cast<size_t>(i)])).get_utf8()));
      } else {
        EXPECT_TRUE(Hidden(button)) << button;
      }
      EXPECT_EQ(IsOn(button), i == c.current) << button;
    }
    for (const char* name : {"delete", "chooseok", "editname"}) EXPECT_EQ(Shown(name), n >= 1) << name;
    EXPECT_EQ(Shown("newplayer"), n < 5);
    EXPECT_EQ(Hidden("newplayer"), n >= 5);
    EXPECT_EQ(Eval("GetCurrentSelectedUser()"), std::to_string(c.current));
    EXPECT_EQ(Eval("GetSelectedPlayerName()"), c.current >= 0 ? c.names[static_cast<size_t>(c.current)] : "");
  }
  EXPECT_EQ(LabelOf("button1"), "P2");
  EXPECT_EQ(ErrorLines(), 0u) << AllLog();
}

// With no button on, the answers are -1 and the global (not per-profile)
// "name".
TEST_F(ProfilesTest, WithNoButtonOnTheNameIsTheGlobalOne) {
  OpenMainMenu();
  TSettings::GetInstance()->GetPreferences()->SetStr(str("name"), str("Whole device"), -1, true);
  OpenTop("scripts/chooseplayer.lua", "chooseplayer");
  EXPECT_EQ(Eval("GetCurrentSelectedUser()"), "-1");
  EXPECT_EQ(Eval("GetSelectedPlayerName()"), "Whole device");
}

// The name entry: the confirmation is out of sight (still enabled) while
// the name is empty; each change of the text plays the keystroke once and
// shows or hides the button.
TEST_F(ProfilesTest, TheConfirmationFollowsTheTypedName) {
  OpenMainMenu();
  OpenTop("scripts/entername.lua", "entername");
  EXPECT_TRUE(OnlyInvisible("enterok"));
  EXPECT_EQ(Keystrokes(), 0u);
  const struct {
    int32_t code;
    bool shown;
  } steps[] = {{'J', true}, {'o', true}, {TEvent::kBackspace, true}, {TEvent::kBackspace, false}, {'x', true},
               {TEvent::kBackspace, false}};
  size_t expectedSounds = 0;
  for (const auto& s : steps) {
    SCOPED_TRACE(s.code);
    Char(s.code);
    ++expectedSounds;
    EXPECT_EQ(Keystrokes(), expectedSounds);
    EXPECT_EQ(Shown("enterok"), s.shown);
    EXPECT_EQ(Hidden("enterok"), !s.shown);
  }
  // An erase with nothing left to erase changes nothing: no sound.
  Char(TEvent::kBackspace);
  EXPECT_EQ(Keystrokes(), expectedSounds);
  EXPECT_EQ(ErrorLines(), 0u) << AllLog();
}

// Names typed in scripts the field's font lacks: the field keeps only what
// the font draws, and what is left offers the confirmation only when it
// holds a letter or a digit; Enter presses no hidden confirmation, so no
// player is made with a blank name. A name cut at the field's length keeps
// the same rule.
TEST_F(ProfilesTest, ANameTheFontCannotDrawIsRefusedAsTypedAndMakesNoBlankPlayer) {
  OpenMainMenu();
  TSettings* settings = TSettings::GetInstance();
  const struct {
    const char* typed;
    const char* kept;
    bool offered;
  } cases[] = {
      {"Анна Каренина-Вронская", " -", false},
      {"Ελένη", "", false},
      {"王小明", "", false},
      {" -.'", " -.'", false},
      {"                Ann", "                ", false},  // cut at 16: spaces only
      {"Анна 2", " 2", true},
      {"Zoë", "Zoë", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    OpenTop("scripts/entername.lua", "entername");
    const str typed(c.typed);
    for (int i = 0; i < typed.length_u(); ++i) Char(static_cast<int32_t>(typed[i]));
    EXPECT_EQ(TextOf("nameedit"), c.kept);
    EXPECT_EQ(Shown("enterok"), c.offered);
    Char(TEvent::kEnter);
    Ticks(3);
    if (c.offered) {
      ASSERT_TRUE(TickUntil([this] { return TopModalName() == "mainmenu"; }, 50)) << TopModalName();
      ASSERT_EQ(settings->GetNumUsers(), 1);
      EXPECT_EQ(std::string(settings->GetUserName(0).get_utf8()), c.kept);
      settings->DeleteUser(0);
    } else {
      EXPECT_EQ(TopModalName(), "entername") << "Enter pressed no hidden confirmation";
      EXPECT_EQ(settings->GetNumUsers(), 0) << "no player with a blank name";
      ASSERT_TRUE(TapWindow("cancel"));
      ASSERT_TRUE(TickUntil([this] { return TopModalName() == "mainmenu"; }, 50)) << TopModalName();
    }
  }
  EXPECT_EQ(settings->GetNumUsers(), 0);
  EXPECT_EQ(ErrorLines(), 0u) << AllLog();
}

// Play with no profile asks for a name first; a cancel goes back to the
// menu with no profile, a confirmed name makes and selects the profile and
// the story goes on to the venue map. With a profile Play goes straight on.
TEST_F(ProfilesTest, PlayWithoutAProfileGoesThroughTheNameEntry) {
  OpenMainMenu();
  TSettings* settings = TSettings::GetInstance();
  ASSERT_TRUE(TapWindow("play"));
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "entername"; }, 50)) << TopModalName();
  ASSERT_TRUE(TapWindow("cancel"));
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "mainmenu"; }, 50)) << TopModalName();
  EXPECT_EQ(settings->GetNumUsers(), 0);

  ASSERT_TRUE(TapWindow("play"));
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "entername"; }, 50)) << TopModalName();
  // A tap where the hidden confirmation lies does nothing.
  TapWindow("enterok");
  Ticks(3);
  EXPECT_EQ(TopModalName(), "entername");
  Type("Zoe");
  ASSERT_TRUE(TapWindow("enterok"));
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "metamap_window"; }, 50)) << TopModalName();
  ASSERT_EQ(settings->GetNumUsers(), 1);
  EXPECT_EQ(settings->GetCurrentUser(), 0);
  EXPECT_EQ(std::string(settings->GetUserName(0).get_utf8()), "Zoe");

  ASSERT_TRUE(RunLua("PopModal('metamap_window')"));
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "mainmenu"; }, 50)) << TopModalName();
  EXPECT_EQ(TextOf("welcome0"), "<outline color=\"654220\" size=\"1\">Welcome, Zoe!</outline>");
  ASSERT_TRUE(TapWindow("play"));
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "metamap_window"; }, 50)) << TopModalName();
  EXPECT_EQ(settings->GetNumUsers(), 1);
  EXPECT_EQ(ErrorLines(), 0u) << AllLog();
}

// The profile choice's own buttons: a new player through the name entry
// (a name in use is refused), a rename, a choice, a deletion; back on the
// menu the greeting names the chosen profile.
TEST_F(ProfilesTest, TheChoiceMakesRenamesSelectsAndDeletesProfiles) {
  OpenMainMenu();
  TSettings* settings = TSettings::GetInstance();
  SetProfiles({"Ann"}, 0);
  ASSERT_TRUE(RunLua("SetWelcomeName()"));
  ASSERT_TRUE(TapWindow("changeplayer"));
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "chooseplayer"; }, 50)) << TopModalName();

  ASSERT_TRUE(TapWindow("newplayer"));
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "entername"; }, 50)) << TopModalName();
  EXPECT_FALSE(FindWindow("nameinuse")->IsVisible());
  Type("Ann");
  ASSERT_TRUE(TapWindow("enterok"));
  Ticks(3);
  EXPECT_EQ(TopModalName(), "entername");
  EXPECT_TRUE(FindWindow("nameinuse")->IsVisible());
  EXPECT_EQ(settings->GetNumUsers(), 1);
  Type("e");
  ASSERT_TRUE(TapWindow("enterok"));
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "chooseplayer"; }, 50)) << TopModalName();
  ASSERT_EQ(settings->GetNumUsers(), 2);
  EXPECT_EQ(LabelOf("button1"), "Anne");
  EXPECT_TRUE(IsOn("button1"));
  EXPECT_FALSE(IsOn("button0"));

  // Renaming the selected profile.
  ASSERT_TRUE(TapWindow("editname"));
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "entername"; }, 50)) << TopModalName();
  Type("B");
  ASSERT_TRUE(TapWindow("enterok"));
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "chooseplayer"; }, 50)) << TopModalName();
  EXPECT_EQ(settings->GetNumUsers(), 2);
  EXPECT_EQ(LabelOf("button1"), "B");

  // Deleting the first: the other moves up to its button.
  ASSERT_TRUE(TapWindow("button0"));
  EXPECT_TRUE(IsOn("button0"));
  EXPECT_FALSE(IsOn("button1"));
  ASSERT_TRUE(TapWindow("delete"));
  Ticks(2);
  ASSERT_EQ(settings->GetNumUsers(), 1);
  EXPECT_EQ(LabelOf("button0"), "B");
  EXPECT_TRUE(Hidden("button1"));

  ASSERT_TRUE(TapWindow("button0"));
  ASSERT_TRUE(TapWindow("chooseok"));
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "mainmenu"; }, 50)) << TopModalName();
  EXPECT_EQ(settings->GetCurrentUser(), 0);
  EXPECT_EQ(TextOf("welcome0"), "<outline color=\"654220\" size=\"1\">Welcome, B!</outline>");
  EXPECT_EQ(ErrorLines(), 0u) << AllLog();
}

// The main menu's "newplayer" asks a name through the name entry: the
// typed name is the new current profile, which the greeting names; a
// cancel changes nothing. At five profiles the button is out of sight and
// a tap where it lies makes nothing; a profile deleted in the profile
// choice brings it back, and a menu built over five profiles has it hidden
// from the start.
TEST_F(ProfilesTest, TheMenusNewPlayerAsksANameAndStopsAtFive) {
  TSettings* settings = TSettings::GetInstance();
  SetProfiles({"Ann", "Bo", "Cy"}, 0);
  OpenMainMenu();
  const auto greeting = [](const std::string& name) {
    return "<outline color=\"654220\" size=\"1\">Welcome, " + name + "!</outline>";
  };
  EXPECT_TRUE(Shown("newplayer"));
  EXPECT_EQ(TextOf("welcome0"), greeting("Ann"));

  ASSERT_TRUE(TapWindow("newplayer"));
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "entername"; }, 50)) << TopModalName();
  Type("Zed");
  ASSERT_TRUE(TapWindow("cancel"));
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "mainmenu"; }, 50)) << TopModalName();
  EXPECT_EQ(settings->GetNumUsers(), 3);
  EXPECT_EQ(TextOf("welcome0"), greeting("Ann"));

  const struct {
    const char* name;
    bool offered;  // "newplayer" afterwards
  } added[] = {{"Dee", true}, {"Eve", false}};
  int count = 3;
  for (const auto& a : added) {
    SCOPED_TRACE(a.name);
    ASSERT_TRUE(TapWindow("newplayer"));
    ASSERT_TRUE(TickUntil([this] { return TopModalName() == "entername"; }, 50)) << TopModalName();
    Type(a.name);
    ASSERT_TRUE(TapWindow("enterok"));
    ASSERT_TRUE(TickUntil([this] { return TopModalName() == "mainmenu"; }, 50)) << TopModalName();
    ++count;
    ASSERT_EQ(settings->GetNumUsers(), count);
    EXPECT_EQ(settings->GetCurrentUser(), count - 1);
    EXPECT_EQ(std::string(settings->GetCurrentUserName().get_utf8()), a.name);
    EXPECT_EQ(TextOf("welcome0"), greeting(a.name));
    EXPECT_EQ(Shown("newplayer"), a.offered);
    EXPECT_EQ(FindWindow("newplayer")->IsVisible(), a.offered);
  }
  TapWindow("newplayer");
  Ticks(3);
  EXPECT_EQ(TopModalName(), "mainmenu") << "a hidden button opens nothing";
  EXPECT_EQ(settings->GetNumUsers(), 5);

  ASSERT_TRUE(TapWindow("changeplayer"));
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "chooseplayer"; }, 50)) << TopModalName();
  EXPECT_FALSE(Shown("newplayer")) << "the choice's own, at five";
  ASSERT_TRUE(TapWindow("button0"));
  ASSERT_TRUE(TapWindow("delete"));
  Ticks(2);
  ASSERT_EQ(settings->GetNumUsers(), 4);
  ASSERT_TRUE(TapWindow("back"));
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "mainmenu"; }, 50)) << TopModalName();
  EXPECT_TRUE(Shown("newplayer"));
  EXPECT_EQ(TextOf("welcome0"), greeting(std::string(settings->GetCurrentUserName().get_utf8())));
  EXPECT_EQ(std::string(settings->GetCurrentUserName().get_utf8()), "Eve");

  SetProfiles({"P1", "P2", "P3", "P4", "P5"}, 2);
  OpenMenuScreen("scripts/mainmenu.lua", "mainmenu");
  EXPECT_FALSE(FindWindow("newplayer")->IsVisible());
  EXPECT_EQ(TextOf("welcome0"), greeting("P3"));
  EXPECT_EQ(ErrorLines(), 0u) << AllLog();
}

// Once their window is gone the globals do nothing and say so in one line
// each.
TEST_F(ProfilesTest, TheGlobalsOfAClosedChoiceDoNothing) {
  OpenMainMenu();
  SetProfiles({"Ann", "Bo"}, 1);
  OpenTop("scripts/chooseplayer.lua", "chooseplayer");
  ASSERT_TRUE(RunLua("PopModal('chooseplayer')"));
  Ticks(3);
  for (const char* global : {"SetPlayerChoices", "GetCurrentSelectedUser", "GetSelectedPlayerName"}) {
    SCOPED_TRACE(global);
    const size_t before = LoggedCount(global);
    EXPECT_EQ(Eval(std::string(global) + "() == nil"), "true");
    EXPECT_EQ(LoggedCount(global), before + 1);
  }
}

}  // namespace
