// The more-games dialog, its list and the three widgets over the assembled
// engine: the promotion pictures written at known sizes under
// "assets/promo/common/", the data file under "promo/moregames/", a display
// of the test's size, the manual clock, metrics and opened links recorded.
#include "mobile/coreservices/moregames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/event.h"
#include "core/file/file.h"
#include "core/game_state.h"
#include "core/platform.h"
#include "core/services.h"
#include "core/text/text_graphic.h"
#include "core/text/text_sprite.h"
#include "core/texture/texture.h"
#include "core/window/modal_window.h"
#include "core/window/window_manager.h"
#include "mobile/coreservices/announcement.h"
#include "mobile/coreservices/moregameslayout.h"
#include "mobile/coreservices/moregameslist.h"
#include "mobile/coreservices/moregamesrow.h"
#include "mobile/coreservices/moregameswidget.h"
#include "mobile/coreservices/moregameswidgetfreemium.h"
#include "mobile/coreservices/moregameswidgetiga.h"
#include "mobile/coreservices/promotionalnetwork.h"
#include "mobile/coreservices/tapswipegesture.h"
#include "mobile/utilities/uiutilities.h"
#include "support/game_state_recorder.h"
#include "support/image_encoders.h"
#include "support/mode_display.h"
#include "support/time_zone_scope.h"
#include "support/window_system_fixture.h"

namespace jxtest {
namespace {

// 2023-11-14 22:13:20 UTC.
constexpr int64_t kMoreGamesNow = 1700000000;

// A picture is given by its name below "promo/common/" without the extension, its size in pixels
// and its one colour packed as red, green, blue, alpha from the top byte down, so 0x0000c0ff is an
// opaque blue.
struct TPicture {
  const char* name;
  uint32_t width;
  uint32_t height;
  uint32_t rgba;
};

// The promotion pictures, by set; sizes chosen so that each layout rule
// gives a distinct figure.
const TPicture kCommon[] = {
    {"button_announce_down", 200, 60, 0x202020ff},  {"button_announce_up", 200, 60, 0x303030ff},
    {"xsellbg_iphone_vt", 320, 120, 0x0000c0ff},    {"xsellbg_iphone_hz", 480, 90, 0x0000c0ff},
    {"xsellbg_ipad_vt", 768, 200, 0x0000c0ff},      {"xsellbg_ipad_hz", 1024, 180, 0x0000c0ff},
    {"jxlogo_a", 40, 20, 0xffff00ff},               {"jxlogo_c", 60, 30, 0xffff00ff},
    {"slider_arrow_open", 20, 10, 0xff00ffff},      {"slider_arrow_closed", 20, 10, 0xff00ffff},
    {"inner_row_bg_iphone_vt", 320, 100, 0x00c000ff}, {"inner_row_bg_iphone_hz", 480, 80, 0x00c000ff},
    {"inner_row_bg_ipad_vt", 768, 120, 0x00c000ff}, {"inner_row_bg_ipad_hz", 1024, 100, 0x00c000ff},
    {"icon_up", 80, 80, 0xc00000ff},                {"icon_down", 80, 80, 0x800000ff},
    {"get_up", 60, 30, 0xc0c000ff},                 {"get_down", 60, 30, 0x808000ff},
    {"annimg", 50, 50, 0xc000c0ff},
};
// The names carry their own "freemium/" folder, so PutPictures writes them one level deeper than
// the common set. There is deliberately a phone header alone here:
// FreemiumTabletWithoutTabletHeader depends on no tablet header being in the set.
const TPicture kFreemium[] = {
    {"freemium/xsellbg_open", 640, 100, 0xc06000ff},     {"freemium/xsellbg_close", 640, 80, 0xc06000ff},
    {"freemium/xsellbg_anim_bg", 100, 100, 0x606060ff},  {"freemium/xsellbg_anim_cross", 40, 40, 0xffffffff},
    {"freemium/headerbg_iphone_vt", 640, 60, 0x00c0c0ff}, {"freemium/headerbg_iphone_hz", 960, 50, 0x00c0c0ff},
};
// Kept apart from kFreemium so that a test can supply the freemium header while the bar's own
// pictures are absent, as IgaWithoutItsPicturesGivesUp does.
const TPicture kIga[] = {
    {"freemium/igamoregames_textlabel", 200, 40, 0x404040ff},
    {"freemium/igamoregames_arrowdown", 30, 30, 0x505050ff},
    {"freemium/igamoregames_arrowup", 30, 30, 0x505050ff},
    {"freemium/igamoregames_bg_vt_up", 320, 64, 0x0060c0ff},
    {"freemium/igamoregames_bg_vt_down", 320, 64, 0x003060ff},
    {"freemium/igamoregames_bg_up", 480, 64, 0x0060c0ff},
    {"freemium/igamoregames_bg_down", 480, 64, 0x003060ff},
};

// The icon takes the caller's link while the two buttons have fixed ones, a web page and a mail
// address, so a test can tell from the opened link which of the three was hit. The arguments are
// pasted in without JSON escaping; a quote or backslash in them would break the data.
std::string Row(const std::string& game, const std::string& link) {
  return R"({"headline": "H )" + game + R"(", "subline": "S", "gamename": ")" + game +
         R"(", "icon": {"up": "promo/common/icon_up", "down": "promo/common/icon_down", "link": ")" + link +
         R"(", "type": "icon"}, "buttons": [{"up": "promo/common/get_up", "down": "promo/common/get_down",
         "link": "https://example.test/get", "type": "store"}, {"up": "promo/common/get_up",
         "down": "promo/common/get_down", "link": "mailto:friend@example.test", "type": "mail"}]})";
}

// Rows are numbered from 1, so Data(2) holds game1 with link .../g1 and game2 with link .../g2;
// zero rows gives an empty "row" array that is still well-formed. The key "annoucement" is spelled
// as the rest of the data files spell it and must stay so. An empty announcementLink is the way to
// make the plain widget hide.
std::string Data(int rows, const std::string& announcementLink = "https://example.test/ann") {
  std::string list;
  for (int i = 0; i < rows; ++i)
    list += (i ? "," : "") + Row("game" + std::to_string(i + 1), "https://example.test/g" + std::to_string(i + 1));
  // The pieces are joined so that the row list lands inside the single "spring" entry, which has
  // no "conditions" and is therefore taken at whatever time the clock shows.
  return R"({"annoucement": [{"headline": "New", "subline": "Now", "image": "promo/common/annimg", "link": ")" +
         announcementLink + R"(", "campaign": "c-ann", "gamename": "annGame", "type": "store"}],
         "moregames": [{"campaign": "spring", "row": [)" + list + "]}]}";
}

