/*
 * Connects the Lua scripts to the server features: e-mail subscription, analytics events, the
 * cross-sell address, test groups and the device hash. Most calls are thin forwards to the e-mail
 * and analytics services, which do the posting. The rest derive texts from the configuration and
 * from two values kept in the user defaults, an install identifier and a device hash, each made on
 * first request and then reused. Create installs the connector in the services registry before
 * registering its Lua module, since the binding looks it up there.
 */
#include "mobile/server/serverconnector.h"

#include <memory>

#include "core/config.h"
#include "base/debug.h"
#include "core/lua/lua_table.h"
#include "core/services.h"
#include "core/window/lua_modules.h"
#include "core/window/window_script.h"
#include "host/netinterfaces.h"
#include "host/userdefaults.h"
#include "host/uuid.h"
#include "mobile/coreservices/md5.h"
#include "mobile/server/analyticsservice.h"
#include "mobile/server/emailservice.h"
#include "mobile/utilities/luaresponder.h"

using CV52::str;
using CV52::TConfig;

namespace {

const char* const kServerLuaModule = "server";
// Nine lower-case letters and digits, then four capitals.
const char* const kDefaultDeviceHashSalt = "q7k2m9x4tBVNR";

void BindServerGlobals(CV52::TWindowScript& script) {
  // Find, not GetInstance: binding a script must not create a connector as a side effect.
  if (TServerConnector* connector = CV52::TEngineServices::Get().mGameServices.Find<TServerConnector>())
    connector->RegisterLuaGlobals(script.GetOwnState());
}

}  // namespace

TServerConnector* TServerConnector::Create() {
  CV52::TServiceRegistry& services = CV52::TEngineServices::Get().mGameServices;
  TServerConnector* connector = services.Find<TServerConnector>();
  if (!connector) {
    connector = services.Install(std::make_unique<TServerConnector>());
    CV52::TLuaModules::Get().Register(str(kServerLuaModule), &BindServerGlobals);
  }
  // Runs even when the connector existed already. The first call makes the e-mail service, which
  // at once posts the addresses still unsent.
  EmailService::getInstance();
  return connector;
}

TServerConnector* TServerConnector::GetInstance() {
  if (TServerConnector* connector = CV52::TEngineServices::Get().mGameServices.Find<TServerConnector>())
    return connector;
  return Create();
}

TServerConnector::~TServerConnector() {
  if (CV52::TLuaModules* modules = CV52::TLuaModules::Peek()) modules->Unregister(str(kServerLuaModule));
}

void TServerConnector::RegisterLuaGlobals(lua_State* L) {
  if (!L) return;
  using CV52::jxLuaBind;
  // The token lets the bindings that hold `this` notice that the connector is gone.
  const auto alive = mLiveness.Token();
  jxLuaBind(L, "ServerSubscribeEmail", this, &TServerConnector::SubscribeEmail, alive);
  jxLuaBind(L, "ServerHasPlayerEmail", this, &TServerConnector::HasPlayerEmail, alive);
  jxLuaBind(L, "ServerGetPlayerEmail", this, &TServerConnector::GetPlayerEmail, alive);
  jxLuaBind(L, "ServerIsValidEmail", this, &TServerConnector::IsValidEmail, alive);
  jxLuaBind(L, "ServerGetCrosssellUrl", this, &TServerConnector::GetCrosssellUrl, alive);
  jxLuaBind(L, "IsNetworkConnectionAvailable", this, &TServerConnector::IsNetworkConnectionAvailable, alive);
  jxLuaBind(L, "ServerSendAnalyticEvent", this, &TServerConnector::SendAnalyticEvent, alive);
  jxLuaBind(L, "ServerSendAnalyticEventWithData", this, &TServerConnector::SendAnalyticEventWithData, alive);
  jxLuaBind(L, "RetrieveDeviceHash", this, &TServerConnector::RetrieveDeviceHash, alive);
  // Static, so it is bound without object or token and still works after the connector is gone,
  // making a new one through GetInstance.
  jxLuaBind(L, "GetGroupForTest", &TServerConnector::AorB);
}

const char* TServerConnector::ServerAddressKey() {
  const str type = TConfig::Get(kServerTypeKey);
  if (type == str("SERVER_STAGE")) return kStageServerKey;
  if (type == str("SERVER_DEV")) return kDevServerKey;
  // Any other type, an absent setting included, selects the production address.
  return kProdServerKey;
}

