// Numbers no level could mean, in every key whose value the level keeps as
// a float, and then in every key it keeps as an integer: each refused or
// held with one line naming the file and the key, and the level plays on
// (the sanitizer build sees no undefined conversion or signed overflow on
// the way).
#include <gtest/gtest.h>

#include <string>

#include "game/gameplay/levelfile_keys.h"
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

namespace {

// The integer keys of each guest (those of `levelSetting` are the shared
// list's).
using gameplaytest::kLevelSettingNumberKeys;
const char* const kHostileGuestKeys[] = {
    "tolerance", "waitBeforeSit", "waitBeforeGift", "waitBeforeAppetizer", "waitBeforeDinner", "waitBeforeCake",
    "percentRequestMusic", "percentRequestDrink", "percentRequestResit", "percentRequestCoffee",
    "percentRequestTissue", "percentRequestRowdy"};

struct SHostileInteger {
  const char* name;
  const char* value;  // Lua
  const char* said;   // what each key's line says of it
};

// Level 1.1 with one value in every integer key: of `levelSetting`, of each
// guest, the globals, a reseat time and a planner's event's delay.
class HostileLevelIntegers : public LevelPlayTest, public ::testing::WithParamInterface<SHostileInteger> {
 protected:
  HostileLevelIntegers() {
    mOptions.deviceScale = 2.0f;
    MakeOverlay("hostileintegers");
    const std::string v = GetParam().value;
    std::string keys, guestKeys;
    for (const char* key : kLevelSettingNumberKeys) keys += std::string("'") + key + "', ";
    for (const char* key : kHostileGuestKeys) guestKeys += std::string("'") + key + "', ";
    const std::string text = SampleAsset("scripts/game1.1.lua") + "\nfor _, key in ipairs({ " + keys +
                             "}) do levelSetting[key] = " + v + " end\n" +
                             "for _, guest in ipairs(gameObject.guestList) do for _, key in ipairs({ " + guestKeys +
                             "}) do guest[key] = " + v + " end end\n" +
                             "numMoodBoosts = " + v + " useRequestResit = " + v + "\n" +
                             "gameObject.reseatingList = { 1000, " + v + ", " + v + ", -1 }\n" +
                             "gameObject.briselEvents = { { effectsPath = 'fx/fx_kiss.lua', x = 300, y = 400, "
                             "delay = " + v + " } }\n";
    jxTestWriteFile(mOverlay + "/scripts/game1.1.lua", text);
  }

  size_t Lines(const std::string& fragment) const {
    size_t n = 0;
    for (const auto& l : LogLines())
      if (l.line.find("scripts/game1.1.lua") != std::string::npos && l.line.find(fragment) != std::string::npos) ++n;
    return n;
  }
};

// Each is held or refused with one line naming the file and the key, and
// the level plays on: the sanitizer build sees no signed overflow or
// undefined conversion on the way.
TEST_P(HostileLevelIntegers, EachIsBoundedWithOneLineAndTheLevelPlays) {
  ASSERT_TRUE(StartContent());
  Ticks(3);
  TGameLevel* game = PlayLevel(1, 0);
  ASSERT_NE(game, nullptr);
  const std::string said = GetParam().said;
  for (const char* key : kLevelSettingNumberKeys)
    EXPECT_EQ(Lines(std::string("levelSetting.") + key + " " + said), 1u) << key;
  const int guests = std::stoi(Eval("#gameObject.guestList"));
  ASSERT_GT(guests, 0);
  for (int i = 1; i <= guests; ++i)
    for (const char* key : kHostileGuestKeys)
      EXPECT_EQ(Lines("guestList[" + std::to_string(i) + "]." + key + " " + said), 1u) << i << " " << key;
  for (const char* key : {"numMoodBoosts ", "useRequestResit ", "reseatingList[2] ", "reseatingList[3] ",
                          "briselEvents[1].delay "})
    EXPECT_EQ(Lines(key + said), 1u) << key;
  // The level plays on for half a minute of its clock.
  for (int tick = 0; tick < 1500 && Level() == game; ++tick) Tick();
  ASSERT_EQ(Level(), game);
  const TGameLevel::GameMode mode = game->GetGameMode();
  EXPECT_TRUE(mode == TGameLevel::GM_PLAY || mode == TGameLevel::GM_TIMEOUT || mode == TGameLevel::GM_WON ||
              mode == TGameLevel::GM_LOST)
      << mode;
}

INSTANTIATE_TEST_SUITE_P(
    Values, HostileLevelIntegers,
    ::testing::Values(SHostileInteger{"Largest", "2147483647", "is 2.14748e+09 (-100000000 to 100000000)"},
                      SHostileInteger{"Smallest", "-2147483648", "is -2.14748e+09 (-100000000 to 100000000)"},
                      SHostileInteger{"Huge", "1e30", "is 1e+30 (-100000000 to 100000000)"},
                      SHostileInteger{"HugeBelow", "-1e30", "is -1e+30 (-100000000 to 100000000)"},
                      SHostileInteger{"Infinite", "1/0", "is inf (-100000000 to 100000000)"},
                      SHostileInteger{"InfiniteBelow", "-1/0", "is -inf (-100000000 to 100000000)"},
                      SHostileInteger{"NotANumber", "0/0", "is not a number"}),
    [](const ::testing::TestParamInfo<SHostileInteger>& info) { return std::string(info.param.name); });

}  // namespace
