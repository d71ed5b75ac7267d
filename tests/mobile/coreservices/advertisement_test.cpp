// Interstitial advertisements over the assembled engine: the promotion files
// are committed assets of the downloader's root, the display and the opener
// are the recording platform's, and the clock is the manual one.
#include "mobile/coreservices/advertisement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config.h"
#include "core/file/file.h"
#include "core/game_state.h"
#include "core/window/button.h"
#include "core/window/text_window.h"
#include "core/window/window_manager.h"
#include "mobile/coreservices/manifestdownloader.h"
#include "mobile/coreservices/promoscript.h"
#include "mobile/coreservices/promotemplates.h"
#include "mobile/coreservices/promotionalnetwork.h"
#include "mobile/utilities/uiutilities.h"
#include "support/game_state_recorder.h"
#include "support/scratch.h"
#include "support/time_zone_scope.h"
#include "support/window_system_fixture.h"

namespace jxtest {
namespace {

// 2023-11-14 22:13:20 UTC.
constexpr int64_t kNow = 1700000000;

// The tests lean on what this layout lacks as well as on what it holds. It has no "size" member,
// so it serves as a single layout for any display, and no "close" member, so an ad asking for that
// section cannot be filled. Its colours cover three forms: a list of three, a list of four and a
// plain number.
const char* const kLayout = R"({
  "headline": {"font": "__DEFAULT", "size": 20, "color": "{1, 1, 1}", "x": 10, "y": 20, "w": 300, "h": 40},
  "subline": {"font": "__DEFAULT", "size": 14, "color": "{1, 0.5, 0, 1}", "x": 10, "y": 70, "w": 300, "h": 30},
  "button": {"font": "__DEFAULT", "size": 16, "color": 255},
  "closebox": {"x": 280, "y": 0, "label": "X", "up": "close_up", "down": "close_down"},
  "appstore": {"x": 100, "y": 300, "label": "Get it", "up": "get_up", "down": "get_down"}
})";

// Joins the promotion network to the recording services. A test writes its JSON files through
// PutPromo and PutAds, asks for a script or runs Lua, and then reads mOpened and mMetrics for the
// addresses opened and the metrics recorded. The clock stands at kNow until a test moves it, which
// matters because requests are paced by that clock.
class AdvertisementTest : public WindowScriptFixture {
 protected:
  void SetUp() override {
    WindowScriptFixture::SetUp();
    // A fatal assertion in the base SetUp leaves only that function, so the flag must be tested
    // before mClock and mServices are used here.
    if (HasFatalFailure()) return;
    // The date windows in the ads are written as calendar digits, so the zone is fixed to make
    // kNow read as 202311142213 on every machine.
    mZone.emplace("UTC");
    mClock->SetWallSeconds(kNow);
    // The lambda copies mFacts at each call, so a test can change the display's size halfway and
    // the next question sees it.
    mServices->displayFacts = [this] { return mFacts; };
    mServices->openUrl = [this](const str& url) {
      mOpened.push_back(url.get_utf8());
      return true;
    };
    // 2048 by 1536 is an aspect of 4:3, the same as the 1024 by 768 layouts used below.
    mFacts.deviceWidth = 2048;
    mFacts.deviceHeight = 1536;
    mFacts.maxDeviceWidth = 2048;
    UIUtilities::RegisterUtilities();
    mNetwork = TPromotionalNetwork::Create(nullptr, false);
    ASSERT_NE(TGameState::GetInstance(), nullptr);
    // The recorder writes into this fixture's mMetrics, so the vector holds just the entries of
    // the current test.
    TGameState::RegisterHandler(new jxtest::TGameStateRecorder(&mMetrics));
  }
  // The network goes first, while what the base fixture set up still exists, and the time zone is
  // restored last.
  void TearDown() override {
    TPromotionalNetwork::Destroy();
    WindowScriptFixture::TearDown();
    mZone.reset();
  }

