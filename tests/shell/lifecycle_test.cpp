// The application's life on the headless back end: the staged start-up, the
// frame chain, activation and resignation, memory warnings, URLs,
// notifications and the two ways the process ends.
#include <gmock/gmock.h>

#include <algorithm>

#include "core/display.h"
#include "core/platform.h"
#include "core/platformdata.h"
#include "core/platformservices.h"
#include "core/services.h"
#include "core/net/notifications.h"
#include "core/window/message.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "host/headlessapp.h"
#include "host/runloop.h"
#include "host/timesource.h"
#include "core/sound/sound.h"
#include "core/sound/soundmanager.h"
#include "shell/appdelegate.h"
#include "shell/outsideservices.h"
#include "shell/handheldplatform.h"
#include "shell/pngimage.h"
#include "shell_fixture.h"

using namespace CV52;
using shelltest::ShellFixture;

namespace {

class Lifecycle : public ShellFixture {};

// Counts how often the main run loop polls, and when: a run-loop pump shows
// up as polls at moments when nothing else is due.
class TPollWatch : public TRunLoopSource {
 public:
  TPollWatch() { TRunLoop::Main().AddSource(this); }
  ~TPollWatch() override { TRunLoop::Main().RemoveSource(this); }
  bool Poll() override {
    times.push_back(jxTimeSource().NowNs());
    return false;
  }
  bool PolledAt(int64_t ns) const { return std::find(times.begin(), times.end(), ns) != times.end(); }
  std::vector<int64_t> times;
};

// A sound instance the sound manager pauses and resumes with the others; it
// never plays, so the streaming thread keeps it.
std::shared_ptr<TSoundInstance> RegisterSilentInstance() {
  auto instance = std::make_shared<TSoundInstance>(nullptr, false);
  instance->PostConstruct();
  TSoundManager::GetInstance()->RegisterNewSoundInstance(instance);
  return instance;
}

int gCachesFreed = 0;
void FreeCaches() { ++gCachesFreed; }

}  // namespace

TEST_F(Lifecycle, StagedStartUpThenFramesOneMillisecondApart) {
  mRefreshHz = 0;  // steps the frame timer's 1 ms cadence, with no display to wait for
  // A memory warning shows whether the services exist: before them it is
  // dropped, after them the game hears event 15.
  ASSERT_EQ(RunShell("60 memory-warning\n70 memory-warning\n160 terminate\n"), 0);
  const auto events = mGame.Events();
  ASSERT_GE(events.size(), 3u);
  const auto lows = std::count_if(events.begin(), events.end(), [](const TEvent& e) { return e.type == 15; });
  EXPECT_EQ(lows, 1) << "only the warning after the first firing (66.7 ms) reaches the game";

  const auto init = mGame.Of("init");
  ASSERT_EQ(init.size(), 1u);
  EXPECT_NEAR(Ms(init[0].ns), 133.333, 0.001);

  // The second firing: event 20, the activation, then the first frame.
  std::vector<std::string> order;
  for (const auto& c : mGame.calls) {
    if (Ms(c.ns) > 133.4) break;
    order.push_back(c.what == "event" ? "event " + std::to_string(c.event.type) + "/" + std::to_string(c.event.code)
                                      : c.what);
  }
  const std::vector<std::string> expected = {"event 15/0", "init", "event 20/1", "event 12/1", "update", "draw"};
  EXPECT_EQ(order, expected);

  const auto updates = mGame.Of("update");
  ASSERT_GE(updates.size(), 20u);
  EXPECT_NEAR(Ms(updates[0].ns), 133.333, 0.001);
  // The first frame's time counts from the frame controller's creation at
  // launch, so it holds the whole start-up.
  EXPECT_FLOAT_EQ(updates[0].seconds, 0.133f);
  for (size_t i = 1; i < updates.size(); ++i) {
    EXPECT_EQ(updates[i].ns - updates[i - 1].ns, 1000000) << i;
    EXPECT_FLOAT_EQ(updates[i].seconds, 0.001f) << i;
  }
  EXPECT_EQ(mGame.Of("draw").size(), updates.size());

  // The trace holds the same, in milliseconds since launch.
  ASSERT_GE(mTrace.size(), 3u);
  EXPECT_EQ(mTrace[0], "70.000 type=15 code=0 x=0 y=0 mod=0");
  EXPECT_EQ(mTrace[1], "133.333 type=20 code=1 x=0 y=0 mod=0");
  EXPECT_EQ(mTrace[2], "133.333 type=12 code=1 x=0 y=0 mod=0");
}