// Base of the tests here: it owns the sandboxed content, the display facts and the recorders, and
// offers two ways to a list, the real dialog opened by a widget (reached through Dialog and List)
// or a bare list built by BuildList.
class MoreGamesTest : public WindowScriptFixture {
 protected:
  void SetUp() override {
    WindowScriptFixture::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so it is checked here
    // before the clock, services and screen it should have made are used.
    if (HasFatalFailure()) return;
    // The campaign dates are whole days, and their limits depend on the time zone. With UTC fixed,
    // 1699920000 is the midnight that begins 14 November 2023, and kMoreGamesNow lies 80000
    // seconds after it.
    mZone.emplace("UTC");
    mClock->SetWallSeconds(kMoreGamesNow);
    // The facts are read from mFacts at the time of the call, so a later SetDisplay takes effect
    // without installing the function again.
    mServices->displayFacts = [this] { return mFacts; };
    // Links are recorded in the order they are opened and reported as opened, so nothing leaves
    // the test process.
    mServices->openUrl = [this](const str& url) {
      mOpened.push_back(url.get_utf8());
      return true;
    };
    // No GL context here: the pictures' sizes are read from their files.
    TTexture::mMaxTextureSize = 4096;
    SetDisplay(320, 480, 480);
    TConfig::Set(str("scaling_disabled"), str("1"));
    TConfig::Set(str("portraitorientation"), str("1"));
    UIUtilities::RegisterUtilities();
    mNetwork = TPromotionalNetwork::Create(nullptr, false);
    // The recorder writes into mMetrics through the pointer, so clearing the vector in a test
    // drops the earlier records while recording goes on.
    TGameState::RegisterHandler(new jxtest::TGameStateRecorder(&mMetrics));
  }
  // The network goes before the base takes down the windows and services it was created over. The
  // texture limit is a static and would carry over into later tests, so it is put back to -1, and
  // the time zone is restored last.
  void TearDown() override {
    TPromotionalNetwork::Destroy();
    WindowScriptFixture::TearDown();
    TTexture::mMaxTextureSize = -1;
    mZone.reset();
  }

  // The size lives in three places, the display object, the facts and the screen window, and they
  // have to agree, since layouts and the expected positions depend on them. Widgets and lists
  // already built keep the layout they had; call this before building.
  void SetDisplay(uint32_t width, uint32_t height, uint32_t largest, float drawScale = 1.0f) {
    TEngineServices::Get().mDisplay.Own(std::make_unique<TModeDisplay>(width, height));
    mFacts.deviceWidth = width;
    mFacts.deviceHeight = height;
    mFacts.maxDeviceWidth = largest;
    mFacts.drawScale = drawScale;
    mScreen->SetWindowSize(width, height);
  }
  // Writing does not make a new file known to the resource index; a test that adds or removes
  // names rescans afterwards. Rewriting the data file under a name already scanned needs no
  // rescan, which the table tests use.
  void Put(const std::string& name, const std::string& bytes) {
    jxTestWriteFile(mSandbox->Content("assets/" + name), bytes);
  }
  // The pointer and count form lets the three sets, of different lengths, share one loop.
  void PutPictures(const TPicture* pictures, size_t count) {
    for (size_t i = 0; i < count; ++i)
      Put(std::string("promo/common/") + pictures[i].name + ".png",
          jxtestimg::SolidPng(pictures[i].width, pictures[i].height, pictures[i].rgba));
  }
  // The common set and the data file; the freemium and IGA sets on request.
  void PutContent(const std::string& data, bool freemium = false, bool iga = false) {
    PutPictures(kCommon, std::size(kCommon));
    if (freemium) PutPictures(kFreemium, std::size(kFreemium));
    if (iga) PutPictures(kIga, std::size(kIga));
    Put(promo::kMoreGamesJson, data);
    // The scan comes after the last write so that it sees the pictures and the data file together;
    // files put later under new names would stay unknown until another scan.
    TFile::ScanForResources();
  }
  // The list of the open dialog, its frame and the dialog content.
  TMoreGames* Dialog() {
    // The dialog scripts give the MoreGames window no name, so it is found as the parent of the
    // named container inside it. The result is null when there is no modal window or the top one
    // holds no such container, which is how a test sees that the dialog has gone.
    TModalWindow* top = mWm->GetTopModalWindow();
    return top ? TWindow::GetCast<TMoreGames>(top->GetChildWindow(str("moregameslist_viewcontainer"), -1)
                                                  ? top->GetChildWindow(str("moregameslist_viewcontainer"), -1)->GetParent()
                                                  : nullptr)
               : nullptr;
  }
  // Works for the real dialog and for BuildList's, because both name the list "moregameslist". It
  // looks in the top modal window alone, so a dialog left open above would hide the list.
  TMoreGamesList* List() {
    TModalWindow* top = mWm->GetTopModalWindow();
    return top ? TWindow::GetCast<TMoreGamesList>(top->GetChildWindow(str("moregameslist"), -1)) : nullptr;
  }
  // A list in a frame of its own in a new dialog, the network's text
  // validated first, as a widget would.
  TMoreGamesList* BuildList() {
    // Dropping the stored text first makes the network read the file again; otherwise a table test
    // that rewrites the data between cases could get the previous case's text.
    mNetwork->DeleteMoreGamesJsonBuffer();
    // EXPECT is used because googletest's ASSERT macros return without a value and cannot stand in
    // a function that returns one. A caller therefore checks the returned list for null itself.
    EXPECT_TRUE(mNetwork->ReadAndStoreMoreGamesJsonDataString());
    // The name is fixed, so a test that builds several lists pops "listdialog" at the end of a
    // case before it builds the next.
    TModalWindow* dialog = PushDialog("listdialog");
    EXPECT_TRUE(Run("MakeDialog{ Window{ name='moregameslist_viewcontainer', coordframe=kDeviceRelative, "
                    "MoreGamesList{ name='moregameslist', coordframe=kDeviceRelative } } }",
                    dialog));
    return List();
  }
  // Joins the records with "|" in the order they arrived, so one comparison checks contents, order
  // and the absence of extra records.
  std::string Metrics() {
    std::string out;
    for (const std::string& m : mMetrics) out += (out.empty() ? "" : "|") + m;
    return out;
  }
  // Matches whole records, not parts of them: "add-value=1" does not count "add-value=16".
  int Count(const std::string& record) {
    int n = 0;
    for (const std::string& m : mMetrics) n += m == record;
    return n;
  }

  // Optional so that the zone can be set and restored at chosen points of SetUp and TearDown
  // instead of with the fixture object's lifetime.
  std::optional<TTimeZoneScope> mZone;
  TDisplayFacts mFacts;
  TPromotionalNetwork* mNetwork = nullptr;
  std::vector<std::string> mMetrics;
  std::vector<std::string> mOpened;
};

// Checks the ground the other tests stand on: a picture's size can be read from the PNG without a
// GL context, and the promotion folder counts as present once the files are written.
TEST_F(MoreGamesTest, PicturesLoadAtTheirSizes) {
  PutContent(Data(1), true, true);
  auto t = TTexture::Get(str("promo/common/inner_row_bg_iphone_vt"));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetWidth(), 320u);
  EXPECT_EQ(t->GetHeight(), 100u);
  EXPECT_TRUE(TPromotionalNetwork::CheckIfFolderExist(str("assets/promo/common/")));
}

