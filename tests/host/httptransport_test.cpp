// The HTTP transport's reading of answer heads: the status line and the
// fields it acts on come from the server and are checked before use; and how
// it wakes a waiting run loop and hands on a large answer. The Threaded
// suites talk to a real server on 127.0.0.1 on its own thread.
#include "host/httptransport.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/debug.h"
#include "host/httphead.h"
#include "host/runloop.h"
#include "support/http_server.h"

using namespace CV52;

namespace {

template <typename F>
bool PumpUntil(F done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    TRunLoop::Main().RunTurn();
    std::this_thread::yield();
  }
  return true;
}

struct TRecorder : THttpConnectionDelegate {
  std::vector<std::string> mEvents;
  std::string mBody;
  bool mEnded = false;
  void ConnectionDidReceiveResponse(int32_t status, int64_t length) override {
    mEvents.push_back("response " + std::to_string(status) + " " + std::to_string(length));
  }
  void ConnectionDidReceiveData(const uint8_t* bytes, size_t length) override {
    mBody.append(reinterpret_cast<const char*>(bytes), length);
  }
  void ConnectionDidFinishLoading() override {
    mEvents.push_back("finish");
    mEnded = true;
  }
  void ConnectionDidFail(const str& error) override {
    mEvents.push_back(std::string("fail ") + error.get_utf8());
    mEnded = true;
  }
};

}  // namespace

TEST(HttpHead, StatusLinesAreThreeDigitsOrNothing) {
  const struct {
    const char* line;
    int32_t status;
  } kCases[] = {
      {"HTTP/1.1 200 OK", 200},
      {"HTTP/1.0 404 Not Found", 404},
      {"HTTP/2 200 ", 200},
      {"HTTP/2 200", 200},
      {"HTTP/1.1  301\tMoved", 301},
      {"HTTP/1.1 999 Odd", 999},
      {"HTTP/2 99999999999", 0},   // past int: was undefined behaviour
      {"HTTP/1.1 2000 OK", 0},     // a fourth digit
      {"HTTP/1.1 099 Low", 0},
      {"HTTP/1.1 20 OK", 0},
      {"HTTP/1.1 -200 OK", 0},
      {"HTTP/1.1 +20 OK", 0},
      {"HTTP/1.1 20x OK", 0},
      {"HTTP/1.1", 0},
      {"HTTP/ 200 OK", 0},
      {"HTTP/1.1 ", 0},
      {"HTTX/1.1 200 OK", 0},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(THttpHead::ParseStatusLine(c.line, std::strlen(c.line)), c.status) << c.line;
}

TEST(HttpHead, LengthsThatDoNotFitCountAsNone) {
  const struct {
    const char* value;
    int64_t length;
  } kCases[] = {
      {" 42", 42},
      {"0", 0},
      {"\t17 ", 17},
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", -1},
      {"99999999999999999999999", -1},
      {"12abc", -1},
      {"-5", -1},
      {"", -1},
      {"  ", -1},
  };
  for (const auto& c : kCases) EXPECT_EQ(THttpHead::ParseLength(c.value, std::strlen(c.value)), c.length) << c.value;
}

TEST(HttpHead, AHeadIsReadLineByLine) {
  THttpHead head;
  for (const char* line : {"HTTP/1.1 401 Unauthorized\r\n", "WWW-Authenticate:  Basic realm=x\r\n",
                           "www-authenticate: second\r\n", "Content-Length: 12\r\n"})
    EXPECT_NE(head.Feed(line, std::strlen(line)), THttpHead::kRefused) << line;
  EXPECT_EQ(head.Feed("\r\n", 2), THttpHead::kEnd);
  EXPECT_EQ(head.Status(), 401);
  EXPECT_EQ(head.Length(), 12);
  EXPECT_STREQ(head.Authenticate().get_utf8(), "Basic realm=x");
  EXPECT_FALSE(head.HasLocation());

  // A new status line starts a new head.
  const char* next = "HTTP/1.1 302 Found\r\n";
  EXPECT_EQ(head.Feed(next, std::strlen(next)), THttpHead::kStatusLine);
  EXPECT_EQ(head.Length(), -1);
  EXPECT_TRUE(head.Authenticate().empty());
  const char* bad = "HTTP/2 99999999999\x01\r\n";
  EXPECT_EQ(head.Feed(bad, std::strlen(bad)), THttpHead::kRefused);
  EXPECT_EQ(head.Refusal(), "its status line \"HTTP/2 99999999999?\" has no valid status code");
}

TEST(HttpHeadThreaded, AStatusCodeOutOfRangeFailsTheRequest) {
  const char* const kHeads[] = {
      "HTTP/2 99999999999\r\nContent-Length: 5\r\nConnection: close\r\n\r\n",
      "HTTP/2 -7\r\nContent-Length: 5\r\nConnection: close\r\n\r\n",
  };
  for (const char* rawHead : kHeads) {
    SCOPED_TRACE(rawHead);
    TTestHttpServer server([&](const THttpCapture&) {
      THttpReply reply = THttpReply::Text("hello");
      reply.rawHead = rawHead;
      return reply;
    });
    ASSERT_TRUE(server.Ok());
    TRecorder recorder;
    THttpRequest request;
    request.mUrl = server.Url("/odd").c_str();
    TDbgCapture log;
    auto connection = THttpConnection::Start(request, &recorder);
    ASSERT_NE(connection, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return recorder.mEnded; }));
    // No response with a made-up status, no body: a failure.
    EXPECT_EQ(recorder.mEvents, std::vector<std::string>{"fail The answer's status line is not valid."});
    EXPECT_TRUE(recorder.mBody.empty());
    EXPECT_EQ(log.Count("HTTP answer refused: its status line"), 1u);
  }
}

