// The game-state metrics handlers: the block commands carried in game-state
// keys, the timers of plain keys, the play time carried across launches in
// "time.dat", and the comma-separated lines the preview handler appends to
// the metrics file. Every case runs on a manual clock (the game's timer from
// 0, the wall clock at Monday 5 March 2012, 14:07:09 local time in a zone two
// hours east of UTC) and reads the real file in a scratch folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/assembly.h"
#include "core/bootstrapper.h"
#include "core/config.h"
#include "base/debug.h"
#include "core/file/file.h"
#include "core/game_state.h"
#include "core/metrics/glimmerlyhandler.h"
#include "core/metrics/metricsgamestatehandler.h"
#include "core/services.h"
#include "host/safewrite.h"
#include "host/timesource.h"
#include "support/app_sandbox.h"
#include "support/scratch.h"
#include "support/time_zone_scope.h"

using namespace CV52;

namespace {

// 2012-03-05 12:07:09 UTC.
constexpr int64_t kFixedWallSeconds = 1330949229;

std::string LittleEndian(uint32_t v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF), static_cast<char>(v >> 16 & 0xFF),
                     static_cast<char>(v >> 24 & 0xFF)};
}

// The lines of a file split at CR LF; a last line without its CR LF is kept
// as it is, so a missing end shows.
std::vector<std::string> CsvLines(const std::string& path) {
  std::vector<std::string> lines;
  const std::optional<std::string> text = jxTestReadFileIfAny(path);
  if (!text) return lines;
  size_t start = 0;
  while (start < text->size()) {
    const size_t end = text->find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text->substr(start) + "<no CR LF>");
      break;
    }
    lines.push_back(text->substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// One launch after another of a preview handler over one scratch folder, as
// the engine drives it: made, given the folders, fed keys and queries, shut
// down and deleted.
class TMetricsWorld {
 public:
  explicit TMetricsWorld(std::string folder) : mFolder(std::move(folder)) {}
  ~TMetricsWorld() { End(); }

  void Launch(bool giveFolder = true) {
    End();
    mHandler = std::make_unique<TGlimmerlyHandler>();
    if (!giveFolder) return;
    Set("commondatadir", mFolder + "/common");
    Set("userdatadir", mFolder);
  }
  // Shuts the handler down and deletes it, as the game state does.
  void End() {
    if (!mHandler) return;
    mHandler->ShutdownHandler();
    mHandler.reset();
  }
  void Relaunch() { Launch(true); }

  void Set(const std::string& key, const std::string& value) {
    EXPECT_FALSE(mHandler->SetState(key.c_str(), value.c_str())) << key << " is never consumed";
  }
  std::string Get(const std::string& key, const std::string& value) {
    return mHandler->GetState(key.c_str(), value.c_str()).get_utf8();
  }
  // A block: its begin, its "add-" commands, and "end-status".
  void Block(const std::string& begin, const std::string& name,
             const std::vector<std::pair<std::string, std::string>>& adds) {
    Set(begin, name);
    for (const auto& [key, value] : adds) Set(key, value);
    Set("end-status", name);
  }
  void Advance(int64_t ms) { mClock.AdvanceMs(ms); }
  TManualTimeScope& Clock() { return mClock; }
  TMetricsGameStateHandler& Handler() { return *mHandler; }
  std::vector<std::string> Lines(const std::string& file = "metrics.txt") const { return CsvLines(mFolder + "/" + file); }
  const std::string& Folder() const { return mFolder; }

 private:
  TManualTimeScope mClock{0};
  std::string mFolder;
  std::unique_ptr<TGlimmerlyHandler> mHandler;
};

class GameStateMetrics : public testing::Test {
 protected:
  void SetUp() override {
    TEngineServices::Reset();
    mFolder = jxTestMakeTempDir("jx-metrics");
    ASSERT_FALSE(mFolder.empty());
    // The scratch folder stands for the user's folder: the only place the
    // handler's files may go.
    TFile::SetUserDataDirs(mFolder.c_str(), "", "", "");
  }
  void TearDown() override {
    TEngineServices::Reset();
    TFile::SetUserDataDirs("", "", "", "");
    jxTestRemoveTree(mFolder);
  }

  // The world of one case: the game's timer starts at 0 when the handler is
  // made, the date is fixed.
  std::unique_ptr<TMetricsWorld> MakeWorld() {
    TEngineServices::Reset();
    jxTestRemoveTree(mFolder);
    mkdir(mFolder.c_str(), 0700);
    auto world = std::make_unique<TMetricsWorld>(mFolder);
    world->Clock().SetWallSeconds(kFixedWallSeconds);
    return world;
  }

  TTimeZoneScope mZone{"XYZ-2"};
  std::string mFolder;
};

}  // namespace