// The entry of "moregames" the list takes, as its campaign.
TEST_F(MoreGamesTest, EntryChoice) {
  PutContent(Data(1));
  struct TCase {
    const char* name;
    const char* entries;
    int64_t now;
    // The campaign of the entry the list should settle on; an empty text means that no entry
    // applied.
    const char* campaign;
  } cases[] = {
      {"no conditions first", R"([{"campaign": "a"}, {"campaign": "b", "conditions": [{"date": {"startdate": "2023", "enddate": "2023"}}]}])", kMoreGamesNow, "a"},
      {"empty array never", R"([{"campaign": "a", "conditions": []}, {"campaign": "b"}])", kMoreGamesNow, "b"},
      {"empty array alone", R"([{"campaign": "a", "conditions": []}])", kMoreGamesNow, ""},
      {"same day holds", R"([{"campaign": "a", "conditions": [{"date": {"startdate": "20231114", "enddate": "20231114"}}]}])", kMoreGamesNow, "a"},
      {"same day, day start", R"([{"campaign": "a", "conditions": [{"date": {"startdate": "20231114", "enddate": "20231114"}}]}])", 1699920000, "a"},
      {"same day, next day", R"([{"campaign": "a", "conditions": [{"date": {"startdate": "20231114", "enddate": "20231114"}}]}])", 1699920000 + 86400, ""},
      {"condition without date skipped", R"([{"campaign": "a", "conditions": [{"when": 1}, {"date": {"startdate": "2023", "enddate": "2023"}}]}])", kMoreGamesNow, "a"},
      {"date not an object skipped", R"([{"campaign": "a", "conditions": [{"date": 5}, {"date": {"startdate": "2024", "enddate": "2025"}}]}, {"campaign": "b"}])", kMoreGamesNow, "b"},
  };
  // The cases fix three rules: the first entry that applies wins, an entry without "conditions"
  // applies at any time, and one with an empty array never does. An end date is inclusive:
  // "20231114" holds from 1699920000 to the end of that day and fails 86400 seconds later, and an
  // end of "2023" still holds on 14 November.
  for (const TCase& c : cases) {
    // The clock is set before the list is built, because the entry is chosen while the list is
    // being made.
    mClock->SetWallSeconds(c.now);
    Put(promo::kMoreGamesJson, std::string(R"({"annoucement": [], "moregames": )") + c.entries + "}");
    TMoreGamesList* list = BuildList();
    ASSERT_NE(list, nullptr) << c.name;
    EXPECT_EQ(std::string(list->mCampaign.get_utf8()), c.campaign) << c.name;
    mWm->PopModal(str("listdialog"));
  }
}

TEST_F(MoreGamesTest, ListSizesOnAPhoneInPortrait) {
  PutContent(Data(3));
  // Set by hand because no widget is built here to report its height; the list subtracts it when
  // it places the top of its panel.
  mNetwork->mMoreGamesWidgetHeight = 50;
  struct TCase {
    int rows;
    int frame;
    int list;
  } cases[] = {{3, 300, 300}, {6, 495, 600}, {0, 0, 0}};
  // Rows are 100 high. Three need 300 and fit, so frame and list agree and the panel starts at 480
  // - 300 - 50 = 130. Six need 600 but the frame stops at 495, leaving 105 of the list outside it
  // and a panel top of -65. With no rows both are 0 and the panel top is 430.
  for (const TCase& c : cases) {
    Put(promo::kMoreGamesJson, Data(c.rows));
    TMoreGamesList* list = BuildList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(static_cast<int>(list->mRows.size()), c.rows);
    EXPECT_EQ(list->GetParent()->GetWindowHeight(), c.frame) << c.rows;
    EXPECT_EQ(list->GetWindowHeight(), c.list) << c.rows;
    EXPECT_EQ(list->GetParent()->GetWindowWidth(), 320);
    EXPECT_FLOAT_EQ(list->mPanelTop, static_cast<float>(480 - c.frame - 50)) << c.rows;
    mWm->PopModal(str("listdialog"));
  }
}

// The frame limit of 495 is halved and cut to a whole number, 247, while the list keeps its full
// 600: the setting changes how much is shown and not the height of the rows.
TEST_F(MoreGamesTest, DoubleScalingHalvesThePhoneLimit) {
  TConfig::Set(str("kludgedoublescaling"), str("1"));
  PutContent(Data(6));
  TMoreGamesList* list = BuildList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetParent()->GetWindowHeight(), 247);
  EXPECT_EQ(list->GetWindowHeight(), 600);
}

// Tablet rows are 120 high, so three make a list of 360, more than the frame of 224 allows. The
// "ipad" setting is given along with the larger display, as the row layouts do for their tablet
// case.
TEST_F(MoreGamesTest, TabletLimit) {
  SetDisplay(768, 1024, 1024);
  TConfig::Set(str("ipad"), str("1"));
  PutContent(Data(3));
  TMoreGamesList* list = BuildList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetWindowHeight(), 360);
  EXPECT_EQ(list->GetParent()->GetWindowHeight(), 224);
}

TEST_F(MoreGamesTest, MissingRowBackgroundLeavesTheListEmpty) {
  PutContent(Data(3));
  // The orientation setting, not the shape of the display, picks the "_hz" picture here: the
  // screen is still 320 x 480.
  TConfig::Set(str("portraitorientation"), str("0"));
  // The landscape row background is taken away.
  std::filesystem::remove(mSandbox->Content("assets/promo/common/inner_row_bg_iphone_hz.png"));
  TFile::ScanForResources();
  TMoreGamesList* list = BuildList();
  ASSERT_NE(list, nullptr);
  // Without a background there is no row height to lay out by, so the list is still created but
  // has no rows and no height, even though the data names three.
  EXPECT_TRUE(list->mRows.empty());
  EXPECT_EQ(list->GetWindowHeight(), 0);
}

