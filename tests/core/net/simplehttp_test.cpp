// The polled HTTP client. The Threaded suites talk to a real server on
// 127.0.0.1 (tests/support/http_server.h) on its own thread and step the
// engine's clock by hand; they drive the main run loop until the condition
// they wait for holds, never longer than a fixed bound.
#include "core/net/simplehttp.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/config.h"
#include "base/debug.h"
#include "host/httptransport.h"
#include "host/runloop.h"
#include "host/safewrite.h"
#include "host/timesource.h"
#include "pump.h"
#include "support/counted_writes.h"
#include "support/fs_fixture.h"
#include "support/http_server.h"

using namespace CV52;

namespace {

bool Settled(TSimpleHttp& http) {
  return PumpUntil([&] { return http.GetStatus() != 0; });
}

std::string Contents(TSimpleHttp& http) {
  const char* p = http.GetContents();
  return p ? std::string(p, static_cast<size_t>(http.GetBytesReceived())) : "<null>";
}

std::string Hex(unsigned c) {
  const char* digits = "0123456789ABCDEF";
  return std::string("%") + digits[c >> 4] + digits[c & 15];
}

}  // namespace

// ---------------------------------------------------------------------------
// Request building

TEST(SimpleHttp, SafeStringEscapesExactlyTheUnsafeCharacters) {
  const std::string unsafe = " \"#$%&+,/:;<=>?@[\\]^`{|}";
  ASSERT_EQ(unsafe.size(), 24u);
  for (char c : unsafe)
    EXPECT_EQ(TSimpleHttp::HttpSafeString(str(std::string(1, c).c_str())).get_utf8(),
              Hex(static_cast<unsigned char>(c)))
        << "character " << c;
  // Everything else passes: letters, digits, other punctuation, controls,
  // non-ASCII text.
  const struct {
    const char* in;
    const char* out;
  } kCases[] = {
      {"AZaz09-_.!~*'()", "AZaz09-_.!~*'()"},
      {"tab\there\x01", "tab\there\x01"},
      {"caf\xC3\xA9 \xE6\x97\xA5", "caf\xC3\xA9%20\xE6\x97\xA5"},
      {"a=b&c=d", "a%3Db%26c%3Dd"},
      {"100%", "100%25"},
      {"", ""},
  };
  for (const auto& c : kCases) EXPECT_STREQ(TSimpleHttp::HttpSafeString(str(c.in)).get_utf8(), c.out) << c.in;
}

TEST(SimpleHttp, ArgumentsUrlAndBody) {
  THttpData get("http://127.0.0.1/form", false, "");
  std::vector<uint8_t> body;
  EXPECT_EQ(get.GetFullUrl(), "http://127.0.0.1/form");  // no arguments, no "?"
  get.AddArg("a", "x y&z");
  get.AddArg("b", str::getFormatted("%d", 5));
  EXPECT_EQ(get.mArguments, "a=x%20y%26z&b=5");
  EXPECT_EQ(get.GetFullUrl(), "http://127.0.0.1/form?a=x%20y%26z&b=5");
  EXPECT_FALSE(get.GetHttpBody(&body));

  THttpData post("http://127.0.0.1/form", true, "");
  EXPECT_FALSE(post.GetHttpBody(&body));  // no arguments: nothing to send
  post.AddArg("a", "x y&z");
  post.AddArg("b", "5");
  EXPECT_EQ(post.GetFullUrl(), "http://127.0.0.1/form");
  ASSERT_TRUE(post.GetHttpBody(&body));
  EXPECT_EQ(std::string(body.begin(), body.end()), "a=x%20y%26z&b=5");
  // A raw body wins over the arguments.
  post.mHasBody = true;
  post.mBody = {'r', 0, 'w'};
  ASSERT_TRUE(post.GetHttpBody(&body));
  EXPECT_EQ(body, (std::vector<uint8_t>{'r', 0, 'w'}));
}

TEST(SimpleHttp, RequestHeaderLinesAndUrlEscaping) {
  using TFields = std::vector<std::pair<std::string, std::string>>;
  const struct {
    const char* header;
    TFields fields;
  } kCases[] = {
      {"Content-Type:application/x-www-form-urlencoded", {{"Content-Type", "application/x-www-form-urlencoded"}}},
      {"", {}},
      // Runs of CR and LF end lines; lines without ":" or without a name
      // are ignored; values keep their spaces; a later line wins.
      {"A:1\r\n\r\nB: two \nno colon\r:x\rC:\r\na:3\n", {{"A", "3"}, {"B", " two "}, {"C", ""}}},
      {"X:a:b", {{"X", "a:b"}}},
  };
  for (const auto& c : kCases) {
    THttpData data("http://127.0.0.1/", false, "");
    data.mHeader = c.header;
    const THttpRequest request = data.CreateURLRequest();
    TFields got;
    for (const auto& [name, value] : request.mHeaders) got.emplace_back(name.get_utf8(), value.get_utf8());
    EXPECT_EQ(got, c.fields) << c.header;
    EXPECT_EQ(request.mTimeoutMs, 15000);
  }

  // Characters a URL cannot carry are escaped; escapes already there stay.
  THttpData data("http://127.0.0.1/a b\x7F", false, "");
  data.AddArg("n", "caf\xC3\xA9\t");
  data.AddArg("m", "%41");
  const THttpRequest request = data.CreateURLRequest();
  EXPECT_STREQ(request.mUrl.get_utf8(), "http://127.0.0.1/a%20b%7F?n=caf%C3%A9%09&m=%2541");
  EXPECT_FALSE(request.mPost);
  EXPECT_FALSE(request.mHasBody);
}

TEST(SimpleHttp, GoodClockReadsTheEngineTimeSource) {
  TManualTimeScope clock(5000);
  TGoodClock c;
  clock.AdvanceMs(700);
  EXPECT_EQ(c.GetTime(), 0u);  // paused until started
  c.Start();
  clock.AdvanceMs(1234);
  EXPECT_EQ(c.GetTime(), 1234u);
  c.Start();  // running: nothing changes
  EXPECT_EQ(c.GetTime(), 1234u);
  // Each restart counts from 0 again, however often it happens.
  for (int i = 0; i < 3; ++i) {
    c.Restart();
    EXPECT_EQ(c.GetTime(), 0u);
    clock.AdvanceMs(14000);
    EXPECT_EQ(c.GetTime(), 14000u);
  }
}

