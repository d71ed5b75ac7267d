// The e-mail capture dialogs over the assembled engine, with a preference
// store of the test's (the game itself creates the network without one),
// the promotion files as committed assets, and the service backend on
// 127.0.0.1.
#include "mobile/coreservices/enteremailgeneric.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config.h"
#include "core/file/file.h"
#include "core/window/button.h"
#include "core/window/text_edit.h"
#include "core/window/window_manager.h"
#include "host/httptransport.h"
#include "mobile/coreservices/advertisement.h"
#include "mobile/coreservices/manifestdownloader.h"
#include "mobile/coreservices/promoscript.h"
#include "mobile/coreservices/promotionalnetwork.h"
#include "mobile/server/emailservice.h"
#include "mobile/server/serverconnector.h"
#include "mobile/utilities/uiutilities.h"
#include "support/empty_prefs.h"
#include "support/http_server.h"
#include "support/scratch.h"
#include "support/time_zone_scope.h"
#include "support/window_system_fixture.h"
#include "../../core/net/pump.h"

namespace jxtest {
namespace {

// Holds positions, sizes and fonts but no wording: the entry in kEntries names this file as its
// template and brings the texts and image names. The 320 by 480 size matches the device that SetUp
// reports.
const char* const kLayout = R"({
  "size": {"x": 0, "y": 0, "w": 320, "h": 480},
  "bkgnd": {"x": 0, "y": 0},
  "headline": {"font": "__DEFAULT", "size": 20, "color": "{1, 1, 1}", "x": 10, "y": 20, "w": 300, "h": 40},
  "subline": {"font": "__DEFAULT", "size": 14, "color": "{1, 1, 1}", "x": 10, "y": 70, "w": 300, "h": 30},
  "button": {"font": "__DEFAULT", "size": 16, "color": 1},
  "emailtextfield": {"font": "__DEFAULT", "size": 16, "color": 0, "x": 10, "y": 120, "background": "field"},
  "submit": {"x": 100, "y": 300},
  "closebox": {"x": 280, "y": 0, "up": "close_up", "down": "close_down"},
  "checkbox": {"x": 10, "y": 200, "up": "c_up", "down": "c_down", "over": "c_over", "downover": "c_downover"},
  "agreement": {"x": 40, "y": 200, "up": "a_up", "down": "a_down"}
})";

// Nested values are looked up with dotted paths, so "email.submit.label" reaches "Send". The entry
// has a closebox section and no close section, and the gate test expects the script to keep the
// markers of the first and lose those of the second.
const char* const kEntries = R"({"enteremail": [
  {"template": "enteremail/layout.json", "headline": "Stay in touch", "subline": "News first",
   "bkgnd": "email_bkgnd", "closebox": {"label": "X"},
   "email": {"textfield": "", "submit": {"label": "Send", "up": "s_up", "down": "s_down"}}}
]})";

// ExpectPopupAndClose compares with these two messages: emptyemail answers an empty field,
// invalidemail a text that does not pass as an address.
const char* const kPopup = R"({"popup": {"font": "__DEFAULT", "size": 12, "color": 1, "x": 1, "y": 2, "w": 100, "h": 50},
  "bkgnd": {"image": "popup_bkgnd", "x": 0, "y": 0},
  "popupok": {"x": 5, "y": 60, "up": "ok_up", "down": "ok_down"},
  "message": {"emptyemail": "Type an address", "invalidemail": "Not an address"}})";

