// The launch reports: the offer network's GET as the server on 127.0.0.1
// receives it, its hashes of the hardware address, the manager's list, the
// ad network's client, and the device information they read.
#include <gtest/gtest.h>

#include <net/if.h>

#include <memory>
#include <string>
#include <vector>

#include "core/config.h"
#include "base/debug.h"
#include "core/services.h"
#include "host/httptransport.h"
#include "host/servicerecorders.h"
#include "mobile/launchreporter/chartboostlaunchreporter.h"
#include "mobile/launchreporter/deviceinfo.h"
#include "mobile/launchreporter/launchreportermanager.h"
#include "mobile/launchreporter/w3ilaunchreporter.h"
#include "support/http_server.h"
#include "../../core/net/pump.h"

using namespace CV52;

namespace {

// The route the server answers and the targets the tests expect are both built from this path, so
// a reporter that asks for another path fails the comparison.
constexpr const char* kPath = "/PublicServices/MobileTrackingApiRestV1.svc/AppWasRun";

// The engine services, the ad network's record and the transport outlive a single test, so each
// test starts from a reset and ends with the transport idle.
class LaunchReporterThreaded : public testing::Test {
 protected:
  void SetUp() override {
    TEngineServices::Reset();
    THostAdNetwork::Reset();
  }
  // The requests are drained first because THttpTransport::Main() is shared: one still running
  // would count in the next test's RunningCount(). The result of the wait is not checked, so a
  // request that never ends does not fail the test here.
  void TearDown() override {
    PumpUntil([] { return THttpTransport::Main().RunningCount() == 0; });
    TEngineServices::Reset();
    THostAdNetwork::Reset();
  }
};

// A reporter whose state a test sets, to see what the manager keeps.
class TFixedReporter : public TLaunchReporter {
 public:
  // The state goes straight into mState, so no request is needed to reach it. The empty URL does
  // not matter, because these reporters are added to the manager but never started.
  explicit TFixedReporter(int state) : TLaunchReporter(str("fixed"), kGET) { mState = state; }
  str BuildURL() override { return str(); }
};

}  // namespace

TEST_F(LaunchReporterThreaded, TheOfferNetworkGetCarriesTheIdAndEmptyValuesWithoutAnAddress) {
  TRoutes routes;
  routes.On("GET", kPath, THttpReply::Text("ok"));
  TTestHttpServer server(routes);
  ASSERT_TRUE(server.Ok());
  // The host setting holds only the server's address; the reporter appends the path and the query.
  // It has to be set before StartAll, which composes the URL.
  TConfig::Set(str(TW3iLaunchReporter::kTrackingHostKey), str(server.Url("").c_str()));
  // No interface is expected to have this name, so the lookup fails. That gives the logged error
  // and the two empty hash values checked below.
  TConfig::Set(str(TDeviceInfo::kMacInterfaceKey), str("jxnone0"));

  TLaunchReporterManager::Create();
  TW3iLaunchReporter reporter(12345);
  EXPECT_EQ(reporter.GetName(), str("w3i"));
  // The manager is handed a pointer to a local of this test, so it must not delete the reporter,
  // not even when CheckStatus takes it off the list.
  TLaunchReporterManager::GetInstance()->AddReporter(&reporter);
  TDbgCapture log;
  TLaunchReporterManager::GetInstance()->StartAll();
  EXPECT_TRUE(log.Contains("Error: if_nametoindex error"));
  // State 1 means started and without a known outcome. StartAll returns in this state; it does not
  // wait for the answer.
  EXPECT_EQ(reporter.GetState(), 1);
  // The wait is an ASSERT because the next line takes the first request, which does not exist if
  // nothing arrived.
  ASSERT_TRUE(PumpUntil([&] { return server.RequestCount() == 1; }));
  const THttpCapture request = server.Requests()[0];
  EXPECT_EQ(request.method, "GET");
  // The whole target is compared, so the order of the parameters counts too, and an empty value
  // keeps its name and "=".
  EXPECT_EQ(request.target,
            std::string(kPath) + "?AppId=12345&iOSIDFA=&iOSMD5WLANMAC=&iOSSha1HashedMac=");
  EXPECT_EQ(request.Header("Content-Type"), "text/plain");
  EXPECT_EQ(request.body, "");

  // Nothing looks at the outcome until CheckStatus polls: then a report done
  // with 200 leaves the list.
  ASSERT_TRUE(PumpUntil([] { return THttpTransport::Main().RunningCount() == 0; }));
  // The transfer has ended, yet the state is still 1: the reporter learns of the end only when it
  // is polled.
  EXPECT_EQ(reporter.GetState(), 1);
  TLaunchReporterManager::GetInstance()->CheckStatus();
  EXPECT_EQ(reporter.GetState(), 2);
  EXPECT_TRUE(TLaunchReporterManager::GetInstance()->GetReporters().empty());
}

