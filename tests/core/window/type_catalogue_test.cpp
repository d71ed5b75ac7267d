// The type catalogue and class identity as the game uses them: a window
// type and a sprite type of its own, declared with the identity macro and
// put into the catalogue once at start, are made from Lua by every window
// script made afterwards; the engine's own types come from the same
// catalogue; a reset takes the game's types back.
#include <gtest/gtest.h>
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>

#include <optional>
#include <set>
#include <string>

#include "core/bootstrapper.h"
#include "core/classidentity.h"
#include "core/classregistry.h"
#include "core/platform.h"
#include "core/services.h"
#include "core/sprite/animated_sprite.h"
#include "core/sprite/sprite.h"
#include "core/window/button.h"
#include "core/window/image.h"
#include "core/window/layered_window.h"
#include "core/window/message.h"
#include "core/window/modal_window.h"
#include "core/window/screen.h"
#include "core/window/slider.h"
#include "core/window/swipe_window.h"
#include "core/window/text_edit.h"
#include "core/window/text_window.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "core/window/window_style.h"
#include "core/window/window_types.h"
#include "core/window/xsell_window.h"
#include "support/app_sandbox.h"

namespace jxtest {
namespace {

using namespace CV52;

// A window of the game's own, as the game writes one.
class TGuestWindow : public TWindow {
 public:
  JX_CLASS_IDENTITY(TGuestWindow, TWindow)
  void Init(TWindowStyle& style) override {
    TWindow::Init(style);
    mMood = style.GetString(str("mood"), str("none"));
  }
  str mMood;
};

// A sprite of the game's own.
class TGuestSprite : public TSprite {
 public:
  JX_CLASS_IDENTITY(TGuestSprite, TSprite)
  void PostChildrenInit(TWindowStyle& style) override { mMood = style.GetString(str("mood"), str("none")); }
  str mMood;
};

// Runs `source` on the script's main state; true when it ran.
bool RunLua(TWindowScript* script, const std::string& source) {
  lua_State* L = script->GetOwnState();
  const int height = lua_gettop(L);
  const bool ok = luaL_loadstring(L, source.c_str()) == 0 && lua_pcall(L, 0, 0, 0) == 0;
  if (!ok) ADD_FAILURE() << "Lua: " << (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
  lua_settop(L, height);
  return ok;
}

class TypeCatalogue : public testing::Test {
 protected:
  void SetUp() override {
    // The sandbox resets the services context, as a new process has it.
    mSandbox.emplace("jxtypes", TAppSandbox::InfoPlist("org.test.types"), "<settings/>");
    ASSERT_TRUE(mSandbox->Ok());
  }
  void TearDown() override {
    mBoot.DestroyServices();
    mSandbox.reset();
  }

  // Starts the engine, which makes the first window script, and gives the
  // window manager a screen for scripts to build windows in.
  void StartEngine() {
    jxCVInit();
    mBoot.AssembleServices();
    mWm = TWindowManager::GetInstance();
    ASSERT_NE(mWm, nullptr);
    ASSERT_NE(mWm->GetScript(), nullptr);
    mScreen = new TScreen();
    mWm->SetScreen(mScreen);
    mScreen->SetWindowSize(320, 480);
  }

  // The script builds a window and a sprite of every `types` name; each is
  // found as an object of the class the name stands for.
  void ExpectGuestsMadeFromLua(TWindowScript* script, const std::string& round) {
    SCOPED_TRACE(round);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->GetWindowType(str("Guest")), TGuestWindow::ClassId());
    EXPECT_EQ(script->GetSpriteType(str("GuestSprite")), TGuestSprite::ClassId());
    const std::string window = "w_" + round;
    const std::string sprite = "s_" + round;
    RunLua(script, "Guest({name = '" + window + "', mood = '" + round + "'})()");
    TGuestWindow* made = TWindow::GetCast<TGuestWindow>(mScreen->GetChildWindow(str(window.c_str()), -1));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->mMood, str(round.c_str()));
    RunLua(script, "MakeSpriteLibrary{ GuestSprite{ name = '" + sprite + "', mood = '" + round + "' } }");
    const std::shared_ptr<TSprite> child = script->GetRootSprite()->GetChildSprite(str(sprite.c_str()), 1);
    ASSERT_NE(child, nullptr);
    const std::shared_ptr<TGuestSprite> guest = child->GetCast<TGuestSprite>();
    ASSERT_NE(guest, nullptr);
    EXPECT_EQ(guest->mMood, str(round.c_str()));
    // The engine's own types come from the same catalogue.
    EXPECT_EQ(script->GetWindowType(str("Button")), TButton::ClassId());
    EXPECT_EQ(script->GetWindowType(str("XSellWindow")), TXSellWindow::ClassId());
    EXPECT_EQ(script->GetSpriteType(str("AnimatedSprite")), TAnimatedSprite::ClassId());
  }

