// The metrics queue as the engine assembles it: events recorded from the
// window script's Lua, the queue file in the user folder, and the posts to a
// server on 127.0.0.1 (tests/support/http_server.h), on a manual clock with
// the wall clock fixed.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/assembly.h"
#include "core/bootstrapper.h"
#include "core/config.h"
#include "base/debug.h"
#include "core/metrics/metrics.h"
#include "core/net/pump.h"
#include "core/services.h"
#include "core/window/window_script.h"
#include "host/httptransport.h"
#include "host/safewrite.h"
#include "host/timesource.h"
#include "support/app_sandbox.h"
#include "support/http_server.h"
#include "support/scratch.h"

using namespace CV52;

namespace {

// 2012-03-05 12:07:09 UTC.
constexpr int64_t kFixedWallSeconds = 1330949229;

std::string LittleEndian(uint32_t v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF), static_cast<char>(v >> 16 & 0xFF),
                     static_cast<char>(v >> 24 & 0xFF)};
}

std::string Record(const std::string& text) { return LittleEndian(static_cast<uint32_t>(text.size())) + text; }

std::vector<std::string> Texts(const std::deque<str>& events) {
  std::vector<std::string> out;
  for (const str& e : events) out.emplace_back(e.get_utf8(), e.bytes());
  return out;
}

size_t CountOf(const std::string& text, const std::string& fragment) {
  size_t n = 0;
  for (size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) ++n;
  return n;
}

// The engine assembled in a sandbox, its wall clock fixed; the queue file is
// "user:metrics.dat".
class MetricsQueue : public testing::Test {
 protected:
  void SetUp() override {
    mClock = std::make_unique<TManualTimeScope>(1000);
    mClock->SetWallSeconds(kFixedWallSeconds);
  }
  void TearDown() override {
    if (mAssembled) mBoot.DestroyServices();
    mSandbox.reset();
    mClock.reset();
  }

  // Starts the engine in a new sandbox.
  void Start(const std::string& settings = "<settings/>") {
    mSandbox = std::make_unique<TAppSandbox>("jx-metrics-queue", TAppSandbox::InfoPlist("org.test.metrics"), settings);
    ASSERT_TRUE(mSandbox->Ok());
    jxCVInit();
    mBoot.AssembleServices();
    mAssembled = true;
    ASSERT_NE(Manager(), nullptr);
    ASSERT_NE(TWindowScript::GetInstance(), nullptr);
  }
  void Stop() {
    mBoot.DestroyServices();
    mAssembled = false;
  }

  std::string UserFolder() const { return mSandbox->Root() + "/home/data/org.test.metrics/Documents"; }
  std::string QueuePath() const { return UserFolder() + "/metrics.dat"; }
  TMetricsManager* Manager() const { return TMetricsManager::GetInstance(); }
  void Lua(const std::string& code) { ASSERT_EQ(TWindowScript::GetInstance()->DoLuaString(str(code.c_str())), 0) << code; }
  // Runs frames until no post is in flight.
  bool Settle() {
    return PumpUntil([&] {
      Manager()->Idle();
      return !Manager()->IsPosting();
    });
  }

  std::unique_ptr<TManualTimeScope> mClock;
  std::unique_ptr<TAppSandbox> mSandbox;
  TBootstrapper mBoot;
  bool mAssembled = false;
};

class MetricsQueueThreaded : public MetricsQueue {};

// A sandbox of its own for the cases that write the queue file before the
// engine starts.
std::unique_ptr<TAppSandbox> NewSandbox() {
  return std::make_unique<TAppSandbox>("jx-metrics-queue", TAppSandbox::InfoPlist("org.test.metrics"), "<settings/>");
}

}  // namespace

// ---------------------------------------------------------------------------
// Records