TEST(SimpleHttp, StatusWithoutATransfer) {
  TSimpleHttp http;
  EXPECT_EQ(http.GetStatus(), 2);  // no request
  EXPECT_EQ(http.GetContents(), nullptr);
  EXPECT_EQ(http.GetBytesReceived(), 0);
  http.AddArg("ignored", 1);  // nothing to add to
  http.Init("http://127.0.0.1:9/", false, "");
  EXPECT_EQ(http.GetStatus(), 0);  // made, not started
  EXPECT_EQ(http.GetContents(), nullptr);
  EXPECT_EQ(http.GetBytesReceived(), 0);
}

TEST(SimpleHttp, UnusableUrlsFailAtOnce) {
  TDbgCapture log;
  for (const char* url : {"", "not a url", "127.0.0.1/x", "ftp://127.0.0.1/x", "file:///etc/hostname", "http://"}) {
    TSimpleHttp http;
    http.Init(url, false, "");
    http.DoRequest(0);
    EXPECT_EQ(http.GetStatus(), 2) << url;
    EXPECT_EQ(http.GetContents(), nullptr);
    EXPECT_EQ(THttpTransport::Main().RunningCount(), 0u) << url;
  }
  EXPECT_EQ(log.Count("HTTP request not started"), 6u);
}

// ---------------------------------------------------------------------------
// Memory requests against a server

TEST(SimpleHttpThreaded, FormArgumentsForGetAndPost) {
  TManualTimeScope clock(1000);
  TTestHttpServer server([](const THttpCapture& r) { return THttpReply::Text(r.method + " ok"); });
  ASSERT_TRUE(server.Ok());

  TSimpleHttp http;
  http.Init(server.Url("/form").c_str(), false, "");
  http.AddArg("a", "x y&z");
  http.AddArg("b", 5);
  http.DoRequest(0);
  ASSERT_TRUE(Settled(http));
  EXPECT_EQ(http.GetStatus(), 1);
  EXPECT_EQ(Contents(http), "GET ok");

  http.Init(server.Url("/form").c_str(), true, "");
  http.AddArg("a", "x y&z");
  http.AddArg("b", 5);
  http.DoRequest(0);
  ASSERT_TRUE(Settled(http));
  EXPECT_EQ(Contents(http), "POST ok");

  const auto seen = server.Requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].target, "/form?a=x%20y%26z&b=5");
  EXPECT_EQ(seen[0].body, "");
  EXPECT_EQ(seen[1].method, "POST");
  EXPECT_EQ(seen[1].target, "/form");
  EXPECT_EQ(seen[1].body, "a=x%20y%26z&b=5");
  EXPECT_EQ(seen[1].Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_FALSE(seen[1].Has("Expect"));
}

TEST(SimpleHttpThreaded, RawPostSendsOnlyItsOwnHeaderFields) {
  TManualTimeScope clock(1000);
  TTestHttpServer server([](const THttpCapture&) { return THttpReply::Text("stored"); });
  ASSERT_TRUE(server.Ok());
  // Large enough that a transport left to itself would ask to expect 100.
  std::string body(2 << 20, 'b');
  body[7] = '\0';
  const std::string sent = body;

  TSimpleHttp http;
  http.Post(server.Url("/raw").c_str(), nullptr, body.data(), body.size());
  body.assign(body.size(), 'X');  // the caller's buffer is its own again
  ASSERT_TRUE(Settled(http));
  EXPECT_EQ(Contents(http), "stored");

  // Starting again sends the same bytes.
  http.DoRequest(0);
  ASSERT_TRUE(Settled(http));
  EXPECT_EQ(http.GetStatus(), 1);

  http.Post(server.Url("/xml").c_str(), "X-Game: wedding\r\nContent-Type:text/xml", "<a/>", 4);
  ASSERT_TRUE(Settled(http));

  const auto seen = server.Requests();
  ASSERT_EQ(seen.size(), 3u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(seen[i].method, "POST");
    EXPECT_FALSE(seen[i].Has("Content-Type"));
    EXPECT_FALSE(seen[i].Has("Expect"));
    EXPECT_TRUE(seen[i].body == sent) << "body of request " << i;
  }
  EXPECT_EQ(seen[2].Header("X-Game"), "wedding");
  EXPECT_EQ(seen[2].Header("Content-Type"), "text/xml");
  EXPECT_EQ(seen[2].body, "<a/>");
}

TEST(SimpleHttpThreaded, StatusProtocolAndLatePolling) {
  TManualTimeScope clock(1000);
  TTestHttpServer server([](const THttpCapture&) { return THttpReply::Silent("the answer"); });
  ASSERT_TRUE(server.Ok());
  TSimpleHttp http;
  http.Init(server.Url("/").c_str(), false, "");
  EXPECT_EQ(http.GetStatus(), 0);
  http.DoRequest(0);
  ASSERT_TRUE(PumpUntil([&] { return server.RequestCount() == 1; }));
  EXPECT_EQ(http.GetStatus(), 0);
  EXPECT_EQ(http.GetContents(), nullptr);  // pending
  EXPECT_EQ(http.GetBytesReceived(), 0);

  server.Release();
  ASSERT_TRUE(Settled(http));
  EXPECT_EQ(http.GetStatus(), 1);
  EXPECT_EQ(Contents(http), "the answer");

  // Done stays done, however late it is polled.
  clock.AdvanceMs(10 * 60 * 1000);
  TRunLoop::Main().RunUntilIdle();
  EXPECT_EQ(http.GetStatus(), 1);
  EXPECT_EQ(Contents(http), "the answer");
}

