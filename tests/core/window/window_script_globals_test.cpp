// The window script's Lua globals, called from Lua as screens call them.
#include "core/asset.h"
#include "core/config.h"
#include "core/file/file.h"
#include "base/random.h"
#include "support/window_system_fixture.h"

namespace jxtest {

namespace {

using WindowScriptGlobals = WindowScriptFixture;

// One Lua expression and the text that Eval must answer for it. Eval wraps the expression in
// tostring, so numbers, booleans and nil are expected as strings such as "2", "false" and "nil".
struct SCase {
  const char* expression;
  const char* expected;
};

}  // namespace

TEST_F(WindowScriptGlobals, AnswerAsScreensExpect) {
  // tostring keeps only its first argument, so select(2, ...) is what brings the second result,
  // the hot key, into view. A label without '&' gives an empty key, not nil. The doubled
  // backslashes leave \195\169 for Lua to decode into the two UTF-8 bytes of one non-ASCII letter,
  // which also gives an empty key.
  const SCase cases[] = {
      {"select(1, StripKeyFromLabel('&Play'))", "Play"},
      {"select(2, StripKeyFromLabel('&Play'))", "@P"},
      {"select(1, StripKeyFromLabel('Play'))", "Play"},
      {"select(2, StripKeyFromLabel('Play'))", ""},
      {"select(2, StripKeyFromLabel('x&\\195\\169'))", ""},
      {"TagHotKey('P', 'Replay')", "Re<u>p</u>lay"},
      {"TagHotKey('', 'Replay')", "Replay"},
      {"TagHotKey('z', 'Replay')", "Replay"},
      {"GetLabel('ok')", "ok_is_not_found"},
      {"_GetString('#x')", "x"},
      {"GetString('greeting', 'Ann', 3)", "Hello Ann, you reached level 3"},
      {"JsonStringify({1, 'two', true})", "[ 1, \"two\", true ]"},
      {"JsonParse('{\"a\":[1,2]}').a[2]", "2"},
      {"JsonParse('{broken')", "nil"},
      {"_StartMovie('intro.mov', true, true)", "false"},
      {"_IsMoviePlaying()", "false"},
      {"IsMovieReady()", "false"},
      {"_GetMovieVariable('v', 'dflt')", "dflt"},
      {"_SetMovieVariable('v', '1')", "false"},
      {"GetConfig('gamename', 'none')", "scripttest"},
      {"GetConfig('nosuchkey', 'none')", "none"},
      {"GetWindowDepth()", "1"},
      {"StringToClipboard('x')", "false"},
  };
  for (const SCase& c : cases) EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;
  // The platform turned the string table on when "strings.xml" loaded.
  EXPECT_TRUE(mWm->IsStringTableEnabled());
  // The call answers true although it turns the table off, so its result must not be read as the
  // new state.
  EXPECT_TRUE(mScript->EnableStringTable(false));
  EXPECT_FALSE(mWm->IsStringTableEnabled());
}

TEST_F(WindowScriptGlobals, SecretConfigurationKeysAreRefusedWithOneLineThatNamesTheKey) {
  // The key really has a value here, so a "fallback" answer below can only come from the refusal
  // and not from a missing setting.
  ASSERT_EQ(TConfig::Get(str("encryptionkey")), str("s3cr3t-k3y"));
  TDbgCapture log;
  EXPECT_EQ(Eval("GetConfig(kEncryptionKey, 'fallback')"), "fallback");
  EXPECT_EQ(Eval("GetConfig('EncryptionKey', 'fallback')"), "fallback");
  EXPECT_EQ(Eval("IsEnabled('installkey')"), "false");
  EXPECT_EQ(Eval("GetConfig('device.secureUDID', '')"), "");
  // Four lookups, four lines: a different letter case, IsEnabled and an empty default are each
  // refused and reported like the plain GetConfig call.
  EXPECT_EQ(log.Count("secret key"), 4u);
  EXPECT_TRUE(log.Contains("\"encryptionkey\""));
  EXPECT_FALSE(log.Contains("s3cr3t"));
}

TEST_F(WindowScriptGlobals, WindowsAreBuiltAddressedAndDestroyedByName) {
  const size_t before = mScript->GetWindowStack().size();
  // An unknown type creates nothing and leaves the stack as it was.
  EXPECT_EQ(Eval("select('#', GenericCreate({typename = 'NoSuchType'}))"), "0");
  EXPECT_EQ(mScript->GetWindowStack().size(), before);
  // PopWindow with one entry keeps it.
  ASSERT_EQ(mScript->GetWindowStack().size(), 1u);
  jxLuaRunMain(mScript, "PopWindow()");
  EXPECT_EQ(mScript->GetWindowStack().size(), 1u);

  // PushModal answers the new modal's id.
  const std::string id = Eval("PushModal('dlg')");
  // With no modal open the top modal window is the screen itself, hence the check against mScreen
  // rather than null alone.
  TModalWindow* dlg = mWm->GetTopModalWindow();
  ASSERT_NE(dlg, mScreen);
  EXPECT_EQ(id, dlg->GetID().get_utf8());
  EXPECT_EQ(Eval("GetWindowDepth()"), "2");
  EXPECT_EQ(mScript->GetCurrentWindow(), dlg);

  // No parent is named, so the box lands in the current window, which is dlg. Building it must not
  // leave the box as the current window, or later windows would nest inside it.
  jxLuaRunMain(mScript, "ColorBox({name = 'box', x = 5, y = 6, w = 20, h = 10})()");
  TWindow* box = dlg->GetChildWindow(str("box"), -1);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(mScript->GetCurrentWindow(), dlg);
  EXPECT_EQ(Eval("gDialogWidth .. 'x' .. gDialogHeight"), "20x10");
  // The window exists but holds no text, which gets a different answer from the "_is_not_found" of
  // an unknown name.
  EXPECT_EQ(Eval("GetLabel('box')"), "box_is_not_a_TText_window_or_TButton");

  EXPECT_EQ(Eval("SetWindowVisible('box', false)"), "true");
  EXPECT_FALSE(box->IsVisible());
  EXPECT_EQ(Eval("SetWindowVisible('box', true)"), "true");
  EXPECT_TRUE(box->IsVisible());
  EXPECT_EQ(Eval("SetWindowVisible('nobox', true)"), "false");

  // kCenter takes the box's width into account, (320 - 20) / 2 = 150, but kMax does not subtract
  // its height: the top becomes 480, one past the last row, 479.
  jxLuaRunMain(mScript, "SetPosition('box', kCenter, kMax)");
  TRect r;
  box->GetWindowRect(&r);
  EXPECT_EQ(r.left, (320 - 20) / 2);
  EXPECT_EQ(r.top, 480);

  // The name stops resolving at once while the object itself waits on the pending list. The box
  // pointer is therefore used only before the next Frame.
  jxLuaRunMain(mScript, "DestroyWindow('box')");
  EXPECT_EQ(dlg->GetChildWindow(str("box"), -1), nullptr);
  EXPECT_TRUE(mWm->IsPendingDestroy(box));
  Frame();

  jxLuaRunMain(mScript, "DoPopModal('dlg')");
  EXPECT_EQ(mWm->GetTopModalWindow(), mScreen);
  EXPECT_EQ(Eval("GetWindowDepth()"), "1");
}

// A window that refuses every parent; counts its destructions.
class TRefusingWindow : public TWindow {
 public:
  static int ClassId() {
    static const int sId = TWindow::RegisterClass<TRefusingWindow>("TRefusingWindow");
    return sId;
  }
  const char* GetTypeName() const override { return "TRefusingWindow"; }
  bool IsKindOf(int id) const override { return id == ClassId() || TWindow::_IsKindOf(id); }
  bool _IsKindOf(int id) const override { return id == ClassId() || TWindow::_IsKindOf(id); }
  bool OnNewParent() override { return false; }
  ~TRefusingWindow() override { ++sDestroyed; }
  // Static, because it must outlive the instances it counts; a test sets it to 0 before relying on
  // it.
  static inline int sDestroyed = 0;
};

TEST_F(WindowScriptGlobals, ARefusedWindowIsDestroyedOnceAndAPlainWindowStandsInForIt) {
  ASSERT_TRUE(mWm->AddWindowType(str("Refuser"), TRefusingWindow::ClassId()));
  TRefusingWindow::sDestroyed = 0;
  jxLuaRunMain(mScript, "Refuser({name = 'stand_in', w = 7, h = 3})()");
  TWindow* made = mScreen->GetChildWindow(str("stand_in"), -1);
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->GetTypeName(), "TWindow");
  EXPECT_EQ(made->GetWindowWidth(), 7);
  // The count is read after a frame so that a deferred deletion is included; exactly 1 rules out
  // both a leak and a second deletion.
  Frame();
  EXPECT_EQ(TRefusingWindow::sDestroyed, 1);
}

