// The user, common and cache folders under the data and cache homes.
#include "host/appfolders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/debug.h"
#include "host/bundle.h"
#include "host/hostfacts_support.h"

using namespace CV52;

namespace {

// Sets the process's creation mask for one scope.
class TUmask {
 public:
  explicit TUmask(mode_t mask) : mOld(umask(mask)) {}
  ~TUmask() { umask(mOld); }

 private:
  mode_t mOld;
};

}  // namespace

TEST(AppFolders, LayoutUnderTheUserRootWithOwnerOnlyFolders) {
  TTempDir dir;
  TEnvGuard env{{"JX_USER_ROOT", dir.Path()}, {"XDG_DATA_HOME", "/nowhere/data"}, {"XDG_CACHE_HOME", "/nowhere/c"}};
  // Under a permissive mask the folders still get 0700, and under a mask that
  // takes the owner's write bit away they still get 0700.
  for (const mode_t mask : {mode_t{0}, mode_t{0277}}) {
    SCOPED_TRACE(mask);
    TUmask scope(mask);
    const std::string root = dir / (mask ? "masked" : "open");
    env.Set("JX_USER_ROOT", root);
    TAppFolders folders;
    ASSERT_TRUE(jxMakeAppFolders("com.example.wedding", "Wedding Planner", &folders));
    EXPECT_EQ(std::string(folders.mAppData.get_utf8()), root + "/data/com.example.wedding");
    EXPECT_EQ(std::string(folders.mUser.get_utf8()), root + "/data/com.example.wedding/Documents");
    EXPECT_EQ(std::string(folders.mCommon.get_utf8()),
              root + "/data/com.example.wedding/Preferences/Vantrel/Wedding Planner");
    EXPECT_EQ(std::string(folders.mCache.get_utf8()), root + "/cache/com.example.wedding/Vantrel/Wedding Planner");
    for (const std::string& path :
         {root, root + "/data", root + "/cache", std::string(folders.mAppData.get_utf8()),
          std::string(folders.mUser.get_utf8()), root + "/data/com.example.wedding/Preferences",
          root + "/data/com.example.wedding/Preferences/Vantrel", std::string(folders.mCommon.get_utf8()),
          root + "/cache/com.example.wedding/Vantrel", std::string(folders.mCache.get_utf8())})
      EXPECT_EQ(ModeOf(path), 0700) << path;
  }
}

TEST(AppFolders, ExistingFoldersAreKeptAsTheyAre) {
  TTempDir dir;
  TEnvGuard env{{"JX_USER_ROOT", dir.Path()}};
  ASSERT_EQ(mkdir((dir / "data").c_str(), 0755), 0);
  ASSERT_EQ(chmod((dir / "data").c_str(), 0755), 0);
  PutFile(dir / "data/com.example.a/Documents/prefs.dat", "kept");
  TAppFolders folders;
  ASSERT_TRUE(jxMakeAppFolders("com.example.a", "A", &folders));
  EXPECT_EQ(ModeOf(dir / "data"), 0755);
  EXPECT_EQ(ReadFile(dir / "data/com.example.a/Documents/prefs.dat"), "kept");
  // Asked again: nothing changes, nothing fails.
  ASSERT_TRUE(jxMakeAppFolders("com.example.a", "A", &folders));
}

TEST(AppFolders, XdgHomesAndTheirFallbacks) {
  TTempDir dir;
  TEnvGuard env{{"JX_USER_ROOT", std::nullopt},
                {"HOME", dir / "home"},
                {"XDG_DATA_HOME", dir / "xdata"},
                {"XDG_CACHE_HOME", dir / "xcache"}};
  EXPECT_EQ(std::string(jxGetDataHome().get_utf8()), dir / "xdata");
  EXPECT_EQ(std::string(jxGetCacheHome().get_utf8()), dir / "xcache");
  TAppFolders folders;
  ASSERT_TRUE(jxMakeAppFolders("com.example.x", "X", &folders));
  EXPECT_EQ(std::string(folders.mUser.get_utf8()), dir / "xdata/com.example.x/Documents");
  EXPECT_EQ(std::string(folders.mCache.get_utf8()), dir / "xcache/com.example.x/Vantrel/X");

  // Unset, empty or relative XDG values fall back to the home folder's.
  env.Set("XDG_DATA_HOME", std::nullopt);
  env.Set("XDG_CACHE_HOME", "relative/cache");
  EXPECT_EQ(std::string(jxGetDataHome().get_utf8()), dir / "home/.local/share");
  EXPECT_EQ(std::string(jxGetCacheHome().get_utf8()), dir / "home/.cache");
  env.Set("XDG_DATA_HOME", "");
  EXPECT_EQ(std::string(jxGetDataHome().get_utf8()), dir / "home/.local/share");
  ASSERT_TRUE(jxMakeAppFolders("com.example.x", "X", &folders));
  EXPECT_EQ(ModeOf(dir / "home/.local/share/com.example.x/Documents"), 0700);

  // The user root replaces both homes.
  env.Set("JX_USER_ROOT", dir / "root");
  EXPECT_EQ(std::string(jxGetDataHome().get_utf8()), dir / "root/data");
  EXPECT_EQ(std::string(jxGetCacheHome().get_utf8()), dir / "root/cache");
}