TEST(SimpleHttpThreaded, ErrorStatusesRedirectsAndFailures) {
  TManualTimeScope clock(1000);
  TTestHttpServer server([](const THttpCapture& r) {
    if (r.target == "/missing") return THttpReply::Text("no such page", 404);
    if (r.target == "/old") return THttpReply::Redirect("/new");
    if (r.target == "/new") return THttpReply::Text("moved here");
    THttpReply cut = THttpReply::Text("only part of this arrives");
    cut.holdAt = 4;
    cut.dropAtHold = true;
    return cut;
  });
  ASSERT_TRUE(server.Ok());
  TSimpleHttp http;
  EXPECT_EQ(http.GetHttpStatusCode(), 0);

  // An HTTP error is an answer: done, with its body and its code.
  http.Init(server.Url("/missing").c_str(), false, "");
  EXPECT_EQ(http.GetHttpStatusCode(), 0);
  http.DoRequest(0);
  ASSERT_TRUE(Settled(http));
  EXPECT_EQ(http.GetStatus(), 1);
  EXPECT_EQ(Contents(http), "no such page");
  EXPECT_EQ(http.GetHttpStatusCode(), 404);

  // The code is the final answer's, not the redirect's.
  http.Init(server.Url("/old").c_str(), false, "");
  http.DoRequest(0);
  ASSERT_TRUE(Settled(http));
  EXPECT_EQ(Contents(http), "moved here");
  EXPECT_EQ(http.GetHttpStatusCode(), 200);

  // A transfer cut short fails, and what had arrived is dropped.
  http.Init(server.Url("/cut").c_str(), false, "");
  http.DoRequest(0);
  ASSERT_TRUE(Settled(http));
  EXPECT_EQ(http.GetStatus(), 2);
  EXPECT_EQ(http.GetContents(), nullptr);
  EXPECT_EQ(http.GetBytesReceived(), 0);

  // Nobody listening.
  http.Init(("http://127.0.0.1:" + std::to_string(jxTestClosedPort()) + "/").c_str(), false, "");
  http.DoRequest(0);
  ASSERT_TRUE(Settled(http));
  EXPECT_EQ(http.GetStatus(), 2);
  EXPECT_EQ(http.GetContents(), nullptr);
  EXPECT_EQ(http.GetHttpStatusCode(), 0);
}

TEST(SimpleHttpThreaded, AnswersBeyondTheMemoryCapAreRefused) {
  TManualTimeScope clock(1000);
  const auto big = std::make_shared<const std::string>(3000, 'x');
  TTestHttpServer server([&](const THttpCapture& r) {
    THttpReply reply;
    reply.body = big;
    if (r.target == "/unannounced") reply.announceLength = false;
    if (r.target == "/held") reply.holdAt = 0;  // the head only, the body never
    return reply;
  });
  ASSERT_TRUE(server.Ok());
  EXPECT_EQ(TSimpleHttp::GetMaxAnswerBytes(), TSimpleHttp::kDefaultMaxAnswerBytes);
  TConfig::Set(TSimpleHttp::kMaxAnswerKey, "2999");
  const struct {
    const char* path;
    const char* line;
  } kCases[] = {
      // Refused from the head alone: the body is never waited for.
      {"/held", "it announces 3000 bytes, more than the 2999 that \"httpmaxanswerbytes\" allows in memory"},
      {"/unannounced", "it brings at least 3000 bytes, more than the 2999"},
  };
  TSimpleHttp http;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    TDbgCapture log;
    http.Init(server.Url(c.path).c_str(), false, "");
    http.DoRequest(0);
    ASSERT_TRUE(Settled(http));
    EXPECT_EQ(http.GetStatus(), 2);
    EXPECT_EQ(http.GetContents(), nullptr);
    EXPECT_EQ(http.GetBytesReceived(), 0);
    EXPECT_EQ(log.Count("HTTP answer refused: "), 1u);
    EXPECT_TRUE(log.Contains(c.line));
  }

  // At the cap, the answer is kept.
  TConfig::Set(TSimpleHttp::kMaxAnswerKey, "3000");
  http.Init(server.Url("/unannounced").c_str(), false, "");
  http.DoRequest(0);
  ASSERT_TRUE(Settled(http));
  EXPECT_EQ(http.GetStatus(), 1);
  EXPECT_EQ(Contents(http), *big);

  // A value that is no byte count is named and the default used.
  for (const char* bad : {"0", "-5", "12k", "2147483648", "99999999999999999999"}) {
    TConfig::Set(TSimpleHttp::kMaxAnswerKey, bad);
    TDbgCapture log;
    EXPECT_EQ(TSimpleHttp::GetMaxAnswerBytes(), TSimpleHttp::kDefaultMaxAnswerBytes) << bad;
    EXPECT_TRUE(log.Contains(std::string("setting \"httpmaxanswerbytes\" = \"") + bad + "\"")) << bad;
  }
  TConfig::Set(TSimpleHttp::kMaxAnswerKey, "");
}

TEST(SimpleHttpThreaded, UnsafeUrlCharactersAreEscapedOnTheWire) {
  TManualTimeScope clock(1000);
  TTestHttpServer server([](const THttpCapture&) { return THttpReply::Text("ok"); });
  ASSERT_TRUE(server.Ok());
  TSimpleHttp http;
  http.Init(server.Url("/a b").c_str(), false, "");
  http.AddArg("n", "caf\xC3\xA9\t\x01");
  http.DoRequest(0);
  ASSERT_TRUE(Settled(http));
  EXPECT_EQ(http.GetStatus(), 1);
  const auto seen = server.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].target, "/a%20b?n=caf%C3%A9%09%01");
}

TEST(SimpleHttpThreaded, ReplacingOrDestroyingARequestCancelsIt) {
  TManualTimeScope clock(1000);
  TTestHttpServer server([](const THttpCapture&) { return THttpReply::Silent("never"); });
  ASSERT_TRUE(server.Ok());
  {
    TSimpleHttp http;
    http.Init(server.Url("/1").c_str(), false, "");
    http.DoRequest(0);
    ASSERT_TRUE(PumpUntil([&] { return server.RequestCount() == 1 && server.OpenConnections() == 1; }));
    http.Init(server.Url("/2").c_str(), false, "");
    EXPECT_EQ(http.GetStatus(), 0);
    ASSERT_TRUE(PumpUntil([&] { return server.OpenConnections() == 0; }));
    EXPECT_EQ(THttpTransport::Main().RunningCount(), 0u);

    http.DoRequest(0);
    ASSERT_TRUE(PumpUntil([&] { return server.RequestCount() == 2 && server.OpenConnections() == 1; }));
  }
  ASSERT_TRUE(PumpUntil([&] { return server.OpenConnections() == 0; }));
  EXPECT_EQ(THttpTransport::Main().RunningCount(), 0u);
}

// ---------------------------------------------------------------------------
// The stall rule, on the manual clock

namespace {

THttpReply HeldAfterFour(const THttpCapture&) {
  THttpReply r = THttpReply::Text("0123456789");
  r.holdAt = 4;
  return r;
}

}  // namespace

