/*
 * Keeps what the application asks of three outside services in memory, one record per service for
 * the whole process. The crash reporter's record sits behind static methods, the other two inside
 * a shared instance. Calls store their arguments or raise a count, and Record returns a reference
 * to the live record, so later calls show through it. No call checks that an earlier one was made,
 * but Start takes its identifier from what Configure stored, so Configure has to come first.
 */
#include "host/servicerecorders.h"

#include <utility>

#include "base/debug.h"

namespace CV52 {

namespace {

// Built on first use, so it is ready even for a call made while other statics are being
// initialized.
THostCrashReporter::TRecord& Crash() {
  static THostCrashReporter::TRecord sRecord;
  return sRecord;
}


}  // namespace

// The delegate is held as a plain pointer and not owned: it must still be alive when Start calls
// it.
void THostCrashReporter::Configure(const str& betaIdentifier, const str& liveIdentifier, TDelegate* delegate) {
  Crash().betaIdentifier = betaIdentifier;
  Crash().liveIdentifier = liveIdentifier;
  Crash().delegate = delegate;
}

void THostCrashReporter::SetCrashManagerStatus(int status) { Crash().crashManagerStatus = status; }

void THostCrashReporter::Start() {
  TRecord& r = Crash();
  r.started = true;
  // The delegate is asked once, here, and a later Configure does not change the answer. Without a
  // delegate the beta identifier is used.
  r.usesLiveIdentifier = r.delegate && r.delegate->shouldUseLiveIdentifier();
  jxWriteDbgVerbose(str::getFormatted("Crash reporter (recorded only) started with the %s identifier %s, status %d",
                                      r.usesLiveIdentifier ? "live" : "beta",
                                      r.usesLiveIdentifier ? r.liveIdentifier : r.betaIdentifier, r.crashManagerStatus));
}

const THostCrashReporter::TRecord& THostCrashReporter::Record() { return Crash(); }
// Assigns into the same object, so a reference taken from Record stays valid and then shows the
// defaults.
void THostCrashReporter::Reset() { Crash() = TRecord(); }

THostInstallTracker& THostInstallTracker::Shared() {
  static THostInstallTracker sClient;
  return sClient;
}

const THostInstallTracker::TRecord& THostInstallTracker::Record() { return Shared().mRecord; }

void THostInstallTracker::Reset() {
  Shared().mRecord = TRecord();
  // The handler is not part of the record, so without this line ReportError would go on calling
  // the old one.
  Shared().mErrorHandler = nullptr;
}

void THostInstallTracker::StartTracker(const str& advertiserId, const str& advertiserKey) {
  mRecord.advertiserId = advertiserId;
  // Only whether a key was given is kept, not the key. Starting again leaves the earlier
  // measurements in place.
  mRecord.keyGiven = !advertiserKey.empty();
  mRecord.started = true;
  jxWriteDbgVerbose(str::getFormatted("Install tracker (recorded only) started for advertiser %s, key %s", advertiserId,
                                      mRecord.keyGiven ? "given" : "empty"));
}

void THostInstallTracker::SetDebugMode(bool on) {
  mRecord.debugResponses = on;
  jxWriteDbgVerbose(str::getFormatted("Install tracker (recorded only): debug output %s", on ? "on" : "off"));
}

void THostInstallTracker::SetAllowDuplicateRequests(bool on) {
  mRecord.allowDuplicateRequests = on;
  jxWriteDbgVerbose(str::getFormatted("Install tracker (recorded only): duplicate requests %s", on ? "allowed" : "refused"));
}

void THostInstallTracker::MeasureLaunch(bool install) {
  mRecord.measurements.push_back(str(install ? "install" : "update"));
  jxWriteDbgVerbose(str::getFormatted("Install tracker (recorded only): launch measured as %s", install ? "install" : "update"));
}

void THostInstallTracker::MeasureEventId(const str& eventId) {
  // Launches and events share one list: an install followed by event 7 reads "install", "event 7".
  mRecord.measurements.push_back(str("event ") + eventId);
  jxWriteDbgVerbose(str::getFormatted("Install tracker (recorded only): event %s measured", eventId));
}

void THostInstallTracker::SetErrorHandler(std::function<void(const str&)> handler) {
  mErrorHandler = std::move(handler);
}

void THostInstallTracker::ReportError(const str& description) {
  // Calling an empty std::function would throw, so without a handler the error is dropped. The
  // record does not change either way.
  if (mErrorHandler) mErrorHandler(description);
}

THostAdNetwork& THostAdNetwork::SharedInstance() {
  static THostAdNetwork sClient;
  return sClient;
}

const THostAdNetwork::TRecord& THostAdNetwork::Record() { return SharedInstance().mRecord; }
void THostAdNetwork::Reset() { SharedInstance().mRecord = TRecord(); }

void THostAdNetwork::SetAppId(const str& appId) {
  mRecord.appId = appId;
  jxWriteDbgVerbose(str::getFormatted("Ad network (recorded only): application id %s", appId));
}

void THostAdNetwork::SetAppSignature(const str& signature) {
  mRecord.signature = signature;
  // The log says only whether there is a signature, while the record holds its text.
  jxWriteDbgVerbose(str::getFormatted("Ad network (recorded only): application signature %s",
                                      signature.empty() ? "empty" : "given"));
}

void THostAdNetwork::StartSession() {
  ++mRecord.sessionsStarted;
  jxWriteDbgVerbose("Ad network (recorded only): session started");
}

void THostAdNetwork::ShowInterstitial() {
  // Counts requests, whether or not a session was started.
  ++mRecord.interstitialsShown;
  jxWriteDbgVerbose("Ad network (recorded only): interstitial asked for");
}

}  // namespace CV52
