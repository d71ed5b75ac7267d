/*
 * Runs one application from start to exit over a desktop or headless back end, and holds the state
 * both share. Main picks the back end, checks and opens it, makes the delegate by its registered
 * name, calls the back end's Run, and then folds the run's status, a lost trace and failed
 * screenshots into one exit status. During the run, platform messages go to the delegate and input
 * goes to the receiver, each behind a check that the application has not terminated. Signal
 * handlers only raise flags and interrupt scripts; the flags are picked up later through the Take
 * functions. The options are one process-wide object that Main and the helpers read in place.
 */
#include "host/hostapp.h"

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/debug.h"
#include "host/bundle.h"
#include "host/device.h"
#include "host/headlessapp.h"
#include "host/desktopapp.h"
#include "host/hostgl.h"
#include "host/timesource.h"

namespace CV52 {

namespace {

// Set by Main only once the back end has opened, and cleared before it is destroyed. It does not
// own the application; Main's unique_ptr does.
THostApp* sShared = nullptr;

// Written by the handler and polled by the Take functions, hence volatile sig_atomic_t. Several
// signals that arrive before a poll count as one.
volatile sig_atomic_t sTerminateSignal = 0;
volatile sig_atomic_t sMemorySignal = 0;
// The options' interruption, copied where the handler may read it.
void (*volatile sInterruptScripts)() = nullptr;

// Installed for all the signals the host catches, so it tells them apart by number: SIGUSR1 is the
// memory warning, anything else a request to terminate.
void OnSignal(int number) {
  if (number == SIGUSR1) {
    sMemorySignal = 1;
    return;
  }
  sTerminateSignal = 1;
  // A script that never returns would keep the host from ever looking.
  if (void (*interrupt)() = sInterruptScripts) interrupt();
}

// A static inside the function is built on first use, so a class can be registered from another
// file's static initializer, whatever order those run in.
std::map<str, THostApp::TDelegateFactory>& DelegateClasses() {
  static std::map<str, THostApp::TDelegateFactory> sClasses;
  return sClasses;
}

// An explicit choice wins over JX_HOST, and JX_HOST over the display variables. A result of
// kAutomatic means failure, not a choice, and Main stops on it. An empty JX_HOST counts as unset,
// as do empty display variables.
THostApp::EBackEnd ChooseBackEnd(THostApp::EBackEnd wanted) {
  if (wanted != THostApp::kAutomatic) return wanted;
  if (const char* host = std::getenv("JX_HOST")) {
    const str name(host);
    if (name == "desktop") return THostApp::kDesktop;
    if (name == "headless") return THostApp::kHeadless;
    if (!name.empty()) {
      jxWriteDbg(str::getFormatted("JX_HOST=\"%s\" is neither \"desktop\" nor \"headless\"", name));
      return THostApp::kAutomatic;
    }
  }
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland) ? THostApp::kDesktop : THostApp::kHeadless;
}

}  // namespace

// Takes the longer side whichever field holds it, so a profile given in landscape yields the same
// size. 375 x 667 points at scale 1.5 gives 1000.5, which rounds away from zero to 1001.
int THostScreen::LandscapePixelWidth() const {
  return static_cast<int>(std::lround((widthPoints > heightPoints ? widthPoints : heightPoints) * scale));
}

int THostScreen::LandscapePixelHeight() const {
  return static_cast<int>(std::lround((widthPoints > heightPoints ? heightPoints : widthPoints) * scale));
}

