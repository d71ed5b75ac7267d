// The one-line text edit on Mesa, driven by engine key events with the
// manual clock: the length limit and ignored characters, Backspace, Tab
// through a dialog's fields, password stars, the blinking caret, typed
// markup shown as typed (pixels), Enter reaching the default button, paste
// from a clipboard that holds text, and the keyboard each field shows.
#include <string>
#include <vector>

#include "base/debug.h"
#include "core/platformdata.h"
#include "core/platformservices.h"
#include "core/stringtable.h"
#include "core/text/text_graphic.h"
#include "core/window/message.h"
#include "core/window/text_edit.h"
#include "host/timesource.h"
#include "support/test_platform_services.h"
#include "support/window_system_fixture.h"

namespace jxtest {
namespace {

// Logs every message the flow receives as "msg:<type>:<name>".
constexpr const char* kEditFlow =
    "return function() while true do local m = WaitForMessage() "
    "if m then table.insert(gTestLog, 'msg:' .. m.type .. ':' .. m.name) end end end";

// A text edit that records what KeyHit is asked and can take Enter itself.
class TRecordingEdit : public TTextEdit {
 public:
  static int ClassId() {
    static const int sId = TWindow::RegisterClass<TRecordingEdit>("TRecordingEdit");
    return sId;
  }
  bool KeyHit(eKeyType type, int character) override {
    mHits.push_back(std::to_string(static_cast<int>(type)) + ":" + std::to_string(character));
    if (type == kKeyEnter) return mTakeEnter;
    return TTextEdit::KeyHit(type, character);
  }
  std::vector<std::string> mHits;
  bool mTakeEnter = false;
};

class TextEdits : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(mWm->AddWindowType(str("RecordingEdit"), TRecordingEdit::ClassId()));
    ASSERT_EQ(mScript->DoLuaString(str(kEditFlow)), 0);
  }

  TTextEdit* Field(const char* name) { return TWindow::GetCast<TTextEdit>(mScreen->GetChildWindow(str(name), -1)); }
  TRecordingEdit* Recording(const char* name) { return static_cast<TRecordingEdit*>(Field(name)); }
  std::string Shown(const char* name) { return Field(name)->GetGraphic()->GetText().get_utf8(); }

  // One character event through the window manager, as the keyboard sends.
  void Char(int32_t code) {
    TEvent event(TEvent::kCharEvent, code);
    mWm->HandleEvent(&event);
  }
  void Type(const std::string& text) {
    for (char c : text) Char(static_cast<unsigned char>(c));
  }
  void Key(int32_t code, uint32_t modifiers) {
    TEvent event(TEvent::kKeyDownEvent, code);
    event.modifiers = modifiers;
    mWm->HandleEvent(&event);
  }
  // Steps the manual clock and runs the screen's tasks (the caret's).
  void Tick(int ms) {
    mClock.AdvanceMs(ms);
    mScreen->DoModalProcess(TTask::kUpdateContext);
  }

  // The columns of the first and last lit pixel in rows [top, bottom).
  std::pair<int, int> InkSpan(int top, int bottom) {
    int first = -1, last = -1;
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < static_cast<int>(kScreenW); ++x)
        if (Pixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) != kBlack) {
          if (first < 0 || x < first) first = x;
          last = std::max(last, x);
        }
    return {first, last};
  }
  // Which pixels are lit in the 20 rows from `top`, row by row.
  std::vector<std::string> Ink(int top) {
    std::vector<std::string> rows;
    for (int y = top; y < top + 20; ++y) {
      std::string row;
      for (uint32_t x = 0; x < kScreenW; ++x) row += Pixel(x, static_cast<uint32_t>(y)) == kBlack ? '.' : '#';
      rows.push_back(row);
    }
    return rows;
  }

  TManualTimeScope mClock{100000};
};