  // A committed promotion file, found by its resource name.
  void PutPromo(const std::string& name, const std::string& text) {
    // Writing the file is not enough: ScanFiles has to follow so that the downloader takes note of
    // it. Using a name again overwrites the earlier file, which is how tests swap ads midway.
    jxTestWriteFile(std::string(TFile::mCacheDir.get_utf8()) + "/promo/assets/" + name, text);
    mNetwork->GetDownloader()->ScanFiles();
  }
  // The config text is pasted in front of "ads", so it must bring its own trailing comma, as in
  // "config": {...}, with the comma last.
  void PutAds(const std::string& ads, const std::string& config = "") {
    PutPromo("promo/ads/ads.json", "{ " + config + "\"ads\": [" + ads + "] }");
  }
  std::string Script(const char* placement, const char* level = "7") {
    return TAdvertisement::GetScript(str(placement), str(level)).get_utf8();
  }
  // The extra text lands just before the closing brace, so it must start with a comma. A member
  // named again there replaces the one above, since the last of a name wins.
  std::string Ad(const std::string& extra = "") {
    return R"({"template": "promo/ads/layout.json", "bkgnd": "ad_bkgnd", "headline": "Play more",
               "subline": "Now free", "type": "upsell", "subtype": "full", "campaign": "spring",
               "closebox": {}, "appstore": {"id": "https://store.example/app"})" +
           extra + "}";
  }

  // Optional so that the zone can begin in SetUp and end in TearDown, rather than with the
  // fixture's own construction and destruction.
  std::optional<TTimeZoneScope> mZone;
  TDisplayFacts mFacts;
  std::vector<std::string> mOpened;
  std::vector<std::string> mMetrics;
  TPromotionalNetwork* mNetwork = nullptr;
};

TEST_F(AdvertisementTest, TheAdForAPlacementIsChosenByIdAndDate) {
  const struct {
    const char* what;
    const char* ads;
    const char* placement;
    const char* chosen;  // "name" of the ad chosen, "" for none
  } kCases[] = {
      {"the longer prefix wins", R"([{"name":"a","conditions":{"ids":["level"]}},
                                     {"name":"b","conditions":{"ids":["level_"]}}])", "level_5", "b"},
      {"an exact id wins at once, even later", R"([{"name":"a","conditions":{"ids":["level_"]}},
                                                   {"name":"b","conditions":{"ids":["level_5"]}},
                                                   {"name":"c","conditions":{"ids":["level_5"]}}])",
       "level_5", "b"},
      {"no ids serve any placement", R"([{"name":"a"}])", "anything", "a"},
      {"but lose to any match", R"([{"name":"a"}, {"name":"b","conditions":{"ids":["x","l"]}}])", "level_5", "b"},
      {"ties go to the earlier", R"([{"name":"a"}, {"name":"b"}])", "p", "a"},
      {"no match", R"([{"name":"a","conditions":{"ids":["menu"]}}, 3])", "level_5", ""},
      {"a day-long end date excludes the day", R"([{"name":"a","conditions":{"date":{"enddate":"20231114"}}}])",
       "p", ""},
      {"inside the window", R"([{"name":"a","conditions":{"date":{"startdate":"202311142213",
                                                                   "enddate":"202311142213"}}}])", "p", "a"},
      {"before the window", R"([{"name":"a","conditions":{"date":{"startdate":"202311142214"}}}])", "p", ""},
      {"a non-string bound is no bound", R"([{"name":"a","conditions":{"date":{"startdate":9, "enddate":[]}}}])",
       "p", "a"},
  };
  for (const auto& c : kCases) {
    Json::Value data;
    ASSERT_TRUE(TPromotionalNetwork::ParseJson(std::string("{\"ads\": ") + c.ads + "}", &data)) << c.what;
    // Ids are prefixes of the placement and the longest match wins: for "level_5", "level" matches
    // five characters and "level_" six, so b is chosen. An exact id ends the search, which is why
    // b beats the equal c after it. The final true applies the date window. Its bounds include
    // their own minute, while an end of 20231114 counts as the start of that day and has already
    // passed at 22:13.
    const Json::Value ad = promoscript::SelectEntry(data, "ads", str(c.placement), true);
    // A null entry is mapped to the empty string, so "nothing chosen" can stand in the same table
    // as the names.
    EXPECT_EQ(ad.isNull() ? "" : ad["name"].asString(), c.chosen) << c.what;
  }
  // Without the date window (the e-mail entries) the day no longer matters.
  Json::Value data;
  ASSERT_TRUE(TPromotionalNetwork::ParseJson(R"({"enteremail": [{"name":"a","conditions":{"date":{"enddate":"2000"}}}]})",
                                             &data));
  // The end date of 2000 lies long before the clock's 2023, so an answer of a shows that false
  // really leaves the window out.
  EXPECT_EQ(promoscript::SelectEntry(data, "enteremail", str("p"), false)["name"].asString(), "a");
}

