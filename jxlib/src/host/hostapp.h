// The Linux stand-in for the platform's application object: it creates the
// application delegate named at start, launches it, runs the main run loop,
// and hands it the platform's messages (activation, resignation, memory
// warnings, URLs, termination) and the key window its input (touches, typed
// text). Two back ends, chosen at start:
//
// - desktop: an SDL2 window at the device's landscape pixel size with an
//   OpenGL ES 1.1 context; the left mouse button is one finger and touch
//   fingers are further fingers; text input stands in for the on-screen
//   keyboard; focus gained and lost are activation and resignation; closing
//   the window, SIGTERM and SIGINT terminate; SIGUSR1 is a memory warning.
//   Time is real; the events handed to the game go to a trace when one is
//   asked for. Without a display it says so and does not start.
// - headless: an EGL pbuffer of the same size, the manual clock (its dates
//   too, from a fixed start date: host/headlessapp.h), and a scenario script
//   (host/scenario.h); every event handed to the game is written to a
//   trace, and the same script always gives the same trace and the same
//   screenshots. SIGTERM and SIGINT terminate, as the script's end does.
//
// On both, a termination signal that comes while a script runs stops the
// script first (TOptions::interruptScripts), so that a script that never
// returns cannot keep the program from ending with status 0.
//
// Everything here runs on the main thread, but for the signal handlers.
#pragma once

#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "base/str.h"
#include "host/refreshpacer.h"
#include "host/scenario.h"

namespace CV52 {

class THostGLContext;
class TManualTimeSource;

// The main screen: its bounds in points, portrait (the short side is the
// width), and pixels per point.
struct THostScreen {
  float widthPoints = 0;
  float heightPoints = 0;
  float scale = 1;
  // The window's size in pixels: the screen laid landscape.
  int LandscapePixelWidth() const;
  int LandscapePixelHeight() const;
};
// The running host's screen; without one, the device profile's.
THostScreen jxMainScreen();

// One finger as the platform reports it.
struct THostTouch {
  enum EPhase { kBegan, kMoved, kStationary, kEnded, kCancelled };
  // Issued by the host: a small number, the same from began to ended, never
  // 0; a number is issued again only after its finger has ended.
  uint32_t id = 0;
  EPhase phase = kBegan;
  // Position in window points (device pixels divided by the screen scale).
  float x = 0;
  float y = 0;
  // Seconds on the host's input clock, which is not the platform clock.
  double timestamp = 0;
};

// Issues the touch identifiers: the smallest number from 1 that no finger
// holds.
class THostTouchIds {
 public:
  // The finger's identifier, issued at its first sight.
  uint32_t Issue(uint64_t finger);
  // The identifier the finger holds; 0 when it holds none.
  uint32_t Find(uint64_t finger) const;
  // Frees the finger's identifier; answers it (0 when it held none).
  uint32_t Release(uint64_t finger);
  size_t Count() const { return mIds.size(); }

 private:
  std::map<uint64_t, uint32_t> mIds;
};

struct THostLaunchOptions {
  bool localNotification = false;
  bool remoteNotification = false;
  str url;  // the URL the application was opened with; empty for none
};

// What the platform tells the application delegate.
class THostApplicationDelegate {
 public:
  virtual ~THostApplicationDelegate() = default;
  virtual bool didFinishLaunchingWithOptions(const THostLaunchOptions& options) = 0;
  virtual void applicationDidBecomeActive() = 0;
  virtual void applicationWillResignActive() = 0;
  virtual void applicationDidReceiveMemoryWarning() = 0;
  virtual void applicationWillTerminate() = 0;
  // Answers whether the application took the URL.
  virtual bool openURL(const str& url, const str& sourceApplication) = 0;
  virtual void didReceiveLocalNotification(const std::map<str, str>& userInfo) = 0;
};

// The key window: where the platform delivers input.
class THostInputReceiver {
 public:
  virtual ~THostInputReceiver() = default;
  // Fingers that changed to one phase in one input event.
  virtual void HostTouches(THostTouch::EPhase phase, const std::vector<THostTouch>& touches) = 0;
  // The replacement text of one keyboard stroke: the one character typed,
  // "" for a deletion, "\n" for the return key.
  virtual void HostTextInput(const str& replacement) = 0;
  // The window's content was lost and must be drawn again.
  virtual void HostExposed() = 0;
};

class THostApp {
 public:
  enum EBackEnd { kAutomatic, kDesktop, kHeadless };

