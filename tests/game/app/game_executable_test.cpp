// The game's executable as the run command starts it on the sample content
// (a process of its own, with a fresh user folder): headless, one scenario
// gives the same trace and frames on every run, into level 1.1 (unless the
// run's date changes), shows the main menu, and asks no address off the
// machine; the run command's own scenario prints only what this machine
// lacks, every line with --verbose or the setting, each broken picture once,
// and the debug log keeps every line; its Quit button ends it with 255;
// without a main menu it ends with 1;
// under a virtual display the desktop window carries the game's title and
// shows the same main menu.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <cstdlib>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/config.h"
#include "core/file/file.h"
#include "core/prefs.h"
#include "core/services.h"
#include "shell/pngimage.h"
#include "support/http_server.h"
#include "support/scratch.h"
#include "support/source_tree.h"

#ifdef JX_GAME

extern char** environ;

namespace {

// The checkout's sample content, which the program runs on.
std::string GameExeContent() { return jxTestSampleContentDir().string(); }

size_t CountIn(const std::string& text, const std::string& fragment) {
  size_t n = 0;
  for (size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) ++n;
  return n;
}

struct SRun {
  int status = -1;  // exit status; -1 when the program did not end by itself
  std::string out;
  std::string err;
  std::string log;  // the debug log file in the run's user folder
  // On the console.
  size_t Count(const std::string& fragment) const { return CountIn(err, fragment); }
  // In the debug log, which has the detail the console leaves out.
  size_t LogCount(const std::string& fragment) const { return CountIn(log, fragment); }
};

// The debug log file under a user folder (JX_USER_ROOT) of the sample
// content.
std::string DebugLogOf(const std::string& userRoot) { return userRoot + "/data/org.corvane.weddingplanner/debug.log"; }

// The user folder ("user:", where the stores are) under a user folder
// (JX_USER_ROOT) of the sample content.
std::string DocumentsOf(const std::string& userRoot) { return userRoot + "/data/org.corvane.weddingplanner/Documents"; }

// The sample content's store key ("encryptionkey" of its settings), and
// another one.
constexpr const char* kSampleStoreKey = "V2VkZGluZ1BM";
constexpr const char* kOtherStoreKey = "V2VkZGluZ1BN";

// The profiles' names the store in `documents` holds, read under `key` as
// the game reads it (the whole key text), by a store that writes nothing.
std::vector<std::string> StoredPlayers(const std::string& documents, const char* key) {
  CV52::TConfig::Set(str("encryption"), str("nvhvkxsz08"));
  CV52::TConfig::Set(str(CV52::TConfig::kEncryptionKey), str(key));
  CV52::TFile::SetUserDataDirs(str(documents.c_str()), str(), str(), str());
  std::vector<std::string> names;
  {
    CV52::TPrefs prefs(false);
    for (int i = 0; i < prefs.GetNumUsers(); ++i) names.push_back(prefs.GetStr(str("name"), str(), i).get_utf8());
  }
  // The file system keeps where each name was found.
  CV52::TFile::ShutDownFileSystem();
  CV52::TEngineServices::Reset();
  return names;
}

// The first screen of the sample content on the default device
// (1136 x 640): its buttons (240 x 72, centred) and the title's band.
constexpr int kButtonLeft = 448;
// The main menu's buttons ("moregames" stays hidden: the content has no
// cross-sell data; "changeplayer" shows once there is a profile).
constexpr int kStoryTop = 130, kPlayTop = 210, kNewPlayerTop = 290, kChangePlayerTop = 370, kQuitTop = 530;

class GameExecutable : public testing::Test {
 protected:
  void SetUp() override {
    mRoot = jxTestMakeTempDir("jxgameexe");
    ASSERT_FALSE(mRoot.empty());
    // Every address the program would send off the machine reaches this
    // server instead, as its proxy (loopback never goes through a proxy).
    mProxy.emplace(TRoutes());
    ASSERT_TRUE(mProxy->Ok());
  }
  void TearDown() override { jxTestRemoveTree(mRoot); }

  // A copy of the sample content with the tests' quick levels laid over its
  // levels (tests/fixtures/levels-quick: short waits, so guests come in
  // within the first seconds of a level), made once per test.
  std::string QuickContent() {
    const std::string content = mRoot + "/quick-content";
    if (std::filesystem::exists(content)) return content;
    std::filesystem::copy(GameExeContent(), content, std::filesystem::copy_options::recursive);
    std::filesystem::copy(GameExeContent() + "/../tests/fixtures/levels-quick", content + "/assets",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    return content;
  }

  // Runs the game in `folder` with a user folder of its own, for at most
  // three minutes (a headless run into a level draws some 2,000 frames in
  // software, half a minute on a loaded two-core machine; the limit only
  // ends a run that hangs); `launcher` starts it (its arguments first) when
  // given.
  SRun Run(const std::string& folder, const std::vector<std::string>& args,
           std::map<std::string, std::string> env = {}, std::vector<std::string> launcher = {}) {
    const pid_t pid = Start(folder, args, std::move(env), std::move(launcher));
    SRun run;
    if (pid < 0) return run;
    return Reap(folder, pid, std::chrono::seconds(180));
  }

  // Starts the game as Run does; its process, or -1 (a failure added).
  pid_t Start(const std::string& folder, const std::vector<std::string>& args,
              std::map<std::string, std::string> env = {}, std::vector<std::string> launcher = {}) {
    mkdir(folder.c_str(), 0700);
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      const size_t eq = entry.find('=');
      if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    const std::string proxy = "http://127.0.0.1:" + std::to_string(mProxy->Port());
    vars["JX_CONTENT_DIR"] = GameExeContent();
    vars["JX_USER_ROOT"] = folder + "/home";
    vars["JX_HOST"] = "";
    vars["LANGUAGE"] = "en";
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
      vars[name] = proxy;
    for (const char* name : {"no_proxy", "NO_PROXY", "JX_DEVICE_WIDTH", "JX_DEVICE_HEIGHT", "JX_DEVICE_SCALE",
                             "JX_DEVICE_MODEL", "JX_HEADLESS_DATE"})
      vars[name] = "";
    for (const auto& [name, value] : env) vars[name] = value;
    mUserRoot = vars["JX_USER_ROOT"];
    std::vector<std::string> entries;
    for (const auto& [name, value] : vars)
      if (!value.empty()) entries.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings = launcher;
    argStrings.push_back(JX_GAME);
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);

    const std::string out = folder + "/stdout.txt";
    const std::string err = folder + "/stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      ADD_FAILURE() << "the game could not be started";
      return -1;
    }
    return pid;
  }

