// The application delegate and the frame controller: launch, the staged
// start-up, activation and resignation, memory warnings, URL and
// notification launches, termination, and the frame timer that drives every
// frame. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include "core/bootstrapper.h"
#include "base/str.h"
#include "host/hostapp.h"
#include "host/runloop.h"
#include "host/servicerecorders.h"
#include "shell/appcontroller.h"

namespace CV52 {

class TGLView;
class TGLViewController;
class RootViewController;
class CorvaneWindow;
struct TPlainView;


class TAppDelegate : public CV52::THostApplicationDelegate, public CV52::THostCrashReporter::TDelegate {
 public:
  // The platform's default; configuration "applicationdelegate" may name
  // another registered class.
  static constexpr const char* kClassName = "TAppDelegate";

  TAppDelegate();            // init
  ~TAppDelegate() override;  // dealloc
  TAppDelegate(const TAppDelegate&) = delete;
  TAppDelegate& operator=(const TAppDelegate&) = delete;

  static int version() { return 1; }
  static TAppDelegate* getInstance();
  // The factory the platform makes the delegate with.
  static CV52::THostApplicationDelegate* Create();
  // Stage 1 of the start-up has run.
  static bool didApplicationFinishLaunching();

  // Platform callbacks.
  void awakeFromNib();
  bool didFinishLaunchingWithOptions(const CV52::THostLaunchOptions& options) override;
  void applicationDidBecomeActive() override;
  void applicationWillResignActive() override;
  void applicationDidReceiveMemoryWarning() override;
  void applicationWillTerminate() override;
  bool handleOpenURL(const CV52::str& url);
  bool openURL(const CV52::str& url, const CV52::str& sourceApplication) override;
  void didReceiveLocalNotification(const std::map<CV52::str, CV52::str>& userInfo) override;
  int supportedInterfaceOrientationsForWindow(CorvaneWindow*) { return 30; }

  // Engine-facing.
  const std::map<CV52::str, CV52::str>* launchedFromNotificationUserData() const {
    return mLaunchedFromNotificationUserData.get();
  }
  void clearLaunchedFromNotifiactionUserData() { mLaunchedFromNotificationUserData.reset(); }
  void setMView(TGLView* view) { mView = view; }
  void setMAppController(TAppController* controller);
  // True once the start-up has finished.
  bool continueInitialization();
  void setShouldProcessAppMessageQueue(bool on) { mShouldProcessAppMessageQueue = on; }
  bool shouldProcessAppMessageQueue() const { return mShouldProcessAppMessageQueue; }
  void processAppMessageQueue();
  void setupViews();
  void createDummyNSThread();
  static void dummyThreadMain();
  void sendHandleOpenURLEventToApp(const CV52::str& url);
  void sendOpenURLEventToApp(const CV52::str& url);
  void sendLaunchedFromLocalNotificationEventToApp(const std::map<CV52::str, CV52::str>& userInfo);

  // The crash reporter's delegate.
  bool shouldUseLiveIdentifier() override;
  CV52::str applicationLogForCrashManager() override;
  void crashManagerDidFailWithError(const CV52::str&) {}
  void crashManagerWillSendCrashReport() {}
  void crashManagerDidFinishSendingCrashReport() {}

  int initializationStage() const { return mInitializationStage; }
  bool isApplicationActive() const { return mApplicationActive; }
  CorvaneWindow* window() const { return mWindow; }
  TGLViewController* glViewController() const { return mGLViewController; }

  TAppController* mAppController = nullptr;
  CV52::TBootstrapper* mBootstrapper = nullptr;
  bool mApplicationActive = false;
  bool mLaunchedFromNotification = false;
  bool mLaunchedFromURLScheme = false;
  TGLView* mView = nullptr;
  int32_t mInitializationStage = 0;
  bool mShouldProcessAppMessageQueue = false;
  std::unique_ptr<std::map<CV52::str, CV52::str>> mLaunchedFromNotificationUserData;

 private:
  // Runs `call` on the main run loop after `seconds`; forgotten (and
  // cancelled) when the delegate goes.
  void performAfter(double seconds, std::function<void()> call);
  void releaseViews();

  std::set<CV52::TRunLoop::TPerformId> mPerforms;
  TGLViewController* mGLViewController = nullptr;
  TGLView* mGLView = nullptr;
  TPlainView* mContainer = nullptr;
  CorvaneWindow* mWindow = nullptr;
};

// The root view controller of the application's window.
extern RootViewController* gRootViewController;

// Makes the shell known to the engine and the host: installs the shell's
// platform services, registers the application delegate class and gives the
// host the screenshot encoder.
void jxRegisterShellClasses();

}  // namespace CV52
