// The local stand-in for the analytics client: a session started with the
// game's identifier, events with text parameters, errors. Nothing is sent
// anywhere and no file is written: each call is recorded (for tests to read
// back) and written as one log line.
//
// Main thread only, but for the uncaught-exception hook, which runs on the
// thread that dies.
#pragma once

#include <map>
#include <vector>

#include "base/str.h"

namespace CV52 {

class THostAnalytics {
 public:
  struct TEvent {
    str name;
    std::map<str, str> parameters;
  };
  struct TError {
    str identifier;
    str message;
    str exception;
  };
  struct TRecord {
    bool sessionStarted = false;
    str gameId;
    std::vector<TEvent> events;
    std::vector<TError> errors;
  };

  static void StartSession(const str& gameId);
  static void LogEvent(const str& name, const std::map<str, str>& parameters);
  static void LogError(const str& identifier, const str& message, const str& exception);
  // Makes the process's terminate handler report the dying exception as the
  // error "Uncaught" / "Crash!" (with the exception's text) before the
  // handler there was before runs (or the process aborts). Installed once;
  // later calls change nothing.
  static void InstallUncaughtExceptionHook();
  static const TRecord& Record();
  static void Reset();
};

}  // namespace CV52
