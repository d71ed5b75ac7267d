// The loopback server the online-service tests talk to: its routes, what it
// records of a request, and each way it can answer, seen from a plain socket.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "support/http_server.h"

namespace {

// Drives the test HTTP server through a bare TCP socket, so the checks see the exact bytes and
// their timing without an HTTP client in between. Each exchange opens a new connection, sends one
// hand-built request and collects bytes until the server closes, noting when the first arrived and
// how many reads it took. The tests then compare that answer with what the server recorded about
// the request. Routes and server state are shared across the exchanges of a test, so request
// counts and indexes depend on the order of the calls.
struct TRawAnswer {
  std::string bytes;
  int firstByteMs = -1;  // from the request's end, -1: none came
  int reads = 0;         // recv calls that returned data
};

// Sends the request and reads until the server closes (or 20 s pass).
TRawAnswer Exchange(int port, const std::string& request) {
  TRawAnswer answer;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  // A failed connection returns the untouched answer: no bytes, no reads and firstByteMs at -1.
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return answer;
  }
  (void)send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  // The clock starts once the request has been handed to the socket, so connecting does not count
  // towards firstByteMs.
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + std::chrono::seconds(20);
  char buf[4096];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    // Waits in slices of 100 ms so that the deadline is looked at again even when nothing arrives.
    if (poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    // Zero means the server closed its side and a negative value is an error; either ends the
    // answer with what was read so far.
    if (n <= 0) break;
    if (answer.firstByteMs < 0)
      answer.firstByteMs = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    answer.bytes.append(buf, static_cast<size_t>(n));
    ++answer.reads;
  }
  close(fd);
  return answer;
}

// X-Trace is sent twice on purpose, to show that repeated headers are not merged. Host comes
// first, so the pair lands at indexes 1 and 2 of the recorded headers.
std::string Post(const std::string& target, const std::string& body) {
  return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Trace: one\r\nX-Trace: two\r\n"
         "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Gives an empty string when the blank line ending the head is absent, so a cut-off answer fails a
// body comparison instead of throwing.
std::string BodyOf(const std::string& answer) {
  const size_t at = answer.find("\r\n\r\n");
  return at == std::string::npos ? "" : answer.substr(at + 4);
}

}  // namespace

TEST(LoopbackServer, RoutesByMethodAndPathAndRecordsTheRequest) {
  TRoutes routes;
  routes.On("POST", "/go/hiscore", THttpReply::Text("<hiscore/>"));
  routes.On("GET", "/go/hiscore", THttpReply::Text("read", 201));
  TTestHttpServer server(routes);
  ASSERT_TRUE(server.Ok());

  const TRawAnswer posted = Exchange(server.Port(), Post("/go/hiscore?x=1&y=a%20b", "lang=en&ver=1.0&name=a+b%26c&e=&z"));
  EXPECT_EQ(posted.bytes.substr(0, 15), "HTTP/1.1 200 OK");
  EXPECT_EQ(BodyOf(posted.bytes), "<hiscore/>");
  EXPECT_NE(Exchange(server.Port(), "GET /go/hiscore HTTP/1.1\r\n\r\n").bytes.find(" 201 "), std::string::npos);
  const TRawAnswer missing = Exchange(server.Port(), Post("/go/other", ""));
  EXPECT_NE(missing.bytes.find(" 404 "), std::string::npos);
  // A route added while the server runs is taken from then on.
  routes.On("POST", "/go/other", THttpReply::Text("now"));
  EXPECT_EQ(BodyOf(Exchange(server.Port(), Post("/go/other", "")).bytes), "now");

  const auto requests = server.Requests();
  // The unrouted request that got 404 is recorded too: POST, GET and the two POSTs to /go/other
  // make four.
  ASSERT_EQ(requests.size(), 4u);
  const THttpCapture& r = requests[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.Path(), "/go/hiscore");
  EXPECT_EQ(r.Query(), "x=1&y=a%20b");
  const THttpCapture::TFields query{{"x", "1"}, {"y", "a b"}};
  EXPECT_EQ(r.QueryFields(), query);
  // Header lines as sent, repeats kept.
  ASSERT_GE(r.headers.size(), 3u);
  EXPECT_EQ(r.headers[1], std::make_pair(std::string("X-Trace"), std::string("one")));
  EXPECT_EQ(r.headers[2], std::make_pair(std::string("X-Trace"), std::string("two")));
  EXPECT_EQ(r.body, "lang=en&ver=1.0&name=a+b%26c&e=&z");
  // Fields are split at '&' before they are decoded, so the %26 in "a+b%26c" becomes part of the
  // value instead of starting a new field; '+' becomes a space. Both "e=" and the bare "z" give an
  // empty value.
  const THttpCapture::TFields form{{"lang", "en"}, {"ver", "1.0"}, {"name", "a b&c"}, {"e", ""}, {"z", ""}};
  EXPECT_EQ(r.FormFields(), form);
  EXPECT_EQ(r.Form("name"), "a b&c");
  EXPECT_TRUE(r.HasForm("e"));
  EXPECT_FALSE(r.HasForm("table"));
  // Escapes that are not two hex digits stay as they are: "%4G" is kept, "%41" becomes A and the
  // lone '%' at the end survives.
  EXPECT_EQ(THttpCapture::Unescape("%4G%41%"), "%4GA%");
}

TEST(LoopbackServer, EachWayOfAnswering) {
  const std::string body(3000, 'b');
  TRoutes routes;
  routes.On("POST", "/none", THttpReply::NoAnswer());
  THttpReply delayed = THttpReply::Text("late");
  delayed.delayMs = 300;
  routes.On("POST", "/delayed", delayed);
  THttpReply slow = THttpReply::Text(body);
  slow.trickle = 1000;
  routes.On("POST", "/slow", slow);
  routes.On("POST", "/held", THttpReply::Silent("held"));
  TTestHttpServer server(routes);
  ASSERT_TRUE(server.Ok());

  const TRawAnswer none = Exchange(server.Port(), Post("/none", "a=1"));
  EXPECT_EQ(none.bytes, "");
  EXPECT_EQ(server.Requests().back().Form("a"), "1");  // recorded all the same

  const TRawAnswer late = Exchange(server.Port(), Post("/delayed", ""));
  EXPECT_EQ(BodyOf(late.bytes), "late");
  // Allows 50 ms less than the configured 300, since the server's wait can begin before this side
  // takes its start time.
  EXPECT_GE(late.firstByteMs, 250);

  // A trickled body arrives whole, in at least as many reads as slices.
  const TRawAnswer trickled = Exchange(server.Port(), Post("/slow", ""));
  EXPECT_EQ(BodyOf(trickled.bytes), body);
  // 3000 bytes in slices of 1000 make three.
  EXPECT_GE(trickled.reads, 3);

  // A held answer waits for Release, on another connection than the test's.
  std::string heldAnswer;
  // The client needs its own thread because Exchange blocks until the server closes. heldAnswer is
  // written there and read after join, so it needs no lock.
  std::thread client([&] { heldAnswer = Exchange(server.Port(), Post("/held", "")).bytes; });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (server.RequestCount() < 4 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  // The earlier three connections are gone and the held one is still open. EXPECT lets the test
  // carry on to join after a failure; returning here would destroy a joinable thread and terminate
  // the program.
  EXPECT_EQ(server.OpenConnections(), 1u);
  server.Release();
  client.join();
  EXPECT_EQ(BodyOf(heldAnswer), "held");
}
