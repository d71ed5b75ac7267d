// The scenario scripts that drive a host back end without a person: one
// timed action a line. The headless back end runs them on its manual clock;
// the desktop back end turns them into window-system events at real time.
//
//   # a comment; blank lines are skipped
//   <ms> touch down|move|up|cancel <finger> <x> <y>   position in device pixels
//   <ms> text <characters>                            typed on the on-screen keyboard
//   <ms> key backspace|return
//   <ms> resign | activate | memory-warning | terminate | close
//   <ms> open-url <url>
//   <ms> launch-url <url>                             only at 0: the application is launched with it
//   <ms> screenshot <file.png>
//
// <ms> counts milliseconds from launch (decimals allowed; on the desktop
// from the end of the launch, which takes real time there); times never go
// back. <finger> is the script's own name for a finger; the host issues the
// touch identifier the game sees.
#pragma once

#include <cstdint>
#include <vector>

#include "core/str.h"

namespace CV52 {

struct TScenarioAction {
  enum EKind {
    kTouch,
    kText,
    kKey,
    kResign,
    kActivate,
    kMemoryWarning,
    kOpenURL,
    kLaunchURL,
    kScreenshot,
    kTerminate,
    kClose,
  };
  enum ETouchPhase { kDown, kMove, kUp, kCancel };
  enum EKey { kBackspace, kReturn };

  int64_t timeNs = 0;
  EKind kind = kTerminate;
  ETouchPhase phase = kDown;
  uint32_t finger = 0;
  float x = 0;
  float y = 0;
  EKey key = kReturn;
  str text;  // typed text, URL or file name
  int line = 0;
};

class TScenario {
 public:
  // Scripts larger than this are refused unread.
  static constexpr long kMaxScriptBytes = 1 << 20;
  // The latest time a script may name (one hour): a headless run steps
  // through every frame up to it.
  static constexpr int64_t kMaxTimeMs = 3600 * 1000;

  // Parses a whole script; false, with one log line naming the line, at the
  // first line that is not understood (the actions stay empty).
  bool Parse(const str& text);
  // Reads and parses a script file; false with a log line when the file
  // cannot be read or is too large.
  bool Load(const str& path);
  // The script given as text, else the one in a file, else none (true).
  bool LoadFromOptions(const str& text, const str& path);

  const std::vector<TScenarioAction>& Actions() const { return mActions; }

 private:
  std::vector<TScenarioAction> mActions;
};

}  // namespace CV52
