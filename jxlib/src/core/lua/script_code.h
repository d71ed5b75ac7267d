// The compiled-chunk cache: TScriptCode holds the bytes of one compiled Lua
// file as an asset, so that a file is compiled once while anything holds its
// chunk, and is registered as the asset registry's loader for ".lua".
//
// Chunks are made with lua_dump, which keeps the debug information: runtime
// errors in files carry their file name and line numbers.
//
// Configuration read: none.
#pragma once

#include <memory>
#include <string>

#include "core/asset.h"
#include "core/classidentity.h"
#include "base/str.h"

namespace CV52 {

class TScriptCode : public TAsset {
 public:
  TScriptCode(const char* bytes, unsigned length) : mBytes(bytes, length) { SetLoadState(kLoaded); }

  JX_CLASS_IDENTITY(TScriptCode, TAsset)

  const char* GetBytes() const { return mBytes.data(); }
  size_t GetLength() const { return mBytes.size(); }

  // The chunk of the Lua file `name` (options after "?" ignored): the live
  // one registered with the asset manager, else compiled now and registered
  // under the name without options. Empty when the file does not load; the
  // Lua error text then goes to `*error` when it is given.
  static std::shared_ptr<TScriptCode> Get(const str& name, const str& luaPath, str* error);

  // Makes the asset manager create ".lua" assets through Get.
  static void RegisterLoader();

 private:
  std::string mBytes;
};

}  // namespace CV52
