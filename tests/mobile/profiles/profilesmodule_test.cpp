// The profiles module on a real preference store in a scratch user folder,
// with a sound manager whose effects and music volumes it sets; its Lua
// globals in a state of the test's own.
#include "mobile/profiles/profilesmodule.h"

#include <gtest/gtest.h>
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <lua5.1/lualib.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <utility>

#include "core/config.h"
#include "base/debug.h"
#include "core/prefs.h"
#include "core/services.h"
#include "core/sound/soundmanager.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "mobile/options/optionsmodule.h"
#include "support/fs_fixture.h"

using CV52::str;

namespace {

bool IsVersion4Uuid(const std::string& id) {
  static const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  return std::regex_match(id, form);
}

class Profiles : public TFsFixture {
 protected:
  void SetUp() override {
    CV52::TEngineServices::Reset();
    TFsFixture::SetUp();
    CV52::TConfig::Set("encryptionkey", "abcdefghiAAA");
    CV52::TSoundManager::TOptions options;
    options.mStreamingThread = false;
    mSound = std::make_unique<CV52::TSoundManager>(std::move(options));
    mModule = TProfilesModule::Create();
    ASSERT_NE(mModule, nullptr);
    mPrefs = mModule->GetPrefs();
  }

  void TearDown() override {
    if (L) lua_close(L);
    TProfilesModule::Destroy();
    mSound.reset();
    TFsFixture::TearDown();
    CV52::TEngineServices::Reset();
  }