TEST_F(WindowScriptGlobals, RandomNumbersComeFromThePlatformGenerator) {
  TRandom* random = TEngineServices::Get().GetSharedRandom();
  ASSERT_NE(random, nullptr);
  random->Seed(1234);
  std::vector<int> expected;
  for (int i = 0; i < 5; ++i) expected.push_back(random->RandRange(1, 6));
  // Seeding again replays the sequence. Each Eval must draw exactly one number, since one extra
  // draw would shift all the later ones.
  random->Seed(1234);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Eval("RandRange(1, 6)"), std::to_string(expected[i]));
  random->Seed(99);
  const float f = TPlatform::GetInstance()->RandFloat();
  random->Seed(99);
  // Lua 5.1 prints numbers with 14 significant digits, more than a float needs, so the trip
  // through text loses nothing.
  EXPECT_FLOAT_EQ(std::stof(Eval("RandFloat()")), f);
}

TEST_F(WindowScriptGlobals, AddWindowTypeTwiceReplacesTheFirstAndRefusesNamesThatAreNotLuaNames) {
  EXPECT_TRUE(mWm->AddWindowType(str("Box2"), TModalWindow::ClassId()));
  EXPECT_TRUE(mWm->AddWindowType(str("Box2"), TColorBox::ClassId()));
  EXPECT_EQ(mScript->GetWindowType(str("Box2")), TColorBox::ClassId());
  jxLuaRunMain(mScript, "Box2({name = 'second'})()");
  TWindow* made = mScreen->GetChildWindow(str("second"), -1);
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->GetTypeName(), "TColorBox");

  TDbgCapture log;
  // In order: text that would run as code if pasted into Lua source, an empty name, a leading
  // digit, a reserved word, a dot and a space.
  for (const char* bad : {"x(t) end os = nil --", "", "1abc", "end", "a.b", "a b"}) {
    EXPECT_FALSE(mWm->AddWindowType(str(bad), TColorBox::ClassId())) << bad;
    // 0 is the answer for a type that is not registered, so a refused name leaves no entry behind.
    EXPECT_EQ(mScript->GetWindowType(str(bad)), 0) << bad;
  }
  EXPECT_EQ(log.Count("is not a Lua name"), 6u);
}

