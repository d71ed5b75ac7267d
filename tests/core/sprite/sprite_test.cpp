// The sprite scene graph without a screen: bounds and hit tests, child
// insertion, order and lookup, class ids, initialisation from style tables
// and the live count in the configuration.
#include <gtest/gtest.h>

#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <lua5.1/lualib.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/anim/animated_texture.h"
#include "core/asset.h"
#include "core/config.h"
#include "base/debug.h"
#include "core/lua/lua_table.h"
#include "core/services.h"
#include "core/sprite/sprite.h"
#include "core/texture/texture.h"
#include "core/window/window_style.h"

namespace {

using namespace CV52;

// A picture of a given size that records its draws.
class TFakeTexture : public TTexture {
 public:
  // The size is all that bounds and hit tests need from a picture, so these tests run without a GL
  // context.
  TFakeTexture(uint32_t w, uint32_t h) : mW(w), mH(h) {}
  using TTexture::DrawSprite;
  // Keeps a copy of the spec, so a test can compare what reached the texture after the call has
  // returned.
  void DrawSprite(const TDrawSpec& spec) override {
    ++mDraws;
    mLast = spec;
  }
  void CopyPixels(int, int, const TRect*, const std::shared_ptr<TTexture>&) override {}
  bool Lock(TColor32**, uint32_t*, ELockModes) override { return false; }
  void Unlock() override {}
  uint32_t GetWidth() override { return mW; }
  uint32_t GetHeight() override { return mH; }
  str GetName() override { return str("fake"); }
  bool IsSlow() override { return false; }
  bool IsRenderTarget() override { return false; }
  bool HasAlpha() override { return true; }
  void Clear() override {}
  bool Save(const str&, float) override { return false; }
  bool GetUV(float*, bool*) override { return false; }

  uint32_t mW, mH;
  int mDraws = 0;
  TDrawSpec mLast;
};

// A sprite class of the tests' own, made by number, that counts what its
// parent role is asked.
class TTestSprite : public TSprite {
 public:
  TTestSprite() : TSprite(0) {}
  const char* GetTypeName() const override { return "TTestSprite"; }
  // Matches its own id first and then hands the question to the base class, so an object of this
  // class also counts as a TSprite.
  bool IsKindOf(int id) const override { return id == ClassId() || TSprite::_IsKindOf(id); }
  bool _IsKindOf(int id) const override { return id == ClassId() || TSprite::_IsKindOf(id); }
  // The registration runs once, at the first call, and later calls answer the same id. Until
  // something calls ClassId() the registry does not know this class, so tests go through it
  // instead of holding a number.
  static int ClassId() {
    static const int sId = RegisterClass<TTestSprite>("TTestSprite");
    return sId;
  }
  // Counts the call and then does the real removal. The count lets a test see whether AddChild
  // detached the sprite through this virtual method or changed the child list directly.
  bool RemoveChild(std::shared_ptr<TSprite> child) override {
    ++mRemoves;
    return TSprite::RemoveChild(std::move(child));
  }
  int mRemoves = 0;
};

// Alpha and scale are 1 and no flags are set, so the sprite's matrix is a pure move and expected
// rectangles follow from adding positions.
std::shared_ptr<TSprite> At(float x, float y, std::shared_ptr<TTexture> texture = nullptr, int layer = 0) {
  std::shared_ptr<TSprite> s = TSprite::Create(layer, std::move(texture));
  s->mDrawSpec = TDrawSpec(TVec2(x, y), 1, 1, 0);
  return s;
}

std::shared_ptr<TSprite> Named(const char* name, int layer = 0) {
  std::shared_ptr<TSprite> s = TSprite::Create(layer, nullptr);
  s->mName = name;
  return s;
}

// Each name is followed by a space, the last one too, so expected strings end in a space, as in "a
// b ".
std::string ChildNames(const TSprite& parent) {
  std::string out;
  for (const auto& c : parent.mChildren) out += std::string(c->mName.get_utf8()) + " ";
  return out;
}

// The engine services are shared by the whole process. Resetting them on both sides of a test
// keeps what one test installs from reaching the next.
class SpriteFixture : public ::testing::Test {
 protected:
  void SetUp() override { TEngineServices::Reset(); }
  void TearDown() override { TEngineServices::Reset(); }
};

using SpriteGeometry = SpriteFixture;

// The empty rectangle is inside out, with left greater than right. No x can be at least 10000000
// and also below -10000000, so a hit test against it fails for any point, even the sprite's own
// position.
TEST_F(SpriteGeometry, ASpriteWithNothingHasTheEmptyRectangleAndIsNeverHit) {
  auto empty = At(5, 5);
  const TRect r = empty->GetRect(TDrawSpec(), -1);
  EXPECT_EQ(r.left, 10000000);
  EXPECT_EQ(r.top, 10000000);
  EXPECT_EQ(r.right, -10000000);
  EXPECT_EQ(r.bottom, -10000000);
  for (const TPoint p : {TPoint(0, 0), TPoint(5, 5), TPoint(-10000000, -10000000)})
    EXPECT_FALSE(empty->HitTest(p, TDrawSpec(), 0, -1)) << p.x;
}

TEST_F(SpriteGeometry, LeftAndTopEdgesHitRightAndBottomEdgesDoNot) {
  // 20 x 10 centred on (100, 50) under a parent at (10, 0): (100 .. 120, 45 .. 55).
  auto sprite = At(100, 50, std::make_shared<TFakeTexture>(20, 10));
  const TDrawSpec parent(TVec2(10, 0), 1, 1, 0);
  const TRect r = sprite->GetRect(parent, 0);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 45);
  EXPECT_EQ(r.right, 120);
  EXPECT_EQ(r.bottom, 55);
  const struct {
    TPoint p;
    bool hit;
  } cases[] = {
      {TPoint(100, 45), true},  {TPoint(119, 54), true},  {TPoint(110, 50), true},  {TPoint(120, 50), false},
      {TPoint(110, 55), false}, {TPoint(99, 50), false},  {TPoint(110, 44), false}, {TPoint(120, 55), false},
  };
  // The rectangle is half open: x runs from 100 to 119 and y from 45 to 54, which is exactly 20 by
  // 10 pixels. Two sprites placed edge to edge therefore never both claim the pixel on their
  // border.
  for (const auto& c : cases) EXPECT_EQ(sprite->HitTest(c.p, parent, 0, 0), c.hit) << c.p.x << "," << c.p.y;
  sprite->SetVisible(false);
  EXPECT_FALSE(sprite->HitTest(TPoint(110, 50), parent, 0, 0)) << "an invisible sprite is never hit";
}