TEST_F(AdvertisementTest, TheLayoutFollowsTheDisplaysAspect) {
  Json::Value layouts;
  ASSERT_TRUE(TPromotionalNetwork::ParseJson(R"([{"size":{"w":960,"h":640},"n":1}, {"size":{"w":"1024","h":768},"n":2},
                                                 {"size":{"w":1024,"h":768},"n":3}])", &layouts));
  // The display's 2048 / 1536 is 1.33, as is 1024 / 768, while 960 / 640 is 1.5. The second entry
  // would fit too, but its width is a string, so it is passed over and the third is taken.
  EXPECT_EQ(promoscript::SelectLayout(layouts)["n"].asInt(), 3);
  mFacts.deviceWidth = 960;
  mFacts.deviceHeight = 640;
  EXPECT_EQ(promoscript::SelectLayout(layouts)["n"].asInt(), 1);
  mFacts.deviceHeight = 100;
  // 960 / 100 is 9.6, far from both aspects on offer. The answer is then null rather than the
  // nearest layout.
  EXPECT_TRUE(promoscript::SelectLayout(layouts).isNull());
  Json::Value single;
  ASSERT_TRUE(TPromotionalNetwork::ParseJson(R"({"n": 4})", &single));
  // An object in place of a list is taken as the only layout, with no size needed. A value that is
  // neither, such as the string below, gives null.
  EXPECT_EQ(promoscript::SelectLayout(single)["n"].asInt(), 4);
  EXPECT_TRUE(promoscript::SelectLayout(Json::Value("x")).isNull());
}