TEST(SimpleHttpThreaded, ChunkAfterFourteenSecondsCompletes) {
  TManualTimeScope clock(1000);
  TTestHttpServer server(HeldAfterFour);
  ASSERT_TRUE(server.Ok());
  TSimpleHttp http;
  http.Init(server.Url("/").c_str(), false, "");
  http.DoRequest(0);
  ASSERT_TRUE(PumpUntil([&] { return http.GetBytesReceived() == 4; }));
  clock.AdvanceMs(14000);
  EXPECT_EQ(http.GetStatus(), 0);
  TRunLoop::Main().RunUntilIdle();
  EXPECT_EQ(http.GetStatus(), 0);
  server.Release();
  ASSERT_TRUE(Settled(http));
  EXPECT_EQ(http.GetStatus(), 1);
  EXPECT_EQ(Contents(http), "0123456789");
}

TEST(SimpleHttpThreaded, FifteenSecondStallFailsOnTheNextPoll) {
  TManualTimeScope clock(1000);
  TTestHttpServer server(HeldAfterFour);
  ASSERT_TRUE(server.Ok());
  TSimpleHttp http;
  http.Init(server.Url("/").c_str(), false, "");
  http.DoRequest(0);
  ASSERT_TRUE(PumpUntil([&] { return http.GetBytesReceived() == 4; }));
  clock.AdvanceMs(14999);
  EXPECT_EQ(http.GetStatus(), 0);
  clock.AdvanceMs(1);
  // No run-loop turn in between: the poll itself fails it.
  EXPECT_EQ(http.GetStatus(), 2);
  EXPECT_EQ(http.GetBytesReceived(), 0);
  EXPECT_EQ(http.GetContents(), nullptr);

  // The rest arriving later changes nothing.
  server.Release();
  ASSERT_TRUE(PumpUntil([&] { return THttpTransport::Main().RunningCount() == 0; }));
  EXPECT_EQ(http.GetStatus(), 2);
  EXPECT_EQ(http.GetContents(), nullptr);
}

TEST(SimpleHttpThreaded, NoAnswerIsLeftToTheRequestTimeOut) {
  TManualTimeScope clock(1000);
  TTestHttpServer server([](const THttpCapture&) { return THttpReply::Silent("late"); });
  ASSERT_TRUE(server.Ok());
  TSimpleHttp http;
  http.Init(server.Url("/").c_str(), false, "");
  http.DoRequest(0);
  ASSERT_TRUE(PumpUntil([&] { return server.RequestCount() == 1; }));
  clock.AdvanceMs(20000);
  EXPECT_EQ(http.GetStatus(), 0);  // the stall clock starts with the answer
  ASSERT_TRUE(Settled(http));      // the transport's time-out
  EXPECT_EQ(http.GetStatus(), 2);
  EXPECT_EQ(http.GetContents(), nullptr);
}

// ---------------------------------------------------------------------------
// The transport's callbacks

namespace {

class THttpRecorder : public THttpConnectionDelegate {
 public:
  void ConnectionDidReceiveResponse(int32_t status, int64_t length) override {
    mEvents.push_back("response " + std::to_string(status) + " " + std::to_string(length));
  }
  void ConnectionDidReceiveData(const uint8_t* bytes, size_t length) override {
    if (mEvents.empty() || mEvents.back() != "data") mEvents.push_back("data");
    mData.append(reinterpret_cast<const char*>(bytes), length);
    if (mOnData) mOnData();
  }
  void ConnectionDidFinishLoading() override { mEvents.push_back("finish"); }
  void ConnectionDidFail(const str&) override { mEvents.push_back("fail"); }

  std::vector<std::string> mEvents;
  std::string mData;
  std::function<void()> mOnData;
};

}  // namespace

TEST(HttpTransportThreaded, OneResponsePerRequestAfterRedirects) {
  TManualTimeScope clock(1000);
  TTestHttpServer server([](const THttpCapture& r) {
    if (r.target == "/a") {
      THttpReply moving = THttpReply::Redirect("/b");
      moving.body = std::make_shared<const std::string>("moving on");
      return moving;
    }
    if (r.target == "/b") return THttpReply::Redirect("/c", 301);
    if (r.target == "/c") return THttpReply::Text("final");
    if (r.target == "/gone") return THttpReply::Text("gone", 404);
    THttpReply open = THttpReply::Text("until the end");
    open.announceLength = false;
    return open;
  });
  ASSERT_TRUE(server.Ok());
  using TEvents = std::vector<std::string>;
  const struct {
    const char* path;
    TEvents events;
    const char* data;
  } kCases[] = {
      {"/a", {"response 200 5", "data", "finish"}, "final"},
      {"/gone", {"response 404 4", "data", "finish"}, "gone"},
      {"/open", {"response 200 -1", "data", "finish"}, "until the end"},
  };
  for (const auto& c : kCases) {
    THttpRecorder recorder;
    THttpRequest request;
    request.mUrl = server.Url(c.path).c_str();
    auto connection = THttpConnection::Start(request, &recorder);
    ASSERT_NE(connection, nullptr);
    EXPECT_TRUE(connection->IsRunning());
    ASSERT_TRUE(PumpUntil([&] { return !connection->IsRunning() && !recorder.mEvents.empty() &&
                                       recorder.mEvents.back() != "data"; }));
    EXPECT_EQ(recorder.mEvents, c.events) << c.path;
    EXPECT_EQ(recorder.mData, c.data) << c.path;
  }
}

TEST(HttpTransportThreaded, CancelFromInsideACallback) {
  TManualTimeScope clock(1000);
  auto big = std::make_shared<const std::string>(4u << 20, 'q');
  TTestHttpServer server([big](const THttpCapture&) {
    THttpReply r;
    r.body = big;
    r.holdAt = 1u << 20;  // never more than this before the cancel
    return r;
  });
  ASSERT_TRUE(server.Ok());
  THttpRecorder first, second;
  THttpRequest request;
  request.mUrl = server.Url("/big").c_str();
  auto a = THttpConnection::Start(request, &first);
  auto b = THttpConnection::Start(request, &second);
  ASSERT_TRUE(a && b);
  // The first to see data drops both connections, its own included.
  first.mOnData = second.mOnData = [&] {
    a.reset();
    b.reset();
  };
  ASSERT_TRUE(PumpUntil([&] { return THttpTransport::Main().RunningCount() == 0; }));
  ASSERT_TRUE(PumpUntil([&] { return server.OpenConnections() == 0; }));
  TRunLoop::Main().RunUntilIdle();
  const size_t total = first.mEvents.size() + second.mEvents.size();
  EXPECT_GE(total, 2u);  // one response and one chunk at least
  for (const THttpRecorder* r : {&first, &second}) {
    for (const std::string& e : r->mEvents) EXPECT_TRUE(e != "finish" && e != "fail") << e;
    EXPECT_LT(r->mData.size(), big->size());
  }
}

