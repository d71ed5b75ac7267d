// A small HTTP/1.1 server for tests and benchmarks: it listens on 127.0.0.1
// on a port the system picks, serves on its own thread, records every
// request it reads and answers each with what a handler returns (or, through
// TRoutes, what the route of its method and path says). An answer can wait
// before its head, trickle its body, stop part-way (until Release, or for
// good by closing), not start at all until Release, or be no answer: the
// connection closed as soon as the request is in. Every answer closes its
// connection. How long it serves and how many requests it takes are bounded,
// whatever the test does.
#pragma once

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fork_gate.h"

// One request as it arrived.
struct THttpCapture {
  std::string method;
  std::string target;  // path and query, as sent
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  bool Has(const std::string& name) const {
    for (const auto& h : headers)
      if (strcasecmp(h.first.c_str(), name.c_str()) == 0) return true;
    return false;
  }
  std::string Header(const std::string& name) const {
    for (const auto& h : headers)
      if (strcasecmp(h.first.c_str(), name.c_str()) == 0) return h.second;
    return "";
  }
  std::string Path() const { return target.substr(0, target.find('?')); }
  std::string Query() const {
    const size_t q = target.find('?');
    return q == std::string::npos ? "" : target.substr(q + 1);
  }
  using TFields = std::vector<std::pair<std::string, std::string>>;
  // The query's fields, decoded, in the order sent.
  TFields QueryFields() const { return DecodeForm(Query()); }
  // The body's form fields, decoded, in the order sent.
  TFields FormFields() const { return DecodeForm(body); }
  // The first form field of that name, decoded; "" when there is none.
  std::string Form(const std::string& name) const {
    for (const auto& f : FormFields())
      if (f.first == name) return f.second;
    return "";
  }
  bool HasForm(const std::string& name) const {
    for (const auto& f : FormFields())
      if (f.first == name) return true;
    return false;
  }

  // application/x-www-form-urlencoded: '&' between fields, '=' inside one,
  // '+' a space, %XX a byte (a malformed escape stays as it is).
  static TFields DecodeForm(const std::string& text) {
    TFields fields;
    size_t at = 0;
    while (at <= text.size() && !text.empty()) {
      size_t end = text.find('&', at);
      if (end == std::string::npos) end = text.size();
      const std::string field = text.substr(at, end - at);
      if (!field.empty()) {
        const size_t eq = field.find('=');
        fields.emplace_back(Unescape(field.substr(0, eq)),
                            eq == std::string::npos ? std::string() : Unescape(field.substr(eq + 1)));
      }
      at = end + 1;
    }
    return fields;
  }
  static std::string Unescape(const std::string& text) {
    auto hex = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '+') {
        out += ' ';
      } else if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
        out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
        i += 2;
      } else {
        out += text[i];
      }
    }
    return out;
  }
};

// What to answer.
struct THttpReply {
  int status = 200;
  std::string reason = "OK";
  std::vector<std::pair<std::string, std::string>> headers;
  std::shared_ptr<const std::string> body;  // null: empty
  bool announceLength = true;                // send Content-Length
  size_t holdAt = std::string::npos;         // body bytes sent before waiting for Release
  bool dropAtHold = false;                   // close there instead of waiting
  bool silent = false;                       // send nothing until Release
  bool noAnswer = false;                     // close the connection once the request is in
  int delayMs = 0;                           // wait this long (real time) before the head
  size_t trickle = 0;                        // not 0: body bytes sent per 10 ms turn
  std::string rawHead;                       // not empty: the whole head as sent, its blank line included

  static THttpReply Text(const std::string& text, int status = 200) {
    THttpReply r;
    r.status = status;
    r.reason = status == 200 ? "OK" : "Status";
    r.body = std::make_shared<const std::string>(text);
    return r;
  }
  // A reply that sends nothing until Release.
  static THttpReply Silent(const std::string& text) {
    THttpReply r = Text(text);
    r.silent = true;
    return r;
  }
  // The connection closed without a byte of answer.
  static THttpReply NoAnswer() {
    THttpReply r;
    r.noAnswer = true;
    return r;
  }
  static THttpReply Redirect(const std::string& location, int status = 302) {
    THttpReply r;
    r.status = status;
    r.reason = "Found";
    r.headers.emplace_back("Location", location);
    return r;
  }
};

// Answers by method and path (the query apart); a request that no route
// takes gets 404. Copies share their routes, so a test can change a route
// while the server, holding a copy, serves:
//   TRoutes routes;
//   routes.On("POST", "/go/hiscore", THttpReply::Text("<hiscore/>"));
//   TTestHttpServer server(routes);
class TRoutes {
 public:
  using TAnswer = std::function<THttpReply(const THttpCapture&)>;

  TRoutes& On(const std::string& method, const std::string& path, THttpReply reply) {
    return On(method, path, [reply](const THttpCapture&) { return reply; });
  }
  TRoutes& On(const std::string& method, const std::string& path, TAnswer answer) {
    std::lock_guard<std::mutex> lock(mState->mutex);
    mState->routes[{method, path}] = std::move(answer);
    return *this;
  }
  THttpReply operator()(const THttpCapture& request) const {
    TAnswer answer;
    {
      std::lock_guard<std::mutex> lock(mState->mutex);
      const auto it = mState->routes.find({request.method, request.Path()});
      if (it == mState->routes.end()) return THttpReply::Text("no route", 404);
      answer = it->second;
    }
    return answer(request);
  }