  std::string StorePath() const { return mRoot + "/home/user/prefs.dat"; }
  // The store file's bytes, or "<missing>".
  std::string FileBytes() const {
    std::ifstream in(StorePath(), std::ios::binary);
    if (!in) return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Each save renames a new file over the old one: a new inode means the
  // store was written.
  ino_t Inode() const {
    struct stat st {};
    return stat(StorePath().c_str(), &st) == 0 ? st.st_ino : 0;
  }
  // The effects and music volumes (the master volume stays 1).
  std::pair<float, float> Volumes() const {
    return {mSound->GetVolumeForSoundGroup(0), mSound->GetVolumeForSoundGroup(1)};
  }
  void SetVolumes(float effects, float music) {
    mSound->SetTypeVolume(0, effects);
    mSound->SetTypeVolume(1, music);
  }

  // A Lua state with the module's globals; runs `chunk` and answers its
  // first result as text.
  std::string Lua(const char* chunk) {
    if (!L) {
      L = luaL_newstate();
      luaL_openlibs(L);
      mModule->RegisterLuaGlobals(L);
    }
    if (luaL_dostring(L, chunk) != 0) {
      std::string error = lua_tostring(L, -1);
      lua_settop(L, 0);
      return "error: " + error;
    }
    std::string out = lua_gettop(L) == 0           ? "none"
                      : lua_type(L, -1) == LUA_TBOOLEAN ? (lua_toboolean(L, -1) ? "true" : "false")
                      : lua_isstring(L, -1)             ? lua_tostring(L, -1)
                                                        : lua_typename(L, lua_type(L, -1));
    lua_settop(L, 0);
    return out;
  }

  std::unique_ptr<CV52::TSoundManager> mSound;
  TProfilesModule* mModule = nullptr;
  CV52::TPrefsBase* mPrefs = nullptr;
  lua_State* L = nullptr;
};

}  // namespace

// Each new profile becomes current, gets an identifier and "mapShownAlready"
// 0, and takes the sound switches of the current profile, here the global
// slot (0 when absent), which are then applied.
TEST_F(Profiles, ANewProfileIsCurrentAndTakesTheGlobalSoundSwitches) {
  struct SCase {
    int effects, music;  // -1: absent
    float effectsVolume, musicVolume;
  };
  const SCase cases[] = {{-1, -1, 1.0f, 1.0f}, {1, 0, 0.0f, 1.0f}, {0, 1, 1.0f, 0.0f}, {1, 1, 0.0f, 0.0f}};
  int n = 0;
  for (const SCase& c : cases) {
    SCOPED_TRACE(n);
    if (c.effects >= 0) mPrefs->SetInt("effectsmute", c.effects, -1, true);
    if (c.music >= 0) mPrefs->SetInt("musicmute", c.music, -1, true);
    mModule->SetCurrentUser(-1, true);
    SetVolumes(0.5f, 0.5f);
    const str name = str::getFormatted("Player %d", n);
    mModule->CreateNewUser(name);
    EXPECT_EQ(mModule->GetNumUsers(), n + 1);
    EXPECT_EQ(mModule->GetCurrentUser(), n);
    EXPECT_EQ(mModule->GetUserName(n), name);
    EXPECT_EQ(mPrefs->GetStr("mapShownAlready", "absent", n), str("0"));
    EXPECT_EQ(mPrefs->GetInt("effectsmute", -1, n), c.effects == 1 ? 1 : 0);
    EXPECT_EQ(mPrefs->GetInt("musicmute", -1, n), c.music == 1 ? 1 : 0);
    EXPECT_TRUE(IsVersion4Uuid(mPrefs->GetStr("profileid", "", n).get_utf8()));
    EXPECT_EQ(Volumes(), std::make_pair(c.effectsVolume, c.musicVolume));
    ++n;
  }
  // A new profile made while a profile is current copies that profile's
  // switches, not the global ones.
  mPrefs->SetInt("effectsmute", 0, 3, true);
  mModule->CreateNewUser("Copy");
  EXPECT_EQ(mModule->GetCurrentUser(), 4);
  EXPECT_EQ(mPrefs->GetInt("effectsmute", -1, 4), 0);
  EXPECT_EQ(mPrefs->GetInt("musicmute", -1, 4), 1);
  EXPECT_EQ(Volumes(), std::make_pair(1.0f, 0.0f));
}

TEST_F(Profiles, DeletingAProfileChoosesTheOneBeforeItOrTheLastOrNone) {
  mModule->CreateNewUser("Ann");
  mModule->CreateNewUser("Bob");
  mModule->CreateNewUser("Cy");
  mModule->DeleteUser(2);  // the one before it
  EXPECT_EQ(mModule->GetCurrentUser(), 1);
  mModule->DeleteUser(0);  // none before it: the last one left
  EXPECT_EQ(mModule->GetNumUsers(), 1);
  EXPECT_EQ(mModule->GetUserName(0), str("Bob"));
  EXPECT_EQ(mModule->GetCurrentUser(), 0);

  // The only profile goes: no current profile, and the volumes stay.
  SetVolumes(0.3f, 0.7f);
  mModule->DeleteUser(0);
  EXPECT_EQ(mModule->GetNumUsers(), 0);
  EXPECT_EQ(mModule->GetCurrentUser(), -1);
  EXPECT_EQ(mPrefs->GetInt("curuser", -7, -1), -1);
  EXPECT_EQ(Volumes(), std::make_pair(0.3f, 0.7f));
}

TEST_F(Profiles, NamesAreFoundIgnoringCase) {
  mModule->CreateNewUser("Ann Lee");
  mModule->CreateNewUser("Bob");
  const std::pair<const char*, bool> cases[] = {{"ann lee", true}, {"ANN LEE", true}, {"bOB", true},
                                                {"Ann", false},    {"", false},        {"Bobby", false}};
  for (const auto& [name, inUse] : cases) EXPECT_EQ(mModule->IsNameInUse(name), inUse) << name;
  EXPECT_EQ(Lua("return IsNameInUse('BOB')"), "true");
}

TEST_F(Profiles, ChoosingTheCurrentProfileAgainWritesOnlyWhenForced) {
  mModule->CreateNewUser("Ann");
  mPrefs->SetInt("musicmute", 1, 0, true);
  mModule->CreateNewUser("Bob");  // copies Ann's switches
  mModule->SetCurrentUser(1, true);
  const ino_t written = Inode();
  ASSERT_NE(written, 0u);
  SetVolumes(0.5f, 0.5f);

  mModule->SetCurrentUser(1, false);
  EXPECT_EQ(Inode(), written);
  EXPECT_EQ(Volumes(), std::make_pair(0.5f, 0.5f));

  mModule->SetCurrentUser(1, true);
  EXPECT_NE(Inode(), written);
  EXPECT_EQ(Volumes(), std::make_pair(1.0f, 0.0f));
  EXPECT_EQ(mModule->GetCurrentUser(), 1);
}

TEST_F(Profiles, IdentifiersAreDistinctAndAMissingOneIsMadeAndKept) {
  std::set<std::string> ids;
  for (const char* name : {"Ann", "Bob", "Cy"}) {
    mModule->CreateNewUser(name);
    const std::string id = mModule->GetProfileId().get_utf8();
    EXPECT_TRUE(IsVersion4Uuid(id)) << id;
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 3u);

  mPrefs->SetStr("profileid", "", 2, true);
  const str made = mModule->GetProfileId();
  EXPECT_TRUE(IsVersion4Uuid(made.get_utf8()));
  EXPECT_EQ(ids.count(made.get_utf8()), 0u);
  EXPECT_EQ(mPrefs->GetStr("profileid", "", 2), made);
  EXPECT_EQ(mModule->GetProfileId(), made);
  // Saved: a store read afresh from the file has it.
  CV52::TPrefs reread(false);
  EXPECT_EQ(reread.GetStr("profileid", "", 2), made);
  EXPECT_EQ(Lua("return GetProfileId()"), made.get_utf8());
}

// Indexes a script gets wrong change nothing: not the profiles, not the
// current one, not a byte of the file (which is not even rewritten).
TEST_F(Profiles, BadIndexesFromLuaLeaveTheStoreFileUnchanged) {
  EXPECT_EQ(Lua("CreateNewUser('Ann') CreateNewUser('Bob') return GetNumUsers()"), "2");
  const std::string bytes = FileBytes();
  const ino_t inode = Inode();
  ASSERT_NE(bytes, "<missing>");
  CV52::TDbgCapture log;
  const char* const calls[] = {"DeleteUser(-1)",         "DeleteUser(2)",          "DeleteUser(99)",
                               "DeleteUser(-2147483649)", "DeleteUser(1e300)",      "SetCurrentUser(-2, true)",
                               "SetCurrentUser(-1e300, true)", "SetCurrentUser(2, true)", "SetCurrentUser(1e300, true)"};
  for (const char* call : calls) {
    EXPECT_EQ(Lua(call), "none") << call;
    EXPECT_EQ(FileBytes(), bytes) << call;
    EXPECT_EQ(Inode(), inode) << call;
  }
  EXPECT_EQ(log.Count("TProfilesModule::DeleteUser: "), 5u);
  EXPECT_EQ(log.Count("TProfilesModule::SetCurrentUser: "), 2u);
  EXPECT_EQ(mModule->GetNumUsers(), 2);
  EXPECT_EQ(mModule->GetCurrentUser(), 1);
  EXPECT_EQ(mModule->GetUserName(0), str("Ann"));
  EXPECT_EQ(mModule->GetUserName(1), str("Bob"));
}

// Without a valid current profile neither the name nor an identifier is
// written anywhere (not into the global slot, not into a new profile 0).
TEST_F(Profiles, WithoutACurrentProfileNothingIsWritten) {
  struct SCase {
    const char* what;
    std::function<void(TProfilesModule*, CV52::TPrefsBase*)> setUp;
    int profiles;
  };
  const SCase cases[] = {
      {"no profiles at all", [](TProfilesModule*, CV52::TPrefsBase*) {}, 0},
      {"\"curuser\" absent",
       [](TProfilesModule*, CV52::TPrefsBase* prefs) { prefs->SetStr("name", "Ann", 0, true); }, 1},
      {"\"curuser\" -1",
       [](TProfilesModule* module, CV52::TPrefsBase*) {
         module->CreateNewUser("Ann");
         module->SetCurrentUser(-1, true);
       },
       1},
      {"\"curuser\" beyond the profiles",
       [](TProfilesModule* module, CV52::TPrefsBase* prefs) {
         module->CreateNewUser("Ann");
         prefs->SetInt("curuser", 1, -1, true);
       },
       1},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    TProfilesModule::Destroy();
    // A first start: no store, and no backup it would give way to.
    std::remove(StorePath().c_str());
    std::remove((StorePath() + ".bak").c_str());
    mModule = TProfilesModule::Create();
    mPrefs = mModule->GetPrefs();
    c.setUp(mModule, mPrefs);
    const std::string bytes = FileBytes();
    const ino_t inode = Inode();
    CV52::TDbgCapture log;
    mModule->ChangeCurrentUserName("Zed");
    EXPECT_EQ(mModule->GetProfileId(), str(""));
    EXPECT_EQ(FileBytes(), bytes);
    EXPECT_EQ(Inode(), inode);
    EXPECT_EQ(log.Count("there is no current profile"), 2u);
    EXPECT_EQ(mModule->GetNumUsers(), c.profiles);
    EXPECT_EQ(mPrefs->GetStr("name", "absent", -1), str("absent"));
    EXPECT_EQ(mPrefs->GetStr("profileid", "absent", -1), str("absent"));
    if (c.profiles > 0) {
      EXPECT_EQ(mModule->GetUserName(0), str("Ann"));
    }
  }
  // With a current profile the name is written and saved.
  mModule->SetCurrentUser(0, true);
  mModule->ChangeCurrentUserName("Zed");
  EXPECT_EQ(CV52::TPrefs(false).GetStr("name", "", 0), str("Zed"));
}

TEST_F(Profiles, GlobalFlagsAreSavedAndDestroySavesTheStore) {
  EXPECT_EQ(Lua("return GetSavedGlobalFlag('tutorialdone')"), "false");
  EXPECT_EQ(Lua("SetSavedGlobalFlag('tutorialdone', true) return GetSavedGlobalFlag('tutorialdone')"), "true");
  EXPECT_EQ(CV52::TPrefs(false).GetInt("tutorialdone", -1, -1), 1);
  EXPECT_EQ(Lua("SetSavedGlobalFlag('tutorialdone', false) return GetSavedGlobalFlag('tutorialdone')"), "false");
  EXPECT_EQ(CV52::TPrefs(false).GetInt("tutorialdone", -1, -1), 0);
  mPrefs->SetInt("other", 5, -1, true);
  EXPECT_TRUE(mModule->GetSavedGlobalFlag("other"));

  mPrefs->SetStr("unsaved", "kept", -1, false);
  EXPECT_EQ(CV52::TPrefs(false).GetStr("unsaved", "absent", -1), str("absent"));
  TProfilesModule::Destroy();
  EXPECT_EQ(TProfilesModule::GetInstance(), nullptr);
  EXPECT_EQ(CV52::TPrefs(false).GetStr("unsaved", "absent", -1), str("kept"));

  // The globals outlive the module and then do nothing.
  CV52::TDbgCapture log;
  EXPECT_EQ(Lua("CreateNewUser('Late') return GetNumUsers()"), "none");
  EXPECT_EQ(CV52::TPrefs(false).GetNumUsers(), 0);
  EXPECT_EQ(log.Count("gone"), 2u);
}

// Made by the game's start after the platform object attached the window
// script, the module defines its globals there for the screens; without a
// script it says so in one line.
TEST_F(Profiles, TheModuleDefinesItsGlobalsInTheAttachedWindowScript) {
  TProfilesModule::Destroy();
  {
    CV52::TDbgCapture log;
    mModule = TProfilesModule::Create();
    EXPECT_EQ(log.Count("no window script yet"), 1u);
    TProfilesModule::Destroy();
  }
  auto* wm = CV52::TEngineServices::Get().mWindowManager.Own(std::make_unique<CV52::TWindowManager>());
  wm->AttachWindowScript(new CV52::TWindowScript());
  mModule = TProfilesModule::Create();
  ASSERT_NE(mModule, nullptr);
  lua_State* S = wm->GetScript()->GetOwnState();
  ASSERT_EQ(luaL_dostring(S, "CreateNewUser('Ann') CreateNewUser('Bo') SetCurrentUser(0, true) "
                             "return GetNumUsers(), IsNameInUse('ANN'), GetProfileId()"),
            0)
      << lua_tostring(S, -1);
  EXPECT_EQ(lua_tonumber(S, -3), 2);
  EXPECT_TRUE(lua_toboolean(S, -2));
  EXPECT_TRUE(IsVersion4Uuid(lua_tostring(S, -1))) << lua_tostring(S, -1);
  lua_settop(S, 0);
  EXPECT_EQ(mModule->GetUserName(1), str("Bo"));
  EXPECT_EQ(mModule->GetCurrentUser(), 0);
}