THostScreen jxMainScreen() {
  if (sShared) return sShared->Screen();
  // Without a host application (tests, tools) the screen comes from the
  // device settings. The game asks for it at every design-unit conversion,
  // so the whole profile (system names, host name) is read again only when
  // one of the settings changed; the key's buffer keeps its capacity.
  thread_local std::string sKey, sReadKey;
  // The cached screen and its keys are per thread, so callers on different threads need no lock
  // here.
  thread_local THostScreen sScreen;
  thread_local bool sRead = false;
  sKey.clear();
  for (const char* name : {"JX_DEVICE_WIDTH", "JX_DEVICE_HEIGHT", "JX_DEVICE_SCALE", "JX_DEVICE_MODEL"}) {
    const char* value = std::getenv(name);
    // The mark keeps a variable set to an empty value ("=") apart from one that is not set ("-"),
    // and the newline keeps neighbouring values from running together.
    sKey += value ? '=' : '-';
    if (value) sKey += value;
    sKey += '\n';
  }
  if (sRead && sKey == sReadKey) return sScreen;
  const TDeviceProfile profile = jxGetDeviceProfile();
  sScreen.widthPoints = static_cast<float>(profile.mScreenWidthPoints);
  sScreen.heightPoints = static_cast<float>(profile.mScreenHeightPoints);
  sScreen.scale = profile.mScreenScale;
  sReadKey = sKey;
  sRead = true;
  return sScreen;
}

// Repeating the call for a finger already held answers the same number and adds nothing.
uint32_t THostTouchIds::Issue(uint64_t finger) {
  const auto it = mIds.find(finger);
  if (it != mIds.end()) return it->second;
  uint32_t id = 1;
  // The map is ordered by finger, not by number, so one pass is not enough: with numbers 2 and 1
  // held in that order, the first pass moves from 1 to 2, the second finds 2 taken and moves to 3,
  // and the third finds 3 free.
  for (bool taken = true; taken;) {
    taken = false;
    for (const auto& held : mIds) {
      if (held.second == id) {
        ++id;
        taken = true;
      }
    }
  }
  mIds.emplace(finger, id);
  return id;
}

uint32_t THostTouchIds::Find(uint64_t finger) const {
  const auto it = mIds.find(finger);
  return it == mIds.end() ? 0 : it->second;
}

uint32_t THostTouchIds::Release(uint64_t finger) {
  const auto it = mIds.find(finger);
  if (it == mIds.end()) return 0;
  const uint32_t id = it->second;
  mIds.erase(it);
  return id;
}

void THostApp::SetOptions(const TOptions& options) { Options() = options; }

THostApp::TOptions& THostApp::Options() {
  static TOptions sOptions;
  return sOptions;
}

// Registering a name again replaces its earlier factory.
void THostApp::RegisterDelegateClass(const str& name, TDelegateFactory factory) { DelegateClasses()[name] = factory; }

THostApp* THostApp::Shared() { return sShared; }

THostApp::THostApp(EBackEnd backEnd) : mBackEnd(backEnd) {
  const TDeviceProfile profile = jxGetDeviceProfile();
  mScreen.widthPoints = static_cast<float>(profile.mScreenWidthPoints);
  mScreen.heightPoints = static_cast<float>(profile.mScreenHeightPoints);
  mScreen.scale = profile.mScreenScale;
}

// The handlers are put back before the interruption pointer is cleared. SIGUSR1 is restored only
// if it was caught, since otherwise its saved slot was never filled.
THostApp::~THostApp() {
  if (mTrace) std::fclose(mTrace);
  if (mSignalsCaught) {
    sigaction(SIGTERM, &mOldSignals[0], nullptr);
    sigaction(SIGINT, &mOldSignals[1], nullptr);
    if (mMemorySignalCaught) sigaction(SIGUSR1, &mOldSignals[2], nullptr);
    sInterruptScripts = nullptr;
  }
}

void THostApp::CatchSignals(bool memoryWarning) {
  if (mSignalsCaught) return;
  // The flags and the interruption are set up before the handlers go in; clearing the flags
  // afterwards could drop a signal that had just arrived.
  sTerminateSignal = 0;
  sMemorySignal = 0;
  sInterruptScripts = Options().interruptScripts;
  struct sigaction action;
  // Zeroed flags leave SA_RESTART off, so a blocking system call that a signal interrupts can
  // return early with EINTR.
  std::memset(&action, 0, sizeof action);
  action.sa_handler = &OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, &mOldSignals[0]);
  sigaction(SIGINT, &action, &mOldSignals[1]);
  if (memoryWarning) sigaction(SIGUSR1, &action, &mOldSignals[2]);
  mSignalsCaught = true;
  mMemorySignalCaught = memoryWarning;
}