// Each case plants "time.dat" when it gives one, launches the handler with
// the folder (unless it says not to), runs its script and compares the file's
// lines. A script also checks what only it can see (answers, values, files).
TEST_F(GameStateMetrics, CommandTable) {
  using TWorld = TMetricsWorld;
  struct SCase {
    const char* name;
    std::optional<uint32_t> storedPlayMs;
    std::function<void(TWorld&)> script;
    std::vector<std::string> lines;
    const char* file = "metrics.txt";
    bool giveFolder = true;
  };
  const std::vector<SCase> cases = {
      {"a status block of a constant and a key's last value, unset then set", std::nullopt,
       [](TWorld& w) {
         w.Block("begin-status", "A", {{"add-value", "1"}, {"add-state", "level"}});
         w.Set("level", "7");
         w.Block("begin-status", "A", {{"add-value", "1"}, {"add-state", "level"}});
       },
       {"A,05.03.2012,14:07:09,0,1,\"\"", "A,05.03.2012,14:07:09,0,1,7"}},
      {"values are read when the block is written, not when added", std::nullopt,
       [](TWorld& w) {
         w.Set("level", "3");
         w.Set("begin-status", "A");
         w.Set("add-state", "level");
         w.Set("level", "4");  // inside a block: dropped, not stored
         w.Set("end-status", "A");
         EXPECT_EQ(w.Handler().GetData().GetValue("level"), str("3"));
       },
       {"A,05.03.2012,14:07:09,0,3"}},
      {"a second begin-status inside an open block is dropped", std::nullopt,
       [](TWorld& w) {
         w.Set("begin-status", "A");
         w.Set("add-value", "1");
         w.Set("begin-status", "B");
         w.Set("add-value", "2");
         w.Set("end-status", "A");
         EXPECT_EQ(w.Handler().GetBlockState(), TMetricsGameStateHandler::kNoBlock);
         EXPECT_EQ(w.Handler().GetData().GetValue("begin-status"), str(""));
       },
       {"A,05.03.2012,14:07:09,0,1,2"}},
      {"end-status outside a block is an ordinary key, stored and timed", std::nullopt,
       [](TWorld& w) {
         w.Set("end-status", "X");
         w.Advance(3000);
         w.Block("begin-status", "T", {{"add-state", "end-status"}, {"add-timer", "end-status"}});
       },
       {"T,05.03.2012,14:07:12,3,\"X\",3"}},
      {"a session block opened twice holds all its values, written once at shut-down", std::nullopt,
       [](TWorld& w) {
         w.Block("begin-session", "S", {{"add-value", "1"}});
         w.Advance(1000);
         w.Set("begin-session", "S");
         w.Set("add-value", "2");
         w.Set("end-session", "S");  // any "end-" key closes it
         w.Block("begin-status", "A", {});
         EXPECT_EQ(w.Lines().size(), 1u) << "the session block waits for the shut-down";
         w.End();
       },
       {"A,05.03.2012,14:07:10,1", "S,05.03.2012,14:07:10,1,1,2"}},
      {"mark 30 with 31 minutes stored: discarded with its commands", 31 * 60000,
       [](TWorld& w) {
         w.Block("begin-elapsed-30", "E", {{"add-value", "1"}, {"add-state", "x"}});
         EXPECT_EQ(w.Handler().GetData().GetValue("add-value"), str(""));
         w.Block("begin-status", "A", {{"add-value", "2"}});
         w.Advance(3600000);
         w.Get("anything", "");
       },
       {"A,05.03.2012,14:07:09,1860,2"}},
      {"mark 30 with 10 minutes stored: written by the first call once play reaches 1,800,000 ms", 10 * 60000,
       [](TWorld& w) {
         w.Block("begin-elapsed-30", "E", {{"add-value", "x"}, {"add-timer", "k"}});
         w.Advance(1199999);
         EXPECT_FALSE(w.Handler().QueryMuteGame());
         EXPECT_TRUE(w.Lines().empty()) << "1,799,999 ms is not yet 30 minutes";
         w.Advance(1);
         EXPECT_FALSE(w.Handler().QueryRestartMode());
         EXPECT_EQ(w.Lines().size(), 1u);
         w.Advance(60000);
         w.Handler().QueryJumpToMenu();  // written once, then gone
       },
       {"E,05.03.2012,14:27:09,1800,\"x\",0"}},
      {"elapsed blocks come due smallest mark first, each once", 0,
       [](TWorld& w) {
         w.Block("begin-elapsed-2", "Two", {{"add-value", "2"}});
         w.Block("begin-elapsed-1", "One", {{"add-value", "1"}});
         w.Block("begin-elapsed-1", "OneAgain", {{"add-value", "1b"}});  // the same mark: reused and renamed
         w.Advance(120000);
         w.Handler().QueryPauseGame();
         w.Handler().QueryPauseGame();
       },
       {"OneAgain,05.03.2012,14:09:09,120,1,1b", "Two,05.03.2012,14:09:09,120,2"}},
      {"at a launch's end a due elapsed block is written; one not yet due waits for a later launch", 0,
       [](TWorld& w) {
         w.Block("begin-elapsed-1", "Due", {{"add-value", "1"}});
         w.Block("begin-elapsed-5", "Later", {{"add-value", "5"}});
         w.Advance(60000);
         w.Relaunch();  // no call came between: the handler's end writes it
         EXPECT_EQ(w.Lines().size(), 1u);
         w.Block("begin-elapsed-1", "Due", {{"add-value", "again"}});  // passed: discarded
         w.Block("begin-elapsed-5", "Later", {{"add-value", "5"}});
         w.Advance(239999);
         w.Get("x", "");
         w.Advance(1);
         w.Get("x", "");
       },
       {"Due,05.03.2012,14:08:09,60,1", "Later,05.03.2012,14:12:09,300,5"}},
      {"blocks open at shut-down: a session block is written with what it holds, a status block is not",
       std::nullopt,
       [](TWorld& w) {
         w.Set("begin-session", "S");
         w.Set("add-value", "1");
         w.End();
         w.Launch();
         w.Set("begin-status", "Open");
         w.Set("add-value", "2");
       },
       {"S,05.03.2012,14:07:09,0,1"}},
      {"an elapsed block that comes due while it is open is written after its end- key", 0,
       [](TWorld& w) {
         w.Set("begin-elapsed-1", "E");
         w.Set("add-value", "1");
         w.Advance(60000);
         w.Set("add-value", "2");
         w.Set("end-status", "E");
         EXPECT_TRUE(w.Lines().empty());
         w.Get("level", "");
       },
       {"E,05.03.2012,14:08:09,60,1,2"}},
      {"begin-elapsed with 0 or no number: an error line, and its add- commands are dropped", std::nullopt,
       [](TWorld& w) {
         w.Block("begin-elapsed-0", "E", {{"add-value", "1"}, {"add-state", "x"}});
         w.Block("begin-elapsed-abc", "F", {{"add-value", "2"}});
         w.Set("begin-elapsed", "G");
         w.Set("add-timer", "x");
         w.Set("end-", "G");
         EXPECT_EQ(w.Handler().GetBlockState(), TMetricsGameStateHandler::kNoBlock);
         w.Block("begin-status", "A", {{"add-value", "3"}});
         w.Advance(24 * 3600000);
         w.Get("x", "");
       },
       {"TGlimmerlyHandlerError,05.03.2012,14:07:09,0,\"Incorrect time value in: begin-elapsed-0\"",
        "TGlimmerlyHandlerError,05.03.2012,14:07:09,0,\"Incorrect time value in: begin-elapsed-abc\"",
        "TGlimmerlyHandlerError,05.03.2012,14:07:09,0,\"Incorrect time value in: begin-elapsed\"",
        "A,05.03.2012,14:07:09,0,3"}},
      {"a key held at 1 for 5 s and stopped reads 5; restart runs it again from 0", std::nullopt,
       [](TWorld& w) {
         w.Set("k", "1");
         w.Advance(5000);
         w.Set("k", "0");
         w.Advance(2000);
         w.Block("begin-status", "T", {{"add-timer", "k"}});
         w.Set("k", "2");  // runs on from 5 s
         w.Advance(1000);
         w.Block("begin-status", "T", {{"add-timer", "k"}});
         w.Set("k", "restart");
         w.Advance(1500);
         w.Block("begin-status", "T", {{"add-timer", "k"}, {"add-timer", "never-set"}});
       },
       {"T,05.03.2012,14:07:16,7,5", "T,05.03.2012,14:07:17,8,6", "T,05.03.2012,14:07:18,9,1,0"}},
      {"a timer started at the game's time 0 runs", std::nullopt,
       [](TWorld& w) {
         w.Set("k", "1");
         w.Advance(5000);
         EXPECT_EQ(w.Get("elapsed-time-k", "v"), "        5000");
         w.Block("begin-status", "T", {{"add-timer", "k"}});
       },
       {"T,05.03.2012,14:07:14,5,5"}},
      {"a timer started just before the game's 32-bit timer wraps reads across the wrap", std::nullopt,
       [](TWorld& w) {
         w.Advance(4294967296LL - 1000);
         w.Set("k", "1");
         w.Advance(5000);
         EXPECT_EQ(w.Get("elapsed-time-k", ""), "        5000");
         w.Set("k", "0");
         w.Advance(5000);
         EXPECT_EQ(w.Get("elapsed-time-k", ""), "        5000");
       },
       {}},
      {"elapsed-time keys: the timer's milliseconds in 12 characters; a set of 2500 reads 2 s, stopped",
       std::nullopt,
       [](TWorld& w) {
         w.Set("k", "1");
         w.Advance(1234);
         EXPECT_EQ(w.Get("elapsed-time-k", "stored"), "        1234");
         EXPECT_EQ(w.Get("elapsed-time-unknown", "stored"), "           0");
         EXPECT_EQ(w.Get("level", "stored"), "stored");
         w.Set("elapsed-time-k", "2500");
         w.Advance(1000);
         EXPECT_EQ(w.Get("elapsed-time-k", ""), "        2500");
         w.Block("begin-status", "T", {{"add-timer", "k"}});
       },
       {"T,05.03.2012,14:07:11,2,2"}},
      {"quoting: bare only when digit-led without a comma; quotes doubled", 3605000,
       [](TWorld& w) {
         w.Block("begin-status", "LevelEnd",
                 {{"add-value", "12"},
                  {"add-value", "12,5"},
                  {"add-value", "won, 3 stars"},
                  {"add-value", ""},
                  {"add-value", "-5"},
                  {"add-value", " x"},
                  {"add-value", "3\"x"},
                  {"add-value", "\"q\""}});
       },
       {"LevelEnd,05.03.2012,14:07:09,3605,12,\"12,5\",\"won, 3 stars\",\"\",\"-5\",\" x\",3\"\"x,\"\"\"q\"\"\""}},
      {"play time carries across launches through time.dat", std::nullopt,
       [](TWorld& w) {
         w.Advance(90000);
         w.Relaunch();
         EXPECT_EQ(jxTestReadFile(w.Folder() + "/time.dat"), LittleEndian(90000));
         EXPECT_EQ(w.Handler().GetData().GetPreviousPlayTime(), 90000u);
         w.Advance(30000);
         w.Block("begin-status", "A", {});
         w.Relaunch();
         EXPECT_EQ(jxTestReadFile(w.Folder() + "/time.dat"), LittleEndian(120000));
       },
       {"A,05.03.2012,14:09:09,120"}},
      {"outputfile names the file in the folder, also when given before the folder", std::nullopt,
       [](TWorld& w) {
         w.Set("outputfile", "early.csv");
         EXPECT_TRUE(w.Handler().IsTimingEnabled());
         w.Block("begin-status", "Lost", {});  // no folder yet: nowhere to go
         w.Set("userdatadir", w.Folder());
         w.Block("begin-status", "A", {});
         w.Set("outputfile", "../escape.csv");  // refused: the earlier file stays
         w.Set("outputfile", "sub/../../escape.csv");
         w.Block("begin-status", "B", {});
         EXPECT_FALSE(jxTestPathExists(w.Folder() + "/metrics.txt"));
         EXPECT_EQ(w.Handler().GetData().GetValue("outputfile"), str("")) << "neither stored nor timed";
       },
       {"A,05.03.2012,14:07:09,0", "B,05.03.2012,14:07:09,0"}, "early.csv", false},
      {"computer specs: the fields and their texts when the handler goes", std::nullopt,
       [](TWorld& w) {
         EXPECT_EQ(TConfig::Get(TGameData::kCollectSpecsKey), str(w.Folder().c_str()));
         TConfig::Set(TGameData::kSpecsKey, "<specs><cpu>x86_64, 4 cores</cpu><ram>8192</ram><gpu/></specs>");
         w.End();
         EXPECT_EQ(TConfig::Get(TGameData::kGetSpecsKey), str(w.Folder().c_str()));
       },
       {"ComputerSpecFields,05.03.2012,14:07:09,0,\"cpu\",\"ram\",\"gpu\"",
        "ComputerSpecs,05.03.2012,14:07:09,0,\"x86_64, 4 cores\",8192,\"\""}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TMetricsWorld> world = MakeWorld();
    TConfig::Clear();
    if (c.storedPlayMs) jxTestWriteFile(mFolder + "/time.dat", LittleEndian(*c.storedPlayMs));
    world->Launch(c.giveFolder);
    c.script(*world);
    world->End();
    EXPECT_EQ(world->Lines(c.file), c.lines);
  }
}

// The handler answers a value, and never consumes one: the store keeps
// every key and later handlers see them.
TEST_F(GameStateMetrics, GetStateAnswersAValueThatOutlivesLaterCalls) {
  std::unique_ptr<TMetricsWorld> world = MakeWorld();
  world->Launch();
  world->Set("a", "1");
  world->Advance(1000);
  const str first = world->Handler().GetState("elapsed-time-a", "");
  world->Advance(1000);
  const str second = world->Handler().GetState("elapsed-time-a", "");
  EXPECT_EQ(first, str("        1000"));
  EXPECT_EQ(second, str("        2000"));
}

// A "time.dat" that is not four bytes is set aside, never overwritten, and
// play counts from 0; the next save writes a good one.
TEST_F(GameStateMetrics, ADamagedPlayTimeFileIsSetAside) {
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {{"short", std::string("\x10\x27", 2)}, {"long", LittleEndian(5000) + "x"}, {"empty", ""}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    std::unique_ptr<TMetricsWorld> world = MakeWorld();
    jxTestWriteFile(mFolder + "/time.dat", f.bytes);
    TDbgCapture log;
    world->Launch();
    EXPECT_EQ(world->Handler().GetData().GetPreviousPlayTime(), 0u);
    EXPECT_EQ(jxTestReadFile(mFolder + "/time.dat.corrupt"), f.bytes);
    EXPECT_EQ(log.Count("time.dat is damaged"), 1u);
    world->Advance(2000);
    world->End();
    EXPECT_EQ(jxTestReadFile(mFolder + "/time.dat"), LittleEndian(2000));
    EXPECT_EQ(jxTestReadFile(mFolder + "/time.dat.corrupt"), f.bytes);
  }
}

// The play time is written with the crash-safe write: a write that fails
// before its rename leaves the earlier file whole, and says so.
TEST_F(GameStateMetrics, AFailedPlayTimeWriteKeepsTheEarlierFile) {
  std::unique_ptr<TMetricsWorld> world = MakeWorld();
  jxTestWriteFile(mFolder + "/time.dat", LittleEndian(60000));
  world->Launch();
  world->Advance(3000);
  TDbgCapture log;
  {
    TSafeWriteFaultScope faults;
    faults.mBeforeReplace = [](const std::string&, const std::string&) { return EIO; };
    world->End();
  }
  EXPECT_EQ(jxTestReadFile(mFolder + "/time.dat"), LittleEndian(60000));
  EXPECT_TRUE(log.Contains("time.dat not saved")) << testing::PrintToString(log.Lines());
  EXPECT_EQ(jxTestListFolder(mFolder), (std::set<std::string>{"time.dat"}));
}

// A file that cannot be appended to drops its lines with one log line, not
// one per line; once a line goes in again the next failure is told again.
TEST_F(GameStateMetrics, AnUnwritableMetricsFileDropsLinesWithOneLogLine) {
  std::unique_ptr<TMetricsWorld> world = MakeWorld();
  world->Launch();
  mkdir((mFolder + "/metrics.txt").c_str(), 0700);  // a folder where the file should be
  TDbgCapture log;
  world->Block("begin-status", "A", {});
  world->Block("begin-status", "B", {});
  EXPECT_EQ(log.Count("not written to"), 1u) << testing::PrintToString(log.Lines());
  world->Set("outputfile", "other.txt");
  world->Block("begin-status", "C", {});
  EXPECT_EQ(world->Lines("other.txt"), (std::vector<std::string>{"C,05.03.2012,14:07:09,0"}));
}

// A script chooses the folder ("userdatadir" through _SetState) and the
// file ("outputfile"): both stay in the user's folders. A folder elsewhere,
// one reached through "..", or through a link, is refused with one line and
// the user's folder stays; a link in the file's place is not written
// through.
TEST_F(GameStateMetrics, MetricsAndPlayTimeStayInTheUsersFolders) {
  const std::string outside = jxTestMakeTempDir("jx-metrics-outside");
  ASSERT_FALSE(outside.empty());
  const struct {
    const char* name;
    std::string folder;
  } kRefused[] = {
      {"another folder", outside},
      {"a \"..\" out of the user's folder", mFolder + "/../" + outside.substr(outside.rfind('/') + 1)},
      {"a link in the user's folder", mFolder + "/linked"},
      {"a folder below such a link", mFolder + "/linked/deeper"},
      {"a relative folder", "relative/folder"},
  };
  for (const auto& c : kRefused) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TMetricsWorld> world = MakeWorld();
    ASSERT_EQ(symlink(outside.c_str(), (mFolder + "/linked").c_str()), 0);
    mkdir((outside + "/deeper").c_str(), 0700);
    world->Launch();
    world->Advance(1000);
    TDbgCapture log;
    world->Set("userdatadir", c.folder);
    EXPECT_EQ(log.Count("refused for metrics and play time"), 1u) << testing::PrintToString(log.Lines());
    EXPECT_EQ(world->Handler().GetData().GetFolder(), str(mFolder.c_str()));
    world->Block("begin-status", "A", {});
    world->End();
    EXPECT_EQ(world->Lines(), (std::vector<std::string>{"A,05.03.2012,14:07:10,1"}));
    EXPECT_EQ(jxTestReadFile(mFolder + "/time.dat"), LittleEndian(1000)) << "counted once";
    EXPECT_EQ(jxTestListFolder(outside), (std::set<std::string>{"deeper"}));
    EXPECT_TRUE(jxTestListFolder(outside + "/deeper").empty());
  }

  // A folder below the user's folder is the user's too.
  std::unique_ptr<TMetricsWorld> world = MakeWorld();
  mkdir((mFolder + "/sub").c_str(), 0700);
  world->Launch();
  world->Set("userdatadir", mFolder + "/sub");
  // A link where the file should be is not written through.
  ASSERT_EQ(symlink((outside + "/victim.txt").c_str(), (mFolder + "/sub/linked.txt").c_str()), 0);
  world->Set("outputfile", "linked.txt");
  TDbgCapture log;
  world->Block("begin-status", "B", {});
  EXPECT_EQ(log.Count("not written to"), 1u) << testing::PrintToString(log.Lines());
  world->Set("outputfile", "metrics.txt");
  world->Block("begin-status", "C", {});
  world->End();
  EXPECT_EQ(world->Lines("sub/metrics.txt"), (std::vector<std::string>{"C,05.03.2012,14:07:09,0"}));
  EXPECT_TRUE(jxTestPathExists(mFolder + "/sub/time.dat"));
  EXPECT_TRUE(jxTestListFolder(outside).count("victim.txt") == 0);
  jxTestRemoveTree(outside);
}

