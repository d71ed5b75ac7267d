// The engine's "sprites" Lua module: the sprite library scripts build on.
#include "core/window/sprite_globals.h"

#include "base/debug.h"
#include "core/lua/lua_table.h"
#include "core/sprite/sprite.h"
#include "core/window/window_script.h"
#include "core/window/window_style.h"

namespace CV52 {

// The root is made here but not yet put on the stack; until InitSpriteLibrary runs, there is no
// current sprite to adopt a new one.
TSpriteGlobals::TSpriteGlobals(TWindowScript& script) : mScript(script), mRootSprite(TSprite::Create(0)) {}

// Members would otherwise go in reverse order of declaration, the root before the stack; here the
// stack lets go of its sprites first.
TSpriteGlobals::~TSpriteGlobals() {
  mSpriteStack.clear();
  mRootSprite.reset();
}

void TSpriteGlobals::Bind(TWindowScript& script) {
  TSpriteGlobals* self = &script.GetModuleObject<TSpriteGlobals>();
  lua_State* L = script.GetOwnState();
  const auto alive = self->mLiveness.Token();
  jxLuaBind(L, "InitSpriteLibrary", self, &TSpriteGlobals::InitSpriteLibrary, alive);
  jxLuaBind(L, "CreateSprite", self, &TSpriteGlobals::CreateSprite, alive);
  jxLuaBind(L, "PostCreateSprite", self, &TSpriteGlobals::PostCreateSprite, alive);
  jxLuaBind(L, "RemoveSprite", self, &TSpriteGlobals::RemoveSprite, alive);
}

void TSpriteGlobals::InitSprite(std::shared_ptr<TSprite>& sprite, TLuaTable* style) {
  if (!sprite) return;
  // Adopted before it reads its style: a "layer" there re-sorts its parent.
  if (!mSpriteStack.empty()) mSpriteStack.back()->AddChild(sprite, false);
  TWindowStyle spriteStyle(style);
  sprite->Init(spriteStyle);
  // Pushed only after Init, so the parent stays current while the style is read. From [root],
  // creating A then B gives [root, A, B], with B a child of A.
  mSpriteStack.push_back(sprite);
}

// Drops whatever an unfinished build left on the stack; children the root already has stay with
// it.
void TSpriteGlobals::InitSpriteLibrary() {
  mSpriteStack.clear();
  if (mRootSprite) mSpriteStack.push_back(mRootSprite);
}

void TSpriteGlobals::CreateSprite(TLuaTable* table) {
  if (!table) return;
  TWindowStyle style(table);
  const str typeName = style.GetString(str("typename"), str());
  const int classId = mScript.GetSpriteType(typeName);
  // An id of 0 means the type is unknown. This and the other early returns push nothing, so the
  // current sprite stays the same.
  if (classId == 0) {
    jxWriteDbg(str::getFormatted("CreateSprite: no sprite type \"%s\"; nothing created", jxLogExcerpt(typeName)));
    return;
  }
  std::shared_ptr<TSprite> sprite = TSprite::CreateFromId(classId);
  if (!sprite) {
    jxWriteDbg(str::getFormatted("CreateSprite: sprite type \"%s\" cannot be made; nothing created",
                                 jxLogExcerpt(typeName)));
    return;
  }
  InitSprite(sprite, table);
}

void TSpriteGlobals::PostCreateSprite(TLuaTable* table, const str&) {
  if (mSpriteStack.empty()) return;
  TWindowStyle style(table);
  // Held here: the sprite's own post-initialisation may change the stack.
  const std::shared_ptr<TSprite> current = mSpriteStack.back();
  current->PostChildrenInit(style);
  // The bottom entry is never popped: [root, A] becomes [root], and a further call finishes the
  // root again but leaves it current.
  if (mSpriteStack.size() > 1) mSpriteStack.pop_back();
}

void TSpriteGlobals::RemoveSprite(const str& name) {
  if (!mRootSprite) return;
  // The stack is not touched, so a sprite still being built stays alive there after the root drops
  // it.
  if (std::shared_ptr<TSprite> found = mRootSprite->GetChildSprite(name, 1)) mRootSprite->RemoveChild(found);
}

}  // namespace CV52
