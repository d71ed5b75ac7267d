// The local side of the high scores: tables, medals, properties, settings
// and the enciphered store.
#include "core/hiscores/jxhiscores.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "base/debug.h"
#include "core/file/file.h"
#include "core/hiscores/jxmedalstable.h"
#include "support/hiscores_fixture.h"
#include "host/safewrite.h"
#include "support/str_text.h"

using namespace CV52;
using namespace hiscores_test;

namespace {

using jxtest::S;

// "rank score name" per row of a local table.
std::vector<std::string> Rows(const TJxHiscores& h, const char* table) {
  // A table that does not exist gives the same empty list as one without rows. Tests that must
  // tell them apart use Table, which returns null.
  std::vector<std::string> out;
  const auto& tables = h.GetData().mLocalTables;
  const auto it = tables.find(str(table));
  if (it == tables.end()) return out;
  for (const TJxHiscoreRow& r : it->second->mRows)
    out.push_back(std::to_string(r.mRank) + " " + std::to_string(r.mScore) + " " + S(r.mName));
  return out;
}

// The pointer is borrowed from the map inside h, which owns the table. It must not be used after h
// is gone.
const TJxHiscoreTable* Table(const TJxHiscores& h, const char* table) {
  const auto& tables = h.GetData().mLocalTables;
  const auto it = tables.find(str(table));
  return it == tables.end() ? nullptr : it->second.get();
}

// "name/type/mode/submitted" per medal of a profile.
std::vector<std::string> Medals(const TJxHiscores& h, const char* profile) {
  std::vector<std::string> out;
  const auto it = h.GetData().mMedals.find(str(profile));
  if (it == h.GetData().mMedals.end()) return out;
  // The game data stands between the mode and the submitted flag, so a medal without data shows
  // two slashes in a row, as in "Ace/type/arcade//0".
  for (const TJxMedal& m : it->second->mMedals)
    out.push_back(S(m.mName) + "/" + S(m.mType) + "/" + S(m.mMode) + "/" + S(m.mGameData) + "/" +
                  (m.mSubmitted ? "1" : "0"));
  return out;
}

using Hiscores = HiscoresFixture;

}  // namespace

// ---------------------------------------------------------------------------
// Tables