// A large answer arrives whole and in order while the run loop waits
// between turns (it wakes when the socket is ready, not at its time-out),
// handed on in parts of little more than a megabyte however fast it comes.
TEST(HttpTransportWaitThreaded, ALargeAnswerArrivesWholeInPartsWhileTheLoopWaits) {
  auto body = std::make_shared<std::string>(size_t{6} << 20, '\0');
  for (size_t i = 0; i < body->size(); ++i) (*body)[i] = static_cast<char>((i * 2654435761u) >> 24);
  TTestHttpServer server([&](const THttpCapture&) {
    THttpReply reply;
    reply.body = body;
    return reply;
  });
  ASSERT_TRUE(server.Ok());
  struct TParts : TRecorder {
    size_t mLargest = 0;
    void ConnectionDidReceiveData(const uint8_t* bytes, size_t length) override {
      mLargest = std::max(mLargest, length);
      TRecorder::ConnectionDidReceiveData(bytes, length);
    }
  } recorder;
  THttpRequest request;
  request.mUrl = server.Url("/big").c_str();
  auto connection = THttpConnection::Start(request, &recorder);
  ASSERT_NE(connection, nullptr);
  const auto start = std::chrono::steady_clock::now();
  const auto limit = start + std::chrono::seconds(20);
  while (!recorder.mEnded && std::chrono::steady_clock::now() < limit) TRunLoop::Main().Run(1.0);
  ASSERT_TRUE(recorder.mEnded);
  EXPECT_EQ(recorder.mEvents, (std::vector<std::string>{"response 200 6291456", "finish"}));
  EXPECT_TRUE(recorder.mBody == *body) << recorder.mBody.size() << " bytes";
  EXPECT_LE(recorder.mLargest, size_t{2} << 20);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// The transport's wake descriptor becomes readable when an answer starts to
// arrive, so a run loop waiting on it turns at once.
TEST(HttpTransportWaitThreaded, TheWakeDescriptorBecomesReadableWhenAnAnswerArrives) {
  TTestHttpServer server([&](const THttpCapture&) { return THttpReply::Silent("hello"); });
  ASSERT_TRUE(server.Ok());
  TRecorder recorder;
  THttpRequest request;
  request.mUrl = server.Url("/later").c_str();
  auto connection = THttpConnection::Start(request, &recorder);
  ASSERT_NE(connection, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return server.RequestCount() == 1; }));
  const int fd = THttpTransport::Main().WakeDescriptor();
  ASSERT_GE(fd, 0);
  server.Release();
  pollfd ready{fd, POLLIN, 0};
  EXPECT_EQ(poll(&ready, 1, 20000), 1);
  ASSERT_TRUE(PumpUntil([&] { return recorder.mEnded; }));
  EXPECT_EQ(recorder.mBody, "hello");
}