// Row layouts: positions relative to the row centre.
TEST_F(MoreGamesTest, RowLayouts) {
  struct TCase {
    const char* name;
    uint32_t w, h, largest;
    bool portrait, ipad;
    // The row scale is 1 in the three cases because the backgrounds are as wide as their displays.
    float rowScale;
    // Offsets from the row's centre, with negative y above it. On the tablet the second button
    // stands 718 / 8 = 89.75 to the right of the first.
    TVec2 headline, subline, icon, button0, button1;
    float buttonScale;
    uint32_t textWidth, headlineHeight, sublineHeight;
  } cases[] = {
      // Row 320 x 100 on a 320 display.
      {"phone portrait", 320, 480, 480, true, false, 1.0f, {-92, -45}, {-92, -25}, {-128, -20}, {-32, 20}, {-32 + 96.0f, 20}, 1.0f, 249, 80, 120},
      // Row 480 x 80 on a 480 display.
      {"phone landscape", 480, 320, 480, false, false, 1.0f, {-153, -32}, {-153, -12}, {-192, 0}, {100, -8}, {100 + 480 * 0.19f, -8}, 1.0f, 192, 80, 120},
      // Row 768 x 120 on a 768 display; Wm = 718.
      {"tablet portrait", 768, 1024, 1024, true, true, 1.0f, {-272, -48}, {-272, -18}, {-323, 0}, {229, -12}, {229 + 89.75f, -12}, 0.5f, 460, 80, 120},
  };
  for (const TCase& c : cases) {
    // Display and settings have to be in place before BuildList, since the positions are worked
    // out while the list is made and are not followed up later.
    SetDisplay(c.w, c.h, c.largest);
    TConfig::Set(str("portraitorientation"), str(c.portrait ? "1" : "0"));
    TConfig::Set(str("ipad"), str(c.ipad ? "1" : "0"));
    PutContent(Data(2));
    TMoreGamesList* list = BuildList();
    ASSERT_NE(list, nullptr) << c.name;
    ASSERT_EQ(list->mRows.size(), 2u) << c.name;
    // The second row is examined because its place depends on the row height: its centre is 1.5
    // heights down, 150, 120 and 180 in the three cases, while the first row would show only half
    // a height.
    const TMoreGamesRow& row = *list->mRows[1];
    const float rowHeight = row.GetScaledRowHeight();
    EXPECT_FLOAT_EQ(row.mRowScale, c.rowScale) << c.name;
    EXPECT_FLOAT_EQ(row.mDrawSpec.mMatrix.m[2][0], static_cast<float>(static_cast<int>(c.w * 0.5f))) << c.name;
    EXPECT_FLOAT_EQ(row.mDrawSpec.mMatrix.m[2][1], static_cast<float>(static_cast<int>(rowHeight * 1.5f))) << c.name;
    // The matrices keep the translation in their third row, so m[2][0] and m[2][1] are the x and y
    // of the sprite within its parent.
    auto at = [](const TSprite& s) { return TVec2(s.mDrawSpec.mMatrix.m[2][0], s.mDrawSpec.mMatrix.m[2][1]); };
    auto expectAt = [&](const TSprite& s, const TVec2& p, const char* what) {
      EXPECT_FLOAT_EQ(at(s).x, p.x) << c.name << " " << what;
      EXPECT_FLOAT_EQ(at(s).y, p.y) << c.name << " " << what;
    };
    expectAt(*row.mHeadline, c.headline, "headline");
    expectAt(*row.mSubline, c.subline, "subline");
    // The icon comes first and the buttons follow in the order of the data, which is the order of
    // places below.
    ASSERT_EQ(row.mUp.size(), 3u);
    const TVec2 places[] = {c.icon, c.button0, c.button1};
    for (size_t i = 0; i < 3; ++i) {
      expectAt(*row.mUp[i], places[i], "up");
      // The pressed picture sits exactly on the resting one and is hidden, so a press is shown by
      // swapping visibility without moving anything.
      expectAt(*row.mDown[i], places[i], "down");
      EXPECT_FLOAT_EQ(row.mUp[i]->mDrawSpec.mMatrix.m[0][0], c.buttonScale) << c.name;
      EXPECT_TRUE(row.mUp[i]->mVisible);
      EXPECT_FALSE(row.mDown[i]->mVisible) << c.name;
    }
    EXPECT_EQ(row.mHeadline->GetBoxWidth(), c.textWidth) << c.name;
    EXPECT_EQ(row.mHeadline->GetBoxHeight(), c.headlineHeight) << c.name;
    EXPECT_EQ(row.mSubline->GetBoxHeight(), c.sublineHeight) << c.name;
    // The text sprites carry the inverse of the row's scale so that the two cancel out and the
    // text is drawn at its own size.
    EXPECT_FLOAT_EQ(row.mHeadline->mDrawSpec.mMatrix.m[0][0], 1.0f / c.rowScale) << c.name;
    ASSERT_NE(row.mHeadline->GetTextGraphic(), nullptr);
    ASSERT_NE(row.mSubline->GetTextGraphic(), nullptr);
    // Text on the tablet is requested at half the phone's line height, 20 for 40 and 14 for 28.
    EXPECT_EQ(row.mHeadline->GetTextGraphic()->GetRequestedLineHeight(), c.ipad ? 20u : 40u) << c.name;
    EXPECT_EQ(row.mSubline->GetTextGraphic()->GetRequestedLineHeight(), c.ipad ? 14u : 28u) << c.name;
    mWm->PopModal(str("listdialog"));
  }
}

// The plain widget on a screen: its strip, the announcement and the header
// height it hands to the list.
TEST_F(MoreGamesTest, PlainWidgetLayoutAndViewRecord) {
  PutContent(Data(2));
  ASSERT_TRUE(Build("MoreGamesWidget{ name='w', coordframe=kDeviceRelative }"));
  auto* widget = TWindow::GetCast<TMoreGamesWidget>(mScreen->GetChildWindow(str("w"), -1));
  ASSERT_NE(widget, nullptr);
  EXPECT_TRUE(widget->IsVisible());
  // Background 320 x 120 on 320 x 480: s = 1, l = 120, m = 320.
  EXPECT_EQ(widget->GetLocalRect().top, 360);
  EXPECT_EQ(widget->GetWindowWidth(), 320);
  EXPECT_EQ(widget->GetWindowHeight(), 120);
  // The list reads this height from the network when it places its panel, so the widget has to be
  // laid out before the list.
  EXPECT_EQ(mNetwork->mMoreGamesWidgetHeight, 120);
  EXPECT_FALSE(mNetwork->mWidgetsMayReopen);
  const TAnnouncement& a = *widget->mAnnouncement;
  EXPECT_EQ(std::string(a.mLink.get_utf8()), "https://example.test/ann");
  // The announcement is centred across the 320 wide strip.
  EXPECT_FLOAT_EQ(a.mDrawSpec.mMatrix.m[2][0], 160.0f);
  EXPECT_FLOAT_EQ(a.mDrawSpec.mMatrix.m[2][1], 42.0f);
  // The pressed background is 200 x 60, taken as it is on a 480 device.
  EXPECT_FLOAT_EQ(a.mImage->mDrawSpec.mMatrix.m[2][0], -84.0f);
  // Inside the announcement the y offsets count from its centre and follow the button's height of
  // 60: the headline at -21 is above the middle and the subline at 4.2 just below it.
  EXPECT_FLOAT_EQ(a.mHeadline->mDrawSpec.mMatrix.m[2][1], -21.0f);
  EXPECT_FLOAT_EQ(a.mSubline->mDrawSpec.mMatrix.m[2][1], 60 * 0.07f);
  // Logo and arrow in the root, phone portrait.
  EXPECT_FLOAT_EQ(widget->mLogo->mDrawSpec.mMatrix.m[2][0], 224.0f);
  EXPECT_FLOAT_EQ(widget->mLogo->mDrawSpec.mMatrix.m[2][1], 82.0f);
  EXPECT_FLOAT_EQ(widget->mArrow->mDrawSpec.mMatrix.m[2][0], 118.0f);
  // Showing the strip records the announcement slot once. The view of the games list is recorded
  // when the dialog opens, so it must not appear yet.
  EXPECT_EQ(Count("begin-status=View_Annoucement_Slot"), 1);
  EXPECT_EQ(Count("begin-status=View_More_Games"), 0);
  EXPECT_EQ(widget->mTitle->GetBoxWidth(), 320u);
}

