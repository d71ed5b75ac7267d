// Opening a URL through its redirects, against a real server on 127.0.0.1;
// the desktop's opener is recorded instead of started. And the activity
// indicator's frame.
#include "core/net/urlconnection.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/display.h"
#include "core/platformdata.h"
#include "host/httptransport.h"
#include "host/timesource.h"
#include "host/urlopen.h"
#include "platform_fixture.h"
#include "pump.h"
#include "support/http_server.h"
#include "support/test_platform_services.h"

using namespace CV52;

namespace {

// The chain is /r1 to /r2 to /r3, where the last answers with a plain page, so a test can tell the
// address asked for from the one reached. Targets without a branch fall through to a page naming
// them, which is how /page and /quick style addresses succeed.
THttpReply Route(const THttpCapture& r) {
  if (r.target == "/r1") return THttpReply::Redirect("/r2");
  if (r.target == "/r2") return THttpReply::Redirect("/r3", 301);
  if (r.target == "/r3") return THttpReply::Text("landed");
  if (r.target == "/to-file") return THttpReply::Redirect("file:///etc/hostname");
  if (r.target == "/cut") {
    THttpReply cut = THttpReply::Text("this never all arrives");
    // With dropAtHold set the answer breaks off at holdAt, three bytes in: the transfer has begun
    // well and then fails, unlike one refused from the start.
    cut.holdAt = 3;
    cut.dropAtHold = true;
    return cut;
  }
  return THttpReply::Text("page at " + r.target);
}

// What the connection did: the addresses handed to the opener, the events.
struct TOutcome {
  std::vector<std::string> opened;
  std::vector<int> events;
  // Read through the pointer at the moment the opener is called, so a test may still change it
  // after the connection is made.
  bool openerAnswer = true;
};

// Both callbacks keep the bare pointer, so the outcome must outlive the connection; the tests
// declare it first for that reason. Assigning a new TOutcome to the same variable clears the
// record and leaves the callbacks valid.
UrlConnection MakeConnection(TOutcome* outcome) {
  return UrlConnection(
      [outcome](const str& url) {
        // Recorded before the answer is given, so an address the opener refuses still shows up in
        // opened.
        outcome->opened.push_back(url.get_utf8());
        return outcome->openerAnswer;
      },
      [outcome](const TEvent& e) {
        // These events carry nothing but their type; a test that sees the type alone would miss
        // stray values in the other fields.
        EXPECT_EQ(e.code, 0);
        EXPECT_EQ(e.x, 0);
        EXPECT_EQ(e.y, 0);
        outcome->events.push_back(e.type);
      });
}

}  // namespace

TEST(UrlConnectionThreaded, OpensTheAddressTheChainEndsAt) {
  TManualTimeScope clock(1000);
  TTestHttpServer server(Route);
  ASSERT_TRUE(server.Ok());
  using TUrls = std::vector<std::string>;
  const struct {
    const char* path;
    bool openerAnswer;
    int event;
    TUrls opened;
  } kCases[] = {
      {"/page", true, TEvent::kConnectionDoneEvent, {server.Url("/page")}},
      {"/r1", true, TEvent::kConnectionDoneEvent, {server.Url("/r3")}},
      {"/r1", false, TEvent::kConnectionFailedEvent, {server.Url("/r3")}},  // the desktop refused it
      {"/cut", true, TEvent::kConnectionFailedEvent, {}},
      {"/to-file", true, TEvent::kConnectionFailedEvent, {}},
  };
  for (const auto& c : kCases) {
    TOutcome outcome;
    outcome.openerAnswer = c.openerAnswer;
    UrlConnection connection = MakeConnection(&outcome);
    connection.OpenURL(server.Url(c.path).c_str());
    EXPECT_TRUE(outcome.events.empty());  // nothing before the run loop turns
    ASSERT_TRUE(PumpUntil([&] { return !outcome.events.empty(); })) << c.path;
    // PumpUntil stops at the first event. Draining the loop gives a second one the chance to
    // arrive, and the comparison below then proves there was exactly one.
    TRunLoop::Main().RunUntilIdle();
    EXPECT_EQ(outcome.events, std::vector<int>{c.event}) << c.path;
    // A broken transfer and a redirect to a file address both leave this list empty: they fail
    // before the opener is asked.
    EXPECT_EQ(outcome.opened, c.opened) << c.path;
    EXPECT_FALSE(connection.IsRunning());
  }
}

