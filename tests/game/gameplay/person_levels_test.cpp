// Levels of the story past the first three, as the sample ships them and as
// the game's executable lays the phone out (1136 x 640 with the design
// area's padding), each won by the scripted player at a person's pace (an
// action every 1.5 s at most, drags of 0.6 s at least, touches only where
// what they touch is drawn, wishes acted on only where their pictures show):
// the tutorial level 1.4, its lesson followed as its boxes ask, the crasher
// level 1.5, the first later level 1.6 and the last level of three later
// venues. A person who won the level before wins each; the story's first
// three are the person's story run's
// (tests/game/frontend/person_story_test.cpp).
// Each level is a test of its own, played once, so that the test command's
// shards share them out.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "game/support/harness_script_world.h"

namespace {

using leveltest::PersonPace;
using leveltest::RunScripted;
using leveltest::SScriptedRunResult;
using leveltest::SScriptOptions;

// Each level in a fresh engine as shipped and padded, played at a person's
// pace.
class PersonLevelRun : public leveltest::THarnessRun {
 public:
  PersonLevelRun() {
    mOptions.quickLevels = false;
    mOptions.padded = true;
  }
  SScriptedRunResult Play(int venue, int level) {
    SScriptOptions options = PersonPace();
    options.maxTicks = 40000;
    return PlayStoryLevel(venue, level, options);
  }
};

class PersonWinsTheLevel : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(PersonWinsTheLevel, AtAPersonsPaceAsTheLevelShips) {
  const auto [venue, level] = GetParam();
  PersonLevelRun run;
  ASSERT_TRUE(run.Start());
  const SScriptedRunResult result = run.Play(venue, level);
  std::string log;
  for (const std::string& line : result.log) log += line + "\n";
  ASSERT_TRUE(result.finished) << result.failure << "\n" << log;
  EXPECT_EQ(result.lastMode, TGameLevel::GM_WON) << "score " << result.lastScore << "\n" << log;
  EXPECT_EQ(result.lastScreen, "outro");
  EXPECT_GT(result.seatings, 0);
  // A person's pace and reach.
  EXPECT_GE(result.shortestGapTicks * leveltest::LevelHarness::kTickMs, 1500);
  EXPECT_GE(result.shortestDragTicks * leveltest::LevelHarness::kTickMs, 600);
  EXPECT_EQ(result.touchesOffScreen, 0);
}

INSTANTIATE_TEST_SUITE_P(AlongTheStory, PersonWinsTheLevel,
                         ::testing::Values(std::make_pair(1, 4), std::make_pair(1, 5), std::make_pair(1, 6),
                                           std::make_pair(5, 10), std::make_pair(10, 10),
                                           std::make_pair(15, 10)),
                         [](const testing::TestParamInfo<std::pair<int, int>>& info) {
                           return "Level" + std::to_string(info.param.first) + "_" + std::to_string(info.param.second);
                         });

}  // namespace