// The plain widget's strip and announcement by device and orientation.
TEST_F(MoreGamesTest, PlainWidgetLayouts) {
  struct TCase {
    const char* name;
    uint32_t w, h, largest;
    bool portrait;
    TVec2 announcement;
    float announcementScale;
    TVec2 logo, arrow;
    float arrowScale;
    int top, width, height;
  } cases[] = {
      // Background 768 x 200: s = 1, t = 25, F = 718.
      {"tablet portrait", 768, 1024, 1024, true, {384, 100}, 0.5f, {613, 52}, {147, 74}, 0.5f, 824, 768, 200},
      // Background 480 x 90: s = 1.
      {"phone landscape", 480, 320, 480, false, {321, 45}, 1.0f, {14, 9}, {105, 60}, 1.0f, 230, 480, 90},
      // Background 320 x 120 on 640 x 960: s = 2, l = 240, m = 640.
      {"phone portrait, doubled", 640, 960, 960, true, {320, 84}, 2.0f, {224, 82}, {118, 92}, 1.0f, 720, 640, 240},
  };
  PutContent(Data(1));
  int n = 0;
  // The tablet case changes the display but not the "ipad" setting, and the 768 x 200 picture is
  // still expected. In the doubled case the announcement moves to (320, 84) at scale 2, while logo
  // and arrow keep the figures of the 320 wide picture, because their places are given before the
  // widget's own scaling.
  for (const TCase& c : cases) {
    SetDisplay(c.w, c.h, c.largest);
    TConfig::Set(str("portraitorientation"), str(c.portrait ? "1" : "0"));
    // The earlier widgets stay on the screen, so a new name is needed for the lookup to find the
    // one just built.
    const std::string name = "w" + std::to_string(n++);
    ASSERT_TRUE(Build("MoreGamesWidget{ name='" + name + "', coordframe=kDeviceRelative }"));
    auto* widget = TWindow::GetCast<TMoreGamesWidget>(mScreen->GetChildWindow(str(name.c_str()), -1));
    ASSERT_NE(widget, nullptr) << c.name;
    ASSERT_TRUE(widget->IsVisible()) << c.name;
    const TDrawSpec& a = widget->mAnnouncement->mDrawSpec;
    EXPECT_FLOAT_EQ(a.mMatrix.m[2][0], c.announcement.x) << c.name;
    EXPECT_FLOAT_EQ(a.mMatrix.m[2][1], c.announcement.y) << c.name;
    EXPECT_FLOAT_EQ(a.mMatrix.m[0][0], c.announcementScale) << c.name;
    EXPECT_FLOAT_EQ(widget->mLogo->mDrawSpec.mMatrix.m[2][0], c.logo.x) << c.name;
    EXPECT_FLOAT_EQ(widget->mLogo->mDrawSpec.mMatrix.m[2][1], c.logo.y) << c.name;
    EXPECT_FLOAT_EQ(widget->mArrow->mDrawSpec.mMatrix.m[2][0], c.arrow.x) << c.name;
    EXPECT_FLOAT_EQ(widget->mArrow->mDrawSpec.mMatrix.m[2][1], c.arrow.y) << c.name;
    EXPECT_FLOAT_EQ(widget->mArrow->mDrawSpec.mMatrix.m[0][0], c.arrowScale) << c.name;
    // The strip rests on the bottom edge: 1024 - 200 = 824, 320 - 90 = 230 and 960 - 240 = 720.
    EXPECT_EQ(widget->GetLocalRect().top, c.top) << c.name;
    EXPECT_EQ(widget->GetWindowWidth(), c.width) << c.name;
    EXPECT_EQ(widget->GetWindowHeight(), c.height) << c.name;
    EXPECT_EQ(mNetwork->mMoreGamesWidgetHeight, c.height) << c.name;
  }
}

TEST_F(MoreGamesTest, PlainWidgetHidesWithoutAnnouncementLinkOrBackground) {
  // The rows are valid and the pictures present; the empty announcement link alone hides the
  // widget. Giving up also drops the stored JSON text, which the null pointer below shows.
  PutContent(Data(2, ""));
  ASSERT_TRUE(Build("MoreGamesWidget{ name='w', coordframe=kDeviceRelative }"));
  auto* widget = TWindow::GetCast<TMoreGamesWidget>(mScreen->GetChildWindow(str("w"), -1));
  ASSERT_NE(widget, nullptr);
  EXPECT_FALSE(widget->IsVisible());
  EXPECT_EQ(mNetwork->GetMoreGamesJson(), nullptr);

  Put(promo::kMoreGamesJson, Data(2));
  // The data is good again for the second widget, so the removed background is the one reason left
  // for it to hide.
  std::filesystem::remove(mSandbox->Content("assets/promo/common/xsellbg_iphone_vt.png"));
  TFile::ScanForResources();
  ASSERT_TRUE(Build("MoreGamesWidget{ name='w2', coordframe=kDeviceRelative }"));
  auto* second = TWindow::GetCast<TMoreGamesWidget>(mScreen->GetChildWindow(str("w2"), -1));
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(second->IsVisible());
  EXPECT_EQ(mNetwork->GetMoreGamesJson(), nullptr);
}

// The comparison is character by character, tabs and the order of the properties included; the
// plain script puts coordframe before ismodal, the other two after it. The window names matter
// beyond this test: Dialog and List look up the container and the list by them.
TEST_F(MoreGamesTest, DialogTextsAreExact) {
  EXPECT_STREQ(TMoreGamesWidget::kDialogScript,
               "MakeDialog{\tname='xselldialog',\tcoordframe=kDeviceRelative,\tMoreGames{\t\tcoordframe=kDeviceRelative,\t\tMoreGamesWidget{\t\t\tname='moregameswidget',\t\t\tcoordframe=kDeviceRelative,\t\t\tismodal=true,\t\t},\t\tWindow{\t\t\tname='moregameslist_viewcontainer',\t\t\tcoordframe=kDeviceRelative,\t\t\tMoreGamesList{\t\t\t\tname='moregameslist',\t\t\t\tcoordframe=kDeviceRelative,\t\t\t},\t\t},\t},}");
  EXPECT_STREQ(TMoreGamesWidgetFreemium::kDialogScript,
               "MakeDialog{\tname='xselldialog',\tcoordframe=kDeviceRelative,\tMoreGames{\t\tcoordframe=kDeviceRelative,\t\tMoreGamesWidgetFreemium{\t\t\tname='moregameswidgetfreemium',\t\t\tismodal=true,\t\t\tcoordframe=kDeviceRelative,\t\t},\t\tWindow{\t\t\tname='moregameslist_viewcontainer',\t\t\tcoordframe=kDeviceRelative,\t\t\tMoreGamesList{\t\t\t\tcoordframe=kDeviceRelative,\t\t\t\tname='moregameslist',\t\t\t},\t\t},\t},}");
  EXPECT_STREQ(TMoreGamesWidgetIGA::kDialogScript,
               "MakeDialog{\tname='xselldialog',\tcoordframe=kDeviceRelative,\tMoreGames{\t\tcoordframe=kDeviceRelative,\t\tMoreGamesWidgetIGA{\t\t\tname='moregameswidgetiga',\t\t\tismodal=true,\t\t\tcoordframe=kDeviceRelative,\t\t},\t\tWindow{\t\t\tname='moregameslist_viewcontainer',\t\t\tcoordframe=kDeviceRelative,\t\t\tMoreGamesList{\t\t\t\tcoordframe=kDeviceRelative,\t\t\t\tname='moregameslist',\t\t\t},\t\t},\t},}");
}