TEST_F(AdvertisementTest, TheScriptIsFilledAndItsSectionsKeptOrRemoved) {
  PutPromo("promo/ads/layout.json", kLayout);
  PutAds(Ad());
  const std::string script = Script("pregame", "12");
  ASSERT_FALSE(script.empty());
  // Macros are names in angle brackets. The section markers in braces do not count, so a filled
  // script may still hold {closebox.begin}.
  EXPECT_FALSE(promoscript::ContainsMacros(script));
  EXPECT_NE(script.find("image = \"ad_bkgnd\""), std::string::npos);
  EXPECT_NE(script.find("label = \"#\" .. \"Play more\""), std::string::npos);
  EXPECT_NE(script.find("{ \"__DEFAULT\", _promo_Scale(20), {1, 1, 1} }"), std::string::npos);
  EXPECT_NE(script.find("{ \"__DEFAULT\", _promo_Scale(16), 255 }"), std::string::npos);
  EXPECT_NE(script.find("AdvertisementButton_appstore(\"https://store.example/app\")"), std::string::npos);
  EXPECT_NE(script.find("return 1.000000 * val"), std::string::npos);
  EXPECT_NE(script.find("SetMetricStr(\"PGA\")"), std::string::npos);
  EXPECT_NE(script.find("SetMetricStr(\"12\")"), std::string::npos);
  // The ad's empty closebox object is enough to keep the section: its presence decides, and the
  // values come from the layout.
  EXPECT_NE(script.find("{closebox.begin}"), std::string::npos);
  // Sections whose member the ad lacks go with their markers; without a
  // store the more-games widget goes too.
  for (const char* gone : {"{close.begin}", "{close.end}", "{moregamesiga.begin}", "MoreGamesWidgetIGA"})
    EXPECT_EQ(script.find(gone), std::string::npos) << gone;

  const struct {
    const char* placement;
    const char* category;
  } kCategories[] = {{"pregame", "PGA"}, {"returntogame", "RGA"}, {"level_5", "IGA"}, {"", "IGA"}};
  // The clock does not move in this test, so without a zero interval each request after the first
  // would be held back and return an empty script.
  mNetwork->mMinimumAdIntervalSeconds = 0;
  // Two placements have a category of their own. Everything else, the empty placement included,
  // falls to IGA.
  for (const auto& c : kCategories)
    EXPECT_NE(Script(c.placement).find(std::string("SetMetricStr(\"") + c.category + "\")"), std::string::npos)
        << c.placement;

  // Without the closebox member its whole section goes.
  PutAds(Ad().replace(Ad().find("\"closebox\": {}, "), 16, ""));
  // The 16 characters cut above are the closebox member with its comma and space, which leaves
  // valid JSON. An ad that failed to parse would give an empty script and prove nothing about the
  // section.
  const std::string plain = Script("pregame");
  ASSERT_FALSE(plain.empty());
  EXPECT_EQ(plain.find("closebox"), std::string::npos);
  EXPECT_EQ(plain.find("Cancel_Upsell"), std::string::npos);

  // An unfilled macro (the layout has no "close") gives nothing.
  PutAds(Ad(", \"close\": {}"));
  // Naming "close" in the ad keeps that section, but no layout values exist for its macros. A
  // script with a macro left over is withheld whole, not handed out half filled.
  EXPECT_EQ(Script("pregame"), "");
  // Nor does an ad whose layout file is missing, or no ad at all.
  PutAds(Ad().replace(Ad().find("layout.json"), 11, "gone.json"));
  EXPECT_EQ(Script("pregame"), "");
  PutAds("");
  EXPECT_EQ(Script("pregame"), "");
  // An e-mail capture advertisement without a preference store.
  PutAds(Ad(", \"email\": {}"));
  EXPECT_EQ(Script("pregame"), "");
}

TEST_F(AdvertisementTest, RequestsArePacedUntilAnAdvertisementIsShown) {
  PutPromo("promo/ads/layout.json", kLayout);
  PutAds(Ad());
  EXPECT_FALSE(Script("pregame").empty());
  mClock->SetWallSeconds(kNow + 10);
  // Ten seconds after a successful request the pause still holds, although the ad and its layout
  // are in place.
  EXPECT_EQ(Script("pregame"), "");
  // A failed request counts as one too.
  PutAds(Ad().replace(Ad().find("layout.json"), 11, "gone.json"));
  mClock->SetWallSeconds(kNow + 400);
  EXPECT_EQ(Script("pregame"), "");
  PutAds(Ad());
  mClock->SetWallSeconds(kNow + 410);
  // The ad is good again and the last success is 410 seconds old, but the failed request is only
  // 10 seconds old, so the pause is measured from the failure.
  EXPECT_EQ(Script("pregame"), "");
  // The file's interval replaces the default; a shown advertisement lifts
  // the pause.
  PutAds(Ad(), "\"config\": {\"adtimedelta\": \"20\"}, ");
  mClock->SetWallSeconds(kNow + 1000);
  EXPECT_FALSE(Script("pregame").empty());
  // The interval is given as the string "20" and still arrives as a number. The request that read
  // it was made 600 seconds after the failed one; from here 10 seconds are too few and 21 are
  // enough.
  EXPECT_EQ(mNetwork->mMinimumAdIntervalSeconds, 20);
  mClock->SetWallSeconds(kNow + 1010);
  EXPECT_EQ(Script("pregame"), "");
  mClock->SetWallSeconds(kNow + 1021);
  EXPECT_FALSE(Script("pregame").empty());
  { TAdvertisement shown; }
  // The lifetime of one TAdvertisement sets the last request time back to zero. The next request
  // therefore succeeds with the clock still at kNow + 1021.
  EXPECT_EQ(mNetwork->mLastAdTime, 0);
  EXPECT_FALSE(Script("pregame").empty());
}

