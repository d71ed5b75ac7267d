/*
 * Turns the host's application callbacks into start-up steps, engine calls and game events.
 * didFinishLaunchingWithOptions builds the views and then the frame controller, whose timer calls
 * continueInitialization to assemble the services and afterwards announce the start to the game.
 * Activation that arrives earlier is only remembered and replayed at that point, while addresses
 * and notifications retry on the run loop until the platform data exists. The delegate owns the
 * views, the bootstrapper and the controller, and cancels its delayed calls when it is destroyed.
 */
#include "shell/appdelegate.h"

#include <cstdlib>

#include "base/debug.h"
#include "core/display.h"
#include "core/event.h"
#include "core/lua/interrupt.h"
#include "core/net/notifications.h"
#include "core/platform.h"
#include "core/platformdata.h"
#include "core/render/rawmemorycache.h"
#include "core/services.h"
#include "core/sound/soundmanager.h"
#include "core/touch/touchmanager.h"
#include "host/hostgl.h"
#include "host/notify.h"
#include "host/timesource.h"
#include "shell/glview.h"
#include "shell/glviewcontroller.h"
#include "shell/iphonedisplay.h"
#include "shell/outsideservices.h"
#include "shell/pngimage.h"
#include "shell/shellservices.h"
#include "shell/window.h"