TEST(UrlConnectionThreaded, LatestUrlFollowsTheRedirects) {
  TManualTimeScope clock(1000);
  TTestHttpServer server(Route);
  ASSERT_TRUE(server.Ok());
  TOutcome outcome;
  UrlConnection connection = MakeConnection(&outcome);
  connection.OpenURL(server.Url("/r1").c_str());
  // No answer has been handled yet, so this is still the address given to OpenURL.
  EXPECT_EQ(connection.GetLatestURL(), str(server.Url("/r1").c_str()));
  ASSERT_TRUE(PumpUntil([&] { return !outcome.events.empty(); }));
  EXPECT_EQ(connection.GetLatestURL(), str(server.Url("/r3").c_str()));
  std::vector<std::string> targets;
  // The server's own record shows that the hops were really fetched, in order and once each,
  // rather than guessed from the final address.
  for (const THttpCapture& r : server.Requests()) targets.push_back(r.target);
  EXPECT_EQ(targets, (std::vector<std::string>{"/r1", "/r2", "/r3"}));
}

TEST(UrlConnectionThreaded, UnusableUrlFailsAtOnceAndANewOpenReplacesTheOld) {
  TManualTimeScope clock(1000);
  TTestHttpServer server([](const THttpCapture& r) {
    if (r.target != "/slow") return THttpReply::Text("quick");
    // Held back until Release, so the first transfer is surely unfinished when the second open
    // comes.
    return THttpReply::Silent("slow");
  });
  ASSERT_TRUE(server.Ok());
  TOutcome outcome;
  UrlConnection connection = MakeConnection(&outcome);
  for (const char* url : {"mailto:someone@example.invalid", "file:///etc/passwd", "not a url"}) {
    connection.OpenURL(url);
    EXPECT_FALSE(connection.IsRunning()) << url;
  }
  // The loop has not turned since the calls, so the three events, one per address, were sent from
  // inside OpenURL. A failure found during a transfer arrives later, from the loop.
  EXPECT_EQ(outcome.events, (std::vector<int>{16, 16, 16}));
  EXPECT_TRUE(outcome.opened.empty());

  // The second open cancels the first: only the quick one is opened.
  outcome = TOutcome();
  connection.OpenURL(server.Url("/slow").c_str());
  // Waiting for the request to reach the server makes the next open replace a transfer in flight,
  // not one that has yet to start.
  ASSERT_TRUE(PumpUntil([&] { return server.RequestCount() == 1; }));
  connection.OpenURL(server.Url("/quick").c_str());
  ASSERT_TRUE(PumpUntil([&] { return !outcome.events.empty(); }));
  // Letting the held answer go and waiting for the connections to close gives the replaced
  // transfer its last chance to report; an event from it would break the comparisons below.
  server.Release();
  ASSERT_TRUE(PumpUntil([&] { return server.OpenConnections() == 0; }));
  TRunLoop::Main().RunUntilIdle();
  EXPECT_EQ(outcome.events, std::vector<int>{TEvent::kConnectionDoneEvent});
  EXPECT_EQ(outcome.opened, std::vector<std::string>{server.Url("/quick")});

  // Cancelled: no event at all.
  outcome = TOutcome();
  connection.OpenURL(server.Url("/page").c_str());
  connection.Cancel();
  TRunLoop::Main().RunUntilIdle();
  EXPECT_TRUE(outcome.events.empty());
  // Cancelling must also free the transport's entry, not merely silence the callbacks.
  EXPECT_EQ(THttpTransport::Main().RunningCount(), 0u);
}

// Through the platform: OpenBrowserExtended with redirect following, the
// desktop's opener (its start recorded), and the game's event routine.
class UrlConnectionPlatformThreaded : public TRunningPlatform {
 protected:
  void SetUp() override {
    TRunningPlatform::SetUp();
    // Set after the base has started the platform. The hook captures this fixture, so it has to be
    // taken out again before the fixture goes away.
    jxSetUrlLauncher([this](const char* program, const char* url) {
      mLaunched.push_back(std::string(program) + " " + url);
      return true;
    });
  }
  void TearDown() override {
    jxSetUrlLauncher(nullptr);
    TRunningPlatform::TearDown();
  }
  std::vector<std::string> mLaunched;
};

