// The platform object, its data and the service assembly, started against a
// small content folder and user root of the test's own.
#include <gmock/gmock.h>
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
#include "base/debug.h"
#include "core/display.h"
#include "core/file/file.h"
#include "core/game_state.h"
#include "core/gameroutines.h"
#include "core/platform.h"
#include "core/platformdata.h"
#include "core/render/gles/rendererimpl.h"
#include "core/render/renderer.h"
#include "core/sound/soundmanager.h"
#include "core/stringtable.h"
#include "core/text/mini_vec_draw.h"
#include "core/window/screen.h"
#include "core/window/window_manager.h"
#include "host/bundle.h"
#include "host/runloop.h"
#include "host/timesource.h"
#include "host/userdefaults.h"
#include "support/app_sandbox.h"
#include "support/scratch.h"
#include "support/test_platform_services.h"

using namespace CV52;

namespace {

// One list shared by the display, the task and the game's update callback, so a test can compare
// the order across all three. Being global, it can be used from lambdas that capture nothing. The
// fixture's SetUp empties it.
std::vector<std::string> gCalls;

// Records what the frame asks of the display.
class TRecordingDisplay : public TDisplay {
 public:
  // A refusal returns before the mode is stored, so mMode keeps the last accepted mode and a test
  // can see that nothing leaked through.
  bool SetDisplayMode(const TDisplayMode& mode) override {
    if (mRefuse) return false;
    mMode = mode;
    return true;
  }
  TDisplayMode GetDisplayMode() override { return mMode; }
  void Redraw() override { gCalls.push_back("redraw"); }
  void SetWindowTitle(const str& title) override { gCalls.push_back(std::string("title ") + title.get_utf8()); }

 protected:
  // Counts makes minus releases: 0 after a frame means that the two were balanced.
  void MakeContextCurrent() override { ++mDepth; }
  void ReleaseContext() override { --mDepth; }

 public:
  int mDepth = 0;
  bool mRefuse = false;
  TDisplayMode mMode;
};

class TRecordingTask : public TTask {
 public:
  bool DoTask() override {
    // The sound manager's frame update has run before the tasks.
    const TSoundManager* sound = TSoundManager::GetInstance();
    // The count must be exactly 1, so "sound,task" can be expected just for the first counted
    // sound update. Without a sound manager, or at another count, the entry is a plain "task" and
    // the order check fails.
    gCalls.push_back(sound && sound->GetFrameCount() == 1 ? "sound,task" : "task");
    return true;
  }
};

void Write(const std::string& path, const std::string& bytes) { jxTestWriteFile(path, bytes); }

// The bundle identifier comes back twice: as the folder name in User() and as the
// "application.identifier" setting. The localisation test switches to the second language listed
// here.
const char kInfoPlist[] = R"(<?xml version="1.0"?><plist><dict>
  <key>CFBundleIdentifier</key><string>org.test.platform</string>
  <key>CFBundleDisplayName</key><string>Test Game</string>
  <key>CFBundleVersion</key><string>2.5</string>
  <key>CFBundleLocalizations</key><array><string>en</string><string>fr</string></array>
</dict></plist>)";

// One spreadsheet row: the first cell is the id, the second its text. Both go in unescaped, so
// callers must not pass characters that XML reserves, such as "<" or "&".
std::string StringRow(const char* id, const char* text) {
  return std::string("<Row><Cell><Data>") + id + "</Data></Cell><Cell><Data>" + text + "</Data></Cell></Row>";
}

// Holds an ordinary value, an element that is present but empty, and an encryption key without any
// cheat code, which is why the cheat mode reads "0" after a start with these settings.
const char kSettings[] =
    "<settings><first>1</first><empty/><encryptionkey>QUJDREVGR0hJSktM</encryptionkey></settings>";

// Gives each test its own content folder and user root. A test first adds or removes files, then
// calls jxCVInit to load the configuration, then AssembleServices on mBoot to build the platform;
// files written after those calls would come too late for them.
class Platform : public testing::Test {
 protected:
  void SetUp() override {
    mSandbox.emplace("jxplat", kInfoPlist, kSettings);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
    // half-made folder.
    ASSERT_TRUE(mSandbox->Ok());
    mRoot = mSandbox->Root();
    // Both files define the same id with different texts, so the text that a lookup returns tells
    // which file won.
    Write(mRoot + "/content/assets/strings.xml", "<Workbook>" + StringRow("hello", "Hello") + "</Workbook>");
    Write(mRoot + "/content/localization/fr/strings.xml", "<Workbook>" + StringRow("hello", "Bonjour") + "</Workbook>");
    gCalls.clear();
  }

  void TearDown() override { mSandbox.reset(); }

  // An empty name gives the documents folder itself with a trailing slash; the assembly test cuts
  // that slash off before comparing.
  std::string User(const std::string& name) { return mRoot + "/home/data/org.test.platform/Documents/" + name; }

