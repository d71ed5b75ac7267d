// The engine's "sprites" Lua module (core/window/lua_modules.h):
// InitSpriteLibrary, CreateSprite, PostCreateSprite and RemoveSprite, on
// which the screen-flow chunk writes MakeSpriteLibrary and DoSprite; bound
// to the object a window script keeps for the module, which holds the
// script's root sprite and the stack of sprites being built.
//
// InitSpriteLibrary makes the root sprite the current one; CreateSprite
// makes a sprite of a type registered on the script (AddSpriteType), the
// current sprite adopts it, it is initialised from its table and becomes
// the current sprite until PostCreateSprite; RemoveSprite takes a child of
// the root away by name.
//
// Main thread only. Configuration read: none.
#pragma once

#include <memory>
#include <vector>

#include "core/lua/binding.h"
#include "base/str.h"

namespace CV52 {

class TLuaTable;
class TSprite;
class TWindowScript;

class TSpriteGlobals {
 public:
  explicit TSpriteGlobals(TWindowScript& script);
  ~TSpriteGlobals();
  TSpriteGlobals(const TSpriteGlobals&) = delete;
  TSpriteGlobals& operator=(const TSpriteGlobals&) = delete;

  // The module's function: binds the globals to the script's object.
  static void Bind(TWindowScript& script);

  // The current sprite (when there is one) adopts `sprite`, which is then
  // initialised from `style` and becomes the current sprite.
  void InitSprite(std::shared_ptr<TSprite>& sprite, TLuaTable* style);
  // The root of the sprites scripts make; never null while the object lives.
  const std::shared_ptr<TSprite>& GetRootSprite() const { return mRootSprite; }
  // The sprites being built; the last is the current sprite.
  const std::vector<std::shared_ptr<TSprite>>& GetSpriteStack() const { return mSpriteStack; }

  void InitSpriteLibrary();
  void CreateSprite(TLuaTable* table);
  void PostCreateSprite(TLuaTable* table, const str& name);
  void RemoveSprite(const str& name);

 private:
  TWindowScript& mScript;
  std::vector<std::shared_ptr<TSprite>> mSpriteStack;
  std::shared_ptr<TSprite> mRootSprite;
  TLiveness mLiveness;
};

}  // namespace CV52
