// A level file that never returns fails as one that does not compile: the
// level's screen is not built, one line names the file, and the game goes
// on to the next level.
#include <gtest/gtest.h>

#include <string>

#include "core/lua/instruction_budget.h"
#include "game/support/level_play_fixture.h"
#include "gameplay/gamelevel.h"
#include "support/scratch.h"

namespace {

using namespace CV52;
using leveltest::LevelPlayTest;

class EndlessLevelFile : public LevelPlayTest {
 protected:
  EndlessLevelFile() {
    MakeOverlay("endlesslevel");
    jxTestWriteFile(mOverlay + "/scripts/game1.1.lua", SampleAsset("scripts/game1.1.lua") + "\nwhile true do end\n");
  }

  size_t Lines(const std::string& fragment) const {
    size_t n = 0;
    for (const auto& l : LogLines())
      if (l.line.find(fragment) != std::string::npos) ++n;
    return n;
  }
};

TEST_F(EndlessLevelFile, FailsWithOneLineNamingTheFileAndTheGameGoesOn) {
  ASSERT_TRUE(StartContent());
  Ticks(3);
  const std::string first = TopModalName();
  {
    // Where nothing bounds the file, this does, so that the test ends.
    TLuaInstructionBudget guard(mScript->GetState(), 100000000, "the level file was not bounded");
    OpenLevel(1, 0);
    EXPECT_FALSE(guard.Spent());
  }
  EXPECT_EQ(Lines("scripts/game1.1.lua: did not end within 5000000 instructions"), 1u);
  EXPECT_EQ(Lines("Lua error"), 1u) << "one line, as for a file that does not compile";
  Ticks(3);
  EXPECT_EQ(TopModalName(), first) << "the level's screen was not built";
  EXPECT_EQ(Level(), nullptr);
  // The next level opens and plays.
  EXPECT_NE(PlayOpenedLevel(1, 1), nullptr);
}

}  // namespace