// Truncation differs from rounding down only below zero: -1.75 becomes -1 and -0.75 becomes 0,
// where a floor would give -2 and -1.
TEST_F(SpriteGeometry, CornersAreTruncatedTowardZero) {
  auto sprite = At(-0.25f, 0.75f, std::make_shared<TFakeTexture>(3, 3));  // (-1.75 .. 1.25, -0.75 .. 2.25)
  const TRect r = sprite->GetRect(TDrawSpec(), 0);
  EXPECT_EQ(r.left, -1);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 1);
  EXPECT_EQ(r.bottom, 2);
}

// Positions add up down the tree: the child's centre is (50 + 100, 50 + 0) = (150, 50) and the
// grandchild's is (150, 50 + 100) = (150, 150). Depth 0 covers the own picture, each further level
// adds one generation, and -1 sets no limit. Visibility plays no part in the bounds.
TEST_F(SpriteGeometry, ChildrenAreMergedEvenWhenInvisibleAndDepthLimitsThem) {
  auto root = At(50, 50, std::make_shared<TFakeTexture>(10, 10));  // 45 .. 55
  auto child = At(100, 0, std::make_shared<TFakeTexture>(10, 10));  // 145 .. 155, 45 .. 55 after composition
  auto grandchild = At(0, 100, std::make_shared<TFakeTexture>(2, 2));  // 149 .. 151, 149 .. 151
  child->SetVisible(false);
  root->AddChild(child);
  child->AddChild(grandchild);
  const struct {
    int depth;
    TRect rect;
  } cases[] = {{0, TRect(45, 45, 55, 55)}, {1, TRect(45, 45, 155, 55)}, {2, TRect(45, 45, 155, 151)},
               {-1, TRect(45, 45, 155, 151)}};
  for (const auto& c : cases) {
    const TRect r = root->GetRect(TDrawSpec(), c.depth);
    EXPECT_EQ(r.left, c.rect.left) << c.depth;
    EXPECT_EQ(r.top, c.rect.top) << c.depth;
    EXPECT_EQ(r.right, c.rect.right) << c.depth;
    EXPECT_EQ(r.bottom, c.rect.bottom) << c.depth;
  }
  EXPECT_TRUE(root->HitTest(TPoint(150, 150), TDrawSpec(), 0, -1)) << "the visible root hits over its children";
  // At depth 1 the merged rectangle ends at y = 55, so the grandchild at y = 150 is out of reach.
  EXPECT_FALSE(root->HitTest(TPoint(150, 150), TDrawSpec(), 0, 1));
}

using SpriteTree = SpriteFixture;

