// The window script's sprite globals: InitSpriteLibrary, CreateSprite,
// PostCreateSprite and RemoveSprite, on which the screen-flow chunk writes
// MakeSpriteLibrary and DoSprite; and the sprite stack they build on.
#include "core/debug.h"
#include "core/lua/lua_table.h"
#include "core/sprite/sprite.h"
#include "core/window/window_script.h"
#include "core/window/window_style.h"

namespace CV52 {

void TWindowScript::RegisterSpriteGlobals() {
  lua_State* L = GetOwnState();
  const auto alive = mLiveness.Token();
  jxLuaBind(L, "InitSpriteLibrary", this, &TWindowScript::InitSpriteLibrary, alive);
  jxLuaBind(L, "CreateSprite", this, &TWindowScript::CreateSprite, alive);
  jxLuaBind(L, "PostCreateSprite", this, &TWindowScript::PostCreateSprite, alive);
  jxLuaBind(L, "RemoveSprite", this, &TWindowScript::RemoveSprite, alive);
}

void TWindowScript::InitSprite(std::shared_ptr<TSprite>& sprite, TLuaTable* style) {
  if (!sprite) return;
  // Adopted before it reads its style: a "layer" there re-sorts its parent.
  if (!mSpriteStack.empty()) mSpriteStack.back()->AddChild(sprite, false);
  TWindowStyle spriteStyle(style);
  sprite->Init(spriteStyle);
  mSpriteStack.push_back(sprite);
}

void TWindowScript::InitSpriteLibrary() {
  mSpriteStack.clear();
  if (mRootSprite) mSpriteStack.push_back(mRootSprite);
}

void TWindowScript::CreateSprite(TLuaTable* table) {
  if (!table) return;
  TWindowStyle style(table);
  const str typeName = style.GetString(str("typename"), str());
  const auto found = mSpriteTypes.find(typeName);
  if (found == mSpriteTypes.end()) {
    jxWriteDbg(str::getFormatted("CreateSprite: no sprite type \"%s\"; nothing created", typeName));
    return;
  }
  std::shared_ptr<TSprite> sprite = TSprite::CreateFromId(found->second);
  if (!sprite) {
    jxWriteDbg(str::getFormatted("CreateSprite: sprite type \"%s\" cannot be made; nothing created", typeName));
    return;
  }
  InitSprite(sprite, table);
}

void TWindowScript::PostCreateSprite(TLuaTable* table, const str&) {
  if (mSpriteStack.empty()) return;
  TWindowStyle style(table);
  // Held here: the sprite's own post-initialisation may change the stack.
  const std::shared_ptr<TSprite> current = mSpriteStack.back();
  current->PostChildrenInit(style);
  if (mSpriteStack.size() > 1) mSpriteStack.pop_back();
}

void TWindowScript::RemoveSprite(const str& name) {
  if (!mRootSprite) return;
  if (std::shared_ptr<TSprite> found = mRootSprite->GetChildSprite(name, 1)) mRootSprite->RemoveChild(found);
}

}  // namespace CV52
