// The game's start-up on the sample content, the whole shell running
// headless: what CorvaneInit sets, the order of CorvaneEnter's steps as the
// engine sees them (the Lua modules and window types entered, the numbers,
// the configuration, the status blocks, the screen flow, the precache), the
// launch reports, the first launch and the second, the legacy preference
// file and the anonymous-scores switch.
#include <algorithm>
#include <cstring>
#include <cmath>

#include "app/gameplayboosts/gameplayboostsmenu.h"
#include "app/gamewindowtypes.h"
#include "frontend/outrowindow.h"
#include "app/precache/precache.h"
#include "app/settings.h"
#include "core/window/lua_modules.h"
#include "core/window/window_types.h"
#include "gameshell_fixture.h"
#include "mobile/coreservices/promotionalnetwork.h"
#include "shell/glviewcontroller.h"
#include "shell/handheldplatform.h"
#include "support/http_server.h"

namespace gameshelltest {
namespace {

using GameStart = GameShellTest;

// `names` holds `expected` in this order (others may come between).
::testing::AssertionResult InOrder(const std::vector<std::string>& names, const std::vector<std::string>& expected) {
  size_t at = 0;
  for (const std::string& name : names)
    if (at < expected.size() && name == expected[at]) ++at;
  if (at == expected.size()) return ::testing::AssertionSuccess();
  std::string list;
  for (const std::string& name : names) list += name + " ";
  return ::testing::AssertionFailure() << "\"" << expected[at] << "\" missing or out of order in: " << list;
}

std::vector<std::string> ModuleNames() {
  std::vector<std::string> names;
  for (const SLuaModule& m : TLuaModules::Get().GetRegistered()) names.push_back(m.mName.get_utf8());
  return names;
}

}  // namespace

// CorvaneInit's values replace those of "settings.xml"; the store key and
// the crash-report identifiers are the settings' own.
TEST_F(GameStart, InitSetsTheDisplayAndKeepsTheBuildSettings) {
  SetSetting("GameLogicalWidth", "480");
  SetSetting("GameDisplayTechnique", "iPhone4");
  SetSetting("encryption", "other");
  SetSetting("Use16bitTextSurfaces", "0");
  mOnEnter = [] {
    const struct {
      const char* key;
      const char* value;
    } cases[] = {
        {"GameDisplayTechnique", "iPhone5"}, {"GameLogicalWidth", "960"},       {"GameLogicalHeight", "640"},
        {"GameAssetWidth", "1280"},          {"GameAssetHeight", "640"},        {"encryption", "nvhvkxsz08"},
        {"Use16bitTextSurfaces", "1"},       {"encryptionkey", "V2VkZGluZ1BM"},
        {"HockeyAppBetaAppID", "3f0c6a1e9b7d42c58e1f0a2b4c6d8e90"},
        {"HockeyAppLiveAppID", "a7b9c1d3e5f70819a2b4c6d8e0f13579"},
        {"servertype", "SERVER_PROD"},       {"ipad", "0"},                     {"promo_game_handle", "bellwyn"},
        {"promo_game_version", "1.2.D"},
    };
    for (const auto& c : cases) EXPECT_EQ(TConfig::Get(str(c.key)), c.value) << c.key;
  };
  ASSERT_EQ(RunGame("400 terminate\n"), 0);
}

// Each step's trace, in the order of the steps.
TEST_F(GameStart, EnterRunsItsStepsInOrder) {
  TDbgCapture log;
  mOnEnter = [this] {
    // The Lua modules, as the steps register them: the platform object, the
    // settings, the boosts, the A/B tests, the game's globals and numbers,
    // the promotions.
    EXPECT_TRUE(InOrder(ModuleNames(), {"iplatform", "settings", "gameplayboosts", "abtests", "game", "gamenumbers",
                                        "promo"}));
    // The window types, in the table's order.
    std::vector<std::string> types;
    for (const TTypeCatalogue::SType& t : jxTypeCatalogue().GetTypes()) types.push_back(t.mName.get_utf8());
    EXPECT_TRUE(InOrder(types, {"GameWindow", "Slider", "GameplayBoostsMenu"}));
    // The table itself: the front end's rows at their places between the
    // application's.
    std::vector<std::string> rows;
    for (const SGameWindowType& row : GetGameWindowTypes()) rows.push_back(row.mName);
    EXPECT_EQ(rows, (std::vector<std::string>{"GameWindow", "MainMenu", "OptionsWindow", "Slider", "HiscoreWindow",
                                              "ChoosePlayerWindow", "CreditsWindow", "EnterNameWindow",
                                              "UpgradeDialog", "MetaMap", "PauseMenu", "SelectionDialog",
                                              "ComicWindow", "ChooseWedding", "MusicMenu", "InvitationWindow",
                                              "InvitationPhoto", "SlidingBriselWindow", "ScreenFade", "OutroWindow",
                                              "GameplayBoostsMenu"}));
    EXPECT_EQ(jxTypeCatalogue().Find(str("OutroWindow"), TTypeCatalogue::kWindowType), TOutroWindow::ClassId());
    EXPECT_EQ(Eval("type(OutroWindow)"), "function");
    EXPECT_EQ(GetGameWindowClassId(), TGameLevel::ClassId());
    EXPECT_EQ(jxTypeCatalogue().Find(str("GameplayBoostsMenu"), TTypeCatalogue::kWindowType),
              TGameplayBoostsMenu::ClassId());
    EXPECT_EQ(Eval("type(GameplayBoostsMenu)"), "function");
    EXPECT_EQ(Eval("type(GameWindow)"), "function");
    for (const char* global : {"GetRandomRange", "LaunchPrivacyPolicy", "PlayComicMusic", "InSplashScreen",
                               "QuitApplication", "InGame", "InQuitConfirm", "SettingIsEnabled", "PopTopModal",
                               "WindowExists", "DeviceIsIpad", "GetMajorSystemVersion", "GetBoostCount"})
      EXPECT_EQ(Eval("type(" + std::string(global) + ")"), "function") << global;
    // The numbers of the display: the game's 960 x 640 area on the
    // 1136 x 640 device, centred.
    const struct {
      const char* name;
      const char* value;
    } numbers[] = {{"kDeviceScale", "1"},          {"kDevicePaddingX", "88"},      {"kDevicePaddingY", "0"},
                   {"kDeviceScreenWidth", "1136"}, {"kDeviceScreenHeight", "640"}, {"gMaxScreenWidth", "1136"},
                   {"gMaxScreenHeight", "640"},    {"gCenterX", "0"},              {"gCenterY", "0"},
                   {"kUseCheatsButtons", "0"}};
    for (const auto& n : numbers) EXPECT_EQ(Eval(n.name), n.value) << n.name;
    EXPECT_EQ(Eval("gCenterY"), Eval("kDevicePaddingY"));
    // The network's reference size: the game's area times the device scale.
    TPromotionalNetwork* promo = TPromotionalNetwork::GetInstance();
    ASSERT_NE(promo, nullptr);
    EXPECT_EQ(promo->mDesignWidth, 960);
    EXPECT_EQ(promo->mDesignHeight, 640);
    // The status blocks: the ten venues owned (none yet), the language.
    const std::vector<SBlock> venues = BlocksNamed("Venues_Owned");
    ASSERT_EQ(venues.size(), 1u);
    EXPECT_EQ(venues[0].values, std::vector<std::string>(10, "0"));
    const std::vector<SBlock> language = BlocksNamed("Language");
    ASSERT_EQ(language.size(), 1u);
    EXPECT_EQ(language[0].values.size(), 1u);
    // Input that came during the start is dropped: touches from before now
    // are ignored.
    TGLViewController* controller = TGLViewController::getInstance();
    ASSERT_NE(controller, nullptr);
    EXPECT_DOUBLE_EQ(controller->mIgnoreTouchesPriorToTime, jxGetMsSinceStart() / 1000.0);
    // The precache, made last, holds the screens' scripts and the effects'
    // pictures.
    TPrecache* precache = TPrecache::GetInstance();
    ASSERT_NE(precache, nullptr);
    EXPECT_TRUE(precache->GetScriptCache().GetScripts().count(str("scripts/mainloop.lua")));
    EXPECT_FALSE(precache->GetTextureCache().GetTextures().empty());
  };
  // The screen flow opens the first screen; the listener runs every frame.
  std::string screenAtFrame10;
  mOnFrame = [&](int frame) {
    if (frame == 10) screenAtFrame10 = TopModalName();
  };
  ASSERT_EQ(RunGame("500 terminate\n"), 0);
  EXPECT_EQ(screenAtFrame10, "mainmenu");
  EXPECT_FALSE(log.Contains("Lua error"));
  EXPECT_FALSE(log.Contains("UpdatePromoListener"));
}

// The device decides "ipad" and the promotion handle; the version loses its
// lower-case "d" only.
TEST_F(GameStart, TheDeviceAndTheVersionChooseThePromotionSettings) {
  const struct {
    const char* model;
    const char* version;
    const char* ipad;
    const char* handle;
    const char* promoVersion;
  } cases[] = {
      {"iPhone", "1.2d.D", "0", "bellwyn", "1.2.D"},
      {"iPad", "d1.d0dd", "1", "zazedezazevid", "1.0"},
      {"iPad Simulator", "3.0", "1", "zazedezazevid", "3.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    mModel = c.model;
    SetVersion(c.version);
    mOnEnter = [&c] {
      EXPECT_EQ(TConfig::Get(str("ipad")), c.ipad);
      EXPECT_EQ(TConfig::Get(str("promo_game_handle")), c.handle);
      EXPECT_EQ(TConfig::Get(str("promo_game_version")), c.promoVersion);
      EXPECT_EQ(Eval("tostring(DeviceIsIpad())"), std::string(c.ipad) == "1" ? "true" : "false");
    };
    ASSERT_EQ(RunGame("400 terminate\n"), 0);
  }
}

// The launch reports: the offer network's GET reaches its tracking host
// (the test's server on 127.0.0.1); the ad network and the offer wall get
// the settings' identifiers and keys, no key logged; the install
// attribution counts its event and an install on the first launch and an
// update on the second.
TEST_F(GameStart, LaunchReportsOnTheFirstAndTheSecondLaunch) {
  TRoutes routes;
  TTestHttpServer server(routes);
  ASSERT_TRUE(server.Ok());
  SetSetting("W3iTrackingHost", "http://127.0.0.1:" + std::to_string(server.Port()));
  TDbgCapture log;
  bool first = false;
  mOnEnter = [&] { first = IsFirstGameLaunch(); };
  ASSERT_EQ(RunGame("400 terminate\n"), 0);
  EXPECT_TRUE(first);
  ASSERT_TRUE(WaitUntil([&] { return server.RequestCount() >= 1; }));
  const THttpCapture request = server.Requests()[0];
  EXPECT_EQ(request.method, "GET");
  EXPECT_NE(request.target.find("27514"), std::string::npos) << request.target;
  EXPECT_EQ(THostAdNetwork::Record().appId, "5e1a3c7b9d2f4a6c8e0b1d3f");
  EXPECT_EQ(THostAdNetwork::Record().signature, "0d9c8b7a6f5e4d3c2b1a0f9e8d7c6b5a4f3e2d1c");
  EXPECT_EQ(THostOfferWall::Record().connects, 1);
  EXPECT_EQ(THostOfferWall::Record().applicationId, "8d2f6b1e-4a7c-4e90-b3d5-1f2a3b4c5d6e");
  EXPECT_TRUE(THostOfferWall::WasGivenKey(str("Qm7Rt2Vx9Kp4Lz8Hn3Wd")));
  EXPECT_EQ(THostInstallTracker::Record().measurements, (std::vector<str>{str("event 604817293"), str("install")}));
  for (const char* secret : {"Qm7Rt2Vx9Kp4Lz8Hn3Wd", "0d9c8b7a6f5e4d3c2b1a0f9e8d7c6b5a4f3e2d1c",
                             "6b2d9f4e1a7c3058e2b4d6f8a0c1e3b5", "V2VkZGluZ1BM"})
    EXPECT_FALSE(log.Contains(secret)) << secret;

  // The first run saved the preference store: the next launch is none.
  ASSERT_TRUE(std::filesystem::exists(mPrefsPath));
  ASSERT_EQ(RunGame("400 terminate\n"), 0);
  EXPECT_FALSE(first);
  EXPECT_EQ(THostInstallTracker::Record().measurements, (std::vector<str>{str("update")}));
}

// A preference file of the earlier versions, in "Library/Preferences/
// Bellwyn/" beside the user folder (two folders above the preference file
// itself), is copied to its place before the profiles load when no store of
// the new kind is there, and renamed so that it is copied once; the launch
// still counts as the first. One already in place is never replaced.
TEST_F(GameStart, TheLegacyPreferenceFileIsCopiedBeforeTheProfilesLoad) {
  // A store with one profile, made by a first run.
  mOnEnter = [] { TSettings::GetInstance()->CreateNewUser(str("Ann")); };
  ASSERT_EQ(RunGame("400 terminate\n"), 0);
  const std::string bytes = jxTestReadFile(mPrefsPath);
  ASSERT_NE(bytes, "<missing>");
  std::filesystem::remove(mPrefsPath);
  std::filesystem::remove(mPrefsPath + ".bak");
  const std::filesystem::path legacy = std::filesystem::path(mUserDir).parent_path() / "Library" /
                                       "Preferences" / "Bellwyn" / "prefs.dat";
  jxTestWriteFile(legacy.string(), bytes);

  bool first = false;
  int users = -1;
  std::string name;
  mOnEnter = [&] {
    first = IsFirstGameLaunch();
    users = TSettings::GetInstance()->GetNumUsers();
    name = TSettings::GetInstance()->GetUserName(0).get_utf8();
    TSettings::GetInstance()->CreateNewUser(str("Bob"));
  };
  ASSERT_EQ(RunGame("400 terminate\n"), 0);
  EXPECT_TRUE(first);
  EXPECT_EQ(users, 1);
  EXPECT_EQ(name, "Ann");
  EXPECT_FALSE(std::filesystem::exists(legacy));
  EXPECT_EQ(jxTestReadFile(legacy.string() + ".copied"), bytes);

  // With the new file in place the legacy one is left alone.
  mOnEnter = [&] { users = TSettings::GetInstance()->GetNumUsers(); };
  ASSERT_EQ(RunGame("400 terminate\n"), 0);
  EXPECT_EQ(users, 2);
}

// The screen flow's number "anonymous" set to 1 makes the scores anonymous.
TEST_F(GameStart, TheFlowsAnonymousNumberMakesScoresAnonymous) {
  const std::string flow = ReadContent("scripts/mainloop.lua");
  for (const bool anonymous : {false, true}) {
    SCOPED_TRACE(anonymous);
    WriteContent("scripts/mainloop.lua", anonymous ? "anonymous = 1\n" + flow : flow);
    bool seen = !anonymous;
    mOnEnter = [&] { seen = TSettings::GetAnonymous(); };
    ASSERT_EQ(RunGame("400 terminate\n"), 0);
    EXPECT_EQ(seen, anonymous);
  }
}

}  // namespace gameshelltest

namespace gameshelltest {

// Every frame runs the screen flow's UpdatePromoListener once; a flow
// without one is reported once, not every frame.
TEST_F(GameStart, EveryFrameRunsThePromotionListener) {
  const std::string flow = ReadContent("scripts/mainloop.lua");
  const std::string counting = "function UpdatePromoListener()\n  gListenerCalls = (gListenerCalls or 0) + 1\nend";
  const size_t at = flow.find("function UpdatePromoListener()\nend");
  ASSERT_NE(at, std::string::npos);
  std::string changed = flow;
  WriteContent("scripts/mainloop.lua", changed.replace(at, std::strlen("function UpdatePromoListener()\nend"), counting));
  int calls = -1, frames = 0;
  mOnFrame = [&](int frame) {
    if (frame == 20) {
      calls = std::stoi(Eval("gListenerCalls or 0"));
      frames = frame;
    }
  };
  ASSERT_EQ(RunGame("600 terminate\n"), 0);
  EXPECT_EQ(calls, frames);

  std::string without = flow;
  WriteContent("scripts/mainloop.lua", without.replace(at, std::strlen("function UpdatePromoListener()\nend"), ""));
  TDbgCapture log;
  ASSERT_EQ(RunGame("600 terminate\n"), 0);
  EXPECT_GT(mFrame, 20);
  EXPECT_EQ(log.Count("UpdatePromoListener() failed"), 1u);
}

}  // namespace gameshelltest

namespace gameshelltest {

// "Venues_Owned" has one value for each of the venues 6 to 15: "1" for an
// unlocked one.
TEST_F(GameStart, VenuesOwnedNamesTheUnlockedVenues) {
  mOnEnter = [] {
    TSettings::GetInstance()->SetVenueLocked(7, false);
    TSettings::GetInstance()->SetVenueLocked(15, false);
    TSettings::GetInstance()->SetVenueLocked(5, false);
  };
  ASSERT_EQ(RunGame("400 terminate\n"), 0);
  mOnEnter = nullptr;
  ASSERT_EQ(RunGame("400 terminate\n"), 0);
  const std::vector<SBlock> venues = BlocksNamed("Venues_Owned");
  ASSERT_EQ(venues.size(), 2u);
  EXPECT_EQ(venues[0].values, std::vector<std::string>(10, "0"));
  EXPECT_EQ(venues[1].values, (std::vector<std::string>{"0", "1", "0", "0", "0", "0", "0", "0", "0", "1"}));
}

}  // namespace gameshelltest

namespace gameshelltest {
namespace {

std::vector<std::string>& SetKeys() {
  static std::vector<std::string> sKeys;
  return sKeys;
}

void RecordSet(const str& key, const str&) { SetKeys().push_back(key.get_utf8()); }

}  // namespace

// CorvaneInit sets its values in their order, before anything else of the
// game's, and none of the build's secrets.
TEST_F(GameStart, InitSetsItsValuesInOrder) {
  ASSERT_TRUE(TBundle::SetMainContentDir(mSandbox->Content("").c_str()));
  jxCVInit();
  SetKeys().clear();
  TConfig::SetListener(&RecordSet);
  CorvaneInit();
  TConfig::SetListener(nullptr);
  EXPECT_EQ(SetKeys(), (std::vector<std::string>{"GameDisplayTechnique", "GameLogicalWidth", "GameLogicalHeight",
                                                 "GameAssetWidth", "GameAssetHeight", "encryption",
                                                 "Use16bitTextSurfaces"}));
  EXPECT_TRUE(IsFirstGameLaunch());
}

}  // namespace gameshelltest
