// The sample story as a person plays it, on the levels as the sample ships
// them (not the tests' quick ones), on the phone as the game's executable
// lays it out (1136 x 640 with the design area's padding): from the main
// menu of a fresh user folder a person at a mouse's pace (an action every
// 1.5 s at most, drags of 0.6 s at least, only touches on what is drawn on
// the screen) wins levels 1.1, 1.2 and 1.3 in turn, through each
// invitation, planning and level-end window and the upgrade pick after
// 1.2, to the invitation of 1.4. The same run, written down, is
// tools/story-person.txt, which the game's executable plays headless; the
// file is played here too, so that it cannot stop doing what it claims
// when the content changes.
//
// To write the file again from the run (after the content changed), from
// the checkout:
//   JX_WRITE_STORY_PERSON=$PWD/tools/story-person.txt ctest --test-dir build/dev -R PersonStory
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/settings.h"
#include "game/support/person_story.h"
#include "game/support/playthrough_run.h"
#include "gameplay/gamelevel.h"
#include "support/scratch.h"

namespace {

using leveltest::PlaythroughRun;
using leveltest::SPersonWedding;
using leveltest::TPersonStory;

// The story file's place in the tree.
std::filesystem::path PersonStoryFile() { return leveltest::SampleContentDir().parent_path() / "tools" / "story-person.txt"; }

// The comment at the top of the written file.
constexpr const char* kPersonStoryHeader =
    "# The sample story as a person plays it with a mouse, for the game's\n"
    "# executable headless from empty user folders:\n"
    "#   JX_USER_ROOT=$(mktemp -d) tools/run --headless --script tools/story-person.txt\n"
    "# from the main menu of a fresh user folder, the story's button, the name\n"
    "# \"Ann\" typed, the venue map, venue 1, its first level; then levels 1.1,\n"
    "# 1.2 and 1.3 won in turn (each invitation, the planning, the level's\n"
    "# introduction, the planner's talk closed, the level played at an action\n"
    "# every 1.5 s at most with drags of 0.6 s, the level-end window, and the\n"
    "# upgrade pick after 1.2), to the invitation of level 1.4, where it ends.\n"
    "# Positions are device pixels of the 1136 x 640 phone.\n"
    "#\n"
    "# Written by the person's run of the tests (tests/game/frontend/\n"
    "# person_story_test.cpp), which also plays this file; write it again\n"
    "# after the content changed with\n"
    "#   JX_WRITE_STORY_PERSON=$PWD/tools/story-person.txt ctest --test-dir build/dev -R PersonStory\n";

class PersonStory : public ::testing::Test {
 protected:
  void SetUp() override {
    mOut = jxTestMakeTempDir("jxpersonstory");
    ASSERT_FALSE(mOut.empty());
  }
  void TearDown() override { jxTestRemoveTree(mOut); }

