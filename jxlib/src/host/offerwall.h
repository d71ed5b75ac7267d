// The local stand-in for the offer-wall client: a connect request with the
// application's identifier, its secret key and the client's options. Nothing
// is sent anywhere and no file is written: each request is recorded (for
// tests to read back) and, when its options switch the client's logging on
// ("TJC_OPTION_ENABLE_LOGGING" "yes"), written as one log line.
//
// Neither the identifier nor the key is ever logged. The key is not kept as
// text in the record either: the record says whether one was given, and
// WasGivenKey compares a candidate with the last key given.
//
// Main thread only.
#pragma once

#include <map>

#include "base/str.h"

namespace CV52 {

class THostOfferWall {
 public:
  static constexpr const char* kOptionEnableLogging = "TJC_OPTION_ENABLE_LOGGING";
  static constexpr const char* kOptionCollectMacAddress = "TJC_OPTION_COLLECT_MAC_ADDRESS";

  struct TRecord {
    int connects = 0;
    str applicationId;
    bool keyGiven = false;
    std::map<str, str> options;  // of the last request
  };

  static void RequestConnect(const str& applicationId, const str& secretKey, const std::map<str, str>& options);
  // Whether `key` is the key of the last request (false before any).
  static bool WasGivenKey(const str& key);
  static const TRecord& Record();
  static void Reset();
};

}  // namespace CV52
