// The player's store files under faults and keys: how each file weighs the
// key, the one judge over all of them, and a seeded property run over
// thousands of fault combinations that checks what a player keeps, not the
// path that keeps it.
#include "core/storekey.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/debug.h"
#include "core/byteorder.h"
#include "core/encrypt.h"
#include "core/file/file.h"
#include "core/hiscores/jxhiscores.h"
#include "core/platform.h"
#include "core/prefs.h"
#include "core/storejudge.h"
#include "support/fs_fixture.h"
#include "support/store_faults.h"

using namespace CV52;

namespace {

const char* const kStoreKeyText = "abcdefghiAAA";
const char* const kStoreOtherKey = "6MfDyRdLMKrE";

class StoreKeyTest : public TFsFixture {
 protected:
  void SetUp() override {
    TFsFixture::SetUp();
    mSavedConfig = TConfig::mConfigMap;
    TConfig::mConfigMap.erase(str("encryption"));
    TPlatform::SetConfig(TPlatform::kEncryptionKey, kStoreKeyText);
    TPlatform::SetConfig(TPlatform::kInstallKey, "Tablet7");
    mUser = mRoot + "/home/user/";
  }
  void TearDown() override {
    TConfig::mConfigMap = mSavedConfig;
    TFsFixture::TearDown();
  }

  static void UseKey(const std::string& key) { TPlatform::SetConfig(TPlatform::kEncryptionKey, key.c_str()); }
  // The judge as a start runs it, under the configured key.
  static TStoreKeyJudge Judge() {
    const TEncrypt cipher(TConfig::Get(TConfig::kEncryptionKey));
    return jxJudgeStoreFiles(cipher, {});
  }
  void ClearUser() const {
    for (const std::string& name : jxTestListFolder(mUser)) unlink((mUser + name).c_str());
  }
  std::map<std::string, std::string> Folder() const {
    std::map<std::string, std::string> files;
    for (const std::string& name : jxTestListFolder(mUser)) files[name] = jxTestReadFile(mUser + name);
    return files;
  }

  // A played folder: Ann and Bob, each save keeping the one before as the
  // backup, so that the two files differ in one score; two score rows,
  // the backup holding the first.
  void Play() {
    {
      TPrefs prefs(true);
      ASSERT_TRUE(prefs.SetInt("curuser", 0, -1, false));
      ASSERT_TRUE(prefs.SetStr("name", "Ann", 0, false));
      ASSERT_TRUE(prefs.SetInt("l1", 100, 0, false));
      ASSERT_TRUE(prefs.SetInt("l2", 20000, 0, false));
      ASSERT_TRUE(prefs.SetInt("l3", 300, 0, false));
      ASSERT_TRUE(prefs.SetStr("name", "Bob", 1, false));
      ASSERT_TRUE(prefs.SetInt("l1", 50, 1, true));
      ASSERT_TRUE(prefs.SetInt("l1", 101, 0, true));
    }
    {
      TJxHiscores scores(true);
      scores.SetProperty(TJxHiscores::kTableName, str("story"));
      scores.SetProperty(TJxHiscores::kProfileName, str("Bob"));
      scores.RecordScore(870, true, str());
      scores.SetProperty(TJxHiscores::kProfileName, str("Ann"));
      scores.RecordScore(3250, true, str());
    }
  }

  std::string mUser;
  TDbgCapture mLog;
  std::map<str, str> mSavedConfig;
};

using jxstorefaults::TableRows;

}  // namespace

// ---------------------------------------------------------------------------
// Weighing

