#include "core/prefs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/debug.h"
#include "core/byteorder.h"
#include "core/encrypt.h"
#include "core/file/file.h"
#include "core/platform.h"
#include "core/storejudge.h"
#include "host/safewrite.h"
#include "support/fs_fixture.h"
#include "support/kill_in_write.h"

using namespace CV52;

namespace {

using namespace std::string_literals;

const char* const kKeyText = "abcdefghiAAA";
// The key bytes that key text stands for: its twelve Base64 digits decoded.
const uint8_t kKeyBytes[9] = {0x69, 0xB7, 0x1D, 0x79, 0xF8, 0x21, 0x88, 0x00, 0x00};
// An empty key text is completed to twelve "A" digits: nine zero bytes.
const uint8_t kEmptyKeyBytes[9] = {};
const char* const kInstallKey = "Tablet7";

std::string Le32(uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return s;
}

std::string Le16(uint32_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }

// A store's chunks with the end mark a save puts after them.
std::string Ended(const std::string& chunks) {
  return chunks + "ENDS" + Le32(4) + Le32(static_cast<uint32_t>(chunks.size()));
}

// Builds store files from the format alone: its own padding, its own chunk
// headers, the block cipher called directly.
class TChunkWriter {
 public:
  explicit TChunkWriter(const uint8_t* key = kKeyBytes, size_t keyLength = sizeof kKeyBytes) {
    mCipher.Init(key, keyLength);
  }

  TChunkWriter& Raw(const std::string& tag, uint32_t length, const std::string& payload) {
    mOut += tag + Le32(length) + payload;
    return *this;
  }
  TChunkWriter& Enciphered(const std::string& tag, const std::string& plain) {
    const std::string payload = Encipher(plain);
    return Raw(tag, static_cast<uint32_t>(payload.size()), payload);
  }
  TChunkWriter& Ikey(const std::string& key) { return Enciphered("IKEY", key + '\0'); }
  TChunkWriter& User(uint32_t index) { return Raw("USER", 2, Le16(index)); }
  TChunkWriter& Kvpr(const std::string& name, const std::string& value) {
    return Enciphered("KVPR", Le16(static_cast<uint32_t>(name.size() + 1)) + name + '\0' + value);
  }
  const std::string& Bytes() const { return mOut; }

  std::string Encipher(const std::string& plain) const {
    const size_t pad = 8 - plain.size() % 8;
    std::string block = plain + std::string(pad, static_cast<char>(pad));
    mCipher.EncryptBlocks(reinterpret_cast<uint8_t*>(block.data()), reinterpret_cast<const uint8_t*>(block.data()),
                          block.size());
    return block;
  }

 private:
  TBlowfish mCipher;
  std::string mOut;
};

// The older form's checksum, written out from its description.
int32_t LegacySum(const std::string& text) {
  uint32_t sum = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const int32_t widened = static_cast<signed char>(text[i]);
    sum ^= static_cast<uint32_t>(widened) << (8 * (i % 4));
  }
  return static_cast<int32_t>(sum);
}

class PrefsTest : public TFsFixture {
 protected:
  void SetUp() override {
    TFsFixture::SetUp();
    mSavedConfig = TConfig::mConfigMap;
    TConfig::mConfigMap.erase(str("encryption"));
    TPlatform::SetConfig(TPlatform::kEncryptionKey, kKeyText);
    TPlatform::SetConfig(TPlatform::kInstallKey, kInstallKey);
  }
  void TearDown() override {
    // The key text and the install keys are secrets: no line may carry them.
    for (const std::string& line : mLog.Lines()) {
      EXPECT_EQ(line.find(kKeyText), std::string::npos) << line;
      EXPECT_EQ(line.find("ablet7"), std::string::npos) << line;
    }
    TConfig::mConfigMap = mSavedConfig;
    TFsFixture::TearDown();
  }

  static bool OnDisk(const std::string& name) { return access(("home/user/" + name).c_str(), F_OK) == 0; }
  static void InstallText(const std::string& text) {
    Put("assets/install.txt", text);
    TFile::ScanForResources();
  }

  TDbgCapture mLog;
  std::map<str, str> mSavedConfig;
};

// ---------------------------------------------------------------------------
// The file as written

TEST_F(PrefsTest, SavedFileIsByteForByteTheChunkFormat) {
  TPrefs prefs(true);
  const char blob[] = {'\0', '\x01', '\0', 'x', 'y', 'z'};
  ASSERT_TRUE(prefs.SetStr("zeta", "last", -1, false));
  ASSERT_TRUE(prefs.SetStr("Alpha", "first", -1, false));
  ASSERT_TRUE(prefs.SetInt("level", -12, 1, false));
  ASSERT_TRUE(prefs.SetBinary("blob", blob, sizeof blob, 1, false));
  ASSERT_TRUE(prefs.SetStr("name", "Zo\xC3\xAB", 1, true));

  // The current install key first, then every install key with its slots;
  // slot 1 (profile 0) is empty but still has its "USER" chunk; names in
  // byte order ("Alpha" before "zeta", "blob" before "level").
  TChunkWriter expected;
  expected.Ikey("tablet7").Ikey("tablet7");
  expected.User(0).Kvpr("Alpha", "first\0"s).Kvpr("zeta", "last\0"s);
  expected.User(1);
  expected.User(2).Kvpr("blob", std::string(blob, sizeof blob)).Kvpr("level", "-12\0"s).Kvpr("name", "Zo\xC3\xAB\0"s);
  const std::string file = Slurp("user:prefs.dat");
  EXPECT_EQ(file, Ended(expected.Bytes()));
  // "tablet7" and its zero byte are 8 bytes: enciphered they are 16, never 8;
  // lengths are little-endian.
  EXPECT_EQ(file.substr(0, 8), "IKEY\x10\0\0\0"s);
}

TEST_F(PrefsTest, LoadingMergesInstallKeysByCaseAndSavingPutsEverythingInOrder) {
  TChunkWriter file;
  file.Ikey("Phone").Ikey("zz-old").User(0).Kvpr("a", "1\0"s);
  file.Ikey("PHONE").User(0).User(1).Kvpr("k", "v\0"s);
  Put("home/user/prefs.dat", file.Bytes());
  TPlatform::SetConfig(TPlatform::kInstallKey, "phone");
  TPrefs prefs(true);
  EXPECT_EQ(prefs.GetNumUsers(), 1);
  EXPECT_EQ(prefs.GetStr("k", "-", 0), "v");
  EXPECT_EQ(prefs.GetStr("a", "-", -1), "-");
  ASSERT_TRUE(prefs.SavePrefs());

  TChunkWriter expected;
  expected.Ikey("phone").Ikey("phone").User(0).User(1).Kvpr("k", "v\0"s);
  expected.Ikey("zz-old").User(0).Kvpr("a", "1\0"s);
  EXPECT_EQ(Slurp("user:prefs.dat"), Ended(expected.Bytes()));
}