namespace {

// Also records redirects and challenges; a redirect is answered by the hook
// when one is set.
class TFullRecorder : public THttpRecorder {
 public:
  str ConnectionWillSendRequest(const THttpRedirect& r) override {
    mEvents.push_back("redirect " + std::to_string(r.mStatusCode) + " " + Path(r.mFromUrl) + " " + Path(r.mToUrl));
    return mOnRedirect ? str(mOnRedirect(r).c_str()) : r.mToUrl;
  }
  void ConnectionDidReceiveAuthenticationChallenge(const THttpAuthChallenge& c) override {
    mEvents.push_back("challenge " + std::to_string(c.mStatusCode) + " " + Path(c.mUrl) + " " +
                      c.mAuthenticate.get_utf8());
  }
  void ConnectionDidCancelAuthenticationChallenge(const THttpAuthChallenge& c) override {
    mEvents.push_back("cancel-challenge " + std::to_string(c.mStatusCode));
  }
  // The path of a URL on the test server (other URLs as they are).
  static std::string Path(const str& url) {
    const std::string text = url.get_utf8();
    const size_t host = text.find("127.0.0.1:");
    return host == std::string::npos ? text : text.substr(text.find('/', host));
  }
  bool Ended() const { return !mEvents.empty() && (mEvents.back() == "finish" || mEvents.back() == "fail"); }
  std::function<std::string(const THttpRedirect&)> mOnRedirect;
};

THttpReply Routes(const THttpCapture& r) {
  if (r.target == "/a") {
    THttpReply moving = THttpReply::Redirect("/b");
    moving.body = std::make_shared<const std::string>("moving on");
    return moving;
  }
  if (r.target == "/b") return THttpReply::Redirect("/c", 307);
  if (r.target == "/c") return THttpReply::Text("final " + r.method + " [" + r.body + "]");
  if (r.target == "/loop") return THttpReply::Redirect("/loop");
  if (r.target == "/303" || r.target == "/302" || r.target == "/308")
    return THttpReply::Redirect("/c", std::stoi(r.target.substr(1)));
  if (r.target == "/auth" || r.target == "/auth-cut" || r.target == "/proxy" || r.target == "/bare-401") {
    const bool proxy = r.target == "/proxy";
    THttpReply denied = THttpReply::Text("denied", proxy ? 407 : 401);
    if (r.target != "/bare-401")
      denied.headers.emplace_back(proxy ? "Proxy-Authenticate" : "WWW-Authenticate", "Basic realm=\"r\"");
    if (r.target == "/auth-cut") {
      denied.body = std::make_shared<const std::string>("denied and a long explanation");
      denied.holdAt = 3;
      denied.dropAtHold = true;
    }
    return denied;
  }
  return THttpReply::Text("other");
}

}  // namespace

TEST(HttpTransportThreaded, RedirectsAreOfferedAndCanBeChangedOrStopped) {
  TManualTimeScope clock(1000);
  TTestHttpServer server(Routes);
  ASSERT_TRUE(server.Ok());
  using TEvents = std::vector<std::string>;
  const struct {
    const char* answer;  // null: follow as offered
    TEvents events;
    const char* data;
  } kCases[] = {
      {nullptr, {"redirect 302 /a /b", "redirect 307 /b /c", "response 200 12", "data", "finish"}, "final GET []"},
      // Stopped at once: the redirect answer, body and all, is the response.
      {"", {"redirect 302 /a /b", "response 302 9", "data", "finish"}, "moving on"},
      // Sent elsewhere: the chain goes on from there.
      {"/other", {"redirect 302 /a /b", "response 200 5", "data", "finish"}, "other"},
      {"file:///etc/hostname", {"redirect 302 /a /b", "fail"}, ""},
  };
  for (const auto& c : kCases) {
    TFullRecorder recorder;
    if (c.answer) {
      const std::string answer = *c.answer == '/' ? server.Url(c.answer) : c.answer;
      recorder.mOnRedirect = [answer](const THttpRedirect&) { return answer; };
    }
    THttpRequest request;
    request.mUrl = server.Url("/a").c_str();
    auto connection = THttpConnection::Start(request, &recorder);
    ASSERT_NE(connection, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return recorder.Ended(); })) << (c.answer ? c.answer : "as offered");
    EXPECT_EQ(recorder.mEvents, c.events) << (c.answer ? c.answer : "as offered");
    EXPECT_EQ(recorder.mData, c.data);
    EXPECT_FALSE(connection->IsRunning());
  }

  // Stopped at the second: its own answer, nothing of the first one's.
  TFullRecorder recorder;
  recorder.mOnRedirect = [](const THttpRedirect& r) {
    return r.mStatusCode == 307 ? std::string() : std::string(r.mToUrl.get_utf8());
  };
  THttpRequest request;
  request.mUrl = server.Url("/a").c_str();
  auto connection = THttpConnection::Start(request, &recorder);
  ASSERT_NE(connection, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return recorder.Ended(); }));
  EXPECT_EQ(recorder.mEvents, (TEvents{"redirect 302 /a /b", "redirect 307 /b /c", "response 307 0", "finish"}));
  EXPECT_EQ(recorder.mData, "");
}

TEST(HttpTransportThreaded, PostRedirectsAndTheRedirectLimit) {
  TManualTimeScope clock(1000);
  TTestHttpServer server(Routes);
  ASSERT_TRUE(server.Ok());
  // 303 always, 301 and 302 after a POST continue as a GET without the
  // body; 307 and 308 keep the method and the body.
  const struct {
    const char* path;
    const char* data;
  } kCases[] = {
      {"/303", "final GET []"},
      {"/302", "final GET []"},
      {"/308", "final POST [x=1]"},
      {"/b", "final POST [x=1]"},
  };
  for (const auto& c : kCases) {
    TFullRecorder recorder;
    THttpRequest request;
    request.mUrl = server.Url(c.path).c_str();
    request.mPost = true;
    request.mHasBody = true;
    request.mBody = {'x', '=', '1'};
    auto connection = THttpConnection::Start(request, &recorder);
    ASSERT_NE(connection, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return recorder.Ended(); })) << c.path;
    EXPECT_EQ(recorder.mData, c.data) << c.path;
  }

  // A redirect to itself: followed 16 times, then the request fails.
  const size_t before = server.RequestCount();
  TFullRecorder recorder;
  THttpRequest request;
  request.mUrl = server.Url("/loop").c_str();
  auto connection = THttpConnection::Start(request, &recorder);
  ASSERT_NE(connection, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return recorder.Ended(); }));
  EXPECT_EQ(recorder.mEvents.size(), 17u);
  EXPECT_EQ(recorder.mEvents.back(), "fail");
  EXPECT_EQ(server.RequestCount() - before, 17u);
}

