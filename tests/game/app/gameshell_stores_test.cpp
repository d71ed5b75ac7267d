// The player's saved data across starts that meet a settings file that
// cannot be read, a store key that is not the stores', a damaged preference
// store or a missing one beside its backup: the whole shell on the sample
// content, a user folder played once, then one start with the fault and one
// with good content again, which still shows the player and her progress;
// no whole file is set aside or lost on the way.
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "app/settings.h"
#include "core/hiscores/jxhiscores.h"
#include "gameshell_fixture.h"

namespace gameshelltest {
namespace {

// What a start shows of the player.
struct SStoresPlayerSeen {
  int users = -1;
  std::string name;
  int lastLevel = -1;
  int wins = -1;
  int bestScore = -1;
  bool operator==(const SStoresPlayerSeen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SStoresPlayerSeen& p) {
  return out << p.users << " users, \"" << p.name << "\", level " << p.lastLevel << ", " << p.wins << " wins, best "
             << p.bestScore;
}

SStoresPlayerSeen StoresSeePlayer() {
  SStoresPlayerSeen seen;
  TSettings* settings = TSettings::GetInstance();
  if (!settings) return seen;
  seen.users = settings->GetNumUsers();
  seen.name = settings->GetCurrentUserName().get_utf8();
  seen.lastLevel = settings->GetLastLevelReachedForVenue(1);
  seen.wins = settings->GetWinCount();
  int32_t score = -1, rank = 0;
  str data;
  if (settings->GetHiscores() &&
      settings->GetHiscores()->GetUserBestScore(TJxHiscores::kBestLocal, &score, &rank, &data))
    seen.bestScore = score;
  return seen;
}

// Every file of a folder and its bytes.
std::map<std::string, std::string> StoresFolderBytes(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const std::string& name : jxTestListFolder(folder))
    if (std::filesystem::is_regular_file(folder + "/" + name)) files[name] = jxTestReadFile(folder + "/" + name);
  return files;
}

// A user folder played once: a player with progress and a score, seen again
// at a second start, so that the store has the backup every save keeps.
class PlayerStores : public GameShellTest {
 protected:
  const SStoresPlayerSeen mPlayed{1, "Ann", 4, 3, 4321};

