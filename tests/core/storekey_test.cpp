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

// "name score" of each row of the story table.
std::set<std::string> StoryRows(const TJxHiscores& scores) {
  std::set<std::string> rows;
  const auto& tables = scores.GetData().mLocalTables;
  const auto it = tables.find(str("story"));
  if (it == tables.end()) return rows;
  for (const TJxHiscoreRow& row : it->second->mRows)
    rows.insert(std::string(row.mName.get_utf8()) + " " + std::to_string(row.mScore));
  return rows;
}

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
  EXPECT_EQ(Judge().Verdict(), EKeyVerdict::kRight);
  EXPECT_EQ(Judge().Files().size(), 4u);
  for (const auto& file : Judge().Files()) EXPECT_EQ(file.mEvidence.Verdict(), EKeyVerdict::kRight) << file.mPath;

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
    EXPECT_EQ(StoryRows(read), (std::set<std::string>{"Ann 3250", "Bob 870"}));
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
      EXPECT_EQ(StoryRows(read), c.rows);
      EXPECT_EQ(mLog.Count("HiScores: Checksum did not match! Ignoring saved score data."), 1u);
      EXPECT_EQ(mLog.Count("was moved aside to user:hiscore.dat.corrupt"), 1u) << testing::PrintToString(mLog.Lines());
      read.SetProperty(TJxHiscores::kProfileName, str("Cleo"));
      read.RecordScore(10, true, str());
    }
    EXPECT_EQ(jxTestReadFile(mUser + "hiscore.dat.corrupt"), bytes);
    TJxHiscores again(false);
    std::set<std::string> expected = c.rows;
    expected.insert("Cleo 10");
    EXPECT_EQ(StoryRows(again), expected);
  }
}

// ---------------------------------------------------------------------------
// The property: any mix of faults, any key

namespace storefaults {

enum class EFault { kWhole, kMissing, kEmpty, kCut, kFlip, kZeroRun, kZeros, kOnes, kForeign, kRandom, kCount };
const char* const kFaultNames[] = {"whole", "missing",      "empty",           "cut",    "one byte flipped",
                                   "16 bytes zeroed", "all zeros", "all 0xFF", "another key's", "random bytes"};

// A file as the faults left it, and which of its original bytes are still
// there as written.
struct SFaultedFile {
  bool present = true;
  std::string bytes;
  std::vector<bool> intact;
  // Bytes that decipher under no part of the key: what proves a key wrong.
  bool foreign = false;
};

SFaultedFile ApplyFault(const std::string& original, const std::string& foreign, EFault fault, std::mt19937& rng) {
  SFaultedFile out;
  out.bytes = original;
  out.intact.assign(original.size(), true);
  auto pick = [&rng](size_t n) { return n ? static_cast<size_t>(rng() % n) : 0; };
  switch (fault) {
    case EFault::kWhole: break;
    case EFault::kMissing:
      out.present = false;
      out.bytes.clear();
      out.intact.assign(original.size(), false);
      break;
    case EFault::kEmpty:
      out.bytes.clear();
      out.intact.assign(original.size(), false);
      break;
    case EFault::kCut: {
      const size_t length = 1 + pick(original.size() - 1);
      out.bytes.resize(length);
      for (size_t i = length; i < original.size(); ++i) out.intact[i] = false;
      break;
    }
    case EFault::kFlip: {
      const size_t at = pick(original.size());
      out.bytes[at] = static_cast<char>(out.bytes[at] ^ (1 + pick(255)));
      out.intact[at] = false;
      break;
    }
    case EFault::kZeroRun: {
      const size_t at = pick(original.size() - 15);
      for (size_t i = at; i < at + 16; ++i) {
        out.intact[i] = out.bytes[i] == 0;
        out.bytes[i] = 0;
      }
      break;
    }
    case EFault::kZeros:
    case EFault::kOnes:
      out.bytes.assign(original.size(), fault == EFault::kZeros ? '\0' : '\xFF');
      out.intact.assign(original.size(), false);
      break;
    case EFault::kForeign:
      out.bytes = foreign;
      out.intact.assign(original.size(), false);
      out.foreign = true;
      break;
    case EFault::kRandom:
      for (char& c : out.bytes) c = static_cast<char>(rng());
      out.intact.assign(original.size(), false);
      out.foreign = true;
      break;
    case EFault::kCount: break;
  }
  return out;
}

bool Intact(const SFaultedFile& file, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i)
    if (i >= file.intact.size() || !file.intact[i]) return false;
  return true;
}