 private:
  struct TState {
    std::mutex mutex;
    std::map<std::pair<std::string, std::string>, TAnswer> routes;
  };
  std::shared_ptr<TState> mState = std::make_shared<TState>();
};

class TTestHttpServer {
 public:
  using THandler = std::function<THttpReply(const THttpCapture&)>;

  explicit TTestHttpServer(THandler handler) : mHandler(std::move(handler)) {
    mListen = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (mListen < 0) return;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (bind(mListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(mListen, 64) != 0 ||
        getsockname(mListen, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      close(mListen);
      mListen = -1;
      return;
    }
    mPort = ntohs(addr.sin_port);
    mThread = std::thread([this] { Serve(); });
  }

  ~TTestHttpServer() {
    mStop = true;
    if (mThread.joinable()) mThread.join();
    if (mListen >= 0) close(mListen);
  }

  TTestHttpServer(const TTestHttpServer&) = delete;
  TTestHttpServer& operator=(const TTestHttpServer&) = delete;

  bool Ok() const { return mListen >= 0; }
  int Port() const { return mPort; }
  std::string Url(const std::string& pathAndQuery) const {
    return "http://127.0.0.1:" + std::to_string(mPort) + pathAndQuery;
  }
  // Lets every held or silent answer go on, now and from now on.
  void Release() { mReleased = true; }

  // The requests read so far, each counted once its handler has answered.
  std::vector<THttpCapture> Requests() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mRequests;
  }
  size_t RequestCount() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mRequests.size();
  }
  // Connections accepted and not yet closed by either side.
  size_t OpenConnections() const { return mOpen.load(); }
  // Connections accepted so far.
  size_t AcceptedConnections() const { return mAccepted.load(); }

 private:
  enum EState { kReading, kSilent, kDelayed, kWriting, kHolding };
  struct TConn {
    int fd = -1;
    EState state = kReading;
    std::string in;
    THttpReply reply;
    std::string head;
    size_t headSent = 0;
    size_t bodySent = 0;
    size_t bodyLimit = 0;
    std::chrono::steady_clock::time_point startAt;
    bool done = false;
  };

  // 10 minutes of 10 ms polls at most, whatever the test does.
  static constexpr int kMaxTurns = 60000;
  static constexpr size_t kMaxRequest = 64u << 20;
  // Requests past this are not read: a client looping on its retries ends.
  static constexpr size_t kMaxRequests = 100000;
  // A reply's own wait before its head is capped too.
  static constexpr int kMaxDelayMs = 60000;

  static const std::string& Body(const THttpReply& r) {
    static const std::string kEmpty;
    return r.body ? *r.body : kEmpty;
  }