  std::optional<TAppSandbox> mSandbox;
  TBootstrapper mBoot;
  std::string mRoot;
};

}  // namespace

TEST_F(Platform, SettingsBecomeConfigurationInOrder) {
  // Opened before jxCVInit so that the lines logged during the start are caught too.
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
  // The caller's own default comes back, so the key was never set. With a settings file present
  // the same key reads "0" instead, as the test above shows.
  EXPECT_EQ(TPlatform::GetConfig(TPlatform::kCheatMode, "unset"), str("unset"));
  mBoot.AssembleServices();
  EXPECT_NE(TPlatform::GetInstance(), nullptr);
}

TEST_F(Platform, SettingsProblemsNameTheFileOnDiskWithItsLineAndColumn) {
  const std::string path = mRoot + "/content/assets/settings.xml";
  const std::string settings(kSettings);
  const struct {
    const char* name;
    std::string bytes;  // empty: a folder stands where the file should
    // Columns count from 1. In the truncated case the second line has 18 characters, so the text
    // ends at column 19; in the bad end tag case 8 characters stand before the wrong tag, so it is
    // reported at column 9.
    std::string line;   // the one line about the settings
  } cases[] = {
      {"missing", "-", "Settings: " + path + " is missing; running on the defaults"},
      {"folder", "", "Settings: " + path + " cannot be read (not a regular file); running on the defaults"},
      // TinyXML names no place for a document cut off inside an element.
      {"truncated", "<settings>\n  <first>1</first>",
       "XML: cannot load '" + path + "': Error reading Element value. (the text ends at line 2, column 19)"},
      {"bad end tag", "<settings>\n<first>1</second></settings>",
       "XML: cannot load '" + path + "': Error reading end tag. (line 2, column 9)"},
      {"random bytes", std::string("\x8f\xd3\x01\x00\x7f<a>", 8),
       "XML: cannot load '" + path + "': Error document empty. (a zero byte (not text) at line 1, column 3)"},
      {"not xml", "just text\n", "XML: cannot load '" + path +
                                      "': Error document empty. (no element where one should begin, at line 1, column 1)"},
  };
  for (const auto& c : cases) {
    // The round before may have left a file or a folder under this name, and either would get in
    // the way of the next set-up.
    std::remove(path.c_str());
    rmdir(path.c_str());
    // Empty bytes make a folder, "-" leaves nothing at the path, and anything else is written as
    // the file's content.
    if (c.bytes.empty()) mkdir(path.c_str(), 0700);
    else if (c.bytes != "-") Write(path, c.bytes);
    TConfig::mConfigMap.clear();
    TDbgCapture log;
    jxCVInit();
    // Counts any line that mentions the file, so a second, differently worded complaint about the
    // same problem fails the test as well.
    size_t settingsLines = 0;
    for (const std::string& line : log.Lines())
      if (line.find("settings.xml") != std::string::npos) ++settingsLines;
    EXPECT_EQ(settingsLines, 1u) << c.name;
    EXPECT_TRUE(log.Contains(c.line)) << c.name << ": " << (log.Lines().empty() ? "" : log.Lines().back());
    // The truncated text holds a complete <first> element before its end, yet the default must
    // come back: a document that fails to load contributes no values at all.
    EXPECT_EQ(TPlatform::GetConfig("first", "default"), str("default")) << c.name;
  }
  rmdir(path.c_str());
}

TEST_F(Platform, InstallIdentifierIsMadeOnceAndKept) {
  jxCVInit();
  const str first = TPlatform::GetConfig("device.installID");
  // 36 is the length of a UUID in its usual text form: 32 hexadecimal digits and 4 hyphens.
  EXPECT_EQ(first.length_u(), 36);
  // With the user defaults reset and the map emptied, the second start can match the first
  // identifier only by reading it back from what was stored.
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
    // Set before jxCVInit and AssembleServices, since the options are checked as the result of
    // that whole start. In the first case the address stops at the blank: "-url=abc more" gives
    // "abc".
    gGameRoutines.commandLine = c.line;
    jxCVInit();
    mBoot.AssembleServices();
    if (c.url) EXPECT_EQ(TPlatform::GetConfig(TPlatform::kDownloadURL), str(c.url)) << c.line;
    else EXPECT_EQ(TPlatform::GetConfig(TPlatform::kDownloadURL, "none"), str("none")) << c.line;
    EXPECT_EQ(TPlatform::IsEnabled("stringtest"), c.stringtest) << c.line;
    // Each round has to start without a platform, or the next AssembleServices would meet the
    // services of the previous command line.
    mBoot.DestroyServices();
  }
}