  struct TOptions {
    // Automatic: JX_HOST ("desktop" or "headless") when set, else the
    // desktop when a display is named (DISPLAY or WAYLAND_DISPLAY), else
    // headless.
    EBackEnd backEnd = kAutomatic;
    // The scenario: a file, or the script text itself (the text wins).
    str scriptPath;
    str scriptText;
    // A screenshot taken at the end of the run, just before termination.
    // Relative paths (here, of the script and of the trace) count from the
    // folder the program was started in (host/bundle.h, jxLaunchDir).
    str screenshotPath;
    // The trace file (nothing is written when empty) and a function that
    // sees every trace line (tests). The headless back end always keeps a
    // trace; the desktop one when either is given.
    str tracePath;
    std::function<void(const str& line)> traceSink;
    // Headless: the manual clock to drive, dates included; null makes the
    // host install its own for the run, its dates from the run's start date.
    TManualTimeSource* clock = nullptr;
    // Headless: how often the device's display refreshes. Presenting waits
    // for the next refresh on the manual clock, so the frame timer's 1 ms
    // re-arm gives the device's frame rate. 0 stands for no display at all:
    // presenting returns at once and a frame follows every re-arm (tests
    // that step the frame timer's own cadence). The desktop window follows
    // its display's rate.
    int refreshHz = TRefreshPacer::kDeviceRefreshHz;
    // The encoder screenshots are written with: the host has none, the
    // application shell gives it. Without one no screenshot is written.
    using TImageWriter = bool (*)(const str& path, int width, int height, const uint8_t* rgbaTopDown);
    TImageWriter imageWriter = nullptr;
    // A termination signal stops running scripts: the host calls the first
    // from the signal handler (so it must be async-signal-safe) and the
    // second between frames, when it takes the request in hand. The shell
    // gives both.
    void (*interruptScripts)() = nullptr;
    void (*endInterrupt)() = nullptr;
  };

  // The options the next Main uses.
  static void SetOptions(const TOptions& options);
  static TOptions& Options();

  using TDelegateFactory = THostApplicationDelegate* (*)();
  // Makes a delegate class known by name (before Main).
  static void RegisterDelegateClass(const str& name, TDelegateFactory factory);

  // Runs the application: makes the back end and the delegate named
  // `delegateClassName`, launches, runs until termination and answers the
  // exit status: 0 after a termination, the status EndRun was given after
  // the end it asked for; 1, after one log line naming what
  // failed, when there is no content folder, the delegate class is unknown,
  // the back end cannot start (no display, no GL surface of the screen's
  // size, a script or trace file that cannot be used), or a screenshot or
  // the trace could not be written during the run.
  static int Main(int argc, char** argv, const str& delegateClassName);
  // The running application; null outside Main.
  static THostApp* Shared();

  virtual ~THostApp();
  THostApp(const THostApp&) = delete;
  THostApp& operator=(const THostApp&) = delete;

  EBackEnd BackEnd() const { return mBackEnd; }
  const THostScreen& Screen() const { return mScreen; }
  // The device's orientation in the platform's numbers (1 portrait, 2
  // upside down, 3 landscape right, 4 landscape left): the window is landscape.
  int DeviceOrientation() const { return 3; }

  // The GL context of the application's one window (made on first call;
  // null, logged, when it cannot be made).
  virtual THostGLContext* CreateGLContext() = 0;

  // Interaction events (touches) are dropped while ignored; calls nest.
  void BeginIgnoringInteractionEvents() { ++mIgnoreDepth; }
  void EndIgnoringInteractionEvents();
  bool IsIgnoringInteractionEvents() const { return mIgnoreDepth > 0; }

  // The title the application gives its window (empty: the bundle's name);
  // a back end without a window keeps it only.
  void SetWindowTitle(const str& title);
  const str& GetWindowTitle() const { return mWindowTitle; }

  void SetInputReceiver(THostInputReceiver* receiver) { mReceiver = receiver; }
  // The on-screen keyboard: text input reaches the receiver only while shown.
  void SetKeyboardVisible(bool visible);
  bool IsKeyboardVisible() const { return mKeyboardVisible; }