// With the device's display behind the headless surface, the frame timer
// still re-arms 1 ms after each frame, but the present holds the main thread
// until the display's next refresh: one frame per refresh, counted here on
// the manual clock. Input that comes during the wait is handled when the
// present returns, before the next frame.
TEST_F(Lifecycle, PacedFramesFollowTheDisplaysRefreshOneMillisecondAfterIt) {
  ASSERT_EQ(mRefreshHz, 60);
  ASSERT_EQ(RunShell("1005 memory-warning\n60000 terminate\n"), 0);
  const auto updates = mGame.Of("update");
  // The first frame at the start-up's second firing (133.333 ms); each later
  // one 1 ms after refresh 9, 10, ... (the display refreshes every 16.667 ms
  // from launch); the last before 60 s follows refresh 3599.
  ASSERT_EQ(updates.size(), 3592u);
  EXPECT_NEAR(Ms(updates[0].ns), 133.333, 0.001);
  EXPECT_FLOAT_EQ(updates[0].seconds, 0.133f);
  EXPECT_FLOAT_EQ(updates[1].seconds, 0.018f) << "the frame at 151 ms after the one at 133.333 ms";
  size_t offBeat = 0;
  for (size_t i = 1; i < updates.size(); ++i) {
    const int64_t refresh = mLaunchNs + static_cast<int64_t>(i + 8) * 1000000000 / 60;
    if (updates[i].ns != refresh + 1000000 || (updates[i].seconds != 0.016f && updates[i].seconds != 0.017f && i > 1))
      ++offBeat;
  }
  EXPECT_EQ(offBeat, 0u) << "every frame 1 ms after a refresh, 16 or 17 platform milliseconds after the last";
  EXPECT_EQ(mGame.Of("draw").size(), updates.size());
  // The warning due at 1005 ms came while the frame of 1001 ms waited for the
  // refresh at 1016.667 ms; it reaches the game then, before the next frame.
  std::vector<double> lows;
  for (const auto& c : mGame.calls)
    if (c.what == "event" && c.event.type == TEvent::kLowMemoryEvent) lows.push_back(Ms(c.ns));
  EXPECT_EQ(lows, (std::vector<double>{1016.667}));
  const auto next = std::find_if(updates.begin(), updates.end(), [&](const auto& u) { return Ms(u.ns) > 1016.667; });
  ASSERT_NE(next, updates.end());
  EXPECT_DOUBLE_EQ(Ms(next->ns), 1017.667);
}

TEST_F(Lifecycle, ActivationDuringLaunchRunsOnceAndASecondActivationAddsNoChain) {
  mRefreshHz = 0;  // steps the frame timer's 1 ms cadence, with no display to wait for
  int updatesSeen = 0;
  mGame.onUpdate = [&](float) {
    // A repeated activation while active, as a platform may send one.
    if (++updatesSeen == 5) TAppDelegate::getInstance()->applicationDidBecomeActive();
  };
  ASSERT_EQ(RunShell("170.5 terminate\n"), 0);
  std::vector<int> kinds;
  for (const TEvent& e : mGame.Events()) kinds.push_back(e.type * 10 + e.code);
  // 20 then 12(1) once at start-up, and the repeated activation's 12(1).
  EXPECT_EQ(kinds, (std::vector<int>{201, 121, 121}));
  // One chain: frames stay 1 ms apart, 133.333 ms to 170.333 ms.
  const auto updates = mGame.Of("update");
  ASSERT_EQ(updates.size(), 38u);
  for (size_t i = 1; i < updates.size(); ++i) EXPECT_EQ(updates[i].ns - updates[i - 1].ns, 1000000) << i;
}

