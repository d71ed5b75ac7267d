// The game's event callback on the running game: the deactivation (code 0)
// and activation (code 1) of event 12 with their steps, another code that
// only pauses, the level paused as the focus window or found by its name,
// the display change, touches, a failed connection and a launch from a
// local notification.
#include <map>

#include "app/gameplayboosts/gameplayboostmanager.h"
#include "app/settings.h"
#include "core/classidentity.h"
#include "core/prefs.h"
#include "core/sound/soundmanager.h"
#include "core/window/message.h"
#include "core/window/screen.h"
#include "core/window/window.h"
#include "core/window/window_types.h"
#include "gameshell_fixture.h"
#include "host/audiosession.h"
#include "host/notify.h"
#include "host/timesource.h"
#include "shell/appdelegate.h"

namespace gameshelltest {
namespace {

// A stand-in of the level: it records the window messages it receives and
// how often it is asked to take the focus (which pauses a level).
class TLevelRecorder : public TWindow {
 public:
  JX_CLASS_IDENTITY(TLevelRecorder, TWindow)
  bool OnMessage(TMessage* message) override {
    mMessages.push_back(message->GetType());
    return true;
  }
  bool CanAcceptFocus() override {
    ++mFocusAsks;
    return true;
  }
  std::vector<int> mMessages;
  int mFocusAsks = 0;
};

class GameEvents : public GameShellTest {
 protected:
  // Puts a level stand-in below the screen, entered as "GameWindow" in the
  // type catalogue; focused or not, named "GameWindow" or not.
  TLevelRecorder* AddLevel(bool focused, const char* name) {
    jxTypeCatalogue().AddWindowType(str("GameWindow"), TLevelRecorder::ClassId());
    TWindowManager* windows = TWindowManager::GetInstance();
    auto* level = new TLevelRecorder();
    level->SetName(str(name));
    windows->GetScreen()->AdoptChild(level, false);
    if (focused) windows->SetFocus(level);
    level->mFocusAsks = 0;
    return level;
  }
  static int32_t GlobalPref(const char* key) {
    CV52::TPrefsBase* prefs = TSettings::GetInstance()->GetPreferences();
    return prefs ? prefs->GetInt(str(key), -7, -1) : -9;
  }
  static size_t Scheduled() { return TLocalNotificationScheduler::Main().GetScheduled().size(); }
  std::vector<std::string> BlockNamesAfter(size_t count) const {
    std::vector<std::string> names;
    for (const SBlock& b : BlocksAfter(count)) names.push_back(b.name);
    return names;
  }
};

}  // namespace

// Deactivation: the level paused, message 1001, the planning test's block, the boost counts, the first session, the exit time
// and, with notifications on, the eleven comeback notifications.
TEST_F(GameEvents, DeactivationRunsItsSteps) {
  for (const bool notificationsOn : {false, true}) {
    SCOPED_TRACE(notificationsOn);
    mOnEnter = [&] {
      TSettings& settings = *TSettings::GetInstance();
      if (settings.GetNumUsers() == 0) settings.CreateNewUser(str("Ann"));
      settings.SetCurrentUser(0);
      settings.SetNotificationsState(notificationsOn);
      TLocalNotificationScheduler::Main().CancelAll();
      TLevelRecorder* level = AddLevel(true, "level");
      // A boost count changed behind the inventory's back is written over.
      TGameplayBoostManager* boosts = TGameplayBoostManager::GetInstance();
      ASSERT_NE(boosts, nullptr);
      ASSERT_FALSE(boosts->GetBoosts().empty());
      const str boost = boosts->GetBoosts().begin()->first;
      settings.SetGameplayBoostCount(boost, 42);
      TManualTimeScope wall(5000);
      wall.SetWallSeconds(1700000000);
      const size_t before = Blocks().size();

      EXPECT_EQ(Event(TEvent::kActivateEvent, 0), 1);
      EXPECT_EQ(level->mFocusAsks, 1);
      TWindowManager::GetInstance()->DispatchMessages();
      EXPECT_EQ(level->mMessages, std::vector<int>{kDeactivateMessage});
      const std::vector<std::string> names = BlockNamesAfter(before);
      ASSERT_EQ(names.size(), 1u);
      EXPECT_TRUE(names[0] == "Planning_Back_Button_A" || names[0] == "Planning_Back_Button_B") << names[0];
      EXPECT_EQ(settings.GetGameplayBoostCount(boost), boosts->GetBoostCount(boost));
      EXPECT_EQ(GlobalPref("user_has_played_first_session"), 1);
      EXPECT_EQ(settings.GetAppExitTime(), 1700000000u);
      EXPECT_EQ(Scheduled(), notificationsOn ? 11u : 0u);
    };
    ASSERT_EQ(RunGame("400 terminate\n"), 0);
  }
}

// On deactivation, with a window named "connecting" in the top modal window
// (or the top modal window itself), the text "PopModal('connecting')" runs,
// which closes the modal window of that name; on activation nothing closes.
TEST_F(GameEvents, DeactivationClosesTheConnectingWindow) {
  const struct {
    const char* topName;
    const char* childName;
    int code;
    const char* topAfter;
  } cases[] = {{"connecting", "", 0, "mainmenu"},
               // The text closes a modal window of that name only.
               {"dialog", "connecting", 0, "dialog"},
               {"dialog", "other", 0, "dialog"},
               {"connecting", "", 1, "connecting"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.topName << " " << c.childName << " " << c.code);
    std::string topAfter;
    mOnFrame = [&](int frame) {
      if (frame == 10) {
        auto* top = new TModalWindow();
        top->SetName(str(c.topName));
        TWindowManager::GetInstance()->PushModal(top);
        if (*c.childName) {
          auto* child = new TWindow();
          child->SetName(str(c.childName));
          top->AdoptChild(child, false);
        }
        EXPECT_EQ(Event(TEvent::kActivateEvent, c.code), 1);
      }
      if (frame == 20) topAfter = TopModalName();
    };
    ASSERT_EQ(RunGame("600 terminate\n"), 0);
    EXPECT_EQ(topAfter, c.topAfter);
  }
}

// Activation: the level paused, message 1002, the launch block, the device
// and profile blocks, notifications cancelled and the badge cleared, and
// the music's volume: silent while other audio plays or when the profile
// muted it, else 0.64.
TEST_F(GameEvents, ActivationRunsItsSteps) {
  const struct {
    bool otherAudio;
    int musicMute;
    float volume;
  } cases[] = {{false, 0, 0.64f}, {false, 1, 0.0f}, {true, 0, 0.0f}, {true, 1, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.otherAudio << " " << c.musicMute);
    mOnEnter = [&] {
      TSettings& settings = *TSettings::GetInstance();
      if (settings.GetNumUsers() == 0) settings.CreateNewUser(str("Ann"));
      settings.SetCurrentUser(0);
      settings.GetPreferences()->SetInt(str("musicmute"), c.musicMute, 0, true);
      TAudioSession::SetOtherAudioPlaying(c.otherAudio);
      TLocalNotificationScheduler::Main().Schedule(str("later"), 3600, false, 1, {});
      TLocalNotificationScheduler::Main().SetApplicationBadge(3);
      TLevelRecorder* level = AddLevel(true, "level");
      const size_t before = Blocks().size();

      EXPECT_EQ(Event(TEvent::kActivateEvent, 1), 1);
      TAudioSession::SetOtherAudioPlaying(false);
      EXPECT_EQ(level->mFocusAsks, 1);
      TWindowManager::GetInstance()->DispatchMessages();
      EXPECT_EQ(level->mMessages, std::vector<int>{kActivateMessage});
      const std::vector<SBlock> blocks = BlocksAfter(before);
      ASSERT_EQ(blocks.size(), 3u);
      EXPECT_TRUE(blocks[0].name == "GameLaunch_A" || blocks[0].name == "GameLaunch_B") << blocks[0].name;
      EXPECT_EQ(blocks[1].name, "Heartbeat_Device");
      ASSERT_FALSE(blocks[1].values.empty());
      EXPECT_EQ(blocks[1].values.back(), "\"iphone\"");
      EXPECT_EQ(blocks[2], (SBlock{"User_Profiles", {"1"}}));
      EXPECT_EQ(Scheduled(), 0u);
      EXPECT_EQ(TLocalNotificationScheduler::Main().GetApplicationBadge(), 0);
      EXPECT_FLOAT_EQ(TSoundManager::GetInstance()->GetVolume(1), c.volume);
    };
    ASSERT_EQ(RunGame("400 terminate\n"), 0);
  }
}

// Another code only pauses the level and reaches the window manager; the
// level is found by its name when it is not the focus window; without a
// level nothing is paused.
TEST_F(GameEvents, AnyActivationCodePausesTheLevelFoundByFocusOrName) {
  mOnEnter = [&] {
    const size_t before = Blocks().size();
    TLevelRecorder* focused = AddLevel(true, "level");
    EXPECT_EQ(Event(TEvent::kActivateEvent, 2), 1);
    EXPECT_EQ(focused->mFocusAsks, 1);
    TWindowManager::GetInstance()->DispatchMessages();
    EXPECT_TRUE(focused->mMessages.empty());
    EXPECT_TRUE(BlocksAfter(before).empty());

    // Not focused: found under its name, at any depth.
    TWindowManager::GetInstance()->SetFocus(nullptr);
    focused->mFocusAsks = 0;
    auto* holder = new TWindow();
    TWindowManager::GetInstance()->GetScreen()->AdoptChild(holder, false);
    auto* named = new TLevelRecorder();
    named->SetName(str("GameWindow"));
    holder->AdoptChild(named, false);
    named->mFocusAsks = 0;
    EXPECT_EQ(Event(TEvent::kActivateEvent, 2), 1);
    EXPECT_EQ(named->mFocusAsks, 1);
    EXPECT_EQ(focused->mFocusAsks, 0);
  };
  ASSERT_EQ(RunGame("400 terminate\n"), 0);
}

// A failed connection opens "scripts/connection_failed.lua"; a change of
// the display stores the full-screen switch; a tap reaches the first
// screen's button through the touch manager.
TEST_F(GameEvents, ConnectionFailureDisplayChangeAndTouches) {
  std::string afterFailure;
  int32_t fullScreen = -1;
  std::string afterTap;
  mOnFrame = [&](int frame) {
    // A player, so that the story goes straight to the map (without one the
    // name entry comes first).
    if (frame == 2) TSettings::GetInstance()->CreateNewUser(str("Ann"));
    if (frame == 12) {
      TSettings::GetInstance()->GetPreferences()->SetInt(str("fullscreen"), 5, -1, true);
      EXPECT_EQ(Event(TEvent::kDisplayChangeEvent), 1);
      fullScreen = TSettings::GetInstance()->GetPreferences()->GetInt(str("fullscreen"), -1, -1);
    }
    if (frame == 30) afterTap = TopModalName();
    if (frame == 31) {
      EXPECT_EQ(Event(TEvent::kConnectionFailedEvent), 1);
    }
    if (frame == 40) afterFailure = TopModalName();
  };
  // The main menu's "Story" button, which opens the venue map over it.
  ASSERT_EQ(RunGame("300 touch down 1 568 166\n320 touch up 1 568 166\n1000 terminate\n"), 0);
  EXPECT_NE(fullScreen, 5);
  EXPECT_TRUE(fullScreen == 0 || fullScreen == 1) << fullScreen;
  EXPECT_EQ(afterTap, "metamap_window");
  EXPECT_EQ(afterFailure, "connectionfailed");
}

// A connection that fails while a script's call is running (a button that
// opens a browser hears at once that it could not) still opens the dialog,
// and no script error is logged: a modal cannot wait inside that call.
TEST_F(GameEvents, AConnectionFailingInsideAScriptCallOpensItsDialog) {
  TDbgCapture log;
  std::string afterFailure;
  mOnFrame = [&](int frame) {
    if (frame == 2) TSettings::GetInstance()->CreateNewUser(str("Ann"));
    if (frame == 12) {
      TWindowManager* windows = TWindowManager::GetInstance();
      lua_State* L = windows->GetScript()->GetOwnState();
      lua_register(L, "FailConnectionInThisCall", [](lua_State*) -> int {
        Event(TEvent::kConnectionFailedEvent);
        return 0;
      });
      // The waiting screen flow runs it as a command, as it runs a button's.
      windows->DoLuaString(windows->GetScreen(), str("FailConnectionInThisCall()"));
    }
    if (frame == 60) afterFailure = TopModalName();
  };
  ASSERT_EQ(RunGame("1500 terminate\n"), 0);
  EXPECT_EQ(afterFailure, "connectionfailed");
  std::string lines;
  for (const std::string& line : log.Lines()) lines += line + "\n";
  EXPECT_FALSE(log.Contains("Lua error")) << lines;
}

// A launch from a local notification records its "Time_Period", empty
// when the notification has none (the metrics file quotes text that does
// not read as a number; an empty value is such text), whether it came due
// on the scheduler or was handed to the application delegate.
TEST_F(GameEvents, ALaunchFromANotificationRecordsItsTimePeriod) {
  const struct {
    std::map<str, str> data;
    bool toDelegate;
    const char* value;
  } cases[] = {
      {{{str("Time_Period"), str("3_Days")}}, false, "3_Days"},
      {{{str("other"), str("x")}}, false, "\"\""},
      {{{str("Time_Period"), str("7_Days")}}, true, "7_Days"},
      {{{str("other"), str("x")}}, true, "\"\""},
  };
  for (const auto& c : cases) {
    size_t before = 0;
    // After the activation at launch, which cancels what was scheduled.
    mOnFrame = [&](int frame) {
      if (frame != 5) return;
      before = Blocks().size();
      if (c.toDelegate) {
        ASSERT_NE(TAppDelegate::getInstance(), nullptr);
        TAppDelegate::getInstance()->didReceiveLocalNotification(c.data);
      } else {
        TLocalNotificationScheduler::Main().Schedule(str("come back"), 1, false, 0, c.data);
      }
    };
    ASSERT_EQ(RunGame("1600 terminate\n"), 0);
    std::vector<SBlock> launched;
    for (const SBlock& b : BlocksAfter(before))
      if (b.name == "Launched_Via_Notification") launched.push_back(b);
    std::string trace;
    for (const std::string& line : mTrace) trace += line + "\n";
    ASSERT_EQ(launched.size(), 1u) << c.value << "\n" << trace;
    EXPECT_EQ(launched[0].values, std::vector<std::string>{c.value});
  }
}

}  // namespace gameshelltest