// Two sprites share the name "x" on purpose: b is a direct child, and deep sits one level lower
// under a, which comes before b. Which of them is found depends on the depth limit, since a deeper
// match in an earlier branch wins once the limit lets the search reach it.
TEST_F(SpriteTree, GetChildSpriteSearchesPreOrderDownToTheDepth) {
  auto root = Named("root");
  auto a = Named("a", 1);
  auto b = Named("x", 2);
  auto deep = Named("x");
  auto deeper = Named("deeper");
  root->AddChild(a);
  root->AddChild(b);
  a->AddChild(deep);
  deep->AddChild(deeper);
  EXPECT_EQ(root->GetChildSprite(str("root"), 0), root);
  EXPECT_EQ(root->GetChildSprite(str("a"), 0), nullptr);
  EXPECT_EQ(root->GetChildSprite(str("a"), 1), a);
  EXPECT_EQ(root->GetChildSprite(str("x"), 1), b) << "depth 1: the direct children only";
  EXPECT_EQ(root->GetChildSprite(str("x"), 2), deep) << "pre-order: a's subtree before b";
  EXPECT_EQ(root->GetChildSprite(str("deeper"), 2), nullptr);
  EXPECT_EQ(root->GetChildSprite(str("deeper"), -1), deeper);
  EXPECT_EQ(root->GetChildSprite(str("X"), -1), nullptr) << "names compare exactly";
}

TEST_F(SpriteTree, AddChildMovesASpriteThroughItsOldParentsRemoveChild) {
  auto oldParent = std::make_shared<TTestSprite>();
  auto newParent = std::make_shared<TTestSprite>();
  auto child = Named("c");
  oldParent->AddChild(child);
  newParent->AddChild(child);
  // One counted removal shows that the move went through the old parent's virtual RemoveChild, so
  // a subclass that overrides it learns that it has lost a child.
  EXPECT_EQ(oldParent->mRemoves, 1);
  EXPECT_TRUE(oldParent->mChildren.empty());
  ASSERT_EQ(newParent->mChildren.size(), 1u);
  EXPECT_EQ(child->mParent, newParent.get());

  newParent->AddChild(child);
  EXPECT_EQ(newParent->mChildren.size(), 1u) << "adding a child twice changes nothing";
  // Adding to the present parent must return before the detaching step; a remove followed by an
  // insert would leave the same list but count 1 here.
  EXPECT_EQ(newParent->mRemoves, 0);

  // The child has a parent, just not this one. The call must answer false and leave the real
  // parent's list alone.
  EXPECT_FALSE(oldParent->RemoveChild(child)) << "not its child";
  EXPECT_EQ(newParent->mChildren.size(), 1u);
  EXPECT_FALSE(newParent->RemoveChild(nullptr));

  // A parent under its own child would make a loop: refused.
  child->AddChild(newParent);
  // Parents hold their children by shared handles, so a loop would keep both sprites alive for
  // good and send a walk down the tree round without end. The refusal must also leave newParent a
  // root.
  EXPECT_TRUE(child->mChildren.empty());
  EXPECT_EQ(newParent->mParent, nullptr);
  child->AddChild(child);
  EXPECT_TRUE(child->mChildren.empty());

  EXPECT_TRUE(newParent->RemoveChild(child));
  EXPECT_EQ(child->mParent, nullptr);
  EXPECT_TRUE(newParent->mChildren.empty());
}

