// The cross-sell panel, built by the window script of a started engine from
// a description and filled from XML files written by the tests: entry texts
// with their link markup, link colours, hidden entries and site control,
// centring with and without autoexpand, and the two Lua globals reaching a
// recording browser, before and after the panel is gone.
#include "core/window/xsell_window.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/bootstrapper.h"
#include "base/debug.h"
#include "core/file/file.h"
#include "core/gameroutines.h"
#include "core/text/text_fixture.h"
#include "core/window/screen.h"
#include "core/window/text_window.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "support/app_sandbox.h"
#include "support/test_platform_services.h"

namespace jxtest {
namespace {

using namespace CV52;

// Three entries: one without link text, link colours of 3 and 7
// characters, a description holding "<b>"; centre texts; no site link.
const char kTestXml[] =
    "<?xml version=\"1.0\"?>\n"
    "<xsell>\n"
    "  <gameinfo description=\"Game One\" linktext=\"Get it\" color=\"f00\" link=\"https://example.invalid/one\"/>\n"
    "  <gameinfo description=\"Two &lt;b&gt;bold\" linktext=\"More\" color=\"00ff00f\""
    " link=\"https://example.invalid/two\"/>\n"
    "  <gameinfo description=\"Three\" link=\"https://example.invalid/three\"/>\n"
    "  <centertext text1=\"Left\" text2=\"Right\"/>\n"
    "</xsell>\n";

const char kNoRootXml[] = "<?xml version=\"1.0\"?>\n<games><gameinfo description=\"x\" link=\"https://a.invalid/\"/></games>\n";

std::vector<int> gEvents;

class XSellWindow : public testing::Test {
 protected:
  void SetUp() override {
    gEvents.clear();
    mSandbox.emplace("jxxsell", TAppSandbox::InfoPlist("org.test.xsell"), "<settings/>");
    ASSERT_TRUE(mSandbox->Ok());
    const std::vector<uint8_t> font = BoxFont();
    jxTestWriteFile(mSandbox->Content("assets/fonts/default.mvec"), std::string(font.begin(), font.end()));
    jxTestWriteFile(mSandbox->Content("assets/xsell/test.xml"), kTestXml);
    jxTestWriteFile(mSandbox->Content("assets/xsell/noroot.xml"), kNoRootXml);
    mBoot.AssembleServices();
    mWm = TWindowManager::GetInstance();
    ASSERT_NE(mWm, nullptr);
    ASSERT_NE(mWm->GetScript(), nullptr);
    mScreen = new TScreen();
    mWm->SetScreen(mScreen);
    mScreen->SetWindowSize(320, 480);
    gGameRoutines.event = [](const TEvent& e) {
      gEvents.push_back(e.type);
      return true;
    };
    // After the sandbox, which puts the default platform services back.
    mBrowser.emplace();
    mBrowser->openUrl = [this](const str& url) {
      mOpened.push_back(url.get_utf8());
      return true;
    };
  }
  void TearDown() override {
    mBoot.DestroyServices();
    mBrowser.reset();
    mSandbox.reset();
  }

  void AddFile(const std::string& name, const std::string& text) {
    jxTestWriteFile(mSandbox->Content("assets/" + name), text);
    TFile::ScanForResources();
  }

  bool Run(const std::string& lua) { return mWm->DoLuaString(mScreen, str(lua.c_str())) == 0; }

