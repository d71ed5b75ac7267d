// The promotional network over the assembled engine: what its construction
// does and in which order, the manifest address, the return to the
// foreground, the date conditions of campaigns and the checks of the
// more-games data with the metric blocks they record.
#include "mobile/coreservices/promotionalnetwork.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/classregistry.h"
#include "core/config.h"
#include "core/event.h"
#include "core/file/file.h"
#include "core/game_state.h"
#include "core/net/hockeyapp.h"
#include "core/prefs.h"
#include "core/window/lua_modules.h"
#include "core/window/swipe_window.h"
#include "core/window/window_types.h"
#include "host/httptransport.h"
#include "mobile/coreservices/advertisement.h"
#include "mobile/coreservices/coreservicessettings.h"
#include "mobile/coreservices/enteremailgeneric.h"
#include "mobile/coreservices/manifestdownloader.h"
#include "mobile/utilities/uiutilities.h"
#include "support/empty_prefs.h"
#include "support/game_state_recorder.h"
#include "support/http_server.h"
#include "support/scratch.h"
#include "support/time_zone_scope.h"
#include "support/window_system_fixture.h"
#include "../../core/net/pump.h"

namespace jxtest {
namespace {

// The tests run the promotional network singleton over the window script fixture, with a local
// HTTP server or files written into the cache folder supplying its data. A test that creates the
// network sets the configuration keys it needs first, calls Create, then feeds events or updates
// and reads the downloader's state. Transfers finish in the background, so waiting goes through
// PumpUntil, and the teardown removes the singleton that tests would otherwise share. Address
// filling, campaign choice and the file checks for e-mail entry are static and are called without
// a network. The closing tests of the saved expiry and the HockeyApp identifiers use no fixture.
class PromotionalNetworkThreaded : public WindowScriptFixture {
 protected:
  void SetUp() override {
    WindowScriptFixture::SetUp();
    // A fatal failure inside the base SetUp returns only from that function, so without this check
    // the code below would go on with a half-built engine.
    if (HasFatalFailure()) return;
    // Paths are made by appending "/" and a name to these folders. An empty user folder would turn
    // the old promo folder into "/promo" at the root of the file system.
    ASSERT_FALSE(TFile::mCacheDir.empty());
    ASSERT_FALSE(TFile::mUserDir.empty());
  }
  void TearDown() override {
    // The network goes while the engine is still up, then running transfers are drained, and only
    // then is the engine taken down. Destroy is also reached when a test never created a network
    // or has already destroyed it.
    TPromotionalNetwork::Destroy();
    PumpUntil([] { return THttpTransport::Main().RunningCount() == 0; });
    WindowScriptFixture::TearDown();
  }
  std::string CacheFile(const std::string& rel) const { return std::string(TFile::mCacheDir.get_utf8()) + "/" + rel; }
};

TEST_F(PromotionalNetworkThreaded, ConstructionClearsOldFilesRegistersAndStartsTheDownload) {
  TTestHttpServer server([](const THttpCapture&) { return THttpReply::Text("{ \"files\": [] }"); });
  // The address is set before Create because the download starts inside it. The first %s takes the
  // game handle and the second the version, which gives the target /guest/promo/2.5/manifest.json
  // checked below.
  TConfig::Set(str(TPromotionalNetwork::kManifestUrlKey), str(server.Url("/%s/promo/%s/manifest.json").c_str()));
  TConfig::Set(str(TPromotionalNetwork::kGameHandleKey), str("guest"));
  TConfig::Set(str(TPromotionalNetwork::kGameVersionKey), str("2.5"));
  // A leftover folder in the user directory, not in the cache, which Create has to remove together
  // with the files in it.
  const std::string old = std::string(TFile::mUserDir.get_utf8()) + "/promo";
  jxTestWriteFile(old + "/ads/ads.json", "{}");
  TWindowScript* script = TWindowManager::GetInstance()->GetScript();
  // An unregistered name answers 0. This reading before Create shows that the later match comes
  // from the network's own registration.
  EXPECT_EQ(script->GetWindowType(str("ScrollingWindow")), 0);

  TPromotionalNetwork* network = TPromotionalNetwork::Create(nullptr, true);
  ASSERT_EQ(TPromotionalNetwork::GetInstance(), network);
  EXPECT_FALSE(jxTestPathExists(old));
  // Registration has to reach two places: the type catalogue and the script object that already
  // existed before the network was created.
  EXPECT_EQ(jxTypeCatalogue().Find(str("ScrollingWindow"), TTypeCatalogue::kWindowType), TSwipeWindow::ClassId());
  EXPECT_EQ(script->GetWindowType(str("ScrollingWindow")), TSwipeWindow::ClassId());
  EXPECT_EQ(script->GetWindowType(str("Advertisement")), TAdvertisement::ClassId());
  EXPECT_EQ(script->GetWindowType(str("EnterEmail")), TEnterEmailGeneric::ClassId());
  // Lua's type() gives "nil" for a global that was never set, so a missing function shows up here
  // by name.
  for (const char* global : {"GetAdvertisement", "GetAdvertisementString", "GetAdvertisementOKString", "GetEnterEmail",
                             "GetEnterEmailString", "GetEnterEmailOKString", "RGACloseKeyboard",
                             "AdvertisementButton_appstore", "AdvertisementSetFocus", "AdvertisementQPNOK",
                             "EnterEmailSetFocus", "EnterEmailQPNOK"})
    EXPECT_EQ(Eval(std::string("type(") + global + ")"), "function") << global;
  // Nothing has been pumped since Create, so the request is already under way when Create returns.
  EXPECT_EQ(network->GetDownloader()->GetState(), TManifestDownloader::kManifestRequested);
  ASSERT_TRUE(PumpUntil([&] { return server.RequestCount() == 1; }));
  EXPECT_EQ(server.Requests()[0].target, "/guest/promo/2.5/manifest.json");
  EXPECT_EQ(network->mDesignWidth, Utilities::ScaleCoordinate(960));
  EXPECT_EQ(network->mMinimumAdIntervalSeconds, 300);
  EXPECT_EQ(network->mPendingLateWidget, -1);

  // Without automatic downloading nothing is asked for, now or later.
  TPromotionalNetwork* quiet = TPromotionalNetwork::Create(nullptr, false);
  // Create with a network already in place replaces it, and GetInstance then gives the new one.
  EXPECT_EQ(TPromotionalNetwork::GetInstance(), quiet);
  // The replaced network's leaving keeps the new one's globals registered.
  int promoModules = 0;
  // The modules are counted rather than looked up, so a registration lost with the old network (0)
  // fails just as a doubled one (2) does.
  for (const SLuaModule& module : TLuaModules::Get().GetRegistered()) promoModules += module.mName == str("promo");
  EXPECT_EQ(promoModules, 1);
  EXPECT_EQ(quiet->GetDownloader()->GetState(), TManifestDownloader::kIdle);
  // This is the event that restarts a download in the next test. Here it must leave the downloader
  // idle, because the network was created with false.
  quiet->HandleEvent(TEvent(TEvent::kActivateEvent, 1));
  EXPECT_EQ(quiet->GetDownloader()->GetState(), TManifestDownloader::kIdle);
  TPromotionalNetwork::Destroy();
  EXPECT_EQ(TPromotionalNetwork::GetInstance(), nullptr);
  for (const SLuaModule& module : TLuaModules::Get().GetRegistered()) EXPECT_NE(module.mName, str("promo"));
}

TEST_F(PromotionalNetworkThreaded, TheReturnToTheForegroundStartsTheDownloadAgain) {
  // An answer that is not JSON ends the run early and brings the downloader back to idle, from
  // where a new start can be observed.
  TTestHttpServer server([](const THttpCapture&) { return THttpReply::Text("not json"); });
  TConfig::Set(str(TPromotionalNetwork::kManifestUrlKey), str(server.Url("/m/%s/%s").c_str()));
  TPromotionalNetwork* network = TPromotionalNetwork::Create(nullptr, true);
  ASSERT_TRUE(PumpUntil([&] {
    network->HandleUpdate();
    return network->GetDownloader()->GetState() == TManifestDownloader::kIdle;
  }));
  // A manifest that cannot be read is not asked for again on its own.
  EXPECT_EQ(server.RequestCount(), 1u);
  // Both the type and the value of an event count: an activation with 0 and a tick with 1 each
  // leave the downloader idle.
  for (const TEvent& ignored : {TEvent(TEvent::kActivateEvent, 0), TEvent(TEvent::kTickEvent, 1)}) {
    network->HandleEvent(ignored);
    EXPECT_EQ(network->GetDownloader()->GetState(), TManifestDownloader::kIdle) << ignored.type;
  }
  network->HandleEvent(TEvent(TEvent::kActivateEvent, 1));
  EXPECT_EQ(network->GetDownloader()->GetState(), TManifestDownloader::kManifestRequested);
  ASSERT_TRUE(PumpUntil([&] { return server.RequestCount() == 2; }));
  // Not again while one runs.
  network->HandleEvent(TEvent(TEvent::kActivateEvent, 1));
  ASSERT_TRUE(PumpUntil([&] {
    network->HandleUpdate();
    return network->GetDownloader()->GetState() == TManifestDownloader::kIdle;
  }));
  // The activation sent during the second run was dropped, not queued: a queued one would have
  // brought a third request.
  EXPECT_EQ(server.RequestCount(), 2u);
}

// With no pattern set, a default address is built from "jxgamehandle" and "version"; the network's
// own two keys win once they are set. A handle of "%s%n" must go in as plain text: filling
// "/%s/%s" by searching again from the start would put the version into the handle and give
// "/%x%n/%s".
TEST_F(PromotionalNetworkThreaded, TheManifestAddressIsFilledLiterally) {
  TConfig::Set(str("jxgamehandle"), str("fallback"));
  TConfig::Set(str("version"), str("9"));
  EXPECT_EQ(TPromotionalNetwork::GetManifestUrl(), str("/fallback/mobile/9/promo/manifest.json"));
  TConfig::Set(str(TPromotionalNetwork::kGameHandleKey), str("guest"));
  TConfig::Set(str(TPromotionalNetwork::kGameVersionKey), str("1.0"));
  // Only the first two %s are replaced and everything else is copied. In "%s%s%s%d%%" the third %s
  // stays, and "%%" is not shortened to "%". A pattern with one %s drops the version.
  const struct {
    const char* pattern;
    const char* url;
  } kCases[] = {
      {"http://127.0.0.1:9/%s/x/%s.json", "http://127.0.0.1:9/guest/x/1.0.json"},
      {"%n%s%s%x", "%nguest1.0%x"},
      {"%s%s%s%d%%", "guest1.0%s%d%%"},
      {"%s-only", "guest-only"},
      {"plain", "plain"},
  };
  for (const auto& c : kCases) {
    TConfig::Set(str(TPromotionalNetwork::kManifestUrlKey), str(c.pattern));
    EXPECT_EQ(TPromotionalNetwork::GetManifestUrl(), str(c.url)) << c.pattern;
  }
  // A handle holding a directive is not read as one either.
  EXPECT_EQ(TPromotionalNetwork::FillManifestTemplate(str("/%s/%s"), str("%s%n"), str("%x")), str("/%s%n/%x"));
}

TEST_F(PromotionalNetworkThreaded, TheFirstApplyingCampaignIsChosen) {
  // The day cases depend on the zone: at 22:13 UTC it is already the 15th two hours further east,
  // and the cases for 14 and 15 November would change places.
  TTimeZoneScope zone("UTC");
  mClock->SetWallSeconds(1700000000);  // 2023-11-14 22:13 UTC
  // Dates may stop at the year, month or day, and the end is inclusive: 202311 to 202311 covers
  // all of November, and 20231114 to 20231114 still applies at 22:13 that day. Missing conditions,
  // or conditions that are not an array, let a campaign apply, while an empty array never does. In
  // the first case "b" wins over "c", which would also apply, because it comes earlier.
  const struct {
    const char* campaigns;
    const char* chosen;  // its "campaign", or "" for none
  } kCases[] = {
      {R"([{"campaign":"a","conditions":[{"date":{"startdate":"2030","enddate":"2031"}}]},
           {"campaign":"b"},
           {"campaign":"c","conditions":[{"date":{"startdate":"2023","enddate":"2024"}}]}])",
       "b"},
      {R"([{"campaign":"a","conditions":["x", {"date":"2023"},
                                          {"date":{"startdate":"202311","enddate":"202311"}}]}])",
       "a"},
      {R"([{"campaign":"a","conditions":[{"date":{"startdate":"20231114","enddate":"20231114"}}]}])", "a"},
      {R"([{"campaign":"a","conditions":[{"date":{"startdate":"20231115","enddate":"20231115"}}]}])", ""},
      {R"([{"campaign":"a","conditions":[{"date":{"startdate":"20231113","enddate":"20231113"}}]}])", ""},
      {R"([{"campaign":"a","conditions":[]}, {"campaign":"b","conditions":[]}])", ""},
      {R"([{"campaign":"a","conditions":{}}])", "a"},
      {R"([])", ""},
      {R"({"campaign":"a"})", ""},
  };
  for (const auto& c : kCases) {
    Json::Value campaigns;
    ASSERT_TRUE(TPromotionalNetwork::ParseJson(c.campaigns, &campaigns)) << c.campaigns;
    const Json::Value chosen = TPromotionalNetwork::CheckDateCondition(campaigns);
    // A null value means that no campaign applied. It is mapped to "" so that one comparison
    // serves both outcomes.
    EXPECT_EQ(chosen.isNull() ? "" : chosen["campaign"].asString(), c.chosen) << c.campaigns;
  }
}

