// The window script's sprite half: sprite descriptions built through the
// chunk's MakeSpriteLibrary and DoSprite, the sprite globals, sprite types,
// and what the script wires up for its lifetime (the engine's
// windowScriptState hook, the game state's globals).
#include <string>

#include "core/game_state.h"
#include "core/services.h"
#include "core/sprite/sprite.h"
#include "support/window_system_fixture.h"

namespace jxtest {

namespace {

using WindowScriptSprites = WindowScriptFixture;

// Records what its post-children initialisation saw.
class TRecordingSprite : public TSprite {
 public:
  static int ClassId() {
    static const int sId = TSprite::RegisterClass<TRecordingSprite>("TRecordingSprite");
    return sId;
  }
  const char* GetTypeName() const override { return "TRecordingSprite"; }
  bool IsKindOf(int id) const override { return id == ClassId() || TSprite::_IsKindOf(id); }
  bool _IsKindOf(int id) const override { return id == ClassId() || TSprite::_IsKindOf(id); }
  void PostChildrenInit(TWindowStyle& style) override {
    mChildrenAtPostInit = static_cast<int>(mChildren.size());
    mTag = style.GetString(str("tag"), str("none"));
  }
  int mChildrenAtPostInit = -1;
  str mTag;
};

std::string Names(const std::shared_ptr<TSprite>& sprite) {
  std::string out;
  for (const auto& child : sprite->mChildren) out += (out.empty() ? "" : ",") + std::string(child->mName.get_utf8());
  return out;
}

}  // namespace

TEST_F(WindowScriptSprites, DescriptionsBuildTheTreeUnderTheRootSprite) {
  ASSERT_TRUE(mScript->AddSpriteType(str("Recorder"), TRecordingSprite::ClassId()));
  const std::shared_ptr<TSprite> root = mScript->GetRootSprite();
  ASSERT_NE(root, nullptr);
  jxLuaRunMain(mScript, R"(
    MakeSpriteLibrary{
      Sprite{ name = "hud", layer = 2, x = 10, y = 20,
        Recorder{ name = "badge", tag = "b", Sprite{ name = "dot" }, Sprite{ name = "ring" } },
        Sprite{ name = "icon", layer = -1 },
      },
      Sprite{ name = "back", layer = 1, geometry = "100x50+10+20" },
    })");
  // Children sorted by layer at every level; each names its parent.
  EXPECT_EQ(Names(root), "back,hud");
  const std::shared_ptr<TSprite> hud = root->GetChildSprite(str("hud"), 1);
  ASSERT_NE(hud, nullptr);
  EXPECT_EQ(hud->mParent, root.get());
  EXPECT_EQ(Names(hud), "icon,badge");
  EXPECT_FLOAT_EQ(hud->mDrawSpec.mMatrix.m[2][0], 10.0f);
  EXPECT_FLOAT_EQ(hud->mDrawSpec.mMatrix.m[2][1], 20.0f);
  const std::shared_ptr<TSprite> back = root->GetChildSprite(str("back"), 1);
  ASSERT_NE(back, nullptr);
  EXPECT_FLOAT_EQ(back->mDrawSpec.mMatrix.m[2][0], 60.0f);
  EXPECT_FLOAT_EQ(back->mDrawSpec.mMatrix.m[2][1], 45.0f);
  // The registered class was made, and its post-initialisation ran after
  // its children with its own table as style.
  const auto badge = root->GetChildSprite(str("badge"), -1)->GetCast<TRecordingSprite>();
  ASSERT_NE(badge, nullptr);
  EXPECT_EQ(badge->mParent, hud.get());
  EXPECT_EQ(Names(badge), "dot,ring");
  EXPECT_EQ(badge->mChildrenAtPostInit, 2);
  EXPECT_EQ(badge->mTag, str("b"));
  // Every description popped itself: the root is the current sprite again.
  ASSERT_EQ(mScript->GetSpriteStack().size(), 1u);
  EXPECT_EQ(mScript->GetSpriteStack().back(), root);
}

TEST_F(WindowScriptSprites, GlobalsKeepTheStackAndTheRootConsistent) {
  const std::shared_ptr<TSprite> root = mScript->GetRootSprite();
  jxLuaRunMain(mScript, "MakeSpriteLibrary{ Sprite{ name = 'a', Sprite{ name = 'a1' } }, Sprite{ name = 'b' } }");
  const std::weak_ptr<TSprite> a = root->GetChildSprite(str("a"), 1);
  ASSERT_FALSE(a.expired());
  struct SStep {
    const char* lua;
    const char* rootChildren;
    size_t stack;
  };
  const SStep steps[] = {
      // An unknown type makes nothing and leaves the stack alone.
      {"CreateSprite{ typename = 'Nope', name = 'n' }", "a,b", 1},
      // The root is never popped.
      {"PostCreateSprite({}, 'x')", "a,b", 1},
      // RemoveSprite looks one level deep: a grandchild stays.
      {"RemoveSprite('a1')", "a,b", 1},
      {"RemoveSprite('missing')", "a,b", 1},
      {"RemoveSprite('a')", "b", 1},
      // A sprite being built is the current one until its post-creation.
      {"local t = { name = 'c' } Sprite(t) CreateSprite(t)", "b,c", 2},
      {"local t = { name = 'c1' } Sprite(t) CreateSprite(t)", "b,c", 3},
      {"PostCreateSprite({}, '')", "b,c", 2},
      // A new library starts at the root again.
      {"InitSpriteLibrary()", "b,c", 1},
  };
  for (const SStep& step : steps) {
    jxLuaRunMain(mScript, step.lua);
    EXPECT_EQ(Names(root), step.rootChildren) << step.lua;
    EXPECT_EQ(mScript->GetSpriteStack().size(), step.stack) << step.lua;
  }
  // The removed sprite went with its list; the one built inside "c" is its child.
  EXPECT_TRUE(a.expired());
  EXPECT_EQ(Names(root->GetChildSprite(str("c"), 1)), "c1");
}

TEST_F(WindowScriptSprites, AddSpriteTypeReplacesAnEarlierOneAndRefusesNamesThatAreNotLuaNames) {
  EXPECT_EQ(mScript->GetSpriteType(str("Sprite")), TSprite::ClassId());
  EXPECT_TRUE(mScript->AddSpriteType(str("Thing"), TSprite::ClassId()));
  EXPECT_TRUE(mScript->AddSpriteType(str("Thing"), TRecordingSprite::ClassId()));
  EXPECT_EQ(mScript->GetSpriteType(str("Thing")), TRecordingSprite::ClassId());
  jxLuaRunMain(mScript, "MakeSpriteLibrary{ Thing{ name = 'thing' } }");
  const auto thing = mScript->GetRootSprite()->GetChildSprite(str("thing"), 1);
  ASSERT_NE(thing, nullptr);
  EXPECT_STREQ(thing->GetTypeName(), "TRecordingSprite");

  jxLuaRunMain(mScript, "gCanary = 1");
  TDbgCapture log;
  for (const char* bad : {"x(t) end gCanary = nil --", "", "1abc", "end", "a.b", "a b"}) {
    EXPECT_FALSE(mScript->AddSpriteType(str(bad), TSprite::ClassId())) << bad;
    EXPECT_EQ(mScript->GetSpriteType(str(bad)), 0) << bad;
  }
  EXPECT_EQ(log.Count("is not a Lua name"), 6u);
  // The injected text never ran.
  EXPECT_EQ(Eval("gCanary"), "1");
}

TEST_F(WindowScriptSprites, TheScriptAnswersTheStateHookAndReleasesItsSpritesWhileItLives) {
  lua_State* (*hook)() = TEngineServices::Get().GetLifecycleHooks().windowScriptState;
  ASSERT_NE(hook, nullptr);
  EXPECT_EQ(hook(), mScript->GetOwnState());

  const int before = TSprite::GetLiveCount();
  {
    // A second script answers while it lives; then the attached one again.
    auto other = std::make_unique<TWindowScript>();
    EXPECT_EQ(TEngineServices::Get().GetLifecycleHooks().windowScriptState(), other->GetOwnState());
    jxLuaRunMain(other.get(), "MakeSpriteLibrary{ Sprite{ name = 'a', Sprite{} }, Sprite{} }");
    EXPECT_EQ(TSprite::GetLiveCount(), before + 4);
  }
  // Its root and every sprite under it went with it.
  EXPECT_EQ(TSprite::GetLiveCount(), before);
  EXPECT_EQ(TEngineServices::Get().GetLifecycleHooks().windowScriptState(), mScript->GetOwnState());

  mWm->AttachWindowScript(new TWindowScript());
  mScript = mWm->GetScript();
  EXPECT_EQ(TEngineServices::Get().GetLifecycleHooks().windowScriptState(), mScript->GetOwnState());
  mWm->AttachWindowScript(nullptr);
  mScript = nullptr;
  EXPECT_EQ(TEngineServices::Get().GetLifecycleHooks().windowScriptState, nullptr);
}

TEST_F(WindowScriptSprites, TheGameStateGlobalsReachTheStore) {
  TGameState* store = TGameState::GetInstance();
  ASSERT_NE(store, nullptr);
  jxLuaRunMain(mScript, "_SetState('level', '3') _SetState('++score', 'ignored')");
  EXPECT_EQ(store->GetState(str("level")), str("3"));
  EXPECT_EQ(Eval("GetState('score')"), "1");
  EXPECT_EQ(Eval("QueryMuteGame()"), "false");
  store->SetState(str("mute"), str("1"));
  EXPECT_EQ(Eval("QueryMuteGame()"), "true");
  EXPECT_EQ(Eval("QueryRestartMode()"), "false");
  EXPECT_EQ(Eval("QueryJumpToMenu()"), "false");
}

}  // namespace jxtest
