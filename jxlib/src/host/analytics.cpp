/*
 * Keeps one process-wide record that the session, event and error methods fill before writing
 * their log lines, and that Record shows read-only. Once the hook is installed, a crash takes the
 * same path: the terminate handler turns the dying exception into text, passes it to LogError and
 * then calls the handler it replaced.
 */
#include "host/analytics.h"

#include <cstdlib>
#include <exception>

#include "base/debug.h"

namespace CV52 {

namespace {

THostAnalytics::TRecord& Analytics() {
  static THostAnalytics::TRecord sRecord;
  return sRecord;
}

std::terminate_handler sPreviousTerminate = nullptr;
bool sHookInstalled = false;

// The platform's uncaught-exception handler: the report, then the process
// ends as it would have.
[[noreturn]] void UncaughtExceptionHandler() {
  str what("(no exception)");
  // Terminate can also be reached with no exception in flight, as when a joinable std::thread is
  // destroyed; the pointer is then null and the default text stays.
  if (const std::exception_ptr current = std::current_exception()) {
    try {
      // An exception_ptr gives no direct access to its object, so it is thrown again here to sort
      // it by type.
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      what = str(e.what());
    } catch (...) {
      what = str("(not a std::exception)");
    }
  }
  THostAnalytics::LogError(str("Uncaught"), str("Crash!"), what);
  if (sPreviousTerminate) sPreviousTerminate();
  std::abort();
}

}  // namespace

void THostAnalytics::InstallUncaughtExceptionHook() {
  // A second set_terminate would return this handler as the previous one, and a crash would then
  // call it without end.
  if (sHookInstalled) return;
  sHookInstalled = true;
  sPreviousTerminate = std::set_terminate(&UncaughtExceptionHandler);
}

void THostAnalytics::StartSession(const str& gameId) {
  Analytics().sessionStarted = true;
  Analytics().gameId = gameId;
  jxWriteDbgVerbose(str::getFormatted("Analytics session started for game %s (recorded only)", jxLogExcerpt(gameId)));
}

void THostAnalytics::LogEvent(const str& name, const std::map<str, str>& parameters) {
  Analytics().events.push_back(TEvent{name, parameters});
  jxWriteDbgVerbose(str::getFormatted("Analytics (recorded only): event %s with %d parameters", jxLogExcerpt(name),
                                      static_cast<int>(parameters.size())));
}

void THostAnalytics::LogError(const str& identifier, const str& message, const str& exception) {
  Analytics().errors.push_back(TError{identifier, message, exception});
  // Only the uncaught-exception hook reports an error, as the process ends:
  // the console shows it, unlike the recorded events.
  jxWriteDbg(str::getFormatted("Analytics (recorded only): error %s: %s (%s)", jxLogExcerpt(identifier),
                               jxLogExcerpt(message), jxLogExcerpt(exception)));
}

const THostAnalytics::TRecord& THostAnalytics::Record() { return Analytics(); }
// Assigns over the same object, so a reference from Record stays valid and shows the emptied
// record.
void THostAnalytics::Reset() { Analytics() = TRecord(); }

}  // namespace CV52
