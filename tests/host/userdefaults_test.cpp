// The user defaults: round trip, corrupt files set aside, atomic writes and
// reported failures.
#include "host/userdefaults.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "base/debug.h"
#include "host/bundle.h"
#include "host/hostfacts_support.h"
#include "host/safewrite.h"
#include "support/kill_in_write.h"

using namespace CV52;

namespace {

// Exercises a key-value store that reads its JSON file on construction, changes values in memory
// and writes them out on Synchronize. Most tests use a fresh temporary folder, write through one
// store and open a second on the same path, so that what they read must have come from the disk.
// Damaged files are expected to be moved aside, and failed or interrupted writes to leave the
// previous file whole. Hooks from the safe-write support make single steps fail, and listing the
// folder reveals leftover files.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> out;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.push_back(e->d_name);
    closedir(d);
  }
  return out;
}

}  // namespace

TEST(UserDefaults, RoundTripThroughTheFile) {
  TTempDir dir;
  const std::string path = dir / "userdefaults.json";
  {
    TUserDefaults store(str(path.c_str()));
    EXPECT_FALSE(store.HasKey("JX_INSTALL_ID_KEY"));
    EXPECT_STREQ(store.GetString("JX_INSTALL_ID_KEY", "none").get_utf8(), "none");
    store.SetString("JX_INSTALL_ID_KEY", "6F1C2E4A-0000-4000-8000-000000000001");
    // Quotes, a backslash, a line break and a letter outside ASCII all need correct escaping or
    // encoding to survive the JSON file.
    store.SetString("name", "Zoë \"quoted\" \\ line\nbreak");
    store.SetString("empty", "");
    store.SetString("gone", "soon");
    store.RemoveKey("gone");
    // Nothing reaches the disk before Synchronize.
    EXPECT_FALSE(Exists(path));
    ASSERT_TRUE(store.Synchronize());
  }
  // Readable and writable by the owner alone.
  EXPECT_EQ(ModeOf(path), 0600);
  TUserDefaults again(str(path.c_str()));
  EXPECT_STREQ(again.GetString("JX_INSTALL_ID_KEY").get_utf8(), "6F1C2E4A-0000-4000-8000-000000000001");
  EXPECT_STREQ(again.GetString("name").get_utf8(), "Zoë \"quoted\" \\ line\nbreak");
  EXPECT_TRUE(again.HasKey("empty"));
  // An empty text is a stored value, so the fallback must not replace it. Only a missing key or a
  // value of another kind yields the fallback.
  EXPECT_STREQ(again.GetString("empty", "fallback").get_utf8(), "");
  EXPECT_FALSE(again.HasKey("gone"));
  // Only the store file is left in the folder: no temporary files.
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"userdefaults.json"});
}

TEST(UserDefaults, ValuesOtherThanTextAreKept) {
  TTempDir dir;
  const std::string path = dir / "userdefaults.json";
  PutFile(path, R"({"count": 3, "list": [1, "two"], "text": "x"})");
  TUserDefaults store(str(path.c_str()));
  EXPECT_TRUE(store.HasKey("count"));
  // The key exists but holds a number, which GetString does not convert: it answers the fallback
  // instead of "3".
  EXPECT_STREQ(store.GetString("count", "not text").get_utf8(), "not text");
  // Changing one text makes the store rewrite the whole file, which is where the number and the
  // list could get lost.
  store.SetString("text", "y");
  ASSERT_TRUE(store.Synchronize());
  TUserDefaults again(str(path.c_str()));
  EXPECT_STREQ(again.GetString("text").get_utf8(), "y");
  const std::string written = ReadFile(path).value_or("");
  EXPECT_NE(written.find("\"count\" : 3"), std::string::npos) << written;
  EXPECT_NE(written.find("\"two\""), std::string::npos) << written;
}