TEST_F(SpriteTree, ChildrenSortByLayerAndEqualLayersKeepInsertionOrder) {
  auto parent = Named("p");
  // The layer is chosen by the first letter: 't' gives 2, 'm' gives -3 and anything else 0. The
  // sprites are added in neither rising nor falling order, so the sort has work to do.
  for (const char* n : {"two", "minus3", "zero"}) parent->AddChild(Named(n, n[0] == 't' ? 2 : n[0] == 'm' ? -3 : 0));
  EXPECT_EQ(ChildNames(*parent), "minus3 zero two ");

  // 40 siblings on one layer among others, well beyond the size where an
  // unstable sort would shuffle them.
  auto big = Named("big");
  // The fixed seed gives the same sequence in each run, so a failure can be repeated.
  std::mt19937 random(7);
  std::vector<std::shared_ptr<TSprite>> same;
  for (int i = 0; i < 40; ++i) {
    auto s = Named(std::to_string(i).c_str(), 5);
    same.push_back(s);
    // A second argument of true skips the sort. The "other" siblings take layers 0 to 10, so some
    // share layer 5 with the numbered ones. The last round (i = 39) skips both sorts, which leaves
    // the final order to ResortSprites.
    big->AddChild(s, i % 3 == 0);  // some insertions skip sorting
    big->AddChild(Named("other", static_cast<int>(random() % 11)), true);
  }
  big->ResortSprites();
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    std::vector<std::string> order;
    for (size_t i = 0; i < big->mChildren.size(); ++i) {
      if (i > 0) {
        EXPECT_LE(big->mChildren[i - 1]->mLayer, big->mChildren[i]->mLayer);
      }
      // An "other" sibling can land on layer 5 as well, so the layer alone does not pick out the
      // numbered sprites; the name has to be compared too.
      if (big->mChildren[i]->mLayer == 5 && big->mChildren[i]->mName != "other")
        order.push_back(big->mChildren[i]->mName.get_utf8());
    }
    // This stops the check before the loop below indexes past the end of a shorter list.
    ASSERT_EQ(order.size(), 40u);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(order[static_cast<size_t>(i)], std::to_string(i));
  };
  check("after ResortSprites");
  // Layer changes of other siblings re-sort the parent again and again.
  for (int round = 0; round < 30; ++round) {
    TSprite* other = nullptr;
    // Draws again until it hits an "other" sibling, because changing the layer of a numbered one
    // would spoil the order under test. Half of the 80 children qualify, so the loop soon ends.
    while (!other) {
      TSprite* s = big->mChildren[random() % big->mChildren.size()].get();
      if (s->mName == "other") other = s;
    }
    // Passing false makes the parent sort at once, so each round is another chance for equal
    // layers to change places.
    other->SetLayer(static_cast<int>(random() % 11), false);
  }
  check("after layer changes");

  // noResort leaves the list as it was until the next sort.
  same[0]->SetLayer(100, true);
  EXPECT_EQ(big->mChildren.front()->mLayer <= 5, true);
  EXPECT_NE(big->mChildren.back(), same[0]);
  big->ResortSprites();
  EXPECT_EQ(big->mChildren.back(), same[0]);
}

// The local handles a and b keep the children alive after the parent lets go of them, so their
// parent pointers can still be read.
TEST_F(SpriteTree, RemoveChildrenAndDestructionLeaveChildrenAsRoots) {
  auto parent = Named("p");
  auto a = Named("a"), b = Named("b");
  parent->AddChild(a);
  parent->AddChild(b);
  parent->RemoveChildren();
  EXPECT_TRUE(parent->mChildren.empty());
  EXPECT_EQ(a->mParent, nullptr);
  EXPECT_EQ(b->mParent, nullptr);

  parent->AddChild(a);
  // This drops the last handle and destroys the parent. The link up is a plain pointer that does
  // not keep the parent alive, so the destructor has to clear it in children that live on, or they
  // would point at freed memory.
  parent.reset();
  EXPECT_EQ(a->mParent, nullptr) << "a destroyed parent no longer names itself";
}

using SpriteClass = SpriteFixture;

TEST_F(SpriteClass, IdsComeFromTheSharedRegistryAndMakeSpritesByNumber) {
  EXPECT_GT(TSprite::ClassId(), 0);
  EXPECT_EQ(TSprite::ClassId(), TSprite::ClassId());
  EXPECT_NE(TTestSprite::ClassId(), TSprite::ClassId());
  EXPECT_EQ(std::string(TClassRegistry::GetName(TSprite::ClassId())), "TSprite");

  std::shared_ptr<TSprite> plain = TSprite::CreateFromId(TSprite::ClassId());
  ASSERT_TRUE(plain);
  EXPECT_STREQ(plain->GetTypeName(), "TSprite");
  EXPECT_EQ(plain->mLayer, 0);
  // The factory must hand over the sole handle; a copy kept elsewhere would keep the sprite alive
  // after its owner drops it.
  EXPECT_EQ(plain.use_count(), 1);
  std::shared_ptr<TSprite> made = TSprite::CreateFromId(TTestSprite::ClassId());
  ASSERT_TRUE(made);
  EXPECT_STREQ(made->GetTypeName(), "TTestSprite");

  EXPECT_TRUE(made->IsKindOf(TSprite::ClassId()));
  EXPECT_FALSE(plain->IsKindOf(TTestSprite::ClassId()));
  // The cast answers a handle of another type, so the raw pointers are compared to show that it is
  // the same object.
  EXPECT_EQ(made->GetCast<TTestSprite>().get(), made.get());
  EXPECT_EQ(made->GetCast<TSprite>(), made);
  EXPECT_EQ(plain->GetCast<TTestSprite>(), nullptr);
  // This sprite lives on the stack and belongs to no shared handle. GetCast answers a shared
  // handle, so it has nothing to share and gives null even though the class matches.
  TSprite loose(0);
  EXPECT_EQ(loose.GetCast<TSprite>(), nullptr) << "no handle holds it";

  // Ids that name no sprite class make nothing.
  const int other = TClassRegistry::Register("NotASprite", jxClassFamily<TFakeTexture>(), &jxDefaultFactory<int>);
  // The id is registered, but under the texture family, and its factory makes an int. CreateFromId
  // therefore has to look at the family and not only at whether the id exists.
  EXPECT_EQ(TSprite::CreateFromId(other), nullptr);
  // Zero, negative and far too large numbers must be turned away before they are used to look up a
  // class.
  EXPECT_EQ(TSprite::CreateFromId(0), nullptr);
  EXPECT_EQ(TSprite::CreateFromId(-5), nullptr);
  EXPECT_EQ(TSprite::CreateFromId(1 << 30), nullptr);
}