// The plain dialog: 3 rows of 100 give a frame of 300 and no header height
// (the plain widget is not asked), so the content rises by 300.
TEST_F(MoreGamesTest, SlideOnTheManualClock) {
  PutContent(Data(3));
  // The dialog works from the text the network has stored, so it is validated before the window is
  // shown.
  ASSERT_TRUE(mNetwork->ValidateMoreGamesJson());
  TMoreGamesWidget::ShowMoreGamesWindow();
  TModalWindow* top = mWm->GetTopModalWindow();
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(std::string(top->GetName().get_utf8()), "xselldialog");
  EXPECT_NE(top->GetFlags() & TWindow::kDeviceRelative, 0u);
  TMoreGames* dialog = Dialog();
  ASSERT_NE(dialog, nullptr);
  // The content is two screens high, 2 x 480, so that the part below the bottom edge can rise into
  // view.
  EXPECT_EQ(dialog->GetWindowHeight(), 960);
  EXPECT_EQ(dialog->mRaisedPosition, -300);
  EXPECT_EQ(Count("begin-status=View_More_Games"), 1);
  // The first frame shows the slide at its start. From there 250 ms bring it to -150 and 500 ms to
  // -300, where the state becomes open.
  Frame();
  EXPECT_EQ(dialog->GetLocalRect().top, 0);
  AdvanceMs(250);
  Frame();
  EXPECT_EQ(dialog->GetLocalRect().top, -150);
  AdvanceMs(250);
  Frame();
  EXPECT_EQ(dialog->GetLocalRect().top, -300);
  EXPECT_EQ(dialog->mSlideState, TMoreGames::kOpen);

  dialog->CloseMoreGames();
  // The first 100 ms and the 150 after the repeated request add up to half the slide, hence -150.
  // Had the second request started the slide anew, the content would still be lower in its travel
  // back at this point.
  AdvanceMs(100);
  // A second request while closing starts nothing again.
  dialog->CloseMoreGames();
  AdvanceMs(150);
  Frame();
  EXPECT_EQ(dialog->GetLocalRect().top, -150);
  EXPECT_EQ(dialog->mSlideState, TMoreGames::kClosing);
  AdvanceMs(250);
  Frame();
  // Further frames let the window manager finish removing the dialog after the slide has ended.
  Frames(2);
  TModalWindow* after = mWm->GetTopModalWindow();
  EXPECT_TRUE(after == nullptr || std::string(after->GetName().get_utf8()) != "xselldialog");
  // Closing releases the stored text, so opening the dialog again needs a fresh validation.
  EXPECT_EQ(mNetwork->GetMoreGamesJson(), nullptr);
}

TEST_F(MoreGamesTest, FreemiumCrossTurnsWhileSliding) {
  PutContent(Data(3), true);
  ASSERT_TRUE(mNetwork->ValidateMoreGamesJson());
  TMoreGamesWidgetFreemium::ShowFreemiumMoreGamesWindow();
  TMoreGames* dialog = Dialog();
  ASSERT_NE(dialog, nullptr);
  auto* widget = TWindow::GetCast<TMoreGamesWidgetFreemium>(dialog->GetChildWindow(str("moregameswidgetfreemium"), -1));
  ASSERT_NE(widget, nullptr);
  ASSERT_TRUE(widget->mCross && widget->mCross->mTexture);
  // 320 x 480: s = 0.5; the close button 640 x 80 gives 40, the header
  // 60 high (k = 1) gives 60 in the window and 30 as the header height.
  EXPECT_FLOAT_EQ(widget->mScale, 0.5f);
  EXPECT_EQ(widget->GetWindowHeight(), 100);
  EXPECT_EQ(mNetwork->mMoreGamesWidgetHeight, 100);
  EXPECT_EQ(widget->GetWidgetHeaderHeight(), 30);
  // Unlike the plain dialog, this one adds its header: 30 for the header and 300 for three rows
  // make a rise of 330.
  EXPECT_EQ(dialog->mRaisedPosition, -(30 + 300));
  // The angle is recovered from the first row of the matrix; an even scale multiplies both terms
  // alike and drops out of the quotient.
  auto angle = [&] {
    const TMat3& m = widget->mCross->mDrawSpec.mMatrix;
    return std::atan2(m.m[0][1], m.m[0][0]);
  };
  Frame();
  EXPECT_NEAR(angle(), 0.0, 1e-5);
  AdvanceMs(250);
  Frame();
  // Half of the slide gives pi / 8, so the turn follows the slide's progress.
  EXPECT_NEAR(angle(), std::numbers::pi / 8, 1e-4);
  EXPECT_TRUE(widget->mCross->mVisible);
  AdvanceMs(250);
  Frame();
  // The cross and its background show during the movement alone; once the dialog is open both are
  // hidden.
  EXPECT_FALSE(widget->mCross->mVisible);
  EXPECT_FALSE(widget->mAnimBackground->mVisible);
  // Closing turns back from where opening ended, so the angle is compared with this value and not
  // with a fixed one.
  const double opened = angle();
  dialog->CloseMoreGames();
  AdvanceMs(250);
  Frame();
  EXPECT_NEAR(angle(), opened - std::numbers::pi / 8, 1e-4);
  EXPECT_TRUE(widget->mCross->mVisible);
  // A tap on the header strip does nothing, a tap on the button closes.
  EXPECT_TRUE(widget->OnMouseUp(TPoint(10, 45)));
  // The end of the slide pops the dialog and frees the widget with it; the
  // cross is looked at through a handle of its own.
  const std::shared_ptr<TSprite> cross = widget->mCross;
  AdvanceMs(250);
  Frame();
  EXPECT_EQ(Dialog(), nullptr);
  EXPECT_FALSE(cross->mVisible);
}

TEST_F(MoreGamesTest, FreemiumScales) {
  PutContent(Data(1), true);
  struct TCase {
    uint32_t w, h;
    float scale;
    int height;
  } cases[] = {{640, 960, 1.0f, 100}, {320, 480, 0.5f, 50}};
  // Outside a dialog the widget uses the 640 x 100 open picture, giving heights of 100 and 50, and
  // it reports a header height of 0 because the header belongs to the dialog form.
  int n = 0;
  for (const TCase& c : cases) {
    SetDisplay(c.w, c.h, c.h);
    const std::string name = "f" + std::to_string(n++);
    ASSERT_TRUE(Build("MoreGamesWidgetFreemium{ name='" + name + "', coordframe=kDeviceRelative }"));
    auto* widget = TWindow::GetCast<TMoreGamesWidgetFreemium>(mScreen->GetChildWindow(str(name.c_str()), -1));
    ASSERT_NE(widget, nullptr);
    EXPECT_FLOAT_EQ(widget->mScale, c.scale) << c.w;
    EXPECT_EQ(widget->GetWindowHeight(), c.height) << c.w;
    EXPECT_EQ(widget->GetLocalRect().top, static_cast<int>(c.h) - c.height) << c.w;
    EXPECT_EQ(mNetwork->mMoreGamesWidgetHeight, c.height) << c.w;
    EXPECT_EQ(widget->GetWidgetHeaderHeight(), 0);
  }
}

TEST_F(MoreGamesTest, FreemiumTabletWithoutTabletHeader) {
  SetDisplay(768, 1024, 1024);
  TConfig::Set(str("ipad"), str("1"));
  PutContent(Data(1), true);
  ASSERT_TRUE(mNetwork->ValidateMoreGamesJson());
  TMoreGamesWidgetFreemium::ShowFreemiumMoreGamesWindow();
  TModalWindow* top = mWm->GetTopModalWindow();
  ASSERT_NE(top, nullptr);
  auto* widget = TWindow::GetCast<TMoreGamesWidgetFreemium>(top->GetChildWindow(str("moregameswidgetfreemium"), -1));
  ASSERT_NE(widget, nullptr);
  // With no tablet header to load, the widget falls back to the portrait phone header and
  // remembers that it did, since the layout differs.
  EXPECT_FALSE(widget->mTabletHeader);
  EXPECT_EQ(widget->mHeader->mTexture, TTexture::Get(str("promo/common/freemium/headerbg_iphone_vt")));
  // The smaller ratio wins: 768 / 640 is 1.2 and 1024 / 960 about 1.067, so height is the limit
  // and the header of 60 comes out at 64.
  EXPECT_FLOAT_EQ(widget->mScale, std::min(768.0f / 640.0f, 1024.0f / 960.0f));
  // Logo at (int)(640 x 0.85), text at (int)(640 x 0.365).
  EXPECT_FLOAT_EQ(widget->mLogo->mDrawSpec.mMatrix.m[2][0], 544.0f);
  EXPECT_FLOAT_EQ(widget->mText->mDrawSpec.mMatrix.m[2][0], 233.0f);
  EXPECT_EQ(widget->GetWidgetHeaderHeight(), static_cast<int>(60 * widget->mScale));
}

