#include "host/desktopapp.h"

#include <EGL/egl.h>
#include <SDL2/SDL.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/debug.h"
#include "host/bundle.h"
#include "host/notify.h"
#include "host/desktopinput.h"
#include "host/headless_gl.h"
#include "host/hostgl.h"
#include "host/refreshpacer.h"
#include "host/runloop.h"
#include "host/timesource.h"

namespace CV52 {

namespace {

const char* EnvOrEmpty(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The video drivers that show a window, in SDL's own order of preference;
// Wayland only where a compositor can be reached.
const char* DisplayDrivers() {
  return *EnvOrEmpty("WAYLAND_DISPLAY") || *EnvOrEmpty("XDG_RUNTIME_DIR") ? "x11,wayland,KMSDRM" : "x11,KMSDRM";
}

// The touch device the scenario's fingers are posted on.
constexpr SDL_TouchID kScriptTouchDevice = 0x5C819700;
// How long a termination waits for the frame of the screenshots still due:
// a frame of a sanitizer build on a loaded machine can take over a second.
constexpr double kFinalScreenshotWaitSeconds = 10;
// How long a script waits for the game to start before it plays anyway.
constexpr double kScriptStartWaitSeconds = 60;

class TDesktopApp;

class TSdlGLContext : public THostGLContext {
 public:
  TSdlGLContext(TDesktopApp* app, SDL_Window* window, SDL_GLContext context)
      : mApp(app), mWindow(window), mContext(context) {}
  ~TSdlGLContext() override {
    if (IsCurrent()) ClearCurrent();
    SDL_GL_DeleteContext(mContext);
  }
  int Width() const override {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(mWindow, &w, &h);
    return w;
  }
  int Height() const override {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(mWindow, &w, &h);
    return h;
  }
  bool MakeCurrent() override {
    if (SDL_GL_MakeCurrent(mWindow, mContext) == 0) return true;
    jxWriteDbg(str::getFormatted("SDL_GL_MakeCurrent failed: %s", SDL_GetError()));
    return false;
  }
  void ClearCurrent() override { SDL_GL_MakeCurrent(mWindow, nullptr); }
  bool IsCurrent() const override { return SDL_GL_GetCurrentContext() == mContext; }
  bool IsAnyCurrent() const override {
    return SDL_GL_GetCurrentContext() != nullptr || eglGetCurrentContext() != EGL_NO_CONTEXT;
  }
  bool Present() override;
  bool ReadPixels(std::vector<uint8_t>* rgba) override {
    if (!IsCurrent()) return false;
    return jxReadCurrentPixels(Width(), Height(), rgba);
  }
  void* GetProcAddress(const char* name) const override { return SDL_GL_GetProcAddress(name); }

 private:
  TDesktopApp* mApp;
  SDL_Window* mWindow;
  SDL_GLContext mContext;
};

class TDesktopApp : public THostApp, public TRunLoopSource {
 public:
  TDesktopApp() : THostApp(kDesktop), mInput(this) {}

  ~TDesktopApp() override {
    mGL.reset();
    if (mWindow) SDL_DestroyWindow(mWindow);
    if (mSdlStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }

  THostGLContext* CreateGLContext() override {
    if (mGL) return mGL.get();
    SDL_GLContext context = SDL_GL_CreateContext(mWindow);
    if (!context) {
      jxWriteDbg(str::getFormatted("No OpenGL ES 1.1 context for the window: %s", SDL_GetError()));
      return nullptr;
    }
    // Presenting waits for the display, as the device's does. Where the
    // driver cannot (or says it can and does not, as software drivers on a
    // virtual display do), the pacer holds each present back to the
    // display's refresh rate instead.
    if (SDL_GL_SetSwapInterval(1) != 0)
      jxWriteDbg(str::getFormatted("The window cannot wait for the display (%s); frames are paced to %d a second",
                                   SDL_GetError(), mPacer.RefreshRate()));
    mGL = std::make_unique<TSdlGLContext>(this, mWindow, context);
    return mGL.get();
  }

  // Called by the context right after it handed a frame to the display.
  void AfterPresent() { mPacer.WaitForRefresh(); }

  // Called by the context just before it shows a frame: the frame a
  // screenshot waits for.
  void BeforePresent() {
    if (mPendingShots.empty()) return;
    std::vector<str> shots;
    shots.swap(mPendingShots);
    for (const str& path : shots) WriteScreenshot(path, mGL.get());
    mShotTaken = true;
  }

  bool Poll() override {
    bool handled = false;
    // Window events first: whatever was queued before a signal arrived
    // (a scripted touch, say, due in the same turn) is older than it.
    SDL_Event e;
    while (!mTerminated && SDL_PollEvent(&e)) {
      handled = true;
      Handle(e);
    }
    if (TakeMemorySignal()) {
      MemoryWarning();
      handled = true;
    }
    if (TakeTerminationSignal() || IsEnding()) {
      RequestTermination();
      handled = true;
    }
    ShowBadge();
    return handled;
  }

  // The application badge (the count of local notifications) has no icon to
  // sit on here; the window title carries it, after the application's title
  // (the bundle's name until the application gives one).
  void ShowBadge() {
    const int32_t badge = TLocalNotificationScheduler::Main().GetApplicationBadge();
    if (!mWindow || (badge == mShownBadge && !mTitleChanged)) return;
    mShownBadge = badge;
    mTitleChanged = false;
    str title = GetWindowTitle();
    if (title.empty()) title = TBundle::Main().GetDisplayName();
    if (title.empty()) title = "Corvane";
    if (badge > 0) title += str::getFormatted(" (%d)", badge);
    SDL_SetWindowTitle(mWindow, title.get_utf8());
  }

 protected:
  bool Open() override {
    const TOptions& options = Options();
    if (!mScenario.LoadFromOptions(options.scriptText, options.scriptPath) || !CheckScreenshotFolders(mScenario))
      return false;
    // The program handles its own signals; SDL posts no mouse events for
    // touches nor touches for the mouse; the ES 1.1 context comes from EGL.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    // Only drivers that show a window: without a display SDL would fall back
    // to its off-screen driver and run unseen for ever. SDL_VIDEODRIVER in
    // the environment still chooses any driver.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, DisplayDrivers());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      jxWriteDbg(
          str::getFormatted("Desktop: no display found (DISPLAY=\"%s\", WAYLAND_DISPLAY=\"%s\": %s); the "
                            "headless host (JX_HOST=headless) needs none",
                            EnvOrEmpty("DISPLAY"), EnvOrEmpty("WAYLAND_DISPLAY"), SDL_GetError()));
      return false;
    }
    mSdlStarted = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    str title = TBundle::Main().GetDisplayName();
    if (title.empty()) title = "Corvane";
    mWindow = SDL_CreateWindow(title.get_utf8(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               mScreen.LandscapePixelWidth(), mScreen.LandscapePixelHeight(),
                               SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (!mWindow) {
      jxWriteDbg(str::getFormatted("Desktop: the window cannot be opened: %s", SDL_GetError()));
      return false;
    }
    ReadRefreshRate();
    // The GL is made now, so a size it cannot draw ends the run before it
    // starts; the context is left current on no thread.
    if (!CreateGLContext() || !mGL->MakeCurrent()) return false;
    const bool fits = jxSurfaceFitsCurrentGL(mScreen.LandscapePixelWidth(), mScreen.LandscapePixelHeight(), "Desktop");
    mGL->ClearCurrent();
    if (!fits) return false;
    if (!OpenTrace()) return false;
    // The keyboard is hidden until the game shows it.
    SDL_StopTextInput();
    CatchSignals(true);
    return true;
  }

  int Run() override {
    TRunLoop& loop = TRunLoop::Main();
    loop.AddSource(this);
    THostLaunchOptions launch;
    const auto& actions = mScenario.Actions();
    if (!actions.empty() && actions[0].kind == TScenarioAction::kLaunchURL) {
      launch.url = actions[0].text;
      mFirstAction = 1;
    }
    // Script times count from the game's start: making the window's GL
    // context and showing the launch image take real time of their own, far
    // more of it on a loaded machine, and a script's touches must not reach
    // a game that has not started. A game that never starts still gets its
    // script, so that a scripted close ends the run.
    if (mFirstAction < actions.size())
      mScriptDeadline = loop.PerformAfter(kScriptStartWaitSeconds, [this] {
        jxWriteDbg(str::getFormatted("%s: the game did not start within %.0f s; the script plays from now",
                                     mScenario.Describe(), kScriptStartWaitSeconds));
        PlayScript();
      });
    Launch(launch);
    while (!mTerminated) {
      loop.Run(0.01);
      if (mTerminateRequested && (mShotTaken || jxGetTimeSeconds() >= mTerminateDeadline)) {
        if (!mShotTaken) jxWriteDbg("No frame was shown for the screenshots due at the end; they are not written");
        mPendingShots.clear();
        Terminate();
      }
    }
    loop.RemoveSource(this);
    loop.CancelAll();
    return 0;
  }

  void OnApplicationStarted() override { PlayScript(); }
  void WindowTitleChanged() override {
    mTitleChanged = true;
    jxWriteDbgVerbose(str::getFormatted("Desktop: the window's title is now \"%s\"", jxLogExcerpt(GetWindowTitle())));
    ShowBadge();
  }

  void KeyboardVisibilityChanged(bool visible) override {
    if (visible) SDL_StartTextInput();
    else SDL_StopTextInput();
  }

 private:
  void PlayScript() {
    if (mScriptStarted) return;
    mScriptStarted = true;
    TRunLoop& loop = TRunLoop::Main();
    loop.Cancel(mScriptDeadline);
    const auto& actions = mScenario.Actions();
    for (size_t i = mFirstAction; i < actions.size(); ++i) {
      const TScenarioAction action = actions[i];
      loop.PerformAfter(static_cast<double>(action.timeNs) / 1e9, [this, action] { Play(action); });
    }
  }

  // The refresh rate of the display the window is on; a display that
  // reports none is taken to refresh as the device's does.
  void ReadRefreshRate() {
    SDL_DisplayMode mode;
    std::memset(&mode, 0, sizeof mode);
    const int hz = SDL_GetWindowDisplayMode(mWindow, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate
                                                                                        : TRefreshPacer::kDeviceRefreshHz;
    if (hz != mPacer.RefreshRate()) mPacer.SetRefreshRate(hz);
  }

  void RequestTermination() {
    if (mTerminateRequested || mTerminated) return;
    // A scripted screenshot due before the close still waits for its frame:
    // a frame slower than the script's gap between the two would lose it.
    const str& shot = Options().screenshotPath;
    if (!shot.empty()) mPendingShots.push_back(shot);
    if (mPendingShots.empty() || !mGL) {
      Terminate();
      return;
    }
    mShotTaken = false;
    mTerminateRequested = true;
    mTerminateDeadline = jxGetTimeSeconds() + kFinalScreenshotWaitSeconds;
  }

  void Handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT: RequestTermination(); break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_FOCUS_GAINED: Activate(); break;
          case SDL_WINDOWEVENT_FOCUS_LOST: Resign(); break;
          case SDL_WINDOWEVENT_CLOSE: RequestTermination(); break;
          case SDL_WINDOWEVENT_EXPOSED: DeliverExposed(); break;
          case SDL_WINDOWEVENT_DISPLAY_CHANGED: ReadRefreshRate(); break;
          default: break;
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.which != SDL_TOUCH_MOUSEID)
          mInput.MouseButton(e.type == SDL_MOUSEBUTTONDOWN, e.button.button == SDL_BUTTON_LEFT ? 1 : 0, e.button.x,
                             e.button.y, e.button.timestamp);
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID)
          mInput.MouseMotion(e.motion.x, e.motion.y, (e.motion.state & SDL_BUTTON_LMASK) != 0, e.motion.timestamp);
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        int w = 0, h = 0;
        SDL_GetWindowSize(mWindow, &w, &h);
        const TDesktopInput::EFingerPhase phase = e.type == SDL_FINGERDOWN ? TDesktopInput::kFingerDown
                                                  : e.type == SDL_FINGERUP ? TDesktopInput::kFingerUp
                                                                           : TDesktopInput::kFingerMotion;
        mInput.Finger(phase, e.tfinger.touchId, e.tfinger.fingerId, e.tfinger.x, e.tfinger.y, w, h,
                      e.tfinger.timestamp);
        break;
      }
      case SDL_TEXTINPUT: mInput.Text(e.text.text); break;
      case SDL_KEYDOWN:
        if (e.key.keysym.sym == SDLK_BACKSPACE) mInput.Key(TDesktopInput::kBackspace);
        else if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) mInput.Key(TDesktopInput::kReturn);
        break;
      default: break;
    }
  }

  // A scenario action as the window system would deliver it.
  void Play(const TScenarioAction& a) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    const uint32_t windowId = SDL_GetWindowID(mWindow);
    switch (a.kind) {
      case TScenarioAction::kTouch: {
        int w = 0, h = 0;
        SDL_GetWindowSize(mWindow, &w, &h);
        static const Uint32 kType[] = {SDL_FINGERDOWN, SDL_FINGERMOTION, SDL_FINGERUP, SDL_FINGERUP};
        e.type = kType[a.phase];
        e.tfinger.timestamp = SDL_GetTicks();
        e.tfinger.touchId = kScriptTouchDevice;
        e.tfinger.fingerId = a.finger;
        e.tfinger.x = w > 0 ? a.x / static_cast<float>(w) : 0;
        e.tfinger.y = h > 0 ? a.y / static_cast<float>(h) : 0;
        e.tfinger.windowID = windowId;
        SDL_PushEvent(&e);
        break;
      }
      case TScenarioAction::kText: {
        // A text event holds 31 bytes: longer text goes as several events,
        // each cut between characters.
        const char* text = a.text.get_utf8();
        const size_t size = static_cast<size_t>(a.text.bytes());
        for (size_t start = 0; start < size;) {
          size_t end = std::min(size, start + sizeof e.text.text - 1);
          while (end > start + 1 && end < size && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
          std::memset(&e, 0, sizeof e);
          e.type = SDL_TEXTINPUT;
          e.text.windowID = windowId;
          std::memcpy(e.text.text, text + start, end - start);
          SDL_PushEvent(&e);
          start = end;
        }
        break;
      }
      case TScenarioAction::kKey:
        e.type = SDL_KEYDOWN;
        e.key.windowID = windowId;
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = a.key == TScenarioAction::kReturn ? SDLK_RETURN : SDLK_BACKSPACE;
        SDL_PushEvent(&e);
        break;
      case TScenarioAction::kResign:
      case TScenarioAction::kActivate:
      case TScenarioAction::kClose:
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = windowId;
        e.window.event = a.kind == TScenarioAction::kResign     ? SDL_WINDOWEVENT_FOCUS_LOST
                         : a.kind == TScenarioAction::kActivate ? SDL_WINDOWEVENT_FOCUS_GAINED
                                                                : SDL_WINDOWEVENT_CLOSE;
        SDL_PushEvent(&e);
        break;
      case TScenarioAction::kTerminate: raise(SIGTERM); break;
      case TScenarioAction::kMemoryWarning: raise(SIGUSR1); break;
      case TScenarioAction::kOpenURL: OpenURL(a.text); break;
      case TScenarioAction::kLaunchURL:
        jxWriteDbg(str::getFormatted("%s line %d: launch-url comes only first", mScenario.Describe(), a.line));
        break;
      case TScenarioAction::kScreenshot: mPendingShots.push_back(a.text); break;
    }
  }

  SDL_Window* mWindow = nullptr;
  int32_t mShownBadge = 0;
  bool mTitleChanged = false;
  std::unique_ptr<TSdlGLContext> mGL;
  TDesktopInput mInput;
  TScenario mScenario;
  bool mSdlStarted = false;
  TRefreshPacer mPacer;
  size_t mFirstAction = 0;
  bool mScriptStarted = false;
  TRunLoop::TPerformId mScriptDeadline = 0;
  std::vector<str> mPendingShots;
  bool mShotTaken = false;
  bool mTerminateRequested = false;
  double mTerminateDeadline = 0;
};

bool TSdlGLContext::Present() {
  if (!IsCurrent()) return false;
  mApp->BeforePresent();
  SDL_GL_SwapWindow(mWindow);
  mApp->AfterPresent();
  return true;
}

}  // namespace

std::unique_ptr<THostApp> jxMakeDesktopApp() { return std::make_unique<TDesktopApp>(); }

}  // namespace CV52
