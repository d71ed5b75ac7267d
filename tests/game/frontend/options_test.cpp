// The options window, the music menu, the screen fade and the pause menu on
// the sample content: the switches the options take over from the current
// profile (or the global values) when they open, "soundoff" and the master
// volume restored, the mute toggles' preferences and volumes (other audio
// playing too), the notification switch and its metrics block; the music
// menu's do-nothing globals and its redraw once a second; the fade's pixels
// read back from Mesa for 0, 0.5, above 1, below 0 and NaN; every new
// screen reached from the main menu and left again; the pause menu pausing
// the level, opening the options over it, resuming it and leading back to
// the main menu; every global once its window is gone.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/settings.h"
#include "core/game_state.h"
#include "core/prefs.h"
#include "core/sound/soundmanager.h"
#include "core/window/button.h"
#include "frontend/musicmenu.h"
#include "frontend/options.h"
#include "frontend/screenfade.h"
#include "game/frontend/mainmenu_fixture.h"
#include "game/support/level_play_fixture.h"
#include "gameplay/gamelevel.h"
#include "support/game_state_recorder.h"

namespace {

using namespace CV52;
using frontendtest::MainMenuTest;

class OptionsTest : public MainMenuTest {
 protected:
  void OpenTop(const std::string& script, const std::string& modal) {
    OpenScreen(script);
    ASSERT_TRUE(TickUntil([&] { return TopModalName() == modal; }, 50)) << script << ": top " << TopModalName();
  }
  void CloseTop(const std::string& modal) {
    ASSERT_TRUE(RunLua("PopModal('" + modal + "')"));
    Ticks(2);
  }
  bool IsOn(const std::string& name) const {
    TButton* button = TWindow::GetCast<TButton>(FindWindow(name));
    return button && button->IsOn();
  }
  TPrefsBase* Prefs() const { return TSettings::GetInstance()->GetPreferences(); }
  int Pref(const char* key, int32_t profile) const { return Prefs()->GetInt(str(key), -7, profile); }
  float Volume(int type) const { return TSoundManager::GetInstance()->GetVolume(type); }
};

// Opening the options: "soundoff" 0 written for the profile, the master
// volume back at 1, and the three toggles as the profile (or, with
// "curuser" -1, the global slot) and the notification switch have them.
TEST_F(OptionsTest, OpeningTakesTheSwitchesOfTheCurrentProfile) {
  OpenMainMenu();
  const struct {
    bool profile;
    int music, effects;
    bool notifications;
  } cases[] = {
      {true, 1, 0, false},
      {true, 0, 1, true},
      {false, 1, 1, true},
      {false, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.profile << c.music << c.effects << c.notifications);
    TSettings* settings = TSettings::GetInstance();
    if (c.profile && settings->GetNumUsers() == 0) AddProfile("Ann");
    if (!c.profile) settings->SetCurrentUser(-1);
    if (c.profile) settings->SetCurrentUser(0);
    const int32_t profile = c.profile ? 0 : -1;
    Prefs()->SetInt(str("musicmute"), c.music, profile, true);
    Prefs()->SetInt(str("effectsmute"), c.effects, profile, true);
    // The other slot says the opposite, so a read of the wrong one shows.
    Prefs()->SetInt(str("musicmute"), 1 - c.music, c.profile ? -1 : 0, true);
    settings->SetNotificationsState(c.notifications);
    Prefs()->SetInt(str("soundoff"), 5, profile, true);
    TSoundManager::GetInstance()->SetVolume(0.25f);
    OpenTop("scripts/options.lua", "options");
    EXPECT_EQ(IsOn("musicmute"), c.music == 1);
    EXPECT_EQ(IsOn("effectsmute"), c.effects == 1);
    EXPECT_EQ(IsOn("notificationsOption"), !c.notifications);
    EXPECT_EQ(Pref("soundoff", profile), 0);
    ASSERT_NE(LastWrite("soundoff"), nullptr);
    EXPECT_EQ(LastWrite("soundoff")->profile, profile);
    EXPECT_FLOAT_EQ(Volume(-1), 1.0f);
    CloseTop("options");
  }
  EXPECT_EQ(ErrorLines(), 0u) << AllLog();
}

// Toggling twice comes back to where it started: music ends at 0.64 (0
// while another program plays audio), effects at 0.75; muted in between,
// each step saved at once. The buttons themselves toggle as they are
// tapped.
TEST_F(OptionsTest, TheMuteTogglesFlipTheProfileAndTheVolumes) {
  OpenMainMenu();
  AddProfile("Ann");
  for (bool otherAudio : {false, true}) {
    SCOPED_TRACE(otherAudio);
    SetOtherAudioPlaying(otherAudio);
    OpenTop("scripts/options.lua", "options");
    ASSERT_TRUE(TapWindow("musicmute"));
    EXPECT_TRUE(IsOn("musicmute"));
    EXPECT_EQ(Pref("musicmute", 0), 1);
    EXPECT_EQ(Volume(1), 0.0f);
    ASSERT_TRUE(TapWindow("musicmute"));
    EXPECT_FALSE(IsOn("musicmute"));
    EXPECT_EQ(Pref("musicmute", 0), 0);
    EXPECT_FLOAT_EQ(Volume(1), otherAudio ? 0.0f : 0.64f);

    ASSERT_TRUE(RunLua("ToggleEffectsMute()"));
    EXPECT_EQ(Pref("effectsmute", 0), 1);
    EXPECT_EQ(Volume(0), 0.0f);
    ASSERT_TRUE(RunLua("ToggleEffectsMute()"));
    EXPECT_EQ(Pref("effectsmute", 0), 0);
    EXPECT_FLOAT_EQ(Volume(0), 0.75f);
    // The global slot was never touched.
    EXPECT_EQ(Pref("musicmute", -1), -7);
    EXPECT_EQ(Pref("effectsmute", -1), -7);
    CloseTop("options");
  }
}

// ToggleNotifications flips the settings' switch and records the metrics
// block "Notifications_Enabled" each time.
TEST_F(OptionsTest, ToggleNotificationsFlipsTheSwitchAndRecordsIt) {
  std::vector<std::string> states;
  OpenMainMenu();
  Ticks(3);
  TGameState::RegisterHandler(new jxtest::TGameStateRecorder(&states));
  TSettings* settings = TSettings::GetInstance();
  settings->SetNotificationsState(true);
  OpenTop("scripts/options.lua", "options");
  EXPECT_FALSE(IsOn("notificationsOption"));
  ASSERT_TRUE(TapWindow("notificationsOption"));
  EXPECT_FALSE(settings->GetNotificationsState());
  ASSERT_TRUE(RunLua("ToggleNotifications()"));
  EXPECT_TRUE(settings->GetNotificationsState());
  size_t blocks = 0;
  for (const std::string& s : states)
    if (s == "begin-status=Notifications_Enabled") ++blocks;
  EXPECT_EQ(blocks, 2u);
}

// The music menu's globals change nothing; its task asks for a redraw once
// every 1000 ms and at no other tick.
TEST_F(OptionsTest, TheMusicMenuDoesNothingAndRedrawsOnceASecond) {
  OpenMainMenu();
  AddProfile("Ann");
  OpenTop("scripts/options.lua", "options");
  ASSERT_TRUE(TapWindow("music"));
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "musicmenu"; }, 50)) << TopModalName();
  Ticks(2);
  const size_t writes = mPrefWrites.size();
  const size_t sounds = mSounds.size();
  const float music = Volume(1), effects = Volume(0);
  ASSERT_TRUE(TapWindow("picker"));
  ASSERT_TRUE(TapWindow("musicaction"));
  ASSERT_TRUE(RunLua("ShowMusicPicker() DoMusicAction(3) DoMusicAction(-1)"));
  Ticks(2);
  EXPECT_EQ(mPrefWrites.size(), writes);
  EXPECT_EQ(Volume(1), music);
  EXPECT_EQ(Volume(0), effects);
  EXPECT_EQ(TopModalName(), "musicmenu");
  // Button presses may sound; nothing else starts.
  for (size_t i = sounds; i < mSounds.size(); ++i) EXPECT_NE(mSounds[i].name.find("sfx"), std::string::npos);

  // The redraws: draw (and once more after a tick, for what the taps left
  // to draw), then watch the flag tick by tick.
  Draw();
  Tick();
  Draw();
  std::vector<int> asked;
  for (int i = 0; i < 160; ++i) {
    Tick();
    if (mWm->NeedsRedraw()) {
      asked.push_back(mTick);
      Draw();
    }
  }
  ASSERT_GE(asked.size(), 3u);
  for (size_t i = 1; i < asked.size(); ++i) EXPECT_EQ(asked[i] - asked[i - 1], 1000 / kTickMs) << i;
  EXPECT_EQ(ErrorLines(), 0u) << AllLog();
}