// A value of a preference store as written: its chunk, its profile.
struct SStoreValue {
  size_t at = 0;
  size_t end = 0;
  int32_t profile = 0;
  std::string name;
  std::string value;
};

// With `anyTag` every chunk of whole blocks is tried as a value chunk, as a
// reader tells a garbled tag by the chunk's shape.
std::vector<SStoreValue> StoreValues(const TBlowfish& cipher, const std::string& file,
                                     std::vector<size_t>* headers = nullptr, bool anyTag = false) {
  std::vector<SStoreValue> out;
  int32_t profile = -1;
  for (size_t at = 0; at + 8 <= file.size();) {
    const std::string tag = file.substr(at, 4);
    const size_t length = ReadLe32(file.data() + at + 4);
    if (at + 8 + length > file.size()) break;
    if (headers) headers->push_back(at);
    if (tag == "USER") profile = static_cast<int32_t>(ReadLe16(file.data() + at + 8)) - 1;
    if (tag == "KVPR" || (anyTag && tag != "USER" && length % 8 == 0)) {
      std::string plain = file.substr(at + 8, length);
      cipher.DecryptBlocks(reinterpret_cast<uint8_t*>(plain.data()), reinterpret_cast<const uint8_t*>(plain.data()),
                           plain.size());
      const int64_t plainBytes =
          TBlowfish::PlainLength(reinterpret_cast<const uint8_t*>(plain.data()) + plain.size() - 8, plain.size());
      if (plainBytes >= 3) {
        plain.resize(static_cast<size_t>(plainBytes));
        const size_t n = ReadLe16(plain.data());
        if (n >= 1 && plain.size() >= n + 2)
          out.push_back({at, at + 8 + length, profile, plain.substr(2, n - 1), plain.substr(2 + n)});
      }
    }
    at += 8 + length;
  }
  return out;
}

// The values of a faulted store that must come back: each whose chunk is as
// written, behind a chunk frame whose lengths are as written. Into
// `allowed` go those and what a chunk garbled before its last block
// deciphers to (the format has no check that could tell).
void StoreValuesThatDecipher(const TBlowfish& cipher, const std::string& original, const SFaultedFile& file,
                             std::map<std::pair<int32_t, std::string>, std::string>* must,
                             std::map<std::pair<int32_t, std::string>, std::set<std::string>>* allowed) {
  if (file.foreign) return;
  std::vector<size_t> headers;
  const std::vector<SStoreValue> values = StoreValues(cipher, original, &headers);
  for (const SStoreValue& v : values) {
    bool frame = true;
    for (const size_t h : headers)
      if (h < v.at && !Intact(file, h + 4, h + 8)) frame = false;
    if (!frame || !Intact(file, v.at + 4, v.end)) continue;
    if (Intact(file, v.at, v.end)) {
      (*must)[{v.profile, v.name}] = v.value;
      (*allowed)[{v.profile, v.name}].insert(v.value);
    }
  }
  // Garbled chunks, deciphered from the faulted bytes at the written places.
  if (file.bytes.size() == original.size()) {
    for (const SStoreValue& v : StoreValues(cipher, file.bytes, nullptr, true))
      (*allowed)[{v.profile, v.name}].insert(v.value);
  }
}

// A score row of the story table: where its line lies in the text.
struct SScoreRow {
  std::string row;  // "name score"
  size_t from = 0;  // its line's first byte, less the newline before it
  size_t to = 0;    // past its newline
};

std::vector<SScoreRow> ScoreRows(const TEncrypt& cipher, const std::string& file, size_t* tableFrom,
                                 size_t* tableTo) {
  std::string plain(file.size() - 8, '\0');
  cipher.DecryptBlocks(file.data(), plain.size(), plain.data());
  std::vector<SScoreRow> rows;
  *tableFrom = plain.find("<score name=\"story\">") - 1;
  *tableTo = plain.find('\n', *tableFrom + 1) + 1;
  for (size_t at = plain.find("<row "); at != std::string::npos; at = plain.find("<row ", at + 1)) {
    const size_t lineFrom = plain.rfind('\n', at);
    const size_t lineTo = plain.find('\n', at) + 1;
    const size_t name = plain.find("name=\"", at) + 6;
    const size_t score = plain.find("score=\"", at) + 7;
    rows.push_back({plain.substr(name, plain.find('"', name) - name) + " " +
                        plain.substr(score, plain.find('"', score) - score),
                    lineFrom, lineTo});
  }
  return rows;
}