  // Waits at most `limit` for the process Start made to end; what it wrote.
  SRun Reap(const std::string& folder, pid_t pid, std::chrono::seconds limit) {
    SRun run;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "the game did not end within " << limit.count() << " s";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    run.out = jxTestReadFile(folder + "/stdout.txt");
    run.err = jxTestReadFile(folder + "/stderr.txt");
    run.log = jxTestReadFile(DebugLogOf(mUserRoot));
    return run;
  }

  // Waits at most a minute for `fragment` in what the game wrote; whether
  // it came.
  static bool WaitForLine(const std::string& folder, const std::string& fragment) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      // A launcher may send what the game writes to either.
      if ((jxTestReadFile(folder + "/stderr.txt") + jxTestReadFile(folder + "/stdout.txt")).find(fragment) !=
          std::string::npos)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  static std::array<uint8_t, 3> Rgb(const CV52::TRgbaImage& image, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 4;
    return {image.rgba[at], image.rgba[at + 1], image.rgba[at + 2]};
  }
  static CV52::TRgbaImage Picture(const std::string& name) {
    CV52::TRgbaImage image;
    EXPECT_TRUE(CV52::jxReadPng((GameExeContent() + "/assets/images/" + name).c_str(), &image)) << name;
    return image;
  }
  // The main menu: the backdrop, a button's picture at each button, and the
  // greeting's dark outline in its band once there is a profile.
  static void ExpectMainMenu(const CV52::TRgbaImage& frame, bool withPlayer) {
    ASSERT_EQ(frame.width, 1136);
    ASSERT_EQ(frame.height, 640);
    const CV52::TRgbaImage button = Picture("button_up.png");
    const CV52::TRgbaImage backdrop = Picture("mainmenu_background.png");
    std::vector<int> tops = {kStoryTop, kPlayTop, kNewPlayerTop, kQuitTop};
    if (withPlayer) tops.push_back(kChangePlayerTop);
    for (const int top : tops)
      for (const int dx : {3, 120, 236}) EXPECT_EQ(Rgb(frame, kButtonLeft + dx, top + 3), Rgb(button, dx, 3)) << top;
    EXPECT_EQ(Rgb(frame, 40, 600), Rgb(backdrop, 40, 600));
    int ink = 0;
    for (int y = 40; y < 100; ++y)
      for (int x = 300; x < 840; ++x) {
        const auto p = Rgb(frame, x, y);
        if (p[0] < 160 && p[1] < 80 && p[2] < 110) ++ink;
      }
    if (withPlayer)
      EXPECT_GT(ink, 200) << "the greeting";
    else
      EXPECT_EQ(ink, 0) << "no greeting without a profile";
  }

  std::string mRoot;
  std::optional<TTestHttpServer> mProxy;
  std::string mUserRoot;  // of the last run started
};

constexpr const char* kScenario =
    "800 screenshot first.png\n"
    // "New player" makes a profile under the name typed into the name
    // entry, and the menu greets it.
    "900 touch down 1 568 326\n950 touch up 1 568 326\n"
    "1200 text Ann\n"
    "1300 touch down 1 568 328\n1350 touch up 1 568 328\n"
    "1600 screenshot player.png\n"
    // "Play" opens level 1.1; a tap on the planner's opening talk closes it
    // and the guests come in.
    "1800 touch down 1 568 246\n1850 touch up 1 568 246\n"
    "2200 screenshot level.png\n"
    "2250 touch down 1 578 545\n2300 touch up 1 578 545\n"
    "2500 screenshot play1.png\n"
    "2700 screenshot play2.png\n"
    "2750 terminate\n";
constexpr const char* kScreenFrames[] = {"first.png", "player.png"};
constexpr const char* kLevelFrames[] = {"level.png", "play1.png", "play2.png"};

}  // namespace