  // A panel in the screen with every child it looks for: entry texts and
  // buttons 1 to 8 (8 to see what lies past the seven places), the centre
  // texts, the site control and the logos. `style` goes into the panel's
  // table.
  TXSellWindow* Panel(const std::string& style) {
    std::string d = "MakeDialog { XSellWindow { name = 'xs', " + style;
    for (int k = 1; k <= 8; ++k) {
      const std::string n = std::to_string(k);
      d += ", Text { name = 'descrip" + n + "', x = 0, y = " + std::to_string(k * 30) + ", w = 300, h = 20 }";
      d += ", Window { name = 'xsellbutton" + n + "', x = 100, y = " + std::to_string(k * 30) + ", w = 60, h = 20 }";
    }
    d += ", Text { name = 'centertext1', x = 0, y = 300, w = 100, h = 20 }"
         ", Text { name = 'centertext2', x = 0, y = 330, w = 100, h = 20 }"
         ", Window { name = 'gamesite', x = 40, y = 400, w = 20, h = 10 }"
         ", Window { name = 'sitelogo', x = 80, y = 400, w = 10, h = 10 }"
         ", Window { name = 'vantrellogo', x = 120, y = 400, w = 31, h = 7 } } }";
    EXPECT_TRUE(Run(d));
    return TWindow::GetCast<TXSellWindow>(mScreen->GetChildWindow(str("xs"), -1));
  }

  TWindow* Child(const std::string& name) { return mScreen->GetChildWindow(str(name.c_str()), -1); }
  std::string Text(const std::string& name) {
    TText* text = TWindow::GetCast<TText>(Child(name));
    return text ? std::string(text->GetText().get_utf8()) : "(no text window)";
  }
  std::string Position(const std::string& name) {
    const TRect r = Child(name)->GetLocalRect();
    return std::to_string(r.left) + "," + std::to_string(r.top);
  }
  void DestroyPanels() {
    mScreen->DestroyAllChildren();
    mWm->ClearDestroyedWindows();
  }