TEST(HttpTransportThreaded, AuthenticationChallengesComeBeforeTheirAnswer) {
  TManualTimeScope clock(1000);
  TTestHttpServer server(Routes);
  ASSERT_TRUE(server.Ok());
  using TEvents = std::vector<std::string>;
  const struct {
    const char* path;
    TEvents events;
  } kCases[] = {
      {"/auth", {"challenge 401 /auth Basic realm=\"r\"", "response 401 6", "data", "finish"}},
      {"/proxy", {"challenge 407 /proxy Basic realm=\"r\"", "response 407 6", "data", "finish"}},
      // Not a challenge without the field that makes one.
      {"/bare-401", {"response 401 6", "data", "finish"}},
      // The challenged answer breaks off: withdrawn, then the failure.
      {"/auth-cut",
       {"challenge 401 /auth-cut Basic realm=\"r\"", "response 401 29", "data", "cancel-challenge 401", "fail"}},
  };
  for (const auto& c : kCases) {
    TFullRecorder recorder;
    THttpRequest request;
    request.mUrl = server.Url(c.path).c_str();
    auto connection = THttpConnection::Start(request, &recorder);
    ASSERT_NE(connection, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return recorder.Ended(); })) << c.path;
    EXPECT_EQ(recorder.mEvents, c.events) << c.path;
  }
  for (const THttpCapture& r : server.Requests()) EXPECT_FALSE(r.Has("Authorization")) << r.target;
}

// ---------------------------------------------------------------------------
// Downloads into files

namespace {

class SimpleHttpDownloadThreaded : public TFsFixture {
 protected:
  // The names in a folder (relative to the working directory), sorted.
  static std::set<std::string> Listing(const std::string& folder) { return jxTestListFolder(folder); }
  static bool Exists(const std::string& path) { return jxTestPathExists(path); }
  static std::string Read(const std::string& path) { return jxTestReadFile(path); }

  TManualTimeScope mClock{1000};
  std::string mBig = std::string(300000, 'd') + "end";
  TTestHttpServer mServer{[this](const THttpCapture& r) {
    if (r.target == "/empty") return THttpReply::Text("");
    if (r.target == "/to-file") return THttpReply::Redirect("file:///etc/hostname");
    if (r.target == "/to-data") return THttpReply::Redirect("/data");
    if (r.target == "/to-ftp") return THttpReply::Redirect("ftp://127.0.0.1:" + std::to_string(mServer.Port()) + "/");
    if (r.target == "/cut") {
      THttpReply cut = THttpReply::Text(mBig);
      cut.holdAt = 1000;
      cut.dropAtHold = true;
      return cut;
    }
    return THttpReply::Text(mBig);
  }};

  void Download(TSimpleHttp& http, const char* path, const char* file) {
    http.Init(mServer.Url(path).c_str(), false, file);
    http.DoRequest(0);
  }
};

}  // namespace

TEST_F(SimpleHttpDownloadThreaded, WritesIntoMissingFolders) {
  ASSERT_TRUE(mServer.Ok());
  TSimpleHttp http;
  Download(http, "/data", "user:deep/er/file.bin");
  ASSERT_TRUE(Settled(http));
  EXPECT_EQ(http.GetStatus(), 1);
  EXPECT_EQ(http.GetContents(), nullptr);  // a download has no contents
  EXPECT_EQ(http.GetBytesReceived(), static_cast<int32_t>(mBig.size()));
  EXPECT_TRUE(Read("home/user/deep/er/file.bin") == mBig);
  EXPECT_EQ(Listing("home/user/deep/er"), std::set<std::string>{"file.bin"});

  // A redirect within http is followed.
  Download(http, "/to-data", "cache:again.bin");
  ASSERT_TRUE(Settled(http));
  EXPECT_EQ(http.GetStatus(), 1);
  EXPECT_TRUE(Read("home/cache/again.bin") == mBig);
}

TEST_F(SimpleHttpDownloadThreaded, EmptyAnswerWritesNoFile) {
  ASSERT_TRUE(mServer.Ok());
  Put("home/user/kept.bin", "earlier");
  TSimpleHttp http;
  Download(http, "/empty", "user:new/none.bin");
  ASSERT_TRUE(Settled(http));
  EXPECT_EQ(http.GetStatus(), 1);
  EXPECT_EQ(http.GetBytesReceived(), 0);
  EXPECT_FALSE(Exists("home/user/new/none.bin"));

  Download(http, "/empty", "user:kept.bin");
  ASSERT_TRUE(Settled(http));
  EXPECT_EQ(http.GetStatus(), 1);
  EXPECT_EQ(Read("home/user/kept.bin"), "earlier");
}

TEST_F(SimpleHttpDownloadThreaded, UnopenableDestinationFailsAndWritesNothing) {
  ASSERT_TRUE(mServer.Ok());
  Put("home/user/blocker", "a file where a folder should be");
  mkdir("home/user/folder", 0700);
  TDbgCapture log;
  TSimpleHttp http;

  Download(http, "/data", "user:blocker/x.bin");
  ASSERT_TRUE(Settled(http));
  EXPECT_EQ(http.GetStatus(), 2);
  EXPECT_EQ(http.GetBytesReceived(), 0);
  EXPECT_TRUE(log.Contains("Unable to open file"));
  EXPECT_TRUE(log.Contains("blocker/x.bin for writing."));

  // A folder in the way is found when the file would replace it.
  Download(http, "/data", "user:folder");
  ASSERT_TRUE(Settled(http));
  EXPECT_EQ(http.GetStatus(), 2);
  EXPECT_TRUE(log.Contains("Unable to write file"));

  EXPECT_EQ(Listing("home/user"), (std::set<std::string>{"blocker", "folder"}));
  EXPECT_EQ(Read("home/user/blocker"), "a file where a folder should be");
  EXPECT_TRUE(Listing("home/user/folder").empty());
}