TEST_F(Lifecycle, ResignCancelsTouchesPausesSoundsAndStopsFrames) {
  mRefreshHz = 0;  // steps the frame timer's 1 ms cadence, with no display to wait for
  std::shared_ptr<TSoundInstance> sound;
  std::vector<std::pair<double, bool>> paused;  // at each activation event and the first frame after
  uint32_t platformMsAtResign = 0;
  mGame.onInit = [&] { sound = RegisterSilentInstance(); };
  mGame.onEvent = [&](const TEvent& e) {
    if (e.type == TEvent::kTouchEvent) platformMsAtResign = jxGetMsSinceStart();
    if (e.type == TEvent::kActivateEvent && sound) paused.emplace_back(Ms(jxTimeSource().NowNs()), sound->IsPaused());
  };
  mGame.onUpdate = [&](float) {
    if (Ms(jxTimeSource().NowNs()) == 301.0) paused.emplace_back(301.0, sound->IsPaused());
  };
  ASSERT_EQ(RunShell("200 resign\n300 activate\n305.5 terminate\n"), 0);

  std::vector<TEvent> atResign;
  for (const auto& c : mGame.calls)
    if (c.what == "event" && Ms(c.ns) == 200.0) atResign.push_back(c.event);
  ASSERT_EQ(atResign.size(), 2u);
  ASSERT_EQ(atResign[0].type, TEvent::kTouchEvent);
  ASSERT_TRUE(atResign[0].touches);
  ASSERT_EQ(atResign[0].touches->Size(), 1);
  const TEvent::TTouchInfo cancel = atResign[0].touches->GetFront();
  EXPECT_EQ(cancel.touch, 0xDADABABAu);
  EXPECT_EQ(cancel.phase, TEvent::TTouchInfo::kCancelled);
  EXPECT_EQ(cancel.x, 0);
  EXPECT_EQ(cancel.y, 0);
  EXPECT_EQ(cancel.time, platformMsAtResign) << "the cancel carries the moment of the resignation";
  EXPECT_EQ(atResign[1].type, TEvent::kActivateEvent);
  EXPECT_EQ(atResign[1].code, 0);

  // Sounds: paused before the game hears 12(0); resumed right after it hears
  // 12(1).
  EXPECT_EQ(paused, (std::vector<std::pair<double, bool>>{{133.333, false}, {200.0, true}, {300.0, true}, {301.0, false}}));

  // No frame while inactive; the first one after reactivation, 1 ms later,
  // counts from the last frame before the resignation (at 199.333 ms).
  const auto updates = mGame.Of("update");
  std::vector<float> after;
  for (const auto& u : updates) {
    EXPECT_FALSE(Ms(u.ns) > 200.0 && Ms(u.ns) < 301.0) << Ms(u.ns);
    if (Ms(u.ns) >= 300.0) after.push_back(u.seconds);
  }
  ASSERT_EQ(after.size(), 5u);
  EXPECT_FLOAT_EQ(after[0], 0.102f);
  EXPECT_FLOAT_EQ(after[1], 0.001f);
  // The trace shows the cancelled touch.
  const auto line = std::find_if(mTrace.begin(), mTrace.end(), [](const std::string& l) { return l.rfind("200.000 type=14", 0) == 0; });
  ASSERT_NE(line, mTrace.end());
  EXPECT_NE(line->find(" touch=3671767738,3,0,0,"), std::string::npos) << *line;
}

namespace {

// Registers a silent sound instance as soon as the sound manager exists.
class TSoundOnceBuilt : public TRunLoopSource {
 public:
  TSoundOnceBuilt() { TRunLoop::Main().AddSource(this); }
  ~TSoundOnceBuilt() override { TRunLoop::Main().RemoveSource(this); }
  bool Poll() override {
    if (!sound && TSoundManager::GetInstance()) sound = RegisterSilentInstance();
    return false;
  }
  std::shared_ptr<TSoundInstance> sound;
};

}  // namespace

TEST_F(Lifecycle, ResignBeforeTheGameStartedSendsNothingAndLeavesSounds) {
  mRefreshHz = 0;  // steps the frame timer's 1 ms cadence, with no display to wait for
  TSoundOnceBuilt built;
  bool pausedAtInit = true;
  mGame.onInit = [&] { pausedAtInit = built.sound && built.sound->IsPaused(); };
  // The services exist from 66.7 ms; the game starts at 133.3 ms.
  ASSERT_EQ(RunShell("100 resign\n300 activate\n302.5 terminate\n"), 0);
  ASSERT_TRUE(built.sound);
  EXPECT_FALSE(pausedAtInit) << "the early resignation left the sounds alone";
  std::vector<std::pair<int, double>> events;
  for (const auto& c : mGame.calls)
    if (c.what == "event") events.emplace_back(c.event.type * 10 + c.event.code, Ms(c.ns));
  // Started inactive: event 20 only; the activation at 300 ms starts the game's frames.
  EXPECT_EQ(events, (std::vector<std::pair<int, double>>{{201, 133.333}, {121, 300.0}}));
  const auto updates = mGame.Of("update");
  ASSERT_EQ(updates.size(), 2u);
  EXPECT_DOUBLE_EQ(Ms(updates[0].ns), 301.0);
  EXPECT_FLOAT_EQ(updates[0].seconds, 0.301f) << "counts from launch";
}

TEST_F(Lifecycle, AnInterruptionOwnsTheSounds) {
  std::shared_ptr<TSoundInstance> sound;
  bool pausedAtResign = true;
  mGame.onInit = [&] {
    sound = RegisterSilentInstance();
    TSoundManager::GetInstance()->SystemPause(true);
  };
  mGame.onEvent = [&](const TEvent& e) {
    if (e.type == TEvent::kActivateEvent && e.code == 0) pausedAtResign = sound->IsPaused();
  };
  ASSERT_EQ(RunShell("200 resign\n210 terminate\n"), 0);
  EXPECT_FALSE(pausedAtResign) << "during the system's pause the shell leaves the sounds alone";
}