  std::optional<TAppSandbox> mSandbox;
  TBootstrapper mBoot;
  TWindowManager* mWm = nullptr;
  TScreen* mScreen = nullptr;
  std::optional<TTestPlatformServices> mBrowser;
  std::vector<std::string> mOpened;
};

TEST_F(XSellWindow, IsRegisteredWithTheWindowScriptAndKnowsItsClass) {
  EXPECT_EQ(mWm->GetScript()->GetWindowType(str("XSellWindow")), TXSellWindow::ClassId());
  TXSellWindow* panel = Panel("config = 'xsell/test.xml'");
  ASSERT_NE(panel, nullptr);
  EXPECT_STREQ(panel->GetTypeName(), "TXSellWindow");
  EXPECT_TRUE(panel->IsKindOf(TWindow::ClassId()));
  EXPECT_TRUE(panel->IsKindOf(TXSellWindow::ClassId()));
  EXPECT_FALSE(panel->IsKindOf(TText::ClassId()));
  // Init does not read the file.
  EXPECT_EQ(Text("descrip1"), "");
  EXPECT_TRUE(Child("descrip7")->IsVisible());
}

TEST_F(XSellWindow, FillsTheEntriesAndHidesTheRestAndTheSiteControl) {
  ASSERT_NE(Panel("config = 'xsell/test.xml'"), nullptr);
  ASSERT_TRUE(Run("SetupXSell()"));
  // Link colours of 3 and 7 characters become the default blue; "<" from
  // the file is escaped, so it shows as written.
  EXPECT_EQ(Text("descrip1"), "Game One <u><font color=\"003cff\"><a id='xsellbutton1'>Get it</a></font></u>");
  EXPECT_EQ(Text("descrip2"), "Two \\<b>bold <u><font color=\"003cff\"><a id='xsellbutton2'>More</a></font></u>");
  EXPECT_EQ(Text("descrip3"), "Three");
  EXPECT_EQ(Text("centertext1"), "Left");
  EXPECT_EQ(Text("centertext2"), "Right");
  for (int k = 1; k <= 8; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(Child("descrip" + std::to_string(k))->IsVisible(), k <= 3);
    EXPECT_EQ(Child("xsellbutton" + std::to_string(k))->IsVisible(), k <= 3);
  }
  EXPECT_FALSE(Child("gamesite")->IsVisible());
  EXPECT_TRUE(Child("sitelogo")->IsVisible());
}

TEST_F(XSellWindow, LinkColoursAndLinkTextsAreCheckedBeforeTheyReachTheMarkup) {
  const struct {
    const char* attributes;  // of the one "gameinfo"
    const char* shown;
  } cases[] = {
      {"description='d' linktext='go' color='12ab3F'", "d <u><font color=\"12ab3F\"><a id='xsellbutton1'>go</a></font></u>"},
      {"description='d' linktext='go' color='f00'", "d <u><font color=\"003cff\"><a id='xsellbutton1'>go</a></font></u>"},
      {"description='d' linktext='go' color='00ff00f'",
       "d <u><font color=\"003cff\"><a id='xsellbutton1'>go</a></font></u>"},
      {"description='d' linktext='go' color='12ab3g'", "d <u><font color=\"003cff\"><a id='xsellbutton1'>go</a></font></u>"},
      // Six characters that would close the quoted value.
      {"description='d' linktext='go' color='\" a=\"1'",
       "d <u><font color=\"003cff\"><a id='xsellbutton1'>go</a></font></u>"},
      {"description='d' linktext='go'", "d <u><font color=\"003cff\"><a id='xsellbutton1'>go</a></font></u>"},
      {"description='a\\b' linktext='&lt;/a&gt;&lt;a id=&quot;x&quot;&gt;'",
       "a\\\\b <u><font color=\"003cff\"><a id='xsellbutton1'>\\</a>\\<a id=\"x\"></a></font></u>"},
      {"description='only' linktext=''", "only"},
      {"linktext='go' color='000000'", " <u><font color=\"000000\"><a id='xsellbutton1'>go</a></font></u>"},
      // A text that ends inside a character would take the first bytes of
      // the markup after it as that character's: the cut-short tail goes.
      {"description='d\xE2\x82' linktext='go'", "d <u><font color=\"003cff\"><a id='xsellbutton1'>go</a></font></u>"},
      {"description='\xC3\xA9\xF0' linktext='g\xFF'",
       "\xC3\xA9 <u><font color=\"003cff\"><a id='xsellbutton1'>g</a></font></u>"},
      {"description='d' linktext='\xF0'", "d"},
  };
  ASSERT_NE(Panel("config = 'xsell/one.xml'"), nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attributes);
    AddFile("xsell/one.xml", std::string("<xsell><gameinfo ") + c.attributes + "/><sitelink/></xsell>");
    ASSERT_TRUE(Run("SetupXSell()"));
    EXPECT_EQ(Text("descrip1"), c.shown);
  }
}

TEST_F(XSellWindow, WithoutTheRootElementEveryEntryIsHiddenAndTheChildrenAreStillCentred) {
  AddFile("xsell/bad.xml", "<xsell><gameinfo description='x' link='https://a.invalid/'");
  // Each gives one line that names the file.
  for (const char* config : {"xsell/noroot.xml", "xsell/missing.xml", "xsell/bad.xml"}) {
    SCOPED_TRACE(config);
    ASSERT_NE(Panel(std::string("config = '") + config + "'"), nullptr);
    TDbgCapture log;
    ASSERT_TRUE(Run("SetupXSell()"));
    EXPECT_EQ(log.Count(config), 1u);
    for (int k = 1; k <= 8; ++k) {
      EXPECT_FALSE(Child("descrip" + std::to_string(k))->IsVisible()) << k;
      EXPECT_FALSE(Child("xsellbutton" + std::to_string(k))->IsVisible()) << k;
    }
    EXPECT_EQ(Text("descrip1"), "");
    EXPECT_EQ(Text("centertext1"), "");
    // The site control is hidden only by a file that has no site link.
    EXPECT_TRUE(Child("gamesite")->IsVisible());
    EXPECT_EQ(Position("xsellbutton2"), "70,50");
    EXPECT_EQ(Position("gamesite"), "30,395");
    EXPECT_EQ(Position("sitelogo"), "75,395");
    EXPECT_EQ(Position("vantrellogo"), "105,397");  // halves truncated: 31 / 2 = 15, 7 / 2 = 3
    DestroyPanels();
  }
}

TEST_F(XSellWindow, PositionsBecomeCentresWithAndWithoutAutoexpand) {
  const struct {
    const char* panel;  // the panel's place and style
    const char* at;     // where button 2 ends
  } cases[] = {
      // In a parent at the screen's origin both read the same position.
      {"x = 0, y = 0, w = 320, h = 480", "70,30"},
      {"x = 0, y = 0, w = 320, h = 480, autoexpand = true", "70,30"},
      // Elsewhere, without autoexpand the absolute position is taken as the
      // position within the parent.
      {"x = 10, y = 20, w = 300, h = 400", "80,50"},
      {"x = 10, y = 20, w = 300, h = 400, autoexpand = true", "70,30"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.panel);
    AddFile("xsell/centre.xml", "<xsell><gameinfo/><gameinfo/><sitelink link='https://example.invalid/'/></xsell>");
    ASSERT_TRUE(Run(std::string("MakeDialog { XSellWindow { name = 'xs', config = 'xsell/centre.xml', ") + c.panel +
                    ", Window { name = 'xsellbutton2', x = 100, y = 40, w = 60, h = 20 } } }"));
    ASSERT_TRUE(Run("SetupXSell()"));
    EXPECT_EQ(Position("xsellbutton2"), c.at);
    TRect r = Child("xsellbutton2")->GetLocalRect();
    EXPECT_EQ(r.right - r.left, 60);
    EXPECT_EQ(r.bottom - r.top, 20);
    DestroyPanels();
  }
}

TEST_F(XSellWindow, SeveralCallsRepeatEveryStepAndExtraEntriesAreIgnored) {
  std::string nine = "<xsell>";
  for (int k = 1; k <= 9; ++k)
    nine += "<gameinfo description='g" + std::to_string(k) + "' link='https://example.invalid/" + std::to_string(k) +
            "'/>";
  nine += "</xsell>";
  AddFile("xsell/xsell.xml", nine);
  ASSERT_NE(Panel("x = 0"), nullptr);  // the default file
  TDbgCapture log;
  ASSERT_TRUE(Run("SetupXSell()"));
  EXPECT_EQ(log.Count("xsell/xsell.xml has more than 7 \"gameinfo\" entries"), 1u);
  EXPECT_EQ(Text("descrip7"), "g7");
  EXPECT_TRUE(Child("descrip7")->IsVisible());
  EXPECT_EQ(Text("descrip8"), "");
  EXPECT_FALSE(Child("descrip8")->IsVisible());
  EXPECT_EQ(Position("xsellbutton1"), "70,20");

  // Three entries now: links 4 to 7 stay as they were; the buttons move
  // again.
  AddFile("xsell/xsell.xml", kTestXml);
  ASSERT_TRUE(Run("SetupXSell()"));
  EXPECT_EQ(Text("descrip3"), "Three");
  EXPECT_EQ(Text("descrip4"), "g4");
  EXPECT_FALSE(Child("descrip4")->IsVisible());
  EXPECT_EQ(Position("xsellbutton1"), "40,10");
  ASSERT_TRUE(Run("LaunchGameLink(3) LaunchGameLink(5) LaunchGameLink(7)"));
  EXPECT_EQ(mOpened, (std::vector<std::string>{"https://example.invalid/three", "https://example.invalid/5",
                                               "https://example.invalid/7"}));
}

TEST_F(XSellWindow, LaunchGameLinkOpensTheLinksThroughTheBrowserOpening) {
  AddFile("xsell/links.xml",
          "<xsell><gameinfo link='https://example.invalid/one'/><gameinfo link='file:///etc/passwd'/>"
          "<gameinfo link='mailto:a@example.invalid'/><gameinfo/></xsell>");
  // No entry windows at all: the links are kept all the same.
  ASSERT_TRUE(Run("MakeDialog { XSellWindow { name = 'xs', config = 'xsell/links.xml' } }"));
  ASSERT_TRUE(Run("SetupXSell()"));
  TDbgCapture log;
  // Numbers truncate; a non-number reads 0, the site link, empty here.
  ASSERT_TRUE(Run("LaunchGameLink(1.9) LaunchGameLink(2) LaunchGameLink(3) LaunchGameLink(4) LaunchGameLink('x')"
                  " LaunchGameLink(-1) LaunchGameLink(8)"));
  EXPECT_EQ(mOpened, (std::vector<std::string>{"https://example.invalid/one", "mailto:a@example.invalid"}));
  // Every opening in range reports its outcome: the file address, the empty
  // link and the empty site link fail.
  EXPECT_EQ(gEvents, (std::vector<int>{TEvent::kConnectionDoneEvent, TEvent::kConnectionFailedEvent,
                                       TEvent::kConnectionDoneEvent, TEvent::kConnectionFailedEvent,
                                       TEvent::kConnectionFailedEvent}));
  EXPECT_EQ(log.Count("TXSellWindow::LaunchGameLink: no link -1"), 1u);
  EXPECT_EQ(log.Count("TXSellWindow::LaunchGameLink: no link 8"), 1u);
}

TEST_F(XSellWindow, TheGlobalsFollowTheNewestPanelAndDoNothingOnceItIsGone) {
  AddFile("xsell/a.xml", "<xsell><gameinfo link='https://example.invalid/a'/></xsell>");
  AddFile("xsell/b.xml", "<xsell><gameinfo link='https://example.invalid/b'/></xsell>");
  ASSERT_TRUE(Run("MakeDialog { XSellWindow { name = 'a', config = 'xsell/a.xml' } }"));
  ASSERT_TRUE(Run("SetupXSell() LaunchGameLink(1)"));
  ASSERT_TRUE(Run("MakeDialog { XSellWindow { name = 'b', config = 'xsell/b.xml' } }"));
  ASSERT_TRUE(Run("SetupXSell() LaunchGameLink(1)"));
  EXPECT_EQ(mOpened, (std::vector<std::string>{"https://example.invalid/a", "https://example.invalid/b"}));

  TWindow* b = Child("b");
  mScreen->OrphanChild(b);
  delete b;
  TDbgCapture log;
  ASSERT_TRUE(Run("SetupXSell() LaunchGameLink(1) LaunchGameLink(0)"));
  EXPECT_EQ(mOpened.size(), 2u);
  EXPECT_EQ(gEvents.size(), 2u);
  EXPECT_EQ(log.Count("ERROR Lua global SetupXSell: its object is gone; the call does nothing"), 1u);
  EXPECT_EQ(log.Count("ERROR Lua global LaunchGameLink: its object is gone; the call does nothing"), 2u);
}

TEST_F(XSellWindow, ATapOnAnEntrysLinkPressesItsButton) {
  AddFile("xsell/tap.xml",
          "<xsell><gameinfo description='Game' linktext='Get' link='https://example.invalid/tap'/></xsell>");
  // A screen flow waiting for messages runs the button's command.
  ASSERT_EQ(mWm->GetScript()->DoLuaString(str("return function() while true do WaitForMessage() end end")), 0);
  ASSERT_TRUE(Run("MakeDialog { XSellWindow { name = 'xs', config = 'xsell/tap.xml',"
                  " Text { name = 'descrip1', x = 0, y = 0, w = 300, h = 20, font = { '__DEFAULT', 20 } },"
                  " Button { name = 'xsellbutton1', x = 200, y = 200, w = 10, h = 10,"
                  " command = function() LaunchGameLink(1) end } } }"));
  ASSERT_TRUE(Run("SetupXSell()"));
  TText* text = TWindow::GetCast<TText>(Child("descrip1"));
  ASSERT_NE(text, nullptr);
  // The box font at size 20: 10 px a character, so "Get" spans x 50 .. 80.
  EXPECT_FALSE(text->OnMouseDown(TPoint(20, 10)));
  ASSERT_TRUE(text->OnMouseDown(TPoint(60, 10)));
  EXPECT_TRUE(text->OnMouseUp(TPoint(65, 10)));
  EXPECT_EQ(mOpened, (std::vector<std::string>{"https://example.invalid/tap"}));
}

}  // namespace
}  // namespace jxtest