namespace CV52 {

// Owned by the delegate although global: setupViews creates it and releaseViews deletes it, so it
// is null outside that span.
RootViewController* gRootViewController = nullptr;

namespace {

TAppDelegate* sAppDelegate = nullptr;
bool mDidApplicationFinishLaunching = false;
// When the caches were last freed for a memory warning (platform
// milliseconds); none yet until the first.
bool sMemoryReleased = false;
uint32_t sTimeOfLastMemoryRelease = 0;

constexpr uint32_t kMemoryReleaseIntervalMs = 2000;
constexpr double kMessageQueueInterval = 0.05;
constexpr double kRetryBeforePlatformInterval = 0.15;
// The identifier of the touch that stands for every finger when the
// application resigns.
constexpr uint32_t kResignTouchId = 0xDADABABA;

bool SendToGame(const TEvent& event) { return TEngineServices::Get().SendEvent(event); }

// An interruption (the system's pause) owns the sounds while it lasts.
void PauseSounds(bool pause) {
  TSoundManager* sounds = TSoundManager::GetInstance();
  if (sounds && !sounds->IsSystemPaused()) sounds->PauseAllSounds(pause, -1);
}

bool WriteImage(const str& path, int width, int height, const uint8_t* rgba) {
  return jxWritePng(path, width, height, rgba);
}

}  // namespace

// Has to run before the host looks up the delegate class by name, since the factory is registered
// here.
void jxRegisterShellClasses() {
  TEngineServices::Get().InstallPlatformServices(&TShellPlatformServices::Shared());
  THostApp::RegisterDelegateClass(TAppDelegate::kClassName, &TAppDelegate::Create);
  THostApp::Options().imageWriter = &WriteImage;
  THostApp::Options().interruptScripts = &jxLuaInterruptAll;
  THostApp::Options().endInterrupt = &jxLuaEndInterrupt;
}

// ---------------------------------------------------------------------------
// Application delegate

TAppDelegate::TAppDelegate() {
  mShouldProcessAppMessageQueue = true;
  sAppDelegate = this;
}

// The notification handler and the delayed calls capture this object, so they are removed before
// anything they could reach is torn down. Deleting the controller likewise cancels its frame timer
// before the views go.
TAppDelegate::~TAppDelegate() {
  TLocalNotificationScheduler::Main().SetHandler(nullptr);
  for (const TRunLoop::TPerformId id : mPerforms) TRunLoop::Main().Cancel(id);
  mPerforms.clear();
  delete mAppController;
  mAppController = nullptr;
  releaseViews();
  clearLaunchedFromNotifiactionUserData();
  mView = nullptr;
  delete mBootstrapper;
  mBootstrapper = nullptr;
  mDidApplicationFinishLaunching = false;
  // A delegate created after this one has already taken the slot and must keep it.
  if (sAppDelegate == this) sAppDelegate = nullptr;
}

// Deletes the window first, then the controllers and views it was given, and nulls each pointer,
// so that setupViews and the destructor can both call this at any stage.
void TAppDelegate::releaseViews() {
  delete mWindow;
  mWindow = nullptr;
  delete gRootViewController;
  gRootViewController = nullptr;
  delete mContainer;
  mContainer = nullptr;
  delete mGLViewController;
  mGLViewController = nullptr;
  delete mGLView;
  mGLView = nullptr;
}

TAppDelegate* TAppDelegate::getInstance() { return sAppDelegate; }

THostApplicationDelegate* TAppDelegate::Create() { return new TAppDelegate(); }

bool TAppDelegate::didApplicationFinishLaunching() { return mDidApplicationFinishLaunching; }

// Takes ownership of the controller. The previous one is deleted, which cancels its timer; passing
// the current one again changes nothing.
void TAppDelegate::setMAppController(TAppController* controller) {
  if (controller != mAppController) delete mAppController;
  mAppController = controller;
}

// Runs the call later and records its id in mPerforms so that the destructor can cancel it. The id
// is known only once PerformAfter returns, after the lambda has been built, so both share it
// through a pointer. This needs PerformAfter to return before the call runs.
void TAppDelegate::performAfter(double seconds, std::function<void()> call) {
  auto id = std::make_shared<TRunLoop::TPerformId>(0);
  *id = TRunLoop::Main().PerformAfter(seconds, [this, id, call = std::move(call)] {
    // The id is dropped before the call, which may itself schedule a new one.
    mPerforms.erase(*id);
    call();
  });
  mPerforms.insert(*id);
}

// Puts the start-up back to stage 0 and deletes any frame controller. Since setupViews calls this,
// the controller and the launch flag must be set after setupViews, or they would be lost.
void TAppDelegate::awakeFromNib() {
  createDummyNSThread();
  delete mBootstrapper;
  mBootstrapper = new TBootstrapper();
  mApplicationActive = false;
  mDidApplicationFinishLaunching = false;
  mLaunchedFromNotification = false;
  mInitializationStage = 0;
  setMAppController(nullptr);
}

void TAppDelegate::createDummyNSThread() { jxDetachThread(&TAppDelegate::dummyThreadMain); }

void TAppDelegate::dummyThreadMain() {}

bool TAppDelegate::didFinishLaunchingWithOptions(const THostLaunchOptions& options) {
  // Local notifications that come due while running reach the delegate,
  // which waits for the platform before it tells the game.
  TLocalNotificationScheduler::Main().SetHandler([this](const THostLocalNotification& notification) {
    didReceiveLocalNotification(notification.mUserInfo);
    return true;
  });
  if (THockeyApp::IsEnabled()) {
    THostCrashReporter::Configure(THockeyApp::GetBetaAppID(), THockeyApp::GetLiveAppID(), this);
    THostCrashReporter::SetCrashManagerStatus(2);
    THostCrashReporter::Start();
  }
  if (THasOffers::IsEnabled()) {
    THasOffers::StartTracker(THasOffers::GetAdvertiserID(), THasOffers::GetAdvertiserKey());
    if (TPlatform::IsEnabled(TPlatform::kHasOffersDebugOutput)) THasOffers::EnableDebugOutput(true);
  }
  THostApp* host = THostApp::Shared();
  if (host) host->BeginIgnoringInteractionEvents();
  // Created before the services, because start-up stage 1 pushes the render view onto it.
  TDisplay::CreateInstance();
  setupViews();
  setMView(TGLView::getInstance());
  PresentSplash(gRootViewController);
  // The constructor arms the start-up timer, so from here the run loop drives
  // continueInitialization.
  setMAppController(new TAppController());
  // Kept until the first full activation, which reports it to the game as a local notification
  // event.
  if (options.localNotification || options.remoteNotification) mLaunchedFromNotification = true;
  if (!options.url.empty()) {
    mLaunchedFromURLScheme = true;
    return true;
  }
  performAfter(kMessageQueueInterval, [this] { processAppMessageQueue(); });
  return false;
}

void TAppDelegate::setupViews() {
  releaseViews();
  const THostScreen screen = jxMainScreen();
  const TRectF bounds{0, 0, screen.widthPoints, screen.heightPoints};
  mGLViewController = new TGLViewController();
  mGLView = new TGLView();
  // A failure does not stop the start-up: mGLView stays null, and the steps below that call into
  // the view test it first.
  if (!mGLView->initWithFrame(bounds)) {
    // Without a GL context there is no GL view.
    delete mGLView;
    mGLView = nullptr;
  }
  mContainer = new TPlainView();
  mContainer->frame = bounds;
  gRootViewController = new RootViewController();
  mGLViewController->setView(mGLView);
  if (jxUsesIPhone5Technique()) {
    // Height is passed before width, turning upright bounds into a landscape display: 320 by 568
    // points at scale 2 give 1136 by 640 pixels.
    TIPhoneDisplay::SetFixedDisplay(static_cast<uint32_t>(bounds.height * screen.scale),
                                    static_cast<uint32_t>(bounds.width * screen.scale),
                                    TPlatform::GetConfig(TPlatform::kGameLogicalWidth, "960").to_uint(),
                                    TPlatform::GetConfig(TPlatform::kGameLogicalHeight, "640").to_uint(),
                                    TPlatform::GetConfig(TPlatform::kGameAssetWidth, "1600").to_uint(),
                                    TPlatform::GetConfig(TPlatform::kGameAssetHeight, "640").to_uint(),
                                    static_cast<uint32_t>(screen.scale));
  }
  mWindow = new CorvaneWindow(mGLViewController, bounds);
  if (mGLView) mGLView->opaque = true;
  awakeFromNib();
  mGLViewController->awakeFromNib();
  if (mGLView) mGLView->awakeFromNib();
  gRootViewController->setView(mContainer);
  if (mGLView) mContainer->addSubview(mGLView);
  mWindow->setRootViewController(gRootViewController);
  // Only the exact text "0" turns interaction off; another value leaves it on.
  mWindow->setUserInteractionEnabled(TPlatform::GetConfig(TPlatform::kUserInteractionEnabled, "1") != "0");
  mWindow->makeKeyAndVisible();
  if (mGLView) mGLView->multipleTouchEnabled = true;
}

void TAppDelegate::processAppMessageQueue() {
  TRunLoop::Main().RunUntilIdle();
  // Each run schedules the next one, 0.05 seconds later, until the flag is cleared.
  if (mShouldProcessAppMessageQueue) performAfter(kMessageQueueInterval, [this] { processAppMessageQueue(); });
}

// Called at each firing of the frame timer. False makes the controller wait 1/15 second and call
// again; true lets it go on to a frame in the same firing. Stage 0 only assembles the services,
// stage 1 starts the game, and later calls answer true at once.
bool TAppDelegate::continueInitialization() {
  switch (mInitializationStage) {
    case 0:
      if (!mBootstrapper) mBootstrapper = new TBootstrapper();
      mBootstrapper->AssembleServices();
      mInitializationStage = 1;
      return false;
    case 1: {
      if (TDisplay* display = TDisplay::GetInstance()) {
        TRenderView view(mView);
        display->PushRenderView(view);
      }
      if (TPlatformData* data = TEngineServices::Get().GetLivePlatformData()) data->HandleAppStartup();
      // Must be set before the activation below, which returns early without it.
      mDidApplicationFinishLaunching = true;
      SendToGame(TEvent(TEvent::kAppStartedEvent, 1));
      if (THostApp* host = THostApp::Shared()) host->ApplicationStarted();
      // The host may have activated the application during start-up, when only the flag was
      // stored. The activation is carried out now, so the game receives the started event before
      // the activate event.
      if (mApplicationActive) applicationDidBecomeActive();
      if (gRootViewController) gRootViewController->dismissViewControllerAnimated(false);
      if (mContainer) mContainer->setNeedsLayout();
      if (mView) mView->setNeedsLayout();
      mInitializationStage = 2;
      return true;
    }
    default: return true;
  }
}

// Before the start-up is done this only records the state; continueInitialization calls it again
// once the game can be told.
void TAppDelegate::applicationDidBecomeActive() {
  mApplicationActive = true;
  if (!mDidApplicationFinishLaunching) return;
  if (TDisplay* display = TDisplay::GetInstance()) display->SetDisplayMode(display->GetDisplayMode());
  SendToGame(TEvent(TEvent::kActivateEvent, 1));
  PauseSounds(false);
  // Sent after the activate event and cleared, so later activations do not repeat it. No user data
  // is set for the event on this path.
  if (mLaunchedFromNotification) {
    SendToGame(TEvent(TEvent::kLocalNotificationEvent));
    mLaunchedFromNotification = false;
  }
  // Starts a new chain of frames only if the old one has ended. When called from start-up stage 1
  // this runs inside the controller's own firing, whose chain is still live, so no second chain
  // begins.
  if (mAppController) mAppController->setActive(true);
  CVFacebookAPI::TFacebookIOS::HandleApplicationDidBecomeActive();
  if (TPlatform::IsEnabled(TPlatform::kFacebookPublishInstall)) CVFacebookAPI::TFacebookIOS::PublishInstall();
  // Observers of the application's activation (the push listener resends
  // its tags).
  TAppActivationNotices::Main().PostDidBecomeActive();
}

void TAppDelegate::applicationWillResignActive() {
  if (TTouchManager* touches = TTouchManager::GetInstance()) touches->InvalidateAllTouches();
  // Withdraws an activation remembered during start-up, so that stage 1 does not replay it.
  if (!mDidApplicationFinishLaunching) {
    mApplicationActive = false;
    return;
  }
  // A second resignation in a row sends no further events.
  if (!mApplicationActive) return;
  mApplicationActive = false;
  TEvent cancel(TEvent::kTouchEvent);
  cancel.touches = std::make_shared<TEvent::TTouchList>();
  TEvent::TTouchInfo touch;
  touch.touch = kResignTouchId;
  touch.phase = TEvent::TTouchInfo::kCancelled;
  // The moment of the resignation, so the cancel sorts after every touch it
  // ends.
  touch.time = jxGetMsSinceStart();
  cancel.touches->Add(touch);
  SendToGame(cancel);
  PauseSounds(true);
  // Does not cancel the pending timer; its next firing finds the controller inactive and ends the
  // chain.
  if (mAppController) mAppController->setActive(false);
  SendToGame(TEvent(TEvent::kActivateEvent, 0));
}

void TAppDelegate::applicationDidReceiveMemoryWarning() {
  // Before the services exist there is nothing to free and nobody to tell.
  if (!TEngineServices::Get().GetLivePlatformData()) return;
  const uint32_t now = jxGetMsSinceStart();
  // The flag lets the first warning through even within two seconds of the start. The unsigned
  // difference stays right when the 32-bit clock wraps: from 4294967000 to 1000 it is 1296 ms, too
  // soon to free again.
  if (!sMemoryReleased || now - sTimeOfLastMemoryRelease > kMemoryReleaseIntervalMs) {
    sMemoryReleased = true;
    sTimeOfLastMemoryRelease = now;
    const TLifecycleHooks& hooks = TEngineServices::Get().GetLifecycleHooks();
    TRawMemoryCache::FreeMemory();
    if (hooks.releaseTextCaches) hooks.releaseTextCaches();
    if (hooks.collectScriptGarbage) hooks.collectScriptGarbage();
  }
  // Sent for each warning, including those that come too soon for the caches to be freed again.
  SendToGame(TEvent(TEvent::kLowMemoryEvent));
}

void TAppDelegate::applicationWillTerminate() {
  CVFacebookAPI::TFacebookIOS::HandleApplicationWillTerminate();
  if (TEngineServices::Get().GetLivePlatformData()) {
    // The shutdown is handled while the services still exist; they are destroyed next, and the
    // display goes last.
    TEngineServices::Get().GetLivePlatformData()->HandleAppShutdown();
    if (mBootstrapper) mBootstrapper->DestroyServices();
  }
  TDisplay::DestroyInstance();
}

bool TAppDelegate::handleOpenURL(const str& url) {
  sendHandleOpenURLEventToApp(url);
  return true;
}

// The Facebook layer sees the address first, and only one it does not claim becomes a game event.
// The answer is true either way.
bool TAppDelegate::openURL(const str& url, const str& sourceApplication) {
  if (!CVFacebookAPI::TFacebookIOS::HandleOpenURL(url, sourceApplication)) sendOpenURLEventToApp(url);
  return true;
}

void TAppDelegate::sendHandleOpenURLEventToApp(const str& url) {
  if (!TEngineServices::Get().GetLivePlatformData()) {
    // Tries again every 0.15 seconds until the platform data exists. The address is captured by
    // value because the caller's reference may be gone by then.
    performAfter(kRetryBeforePlatformInterval, [this, url] { sendHandleOpenURLEventToApp(url); });
    return;
  }
  TEvent event(TEvent::kHandleOpenURLEvent);
  event.text = url;
  SendToGame(event);
}

void TAppDelegate::sendOpenURLEventToApp(const str& url) {
  if (!TEngineServices::Get().GetLivePlatformData()) {
    performAfter(kRetryBeforePlatformInterval, [this, url] { sendOpenURLEventToApp(url); });
    return;
  }
  TEvent event(TEvent::kOpenURLEvent);
  event.text = url;
  SendToGame(event);
}

void TAppDelegate::didReceiveLocalNotification(const std::map<str, str>& userInfo) {
  sendLaunchedFromLocalNotificationEventToApp(userInfo);
}

void TAppDelegate::sendLaunchedFromLocalNotificationEventToApp(const std::map<str, str>& userInfo) {
  if (!TEngineServices::Get().GetLivePlatformData()) {
    performAfter(kRetryBeforePlatformInterval, [this, userInfo] { sendLaunchedFromLocalNotificationEventToApp(userInfo); });
    return;
  }
  clearLaunchedFromNotifiactionUserData();
  // The event carries no data of its own, so the map is kept here just while SendToGame runs. A
  // receiver has to read or copy it before returning, as it is cleared right after.
  mLaunchedFromNotificationUserData = std::make_unique<std::map<str, str>>(userInfo);
  SendToGame(TEvent(TEvent::kLocalNotificationEvent));
  clearLaunchedFromNotifiactionUserData();
}

// Unset means false. Case is ignored for "true" and "false", and other text is read as a number,
// of which only positive ones count: "1" gives true, "0" and "-1" give false.
bool TAppDelegate::shouldUseLiveIdentifier() {
  str value = TPlatform::GetConfig(TPlatform::kHockeyAppForceLiveAppID);
  if (value.empty()) return false;
  value.downcase();
  if (value == "true") return true;
  if (value == "false") return false;
  return value.to_int() > 0;
}

str TAppDelegate::applicationLogForCrashManager() {
  str log;
  // The callback fills the text through its reference; with the reporter disabled or no callback
  // set, the log stays empty.
  if (THockeyApp::IsEnabled() && THockeyApp::sApplicationLogCallback) THockeyApp::sApplicationLogCallback(log);
  return log;
}

}  // namespace CV52