TEST_F(Lifecycle, MemoryWarningsFreeCachesAtMostEveryTwoSecondsButAlwaysTellTheGame) {
  gCachesFreed = 0;
  TEngineServices::Get().GetLifecycleHooks().releaseTextCaches = &FreeCaches;
  ASSERT_EQ(RunShell("2100 memory-warning\n3600 memory-warning\n6000 memory-warning\n6000.5 terminate\n"), 0);
  std::vector<double> lows;
  for (const auto& c : mGame.calls)
    if (c.what == "event" && c.event.type == TEvent::kLowMemoryEvent) lows.push_back(Ms(c.ns));
  EXPECT_EQ(lows, (std::vector<double>{2100.0, 3600.0, 6000.0}));
  EXPECT_EQ(gCachesFreed, 2) << "the warning 1500 ms after a release frees nothing";
}

TEST_F(Lifecycle, UrlLaunchSkipsThePumpAndTheUrlArrivesOnceThePlatformExists) {
  TPollWatch watch;
  ASSERT_EQ(RunShell("0 launch-url wedding://open?venue=2\n400 open-url wedding://again\n400.5 terminate\n"), 0);
  std::vector<std::pair<std::string, double>> urls;
  for (const auto& c : mGame.calls)
    if (c.what == "event" && c.event.type == TEvent::kOpenURLEvent) urls.emplace_back(c.event.text.get_utf8(), Ms(c.ns));
  // Refused at launch (no platform yet), retried 0.15 s later.
  EXPECT_EQ(urls, (std::vector<std::pair<std::string, double>>{{"wedding://open?venue=2", 150.0},
                                                                {"wedding://again", 400.0}}));
  for (const TEvent& e : mGame.Events()) {
    if (e.type == TEvent::kOpenURLEvent) {
      EXPECT_EQ(e.code, 0);
    }
  }
  EXPECT_EQ(mSocial->mUrls.size(), 2u) << "each URL is offered to the social client first, once";
  // No pump: nothing polls the run loop at 50 ms or 100 ms.
  EXPECT_FALSE(watch.PolledAt(mLaunchNs + 50000000));
  EXPECT_FALSE(watch.PolledAt(mLaunchNs + 100000000));
}

TEST_F(Lifecycle, ThePumpRunsUntilTheSplashLeavesAndForeverWithoutOne) {
  mRefreshHz = 0;  // steps the frame timer's 1 ms cadence, with no display to wait for
  {
    TPollWatch watch;
    ASSERT_EQ(RunShell("260 terminate\n"), 0);
    // No launch image: every 50 ms for the life of the application.
    for (int ms : {50, 100, 150, 200, 250}) EXPECT_TRUE(watch.PolledAt(mLaunchNs + ms * 1000000LL)) << ms;
  }
  shelltest::TGameLog second;
  shelltest::Log() = &second;
  // A launch image: the pump stops once the splash has left the screen.
  std::vector<uint8_t> pixels(640 * 1136 * 4, 0x80);
  ASSERT_TRUE(jxWritePng(Content("Default-568h.png").c_str(), 640, 1136, pixels.data()));
  TPollWatch watch;
  ASSERT_EQ(RunShell("260 terminate\n"), 0);
  for (int ms : {50, 100, 150}) EXPECT_TRUE(watch.PolledAt(mLaunchNs + ms * 1000000LL)) << ms;
  for (int ms : {200, 250}) EXPECT_FALSE(watch.PolledAt(mLaunchNs + ms * 1000000LL)) << ms;
}

TEST_F(Lifecycle, QuitRequestEndsTheProcessWithStatus255AtTheNextFrame) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        int frames = 0;
        mGame.onUpdate = [&](float) {
          if (++frames == 3) TPlatform::Exit(0);
          if (frames > 3) std::fprintf(stderr, "frame after the quit\n");
        };
        mGame.calls.reserve(64);
        RunShell("1000 terminate\n");
        std::fprintf(stderr, "the run returned\n");
        std::exit(0);
      },
      // The quit is the game's own: no line calls it forbidden.
      testing::ExitedWithCode(255),
      testing::AllOf(testing::Not(testing::HasSubstr("not permitted")),
                     testing::Not(testing::HasSubstr("frame after the quit")),
                     testing::Not(testing::HasSubstr("the run returned"))));
}