str TServerConnector::GetServerHostname() { return TConfig::Get(ServerAddressKey()); }

str TServerConnector::GetGameHandle() { return TConfig::Get(kGameHandleKey); }

str TServerConnector::RetrieveAppUUID() {
  CV52::TUserDefaults& defaults = CV52::TUserDefaults::Standard();
  str uuid = defaults.GetString(kInstallUuidDefault);
  if (!uuid.empty()) return uuid;
  uuid = CV52::jxCreateUUIDString();
  // An empty identifier is not stored, so the next call tries again.
  if (uuid.empty()) return uuid;
  defaults.SetString(kInstallUuidDefault, uuid);
  defaults.Synchronize();
  return uuid;
}

str TServerConnector::RetrieveDeviceHash() {
  CV52::TUserDefaults& defaults = CV52::TUserDefaults::Standard();
  str hash = defaults.GetString(kDeviceHashDefault);
  // Once stored, the hash wins: a later change of the device identifier or the salt setting has no
  // effect on this install.
  if (!hash.empty()) return hash;
  hash = ReturnMD5Hash(TConfig::Get(TConfig::kDeviceSecureUDID) + TConfig::Get(kDeviceHashSaltKey, kDefaultDeviceHashSalt));
  defaults.SetString(kDeviceHashDefault, hash);
  defaults.Synchronize();
  return hash;
}

str TServerConnector::ReturnMD5Hash(const str& text) {
  MD5 md5;
  return str(md5.digestString(text.get_utf8()));
}

str TServerConnector::AorB(const str& testName) {
  TServerConnector* connector = GetInstance();
  MD5 md5;
  // Hashing the test name together with the install identifier keeps an install in the same group
  // for a given test, while different tests split the installs differently.
  md5.digestString((testName + connector->RetrieveAppUUID()).get_utf8());
  // The lowest bit of the first digest byte decides: 0x3A is even and gives "A", 0x3B gives "B".
  return str((md5.Digest()[0] & 1) ? "B" : "A");
}

str TServerConnector::GetCrosssellUrl() {
  // No slash is added after the server address, so the setting has to end in one. With handle
  // "game" and group A, the part after it is "moregames/game/A".
  str url = GetServerHostname() + "moregames/" + GetGameHandle() + "/" + AorB(str("crosssell"));
  if (TConfig::IsEnabled(kPortraitKey)) url += "?portrait=yes";
  return url;
}

bool TServerConnector::IsNetworkConnectionAvailable() { return CV52::jxIsNetworkAvailable(); }

bool TServerConnector::SubscribeEmail(CV52::TLuaTable* table) {
  EmailService* service = EmailService::getInstance();
  // Set before the post starts, so the responder is in place when the outcome arrives. It replaces
  // any earlier one still waiting.
  service->setResponder(std::make_unique<LuaResponder>(table));
  const str email = table ? table->GetString("email", str()) : str();
  const str profile = table ? table->GetString("profile", str()) : str();
  // Missing fields are logged but do not stop the subscription; the line tells only whether there
  // was an address, not what it is.
  if (email.empty() || profile.empty())
    CV52::jxWriteDbg(str::getFormatted("ServerSubscribeEmail: %s for profile \"%s\"; subscribed all the same",
                                       email.empty() ? "no address" : "an address", CV52::jxLogExcerpt(profile)));
  service->subscribeEmail(email, profile);
  // The result is true whatever the input; the real outcome reaches the script through the
  // responder.
  return true;
}

bool TServerConnector::HasPlayerEmail(str profile) { return EmailService::getInstance()->hasEmail(profile); }

str TServerConnector::GetPlayerEmail(str profile) { return EmailService::getInstance()->getEmail(profile); }

bool TServerConnector::IsValidEmail(str address) { return EmailService::isValidEmail(address); }

// The event goes out with its data field present but empty.
void TServerConnector::SendAnalyticEvent(str event) { SendAnalyticEventWithData(event, str()); }

void TServerConnector::SendAnalyticEventWithData(str event, str data) {
  // The first event sent creates the analytics service.
  AnalyticsService::getInstance()->sendAnalyticEvent(event, data);
}
