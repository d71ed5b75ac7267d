#include "host/hostapp.h"

#include <pthread.h>

#include <cmath>
#include <cstdlib>

#include "core/debug.h"
#include "host/device.h"
#include "host/headlessapp.h"
#include "host/desktopapp.h"
#include "host/hostgl.h"

namespace CV52 {

namespace {

THostApp* sShared = nullptr;

std::map<str, THostApp::TDelegateFactory>& DelegateClasses() {
  static std::map<str, THostApp::TDelegateFactory> sClasses;
  return sClasses;
}

THostApp::EBackEnd ChooseBackEnd(THostApp::EBackEnd wanted) {
  if (wanted != THostApp::kAutomatic) return wanted;
  if (const char* host = std::getenv("JX_HOST")) {
    const str name(host);
    if (name == "desktop") return THostApp::kDesktop;
    if (name == "headless") return THostApp::kHeadless;
    if (!name.empty()) jxWriteDbg(str::getFormatted("JX_HOST=%s is neither \"desktop\" nor \"headless\"; ignored", name));
  }
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland) ? THostApp::kDesktop : THostApp::kHeadless;
}

}  // namespace

int THostScreen::LandscapePixelWidth() const {
  return static_cast<int>(std::lround((widthPoints > heightPoints ? widthPoints : heightPoints) * scale));
}

int THostScreen::LandscapePixelHeight() const {
  return static_cast<int>(std::lround((widthPoints > heightPoints ? heightPoints : widthPoints) * scale));
}

THostScreen jxMainScreen() {
  if (sShared) return sShared->Screen();
  const TDeviceProfile profile = jxGetDeviceProfile();
  THostScreen screen;
  screen.widthPoints = static_cast<float>(profile.mScreenWidthPoints);
  screen.heightPoints = static_cast<float>(profile.mScreenHeightPoints);
  screen.scale = profile.mScreenScale;
  return screen;
}

uint32_t THostTouchIds::Issue(uint64_t finger) {
  const auto it = mIds.find(finger);
  if (it != mIds.end()) return it->second;
  uint32_t id = 1;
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

void THostApp::RegisterDelegateClass(const str& name, TDelegateFactory factory) { DelegateClasses()[name] = factory; }

THostApp* THostApp::Shared() { return sShared; }

THostApp::THostApp(EBackEnd backEnd) : mBackEnd(backEnd) {
  const TDeviceProfile profile = jxGetDeviceProfile();
  mScreen.widthPoints = static_cast<float>(profile.mScreenWidthPoints);
  mScreen.heightPoints = static_cast<float>(profile.mScreenHeightPoints);
  mScreen.scale = profile.mScreenScale;
}

THostApp::~THostApp() = default;

int THostApp::Main(int argc, char** argv, const str& delegateClassName) {
  (void)argc;
  (void)argv;
  if (sShared) {
    jxWriteDbg("The application is already running");
    return 1;
  }
  const auto found = DelegateClasses().find(delegateClassName);
  if (found == DelegateClasses().end() || !found->second) {
    jxWriteDbg(str::getFormatted("No application delegate class named %s", delegateClassName));
    return 1;
  }
  std::unique_ptr<THostApp> app;
  if (ChooseBackEnd(Options().backEnd) == kDesktop) app = jxMakeDesktopApp();
  else app = jxMakeHeadlessApp();
  if (!app || !app->Open()) return 1;
  sShared = app.get();
  app->mDelegate = found->second();
  const int status = app->Run();
  delete app->mDelegate;
  app->mDelegate = nullptr;
  app->mReceiver = nullptr;
  sShared = nullptr;
  app.reset();
  return status;
}

void THostApp::Launch(const THostLaunchOptions& options) {
  const bool accepted = mDelegate->didFinishLaunchingWithOptions(options);
  // A launch with a URL hands the URL over at once when the delegate
  // accepted it.
  if (accepted && !options.url.empty() && !mTerminated) mDelegate->openURL(options.url, str());
  if (!mTerminated) Activate();
}

void THostApp::EndIgnoringInteractionEvents() {
  if (mIgnoreDepth > 0) --mIgnoreDepth;
}

void THostApp::SetKeyboardVisible(bool visible) {
  if (visible == mKeyboardVisible) return;
  mKeyboardVisible = visible;
  KeyboardVisibilityChanged(visible);
}

void THostApp::Activate() {
  if (mActive || mTerminated || !mDelegate) return;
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

void THostApp::Terminate() {
  if (mTerminated) return;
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
    touch.id = mTouchIds.Release(finger);
  } else {
    touch.id = mTouchIds.Find(finger);
  }
  if (touch.id == 0 || mIgnoreDepth > 0 || !mReceiver || mTerminated) return;
  mReceiver->HostTouches(phase, std::vector<THostTouch>{touch});
}

void THostApp::DeliverText(const str& replacement) {
  if (!mKeyboardVisible || !mReceiver || mTerminated) return;
  mReceiver->HostTextInput(replacement);
}

void THostApp::DeliverExposed() {
  if (mReceiver && !mTerminated) mReceiver->HostExposed();
}

bool THostApp::WriteScreenshot(const str& path, THostGLContext* context) {
  if (!context) {
    jxWriteDbg(str::getFormatted("Screenshot %s: there is no GL view yet", path));
    return false;
  }
  std::vector<uint8_t> rgba;
  const bool wasCurrent = context->IsCurrent();
  if (!wasCurrent && !context->MakeCurrent()) return false;
  const bool read = context->ReadPixels(&rgba);
  if (!wasCurrent) context->ClearCurrent();
  if (!read) {
    jxWriteDbg(str::getFormatted("Screenshot %s: the pixels cannot be read", path));
    return false;
  }
  const TOptions::TImageWriter writer = Options().imageWriter;
  if (!writer) {
    jxWriteDbg(str::getFormatted("Screenshot %s: no image writer", path));
    return false;
  }
  return writer(path, context->Width(), context->Height(), rgba.data());
}

namespace {

void* DetachedBody(void* body) {
  reinterpret_cast<void (*)()>(body)();
  return nullptr;
}

}  // namespace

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