TEST_F(TextEdits, TheLengthLimitIgnoredCharactersAndBackspace) {
  ASSERT_TRUE(Build("RecordingEdit { name = 'e', x = 0, y = 0, w = 200, h = 20, length = 3, ignore = '-' }"));
  TRecordingEdit* e = Recording("e");
  ASSERT_NE(e, nullptr);
  mWm->SetFocus(e);
  Type("abc");
  EXPECT_EQ(e->GetText(), str("abc"));
  EXPECT_EQ(e->GetCursor(), 3);
  EXPECT_EQ(Log(), "msg:7:e|msg:7:e|msg:7:e");

  // A fourth character: refused, reported to the subclass, no message.
  e->mHits.clear();
  EXPECT_FALSE(e->OnChar(str("d")));
  EXPECT_EQ(e->mHits, (std::vector<std::string>{"0:100", "5:100"}));
  EXPECT_EQ(e->GetText(), str("abc"));
  mWm->DispatchMessages();
  EXPECT_EQ(Log(), "msg:7:e|msg:7:e|msg:7:e");

  // An ignored character inserts nothing, is never asked of KeyHit, and
  // still posts the change message.
  e->mHits.clear();
  Char('-');
  EXPECT_EQ(e->GetText(), str("abc"));
  EXPECT_TRUE(e->mHits.empty());
  EXPECT_EQ(Log(), "msg:7:e|msg:7:e|msg:7:e|msg:7:e");

  // Backspace in the middle removes the character before the cursor.
  e->SetCursor(2);
  Char(TEvent::kBackspace);
  EXPECT_EQ(e->GetText(), str("ac"));
  EXPECT_EQ(e->GetCursor(), 1);
  // Typing goes in at the cursor.
  Char('x');
  EXPECT_EQ(e->GetText(), str("axc"));
  EXPECT_EQ(e->GetCursor(), 2);

  // At position 0 it changes nothing, answers false and posts nothing.
  e->SetCursor(0);
  e->mHits.clear();
  const std::string before = Log();
  EXPECT_FALSE(e->OnChar(str(static_cast<int>(TEvent::kBackspace))));
  mWm->DispatchMessages();
  EXPECT_EQ(e->GetText(), str("axc"));
  EXPECT_EQ(e->mHits, (std::vector<std::string>{"5:127"}));
  EXPECT_EQ(Log(), before);
}

TEST_F(TextEdits, TabMovesThroughTheDialogsActiveFieldsAndWrapsAround) {
  TModalWindow* dialog = PushDialog("dlg");
  ASSERT_TRUE(Run("MakeDialog { name = 'dlg', TextEdit { name = 'a', x = 0, y = 0, w = 100, h = 20 },"
                  " Window { name = 'box', x = 0, y = 30, w = 100, h = 60,"
                  "  TextEdit { name = 'b', x = 0, y = 0, w = 100, h = 20 } },"
                  " TextEdit { name = 'c', x = 0, y = 100, w = 100, h = 20 } }",
                  dialog));
  TTextEdit* a = TWindow::GetCast<TTextEdit>(dialog->GetChildWindow(str("a"), -1));
  TTextEdit* b = TWindow::GetCast<TTextEdit>(dialog->GetChildWindow(str("b"), -1));
  TTextEdit* c = TWindow::GetCast<TTextEdit>(dialog->GetChildWindow(str("c"), -1));
  ASSERT_TRUE(a && b && c);
  // One shared group, in the order the fields joined it.
  ASSERT_EQ(a->GetTabGroup(), b->GetTabGroup());
  ASSERT_EQ(a->GetTabGroup(), c->GetTabGroup());
  EXPECT_EQ(*a->GetTabGroup(), (TTextEdit::TTabGroup{a, b, c}));

  mWm->SetFocus(a);
  EXPECT_FALSE(a->HandleCharacter(TEvent::kTab));
  EXPECT_EQ(mWm->GetFocus(), b);
  b->HandleCharacter(TEvent::kTab);
  EXPECT_EQ(mWm->GetFocus(), c);
  c->HandleCharacter(TEvent::kTab);
  EXPECT_EQ(mWm->GetFocus(), a) << "after the last field, the first";

  // A hidden field is skipped.
  b->SetFlags(b->GetFlags() & ~static_cast<uint32_t>(TWindow::kVisible));
  a->HandleCharacter(TEvent::kTab);
  EXPECT_EQ(mWm->GetFocus(), c);
  c->HandleCharacter(TEvent::kTab);
  EXPECT_EQ(mWm->GetFocus(), a);

  // A field that goes leaves the group; with no other active field the
  // focus stays where it is.
  mWm->SafeDestroyWindow(c);
  mWm->ClearDestroyedWindows();
  EXPECT_EQ(*a->GetTabGroup(), (TTextEdit::TTabGroup{a, b}));
  a->HandleCharacter(TEvent::kTab);
  EXPECT_EQ(mWm->GetFocus(), a);

  // The screen's own field does not join the dialog's group.
  ASSERT_TRUE(Build("TextEdit { name = 's', x = 0, y = 0, w = 100, h = 20 }"));
  TTextEdit* s = Field("s");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(*s->GetTabGroup(), (TTextEdit::TTabGroup{s}));
}