// The rows of a faulted score file that must come back: each whose line,
// and its table's line, lie in blocks as written, with no run of two
// garbled blocks between them (which could hide where one table ends and
// the next begins).
std::set<std::string> ScoreRowsThatDecipher(const TEncrypt& cipher, const std::string& original,
                                            const SFaultedFile& file) {
  std::set<std::string> out;
  if (file.foreign || !file.present || file.bytes.empty()) return out;
  size_t tableFrom = 0, tableTo = 0;
  const std::vector<SScoreRow> rows = ScoreRows(cipher, original, &tableFrom, &tableTo);
  // The blocks a reader has: a last whole block of a cut file may be taken
  // for the check block.
  size_t blocks = file.bytes.size() / 8;
  if (file.bytes.size() % 8 == 0 || file.bytes.size() >= original.size()) blocks -= 1;
  auto blockIntact = [&](size_t b) { return b < blocks && Intact(file, b * 8, b * 8 + 8); };
  auto spanIntact = [&](size_t from, size_t to) {
    for (size_t b = from / 8; b <= (to - 1) / 8; ++b)
      if (!blockIntact(b)) return false;
    return true;
  };
  for (const SScoreRow& r : rows) {
    if (!spanIntact(r.from, r.to) || !spanIntact(tableFrom, tableTo)) continue;
    bool run = false;
    for (size_t b = tableTo / 8; b + 1 < r.from / 8 + 1 && !run; ++b) run = !blockIntact(b) && !blockIntact(b + 1);
    if (!run) out.insert(r.row);
  }
  return out;
}

}  // namespace storefaults

