// The service backend's client as a game runs it: the engine assembled over a
// sandbox (so the user defaults are the sandbox's), the ten Lua globals in
// the window script, and the posts received by a server on 127.0.0.1
// (tests/support/http_server.h) on its own thread.
#include "mobile/server/serverconnector.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/config.h"
#include "base/debug.h"
#include "host/httptransport.h"
#include "host/netinterfaces.h"
#include "host/userdefaults.h"
#include "mobile/server/analyticsservice.h"
#include "mobile/server/emailservice.h"
#include "support/http_server.h"
#include "support/window_system_fixture.h"
#include "../../core/net/pump.h"

namespace jxtest {
namespace {

using TFields = std::vector<std::pair<std::string, std::string>>;

// A fixed install identifier makes the groups in the tests below repeatable, since they are
// derived from the test's name and this text.
constexpr const char* kFixedUuid = "00000000-0000-4000-8000-000000000000";
// 2012-03-05 12:07:09 UTC.
constexpr int64_t kWallSeconds = 1330949229;

// Each test creates the connector itself, after choosing its settings and stored defaults, because
// creating it can already post. Requests travel to the server's thread, but their outcomes are
// handled only while the test pumps, so a state checked before Settled() is the state before any
// answer.
class ServerBackendThreaded : public WindowScriptFixture {
 protected:
  // A failed ASSERT in the base SetUp only returns from that function, so the failure is checked
  // here before mClock is used. The fixed clock makes the sent dates predictable, and the game
  // handle appears in each post and in the cross-sell address.
  void SetUp() override {
    WindowScriptFixture::SetUp();
    if (HasFatalFailure()) return;
    mClock->SetWallSeconds(kWallSeconds);
    TConfig::Set(str("gamehandle"), str("guest"));
  }
  // Running requests are finished while the engine still stands, since handling their outcome
  // needs the services that the base TearDown takes down.
  void TearDown() override {
    PumpUntil([] { return THttpTransport::Main().RunningCount() == 0; });
    WindowScriptFixture::TearDown();
  }
  // The backend's address on `server`, as the chosen setting.
  void UseServer(const TTestHttpServer& server, const char* key = "prodserver") {
    // The setting ends in a slash and the connector appends "api/email/" or "api/analytics/",
    // which gives the "/backend/api/..." paths the routes name.
    TConfig::Set(str(key), str(server.Url("/backend/").c_str()));
  }
  // Waits on the services' own counts rather than the transport's, because a post without a
  // backend address fails later without ever reaching the transport. Find is used instead of
  // getInstance, which would create a missing service and might post from it; a missing service
  // counts as settled.
  static bool Settled() {
    return PumpUntil([] {
      EmailService* email = CV52::TEngineServices::Get().mGameServices.Find<EmailService>();
      AnalyticsService* analytics = CV52::TEngineServices::Get().mGameServices.Find<AnalyticsService>();
      return (!email || email->postsInFlight() == 0) && (!analytics || analytics->postsInFlight() == 0);
    });
  }
  static EmailService& Email() { return *EmailService::getInstance(); }
  // A subscription from Lua whose responder writes to the test log.
  void Subscribe(const std::string& email, const std::string& profile) {
    // The arguments are pasted into single-quoted Lua strings, so they must hold no quote or
    // backslash. Each outcome is appended to gTestLog, which Log() joins with "|".
    Lua("gResult = ServerSubscribeEmail{ email = '" + email + "', profile = '" + profile +
        "', successcmd = function() table.insert(gTestLog, 'success') end,"
        "  errorcmd = function() table.insert(gTestLog, 'error') end }");
    // True means only that the subscription was accepted. It is also the answer when no backend
    // address is set and the post is bound to fail.
    EXPECT_EQ(Eval("tostring(gResult)"), "true");
  }
};

}  // namespace

// The settings change after the connector exists, so the address has to be worked out on each
// call. The type must match exactly: "staging" and "server_stage" fall back to production. A known
// type whose own address is empty gives an empty result, not the production address.
TEST_F(ServerBackendThreaded, TheBaseAddressFollowsTheServerType) {
  TServerConnector* connector = TServerConnector::Create();
  const struct {
    const char* type;  // null: unset
    bool stageSet;
    const char* expected;
  } kCases[] = {
      {"SERVER_STAGE", true, "http://stage.test/"},
      {"SERVER_PROD", true, "http://prod.test/"},
      {"SERVER_DEV", true, "http://dev.test/"},
      {"staging", true, "http://prod.test/"},
      {"server_stage", true, "http://prod.test/"},
      {nullptr, true, "http://prod.test/"},
      {"SERVER_STAGE", false, ""},
  };
  for (const auto& c : kCases) {
    TConfig::Set(str("prodserver"), str("http://prod.test/"));
    TConfig::Set(str("devserver"), str("http://dev.test/"));
    TConfig::Set(str("stageserver"), str(c.stageSet ? "http://stage.test/" : ""));
    // An unset type is represented by an empty setting, which also overwrites the type left by the
    // case before.
    TConfig::Set(str("servertype"), str(c.type ? c.type : ""));
    EXPECT_EQ(std::string(connector->GetServerHostname().get_utf8()), c.expected) << (c.type ? c.type : "unset");
  }
}

TEST_F(ServerBackendThreaded, PostsCarryTheFixedFieldsFirstToTheChosenAddress) {
  TRoutes routes;
  routes.On("POST", "/backend/api/email/", THttpReply::Text("{}"));
  routes.On("POST", "/backend/api/analytics/", THttpReply::Text("{}"));
  TTestHttpServer server(routes);
  ASSERT_TRUE(server.Ok());
  TConfig::Set(str("servertype"), str("SERVER_STAGE"));
  UseServer(server, "stageserver");
  TConfig::Set(str("device.secureUDID"), str("DEV-1"));
  TServerConnector::Create();
  // The expected identifier and hash come from the connector, so this test shows that the posts
  // carry the same values the connector reports. The exact form of both is checked in
  // InstallIdentifierAndDeviceHash.
  const std::string uuid = TServerConnector::GetInstance()->RetrieveAppUUID().get_utf8();
  const std::string hash = TServerConnector::GetInstance()->RetrieveDeviceHash().get_utf8();

  TDbgCapture log;
  Subscribe("first.last+x@mail.example.com", "profile-1");
  // The data contains "=" and "&" on purpose: it must arrive as the single value "level=3&stars=2"
  // and not split into further form fields.
  Lua("ServerSendAnalyticEventWithData('level_won', 'level=3&stars=2')");
  Lua("ServerSendAnalyticEvent('started')");
  ASSERT_TRUE(Settled());
  // The count is asserted before the requests are indexed: one subscription and two events make
  // three.
  ASSERT_EQ(server.RequestCount(), 3u);
  const std::vector<THttpCapture> requests = server.Requests();
  EXPECT_EQ(requests[0].Path(), "/backend/api/email/");
  EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(requests[0].FormFields(), (TFields{{"game", "guest"},
                                               {"install_id", uuid},
                                               {"dh", hash},
                                               {"email", "first.last+x@mail.example.com"},
                                               {"profile_id", "profile-1"}}));
  // The two events are compared as a multiset, so either may arrive first. Within a post the order
  // of the fields still counts, because TFields is a vector.
  std::multiset<TFields> analytics = {requests[1].FormFields(), requests[2].FormFields()};
  const std::multiset<TFields> expected = {
      {{"game", "guest"}, {"install_id", uuid}, {"dh", hash}, {"event_type", "level_won"}, {"data", "level=3&stars=2"}},
      {{"game", "guest"}, {"install_id", uuid}, {"dh", hash}, {"event_type", "started"}, {"data", ""}}};
  EXPECT_EQ(analytics, expected);
  EXPECT_EQ(requests[1].Path(), "/backend/api/analytics/");
  // Only the subscription has a responder, so the two analytics posts add nothing to the log.
  EXPECT_EQ(Log(), "success");
  // Neither the address nor the device hash is logged.
  for (const std::string& line : log.Lines()) {
    EXPECT_EQ(line.find("first.last"), std::string::npos) << line;
    EXPECT_EQ(line.find(hash), std::string::npos) << line;
  }
}

// With no address set, the post still goes through the usual delayed path: the call is accepted,
// and the error reaches the responder only while the test pumps. Lua code can therefore rely on
// its callbacks never running inside ServerSubscribeEmail.
TEST_F(ServerBackendThreaded, WithoutAnAddressNothingIsSentAndThePostFails) {
  TDbgCapture log;
  TServerConnector::Create();
  Subscribe("a@b.cd", "p1");
  EXPECT_EQ(Log(), "") << "never from inside the call";
  ASSERT_TRUE(Settled());
  EXPECT_EQ(Log(), "error");
  EXPECT_EQ(THttpTransport::Main().RunningCount(), 0u);
  EXPECT_TRUE(log.Contains("no backend address (setting \"prodserver\""));
  // A failed post leaves the address unsent, which is what lets a later start try it again.
  EXPECT_FALSE(Email().hasAlreadySentEmail(str("p1")));
}

// Follows one profile through its states: no address, stored but unsent, sent with a date, sent
// again, replaced, refused, and posted again at the next start. The steps build on each other, so
// the request counts and Log() add up over the whole test.
TEST_F(ServerBackendThreaded, AddressStatesPerProfile) {
  TRoutes routes;
  routes.On("POST", "/backend/api/email/", THttpReply::Text("{}"));
  TTestHttpServer server(routes);
  ASSERT_TRUE(server.Ok());
  UseServer(server);
  TServerConnector::Create();
  TDbgCapture log;

  // None.
  EXPECT_EQ(Eval("tostring(ServerHasPlayerEmail('p1'))"), "false");
  EXPECT_EQ(Eval("ServerGetPlayerEmail('p1')"), "");
  // Stored and unsent until the post is taken, then sent with its date.
  Subscribe("one@mail.test", "p1");
  EXPECT_EQ(Eval("tostring(ServerHasPlayerEmail('p1'))"), "true");
  EXPECT_EQ(Eval("ServerGetPlayerEmail('p1')"), "one@mail.test");
  // Nothing has been pumped since the subscription, so the post cannot have been marked as sent
  // yet, however quickly the server answered.
  EXPECT_FALSE(Email().hasAlreadySentEmail(str("p1")));
  ASSERT_TRUE(Settled());
  EXPECT_EQ(Log(), "success");
  // The date is the test clock's time in UTC, not the server's; moving the clock by 60 seconds
  // below turns 12:07:09 into 12:08:09.
  EXPECT_EQ(Email().getSentDate(str("p1")), str("2012-03-05 12:07:09 +0000"));

  // The same address again is posted again; its mark stays until that post
  // is taken, which gives the new date.
  mClock->SetWallSeconds(kWallSeconds + 60);
  Subscribe("one@mail.test", "p1");
  // The old date is still there while the repeated post is under way; losing it would make an
  // address already taken look unsent.
  EXPECT_EQ(Email().getSentDate(str("p1")), str("2012-03-05 12:07:09 +0000"));
  ASSERT_TRUE(Settled());
  EXPECT_EQ(server.RequestCount(), 2u);
  EXPECT_EQ(Email().getSentDate(str("p1")), str("2012-03-05 12:08:09 +0000"));

  // A new address loses the mark at once; a refused post (500) leaves it
  // unsent, and the responder hears of the error.
  routes.On("POST", "/backend/api/email/", THttpReply::Text("down", 500));
  Subscribe("two@mail.test", "p1");
  // Checked before pumping, so it is the change of address that removes the mark and not the
  // refusal that follows.
  EXPECT_FALSE(Email().hasAlreadySentEmail(str("p1")));
  ASSERT_TRUE(Settled());
  // The log is never cleared in this test: the two successes are from the earlier posts, and only
  // the last entry belongs to the refused one.
  EXPECT_EQ(Log(), "success|success|error");
  EXPECT_FALSE(Email().hasAlreadySentEmail(str("p1")));
  EXPECT_EQ(Eval("ServerGetPlayerEmail('p1')"), "two@mail.test");
  EXPECT_TRUE(log.Contains("HTTP status 500"));

  // Another profile is its own.
  EXPECT_EQ(Eval("tostring(ServerHasPlayerEmail('p2'))"), "false");

  // The next start posts the unsent address once; taken, it is sent.
  routes.On("POST", "/backend/api/email/", THttpReply::Text("{}"));
  // Imitates a restart: the service goes first, then the defaults held in memory, so the new
  // service has to load the address from what was saved. Making it with getInstance is enough to
  // post what is unsent.
  EmailService::clearInstance();
  TUserDefaults::ResetStandard();
  EmailService::getInstance();
  ASSERT_TRUE(Settled());
  // Three subscriptions and the one post of the restart make four, so the last request has index
  // 3.
  ASSERT_EQ(server.RequestCount(), 4u);
  EXPECT_EQ(server.Requests()[3].Form("email"), "two@mail.test");
  EXPECT_TRUE(Email().hasAlreadySentEmail(str("p1")));
  EXPECT_FALSE(log.Contains("mail.test")) << "addresses are never logged";
}

TEST_F(ServerBackendThreaded, CreatingTheConnectorPostsEachUnsentAddressOnce) {
  TRoutes routes;
  routes.On("POST", "/backend/api/email/", THttpReply::Text("{}"));
  TTestHttpServer server(routes);
  ASSERT_TRUE(server.Ok());
  UseServer(server);
  TUserDefaults& defaults = TUserDefaults::Standard();
  // Both dictionaries are keyed by profile: the first holds the address, the second the date it
  // was sent. Only p2 has a date, so p1 is the one still to be posted.
  defaults.SetDictionary(str("EMAIL_DICTIONARY"), {{str("p1"), str("unsent@mail.test")}, {str("p2"), str("sent@mail.test")}});
  defaults.SetDictionary(str("ALREADY_SENT"), {{str("p2"), str("2012-01-01 00:00:00 +0000")}});
  ASSERT_TRUE(defaults.Synchronize());

  // The stored state has to be in place before this call, because creating the connector is what
  // posts the unsent addresses.
  TServerConnector::Create();
  TServerConnector::Create();  // once made, nothing more is posted
  ASSERT_TRUE(Settled());
  ASSERT_EQ(server.RequestCount(), 1u);
  EXPECT_EQ(server.Requests()[0].Form("email"), "unsent@mail.test");
  EXPECT_EQ(server.Requests()[0].Form("profile_id"), "p1");
  EXPECT_TRUE(Email().hasAlreadySentEmail(str("p1")));
  // The date of p2 is unchanged, so its address was neither posted nor marked again.
  EXPECT_EQ(Email().getSentDate(str("p2")), str("2012-01-01 00:00:00 +0000"));
}

// There is a single responder slot for all posts, not one for each. The second Subscribe replaces
// the first responder, and whichever post ends first uses the slot and empties it, so two
// successful posts log one "success".
TEST_F(ServerBackendThreaded, TheResponderHearsOneOutcomeAndIsLetGo) {
  TRoutes routes;
  routes.On("POST", "/backend/api/email/", THttpReply::Text("{}"));
  TTestHttpServer server(routes);
  ASSERT_TRUE(server.Ok());
  UseServer(server);
  TServerConnector::Create();
  // Two subscriptions overlap: the first to finish notifies the responder of
  // the moment (the second's) and lets it go; the other notifies nobody.
  Subscribe("a@mail.test", "p1");
  Subscribe("b@mail.test", "p2");
  ASSERT_TRUE(Settled());
  EXPECT_EQ(Log(), "success");
  EXPECT_EQ(Email().responder(), nullptr);
  // The marks do not depend on the responder: both addresses count as sent, although only one
  // outcome was reported to Lua.
  EXPECT_TRUE(Email().hasAlreadySentEmail(str("p1")));
  EXPECT_TRUE(Email().hasAlreadySentEmail(str("p2")));
}

TEST_F(ServerBackendThreaded, InstallIdentifierAndDeviceHash) {
  TServerConnector* connector = TServerConnector::Create();
  TDbgCapture log;
  const std::string uuid = connector->RetrieveAppUUID().get_utf8();
  EXPECT_TRUE(std::regex_match(uuid, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")))
      << uuid;
  EXPECT_EQ(connector->RetrieveAppUUID().get_utf8(), uuid);
  // A second run reads it back from the file.
  TUserDefaults::ResetStandard();
  // The defaults in memory were dropped, so the same identifier can only come from the saved file;
  // a new one would give this install another identity and other test groups.
  EXPECT_EQ(connector->RetrieveAppUUID().get_utf8(), uuid);

  // Without a device identifier the hash is the salt's alone. (The start-up
  // set this machine's.)
  TConfig::Set(str("device.secureUDID"), str(""));
  // Salt and device identifier must both be set before the first call that computes the hash,
  // because the result is stored and later settings no longer affect it.
  TConfig::Set(str("devicehashsalt"), str("abcdefghiJKLM"));
  EXPECT_EQ(Eval("RetrieveDeviceHash()"), "2bc8b78eadf117ff3615ad6e7e667a2d");
  // Once stored it stays, whatever the identifier becomes.
  TConfig::Set(str("device.secureUDID"), str("DEV-1"));
  EXPECT_EQ(Eval("RetrieveDeviceHash()"), "2bc8b78eadf117ff3615ad6e7e667a2d");
  // Removing the stored value is what forces a new computation; only now does "DEV-1" enter the
  // hash and change it.
  TUserDefaults::Standard().RemoveKey(str("DEVICE_HASH_STORE_KEY"));
  EXPECT_EQ(Eval("RetrieveDeviceHash()"), "77c16041ff546eba6b4343bdabcfb44b");
  // The default salt makes a hash of the same form.
  TUserDefaults::Standard().RemoveKey(str("DEVICE_HASH_STORE_KEY"));
  // Clearing the configuration removes the salt set above. Since the stored hash is gone too, this
  // call has to compute one from the default salt.
  TConfig::Clear();
  EXPECT_TRUE(std::regex_match(connector->RetrieveDeviceHash().get_utf8(), std::regex("[0-9a-f]{32}")));
  EXPECT_FALSE(log.Contains("abcdefghiJKLM")) << "the salt is never logged";
  EXPECT_FALSE(log.Contains("2bc8b78e")) << "nor the hash";
}

// A group depends only on the test's name and the install identifier, so it is the same at each
// call without being stored for each test.
TEST_F(ServerBackendThreaded, GroupsAndTheCrossSellAddress) {
  TUserDefaults::Standard().SetString(str("APP_INSTALL_UUID"), str(kFixedUuid));
  TConfig::Set(str("prodserver"), str("http://prod.test/"));
  TServerConnector::Create();
  // The lowest bit of the first byte of MD5(name + install identifier).
  const struct {
    const char* name;
    const char* group;
  } kCases[] = {{"crosssell", "B"}, {"t0", "A"}, {"t1", "B"}, {"t2", "B"}, {"t4", "A"}, {"t7", "A"}};
  for (const auto& c : kCases) {
    EXPECT_EQ(Eval(std::string("GetGroupForTest('") + c.name + "')"), c.group) << c.name;
    EXPECT_EQ(Eval(std::string("GetGroupForTest('") + c.name + "')"), c.group) << "the same again";
  }
  // The address is made of the base address, "moregames/", the game handle and this install's
  // group for the test "crosssell", which the table above gives as B.
  EXPECT_EQ(Eval("ServerGetCrosssellUrl()"), "http://prod.test/moregames/guest/B");
  TConfig::Set(str("portraitorientation"), str("1"));
  EXPECT_EQ(Eval("ServerGetCrosssellUrl()"), "http://prod.test/moregames/guest/B?portrait=yes");

  // Another install splits the tests anew, each on its own.
  TUserDefaults::Standard().SetString(str("APP_INSTALL_UUID"), str("6F1C2E4A-0000-4000-8000-000000000001"));
  std::string before;
  std::string after;
  // Each run joins 64 letters into one string, so a single test that changes its group is enough
  // to make the strings differ. Names and identifiers are fixed, so the result does not vary from
  // run to run.
  for (int i = 0; i < 64; ++i) {
    const std::string name = "t" + std::to_string(i);
    after += Eval("GetGroupForTest('" + name + "')");
  }
  TUserDefaults::Standard().SetString(str("APP_INSTALL_UUID"), str(kFixedUuid));
  for (int i = 0; i < 64; ++i) before += Eval("GetGroupForTest('t" + std::to_string(i) + "')");
  EXPECT_NE(before, after);
  // Both letters must occur, which rules out a split that puts all the tests of an install into
  // one group.
  EXPECT_NE(before.find('A'), std::string::npos);
  EXPECT_NE(before.find('B'), std::string::npos);
}

TEST_F(ServerBackendThreaded, ValidAddresses) {
  TServerConnector::Create();
  // The cases mark the limits of the rule: the last label needs two to four letters ("cd" and
  // "info" pass, "c", "abcde" and "c1" do not), a label may not begin or end with a hyphen, the
  // name may begin with "+" but not with a dot, and a space is refused anywhere, even at the ends.
  const struct {
    const char* address;
    bool valid;
  } kCases[] = {
      {"a@b.cd", true},
      {"first.last+tag-x@mail.example.co.uk", true},
      {"a_b$c!d&e*f/g=h?i^j|k~l#m@x.info", true},
      {"+a@b-c.de", true},
      {"a@bcd", false},
      {".a@b.cd", false},
      {"a@b.abcde", false},
      {"a@b.c1", false},
      {"a b@c.de", false},
      {"ab@c.de ", false},
      {" ab@c.de", false},
      {"a@b.c", false},
      {"a@-b.cd", false},
      {"a@b-.cd", false},
      {"", false},
      {"a@@b.cd", false},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(Eval(std::string("tostring(ServerIsValidEmail('") + c.address + "'))"), c.valid ? "true" : "false")
        << c.address;
  // The long address is built in C++ and given straight to the service. Its form is otherwise
  // valid, so only its length can be the reason to refuse it.
  EXPECT_FALSE(EmailService::isValidEmail(str((std::string(5000, 'a') + "@b.cd").c_str()))) << "too long";
}

TEST_F(ServerBackendThreaded, NetworkAvailability) {
  TServerConnector::Create();
  {
    // The override lasts as long as this object, so each block ends its own, and the last check
    // below sees the machine's real state again.
    TNetworkAvailabilityOverride off(false);
    EXPECT_EQ(Eval("tostring(IsNetworkConnectionAvailable())"), "false");
  }
  {
    TNetworkAvailabilityOverride on(true);
    EXPECT_EQ(Eval("tostring(IsNetworkConnectionAvailable())"), "true");
  }
  // Whether this machine has a network is unknown, so the answer is compared with the host
  // function's and not with a fixed value.
  EXPECT_EQ(Eval("tostring(IsNetworkConnectionAvailable())"), jxIsNetworkAvailable() ? "true" : "false");
}

}  // namespace jxtest
