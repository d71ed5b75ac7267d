// Scenario scripts are written by hand and handed to the program on its
// command line. Any bytes must parse or fail cleanly, and what parses must
// keep the script's rules: times from 0 to the limit that never go back, a
// launch URL only first and at 0, every argument present, screenshot paths
// made absolute against the script's folder.
#include <cstddef>
#include <cstdint>

#include "host/scenario.h"

using namespace CV52;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TScenario scenario;
  const str text(reinterpret_cast<const char*>(data), static_cast<unsigned long>(size));
  if (!scenario.Parse(text, "fuzz.txt", "/scripts")) {
    if (!scenario.Actions().empty()) __builtin_trap();
    return 0;
  }
  int64_t last = 0;
  const auto& actions = scenario.Actions();
  for (size_t i = 0; i < actions.size(); ++i) {
    const TScenarioAction& a = actions[i];
    if (a.timeNs < last || a.timeNs > TScenario::kMaxTimeMs * 1000000) __builtin_trap();
    last = a.timeNs;
    if (a.line < 1) __builtin_trap();
    switch (a.kind) {
      case TScenarioAction::kTouch:
        if (a.phase < TScenarioAction::kDown || a.phase > TScenarioAction::kCancel) __builtin_trap();
        break;
      case TScenarioAction::kLaunchURL:
        if (i != 0 || a.timeNs != 0 || a.text.empty()) __builtin_trap();
        break;
      case TScenarioAction::kScreenshot:
        if (a.text.empty() || a.text.get_utf8()[0] != '/') __builtin_trap();
        break;
      case TScenarioAction::kText:
      case TScenarioAction::kOpenURL:
        if (a.text.empty()) __builtin_trap();
        break;
      default: break;
    }
  }
  return 0;
}