// Each test creates TPromotionalNetwork itself, since the choice of preference store is part of
// what is tested. SetUp prepares what has to exist before that, and TearDown destroys the network.
class EnterEmailThreaded : public WindowScriptFixture {
 protected:
  void SetUp() override {
    WindowScriptFixture::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so it has to be asked
    // for here before mClock and mServices are used.
    if (HasFatalFailure()) return;
    mZone.emplace("UTC");
    mClock->SetWallSeconds(1700000000);
    mServices->displayFacts = [] {
      TDisplayFacts facts;
      facts.deviceWidth = 320;
      facts.deviceHeight = 480;
      facts.maxDeviceWidth = 480;
      return facts;
    };
    mServices->openUrl = [this](const str& url) {
      mOpened.push_back(url.get_utf8());
      return true;
    };
    mServices->keyboardRequest = [this](int request, const str&, int) { mKeyboard.push_back(request); };
    ASSERT_TRUE(mServer.Ok());
    TConfig::Set(str("gamehandle"), str("guest"));
    // Emails() depends on this prefix: with "/backend/" here, a subscription arrives as
    // "/backend/api/email/".
    TConfig::Set(str("prodserver"), str(mServer.Url("/backend/").c_str()));
    TServerConnector::Create();
    UIUtilities::RegisterUtilities();
    Lua("Unit = function(v) return v end");
  }
  void TearDown() override {
    // The order matters: the network goes first, then running transfers are pumped until none is
    // left, and the engine is taken down after that, so no reply arrives in a half-dismantled
    // engine.
    TPromotionalNetwork::Destroy();
    PumpUntil([] { return THttpTransport::Main().RunningCount() == 0; });
    WindowScriptFixture::TearDown();
    mZone.reset();
  }

  // Needs the network to exist already, because the rescan goes through its downloader.
  // "enteremail/layout.json" is written to promo/assets/enteremail/layout.json under the cache
  // folder, as if a synchronisation had committed it.
  void PutPromo(const std::string& name, const std::string& text) {
    jxTestWriteFile(std::string(TFile::mCacheDir.get_utf8()) + "/promo/assets/" + name, text);
    TPromotionalNetwork::GetInstance()->GetDownloader()->ScanFiles();
  }
  void PutAll() {
    PutPromo("enteremail/layout.json", kLayout);
    PutPromo("enteremail/enteremail.json", kEntries);
    PutPromo("enteremail/enteremailpopuptemplate.json", kPopup);
  }
  std::string Script(const char* placement) {
    return TEnterEmailGeneric::GetScript(str(placement), str()).get_utf8();
  }
  // Searches the modal window on top and nothing beneath it, so the name must belong to the dialog
  // then in front. Returns null when no modal window is open or when it has no "bkgnd" child.
  TWindow* InDialog(const char* name) {
    TWindow* top = mWm->GetTopModalWindow();
    TWindow* holder = top ? top->GetChildWindow(str("bkgnd"), -1) : nullptr;
    return holder ? holder->GetChildWindow(str(name), -1) : nullptr;
  }
  // Gives the address, a bar and the profile for each subscription in the server's record; an
  // empty profile leaves the bar as the last character. Requests to other paths are passed over.
  std::vector<std::string> Emails() {
    std::vector<std::string> emails;
    for (const THttpCapture& c : mServer.Requests())
      if (c.Path() == "/backend/api/email/") emails.push_back(c.Form("email") + "|" + c.Form("profile_id"));
    return emails;
  }
  // Presses "enterok" with the field holding `text`.
  void Submit(const std::string& text) {
    // dynamic_cast passes null through, so the one check catches both a missing window and one of
    // another type.
    auto* field = dynamic_cast<TTextEdit*>(InDialog("emailedit"));
    ASSERT_NE(field, nullptr);
    field->SetText(str(text.c_str()));
    auto* ok = dynamic_cast<TButton*>(InDialog("enterok"));
    ASSERT_NE(ok, nullptr);
    ok->DoCommand();
    // The press is answered by the running script, which needs frames to open the popup or close
    // the dialog.
    Frames(3);
  }
  // The popup over the dialog shows `message`; its button closes it.
  void ExpectPopupAndClose(const char* message, const char* dialog) {
    TModalWindow* popup = mWm->GetTopModalWindow();
    ASSERT_NE(popup, nullptr);
    // The popup window and the button inside it share the name "popupok", so the button is
    // searched for from the background and not by taking the window itself.
    ASSERT_EQ(std::string(popup->GetName().get_utf8()), "popupok");
    TWindow* background = popup->GetChildWindow(str("yesnobackground"), -1);
    ASSERT_NE(background, nullptr);
    auto* text = dynamic_cast<TText*>(background->GetChildWindow(str("popuptext"), -1));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text->GetText().get_utf8()), message);
    auto* ok = dynamic_cast<TButton*>(background->GetChildWindow(str("popupok"), -1));
    ASSERT_NE(ok, nullptr);
    ok->DoCommand();
    Frames(3);
    ASSERT_NE(mWm->GetTopModalWindow(), nullptr);
    EXPECT_EQ(std::string(mWm->GetTopModalWindow()->GetName().get_utf8()), dialog);
    EXPECT_EQ(mWm->GetFocus(), InDialog("emailedit"));
  }

  std::optional<TTimeZoneScope> mZone;
  // Passed to the network by address, so it has to outlive it; as a member it does, because
  // TearDown destroys the network first.
  TEmptyPrefs mPrefs;
  std::vector<std::string> mOpened;
  std::vector<int> mKeyboard;
  TTestHttpServer mServer{[](const THttpCapture&) { return THttpReply::Text("{}"); }};
};