bool THostApp::TakeTerminationSignal() {
  if (!sTerminateSignal) return false;
  sTerminateSignal = 0;
  // Between frames: what the signal interrupted has ended, and whatever
  // the termination runs of Lua runs as before.
  if (void (*end)() = Options().endInterrupt) end();
  return true;
}

bool THostApp::TakeMemorySignal() {
  if (!sMemorySignal) return false;
  sMemorySignal = 0;
  return true;
}

int THostApp::Main(int argc, char** argv, const str& delegateClassName) {
  (void)argc;
  (void)argv;
  if (sShared) {
    jxWriteDbg("The application is already running");
    return 1;
  }
  // Without content there is nothing to run; the bundle has said why.
  if (!TBundle::Main().IsOpen()) return 1;
  const auto found = DelegateClasses().find(delegateClassName);
  if (found == DelegateClasses().end() || !found->second) {
    jxWriteDbg(str::getFormatted("No application delegate class named %s", delegateClassName));
    return 1;
  }
  // Paths a person gave count from where the program was started, not from
  // the content folder the bundle made current.
  TOptions& options = Options();
  // Written back into the shared options, so the back end, the trace and the screenshot checks all
  // see the resolved paths.
  options.scriptPath = jxAbsolutePath(options.scriptPath);
  options.screenshotPath = jxAbsolutePath(options.screenshotPath);
  options.tracePath = jxAbsolutePath(options.tracePath);
  std::unique_ptr<THostApp> app;
  // Automatic here: JX_HOST names no back end (said in one line).
  const EBackEnd backEnd = ChooseBackEnd(options.backEnd);
  if (backEnd == kAutomatic) return 1;
  if (backEnd == kDesktop) app = jxMakeDesktopApp();
  else app = jxMakeHeadlessApp();
  // The size is checked before Open, so no window or surface is attempted for a screen that rounds
  // to nothing. A failure here destroys the back end on return, which also undoes any signal
  // handlers it installed.
  if (!app || !app->CheckSurfaceSize() || !app->Open()) return 1;
  sShared = app.get();
  // Made after the shared pointer is set, so the delegate's constructor can already reach the host
  // through Shared().
  app->mDelegate = found->second();
  int status = app->Run();
  // The host owns the delegate and deletes it while the back end still exists, so its destructor
  // may still use the host.
  delete app->mDelegate;
  app->mDelegate = nullptr;
  app->mReceiver = nullptr;
  sShared = nullptr;
  if (status == 0) status = app->mEndStatus;
  // CloseTrace stands first so that the file is closed even when the run has already failed. A
  // failure turns only a zero status into 1: if EndRun gave 3 and the trace lost a line, the
  // answer stays 3.
  if (!app->CloseTrace() || app->mRunFailed) status = status == 0 ? 1 : status;
  app.reset();
  return status;
}

bool THostApp::CheckSurfaceSize() const {
  const int width = mScreen.LandscapePixelWidth();
  const int height = mScreen.LandscapePixelHeight();
  if (width >= 1 && height >= 1) return true;
  jxWriteDbg(str::getFormatted(
      "The screen of %d x %d points at scale %g (JX_DEVICE_WIDTH, JX_DEVICE_HEIGHT, JX_DEVICE_SCALE) is %d x %d "
      "pixels: nothing can be drawn on it",
      static_cast<int>(mScreen.widthPoints), static_cast<int>(mScreen.heightPoints),
      static_cast<double>(mScreen.scale), width, height));
  return false;
}

bool THostApp::CheckScreenshotFolders(const TScenario& scenario) const {
  std::vector<str> paths;
  if (!Options().screenshotPath.empty()) paths.push_back(Options().screenshotPath);
  for (const TScenarioAction& action : scenario.Actions())
    if (action.kind == TScenarioAction::kScreenshot) paths.push_back(action.text);
  for (const str& path : paths) {
    const std::string file = path.get_utf8();
    const size_t slash = file.find_last_of('/');
    // "shots/a.png" gives "shots", "a.png" gives the current folder, and "/a.png" gives "/" rather
    // than an empty name.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    struct stat st;
    const char* why = nullptr;
    if (stat(folder.c_str(), &st) != 0) why = "does not exist";
    else if (!S_ISDIR(st.st_mode)) why = "is not a folder";
    else if (access(folder.c_str(), W_OK | X_OK) != 0) why = "cannot be written to";
    if (why) {
      jxWriteDbg(str::getFormatted("Screenshot %s cannot be written: the folder %s %s", path, folder.c_str(), why));
      return false;
    }
  }
  return true;
}

