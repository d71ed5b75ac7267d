#include "host/headlessapp.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "base/debug.h"
#include "host/headless_gl.h"
#include "host/refreshpacer.h"
#include "host/runloop.h"
#include "host/timesource.h"

namespace CV52 {

namespace {

// The pbuffer with the device's display behind it: presenting waits for the
// display's next refresh on the run's manual clock, so the frame timer's
// 1 ms re-arm gives the device's frame rate, not one frame a millisecond.
class TPacedHeadlessGL : public THeadlessGL {
 public:
  TPacedHeadlessGL(int refreshHz, TManualTimeSource* clock) : mPacer(refreshHz, clock) {}
  bool Present() override {
    const bool presented = THeadlessGL::Present();
    mPacer.WaitForRefresh();
    return presented;
  }

 private:
  TRefreshPacer mPacer;
};

// The wall clock's reading at the start of a run, in seconds since 1970.
int64_t HeadlessStartDateSeconds() {
  const char* text = std::getenv("JX_HEADLESS_DATE");
  if (!text) return kDefaultHeadlessDateSeconds;
  const char* end = text + std::strlen(text);
  uint32_t seconds = 0;
  const auto read = std::from_chars(text, end, seconds);
  if (read.ec == std::errc() && read.ptr == end && end != text) return seconds;
  jxWriteDbg(str::getFormatted("JX_HEADLESS_DATE \"%s\" is not a date in whole seconds since 1970 (0 to "
                               "4294967295); the run starts at %lld",
                               jxLogExcerpt(str(text)), static_cast<long long>(kDefaultHeadlessDateSeconds)));
  return kDefaultHeadlessDateSeconds;
}

class THeadlessApp : public THostApp {
 public:
  THeadlessApp() : THostApp(kHeadless) {}
  ~THeadlessApp() override {
    mGL.reset();
    if (mOwnClock) jxSetTimeSource(mPreviousClockWasManual ? mPreviousClock : nullptr);
  }

  THostGLContext* CreateGLContext() override {
    if (mGL) return mGL.get();
    const int refreshHz = Options().refreshHz;
    std::unique_ptr<THeadlessGL> gl;
    if (refreshHz > 0) gl = std::make_unique<TPacedHeadlessGL>(refreshHz, mClock);
    else gl = std::make_unique<THeadlessGL>();
    if (!gl->Create(mScreen.LandscapePixelWidth(), mScreen.LandscapePixelHeight())) return nullptr;
    mGL = std::move(gl);
    return mGL.get();
  }

  bool IsTracing() const override { return true; }

 protected:
  bool Open() override {
    // No one hears a headless run, and the audio library would look for a
    // device through the account's sound server, whose client, making its
    // per-user files on a fresh account, moves the C library's random
    // sequence after the game has seeded it and writes into the account: a
    // run would depend on the account it runs under. The library's null
    // driver takes the sounds instead, unless the caller names the drivers.
    // Set before the engine starts, so before any device is opened.
    setenv("ALSOFT_DRIVERS", "null", 0);
    const TOptions& options = Options();
    if (!mScenario.LoadFromOptions(options.scriptText, options.scriptPath) || !CheckScreenshotFolders(mScenario))
      return false;
    if (options.clock) {
      mClock = options.clock;
      if (&jxTimeSource() != mClock) jxSetTimeSource(mClock);
    } else {
      // The host drives its own clock for the run, from 0 (or from where a
      // manual clock in place stands), its dates from the run's start date,
      // not the machine's; the one in place before comes back afterwards.
      mPreviousClock = &jxTimeSource();
      mPreviousClockWasManual = mPreviousClock->IsManual();
      mOwnedClock = std::make_unique<TManualTimeSource>(mPreviousClockWasManual ? mPreviousClock->NowNs() : 0);
      mOwnedClock->SetWallNs(HeadlessStartDateSeconds() * 1000000000);
      mClock = mOwnedClock.get();
      mOwnClock = true;
      jxSetTimeSource(mClock);
    }
    // A run without a surface to draw on would only pretend: the pbuffer is
    // made now (after the clock, which its display paces on), and a size the
    // GL cannot make ends the run before it starts.
    if (!CreateGLContext()) return false;
    if (!OpenTrace()) return false;
    CatchSignals(false);
    return true;
  }

