// Local stand-ins for the outside clients the application shell starts: the
// crash reporter and the install-attribution tracker. Nothing is sent anywhere and no file is written: each records what
// it was asked (for tests to read back) and writes one log line per call.
// Keys are recorded only as "given", never as text, and never logged.
#pragma once

#include <vector>

#include "core/str.h"

namespace CV52 {

class THostCrashReporter {
 public:
  // What the reporter asks the application.
  class TDelegate {
   public:
    virtual ~TDelegate() = default;
    virtual bool shouldUseLiveIdentifier() = 0;
    virtual str applicationLogForCrashManager() = 0;
  };
  struct TRecord {
    str betaIdentifier;
    str liveIdentifier;
    TDelegate* delegate = nullptr;
    int crashManagerStatus = 0;  // 2: reports are sent automatically
    bool started = false;
    bool usesLiveIdentifier = false;  // as the delegate answered at start
  };

  static void Configure(const str& betaIdentifier, const str& liveIdentifier, TDelegate* delegate);
  static void SetCrashManagerStatus(int status);
  static void Start();
  static const TRecord& Record();
  static void Reset();
};

class THostInstallTracker {
 public:
  struct TRecord {
    str advertiserId;
    bool keyGiven = false;
    bool started = false;
    bool debugResponses = false;
    bool allowDuplicateRequests = false;
  };

  static void Start(const str& advertiserId, const str& advertiserKey);
  static void SetDebugMode(bool on);
  static void SetAllowDuplicateRequests(bool on);
  static const TRecord& Record();
  static void Reset();
};

}  // namespace CV52
