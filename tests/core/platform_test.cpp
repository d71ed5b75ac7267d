// The platform object, its data and the service assembly, started against a
// small content folder and user root of the test's own.
#include <gtest/gtest.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/asset.h"
#include "core/bootstrapper.h"
#include "core/debug.h"
#include "core/display.h"
#include "core/file/file.h"
#include "core/gameroutines.h"
#include "core/platform.h"
#include "core/platformdata.h"
#include "core/sound/soundmanager.h"
#include "core/stringtable.h"
#include "core/window/gamestate.h"
#include "core/window/window_manager.h"
#include "host/bundle.h"
#include "host/timesource.h"
#include "host/userdefaults.h"
#include "support/app_sandbox.h"
#include "support/scratch.h"
#include "support/test_platform_services.h"

using namespace CV52;

namespace {

std::vector<std::string> gCalls;

// Records what the frame asks of the display.
class TRecordingDisplay : public TDisplay {
 public:
  bool SetDisplayMode(const TDisplayMode& mode) override {
    mMode = mode;
    return true;
  }
  TDisplayMode GetDisplayMode() override { return mMode; }
  void Redraw() override { gCalls.push_back("redraw"); }

 protected:
  void MakeContextCurrent() override { ++mDepth; }
  void ReleaseContext() override { --mDepth; }

 public:
  int mDepth = 0;
  TDisplayMode mMode;
};

class TRecordingTask : public TTask {
 public:
  bool DoTask() override {
    // The sound manager's frame update has run before the tasks.
    const TSoundManager* sound = TSoundManager::GetInstance();
    gCalls.push_back(sound && sound->GetFrameCount() == 1 ? "sound,task" : "task");
    return true;
  }
};

void Write(const std::string& path, const std::string& bytes) { jxTestWriteFile(path, bytes); }

const char kInfoPlist[] = R"(<?xml version="1.0"?><plist><dict>
  <key>CFBundleIdentifier</key><string>org.test.platform</string>
  <key>CFBundleDisplayName</key><string>Test Game</string>
  <key>CFBundleVersion</key><string>2.5</string>
  <key>CFBundleLocalizations</key><array><string>en</string><string>fr</string></array>
</dict></plist>)";

std::string StringRow(const char* id, const char* text) {
  return std::string("<Row><Cell><Data>") + id + "</Data></Cell><Cell><Data>" + text + "</Data></Cell></Row>";
}

const char kSettings[] =
    "<settings><first>1</first><empty/><encryptionkey>QUJDREVGR0hJSktM</encryptionkey></settings>";

class Platform : public testing::Test {
 protected:
  void SetUp() override {
    mSandbox.emplace("jxplat", kInfoPlist, kSettings);
    ASSERT_TRUE(mSandbox->Ok());
    mRoot = mSandbox->Root();
    Write(mRoot + "/content/assets/strings.xml", "<Workbook>" + StringRow("hello", "Hello") + "</Workbook>");
    Write(mRoot + "/content/localization/fr/strings.xml", "<Workbook>" + StringRow("hello", "Bonjour") + "</Workbook>");
    gCalls.clear();
  }

  void TearDown() override { mSandbox.reset(); }

  std::string User(const std::string& name) { return mRoot + "/home/data/org.test.platform/Documents/" + name; }

  std::optional<TAppSandbox> mSandbox;
  TBootstrapper mBoot;
  std::string mRoot;
};

}  // namespace

TEST_F(Platform, SettingsBecomeConfigurationInOrder) {
  TDbgCapture log;
  jxCVInit();
  EXPECT_EQ(TPlatform::GetConfig("first"), str("1"));
  EXPECT_EQ(TPlatform::GetConfig("empty", "dflt"), str(""));  // present and empty beats the default
  EXPECT_EQ(TPlatform::GetConfig(TPlatform::kCheatMode), str("0"));
  EXPECT_TRUE(log.Contains("Corvane build version 5.2.18.0"));
  EXPECT_EQ(TPlatform::GetConfig("application.identifier"), str("org.test.platform"));
  // The key is a secret: no line shows it.
  for (const std::string& line : log.Lines()) EXPECT_EQ(line.find("QUJDREVGR0hJSktM"), std::string::npos) << line;
}

TEST_F(Platform, MissingSettingsSkipTheCheatCheckAndStartUpGoesOn) {
  std::remove((mRoot + "/content/assets/settings.xml").c_str());
  jxCVInit();
  EXPECT_EQ(TPlatform::GetConfig(TPlatform::kCheatMode, "unset"), str("unset"));
  mBoot.AssembleServices();
  EXPECT_NE(TPlatform::GetInstance(), nullptr);
}