TEST_F(Lifecycle, ADispatchedQuitMessageEndsTheProcessWithStatus255AtTheNextFrame) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        int frames = 0;
        mGame.onUpdate = [&](float) {
          TWindowManager* windows = TWindowManager::GetInstance();
          if (!windows) return;
          if (++frames == 3) {
            windows->PostWindowMessage(new TMessage(TMessage::kQuitNow, str("quit"), nullptr));
            windows->DispatchMessages();
            const TPlatform* platform = TPlatform::GetInstance();
            if (windows->GetQueuedMessageCount() == 0 && platform && platform->GetData() &&
                platform->GetData()->IsQuitRequested())
              std::fprintf(stderr, "quit flag set\n");
          }
          if (frames > 3) std::fprintf(stderr, "frame after the quit\n");
        };
        mGame.calls.reserve(64);
        RunShell("1000 terminate\n");
        std::fprintf(stderr, "the run returned\n");
        std::exit(0);
      },
      // Nothing comes between the dispatch and the end: no frame ran after it.
      testing::ExitedWithCode(255),
      testing::AllOf(testing::HasSubstr("quit flag set\n"), testing::Not(testing::HasSubstr("frame after the quit")),
                     testing::Not(testing::HasSubstr("the run returned")),
                     testing::Not(testing::HasSubstr("not permitted"))));
}

TEST_F(Lifecycle, TerminationRunsTheShutdownSequenceAndAnswersZero) {
  bool scriptClosedAtShutdown = false;
  mGame.onShutdown = [&] {
    TPlatform* platform = TPlatform::GetInstance();
    scriptClosedAtShutdown = platform && platform->GetWindowManager() && platform->GetWindowManager()->GetScript() &&
                             platform->GetWindowManager()->GetScript()->IsCloseRequested();
  };
  EXPECT_EQ(RunShell("200 terminate\n"), 0);
  EXPECT_TRUE(scriptClosedAtShutdown) << "the window script is closed before the game's shutdown routine";
  const auto shutdown = mGame.Of("shutdown");
  ASSERT_EQ(shutdown.size(), 1u);
  EXPECT_DOUBLE_EQ(Ms(shutdown[0].ns), 200.0);
  EXPECT_EQ(TPlatform::GetInstance(), nullptr);
  EXPECT_EQ(TDisplay::GetInstance(), nullptr);
  EXPECT_EQ(mSocial->mShutDowns, 1);
}