  // A run on the shipped levels, laid out as the executable lays the phone
  // out.
  static void AsTheGameShips(PlaythroughRun& run) {
    run.Options().quickLevels = false;
    run.Options().padded = true;
  }
  std::string mOut;
};

TEST_F(PersonStory, APersonWinsTheFirstThreeWeddingsFromTheMainMenu) {
  PlaythroughRun run(mOut + "/person");
  AsTheGameShips(run);
  ASSERT_TRUE(run.Start());
  TPersonStory story(run);
  const bool played = story.Play(3);
  std::string log;
  for (const std::string& line : story.mLog) log += line + "\n";
  ASSERT_TRUE(played) << story.mFailure << "\n" << log;

  ASSERT_EQ(story.mWeddings.size(), 3u);
  for (const SPersonWedding& w : story.mWeddings) {
    SCOPED_TRACE("wedding 1." + std::to_string(w.level));
    EXPECT_EQ(w.venue, 1);
    EXPECT_TRUE(w.won);
    EXPECT_GT(w.goal, 0);
    EXPECT_GE(w.score, w.goal) << "the goal reached";
    EXPECT_EQ(run.Pref("Score1." + std::to_string(w.level)), w.score);
    // A person who keeps serving never sees a guest run out of patience:
    // no score ever falls, and every seated guest kept some patience.
    EXPECT_EQ(w.run.scoreDrops, 0);
    EXPECT_GT(w.run.lowestSeatedPatience, 0);
    // A person's pace and reach.
    EXPECT_GE(w.run.shortestGapTicks * PlaythroughRun::kTickMs, 1500);
    EXPECT_GE(w.run.shortestDragTicks * PlaythroughRun::kTickMs, 600);
    EXPECT_EQ(w.run.touchesOffScreen, 0);
    EXPECT_GT(w.run.seatings, 0);
  }
  EXPECT_EQ(story.mWeddings[0].level, 1);
  EXPECT_EQ(story.mWeddings[1].level, 2);
  EXPECT_EQ(story.mWeddings[2].level, 3);
  // Each level a little harder: its goal above the last one's.
  EXPECT_LT(story.mWeddings[0].goal, story.mWeddings[1].goal);
  EXPECT_LT(story.mWeddings[1].goal, story.mWeddings[2].goal);
  EXPECT_EQ(run.TopModalName(), "invitation");
  EXPECT_EQ(TSettings::GetInstance()->GetCurrentVenue(), 1);
  EXPECT_EQ(TSettings::GetInstance()->GetCurrentLevel(), 3) << "the invitation of 1.4";
  EXPECT_EQ(run.Pref("venue_1_lastlevel"), 3);
  EXPECT_NE(run.LastWrite("levelUpgrade1"), nullptr) << "the upgrade picked after 1.2";
  EXPECT_EQ(run.ScriptFaults(), std::vector<std::string>());

  // Every touch of the run, and only those, between the person's pauses.
  int lastDown = -1;
  for (const auto& input : run.mInputs) {
    if (input.action.rfind("touch down", 0) != 0) continue;
    if (lastDown >= 0) {
      EXPECT_GE((input.tick - lastDown) * PlaythroughRun::kTickMs, 1500) << input.action;
    }
    lastDown = input.tick;
  }

  if (const char* write = std::getenv("JX_WRITE_STORY_PERSON")) {
    const std::string tail = std::to_string(story.ScenarioMsNow() + 1000) + " terminate\n";
    jxTestWriteFile(write, story.ScenarioText(kPersonStoryHeader, tail));
  }
}

// The story file, played from the main menu of a fresh user folder, reaches
// the invitation of 1.4 with 1.1, 1.2 and 1.3 won, each with its goal.
TEST_F(PersonStory, TheStoryFileWinsTheFirstThreeWeddings) {
  ASSERT_TRUE(std::filesystem::exists(PersonStoryFile())) << PersonStoryFile();
  PlaythroughRun run(mOut + "/file");
  AsTheGameShips(run);
  ASSERT_TRUE(run.Start());
  std::vector<int> goals;
  run.mTickHooks.push_back([&run, &goals](int) {
    TGameLevel* level = run.Level();
    const int index = TSettings::GetInstance()->GetCurrentLevel();
    if (level && level->GetGameMode() == TGameLevel::GM_PLAY && index >= 0 && index < 3 &&
        static_cast<int>(goals.size()) == index)
      goals.push_back(level->GetScoreTable().mGoalScore);
  });
  ASSERT_TRUE(run.PlayScenario(PersonStoryFile().string(), {}));
  EXPECT_EQ(run.TopModalName(), "invitation");
  EXPECT_EQ(TSettings::GetInstance()->GetCurrentVenue(), 1);
  EXPECT_EQ(TSettings::GetInstance()->GetCurrentLevel(), 3) << "the invitation of 1.4";
  EXPECT_EQ(run.Pref("venue_1_lastlevel"), 3);
  ASSERT_EQ(goals.size(), 3u);
  for (int level = 1; level <= 3; ++level) {
    SCOPED_TRACE(level);
    EXPECT_GE(run.Pref("Score1." + std::to_string(level)), goals[static_cast<size_t>(level - 1)]);
  }
  EXPECT_EQ(run.ScriptFaults(), std::vector<std::string>());
}

}  // namespace