TEST_F(MoreGamesTest, IgaPressedBackgroundAndMissingPictures) {
  PutContent(Data(1), true, true);
  ASSERT_TRUE(Build("MoreGamesWidgetIGA{ name='iga', coordframe=kDeviceRelative }"));
  auto* widget = TWindow::GetCast<TMoreGamesWidgetIGA>(mScreen->GetChildWindow(str("iga"), -1));
  ASSERT_NE(widget, nullptr);
  ASSERT_TRUE(widget->IsVisible());
  // Resting background 320 x 64: s = 1, the bar 64 high at the bottom.
  EXPECT_EQ(widget->GetWindowHeight(), 64);
  EXPECT_EQ(widget->GetLocalRect().top, 416);
  // The points are in the widget's own coordinates, with the bar running from y 0 to 64. A press
  // on the label swaps the two backgrounds, of which one is visible at a time.
  EXPECT_TRUE(widget->OnMouseDown(TPoint(20, 20)));  // on the label
  EXPECT_TRUE(widget->mBackgroundDown->mVisible);
  EXPECT_FALSE(widget->mBackgroundUp->mVisible);
  EXPECT_TRUE(widget->OnMouseMove(TPoint(20, 200)));  // off it
  EXPECT_FALSE(widget->mBackgroundDown->mVisible);
  EXPECT_TRUE(widget->mBackgroundUp->mVisible);
  // Label and arrow count as one button: a finger that slid off may come back over either and the
  // pressed look returns.
  EXPECT_TRUE(widget->OnMouseMove(TPoint(90, 10)));  // on the arrow (x 86)
  EXPECT_TRUE(widget->mBackgroundDown->mVisible);

  // The release puts the resting background back.
  EXPECT_TRUE(widget->OnMouseUp(TPoint(90, 10)));
  EXPECT_FALSE(widget->mBackgroundDown->mVisible);
  EXPECT_TRUE(widget->mBackgroundUp->mVisible);
}

TEST_F(MoreGamesTest, IgaWithoutItsPicturesGivesUp) {
  // The freemium set holds the header; the IGA bar's pictures are missing.
  PutContent(Data(1), true, false);
  ASSERT_TRUE(mNetwork->ValidateMoreGamesJson());
  ASSERT_TRUE(Build("MoreGamesWidgetIGA{ name='iga2', coordframe=kDeviceRelative }"));
  auto* second = TWindow::GetCast<TMoreGamesWidgetIGA>(mScreen->GetChildWindow(str("iga2"), -1));
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(second->IsVisible());
  // The pending number says which widget asked to be built later: 2 for this one, 1 for the
  // freemium one. The stored text is dropped although it had been validated before.
  EXPECT_EQ(mNetwork->mPendingLateWidget, 2);
  EXPECT_EQ(mNetwork->GetMoreGamesJson(), nullptr);
}

TEST_F(MoreGamesTest, LateFreemiumWidgetReplacesTheHolderChildren) {
  // No content has been written yet, so the widget made inside the holder finds no promotion
  // folder, hides and leaves its number with the network.
  TModalWindow* menu = PushDialog("menu");
  ASSERT_TRUE(Run("MakeDialog{ Window{ name='MoreGamesWidgetFreemiumHolder', ColorBox{ name='old' }, "
                  "MoreGamesWidgetFreemium{ name='early', coordframe=kDeviceRelative } } }",
                  menu));
  TWindow* holder = menu->GetChildWindow(str("MoreGamesWidgetFreemiumHolder"), -1);
  ASSERT_NE(holder, nullptr);
  auto* early = TWindow::GetCast<TMoreGamesWidgetFreemium>(holder->GetChildWindow(str("early"), -1));
  ASSERT_NE(early, nullptr);
  EXPECT_FALSE(early->IsVisible());
  EXPECT_EQ(mNetwork->mPendingLateWidget, 1);

  // Stands for the application coming back to the front, the moment at which the network tries a
  // pending widget again.
  TEvent back(TEvent::kActivateEvent);
  back.code = 1;
  mNetwork->HandleEvent(back);  // still no folder: stays pending
  EXPECT_EQ(mNetwork->mPendingLateWidget, 1);
  PutContent(Data(1), true);
  mNetwork->HandleEvent(back);
  // The exchange of the holder's children goes through the window system, so frames are run before
  // looking at them.
  Frames(2);
  EXPECT_EQ(mNetwork->mPendingLateWidget, -1);
  // Both the old box and the hidden early widget have been replaced by a single new one. The
  // pointer in early must not be used from here on; the new widget is fetched from the holder.
  ASSERT_EQ(holder->GetChildCount(), 1);
  auto* late = TWindow::GetCast<TMoreGamesWidgetFreemium>(holder->GetChild(0));
  ASSERT_NE(late, nullptr);
  EXPECT_TRUE(late->IsVisible());
  // The open picture is 100 high and the scale on 320 x 480 is 0.5.
  EXPECT_EQ(late->GetWindowHeight(), 50);
}

TEST_F(MoreGamesTest, PlainWidgetForbidsLateWidgets) {
  ASSERT_TRUE(Build("MoreGamesWidget{ name='w', coordframe=kDeviceRelative }"));
  EXPECT_EQ(mNetwork->mPendingLateWidget, 0);
  EXPECT_FALSE(mNetwork->mWidgetsMayReopen);
  // The pending number is set by hand as if a freemium widget had asked, and the content is
  // supplied, so what stops the late widget is the mWidgetsMayReopen flag the plain widget
  // cleared. The request is dropped, back to -1, and not kept for later.
  mNetwork->mPendingLateWidget = 1;
  PutContent(Data(1), true);
  TModalWindow* menu = PushDialog("menu");
  TEvent back(TEvent::kActivateEvent);
  back.code = 1;
  mNetwork->HandleEvent(back);
  EXPECT_EQ(mNetwork->mPendingLateWidget, -1);
  EXPECT_EQ(menu->GetChildCount(), 0);
}

// The swipe test of the tap-or-swipe handler, case after case on one
// handler (its smoothed velocity carries over); the distances are 10, 860
// and 20 with scaling off.
TEST_F(MoreGamesTest, GestureIsASwipe) {
  TWindow target;
  // One handler serves the whole table on purpose: the velocity and time it keeps from one case
  // are the starting point of the next, so the cases cannot be reordered.
  TTapSwipeGesture gesture(&target, nullptr, false);
  struct TCase {
    const char* name;
    int prevY, y;
    uint32_t time;
    bool swipe;
    bool velocityChanges;
  } cases[] = {
      {"short travel", 0, 5, 100, false, false},
      {"beyond the maximum", 0, 900, 100, false, false},
      {"a fast move", 20, 40, 116, true, true},
      {"a second move in the same millisecond", 40, 60, 116, true, false},
      {"slowing down", 60, 61, 400, false, true},
  };
  // Travels of 5 and 900 fall outside the range of 10 to 860 and leave the velocity alone. The 20
  // pixel move is a swipe. The next one has the same time, 116, so no time has passed to divide
  // by: it remains a swipe with the velocity unchanged and finite. The last, 1 pixel in 284 ms,
  // slows the velocity until it no longer counts as a swipe.
  for (const TCase& c : cases) {
    TTouch touch;
    touch.mPhase = TTouch::kMoved;
    touch.mPrevY = c.prevY;
    touch.mY = c.y;
    touch.mTime = c.time;
    const TVec2 before = gesture.GetSmoothedVelocity();
    EXPECT_EQ(gesture.GestureIsASwipe(touch), c.swipe) << c.name;
    const TVec2 after = gesture.GetSmoothedVelocity();
    EXPECT_TRUE(std::isfinite(after.y)) << c.name;
    EXPECT_EQ(after.y != before.y, c.velocityChanges) << c.name;
  }
}