TEST(UserDefaults, UnreadableFileIsSetAsideNeverOverwritten) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"garbage", "{\"JX_INSTALL_ID_KEY\": \"abc\""},
      {"array", "[\"a\", \"b\"]"},
      {"trailing", "{\"a\": \"b\"} extra"},
      {"empty", ""},
      {"deep", std::string(5000, '[') + std::string(5000, ']')},
      {"too large", "{\"a\": \"" + std::string(TUserDefaults::kMaxFileBytes, 'x') + "\"}"},
  };
  // Not all rows are broken JSON. The array is valid but is not an object, and the oversized row
  // is a proper object whose 9 bytes of wrapping take it past kMaxFileBytes.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTempDir dir;
    const std::string path = dir / "userdefaults.json";
    PutFile(path, c.bytes);
    TDbgCapture log;
    TUserDefaults store(str(path.c_str()));
    EXPECT_EQ(log.Count("set aside"), 1u);
    EXPECT_TRUE(log.Contains(path));
    EXPECT_FALSE(store.HasKey("JX_INSTALL_ID_KEY"));
    EXPECT_FALSE(Exists(path));
    // ReadFile's result equals the bytes only if the file exists, so this checks both the move and
    // the unchanged content, even for the empty row.
    EXPECT_EQ(ReadFile(path + ".corrupt"), c.bytes);
    // A new store is written beside the one set aside.
    store.SetString("JX_INSTALL_ID_KEY", "new");
    ASSERT_TRUE(store.Synchronize());
    EXPECT_EQ(ReadFile(path + ".corrupt"), c.bytes);
    EXPECT_STREQ(TUserDefaults(str(path.c_str())).GetString("JX_INSTALL_ID_KEY").get_utf8(), "new");
  }
}

TEST(UserDefaults, UnreadableFileThatCannotBeSetAsideBlocksWrites) {
  TTempDir dir;
  const std::string path = dir / "userdefaults.json";
  PutFile(path, "not json");
  // The move aside fails as on a busy or read-only file system.
  TSafeWriteFaultScope faults;
  // The hook returns an error number, which makes the move fail with that error. The log line
  // below carries its system text.
  faults.mBeforeSetAside = [](const std::string&) { return EROFS; };
  TDbgCapture log;
  TUserDefaults store(str(path.c_str()));
  EXPECT_FALSE(store.Load());
  EXPECT_TRUE(log.Contains("cannot be set aside (Read-only file system)"));
  store.SetString("k", "v");
  // The damaged file is still the only copy of the user's data, so saving is refused instead of
  // replacing it.
  EXPECT_FALSE(store.Synchronize());
  EXPECT_EQ(ReadFile(path), "not json");
}

TEST(UserDefaults, EachUnreadableFileIsSetAsideUnderItsOwnName) {
  TTempDir dir;
  const std::string path = dir / "userdefaults.json";
  PutFile(path, "first damage");
  {
    // Opening this store moves the first damaged file to ".corrupt". The save then creates a good
    // file, which the next step damages again.
    TUserDefaults store(str(path.c_str()));
    store.SetString("k", "v");
    ASSERT_TRUE(store.Synchronize());
  }
  PutFile(path, "second damage");
  TDbgCapture log;
  TUserDefaults store(str(path.c_str()));
  // The comma is part of the search text and marks the end of the name, so "-10" would not match.
  EXPECT_TRUE(log.Contains("set aside as " + path + ".corrupt-1,"));
  EXPECT_FALSE(store.HasKey("k"));
  EXPECT_EQ(ReadFile(path + ".corrupt"), "first damage");
  EXPECT_EQ(ReadFile(path + ".corrupt-1"), "second damage");
}

TEST(UserDefaults, FailureBetweenWriteAndReplaceKeepsTheOldFile) {
  TTempDir dir;
  const std::string path = dir / "userdefaults.json";
  {
    TUserDefaults first(str(path.c_str()));
    first.SetString("JX_INSTALL_ID_KEY", "old");
    ASSERT_TRUE(first.Synchronize());
  }
  const std::string before = ReadFile(path).value();

  bool reached = false;
  // Held in an optional so that the fault can be lifted halfway through the test. It is still
  // lifted at the end if an assertion leaves early.
  std::optional<TSafeWriteFaultScope> faults(std::in_place);
  faults->mBeforeReplace = [&](const std::string& temp, const std::string& target) {
    reached = true;
    // The temporary file sits beside the store and already holds the whole
    // new store; the store file is still the old one.
    EXPECT_EQ(target, path);
    // rfind with position 0 looks only at the start, so this tests for a prefix; the rest of the
    // name is left open.
    EXPECT_EQ(temp.rfind(path + ".tmp-", 0), 0u) << temp;
    // Opening the temporary file as a store proves that it is complete JSON, as a half-written one
    // could not be read back.
    EXPECT_STREQ(TUserDefaults(str(temp.c_str())).GetString("JX_INSTALL_ID_KEY").get_utf8(), "new");
    EXPECT_EQ(ReadFile(path), before);
    // A non-zero answer makes the write fail at this point, before the old file is touched.
    return ECANCELED;
  };
  TUserDefaults store(str(path.c_str()));
  store.SetString("JX_INSTALL_ID_KEY", "new");
  TDbgCapture log;
  EXPECT_FALSE(store.Synchronize());
  EXPECT_TRUE(reached);
  EXPECT_EQ(log.Lines().size(), 1u);
  EXPECT_TRUE(log.Contains(path));
  EXPECT_EQ(ReadFile(path), before);
  // A write that fails in a living process has to remove its own temporary file, unlike the killed
  // one in the next test.
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"userdefaults.json"});
  // Still unsaved: the next Synchronize writes it.
  faults.reset();
  ASSERT_TRUE(store.Synchronize());
  EXPECT_STREQ(TUserDefaults(str(path.c_str())).GetString("JX_INSTALL_ID_KEY").get_utf8(), "new");
}

