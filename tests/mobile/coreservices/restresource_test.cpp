// The promotion library's HTTP client and the REST call over it, against a
// server on 127.0.0.1 (tests/support/http_server.h) that runs on its own
// thread: each verb with its header lines, the outcome states by status
// code, a refused port, an invalid request type, and the 15-second watchdog
// on the manual clock.
#include "mobile/coreservices/restresource.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/debug.h"
#include "core/services.h"
#include "host/httptransport.h"
#include "host/timesource.h"
#include "mobile/coreservices/mysimplehttp.h"
#include "support/http_server.h"
#include "../../core/net/pump.h"

using namespace CV52;

namespace {

// A REST call that notes what it is told, with the state at that moment.
class TProbe : public TRESTResource {
 public:
  // The state is written into each entry because it may change again after the callback, so the
  // final state alone would not show what the callback could see.
  std::vector<std::string> mEvents;
  // May be null, so a caller has to test the pointer before using it.
  TMySimpleHttp* Request() { return mRequest.get(); }

 protected:
  void ReceivedResponse(const str& body, TStatusCode code) override {
    mEvents.push_back("response " + std::to_string(code) + " [" + body.get_utf8() + "] in state " +
                      std::to_string(mState));
  }
  void RequestFailed(TStatusCode code) override {
    mEvents.push_back("failed " + std::to_string(code) + " in state " + std::to_string(mState));
  }
};

class RestResourceThreaded : public testing::Test {
 protected:
  void SetUp() override { TEngineServices::Reset(); }
  void TearDown() override {
    // Transfers are drained before the services are reset, so that none is still running when they
    // go.
    PumpUntil([] { return THttpTransport::Main().RunningCount() == 0; });
    TEngineServices::Reset();
  }
  // Updates the call until it is no longer in flight.
  static bool Finish(TProbe& probe) {
    // State 1 means in flight. Update is called on every round because it is what takes up the
    // result and makes the callbacks; pumping alone would not report anything. A wait that gives
    // up returns false, hence the ASSERT_TRUE around the calls.
    return PumpUntil([&] {
      probe.Update();
      return probe.GetState() != 1;
    });
  }
};

}  // namespace

TEST_F(RestResourceThreaded, EachVerbSendsItsMethodHeaderLinesAndBody) {
  TRoutes routes;
  // Routes are found by method and path without the query, so "/thing?q=1" still gets these
  // answers. The method in the text shows which route replied.
  for (const char* method : {"GET", "HEAD", "POST", "PUT", "DELETE"})
    routes.On(method, "/thing", THttpReply::Text(std::string("done ") + method));
  TTestHttpServer server(routes);
  ASSERT_TRUE(server.Ok());

  // Every case is given the same payload, but only POST and PUT pass it on; the others must arrive
  // with an empty body.
  const struct {
    TRESTResource::TRequestType type;
    const char* method;
    bool sendsBody;
    const char* answer;  // HEAD reads none
  } kCases[] = {
      {TRESTResource::kGET, "GET", false, "done GET"},
      {TRESTResource::kHEAD, "HEAD", false, ""},
      {TRESTResource::kPOST, "POST", true, "done POST"},
      {TRESTResource::kPUT, "PUT", true, "done PUT"},
      {TRESTResource::kDELETE, "DELETE", false, "done DELETE"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.method);
    TProbe probe;
    // One server serves all the cases, so the count is compared with its value before the request.
    const size_t before = server.RequestCount();
    // The header text mixes "\r\n", "\n" and "\r" as line ends, and each must end a line. The line
    // without a colon is dropped, while "X-Empty:" is sent with an empty value.
    probe.SendRequest(c.type, str(server.Url("/thing?q=1").c_str()),
                      str("Content-Type: text/plain\r\nX-Two:a:b\nno colon here\rX-Empty:"), str("payload"));
    EXPECT_EQ(probe.GetState(), 1);
    ASSERT_TRUE(Finish(probe));
    EXPECT_EQ(probe.GetState(), 2);
    ASSERT_EQ(probe.mEvents.size(), 1u);
    EXPECT_EQ(probe.mEvents[0], std::string("response 200 [") + c.answer + "] in state 2");

    ASSERT_EQ(server.RequestCount(), before + 1);
    const THttpCapture request = server.Requests().back();
    EXPECT_EQ(request.method, c.method);
    EXPECT_EQ(request.target, "/thing?q=1");
    EXPECT_EQ(request.Header("Content-Type"), "text/plain");
    EXPECT_EQ(request.Header("X-Two"), "a:b") << "the value is all after the first colon";
    EXPECT_TRUE(request.Has("X-Empty"));
    EXPECT_FALSE(request.Has("no colon here"));
    EXPECT_EQ(request.body, c.sendsBody ? "payload" : "");
  }
}