TEST_F(PrefsTest, RoundTripKeepsEveryInstallKeySlotAndByte) {
  const std::string nuls("\0a\0\0b\0"s);
  TPlatform::SetConfig(TPlatform::kInstallKey, "One");
  {
    TPrefs prefs(true);
    ASSERT_TRUE(prefs.SetInt("coins", 2147483647, -1, false));
    ASSERT_TRUE(prefs.SetBinary("nuls", nuls.data(), static_cast<unsigned>(nuls.size()), 3, false));
    ASSERT_TRUE(prefs.SetBinary("empty", nullptr, 0, 3, false));
    ASSERT_TRUE(prefs.SetStr("blank", "", 1, false));
    ASSERT_TRUE(prefs.SavePrefs());
  }
  TPlatform::SetConfig(TPlatform::kInstallKey, "two");
  {
    TPrefs prefs(true);
    EXPECT_EQ(prefs.GetNumUsers(), 0) << "another install key sees none of the first one's values";
    ASSERT_TRUE(prefs.SetStr("who", "second", 0, true));
  }
  const std::string afterBoth = Slurp("user:prefs.dat");

  TPlatform::SetConfig(TPlatform::kInstallKey, "one");
  TPrefs one(true);
  EXPECT_EQ(one.GetNumUsers(), 4);
  EXPECT_EQ(one.GetInt("coins", 0, -1), 2147483647);
  for (int profile : {0, 2}) EXPECT_EQ(one.GetBinary("nuls", nullptr, 0, profile), -1) << profile;
  char buffer[16];
  ASSERT_EQ(one.GetBinary("nuls", buffer, sizeof buffer, 3), 0);
  EXPECT_EQ(std::string(buffer, nuls.size()), nuls);
  EXPECT_EQ(one.GetBinary("nuls", nullptr, 0, 3), static_cast<int32_t>(nuls.size()));
  EXPECT_EQ(one.GetBinary("empty", buffer, sizeof buffer, 3), 0);
  EXPECT_EQ(one.GetStr("blank", "default", 1), "");
  EXPECT_EQ(one.GetStr("who", "-", 0), "-");

  TPlatform::SetConfig(TPlatform::kInstallKey, "two");
  TPrefs two(true);
  EXPECT_EQ(two.GetStr("who", "-", 0), "second");
  EXPECT_EQ(two.GetInt("coins", -5, -1), -5);
  // Read and written again, the file comes out the same.
  ASSERT_TRUE(two.SavePrefs());
  EXPECT_EQ(Slurp("user:prefs.dat"), afterBoth);
}

TEST_F(PrefsTest, LargestValueAChunkHoldsRoundTripsAndOneByteMoreIsRefused) {
  // n, "big", its zero byte and the value must stay below 4 MiB so that the
  // padded chunk is at most 4 MiB.
  const size_t fits = kPrefsMaxChunk - 1 - (2 + 3 + 1);
  std::string value(fits + 1, '\x5A');
  {
    TPrefs prefs(true);
    EXPECT_FALSE(prefs.SetBinary("big", value.data(), static_cast<unsigned>(value.size()), -1, false));
    EXPECT_TRUE(mLog.Contains("would not fit a chunk"));
    EXPECT_EQ(prefs.GetBinary("big", nullptr, 0, -1), -1);
    value.pop_back();
    ASSERT_TRUE(prefs.SetBinary("big", value.data(), static_cast<unsigned>(value.size()), -1, false));
    ASSERT_TRUE(prefs.SetInt("after", 9, -1, true));
  }
  const std::string file = Slurp("user:prefs.dat");
  ASSERT_NE(file.find("KVPR"s + Le32(kPrefsMaxChunk)), std::string::npos);
  TPrefs back(true);
  std::string read(value.size(), '\0');
  ASSERT_EQ(back.GetBinary("big", read.data(), static_cast<unsigned>(read.size()), -1), 0);
  EXPECT_EQ(read, value);
  EXPECT_EQ(back.GetInt("after", 0, -1), 9);
}

// ---------------------------------------------------------------------------
// The values

TEST_F(PrefsTest, SlotsGrowToTheProfileWrittenAndMoveDownOnDelete) {
  TPrefs prefs(false);
  EXPECT_EQ(prefs.GetNumUsers(), 0);
  ASSERT_TRUE(prefs.SetInt("x", 5, 2, false));
  EXPECT_EQ(prefs.GetNumUsers(), 3);
  EXPECT_EQ(prefs.GetInt("x", -1, 0), -1);
  EXPECT_EQ(prefs.GetInt("x", -1, 1), -1);
  EXPECT_EQ(prefs.GetInt("x", -1, 2), 5);
  ASSERT_TRUE(prefs.SetStr("x", "first", 0, false));

  prefs.DeleteUser(7);  // no such profile: nothing happens
  EXPECT_EQ(prefs.GetNumUsers(), 3);
  prefs.DeleteUser(1);
  EXPECT_EQ(prefs.GetNumUsers(), 2);
  EXPECT_EQ(prefs.GetStr("x", "", 0), "first");
  EXPECT_EQ(prefs.GetInt("x", -1, 1), 5);
  EXPECT_FALSE(OnDisk("prefs.dat")) << "deleting a profile does not write";
}

// The write observer sees each value the store takes, as stored, with its
// profile; a refused write is not seen.
TEST_F(PrefsTest, TheWriteObserverSeesEveryValueTheStoreTakes) {
  TPrefs prefs(false);
  std::vector<std::string> seen;
  prefs.SetWriteObserver([&](const str& key, const std::string& value, int32_t profile) {
    seen.push_back(std::string(key.get_utf8()) + "=" + value + "@" + std::to_string(profile));
  });
  ASSERT_TRUE(prefs.SetInt("n", 42, 0, false));
  ASSERT_TRUE(prefs.SetStr("s", "hi", -1, false));
  const char bytes[3] = {'a', '\0', 'b'};
  ASSERT_TRUE(prefs.SetBinary("b", bytes, 3, 1, false));
  EXPECT_FALSE(prefs.SetInt("n", 1, kPrefsMaxSlot, false));
  prefs.SetWriteObserver(nullptr);
  ASSERT_TRUE(prefs.SetInt("n", 7, 0, false));
  EXPECT_EQ(seen, (std::vector<std::string>{std::string("n=42\0@0", 7), std::string("s=hi\0@-1", 8),
                                            std::string("b=a\0b@1", 7)}));
}

TEST_F(PrefsTest, NumbersAreReadFromTheLeadingDigitsOfTheText) {
  TPrefs prefs(false);
  const struct {
    const char* text;
    int32_t number;
  } cases[] = {{"abc", 0}, {"12abc", 12}, {"-7", -7}, {" +42", 42}, {"", 0}, {"99999999999", 2147483647}};
  for (const auto& c : cases) {
    ASSERT_TRUE(prefs.SetStr("n", c.text, -1, false));
    EXPECT_EQ(prefs.GetInt("n", 3, -1), c.number) << c.text;
  }
  EXPECT_EQ(prefs.GetInt("missing", 3, -1), 3);
  const char bytes[] = {'4', '2', '\0', '7'};
  ASSERT_TRUE(prefs.SetBinary("b", bytes, sizeof bytes, -1, false));
  EXPECT_EQ(prefs.GetInt("b", 0, -1), 42);
  EXPECT_EQ(prefs.GetStr("b", "", -1), "42") << "a text ends at its first zero byte";
}