TEST(UserDefaults, ProcessKilledBeforeTheReplaceLeavesTheOldFile) {
  TTempDir dir;
  const std::string path = dir / "userdefaults.json";
  {
    TUserDefaults first(str(path.c_str()));
    first.SetString("JX_INSTALL_ID_KEY", "old");
    ASSERT_TRUE(first.Synchronize());
  }
  // Killed in the gap: no clean-up runs.
  const std::string temp = jxTestKillBeforeReplace([&] {
    TUserDefaults store(str(path.c_str()));
    store.SetString("JX_INSTALL_ID_KEY", "new");
    store.Synchronize();
  });
  // The temporary file has to be examined before a store is opened on the real path, because that
  // load clears away such leftovers.
  EXPECT_EQ(temp.rfind(path + ".tmp-", 0), 0u) << temp;
  // The killed write had the whole new store in its temporary file.
  EXPECT_STREQ(TUserDefaults(str(temp.c_str())).GetString("JX_INSTALL_ID_KEY").get_utf8(), "new");
  TDbgCapture log;
  TUserDefaults after(str(path.c_str()));
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_STREQ(after.GetString("JX_INSTALL_ID_KEY").get_utf8(), "old");
}

TEST(UserDefaults, TemporaryFileOfAKilledWriteIsRemovedAtTheNextLoad) {
  TTempDir dir;
  const std::string path = dir / "userdefaults.json";
  {
    TUserDefaults first(str(path.c_str()));
    first.SetString("JX_INSTALL_ID_KEY", "old");
    ASSERT_TRUE(first.Synchronize());
  }
  const std::string temp = jxTestKillBeforeReplace([&] {
    TUserDefaults store(str(path.c_str()));
    store.SetString("JX_INSTALL_ID_KEY", "new");
    store.Synchronize();
  });
  // The store file and the killed write's temporary file. Without the second, the check at the end
  // would pass with nothing to remove.
  ASSERT_EQ(Entries(dir.Path()).size(), 2u);
  TDbgCapture log;
  TUserDefaults after(str(path.c_str()));
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_STREQ(after.GetString("JX_INSTALL_ID_KEY").get_utf8(), "old");
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"userdefaults.json"}) << temp << " was left";
}

TEST(UserDefaults, FailedWriteIsLoggedAndReported) {
  TTempDir dir;
  // The folder "gone" does not exist yet, so the write has nowhere to put its file.
  const std::string path = dir / "gone/userdefaults.json";
  TUserDefaults store(str(path.c_str()));
  store.SetString("k", "v");
  TDbgCapture log;
  EXPECT_FALSE(store.Synchronize());
  EXPECT_EQ(log.Count("cannot write"), 1u);
  EXPECT_TRUE(log.Contains(path));
  // The value is kept in memory and written once the folder exists.
  ASSERT_EQ(mkdir((dir / "gone").c_str(), 0700), 0);
  EXPECT_TRUE(store.Synchronize());
  EXPECT_STREQ(TUserDefaults(str(path.c_str())).GetString("k").get_utf8(), "v");

  // A store without a file keeps values in memory and says it cannot save.
  TUserDefaults memory;
  memory.SetString("k", "v");
  EXPECT_STREQ(memory.GetString("k").get_utf8(), "v");
  // Without a path there is nothing to write to, and the caller must learn that the value will not
  // last.
  EXPECT_FALSE(memory.Synchronize());
}