  std::optional<TAppSandbox> mSandbox;
  TBootstrapper mBoot;
  TWindowManager* mWm = nullptr;
  TScreen* mScreen = nullptr;
};

TEST_F(TypeCatalogue, TypesAddedAtStartAreMadeFromLuaByEveryLaterWindowScript) {
  // The game, once at start.
  jxTypeCatalogue().AddWindowType(str("Guest"), TGuestWindow::ClassId());
  jxTypeCatalogue().AddSpriteType(str("GuestSprite"), TGuestSprite::ClassId());
  StartEngine();
  ExpectGuestsMadeFromLua(mWm->GetScript(), "first");
  // The first script is closed, then a second one is made.
  mWm->AttachWindowScript(nullptr);
  ASSERT_EQ(mWm->GetScript(), nullptr);
  mWm->AttachWindowScript(new TWindowScript());
  ExpectGuestsMadeFromLua(mWm->GetScript(), "second");
}

TEST_F(TypeCatalogue, ARegisteredSwipeWindowReachesTheScriptOfTheMomentAndTheNextOne) {
  StartEngine();
  EXPECT_EQ(mWm->GetScript()->GetWindowType(str("ScrollingWindow")), 0);
  ASSERT_TRUE(TSwipeWindow::Register());
  EXPECT_EQ(mWm->GetScript()->GetWindowType(str("ScrollingWindow")), TSwipeWindow::ClassId());
  mWm->AttachWindowScript(new TWindowScript());
  EXPECT_EQ(mWm->GetScript()->GetWindowType(str("ScrollingWindow")), TSwipeWindow::ClassId());
}

TEST_F(TypeCatalogue, AReplacedNameStandsForTheNewClassAndAResetTakesTheGameTypesBack) {
  TTypeCatalogue& types = jxTypeCatalogue();
  const size_t engineTypes = types.GetTypes().size();
  types.AddWindowType(str("Guest"), TText::ClassId());
  types.AddSpriteType(str("Guest"), TGuestSprite::ClassId());
  types.AddWindowType(str("Guest"), TGuestWindow::ClassId());
  // One entry per family and name; the replaced one is applied last.
  ASSERT_EQ(types.GetTypes().size(), engineTypes + 2);
  EXPECT_EQ(types.GetTypes().back().mClassId, TGuestWindow::ClassId());
  EXPECT_EQ(types.Find(str("Guest"), TTypeCatalogue::kWindowType), TGuestWindow::ClassId());
  EXPECT_EQ(types.Find(str("Guest"), TTypeCatalogue::kSpriteType), TGuestSprite::ClassId());
  // A game may stand its own class in for an engine type.
  types.AddWindowType(str("Button"), TGuestWindow::ClassId());
  StartEngine();
  EXPECT_EQ(mWm->GetScript()->GetWindowType(str("Button")), TGuestWindow::ClassId());
  EXPECT_EQ(mWm->GetScript()->GetSpriteType(str("Guest")), TGuestSprite::ClassId());

  mBoot.DestroyServices();
  TEngineServices::Reset();
  TTypeCatalogue& fresh = jxTypeCatalogue();
  EXPECT_EQ(fresh.Find(str("Guest"), TTypeCatalogue::kWindowType), 0);
  EXPECT_EQ(fresh.Find(str("Guest"), TTypeCatalogue::kSpriteType), 0);
  EXPECT_EQ(fresh.Find(str("Button"), TTypeCatalogue::kWindowType), TButton::ClassId());
  EXPECT_EQ(fresh.GetTypes().size(), engineTypes);
}

// Identity from the macros: the registered name and the type name are the
// class's; a class made by number is made from its id, one that is not
// makes nothing; IsKindOf follows the bases and no further.
TEST(ClassIdentity, NamesIdsAndKindsFollowTheDeclaration) {
  TEngineServices::Reset();
  struct SCase {
    int id;
    const char* name;
    bool madeByNumber;
  };
  const SCase windows[] = {
      {TWindow::ClassId(), "TWindow", true},          {TLayeredWindow::ClassId(), "TLayeredWindow", false},
      {TButton::ClassId(), "TButton", true},          {TImage::ClassId(), "TImage", true},
      {TModalWindow::ClassId(), "TModalWindow", false}, {TScreen::ClassId(), "TScreen", false},
      {TSlider::ClassId(), "TSlider", true},          {TSwipeWindow::ClassId(), "TSwipeWindow", true},
      {TText::ClassId(), "TText", true},              {TTextEdit::ClassId(), "TTextEdit", true},
      {TXSellWindow::ClassId(), "TXSellWindow", true}, {TGuestWindow::ClassId(), "TGuestWindow", true},
  };
  std::set<int> ids;
  for (const SCase& c : windows) {
    SCOPED_TRACE(c.name);
    EXPECT_GT(c.id, 0);
    EXPECT_TRUE(ids.insert(c.id).second);
    EXPECT_STREQ(TClassRegistry::GetName(c.id), c.name);
    EXPECT_EQ(TClassRegistry::Find(c.name), c.id);
    TWindow* made = TWindow::CreateFromId(c.id);
    EXPECT_EQ(made != nullptr, c.madeByNumber);
    if (made) {
      EXPECT_STREQ(made->GetTypeName(), c.name);
      EXPECT_TRUE(made->IsKindOf(c.id));
      EXPECT_TRUE(made->_IsKindOf(TWindow::ClassId()));
      delete made;
    }
  }
  const SCase sprites[] = {{TSprite::ClassId(), "TSprite", true},
                           {TAnimatedSprite::ClassId(), "TAnimatedSprite", true},
                           {TGuestSprite::ClassId(), "TGuestSprite", true}};
  for (const SCase& c : sprites) {
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(TClassRegistry::GetName(c.id), c.name);
    const std::shared_ptr<TSprite> made = TSprite::CreateFromId(c.id);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->GetTypeName(), c.name);
    EXPECT_TRUE(made->IsKindOf(TSprite::ClassId()));
  }
  EXPECT_STREQ(TClassRegistry::GetName(TMessage::ClassId()), "TMessage");
  EXPECT_STREQ(TClassRegistry::GetName(TLuaMessageWrapper::ClassId()), "TLuaMessageWrapper");