// Without a folder the handler writes nowhere: no lines, no "time.dat", no
// file at the root of the file system.
TEST_F(GameStateMetrics, WithoutAFolderNothingIsWritten) {
  std::unique_ptr<TMetricsWorld> world = MakeWorld();
  world->Launch(false);
  world->Set("begin-elapsed-0", "E");
  world->Set("end-status", "E");
  world->Block("begin-session", "S", {{"add-value", "1"}});
  TConfig::Set(TGameData::kSpecsKey, "<specs><cpu>x</cpu></specs>");
  world->Advance(1000);
  world->End();
  EXPECT_TRUE(jxTestListFolder(mFolder).empty());
  EXPECT_EQ(TConfig::Get(TGameData::kGetSpecsKey, "unset"), str("unset"));
}

// As the engine runs it: with "glimmerly" on, start-up registers the preview
// handler, gives it the user folder, and every value set through the game
// state reaches it; the store still keeps the values and answers the timer.
TEST(GameStateMetricsAssembled, ThePreviewHandlerWritesIntoTheUserFolder) {
  TTimeZoneScope zone("XYZ-2");
  TAppSandbox sandbox("jx-metrics-app", TAppSandbox::InfoPlist("org.test.metrics"),
                      "<settings><glimmerly>1</glimmerly></settings>");
  ASSERT_TRUE(sandbox.Ok());
  const std::string user = sandbox.Root() + "/home/data/org.test.metrics/Documents";
  {
    TManualTimeScope clock(0);
    clock.SetWallSeconds(kFixedWallSeconds);
    jxCVInit();
    TBootstrapper boot;
    boot.AssembleServices();
    TGameState* state = TGameState::GetInstance();
    ASSERT_NE(state, nullptr);
    state->SetState("level", "4");
    clock.AdvanceMs(2000);
    state->SetState("begin-status", "LevelStart");
    state->SetState("add-state", "level");
    state->SetState("add-timer", "level");
    state->SetState("end-status", "LevelStart");
    EXPECT_EQ(state->GetState("level"), str("4"));
    EXPECT_EQ(state->GetState("elapsed-time-level"), str("        2000"));
    boot.DestroyServices();
  }
  EXPECT_EQ(CsvLines(user + "/metrics.txt"), (std::vector<std::string>{"LevelStart,05.03.2012,14:07:11,2,4,2"}));
  EXPECT_EQ(jxTestReadFile(user + "/time.dat"), LittleEndian(2000));
}