TEST_F(LaunchReporterThreaded, AnAddressGivesBothHashes) {
  // The loopback interface has a (zero) hardware address on Linux.
  TConfig::Set(str(TDeviceInfo::kMacInterfaceKey), str("lo"));
  // The address is read once up front, because whether the loopback interface reports one depends
  // on the machine. Without it the expected hashes would not apply, and the test is skipped.
  const str mac = TDeviceInfo::GetMACAddress();
  if (mac.empty()) GTEST_SKIP() << "no hardware address on the loopback interface here";
  EXPECT_EQ(mac, str("00:00:00:00:00:00"));

  TRoutes routes;
  routes.On("GET", kPath, THttpReply::Text("ok"));
  TTestHttpServer server(routes);
  ASSERT_TRUE(server.Ok());
  TConfig::Set(str(TW3iLaunchReporter::kTrackingHostKey), str(server.Url("").c_str()));
  TW3iLaunchReporter reporter(99);
  // The reporter is started directly; it needs no manager to send its request.
  reporter.NotifyLaunchRequest();
  ASSERT_TRUE(PumpUntil([&] { return server.RequestCount() == 1; }));
  // Both hashes are of the text "00:00:00:00:00:00", colons included. The MD5 is in lower case and
  // the SHA-1 in upper case. The SHA-1 has 39 characters instead of 40, because a leading zero of
  // one of its words is not printed.
  EXPECT_EQ(server.Requests()[0].target,
            std::string(kPath) +
                "?AppId=99&iOSIDFA=&iOSMD5WLANMAC=528c8e6cd4a3c6598999a0e9df15ad32"
                "&iOSSha1HashedMac=85CCE83032EB6BD39DDEA68EBE917E4665B5D26");
}

// ComposeURL is called with its inputs given, so neither a server nor this machine's interfaces
// play a part. The id 4294967295 is the largest 32-bit unsigned value; printed as signed it would
// come out as -1.
TEST_F(LaunchReporterThreaded, TheAddressIsComposedAsTheNetworkReadsIt) {
  // "02:00:5E:10:00:04" hashes to a SHA-1 whose third word is 007AB9AE:
  // printed without its leading zeros, the text is 38 characters.
  const std::string url = TW3iLaunchReporter::ComposeURL(str("http://track.test"), 4294967295u, str(),
                                                         str("02:00:5E:10:00:04"))
                              .get_utf8();
  // Split into its five words this is 1F9541F6, 6235D563, 7AB9AE, 2C31412C and 10D124D5: 8 + 8 + 6
  // + 8 + 8 = 38 characters.
  const std::string sha1 = "1F9541F66235D5637AB9AE2C31412C10D124D5";
  EXPECT_EQ(sha1.size(), 38u);
  EXPECT_EQ(url, std::string("http://track.test") + kPath +
                     "?AppId=4294967295&iOSIDFA=&iOSMD5WLANMAC=b1e18e4ab14db3f39226679e47e10650&iOSSha1HashedMac=" +
                     sha1);
  // Nothing is escaped; only the first space becomes "+".
  EXPECT_EQ(std::string(TW3iLaunchReporter::ComposeURL(str("http://h a"), 1, str("x y"), str()).get_utf8()),
            std::string("http://h+a") + kPath + "?AppId=1&iOSIDFA=x y&iOSMD5WLANMAC=&iOSSha1HashedMac=");
}

