// Numbers no level could mean, in every key whose value the level keeps as
// a float: each refused with one line naming the file and the key, and the
// level plays on without them (the sanitizer build sees no undefined
// conversion on the way).
#include <gtest/gtest.h>

#include <string>

#include "game/support/level_play_fixture.h"
#include "gameplay/gamelevel.h"
#include "support/scratch.h"

namespace {

using namespace CV52;
using leveltest::LevelPlayTest;

const char* const kHostileValues[] = {"1e30", "-1e30", "0/0", "1/0", "-1/0"};

class HostileLevelNumbers : public LevelPlayTest {
 protected:
  // Levels 1.1 to 1.5 of the overlay: the sample level with one of the
  // values in every float key, each file's lines its own.
  HostileLevelNumbers() {
    mOptions.deviceScale = 2.0f;
    MakeOverlay("hostilenumbers");
    for (int i = 0; i < 5; ++i) {
      const std::string v = kHostileValues[i];
      std::string text = SampleAsset("scripts/game1.1.lua");
      text += "\nfor _, key in ipairs({ 'waitressSpeed1', 'waitressSpeed2', 'waitressSpeed3', 'briselSpeed1', "
              "'briselSpeed2', 'briselSpeed3' }) do basicSetting[key] = " +
              v + " end\n" +
              "gameObject.availableTables[1].x = " + v + "\n" +
              "gameObject.availableTables[2].y = " + v + "\n" +
              "table.insert(gameObject.availableTables, { tableID = 3, numChairs = 4, x = 430, y = 480, "
              "tableImage = 'tables/table_red', markImage = 'tables/mark_red', color = 'red' })\n"
              "gameObject.briselEvents = {\n"
              "  { effectsPath = 'fx/fx_kiss.lua', x = " + v + ", y = 400, delay = 0 },\n" +
              "  { effectsPath = 'fx/fx_kiss.lua', x = 300, y = " + v + ", delay = 0 },\n" +
              "  { effectsPath = 'fx/fx_kiss.lua', x = 300, y = 400, delay = 500 },\n"
              "}\n";
      jxTestWriteFile(mOverlay + "/scripts/" + FileOf(i), text);
    }
  }

  static std::string FileOf(int i) { return "game1." + std::to_string(i + 1) + ".lua"; }

  // How many log lines name `file` and hold `fragment`.
  size_t Lines(const std::string& file, const std::string& fragment) const {
    size_t n = 0;
    for (const auto& l : LogLines())
      if (l.line.find(file) != std::string::npos && l.line.find(fragment) != std::string::npos) ++n;
    return n;
  }
};

TEST_F(HostileLevelNumbers, EachIsRefusedWithOneLineAndTheLevelPlays) {
  // Every key the reader hands on as a float.
  const char* const kKeys[] = {
      "basicSetting.waitressSpeed1", "basicSetting.waitressSpeed2", "basicSetting.waitressSpeed3",
      "basicSetting.briselSpeed1",   "basicSetting.briselSpeed2",   "basicSetting.briselSpeed3",
      "availableTables[1].x",        "availableTables[2].y",        "briselEvents[1].x",
      "briselEvents[2].y",
  };
  ASSERT_TRUE(StartContent());
  Ticks(3);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(kHostileValues[i]);
    const std::string file = FileOf(i);
    TGameLevel* game = PlayOpenedLevel(1, i);
    ASSERT_NE(game, nullptr);
    for (const char* key : kKeys) EXPECT_EQ(Lines(file, std::string(key) + " is "), 1u) << key;
    EXPECT_EQ(Lines(file, "refused"), 10u);
    for (int step = 0; step < 3; ++step) {
      EXPECT_EQ(game->mWaitressSpeeds[step], 0.0f);
      EXPECT_EQ(game->mPlannerSpeeds[step], 0.0f);
    }
    ASSERT_EQ(game->mTables.size(), 1u) << "only the table placed somewhere";
    EXPECT_EQ(game->mBriselEvents.GetEvents().size(), 1u);
    // The level plays on: guests come forward, the planner's event starts.
    Ticks(100);
    EXPECT_EQ(game->GetGameMode(), TGameLevel::GM_PLAY);
    EXPECT_FALSE(game->mActiveGuests.empty());
  }
}

}  // namespace
