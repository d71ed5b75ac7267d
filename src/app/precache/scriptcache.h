// Compiled Lua chunks kept alive by file name, so that the asset manager's
// weak registry of chunks never drops them while the cache lives.
//
// Main thread only. Configuration read: none.
#pragma once

#include <map>
#include <memory>

#include "core/lua/script_code.h"
#include "base/str.h"

class TScriptCache {
 public:
  using TScripts = std::map<CV52::str, std::shared_ptr<CV52::TScriptCode>>;

  // Compiles the file, or takes the chunk the asset manager already holds,
  // on the window script's Lua path, and keeps it under the file name
  // (replacing an older one). A file that does not compile is left out.
  void CacheScript(const CV52::str& file);
  // CacheScript for every indexed name below `folder` (its subfolders too
  // when `recursive`) whose file name ends in ".lua", case counted: neither
  // "a.lua.bak" nor "A.LUA" is a script.
  void CacheFolder(const CV52::str& folder, bool recursive);

  const TScripts& GetScripts() const { return mScripts; }

 private:
  TScripts mScripts;
};
