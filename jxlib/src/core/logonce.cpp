#include "core/logonce.h"

#include <mutex>
#include <set>
#include <string>

#include "base/debug.h"
#include "core/services.h"

namespace CV52 {

namespace {

// The keys reported so far; threads that load pictures report too.
struct SReportedOnce {
  std::mutex mLock;
  std::set<std::string> mKeys;
};

}  // namespace

bool jxFirstReport(const str& key) {
  SReportedOnce& reported = TEngineServices::Get().mProcessState.Get<SReportedOnce>();
  std::lock_guard<std::mutex> hold(reported.mLock);
  return reported.mKeys.emplace(key.get_utf8(), static_cast<size_t>(key.bytes())).second;
}

bool jxWriteDbgOnce(const str& key, const str& text) {
  if (!jxFirstReport(key)) return false;
  jxWriteDbg(text);
  return true;
}

}  // namespace CV52
