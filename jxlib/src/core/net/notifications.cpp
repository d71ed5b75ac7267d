/*
 * Joins the game to the host's notification, push and social clients. A local notification that
 * comes due returns through the scheduler's handler as an engine event, whose receiver then
 * fetches the user data. Push callbacks travel from the host client to the listener, on to the
 * single wrapper and from there to the game's delegate, if one is set. The social hooks act on one
 * owned object and do nothing while it is absent. The wrapper holds the delegate pointer, so
 * Create has to come before SetDelegate.
 */
#include "core/net/notifications.h"

#include <json/json.h>

#include <cstring>
#include <ctime>
#include <exception>
#include <memory>
#include <string>

#include "base/debug.h"
#include "core/event.h"
#include "core/config.h"
#include "core/platformservices.h"
#include "core/services.h"
#include "host/bundle.h"
#include "host/timesource.h"

namespace CV52 {

// ---------------------------------------------------------------------------
// TLocalNotifications

int32_t TLocalNotifications::mBadgeCount = 0;

namespace {

// A due notification reaches the game as event 18; until the platform
// object exists it waits and is offered again.
bool DeliverLocalNotification(const THostLocalNotification&) {
  TEngineServices& services = TEngineServices::Get();
  if (!services.HasPlatform()) return false;
  services.SendEvent(TEvent(TEvent::kLocalNotificationEvent));
  return true;
}

}  // namespace

void TLocalNotifications::ScheduleNotification(const str& text, unsigned seconds, const std::map<str, str>& data) {
  TLocalNotificationScheduler& scheduler = TLocalNotificationScheduler::Main();
  // The application shell may have put its own in place.
  if (!scheduler.HasHandler()) scheduler.SetHandler(&DeliverLocalNotification);
  // Raised before scheduling, so the notification carries the new count: starting from 0, two
  // calls schedule badges 1 and 2.
  mBadgeCount += 1;
  scheduler.Schedule(text, seconds, true, mBadgeCount, data);
}

// Leaves mBadgeCount as it is; ClearApplicationIconBadgeNumber is what resets it.
void TLocalNotifications::CancelAllNotifications() { TLocalNotificationScheduler::Main().CancelAll(); }

void TLocalNotifications::GetCurrentLaunchNotificationUserData(std::map<str, str>& out) {
  out.clear();
  // The application shell's delegate holds it when it delivers one itself.
  if (const std::map<str, str>* info = TEngineServices::Get().GetPlatformServices().GetDeliveringNotificationUserData())
    out = *info;
}

void TLocalNotifications::ClearApplicationIconBadgeNumber() {
  TLocalNotificationScheduler::Main().SetApplicationBadge(0);
  mBadgeCount = 0;
}

// ---------------------------------------------------------------------------
// TPushWoosh

TPushWoosh* TPushWoosh::mInstance = nullptr;
JXPushWooshListener* TPushWoosh::mListener = nullptr;

void TPushWoosh::Create(const char* appCode, const char* appName) {
  // Without this guard a second call would replace both pointers, leaving the first listener still
  // observing activations and the game's delegate behind on the old wrapper.
  if (mInstance) return;
  mInstance = new TPushWoosh();
  mListener = new JXPushWooshListener();
  THostPushClient& client = THostPushClient::Shared();
  client.Initialize(str(appCode ? appCode : ""), str(appName ? appName : ""));
  client.SetDelegate(mListener);
  SetDefaultTags();
}

void TPushWoosh::SetDelegate(TPushWooshDelegate* delegate) {
  if (mInstance) mInstance->mDelegate = delegate;
}

void TPushWoosh::SetDefaultTags() {
  str bundle = TBundle::Main().GetIdentifier();
  // Keeps dots out of the tag name: com.example.game gives com_example_game_timestamp.
  bundle.replace(str("."), str("_"), str::kAllMatches);
  // Read once, so both timestamp tags carry the same text, whole seconds in decimal.
  const str now(std::to_string(static_cast<long long>(jxGetWallSeconds())).c_str());
  std::map<str, str> tags;
  tags[bundle + "_timestamp"] = now;
  tags["timestamp"] = now;
  // No advertising-identifier service on this platform.
  tags["ios_udid"] = TConfig::Get(TConfig::kDeviceSecureUDID);
  THostPushClient::Shared().SendTags(tags);
}

void TPushWoosh::OnPushAccepted(bool onStart, const char* text, const char* alert, const char* sound) {
  if (mDelegate) mDelegate->DoOnPushAccepted(onStart, text, alert, sound);
}

void TPushWoosh::OnDidRegisterForNotifications(const char* token) {
  if (mDelegate) mDelegate->DoOnDidRegisterForNotifications(token);
}

void TPushWoosh::OnDidFailRegisterForNotifications(const char* error) {
  if (mDelegate) mDelegate->DoOnDidFailRegisterForNotifications(error);
}

// ---------------------------------------------------------------------------
// JXPushWooshListener

namespace {

// The "alert" and "sound" texts of a payload's "aps" object; empty where
// they are missing or not text (an alert may be a dictionary of
// localisation keys, which is no text to show).
void ReadAps(const str& payload, std::string* alert, std::string* sound) {
  try {
    Json::CharReaderBuilder builder;
    // Caps the nesting depth, so a deeply nested payload cannot exhaust the stack; jsoncpp throws
    // when the limit is passed, and the catch below turns that into empty texts.
    builder["stackLimit"] = 32;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    const char* text = payload.get_utf8();
    // The object tests come before indexing because looking up a name in another kind of value,
    // such as an array, is an error in jsoncpp; a missing key merely reads as null, which is not a
    // string.
    if (!reader->parse(text, text + payload.bytes(), &root, &errors) || !root.isObject()) return;
    const Json::Value& aps = root["aps"];
    if (!aps.isObject()) return;
    if (aps["alert"].isString()) *alert = aps["alert"].asString();
    if (aps["sound"].isString()) *sound = aps["sound"].asString();
  } catch (const std::exception&) {
    alert->clear();
    sound->clear();
  }
  // A NUL inside a text would cut it short on its way to the game anyway.
  for (std::string* s : {alert, sound}) s->resize(std::strlen(s->c_str()));
}

}  // namespace

JXPushWooshListener::JXPushWooshListener() {
  // The callback captures this, so the destructor has to remove the observer by the kept id;
  // otherwise an activation would call into a destroyed listener.
  mObserver = TAppActivationNotices::Main().AddDidBecomeActiveObserver([this] { DidBecomeActive(); });
}

JXPushWooshListener::~JXPushWooshListener() { TAppActivationNotices::Main().RemoveObserver(mObserver); }

void JXPushWooshListener::OnPushAccepted(const str& payload, bool onStart) {
  THostPushClient::Shared().ClearNotificationCenter();
  TPushWoosh* wrapper = TPushWoosh::GetInstance();
  if (!wrapper) return;
  std::string alert;
  std::string sound;
  ReadAps(payload, &alert, &sound);
  // The alert and sound pointers belong to local strings, so a delegate that wants them after this
  // call must copy them.
  wrapper->OnPushAccepted(onStart, "", alert.c_str(), sound.c_str());
}

void JXPushWooshListener::OnDidRegisterForRemoteNotifications(const str& token) {
  if (TPushWoosh* wrapper = TPushWoosh::GetInstance()) wrapper->OnDidRegisterForNotifications(token.get_utf8());
}

void JXPushWooshListener::OnDidFailToRegisterForRemoteNotifications(const str& error) {
  if (TPushWoosh* wrapper = TPushWoosh::GetInstance()) wrapper->OnDidFailRegisterForNotifications(error.get_utf8());
}

void JXPushWooshListener::DidBecomeActive() {
  if (TPushWoosh::GetInstance()) TPushWoosh::SetDefaultTags();
}

}  // namespace CV52

// ---------------------------------------------------------------------------
// TFacebookIOS

namespace CVFacebookAPI {

namespace {

std::unique_ptr<TFacebook> gFacebook;

}  // namespace

void TFacebookIOS::HandleApplicationWillTerminate() {
  if (!gFacebook) return;
  // Shut down while the object still exists; the reset then turns later hooks into no-ops, a
  // second termination call included.
  gFacebook->ShutDown();
  gFacebook.reset();
}

void TFacebookIOS::HandleApplicationDidBecomeActive() {
  if (gFacebook) gFacebook->HandleDidBecomeActive();
}

bool TFacebookIOS::HandleOpenURL(const CV52::str& url, const CV52::str& sourceApplication) {
  return gFacebook && gFacebook->HandleOpenURL(url, sourceApplication);
}

void TFacebookIOS::PublishInstall() {
  if (gFacebook) gFacebook->PublishInstall();
}

// A previous object is destroyed by the assignment, without a ShutDown call from here.
void TFacebookIOS::SetFacebook(std::unique_ptr<TFacebook> facebook) { gFacebook = std::move(facebook); }

TFacebook* TFacebookIOS::GetFacebook() { return gFacebook.get(); }

}  // namespace CVFacebookAPI