TEST_F(AdvertisementTest, TheScaleFollowsTheWidestDisplayOnlyForTheTallTechnique) {
  const struct {
    const char* technique;
    uint32_t widest;
    const char* scale;
  } kCases[] = {{"iPhone5", 480, "0.500000"}, {"iPhone5", 2048, "2.000000"}, {"iPhone5", 1024, "1.000000"},
                {"", 480, "1.000000"},        {"iPad", 2048, "1.000000"}};
  PutPromo("promo/ads/layout.json", kLayout);
  PutAds(Ad());
  // Five requests follow at the same clock time, so pacing has to be off.
  mNetwork->mMinimumAdIntervalSeconds = 0;
  for (const auto& c : kCases) {
    TConfig::Set(str("GameDisplayTechnique"), str(c.technique));
    mFacts.maxDeviceWidth = c.widest;
    // Under iPhone5 a widest display of 1024 gives 1 and 2048 gives 2, but 480 gives exactly 0.5.
    // Plain division by 1024 would print 0.468750 there. Any other technique stays at 1 whatever
    // the width.
    EXPECT_NE(Script("pregame").find(std::string("return ") + c.scale + " * val"), std::string::npos)
        << c.technique << " " << c.widest;
  }
}

TEST_F(AdvertisementTest, TextsAreLookedUpInTheAdThenItsLayout) {
  PutPromo("promo/ads/layout.json", kLayout);
  PutAds(Ad());
  PutPromo("promo/ads/popuptemplate.json", R"({"message": {"emptyemail": "Type an address"}, "popup": {"x": 1}})");
  const struct {
    const char* key;
    const char* text;
  } kCases[] = {{"headline", "Play more"}, {"appstore.id", "https://store.example/app"}, {"closebox.label", "X"},
                {"button.size", " "}, {"nothing", " "}};
  for (const auto& c : kCases)
    EXPECT_EQ(TAdvertisement::GetAdvertisementString(str("pregame"), str(c.key)), str(c.text)) << c.key;
  // These texts come from popuptemplate.json and not from the ad, so no placement is passed.
  EXPECT_EQ(TAdvertisement::GetAdvertisementOKString(str("message.emptyemail")), str("Type an address"));
  EXPECT_EQ(TAdvertisement::GetAdvertisementOKString(str("message.other")), str(" "));
  // The same lookups through the Lua bindings. Each miss gives one space, hence a space on both
  // sides of the bar.
  EXPECT_EQ(Eval("GetAdvertisementString('pregame', 'nothing') .. '|' .. GetAdvertisementOKString('x')"), " | ");
}