TEST_F(Platform, LocalisationOverlayAndMergedStringFiles) {
  // Of the three user files just this one is merged. "mystrings.xml" has other text in front of
  // "strings", and "string.txt" has neither the "s" nor the ending, so both stay out.
  Write(User("strings_extra.xml"), "<Workbook>" + StringRow("extra", "merged") + "</Workbook>");
  Write(User("mystrings.xml"), "<Workbook>" + StringRow("mine", "no") + "</Workbook>");
  Write(User("string.txt"), "<Workbook>" + StringRow("txt", "no") + "</Workbook>");
  jxCVInit();
  mBoot.AssembleServices();
  TStringTable* table = TPlatform::GetInstance()->GetStringTable();
  EXPECT_EQ(table->GetString("hello"), str("Hello"));  // "en" scans no folder
  EXPECT_EQ(table->GetString("extra"), str("merged"));
  // "#####" is what the table answers for an id it does not hold, so it stands for "this file was
  // not merged".
  EXPECT_EQ(table->GetString("mine"), str("#####"));
  EXPECT_EQ(table->GetString("txt"), str("#####"));
  EXPECT_TRUE(TPlatform::GetInstance()->GetWindowManager()->IsStringTableEnabled());
  mBoot.DestroyServices();

  // The language must change before the next jxCVInit. The configuration map is emptied as well,
  // so no value from the English start carries over into the French one.
  setenv("LANGUAGE", "fr", 1);
  TConfig::mConfigMap.clear();
  jxCVInit();
  mBoot.AssembleServices();
  EXPECT_EQ(TPlatform::GetInstance()->GetStringTable()->GetString("hello"), str("Bonjour"));
}

TEST_F(Platform, AssemblyReadsAnalyticsEventsAndTeardownDeletesTheGameState) {
  // An event and a parameter with empty names are mixed in with the usable ones; the session must
  // still start in spite of them.
  Write(mRoot + "/content/assets/flurryevents.xml",
        "<flurry><gameid>GAME1</gameid><event name=\"levelend\"><parameter name=\"a\"/><parameter name=\"\"/>"
        "<parameter name=\"b\"/></event><event name=\"\"><parameter name=\"x\"/></event></flurry>");
  jxCVInit();
  TDbgCapture log;
  mBoot.AssembleServices();
  EXPECT_TRUE(log.Contains("Analytics session started for game GAME1"));
  TGameState* state = TGameState::GetInstance();
  ASSERT_NE(state, nullptr);
  // User("") ends in a slash while the stored folder has none, so the last character is dropped
  // before comparing.
  EXPECT_EQ(state->GetState("userdatadir"), str(User("").substr(0, User("").size() - 1).c_str()));
  EXPECT_EQ(TPlatform::GetInstance()->GetAssetManager(), TAssetManager::GetInstance());
  mBoot.DestroyServices();
  EXPECT_EQ(TPlatform::GetInstance(), nullptr);
  // A teardown before anything was built still deletes the game state.
  TBootstrapper empty;
  empty.DestroyServices();
  EXPECT_EQ(TGameState::GetInstance(), nullptr);
}

// Without usable event descriptions no analytics handler is made, and one
// line says why, once: no file, or a file that names no game id.
TEST_F(Platform, AnalyticsEventsThatGiveNoHandlerSaySoOnce) {
  struct SCase {
    const char* text;  // null: no file
    const char* line;
  };
  const SCase cases[] = {
      {nullptr, "Analytics: flurryevents.xml is missing; no analytics event is sent"},
      {"<flurry><event name=\"levelend\"/></flurry>",
       "Analytics: flurryevents.xml names no game id (no <gameid> under its first element); no analytics event is "
       "sent"},
      {"<flurry><gameid></gameid><event name=\"levelend\"/></flurry>",
       "Analytics: flurryevents.xml names no game id (its <gameid> is empty); no analytics event is sent"},
  };
  const std::string file = mRoot + "/content/assets/flurryevents.xml";
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.line);
    // The memory of what was already said has to be fresh for each case; the two starts below
    // share it, which is how the second one is expected to stay silent.
    TEngineServices::Reset();
    std::remove(file.c_str());
    if (c.text) Write(file, c.text);
    for (int time = 0; time < 2; ++time) {
      jxCVInit();
      TDbgCapture log;
      mBoot.AssembleServices();
      // Counting every line with "Analytics" in it, besides the exact text, also catches an extra
      // line in other words.
      EXPECT_EQ(log.Count("Analytics"), time == 0 ? 1u : 0u) << "start " << time;
      EXPECT_EQ(log.Count(c.line), time == 0 ? 1u : 0u) << "start " << time;
      mBoot.DestroyServices();
    }
  }
}

