// The user defaults: round trip, corrupt files set aside, atomic writes and
// reported failures.
#include "host/userdefaults.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "core/debug.h"
#include "host/bundle.h"
#include "host/hostfacts_support.h"

using namespace CV52;

namespace {

// Runs a function in the gap between the flushed temporary file and the
// replace, and answers what it answers.
class TInjectingDefaults : public TUserDefaults {
 public:
  TInjectingDefaults(const str& path, std::function<bool(const std::string&)> hook)
      : TUserDefaults(path), mHook(std::move(hook)) {}

 protected:
  bool BeforeReplace(const str& tempPath) override { return mHook(tempPath.get_utf8()); }

 private:
  std::function<bool(const std::string&)> mHook;
};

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
    store.SetString("name", "Zoë \"quoted\" \\ line\nbreak");
    store.SetString("empty", "");
    store.SetString("gone", "soon");
    store.RemoveKey("gone");
    // Nothing reaches the disk before Synchronize.
    EXPECT_FALSE(Exists(path));
    ASSERT_TRUE(store.Synchronize());
  }
  EXPECT_EQ(ModeOf(path), 0600);
  TUserDefaults again(str(path.c_str()));
  EXPECT_STREQ(again.GetString("JX_INSTALL_ID_KEY").get_utf8(), "6F1C2E4A-0000-4000-8000-000000000001");
  EXPECT_STREQ(again.GetString("name").get_utf8(), "Zoë \"quoted\" \\ line\nbreak");
  EXPECT_TRUE(again.HasKey("empty"));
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
  EXPECT_STREQ(store.GetString("count", "not text").get_utf8(), "not text");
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
  // A non-empty folder under the ".corrupt" name makes the rename fail.
  PutFile(path + ".corrupt/keep", "x");
  TDbgCapture log;
  TUserDefaults store(str(path.c_str()));
  EXPECT_FALSE(store.Load());
  EXPECT_TRUE(log.Contains("cannot be set aside"));
  store.SetString("k", "v");
  EXPECT_FALSE(store.Synchronize());
  EXPECT_EQ(ReadFile(path), "not json");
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
  TInjectingDefaults store(str(path.c_str()), [&](const std::string& temp) {
    reached = true;
    // The temporary file sits beside the store and already holds the whole
    // new store; the store file is still the old one.
    EXPECT_EQ(temp.rfind(path + ".tmp-", 0), 0u) << temp;
    EXPECT_STREQ(TUserDefaults(str(temp.c_str())).GetString("JX_INSTALL_ID_KEY").get_utf8(), "new");
    EXPECT_EQ(ReadFile(path), before);
    return false;
  });
  store.SetString("JX_INSTALL_ID_KEY", "new");
  TDbgCapture log;
  EXPECT_FALSE(store.Synchronize());
  EXPECT_TRUE(reached);
  EXPECT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(ReadFile(path), before);
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"userdefaults.json"});
  // Still unsaved: the next Synchronize writes it.
  TInjectingDefaults retry(str(path.c_str()), [](const std::string&) { return true; });
  retry.SetString("JX_INSTALL_ID_KEY", "new");
  ASSERT_TRUE(retry.Synchronize());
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
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Dies in the gap, as a killed process would: no clean-up runs.
    TInjectingDefaults store(str(path.c_str()), [](const std::string&) -> bool { _exit(0); });
    store.SetString("JX_INSTALL_ID_KEY", "new");
    store.Synchronize();
    _exit(3);  // the gap was never reached
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  TDbgCapture log;
  TUserDefaults after(str(path.c_str()));
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_STREQ(after.GetString("JX_INSTALL_ID_KEY").get_utf8(), "old");
}

TEST(UserDefaults, FailedWriteIsLoggedAndReported) {
  TTempDir dir;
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
  EXPECT_FALSE(memory.Synchronize());
}

TEST(UserDefaults, LoadDropsUnsavedChanges) {
  TTempDir dir;
  const std::string path = dir / "userdefaults.json";
  TUserDefaults store(str(path.c_str()));
  store.SetString("k", "saved");
  ASSERT_TRUE(store.Synchronize());
  store.SetString("k", "unsaved");
  EXPECT_TRUE(store.Load());
  EXPECT_STREQ(store.GetString("k").get_utf8(), "saved");
}

TEST(UserDefaults, StandardStoreLivesInTheBundlesDataFolder) {
  TTempDir dir;
  PutFile(dir / "content/Info.plist",
          "<plist><dict><key>CFBundleIdentifier</key><string>com.example.std</string>"
          "<key>CFBundleDisplayName</key><string>Std</string></dict></plist>");
  TEnvGuard env{{"JX_USER_ROOT", dir / "root"}};
  ASSERT_TRUE(TBundle::SetMainContentDir(str((dir / "content").c_str())));
  TUserDefaults::ResetStandard();
  TUserDefaults& store = TUserDefaults::Standard();
  EXPECT_EQ(&store, &TUserDefaults::Standard());
  EXPECT_EQ(std::string(store.GetPath().get_utf8()), dir / "root/data/com.example.std/userdefaults.json");
  store.SetString("JX_INSTALL_ID_KEY", "kept");
  ASSERT_TRUE(store.Synchronize());
  TUserDefaults::ResetStandard();
  EXPECT_STREQ(TUserDefaults::Standard().GetString("JX_INSTALL_ID_KEY").get_utf8(), "kept");
  EXPECT_EQ(ModeOf(dir / "root/data/com.example.std"), 0700);

  // No identifier: a store in memory only.
  PutFile(dir / "bare/Info.plist", "<plist><dict/></plist>");
  ASSERT_TRUE(TBundle::SetMainContentDir(str((dir / "bare").c_str())));
  TUserDefaults::ResetStandard();
  EXPECT_TRUE(TUserDefaults::Standard().GetPath().empty());
  TUserDefaults::ResetStandard();
  TBundle::SetMainContentDir(str());
}
