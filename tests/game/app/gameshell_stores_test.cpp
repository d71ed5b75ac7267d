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
// letter of "encryptionkey" changed, or the key cut short): the preference
// store proves the key wrong in one line, and the start ends there with
// status 1, before the settings, the score file or any screen; every store
// is left as it was. So does its backup beside a "prefs.dat" that is
// missing or cut short: it is the player's last whole copy. A key the
// cipher refuses (a letter that is not ASCII, pasted in) is known wrong
// before any store is opened: its own line, the same end. The next start
// with the right key shows the player and her progress, from the backup
// where "prefs.dat" is missing or cut; nothing else was moved aside or
// written over. And a folder whose "prefs.dat" was removed beside its
// whole backup shows her from the backup.
TEST_F(PlayerStores, AWrongStoreKeyOrAMissingStoreBesideItsBackupLosesNoPlayer) {
  const SStoresPlayerSeen& played = mPlayed;
  std::map<std::string, std::string> playedFiles;
  ASSERT_NO_FATAL_FAILURE(PlayFolder(&playedFiles));
  const std::string user = mUserDir;
  SStoresPlayerSeen seen;
  const std::string goodSettings = ReadContent("settings.xml");
  const std::string goodKey = "V2VkZGluZ1BM";
  ASSERT_NE(goodSettings.find("<encryptionkey>" + goodKey + "</encryptionkey>"), std::string::npos);

  const std::string proof = " does not decipher under the configured key (configuration \"encryptionkey\"), which is "
                            "not the one it was written with";
  const std::string proven = "TPrefs: user:prefs.dat" + proof;
  const std::string provenMissing = "TPrefs: user:prefs.dat is missing, and its backup user:prefs.dat.bak" + proof;
  const std::string provenCut = "TPrefs: user:prefs.dat is not whole, and its backup user:prefs.dat.bak" + proof;
  const std::string refused = "The setting \"encryptionkey\" (assets/settings.xml) is not ASCII, which no player "
                              "store can be read or saved under: none is opened, and the game ends with status 1";
  enum class EStore { kAsPlayed, kRemoved, kCut };
  const struct {
    const char* what;
    const char* key;  // null: the right key
    EStore store;
    const std::string* line;
  } cases[] = {
      {"a letter of the key changed", "V2VkZGlvZ1BM", EStore::kAsPlayed, &proven},
      {"the key cut short", "short", EStore::kAsPlayed, &proven},
      {"the last letter not ASCII", "V2VkZGluZ1B\xC3\xA9", EStore::kAsPlayed, &refused},
      {"a non-breaking space pasted in", "V2VkZGluZ1BM\xC2\xA0", EStore::kAsPlayed, &refused},
      {"a typographic quote pasted in", "V2VkZGluZ1BM\xE2\x80\x9D", EStore::kAsPlayed, &refused},
      {"prefs.dat missing beside its backup, a letter of the key changed", "V2VkZGlvZ1BM", EStore::kRemoved,
       &provenMissing},
      {"prefs.dat cut short beside its backup, a letter of the key changed", "V2VkZGlvZ1BM", EStore::kCut,
       &provenCut},
      {"prefs.dat missing beside its backup", nullptr, EStore::kRemoved, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::map<std::string, std::string> files = playedFiles;
    if (c.store == EStore::kRemoved) files.erase("prefs.dat");
    if (c.store == EStore::kCut) files["prefs.dat"].resize(files["prefs.dat"].size() - 5);
    RestoreFolder(files);
    if (c.key) SetSetting("encryptionkey", c.key);

    TDbgCapture log;
    mOnEnter = [&] { seen = StoresSeePlayer(); };
    ASSERT_EQ(RunGame("400 terminate\n"), c.key ? 1 : 0);
    const std::map<std::string, std::string> after = StoresFolderBytes(user);
    for (const auto& [name, bytes] : after) EXPECT_EQ(name.find(".corrupt"), std::string::npos) << name;
    EXPECT_EQ(log.Count("moved aside"), 0u);
    EXPECT_EQ(log.Count("Checksum did not match"), 0u);
    EXPECT_TRUE(after.count("hiscore.dat") && after.at("hiscore.dat") == playedFiles.at("hiscore.dat"));
    if (c.key) {
      // The start ended before the settings: nothing was shown, and nothing
      // was written over her, or in the place of a file she lacks.
      EXPECT_EQ(seen, SStoresPlayerSeen());
      EXPECT_EQ(log.Count(*c.line), 1u);
      EXPECT_EQ(log.Count("TJxHiscores"), 0u);
      EXPECT_EQ(log.Count("TEncrypt"), 0u);
      for (const char* name : {"prefs.dat", "prefs.dat.bak"}) {
        EXPECT_EQ(after.count(name), files.count(name)) << name;
        EXPECT_TRUE(!files.count(name) || (after.count(name) && after.at(name) == files.at(name))) << name;
      }
    } else {
      EXPECT_EQ(seen, played);
      EXPECT_EQ(log.Count("user:prefs.dat is missing; its backup user:prefs.dat.bak is whole and was loaded instead"),
                1u);
      EXPECT_TRUE(after.count("prefs.dat"));
    }

    WriteContent("settings.xml", goodSettings);
    seen = SStoresPlayerSeen();
    TDbgCapture rightKey;
    ASSERT_EQ(RunGame("400 terminate\n"), 0);
    EXPECT_EQ(seen, played);
    if (c.key && c.store != EStore::kAsPlayed) {
      EXPECT_EQ(rightKey.Count("its backup user:prefs.dat.bak is whole and was loaded instead"), 1u);
    }
  }
}

}  // namespace gameshelltest