// Textures use the same cast as sprites: a class matches itself and its base, and a texture of
// another class gives null.
TEST_F(SpriteClass, TexturesCastByClassId) {
  std::shared_ptr<TTexture> animated = std::make_shared<TAnimatedTexture>();
  std::shared_ptr<TTexture> still = std::make_shared<TFakeTexture>(1, 1);
  EXPECT_EQ(animated->GetCast<TAnimatedTexture>().get(), animated.get());
  EXPECT_EQ(animated->GetCast<TTexture>(), animated);
  EXPECT_EQ(still->GetCast<TAnimatedTexture>(), nullptr);
}

TEST_F(SpriteClass, CreateGivesTheTextureAndDrawSpriteDrawsIt) {
  auto texture = std::make_shared<TFakeTexture>(4, 4);
  auto sprite = TSprite::Create(3, texture);
  EXPECT_EQ(sprite->mLayer, 3);
  EXPECT_EQ(sprite->mTexture, texture);
  EXPECT_TRUE(sprite->mVisible);
  EXPECT_EQ(sprite->mDrawSpec.mAlpha, 1.0f);
  TDrawSpec spec;
  spec.mAlpha = 0.5f;
  sprite->DrawSprite(spec);
  EXPECT_EQ(texture->mDraws, 1);
  EXPECT_EQ(texture->mLast.mAlpha, 0.5f);
  // A group node without a picture must pass through DrawSprite without touching its null texture.
  TSprite::Create(0, nullptr)->DrawSprite(spec);  // nothing to draw, nothing happens
}

// The live count goes to the configuration at every construction and
// destruction, so it always equals the sprites alive.
int sCountWrites = 0;
// Other keys may be written as well, so only writes to the live count are tallied.
void CountListener(const str& key, const str&) {
  if (key == "current_sprite_count") ++sCountWrites;
}