TEST_F(AdvertisementTest, DownloadedValuesNeverRunAsCode) {
  PutPromo("promo/ads/layout.json", kLayout);
  mNetwork->mMinimumAdIntervalSeconds = 0;
  const struct {
    const char* what;
    std::string ad;        // members added to the ad (the last of a name wins)
    std::string headline;  // the layout's "headline" object, when replaced
    bool empty;            // the script is refused
  } kCases[] = {
      {"a headline closing its string", R"(, "headline": "x\" .. os.exit(1) .. \"")", "", false},
      {"a headline with a long bracket", R"(, "headline": "]] gInjected = 1 --[[")", "", false},
      {"a placement holding a quote", R"(, "appstore": {"id": "https://x.example/'\"); gInjected = 2 --"})", "",
       false},
      {"a font with a line break", "",
       R"({"font": "a\n]]gInjected = 3--", "size": 20, "color": 1, "x": 1, "y": 1, "w": 1, "h": 1})", false},
      {"a headline naming another macro", R"(, "headline": "<bkgnd>")", "", true},
      {"a colour that calls", "",
       R"J({"font": "f", "size": 20, "color": "os.execute('x')", "x": 1, "y": 1, "w": 1, "h": 1})J", true},
      {"a size with a statement", "",
       R"({"font": "f", "size": "1; gInjected = 4", "color": 1, "x": 1, "y": 1, "w": 1, "h": 1})", true},
      {"a colour list with a call", "",
       R"({"font": "f", "size": 20, "color": "{1, 1, f()}", "x": 1, "y": 1, "w": 1, "h": 1})", true},
      {"a fractional size", "", R"({"font": "f", "size": 1.5, "color": 1, "x": 1, "y": 1, "w": 1, "h": 1})", true},
  };
  for (const auto& c : kCases) {
    std::string layout = kLayout;
    // Cuts the layout's outer closing brace and appends a second "headline" object, which replaces
    // the first because the last of a name wins. The result stays valid JSON, so a refusal comes
    // from the value and not from the parser.
    if (!c.headline.empty()) layout = layout.substr(0, layout.rfind('}')) + ", \"headline\": " + c.headline + "}";
    PutPromo("promo/ads/layout.json", layout);
    PutAds(Ad(c.ad));
    const std::string script = Script("pregame");
    // Text values may hold anything, because they end up as quoted literals. Sizes, positions and
    // colours are written as bare Lua, so whatever is not of the expected numeric form refuses the
    // whole script.
    EXPECT_EQ(script.empty(), c.empty) << c.what;
    if (script.empty()) continue;
    // The script travels into Lua as one quoted literal. If LuaString let a quote or line break
    // end that literal early, this assignment would fail or run the rest as statements.
    EXPECT_TRUE(Run("gAdScript = " + std::string(promoscript::LuaString(script)))) << c.what;
    // loadstring compiles without running and returns nil on a syntax error, so gCompiled tells
    // whether the filled values left the script well formed.
    Lua("local f = loadstring(gAdScript) gCompiled = f ~= nil");
    EXPECT_EQ(Eval("tostring(gCompiled)"), "true") << c.what;
    EXPECT_EQ(Eval("tostring(gInjected)"), "nil") << c.what;
  }
  PutPromo("promo/ads/layout.json", kLayout);
  // The placement and the level are values too.
  PutAds(Ad());
  const std::string script = TAdvertisement::GetScript(str("x\") gInjected = 4 --"), str("\"..os.exit()..\"")).get_utf8();
  ASSERT_FALSE(script.empty());
  // The level's own quotes must appear with backslashes inside the call, which keeps the whole
  // level a single string argument.
  EXPECT_NE(script.find("SetMetricStr(\"\\\"..os.exit()..\\\"\")"), std::string::npos);

  const struct {
    const char* name;
    const char* json;
    const char* lua;  // "" : refused
  } kValues[] = {
      {"headline", R"("a\"b")", R"("a\"b")"}, {"headline.size", "12", "12"},   {"headline.size", R"("12")", "12"},
      {"headline.size", R"("1e3")", ""},      {"headline.x", "true", ""},     {"headline.color", R"("{1,2,3}")", "{1, 2, 3}"},
      {"headline.color", R"("{1,2}")", ""},   {"headline.color", R"("{1,2,3,4,5}")", ""},
      {"headline.color", R"("{-1, 0.5 ,1.}")", "{-1, 0.5, 1.}"}, {"headline.color", R"("{1,,2,3}")", ""},
      {"campaign", "7", "7"},                 {"campaign", "null", ""},       {"campaign", "[1]", ""},
  };
  for (const auto& v : kValues) {
    Json::Value value;
    ASSERT_TRUE(TPromotionalNetwork::ParseJson(v.json, &value)) << v.json;
    std::string lua;
    // The name decides the form. A size or x must be a plain number, also accepted as a string, so
    // "12" gives 12 while "1e3" and true are refused. A colour needs three or four numbers and
    // gets its spacing rebuilt: "{-1, 0.5 ,1.}" becomes {-1, 0.5, 1.}. Other names take a string,
    // written quoted, or a number, but no null and no list.
    const bool ok = promoscript::LuaValue(v.name, value, &lua);
    EXPECT_EQ(ok ? lua : "", v.lua) << v.name << " " << v.json;
  }
  // One pass: a value holding a macro's name stays that text.
  promoscript::TMacros macros{{"a", "\"<b>\""}, {"b", "1"}};
  // The <b> that comes in with a's value is not filled again, though b is known. The unknown <c>
  // stays as it is, and in <<a> the first bracket is plain text before the macro.
  EXPECT_EQ(promoscript::FillMacros("x(<a>, <b>) <c> <<a>", macros), "x(\"<b>\", 1) <c> <\"<b>\"");
}