TEST_F(TextEdits, APasswordFieldShowsStarsAndKeepsTheText) {
  std::vector<std::string> keyboardTexts;
  TTestPlatformServices services;
  services.keyboardRequest = [&](int request, const str& text, int) {
    if (request == TPlatformServices::kKeyboardText) keyboardTexts.push_back(text.get_utf8());
  };
  ASSERT_TRUE(Build("TextEdit { name = 'p', x = 0, y = 0, w = 200, h = 20, password = true, label = 'se<' }"));
  TTextEdit* p = Field("p");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Shown("p"), "***");
  mWm->SetFocus(p);
  Type("cr");
  EXPECT_EQ(p->GetText(), str("se<cr"));
  EXPECT_EQ(Eval("GetLabel('p')"), "se<cr");
  EXPECT_EQ(Shown("p"), "*****");
  ASSERT_FALSE(keyboardTexts.empty());
  EXPECT_EQ(keyboardTexts.back(), "*****") << "the keyboard mirrors the stars";
}

TEST_F(TextEdits, TheCaretBlinksInTheSecondHalfOfEachPeriodWhileFocused) {
  ASSERT_TRUE(Build("TextEdit { name = 'e', x = 10, y = 10, w = 200, h = 20, label = 'ab' },"
                    "TextEdit { name = 'o', x = 10, y = 40, w = 200, h = 20 }"));
  TTextEdit* e = Field("e");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(Shown("e"), "ab") << "without focus, the plain text";
  mWm->SetFocus(e);
  e->SetCursor(1);
  // The field's clock started with it; the task re-reads every 200 ms.
  const struct {
    int at;
    const char* shown;
  } phases[] = {{200, "ab"},         {400, "ab"},         {600, "a<cursor>b"}, {800, "ab"},
                {1000, "ab"},        {1200, "ab"},        {1400, "a<cursor>b"}, {1600, "ab"}};
  int now = 0;
  for (const auto& p : phases) {
    Tick(p.at - now);
    now = p.at;
    EXPECT_EQ(Shown("e"), p.shown) << p.at << " ms";
  }

  // The caret shows on the screen after the text.
  e->SetCursor(2);
  ASSERT_EQ(Shown("e"), "ab");
  Draw();
  const std::pair<int, int> plain = InkSpan(10, 30);
  Tick(600);  // 2200: second half
  ASSERT_EQ(Shown("e"), "ab<cursor>");
  Draw();
  const std::pair<int, int> withCaret = InkSpan(10, 30);
  EXPECT_EQ(withCaret.first, plain.first);
  EXPECT_GT(withCaret.second, plain.second);

  // Another field takes the focus: this one is plain at once, the other
  // blinks.
  mWm->SetFocus(Field("o"));
  EXPECT_EQ(Shown("e"), "ab");
  EXPECT_EQ(Shown("o"), "<cursor>");
  Tick(200);
  EXPECT_EQ(Shown("e"), "ab");
}

TEST_F(TextEdits, TypedMarkupShowsAsTyped) {
  // References: the escaped text, and the same text read as markup.
  ASSERT_TRUE(Build("TextEdit { name = 'e', x = 10, y = 10, w = 200, h = 20 },"
                    "Text { name = 'lit', x = 10, y = 50, w = 200, h = 20, label = '\\\\<b>x' },"
                    "Text { name = 'markup', x = 10, y = 90, w = 200, h = 20, label = '<b>x' }"));
  TTextEdit* e = Field("e");
  ASSERT_NE(e, nullptr);
  mWm->SetFocus(e);
  Type("<b>x");
  EXPECT_EQ(e->GetText(), str("<b>x"));
  EXPECT_EQ(Eval("GetLabel('e')"), "<b>x");
  Draw();
  const std::vector<std::string> typed = Ink(10);
  EXPECT_EQ(typed, Ink(50)) << "shown as typed";
  EXPECT_NE(typed, Ink(90)) << "not read as markup";

  // A typed caret tag is text too; the real one is the only tag.
  e->SetText(str());
  Type("<cursor>");
  EXPECT_EQ(e->GetText(), str("<cursor>"));
  Tick(600);
  EXPECT_EQ(Shown("e"), "\\<cursor><cursor>");
}