TEST_F(EnterEmailThreaded, WithoutAPreferenceStoreNeitherDialogIsOffered) {
  // The same files yield a script in the next test, where a store is given, so the null store
  // accounts for the empty result here.
  TPromotionalNetwork::Create(nullptr, false);
  PutAll();
  EXPECT_EQ(Script("menu"), "");
  PutPromo("enteremail/layout.json", kLayout);
  PutPromo("promo/ads/ads.json", R"({"ads": [{"template": "enteremail/layout.json", "email": {}}]})");
  EXPECT_EQ(TAdvertisement::GetScript(str("pregame"), str("1")), str());
}

TEST_F(EnterEmailThreaded, TheFolderAndTheFirstEntryGateTheDialog) {
  TPromotionalNetwork::Create(&mPrefs, false);
  // The data reachable by name, but the folder not downloaded.
  const std::string entries = kEntries;
  TFile::AddMemoryFile(str("enteremail/enteremail.json"), entries.data(), static_cast<unsigned long>(entries.size()));
  EXPECT_EQ(Script("menu"), "");
  TFile::AddMemoryFile(str("enteremail/enteremail.json"), nullptr, 0);
  PutAll();
  const std::string script = Script("menu");
  ASSERT_FALSE(script.empty());
  // Section markers such as {closebox.begin} are still in the finished script, as checked below,
  // and do not count as macros.
  EXPECT_FALSE(promoscript::ContainsMacros(script));
  EXPECT_NE(script.find("GetEnterEmailString(\"menu\", \"headline\")"), std::string::npos);
  EXPECT_EQ(script.find("{close.begin}"), std::string::npos);
  EXPECT_NE(script.find("{closebox.begin}"), std::string::npos);
  EXPECT_EQ(TEnterEmailGeneric::GetEnterEmailString(str("menu"), str("email.submit.label")), str("Send"));
  // An unknown path gives a single space rather than an empty string.
  EXPECT_EQ(TEnterEmailGeneric::GetEnterEmailString(str("menu"), str("nothing")), str(" "));
  EXPECT_EQ(TEnterEmailGeneric::GetEnterEmailOKString(str("message.invalidemail")), str("Not an address"));
  EXPECT_EQ(Eval("GetEnterEmailOKString('nothing')"), " ");
  // A first entry without its subline turns the dialog off everywhere.
  PutPromo("enteremail/enteremail.json",
           R"({"enteremail": [{"headline": "h"}, {"headline": "h", "subline": "s",
               "template": "enteremail/layout.json"}]})");
  // The second entry has headline, subline and template, yet it is not used in place of the first.
  EXPECT_EQ(Script("menu"), "");
  EXPECT_EQ(Script("other"), "");
  Lua("RGACloseKeyboard()");
  EXPECT_EQ(mKeyboard, (std::vector<int>{TPlatformServices::kKeyboardHide}));
}