// Starts with the dialog fully open over three rows, so its tests send touches in screen
// coordinates straight away.
class MoreGamesTouchTest : public MoreGamesTest {
 protected:
  void SetUp() override {
    MoreGamesTest::SetUp();
    if (HasFatalFailure()) return;
    PutContent(Data(3));
    ASSERT_TRUE(mNetwork->ValidateMoreGamesJson());
    TMoreGamesWidget::ShowMoreGamesWindow();
    mDialog = Dialog();
    ASSERT_NE(mDialog, nullptr);
    // One frame starts the slide and another after 500 ms ends it; touches before that would meet
    // rows that are still moving.
    Frame();
    AdvanceMs(500);
    Frame();
    ASSERT_EQ(mDialog->mSlideState, TMoreGames::kOpen);
    mList = List();
    ASSERT_NE(mList, nullptr);
    // The frame's 300 pixels are at the bottom of the screen, the widget's
    // 120 above them.
    ASSERT_FLOAT_EQ(mList->mPanelTop, 60.0f);
    // Opening the dialog has already recorded its views; they are removed so that the tests see
    // the records of their own touches alone.
    mMetrics.clear();
  }
  // One finger in one phase at the platform clock's time.
  void TouchAt(uintptr_t id, int phase, int x, int y) {
    TEvent::TTouchInfo info;
    info.touch = id;
    // The time comes from the clock that AdvanceMs moves, so two calls without an advance between
    // them carry the same millisecond. Velocity depends on that.
    info.time = TPlatform::GetInstance()->GetTime();
    info.phase = static_cast<uint8_t>(phase);
    info.x = x;
    info.y = y;
    TEvent::TTouchList list;
    list.Add(info);
    TTouchManager::GetInstance()->ProcessTouches(list);
  }
  // The pictures of row 0's icon: up shown, down shown.
  std::pair<bool, bool> Icon() {
    const TMoreGamesRow& row = *mList->mRows[0];
    return {row.mUp[0]->mVisible, row.mDown[0]->mVisible};
  }
  TMoreGames* mDialog = nullptr;
  TMoreGamesList* mList = nullptr;
};

// Row 0 is at screen y 180 to 280; its icon (80 x 80) is centred at
// (32, 210).
TEST_F(MoreGamesTouchTest, ShortTouchClicksTheIcon) {
  TouchAt(1, TTouch::kBegan, 32, 220);
  EXPECT_EQ(Icon(), std::make_pair(false, true));
  AdvanceMs(16);
  // A move of 4 pixels is below the 10 that a swipe needs, so the press stays on the icon.
  TouchAt(1, TTouch::kMoved, 36, 224);
  EXPECT_EQ(Icon(), std::make_pair(false, true));
  // The clock stands still between here and the release, so the stamp is the one the record will
  // carry.
  const std::string stamp = UIUtilities::GetCurrentTimeStamp().get_utf8();
  TouchAt(1, TTouch::kEnded, 36, 224);
  EXPECT_EQ(Icon(), std::make_pair(true, false));
  // A click is recorded as time stamp, row number counted from 1, game name, type of the part hit
  // and campaign, between a begin and an end record.
  EXPECT_EQ(Metrics(), "begin-status=Click_Game|add-value=" + stamp +
                           "|add-value=1|add-value=game1|add-value=icon|add-value=spring|end-status=Click_Game");
  EXPECT_EQ(mOpened, std::vector<std::string>{"https://example.test/g1"});
}

TEST_F(MoreGamesTouchTest, ButtonOfTheSecondRowOpensMail) {
  // Row 1 centre (160, 330); its second button at (-32 + 96, 20) from it:
  // x 194 to 254, y 335 to 365.
  TouchAt(1, TTouch::kBegan, 224, 350);
  TouchAt(1, TTouch::kEnded, 224, 350);
  ASSERT_EQ(mOpened, std::vector<std::string>{"mailto:friend@example.test"});
  // The row number is 2 for the second row, and the type comes from the button and not from the
  // row's icon. The mail link goes through the same opening function as a web page.
  EXPECT_EQ(Count("add-value=2"), 1);
  EXPECT_EQ(Count("add-value=mail"), 1);
}

TEST_F(MoreGamesTouchTest, SwipeRestoresThePicturesAndOpensNothing) {
  TouchAt(1, TTouch::kBegan, 32, 220);
  EXPECT_EQ(Icon(), std::make_pair(false, true));
  AdvanceMs(16);
  // The finger travels 30 and then 40 pixels in 16 ms steps, far enough and fast enough for a
  // swipe. From then on the touch belongs to scrolling: the pressed picture is taken back at once,
  // and the release opens nothing.
  TouchAt(1, TTouch::kMoved, 32, 190);
  AdvanceMs(16);
  TouchAt(1, TTouch::kMoved, 32, 150);
  EXPECT_TRUE(mList->mTapSwipe->IsSwiping());
  EXPECT_EQ(Icon(), std::make_pair(true, false));
  TouchAt(1, TTouch::kEnded, 32, 150);
  EXPECT_TRUE(mOpened.empty());
  EXPECT_EQ(Count("begin-status=Click_Game"), 0);
}

TEST_F(MoreGamesTouchTest, TwoMovesInOneMillisecond) {
  TouchAt(1, TTouch::kBegan, 32, 220);
  AdvanceMs(16);
  // The second move arrives with no time passed since the first, which would make a plain distance
  // over time infinite; the smoothed velocity has to stay finite, and the release still counts as
  // the end of a swipe.
  TouchAt(1, TTouch::kMoved, 32, 190);
  TouchAt(1, TTouch::kMoved, 32, 170);
  const TVec2 v = mList->mTapSwipe->GetSmoothedVelocity();
  EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
  TouchAt(1, TTouch::kEnded, 32, 170);
  EXPECT_TRUE(mOpened.empty());
}

TEST_F(MoreGamesTouchTest, TapAbovePanelCloses) {
  // The panel begins at y 60, so y 30 is above it. The dialog starts closing as the finger goes
  // down, without waiting for the release.
  TouchAt(1, TTouch::kBegan, 100, 30);
  EXPECT_EQ(mDialog->mSlideState, TMoreGames::kClosing);
  TouchAt(1, TTouch::kEnded, 100, 30);
  // The list no longer hears touches: a release over a row opens nothing.
  TouchAt(2, TTouch::kBegan, 32, 220);
  TouchAt(2, TTouch::kEnded, 32, 220);
  EXPECT_TRUE(mOpened.empty());
  EXPECT_EQ(Count("begin-status=Click_Game"), 0);
  // The full 500 ms of the closing slide pass, then frames carry out the removal of the dialog.
  AdvanceMs(500);
  Frames(2);
  TModalWindow* top = mWm->GetTopModalWindow();
  EXPECT_TRUE(top == nullptr || std::string(top->GetName().get_utf8()) != "xselldialog");
}

}  // namespace
}  // namespace jxtest
