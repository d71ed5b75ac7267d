// The engine's "assets" Lua module (core/window/lua_modules.h): LoaderReset,
// _Load, _Unload, PlaySound, _GetString, JsonStringify and JsonParse, bound
// to the object a window script keeps for the module, which also keeps the
// asset loaders _Load makes until the script ends.
//
// Main thread only. Configuration read: none.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "core/lua/binding.h"
#include "base/str.h"

namespace CV52 {

class TAssetLoader;
class TLuaTable;
class TWindowScript;

class TAssetGlobals {
 public:
  explicit TAssetGlobals(TWindowScript& script);
  ~TAssetGlobals();
  TAssetGlobals(const TAssetGlobals&) = delete;
  TAssetGlobals& operator=(const TAssetGlobals&) = delete;

  // The module's function: binds the globals to the script's object.
  static void Bind(TWindowScript& script);

  // Asset loaders kept by _Load, by spec + ":" + group.
  size_t GetLoaderCount() const { return mLoaders.size(); }

  void LoaderReset();
  void Load(const str& spec, const str& group);
  void Unload(const str& spec, const str& group);
  void PlaySound(const str& name);
  str GetString(const str& id, const str& p1, const str& p2, const str& p3, const str& p4, const str& p5);
  std::unique_ptr<TLuaTable> JsonParse(const str& text);

 private:
  TWindowScript& mScript;
  std::map<str, std::unique_ptr<TAssetLoader>> mLoaders;
  // Loaders forgotten by LoaderReset, kept with their assets until the end.
  std::vector<std::unique_ptr<TAssetLoader>> mRetiredLoaders;
  TLiveness mLiveness;
};

}  // namespace CV52