// Headless, one scenario twice: the same trace and frames, into a level,
// whose random numbers are seeded from the run's date; the first screen
// shows; nothing is asked of a server off the machine; no Lua error. The
// second run is on an account that never used sound, with no audio driver
// named: it asks no sound server of the account, so its frames are the
// same and its home is left empty. A run on another date plays the same
// events to the same first screen, and the level's guests differently.
TEST_F(GameExecutable, HeadlessRunsAreTheSameEveryTimeAndStayOnTheMachine) {
  std::string traces[3], screens[3], levels[3], plays[3];
  for (int run = 0; run < 3; ++run) {
    const std::string folder = mRoot + "/run" + std::to_string(run);
    mkdir(folder.c_str(), 0700);
    jxTestWriteFile(folder + "/s.txt", kScenario);
    // The quick level 1.1, whose guests come in while the scenario looks.
    std::map<std::string, std::string> env{{"JX_CONTENT_DIR", QuickContent()}};
    if (run == 2) env["JX_HEADLESS_DATE"] = "1712345678";
    // A fresh account: its own home, no session's folders, no driver named
    // (an empty value leaves the variable out).
    const std::string account = folder + "/account";
    if (run == 1) {
      mkdir(account.c_str(), 0700);
      env["HOME"] = account;
      for (const char* name : {"ALSOFT_DRIVERS", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "PULSE_SERVER"})
        env[name] = "";
    }
    const SRun r = Run(folder, {"--headless", "--script", "s.txt", "--trace", "trace.txt"}, env);
    ASSERT_EQ(r.status, 0) << r.err;
    if (run == 1) {
      EXPECT_EQ(jxTestListFolder(account), std::set<std::string>{}) << "written into the account";
    }
    EXPECT_EQ(r.LogCount("Lua error"), 0u) << r.log;
    EXPECT_EQ(r.LogCount("SessionData,"), 1u) << r.log;
    EXPECT_EQ(r.LogCount("JX_HEADLESS_DATE"), 0u) << r.log;
    if (r.LogCount("no OpenAL device")) {
      // The level's sounds fail one by one; the console said once why.
      EXPECT_GT(r.LogCount("TSoundInstanceData::Play"), 0u) << r.log;
      EXPECT_EQ(r.Count("TSoundInstanceData::Play"), 0u) << r.err;
      EXPECT_EQ(r.Count("no OpenAL device"), 1u) << r.err;
    }
    traces[run] = jxTestReadFile(folder + "/trace.txt");
    for (const char* name : kScreenFrames) screens[run] += jxTestReadFile(folder + "/" + name) + "|";
    for (const char* name : kLevelFrames) levels[run] += jxTestReadFile(folder + "/" + name) + "|";
    plays[run] = jxTestReadFile(folder + "/play1.png") + "|" + jxTestReadFile(folder + "/play2.png");
    if (run == 0) {
      CV52::TRgbaImage first, player, play;
      ASSERT_TRUE(CV52::jxReadPng((folder + "/first.png").c_str(), &first));
      ExpectMainMenu(first, false);
      ASSERT_TRUE(CV52::jxReadPng((folder + "/player.png").c_str(), &player));
      ExpectMainMenu(player, true);
      // The level is up: its frames are not the menu's.
      ASSERT_TRUE(CV52::jxReadPng((folder + "/play1.png").c_str(), &play));
      EXPECT_FALSE(player.rgba == play.rgba) << "the level did not open";
    }
  }
  EXPECT_NE(traces[0].find("type=14"), std::string::npos);
  EXPECT_EQ(traces[0], traces[1]);
  EXPECT_TRUE(screens[0] == screens[1]) << "the first screen's frames differ between the runs";
  EXPECT_TRUE(levels[0] == levels[1]) << "the level's frames differ between the runs";
  EXPECT_EQ(traces[0], traces[2]) << "another date, the same events";
  EXPECT_TRUE(screens[0] == screens[2]) << "the date reached the first screen";
  EXPECT_FALSE(plays[0] == plays[2]) << "another date, yet the level played the same";
  EXPECT_EQ(mProxy->RequestCount(), 0u);
}