// A game that cannot go on asks the platform to end the run: the frame
// that asked finishes, no frame and no scripted input follow, the shutdown
// sequence runs as for a termination, and the run answers the first status
// asked for, 0 as well as any other.
TEST_F(Lifecycle, AnEndTheGameAsksForRunsTheShutdownSequenceAndAnswersItsStatus) {
  const struct {
    int first, second;
  } cases[] = {{3, 5}, {0, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    mGame.calls.clear();
    int frames = 0;
    int framesAfterTheEnd = 0;
    bool ended = false;
    mGame.onUpdate = [&](float) {
      if (ended) ++framesAfterTheEnd;
      if (++frames == 3) {
        TEngineServices::Get().GetPlatformServices().EndRun(c.first);
        TEngineServices::Get().GetPlatformServices().EndRun(c.second);
        ended = true;
      }
    };
    EXPECT_EQ(RunShell("800 touch down 1 10 10\n850 touch up 1 10 10\n1000 terminate\n"), c.first);
    EXPECT_EQ(framesAfterTheEnd, 0);
    const auto shutdown = mGame.Of("shutdown");
    ASSERT_EQ(shutdown.size(), 1u);
    EXPECT_LT(Ms(shutdown[0].ns), 800.0) << "ended at once, before the script's input";
    for (const TEvent& e : mGame.Events()) EXPECT_NE(e.type, TEvent::kTouchEvent);
    EXPECT_EQ(TPlatform::GetInstance(), nullptr);
    EXPECT_EQ(TDisplay::GetInstance(), nullptr);
  }
}

TEST_F(Lifecycle, TerminationBeforeTheServicesOnlyDropsTheDisplay) {
  EXPECT_EQ(RunShell("30 terminate\n"), 0);
  EXPECT_TRUE(mGame.calls.empty());
  EXPECT_EQ(TDisplay::GetInstance(), nullptr);
  EXPECT_EQ(TPlatform::GetInstance(), nullptr);
}

namespace {

// Notes whether the services existed at some turn of the run loop.
class TServicesWatch : public TRunLoopSource {
 public:
  TServicesWatch() { TRunLoop::Main().AddSource(this); }
  ~TServicesWatch() override { TRunLoop::Main().RemoveSource(this); }
  bool Poll() override {
    if (TPlatform::GetInstance()) sawServices = true;
    return false;
  }
  bool sawServices = false;
};

}  // namespace

TEST_F(Lifecycle, AnEndBetweenTheServicesAndTheGamesStartShutsDownOnlyWhatStarted) {
  // The services are built at 66.7 ms and the game starts at 133.3 ms: an
  // end in between tears the services down but never calls the game, whose
  // init has not run.
  for (const char* script : {"67 terminate\n", "100 close\n", "133 close\n"}) {
    mGame = shelltest::TGameLog();
    TServicesWatch watch;
    EXPECT_EQ(RunShell(script), 0) << script;
    EXPECT_TRUE(watch.sawServices) << script;
    EXPECT_TRUE(mGame.Of("init").empty()) << script;
    EXPECT_TRUE(mGame.Of("shutdown").empty()) << script << ": no shutdown without init";
    EXPECT_EQ(TPlatform::GetInstance(), nullptr) << script;
  }
  // From the game's start on, its shutdown runs once.
  mGame = shelltest::TGameLog();
  EXPECT_EQ(RunShell("134 close\n"), 0);
  EXPECT_EQ(mGame.Of("init").size(), 1u);
  EXPECT_EQ(mGame.Of("shutdown").size(), 1u);
}

namespace {

// Hands the delegate a local notification at the run loop's first turn
// after launch, before any service exists.
class TEarlyNotification : public TRunLoopSource {
 public:
  TEarlyNotification() { TRunLoop::Main().AddSource(this); }
  ~TEarlyNotification() override { TRunLoop::Main().RemoveSource(this); }
  bool Poll() override {
    if (mSent || !TAppDelegate::getInstance()) return false;
    mSent = true;
    TAppDelegate::getInstance()->didReceiveLocalNotification({{"level", "3"}});
    return false;
  }
  bool mSent = false;
};

}  // namespace

TEST_F(Lifecycle, LocalNotificationDataIsReadableOnlyWhileItsEventIsHandled) {
  mRefreshHz = 0;  // steps the frame timer's 1 ms cadence, with no display to wait for
  std::vector<std::pair<std::string, double>> seen;
  mGame.onEvent = [&](const TEvent& e) {
    if (e.type != TEvent::kLocalNotificationEvent) return;
    const auto* data = TAppDelegate::getInstance()->launchedFromNotificationUserData();
    seen.emplace_back(data && data->count("level") ? data->at("level").get_utf8() : "<none>", Ms(jxTimeSource().NowNs()));
  };
  int frames = 0;
  mGame.onUpdate = [&](float) {
    if (++frames == 2) {
      TAppDelegate::getInstance()->didReceiveLocalNotification({{"level", "7"}});
      EXPECT_EQ(TAppDelegate::getInstance()->launchedFromNotificationUserData(), nullptr);
    }
  };
  TEarlyNotification early;
  ASSERT_EQ(RunShell("160 terminate\n"), 0);
  // The early one waited for the platform (retried every 0.15 s).
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, double>>{{"7", 134.333}, {"3", 150.0}}));
}

TEST_F(Lifecycle, InitAnsweringFalseEndsTheProcessWithStatus255) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        mGame.initAnswer = false;
        RunShell("500 terminate\n");
        std::exit(0);
      },
      testing::ExitedWithCode(255), "jxInit reported failure");
}

TEST_F(Lifecycle, CommandLineCheatCodeAndScriptSwitchReachTheGame) {
  const struct {
    std::vector<std::string> args;
    const char* line;
    const char* cheat;  // null: not set
  } cases[] = {
      {{"game", "--cheat=abc123", "-url=x"}, "game --cheat=abc123 -url=x", "abc123"},
      {{"/opt/game", "x--cheat:zz"}, "/opt/game x--cheat:zz", "zz"},
      {{"game", "--cheat"}, "game --cheat", ""},
      {{"game"}, "game", nullptr},
  };
  for (const auto& c : cases) {
    std::string line, cheat = "<unset>", jit;
    mGame = shelltest::TGameLog();
    mGame.onInit = [&] {
      line = gGameRoutines.commandLine.get_utf8();
      cheat = TPlatform::GetConfig("cheatcode", "<unset>").get_utf8();
      jit = TPlatform::GetConfig(TPlatform::kScriptJITDisable).get_utf8();
    };
    ASSERT_EQ(RunShell("140 terminate\n", "", c.args), 0);
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(cheat, c.cheat ? c.cheat : "<unset>") << c.line;
    EXPECT_EQ(jit, "1");
  }
}

TEST_F(Lifecycle, UnknownDelegateClassEndsWithStatus1) {
  WriteSettings("<applicationdelegate>TNoSuchDelegate</applicationdelegate>");
  TDbgCapture log;
  EXPECT_EQ(RunShell("100 terminate\n"), 1);
  EXPECT_TRUE(log.Contains("No application delegate class named TNoSuchDelegate"));
  EXPECT_TRUE(mGame.calls.empty());
}

