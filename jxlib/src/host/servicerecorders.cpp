#include "host/servicerecorders.h"

#include "core/debug.h"

namespace CV52 {

namespace {

THostCrashReporter::TRecord& Crash() {
  static THostCrashReporter::TRecord sRecord;
  return sRecord;
}

THostInstallTracker::TRecord& Install() {
  static THostInstallTracker::TRecord sRecord;
  return sRecord;
}

}  // namespace

void THostCrashReporter::Configure(const str& betaIdentifier, const str& liveIdentifier, TDelegate* delegate) {
  Crash().betaIdentifier = betaIdentifier;
  Crash().liveIdentifier = liveIdentifier;
  Crash().delegate = delegate;
}

void THostCrashReporter::SetCrashManagerStatus(int status) { Crash().crashManagerStatus = status; }

void THostCrashReporter::Start() {
  TRecord& r = Crash();
  r.started = true;
  r.usesLiveIdentifier = r.delegate && r.delegate->shouldUseLiveIdentifier();
  jxWriteDbg(str::getFormatted("Crash reporter (recorded only) started with the %s identifier %s, status %d",
                               r.usesLiveIdentifier ? "live" : "beta",
                               r.usesLiveIdentifier ? r.liveIdentifier : r.betaIdentifier, r.crashManagerStatus));
}

const THostCrashReporter::TRecord& THostCrashReporter::Record() { return Crash(); }
void THostCrashReporter::Reset() { Crash() = TRecord(); }

void THostInstallTracker::Start(const str& advertiserId, const str& advertiserKey) {
  Install().advertiserId = advertiserId;
  Install().keyGiven = !advertiserKey.empty();
  Install().started = true;
  jxWriteDbg(str::getFormatted("Install tracker (recorded only) started for advertiser %s", advertiserId));
}

void THostInstallTracker::SetDebugMode(bool on) { Install().debugResponses = on; }
void THostInstallTracker::SetAllowDuplicateRequests(bool on) { Install().allowDuplicateRequests = on; }
const THostInstallTracker::TRecord& THostInstallTracker::Record() { return Install(); }
void THostInstallTracker::Reset() { Install() = TRecord(); }

}  // namespace CV52