TEST_F(SimpleHttpDownloadThreaded, FailedTransferKeepsTheEarlierFile) {
  ASSERT_TRUE(mServer.Ok());
  Put("home/cache/keep.bin", "earlier");
  TSimpleHttp http;
  Download(http, "/cut", "cache:keep.bin");
  ASSERT_TRUE(Settled(http));
  EXPECT_EQ(http.GetStatus(), 2);
  EXPECT_EQ(http.GetBytesReceived(), 0);
  EXPECT_EQ(Read("home/cache/keep.bin"), "earlier");
  EXPECT_EQ(Listing("home/cache"), std::set<std::string>{"keep.bin"});  // no half file left behind

  Download(http, "/data", "cache:keep.bin");
  ASSERT_TRUE(Settled(http));
  EXPECT_EQ(http.GetStatus(), 1);
  EXPECT_TRUE(Read("home/cache/keep.bin") == mBig);
  EXPECT_EQ(Listing("home/cache"), std::set<std::string>{"keep.bin"});
}

TEST_F(SimpleHttpDownloadThreaded, RedirectToAnotherSchemeIsRefused) {
  ASSERT_TRUE(mServer.Ok());
  TSimpleHttp http;
  Download(http, "/to-file", "user:hostname.txt");
  ASSERT_TRUE(Settled(http));
  EXPECT_EQ(http.GetStatus(), 2);
  EXPECT_FALSE(Exists("home/user/hostname.txt"));
  EXPECT_TRUE(Listing("home/user").empty());

  // Not even a connection for another protocol, here to this very server.
  Download(http, "/to-ftp", "user:listing.txt");
  ASSERT_TRUE(Settled(http));
  EXPECT_EQ(http.GetStatus(), 2);
  EXPECT_EQ(mServer.AcceptedConnections(), 2u);
  EXPECT_TRUE(Listing("home/user").empty());

  http.Init(mServer.Url("/to-file").c_str(), false, "");
  http.DoRequest(0);
  ASSERT_TRUE(Settled(http));
  EXPECT_EQ(http.GetStatus(), 2);
  EXPECT_EQ(http.GetContents(), nullptr);
}

TEST_F(SimpleHttpDownloadThreaded, NamesOutsideTheWritableFoldersAreRefused) {
  ASSERT_TRUE(mServer.Ok());
  Put("assets/bundled.bin", "bundle");
  CV52::TFile::ScanForResources();
  TDbgCapture log;
  for (const char* name : {"user:../escape.bin", "cache:/etc/x", "/tmp/x.bin", "nosuchroot:x", "bundled.bin"}) {
    TSimpleHttp http;
    Download(http, "/data", name);
    EXPECT_EQ(http.GetStatus(), 2) << name;  // at once, before any turn
    EXPECT_EQ(THttpTransport::Main().RunningCount(), 0u) << name;
  }
  EXPECT_EQ(log.Count("is not a writable file name"), 5u);
  EXPECT_EQ(mServer.RequestCount(), 0u);
  EXPECT_EQ(Read("assets/bundled.bin"), "bundle");
  EXPECT_FALSE(Exists("escape.bin"));
}

// ---------------------------------------------------------------------------
// What a request may take: bytes a download writes, time a whole request
// runs; and the origins a redirect crosses

namespace {

class SimpleHttpLimitsThreaded : public TFsFixture {
 protected:
  void TearDown() override {
    for (const char* key : {TSimpleHttp::kMaxDownloadKey, TSimpleHttp::kMaxRequestSecondsKey}) TConfig::Set(key, "");
    PumpUntil([] { return THttpTransport::Main().RunningCount() == 0; });
    TFsFixture::TearDown();
  }

  TManualTimeScope mClock{1000};
};

}  // namespace

