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
// from the game's start, since launching takes real time there, and more
// of it on a loaded machine); times never go back. <finger> is the script's own name for a finger; the host issues the
// touch identifier the game sees. A relative screenshot path counts from the
// folder of the script file (from the folder the program was started in for
// a script given as text), never from the content folder. A UTF-8
// byte-order mark before the first line is skipped. Every error names the
// file and the line.
#pragma once

#include <cstdint>
#include <vector>

#include "base/str.h"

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

  // Parses a whole script; false, with one log line naming `source` (when
  // given) and the line, at the first line that is not understood (the
  // actions stay empty). Relative screenshot paths are made absolute against
  // `baseDir` when one is given.
  bool Parse(const str& text, const str& source = str(), const str& baseDir = str());
  // Reads and parses a script file (a relative path counts from the launch
  // folder); false with a log line when it is not a readable file or is too
  // large.
  bool Load(const str& path);
  // The script given as text, else the one in a file, else none (true).
  bool LoadFromOptions(const str& text, const str& path);

  const std::vector<TScenarioAction>& Actions() const { return mActions; }
  // "Scenario <file>" or "Scenario" for a script given as text: how log
  // lines about the script begin.
  str Describe() const;

 private:
  std::vector<TScenarioAction> mActions;
  str mSource;
};

}  // namespace CV52