TEST_F(SpriteClass, CurrentSpriteCountFollowsRandomCreationAndDestruction) {
  // The count covers the whole process, so the test measures against the number alive at its start
  // instead of assuming zero.
  const int base = TSprite::GetLiveCount();
  TConfig::SetListener(&CountListener);
  sCountWrites = 0;
  std::mt19937 random(21);
  std::vector<std::shared_ptr<TSprite>> live;
  int events = 0;
  for (int step = 0; step < 300; ++step) {
    const unsigned pick = random() % 5;
    // Out of five picks, two make a root, one adds a child to a random root and two drop a root.
    // An empty list forces a creation, so the picks below never take a remainder by zero.
    if (pick < 2 || live.empty()) {
      live.push_back(TSprite::Create(static_cast<int>(random() % 4), nullptr));
      ++events;
    } else if (pick == 2) {
      // A subtree: the children die with their parent's last handle.
      auto parent = live[random() % live.size()];
      // The new child is held by its parent alone and never enters the live list, so it disappears
      // when the parent's last handle goes.
      parent->AddChild(TSprite::Create(1, nullptr));
      ++events;
    } else {
      const size_t i = random() % live.size();
      // Dropping one handle can destroy several sprites, since children added to this root go with
      // it. The event counter is left alone because it counts constructions only.
      live.erase(live.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // Counts the sprites afresh by walking down from the roots with a stack, independently of the
    // counter under test. Sprites with a parent are skipped as starting points so that none is
    // counted twice.
    int expected = base;
    std::vector<TSprite*> stack;
    for (auto& s : live)
      if (!s->mParent) stack.push_back(s.get());
    while (!stack.empty()) {
      TSprite* s = stack.back();
      stack.pop_back();
      ++expected;
      for (auto& c : s->mChildren) stack.push_back(c.get());
    }
    ASSERT_EQ(TSprite::GetLiveCount(), expected) << step;
    ASSERT_EQ(std::string(TConfig::Get("current_sprite_count").get_utf8()), std::to_string(expected)) << step;
  }
  live.clear();
  EXPECT_EQ(TSprite::GetLiveCount(), base);
  EXPECT_EQ(std::string(TConfig::Get("current_sprite_count").get_utf8()), std::to_string(base));
  // Each event built exactly one sprite, and all of them are gone after the clear, so the total is
  // two writes per event. A missing or doubled write would show here even if the final count were
  // right.
  EXPECT_EQ(sCountWrites, 2 * events) << "one write per construction and one per destruction";
  // The listener is shared by the process and has to be taken off, or sprites in later tests would
  // still call it.
  TConfig::SetListener(nullptr);
}

// Style tables written as Lua.
class SpriteInit : public SpriteFixture {
 protected:
  void SetUp() override {
    SpriteFixture::SetUp();
    L = luaL_newstate();
    luaL_openlibs(L);
  }
  void TearDown() override {
    // The tables were built on the Lua state, so they have to go before lua_close ends it.
    mTables.clear();
    lua_close(L);
    // A test may install a manager that is one of its own locals, so the shared pointer to it is
    // cleared here.
    TAssetManager::SetInstance(nullptr);
    SpriteFixture::TearDown();
  }
  // Initialises the sprite from the table that `lua` returns.
  void Init(TSprite& sprite, const char* lua) {
    // The "return " in front turns the table text into a chunk whose result stays on the Lua
    // stack, where the next line picks it up. A result of 0 means that it compiled and ran.
    ASSERT_EQ(luaL_dostring(L, (std::string("return ") + lua).c_str()), 0) << lua;
    mTables.push_back(std::make_unique<TLuaTable>(L));
    TWindowStyle style(mTables.back().get());
    sprite.Init(style);
  }
  static TVec2 Position(const TSprite& s) { return TVec2(s.mDrawSpec.mMatrix.m[2][0], s.mDrawSpec.mMatrix.m[2][1]); }

  lua_State* L = nullptr;
  std::vector<std::unique_ptr<TLuaTable>> mTables;
};

// The centre is the offset plus half the size: "100x50+10+20" gives (50 + 10, 25 + 20) = (60, 45).
// A missing height or offset counts as 0. Numbers follow C prefixes: 0x64 is 100, and 010 is octal
// 8, so "010x4+1" gives 8 / 2 + 1 = 5. Reading stops at a character that does not fit, so "7y9" is
// just a width of 7.
TEST_F(SpriteInit, GeometryPlacesTheSpriteAtTheRectanglesCentre) {
  const struct {
    const char* geometry;
    float x, y;
  } cases[] = {
      {"100x50+10+20", 60, 45}, {"100", 50, 0},        {"100x50", 50, 25},      {"0x64x0x32", 50, 25},
      {"101", 50.5f, 0},        {"101x3", 50.5f, 1.5f}, {"100x50-10-20", 40, 5}, {"010x4+1", 5, 2},
      {"100x50+10", 60, 25},    {"7y9", 3.5f, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.geometry);
    TSprite s(0);
    // The same table also carries x = 7 and y = 8, so a result that matches the case shows that
    // the geometry wins over them.
    Init(s, (std::string("{x = 7, y = 8, scale = 2, geometry = '") + c.geometry + "'}").c_str());
    EXPECT_FLOAT_EQ(Position(s).x, c.x);
    EXPECT_FLOAT_EQ(Position(s).y, c.y);
    EXPECT_FLOAT_EQ(s.mDrawSpec.mMatrix.m[0][0], 2.0f) << "scale applies, the position stays";
  }
  TSprite s(0);
  Init(s, "{x = 7, y = 8, geometry = 'wide'}");  // no width: x and y stand, with a log line
  EXPECT_FLOAT_EQ(Position(s).x, 7);
  EXPECT_FLOAT_EQ(Position(s).y, 8);
}

TEST_F(SpriteInit, MatrixOverridesPositionScaleRotationAndGeometry) {
  TSprite s(0);
  Init(s, "{matrix = {2, 0, 0, 2, 5, 6}, x = 100, y = 100, scale = 3, rotate = 1, geometry = '100x50'}");
  // The six numbers fill the first two columns row by row, and the third column stays 0, 0, 1. The
  // last pair is therefore the position, and none of the other keys leaves a trace.
  const float expected[3][3] = {{2, 0, 0}, {0, 2, 0}, {5, 6, 1}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(s.mDrawSpec.mMatrix.m[r][c], expected[r][c]) << r << "," << c;

  TSprite partial(0);
  // Lua counts from 1, so element 5 is the x of the position, m[2][0].
  Init(partial, "{matrix = {[5] = 9}}");  // missing elements take the identity's
  const float identityMoved[3][3] = {{1, 0, 0}, {0, 1, 0}, {9, 0, 1}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(partial.mDrawSpec.mMatrix.m[r][c], identityMoved[r][c]) << r << "," << c;

  TSprite turned(0);
  // Scale 2 times a quarter turn gives the rows (0, 2) and (-2, 0). They are compared with a
  // tolerance because the cosine of a rounded pi / 2 is not exactly 0, while the position row is
  // not turned or scaled and must be exact.
  Init(turned, "{x = 10, y = 20, scale = 2, rotate = math.pi / 2}");
  EXPECT_NEAR(turned.mDrawSpec.mMatrix.m[0][0], 0, 1e-6);
  EXPECT_NEAR(turned.mDrawSpec.mMatrix.m[0][1], 2, 1e-6);
  EXPECT_NEAR(turned.mDrawSpec.mMatrix.m[1][0], -2, 1e-6);
  EXPECT_NEAR(turned.mDrawSpec.mMatrix.m[1][1], 0, 1e-6);
  EXPECT_EQ(Position(turned).x, 10);
  EXPECT_EQ(Position(turned).y, 20);
}

TEST_F(SpriteInit, PlainKeysSetTheFieldsAndMissingOnesKeepTheDrawState) {
  TSprite s(0);
  Init(s, "{name = 'hero', visible = false, alpha = 0.5, flags = 3.9, tint = {1, 0.5, 0, 1}}");
  EXPECT_EQ(s.mName, "hero");
  EXPECT_FALSE(s.mVisible);
  EXPECT_FLOAT_EQ(s.mDrawSpec.mAlpha, 0.5f);
  EXPECT_EQ(s.mDrawSpec.mFlags, 3u);
  EXPECT_FLOAT_EQ(s.mDrawSpec.mTint.green, 0.5f);
  EXPECT_FLOAT_EQ(s.mDrawSpec.mTint.blue, 0.0f);

  // A second Init with an empty table treats the two groups of keys differently: name and
  // visibility fall back to their defaults, while alpha, flags and tint keep what the first Init
  // set.
  Init(s, "{}");
  EXPECT_TRUE(s.mName.empty());
  EXPECT_TRUE(s.mVisible);
  EXPECT_FLOAT_EQ(s.mDrawSpec.mAlpha, 0.5f);
  EXPECT_EQ(s.mDrawSpec.mFlags, 3u);
  EXPECT_FLOAT_EQ(s.mDrawSpec.mTint.green, 0.5f);
}

TEST_F(SpriteInit, LayerReSortsTheParent) {
  auto parent = Named("p");
  auto a = Named("a", 0);
  auto b = Named("b", 5);
  parent->AddChild(a);
  parent->AddChild(b);
  ASSERT_EQ(ChildNames(*parent), "a b ");
  // The layer is cut to a whole number, so 10.7 becomes 10. That lifts a above b's layer 5, and
  // the parent's list must show it without a separate ResortSprites call.
  Init(*a, "{name = 'a', layer = 10.7}");
  EXPECT_EQ(a->mLayer, 10);
  EXPECT_EQ(ChildNames(*parent), "b a ");
}

// Style numbers are outside data: each hostile value of each numeric key is
// clamped into the range its key can mean (NaN and a string read as the
// style reader reads them) or refused (flags beyond 32 bits), with one line
// naming the key, and the sprite stays usable: its rectangle and hit test
// are defined.
TEST_F(SpriteInit, HostileNumbersAreClampedOrRefusedWithOneLine) {
  // These are Lua expressions: 0/0 gives NaN, -math.huge is negative infinity, and 'many' is a
  // string where a number is expected.
  const char* const kHostile[] = {"1e9", "-1", "1e30", "0/0", "-math.huge", "'many'"};
  const struct {
    const char* key;
    // What the sprite holds after each hostile value, in kHostile's order,
    // and how many lines each gives.
    double held[6];
    int lines[6];
  } cases[] = {
      // Layers, positions: within 2^24 either way; NaN and a string read 0.
      {"layer", {16777216, -1, 16777216, 0, -16777216, 0}, {1, 0, 1, 1, 1, 1}},
      // Flags keep 32 bits; what does not fit is refused and 5 stays.
      {"flags", {1e9, 4294967295.0, 5, 5, 5, 0}, {0, 0, 1, 1, 1, 0}},
      // An alpha is a share: NaN keeps the value before.
      {"alpha", {1, 0, 1, 0.5, 0, 0}, {1, 1, 1, 1, 1, 1}},
      {"x", {16777216, -1, 16777216, 0, -16777216, 0}, {1, 0, 1, 1, 1, 1}},
      // A scale within 64 either way (below 0 it mirrors); NaN reads 1.
      {"scale", {64, -1, 64, 1, -64, 0}, {1, 0, 1, 1, 1, 1}},
  };
  // Reads back the field that each key ends up in; the fall-through at the end is the scale, which
  // sits in m[0][0] because no case rotates.
  auto held = [](TSprite& s, const char* key) -> double {
    const std::string k = key;
    if (k == "layer") return s.mLayer;
    if (k == "flags") return s.mDrawSpec.mFlags;
    if (k == "alpha") return s.mDrawSpec.mAlpha;
    if (k == "x") return s.mDrawSpec.mMatrix.m[2][0];
    return s.mDrawSpec.mMatrix.m[0][0];
  };
  for (const auto& c : cases) {
    for (int v = 0; v < 6; ++v) {
      SCOPED_TRACE(std::string(c.key) + " = " + kHostile[v]);
      auto parent = Named("p");
      auto s = TSprite::Create(0, std::make_shared<TFakeTexture>(4, 4));
      parent->AddChild(s, false);
      // These earlier values are what a refused or NaN input falls back to, which is why the table
      // above expects 5 for flags and 0.5 for alpha.
      s->mDrawSpec.mFlags = 5;
      s->mDrawSpec.mAlpha = 0.5f;
      // The capture starts after the sprites are set up, so the lines counted below come from
      // Init.
      TDbgCapture log;
      Init(*s, (std::string("{name = 'hostile', flags = 5, alpha = 0.5, ") + c.key + " = " + kHostile[v] + "}").c_str());
      const bool integral = std::string(c.key) == "layer" || std::string(c.key) == "flags";
      // Layer and flags are compared exactly, since 4294967295 as a float would round to
      // 4294967296. The other keys are held as floats, so their expected values take the same
      // conversion first.
      EXPECT_EQ(held(*s, c.key), integral ? c.held[v] : static_cast<double>(static_cast<float>(c.held[v])));
      EXPECT_EQ(log.Count(std::string("\"") + c.key + "\" of "), static_cast<size_t>(c.lines[v]));
      EXPECT_EQ(log.Count("\"hostile\""), static_cast<size_t>(c.lines[v]));
      // Together with the two counts above, this shows that each line names both the key and the
      // sprite and that nothing else was logged.
      EXPECT_EQ(log.Lines().size(), static_cast<size_t>(c.lines[v]));
      // Defined whatever the sprite now holds (the sanitizers see to it).
      parent->GetRect(TDrawSpec(), -1);
      parent->HitTest(TPoint(1, 1), TDrawSpec(), 0, -1);
    }
  }
  // A matrix element that is not finite takes the identity's.
  TSprite m(0);
  TDbgCapture log;
  Init(m, "{name = 'm', matrix = {0/0, 2, math.huge, 1, -math.huge, 1e300}}");
  // Elements 1, 3, 5 and 6 fall back to the identity's 1, 0, 0 and 0, which gives the four log
  // lines. 1e300 is finite as a Lua number but too large for a float, so it counts as not finite.
  const float expected[3][3] = {{1, 2, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(m.mDrawSpec.mMatrix.m[r][c], expected[r][c]) << r << "," << c;
  EXPECT_EQ(log.Count("\"matrix\"["), 4u);
}

// Bounds of a picture placed beyond the integers (a scale of 1e30, a NaN
// position from a parent) hold to the int range instead of converting out
// of it.
TEST_F(SpriteGeometry, CornersBeyondTheIntegersHoldToTheirRange) {
  // The corners lie at about 2e30 either way. Converting such a float to int is undefined in C++,
  // so the limit has to be applied before the conversion.
  auto huge = TSprite::Create(0, std::make_shared<TFakeTexture>(4, 4));
  huge->mDrawSpec.mMatrix.Scale(1e30f);
  TRect r = huge->GetRect(TDrawSpec(), 0);
  EXPECT_EQ(r.left, INT32_MIN);
  EXPECT_EQ(r.top, INT32_MIN);
  EXPECT_EQ(r.right, INT32_MAX);
  EXPECT_EQ(r.bottom, INT32_MAX);
  // A NaN compares false with any bound, so a plain clamp could let it through to the conversion;
  // it needs a case of its own.
  TDrawSpec lost(TVec2(std::nanf(""), 0), 1, 1, 0);
  r = huge->GetRect(lost, 0);
  EXPECT_EQ(r.left, 0) << "NaN reads 0";
  EXPECT_EQ(r.right, 0);
}

TEST_F(SpriteInit, ImageGoesThroughTextureLookup) {
  TAssetManager manager;
  TAssetManager::SetInstance(&manager);
  auto star = std::make_shared<TFakeTexture>(8, 8);
  manager.AddAsset(str("ui/star"), star, false);
  TSprite s(0);
  Init(s, "{image = 'ui/star'}");
  EXPECT_EQ(s.mTexture, star);
  // A missing image key must not be read as an empty one, or each later Init would strip the
  // sprite of its texture.
  Init(s, "{}");
  EXPECT_EQ(s.mTexture, star) << "no image keeps the picture";
}

}  // namespace