TEST_F(PromotionalNetworkThreaded, EachMoreGamesFaultRecordsItsBlock) {
  std::vector<std::string> seen;
  ASSERT_NE(TGameState::GetInstance(), nullptr);
  TGameState::RegisterHandler(new jxtest::TGameStateRecorder(&seen));
  // Automatic downloading is off, so the hand-written file is the only source of the data.
  TPromotionalNetwork* network = TPromotionalNetwork::Create(nullptr, false);
  const std::string row = R"({"headline":"h","gamename":"g","subline":"s",
      "icon":{"up":"u","down":"d","link":"l","type":"t"},
      "buttons":[{"up":"u","down":"d","link":"l","type":"t"}]})";
  // The key around this object is read with exactly the spelling "annoucement", as the expected
  // messages show. Spelling it differently here would turn later cases into "Missing annoucement
  // array".
  const std::string announcement =
      R"({"headline":"h","subline":"s","campaign":"c","gamename":"g","image":"i","link":"l","type":"t"})";
  // An empty condition array passes validation, although CheckDateCondition never picks a campaign
  // that has one.
  const std::string good = "{ \"annoucement\": [" + announcement + "], \"moregames\": [{\"campaign\":\"c\", "
                           "\"conditions\": [], \"row\": [" + row + "]}] }";
  // Announcements are checked before the more-games rows, and an empty array counts as present:
  // "no more games" gets past its empty announcements and fails on the next key. The hundred
  // nested brackets are well-formed but too deep for the parser, so they report a formatting
  // error. For the bad condition, substr cuts off the closing brace so that another member can be
  // appended.
  const struct {
    const char* name;
    std::string text;  // "" : no file
    const char* error;  // "" : valid
  } kCases[] = {
      {"missing", "", "Missing moregames.json"},
      {"not json", "{ \"annoucement\": [", "Error moregames json formatting error"},
      {"too deep", std::string(100, '[') + std::string(100, ']'), "Error moregames json formatting error"},
      {"no announcements", "{ \"moregames\": [] }", "Missing annoucement array"},
      {"announcement object", "{ \"annoucement\": {}, \"moregames\": [] }", "Missing annoucement array"},
      {"announcement lacks link", R"({ "annoucement": [{"headline":"h"}], "moregames": [] })",
       "Error moregames.json wrong announcement data"},
      {"bad condition", "{ \"annoucement\": [" + announcement.substr(0, announcement.size() - 1) +
                            ", \"conditions\": [{\"date\": \"x\"}]}], \"moregames\": [] }",
       "Error moregames.json wrong announcement data"},
      {"no more games", "{ \"annoucement\": [] }", "Missing moregames array"},
      {"more games lack campaign", "{ \"annoucement\": [], \"moregames\": [{}] }",
       "Error moregames.json wrong moregames data"},
      {"row without buttons", "{ \"annoucement\": [], \"moregames\": [{\"campaign\":\"c\", \"row\": "
                              "[{\"headline\":\"h\",\"gamename\":\"g\",\"subline\":\"s\","
                              "\"icon\":{\"up\":\"u\",\"down\":\"d\",\"link\":\"l\",\"type\":\"t\"}}]}] }",
       "Error moregames.json wrong moregames data"},
      {"valid", good, ""},
  };
  const std::string file = CacheFile("promo/assets/promo/moregames/moregames.json");
  for (const auto& c : kCases) {
    seen.clear();
    // Text still held from the case before would be checked in place of the new file, so it is
    // released first. Removing the file as well gives the "missing" case a true absence.
    network->DeleteMoreGamesJsonBuffer();
    std::remove(file.c_str());
    if (!c.text.empty()) jxTestWriteFile(file, c.text);
    // The file was put there by hand and not by a download, so the downloader has to look through
    // its folder again.
    network->GetDownloader()->ScanFiles();
    const bool valid = network->ValidateMoreGamesJson();
    EXPECT_EQ(valid, std::string(c.error).empty()) << c.name;
    // A fault is recorded as exactly one block of begin, value and end. Valid data must record
    // nothing at all.
    const std::vector<std::string> expected =
        valid ? std::vector<std::string>{}
              : std::vector<std::string>{"begin-status=More_Games_Validation_Error", std::string("add-value=") + c.error,
                                         "end-status=More_Games_Validation_Error"};
    EXPECT_EQ(seen, expected) << c.name;
  }
  // The text read stays held until the buffer is let go.
  ASSERT_NE(network->GetMoreGamesJson(), nullptr);
  // The last case was the valid one, so the held text is good. The new content is not JSON, and it
  // makes the check fail only after the buffer has been released.
  jxTestWriteFile(file, "changed");
  EXPECT_TRUE(network->ValidateMoreGamesJson());
  network->DeleteMoreGamesJsonBuffer();
  EXPECT_FALSE(network->ValidateMoreGamesJson());
}