TEST_F(AdvertisementTest, TheAdvertisementOpensRecordsItsMetricsAndOpensTheStore) {
  PutPromo("promo/ads/layout.json", kLayout);
  PutAds(Ad());
  // DoModalString returns only when the dialog closes, so the log entry after it marks the end of
  // the dialog and carries its result.
  StartFlow("gAd = GetAdvertisement('pregame', '3') "
            "table.insert(gTestLog, tostring(DoModalString(gAd, 'advertisement')))");
  Frames(3);
  TModalWindow* dialog = mWm->GetTopModalWindow();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(std::string(dialog->GetName().get_utf8()), "advertisement");
  TWindow* ad = dialog->GetChildWindow(str("adwindow"), -1);
  ASSERT_NE(ad, nullptr);
  EXPECT_STREQ(ad->GetTypeName(), "TAdvertisement");
  auto* headline = dynamic_cast<TText*>(dialog->GetChildWindow(str("headline"), -1));
  ASSERT_NE(headline, nullptr);
  EXPECT_EQ(std::string(headline->GetText().get_utf8()), "Play more");
  auto* subline = dynamic_cast<TText*>(dialog->GetChildWindow(str("subline"), -1));
  ASSERT_NE(subline, nullptr);
  EXPECT_EQ(std::string(subline->GetText().get_utf8()), "Now free");
  // This button belongs to the closebox section, since the ad has no "close" member. It goes by
  // the name close in the window tree.
  ASSERT_NE(dialog->GetChildWindow(str("close"), -1), nullptr);
  auto* store = dynamic_cast<TButton*>(dialog->GetChildWindow(str("appstore"), -1));
  ASSERT_NE(store, nullptr);
  const std::vector<std::string> view{"begin-status=View_Upsell", "add-value=upsell", "add-value=full",
                                      "add-value=PGA", "add-value=spring", "add-value=3", "end-status=View_Upsell"};
  // Between the begin and end marks the values come in a fixed order: type, subtype, category,
  // campaign and level. The comparison is of the whole list, so a reordering fails as well.
  EXPECT_EQ(mMetrics, view);
  mMetrics.clear();

  store->DoCommand();
  Frames(3);
  EXPECT_EQ(mOpened, (std::vector<std::string>{"https://store.example/app"}));
  ASSERT_FALSE(mMetrics.empty());
  EXPECT_EQ(mMetrics.front(), "begin-status=Click_Upsell");
  // The store button also closes the dialog, which leaves the screen on top again and lets the
  // waiting flow log its nil result.
  EXPECT_EQ(mWm->GetTopModalWindow(), mScreen);
  EXPECT_EQ(Log(), "nil");

  // Shown, so the next is not held back; its close button cancels.
  mMetrics.clear();
  StartFlow("DoModalString(GetAdvertisement('pregame', '4'), 'advertisement') table.insert(gTestLog, 'closed')");
  Frames(3);
  auto* close = dynamic_cast<TButton*>(mWm->GetTopModalWindow()->GetChildWindow(str("close"), -1));
  ASSERT_NE(close, nullptr);
  // Opening the dialog has recorded its view metrics by now. They are dropped so that the first
  // entry left belongs to the close button.
  mMetrics.clear();
  close->DoCommand();
  Frames(3);
  ASSERT_FALSE(mMetrics.empty());
  EXPECT_EQ(mMetrics.front(), "begin-status=Cancel_Upsell");
  EXPECT_EQ(Log(), "nil|closed");
  // Still the one address from the first dialog: cancelling opens nothing.
  EXPECT_EQ(mOpened.size(), 1u);
}