TEST_F(MetricsQueue, RecordMetricWritesOneRecordPerEventWithTheNameEscaped) {
  Start();
  const struct {
    const char* lua;
    const char* text;
  } cases[] = {
      {"RecordMetric('start', { level = 3 })", "{ id:\"click\", time=1330949229, name=\"start\", { \"level\":3 }}"},
      // A name that would end its quotes, or break the line, stays inside.
      {"RecordMetric('say \"hi\"', {})", "{ id:\"click\", time=1330949229, name=\"say \\\"hi\\\"\", {  }}"},
      {"RecordMetric('a\\\\b\\n\\t\\1', { 1, 2 })",
       "{ id:\"click\", time=1330949229, name=\"a\\\\b\\n\\t\\u0001\", [ 1, 2 ]}"},
      // Details that are no table.
      {"RecordMetric('end', 5)", "{ id:\"click\", time=1330949229, name=\"end\", null}"},
  };
  std::vector<std::string> expected;
  std::string file;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lua);
    Lua(c.lua);
    expected.push_back(c.text);
    file += Record(c.text);
    EXPECT_EQ(Texts(Manager()->GetEvents()), expected);
  }
  EXPECT_FALSE(jxTestPathExists(QueuePath()));
  Lua("FlushMetrics()");
  EXPECT_EQ(jxTestReadFile(QueuePath()), file);

  // The next launch reads the same events back.
  Stop();
  jxCVInit();
  mBoot.AssembleServices();
  mAssembled = true;
  EXPECT_EQ(Texts(Manager()->GetEvents()), expected);
  EXPECT_FALSE(Manager()->IsDirty());
}