// The fade over a picture, read back from Mesa: 0 and NaN leave it as it
// is (so do numbers below 0), 0.5 halves every channel, anything above 1 is
// black.
TEST_F(OptionsTest, TheFadeDarkensTheScreenByItsClampedFactor) {
  OpenMainMenu();
  OpenTop("scripts/fade_probe.lua", "fadeprobe");
  TScreenFade* fade = TWindow::GetCast<TScreenFade>(FindWindow("fade"));
  ASSERT_NE(fade, nullptr);
  const int points[][2] = {{5, 5}, {300, 200}, {568, 320}, {1100, 600}, {1130, 635}};
  Draw();
  std::vector<uint32_t> plain;
  for (const auto& p : points) plain.push_back(Pixel(p[0], p[1]));
  const struct {
    const char* call;
    float fade;
    float factor;
  } cases[] = {
      {"SetFade(0)", 0.0f, 1.0f},   {"SetFade(0.5)", 0.5f, 0.5f},   {"SetFade(1.7)", 1.0f, 0.0f},
      {"SetFade(0/0)", 0.0f, 1.0f}, {"SetFade(-3)", 0.0f, 1.0f},    {"SetFade(1)", 1.0f, 0.0f},
      {"SetFade(1/0)", 1.0f, 0.0f}, {"SetFade(-(0/0))", 0.0f, 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    ASSERT_TRUE(RunLua(c.call));
    EXPECT_EQ(fade->GetFade(), c.fade);
    Draw();
    for (size_t i = 0; i < plain.size(); ++i) {
      const uint32_t got = Pixel(points[i][0], points[i][1]);
      for (int shift : {16, 8, 0}) {
        const int want = static_cast<int>(std::lround(((plain[i] >> shift) & 0xFF) * c.factor));
        EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), want, 2) << i << " shift " << shift;
      }
    }
  }
  // The picture's colours are not all black, or the probe would prove
  // nothing.
  uint32_t any = 0;
  for (uint32_t p : plain) any |= p;
  EXPECT_NE(any, 0u);
}