// The test sets no tracking host, so the reporter has to give up before it hands anything to the
// transport.
TEST_F(LaunchReporterThreaded, WithoutATrackingHostNothingLeavesTheMachine) {
  TConfig::Set(str(TDeviceInfo::kMacInterfaceKey), str("jxnone0"));
  TDbgCapture log;
  TW3iLaunchReporter reporter(7);
  reporter.NotifyLaunchRequest();
  EXPECT_TRUE(log.Contains("\"W3iTrackingHost\" is empty"));
  EXPECT_EQ(THttpTransport::Main().RunningCount(), 0u);
  // The failure reaches the state through Update, as a finished request's outcome would. State 4
  // is one of the two that CheckStatus removes from the manager's list.
  reporter.Update();
  EXPECT_EQ(reporter.GetState(), 4);
}

// A second Create must leave both the manager and its list alone, or reporters already added would
// be lost. CheckStatus then drops states 2 and 4 and keeps 0, 1 and 3 in the order they were
// added.
TEST_F(LaunchReporterThreaded, CreateTwiceKeepsTheFirstManagerAndCheckStatusKeepsPendingAnd204) {
  EXPECT_EQ(TLaunchReporterManager::GetInstance(), nullptr);
  TLaunchReporterManager::Create();
  TLaunchReporterManager* first = TLaunchReporterManager::GetInstance();
  ASSERT_NE(first, nullptr);
  TFixedReporter idle(0), pending(1), done200(2), done204(3), failed(4);
  for (TFixedReporter* r : {&idle, &pending, &done200, &done204, &failed}) first->AddReporter(r);
  TLaunchReporterManager::Create();
  EXPECT_EQ(TLaunchReporterManager::GetInstance(), first);
  ASSERT_EQ(first->GetReporters().size(), 5u);

  first->CheckStatus();
  // The list is read again after CheckStatus and compared by pointer, so the survivors must be the
  // same objects.
  const std::vector<TLaunchReporter*> kept = first->GetReporters();
  EXPECT_EQ(kept, (std::vector<TLaunchReporter*>{&idle, &pending, &done204}));
}

TEST_F(LaunchReporterThreaded, TheAdNetworkIsToldIdSignatureSessionAndInterstitial) {
  TDbgCapture log;
  // One call does the whole report: it passes the id and the signature, starts a session and shows
  // an interstitial. The counts below are exactly 1 because SetUp cleared the record.
  TChartBoostLaunchReporter::ReportLaunchDirectlyWithSDK(str("0123456789abcdef01234567"),
                                                         str("s1gn4tur3s1gn4tur3s1gn4tur3s1gn4tur3abcd"));
  const THostAdNetwork::TRecord& record = THostAdNetwork::Record();
  EXPECT_EQ(record.appId, str("0123456789abcdef01234567"));
  EXPECT_EQ(record.signature, str("s1gn4tur3s1gn4tur3s1gn4tur3s1gn4tur3abcd"));
  EXPECT_EQ(record.sessionsStarted, 1);
  EXPECT_EQ(record.interstitialsShown, 1);
  // The signature repeats this piece four times, so the check catches a partly logged signature as
  // well as a whole one.
  EXPECT_FALSE(log.Contains("s1gn4tur3")) << "the signature is never logged";
  EXPECT_TRUE(log.Contains("0123456789abcdef01234567"));
}

TEST_F(LaunchReporterThreaded, DeviceInformationOnLinux) {
  EXPECT_EQ(TDeviceInfo::GetAdvertiserID(), str()) << "as when tracking is limited";
  // The default interface name is the handheld's, which Linux does not have.
  if (if_nametoindex(TDeviceInfo::kDefaultMacInterface) != 0) GTEST_SKIP() << "this machine has an en0";
  TDbgCapture log;
  EXPECT_EQ(TDeviceInfo::GetMACAddress(), str());
  // The full list of lines is compared, so a failed lookup must log this one line and nothing
  // more.
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"Error: if_nametoindex error"});
}