  // The trace of the events handed to the game: whether this back end keeps
  // one, the time a line is stamped with, and one line (without newline),
  // written to the trace file and handed to the options' sink.
  virtual bool IsTracing() const { return mTrace != nullptr || static_cast<bool>(Options().traceSink); }
  virtual int64_t NsSinceLaunch() const;
  void RecordTrace(const str& line);

  // The platform's messages; each reaches the delegate once per change (a
  // second activation while active is dropped).
  void Activate();
  void Resign();
  void MemoryWarning();
  void OpenURL(const str& url);
  // Runs the delegate's termination and ends the run loop.
  void Terminate();
  // Ends the run as a termination does (the back end terminates at its
  // next turn, no input reaching the application before), with `status`
  // as Main's answer; the first status asked for holds.
  void EndRun(int status);
  bool IsEnding() const { return mEnding; }
  // The application has finished starting: the game has had its start
  // event. Once per run; the desktop plays its script from here.
  void ApplicationStarted();
  bool IsApplicationStarted() const { return mApplicationStarted; }
  bool IsActive() const { return mActive; }
  bool IsTerminated() const { return mTerminated; }

  // Input from the back end: fingers are the back end's own keys; positions
  // in window points; the timestamp in seconds of the input clock.
  void DeliverTouch(uint64_t finger, THostTouch::EPhase phase, float x, float y, double timestamp);
  // Typed text: each character reaches the key window as a stroke of its
  // own; "" is a deletion.
  void DeliverText(const str& replacement);
  void DeliverExposed();

 protected:
  explicit THostApp(EBackEnd backEnd);
  // Opens the window or surface; false, logged, when that cannot be done.
  virtual bool Open() = 0;
  // Launches the delegate and runs until termination; answers the status.
  virtual int Run() = 0;
  virtual void KeyboardVisibilityChanged(bool) {}
  virtual void WindowTitleChanged() {}
  virtual void OnApplicationStarted() {}

  // Launch: didFinishLaunching with the options, the URL the application
  // was opened with (when the delegate accepted the launch), then activation.
  void Launch(const THostLaunchOptions& options);
  // Writes the frame as a PNG; a failure is logged and makes the run's exit
  // status 1.
  bool WriteScreenshot(const str& path, THostGLContext* context);
  // The folders of the final screenshot and of the script's screenshots
  // exist and can be written to; else false with one line naming the first
  // that cannot, so a long run does not end without its pictures.
  bool CheckScreenshotFolders(const TScenario& scenario) const;
  // Opens the options' trace file; false, logged, when it cannot be written.
  bool OpenTrace();
  // The screen's landscape size in pixels, when at least one pixel each way;
  // otherwise false with one log line naming the device settings.
  bool CheckSurfaceSize() const;
  // Something the run was asked to do failed: the exit status becomes 1.
  void FailRun() { mRunFailed = true; }
  // SIGTERM and SIGINT (and SIGUSR1 with `memoryWarning`) are caught from
  // now until the application goes; a termination signal also interrupts
  // running scripts (the options' interruptScripts).
  void CatchSignals(bool memoryWarning);
  // Whether a termination signal came since the last call; once taken,
  // scripts run as before (the options' endInterrupt).
  bool TakeTerminationSignal();
  bool TakeMemorySignal();

  THostApplicationDelegate* mDelegate = nullptr;
  THostInputReceiver* mReceiver = nullptr;
  THostScreen mScreen;
  THostTouchIds mTouchIds;
  bool mActive = false;
  bool mTerminated = false;
  bool mApplicationStarted = false;
  bool mKeyboardVisible = false;
  int mIgnoreDepth = 0;
  str mWindowTitle;
  // The time source's reading at the launch.
  int64_t mLaunchedAtNs = 0;

 private:
  // Closes the trace file; false, logged, when a line was lost.
  bool CloseTrace();

  EBackEnd mBackEnd;
  bool mSignalsCaught = false;
  bool mMemorySignalCaught = false;
  struct sigaction mOldSignals[3];
  FILE* mTrace = nullptr;
  bool mTraceFailed = false;
  bool mRunFailed = false;
  // Whether EndRun was asked, apart from its status: 0 is a status too.
  bool mEnding = false;
  int mEndStatus = 0;
};

// Starts a detached thread that runs `body` once and ends.
bool jxDetachThread(void (*body)());

}  // namespace CV52