TEST_F(StoreKeyTest, RepeatedAndOneValuedBlocksWeighNothingAndAFileProvesOnlyPastTheThreshold) {
  const uint8_t a[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const uint8_t b[8] = {9, 2, 3, 4, 5, 6, 7, 8};
  const uint8_t c[8] = {7, 2, 3, 4, 5, 6, 7, 8};
  const uint8_t zeros[8] = {};
  const uint8_t ones[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  TKeyEvidence evidence;
  for (int i = 0; i < 50; ++i) {
    evidence.Add(zeros, kCheckBlockBits, false);
    evidence.Add(ones, kCheckBlockBits, false);
    evidence.Add(a, kPaddingBits, false);
  }
  EXPECT_EQ(evidence.Weight(), -kPaddingBits) << "one piece of evidence, however often it repeats";
  EXPECT_EQ(evidence.Verdict(), EKeyVerdict::kNone);
  evidence.Add(b, kPaddingBits, false);
  EXPECT_EQ(evidence.Verdict(), EKeyVerdict::kNone);
  evidence.Add(c, kPaddingBits, false);
  EXPECT_EQ(evidence.Verdict(), EKeyVerdict::kWrong);

  TKeyEvidence checked;
  checked.Add(a, kCheckBlockBits, true);
  EXPECT_EQ(checked.Verdict(), EKeyVerdict::kRight) << "a check block alone proves the key";
  checked.Add(b, kTextBlockBits, false);
  EXPECT_EQ(checked.Verdict(), EKeyVerdict::kNone) << "a damaged block beside it leaves too little";
}

// The judge: any file that proves the key right wins; else any that proves
// it wrong refuses it, naming each such file; else nothing can tell.
TEST_F(StoreKeyTest, TheJudgeWeighsEveryFileAndNamesThoseThatProveTheKeyWrong) {
  ASSERT_NO_FATAL_FAILURE(Play());
  const std::map<std::string, std::string> played = Folder();
  ASSERT_EQ(played.size(), 4u);
  const TStoreKeyJudge right = Judge();
  EXPECT_EQ(right.Verdict(), EKeyVerdict::kRight);
  EXPECT_EQ(right.Files().size(), 4u);
  for (const auto& file : right.Files()) EXPECT_EQ(file.mEvidence.Verdict(), EKeyVerdict::kRight) << file.mPath;

  UseKey(kStoreOtherKey);
  const TStoreKeyJudge wrong = Judge();
  EXPECT_EQ(wrong.Verdict(), EKeyVerdict::kWrong);
  EXPECT_EQ(wrong.FilesProvingWrong().size(), 4u);
  const std::string line = wrong.RefusalLine().get_utf8();
  size_t paths = 0;
  for (const auto& [name, bytes] : played) {
    EXPECT_NE(line.find(mUser + name), std::string::npos) << name;
    paths += (mUser + name).size();
  }
  EXPECT_NE(line.find("\"encryptionkey\""), std::string::npos);
  EXPECT_NE(line.find("assets/settings.xml"), std::string::npos);
  EXPECT_NE(line.find("set it to the key they were written with"), std::string::npos);
  EXPECT_NE(line.find("move them away to start afresh"), std::string::npos);
  EXPECT_LE(line.size() - paths, 240u) << line;
  EXPECT_EQ(line.find('\n'), std::string::npos);
  EXPECT_EQ(Folder(), played) << "judging reads and writes nothing";

  // A file that proves the key right outweighs files that prove it wrong:
  // a store left by another key beside a backup under this one.
  ClearUser();
  UseKey(kStoreOtherKey);
  {
    TPrefs cleo(true);
    ASSERT_TRUE(cleo.SetStr("name", "Cleo", 0, true));
    ASSERT_TRUE(cleo.SetStr("more", "text", 0, true));
  }
  const std::string foreign = jxTestReadFile(mUser + "prefs.dat");
  ClearUser();
  jxTestWriteFile(mUser + "prefs.dat", foreign);
  jxTestWriteFile(mUser + "prefs.dat.bak", played.at("prefs.dat"));
  UseKey(kStoreKeyText);
  EXPECT_EQ(Judge().Verdict(), EKeyVerdict::kRight);
  jxTestWriteFile(mUser + "prefs.dat.bak", played.at("prefs.dat").substr(0, 60));
  EXPECT_EQ(Judge().Verdict(), EKeyVerdict::kWrong) << "a store cut inside its first chunks proves nothing";
  EXPECT_EQ(Judge().FilesProvingWrong(), std::vector<std::string>{mUser + "prefs.dat"});
}

// What issue-sized recipes did to a played folder: each file's fault and the
// key, then what the judge says.
TEST_F(StoreKeyTest, OnlyFilesThatDecipherUnderNoPartOfTheKeyProveItWrong) {
  ASSERT_NO_FATAL_FAILURE(Play());
  const std::map<std::string, std::string> played = Folder();
  const std::string& prefs = played.at("prefs.dat");
  const std::string& scores = played.at("hiscore.dat");
  auto flipped = [](std::string bytes, size_t at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 0x10);
    return bytes;
  };
  const struct {
    const char* what;
    std::map<std::string, std::string> files;
    const char* key;
    EKeyVerdict verdict;
  } cases[] = {
      {"a store cut to 60 bytes beside a whole backup and score file, another key",
       {{"prefs.dat", prefs.substr(0, 60)}, {"prefs.dat.bak", played.at("prefs.dat.bak")}, {"hiscore.dat", scores}},
       kStoreOtherKey, EKeyVerdict::kWrong},
      {"a score file of erased flash alone, the right key", {{"hiscore.dat", std::string(184, '\xFF')}}, kStoreKeyText,
       EKeyVerdict::kNone},
      {"a zeroed store alone, another key", {{"prefs.dat", std::string(prefs.size(), '\0')}}, kStoreOtherKey,
       EKeyVerdict::kNone},
      {"a store with its install key flipped, the right key", {{"prefs.dat", flipped(prefs, 20)}}, kStoreKeyText,
       EKeyVerdict::kRight},
      {"a score file with one byte flipped, the right key", {{"hiscore.dat", flipped(scores, scores.size() / 2)}},
       kStoreKeyText, EKeyVerdict::kRight},
      {"a score file with one byte flipped, another key", {{"hiscore.dat", flipped(scores, scores.size() / 2)}},
       kStoreOtherKey, EKeyVerdict::kWrong},
      {"a store cut inside its first chunk, another key", {{"prefs.dat", prefs.substr(0, 20)}}, kStoreOtherKey,
       EKeyVerdict::kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ClearUser();
    for (const auto& [name, bytes] : c.files) jxTestWriteFile(mUser + name, bytes);
    UseKey(c.key);
    EXPECT_EQ(Judge().Verdict(), c.verdict);
  }
}

// ---------------------------------------------------------------------------
// Reading what deciphers

// One flipped byte in an install key chunk, the first or the second, loses
// nothing: the values under it are the key's that the file names nowhere
// else. A garbled tag is told by the chunk's shape; a profile index out of
// its turn takes its turn.
TEST_F(StoreKeyTest, AGarbledInstallKeyTagOrIndexEndsNothing) {
  ASSERT_NO_FATAL_FAILURE(Play());
  const std::string prefs = jxTestReadFile(mUser + "prefs.dat");
  const size_t second = 8 + ReadLe32(prefs.data() + 4);
  const size_t firstUser = prefs.find("USER");
  const size_t secondUser = prefs.find("USER", firstUser + 1);
  const size_t value = prefs.find("KVPR");
  ASSERT_NE(secondUser, std::string::npos);
  const struct {
    const char* what;
    size_t at;
  } cases[] = {
      {"the first install key's payload", 20},   {"the second install key's payload", second + 20},
      {"a profile chunk's tag", firstUser + 1}, {"a profile index", secondUser + 8},
      {"a value chunk's tag", value + 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ClearUser();
    std::string bytes = prefs;
    bytes[c.at] = static_cast<char>(bytes[c.at] ^ 0x04);
    jxTestWriteFile(mUser + "prefs.dat", bytes);
    mLog.Clear();
    {
      TPrefs store(true);
      EXPECT_EQ(store.GetNumUsers(), 2);
      EXPECT_EQ(store.GetStr("name", "", 0), "Ann");
      EXPECT_EQ(store.GetInt("l1", 0, 0), 101);
      EXPECT_EQ(store.GetInt("l3", 0, 0), 300);
      EXPECT_EQ(store.GetStr("name", "", 1), "Bob");
      EXPECT_EQ(store.GetInt("curuser", -1, -1), 0);
      EXPECT_EQ(mLog.Count("TPrefs: user:prefs.dat is damaged at offset"), 1u) << testing::PrintToString(mLog.Lines());
    }
    EXPECT_EQ(jxTestReadFile(mUser + "prefs.dat.corrupt"), bytes) << "set aside whole";
  }
}

// One flipped byte costs the score file the rows its garbled block touches,
// not the table; with a whole backup beside it, the backup is loaded; the
// file goes aside whole either way. A second save keeps the first as the
// backup.
TEST_F(StoreKeyTest, ADamagedScoreFileKeepsTheRowsThatDecipherOrItsBackup) {
  ASSERT_NO_FATAL_FAILURE(Play());
  const std::string scores = jxTestReadFile(mUser + "hiscore.dat");
  const std::string backup = jxTestReadFile(mUser + "hiscore.dat.bak");
  ASSERT_NE(backup, "<missing>");
  {
    TJxHiscores read(false);
    EXPECT_EQ(TableRows(read, "story"), (std::set<std::string>{"Ann 3250", "Bob 870"}));
  }
  // The text's lines, as enciphered blocks: the header, the table's line,
  // Ann's row, Bob's row, the table's end.
  TEncrypt cipher{str(kStoreKeyText)};
  std::string plain(scores.size() - 8, '\0');
  ASSERT_TRUE(cipher.DecryptBlocks(scores.data(), plain.size(), plain.data()));
  const size_t ann = plain.find("name=\"Ann\"");
  const size_t bob = plain.find("name=\"Bob\"");
  ASSERT_LT(ann, bob);
  const struct {
    const char* what;
    size_t at;
    bool withBackup;
    std::set<std::string> rows;
  } cases[] = {
      {"Ann's row", ann, false, {"Bob 870"}},
      {"Bob's row", bob, false, {"Ann 3250"}},
      {"the header", 3, false, {"Ann 3250", "Bob 870"}},
      {"the check block", scores.size() - 6, false, {"Ann 3250", "Bob 870"}},
      {"Bob's row, beside a whole backup of his row alone", bob, true, {"Ann 3250", "Bob 870"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ClearUser();
    std::string bytes = scores;
    bytes[c.at] = static_cast<char>(bytes[c.at] ^ 0x01);
    jxTestWriteFile(mUser + "hiscore.dat", bytes);
    if (c.withBackup) jxTestWriteFile(mUser + "hiscore.dat.bak", backup);
    mLog.Clear();
    {
      TJxHiscores read(true);
      read.SetProperty(TJxHiscores::kTableName, str("story"));
      EXPECT_EQ(TableRows(read, "story"), c.rows);
      EXPECT_EQ(mLog.Count("HiScores: Checksum did not match! Ignoring saved score data."), 1u);
      EXPECT_EQ(mLog.Count("was moved aside to user:hiscore.dat.corrupt"), 1u) << testing::PrintToString(mLog.Lines());
      read.SetProperty(TJxHiscores::kProfileName, str("Cleo"));
      read.RecordScore(10, true, str());
    }
    EXPECT_EQ(jxTestReadFile(mUser + "hiscore.dat.corrupt"), bytes);
    TJxHiscores again(false);
    std::set<std::string> expected = c.rows;
    expected.insert("Cleo 10");
    EXPECT_EQ(TableRows(again, "story"), expected);
  }
}

// ---------------------------------------------------------------------------
// The property: any mix of faults, any key

// Thousands of user folders, seeded: each of the four store files whole,
// missing, empty, cut at a random length, with a random byte flipped, a
// random run of 16 bytes zeroed, all zeros, all 0xFF, written under another
// key or random; the right key alone or another key first. Every start
// must keep the promise of support/store_faults.h; a failure names the seed
// and the combination, which repeat exactly.
TEST_F(StoreKeyTest, AnyMixOfFaultsAndKeysLosesNoPlayerAndNoScore) {
  using namespace jxstorefaults;
  jxstorefaults::SStoreStart start;
  start.user = mRoot + "/home/user";
  start.away = mRoot + "/moved-away";
  mkdir(start.away.c_str(), 0700);
  start.rightKey = kStoreKeyText;
  start.played = PlayStoreFolder(start.user);
  ASSERT_EQ(start.played.size(), 4u);
  UseKey("zyxwvutsrAAA");
  const std::map<std::string, std::string> foreign = PlayStoreFolder(start.user);
  ASSERT_EQ(foreign.size(), 4u);
  UseKey(kStoreKeyText);
  const char* const kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

  const uint32_t seed = 20261218;
  std::mt19937 rng(seed);
  constexpr int kCombinations = 10000;
  int failures = 0;
  for (int n = 0; n < kCombinations && failures < 5; ++n) {
    std::string what = "seed " + std::to_string(seed) + ", combination " + std::to_string(n) + ":";
    for (const std::string& name : StoreFileNames()) {
      const auto fault = static_cast<EFault>(rng() % static_cast<unsigned>(EFault::kCount));
      const uint32_t a = rng();
      const uint32_t b = rng();
      start.files[name] = ApplyFault(start.played.at(name), foreign.at(name), fault, a, b);
      what += " " + name + " " + FaultName(fault) + ",";
    }
    start.wrongKey.clear();
    if (rng() % 2) {
      for (int i = 0; i < 9; ++i) start.wrongKey += kBase64[rng() % 64];
      start.wrongKey += "AAA";
      if (start.wrongKey == kStoreKeyText) start.wrongKey.clear();
    }
    what += start.wrongKey.empty() ? " the right key" : " another key first";
    // Saving too costs the disk's flushes: one combination in sixteen.
    start.saveToo = n % 16 == 0;
    mLog.Clear();
    const std::string broken = CheckStoreStarts(start);
    EXPECT_EQ(broken, "") << what;
    failures += !broken.empty();
  }
}