TEST_F(TextEdits, EnterThatTheFieldRefusesPressesTheDefaultButton) {
  AddFile("up.png", jxtestimg::SolidPng(20, 20, 255, 0, 0));
  ASSERT_TRUE(Build("RecordingEdit { name = 'e', x = 0, y = 0, w = 200, h = 20 },"
                    "Button { name = 'ok', x = 0, y = 100, graphics = { 'up' }, default = true,"
                    " command = function() table.insert(gTestLog, 'ok') end }"));
  TRecordingEdit* e = Recording("e");
  ASSERT_NE(e, nullptr);
  mWm->SetFocus(e);
  Char(TEvent::kEnter);
  EXPECT_EQ(Eval("gTestLog[1]"), "ok");
  EXPECT_EQ(Log().find("msg:7:"), std::string::npos) << Log();

  // A field that takes Enter keeps it and reports a change.
  Lua("gTestLog = {}");
  e->mTakeEnter = true;
  Char(TEvent::kEnter);
  EXPECT_EQ(Log(), "msg:7:e");
  // Escape is always the dialog's.
  EXPECT_FALSE(e->OnChar(str(static_cast<int>(TEvent::kEscape))));
}

TEST_F(TextEdits, KeysUpToZWithoutCommandModifiersAreTheFields) {
  ASSERT_TRUE(Build("TextEdit { name = 'e', x = 0, y = 0, w = 200, h = 20 }"));
  TTextEdit* e = Field("e");
  const struct {
    int key;
    unsigned modifiers;
    bool taken;
  } keys[] = {
      {'A', 0, true},
      {'A', TEvent::kShiftModifier, true},
      {'A', TEvent::kControlModifier, false},
      {'S', TEvent::kAltModifier, false},
      {'5', 0, true},
      {TEvent::kEnter, 0, true},
      {'a', 0, false},  // above "Z"
  };
  for (const auto& k : keys)
    EXPECT_EQ(e->OnKeyDown(static_cast<signed char>(k.key), k.modifiers), k.taken) << k.key << "/" << k.modifiers;
}

TEST_F(TextEdits, PasteTakesTheClipboardCutToTheLengthAndStripped) {
  str clipboard;
  TTestPlatformServices services;
  services.clipboardText = [&] { return clipboard; };
  ASSERT_TRUE(Build("TextEdit { name = 'e', x = 0, y = 0, w = 200, h = 20, length = 5, ignore = '-' },"
                    "TextEdit { name = 'n', x = 0, y = 30, w = 200, h = 20, length = 5, utf8 = false }"));
  const struct {
    const char* field;
    const char* clip;
    const char* result;  // the text after the paste, from "old"
    bool message;
  } cases[] = {
      {"e", "hello world", "hello", true},
      {"e", "a-b\tc\nd", "abc", true},  // cut to five first, then stripped
      {"e", "h\xC3\xA9llo!", "h\xC3\xA9llo", true},
      {"e", "", "old", false},
      {"e", "--", "", true},
      {"n", "h\xC3\xA9llo", "old", false},  // not ASCII, and no utf8
      {"n", "abc", "abc", true},
  };
  for (const auto& c : cases) {
    TTextEdit* field = Field(c.field);
    ASSERT_NE(field, nullptr);
    field->SetText(str("old"));
    mWm->SetFocus(field);
    clipboard = str(c.clip);
    Lua("gTestLog = {}");
    TEvent paste(TEvent::kKeyDownEvent, 'V');
    paste.modifiers = TEvent::kControlModifier;
    EXPECT_TRUE(field->HandleEvent(&paste, false)) << c.clip;
    mWm->DispatchMessages();
    EXPECT_EQ(field->GetText(), str(c.result)) << c.clip;
    EXPECT_EQ(field->GetCursor(), field->GetText().length_u()) << c.clip;
    EXPECT_EQ(Log(), c.message ? std::string("msg:7:") + c.field : std::string()) << c.clip;
  }
}