// The platform's own hooks, as a fresh process has them: the desktop opener
// and the shared indicator. Exits 0 when they behave so.
[[noreturn]] void CheckDefaultHooksAndExit(TPlatformData* data) {
  // Static, so the lambda can reach it without a capture and it lives as long as the hook does.
  static std::vector<std::string> launched;
  jxSetUrlLauncher([](const char* program, const char* url) {
    launched.push_back(std::string(program) + " " + url);
    return true;
  });
  // The space comes out as %20 in the launched address. The file address that follows must start
  // no program, yet it still sends an event of its own.
  data->OpenBrowser("https://example.invalid/a b");
  data->OpenBrowser("file:///etc/passwd");
  data->StartActivityIndicator(TPlatformData::kIndicatorWhite, TPoint(50, 60));
  const ActivityIndicator* indicator = ActivityIndicator::Current();
  // The verdict is gathered into one value because this runs in a child process: it reaches the
  // parent as the exit code. The bounds are the 36 wide square around (50, 60): 50 - 18 = 32 and
  // 60 - 18 = 42.
  const bool ok = launched == std::vector<std::string>{"xdg-open https://example.invalid/a%20b"} &&
                  SeenTypes() == std::vector<int>{17, 16} && indicator && indicator->IsAnimating() &&
                  indicator->GetBounds() == ActivityIndicator::TBounds{32, 42, 36, 36};
  // _Exit skips the usual flushing and the destructors, so buffered output has to be written out
  // by hand first.
  std::fflush(nullptr);
  std::_Exit(ok ? 0 : 1);
}

using PlatformDefaultHooksDeathTest = TRunningPlatform;

TEST_F(PlatformDefaultHooksDeathTest, DesktopOpenerAndSharedIndicator) {
  // A re-run of this test alone in a new process: hooks that other tests
  // replaced here do not reach it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(CheckDefaultHooksAndExit(Data()), testing::ExitedWithCode(0), "");
}

TEST_F(UrlConnectionPlatformThreaded, FollowOpensTheFinalAddressWithTheDesktopOpener) {
  TManualTimeScope clock(1000);
  TTestHttpServer server(Route);
  ASSERT_TRUE(server.Ok());
  const struct {
    std::string url;
    bool escape;
    int event;
    std::vector<std::string> launched;
  } kCases[] = {
      {server.Url("/page"), false, TEvent::kConnectionDoneEvent, {"xdg-open " + server.Url("/page")}},
      {server.Url("/r1"), false, TEvent::kConnectionDoneEvent, {"xdg-open " + server.Url("/r3")}},
      {server.Url("/a page"), true, TEvent::kConnectionDoneEvent, {"xdg-open " + server.Url("/a%20page")}},
      {server.Url("/cut"), false, TEvent::kConnectionFailedEvent, {}},
  };
  for (const auto& c : kCases) {
    SeenEvents().clear();
    mLaunched.clear();
    // The last argument asks for the redirects to be followed first; the one before it asks for
    // escaping, which turns "/a page" into "/a%20page".
    Data()->OpenBrowserExtended(c.url.c_str(), c.escape, true);
    EXPECT_TRUE(SeenEvents().empty()) << c.url;  // nothing is sent from the call itself
    ASSERT_TRUE(PumpUntil([&] { return !SeenEvents().empty(); })) << c.url;
    EXPECT_EQ(SeenTypes(), std::vector<int>{c.event}) << c.url;
    EXPECT_EQ(mLaunched, c.launched) << c.url;
  }
  // Without following, the address itself is opened at once.
  SeenEvents().clear();
  mLaunched.clear();
  Data()->OpenBrowserExtended(server.Url("/r1").c_str(), false, false);
  // Checked without pumping: this path launches and reports inside the call, and it names /r1
  // where following would have given /r3.
  EXPECT_EQ(SeenTypes(), std::vector<int>{TEvent::kConnectionDoneEvent});
  EXPECT_EQ(mLaunched, std::vector<std::string>{"xdg-open " + server.Url("/r1")});
}

