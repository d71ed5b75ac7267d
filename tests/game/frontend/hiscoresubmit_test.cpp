// The submit dialog of the high scores on the sample content, opened from
// the high-score window, with the game's high-score service and a score
// server on 127.0.0.1: the send button follows the name and the account as
// they are typed (a keystroke each), what is submitted with and without an
// account, the answers (qualified, not qualified, failed), cancel, and the
// remembered password, which only a password field receives and no log
// line shows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/hiscores/jxhiscoreuserinfo.h"
#include "core/text/text_state.h"
#include "game/frontend/hiscore_fixture.h"
#include "support/scratch.h"

namespace {

using namespace CV52;
using hiscoretest::HiscoreScreenTest;

class HiscoreSubmitTest : public HiscoreScreenTest {
 protected:
  void SetUp() override {
    HiscoreScreenTest::SetUp();
    if (HasFatalFailure()) return;
    AddLocalScore("ann", 500);
  }
  // The window, then its dialog, made and set up.
  void OpenDialog() {
    OpenHiscores();
    ASSERT_TRUE(Shown("submit"));
    Press("submit");
    ASSERT_TRUE(TickUntil([this] { return Dialog() != nullptr; }, 20));
  }
  TTextEdit* Edit(const char* name) { return TWindow::GetCast<TTextEdit>(FindWindow(name)); }
  std::string EditText(const char* name) {
    TTextEdit* edit = Edit(name);
    return edit ? edit->GetText().get_utf8() : std::string("<none>");
  }
  size_t Keystrokes() const {
    size_t n = 0;
    for (const SSound& s : mSounds)
      if (s.name.find("keystroke") != std::string::npos) ++n;
    return n;
  }
  void Remember(const char* account, const char* password) {
    auto user = std::make_unique<TJxHiscoreUserInfo>();
    user->mPlayer = str("ann");
    user->mName = str(account);
    user->mPassword = str(password);
    Service()->GetData().mUsers[str("ann")] = std::move(user);
  }
  void SetRemember(bool on) {
    TButton* remember = TWindow::GetCast<TButton>(FindWindow("remember"));
    ASSERT_NE(remember, nullptr);
    remember->SetOn(on);
  }
  // Focuses a field as a tap on it would.
  void Focus(const char* name) {
    ASSERT_NE(Edit(name), nullptr) << name;
    mWm->SetFocus(Edit(name));
  }
  // The dialog's parts while editing, while sending and after a failure.
  const std::vector<const char*> mParts = {"header", "nameeditbox", "submittoserver", "submitcancel",
                                           "accounteditbox", "submitconnect", "submiterror", "submiterrorok"};
};

TEST_F(HiscoreSubmitTest, TheDialogStartsWithTheProfileAndItsBestScore) {
  OpenDialog();
  EXPECT_EQ(EditText("nameedit"), "ann");
  EXPECT_EQ(EditText("accountedit"), "");
  EXPECT_EQ(EditText("passedit"), "");
  EXPECT_EQ(TextOf("eligiblescore"), "500");
  EXPECT_EQ(mWm->GetFocus(), Edit("nameedit"));
  EXPECT_EQ(ShownOf(mParts), "11111000");
  // Anonymous and local-only scores have no account.
  TSettings::GetInstance()->mScoreMode = 1;
  Dialog()->SwitchModes(false);
  EXPECT_EQ(ShownOf(mParts), "11110000");
}

TEST_F(HiscoreSubmitTest, TheSendButtonFollowsTheNameAndTheAccount) {
  OpenDialog();
  size_t keys = Keystrokes();
  Backspaces(2);
  EXPECT_EQ(EditText("nameedit"), "a");
  EXPECT_EQ(Keystrokes(), keys + 2);
  EXPECT_TRUE(Shown("submittoserver"));
  Backspaces(1);
  EXPECT_EQ(EditText("nameedit"), "");
  EXPECT_FALSE(Shown("submittoserver"));
  Type("b");
  EXPECT_TRUE(Shown("submittoserver"));
  Backspaces(1);
  EXPECT_FALSE(Shown("submittoserver"));
  EXPECT_EQ(Keystrokes(), keys + 5);

  // The dialog sends the focus on to the name only when it gets it itself:
  // the other two fields take what is typed.
  Focus("accountedit");
  EXPECT_EQ(mWm->GetFocus(), Edit("accountedit"));
  Type("x");
  EXPECT_EQ(EditText("accountedit"), "x");
  EXPECT_TRUE(Shown("submittoserver"));
  Backspaces(1);
  EXPECT_FALSE(Shown("submittoserver"));
  Focus("passedit");
  Type("pw");
  EXPECT_EQ(EditText("passedit"), "pw");
  EXPECT_FALSE(Shown("submittoserver"));
  mWm->SetFocus(Dialog());
  EXPECT_EQ(mWm->GetFocus(), Edit("nameedit"));
  EXPECT_EQ(Keystrokes(), keys + 9);
}

// A submission with and without an account, and what the window shows
// once the categories and scores came again.
TEST_F(HiscoreSubmitTest, ASubmissionGoesUnderTheNameOrTheAccountAndTheTableSaysHowItWent) {
  const struct {
    const char* what;
    const char* account;
    const char* password;
    const char* answer;
    const char* remembered;  // account, password
    const char* serverName;
    const char* shown;
  } cases[] = {
      {"no account: the player name without a password", "", "pw", "<hiscore><score rank=\"2\"/></hiscore>",
       "ann/", "", "congratulations"},
      {"an account with its password", "acc", "pw", "<hiscore><score rank=\"2\"/></hiscore>", "acc/pw", "acc",
       "congratulations"},
      {"a score that did not qualify", "acc", "pw", "<hiscore/>", "acc/pw", "acc", "dnq"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // What the case before remembered would fill the account in.
    Service()->GetData().mUsers.clear();
    OpenDialog();
    Focus("accountedit");
    Type(c.account);
    Focus("passedit");
    Type(c.password);
    SetRemember(true);
    mServer->Set("submit", c.answer);
    mServer->Hold("submit");
    const size_t asked = mServer->Actions().size();
    Press("submittoserver");
    // Sending: only the connecting text.
    EXPECT_EQ(ShownOf(mParts), "00000100");
    Ticks(3);
    EXPECT_NE(Dialog(), nullptr);
    mServer->Open("submit");
    ASSERT_TRUE(TickUntilAnswered([this] { return Dialog() == nullptr; }));
    str account, password;
    ASSERT_TRUE(Service()->GetRememberedUserInfo(&account, &password));
    EXPECT_EQ(std::string(account.get_utf8()) + "/" + password.get_utf8(), c.remembered);
    EXPECT_EQ(std::string(Service()->GetData().mServerUserName.get_utf8()), c.serverName);
    AwaitGlobal();
    const std::vector<std::string> actions = mServer->Actions();
    EXPECT_EQ(std::vector<std::string>(actions.begin() + static_cast<long>(asked), actions.end()),
              (std::vector<std::string>{"submit", "tables", "get"}));
    EXPECT_TRUE(Shown(c.shown));
    EXPECT_FALSE(Shown("yourrankglobalinfo"));
    RunLua("PopModal('hiscores')");
    ASSERT_TRUE(TickUntil([this] { return TopModalName() == "mainmenu"; }, 50));
    // The score is sent again in the next case: make it unsent.
    AddLocalScore("ann", 500);
  }
}

// The server's tables and sending are offered only with a score server:
// the sample's own address (a path on no host) and others that name no
// host offer neither, nor the notes on sending, and "About" names both;
// with the loopback server both are offered, a score sent reaches it and
// its table shows.
TEST_F(HiscoreSubmitTest, TheServerTablesAndSendingAreOfferedOnlyWithAScoreServer) {
  const struct {
    const char* what;
    std::string address;
    bool offered;
  } cases[] = {
      {"the sample's own address", TJxHiscores::kDefaultServerAddress, false},
      {"no address", "", false},
      {"a scheme and no host", "http:///go/hiscore", false},
      {"the loopback server", mServer->Url(), true},
  };
  const std::vector<const char*> parts = {"view", "submit", "moreinfo", "eligible", "highscoresasterisk", "info"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Service()->GetData().mServerAddress = str(c.address.c_str());
    const size_t asked = mServer->Actions().size();
    OpenHiscores();
    if (!c.offered) {
      EXPECT_EQ(ShownOf(parts), "001001");
      ASSERT_TRUE(TapWindow("moreinfo"));
      ASSERT_TRUE(TickUntil([this] { return TopModalName() == "hiscoreinfo"; }, 50)) << TopModalName();
      const std::string where = TextOf("where");
      EXPECT_NE(where.find("\"Everyone\""), std::string::npos) << where;
      EXPECT_NE(where.find("\"Send score\""), std::string::npos) << where;
      EXPECT_NE(where.find("score server"), std::string::npos) << where;
      RunLua("PopModal('hiscoreinfo')");
      ASSERT_TRUE(TickUntil([this] { return TopModalName() == "hiscores"; }, 50));
      EXPECT_EQ(mServer->Actions().size(), asked);
    } else {
      EXPECT_EQ(ShownOf(parts), "111111");
      Press("submit");
      ASSERT_TRUE(TickUntil([this] { return Dialog() != nullptr; }, 20));
      EXPECT_EQ(EditText("nameedit"), "ann");
      Press("submittoserver");
      ASSERT_TRUE(TickUntilAnswered([this] { return Dialog() == nullptr; }));
      AwaitGlobal();
      const std::vector<std::string> actions = mServer->Actions();
      EXPECT_EQ(std::vector<std::string>(actions.begin() + static_cast<long>(asked), actions.end()),
                (std::vector<std::string>{"submit", "tables", "get"}));
      bool sent = false;
      for (const THttpCapture& request : mServer->Requests())
        sent = sent || (request.Form("action") == "submit" && !request.Form("score").empty());
      EXPECT_TRUE(sent) << "the score went to the server";
      EXPECT_TRUE(Shown("congratulations"));
      EXPECT_TRUE(Shown("global"));
      EXPECT_NE(TextOf("name1").find(">zed<"), std::string::npos) << TextOf("name1");
      EXPECT_NE(TextOf("score1").find(">900<"), std::string::npos) << TextOf("score1");
    }
    RunLua("PopModal('hiscores')");
    ASSERT_TRUE(TickUntil([this] { return TopModalName() == "mainmenu"; }, 50));
  }
}

TEST_F(HiscoreSubmitTest, AFailureShowsTheServersTextUntilOkReturnsToEditing) {
  OpenDialog();
  mServer->Set("submit", "<hiscore><message>Name &lt;taken&gt;</message></hiscore>");
  Press("submittoserver");
  ASSERT_TRUE(TickUntilAnswered([this] { return Shown("submiterror"); }));
  EXPECT_EQ(TextOf("submiterror"), jxEscapeTextMarkup(str("Name <taken>")).get_utf8());
  EXPECT_EQ(ShownOf(mParts), "00000011");
  Press("submiterrorok");
  EXPECT_EQ(ShownOf(mParts), "11111000");
  EXPECT_NE(Dialog(), nullptr);
  Press("submitcancel");
  Tick();
  EXPECT_EQ(Dialog(), nullptr);
  EXPECT_EQ(TopModalName(), "hiscores");
  EXPECT_EQ(Window()->mViewState, THiscore::kViewLocal);
}

// A submission the service refuses to start (a name it cannot send) is a
// failure, not the answer of the request before it.
TEST_F(HiscoreSubmitTest, ASubmissionThatNeverStartedIsShownAsAFailure) {
  OpenHiscores();
  ShowGlobal();
  ASSERT_EQ(Service()->GetServerRequestStatus(nullptr, nullptr), TJxHiscores::kRequestDone);
  Press("viewlocal");
  Press("submit");
  ASSERT_TRUE(TickUntil([this] { return Dialog() != nullptr; }, 20));
  Edit("nameedit")->SetText(str("Zo\xC3\xAB"));
  const size_t asked = mServer->Actions().size();
  Press("submittoserver");
  Ticks(3);
  ASSERT_NE(Dialog(), nullptr);
  EXPECT_EQ(ShownOf(mParts), "00000011");
  // The sample content's own text for a failure without the server's.
  EXPECT_EQ(TextOf("submiterror"), "The score server cannot be reached just now. Please try again later.");
  EXPECT_EQ(Window()->mSubmissionResult, THiscore::kSubmissionNone);
  EXPECT_EQ(mServer->Actions().size(), asked);
}

TEST_F(HiscoreSubmitTest, TheRememberedPasswordFillsThePasswordFieldAsStarsAndIsNeverLogged) {
  const char* secret = "s3cret-Pw";
  Remember("acc", secret);
  OpenDialog();
  EXPECT_EQ(EditText("accountedit"), "acc");
  ASSERT_TRUE(Edit("passedit")->IsPassword());
  EXPECT_EQ(EditText("passedit"), secret);
  // What the field draws: a star a character.
  EXPECT_EQ(Edit("passedit")->TText::GetText(), "*********");
  EXPECT_TRUE(TWindow::GetCast<TButton>(FindWindow("remember"))->IsOn());
  mServer->Set("submit", "<hiscore><message>Wrong password</message></hiscore>");
  Press("submittoserver");
  ASSERT_TRUE(TickUntilAnswered([this] { return Shown("submiterror"); }));
  WriteFrame(jxTestMakeTempDir("hiscoresubmit") + "/frame.png");
  for (const SLogLine& line : LogLines()) EXPECT_EQ(line.line.find(secret), std::string::npos) << line.line;
  for (const SLuaText& text : mLuaTexts) EXPECT_EQ(text.text.find(secret), std::string::npos) << text.text;
}

// A script whose "passedit" is a plain field: the password stays out of it.
class HiscoreSubmitPlainFieldTest : public HiscoreSubmitTest {
 protected:
  HiscoreSubmitPlainFieldTest() {
    mOverlayDir = jxTestMakeTempDir("hiscoreplain");
    std::string script =
        jxTestReadFile((leveltest::SampleContentDir() / "assets/scripts/hiscoresubmit.lua").string());
    const std::string field = "password = password,";
    const size_t at = script.find(field);
    if (at != std::string::npos) script.erase(at, field.size());
    mFound = at != std::string::npos;
    jxTestWriteFile(mOverlayDir + "/scripts/hiscoresubmit.lua", script);
    mOptions.overlay = mOverlayDir;
  }
  ~HiscoreSubmitPlainFieldTest() override { jxTestRemoveTree(mOverlayDir); }

  std::string mOverlayDir;
  bool mFound = false;
};

TEST_F(HiscoreSubmitPlainFieldTest, ThePasswordIsNotWrittenIntoAPlainField) {
  ASSERT_TRUE(mFound);
  const char* secret = "s3cret-Pw";
  Remember("acc", secret);
  OpenDialog();
  ASSERT_FALSE(Edit("passedit")->IsPassword());
  EXPECT_EQ(EditText("passedit"), "");
  EXPECT_EQ(EditText("accountedit"), "acc");
  EXPECT_EQ(LoggedCount("\"passedit\" is not a password field"), 1u);
  for (const SLogLine& line : LogLines()) EXPECT_EQ(line.line.find(secret), std::string::npos) << line.line;
}

}  // namespace