TEST_F(SimpleHttpLimitsThreaded, ADownloadStopsWritingAtItsCap) {
  const auto big = std::make_shared<const std::string>(1 << 20, 'p');
  TTestHttpServer server([&](const THttpCapture& r) {
    THttpReply reply;
    reply.body = big;
    reply.announceLength = r.target == "/announced";
    return reply;
  });
  ASSERT_TRUE(server.Ok());
  EXPECT_EQ(TSimpleHttp::GetMaxDownloadBytes(), TSimpleHttp::kDefaultMaxDownloadBytes);
  EXPECT_GT(TSimpleHttp::kDefaultMaxDownloadBytes, 16 << 20);
  constexpr int64_t kCap = 100000;
  TConfig::Set(TSimpleHttp::kMaxDownloadKey, std::to_string(kCap).c_str());
  const struct {
    const char* path;
    const char* line;
  } kCases[] = {
      // Refused from the head alone: not a byte is written.
      {"/announced", "it announces 1048576 bytes, more than the 100000 that \"httpmaxdownloadbytes\" allows"},
      // Refused while it streams, before the part that would pass the cap.
      {"/streamed", "more than the 100000 that \"httpmaxdownloadbytes\" allows"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    TCountedWrites written;
    TDbgCapture log;
    TSimpleHttp http;
    http.Init(server.Url(c.path).c_str(), false, "cache:promo/download/big.zip");
    http.DoRequest(0);
    ASSERT_TRUE(Settled(http));
    EXPECT_EQ(http.GetStatus(), 2);
    EXPECT_EQ(http.GetBytesReceived(), 0);
    EXPECT_LE(written.Bytes(), static_cast<size_t>(kCap));
    if (std::string(c.path) == "/announced") {
      EXPECT_EQ(written.Bytes(), 0u);
    }
    EXPECT_EQ(log.Count("HTTP download to cache:promo/download/big.zip refused: "), 1u)
        << testing::PrintToString(log.Lines());
    EXPECT_TRUE(log.Contains(c.line)) << testing::PrintToString(log.Lines());
    // Nothing of it stays in the cache: no file, no temporary file.
    EXPECT_TRUE(jxTestListFolder("home/cache/promo/download").empty());
  }

  // At the cap, the download is whole.
  TConfig::Set(TSimpleHttp::kMaxDownloadKey, std::to_string(big->size()).c_str());
  TSimpleHttp http;
  http.Init(server.Url("/streamed").c_str(), false, "cache:whole.zip");
  http.DoRequest(0);
  ASSERT_TRUE(Settled(http));
  EXPECT_EQ(http.GetStatus(), 1);
  EXPECT_TRUE(jxTestReadFile("home/cache/whole.zip") == *big);

  for (const char* bad : {"0", "-1", "64M", "4294967296"}) {
    TConfig::Set(TSimpleHttp::kMaxDownloadKey, bad);
    TDbgCapture log;
    EXPECT_EQ(TSimpleHttp::GetMaxDownloadBytes(), TSimpleHttp::kDefaultMaxDownloadBytes) << bad;
    EXPECT_TRUE(log.Contains(std::string("setting \"httpmaxdownloadbytes\" = \"") + bad + "\"")) << bad;
  }
}

// A byte every turn keeps both stall rules quiet; only the whole-request
// limit ends it, on the engine's clock.
TEST_F(SimpleHttpLimitsThreaded, ATrickleEndsAtTheWholeRequestLimit) {
  TTestHttpServer server([](const THttpCapture&) {
    THttpReply reply = THttpReply::Text(std::string(100000, 't'));
    reply.trickle = 1;
    return reply;
  });
  ASSERT_TRUE(server.Ok());
  EXPECT_EQ(TSimpleHttp::GetMaxRequestMs(), 600000u);
  TConfig::Set(TSimpleHttp::kMaxRequestSecondsKey, "30");
  const struct {
    const char* file;
    const char* subject;
  } kCases[] = {{"", "http://127.0.0.1:"}, {"cache:slow.bin", "cache:slow.bin"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.subject);
    TDbgCapture log;
    TSimpleHttp http;
    http.Init(server.Url("/slow?key=secret").c_str(), false, c.file);
    http.DoRequest(0);
    for (int step = 0; step < 6; ++step) {
      const int32_t before = http.GetBytesReceived();
      ASSERT_TRUE(PumpUntil([&] { return http.GetBytesReceived() > before; }));
      EXPECT_EQ(http.GetStatus(), 0) << "after " << step * 5 << " s";
      mClock.AdvanceMs(step == 5 ? 4999 : 5000);
    }
    const int32_t before = http.GetBytesReceived();
    ASSERT_TRUE(PumpUntil([&] { return http.GetBytesReceived() > before; }));
    EXPECT_EQ(http.GetStatus(), 0) << "a millisecond before the limit";
    mClock.AdvanceMs(1);
    EXPECT_EQ(http.GetStatus(), 2);
    EXPECT_EQ(http.GetBytesReceived(), 0);
    EXPECT_EQ(http.GetContents(), nullptr);
    EXPECT_EQ(log.Count("HTTP request for "), 1u) << testing::PrintToString(log.Lines());
    EXPECT_TRUE(log.Contains(std::string("HTTP request for ") + c.subject));
    EXPECT_TRUE(log.Contains("stopped: it ran for the 30 seconds that \"httpmaxrequestseconds\" allows"));
    EXPECT_FALSE(log.Contains("secret"));
    // The transfer is gone at once, and a download leaves nothing.
    EXPECT_EQ(THttpTransport::Main().RunningCount(), 0u);
    EXPECT_FALSE(jxTestPathExists("home/cache/slow.bin"));
    EXPECT_TRUE(jxTestListFolder("home/cache").empty());
  }
  for (const char* bad : {"0", "86401", "1.5"}) {
    TConfig::Set(TSimpleHttp::kMaxRequestSecondsKey, bad);
    TDbgCapture log;
    EXPECT_EQ(TSimpleHttp::GetMaxRequestMs(), 600000u) << bad;
    EXPECT_TRUE(log.Contains(std::string("setting \"httpmaxrequestseconds\" = \"") + bad + "\"")) << bad;
  }
}

TEST_F(SimpleHttpLimitsThreaded, ARedirectToAnotherOriginIsLoggedNamingBoth) {
  TTestHttpServer other([](const THttpCapture&) { return THttpReply::Text("elsewhere"); });
  ASSERT_TRUE(other.Ok());
  TTestHttpServer first([&](const THttpCapture& r) {
    if (r.Path() == "/away") return THttpReply::Redirect(other.Url("/data?token=secret"));
    if (r.Path() == "/near") return THttpReply::Redirect("/data");
    return THttpReply::Text("here");
  });
  ASSERT_TRUE(first.Ok());
  const std::string from = "http://127.0.0.1:" + std::to_string(first.Port());
  const std::string to = "http://127.0.0.1:" + std::to_string(other.Port());
  const struct {
    const char* path;
    const char* file;
    size_t lines;
    const char* body;
  } kCases[] = {
      {"/away", "", 1, "elsewhere"},
      {"/away", "user:away.txt", 1, "elsewhere"},
      {"/near", "", 0, "here"},
      {"/near", "user:near.txt", 0, "here"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.file);
    TDbgCapture log;
    TSimpleHttp http;
    http.Init(first.Url(c.path).c_str(), false, c.file);
    http.DoRequest(0);
    ASSERT_TRUE(Settled(http));
    EXPECT_EQ(http.GetStatus(), 1);
    if (c.file[0]) {
      EXPECT_EQ(jxTestReadFile(std::string("home/user/") + (c.file + 5)), c.body);
    } else {
      EXPECT_EQ(Contents(http), c.body);
    }
    EXPECT_EQ(log.Count("HTTP redirect to another origin"), c.lines) << testing::PrintToString(log.Lines());
    if (c.lines) {
      EXPECT_TRUE(log.Contains("HTTP redirect to another origin: " + from + " to " + to))
          << testing::PrintToString(log.Lines());
      if (c.file[0]) {
        EXPECT_TRUE(log.Contains(std::string(" (for ") + c.file + ")"));
      }
      EXPECT_FALSE(log.Contains("secret"));
    }
  }
}

TEST(SimpleHttp, UrlOriginKeepsSchemeHostAndPortOnly) {
  const struct {
    const char* url;
    const char* origin;
  } kCases[] = {
      {"http://127.0.0.1:8080/a/b?c=d#e", "http://127.0.0.1:8080"},
      {"HTTP://Example.COM/x", "http://example.com"},
      {"http://example.com:80/x", "http://example.com"},
      {"https://example.com:443", "https://example.com"},
      {"https://example.com:80/", "https://example.com:80"},
      {"http://user:pass@example.com:81/x", "http://example.com:81"},
      {"http://[::1]:8080/x", "http://[::1]:8080"},
      {"http://[::1]/x", "http://[::1]"},
      {"http://example.com?q=1", "http://example.com"},
      {"/relative/path", ""},
  };
  for (const auto& c : kCases) EXPECT_STREQ(TSimpleHttp::UrlOrigin(str(c.url)).get_utf8(), c.origin) << c.url;
}