  // A button is a layered window and a window, nothing else; the game's
  // window is a window.
  TWindow* button = TWindow::CreateFromId(TButton::ClassId());
  ASSERT_NE(button, nullptr);
  for (int base : {TButton::ClassId(), TLayeredWindow::ClassId(), TWindow::ClassId()}) {
    EXPECT_TRUE(button->IsKindOf(base)) << TClassRegistry::GetName(base);
    EXPECT_TRUE(button->_IsKindOf(base)) << TClassRegistry::GetName(base);
  }
  for (int other : {TModalWindow::ClassId(), TText::ClassId(), TGuestWindow::ClassId(), TSprite::ClassId(), 0}) {
    EXPECT_FALSE(button->IsKindOf(other)) << other;
    EXPECT_FALSE(button->_IsKindOf(other)) << other;
  }
  EXPECT_NE(TWindow::GetCast<TLayeredWindow>(button), nullptr);
  EXPECT_EQ(TWindow::GetCast<TGuestWindow>(button), nullptr);
  delete button;
  TGuestWindow guest;
  EXPECT_TRUE(guest.IsKindOf(TWindow::ClassId()));
  EXPECT_FALSE(guest.IsKindOf(TButton::ClassId()));
  EXPECT_EQ(TWindow::GetCast<TGuestWindow>(&guest), &guest);
}

}  // namespace
}  // namespace jxtest
