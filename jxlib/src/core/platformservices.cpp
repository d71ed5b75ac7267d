/*
 * Gives the engine's requests to the machine their default answers: some go to the host layer, the
 * others do nothing or report that nothing is there. The services context's calls at the end pass
 * to the installed services object, or to one shared default object while none is installed. A
 * scope object installs a services object for its lifetime and then puts the previous one back.
 */
#include "core/platformservices.h"

#include <algorithm>

#include "core/display.h"
#include "core/keyboard_kinds.h"
#include "core/net/urlconnection.h"
#include "core/services.h"
#include "host/device.h"
#include "host/notify.h"
#include "host/offerwall.h"
#include "host/urlopen.h"

namespace CV52 {

bool TPlatformServices::OpenUrl(const str& url) { return jxOpenUrl(url); }

void TPlatformServices::KeyboardRequest(int, const str&, int) {}

str TPlatformServices::StringFromClipboard() { return str(); }

void TPlatformServices::StartActivityIndicator(int style, TPoint position) {
  ActivityIndicator::Shared().StartAnimating(style, position.x, position.y);
}

void TPlatformServices::StopActivityIndicator() {
  // With no current indicator a stop does nothing, so the platform data's destructor can call it
  // without knowing whether one was started.
  if (ActivityIndicator* indicator = ActivityIndicator::Current()) indicator->StopAnimating();
}

void TPlatformServices::BeginIgnoringInteraction() {}

void TPlatformServices::EndIgnoringInteraction() {}

void TPlatformServices::ObserveEvent(const TEvent&) {}

TDisplay* TPlatformServices::CreateDisplay() { return nullptr; }

// Neither output is written, so a caller must test the result before reading them.
bool TPlatformServices::GetScreenSize(uint32_t*, uint32_t*) { return false; }

TDisplayFacts TPlatformServices::GetDisplayFacts() {
  TDisplayFacts facts;
  if (TDisplay* display = TDisplay::GetInstance()) {
    const TDisplayMode mode = display->GetDisplayMode();
    facts.deviceWidth = mode.deviceWidth;
    facts.deviceHeight = mode.deviceHeight;
  }
  // The longer side, whichever way the display is turned: 768 by 1024 and 1024 by 768 both give
  // 1024.
  facts.maxDeviceWidth = std::max(facts.deviceWidth, facts.deviceHeight);
  return facts;
}

void* TPlatformServices::GetGlProcAddress(const char*) { return nullptr; }

uint32_t TPlatformServices::GetViewFramebuffer() { return 0; }

bool TPlatformServices::GetPhysicalMemoryBytes(uint64_t* bytes) { return jxGetPhysicalMemoryBytes(bytes); }

uint32_t TPlatformServices::GetEnabledRemoteNotificationTypes() {
  return THostPushClient::Shared().GetEnabledRemoteNotificationTypes();
}

const std::map<str, str>* TPlatformServices::GetDeliveringNotificationUserData() {
  return TLocalNotificationScheduler::Main().GetDeliveringUserInfo();
}

void TPlatformServices::ConnectOfferWall(const str& applicationId, const str& secretKey,
                                         const std::map<str, str>& options) {
  THostOfferWall::RequestConnect(applicationId, secretKey, options);
}

// The context's answers through the seam: the installed services, or the
// defaults, which do nothing where the machine has nothing.
namespace {

TPlatformServices& DefaultPlatformServices() {
  static TPlatformServices sDefaults;
  return sDefaults;
}

}  // namespace

TPlatformServices& TEngineServices::GetPlatformServices() const {
  // Chosen anew at each call, so a newly installed object takes effect from the next request.
  return mPlatformServices ? *mPlatformServices : DefaultPlatformServices();
}

str TEngineServices::StringFromClipboard() const { return GetPlatformServices().StringFromClipboard(); }

void TEngineServices::ExposeKeyboard(int type, int capitalization) const {
  TPlatformServices& services = GetPlatformServices();
  // Type and capitalization go out before the show request, so the keyboard's settings are known
  // by the time it is asked to appear.
  services.KeyboardRequest(TPlatformServices::kKeyboardSetType, str(), TKeyboardKinds::KeyboardTypeValue(type));
  services.KeyboardRequest(TPlatformServices::kKeyboardSetCaps, str(),
                           TKeyboardKinds::CapitalizationValue(capitalization));
  services.KeyboardRequest(TPlatformServices::kKeyboardShow, str(), 0);
}

void TEngineServices::HideKeyboard() const {
  GetPlatformServices().KeyboardRequest(TPlatformServices::kKeyboardHide, str(), 0);
}

void TEngineServices::SetKeyboardText(const str& text) const {
  GetPlatformServices().KeyboardRequest(TPlatformServices::kKeyboardText, text, 0);
}

// Keeps only pointers: the services must outlive the scope. Nested scopes must end in reverse
// order, or a later end would reinstall an object whose scope is already over. A null previous
// pointer brings the defaults back.
TPlatformServicesScope::TPlatformServicesScope(TPlatformServices& services)
    : mPrevious(TEngineServices::Get().InstallPlatformServices(&services)) {}

TPlatformServicesScope::~TPlatformServicesScope() { TEngineServices::Get().InstallPlatformServices(mPrevious); }

void TPlatformServices::EndRun(int) {}

}  // namespace CV52