bool THostApp::OpenTrace() {
  const str& path = Options().tracePath;
  if (path.empty()) return true;
  mTrace = std::fopen(path.get_utf8(), "wb");
  if (!mTrace) {
    jxWriteDbg(str::getFormatted("The trace file %s cannot be written: %s", path, std::strerror(errno)));
    return false;
  }
  return true;
}

bool THostApp::CloseTrace() {
  if (!mTrace) return true;
  // fclose comes first so the file is closed even after a failed write. It also flushes buffered
  // lines, so a full disk may show up only here.
  const bool ok = std::fclose(mTrace) == 0 && !mTraceFailed;
  mTrace = nullptr;
  if (!ok) jxWriteDbg(str::getFormatted("The trace file %s could not be written completely", Options().tracePath));
  return ok;
}

int64_t THostApp::NsSinceLaunch() const { return jxTimeSource().NowNs() - mLaunchedAtNs; }

void THostApp::RecordTrace(const str& line) {
  // After the first failed write the file gets no more lines, while the sink goes on receiving
  // them; CloseTrace reports the loss.
  if (mTrace && !mTraceFailed) {
    if (std::fwrite(line.get_utf8(), 1, line.bytes(), mTrace) != static_cast<size_t>(line.bytes()) ||
        std::fputc('\n', mTrace) == EOF)
      mTraceFailed = true;
  }
  if (Options().traceSink) Options().traceSink(line);
}

void THostApp::Launch(const THostLaunchOptions& options) {
  // Read before the delegate runs, so events traced during the launch already have a time to count
  // from.
  mLaunchedAtNs = jxTimeSource().NowNs();
  const bool accepted = mDelegate->didFinishLaunchingWithOptions(options);
  // A launch with a URL hands the URL over at once when the delegate
  // accepted it.
  if (accepted && !options.url.empty() && !mTerminated) mDelegate->openURL(options.url, str());
  // The delegate may have terminated the application during the launch or the URL. Activation does
  // not depend on whether the launch was accepted.
  if (!mTerminated) Activate();
}

void THostApp::EndIgnoringInteractionEvents() {
  if (mIgnoreDepth > 0) --mIgnoreDepth;
}

void THostApp::SetWindowTitle(const str& title) {
  if (title == mWindowTitle) return;
  mWindowTitle = title;
  WindowTitleChanged();
}

void THostApp::SetKeyboardVisible(bool visible) {
  if (visible == mKeyboardVisible) return;
  mKeyboardVisible = visible;
  KeyboardVisibilityChanged(visible);
}

void THostApp::Activate() {
  if (mActive || mTerminated || !mDelegate) return;
  // The state changes before the delegate is called, so a nested Activate from inside the callback
  // is dropped.
  mActive = true;
  mDelegate->applicationDidBecomeActive();
}

void THostApp::Resign() {
  if (!mActive || mTerminated || !mDelegate) return;
  mActive = false;
  mDelegate->applicationWillResignActive();
}

void THostApp::MemoryWarning() {
  if (!mTerminated && mDelegate) mDelegate->applicationDidReceiveMemoryWarning();
}

void THostApp::OpenURL(const str& url) {
  if (!mTerminated && mDelegate) mDelegate->openURL(url, str());
}

void THostApp::ApplicationStarted() {
  if (mApplicationStarted) return;
  mApplicationStarted = true;
  OnApplicationStarted();
}

// Only records the request; the back end has to notice IsEnding and call Terminate itself.
void THostApp::EndRun(int status) {
  if (mEnding) return;
  mEnding = true;
  mEndStatus = status;
}

void THostApp::Terminate() {
  if (mTerminated) return;
  // Set before the delegate is called, so a nested Terminate does nothing and no touch, text or
  // activation gets through while the delegate shuts down.
  mTerminated = true;
  if (mDelegate) mDelegate->applicationWillTerminate();
}

