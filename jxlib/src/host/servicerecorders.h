// Local stand-ins for the outside clients the application shell and the
// launch reporters start: the crash reporter, the install-attribution client
// and the interstitial-ad network's client. Nothing is sent anywhere and no
// file is written: each records what it was asked (for tests to read back)
// and writes one log line per call. Keys and signatures are never logged:
// the install tracker records a key only as "given"; the ad network's
// signature is kept in its record (tests compare it) and logged as "given".
//
// Main thread only.
#pragma once

#include <functional>
#include <vector>

#include "base/str.h"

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

// The install-attribution client as the engine uses it.
class TInstallAttributionClient {
 public:
  virtual ~TInstallAttributionClient() = default;
  virtual void StartTracker(const str& advertiserId, const str& advertiserKey) = 0;
  // The client's debug output of its server's answers.
  virtual void SetDebugMode(bool on) = 0;
  virtual void SetAllowDuplicateRequests(bool on) = 0;
  // The current launch, as an install (true) or an update.
  virtual void MeasureLaunch(bool install) = 0;
  // One event, by the identifier the attribution service gave it.
  virtual void MeasureEventId(const str& eventId) = 0;
  // Called with the error's description whenever the client meets one;
  // replaces the handler set before.
  virtual void SetErrorHandler(std::function<void(const str& description)> handler) = 0;
};

// The install-attribution client of this platform: it records.
class THostInstallTracker : public TInstallAttributionClient {
 public:
  struct TRecord {
    str advertiserId;
    bool keyGiven = false;
    bool started = false;
    bool debugResponses = false;
    bool allowDuplicateRequests = false;
    // "install", "update" and "event <id>", in the order asked.
    std::vector<str> measurements;
  };

  // The process's client.
  static THostInstallTracker& Shared();
  static const TRecord& Record();
  // A fresh record; the error handler is dropped.
  static void Reset();

  void StartTracker(const str& advertiserId, const str& advertiserKey) override;
  void SetDebugMode(bool on) override;
  void SetAllowDuplicateRequests(bool on) override;
  void MeasureLaunch(bool install) override;
  void MeasureEventId(const str& eventId) override;
  void SetErrorHandler(std::function<void(const str& description)> handler) override;
  // Hands `description` to the error handler, as the client does when its
  // service answers with an error (tests).
  void ReportError(const str& description);

 private:
  TRecord mRecord;
  std::function<void(const str&)> mErrorHandler;
};

// The interstitial-ad network's client as the launch reporter uses it.
class TAdNetworkClient {
 public:
  virtual ~TAdNetworkClient() = default;
  virtual void SetAppId(const str& appId) = 0;
  virtual void SetAppSignature(const str& signature) = 0;
  virtual void StartSession() = 0;
  virtual void ShowInterstitial() = 0;
};

// The ad network's client of this platform: it records.
class THostAdNetwork : public TAdNetworkClient {
 public:
  struct TRecord {
    str appId;
    str signature;  // kept for comparison, never logged
    int sessionsStarted = 0;
    int interstitialsShown = 0;
  };

  // The client's shared instance.
  static THostAdNetwork& SharedInstance();
  static const TRecord& Record();
  static void Reset();

  void SetAppId(const str& appId) override;
  void SetAppSignature(const str& signature) override;
  void StartSession() override;
  void ShowInterstitial() override;

 private:
  TRecord mRecord;
};

}  // namespace CV52
