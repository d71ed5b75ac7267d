// The score file a start finds, then a level won: a "hiscore.dat" of its
// usual length that is zeros (beside a whole preference store or with none)
// or random bytes beside a whole preference store, which proves the key
// right, is set aside whole at the game's start with its line,
// and the score of the quick level 1.1, played by the scripted player to a
// win, is saved in a fresh file the key reads back.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/settings.h"
#include "base/debug.h"
#include "core/file/file.h"
#include "core/hiscores/jxhiscores.h"
#include "game/support/harness_script_world.h"
#include "support/scratch.h"

namespace {

using namespace CV52;
using leveltest::RunScripted;
using leveltest::SScriptedRunResult;
using leveltest::SScriptOptions;

// One start on the stores `userFiles` lays into the user folder, made
// outside the test's fixture so that each run starts afresh.
class TScoreStoreRun : public leveltest::THarnessRun {
 public:
  explicit TScoreStoreRun(std::map<std::string, std::string> userFiles) { mOptions.userFiles = std::move(userFiles); }

  SScriptedRunResult PlayFirstLevel() {
    OpenLevel(1, 0);
    return RunScripted(*this, SScriptOptions());
  }
  // A file of the user folder; "<missing>" when there is none.
  static std::string UserFile(const char* name) {
    const TFileLocation where = TFile::TranslateLocation(str("user:") + name, false);
    return jxTestReadFileIfAny(where.mPath.get_utf8()).value_or("<missing>");
  }
};

// Every score of every local table of a store read afresh from the file.
std::vector<int> SavedScores() {
  TJxHiscores reader(false);
  std::vector<int> scores;
  for (const auto& [name, table] : reader.GetData().mLocalTables)
    for (const TJxHiscoreRow& row : table->mRows) scores.push_back(row.mScore);
  return scores;
}

}  // namespace

TEST(ScoreStore, AScoreFileThatDoesNotDecipherIsSetAsideAndTheNextWonLevelIsSaved) {
  // About the size of a store with a few scores, whole blocks.
  constexpr size_t kStoreBytes = 512;
  std::string random(kStoreBytes, '\0');
  uint32_t bits = 0x6C078965u;
  for (char& c : random) {
    bits = bits * 1664525u + 1013904223u;
    c = static_cast<char>(bits >> 24);
  }
  const std::string zeros(kStoreBytes, '\0');
  // The preference store a first run leaves, for the runs beside one.
  std::string wholePrefs;
  const struct {
    const char* what;
    const std::string& bytes;
    bool besidePrefs;
  } cases[] = {
      // Random bytes alone cannot be told from a score file under another
      // key, which ends the start (the preference store's tests): not here.
      {"zeros, no preference store", zeros, false},
      {"zeros beside a whole preference store", zeros, true},
      {"random bytes beside a whole preference store", random, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::map<std::string, std::string> files{{"hiscore.dat", c.bytes}};
    if (c.besidePrefs) {
      ASSERT_FALSE(wholePrefs.empty());
      files["prefs.dat"] = wholePrefs;
    }
    TScoreStoreRun run(files);
    {
      TDbgCapture start;
      ASSERT_TRUE(run.Start());
      EXPECT_EQ(start.Count("HiScores: Checksum did not match! Ignoring saved score data."), 1u);
      EXPECT_EQ(start.Count("TJxHiscores: the damaged user:hiscore.dat was moved aside to user:hiscore.dat.corrupt"),
                1u);
      EXPECT_EQ(start.Count("TPrefs:"), 0u) << "the preference store beside it reads whole";
    }
    EXPECT_EQ(run.UserFile("hiscore.dat.corrupt"), c.bytes) << "set aside whole at the start";
    const SScriptedRunResult played = run.PlayFirstLevel();
    ASSERT_TRUE(played.finished) << played.failure;
    ASSERT_GT(played.lastScore, 0);
    const std::string saved = run.UserFile("hiscore.dat");
    ASSERT_NE(saved, "<missing>");
    EXPECT_NE(saved, c.bytes);
    const std::vector<int> scores = SavedScores();
    EXPECT_NE(std::find(scores.begin(), scores.end(), played.lastScore), scores.end())
        << "the won level's score " << played.lastScore << " is not in the saved file";
    EXPECT_EQ(run.UserFile("hiscore.dat.corrupt"), c.bytes);
    if (wholePrefs.empty()) wholePrefs = run.UserFile("prefs.dat");
    run.Stop();
  }
}