// Only complete records load: a count that runs past the end (a cut write, a
// count of 0xFFFFFFFF) ends the queue there, and the damaged file is set
// aside while the complete records are written afresh.
TEST(MetricsQueueFile, ADamagedTailLoadsTheCompleteRecordsBeforeIt) {
  const struct {
    const char* name;
    std::string tail;
  } cases[] = {
      {"cut record", LittleEndian(10) + "abc"},
      {"huge count", LittleEndian(0xFFFFFFFFu) + "xyz"},
      {"cut count", std::string("\x05\x00", 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TManualTimeScope clock(1000);
    auto sandbox = NewSandbox();
    ASSERT_TRUE(sandbox->Ok());
    const std::string folder = sandbox->Root() + "/home/data/org.test.metrics/Documents";
    const std::string path = folder + "/metrics.dat";
    const std::string complete = Record("first") + Record("") + Record("third");
    jxTestWriteFile(path, complete + c.tail);
    jxCVInit();
    TBootstrapper boot;
    TDbgCapture log;
    boot.AssembleServices();
    ASSERT_NE(TMetricsManager::GetInstance(), nullptr);
    EXPECT_EQ(Texts(TMetricsManager::GetInstance()->GetEvents()), (std::vector<std::string>{"first", "", "third"}));
    EXPECT_EQ(log.Count("is damaged after 22 of"), 1u);
    EXPECT_EQ(jxTestReadFile(path + ".corrupt"), complete + c.tail);
    boot.DestroyServices();
    EXPECT_EQ(jxTestReadFile(path), complete);
  }
}

TEST(MetricsQueueFile, ParseQueueChecksEachCountAgainstTheBytesLeft) {
  const std::string two = Record("ab") + Record("c");
  const struct {
    std::string bytes;
    size_t used;
    size_t events;
  } cases[] = {
      {"", 0, 0},
      {two, two.size(), 2},
      {two + "\x01\x00\x00", two.size(), 2},
      {two + LittleEndian(2) + "x", two.size(), 2},
      {LittleEndian(0x7FFFFFFF) + two, 0, 0},
      {LittleEndian(0) + LittleEndian(0), 8, 2},
  };
  for (const auto& c : cases) {
    std::deque<str> events;
    EXPECT_EQ(TMetricsManager::ParseQueue(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), &events),
              c.used);
    EXPECT_EQ(events.size(), c.events);
  }
}

TEST_F(MetricsQueue, AFailedWriteKeepsTheEarlierFileAndTriesAgain) {
  Start();
  Lua("RecordMetric('one', {}) FlushMetrics()");
  const std::string before = jxTestReadFile(QueuePath());
  Lua("RecordMetric('two', {})");
  {
    TSafeWriteFaultScope faults;
    faults.mBeforeReplace = [](const std::string&, const std::string&) { return 28; };  // ENOSPC
    TDbgCapture log;
    EXPECT_FALSE(Manager()->Flush());
    EXPECT_EQ(log.Count("queue file"), 1u);
  }
  EXPECT_EQ(jxTestReadFile(QueuePath()), before);
  EXPECT_TRUE(Manager()->IsDirty());
  EXPECT_TRUE(Manager()->Flush());
  EXPECT_EQ(CountOf(jxTestReadFile(QueuePath()), "name="), 2u);
}

// ---------------------------------------------------------------------------
// Posts

// 1,500 events go as 1,024 and then the 476 left, each post with the header
// from configuration; once all are delivered a flush removes the file.
TEST_F(MetricsQueueThreaded, PostsInBatchesOfTheLimitWithTheConfiguredHeader) {
  TTestHttpServer server([](const THttpCapture&) { return THttpReply::Text("ok"); });
  ASSERT_TRUE(server.Ok());
  Start();
  TConfig::Set(TMetricsManager::kUrlKey, str(server.Url("/collect").c_str()));
  TConfig::Set("device.model", "Box");
  TConfig::Set("device.systemName", "Linux");
  TConfig::Set("device.systemVersion", "6.1.0");
  TConfig::Set("device.name", "desk");
  TConfig::Set("version", "1.2");
  TConfig::Set("metricsid", "");
  TConfig::Set("computerid", "C0FFEE");
  TConfig::Set("user_id", "u7");
  Lua("for i = 1, 1500 do RecordMetric('e' .. i, { n = i }) end FlushMetrics()");
  ASSERT_TRUE(jxTestPathExists(QueuePath()));

  Lua("PostMetrics()");
  EXPECT_EQ(server.RequestCount(), 0u);  // the post starts with the next frame
  ASSERT_TRUE(Settle());
  ASSERT_EQ(server.RequestCount(), 1u);
  const THttpCapture first = server.Requests()[0];
  EXPECT_EQ(first.method, "POST");
  EXPECT_EQ(first.target, "/collect");
  const std::string header =
      "{ header:{model:\"Box\", systemName:\"Linux\", systemVersion:\"6.1.0\", name:\"desk\", gameVersion:\"1.2\", "
      "sdkVersion:\"5, 2, 18, 0\", metricsId:\"C0FFEE\", user_id:\"u7\" },events:[";
  EXPECT_EQ(first.body.substr(0, header.size()), header);
  EXPECT_EQ(CountOf(first.body, "{ id:\"click\""), 1024u);
  EXPECT_NE(first.body.find("name=\"e1\", { \"n\":1 }}, { id:"), std::string::npos);
  EXPECT_NE(first.body.find("name=\"e1024\", { \"n\":1024 }}]}"), std::string::npos);
  ASSERT_EQ(Manager()->GetEvents().size(), 476u);
  EXPECT_NE(std::string(Manager()->GetEvents().front().get_utf8()).find("name=\"e1025\""), std::string::npos);

  // No new request without a new ask.
  Manager()->Idle();
  EXPECT_EQ(server.RequestCount(), 1u);

  TConfig::Set("metricsid", "M1");
  Lua("PostMetrics()");
  ASSERT_TRUE(Settle());
  ASSERT_EQ(server.RequestCount(), 2u);
  const std::string second = server.Requests()[1].body;
  EXPECT_NE(second.find("metricsId:\"M1\""), std::string::npos);
  EXPECT_EQ(CountOf(second, "{ id:\"click\""), 476u);
  EXPECT_NE(second.find("events:[{ id:\"click\", time=1330949229, name=\"e1025\""), std::string::npos);
  EXPECT_TRUE(Manager()->GetEvents().empty());

  // The file still holds what it held until the next flush.
  EXPECT_TRUE(jxTestPathExists(QueuePath()));
  Lua("FlushMetrics()");
  EXPECT_FALSE(jxTestPathExists(QueuePath()));
}

// A post is delivered only when the server answers 2xx: any other answer, a
// stalled answer and a refused connection keep every event, and nothing is
// tried again until Lua asks.
TEST_F(MetricsQueueThreaded, OnlyATwoHundredAnswerDeliversAPost) {
  enum EWay { kAnswer, kStall, kRefused };
  const struct {
    const char* name;
    EWay way;
    int status;
    bool delivered;
  } cases[] = {
      {"200", kAnswer, 200, true},
      {"204", kAnswer, 204, true},
      {"302 without a place", kAnswer, 302, false},
      {"404", kAnswer, 404, false},
      {"500", kAnswer, 500, false},
      {"stalled past 15 s", kStall, 200, false},
      {"refused", kRefused, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTestHttpServer server([&](const THttpCapture&) {
      THttpReply reply = THttpReply::Text("answer body", c.status);
      if (c.way == kStall) reply.holdAt = 2;
      return reply;
    });
    ASSERT_TRUE(server.Ok());
    Start();
    const std::string url =
        c.way == kRefused ? "http://127.0.0.1:" + std::to_string(jxTestClosedPort()) + "/m" : server.Url("/m");
    TConfig::Set(TMetricsManager::kUrlKey, str(url.c_str()));
    Lua("RecordMetric('a', {}) RecordMetric('b', {})");
    const std::vector<std::string> before = Texts(Manager()->GetEvents());
    Lua("PostMetrics()");
    Manager()->Idle();
    ASSERT_TRUE(Manager()->IsPosting());
    if (c.way == kStall) {
      ASSERT_TRUE(PumpUntil([&] { return Manager()->GetRequest().GetBytesReceived() == 2; }));
      mClock->AdvanceMs(15000);
    }
    ASSERT_TRUE(Settle());
    if (c.delivered)
      EXPECT_TRUE(Manager()->GetEvents().empty());
    else
      EXPECT_EQ(Texts(Manager()->GetEvents()), before);
    EXPECT_EQ(server.RequestCount(), c.way == kRefused ? 0u : 1u);
    Manager()->Idle();
    EXPECT_FALSE(Manager()->IsPosting());
    server.Release();
    ASSERT_TRUE(PumpUntil([&] { return THttpTransport::Main().RunningCount() == 0; }));
    EXPECT_EQ(server.RequestCount(), c.way == kRefused ? 0u : 1u);
    Stop();
    mSandbox.reset();
  }
}

// Events recorded while a post is in flight stay after it is delivered.
TEST_F(MetricsQueueThreaded, EventsRecordedDuringAPostSurviveIt) {
  TTestHttpServer server([](const THttpCapture&) { return THttpReply::Silent("ok"); });
  ASSERT_TRUE(server.Ok());
  Start();
  TConfig::Set(TMetricsManager::kUrlKey, str(server.Url("/m").c_str()));
  Lua("RecordMetric('before1', {}) RecordMetric('before2', {}) PostMetrics()");
  Manager()->Idle();
  ASSERT_TRUE(PumpUntil([&] { return server.RequestCount() == 1; }));
  Lua("RecordMetric('during', {})");
  Manager()->Idle();
  EXPECT_TRUE(Manager()->IsPosting());
  server.Release();
  ASSERT_TRUE(Settle());
  ASSERT_EQ(Manager()->GetEvents().size(), 1u);
  EXPECT_NE(std::string(Manager()->GetEvents().front().get_utf8()).find("name=\"during\""), std::string::npos);
  EXPECT_EQ(CountOf(server.Requests()[0].body, "{ id:"), 2u);
}

// An empty queue starts no request, and the ask is used up.
TEST_F(MetricsQueueThreaded, PostingAnEmptyQueueStartsNoRequest) {
  TTestHttpServer server([](const THttpCapture&) { return THttpReply::Text("ok"); });
  ASSERT_TRUE(server.Ok());
  Start();
  TConfig::Set(TMetricsManager::kUrlKey, str(server.Url("/m").c_str()));
  Lua("PostMetrics()");
  Manager()->Idle();
  EXPECT_FALSE(Manager()->IsPosting());
  Lua("RecordMetric('later', {})");
  Manager()->Idle();
  EXPECT_FALSE(Manager()->IsPosting());
  TRunLoop::Main().RunUntilIdle();
  EXPECT_EQ(server.RequestCount(), 0u);
  EXPECT_EQ(Manager()->GetEvents().size(), 1u);
}

// Without "metricsurl" the post goes to the bare path: no host, so it fails
// and the events stay.
TEST_F(MetricsQueueThreaded, WithoutAConfiguredUrlNothingLeaves) {
  Start();
  EXPECT_EQ(TConfig::Get(TMetricsManager::kUrlKey, TMetricsManager::kDefaultUrl),
            str("/services/record_metric.php"));
  TDbgCapture log;
  Lua("RecordMetric('kept', {}) PostMetrics()");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Manager()->GetEvents().size(), 1u);
  EXPECT_TRUE(log.Contains("TMetricsManager::Idle(url=\"/services/record_metric.php\""));
}