// From the main menu every new screen is reached by taps and left again
// by its own buttons, back to the menu.
TEST_F(OptionsTest, EveryScreenIsReachedFromTheMenuAndLeftAgain) {
  OpenMainMenu();
  AddProfile("Ann");
  ASSERT_TRUE(RunLua("SetWelcomeName()"));
  Tick();
  const struct {
    const char* tap;
    const char* then;
  } steps[] = {
      {"options", "options"},     {"music", "musicmenu"},         {"back", "options"},
      {"back", "mainmenu"},       {"changeplayer", "chooseplayer"}, {"newplayer", "entername"},
      {"cancel", "chooseplayer"}, {"editname", "entername"},      {"cancel", "chooseplayer"},
      {"back", "mainmenu"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.tap);
    ASSERT_TRUE(TapWindow(step.tap));
    ASSERT_TRUE(TickUntil([&] { return TopModalName() == step.then; }, 50)) << TopModalName();
  }
  EXPECT_EQ(TSettings::GetInstance()->GetNumUsers(), 1);
  EXPECT_EQ(ErrorLines(), 0u) << AllLog();
}

// Every global of these windows, called once its window is gone, does
// nothing and logs one line naming itself.
TEST_F(OptionsTest, TheGlobalsOfClosedWindowsDoNothing) {
  OpenMainMenu();
  AddProfile("Ann");
  OpenTop("scripts/options.lua", "options");
  CloseTop("options");
  OpenTop("scripts/musicmenu.lua", "musicmenu");
  CloseTop("musicmenu");
  OpenTop("scripts/fade_probe.lua", "fadeprobe");
  CloseTop("fadeprobe");
  const size_t writes = mPrefWrites.size();
  for (const char* call : {"ToggleMusicMute()", "ToggleEffectsMute()", "ToggleNotifications()", "ShowMusicPicker()",
                           "DoMusicAction(2)", "SetFade(0.5)"}) {
    SCOPED_TRACE(call);
    const std::string global = std::string(call).substr(0, std::string(call).find('('));
    const size_t before = LoggedCount(global);
    ASSERT_TRUE(RunLua(call));
    EXPECT_EQ(LoggedCount(global), before + 1);
  }
  EXPECT_EQ(mPrefWrites.size(), writes);
}