  // Plays her into the user folder; `files` gets its files and their bytes.
  void PlayFolder(std::map<std::string, std::string>* files) {
    mOnEnter = [] {
      TSettings* settings = TSettings::GetInstance();
      settings->CreateNewUser(str("Ann"));
      settings->SetLastLevelReachedForVenue(1, 4);
      settings->SetWinCount(3);
      settings->GetHiscores()->RecordScore(4321, true, str());
    };
    ASSERT_EQ(RunGame("400 terminate\n"), 0);
    SStoresPlayerSeen seen;
    mOnEnter = [&] { seen = StoresSeePlayer(); };
    ASSERT_EQ(RunGame("400 terminate\n"), 0);
    ASSERT_EQ(seen, mPlayed);
    *files = StoresFolderBytes(mUserDir);
    ASSERT_TRUE(files->count("prefs.dat") && files->count("prefs.dat.bak") && files->count("hiscore.dat"));
  }
  // The user folder as it was played, and nothing else.
  void RestoreFolder(const std::map<std::string, std::string>& files) {
    std::filesystem::remove_all(mUserDir);
    std::filesystem::create_directories(mUserDir);
    for (const auto& [name, bytes] : files) jxTestWriteFile(mUserDir + "/" + name, bytes);
  }
};

}  // namespace

// Settings file missing, empty or cut short: no store key, which reads and
// saves nothing, so the start ends with status 1 and one line naming the
// setting, before any store is opened; every file stays as it was. "prefs.dat"
// random, zeroed, empty or cut short with a whole backup beside it: the
// backup is loaded (one line), the damaged file set aside. Either way the
// next start with good content shows the player as she was.
TEST_F(PlayerStores, ABadSettingsFileOrADamagedStoreLosesNoPlayer) {
  const SStoresPlayerSeen& played = mPlayed;
  std::map<std::string, std::string> playedFiles;
  ASSERT_NO_FATAL_FAILURE(PlayFolder(&playedFiles));
  const std::string user = mUserDir;
  SStoresPlayerSeen seen;
  const std::string prefs = playedFiles.at("prefs.dat");
  const std::string goodSettings = ReadContent("settings.xml");

  std::string random(prefs.size(), '\0');
  uint32_t seed = 61;
  for (char& c : random) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
  const struct {
    const char* what;
    std::optional<std::string> settings;  // nullopt: the file is removed
    std::optional<std::string> store;     // nullopt: "prefs.dat" as played
  } cases[] = {
      {"settings file missing", std::nullopt, std::nullopt},
      {"settings file empty", "", std::nullopt},
      {"settings file cut short", goodSettings.substr(0, goodSettings.size() / 2), std::nullopt},
      {"store random", goodSettings, random},
      {"store zeroed", goodSettings, std::string(prefs.size(), '\0')},
      {"store empty", goodSettings, ""},
      {"store cut short", goodSettings, prefs.substr(0, prefs.size() / 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RestoreFolder(playedFiles);
    if (c.settings) WriteContent("settings.xml", *c.settings);
    else std::filesystem::remove(Content("settings.xml"));
    if (c.store) jxTestWriteFile(user + "/prefs.dat", *c.store);

    TDbgCapture log;
    mOnEnter = [&] { seen = StoresSeePlayer(); };
    ASSERT_EQ(RunGame("400 terminate\n"), c.store ? 0 : 1);
    const std::map<std::string, std::string> after = StoresFolderBytes(user);
    if (!c.store) {
      // No key: no store is opened, let alone judged; each stays as it was.
      EXPECT_EQ(seen, SStoresPlayerSeen());
      EXPECT_EQ(log.Count("The setting \"encryptionkey\" (assets/settings.xml) is empty, which no player store can "
                          "be read or saved under: none is opened, and the game ends with status 1"),
                1u);
      EXPECT_EQ(log.Count("TPrefs"), 0u);
      EXPECT_EQ(log.Count("TJxHiscores"), 0u);
      EXPECT_EQ(log.Count("moved aside"), 0u);
      EXPECT_EQ(log.Count("Checksum did not match"), 0u);
      for (const char* name : {"prefs.dat", "prefs.dat.bak", "hiscore.dat"})
        EXPECT_TRUE(after.count(name) && after.at(name) == playedFiles.at(name)) << name;
    } else {
      // The damaged start already shows her, from the backup.
      EXPECT_EQ(seen, played);
      EXPECT_EQ(log.Count("its backup user:prefs.dat.bak is whole and was loaded instead"), 1u);
      EXPECT_TRUE(after.count("hiscore.dat") && after.at("hiscore.dat") == playedFiles.at("hiscore.dat"));
    }
    // Only the damaged file was set aside, whole.
    std::set<std::string> aside;
    for (const auto& [name, bytes] : after)
      if (name.find(".corrupt") != std::string::npos) {
        aside.insert(name);
        EXPECT_TRUE(c.store && bytes == *c.store) << name;
      }
    EXPECT_EQ(aside.size(), c.store ? 1u : 0u);

    WriteContent("settings.xml", goodSettings);
    seen = SStoresPlayerSeen();
    ASSERT_EQ(RunGame("400 terminate\n"), 0);
    EXPECT_EQ(seen, played);
  }
}

// A played folder started with a store key that is not the stores' (a
// letter of "encryptionkey" changed, or the key cut short), each store file
// whole, cut short or missing: every file that can still be read says the
// key is not its own, so the start ends with status 1 and one line that
// names each of them by its path on disk and the two ways on, before the
// settings, the score file or any screen; every file is left as it was. A
// key the cipher refuses (a letter that is not ASCII, pasted in) is known
// wrong before any store is opened: its own line, the same end. The next
// start with the right key shows the player and her progress, from the
// newest file that holds her; with no preference file left, it reads the
// score file rather than setting it aside. Under the right key, a missing
// store beside a whole backup or one cut short gives the player from the
// backup, saved again; a score file with a byte of its body changed is set
// aside whole, and the player plays on.
TEST_F(PlayerStores, AWrongStoreKeyOrADamagedStoreLosesNoPlayer) {
  const SStoresPlayerSeen& played = mPlayed;
  std::map<std::string, std::string> playedFiles;
  ASSERT_NO_FATAL_FAILURE(PlayFolder(&playedFiles));
  const std::string user = mUserDir;
  SStoresPlayerSeen seen;
  const std::string goodSettings = ReadContent("settings.xml");
  const std::string goodKey = "V2VkZGluZ1BM";
  ASSERT_NE(goodSettings.find("<encryptionkey>" + goodKey + "</encryptionkey>"), std::string::npos);

  // The line that a wrong key proven by `files` writes.
  auto proven = [&](std::vector<std::string> files) {
    std::string names;
    for (size_t i = 0; i < files.size(); ++i)
      names += (i == 0 ? "" : i + 1 == files.size() ? " and " : ", ") + user + "/" + files[i];
    const bool one = files.size() == 1;
    return "The player's file" + std::string(one ? " " : "s ") + names + (one ? " does" : " do") +
           " not decipher under the setting \"encryptionkey\" (assets/settings.xml): nothing was changed; set it to "
           "the key " + (one ? "it was" : "they were") + " written with, or move " + (one ? "it" : "them") +
           " away to start afresh";
  };
  const std::string refused = "The setting \"encryptionkey\" (assets/settings.xml) is not ASCII, which no player "
                              "store can be read or saved under: none is opened, and the game ends with status 1";
  const std::string all[] = {"prefs.dat", "prefs.dat.bak", "hiscore.dat"};
  enum class EFile { kAsPlayed, kRemoved, kCut };
  // No player: only the score file is left.
  const SStoresPlayerSeen scoresOnly;
  SStoresPlayerSeen noScore = played;
  noScore.bestScore = -1;
  const struct {
    const char* what;
    const char* key;  // null: the right key
    EFile store;
    EFile backup;
    bool scores;  // hiscore.dat as played; else its body has a byte changed
    std::string line;
    const SStoresPlayerSeen* after;  // what the next start with the right key shows
  } cases[] = {
      {"a letter of the key changed", "V2VkZGlvZ1BM", EFile::kAsPlayed, EFile::kAsPlayed, true,
       proven({all[0], all[1], all[2]}), &played},
      {"the key cut short", "short", EFile::kAsPlayed, EFile::kAsPlayed, true, proven({all[0], all[1], all[2]}),
       &played},
      {"the last letter not ASCII", "V2VkZGluZ1B\xC3\xA9", EFile::kAsPlayed, EFile::kAsPlayed, true, refused, &played},
      {"a non-breaking space pasted in", "V2VkZGluZ1BM\xC2\xA0", EFile::kAsPlayed, EFile::kAsPlayed, true, refused,
       &played},
      {"a typographic quote pasted in", "V2VkZGluZ1BM\xE2\x80\x9D", EFile::kAsPlayed, EFile::kAsPlayed, true, refused,
       &played},
      {"prefs.dat missing beside its backup, a letter of the key changed", "V2VkZGlvZ1BM", EFile::kRemoved,
       EFile::kAsPlayed, true, proven({all[1], all[2]}), &played},
      {"prefs.dat cut short beside its backup, a letter of the key changed", "V2VkZGlvZ1BM", EFile::kCut,
       EFile::kAsPlayed, true, proven({all[0], all[1], all[2]}), &played},
      {"prefs.dat cut short without a backup, a letter of the key changed", "V2VkZGlvZ1BM", EFile::kCut,
       EFile::kRemoved, true, proven({all[0], all[2]}), &played},
      {"both preference files cut short, a letter of the key changed", "V2VkZGlvZ1BM", EFile::kCut, EFile::kCut, true,
       proven({all[0], all[1], all[2]}), &played},
      {"prefs.dat missing beside a backup cut short, a letter of the key changed", "V2VkZGlvZ1BM", EFile::kRemoved,
       EFile::kCut, true, proven({all[1], all[2]}), &played},
      {"no preference file beside the score file, a letter of the key changed", "V2VkZGlvZ1BM", EFile::kRemoved,
       EFile::kRemoved, true, proven({all[2]}), &scoresOnly},
      {"prefs.dat missing beside its backup", nullptr, EFile::kRemoved, EFile::kAsPlayed, true,
       "TPrefs: user:prefs.dat is missing; its backup user:prefs.dat.bak is whole and was loaded instead", &played},
      {"prefs.dat missing beside a backup cut short", nullptr, EFile::kRemoved, EFile::kCut, true,
       "TPrefs: user:prefs.dat is missing and its backup user:prefs.dat.bak is damaged at offset", &played},
      {"a byte of the score file's body changed", nullptr, EFile::kAsPlayed, EFile::kAsPlayed, false,
       "HiScores: Checksum did not match! Ignoring saved score data.", &noScore},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::map<std::string, std::string> files = playedFiles;
    for (const auto& [name, how] : {std::pair{"prefs.dat", c.store}, std::pair{"prefs.dat.bak", c.backup}}) {
      if (how == EFile::kRemoved) files.erase(name);
      if (how == EFile::kCut) files[name].resize(files[name].size() - 5);
    }
    if (!c.scores) files["hiscore.dat"][files["hiscore.dat"].size() / 2] ^= 0x01;
    RestoreFolder(files);
    if (c.key) SetSetting("encryptionkey", c.key);

    TDbgCapture log;
    mOnEnter = [&] { seen = StoresSeePlayer(); };
    ASSERT_EQ(RunGame("400 terminate\n"), c.key ? 1 : 0);
    const std::map<std::string, std::string> after = StoresFolderBytes(user);
    EXPECT_EQ(log.Count(c.line), 1u) << testing::PrintToString(log.Lines());
    EXPECT_EQ(log.Count("TEncrypt"), 0u);
    if (c.key) {
      // The start ended before the settings: nothing was shown, and nothing
      // was written over her, set aside, or put in the place of a file she
      // lacks.
      EXPECT_EQ(seen, SStoresPlayerSeen());
      EXPECT_EQ(log.Count("TJxHiscores"), 0u);
      EXPECT_EQ(log.Count("moved aside"), 0u);
      for (const auto& [name, bytes] : after)
        EXPECT_TRUE(name == "time.dat" || (files.count(name) && files.at(name) == bytes)) << name;
      for (const auto& [name, bytes] : files) EXPECT_EQ(after.count(name), 1u) << name;
    } else if (c.scores) {
      // Read from the backup and saved again.
      EXPECT_EQ(seen, played);
      EXPECT_TRUE(after.count("prefs.dat"));
      EXPECT_TRUE(after.count("hiscore.dat") && after.at("hiscore.dat") == playedFiles.at("hiscore.dat"));
    } else {
      EXPECT_EQ(seen, noScore);
      EXPECT_TRUE(after.count("hiscore.dat.corrupt") && after.at("hiscore.dat.corrupt") == files.at("hiscore.dat"));
    }

    WriteContent("settings.xml", goodSettings);
    seen = SStoresPlayerSeen();
    TDbgCapture rightKey;
    ASSERT_EQ(RunGame("400 terminate\n"), 0);
    if (c.after == &scoresOnly) {
      EXPECT_EQ(seen.users, 0);
    } else {
      EXPECT_EQ(seen, *c.after);
    }
    EXPECT_EQ(rightKey.Count("Checksum did not match"), 0u);
    const std::map<std::string, std::string> later = StoresFolderBytes(user);
    if (c.key && c.after == &scoresOnly) {
      EXPECT_TRUE(later.count("hiscore.dat") && later.at("hiscore.dat") == playedFiles.at("hiscore.dat"));
    }
    for (const auto& [name, bytes] : later)
      if (name.find(".corrupt") != std::string::npos) {
        // Only what was damaged, whole.
        const std::string original = name.substr(0, name.find(".corrupt"));
        EXPECT_TRUE(files.count(original) && files.at(original) == bytes && bytes != playedFiles.at(original)) << name;
      }
  }
}

}  // namespace gameshelltest

namespace gameshelltest {

// The faults that still lost or stranded a player once every file had its
// say, each as a start of the real game meets it: the older store beside a
// store of the new kind, a short store that a wrong key happened to pass, a
// garbled install key, one flipped byte of the score file, an erased score
// file, and a refused start beside only the older store. Each start ends as
// it must, and the next one with the right key shows the player.
TEST_F(PlayerStores, NoFaultOfTheStoresLosesOrStrandsThePlayer) {
  const SStoresPlayerSeen& played = mPlayed;
  std::map<std::string, std::string> playedFiles;
  ASSERT_NO_FATAL_FAILURE(PlayFolder(&playedFiles));
  const std::string user = mUserDir;
  const std::string older = (std::filesystem::path(user).parent_path() / "Library" / "Preferences" / "Bellwyn" /
                             "prefs.dat")
                                .string();
  const std::string goodSettings = ReadContent("settings.xml");
  // Another player's store, as an earlier version would have left it at the
  // older place.
  std::string cleo;
  {
    const std::map<std::string, std::string> kept = StoresFolderBytes(user);
    RestoreFolder({});
    mOnEnter = [] { TSettings::GetInstance()->CreateNewUser(str("Cleo")); };
    ASSERT_EQ(RunGame("400 terminate\n"), 0);
    cleo = jxTestReadFile(user + "/prefs.dat");
    ASSERT_NE(cleo, "<missing>");
  }
  SStoresPlayerSeen seen;
  auto start = [&](const char* key) {
    if (key) SetSetting("encryptionkey", key);
    seen = SStoresPlayerSeen();
    mOnEnter = [&] { seen = StoresSeePlayer(); };
    const int status = RunGame("400 terminate\n");
    WriteContent("settings.xml", goodSettings);
    return status;
  };
  auto flipped = [](std::string bytes, size_t at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 0x10);
    return bytes;
  };

  {
    SCOPED_TRACE("the older store beside a missing store and a whole backup");
    std::map<std::string, std::string> files = playedFiles;
    files.erase("prefs.dat");
    RestoreFolder(files);
    jxTestWriteFile(older, cleo);
    ASSERT_EQ(start(nullptr), 0);
    EXPECT_EQ(seen, played);
    EXPECT_EQ(jxTestReadFile(older), cleo) << "a store of the new kind was there: nothing copied or renamed";
    ASSERT_EQ(start(nullptr), 0);
    EXPECT_EQ(seen, played);
    std::filesystem::remove(older);
  }
  {
    SCOPED_TRACE("a store cut to 60 bytes beside a whole backup and score file, another key");
    std::map<std::string, std::string> files = playedFiles;
    files["prefs.dat"].resize(60);
    RestoreFolder(files);
    TDbgCapture log;
    ASSERT_EQ(start("6MfDyRdLMKrE"), 1);
    EXPECT_EQ(log.Count("do not decipher under the setting \"encryptionkey\" (assets/settings.xml)"), 1u);
    const std::map<std::string, std::string> after = StoresFolderBytes(user);
    // Only the clock's own file is written, as at every start.
    for (const auto& [name, bytes] : files)
      EXPECT_TRUE(name == "time.dat" || (after.count(name) && after.at(name) == bytes)) << name;
    for (const auto& [name, bytes] : after) EXPECT_TRUE(name == "time.dat" || files.count(name)) << name;
    ASSERT_EQ(start(nullptr), 0);
    EXPECT_EQ(seen, played);
  }
  for (const size_t at : {size_t{20}, size_t{44}}) {
    SCOPED_TRACE("no backup, a byte of an install key chunk flipped at " + std::to_string(at));
    std::map<std::string, std::string> files = playedFiles;
    files.erase("prefs.dat.bak");
    files["prefs.dat"] = flipped(files["prefs.dat"], at);
    RestoreFolder(files);
    ASSERT_EQ(start(nullptr), 0);
    EXPECT_EQ(seen, played);
    ASSERT_EQ(start(nullptr), 0);
    EXPECT_EQ(seen, played);
  }
  {
    SCOPED_TRACE("a byte of the score file's text flipped before its rows");
    std::map<std::string, std::string> files = playedFiles;
    files["hiscore.dat"] = flipped(files["hiscore.dat"], 3);
    RestoreFolder(files);
    ASSERT_EQ(start(nullptr), 0);
    EXPECT_EQ(seen, played);
    EXPECT_EQ(jxTestReadFile(user + "/hiscore.dat.corrupt"), files["hiscore.dat"]);
    ASSERT_EQ(start(nullptr), 0);
    EXPECT_EQ(seen, played);
  }
  {
    SCOPED_TRACE("no preference store, a score file of erased flash");
    const std::string erased(184, '\xFF');
    RestoreFolder({{"hiscore.dat", erased}});
    TDbgCapture log;
    ASSERT_EQ(start(nullptr), 0);
    EXPECT_EQ(log.Count("encryptionkey"), 0u);
    EXPECT_EQ(jxTestReadFile(user + "/hiscore.dat.corrupt"), erased);
  }
  {
    SCOPED_TRACE("another key beside only the older store");
    RestoreFolder({});
    jxTestWriteFile(older, cleo);
    TDbgCapture log;
    ASSERT_EQ(start("6MfDyRdLMKrE"), 1);
    EXPECT_EQ(log.Count("The player's file " + older + " does not decipher"), 1u) << testing::PrintToString(log.Lines());
    EXPECT_FALSE(std::filesystem::exists(user + "/prefs.dat")) << "a refused start copies nothing";
    EXPECT_EQ(jxTestReadFile(older), cleo);
    // Moved away as the line says, the next start is a first one.
    const std::string away = older + ".away";
    std::filesystem::rename(older, away);
    ASSERT_EQ(start("6MfDyRdLMKrE"), 0);
    EXPECT_EQ(seen.users, 0);
    std::filesystem::rename(away, older);
  }
  {
    SCOPED_TRACE("the older store alone, the right key: copied in once");
    RestoreFolder({});
    ASSERT_EQ(start(nullptr), 0);
    EXPECT_EQ(seen.users, 1);
    EXPECT_EQ(seen.name, "Cleo");
    EXPECT_FALSE(std::filesystem::exists(older));
    EXPECT_EQ(jxTestReadFile(older + ".copied"), cleo);
    // Every store of the new kind gone again: the older store does not come
    // back over it.
    RestoreFolder({});
    ASSERT_EQ(start(nullptr), 0);
    EXPECT_EQ(seen.users, 0);
  }
}

}  // namespace gameshelltest