// The story without a profile: "Story" opens the name entry, whose
// confirmation shows only once the host's keyboard has typed a name
// (characters and an erase, as the scenario's text and key events hand
// them to the focused field); confirming makes the profile and goes on to
// the venue map. The next start greets the new profile.
TEST_F(GameExecutable, TheFirstStoryAsksForANameTypedOnTheKeyboard) {
  const std::string folder = mRoot + "/name";
  mkdir(folder.c_str(), 0700);
  jxTestWriteFile(folder + "/s.txt",
                  "800 touch down 1 568 166\n850 touch up 1 568 166\n"
                  "1200 screenshot entername.png\n"
                  "1300 text Zoe\n1400 key backspace\n1500 text a\n"
                  "1700 screenshot typed.png\n"
                  "1800 touch down 1 568 328\n1850 touch up 1 568 328\n"
                  "2400 screenshot map.png\n2500 terminate\n");
  SRun r = Run(folder, {"--headless", "--script", "s.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.LogCount("Lua error"), 0u) << r.log;
  CV52::TRgbaImage empty, typed, map;
  ASSERT_TRUE(CV52::jxReadPng((folder + "/entername.png").c_str(), &empty));
  ASSERT_TRUE(CV52::jxReadPng((folder + "/typed.png").c_str(), &typed));
  ASSERT_TRUE(CV52::jxReadPng((folder + "/map.png").c_str(), &map));
  // The confirmation (140 x 56, centred, 300 down): hidden, then shown.
  const CV52::TRgbaImage ok = Picture("ok_up.png");
  for (const int dx : {3, 70, 136}) {
    EXPECT_NE(Rgb(empty, 498 + dx, 303), Rgb(ok, dx, 3)) << dx;
    EXPECT_EQ(Rgb(typed, 498 + dx, 303), Rgb(ok, dx, 3)) << dx;
  }
  // Venue 1's cake on the map.
  EXPECT_EQ(Rgb(map, 560, 268), (std::array<uint8_t, 3>{0xC8, 0x1E, 0x1E}));

  jxTestWriteFile(folder + "/s.txt", "800 screenshot again.png\n900 terminate\n");
  r = Run(folder, {"--headless", "--script", "s.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  CV52::TRgbaImage again;
  ASSERT_TRUE(CV52::jxReadPng((folder + "/again.png").c_str(), &again));
  ExpectMainMenu(again, true);
  EXPECT_EQ(mProxy->RequestCount(), 0u);
}

// Every path a person gives, relative to the folder the game is started
// in: the user folder (JX_USER_ROOT), the content folder, the scenario, the
// trace and the screenshot. The game makes the content folder its working
// folder, yet a new player is saved under the user folder where it was
// started, and the next start greets the player.
TEST_F(GameExecutable, RelativePathsCountFromWhereTheGameWasStarted) {
  const std::string folder = mRoot + "/relative";
  mkdir(folder.c_str(), 0700);
  mkdir((folder + "/scripts").c_str(), 0700);
  mkdir((folder + "/shots").c_str(), 0700);
  // "New player", a name typed, its confirmation.
  jxTestWriteFile(folder + "/scripts/s.txt",
                  "900 touch down 1 568 326\n950 touch up 1 568 326\n"
                  "1200 text Ann\n"
                  "1300 touch down 1 568 328\n1350 touch up 1 568 328\n"
                  "1600 terminate\n");
  const std::string content = std::filesystem::relative(GameExeContent(), folder).string();
  ASSERT_NE(content[0], '/');
  const std::map<std::string, std::string> env = {{"JX_USER_ROOT", "saves"}, {"JX_CONTENT_DIR", content}};
  const std::vector<std::string> args = {"--headless", "--script", "scripts/s.txt", "--screenshot",
                                         "shots/end.png", "--trace", "trace.txt"};
  SRun r = Run(folder, args, env);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.Count("No such file or directory"), 0u) << r.err;
  EXPECT_EQ(r.Count("not an absolute path"), 0u) << r.err;
  const std::string data = folder + "/saves/data/org.corvane.weddingplanner";
  EXPECT_TRUE(std::filesystem::is_regular_file(data + "/Documents/prefs.dat"));
  EXPECT_NE(jxTestReadFile(data + "/debug.log").find("Corvane build version"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(GameExeContent() + "/saves"));
  EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/shots/end.png"));
  EXPECT_FALSE(jxTestReadFile(folder + "/trace.txt").empty());

  jxTestWriteFile(folder + "/scripts/s.txt", "800 terminate\n");
  r = Run(folder, args, env);
  ASSERT_EQ(r.status, 0) << r.err;
  CV52::TRgbaImage again;
  ASSERT_TRUE(CV52::jxReadPng((folder + "/shots/end.png").c_str(), &again));
  ExpectMainMenu(again, true);
}

namespace {

// What the console may say at the default level on the sample content: what
// this machine lacks (no sound device), nothing of the content.
constexpr const char* kMachineLacks[] = {"TSoundManagerData: no OpenAL device; sounds stay silent",
                                         "TSoundManagerData: no OpenAL context; sounds stay silent"};

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

bool IsMachineLack(const std::string& line) {
  for (const char* lack : kMachineLacks)
    if (line == lack) return true;
  return false;
}

}  // namespace

// The run command's headless scenario (tools/run-headless.txt, copied beside
// its frames as the command copies it), by how the console is asked: by
// default it shows what this machine lacks and nothing else, each once;
// --verbose shows the debug log's very lines; the "verbosedebug" setting
// shows every line from the settings on; the first screen's four buttons
// missing their shared picture are one line. The debug log keeps every line.
// Each case is a test of its own, so that the test command's shards share out
// their runs of the game, which take half a minute each.
namespace {
enum EConsoleContent { kConsoleSample, kConsoleVerboseSetting, kConsoleNoButtonPicture };
struct SConsoleCase {
  const char* name;
  std::vector<std::string> options;
  EConsoleContent content;
};
const SConsoleCase kConsoleCases[] = {
    {"default", {}, kConsoleSample},
    {"--verbose", {"--verbose"}, kConsoleSample},
    {"setting", {}, kConsoleVerboseSetting},
    {"missing picture", {}, kConsoleNoButtonPicture},
};
class GameExecutableConsole : public GameExecutable, public testing::WithParamInterface<size_t> {};
}  // namespace

TEST_P(GameExecutableConsole, TheConsoleShowsWhatAUserMustActOnAndTheDebugLogKeepsEveryLine) {
  const std::string scenario = jxTestReadFile(GameExeContent() + "/../tools/run-headless.txt");
  ASSERT_NE(scenario.find("screenshot"), std::string::npos) << scenario;
  const SConsoleCase& c = kConsoleCases[GetParam()];
  SCOPED_TRACE(c.name);
  const std::string folder = mRoot + "/console-" + std::to_string(GetParam());
  mkdir(folder.c_str(), 0700);
  jxTestWriteFile(folder + "/run-headless.txt", scenario);
  std::map<std::string, std::string> env;
  if (c.content != kConsoleSample) {
    const std::string content = folder + "/content";
    std::filesystem::copy(GameExeContent(), content, std::filesystem::copy_options::recursive);
    env["JX_CONTENT_DIR"] = content;
    if (c.content == kConsoleVerboseSetting) {
      const std::string settings = content + "/assets/settings.xml";
      std::string text = jxTestReadFile(settings);
      const size_t at = text.find("</settings>");
      ASSERT_NE(at, std::string::npos);
      text.insert(at, "  <verbosedebug>1</verbosedebug>\n");
      jxTestWriteFile(settings, text);
    } else {
      ASSERT_TRUE(std::filesystem::remove(content + "/assets/images/button_up.png"));
    }
  }
  std::vector<std::string> args = {"--headless", "--script", "run-headless.txt"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const SRun r = Run(folder, args, env);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // The log has the start-up's progress and the services' records.
  for (const char* detail : {"Corvane build version", "wedding planner, version", "Analytics (recorded only)",
                             "Push client:", "HTTP request not started"})
    EXPECT_GE(r.LogCount(detail), 1u) << detail << "\n" << r.log;
  std::vector<std::string> others;
  size_t lacks = 0;
  for (const std::string& line : LinesOf(r.err)) {
    EXPECT_GE(r.LogCount(line), 1u) << "not in the log: " << line;
    if (IsMachineLack(line))
      ++lacks;
    else
      others.push_back(line);
  }
  EXPECT_LE(lacks, 1u) << r.err;
  switch (c.content) {
    case kConsoleSample:
      if (c.options.empty())
        EXPECT_TRUE(others.empty()) << r.err;
      else
        EXPECT_EQ(r.err, r.log);
      break;
    case kConsoleVerboseSetting:
      // Read with the settings file, after the build's version.
      EXPECT_EQ(r.Count("Analytics (recorded only)"), r.LogCount("Analytics (recorded only)")) << r.err;
      EXPECT_EQ(r.Count("Corvane build version"), 0u) << r.err;
      break;
    case kConsoleNoButtonPicture:
      ASSERT_EQ(others.size(), 1u) << r.err;
      EXPECT_NE(others[0].find("images/button_up"), std::string::npos) << others[0];
      break;
  }
}
INSTANTIATE_TEST_SUITE_P(ByHowItIsAsked, GameExecutableConsole, testing::Range<size_t>(0, std::size(kConsoleCases)));

// The first screen's Quit button ends the game with 255, without its exit
// steps.
TEST_F(GameExecutable, QuitButtonEndsWith255) {
  const std::string folder = mRoot + "/quit";
  mkdir(folder.c_str(), 0700);
  jxTestWriteFile(folder + "/s.txt", "800 touch down 1 568 546\n850 touch up 1 568 546\n3000 terminate\n");
  // The quit skips the exit steps on purpose, so what the start-up built is
  // still allocated when the process ends: no leak check in sanitizer builds.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const SRun r = Run(folder, {"--headless", "--script", "s.txt"},
                     {{"ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=0"}});
  EXPECT_EQ(r.status, 255) << r.err;
  ASSERT_EQ(r.LogCount("Corvane build version"), 1u) << r.log;
  EXPECT_EQ(r.LogCount("SessionData,"), 0u) << r.log;
}

// The main menu is the only way into the game: missing, failing, or never
// returning from its file (past the window script's bound), the run ends
// with status 1, the line naming what failed and the line saying the game
// cannot go on, through the program's exit steps: under the sanitizer
// build, with leak detection on, no leak is reported.
TEST_F(GameExecutable, WithoutAMainMenuTheRunEndsWithStatusOne) {
  const struct {
    const char* name;
    const char* text;  // the main menu's file; null: none
    const char* line;  // the line naming what failed
  } cases[] = {
      {"missing", nullptr, "cannot open scripts/mainmenu.lua"},
      {"failing", "error('the menu is broken')", "scripts/mainmenu.lua:1: the menu is broken"},
      {"looping", "MakeDialog { name = 'mainmenu' }\nwhile true do end",
       "scripts/mainmenu.lua:2: ran 100000000 instructions without waiting"},
      {"costly", "MakeDialog { name = 'mainmenu' }\nwhile true do local s = string.rep('x', 100000) end",
       "scripts/mainmenu.lua:2: ran 5 seconds of processor time without waiting"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = mRoot + "/nomenu-" + c.name;
    mkdir(folder.c_str(), 0700);
    const std::string content = folder + "/content";
    std::filesystem::copy(GameExeContent(), content, std::filesystem::copy_options::recursive);
    const std::string menu = content + "/assets/scripts/mainmenu.lua";
    if (c.text)
      jxTestWriteFile(menu, c.text);
    else
      ASSERT_TRUE(std::filesystem::remove(menu));
    // The scenario would end the run after a minute of its clock.
    jxTestWriteFile(folder + "/s.txt", "60000 terminate\n");
    const SRun r = Run(folder, {"--headless", "--script", "s.txt"}, {{"JX_CONTENT_DIR", content}});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.Count("LeakSanitizer"), 0u) << r.err;
    EXPECT_EQ(r.Count(c.line), 1u) << r.err;
    EXPECT_EQ(r.Count("the screen flow (scripts/mainloop.lua) ended without a main menu, the only way into the game; "
                      "the game ends with status 1"),
              1u)
        << r.err;
    EXPECT_EQ(r.LogCount("SessionData,"), 1u) << "the exit steps ran\n" << r.log;
  }
}

namespace {

// A new player made from the main menu ("New player", a name, OK), the menu
// greeting it, the end.
constexpr const char* kNewPlayerScenario =
    "900 touch down 1 568 326\n950 touch up 1 568 326\n"
    "1200 text Bob\n"
    "1300 touch down 1 568 328\n1350 touch up 1 568 328\n"
    "1600 screenshot player.png\n1700 terminate\n";
constexpr const char* kLookScenario = "800 screenshot player.png\n900 terminate\n";

// Every file of a folder with its bytes.
std::map<std::string, std::string> FilesIn(const std::string& folder) {
  std::map<std::string, std::string> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    files[entry.path().filename().string()] = jxTestReadFile(entry.path().string());
  return files;
}

}  // namespace

// The stores on disk as a start finds them, through the whole game. A
// store that proves the build's key wrong (or its backup, beside a store
// removed or cut short), a key the cipher refuses and no key each end the
// start before any play with status 1 and a line of their own, every store
// as it was, and the right key then greets the player, read from the
// backup where the store is missing or cut. A store of zeros or random
// bytes: set aside under a name of its own, with its line, and the new
// player made from the main menu is saved. A damaged backup beside no
// store gives the player it holds, and is set aside. A store with one byte
// of its install key changed gives way to its whole backup, whose player
// the menu greets.
TEST_F(GameExecutable, EveryStoreAStartFindsIsKeptAndWhatIsPlayedIsSaved) {
  // A store of the sample's key with a player in it, as the game saves it.
  const std::string seedFolder = mRoot + "/seed";
  mkdir(seedFolder.c_str(), 0700);
  jxTestWriteFile(seedFolder + "/s.txt", kNewPlayerScenario);
  const SRun seedRun = Run(seedFolder, {"--headless", "--script", "s.txt"});
  ASSERT_EQ(seedRun.status, 0) << seedRun.err;
  const std::string seed = jxTestReadFile(DocumentsOf(seedFolder + "/home") + "/prefs.dat");
  ASSERT_EQ(seed.substr(0, 4), "IKEY");
  ASSERT_EQ(StoredPlayers(DocumentsOf(seedFolder + "/home"), kSampleStoreKey), std::vector<std::string>{"Bob"});
  // The content with another store key: a copy per key.
  std::map<std::string, std::string> keyContent;
  auto contentWithKey = [&](const std::string& key) {
    std::string& content = keyContent[key];
    if (!content.empty()) return content;
    content = mRoot + "/key-content-" + std::to_string(keyContent.size());
    std::filesystem::copy(GameExeContent(), content, std::filesystem::copy_options::recursive);
    const std::string settings = content + "/assets/settings.xml";
    std::string text = jxTestReadFile(settings);
    const size_t at = text.find(kSampleStoreKey);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) text.replace(at, std::strlen(kSampleStoreKey), key);
    jxTestWriteFile(settings, text);
    return content;
  };
  // The sample's key with its last letter replaced by one that is not ASCII.
  const std::string accentedKey = std::string(kSampleStoreKey, std::strlen(kSampleStoreKey) - 1) + "\xC3\xA9";
  std::string random(seed.size(), '\0');
  uint32_t bits = 0x2545F491u;
  for (char& c : random) {
    bits = bits * 1664525u + 1013904223u;
    c = static_cast<char>(bits >> 24);
  }
  // One byte of the install key chunk the players follow (the second; its
  // payload's first block, so the padding still checks).
  std::string flipped = seed;
  const size_t profilesKey = 8 + (static_cast<uint8_t>(seed[4]) | static_cast<uint8_t>(seed[5]) << 8);
  ASSERT_EQ(seed.substr(profilesKey, 4), "IKEY");
  flipped[profilesKey + 8 + 3] = static_cast<char>(flipped[profilesKey + 8 + 3] ^ 0x10);
  const std::string damagedBackup = seed.substr(0, seed.size() - 5);

  const std::map<std::string, std::string> played = {{"prefs.dat", seed}, {"prefs.dat.bak", seed}, {"hiscore.dat", random}};
  const struct {
    const char* name;
    std::optional<std::string> key;  // the content with this store key; none: the sample's
    std::map<std::string, std::string> files;  // in the user folder
    const char* scenario;
    int status;
    const char* line;        // on the console, once
    const char* aside;       // the old file's new name; null: every file as it was
    std::string asideBytes;  // what it holds
    std::vector<std::string> players;  // saved, under the run's key
  } cases[] = {
      {"wrong key", kOtherStoreKey, played, kNewPlayerScenario, 1,
       "The player's files {docs}/prefs.dat, {docs}/prefs.dat.bak and {docs}/hiscore.dat do not decipher under the "
       "setting \"encryptionkey\" (assets/settings.xml): nothing was changed; set it to the key they were written "
       "with, or move them away to start afresh",
       nullptr, "", {}},
      {"a key the cipher refuses", accentedKey, played, kNewPlayerScenario, 1,
       "The setting \"encryptionkey\" (assets/settings.xml) is not ASCII, which no player store can be read or "
       "saved under: none is opened, and the game ends with status 1",
       nullptr, "", {}},
      {"no key", "", played, kNewPlayerScenario, 1,
       "The setting \"encryptionkey\" (assets/settings.xml) is empty, which no player store can be read or saved "
       "under: none is opened, and the game ends with status 1",
       nullptr, "", {}},
      {"wrong key, prefs.dat removed beside its backup", kOtherStoreKey,
       {{"prefs.dat.bak", seed}, {"hiscore.dat", random}}, kNewPlayerScenario, 1,
       "The player's files {docs}/prefs.dat.bak and {docs}/hiscore.dat do not decipher under the setting",
       nullptr, "", {}},
      {"wrong key, prefs.dat cut short beside its backup", kOtherStoreKey,
       {{"prefs.dat", seed.substr(0, seed.size() - 5)}, {"prefs.dat.bak", seed}, {"hiscore.dat", random}},
       kNewPlayerScenario, 1,
       "The player's files {docs}/prefs.dat, {docs}/prefs.dat.bak and {docs}/hiscore.dat do not decipher under the "
       "setting",
       nullptr, "", {}},
      {"zeros", std::nullopt, {{"prefs.dat", std::string(seed.size(), '\0')}}, kNewPlayerScenario, 0,
       "TPrefs: the damaged user:prefs.dat was moved aside to user:prefs.dat.corrupt", "prefs.dat.corrupt",
       std::string(seed.size(), '\0'), {"Bob"}},
      {"random bytes", std::nullopt, {{"prefs.dat", random}}, kNewPlayerScenario, 0,
       "TPrefs: the damaged user:prefs.dat was moved aside to user:prefs.dat.corrupt", "prefs.dat.corrupt", random,
       {"Bob"}},
      {"damaged backup", std::nullopt, {{"prefs.dat.bak", damagedBackup}}, kLookScenario, 0,
       "TPrefs: user:prefs.dat is missing and its backup user:prefs.dat.bak is damaged at offset",
       "prefs.dat.bak.corrupt", damagedBackup, {"Bob"}},
      {"flipped install key", std::nullopt, {{"prefs.dat", flipped}, {"prefs.dat.bak", seed}}, kLookScenario, 0,
       "its backup user:prefs.dat.bak is whole and was loaded instead", "prefs.dat.corrupt", flipped, {"Bob"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = mRoot + "/store-" + std::to_string(&c - cases);
    const std::string documents = DocumentsOf(folder + "/home");
    std::filesystem::create_directories(documents);
    for (const auto& [name, bytes] : c.files) jxTestWriteFile(documents + "/" + name, bytes);
    jxTestWriteFile(folder + "/s.txt", c.scenario);
    std::map<std::string, std::string> env;
    if (c.key) env["JX_CONTENT_DIR"] = contentWithKey(*c.key);
    const SRun r = Run(folder, {"--headless", "--script", "s.txt"}, env);
    ASSERT_EQ(r.status, c.status) << r.err;
    std::string line = c.line;
    for (size_t at; (at = line.find("{docs}")) != std::string::npos;) line.replace(at, 6, documents);
    EXPECT_EQ(r.Count(line), 1u) << r.err;
    EXPECT_EQ(r.Count("TEncrypt"), 0u) << r.err;
    EXPECT_EQ(r.LogCount("Lua error"), 0u) << r.log;
    const std::map<std::string, std::string> after = FilesIn(documents);
    if (!c.aside) {
      // Ended before any play: no frame of the menu, every store as it was
      // and none added.
      EXPECT_FALSE(std::filesystem::exists(folder + "/player.png"));
      for (const auto& [name, bytes] : c.files) {
        ASSERT_EQ(after.count(name), 1u) << name;
        EXPECT_TRUE(after.at(name) == bytes) << name << " changed";
      }
      for (const auto& [name, bytes] : after)
        EXPECT_TRUE(c.files.count(name) || name == "time.dat") << name << " was written";
      // The right key then finds her as she was.
      jxTestWriteFile(folder + "/s.txt", kLookScenario);
      const SRun again = Run(folder, {"--headless", "--script", "s.txt"});
      ASSERT_EQ(again.status, 0) << again.err;
      // Where the store is missing or cut, she is read from its backup.
      const bool storeWhole = c.files.count("prefs.dat") && c.files.at("prefs.dat") == seed;
      EXPECT_EQ(again.LogCount("its backup user:prefs.dat.bak is whole and was loaded instead"), storeWhole ? 0u : 1u)
          << again.log;
      CV52::TRgbaImage player;
      ASSERT_TRUE(CV52::jxReadPng((folder + "/player.png").c_str(), &player));
      ExpectMainMenu(player, true);
      EXPECT_EQ(StoredPlayers(documents, kSampleStoreKey), std::vector<std::string>{"Bob"});
      continue;
    }
    ASSERT_EQ(after.count(c.aside), 1u) << c.aside;
    EXPECT_TRUE(after.at(c.aside) == c.asideBytes) << c.aside << " is not the old file";
    CV52::TRgbaImage player;
    ASSERT_TRUE(CV52::jxReadPng((folder + "/player.png").c_str(), &player));
    ExpectMainMenu(player, true);
    EXPECT_EQ(StoredPlayers(documents, c.key ? c.key->c_str() : kSampleStoreKey), c.players);
  }
}

// Under a virtual display: the window titled from the content's
// "windowtitle", the same first screen as headless, closed by the script.
TEST_F(GameExecutable, TheDesktopWindowHasTheGamesTitleAndFirstScreen) {
  if (access("/usr/bin/xvfb-run", X_OK) != 0 || access("/usr/bin/Xvfb", X_OK) != 0)
    GTEST_SKIP() << "xvfb-run is not installed";
  const std::string folder = mRoot + "/desktop";
  mkdir(folder.c_str(), 0700);
  jxTestWriteFile(folder + "/headless.txt", "800 screenshot headless.png\n900 terminate\n");
  jxTestWriteFile(folder + "/desktop.txt", "800 screenshot desktop.png\n1200 close\n");
  const SRun headless = Run(folder, {"--headless", "--script", "headless.txt"});
  ASSERT_EQ(headless.status, 0) << headless.err;
  std::map<std::string, std::string> env{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"ASAN_OPTIONS", "detect_leaks=0"}};
  // The desktop run gets a fresh user folder too, so it starts as the
  // headless one did.
  env["JX_USER_ROOT"] = folder + "/desktophome";
  const SRun desktop = Run(folder, {"--desktop", "--script", "desktop.txt"}, env,
                           {"/usr/bin/xvfb-run", "-a", "-s", "-screen 0 1280x800x24"});
  ASSERT_EQ(desktop.status, 0) << desktop.err << desktop.out;
  EXPECT_EQ(desktop.LogCount("Desktop: the window's title is now \"Wedding Planner Deluxe\""), 1u) << desktop.log;
  EXPECT_EQ(desktop.LogCount("SessionData,"), 1u) << desktop.log;
  CV52::TRgbaImage a, b;
  ASSERT_TRUE(CV52::jxReadPng((folder + "/headless.png").c_str(), &a));
  ASSERT_TRUE(CV52::jxReadPng((folder + "/desktop.png").c_str(), &b));
  ExpectMainMenu(b, false);
  EXPECT_TRUE(a.rgba == b.rgba) << "the desktop's first frame is the headless one";
}

namespace {

// The process of the program `exe` whose parent is `parent`; -1 when none.
pid_t ChildRunning(pid_t parent, const std::string& exe) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::optional<std::string> stat = jxTestReadFileIfAny(entry.path().string() + "/stat");
    if (!stat) continue;
    // "pid (comm) state ppid ...": the name may hold blanks and brackets.
    const size_t close = stat->rfind(')');
    if (close == std::string::npos) continue;
    int ppid = -1;
    char state = 0;
    if (std::sscanf(stat->c_str() + close + 1, " %c %d", &state, &ppid) != 2 || ppid != parent) continue;
    std::error_code error;
    if (std::filesystem::read_symlink(entry.path() / "exe", error) == std::filesystem::path(exe))
      return static_cast<pid_t>(std::stol(name));
  }
  return -1;
}

}  // namespace

// A script that never returns, where each kind of script runs: the screen
// flow itself, a dialog's file (a coroutine of the flow's own), and the
// listener the game calls every frame. SIGTERM ends the run with status 0
// and the program's exit steps, headless and, under a virtual display, on
// the desktop. Each loop spends its time in the string library, so that
// the window script's bound on instructions, far off, does not end it
// before the signal does.
TEST_F(GameExecutable, SigtermEndsTheRunWithStatusZeroWhileAScriptLoops) {
  const struct {
    const char* name;
    const char* file;  // under assets/scripts/ of a copy of the content
    const char* find;  // what the loop replaces
    const char* loop;
  } cases[] = {
      {"flow", "mainloop.lua", "DoMainWindow(\"scripts/mainmenu.lua\")",
       "_ALERT('the script loops') while true do local s = string.rep('x', 100000) end"},
      {"dialog", "mainmenu.lua", "MakeDialog {",
       "_ALERT('the script loops') while true do local s = string.rep('x', 100000) end MakeDialog {"},
      {"listener", "mainloop.lua", "function UpdatePromoListener()",
       "function UpdatePromoListener() _ALERT('the script loops') while true do local s = string.rep('x', 100000) "
       "end"},
  };
  const bool desktop = access("/usr/bin/xvfb-run", X_OK) == 0 && access("/usr/bin/Xvfb", X_OK) == 0;
  const char* asan = std::getenv("ASAN_OPTIONS");
  for (const auto& c : cases) {
    for (const bool onDesktop : {false, true}) {
      // The desktop with one kind of loop: the signal reaches the same code.
      if (onDesktop && (!desktop || std::string(c.name) != "dialog")) continue;
      SCOPED_TRACE(std::string(c.name) + (onDesktop ? " on the desktop" : " headless"));
      const std::string folder = mRoot + "/loop-" + c.name + (onDesktop ? "-desktop" : "");
      mkdir(folder.c_str(), 0700);
      const std::string content = folder + "/content";
      std::filesystem::copy(GameExeContent(), content, std::filesystem::copy_options::recursive);
      const std::string script = content + "/assets/scripts/" + c.file;
      std::string text = jxTestReadFile(script);
      const size_t at = text.find(c.find);
      ASSERT_NE(at, std::string::npos);
      text.replace(at, std::strlen(c.find), c.loop);
      jxTestWriteFile(script, text);
      std::map<std::string, std::string> env{{"JX_CONTENT_DIR", content}};
      std::vector<std::string> launcher;
      // The run would last a minute of its clock; the signal ends it.
      jxTestWriteFile(folder + "/s.txt", "60000 terminate\n");
      std::vector<std::string> args = {"--script", "s.txt"};
      if (onDesktop) {
        env["DISPLAY"] = "";
        env["WAYLAND_DISPLAY"] = "";
        env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":detect_leaks=0";
        launcher = {"/usr/bin/xvfb-run", "-a", "-s", "-screen 0 1280x800x24"};
        args.insert(args.begin(), "--desktop");
      } else {
        args.insert(args.begin(), "--headless");
      }
      const pid_t pid = Start(folder, args, env, launcher);
      ASSERT_GT(pid, 0);
      const bool looping = WaitForLine(folder, "the script loops");
      // Under the virtual display the game is the launcher's child.
      pid_t game = pid;
      if (onDesktop) game = ChildRunning(pid, JX_GAME);
      EXPECT_TRUE(looping) << jxTestReadFile(folder + "/stderr.txt");
      EXPECT_GT(game, 0);
      if (looping && game > 0) kill(game, SIGTERM);
      const SRun r = Reap(folder, pid, std::chrono::seconds(looping && game > 0 ? 60 : 1));
      SRun both = r;
      both.err += r.out;
      EXPECT_EQ(r.status, 0) << both.err;
      EXPECT_EQ(r.LogCount("SessionData,"), 1u) << r.log;
      EXPECT_GE(both.Count("the program is ending"), 1u) << both.err;
    }
  }
}

#endif  // JX_GAME