TEST_F(EnterEmailThreaded, AddressesAreCheckedThenSubscribed) {
  TPromotionalNetwork::Create(&mPrefs, false);
  PutAll();
  // DoModalString holds the flow until the dialog closes, so 'closed' reaches the log at that
  // point and an empty log means the dialog is still up.
  StartFlow("DoModalString(GetEnterEmail('menu', 0), 'enteremail') table.insert(gTestLog, 'closed')");
  Frames(3);
  ASSERT_NE(mWm->GetTopModalWindow(), nullptr);
  EXPECT_EQ(std::string(mWm->GetTopModalWindow()->GetName().get_utf8()), "enteremail");
  EXPECT_STREQ(InDialog("enteremailwindow")->GetTypeName(), "TEnterEmailGeneric");
  EXPECT_EQ(mWm->GetFocus(), InDialog("emailedit"));

  Submit("");
  ExpectPopupAndClose("Type an address", "enteremail");
  Submit("not an address");
  ExpectPopupAndClose("Not an address", "enteremail");
  EXPECT_TRUE(Emails().empty());
  EXPECT_EQ(Log(), "");

  Submit("player@mail.example.com");
  EXPECT_EQ(Log(), "closed");
  ASSERT_TRUE(PumpUntil([&] { return !Emails().empty(); }));
  // The dialog names no profile, which the backend reads.
  EXPECT_EQ(Emails(), (std::vector<std::string>{"player@mail.example.com|"}));
}

TEST_F(EnterEmailThreaded, TheCaptureAdvertisementSendsTheAgreementWithItsCampaign) {
  TPromotionalNetwork::Create(&mPrefs, false);
  PutPromo("promo/ads/layout.json", kLayout);
  PutPromo("promo/ads/popuptemplate.json",
           R"({"popup": {"font": "__DEFAULT", "size": 12, "color": 1, "background": "bg",
                         "x": 1, "y": 2, "w": 100, "h": 50},
               "popupok": {"x": 5, "y": 60, "up": "ok_up", "down": "ok_down"},
               "message": {"emptyemail": "Type an address", "invalidemail": "Not an address"}})");
  PutPromo("promo/ads/ads.json", R"({"ads": [{"template": "promo/ads/layout.json", "bkgnd": "ad",
      "headline": "Join", "subline": "Get news", "type": "email", "subtype": "iga", "campaign": "c1",
      "closebox": {"label": "X"}, "moregamesiga": {},
      "email": {"agreementlink": "https://terms.example/", "igaemail_id": "spring", "agreementtext": "Terms",
                "textfield": "", "submit": {"label": "Send", "up": "s_up", "down": "s_down"}}}]})");
  const std::string script = TAdvertisement::GetScript(str("level_2"), str("2")).get_utf8();
  ASSERT_FALSE(script.empty());
  // With a store the more-games section stays (its window comes with the
  // more-games windows); this run leaves it out.
  ASSERT_NE(script.find("MoreGamesWidgetIGA"), std::string::npos);
  std::string shown = script;
  promoscript::RemoveUnnecessaryButton(&shown, false, "moregamesiga");
  // Stored as a Lua string literal in a global, since the script has quotes of its own that would
  // clash with the flow's text. The flow below wraps ServerSubscribeEmail to note the campaign and
  // then calls the real function, so the request still goes out.
  Lua("gAdScript = " + promoscript::LuaString(shown));
  // The flow binds the modules again when it starts: the watch goes in there.
  StartFlow("local real = ServerSubscribeEmail "
            "ServerSubscribeEmail = function(t) gCampaign = t.campaign return real(t) end "
            "DoModalString(gAdScript, 'advertisement') table.insert(gTestLog, 'closed')");
  Frames(3);
  ASSERT_NE(InDialog("agreement"), nullptr);
  // The box starts ticked, so the single press further down unticks it.
  EXPECT_EQ(Eval("tostring(GetChecked('agreement'))"), "true");

  Submit("");
  ExpectPopupAndClose("Type an address", "advertisement");
  // The agreement's text is a button of its own: it opens the link and leaves the dialog open.
  dynamic_cast<TButton*>(InDialog("agreementbutton"))->DoCommand();
  EXPECT_EQ(mOpened, (std::vector<std::string>{"https://terms.example/"}));
  dynamic_cast<TButton*>(InDialog("agreement"))->DoCommand();
  Submit("player@mail.example.com");
  EXPECT_EQ(Log(), "closed");
  // The name is built from igaemail_id, "spring", and not from the advertisement's campaign "c1";
  // with the box unticked it ends in "_n".
  EXPECT_EQ(Eval("gCampaign"), "spring_n");
  ASSERT_TRUE(PumpUntil([&] { return !Emails().empty(); }));
  EXPECT_EQ(Emails(), (std::vector<std::string>{"player@mail.example.com|"}));
}

}  // namespace
}  // namespace jxtest