TEST_F(WindowScriptGlobals, LoadKeepsAssetsAliveAndUnloadDropsThem) {
  jxTestWriteFile(mSandbox->Content("assets/list.lua"), "shots = { 'test_dialog.lua', 'bad_runtime.lua' }\n");
  // SetUp assembled the services before list.lua was written, so the resources are scanned again
  // for Load to find it.
  TFile::ShutDownFileSystem();
  TFile::ScanForResources();
  TAssetManager* assets = TAssetManager::GetInstance();
  ASSERT_NE(assets, nullptr);
  jxLuaRunMain(mScript, "Load('list.lua', 'shots')");
  // One loader stands for the whole list, although it names two assets.
  EXPECT_EQ(mScript->GetLoaderCount(), 1u);
  EXPECT_NE(assets->GetAsset(str("test_dialog.lua")), nullptr);
  EXPECT_NE(assets->GetAsset(str("bad_runtime.lua")), nullptr);
  // The same file and table name as in Load pick the loader to drop; with it gone neither asset
  // can be looked up any more.
  jxLuaRunMain(mScript, "Unload('list.lua', 'shots')");
  EXPECT_EQ(mScript->GetLoaderCount(), 0u);
  EXPECT_EQ(assets->GetAsset(str("test_dialog.lua")), nullptr);
  EXPECT_EQ(assets->GetAsset(str("bad_runtime.lua")), nullptr);
}

}  // namespace jxtest