TEST(PromotionChecks, EnterEmailFileAndFolders) {
  // Only the first element decides: a stray 3 after a good entry passes, a 3 in first place does
  // not. A null subline counts as absent.
  const struct {
    const char* json;
    bool ok;
  } kCases[] = {
      {R"([{"headline":"h","subline":"s"}])", true},
      {R"([{"headline":"h","subline":"s"}, 3])", true},
      {R"([{"headline":"h"}])", false},
      {R"([{"headline":"h","subline":null}])", false},
      {R"([])", false},
      {R"({"headline":"h","subline":"s"})", false},
      {R"([3])", false},
  };
  for (const auto& c : kCases) {
    Json::Value v;
    ASSERT_TRUE(TPromotionalNetwork::ParseJson(c.json, &v)) << c.json;
    EXPECT_EQ(TPromotionalNetwork::ValidateEnterEmailJsonFile(v), c.ok) << c.json;
  }
  Json::Value empty(Json::arrayValue);
  EXPECT_TRUE(TPromotionalNetwork::ValidateConditionArray(empty));
}

TEST(CoreServicesSettings, TheExpiryIsAGlobalSavedPreference) {
  TManualTimeScope clock(0);
  clock.SetWallSeconds(1234567890);
  EXPECT_EQ(TCoreServicesSettings::GetCurrentTimestamp(), 1234567890);

  // Each write is noted as key, value, profile and a "saved" mark, so one string comparison covers
  // every argument of SetStr.
  struct TRecordingPrefs : TEmptyPrefs {
    bool SetStr(const str& key, const str& value, int32_t profile, bool save) override {
      mCalls.push_back(std::string(key.get_utf8()) + "=" + value.get_utf8() + " " + std::to_string(profile) +
                       (save ? " saved" : ""));
      return true;
    }
    std::vector<std::string> mCalls;
  } prefs;
  // The largest unsigned 32-bit value shows that the number is written unsigned; through a signed
  // type it would read -1. The -1 that does appear in the expected text is the profile.
  TCoreServicesSettings(&prefs).SetGlobalExpiryTimestamp(4294967295u);
  EXPECT_EQ(prefs.mCalls, (std::vector<std::string>{"core_services.global_expiry_timestamp=4294967295 -1 saved"}));
  // Without a preference store the call must simply return; there is no result to check.
  TCoreServicesSettings(nullptr).SetGlobalExpiryTimestamp(1);
}

TEST(HockeyApp, IdentifiersComeFromTheConfiguration) {
  // The configuration is shared, so it is cleared first to start from "not enabled", and again at
  // the end to keep the beta identifier out of later tests.
  TEngineServices::Reset();
  EXPECT_FALSE(THockeyApp::IsEnabled());
  TConfig::Set(str("HockeyAppBetaAppID"), str("beta"));
  // One identifier is enough to enable it; the live one stays an empty string.
  EXPECT_TRUE(THockeyApp::IsEnabled());
  EXPECT_EQ(THockeyApp::GetBetaAppID(), str("beta"));
  EXPECT_EQ(THockeyApp::GetLiveAppID(), str());
  TEngineServices::Reset();
}

}  // namespace
}  // namespace jxtest