TEST_F(Platform, InstallIdentifierIsMadeOnceAndKept) {
  jxCVInit();
  const str first = TPlatform::GetConfig("device.installID");
  EXPECT_EQ(first.length_u(), 36);
  TUserDefaults::ResetStandard();
  TConfig::mConfigMap.clear();
  jxCVInit();
  EXPECT_EQ(TPlatform::GetConfig("device.installID"), first);
  EXPECT_EQ(TUserDefaults::Standard().GetString("JX_INSTALL_ID_KEY"), first);
}

TEST_F(Platform, CommandLineOptions) {
  const struct {
    const char* line;
    const char* url;
    bool stringtest;
  } cases[] = {
      {"game -url=abc more", "abc", false},
      {"game --stringtest -url=xyz", "xyz", true},
      {"game", nullptr, false},
  };
  for (const auto& c : cases) {
    TConfig::mConfigMap.clear();
    gGameRoutines.commandLine = c.line;
    jxCVInit();
    mBoot.AssembleServices();
    if (c.url) EXPECT_EQ(TPlatform::GetConfig(TPlatform::kDownloadURL), str(c.url)) << c.line;
    else EXPECT_EQ(TPlatform::GetConfig(TPlatform::kDownloadURL, "none"), str("none")) << c.line;
    EXPECT_EQ(TPlatform::IsEnabled("stringtest"), c.stringtest) << c.line;
    mBoot.DestroyServices();
  }
}

TEST_F(Platform, LocalisationOverlayAndMergedStringFiles) {
  Write(User("strings_extra.xml"), "<Workbook>" + StringRow("extra", "merged") + "</Workbook>");
  Write(User("mystrings.xml"), "<Workbook>" + StringRow("mine", "no") + "</Workbook>");
  Write(User("string.txt"), "<Workbook>" + StringRow("txt", "no") + "</Workbook>");
  jxCVInit();
  mBoot.AssembleServices();
  TStringTable* table = TPlatform::GetInstance()->GetStringTable();
  EXPECT_EQ(table->GetString("hello"), str("Hello"));  // "en" scans no folder
  EXPECT_EQ(table->GetString("extra"), str("merged"));
  EXPECT_EQ(table->GetString("mine"), str("#####"));
  EXPECT_EQ(table->GetString("txt"), str("#####"));
  EXPECT_TRUE(TPlatform::GetInstance()->GetWindowManager()->IsStringTableEnabled());
  mBoot.DestroyServices();

  setenv("LANGUAGE", "fr", 1);
  TConfig::mConfigMap.clear();
  jxCVInit();
  mBoot.AssembleServices();
  EXPECT_EQ(TPlatform::GetInstance()->GetStringTable()->GetString("hello"), str("Bonjour"));
}

TEST_F(Platform, AssemblyReadsAnalyticsEventsAndTeardownDeletesTheGameState) {
  Write(mRoot + "/content/assets/flurryevents.xml",
        "<flurry><gameid>GAME1</gameid><event name=\"levelend\"><parameter name=\"a\"/><parameter name=\"\"/>"
        "<parameter name=\"b\"/></event><event name=\"\"><parameter name=\"x\"/></event></flurry>");
  jxCVInit();
  TDbgCapture log;
  mBoot.AssembleServices();
  EXPECT_TRUE(log.Contains("Analytics session started for game GAME1"));
  TGameState* state = TGameState::GetInstance();
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->GetState("userdatadir"), str(User("").substr(0, User("").size() - 1).c_str()));
  EXPECT_EQ(TPlatform::GetInstance()->GetAssetManager(), TAssetManager::GetInstance());
  mBoot.DestroyServices();
  EXPECT_EQ(TPlatform::GetInstance(), nullptr);
  // A teardown before anything was built still deletes the game state.
  TBootstrapper empty;
  empty.DestroyServices();
  EXPECT_EQ(TGameState::GetInstance(), nullptr);
}

TEST_F(Platform, FrameUpdateOrder) {
  TTestPlatformServices services;
  services.createDisplay = [] { return new TRecordingDisplay(); };
  TDisplay::CreateInstance();
  jxCVInit();
  mBoot.AssembleServices();
  TPlatform::GetInstance()->AdoptTask(new TRecordingTask());
  gGameRoutines.update = [](float s) { gCalls.push_back(s == 0.25f ? "update" : "bad-seconds"); };
  mBoot.mPlatformData->HandleFrameUpdate(0.25f);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"sound,task", "update", "redraw"}));
  EXPECT_EQ(static_cast<TRecordingDisplay*>(TDisplay::GetInstance())->mDepth, 0);  // context released
}

