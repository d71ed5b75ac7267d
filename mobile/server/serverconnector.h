// The service backend's client as scripts see it: ten Lua globals for the
// players' e-mail subscriptions, analytics events, the cross-sell page
// address, the A/B group of a named test, the device hash and whether a
// network is there. The connector computes the backend's base address, the
// install identifier, the device hash and the groups; the posts are
// ServerPoster's, the e-mail store EmailService's, the events
// AnalyticsService's.
//
// Configuration read:
//   "servertype"   "SERVER_PROD", "SERVER_STAGE" or "SERVER_DEV" chooses which
//                  of the next three gives the base address; any other
//                  value, or none, chooses "prodserver"
//   "prodserver", "stageserver", "devserver"
//                  the base address (a URL prefix ending in "/"); none is
//                  built in: without one nothing is posted
//   "gamehandle"   the game's short name on the backend
//   "portraitorientation"
//                  adds "?portrait=yes" to the cross-sell address
//   "device.secureUDID"
//                  the device identifier, input of the device hash
//   "devicehashsalt"
//                  the 13-character salt of the device hash (a secret with a
//                  built-in default; never logged, not readable by scripts)
//
// User defaults written: "APP_INSTALL_UUID" and "DEVICE_HASH_STORE_KEY"
// (and EmailService's two dictionaries). E-mail addresses and device hashes
// are never logged.
//
// Main thread only.
#pragma once

#include "core/lua/binding.h"
#include "base/str.h"

struct lua_State;
namespace CV52 {
class TLuaTable;
}

class TServerConnector {
 public:
  static constexpr const char* kServerTypeKey = "servertype";
  static constexpr const char* kProdServerKey = "prodserver";
  static constexpr const char* kStageServerKey = "stageserver";
  static constexpr const char* kDevServerKey = "devserver";
  static constexpr const char* kGameHandleKey = "gamehandle";
  static constexpr const char* kPortraitKey = "portraitorientation";
  static constexpr const char* kDeviceHashSaltKey = "devicehashsalt";
  static constexpr const char* kInstallUuidDefault = "APP_INSTALL_UUID";
  static constexpr const char* kDeviceHashDefault = "DEVICE_HASH_STORE_KEY";

  // Makes the connector once (one of the game's services in the services
  // context), makes sure the e-mail service exists (which posts every stored
  // address not yet sent) and registers the Lua module "server", so the ten
  // globals are defined in every window script.
  static TServerConnector* Create();
  // Creates the connector when there is none.
  static TServerConnector* GetInstance();

  TServerConnector() = default;
  virtual ~TServerConnector();
  TServerConnector(const TServerConnector&) = delete;
  TServerConnector& operator=(const TServerConnector&) = delete;

  void RegisterLuaGlobals(lua_State* L);

  // The base address as "servertype" chooses it.
  CV52::str GetServerHostname();
  // The setting the base address comes from now.
  static const char* ServerAddressKey();
  CV52::str GetGameHandle();
  // The install identifier, made (upper-case UUID text) and stored once.
  CV52::str RetrieveAppUUID();
  // 32 lower-case hexadecimal digits: the MD5 of the device identifier and
  // the salt, computed and stored once, never again.
  CV52::str RetrieveDeviceHash();
  static CV52::str ReturnMD5Hash(const CV52::str& text);
  // "B" when the lowest bit of the first byte of the MD5 of the test's name
  // and the install identifier is set, else "A".
  static CV52::str AorB(const CV52::str& testName);
  CV52::str GetCrosssellUrl();
  bool IsNetworkConnectionAvailable();

  // The Lua operations. SubscribeEmail takes a table with "email",
  // "profile" and the responder's functions; it answers true.
  bool SubscribeEmail(CV52::TLuaTable* table);
  bool HasPlayerEmail(CV52::str profile);
  CV52::str GetPlayerEmail(CV52::str profile);
  bool IsValidEmail(CV52::str address);
  void SendAnalyticEvent(CV52::str event);
  void SendAnalyticEventWithData(CV52::str event, CV52::str data);

 private:
  CV52::TLiveness mLiveness;
};
