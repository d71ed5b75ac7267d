#include "app/precache/scriptcache.h"

#include "app/precache/resourcewalk.h"
#include "app/precache/texturecache.h"
#include "base/debug.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"

using CV52::str;

void TScriptCache::CacheScript(const str& file) {
  str luaPath;
  if (CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance())
    if (CV52::TWindowScript* script = wm->GetScript()) luaPath = script->GetLuaPath();
  str error;
  std::shared_ptr<CV52::TScriptCode> code = CV52::TScriptCode::Get(file, luaPath, &error);
  if (!error.empty() || !code) {
    // The script's own screen reports its error when it runs it; the cache
    // only says which file it leaves out.
    CV52::jxWriteDbg(str::getFormatted("TScriptCache: %s does not compile and is not cached", CV52::jxLogExcerpt(file)));
    return;
  }
  mScripts[file] = std::move(code);
}

void TScriptCache::CacheFolder(const str& folder, bool recursive) {
  WalkResources(folder, recursive, [this](const str& name, const str& judged) {
    if (TTextureCache::HasFileExtension(judged, str(".lua"))) CacheScript(name);
  });
}