TEST_F(AdvertisementTest, OnlyWebAndMailAddressesAreOpened) {
  const struct {
    const char* address;
    bool opened;
  } kCases[] = {{"https://store.example/app", true}, {"HTTP://x.example", true}, {"mailto:a@b.example", true},
                {"file:///etc/passwd", false},       {"javascript:alert(1)", false}, {"x.example; rm -rf /", false},
                {"https://a.example/ b", false},     {"", false}};
  for (const auto& c : kCases) {
    mOpened.clear();
    // The scheme is compared without regard to case, so HTTP passes. An address without a scheme
    // is refused, and so is one with a space in it, even after https.
    EXPECT_EQ(TAdvertisement::OpenAppStore(str(c.address)), c.opened) << c.address;
    EXPECT_EQ(mOpened.size(), c.opened ? 1u : 0u) << c.address;
  }
  Lua("AdvertisementButton_appstore('https://lua.example/')");
  // The last case of the loop cleared the list and opened nothing, so this entry can only come
  // from the Lua call.
  EXPECT_EQ(mOpened.back(), "https://lua.example/");
}

TEST_F(AdvertisementTest, TheOkPopupShowsTheMessage) {
  const char* popup = R"({"popup": {"font": "__DEFAULT", "size": 12, "color": "{0,0,0}", "background": "bg",
                         "x": 1, "y": 2, "w": 100, "h": 50},
                         "popupok": {"x": 5, "y": 60, "up": "ok_up", "down": "ok_down"},
                         "message": {"emptyemail": "Type an address", "invalidemail": "Not an address"}})";
  // Asked before the template file is written, so the answer is an empty string rather than a
  // script.
  EXPECT_EQ(TAdvertisement::ShowOkPrompt(str("emptyemail")), str());
  PutPromo("promo/ads/popuptemplate.json", popup);
  const std::string script = TAdvertisement::ShowOkPrompt(str("invalidemail")).get_utf8();
  ASSERT_FALSE(script.empty());
  // The script holds a lookup by key, with "message." put before the argument, and not the text
  // itself. The text is fetched when the script runs.
  EXPECT_NE(script.find("GetAdvertisementOKString(\"message.invalidemail\")"), std::string::npos);
  StartFlow("DoModalString(AdvertisementQPNOK('invalidemail'), 'popupok') table.insert(gTestLog, 'ok')");
  Frames(3);
  auto* text = dynamic_cast<TText*>(mWm->GetTopModalWindow()->GetChildWindow(str("popuptext"), -1));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text->GetText().get_utf8()), "Not an address");
  // The dialog bears the button's name too.
  TWindow* background = mWm->GetTopModalWindow()->GetChildWindow(str("yesnobackground"), -1);
  ASSERT_NE(background, nullptr);
  // The search starts at the background window because the dialog was opened under the name
  // popupok as well.
  auto* ok = dynamic_cast<TButton*>(background->GetChildWindow(str("popupok"), -1));
  ASSERT_NE(ok, nullptr);
  ok->DoCommand();
  Frames(3);
  EXPECT_EQ(Log(), "ok");
}

}  // namespace
}  // namespace jxtest