TEST_F(PrefsTest, GetBinaryAnswersLengthMissingOrCopies) {
  TPrefs prefs(false);
  const std::string value("ab\0cd"s);
  ASSERT_TRUE(prefs.SetBinary("v", value.data(), static_cast<unsigned>(value.size()), 0, false));
  char buffer[8];
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(prefs.GetBinary("v", nullptr, 100, 0), 5);
  EXPECT_EQ(prefs.GetBinary("v", buffer, 4, 0), 5);
  EXPECT_EQ(std::string(buffer, 8), "########") << "a destination too small gets nothing";
  EXPECT_EQ(prefs.GetBinary("v", buffer, 5, 0), 0);
  EXPECT_EQ(std::string(buffer, 6), "ab\0cd#"s);
  EXPECT_EQ(prefs.GetBinary("other", buffer, 8, 0), -1) << "missing name";
  EXPECT_EQ(prefs.GetBinary("v", buffer, 8, 1), -1) << "missing profile";
  EXPECT_EQ(prefs.GetBinary("v", buffer, 8, -1), -1) << "global slot without the name";
}

TEST_F(PrefsTest, ProfilesOutsideTheStoreAreRefused) {
  TPrefs prefs(true);
  EXPECT_FALSE(prefs.SetInt("x", 1, -2, true));
  EXPECT_FALSE(prefs.SetStr("x", "y", kPrefsMaxSlot, true));
  EXPECT_EQ(prefs.GetNumUsers(), 0);
  EXPECT_FALSE(OnDisk("prefs.dat"));
  EXPECT_EQ(prefs.GetInt("x", 4, -2), 4);
  EXPECT_EQ(prefs.GetBinary("x", nullptr, 0, -2), -1);
  EXPECT_GE(mLog.Count("profile"), 3u);

  // The highest profile the file can hold is written and read back.
  ASSERT_TRUE(prefs.SetInt("top", 8, kPrefsMaxSlot - 1, true));
  TPrefs back(false);
  EXPECT_EQ(back.GetNumUsers(), kPrefsMaxSlot);
  EXPECT_EQ(back.GetInt("top", 0, kPrefsMaxSlot - 1), 8);
}

TEST_F(PrefsTest, StoreThatDoesNotSaveWritesNothing) {
  TPrefs prefs(false);
  EXPECT_TRUE(prefs.SetInt("x", 1, -1, true));
  EXPECT_TRUE(prefs.SavePrefs());
  EXPECT_FALSE(OnDisk("prefs.dat"));
}

// ---------------------------------------------------------------------------
// Damaged files

std::string GoodStart() {
  TChunkWriter w;
  w.Ikey("tablet7").Ikey("tablet7").User(0).Kvpr("kept", "1\0"s);
  return w.Bytes();
}

TEST_F(PrefsTest, FileCutBetweenTwoChunksIsToldByItsMissingEndMark) {
  TChunkWriter w;
  w.Ikey("tablet7").Ikey("tablet7").User(0).Kvpr("a", "1\0"s).Kvpr("b", "2\0"s).User(1).Kvpr("c", "3\0"s);
  const std::string whole = Ended(w.Bytes());
  // Cut at every chunk boundary after the first chunk, the end mark's own
  // offset included: each cut reads as a clean, shorter store.
  std::vector<size_t> cuts;
  for (size_t at = 0; at < w.Bytes().size();) {
    at += 8 + (static_cast<uint8_t>(w.Bytes()[at + 4]) | (static_cast<uint8_t>(w.Bytes()[at + 5]) << 8));
    cuts.push_back(at);
  }
  ASSERT_EQ(cuts.size(), 7u);
  for (const size_t cut : cuts) {
    SCOPED_TRACE(cut);
    Put("home/user/prefs.dat", whole.substr(0, cut));
    mLog.Clear();
    TPrefs prefs(false);
    EXPECT_EQ(mLog.Count(str::getFormatted("user:prefs.dat ends at offset %d without its end mark", cut).get_utf8()),
              1u);
    EXPECT_EQ(mLog.Lines().size(), 1u);
    EXPECT_EQ(prefs.GetInt("c", 0, 0), cut == w.Bytes().size() ? 3 : 0);
    EXPECT_TRUE(OnDisk("prefs.dat")) << "nothing was damaged, nothing is set aside";
  }
  // Whole, it loads without a word.
  Put("home/user/prefs.dat", whole);
  mLog.Clear();
  TPrefs prefs(false);
  EXPECT_TRUE(mLog.Lines().empty());
  EXPECT_EQ(prefs.GetInt("a", 0, -1), 1);
  EXPECT_EQ(prefs.GetInt("c", 0, 0), 3);
}