TEST_F(Lifecycle, LaunchStartsTheConfiguredOutsideServicesWithoutLoggingKeys) {
  WriteSettings(
      "<HockeyAppBetaAppID>beta-0001</HockeyAppBetaAppID><HockeyAppLiveAppID>live-0002</HockeyAppLiveAppID>"
      "<HockeyAppForceLiveAppID>TRUE</HockeyAppForceLiveAppID>"
      "<HasOffersAdvertiserID>4711</HasOffersAdvertiserID><HasOffersAdvertiserKey>K3yS3cr3tValue</HasOffersAdvertiserKey>"
      "<HasOffersDebugOutput>1</HasOffersDebugOutput><FacebookPublishInstall>1</FacebookPublishInstall>");
  TDbgCapture log;
  ASSERT_EQ(RunShell("140 terminate\n"), 0);
  const auto& crash = THostCrashReporter::Record();
  EXPECT_EQ(crash.betaIdentifier, str("beta-0001"));
  EXPECT_EQ(crash.liveIdentifier, str("live-0002"));
  EXPECT_EQ(crash.crashManagerStatus, 2);
  EXPECT_TRUE(crash.started);
  EXPECT_TRUE(crash.usesLiveIdentifier);
  const auto& install = THostInstallTracker::Record();
  EXPECT_TRUE(install.started);
  EXPECT_EQ(install.advertiserId, str("4711"));
  EXPECT_TRUE(install.keyGiven);
  EXPECT_TRUE(install.debugResponses);
  EXPECT_TRUE(install.allowDuplicateRequests);
  EXPECT_EQ(mSocial->mActivations, 1);
  EXPECT_EQ(mSocial->mPublishedInstalls, 1);
  for (const std::string& l : log.Lines()) EXPECT_EQ(l.find("K3yS3cr3tValue"), std::string::npos) << l;
}

TEST_F(Lifecycle, NoIdentifiersNoOutsideServices) {
  ASSERT_EQ(RunShell("140 terminate\n"), 0);
  EXPECT_FALSE(THostCrashReporter::Record().started);
  EXPECT_FALSE(THostInstallTracker::Record().started);
  EXPECT_EQ(mSocial->mPublishedInstalls, 0);
}

namespace {
void AttachLog(str& log) { log = "level 4, 12 guests"; }
}  // namespace

TEST_F(Lifecycle, CrashReporterDelegateAnswers) {
  TAppDelegate delegate;
  const struct {
    const char* value;  // null: unset
    bool live;
  } cases[] = {{nullptr, false}, {"", false},     {"TRUE", true}, {"False", false},
               {"2", true},      {"0", false},    {"-3", false},  {"yes", false}};
  for (const auto& c : cases) {
    TConfig::Clear();
    if (c.value) TPlatform::SetConfig(TPlatform::kHockeyAppForceLiveAppID, c.value);
    EXPECT_EQ(delegate.shouldUseLiveIdentifier(), c.live) << (c.value ? c.value : "<unset>");
  }
  TConfig::Clear();
  THockeyApp::sApplicationLogCallback = &AttachLog;
  EXPECT_EQ(delegate.applicationLogForCrashManager(), str("")) << "the reporter is off without identifiers";
  TPlatform::SetConfig(TPlatform::kHockeyAppBetaAppID, "beta");
  EXPECT_EQ(delegate.applicationLogForCrashManager(), str("level 4, 12 guests"));
  THockeyApp::sApplicationLogCallback = nullptr;
  EXPECT_EQ(delegate.applicationLogForCrashManager(), str(""));
  EXPECT_EQ(delegate.supportedInterfaceOrientationsForWindow(nullptr), 30);
}

TEST_F(Lifecycle, OlderOpenUrlMessageSendsEvent21) {
  int frames = 0;
  mGame.onUpdate = [&](float) {
    if (++frames == 1) {
      EXPECT_TRUE(TAppDelegate::getInstance()->handleOpenURL("wedding://old"));
    }
  };
  ASSERT_EQ(RunShell("140 terminate\n"), 0);
  ASSERT_GE(mTrace.size(), 3u);
  EXPECT_EQ(mTrace[2], "133.333 type=21 code=0 x=0 y=0 mod=0 text=wedding://old");
  EXPECT_TRUE(mSocial->mUrls.empty()) << "the older message skips the social client";
}