TEST_F(RestResourceThreaded, HeaderTextBecomesFieldsUntrimmed) {
  // A new request starts out with the form content type, which the assignment below replaces as a
  // whole.
  TMyHttpData data(str("http://127.0.0.1/x"), TMySimpleHttp::kGet, str());
  EXPECT_EQ(data.mHeader, str("Content-Type:application/x-www-form-urlencoded"));
  // The blank line, the line without a colon and the one without a name give no field. "A:3"
  // overwrites the value of "A:1" but keeps its place before B. The spaces around "two" stay,
  // since the text is cut only at the colon and the line end.
  data.mHeader = str("Content-Type: text/plain\r\n\r\nA:1\nB: two \rno colon\r\n:nameless\nA:3");
  const THttpRequest request = data.CreateURLRequest();
  std::vector<std::pair<std::string, std::string>> fields;
  for (const auto& [name, value] : request.mHeaders) fields.emplace_back(name.get_utf8(), value.get_utf8());
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Content-Type", " text/plain"}, {"A", "3"}, {"B", " two "}};
  EXPECT_EQ(fields, expected);
  EXPECT_EQ(request.mTimeoutMs, 15000);
}

TEST_F(RestResourceThreaded, ANullHeaderSendsNoFieldsAtAll) {
  TRoutes routes;
  routes.On("GET", "/plain", THttpReply::Text("ok"));
  routes.On("POST", "/plain", THttpReply::Text("ok"));
  TTestHttpServer server(routes);
  ASSERT_TRUE(server.Ok());
  TMySimpleHttp http;
  // A null header is different from one left at its default: even the form content type is then
  // missing from the request.
  http.Get(server.Url("/plain").c_str(), nullptr);
  ASSERT_TRUE(PumpUntil([&] { return http.GetStatus() != 0; }));
  EXPECT_EQ(http.GetStatus(), 1);
  TMySimpleHttp post;
  post.Post(server.Url("/plain").c_str(), nullptr, "body", 4);
  ASSERT_TRUE(PumpUntil([&] { return post.GetStatus() != 0; }));
  ASSERT_EQ(server.RequestCount(), 2u);
  for (const THttpCapture& request : server.Requests()) {
    EXPECT_FALSE(request.Has("Content-Type")) << request.method << ": not even a content type";
    // These three may appear without having been asked for; any other name would mean that a field
    // was added on the way.
    for (const auto& [name, value] : request.headers)
      EXPECT_TRUE(name == "Host" || name == "Accept" || name == "Content-Length") << request.method << " " << name;
  }
  // The POST was started only after the GET had finished, so the second captured request is sure
  // to be the POST.
  EXPECT_EQ(server.Requests()[1].body, "body");
  // Without a request the client answers "failed" and holds nothing.
  TMySimpleHttp none;
  EXPECT_EQ(none.GetStatus(), 2);
  EXPECT_EQ(none.GetContents(), nullptr);
  EXPECT_EQ(none.GetHttpStatusCode(), 0);
}

TEST_F(RestResourceThreaded, StatusCodesGiveTheirStates) {
  TRoutes routes;
  routes.On("GET", "/ok", THttpReply::Text("fine"));
  routes.On("GET", "/empty", THttpReply::Text("", 204));
  routes.On("GET", "/missing", THttpReply::Text("not here", 404));
  routes.On("GET", "/broken", THttpReply::Text("oops", 500));
  TTestHttpServer server(routes);
  ASSERT_TRUE(server.Ok());
  // For 404 and 500 the callback is ReceivedResponse and runs in state 2; the state becomes 4 only
  // afterwards. A subclass must therefore look at the code, not the state, to recognise an HTTP
  // error inside the callback. A 204 has its own state, 3, already set when the callback runs.
  const struct {
    const char* path;
    int state;
    const char* event;
  } kCases[] = {
      {"/ok", 2, "response 200 [fine] in state 2"},
      {"/empty", 3, "response 204 [] in state 3"},
      {"/missing", 4, "response 404 [not here] in state 2"},
      {"/broken", 4, "response 500 [oops] in state 2"},
  };
  for (const auto& c : kCases) {
    TProbe probe;
    probe.SendRequest(TRESTResource::kGET, str(server.Url(c.path).c_str()), str(), str());
    ASSERT_TRUE(Finish(probe)) << c.path;
    EXPECT_EQ(probe.GetState(), c.state) << c.path;
    EXPECT_EQ(probe.mEvents, std::vector<std::string>{c.event}) << c.path;
    // Nothing more comes.
    probe.Update();
    EXPECT_EQ(probe.mEvents.size(), 1u);
  }
}

TEST_F(RestResourceThreaded, ARefusedPortFailsWithCodeZero) {
  TProbe probe;
  // Nothing listens on this port, so there is no HTTP answer and no status code. Unlike a 404,
  // this goes to RequestFailed, with the state already at 4.
  probe.SendRequest(TRESTResource::kGET, str(("http://127.0.0.1:" + std::to_string(jxTestClosedPort()) + "/x").c_str()),
                    str(), str());
  ASSERT_TRUE(Finish(probe));
  EXPECT_EQ(probe.GetState(), 4);
  EXPECT_EQ(probe.mEvents, std::vector<std::string>{"failed 0 in state 4"});
}