TEST_F(Platform, EventsAndBrowser) {
  jxCVInit();
  mBoot.AssembleServices();
  TPlatformData* data = mBoot.mPlatformData;
  EXPECT_FALSE(data->SendEvent(TEvent(TEvent::kActivateEvent, 1)));  // no game routine: nothing happens
  static std::vector<int> events;
  static std::vector<std::string> opened;
  events.clear();
  opened.clear();
  gGameRoutines.event = [](const TEvent& e) {
    events.push_back(e.type);
    return true;
  };
  TTestPlatformServices host;
  host.openUrl = [](const str& url) {
    opened.push_back(url.get_utf8());
    return true;
  };
  data->OpenBrowser("https://example.invalid/a b");
  data->OpenBrowser("file:///etc/passwd");
  data->OpenBrowserExtended("mailto:someone@example.invalid", false, false);
  data->OpenBrowserExtended("javascript:alert(1)", false, false);
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.invalid/a%20b", "mailto:someone@example.invalid"}));
  EXPECT_EQ(events, (std::vector<int>{17, 16, 17, 16}));
}

TEST_F(Platform, NoWindowRunsInitOnceThenQuits) {
  Write(mRoot + "/content/assets/settings.xml", "<settings><nowindow>1</nowindow></settings>");
  static int inits = 0;
  inits = 0;
  gGameRoutines.init = [](const char*) {
    ++inits;
    return true;
  };
  jxCVInit();
  mBoot.AssembleServices();
  mBoot.mPlatformData->HandleAppStartup();
  EXPECT_EQ(inits, 1);
  EXPECT_TRUE(mBoot.mPlatformData->IsQuitRequested());
}

TEST_F(Platform, InitAnsweringFalseEndsTheProcess) {
  gGameRoutines.init = [](const char*) { return false; };
  jxCVInit();
  mBoot.AssembleServices();
  EXPECT_EXIT(mBoot.mPlatformData->HandleAppStartup(), testing::ExitedWithCode(255),
              "jxInit reported failure and requested termination");
}

TEST(PlatformClock, MillisecondsNeverGoBack) {
  TManualTimeScope clock(100000);
  const uint32_t a = TPlatformData::GetMsSinceStart();
  clock.AdvanceMs(1000);
  EXPECT_EQ(TPlatformData::GetMsSinceStart(), a + 1000);
  clock.AdvanceMs(-5000);  // the clock jumps back 5 s: the answer holds
  EXPECT_EQ(TPlatformData::GetMsSinceStart(), a + 1000);
  EXPECT_EQ(TPlatformData::GetMsSinceStart(), a + 1000);
  clock.AdvanceMs(1500);
  EXPECT_EQ(TPlatformData::GetMsSinceStart(), a + 2500);  // and continues from there without a jump
}

namespace {

class TAppendHandler : public TGameStateHandler {
 public:
  TAppendHandler(const char* suffix, bool consumeMute, int* shutdowns)
      : mSuffix(suffix), mConsumeMute(consumeMute), mShutdowns(shutdowns) {}
  bool SetState(const char* key, const char*) override { return mConsumeMute && std::string(key) == "mute"; }
  const char* GetState(const char*, const char* value) override {
    mLast = std::string(value) + mSuffix;
    return mLast.c_str();
  }
  void ShutdownHandler() override { ++*mShutdowns; }

 private:
  std::string mSuffix;
  bool mConsumeMute;
  int* mShutdowns;
  std::string mLast;
};

}  // namespace

TEST_F(Platform, GameStateCountersMuteAndHandlers) {
  jxCVInit();
  mBoot.AssembleServices();
  TGameState* state = TGameState::GetInstance();
  ASSERT_NE(state, nullptr);
  state->SetState("++score", "ignored");
  EXPECT_EQ(state->GetState("score"), str("1"));
  state->SetState("++score", "x");
  EXPECT_EQ(state->GetState("score"), str("2"));
  state->SetState("score", "abc");
  state->SetState("++score", "");
  EXPECT_EQ(state->GetState("score"), str("1"));
  EXPECT_EQ(state->GetState("never"), str(""));

  TSoundManager* sound = TSoundManager::GetInstance();
  ASSERT_NE(sound, nullptr);
  sound->SetVolume(0.8f);
  state->SetState("mute", "1");
  EXPECT_FLOAT_EQ(sound->GetVolume(-1), 0.0f);
  EXPECT_TRUE(state->QueryMuteGame());
  state->SetState("mute", "1");  // no change
  state->SetState("mute", "0");
  EXPECT_FLOAT_EQ(sound->GetVolume(-1), 0.8f);

  int shutdowns = 0;
  TGameState::RegisterHandler(new TAppendHandler("a", true, &shutdowns));
  TGameState::RegisterHandler(new TAppendHandler("b", false, &shutdowns));
  EXPECT_EQ(state->GetState("score"), str("1ab"));
  state->SetState("mute", "1");  // the first handler consumes it
  EXPECT_FLOAT_EQ(sound->GetVolume(-1), 0.8f);
  TGameState::Delete();
  EXPECT_EQ(shutdowns, 2);
}