TEST_F(UrlConnectionPlatformThreaded, TheSharedIndicatorIsDrivenAndReleased) {
  EXPECT_EQ(ActivityIndicator::Current(), nullptr);
  Data()->StopActivityIndicator();  // nothing to stop: none is made
  EXPECT_EQ(ActivityIndicator::Current(), nullptr);
  Data()->StartActivityIndicator(TPlatformData::kIndicatorGray, TPoint(100, 80));
  ActivityIndicator* indicator = ActivityIndicator::Current();
  ASSERT_NE(indicator, nullptr);
  EXPECT_TRUE(indicator->IsAnimating());
  // Half of 36 is taken off both coordinates: 100 - 18 = 82 and 80 - 18 = 62.
  EXPECT_EQ(indicator->GetBounds(), (ActivityIndicator::TBounds{82, 62, 36, 36}));
  Data()->StopActivityIndicator();
  // Stopping ends the animation but keeps the object, so the pointer may still be used here. It
  // may not be used once the services are destroyed below.
  EXPECT_FALSE(indicator->IsAnimating());
  mBoot.DestroyServices();
  EXPECT_EQ(ActivityIndicator::Current(), nullptr);
}

// The side is 36 times the scale. In the last case 481 and 321 halve to 240 and 160, then to 120
// and 80 in points; the side 54 becomes 27, and taking off 13.5 gives 106.5 and 66.5. A position
// given to StartAnimating is used as it stands with the full side: 200 - 27 = 173.
TEST(ActivityIndicator, FrameIsASquareCentredOnTheScreen) {
  using TFacts = ActivityIndicator::TDisplayFacts;
  using TBounds = ActivityIndicator::TBounds;
  const struct {
    TFacts facts;
    TBounds init;
    TBounds at200x100;  // after StartAnimating at (200, 100)
  } kCases[] = {
      // Screens as wide as their points: no factor.
      {{480, 320, 1.0f, 480}, {222, 142, 36, 36}, {182, 82, 36, 36}},
      {{1024, 768, 1.0f, 1024}, {494, 366, 36, 36}, {182, 82, 36, 36}},
      // Twice as many pixels: halved into points; the square follows the scale.
      {{960, 640, 2.0f, 960}, {222, 142, 36, 36}, {164, 64, 72, 72}},
      // Odd sizes: the halves are truncated first.
      {{481, 321, 1.5f, 481}, {106.5f, 66.5f, 27, 27}, {173, 73, 54, 54}},
  };
  for (const auto& c : kCases) {
    ActivityIndicator indicator(c.facts);
    EXPECT_TRUE(indicator.IsAnimating());
    EXPECT_EQ(indicator.GetBounds(), c.init) << c.facts.deviceWidth;
    // Stopped first, so that the next check shows StartAnimating turning the animation on again; a
    // new indicator is already running.
    indicator.StopAnimating();
    indicator.StartAnimating(0, -1, -1);  // keeps the frame
    EXPECT_TRUE(indicator.IsAnimating());
    EXPECT_EQ(indicator.GetBounds(), c.init);
    indicator.StartAnimating(0, 200, 100);
    EXPECT_EQ(indicator.GetBounds(), c.at200x100) << c.facts.deviceWidth;
    // Only both at -1 keep it.
    indicator.StartAnimating(0, -1, 50);
    // Here -1 counts as a real coordinate: with a side of 36, x becomes -1 - 18 = -19.
    EXPECT_EQ(indicator.GetBounds().x, -1.0f - c.at200x100.width / 2);
  }
}

TEST(ActivityIndicator, FactsComeFromTheProviderOrTheDisplay) {
  {
    TTestPlatformServices services;
    // The provider lasts as long as the services in this block; the checks after it see neither a
    // provider nor a display.
    services.displayFacts = [] { return ActivityIndicator::TDisplayFacts{960, 640, 2.0f, 960}; };
    EXPECT_EQ(ActivityIndicator().GetBounds(), (ActivityIndicator::TBounds{222, 142, 36, 36}));
  }
  // Without a display: an empty screen.
  ASSERT_EQ(TDisplay::GetInstance(), nullptr);
  const ActivityIndicator::TDisplayFacts facts = ActivityIndicator::GetDisplayFacts();
  EXPECT_EQ(facts.deviceWidth, 0u);
  EXPECT_EQ(facts.deviceScale, 1.0f);
}