void THostApp::DeliverTouch(uint64_t finger, THostTouch::EPhase phase, float x, float y, double timestamp) {
  THostTouch touch;
  touch.phase = phase;
  touch.x = x;
  touch.y = y;
  touch.timestamp = timestamp;
  if (phase == THostTouch::kBegan) {
    // A finger that lands while interaction is ignored is never seen, not
    // even when it moves on after the ignoring has ended.
    if (mIgnoreDepth > 0 || mTouchIds.Find(finger)) return;
    touch.id = mTouchIds.Issue(finger);
  } else if (phase == THostTouch::kEnded || phase == THostTouch::kCancelled) {
    // The number is freed before the ignore check below, so a finger lifted while interaction is
    // ignored does not keep its number, although its end is not delivered.
    touch.id = mTouchIds.Release(finger);
  } else {
    touch.id = mTouchIds.Find(finger);
  }
  // Number 0 marks a finger whose landing was not accepted, so its later moves and its end are
  // dropped here too.
  if (touch.id == 0 || mIgnoreDepth > 0 || !mReceiver || mTerminated) return;
  mReceiver->HostTouches(phase, std::vector<THostTouch>{touch});
}

void THostApp::DeliverText(const str& replacement) {
  if (replacement.empty()) {
    if (mKeyboardVisible && mReceiver && !mTerminated) mReceiver->HostTextInput(replacement);
    return;
  }
  // An input method or a paste hands over several characters at once; the
  // keyboard gives them one stroke each, as typing them would. A stroke may
  // hide the keyboard (the return key), and the rest then goes nowhere.
  const char* bytes = replacement.get_utf8();
  const size_t size = static_cast<size_t>(replacement.bytes());
  // Splits the text at UTF-8 boundaries: bytes of the form 10xxxxxx continue a character. The
  // bytes C3 A9 0A give one stroke of two bytes and then one of a single byte, the return key.
  for (size_t start = 0; start < size;) {
    size_t end = start + 1;
    while (end < size && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80) ++end;
    if (!mKeyboardVisible || !mReceiver || mTerminated) return;
    mReceiver->HostTextInput(str(bytes + start, static_cast<unsigned long>(end - start)));
    start = end;
  }
}

void THostApp::DeliverExposed() {
  if (mReceiver && !mTerminated) mReceiver->HostExposed();
}

bool THostApp::WriteScreenshot(const str& path, THostGLContext* context) {
  if (!context) {
    jxWriteDbg(str::getFormatted("Screenshot %s: there is no GL view yet", path));
    FailRun();
    return false;
  }
  std::vector<uint8_t> rgba;
  // A context that was not current is borrowed for the read and released straight after, before
  // the slower image writing and on a failed read as well.
  const bool wasCurrent = context->IsCurrent();
  if (!wasCurrent && !context->MakeCurrent()) {
    FailRun();
    return false;
  }
  const bool read = context->ReadPixels(&rgba);
  if (!wasCurrent) context->ClearCurrent();
  if (!read) {
    jxWriteDbg(str::getFormatted("Screenshot %s: the pixels cannot be read", path));
    FailRun();
    return false;
  }
  const TOptions::TImageWriter writer = Options().imageWriter;
  if (!writer) {
    jxWriteDbg(str::getFormatted("Screenshot %s: no image writer", path));
    FailRun();
    return false;
  }
  // The writer names the file and the reason when it fails.
  if (writer(path, context->Width(), context->Height(), rgba.data())) return true;
  FailRun();
  return false;
}

namespace {

// Adapts a plain function to the signature pthread_create wants, with the function's address
// carried in the thread's argument.
void* DetachedBody(void* body) {
  reinterpret_cast<void (*)()>(body)();
  return nullptr;
}

}  // namespace

// True means only that the thread was started. Being detached, it cannot be joined, and its
// resources are freed when the body returns.
bool jxDetachThread(void (*body)()) {
  pthread_t thread;
  if (pthread_create(&thread, nullptr, &DetachedBody, reinterpret_cast<void*>(body)) != 0) {
    jxWriteDbg("A thread could not be started");
    return false;
  }
  pthread_detach(thread);
  return true;
}

}  // namespace CV52