class PauseMenuTest : public leveltest::LevelPlayTest {
 protected:
  // The windows in the tree below `window`, itself included.
  static size_t WindowsBelow(const TWindow* window) {
    size_t n = 1;
    for (int i = 0; i < window->GetChildCount(); ++i) n += WindowsBelow(window->GetChild(i));
    return n;
  }
};

// The HUD's pause button pauses the level and opens the pause menu; the
// options open over it and close back onto it with the level still
// paused; "resume" resumes the level and closes the menu; a second pause
// and "mainmenu" leave the level for the main menu, its window gone and
// the window tree as it was at the first main menu.
TEST_F(PauseMenuTest, ThePauseMenuPausesResumesAndLeavesTheLevel) {
  ASSERT_TRUE(StartContent());
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "mainmenu"; }, 50)) << TopModalName();
  Ticks(3);
  const size_t menuWindows = WindowsBelow(mScreen);
  TGameLevel* level = PlayOpenedLevel(1, 0);
  ASSERT_NE(level, nullptr);
  ASSERT_TRUE(TapWindow("pause"));
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "pausemenu"; }, 50)) << TopModalName();
  EXPECT_EQ(level->GetGameMode(), TGameLevel::GM_PAUSED);
  ASSERT_TRUE(TapWindow("options"));
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "options"; }, 50)) << TopModalName();
  Ticks(20);
  EXPECT_EQ(level->GetGameMode(), TGameLevel::GM_PAUSED);
  ASSERT_TRUE(TapWindow("back"));
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "pausemenu"; }, 50)) << TopModalName();
  EXPECT_EQ(level->GetGameMode(), TGameLevel::GM_PAUSED);
  ASSERT_TRUE(TapWindow("resume"));
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "maingamewindow"; }, 50)) << TopModalName();
  EXPECT_EQ(level->GetGameMode(), TGameLevel::GM_PLAY);

  ASSERT_TRUE(TapWindow("pause"));
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "pausemenu"; }, 50)) << TopModalName();
  EXPECT_EQ(level->GetGameMode(), TGameLevel::GM_PAUSED);
  ASSERT_TRUE(TapWindow("mainmenu"));
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "mainmenu"; }, 50)) << TopModalName();
  Ticks(3);
  EXPECT_EQ(Level(), nullptr);
  EXPECT_EQ(WindowsBelow(mScreen), menuWindows);
  // No script failed (the sample level's own content notes aside).
  for (const SLogLine& l : LogLines())
    if (l.line.find("has no description file") == std::string::npos)
      EXPECT_EQ(l.line.find("ERROR"), std::string::npos) << l.line;
}

}  // namespace
