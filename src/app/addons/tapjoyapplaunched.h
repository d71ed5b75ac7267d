// The offer-wall client's connect at launch, through the platform's
// offer-wall client (TPlatformServices::ConnectOfferWall), with the client's
// logging on and its collection of the network address off.
//
// The application identifier and the secret key are the game's
// configuration (the keys below, set in "settings.xml"), read by the caller;
// neither is written to the log, and the secret key is not readable from
// Lua (its name marks it secret).
//
// Main thread only. Configuration read: none here.
#pragma once

#include "base/str.h"

inline constexpr const char* kTapjoyApplicationIdKey = "tapjoyappid";
inline constexpr const char* kTapjoySecretKeyKey = "tapjoysecretkey";

void TapjoyAppLaunched(CV52::str applicationId, CV52::str secretKey);