TEST_F(StoreKeyTest, AnyMixOfFaultsAndKeysLosesNoPlayerAndNoScore) {
  using namespace storefaults;
  ASSERT_NO_FATAL_FAILURE(Play());
  const std::map<std::string, std::string> played = Folder();
  const std::vector<std::string> names = {"prefs.dat", "prefs.dat.bak", "hiscore.dat", "hiscore.dat.bak"};
  // The same files written under another key.
  ClearUser();
  UseKey("zyxwvutsrAAA");
  ASSERT_NO_FATAL_FAILURE(Play());
  const std::map<std::string, std::string> foreign = Folder();
  UseKey(kStoreKeyText);
  TBlowfish blocks;
  {
    const uint8_t key[9] = {0x69, 0xB7, 0x1D, 0x79, 0xF8, 0x21, 0x88, 0x00, 0x00};
    blocks.Init(key, sizeof key);
  }
  const TEncrypt cipher{str(kStoreKeyText)};
  const std::string away = mRoot + "/moved-away/";
  mkdir(away.c_str(), 0700);
  const char* const kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

  const uint32_t seed = 20261218;
  std::mt19937 rng(seed);
  constexpr int kCombinations = 10000;
  for (int n = 0; n < kCombinations; ++n) {
    // One combination; a failed assertion ends it, not the run.
    [&] {
      std::map<std::string, EFault> faults;
      std::map<std::string, SFaultedFile> files;
      std::string what = "seed " + std::to_string(seed) + ", combination " + std::to_string(n) + ":";
      for (const std::string& name : names) {
        faults[name] = static_cast<EFault>(rng() % static_cast<unsigned>(EFault::kCount));
        files[name] = ApplyFault(played.at(name), foreign.at(name), faults[name], rng);
        what += " " + name + " " + kFaultNames[static_cast<int>(faults[name])] + ",";
      }
      std::string wrongKey;
      if (rng() % 2) {
        for (int i = 0; i < 9; ++i) wrongKey += kBase64[rng() % 64];
        wrongKey += "AAA";
        if (wrongKey == kStoreKeyText) wrongKey.clear();
      }
      what += wrongKey.empty() ? " the right key" : " another key";
      SCOPED_TRACE(what);
      mLog.Clear();
      ClearUser();
      for (const std::string& name : jxTestListFolder(away)) unlink((away + name).c_str());
      for (const auto& [name, file] : files)
        if (file.present) jxTestWriteFile(mUser + name, file.bytes);

      // What must come back under the right key: every value and row that
      // deciphers in some file.
      std::map<std::pair<int32_t, std::string>, std::string> mustValues;
      std::map<std::pair<int32_t, std::string>, std::set<std::string>> allowedValues;
      std::set<std::string> mustRows;
      for (const char* name : {"prefs.dat", "prefs.dat.bak"})
        StoreValuesThatDecipher(blocks, played.at(name), files.at(name), &mustValues, &allowedValues);
      for (const char* name : {"hiscore.dat", "hiscore.dat.bak"})
        for (const std::string& row : ScoreRowsThatDecipher(cipher, played.at(name), files.at(name)))
          mustRows.insert(row);
      const std::map<std::string, std::string> before = Folder();

      // Another key: refused with every file as it was, or a first start
      // where nothing could tell.
      std::set<std::string> madeUnderOtherKey;
      if (!wrongKey.empty()) {
        UseKey(wrongKey);
        const TStoreKeyJudge judge = Judge();
        ASSERT_NE(judge.Verdict(), EKeyVerdict::kRight);
        if (judge.Verdict() == EKeyVerdict::kNone) {
          // The start goes on as a first start: what it sets aside keeps
          // its bytes, and its fresh store is what the right key meets.
          {
            TPrefs prefs(true);
            TJxHiscores scores(true);
            ASSERT_TRUE(prefs.SetStr("name", "Zed", 0, true));
          }
          std::set<std::string> earlier;
          for (const auto& [name, bytes] : before) earlier.insert(bytes);
          for (const auto& [name, bytes] : Folder())
            if (!earlier.count(bytes)) madeUnderOtherKey.insert(mUser + name);
        }
        UseKey(kStoreKeyText);
      }

      // The right key: refused only for files that decipher under no part
      // of it; moved away as the line says, the next start reads the rest.
      for (int tries = 0;; ++tries) {
        const TStoreKeyJudge judge = Judge();
        if (judge.Verdict() != EKeyVerdict::kWrong) break;
        ASSERT_LT(tries, 2);
        for (const std::string& path : judge.FilesProvingWrong()) {
          const std::string name = path.substr(mUser.size());
          const std::string original = name.substr(0, name.find(".corrupt"));
          const bool foreignFault = files.count(original) && files.at(original).foreign;
          ASSERT_TRUE(foreignFault || madeUnderOtherKey.count(path)) << path << " proves the right key wrong";
          ASSERT_EQ(rename(path.c_str(), (away + name).c_str()), 0);
        }
      }
      const bool saveToo = n % 16 == 0;
      {
        TPrefs prefs(true);
        for (const auto& [key, value] : mustValues) {
          const std::string read =
              prefs.GetStr(str(key.second.c_str()), "<none>", key.first).get_utf8();
          std::set<std::string> ok;
          for (const std::string& v : allowedValues.at(key)) ok.insert(v.substr(0, v.find('\0')));
          EXPECT_TRUE(ok.count(read)) << "profile " << key.first << " " << key.second << ": " << read;
        }
        TJxHiscores scores(true);
        scores.SetProperty(TJxHiscores::kTableName, str("story"));
        const std::set<std::string> rows = StoryRows(scores);
        for (const std::string& row : mustRows) EXPECT_TRUE(rows.count(row)) << row;
        // No damaged file is lost: its bytes are still in the folder, or
        // where the line had them moved. (A save then replaces a backup
        // beside a store read whole, as every save does.)
        std::set<std::string> kept;
        for (const auto& [name, bytes] : Folder()) kept.insert(bytes);
        for (const std::string& name : jxTestListFolder(away)) kept.insert(jxTestReadFile(away + name));
        for (const auto& [name, file] : files) {
          if (file.present && !file.bytes.empty() && file.bytes != played.at(name)) {
            EXPECT_TRUE(kept.count(file.bytes)) << name << " was lost";
          }
        }
        if (saveToo) {
          ASSERT_TRUE(prefs.SetInt("l4", 400, 0, true));
          scores.SetProperty(TJxHiscores::kProfileName, str("Dee"));
          scores.RecordScore(5, true, str());
        }
      }
      if (saveToo) {
        TPrefs again(false);
        EXPECT_EQ(again.GetInt("l4", 0, 0), 400);
        TJxHiscores scores(false);
        scores.SetProperty(TJxHiscores::kTableName, str("story"));
        EXPECT_EQ(StoryRows(scores).count("Dee 5"), 1u);
      }
    }();
    if (HasFatalFailure() || testing::Test::HasFailure()) break;
  }
}