  void Serve() {
    std::vector<std::unique_ptr<TConn>> conns;
    for (int turn = 0; turn < kMaxTurns && !mStop; ++turn) {
      // Open only while the turn waits in poll: a fork gets in there.
      std::unique_lock<std::mutex> gate(jxTestForkGate());
      std::vector<pollfd> fds;
      fds.push_back({mListen, POLLIN, 0});
      // A trickling answer waits out the turn like a reading one, so its
      // body goes a slice per turn rather than as fast as the socket takes.
      for (const auto& c : conns)
        fds.push_back({c->fd, static_cast<short>(c->state == kWriting && !c->reply.trickle ? POLLOUT : POLLIN), 0});
      gate.unlock();
      const int ready = poll(fds.data(), fds.size(), 10);
      gate.lock();
      if (ready < 0 && errno != EINTR) break;
      if (fds[0].revents & POLLIN) {
        for (int i = 0; i < 64; ++i) {
          const int fd = accept4(mListen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
          if (fd < 0) break;
          auto c = std::make_unique<TConn>();
          c->fd = fd;
          conns.push_back(std::move(c));
          ++mOpen;
          ++mAccepted;
        }
      }
      for (auto& c : conns) Step(*c);
      for (auto& c : conns)
        if (c->done) {
          close(c->fd);
          --mOpen;
        }
      std::erase_if(conns, [](const std::unique_ptr<TConn>& c) { return c->done; });
    }
    for (auto& c : conns) {
      close(c->fd);
      --mOpen;
    }
  }

  void Step(TConn& c) {
    // Read whatever came: the request, or a close while the answer waits.
    if (c.state != kWriting) {
      char buf[65536];
      for (;;) {
        const ssize_t n = recv(c.fd, buf, sizeof buf, 0);
        if (n > 0) {
          if (c.state == kReading) c.in.append(buf, static_cast<size_t>(n));
          if (c.in.size() > kMaxRequest) {
            c.done = true;
            return;
          }
          continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
          c.done = true;
          return;
        }
        if (errno != EINTR) break;
      }
      if (c.state == kReading && !Parse(c)) return;
    }
    if (c.state == kSilent && mReleased) Begin(c);
    if (c.state == kDelayed && std::chrono::steady_clock::now() >= c.startAt) Begin(c);
    if (c.state == kHolding && mReleased) {
      c.bodyLimit = Body(c.reply).size();
      c.state = kWriting;
    }
    if (c.state == kWriting) Write(c);
  }

  // True once a whole request has been read and its answer chosen.
  bool Parse(TConn& c) {
    const size_t end = c.in.find("\r\n\r\n");
    if (end == std::string::npos) return false;
    THttpCapture req;
    size_t length = 0;
    size_t pos = c.in.find("\r\n");
    const std::string line = c.in.substr(0, pos);
    const size_t s1 = line.find(' ');
    const size_t s2 = line.find(' ', s1 + 1);
    req.method = line.substr(0, s1);
    req.target = s1 == std::string::npos ? "" : line.substr(s1 + 1, s2 - s1 - 1);
    while (pos < end) {
      const size_t next = c.in.find("\r\n", pos + 2);
      const std::string field = c.in.substr(pos + 2, next - pos - 2);
      pos = next;
      const size_t colon = field.find(':');
      if (colon == std::string::npos) continue;
      size_t v = colon + 1;
      while (v < field.size() && (field[v] == ' ' || field[v] == '\t')) ++v;
      req.headers.emplace_back(field.substr(0, colon), field.substr(v));
      if (strcasecmp(req.headers.back().first.c_str(), "Content-Length") == 0)
        length = static_cast<size_t>(std::strtoull(req.headers.back().second.c_str(), nullptr, 10));
    }
    if (length > kMaxRequest) {
      c.done = true;
      return false;
    }
    if (c.in.size() < end + 4 + length) return false;
    req.body = c.in.substr(end + 4, length);
    if (RequestCount() >= kMaxRequests) {
      c.done = true;
      return false;
    }
    // Recorded only once its handler has chosen the answer: a test that
    // waits for a count may then read what the handler did, and change a
    // reply without changing the one this request gets.
    c.reply = mHandler(req);
    {
      std::lock_guard<std::mutex> lock(mMutex);
      mRequests.push_back(req);
    }
    if (c.reply.noAnswer) {
      c.done = true;
      return false;
    }
    if (c.reply.silent && !mReleased) {
      c.state = kSilent;
    } else if (c.reply.delayMs > 0) {
      c.startAt = std::chrono::steady_clock::now() +
                  std::chrono::milliseconds(c.reply.delayMs < kMaxDelayMs ? c.reply.delayMs : kMaxDelayMs);
      c.state = kDelayed;
    } else {
      Begin(c);
    }
    return true;
  }

  void Begin(TConn& c) {
    const THttpReply& r = c.reply;
    const std::string& body = Body(r);
    if (!r.rawHead.empty()) {
      c.head = r.rawHead;
    } else {
      c.head = "HTTP/1.1 " + std::to_string(r.status) + " " + r.reason + "\r\n";
      for (const auto& h : r.headers) c.head += h.first + ": " + h.second + "\r\n";
      if (r.announceLength) c.head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
      c.head += "Connection: close\r\n\r\n";
    }
    c.bodyLimit = r.holdAt < body.size() ? r.holdAt : body.size();
    c.state = kWriting;
  }

  void Write(TConn& c) {
    const std::string& body = Body(c.reply);
    while (c.headSent < c.head.size()) {
      const ssize_t n = send(c.fd, c.head.data() + c.headSent, c.head.size() - c.headSent, MSG_NOSIGNAL);
      if (n <= 0) {
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        c.done = true;
        return;
      }
      c.headSent += static_cast<size_t>(n);
    }
    // A trickled body goes out a slice a turn.
    const size_t turnLimit =
        c.reply.trickle && c.bodySent + c.reply.trickle < c.bodyLimit ? c.bodySent + c.reply.trickle : c.bodyLimit;
    while (c.bodySent < turnLimit) {
      const ssize_t n = send(c.fd, body.data() + c.bodySent, turnLimit - c.bodySent, MSG_NOSIGNAL);
      if (n <= 0) {
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        c.done = true;
        return;
      }
      c.bodySent += static_cast<size_t>(n);
    }
    if (c.bodySent < c.bodyLimit) return;  // the next slice at the next turn
    if (c.bodySent == body.size() || c.reply.dropAtHold) {
      shutdown(c.fd, SHUT_WR);
      c.done = true;
    } else {
      c.state = kHolding;
    }
  }

  THandler mHandler;
  int mListen = -1;
  int mPort = 0;
  std::thread mThread;
  std::atomic<bool> mStop{false};
  std::atomic<bool> mReleased{false};
  std::atomic<size_t> mOpen{0};
  std::atomic<size_t> mAccepted{0};
  mutable std::mutex mMutex;
  std::vector<THttpCapture> mRequests;
};

// A port on 127.0.0.1 that nothing listens on: one a server held and closed.
inline int jxTestClosedPort() {
  TTestHttpServer probe([](const THttpCapture&) { return THttpReply(); });
  return probe.Port();
}