// Settings of the wrong type: a flag written as a word (read as a number,
// so "true" is off) and a key that holds elements instead of text. Each is
// one line naming the key, the value and the file, once however often the
// flag is read.
TEST_F(Platform, WrongTypedSettingsSaySoOnce) {
  // Four kinds of value: a word, a number with letters after it, a number between blanks, and an
  // element where text belongs. The third is a proper whole number and must give no line.
  Write(mRoot + "/content/assets/settings.xml",
        "<settings><glimmerly>true</glimmerly><noflipcenter>1st</noflipcenter><postmetrics> 0 </postmetrics>"
        "<verbosedebug><on/></verbosedebug><encryptionkey>QUJDREVGR0hJSktM</encryptionkey></settings>");
  TDbgCapture log;
  jxCVInit();
  mBoot.AssembleServices();
  EXPECT_FALSE(TPlatform::IsEnabled(TConfig::kGlimmerly));
  EXPECT_TRUE(TPlatform::IsEnabled(TConfig::kLegacyTextureDrawFlipAroundImageCenter));
  EXPECT_FALSE(TPlatform::IsEnabled(TConfig::kPostMetrics));
  // Nested elements read as empty text, and an empty flag is off without a complaint of its own,
  // so this key gives one line and not two.
  EXPECT_FALSE(TPlatform::IsEnabled(TConfig::kVerboseDebug));
  std::vector<std::string> settings;
  for (const std::string& line : log.Lines())
    if (line.rfind("Settings: ", 0) == 0) settings.push_back(line);
  const std::string file = mRoot + "/content/assets/settings.xml";
  // The exact list also fixes the order: the nested element is named first because it is noticed
  // while the file loads, whereas a value that is no number is reported when its flag is read.
  EXPECT_EQ(settings, (std::vector<std::string>{
                          "Settings: " + file + ": <verbosedebug> holds elements, not text; it reads as empty",
                          "Settings: \"glimmerly\" = \"true\" is no whole number (settings.xml gives a flag as 1 or "
                          "0); the flag reads as off",
                          "Settings: \"noflipcenter\" = \"1st\" is no whole number (settings.xml gives a flag as 1 "
                          "or 0); the flag reads as on",
                      }));
}

TEST_F(Platform, FrameUpdateOrder) {
  TTestPlatformServices services;
  // Must be in place before CreateInstance, because the static_cast at the end of the test relies
  // on the display being this type.
  services.createDisplay = [] { return new TRecordingDisplay(); };
  TDisplay::CreateInstance();
  jxCVInit();
  mBoot.AssembleServices();
  TPlatform::GetInstance()->AdoptTask(new TRecordingTask());
  // 0.25 has an exact binary form, so comparing with == is reliable here; a value such as 0.1
  // would depend on float and double being kept apart.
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
  // Static because a lambda that captures nothing can still use static variables. Their contents
  // outlive the test, so both are emptied before use in case the test is run again in one process.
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
  // Of the four addresses, the https and mailto ones are handed on, the blank in the first escaped
  // as %20. The file and javascript ones are dropped before they reach the host.
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.invalid/a%20b", "mailto:someone@example.invalid"}));
  // Two pairs, 17 then 16, match the two addresses that were opened; a refused address sends the
  // game no event.
  EXPECT_EQ(events, (std::vector<int>{17, 16, 17, 16}));
}

TEST_F(Platform, NoWindowRunsInitOnceThenQuits) {
  Write(mRoot + "/content/assets/settings.xml", "<settings><nowindow>1</nowindow></settings>");
  static int inits = 0;
  // Set back by hand, since the static initialiser runs once per process and a repeated run would
  // otherwise count on from 1.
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
  // The statement runs in a child process, so ending it does not end the test program. The
  // matchers look at what that child wrote to its standard error.
  EXPECT_EXIT(mBoot.mPlatformData->HandleAppStartup(), testing::ExitedWithCode(255),
              testing::AllOf(testing::HasSubstr("jxInit reported failure and requested termination"),
                             testing::Not(testing::HasSubstr("not permitted"))));
}

TEST(PlatformClock, MillisecondsNeverGoBack) {
  TManualTimeScope clock(100000);
  // Later answers are compared with this first one, so the test does not depend on where the count
  // happened to begin.
  const uint32_t a = jxGetMsSinceStart();
  clock.AdvanceMs(1000);
  EXPECT_EQ(jxGetMsSinceStart(), a + 1000);
  clock.AdvanceMs(-5000);  // the clock jumps back 5 s: the answer holds
  EXPECT_EQ(jxGetMsSinceStart(), a + 1000);
  EXPECT_EQ(jxGetMsSinceStart(), a + 1000);
  clock.AdvanceMs(1500);
  // Measured straight from the clock, the answer would be a + 1000 - 5000 + 1500, which is 2500
  // before a. Instead the step back counts as nothing and the 1500 ms after it are added to the
  // held a + 1000.
  EXPECT_EQ(jxGetMsSinceStart(), a + 2500);  // and continues from there without a jump
}