TEST(UserDefaults, LoadDropsUnsavedChanges) {
  TTempDir dir;
  const std::string path = dir / "userdefaults.json";
  TUserDefaults store(str(path.c_str()));
  store.SetString("k", "saved");
  ASSERT_TRUE(store.Synchronize());
  store.SetString("k", "unsaved");
  // Load reads the file again and replaces what is in memory, so it must not be called while there
  // are changes to keep.
  EXPECT_TRUE(store.Load());
  EXPECT_STREQ(store.GetString("k").get_utf8(), "saved");
}

TEST(UserDefaults, StandardStoreLivesInTheBundlesDataFolder) {
  TTempDir dir;
  PutFile(dir / "content/Info.plist",
          "<plist><dict><key>CFBundleIdentifier</key><string>com.example.std</string>"
          "<key>CFBundleDisplayName</key><string>Std</string></dict></plist>");
  // Points the data root into the temporary folder, so the test stays away from the real user's
  // files.
  TEnvGuard env{{"JX_USER_ROOT", dir / "root"}};
  ASSERT_TRUE(TBundle::SetMainContentDir(str((dir / "content").c_str())));
  // The standard store is kept between calls. It has to be dropped after the bundle changes, or
  // Standard() would still answer with the store of the earlier bundle.
  TUserDefaults::ResetStandard();
  TUserDefaults& store = TUserDefaults::Standard();
  EXPECT_EQ(&store, &TUserDefaults::Standard());
  EXPECT_EQ(std::string(store.GetPath().get_utf8()), dir / "root/data/com.example.std/userdefaults.json");
  store.SetString("JX_INSTALL_ID_KEY", "kept");
  ASSERT_TRUE(store.Synchronize());
  // Ends the use of the reference above. The next Standard() builds a new store, so the value it
  // returns was read from the file.
  TUserDefaults::ResetStandard();
  EXPECT_STREQ(TUserDefaults::Standard().GetString("JX_INSTALL_ID_KEY").get_utf8(), "kept");
  EXPECT_EQ(ModeOf(dir / "root/data/com.example.std"), 0700);

  // No identifier: a store in memory only.
  PutFile(dir / "bare/Info.plist", "<plist><dict/></plist>");
  ASSERT_TRUE(TBundle::SetMainContentDir(str((dir / "bare").c_str())));
  TUserDefaults::ResetStandard();
  EXPECT_TRUE(TUserDefaults::Standard().GetPath().empty());
  TUserDefaults::ResetStandard();
  // Clears the content folder set here, so later tests do not inherit it.
  TBundle::SetMainContentDir(str());
}

// Dictionaries of texts: kept through the file, replaced whole, and a value
// of another kind read as none.
TEST(UserDefaults, DictionariesRoundTrip) {
  TTempDir dir;
  const std::string path = dir / "userdefaults.json";
  {
    TUserDefaults store(str(path.c_str()));
    EXPECT_TRUE(store.GetDictionary("EMAIL_DICTIONARY").empty());
    // The second entry has an empty text, which must come back as an entry and not be dropped.
    store.SetDictionary("EMAIL_DICTIONARY", {{str("p1"), str("a@b.cd")}, {str("p2"), str("")}});
    store.SetString("plain", "text");
    ASSERT_TRUE(store.Synchronize());
  }
  TUserDefaults again(str(path.c_str()));
  const std::map<str, str> expected = {{str("p1"), str("a@b.cd")}, {str("p2"), str("")}};
  EXPECT_EQ(again.GetDictionary("EMAIL_DICTIONARY"), expected);
  EXPECT_TRUE(again.GetDictionary("plain").empty()) << "a text is no dictionary";
  EXPECT_EQ(again.GetString("EMAIL_DICTIONARY", "none"), str("none")) << "a dictionary is no text";
  again.SetDictionary("EMAIL_DICTIONARY", {{str("p3"), str("x@y.zz")}});
  // p1 and p2 are gone: setting a dictionary replaces the old one and does not merge into it.
  EXPECT_EQ(again.GetDictionary("EMAIL_DICTIONARY"), (std::map<str, str>{{str("p3"), str("x@y.zz")}}));

  // Entries that are not text are left out.
  jxTestWriteFile(path, "{\"D\": {\"a\": \"1\", \"b\": 2, \"c\": {\"x\": \"y\"}}}");
  TUserDefaults mixed(str(path.c_str()));
  // "a" is kept, while "b" is a number and "c" a nested dictionary, so both are skipped without
  // spoiling the rest.
  EXPECT_EQ(mixed.GetDictionary("D"), (std::map<str, str>{{str("a"), str("1")}}));
}