TEST_F(TextEdits, EachFieldShowsTheKeyboardWithItsOwnTypeAndCapitalisation) {
  std::vector<std::string> requests;
  TTestPlatformServices services;
  services.keyboardRequest = [&](int request, const str&, int value) {
    if (request != TPlatformServices::kKeyboardText)
      requests.push_back(std::to_string(request) + "=" + std::to_string(value));
  };
  ASSERT_TRUE(Build("TextEdit { name = 'mail', x = 0, y = 0, w = 200, h = 20, keyboard = 'email',"
                    " capitalization = 'word' },"
                    "TextEdit { name = 'num', x = 0, y = 30, w = 200, h = 20, keyboard = 'number',"
                    " capitalization = 'none' },"
                    "TextEdit { name = 'plain', x = 0, y = 60, w = 200, h = 20 }"));
  // Platform values: e-mail 7, number pad 4, plain 1; words 1, none 0,
  // sentences 2. Each shows: type (3), capitalisation (4), show (0).
  const struct {
    const char* field;
    std::vector<std::string> requests;
  } cases[] = {
      {"mail", {"3=7", "4=1", "0=0"}},
      {"num", {"3=4", "4=0", "0=0"}},
      {"plain", {"3=1", "4=2", "0=0"}},
      {"mail", {"3=7", "4=1", "0=0"}},
  };
  for (const auto& c : cases) {
    requests.clear();
    mWm->SetFocus(Field(c.field));
    EXPECT_EQ(requests, c.requests) << c.field;
  }

  // A field the focus left does not hide the keyboard when it goes; the
  // focused one does, as does losing the focus.
  requests.clear();
  mWm->SafeDestroyWindow(Field("num"));
  mWm->ClearDestroyedWindows();
  EXPECT_TRUE(requests.empty());
  mWm->SafeDestroyWindow(Field("mail"));
  mWm->ClearDestroyedWindows();
  EXPECT_EQ(requests, (std::vector<std::string>{"1=0"}));
  requests.clear();
  Field("plain")->OnLoseFocus(nullptr);
  EXPECT_EQ(requests, (std::vector<std::string>{"1=0"}));
}

TEST_F(TextEdits, TheScriptTypeTakesItsLabelLiterallyAndATapGivesTheFocus) {
  AddFile("strings.xml",
          "<?xml version=\"1.0\"?><Workbook><Worksheet><Table><Row><Cell><Data>title</Data></Cell>"
          "<Cell><Data>Test Game</Data></Cell></Row></Table></Worksheet></Workbook>");
  auto table = std::make_unique<TStringTable>();
  ASSERT_TRUE(table->LoadStringTable(str("strings.xml")));
  TEngineServices::Get().mStringTable.Own(std::move(table));
  mWm->EnableStringTable(true);
  ASSERT_TRUE(Build("TextEdit { name = 'e', x = 0, y = 0, w = 200, h = 20, label = 'title' },"
                    "Text { name = 't', x = 0, y = 30, w = 200, h = 20, label = 'title' }"));
  TTextEdit* e = Field("e");
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->GetTypeName(), "TTextEdit");
  EXPECT_NE(TWindow::GetCast<TText>(e), nullptr);
  EXPECT_EQ(e->GetText(), str("title"));
  EXPECT_EQ(Eval("GetLabel('t')"), "Test Game") << "the table is on again after the field";
  EXPECT_TRUE(mWm->IsStringTableEnabled());

  Tap(20, 10);
  EXPECT_EQ(mWm->GetFocus(), e);
}

TEST_F(TextEdits, ANegativeLengthTakesNothingAndSaysSo) {
  TDbgCapture lines;
  ASSERT_TRUE(Build("TextEdit { name = 'e', x = 0, y = 0, w = 200, h = 20, length = -2 }"));
  EXPECT_EQ(lines.Count("Style \"length\" of \"e\" = -2"), 1u);
  TTextEdit* e = Field("e");
  mWm->SetFocus(e);
  EXPECT_FALSE(e->OnChar(str("a")));
  EXPECT_EQ(e->GetText(), str());
}

}  // namespace
}  // namespace jxtest