namespace {

// Adds its suffix to whatever value it is handed, which makes the order of a chain of handlers
// readable in the final text.
class TAppendHandler : public TGameStateHandler {
 public:
  TAppendHandler(const char* suffix, bool consumeMute, int* shutdowns)
      : mSuffix(suffix), mConsumeMute(consumeMute), mShutdowns(shutdowns) {}
  // Answering true means that the change was consumed, and the game state then does not act on it
  // itself.
  bool SetState(const char* key, const char*) override { return mConsumeMute && std::string(key) == "mute"; }
  str GetState(const char*, const char* value) override {
    // Kept in a member so that the characters behind the returned pointer outlive this call; the
    // next GetState on this handler replaces them.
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
  // The "++" prefix adds one to the counter named after it and ignores the value passed. A counter
  // not yet set counts as 0, so the first call gives "1".
  state->SetState("++score", "ignored");
  EXPECT_EQ(state->GetState("score"), str("1"));
  state->SetState("++score", "x");
  EXPECT_EQ(state->GetState("score"), str("2"));
  state->SetState("score", "abc");
  // "abc" is no number and counts as 0, so the increment gives "1" again.
  state->SetState("++score", "");
  EXPECT_EQ(state->GetState("score"), str("1"));
  EXPECT_EQ(state->GetState("never"), str(""));

  TSoundManager* sound = TSoundManager::GetInstance();
  ASSERT_NE(sound, nullptr);
  sound->SetVolume(0.8f);
  state->SetState("mute", "1");
  EXPECT_FLOAT_EQ(sound->GetVolume(-1), 0.0f);
  EXPECT_TRUE(state->QueryMuteGame());
  // A repeated mute must not save the current volume again: it is 0 by now, and unmuting would
  // then restore 0 instead of 0.8.
  state->SetState("mute", "1");  // no change
  state->SetState("mute", "0");
  EXPECT_FLOAT_EQ(sound->GetVolume(-1), 0.8f);

  int shutdowns = 0;
  TGameState::RegisterHandler(new TAppendHandler("a", true, &shutdowns));
  TGameState::RegisterHandler(new TAppendHandler("b", false, &shutdowns));
  // Handlers run in the order they were registered, each on the result of the one before: "1"
  // becomes "1a", then "1ab".
  EXPECT_EQ(state->GetState("score"), str("1ab"));
  state->SetState("mute", "1");  // the first handler consumes it
  EXPECT_FLOAT_EQ(sound->GetVolume(-1), 0.8f);
  // Done while the counter is still in scope, because both handlers write to it through a pointer
  // when they are shut down.
  TGameState::Delete();
  EXPECT_EQ(shutdowns, 2);
}

// Ignoring input takes hold at once and ends 0.2 s after the game lets it
// back in; an "on" within those 0.2 s keeps it on, a repeat changes nothing,
// and a teardown while it is on hands interaction back.
TEST_F(Platform, IgnoredInputEndsTwoTenthsOfASecondAfterItIsLetBackIn) {
  TManualTimeScope clock(5000);
  TTestPlatformServices services;
  std::vector<std::string> seen;
  services.ignoreInteraction = [&](bool ignoring) {
    // The manual clock starts at 5000 ms, so taking 5000 off makes the recorded times count from
    // the start of the test.
    seen.push_back((ignoring ? "begin " : "end ") + std::to_string(jxTimeSource().NowNs() / 1000000 - 5000));
  };
  jxCVInit();
  mBoot.AssembleServices();
  TPlatform* platform = TPlatform::GetInstance();
  TPlatformData* data = mBoot.mPlatformData;
  // Moving the clock does not run anything by itself; the delayed end fires when the run loop is
  // then run until it has nothing left to do.
  auto after = [&](int64_t ms) {
    clock.AdvanceMs(ms);
    TRunLoop::Main().RunUntilIdle();
  };
  after(0);
  platform->IgnoreInputEvents(true);
  EXPECT_EQ(seen, std::vector<std::string>{"begin 0"}) << "on at once";
  EXPECT_TRUE(data->IsIgnoringInputEvents());
  platform->IgnoreInputEvents(true);
  after(500);
  platform->IgnoreInputEvents(false);
  platform->IgnoreInputEvents(false);  // one end is pending already
  after(199);
  EXPECT_EQ(seen.size(), 1u) << "still ignored 199 ms after the off";
  EXPECT_TRUE(data->IsIgnoringInputEvents());
  after(1);
  // The off came at 500 ms and the end is due 200 ms later, at 700; at 699 the input was still
  // ignored.
  EXPECT_EQ(seen, (std::vector<std::string>{"begin 0", "end 700"}));
  EXPECT_FALSE(data->IsIgnoringInputEvents());
  platform->IgnoreInputEvents(false);  // not ignoring: nothing to end
  after(1000);
  EXPECT_EQ(seen.size(), 2u);

  // On again within the 0.2 s: the pending end is dropped.
  seen.clear();
  platform->IgnoreInputEvents(true);
  after(50);
  platform->IgnoreInputEvents(false);
  after(150);
  platform->IgnoreInputEvents(true);
  after(1000);
  // The time is 1700 here. The off at 1750 would have ended it at 1950, but the on at 1900 cancels
  // that, so a full second later there is still no end.
  EXPECT_EQ(seen, std::vector<std::string>{"begin 1700"});
  EXPECT_TRUE(data->IsIgnoringInputEvents());
  platform->IgnoreInputEvents(false);
  after(200);
  // The wait above took the time to 2900, so the new off ends at 3100.
  EXPECT_EQ(seen, (std::vector<std::string>{"begin 1700", "end 3100"}));

  // Torn down while ignoring, with or without an off pending.
  for (bool offPending : {false, true}) {
    seen.clear();
    // The first round uses the platform still standing from above; its teardown leaves none, so
    // the second round has to start one again.
    if (!TPlatform::GetInstance()) {
      jxCVInit();
      mBoot.AssembleServices();
    }
    TPlatform::GetInstance()->IgnoreInputEvents(true);
    if (offPending) TPlatform::GetInstance()->IgnoreInputEvents(false);
    const std::string now = std::to_string(jxTimeSource().NowNs() / 1000000 - 5000);
    mBoot.DestroyServices();
    // The end must carry the time of the teardown itself. Running on for a second shows that an
    // off still pending does not add a second, late end.
    after(1000);
    EXPECT_EQ(seen, (std::vector<std::string>{"begin " + now, "end " + now})) << offPending;
  }
}

// The keyboard's type and capitalisation reach the platform as its own
// numbers; a value the engine does not know is the plain keyboard and
// sentence capitals.
TEST_F(Platform, KeyboardTypeAndCapitalisationBecomeThePlatformsNumbers) {
  jxCVInit();
  mBoot.AssembleServices();
  TTestPlatformServices services;
  std::vector<std::pair<int, int>> requests;
  services.keyboardRequest = [&](int request, const str&, int value) { requests.push_back({request, value}); };
  // One engine number is given to both setters. For example, 1 becomes type 4 and capitalisation
  // 0. The last four rows, 0, 4, -1 and 99, fall back to type 1 and capitalisation 2.
  const struct {
    int engine;
    int type;
    int capitalisation;
  } kCases[] = {{1, 4, 0}, {2, 3, 1}, {3, 7, 3}, {0, 1, 2}, {4, 1, 2}, {-1, 1, 2}, {99, 1, 2}};
  for (const auto& c : kCases) {
    requests.clear();
    mBoot.mPlatformData->SetKeyboardType(c.engine);
    mBoot.mPlatformData->SetKeyboardAutoCapitalization(c.engine);
    EXPECT_EQ(requests, (std::vector<std::pair<int, int>>{{TPlatformServices::kKeyboardSetType, c.type},
                                                          {TPlatformServices::kKeyboardSetCaps, c.capitalisation}}))
        << c.engine;
  }
}

// The local time now through strftime, at most 64 bytes: a longer result is
// empty, never cut or garbage.
TEST_F(Platform, FormatTimeIsTheLocalTimeNow) {
  const char* oldTz = getenv("TZ");
  // Copied into a string because a later setenv may invalidate the pointer that getenv returned.
  // Whether the variable existed is remembered separately by oldTz, so an unset one is unset again
  // at the end.
  const std::string savedTz = oldTz ? oldTz : "";
  setenv("TZ", "UTC", 1);
  // The C library has to be told that TZ changed before local times are converted with it; the
  // same is done after the old value is put back.
  tzset();
  {
    TManualTimeScope clock(0);
    clock.SetWallSeconds(1700000000);  // 2023-11-14 22:13:20 UTC
    jxCVInit();
    mBoot.AssembleServices();
    TPlatform* platform = TPlatform::GetInstance();
    EXPECT_EQ(platform->FormatTime("%Y-%m-%d %H:%M:%S"), str("2023-11-14 22:13:20"));
    // 61 seconds on from 22:13:20, so the minute must carry: 22:14:21.
    clock.AdvanceMs(61000);
    EXPECT_EQ(platform->FormatTime("%H:%M:%S"), str("22:14:21"));
    EXPECT_EQ(platform->FormatTime(""), str(""));
    // 63 characters and the terminating zero fill the 64 bytes exactly, so this is the longest
    // text that can come back.
    EXPECT_EQ(platform->FormatTime(std::string(63, 'x').c_str()), str(std::string(63, 'x').c_str()));
    EXPECT_EQ(platform->FormatTime(std::string(64, 'x').c_str()), str("")) << "no room for the end of the text";
    // Thirteen years of 4 digits and twelve blanks make 64 characters, one too many once the
    // terminating zero is added, although the format itself is much shorter.
    EXPECT_EQ(platform->FormatTime("%Y %Y %Y %Y %Y %Y %Y %Y %Y %Y %Y %Y %Y"), str(""));
    mBoot.DestroyServices();
  }
  if (oldTz) setenv("TZ", savedTz.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

// The device is a tablet only for the two tablet model names, exactly.
TEST_F(Platform, OnlyTheTabletModelsAreTablets) {
  // The comparison is exact and minds case: "ipad" and "iPad2,1" both give 2, as does an empty
  // name.
  const struct {
    const char* model;
    int type;
  } kCases[] = {{"iPad", 3}, {"iPad Simulator", 3}, {"iPhone", 2}, {"ipad", 2}, {"iPad2,1", 2}, {"", 2}};
  for (const auto& c : kCases) {
    TConfig::Set(TConfig::kDeviceModel, c.model);
    // Two classes offer this answer, and both have to agree for each model.
    EXPECT_EQ(TPlatform::GetDeviceType(), c.type) << c.model;
    EXPECT_EQ(TPlatformData::GetDeviceType(), c.type) << c.model;
  }
}

// A window title set in the configuration reaches the display once the
// platform's data is there; other keys do not.
TEST_F(Platform, WindowTitleReachesTheDisplay) {
  TTestPlatformServices services;
  services.createDisplay = [] { return new TRecordingDisplay(); };
  TDisplay::CreateInstance();
  TPlatform::SetConfig(TPlatform::kWindowTitle, "before");  // no platform yet
  jxCVInit();
  mBoot.AssembleServices();
  TPlatform::SetConfig(TPlatform::kWindowTitle, "Crystal Caves");
  TPlatform::SetConfig("windowtitles", "no");
  TPlatform::SetConfig("WindowTitle", "no");
  TPlatform::SetConfig(TPlatform::kWindowTitle, "");
  // The title set before the start is missing from the list, so it is not passed on later either.
  // An empty title does go through, and the two similar keys do not.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"title Crystal Caves", "title "}));
  mBoot.DestroyServices();
  gCalls.clear();
  // The display is still there after the teardown, but without the platform's data the title no
  // longer has a way to it.
  TPlatform::SetConfig(TPlatform::kWindowTitle, "after");
  EXPECT_TRUE(gCalls.empty());
}

// A display change lays the screen window, the renderer's clipping rectangle
// (the top one replaced) and its render size out for the mode; a mode the
// display refuses changes none of it.
TEST_F(Platform, DisplayChangesReachTheScreenWindowAndTheRenderer) {
  TTestPlatformServices services;
  services.createDisplay = [] { return new TRecordingDisplay(); };
  auto* display = static_cast<TRecordingDisplay*>(TDisplay::CreateInstance());
  jxCVInit();
  mBoot.AssembleServices();
  TPlatform* platform = TPlatform::GetInstance();
  TRenderer* renderer = TRenderer::GetInstance();
  TWindowManager* windows = platform->GetWindowManager();
  struct TSeen {
    int screenW, screenH;
    TURect clip;
    uint32_t renderW, renderH;
    bool operator==(const TSeen& o) const {
      return screenW == o.screenW && screenH == o.screenH && clip.left == o.clip.left && clip.top == o.clip.top &&
             clip.right == o.clip.right && clip.bottom == o.clip.bottom && renderW == o.renderW && renderH == o.renderH;
    }
  };
  // Takes the window size, the clipping rectangle and the render size in one go, so one comparison
  // covers all that a display change may alter.
  auto seen = [&] {
    TSeen s{windows->GetScreenWidth(), windows->GetScreenHeight(), renderer->GetClippingRectangle(), 0, 0};
    renderer->GetImpl()->GetRenderTargetDims(s.renderW, s.renderH);
    return s;
  };
  auto mode = [](uint32_t w, uint32_t h, uint32_t dw, uint32_t dh, bool windowed) {
    TDisplayMode m;
    m.width = w;
    m.height = h;
    m.deviceWidth = dw;
    m.deviceHeight = dh;
    m.windowed = windowed;
    return m;
  };
  renderer->PushClippingRectangle(TURect(1, 2, 3, 4));
  // Read back instead of taken from the numbers above, so the later check compares with what the
  // renderer really held.
  const TURect below = renderer->GetClippingRectangle();
  renderer->PushClippingRectangle(TURect(5, 6, 7, 8));

  // The first display change makes the screen, the bottom of the window
  // manager's modal stack; later ones resize that same screen.
  EXPECT_FALSE(windows->HasScreen());
  platform->ReportDisplayChange(mode(480, 320, 568, 320, true));
  // The device size, 568 by 320, sets the window and the clipping rectangle, while width and
  // height, 480 by 320, set the render size. The two widths differ so that a mix-up shows.
  EXPECT_EQ(seen(), (TSeen{568, 320, TURect(0, 0, 568, 320), 480, 320}));
  TScreen* screen = windows->GetScreen();
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->IsKindOf(TScreen::ClassId()));
  ASSERT_EQ(windows->GetModalStack().size(), 1u);
  EXPECT_EQ(windows->GetModalStack()[0], screen);
  EXPECT_EQ(windows->GetTopModalWindow(), screen);
  renderer->PopClippingRectangle();
  EXPECT_EQ(renderer->GetClippingRectangle().right, below.right) << "only the top rectangle was replaced";
  // Puts a second rectangle back on top, so that the next display change again has one to replace
  // without touching the one below.
  renderer->PushClippingRectangle(TURect(5, 6, 7, 8));

  EXPECT_TRUE(platform->SetDisplay(mode(960, 640, 1136, 640, true)));
  EXPECT_EQ(display->mMode.width, 960u);
  EXPECT_EQ(seen(), (TSeen{1136, 640, TURect(0, 0, 1136, 640), 960, 640}));
  EXPECT_EQ(windows->GetScreen(), screen);
  EXPECT_EQ(windows->GetModalStack().size(), 1u);

  // Full screen: the display's mode with only the windowed flag changed.
  EXPECT_TRUE(platform->SetFullscreen(true));
  EXPECT_FALSE(display->mMode.windowed);
  // The device width has to survive the switch: only the windowed flag may differ from the mode
  // set before.
  EXPECT_EQ(display->mMode.deviceWidth, 1136u);
  EXPECT_EQ(seen(), (TSeen{1136, 640, TURect(0, 0, 1136, 640), 960, 640}));
  EXPECT_TRUE(platform->SetFullscreen(false));
  EXPECT_TRUE(display->mMode.windowed);
  EXPECT_EQ(platform->GetDisplay(), mode(960, 640, 0, 0, true));

  // Refused: nothing changes, not even the windowed flag.
  display->mRefuse = true;
  EXPECT_FALSE(platform->SetDisplay(mode(320, 240, 320, 240, true)));
  EXPECT_FALSE(platform->SetFullscreen(true));
  EXPECT_TRUE(display->mMode.windowed);
  EXPECT_EQ(seen(), (TSeen{1136, 640, TURect(0, 0, 1136, 640), 960, 640}));

  // Without a display nothing can be set.
  TDisplay::DestroyInstance();
  EXPECT_FALSE(platform->SetDisplay(mode(320, 240, 320, 240, true)));
  EXPECT_FALSE(platform->SetFullscreen(false));
  EXPECT_EQ(seen(), (TSeen{1136, 640, TURect(0, 0, 1136, 640), 960, 640}));
}

namespace {

// Notes what still exists when the teardown destroys it.
struct SRasteriserEnd {
  bool destroyed = false, rendererAlive = false, platformAlive = false;
};
// Global because the destructor below runs deep inside the teardown, when its object is no longer
// there for the test to ask.
SRasteriserEnd sRasteriserEnd;

class TWatchedMiniVecDraw : public TJxMiniVecDraw {
 public:
  ~TWatchedMiniVecDraw() override {
    sRasteriserEnd.destroyed = true;
    sRasteriserEnd.rendererAlive = TRenderer::Peek() != nullptr;
    sRasteriserEnd.platformAlive = TPlatform::GetInstance() != nullptr;
  }
};

}  // namespace

// The glyph rasteriser appears with the first display mode reported and
// stays the same through later ones; the teardown destroys it while the
// renderer it draws through and the platform still exist.
TEST_F(Platform, DisplayChangeEnsuresTheGlyphRasteriserAndTeardownDestroysItBeforeTheRenderer) {
  TTestPlatformServices services;
  services.createDisplay = [] { return new TRecordingDisplay(); };
  TDisplay::CreateInstance();
  jxCVInit();
  mBoot.AssembleServices();
  TPlatform* platform = TPlatform::GetInstance();
  // Assembling the services alone must not make a rasteriser, or the check after the first display
  // change would prove nothing.
  ASSERT_EQ(TJxMiniVecDraw::Peek(), nullptr);
  TDisplayMode mode;
  mode.width = mode.deviceWidth = 480;
  mode.height = mode.deviceHeight = 320;
  platform->ReportDisplayChange(mode);
  TJxMiniVecDraw* made = TJxMiniVecDraw::Peek();
  ASSERT_NE(made, nullptr);
  platform->ReportDisplayChange(mode);
  EXPECT_EQ(TJxMiniVecDraw::Peek(), made) << "ensured, not made again";

  TJxMiniVecDraw::DestroyInstance();
  // Puts the watched rasteriser in the engine's own slot, so the regular teardown destroys it. The
  // old one is destroyed first to leave the slot empty.
  TEngineServices::Get().mMiniVecDraw.Own(std::make_unique<TWatchedMiniVecDraw>());
  platform->ReportDisplayChange(mode);
  // Cleared after the display change on purpose: had that change swapped the watched object for a
  // new one, its early end would be wiped here and "destroyed" would stay false.
  sRasteriserEnd = SRasteriserEnd();
  mBoot.DestroyServices();
  EXPECT_TRUE(sRasteriserEnd.destroyed);
  EXPECT_TRUE(sRasteriserEnd.rendererAlive);
  EXPECT_TRUE(sRasteriserEnd.platformAlive);
  EXPECT_EQ(TJxMiniVecDraw::Peek(), nullptr);
}