TEST_F(Lifecycle, LaunchFromANotificationTellsTheGameAtTheFirstFullActivation) {
  // Driven by hand, with no host at all: no window system, so no GL view,
  // and the shell still runs its start-up.
  TManualTimeScope clock(0);
  jxCVInit();
  jxRegisterShellClasses();
  gGameRoutines.init = &shelltest::GameInit;
  gGameRoutines.event = &shelltest::GameEvent;
  gGameRoutines.update = &shelltest::GameUpdate;
  gGameRoutines.draw = &shelltest::GameDraw;
  gGameRoutines.shutdown = &shelltest::GameShutdown;
  {
    TAppDelegate delegate;
    THostLaunchOptions options;
    options.localNotification = true;
    EXPECT_FALSE(delegate.didFinishLaunchingWithOptions(options));
    EXPECT_EQ(delegate.mView, nullptr);
    delegate.applicationDidBecomeActive();
    for (int ms = 0; ms < 200; ++ms) {
      clock.AdvanceMs(1);
      TRunLoop::Main().RunUntilIdle();
    }
    EXPECT_EQ(delegate.initializationStage(), 2);
    std::vector<int> kinds;
    for (const TEvent& e : mGame.Events()) kinds.push_back(e.type * 10 + e.code);
    EXPECT_EQ(kinds, (std::vector<int>{201, 121, 180})) << "started, active, then the notification once";
    EXPECT_FALSE(mGame.Of("update").empty());
    delegate.applicationWillTerminate();
    EXPECT_EQ(mGame.Of("shutdown").size(), 1u);
  }
  EXPECT_EQ(TRunLoop::Main().PendingCount(), 0u) << "the delegate's timers went with it";
}

TEST_F(Lifecycle, DueLocalNotificationReachesTheGameWithItsUserData) {
  static std::vector<std::string> seen;
  seen.clear();
  // The game schedules a notification at start-up; it comes due one second
  // later while the application runs.
  mGame.onInit = [] {
    std::map<str, str> data;
    data[str("venue")] = str("garden");
    TLocalNotifications::ScheduleNotification("Guests are waiting", 1, data);
  };
  mGame.onEvent = [](const TEvent& e) {
    if (e.type != TEvent::kLocalNotificationEvent) return;
    const auto* info = TAppDelegate::getInstance()->launchedFromNotificationUserData();
    seen.push_back(info && info->count(str("venue")) ? info->at(str("venue")).get_utf8() : "<none>");
  };
  ASSERT_EQ(RunShell("1500 terminate\n"), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"garden"}));
  EXPECT_EQ(TAppDelegate::getInstance(), nullptr);
}

// A headless run's dates are its manual clock's, from a fixed start date
// that JX_HEADLESS_DATE moves: what the engine seeds from the date (a
// level's random numbers) is the same on every run. A value that is not a
// date in whole seconds is named in one line and the default kept; a clock
// the test hands in keeps its own dates.
TEST_F(Lifecycle, HeadlessDatesRunFromTheStartDateOnTheRunsOwnClock) {
  struct SDateCase {
    const char* value;  // null: unset
    int64_t seconds;
    bool refused;
  };
  const SDateCase cases[] = {
      {nullptr, kDefaultHeadlessDateSeconds, false},
      {"1500000000", 1500000000, false},
      {"0", 0, false},
      {"4294967295", 4294967295, false},
      {"4294967296", kDefaultHeadlessDateSeconds, true},
      {"-1", kDefaultHeadlessDateSeconds, true},
      {"1e9", kDefaultHeadlessDateSeconds, true},
      {"", kDefaultHeadlessDateSeconds, true},
      {" 12", kDefaultHeadlessDateSeconds, true},
      {"12 ", kDefaultHeadlessDateSeconds, true},
  };
  mHostClock = true;
  int64_t wallNs = 0, nowNs = 0;
  mGame.onInit = [&] {
    wallNs = jxTimeSource().WallNs();
    nowNs = jxTimeSource().NowNs();
  };
  for (const SDateCase& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "unset");
    if (c.value) setenv("JX_HEADLESS_DATE", c.value, 1);
    else unsetenv("JX_HEADLESS_DATE");
    TDbgCapture log;
    wallNs = nowNs = 0;
    ASSERT_EQ(RunShell("200 terminate\n"), 0);
    unsetenv("JX_HEADLESS_DATE");
    ASSERT_GT(nowNs, mLaunchNs) << "the game started after the launch";
    // The date at the launch, and it moved on with the run's clock.
    EXPECT_EQ(wallNs - (nowNs - mLaunchNs), c.seconds * 1000000000);
    EXPECT_EQ(log.Count("JX_HEADLESS_DATE"), c.refused ? 1u : 0u);
  }
  // The test's own clock keeps its dates: the real date of its making.
  mHostClock = false;
  setenv("JX_HEADLESS_DATE", "1500000000", 1);
  ASSERT_EQ(RunShell("200 terminate\n"), 0);
  unsetenv("JX_HEADLESS_DATE");
  EXPECT_GT(wallNs, int64_t{1600000000} * 1000000000);
}