  int Run() override {
    TRunLoop& loop = TRunLoop::Main();
    mLaunchNs = mClock->NowNs();
    THostLaunchOptions launch;
    size_t next = 0;
    const auto& actions = mScenario.Actions();
    if (!actions.empty() && actions[0].kind == TScenarioAction::kLaunchURL) launch.url = actions[next++].text;
    Launch(launch);
    const int64_t endNs = actions.empty() ? mLaunchNs + kDefaultHeadlessRunMs * 1000000 : -1;
    while (!mTerminated) {
      loop.RunUntilIdle();
      if (mTerminated) break;
      // A termination signal, or the application's own end, ends the run
      // as the script's end does.
      if (TakeTerminationSignal() || IsEnding()) {
        Finish();
        break;
      }
      int64_t dueNs = 0;
      const bool havePerform = loop.NextDueNs(&dueNs);
      const bool haveAction = next < actions.size();
      int64_t at;
      if (haveAction) {
        at = mLaunchNs + actions[next].timeNs;
        if (havePerform && dueNs < at) at = dueNs;
      } else if (endNs >= 0 && havePerform && dueNs < endNs) {
        at = dueNs;
      } else {
        // The script is done (or the default run is over): the last
        // moment's performs have fired, so the application ends now.
        if (endNs >= 0 && mClock->NowNs() < endNs) mClock->AdvanceNs(endNs - mClock->NowNs());
        Finish();
        break;
      }
      if (at > mClock->NowNs()) mClock->AdvanceNs(at - mClock->NowNs());
      loop.RunUntilIdle();
      while (!mTerminated && !IsEnding() && next < actions.size() && mLaunchNs + actions[next].timeNs <= mClock->NowNs())
        Perform(actions[next++]);
    }
    loop.CancelAll();
    return 0;
  }

 private:
  void Finish() {
    if (!Options().screenshotPath.empty()) WriteScreenshot(Options().screenshotPath, mGL.get());
    Terminate();
  }

  void Perform(const TScenarioAction& a) {
    const double timestamp = static_cast<double>(mClock->NowNs()) / 1e9;
    switch (a.kind) {
      case TScenarioAction::kTouch: {
        static const THostTouch::EPhase kPhase[] = {THostTouch::kBegan, THostTouch::kMoved, THostTouch::kEnded,
                                                    THostTouch::kCancelled};
        DeliverTouch(a.finger, kPhase[a.phase], a.x / mScreen.scale, a.y / mScreen.scale, timestamp);
        break;
      }
      case TScenarioAction::kText: DeliverText(a.text); break;
      case TScenarioAction::kKey: DeliverText(a.key == TScenarioAction::kReturn ? str("\n") : str("")); break;
      case TScenarioAction::kResign: Resign(); break;
      case TScenarioAction::kActivate: Activate(); break;
      case TScenarioAction::kMemoryWarning: MemoryWarning(); break;
      case TScenarioAction::kOpenURL: OpenURL(a.text); break;
      case TScenarioAction::kLaunchURL: jxWriteDbg(str::getFormatted("%s line %d: launch-url comes only first", mScenario.Describe(), a.line)); break;
      case TScenarioAction::kScreenshot: WriteScreenshot(a.text, mGL.get()); break;
      case TScenarioAction::kTerminate:
      case TScenarioAction::kClose: Finish(); break;
    }
  }

  TScenario mScenario;
  std::unique_ptr<THeadlessGL> mGL;
  std::unique_ptr<TManualTimeSource> mOwnedClock;
  TManualTimeSource* mClock = nullptr;
  TTimeSource* mPreviousClock = nullptr;
  bool mPreviousClockWasManual = false;
  bool mOwnClock = false;
  int64_t mLaunchNs = 0;
};

}  // namespace

std::unique_ptr<THostApp> jxMakeHeadlessApp() { return std::make_unique<THeadlessApp>(); }

}  // namespace CV52