// Reading stops where the chunk frame breaks and keeps what came before; a
// payload garbled within a whole frame is passed over, and what follows it
// is read. Either way the file is set aside whole.
TEST_F(PrefsTest, ReadingStopsWhereTheFrameBreaksPassesOverAGarbledPayloadAndSetsTheFileAside) {
  const TChunkWriter cipher;
  const struct {
    const char* what;
    std::string chunk;
    bool more;  // well-formed chunks follow the damaged one
    const char* reason;
    bool passedOver = false;  // a payload garbled within a whole frame: reading goes on after it
  } cases[] = {
      {"profile index 1025", "USER"s + Le32(2) + Le16(1025), true, "above 1024", true},
      {"length 0", "KVPR"s + Le32(0), true, "out of range"},
      {"length over 4 MiB", "KVPR"s + Le32(kPrefsMaxChunk + 1) + std::string(kPrefsMaxChunk + 8, 'q'), true,
       "out of range"},
      {"payload cut short", "KVPR"s + Le32(64) + std::string(10, 'q'), false, "claims 64 bytes"},
      {"header cut short", "KVP", false, "header is cut off"},
      {"index without its bytes", "USER"s + Le32(1) + "\x01", true, "shorter than its index"},
      {"name longer than the value chunk", "KVPR"s + Le32(8) + cipher.Encipher(Le16(40) + "ab"), true,
       "shorter than its name", true},
      {"name length 0", "KVPR"s + Le32(8) + cipher.Encipher(Le16(0) + "ab"), true, "shorter than its name", true},
      {"not deciphered", "KVPR"s + Le32(16) + std::string(16, '\x33'), true, "cannot be deciphered", true},
      {"unknown tag", "XVAL"s + Le32(8) + cipher.Encipher("abc"), true, "unknown tag", true},
      {"unknown tag, a length no chunk has", "XVAL"s + Le32(5) + "abcde", true, "unknown tag"},
      {"end mark out of place", "ENDS"s + Le32(4) + Le32(12), true, "does not match its place"},
      {"end mark of the wrong size", "ENDS"s + Le32(2) + "ab", true, "does not match its place"},
      {"bytes after the end mark", Ended(GoodStart()).substr(GoodStart().size()), true, "bytes follow the end mark"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t offset = GoodStart().size();
    std::string bytes = GoodStart() + c.chunk;
    if (c.more) bytes += TChunkWriter().Ikey("tablet7").User(0).Kvpr("lost", "2\0"s).User(1).User(2).User(3).Bytes();
    Put("home/user/prefs.dat", bytes);
    mLog.Clear();
    {
      TPrefs prefs(true);
      EXPECT_EQ(prefs.GetInt("kept", 0, -1), 1);
      // Past a garbled payload the values that decipher are read too.
      EXPECT_EQ(prefs.GetInt("lost", -1, -1), c.passedOver ? 2 : -1);
      EXPECT_EQ(prefs.GetNumUsers(), c.passedOver ? 3 : 0);
      EXPECT_TRUE(mLog.Contains(str::getFormatted("damaged at offset %d (", offset).get_utf8()));
      EXPECT_TRUE(mLog.Contains(c.reason));
      EXPECT_EQ(mLog.Count(c.passedOver ? "every other value is kept" : "the values before it are kept"), 1u)
          << testing::PrintToString(mLog.Lines());
      EXPECT_FALSE(OnDisk("prefs.dat"));
      ASSERT_TRUE(prefs.SavePrefs());
    }
    EXPECT_EQ(Slurp("user:prefs.dat.corrupt"), bytes) << "the damaged file is kept whole";
    if (!c.passedOver) {
      EXPECT_EQ(Slurp("user:prefs.dat"), Ended(GoodStart())) << "the rewritten file has what was read";
    } else {
      TPrefs back(false);
      EXPECT_EQ(back.GetInt("kept", 0, -1), 1);
      EXPECT_EQ(back.GetInt("lost", 0, -1), 2);
    }
    unlink("home/user/prefs.dat.corrupt");
    unlink("home/user/prefs.dat");
  }
}

TEST_F(PrefsTest, DamagedFirstChunkIsNeverOverwritten) {
  TChunkWriter oneForeign;
  oneForeign.Raw("IKEY", 16, std::string(16, '\x33')).Ikey("tablet7").User(0).Kvpr("x", "1\0"s);
  const struct {
    const char* what;
    std::string bytes;
    int32_t x = -1;  // what is read of "x"
  } cases[] = {
      {"empty file", ""},
      {"slot before the install key", TChunkWriter().User(0).Ikey("tablet7").Bytes()},
      // One payload that does not decipher among others that do is damage,
      // not another key, and ends nothing: the values after it are read.
      {"first payload not deciphered", oneForeign.Bytes(), 1},
      {"length out of range", "IKEY"s + Le32(0x7FFFFFFF) + "data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Put("home/user/prefs.dat", c.bytes);
    {
      TPrefs reader(false);
      EXPECT_EQ(reader.GetNumUsers(), 0);
    }
    EXPECT_EQ(Slurp("user:prefs.dat"), c.bytes) << "a store that does not save leaves the file alone";
    {
      TPrefs prefs(true);
      EXPECT_EQ(prefs.GetNumUsers(), 0);
      EXPECT_EQ(prefs.GetInt("x", -1, -1), c.x);
      ASSERT_TRUE(prefs.SetInt("fresh", 1, -1, true));
    }
    EXPECT_EQ(Slurp("user:prefs.dat.corrupt"), c.bytes);
    TPrefs back(false);
    EXPECT_EQ(back.GetInt("fresh", 0, -1), 1);
    unlink("home/user/prefs.dat.corrupt");
  }
}

TEST_F(PrefsTest, StoreThatCannotBeReadWholeIsSetAside) {
  // A folder in the store's place cannot be opened; a file past the size
  // limit is not read at all (sparse, so nothing is really written).
  ASSERT_EQ(mkdir("home/user/prefs.dat", 0700), 0);
  {
    TPrefs prefs(true);
    EXPECT_TRUE(mLog.Contains("cannot be opened"));
    ASSERT_TRUE(prefs.SetInt("x", 1, -1, true));
  }
  struct stat st;
  EXPECT_TRUE(stat("home/user/prefs.dat.corrupt", &st) == 0 && S_ISDIR(st.st_mode));
  rmdir("home/user/prefs.dat.corrupt");

  ASSERT_EQ(truncate("home/user/prefs.dat", kPrefsMaxFileBytes + 1), 0);
  {
    TPrefs prefs(true);
    EXPECT_TRUE(mLog.Contains("more than the"));
    EXPECT_EQ(prefs.GetInt("x", -1, -1), -1);
    ASSERT_TRUE(prefs.SetInt("y", 2, -1, true));
  }
  EXPECT_TRUE(stat("home/user/prefs.dat.corrupt", &st) == 0 && st.st_size == kPrefsMaxFileBytes + 1);
  EXPECT_EQ(TPrefs(false).GetInt("y", 0, -1), 2);
}

TEST_F(PrefsTest, DamagedFileThatCannotBeSetAsideBlocksEverySave) {
  const std::string bytes = "JUNKJUNKJUNK";
  Put("home/user/prefs.dat", bytes);
  // The move aside fails as on a busy or read-only file system.
  std::optional<TSafeWriteFaultScope> faults(std::in_place);
  faults->mBeforeSetAside = [](const std::string&) { return EROFS; };
  TPrefs prefs(true);
  EXPECT_TRUE(mLog.Contains("cannot be moved aside (Read-only file system)"));
  EXPECT_FALSE(prefs.SetInt("x", 1, -1, true));
  EXPECT_FALSE(prefs.SavePrefs());
  EXPECT_EQ(Slurp("user:prefs.dat"), bytes);
  EXPECT_EQ(prefs.GetInt("x", 0, -1), 1) << "the value stays in memory";

  // Once the way is clear, the next save moves the old file aside first.
  faults.reset();
  EXPECT_TRUE(prefs.SavePrefs());
  EXPECT_EQ(Slurp("user:prefs.dat.corrupt"), bytes);
  EXPECT_EQ(TPrefs(false).GetInt("x", 0, -1), 1);
}

// ---------------------------------------------------------------------------
// Saving safely

// Through the write seam: at most 64 bytes a call, and a full disk once
// `failAt` bytes are written.
class TShortWrites {
 public:
  explicit TShortWrites(size_t failAt) : mFailAt(failAt) {
    mFaults.mWrite = [this](int fd, const void* data, size_t size) -> ssize_t {
      if (mWritten >= mFailAt) {
        errno = ENOSPC;
        return -1;
      }
      const size_t n = std::min({size, size_t{64}, mFailAt - mWritten});
      const ssize_t done = ::write(fd, data, n);
      if (done > 0) mWritten += static_cast<size_t>(done);
      return done;
    };
  }
  size_t mWritten = 0;

 private:
  size_t mFailAt;
  TSafeWriteFaultScope mFaults;
};

TEST_F(PrefsTest, WriteFailingHalfwayKeepsTheOldFile) {
  {
    TPrefs prefs(true);
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(prefs.SetInt(str::getFormatted("value%d", i), i, 0, false));
    ASSERT_TRUE(prefs.SavePrefs());
  }
  const std::string old = Slurp("user:prefs.dat");
  ASSERT_GT(old.size(), 600u);

  {
    TShortWrites disk(old.size() / 2);
    TPrefs failing(true);
    EXPECT_FALSE(failing.SetInt("value3", 333, 0, true));
    EXPECT_EQ(disk.mWritten, old.size() / 2) << "the failure came in the middle of the file";
    EXPECT_TRUE(mLog.Contains("not saved"));
    EXPECT_EQ(Slurp("user:prefs.dat"), old);
    EXPECT_FALSE(OnDisk("prefs.dat.tmp"));
    EXPECT_EQ(failing.GetInt("value3", 0, 0), 333);
  }

  // Short writes that all succeed give the whole file.
  {
    TShortWrites disk(size_t{1} << 30);
    TPrefs slow(true);
    ASSERT_TRUE(slow.SetInt("value3", 333, 0, true));
  }
  TPrefs back(false);
  EXPECT_EQ(back.GetInt("value3", 0, 0), 333);
  EXPECT_EQ(back.GetInt("value39", 0, 0), 39);
}

TEST_F(PrefsTest, SaveStoppedOrKilledBeforeTheReplaceKeepsTheOldFile) {
  {
    TPrefs prefs(true);
    ASSERT_TRUE(prefs.SetInt("x", 1, -1, true));
    ASSERT_TRUE(prefs.SetInt("x", 2, -1, true));
  }
  const std::string old = Slurp("user:prefs.dat");
  const std::string backup = Slurp("user:prefs.dat.bak");
  {
    TSafeWriteFaultScope faults;
    faults.mBeforeReplace = [](const std::string&, const std::string&) { return EIO; };
    TPrefs prefs(true);
    mLog.Clear();
    EXPECT_FALSE(prefs.SetInt("x", 3, -1, true));
    EXPECT_EQ(mLog.Count("TPrefs: user:prefs.dat not saved"), 1u);
  }
  EXPECT_EQ(Slurp("user:prefs.dat"), old);
  EXPECT_EQ(Slurp("user:prefs.dat.bak"), backup);
  EXPECT_FALSE(OnDisk("prefs.dat.tmp"));

  // A process killed for real in the same gap.
  const std::string temp = jxTestKillBeforeReplace([] { TPrefs(true).SetInt("x", 4, -1, true); });
  EXPECT_EQ(temp, mRoot + "/home/user/prefs.dat.tmp");
  EXPECT_EQ(Slurp("user:prefs.dat"), old);
  EXPECT_EQ(Slurp("user:prefs.dat.bak"), backup);
  EXPECT_EQ(TPrefs(false).GetInt("x", 0, -1), 2);
  const std::string leftover = jxTestReadFile(temp);

  // The next save replaces the leftover.
  {
    TPrefs prefs(true);
    ASSERT_TRUE(prefs.SetInt("x", 5, -1, true));
  }
  EXPECT_FALSE(OnDisk("prefs.dat.tmp"));
  EXPECT_EQ(Slurp("user:prefs.dat.bak"), old);
  EXPECT_EQ(TPrefs(false).GetInt("x", 0, -1), 5);
  // The killed save had written its whole store before it stopped.
  Put("home/user/prefs.dat", leftover);
  EXPECT_EQ(TPrefs(false).GetInt("x", 0, -1), 4);
}

TEST_F(PrefsTest, EachDamagedFileIsSetAsideUnderItsOwnName) {
  const std::string first = "JUNK-ONE";
  const std::string second = "JUNK-TWO";
  Put("home/user/prefs.dat", first);
  {
    TPrefs prefs(true);
    ASSERT_TRUE(prefs.SetInt("x", 1, -1, true));
  }
  Put("home/user/prefs.dat", second);
  mLog.Clear();
  {
    TPrefs prefs(true);
    EXPECT_TRUE(mLog.Contains("TPrefs: the damaged user:prefs.dat was moved aside to user:prefs.dat.corrupt-1"));
    EXPECT_EQ(prefs.GetInt("x", 0, -1), 0);
    ASSERT_TRUE(prefs.SetInt("y", 2, -1, true));
  }
  EXPECT_EQ(Slurp("user:prefs.dat.corrupt"), first);
  EXPECT_EQ(Slurp("user:prefs.dat.corrupt-1"), second);
  EXPECT_EQ(TPrefs(false).GetInt("y", 0, -1), 2);
}

TEST_F(PrefsTest, FailedReplaceIsReportedAndLeavesTheOldFile) {
  TPrefs prefs(true);
  ASSERT_TRUE(prefs.SetInt("x", 1, -1, true));
  const std::string old = Slurp("user:prefs.dat");

  // The temporary file's name is taken by a folder.
  ASSERT_EQ(mkdir("home/user/prefs.dat.tmp", 0700), 0);
  mLog.Clear();
  EXPECT_FALSE(prefs.SetInt("x", 2, -1, true));
  EXPECT_EQ(mLog.Count("TPrefs: user:prefs.dat not saved"), 1u);
  EXPECT_EQ(Slurp("user:prefs.dat"), old);
  rmdir("home/user/prefs.dat.tmp");

  // No user folder at all.
  TFile::ShutDownFileSystem();
  TFile::SetUserDataDirs("", "", "", "");
  EXPECT_FALSE(prefs.SavePrefs());
  EXPECT_TRUE(mLog.Contains("no user folder"));
}

TEST_F(PrefsTest, EachSaveKeepsThePreviousFileAsBackup) {
  TPrefs prefs(true);
  ASSERT_TRUE(prefs.SetInt("x", 1, -1, true));
  const std::string first = Slurp("user:prefs.dat");
  EXPECT_FALSE(OnDisk("prefs.dat.bak"));
  // A temporary file left by an interrupted save, even a link out of the
  // folder, neither blocks the save nor has the save write through it.
  Put("outside.txt", "untouched");
  ASSERT_EQ(symlink((mRoot + "/outside.txt").c_str(), "home/user/prefs.dat.tmp"), 0);
  ASSERT_TRUE(prefs.SetInt("x", 2, -1, true));
  EXPECT_EQ(Slurp("::outside.txt"), "untouched");
  EXPECT_EQ(Slurp("user:prefs.dat.bak"), first);
  ASSERT_TRUE(prefs.SetInt("x", 3, -1, true));
  EXPECT_NE(Slurp("user:prefs.dat.bak"), first);
  EXPECT_EQ(TPrefs(false).GetInt("x", 0, -1), 3);
  EXPECT_FALSE(OnDisk("prefs.dat.tmp"));
}

// A store that is not whole (damaged anywhere, cut short, empty or
// unreadable) gives way to a whole backup beside it: the backup's values
// load, one line says so, a damaged file is set aside, and the backup stays
// until a whole store is there to take its place. A store that never saves
// reads the backup too and moves nothing.
TEST_F(PrefsTest, AStoreThatIsNotWholeGivesWayToAWholeBackup) {
  auto store = [](const char* stars) {
    TChunkWriter w;
    w.Ikey("tablet7").Ikey("tablet7").User(0).Kvpr("curuser", "0\0"s).User(1).Kvpr("name", "Ann\0"s);
    w.Kvpr("stars", std::string(stars) + '\0');
    return w.Bytes();
  };
  const std::string backup = Ended(store("12"));
  const std::string newer = Ended(store("15"));
  std::string random(newer.size(), '\0');
  uint32_t seed = 12345;
  for (char& c : random) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
  random[0] = 'Q';
  const struct {
    const char* what;
    std::optional<std::string> bytes;
    const char* line;
  } cases[] = {
      {"random bytes", random, "user:prefs.dat is damaged (the chunk"},
      {"zeroed", std::string(newer.size(), '\0'), "user:prefs.dat is damaged (the chunk length 0"},
      {"empty", "", "user:prefs.dat is damaged (the file is empty)"},
      {"cut inside a chunk", newer.substr(0, newer.size() - 20), "user:prefs.dat is damaged at offset"},
      {"cut between two chunks", store("15"), "user:prefs.dat ends at offset"},
      {"an XML store that does not parse", "<data1 unclosed"s, "user:prefs.dat is an XML store that cannot be parsed"},
      {"a folder", std::nullopt, "user:prefs.dat cannot be opened"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const bool folder = std::string(c.what) == "a folder";
    if (c.bytes) Put("home/user/prefs.dat", *c.bytes);
    if (folder) {
      ASSERT_EQ(mkdir("home/user/prefs.dat", 0700), 0);
    }
    Put("home/user/prefs.dat.bak", backup);
    {
      TPrefs reader(false);
      EXPECT_EQ(reader.GetInt("stars", 0, 0), 12);
      EXPECT_EQ(Slurp("user:prefs.dat.bak"), backup);
      if (c.bytes) {
        EXPECT_EQ(Slurp("user:prefs.dat"), *c.bytes);
      }
    }
    mLog.Clear();
    std::string firstSave;
    {
      TPrefs prefs(true);
      EXPECT_EQ(prefs.GetStr("name", "", 0), "Ann");
      EXPECT_EQ(prefs.GetInt("stars", 0, 0), 12);
      EXPECT_EQ(mLog.Count("its backup user:prefs.dat.bak is whole and was loaded"), 1u);
      EXPECT_EQ(mLog.Count(c.line), 1u);
      if (c.bytes) {
        EXPECT_EQ(Slurp("user:prefs.dat.corrupt"), *c.bytes) << "the damaged file is set aside whole";
      }
      EXPECT_TRUE(OnDisk("prefs.dat.corrupt"));
      EXPECT_FALSE(OnDisk("prefs.dat"));
      ASSERT_TRUE(prefs.SetInt("stars", 13, 0, true));
      EXPECT_EQ(Slurp("user:prefs.dat.bak"), backup) << "the fresh file does not replace the backup";
      firstSave = Slurp("user:prefs.dat");
      ASSERT_TRUE(prefs.SetInt("stars", 14, 0, true));
      EXPECT_EQ(Slurp("user:prefs.dat.bak"), firstSave) << "a whole store takes the backup's place";
    }
    EXPECT_EQ(TPrefs(false).GetInt("stars", 0, 0), 14);
    if (folder) rmdir("home/user/prefs.dat.corrupt");
    for (const char* name : {"home/user/prefs.dat", "home/user/prefs.dat.bak", "home/user/prefs.dat.corrupt"})
      unlink(name);
  }
}

// A backup that is not whole either is no better: the store's own values
// are kept as they would be without one, and the backup is set aside too,
// in the same line, so that no save replaces it.
TEST_F(PrefsTest, ABackupThatIsNotWholeIsNotLoadedAndIsSetAside) {
  TChunkWriter w;
  w.Ikey("tablet7").Ikey("tablet7").User(0).Kvpr("kept", "1\0"s);
  const std::string cut = w.Bytes() + "KVPR" + Le32(64) + "short";
  for (const std::string& backup : {"JUNK"s, Ended(w.Bytes()).substr(0, 20), ""s}) {
    SCOPED_TRACE(backup.size());
    Put("home/user/prefs.dat", cut);
    Put("home/user/prefs.dat.bak", backup);
    mLog.Clear();
    {
      TPrefs prefs(true);
      EXPECT_EQ(prefs.GetInt("kept", 0, -1), 1);
      // The store's own line, then where it went.
      EXPECT_EQ(mLog.Lines().size(), 2u) << testing::PrintToString(mLog.Lines());
      EXPECT_EQ(mLog.Count("user:prefs.dat is damaged at offset"), 1u);
      EXPECT_EQ(mLog.Count("; its backup user:prefs.dat.bak is damaged ("), 1u);
      EXPECT_EQ(mLog.Count("; it was moved aside to user:prefs.dat.bak.corrupt"), 1u);
      EXPECT_EQ(Slurp("user:prefs.dat.corrupt"), cut);
      EXPECT_EQ(Slurp("user:prefs.dat.bak.corrupt"), backup);
      ASSERT_TRUE(prefs.SetInt("kept", 2, -1, true));
      ASSERT_TRUE(prefs.SetInt("kept", 3, -1, true));
      EXPECT_EQ(Slurp("user:prefs.dat.bak.corrupt"), backup) << "no save replaces it";
    }
    for (const char* name : {"home/user/prefs.dat", "home/user/prefs.dat.corrupt", "home/user/prefs.dat.bak.corrupt"})
      unlink(name);
  }
}

// One changed byte in an install key chunk garbles its block in place and
// keeps the padding, so the store reads as whole while its profiles stand
// under a key nobody asks for. The format tells: an install key is its
// bytes and one zero byte, and the key the first chunk names has slots of
// its own in every store as written. Such a store is damage: set aside,
// and its whole backup loaded, with one line.
TEST_F(PrefsTest, AGarbledInstallKeyIsDamageAndTheWholeBackupIsLoaded) {
  {
    TPrefs prefs(true);
    ASSERT_TRUE(prefs.SetStr("name", "Ann", 0, true));
    ASSERT_TRUE(prefs.SetInt("stars", 12, 0, true));
  }
  const std::string store = Slurp("user:prefs.dat");
  const std::string backup = Slurp("user:prefs.dat.bak");
  // The leading install key chunk, then the one the profiles follow.
  ASSERT_EQ(store.substr(0, 4), "IKEY");
  const size_t second = 8 + ReadLe32(store.data() + 4);
  ASSERT_EQ(store.substr(second, 4), "IKEY");
  auto flipped = [&store](size_t at) {
    std::string bytes = store;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x04);
    return bytes;
  };
  // Written from the format: whole, but the first chunk's key has no
  // chunk of its own after it.
  TChunkWriter renamed;
  renamed.Ikey("tablet7").Ikey("tablet8").User(0).User(1).Kvpr("name", "Eve\0"s);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"the profiles' install key", flipped(second + 8 + 2)},
      {"the leading install key", flipped(8 + 5)},
      {"a key named by no other chunk", Ended(renamed.Bytes())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Put("home/user/prefs.dat", c.bytes);
    Put("home/user/prefs.dat.bak", backup);
    mLog.Clear();
    {
      TPrefs prefs(true);
      EXPECT_EQ(prefs.GetNumUsers(), 1);
      EXPECT_EQ(prefs.GetStr("name", "", 0), "Ann");
      EXPECT_EQ(mLog.Count("TPrefs: user:prefs.dat is damaged "), 1u) << testing::PrintToString(mLog.Lines());
      EXPECT_GE(mLog.Count("install key"), 1u);
      EXPECT_EQ(mLog.Count("its backup user:prefs.dat.bak is whole and was loaded instead"), 1u);
    }
    EXPECT_EQ(Slurp("user:prefs.dat.corrupt"), c.bytes);
    unlink("home/user/prefs.dat.corrupt");
  }
  // The store as it was reads whole.
  Put("home/user/prefs.dat", store);
  mLog.Clear();
  EXPECT_EQ(TPrefs(false).GetInt("stars", 0, 0), 12);
  EXPECT_TRUE(mLog.Lines().empty());
}

// A missing store beside a whole backup is what a save cut off between its
// two renames leaves: the backup is loaded (one line), and stays until a
// whole store is there to take its place. A store that never saves reads
// it too and writes nothing. A backup that is not whole gives what it holds,
// and is set aside.
TEST_F(PrefsTest, AMissingStoreBesideAWholeBackupLoadsTheBackup) {
  TChunkWriter w;
  w.Ikey("tablet7").Ikey("tablet7").User(0).Kvpr("curuser", "0\0"s).User(1).Kvpr("name", "Ann\0"s);
  w.Kvpr("stars", "12\0"s);
  const std::string backup = Ended(w.Bytes());
  Put("home/user/prefs.dat.bak", backup);
  {
    TPrefs reader(false);
    EXPECT_EQ(reader.GetStr("name", "", 0), "Ann");
    EXPECT_EQ(mLog.Count("user:prefs.dat is missing; its backup user:prefs.dat.bak is whole and was loaded"), 1u);
    ASSERT_TRUE(reader.SetInt("stars", 20, 0, true));
  }
  EXPECT_FALSE(OnDisk("prefs.dat"));
  EXPECT_EQ(Slurp("user:prefs.dat.bak"), backup);
  mLog.Clear();
  {
    TPrefs prefs(true);
    EXPECT_EQ(prefs.GetStr("name", "", 0), "Ann");
    EXPECT_EQ(prefs.GetInt("stars", 0, 0), 12);
    EXPECT_EQ(prefs.GetInt("curuser", -1, -1), 0);
    EXPECT_EQ(mLog.Lines().size(), 1u);
    EXPECT_EQ(mLog.Count("user:prefs.dat is missing; its backup user:prefs.dat.bak is whole and was loaded"), 1u);
    ASSERT_TRUE(prefs.SetInt("stars", 13, 0, true));
    EXPECT_EQ(Slurp("user:prefs.dat.bak"), backup) << "the first save does not replace the backup";
    const std::string firstSave = Slurp("user:prefs.dat");
    ASSERT_TRUE(prefs.SetInt("stars", 14, 0, true));
    EXPECT_EQ(Slurp("user:prefs.dat.bak"), firstSave);
  }
  EXPECT_FALSE(OnDisk("prefs.dat.corrupt"));
  EXPECT_EQ(TPrefs(false).GetInt("stars", 0, 0), 14);

  // Not whole: what it holds is taken in (nothing, from junk or zeros), and
  // the backup set aside with one line, so that the second save does not
  // put the first in its place.
  for (const std::string& damaged :
       {backup.substr(0, backup.size() - 20), "JUNKJUNKJUNK"s, std::string(backup.size(), '\0')}) {
    SCOPED_TRACE(damaged.size());
    const bool holdsAnn = damaged == backup.substr(0, backup.size() - 20);
    unlink("home/user/prefs.dat");
    Put("home/user/prefs.dat.bak", damaged);
    mLog.Clear();
    {
      TPrefs prefs(true);
      EXPECT_EQ(prefs.GetNumUsers(), holdsAnn ? 1 : 0);
      EXPECT_EQ(prefs.GetStr("name", "", 0), holdsAnn ? "Ann" : "");
      EXPECT_EQ(prefs.GetInt("curuser", -1, -1), holdsAnn ? 0 : -1);
      EXPECT_EQ(mLog.Lines().size(), 1u) << testing::PrintToString(mLog.Lines());
      EXPECT_EQ(mLog.Count("TPrefs: user:prefs.dat is missing and its backup user:prefs.dat.bak is damaged"), 1u);
      EXPECT_EQ(mLog.Count(holdsAnn ? "the values before it are kept; it was moved aside to user:prefs.dat.bak.corrupt"
                                    : "it was moved aside to user:prefs.dat.bak.corrupt; the store starts empty"),
                1u);
      ASSERT_TRUE(prefs.SetStr("name", "Bob", 0, true));
      ASSERT_TRUE(prefs.SetStr("name", "Bob", 0, true));
    }
    EXPECT_EQ(Slurp("user:prefs.dat.bak.corrupt"), damaged);
    EXPECT_EQ(TPrefs(false).GetStr("name", "", 0), "Bob");
    unlink("home/user/prefs.dat.bak.corrupt");
  }
}

// ---------------------------------------------------------------------------
// Keys

// Without a key (a settings file that did not load) no store can be read,
// and none is damaged for that: whatever lies there (a good store, its
// backup, a damaged one, nothing) stays as it is, the values live only in
// memory, and one line says why. The key's return finds the store whole.
TEST_F(PrefsTest, WithoutAKeyNoFileIsReadJudgedMovedOrWritten) {
  {
    TPrefs prefs(true);
    ASSERT_TRUE(prefs.SetStr("name", "Ann", 0, true));
    ASSERT_TRUE(prefs.SavePrefs());
  }
  const std::string good = Slurp("user:prefs.dat");
  ASSERT_EQ(Slurp("user:prefs.dat.bak"), good);
  const struct {
    const char* what;
    std::optional<std::string> store;
  } cases[] = {
      {"a good store", good},
      {"a damaged store", "JUNKJUNKJUNK"},
      {"no store", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    unlink("home/user/prefs.dat");
    if (c.store) Put("home/user/prefs.dat", *c.store);
    TPlatform::SetConfig(TPlatform::kEncryptionKey, "");
    mLog.Clear();
    {
      TPrefs prefs(true);
      EXPECT_EQ(mLog.Count("ERROR: No encryption key set before TPrefs construction!"), 1u);
      EXPECT_EQ(mLog.Count("\"encryptionkey\" is empty: user:prefs.dat is left as it is and nothing is saved"), 1u);
      EXPECT_EQ(mLog.Lines().size(), 1u);
      EXPECT_EQ(prefs.GetNumUsers(), 0);
      EXPECT_TRUE(prefs.SetStr("name", "Bob", 0, true));
      EXPECT_EQ(prefs.GetStr("name", "", 0), "Bob");
      EXPECT_TRUE(prefs.SavePrefs());
      EXPECT_EQ(mLog.Lines().size(), 1u);
    }
    EXPECT_EQ(Slurp("user:prefs.dat"), c.store.value_or("<missing>"));
    EXPECT_EQ(Slurp("user:prefs.dat.bak"), good);
    EXPECT_FALSE(OnDisk("prefs.dat.corrupt"));
  }
  Put("home/user/prefs.dat", good);
  TPlatform::SetConfig(TPlatform::kEncryptionKey, kKeyText);
  EXPECT_EQ(TPrefs(false).GetStr("name", "", 0), "Ann");
}

// A backup whole under the key proves the key right: the store beside it
// that does not decipher (one left by a build of another key) is damage,
// set aside whole, and the backup is loaded.
TEST_F(PrefsTest, AStoreUnderAnotherKeyBesideAWholeBackupIsDamage) {
  {
    TPrefs prefs(true);
    ASSERT_TRUE(prefs.SetStr("name", "Ann", 0, true));
  }
  const std::string store = Slurp("user:prefs.dat");
  unlink("home/user/prefs.dat");
  unlink("home/user/prefs.dat.bak");
  TPlatform::SetConfig(TPlatform::kEncryptionKey, "abcdefghjAAA");
  {
    TPrefs other(true);
    ASSERT_TRUE(other.SetStr("name", "Cleo", 0, true));
    ASSERT_TRUE(other.SetStr("name", "Cleo", 0, true));
  }
  const std::string cleo = Slurp("user:prefs.dat");
  Put("home/user/prefs.dat", store);
  Put("home/user/prefs.dat.bak", cleo);
  mLog.Clear();
  {
    TPrefs prefs(true);
    EXPECT_EQ(prefs.GetStr("name", "", 0), "Cleo");
    EXPECT_EQ(mLog.Count("user:prefs.dat does not decipher under the configured key; its backup user:prefs.dat.bak "
                         "is whole and was loaded instead"),
              1u);
  }
  EXPECT_EQ(Slurp("user:prefs.dat.corrupt"), store);
}

TEST_F(PrefsTest, InstallKeyFileDecidesTheInstallKey) {
  // A text in the file names the install key, lower-cased.
  Put("home/user/prefs.dat", TChunkWriter().Ikey("Other").Ikey("device-x").User(0).Kvpr("n", "1\0"s).Bytes());
  InstallText("Device-X");
  EXPECT_EQ(TPrefs(false).GetInt("n", 0, -1), 1);

  // An empty file takes the install key from the store's first chunk.
  Put("home/user/prefs.dat", TChunkWriter().Ikey("Other").Ikey("OTHER").User(0).Kvpr("n", "2\0"s).Bytes());
  InstallText("");
  EXPECT_EQ(TPrefs(false).GetInt("n", 0, -1), 2);

  // Without a store, values saved under the file's key are found again.
  unlink("home/user/prefs.dat");
  InstallText("Device-X");
  {
    TPrefs prefs(true);
    ASSERT_TRUE(prefs.SetInt("n", 3, -1, true));
  }
  EXPECT_EQ(TPrefs(false).GetInt("n", 0, -1), 3);
}

// ---------------------------------------------------------------------------
// The older XML form

const char* const kInner =
    "<install jxinstallkey=\"Legacy-Key\">\n"
    "  <global name=\"Ann &amp; \xC3\xA9\" volume=\"7\"/>\n"
    "  <profile0 score=\"12\"/>\n"
    "  <p/>\n"
    "  <whatever flag=\"\xE2\x82\xAC\"/>\n"
    "</install>\n"
    "<install jxinstallkey=\"Other\"><x v=\"1\"/></install>\n";

std::string EncipheredLegacy(const std::string& inner, int32_t sum) {
  TEncrypt cipher{str(kKeyText)};
  const unsigned n = static_cast<unsigned>(inner.size());
  std::string armour(cipher.EncryptBinary(inner.data(), n, nullptr, 0, true), '\0');
  EXPECT_EQ(cipher.EncryptBinary(inner.data(), n, armour.data(), static_cast<unsigned>(armour.size()), true), 0u);
  armour.resize(std::strlen(armour.c_str()));
  return "<data1 data=\"" + armour + "\" />\n<data2 data=\"" + std::to_string(sum) + "\" />\n";
}

void ExpectLegacyValues(const TPrefs& prefs) {
  EXPECT_EQ(prefs.GetNumUsers(), 3);
  EXPECT_EQ(prefs.GetStr("name", "", -1), "Ann & \xC3\xA9");
  EXPECT_EQ(prefs.GetInt("volume", 0, -1), 7);
  EXPECT_EQ(prefs.GetInt("score", 0, 0), 12);
  EXPECT_EQ(prefs.GetStr("flag", "", 2), "\xE2\x82\xAC");
  EXPECT_EQ(prefs.GetBinary("flag", nullptr, 0, 2), 4) << "a text and its zero byte";
  EXPECT_EQ(prefs.GetInt("v", -1, -1), -1) << "another install key's values";
}

TEST_F(PrefsTest, EncipheredXmlStoreIsReadAndRewrittenAsChunks) {
  const std::string legacy = EncipheredLegacy(kInner, LegacySum(kInner));
  Put("home/user/prefs.dat", legacy);
  TPlatform::SetConfig(TPlatform::kInstallKey, "LEGACY-key");
  {
    TPrefs prefs(true);
    ExpectLegacyValues(prefs);
  }
  EXPECT_EQ(Slurp("user:prefs.dat").substr(0, 4), "IKEY");
  EXPECT_EQ(Slurp("user:prefs.dat.bak"), legacy) << "the old form stays as the backup";
  ExpectLegacyValues(TPrefs(false));
  TPlatform::SetConfig(TPlatform::kInstallKey, "other");
  EXPECT_EQ(TPrefs(false).GetInt("v", 0, -1), 1);
}

// The older form weighs the key as the chunks do, by its enciphered text,
// which another key does not decipher to markup: the judge refuses that key
// (the start makes no store), and the right key reads it.
TEST_F(PrefsTest, AnXmlStoreUnderAnotherKeyProvesTheKeyWrong) {
  const std::string legacy = EncipheredLegacy(kInner, LegacySum(kInner));
  Put("home/user/prefs.dat", legacy);
  TPlatform::SetConfig(TPlatform::kInstallKey, "LEGACY-key");
  EXPECT_EQ(TPrefs::WeighImage(TEncrypt(str("abcdefghjAAA")), legacy).Verdict(), EKeyVerdict::kWrong);
  EXPECT_EQ(TPrefs::WeighImage(TEncrypt(str(kKeyText)), legacy).Verdict(), EKeyVerdict::kRight);
  EXPECT_EQ(jxJudgeStoreFiles(TEncrypt(str("abcdefghjAAA")), {}).FilesProvingWrong(),
            std::vector<std::string>{mRoot + "/home/user/prefs.dat"});
  EXPECT_EQ(mLog.Count("checksum"), 0u);
  EXPECT_EQ(Slurp("user:prefs.dat"), legacy);
  ExpectLegacyValues(TPrefs(false));
}

TEST_F(PrefsTest, PlainXmlStoreIsReadWhenNoKeyIsSetButNotRewritten) {
  TPlatform::SetConfig(TPlatform::kEncryptionKey, "");
  Put("home/user/prefs.dat", kInner);
  // The install key comes from the first "install" element: the
  // configuration's key has no values.
  InstallText("");
  {
    TPrefs prefs(true);
    ExpectLegacyValues(prefs);
  }
  // Rewritten without a key, it could not be read once the key is back.
  EXPECT_EQ(Slurp("user:prefs.dat"), kInner);
  ExpectLegacyValues(TPrefs(false));
}

TEST_F(PrefsTest, XmlStoreFailingItsChecksumLoadsNothingAndIsSetAside) {
  const int32_t sum = LegacySum(kInner);
  // The sum of the text read with unsigned bytes, as a careless writer would.
  uint32_t unsignedSum = 0;
  for (size_t i = 0; kInner[i]; ++i) unsignedSum ^= static_cast<uint32_t>(static_cast<uint8_t>(kInner[i])) << (8 * (i % 4));
  ASSERT_NE(static_cast<int32_t>(unsignedSum), sum);
  for (const std::string& legacy :
       {EncipheredLegacy(kInner, sum + 1), EncipheredLegacy(kInner, static_cast<int32_t>(unsignedSum)),
        "<data1 data=\"abc\" />"s, "<data1 unclosed"s}) {
    SCOPED_TRACE(legacy.substr(0, 30));
    Put("home/user/prefs.dat", legacy);
    TPlatform::SetConfig(TPlatform::kInstallKey, "legacy-key");
    {
      TPrefs prefs(true);
      EXPECT_EQ(prefs.GetNumUsers(), 0);
      EXPECT_EQ(prefs.GetInt("volume", -1, -1), -1);
    }
    EXPECT_EQ(Slurp("user:prefs.dat.corrupt"), legacy);
    EXPECT_EQ(Slurp("user:prefs.dat").substr(0, 4), "IKEY");
    unlink("home/user/prefs.dat.corrupt");
  }
}

}  // namespace