TEST_F(Hiscores, RecordScoreRanksCompetitionStyleAndPlacesANewScoreBelowEqualOnes) {
  auto h = Make(false);
  // No table exists before the first score, and that counts as zero rows.
  EXPECT_EQ(h->GetScoreCount(true), 0);
  h->RecordScore(90, false, "first");
  ASSERT_EQ(Rows(*h, "arcade"), (std::vector<std::string>{"1 90 ann"}));
  // Refers to the row inside the vector, so it is read only before the next score is recorded,
  // which may move the rows.
  const TJxHiscoreRow& first = Table(*h, "arcade")->mRows[0];
  EXPECT_EQ(first.mGameData, "first");
  EXPECT_EQ(first.mVersion, "1.4");
  EXPECT_TRUE(first.mAnonymous);
  EXPECT_FALSE(first.mSubmitted);
  EXPECT_EQ(first.mGuid.bytes(), 32);

  // With ann's 90 already there, these give 100, 90, 90, 80. The equal scores share rank 2 and the
  // next one is rank 4, since three rows stand above it. Dee's later 90 goes below ann's.
  for (const auto& [profile, score] : std::vector<std::pair<const char*, int>>{{"bob", 100}, {"cy", 80}, {"dee", 90}}) {
    h->SetProperty(TJxHiscores::kProfileName, profile);
    h->RecordScore(score, false, "");
  }
  EXPECT_EQ(Rows(*h, "arcade"), (std::vector<std::string>{"1 100 bob", "2 90 ann", "2 90 dee", "4 80 cy"}));
  h->SetProperty(TJxHiscores::kProfileName, "eve");
  // A third 90 goes below the other two and still gets rank 2, while cy moves from rank 4 to rank
  // 5.
  h->RecordScore(90, false, "");
  EXPECT_EQ(Rows(*h, "arcade"),
            (std::vector<std::string>{"1 100 bob", "2 90 ann", "2 90 dee", "2 90 eve", "5 80 cy"}));
  // Another mode has its own table; the readers follow the current one.
  h->SetProperty(TJxHiscores::kTableName, "puzzle");
  // The count follows the current mode, so the five arcade rows are not seen from "puzzle".
  EXPECT_EQ(h->GetScoreCount(true), 0);
  h->RecordScore(5, false, "");
  EXPECT_EQ(h->GetScoreCount(true), 1);
  h->SetProperty(TJxHiscores::kTableName, "arcade");
  int32_t rank = 0, score = 0;
  str name, data;
  bool anonymous = false;
  // The index counts from 0, so 4 is the fifth and last row.
  ASSERT_TRUE(h->GetScore(true, 4, &rank, &name, &anonymous, &score, &data));
  EXPECT_EQ(rank, 5);
  EXPECT_EQ(score, 80);
  EXPECT_EQ(name, "cy");
  EXPECT_TRUE(anonymous);
  EXPECT_FALSE(h->GetScore(true, 5, &rank, nullptr, nullptr, nullptr, nullptr));
  EXPECT_FALSE(h->GetScore(true, -1, &rank, nullptr, nullptr, nullptr, nullptr));
  // Each destination may be null. The result still tells whether the row exists.
  EXPECT_TRUE(h->GetScore(true, 0, nullptr, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(Hiscores, OnePerProfileKeepsTheBestScoreOfEachProfileWithItsGuid) {
  auto h = Make(false);
  h->RecordScore(50, true, "a");
  h->SetProperty(TJxHiscores::kProfileName, "bob");
  h->RecordScore(60, true, "b");
  h->SetProperty(TJxHiscores::kProfileName, "ann");
  // Ann's 50 is below bob's 60, so her row is index 1. The GUID is copied because the row is about
  // to be changed and moved.
  const str guid = Table(*h, "arcade")->mRows[1].mGuid;
  // A lower score and an equal one are both dropped: row, rank and data "a" stay as they were.
  for (int lower : {40, 50}) {
    SCOPED_TRACE(lower);
    h->RecordScore(lower, true, "x");
    EXPECT_EQ(Rows(*h, "arcade"), (std::vector<std::string>{"1 60 bob", "2 50 ann"}));
    EXPECT_EQ(Table(*h, "arcade")->mRows[1].mGameData, "a");
  }
  // The better score takes over ann's row: the score and data are new and the row moves to the
  // top, but its GUID stays the same.
  h->RecordScore(70, true, "higher");
  EXPECT_EQ(Rows(*h, "arcade"), (std::vector<std::string>{"1 70 ann", "2 60 bob"}));
  EXPECT_EQ(Table(*h, "arcade")->mRows[0].mGuid, guid);
  EXPECT_EQ(Table(*h, "arcade")->mRows[0].mGameData, "higher");
  // Without the flag the profile gets a second row and a new GUID.
  h->RecordScore(65, false, "");
  EXPECT_EQ(Rows(*h, "arcade"), (std::vector<std::string>{"1 70 ann", "2 65 ann", "3 60 bob"}));
  EXPECT_NE(Table(*h, "arcade")->mRows[1].mGuid, guid);
}

TEST_F(Hiscores, AFullTableDropsALowerScoreAndPushesOutItsLowestRowForAHigherOne) {
  auto h = Make(false);
  // Fills the table to its limit with 1000 down to 501, so the score at index i is 1000 - i.
  for (int i = 0; i < TJxHiscoreTable::kMaxRows; ++i) h->RecordScore(1000 - i, false, "");
  ASSERT_EQ(h->GetScoreCount(true), 500);
  // The map owns the table through a pointer, so this reference stays good while rows come and go.
  // The rows themselves are read afresh for each check.
  const TJxHiscoreTable& table = *Table(*h, "arcade");
  EXPECT_EQ(table.mRows.back().mScore, 501);
  // Below the lowest row of a full table, so it is dropped and the 501 stays last.
  h->RecordScore(100, false, "");
  h->RecordScore(501, false, "");  // equal to the lowest: no room below it
  EXPECT_EQ(h->GetScoreCount(true), 500);
  EXPECT_EQ(table.mRows.back().mScore, 501);
  h->SetProperty(TJxHiscores::kProfileName, "bob");
  // Index 250 already holds a 750. Bob's equal score goes below it at index 251 and shares its
  // rank, 251. The 501 falls out, which leaves 502 as the last row, at rank 500.
  h->RecordScore(750, false, "");
  ASSERT_EQ(h->GetScoreCount(true), 500);
  EXPECT_EQ(table.mRows.back().mScore, 502);
  EXPECT_EQ(table.mRows.back().mRank, 500);
  EXPECT_EQ(table.mRows[250].mScore, 750);
  EXPECT_EQ(table.mRows[251].mScore, 750);
  EXPECT_EQ(table.mRows[251].mName, "bob");
  EXPECT_EQ(table.mRows[251].mRank, 251);
}

TEST_F(Hiscores, UserScoresReadTheProfilesFirstRowsOfTheCurrentTable) {
  auto h = Make(false);
  int32_t score = -1, rank = -1;
  str data;
  // Without any row the call answers false.
  EXPECT_FALSE(h->GetUserScore(false, &score, &rank, &data));
  h->RecordScore(30, false, "low");
  h->RecordScore(80, false, "high");
  h->SetProperty(TJxHiscores::kProfileName, "bob");
  // Bob's 90 moves ann's rows to ranks 2 and 3, so a rank read for ann must be the one in the
  // whole table and not her place among her own scores.
  h->RecordScore(90, false, "");
  ASSERT_TRUE(h->GetUserBestScore(TJxHiscores::kBestLocal, &score, &rank, &data));
  EXPECT_EQ(score, 90);
  EXPECT_EQ(rank, 1);
  h->SetProperty(TJxHiscores::kProfileName, "ann");
  ASSERT_TRUE(h->GetUserBestScore(TJxHiscores::kBestLocal, &score, &rank, &data));
  EXPECT_EQ(score, 80);
  EXPECT_EQ(rank, 2);
  EXPECT_EQ(data, "high");
  // The best is submitted: kind 0 finds the next one not yet sent.
  h->GetData().mLocalTables[str("arcade")]->mRows[1].mSubmitted = true;
  ASSERT_TRUE(h->GetUserBestScore(TJxHiscores::kBestUnsubmitted, &score, &rank, &data));
  EXPECT_EQ(score, 30);
  EXPECT_EQ(rank, 3);
  // A kind outside the known ones is refused on both sides of the range.
  EXPECT_FALSE(h->GetUserBestScore(3, &score, &rank, &data));
  EXPECT_FALSE(h->GetUserBestScore(-1, &score, &rank, &data));
}

TEST_F(Hiscores, KeepMedalRecordsAPerGameMedalOnceAndAPerModeMedalOncePerTable) {
  auto h = Make(false);
  EXPECT_EQ(h->GetNumMedalsEarned(), 0);
  h->KeepMedal("Fast", TJxHiscores::kMedalPerGame, "g1");
  // The second "Fast" is ignored as a whole: the data of the first one, "g1", stays.
  h->KeepMedal("Fast", TJxHiscores::kMedalPerGame, "g2");
  h->KeepMedal("Ace", TJxHiscores::kMedalPerMode, "");
  h->KeepMedal("Ace", TJxHiscores::kMedalPerMode, "");
  // In the new mode the per-game "Fast" is still the same medal and is not added, while the
  // per-mode "Ace" counts again.
  h->SetProperty(TJxHiscores::kTableName, "puzzle");
  h->KeepMedal("Fast", TJxHiscores::kMedalPerGame, "");
  h->KeepMedal("Ace", TJxHiscores::kMedalPerMode, "");
  // The same name as the other kind is another medal.
  h->KeepMedal("Ace", TJxHiscores::kMedalPerGame, "");
  // The list keeps the order in which the medals were first earned. Each one also records the mode
  // that was current then, even a per-game medal.
  EXPECT_EQ(Medals(*h, "ann"), (std::vector<std::string>{"Fast/game/arcade/g1/0", "Ace/type/arcade//0",
                                                         "Ace/type/puzzle//0", "Ace/game/puzzle//0"}));
  EXPECT_EQ(h->GetNumMedalsEarned(), 4);
  // Medals belong to a profile, so bob starts with none and can earn "Fast" himself.
  h->SetProperty(TJxHiscores::kProfileName, "bob");
  EXPECT_EQ(h->GetNumMedalsEarned(), 0);
  h->KeepMedal("Fast", TJxHiscores::kMedalPerGame, "");
  EXPECT_EQ(h->GetNumMedalsEarned(), 1);
}

TEST_F(Hiscores, MedalItemsTextIsEscapedAndCarriesTheModeOnlyWhenAsked) {
  // Used on its own, without a TJxHiscores around it: the text depends on nothing but the list and
  // the flag.
  TJxMedalsTable medals;
  EXPECT_EQ(medals.GenerateServerString(true), "");
  // The fields are name, kind, mode, game data and submitted flag, in that order.
  medals.mMedals.push_back({str("Fast"), str("game"), str("arcade"), str(), false});
  medals.mMedals.push_back({str("Ace"), str("type"), str("arcade"), str(), false});
  EXPECT_EQ(medals.GenerateServerString(false), "<medal name=\"Fast\" per=\"game\"/><medal name=\"Ace\" per=\"type\"/>");
  // Even when the mode is asked for, a per-game medal does not get one.
  EXPECT_EQ(medals.GenerateServerString(true),
            "<medal name=\"Fast\" per=\"game\"/><medal name=\"Ace\" per=\"type\" type=\"arcade\"/>");
  // Holds every character that has to be escaped in an attribute. The tab becomes a character
  // reference because XML lets a parser turn a raw one into a space.
  medals.mMedals.push_back({str("\"/><x y=\"&'<"), str("type"), str("a\"b\tc"), str(), false});
  EXPECT_EQ(S(medals.GenerateServerString(true)),
            "<medal name=\"Fast\" per=\"game\"/><medal name=\"Ace\" per=\"type\" type=\"arcade\"/>"
            "<medal name=\"&quot;/&gt;&lt;x y=&quot;&amp;&apos;&lt;\" per=\"type\" type=\"a&quot;b&#x09;c\"/>");
}

TEST_F(Hiscores, PropertiesSetLanguageProfileAndTable) {
  auto h = Make(false);
  // A reference to the live data, so each check below sees the latest change.
  TJxHiscoresData& d = h->GetData();
  EXPECT_EQ(d.mLanguage, "en");
  h->SetProperty(TJxHiscores::kLanguage, "de");
  EXPECT_EQ(d.mLanguage, "de");
  // Set by hand, as a submission would do. Changing the table keeps it, but changing the profile
  // clears it, so one player's online name is not used for another.
  d.mServerUserName = "ann_online";
  h->SetProperty(TJxHiscores::kTableName, "puzzle");
  EXPECT_EQ(d.mTableName, "puzzle");
  EXPECT_EQ(d.mServerUserName, "ann_online");
  h->SetProperty(TJxHiscores::kProfileName, "bob");
  EXPECT_EQ(d.mUserName, "bob");
  EXPECT_EQ(d.mServerUserName, "");
  // 3 is none of the named properties. Such a value is ignored and leaves all three fields alone.
  h->SetProperty(static_cast<TJxHiscores::EProperty>(3), "x");
  EXPECT_EQ(d.mLanguage, "de");
  EXPECT_EQ(d.mUserName, "bob");
  EXPECT_EQ(d.mTableName, "puzzle");
}

TEST_F(Hiscores, ConstructionReadsTheGameAndTheSettingsFile) {
  {
    // First the values without any settings file, where the game handle and version come from what
    // the fixture set up.
    auto h = Make(false);
    EXPECT_EQ(h->GetData().mGameHandle, "Bakery");
    EXPECT_EQ(h->GetData().mVersion, "1.4");
    EXPECT_FALSE(h->GetData().mLanguageFixed);
    EXPECT_EQ(h->GetData().mDefaultError, "");
    EXPECT_EQ(h->GetData().mServerAddress, TJxHiscores::kDefaultServerAddress);
  }
  // A configured handle takes the place of the game's name.
  TConfig::Set(TJxHiscores::kGameHandleKey, "bakery-hd");
  Put("assets/settings.xml",
      "<settings><hiscorelanguage>fr</hiscorelanguage><hiscoredefaulterror>No network</hiscoredefaulterror>"
      "</settings>");
  // The file was added after the fixture was set up, so the resources must be scanned again before
  // the constructor can find it.
  TFile::ScanForResources();
  auto h = Make(false);
  EXPECT_EQ(h->GetData().mGameHandle, "bakery-hd");
  EXPECT_EQ(h->GetData().mLanguage, "fr");
  EXPECT_TRUE(h->GetData().mLanguageFixed);
  EXPECT_EQ(h->GetData().mDefaultError, "No network");
  // A language from the settings file is fixed, so the property no longer changes it.
  h->SetProperty(TJxHiscores::kLanguage, "de");
  EXPECT_EQ(h->GetData().mLanguage, "fr");
}

// The address comes from the bundle's own file, its line end stripped, and
// from nowhere else.
TEST_F(Hiscores, TheServerAddressIsTheFirstLineOfTheBundlesFile) {
  // Longer than the 511 bytes that are read, so the address is cut there.
  const std::string longLine(600, 'x');
  // The last two cases put a valid address in the wrong folder. It must be ignored, which leaves
  // just the path without a host.
  const struct {
    const char* what;
    std::string path;
    std::string bytes;
    std::string address;
  } cases[] = {
      {"CR LF", "hiscoreserver.txt", "http://127.0.0.1:9/go/hiscore\r\nsecond line\n", "http://127.0.0.1:9/go/hiscore"},
      {"LF", "hiscoreserver.txt", "http://127.0.0.1:9/a\n", "http://127.0.0.1:9/a"},
      {"no line end", "hiscoreserver.txt", "http://127.0.0.1:9/b", "http://127.0.0.1:9/b"},
      {"511 bytes at most", "hiscoreserver.txt", longLine, longLine.substr(0, 511)},
      {"in the resources", "assets/hiscoreserver.txt", "http://127.0.0.1:9/c\n", "/go/hiscore"},
      {"in the user folder", "home/user/hiscoreserver.txt", "http://127.0.0.1:9/d\n", "/go/hiscore"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Put(c.path, c.bytes);
    // Needed for the case under assets, which would otherwise be ignored merely because nobody had
    // looked for it.
    TFile::ScanForResources();
    auto h = Make(false);
    EXPECT_EQ(S(h->GetData().mServerAddress), c.address);
    // Removed after each case, or the cases with a file in the wrong folder would find the one
    // left beside the bundle.
    std::remove(c.path.c_str());
  }
}

// Without a key (a settings file that did not load) a good store cannot be
// read, and is not damaged for that: it is neither read, moved nor written,
// one line says why, and the key's return finds every score.
TEST_F(Hiscores, WithoutAKeyTheStoreIsNeitherReadNorTouched) {
  {
    // Makes a good store while the key is still set.
    auto h = Make();
    h->RecordScore(10, false, "");
  }
  const std::string good = jxTestReadFile(StorePath());
  TConfig::Set(TConfig::kEncryptionKey, "");
  {
    TDbgCapture log;
    auto h = Make();
    // Both texts are parts of one line, as the count of 1 for the whole log shows.
    EXPECT_EQ(log.Count("ERROR: No encryption key set before TJxHiscores construction!"), 1u);
    EXPECT_EQ(log.Count("\"encryptionkey\" is empty: user:hiscore.dat is left as it is and nothing is saved"), 1u);
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(h->GetData().mLocalTables.empty());
    // The game goes on as usual without a key. Scores and medals are kept in memory, and neither
    // call adds another line to the log.
    h->RecordScore(20, false, "");
    h->KeepMedal("Fast", TJxHiscores::kMedalPerGame, "");
    // Skipping the save on purpose is not reported as a failure.
    EXPECT_TRUE(h->SavePreferences());
    EXPECT_EQ(log.Lines().size(), 1u);
  }
  EXPECT_EQ(jxTestReadFile(StorePath()), good);
  // The folder holds the old file alone, so no backup, no file set aside and no temporary file was
  // made.
  EXPECT_EQ(jxTestListFolder(mRoot + "/home/user"), std::set<std::string>{"hiscore.dat"});
  // Nor is a missing store made.
  std::remove(StorePath().c_str());
  Make()->RecordScore(30, false, "");
  EXPECT_FALSE(jxTestPathExists(StorePath()));
  // Puts the good store back as it was, so the last check shows that the key alone was what kept
  // it from being read.
  jxTestWriteFile(StorePath(), good);
  TConfig::Set(TConfig::kEncryptionKey, kKeyText);
  EXPECT_EQ(Rows(*Make(false), "arcade"), (std::vector<std::string>{"1 10 ann"}));
}

// A store that does not decipher is damage, whatever made it so: a file
// of its usual length that is zeros or random bytes, one written under
// another key (a letter changed, the key cut short), one changed at its
// start or its end or cut short by a block. Each is set aside with its
// line; what of it still deciphers is kept (nothing, from the first four),
// and the next score is saved in a store the key reads back.
TEST_F(Hiscores, AStoreThatDoesNotDecipherIsSetAsideAndTheNextScoreIsSaved) {
  {
    auto h = Make();
    h->RecordScore(10, false, "");
    h->KeepMedal("Fast", TJxHiscores::kMedalPerGame, "");
  }
  const std::string good = jxTestReadFile(StorePath());
  // The store is made of whole 8-byte blocks, which the case that cuts off its last 8 bytes relies
  // on.
  ASSERT_EQ(good.size() % 8, 0u);
  std::string random(good.size(), '\0');
  // A fixed start value gives the same bytes in every run. The top byte of each step is used
  // because the low bits of such a generator repeat quickly.
  uint32_t seed = 0x9E3779B9u;
  for (char& c : random) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  std::string otherKey;
  // Each turn writes a complete and valid store, only under a different key from the one the cases
  // below read with.
  for (const char* key : {"abcdefghjAAA", "short"}) {
    TConfig::Set(TConfig::kEncryptionKey, key);
    std::remove(StorePath().c_str());
    Make()->RecordScore(10, false, "");
    otherKey += jxTestReadFile(StorePath()) + "|";
  }
  TConfig::Set(TConfig::kEncryptionKey, kKeyText);
  // Each case is a store alone, without the backup the saves above kept.
  for (const char* suffix : {".bak", ".bak.corrupt"}) std::remove((StorePath() + suffix).c_str());
  // rowKept says whether the score can still be recovered. That is so for the last three, which
  // were written under the right key and changed only at an edge.
  const struct {
    const char* what;
    std::string bytes;
    bool rowKept = false;
  } cases[] = {
      {"zeros", std::string(good.size(), '\0')},
      {"random bytes", random},
      {"another key, a letter changed", otherKey.substr(0, otherKey.find('|'))},
      {"another key, cut short", otherKey.substr(otherKey.find('|') + 1, otherKey.size() - otherKey.find('|') - 2)},
      {"first block changed", std::string(1, static_cast<char>(good[0] ^ 0x20)) + good.substr(1), true},
      {"check value changed", good.substr(0, good.size() - 1) + static_cast<char>(good.back() ^ 0x20), true},
      {"cut by a block", good.substr(0, good.size() - 8), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.bytes.empty());
    // Placed before the object is made, because the store is read during construction.
    Put(StorePath(), c.bytes);
    {
      TDbgCapture log;
      auto h = Make();
      // The same two lines come for every case, whatever kind of damage it is.
      EXPECT_EQ(log.Count("HiScores: Checksum did not match! Ignoring saved score data."), 1u);
      EXPECT_EQ(log.Count("TJxHiscores: the damaged user:hiscore.dat was moved aside to user:hiscore.dat.corrupt"), 1u)
          << testing::PrintToString(log.Lines());
      // What was kept, if anything, is said too.
      EXPECT_EQ(log.Lines().size(), c.rowKept ? 3u : 2u) << testing::PrintToString(log.Lines());
      EXPECT_EQ(Rows(*h, "arcade"), (c.rowKept ? std::vector<std::string>{"1 10 ann"} : std::vector<std::string>{}));
      // The save has to work right after the damage was found, in the same object.
      h->RecordScore(20, false, "");
      EXPECT_TRUE(h->SavePreferences());
    }
    // The file set aside holds the damaged bytes unchanged, so nothing is lost by the new save.
    EXPECT_EQ(jxTestReadFile(StorePath() + ".corrupt"), c.bytes);
    // Where the row was kept, the new store holds the recovered 10 below the new 20. Otherwise it
    // has the 20 alone.
    EXPECT_EQ(Rows(*Make(false), "arcade"),
              (c.rowKept ? std::vector<std::string>{"1 20 ann", "2 10 ann"} : std::vector<std::string>{"1 20 ann"}));
    // Both files are removed so that the next case again starts with a single store.
    for (const char* suffix : {".corrupt", ".bak"}) std::remove((StorePath() + suffix).c_str());
  }
}

// ---------------------------------------------------------------------------
// The store

// A store written from the format alone reads back field by field: missing
// numbers are 0, missing texts empty, any "submit" above 0 is true, a table
// without rows and medals without a user are left out, and a later entry of
// the same player replaces an earlier one.
TEST_F(Hiscores, AGoldenStoreReadsBackFieldByField) {
  const std::string xml =
      "<?xml version=\"1.0\"?>\n"
      "<user player=\"ann\" name=\"ann_old\" pass=\"old\" />\n"
      "<user player=\"bob\" name=\"bobby\" pass=\"p&amp;w &quot;x&quot;\" />\n"
      "<user player=\"ann\" name=\"ann_online\" pass=\"s3cret\" />\n"
      "<score name=\"arcade\">\n"
      "    <row rank=\"1\" score=\"900\" submit=\"1\" guid=\"00000000000000004f54a26d00001234\" name=\"ann\" "
      "gameData=\"lvl=3\" version=\"1.2\" />\n"
      "    <row rank=\"2\" score=\"800\" submit=\"0\" name=\"bob\" />\n"
      "    <row score=\"-5\" submit=\"2\" />\n"
      "    <row rank=\"7\" submit=\"-1\" guid=\"g\" />\n"
      "</score>\n"
      "<score name=\"empty\" />\n"
      "<score name=\"puzzle\"><row rank=\"1\" score=\"12\" submit=\"0\" name=\"cy &lt;3\" /></score>\n"
      "<medals user=\"ann\">\n"
      "    <medal medalname=\"Fast\" type=\"game\" mode=\"arcade\" gameData=\"\" submit=\"1\" />\n"
      "    <medal medalname=\"Ace\" type=\"type\" mode=\"puzzle\" gameData=\"d\" submit=\"0\" />\n"
      "</medals>\n"
      "<medals user=\"\"><medal medalname=\"Lost\" type=\"game\" mode=\"\" gameData=\"\" submit=\"0\" /></medals>\n"
      "<medals user=\"bob\" />\n";
  // Enciphered with the test's own codec and not by a save, so a mistake shared by the reader and
  // the writer would be noticed.
  Put(StorePath(), mCodec.Store(xml));
  auto h = Make();
  const TJxHiscoresData& d = h->GetData();

  // Three user elements give two entries, because the second one for ann takes the place of the
  // first.
  ASSERT_EQ(d.mUsers.size(), 2u);
  const TJxHiscoreUserInfo& ann = *d.mUsers.at(str("ann"));
  EXPECT_EQ(ann.mPlayer, "ann");
  EXPECT_EQ(ann.mName, "ann_online");
  EXPECT_EQ(ann.mPassword, "s3cret");
  EXPECT_EQ(d.mUsers.at(str("bob"))->mPassword, "p&w \"x\"");

  // "arcade" and "puzzle" are left. "empty" has no row and is dropped.
  ASSERT_EQ(d.mLocalTables.size(), 2u);
  const TJxHiscoreTable& arcade = *d.mLocalTables.at(str("arcade"));
  EXPECT_EQ(arcade.mName, "arcade");
  ASSERT_EQ(arcade.GetCount(), 4);
  // The third row has no rank and submit="2", so it reads as rank 0 and submitted. The fourth has
  // no score and submit="-1", so it reads as score 0 and not submitted. Ranks are taken as
  // written: the 7 stays a 7.
  const struct {
    int rank, score;
    bool submitted;
    const char *guid, *name, *data, *version;
  } rows[] = {
      {1, 900, true, "00000000000000004f54a26d00001234", "ann", "lvl=3", "1.2"},
      {2, 800, false, "", "bob", "", ""},
      {0, -5, true, "", "", "", ""},
      {7, 0, false, "g", "", "", ""},
  };
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const TJxHiscoreRow& r = arcade.mRows[i];
    EXPECT_EQ(r.mRank, rows[i].rank);
    EXPECT_EQ(r.mScore, rows[i].score);
    EXPECT_EQ(r.mSubmitted, rows[i].submitted);
    EXPECT_EQ(r.mGuid, rows[i].guid);
    EXPECT_EQ(r.mName, rows[i].name);
    EXPECT_EQ(r.mGameData, rows[i].data);
    EXPECT_EQ(r.mVersion, rows[i].version);
    // The format has no attribute for this, so every row that is read is anonymous.
    EXPECT_TRUE(r.mAnonymous);
  }
  EXPECT_EQ(d.mLocalTables.at(str("puzzle"))->mRows.at(0).mName, "cy <3");

  // Bob's element has no medal in it and still makes an entry, unlike a score table without rows.
  EXPECT_EQ(d.mMedals.size(), 2u);
  EXPECT_EQ(Medals(*h, "ann"), (std::vector<std::string>{"Fast/game/arcade//1", "Ace/type/puzzle/d/0"}));
  EXPECT_EQ(Medals(*h, "bob"), std::vector<std::string>{});
  EXPECT_EQ(jxTestReadFile(StorePath()), mCodec.Store(xml));  // reading writes nothing
  str name, password;
  // The current profile is ann, so her entry is the one returned, from the later of her two
  // elements.
  ASSERT_TRUE(h->GetRememberedUserInfo(&name, &password));
  EXPECT_EQ(name, "ann_online");
  EXPECT_EQ(password, "s3cret");
}

// What a save writes is the format: the check value over the enciphered
// body, the text with its NUL, empty texts left out.
TEST_F(Hiscores, ASaveWritesTheDocumentedFormat) {
  {
    auto h = Make();
    // A row takes the version that is set when it is recorded. Emptying it here gives a row whose
    // version is left out of the file, and setting "2.0" later does not change that row.
    h->GetData().mVersion = "";
    h->RecordScore(40, false, "");
    // The generated GUID is replaced by a fixed one so that the whole text can be compared. The 40
    // is the only row here, and after the 50 is recorded index 0 is the 50, so "g2" goes to that
    // one.
    h->GetData().mLocalTables[str("arcade")]->mRows[0].mGuid = "g1";
    h->GetData().mVersion = "2.0";
    // A name with all the characters that need escaping. It is written twice, in the row and as
    // the owner of the medals.
    h->SetProperty(TJxHiscores::kProfileName, "b\"<&>'\tc");
    h->RecordScore(50, false, "x=1");
    h->GetData().mLocalTables[str("arcade")]->mRows[0].mGuid = "g2";
    h->KeepMedal("Fast", TJxHiscores::kMedalPerGame, "");
    h->GetData().mUsers[str("ann")] =
        std::make_unique<TJxHiscoreUserInfo>(TJxHiscoreUserInfo{str("ann"), str("ann_online"), str("pw")});
    // Changes made directly through GetData are not saved by themselves, so the user entry and the
    // GUIDs need this call.
    ASSERT_TRUE(h->SavePreferences());
  }
  // The users come first, then the score tables, then the medals. A row leaves out empty texts,
  // but a medal writes its empty gameData.
  EXPECT_EQ(mCodec.Open(jxTestReadFile(StorePath())),
            "<?xml version=\"1.0\"?>\n"
            "<user player=\"ann\" name=\"ann_online\" pass=\"pw\" />\n"
            "<score name=\"arcade\">\n"
            "    <row rank=\"1\" score=\"50\" submit=\"0\" guid=\"g2\" name=\"b&quot;&lt;&amp;&gt;&apos;&#x09;c\" "
            "gameData=\"x=1\" version=\"2.0\" />\n"
            "    <row rank=\"2\" score=\"40\" submit=\"0\" guid=\"g1\" name=\"ann\" />\n"
            "</score>\n"
            "<medals user=\"b&quot;&lt;&amp;&gt;&apos;&#x09;c\">\n"
            "    <medal medalname=\"Fast\" type=\"game\" mode=\"arcade\" gameData=\"\" submit=\"0\" />\n"
            "</medals>\n");
  EXPECT_EQ(TJxHiscores::kStoreCheckSeed, kSeed);
  // Mode 0600, the save before kept as the backup, no temporary file left.
  struct stat st;
  ASSERT_EQ(stat(StorePath().c_str(), &st), 0);
  // The mask leaves just the permission bits: reading and writing for the owner and nothing for
  // anyone else, as the file holds passwords.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(jxTestListFolder(mRoot + "/home/user"), (std::set<std::string>{"hiscore.dat", "hiscore.dat.bak"}));
}

TEST_F(Hiscores, TablesMedalsAndCredentialsSurviveASaveAndALoad) {
  // A plain name, one with markup characters, one with a tab and a line break, and one with
  // multi-byte UTF-8 letters.
  const char* const names[] = {"ann", "b\"o<b>&'", "tab\there\nnew line", "caf\xC3\xA9 \xE6\x97\xA5"};
  {
    auto h = Make();
    int score = 10;
    for (const char* table : {"arcade", "puzzle", "zen"}) {
      h->SetProperty(TJxHiscores::kTableName, table);
      for (const char* profile : names) {
        h->SetProperty(TJxHiscores::kProfileName, profile);
        // The profile's name is also stored as the game data, so after loading each row can be
        // checked against itself.
        h->RecordScore(score, false, profile);
        // Gives scores that differ but are not in order: 10, 70, 86 and 97 in "arcade", so every
        // later profile there goes above the earlier ones.
        score = score * 7 % 101;
        // Each medal is named after its table, so each profile ends with three, in the order of
        // the tables.
        h->KeepMedal(table, TJxHiscores::kMedalPerMode, profile);
      }
    }
    h->GetData().mUsers[str(names[1])] =
        std::make_unique<TJxHiscoreUserInfo>(TJxHiscoreUserInfo{str(names[1]), str("on<line>"), str("p\"w&")});
    h->GetData().mLocalTables[str("zen")]->mRows[2].mSubmitted = true;
    // Index 1 is ann's "puzzle" medal, the second she earned.
    h->GetData().mMedals[str("ann")]->mMedals[1].mSubmitted = true;
    ASSERT_TRUE(h->SavePreferences());
  }
  const std::string first = jxTestReadFile(StorePath());
  // Opened with saving off, so that loading cannot change the file the last check compares with.
  auto again = Make(false);
  const TJxHiscoresData& d = again->GetData();
  ASSERT_EQ(d.mLocalTables.size(), 3u);
  ASSERT_EQ(d.mMedals.size(), 4u);
  ASSERT_EQ(d.mUsers.size(), 1u);
  EXPECT_EQ(d.mUsers.at(str(names[1]))->mName, "on<line>");
  EXPECT_EQ(d.mUsers.at(str(names[1]))->mPassword, "p\"w&");
  for (const auto& [name, table] : d.mLocalTables) {
    ASSERT_EQ(table->GetCount(), 4) << S(name);
    for (const TJxHiscoreRow& r : table->mRows) {
      EXPECT_EQ(r.mGameData, r.mName);
      EXPECT_EQ(r.mVersion, "1.4");
      EXPECT_EQ(r.mGuid.bytes(), 32);
      // Compares addresses to find the one row that was marked, the third in "zen". Every other
      // row must be unsubmitted.
      EXPECT_EQ(r.mSubmitted, name == "zen" && &r == &table->mRows[2]);
    }
  }
  for (const char* profile : names)
    EXPECT_EQ(Medals(*again, profile).size(), 3u) << profile;
  EXPECT_EQ(Medals(*again, "ann")[1], "puzzle/type/puzzle/ann/1");
  EXPECT_EQ(Medals(*again, names[2])[0], std::string("arcade/type/arcade/") + names[2] + "/0");
  // A second save of what was read writes the same bytes.
  again->GetData().mSaveEnabled = true;
  ASSERT_TRUE(again->SavePreferences());
  // Equal bytes mean that loading lost nothing and that the text depends on the data alone.
  EXPECT_EQ(jxTestReadFile(StorePath()), first);
}

// One changed byte anywhere fails the check: the line every version writes
// is logged, the file is set aside before the next save writes anew, and
// only the line its garbled block touches is lost (here the score's row, in
// the middle); the header, the table's end and the check block hold none.
TEST_F(Hiscores, AChangedByteCostsOnlyTheLineItTouchesAndSetsTheFileAside) {
  std::string good;
  {
    auto h = Make();
    h->RecordScore(10, false, "");
    h->KeepMedal("Fast", TJxHiscores::kMedalPerGame, "");
    // Read after both calls, so the copy holds the score and the medal.
    good = jxTestReadFile(StorePath());
  }
  // Makes sure that the offsets below, up to 9 bytes from the end, lie within the file.
  ASSERT_GE(good.size(), 32u);
  // The store alone, without the backup its first save left.
  std::remove((StorePath() + ".bak").c_str());
  // The first byte, one in the middle, the last byte of the text's blocks, and the first and last
  // bytes of the 8-byte check block.
  for (size_t at : {size_t{0}, good.size() / 2, good.size() - 9, good.size() - 8, good.size() - 1}) {
    SCOPED_TRACE(at);
    std::string bad = good;
    // Flips a single bit, so the byte is certain to differ from the good one.
    bad[at] = static_cast<char>(bad[at] ^ 0x20);
    Put(StorePath(), bad);
    {
      TDbgCapture log;
      auto h = Make();
      EXPECT_EQ(log.Count("HiScores: Checksum did not match! Ignoring saved score data."), 1u);
      const bool rowLost = at == good.size() / 2;
      EXPECT_EQ(Rows(*h, "arcade"), (rowLost ? std::vector<std::string>{} : std::vector<std::string>{"1 10 ann"}));
      EXPECT_EQ(Medals(*h, "ann").size(), 1u);
      EXPECT_EQ(jxTestReadFile(StorePath() + ".corrupt"), bad);
      // The file was moved and not copied, and nothing is written in its place until there is
      // something to save.
      EXPECT_FALSE(jxTestPathExists(StorePath()));
      h->RecordScore(3, false, "");
    }
    // A second object reads what the save wrote. The recovered 10 is above the new 3, except where
    // the damage hit the row itself.
    auto h = Make();
    EXPECT_EQ(Rows(*h, "arcade"), (at == good.size() / 2 ? std::vector<std::string>{"1 3 ann"}
                                                         : std::vector<std::string>{"1 10 ann", "2 3 ann"}));
    for (const char* suffix : {".corrupt", ".bak"}) std::remove((StorePath() + suffix).c_str());
  }
}

TEST_F(Hiscores, StoresThatCannotBeReadAreSetAsideAndNeverLoad) {
  const std::string xml = "<?xml version=\"1.0\"?>\n<score name=\"arcade\"><row rank=\"1\" score=\"5\" /></score>\n";
  const std::string body = mCodec.Encipher(xml);  // no NUL after the text
  // checkLine tells whether the log blames the check value, and asideExpected whether the file is
  // moved away.
  const struct {
    const char* what;
    std::string bytes;
    bool checkLine;
    bool asideExpected;
  } cases[] = {
      {"empty", "", false, true},
      {"8 bytes", std::string(8, 'a'), false, true},
      {"9 bytes", std::string(9, 'a'), true, true},
      {"another seed", mCodec.Store(xml, kSeed ^ 1), true, true},
      {"no NUL after the text", body + mCodec.Encipher(Le32(TCodec::Check(body, kSeed))), true, true},
      {"not whole blocks", mCodec.Store(xml).substr(3), true, true},
      {"not XML", mCodec.Store("<?xml version=\"1.0\"?>\n<score name=\"a\"><row></score>"), false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Put(StorePath(), c.bytes);
    TDbgCapture log;
    auto h = Make();
    EXPECT_TRUE(h->GetData().mLocalTables.empty());
    // A store of up to 8 bytes is given up before the check, and 9 bytes get as far as it. The
    // text that is not XML has a correct check value, so it fails later, in the parser, without
    // this line.
    EXPECT_EQ(log.Count("HiScores: Checksum did not match!"), c.checkLine ? 1u : 0u);
    EXPECT_EQ(jxTestPathExists(StorePath() + ".corrupt"), c.asideExpected);
    if (c.asideExpected) {
      // The file is set aside byte for byte, even when it is empty.
      EXPECT_EQ(jxTestReadFile(StorePath() + ".corrupt"), c.bytes);
    }
    // Whatever was there, the next save writes a whole new store.
    h->RecordScore(1, false, "");
    // Just the new score is there. The row with 5 that some of the cases contain was not taken
    // over.
    EXPECT_EQ(Make(false)->GetScoreCount(true), 1);
    std::remove((StorePath() + ".corrupt").c_str());
    std::remove(StorePath().c_str());
  }
}

// Saving off means that the file is left alone in every state. A good store and a damaged one are
// both read, and neither is changed or moved.
TEST_F(Hiscores, WithSavingOffTheStoreIsReadButNeverWrittenNorMoved) {
  {
    auto h = Make();
    h->RecordScore(10, false, "");
  }
  const std::string before = jxTestReadFile(StorePath());
  {
    auto h = Make(false);
    // The store's 10 is loaded, so switching saving off does not switch off reading.
    EXPECT_EQ(h->GetScoreCount(true), 1);
    h->RecordScore(20, false, "");
    h->KeepMedal("Fast", TJxHiscores::kMedalPerGame, "");
    // With saving off this answers true although nothing is written, so a caller does not take it
    // for a failed save.
    EXPECT_TRUE(h->SavePreferences());
  }
  EXPECT_EQ(jxTestReadFile(StorePath()), before);
  std::string bad = before;
  bad[0] ^= 1;
  Put(StorePath(), bad);
  {
    // The garbled header holds no row: the row is read all the same.
    auto h = Make(false);
    EXPECT_EQ(h->GetScoreCount(true), 1);
    h->RecordScore(20, false, "");
  }
  // A damaged file is normally set aside on loading, but that would change the folder too, so here
  // it stays where it is.
  EXPECT_EQ(jxTestReadFile(StorePath()), bad);
  EXPECT_FALSE(jxTestPathExists(StorePath() + ".corrupt"));
}

// A save that fails halfway keeps the old file whole and says so; the next
// save writes everything.
TEST_F(Hiscores, AWriteFailingHalfwayLeavesTheOldStoreIntact) {
  auto h = Make();
  h->RecordScore(10, false, "");
  const std::string before = jxTestReadFile(StorePath());
  {
    // The faults last only for this block, so the save after it writes normally again.
    TSafeWriteFaultScope faults;
    bool half = true;
    // The first write of more than 16 bytes really stores half its data and reports that, as a
    // disk that is filling up would. Every other write fails with ENOSPC, so the rest can never
    // follow.
    faults.mWrite = [&half](int fd, const void* data, size_t size) -> ssize_t {
      if (half && size > 16) {
        half = false;
        return write(fd, data, size / 2);
      }
      errno = ENOSPC;
      return -1;
    };
    TDbgCapture log;
    h->RecordScore(20, false, "");
    // The score is recorded in memory although its save failed, and one line tells of it.
    EXPECT_EQ(log.Count("TJxHiscores: user:hiscore.dat not saved"), 1u);
    EXPECT_FALSE(h->SavePreferences());
  }
  EXPECT_EQ(jxTestReadFile(StorePath()), before);
  // The half-written file is gone too, so failed saves do not pile up in the folder.
  EXPECT_EQ(jxTestListFolder(mRoot + "/home/user"), std::set<std::string>{"hiscore.dat"});
  EXPECT_TRUE(h->SavePreferences());
  // The later save contains the 20 whose own save had failed, beside the 10.
  EXPECT_EQ(Make(false)->GetScoreCount(true), 2);
}

TEST_F(Hiscores, WithoutAUserFolderASaveFailsWithOneLine) {
  // Takes away every user folder, so a "user:" path leads nowhere.
  TFile::SetUserDataDirs("", "", "", "");
  auto h = Make();
  // Opened after construction, so only what the save itself logs is counted.
  TDbgCapture log;
  EXPECT_FALSE(h->SavePreferences());
  EXPECT_EQ(log.Count("user:hiscore.dat"), 1u);
}

// A damaged store that cannot be moved aside is never written over; once it
// can be moved, the next save moves it and writes.
TEST_F(Hiscores, ADamagedStoreThatCannotBeMovedIsNeverOverwritten) {
  // The extra byte means that the file is no longer made of whole blocks, so it counts as damaged.
  const std::string bad = mCodec.Store("<score") + "x";
  Put(StorePath(), bad);
  // Declared outside the block, because the same object must go on after the fault has ended.
  std::unique_ptr<TJxHiscores> h;
  {
    TSafeWriteFaultScope faults;
    // Makes the move fail with an access error before it begins.
    faults.mBeforeSetAside = [](const std::string&) { return EACCES; };
    TDbgCapture log;
    h = Make();
    EXPECT_EQ(log.Count("cannot be moved aside"), 1u);
    h->RecordScore(10, false, "");
    EXPECT_FALSE(h->SavePreferences());
    // One line for the save made by RecordScore and one for the direct call. Each save tries the
    // move again and gives up when it fails.
    EXPECT_EQ(log.Count("not saved: the damaged file there is kept"), 2u);
  }
  EXPECT_EQ(jxTestReadFile(StorePath()), bad);
  // The fault is over, so this save first moves the damaged file away and then writes.
  EXPECT_TRUE(h->SavePreferences());
  EXPECT_EQ(jxTestReadFile(StorePath() + ".corrupt"), bad);
  // The score recorded while nothing could be saved was kept in memory and is now in the store.
  EXPECT_EQ(Make(false)->GetScoreCount(true), 1);
}