TEST_F(RestResourceThreaded, AnInvalidRequestTypeIsLoggedAndFailsAtTheNextUpdate) {
  TTestHttpServer server([](const THttpCapture&) { return THttpReply::Text("no"); });
  ASSERT_TRUE(server.Ok());
  // The capture has to exist before SendRequest, which logs the message at once.
  TDbgCapture log;
  TProbe probe;
  // The value 7 matches no verb, so no request is made, yet the call still enters state 1. The
  // failure is delivered by the next Update, so a caller is not called back from within its own
  // SendRequest.
  probe.SendRequest(static_cast<TRESTResource::TRequestType>(7), str(server.Url("/x").c_str()), str(), str());
  EXPECT_TRUE(log.Contains("Core Services: Invalid HTTP request type 7"));
  EXPECT_EQ(probe.GetState(), 1);
  EXPECT_TRUE(probe.mEvents.empty());
  probe.Update();
  EXPECT_EQ(probe.GetState(), 4);
  EXPECT_EQ(probe.mEvents, std::vector<std::string>{"failed 0 in state 4"});
  EXPECT_EQ(server.RequestCount(), 0u) << "nothing was sent";
}

// The whole body is due within 15 s of the head: one still arriving then
// fails, on the engine's clock.
TEST_F(RestResourceThreaded, ABodyStillArriving15SecondsAfterTheHeadFails) {
  // The engine's clock stands still at 5000 until it is advanced, so the real time spent waiting
  // for the first bytes does not count towards the limit.
  TManualTimeScope clock(5000);
  THttpReply slow = THttpReply::Text(std::string(4000, 'x'));
  slow.trickle = 1;  // a byte every 10 ms of real time: 40 s for the body
  TTestHttpServer server([slow](const THttpCapture&) { return slow; });
  ASSERT_TRUE(server.Ok());
  TProbe probe;
  probe.SendRequest(TRESTResource::kGET, str(server.Url("/slow").c_str()), str(), str());
  // The head and some of the body are in.
  ASSERT_TRUE(PumpUntil([&] {
    probe.Update();
    return probe.Request() && probe.Request()->GetBytesReceived() > 0;
  }));
  // The head was seen at 5000, so the limit falls at 20000. At 19999 the call is still pending,
  // and the one further millisecond ends it: reaching 15000 ms is enough, it need not be exceeded.
  clock.AdvanceMs(14999);
  probe.Update();
  EXPECT_EQ(probe.GetState(), 1) << "still within its time";
  clock.AdvanceMs(1);
  probe.Update();
  EXPECT_EQ(probe.GetState(), 4);
  // The code is 200 because the head had already brought it. A good status code therefore does not
  // rule out RequestFailed, and the part of the body that did arrive is not handed over.
  EXPECT_EQ(probe.mEvents, std::vector<std::string>{"failed 200 in state 4"});
}

// The watchdog acts only while the request is pending: a complete answer
// first looked at long after it came stays good.
TEST_F(RestResourceThreaded, AFinishedRequestPolledLateStaysDone) {
  TManualTimeScope clock(5000);
  TTestHttpServer server([](const THttpCapture&) { return THttpReply::Text("kept"); });
  ASSERT_TRUE(server.Ok());
  TProbe probe;
  probe.SendRequest(TRESTResource::kGET, str(server.Url("/x").c_str()), str(), str());
  // This waits on the transport and leaves out Update on purpose: the answer is complete, but the
  // call has not looked at it yet when the clock jumps to four times the limit.
  ASSERT_TRUE(PumpUntil([] { return THttpTransport::Main().RunningCount() == 0; }));
  clock.AdvanceMs(60000);
  probe.Update();
  EXPECT_EQ(probe.GetState(), 2);
  EXPECT_EQ(probe.mEvents, std::vector<std::string>{"response 200 [kept] in state 2"});
}

// Before the head arrives the watchdog does not run: only the request's own
// time-out applies.
TEST_F(RestResourceThreaded, TheWatchdogWaitsForTheHead) {
  TManualTimeScope clock(5000);
  // The server takes the request but holds back its answer until Release, which keeps the client
  // waiting for the head.
  TTestHttpServer server([](const THttpCapture&) { return THttpReply::Silent("late"); });
  ASSERT_TRUE(server.Ok());
  TMySimpleHttp http;
  http.Get(server.Url("/x").c_str(), "");
  ASSERT_TRUE(PumpUntil([&] { return server.RequestCount() == 1; }));
  // One millisecond short of the request's own 15000 ms time-out, so a status other than 0 here
  // could only come from a watchdog started too early.
  clock.AdvanceMs(14999);
  EXPECT_EQ(http.GetStatus(), 0);
  server.Release();
  ASSERT_TRUE(PumpUntil([&] { return http.GetStatus() != 0; }));
  EXPECT_EQ(http.GetStatus(), 1);
  ASSERT_NE(http.GetContents(), nullptr);
  // The text is built from the pointer and the received length, so the check does not depend on a
  // terminating zero.
  EXPECT_EQ(std::string(http.GetContents(), static_cast<size_t>(http.GetBytesReceived())), "late");
  EXPECT_EQ(http.GetHttpStatusCode(), 200);
}