// Start-up registers the preview handler when "glimmerly" is on or the
// usage report may be sent (not switched off by the server's opt-out), and
// only then.
TEST(GameStateMetricsAssembled, ThePreviewHandlerIsRegisteredWhenAsked) {
  const struct {
    const char* settings;
    const char* optOut;
    bool registered;
  } cases[] = {
      {"<settings/>", nullptr, false},
      {"<settings><glimmerly>1</glimmerly></settings>", nullptr, true},
      {"<settings><glimmerly>true</glimmerly></settings>", nullptr, false},
      {"<settings><postmetrics>1</postmetrics></settings>", nullptr, true},
      {"<settings><postmetrics>1</postmetrics></settings>", "-1", false},
      {"<settings><postmetrics>1</postmetrics><glimmerly>1</glimmerly></settings>", "-1", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.settings) + (c.optOut ? " opted out" : ""));
    TAppSandbox sandbox("jx-metrics-app", TAppSandbox::InfoPlist("org.test.metrics"), c.settings);
    ASSERT_TRUE(sandbox.Ok());
    const std::string user = sandbox.Root() + "/home/data/org.test.metrics/Documents";
    if (c.optOut)
      jxTestWriteFile(user + "/postsettings.xml",
                      std::string("<postsettings><disablepostmetrics until=\"") + c.optOut + "\"/></postsettings>");
    jxCVInit();
    TBootstrapper boot;
    boot.AssembleServices();
    TGameState::GetInstance()->SetState("begin-status", "A");
    TGameState::GetInstance()->SetState("end-status", "A");
    boot.DestroyServices();
    EXPECT_EQ(CsvLines(user + "/metrics.txt").size(), c.registered ? 1u : 0u);
    EXPECT_EQ(jxTestPathExists(user + "/time.dat"), c.registered);
  }
}