TEST(AppFolders, NamesThatCannotBeFoldersAndThingsInTheWay) {
  TTempDir dir;
  TEnvGuard env{{"JX_USER_ROOT", dir.Path()}};
  TAppFolders folders;
  for (const char* bad : {"", ".", ".."}) {
    TDbgCapture log;
    EXPECT_FALSE(jxMakeAppFolders(bad, "Name", &folders)) << bad;
    EXPECT_EQ(log.Count("cannot name a folder"), 1u);
  }
  EXPECT_FALSE(jxMakeAppFolders(str(std::string(256, 'a').c_str()), "Name", &folders));

  // A slash cannot climb out; an unusable bundle name gives way to the
  // identifier.
  ASSERT_TRUE(jxMakeAppFolders("../com.example", "..", &folders));
  EXPECT_EQ(std::string(folders.mCommon.get_utf8()), dir / "data/.._com.example/Preferences/Vantrel/.._com.example");
  ASSERT_TRUE(jxMakeAppFolders("com.example", "a/../b", &folders));
  EXPECT_EQ(std::string(folders.mCache.get_utf8()), dir / "cache/com.example/Vantrel/a_.._b");

  // A file where a folder belongs fails with a line naming it.
  PutFile(dir / "data/com.example.f", "not a folder");
  TDbgCapture log;
  EXPECT_FALSE(jxMakeAppFolders("com.example.f", "F", &folders));
  EXPECT_TRUE(log.Contains(dir / "data/com.example.f"));
  EXPECT_FALSE(jxMakeFolders("relative/path"));
}

// A relative user root or home counts from the folder the program was started
// in, not from the working folder of the moment (the bundle makes the content
// folder current before the first save).
TEST(AppFolders, RelativeRootsCountFromTheLaunchFolder) {
  TTempDir dir;
  const std::string launch = jxLaunchDir().get_utf8();
  ASSERT_FALSE(launch.empty());
  // The scratch folder as a person started in the launch folder names it.
  const std::string fromLaunch = std::filesystem::relative(dir.Path(), launch).string();
  ASSERT_FALSE(fromLaunch.empty());
  ASSERT_NE(fromLaunch[0], '/');
  const std::string back = jxTestCurrentDir();
  ASSERT_EQ(mkdir((dir / "content").c_str(), 0700), 0);
  ASSERT_EQ(chdir((dir / "content").c_str()), 0);
  TEnvGuard env{{"JX_USER_ROOT", fromLaunch + "/saves"},
                {"HOME", fromLaunch + "/home"},
                {"XDG_DATA_HOME", std::nullopt},
                {"XDG_CACHE_HOME", std::nullopt}};
  TAppFolders folders;
  const bool made = jxMakeAppFolders("com.example.rel", "Rel", &folders);
  const std::string dataHome = jxGetDataHome().get_utf8();
  env.Set("JX_USER_ROOT", std::nullopt);
  const std::string homeData = jxGetDataHome().get_utf8();
  const std::string homeCache = jxGetCacheHome().get_utf8();
  ASSERT_EQ(chdir(back.c_str()), 0);
  ASSERT_TRUE(made);
  const std::string real = std::filesystem::canonical(dir.Path()).string();
  EXPECT_EQ(std::filesystem::canonical(folders.mUser.get_utf8()).string(),
            real + "/saves/data/com.example.rel/Documents");
  EXPECT_EQ(std::filesystem::canonical(dataHome).string(), real + "/saves/data");
  EXPECT_EQ(ModeOf(dir / "saves/cache/com.example.rel/Vantrel/Rel"), 0700);
  EXPECT_FALSE(Exists(dir / "content/saves"));
  EXPECT_EQ(homeData, launch + "/" + fromLaunch + "/home/.local/share");
  EXPECT_EQ(homeCache, launch + "/" + fromLaunch + "/home/.cache");
}
