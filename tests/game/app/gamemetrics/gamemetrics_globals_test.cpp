// The comic clock's Lua globals on the window scripts of the engine as the
// game runs it: a script that was made before the metrics manager gets them
// when the manager is made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/gamemetrics/gamemetricsmanager.h"
#include "core/services.h"
#include "support/window_system_fixture.h"

using CV52::str;

namespace {

class GameMetricsGlobals : public jxtest::WindowScriptFixture {
 protected:
  // The session line's last field: the comic screens' seconds.
  std::string ComicSeconds(TGameMetricsManager& metrics) {
    std::vector<std::string> lines;
    metrics.SetLineSink([&lines](const str& line) { lines.emplace_back(line.get_utf8(), line.bytes()); });
    metrics.DumpSessionData();
    metrics.SetLineSink(nullptr);
    if (lines.size() != 1) return "no session line";
    const std::string& line = lines[0];
    return line.substr(line.rfind(", ") + 2, line.size() - line.rfind(", ") - 3);
  }
};

}  // namespace

TEST_F(GameMetricsGlobals, AScriptMadeBeforeTheManagerDrivesTheComicClock) {
  ASSERT_EQ(CV52::TEngineServices::Get().mGameServices.Find<TGameMetricsManager>(), nullptr)
      << "the script must exist before the manager";
  EXPECT_EQ(Eval("type(StartComicScreenTimer)"), "nil");
  TGameMetricsManager* metrics = TGameMetricsManager::Instance();
  ASSERT_NE(metrics, nullptr);
  EXPECT_EQ(Eval("type(StartComicScreenTimer)"), "function");
  EXPECT_EQ(Eval("type(PauseComicScreenTimer)"), "function");

  Lua("StartComicScreenTimer()");
  AdvanceMs(4000);
  Lua("PauseComicScreenTimer()");
  AdvanceMs(3000);
  EXPECT_EQ(ComicSeconds(*metrics), "4");

  // Asking again neither makes a second manager nor binds anew.
  EXPECT_EQ(TGameMetricsManager::Instance(), metrics);
  Lua("StartComicScreenTimer()");
  AdvanceMs(2000);
  Lua("PauseComicScreenTimer()");
  EXPECT_EQ(ComicSeconds(*metrics), "6");
}
