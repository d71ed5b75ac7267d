#include "host/analytics.h"

#include "core/debug.h"

namespace CV52 {

namespace {

THostAnalytics::TRecord& Analytics() {
  static THostAnalytics::TRecord sRecord;
  return sRecord;
}

}  // namespace

void THostAnalytics::StartSession(const str& gameId) {
  Analytics().sessionStarted = true;
  Analytics().gameId = gameId;
  jxWriteDbg(str::getFormatted("Analytics session started for game %s (recorded only)", jxLogExcerpt(gameId)));
}

void THostAnalytics::LogEvent(const str& name, const std::map<str, str>& parameters) {
  Analytics().events.push_back(TEvent{name, parameters});
  jxWriteDbg(str::getFormatted("Analytics (recorded only): event %s with %d parameters", jxLogExcerpt(name),
                               static_cast<int>(parameters.size())));
}

void THostAnalytics::LogError(const str& identifier, const str& message, const str& exception) {
  Analytics().errors.push_back(TError{identifier, message, exception});
  jxWriteDbg(str::getFormatted("Analytics (recorded only): error %s: %s", jxLogExcerpt(identifier),
                               jxLogExcerpt(message)));
}

const THostAnalytics::TRecord& THostAnalytics::Record() { return Analytics(); }
void THostAnalytics::Reset() { Analytics() = TRecord(); }

}  // namespace CV52
