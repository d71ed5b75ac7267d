// Compiling Lua files once and sharing the chunk through the asset manager.
#include "core/lua/script_code.h"

#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <lua5.1/lualib.h>

#include <cstring>

#include "base/debug.h"
#include "core/lua/lua_loader.h"
#include "core/lua/script.h"

namespace CV52 {

namespace {

// Carries the inputs into the protected call and the load status back out, as light userdata,
// because a lua_CFunction receives only Lua values. It borrows both pointers, so their owners must
// outlive the call.
struct SCompile {
  const char* file;
  const str* path;
  int status;
};

// Opens the package library, sets its path through the API and loads the
// file; the chunk or the error text is left on the stack.
int CompileChunk(lua_State* L) {
  SCompile* compile = static_cast<SCompile*>(lua_touserdata(L, 1));
  lua_pushcfunction(L, luaopen_package);
  lua_pushstring(L, LUA_LOADLIBNAME);
  lua_call(L, 1, 0);
  lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
  lua_getfield(L, -1, "package");
  lua_pushlstring(L, compile->path->get_utf8(), static_cast<size_t>(compile->path->bytes()));
  lua_setfield(L, -2, "path");
  // Leaves only the light userdata, so that the value returned below is the chunk or error text
  // the load pushed.
  lua_settop(L, 1);
  compile->status = jxLuaLoadFile(L, compile->file);
  return 1;
}

// The lua_dump writer: a nonzero answer stops the dump, which then returns that value to Get.
int Append(lua_State*, const void* bytes, size_t size, void* data) {
  try {
    static_cast<std::string*>(data)->append(static_cast<const char*>(bytes), size);
    return 0;
  } catch (...) {
    return 1;  // no exception crosses the library's frames
  }
}

}  // namespace

std::shared_ptr<TScriptCode> TScriptCode::Get(const str& name, const str& luaPath, str* error) {
  if (error) *error = str();
  if (name.empty()) return nullptr;
  const str file = BaseName(name);
  TAssetManager* manager = TAssetManager::GetInstance();
  if (manager) {
    // The full name is tried first, then the one without options: "a.lua?x", then "a.lua".
    for (const str* key : {&name, &file}) {
      if (const std::shared_ptr<TAsset> asset = manager->GetAsset(*key))
        if (std::shared_ptr<TScriptCode> code = asset->GetCast<TScriptCode>()) return code;
    }
  }
  // A scratch state used for this compile alone; the dumped bytes outlive it.
  lua_State* L = jxLuaNewState();
  if (!L) {
    if (error) *error = "not enough memory";
    return nullptr;
  }
  const str path = luaPath.empty() ? TScript::mDefaultLuaPath : luaPath;
  SCompile compile{file.get_utf8(), &path, LUA_ERRRUN};
  std::shared_ptr<TScriptCode> code;
  lua_pushcfunction(L, CompileChunk);
  lua_pushlightuserdata(L, &compile);
  const int status = lua_pcall(L, 1, 1, 0);
  // Two failures meet here: an error raised inside CompileChunk, caught by lua_pcall, and a load
  // that returned normally with a nonzero status. Either leaves its message on top.
  if (status != 0 || compile.status != 0) {
    size_t n = 0;
    const char* text = lua_isstring(L, -1) ? lua_tolstring(L, -1, &n) : "cannot compile";
    // Copied before lua_close, which frees the Lua string. The fallback literal leaves n at 0,
    // hence strlen.
    if (error) *error = str(text, n ? n : std::strlen(text));
  } else {
    std::string bytes;
    if (lua_dump(L, Append, &bytes) == 0)
      code = std::make_shared<TScriptCode>(bytes.data(), static_cast<unsigned>(bytes.size()));
    else if (error)
      *error = str::getFormatted("cannot dump the chunk of %s", file);
  }
  lua_close(L);
  if (manager && code) manager->AddAsset(file, code, false);
  return code;
}

void TScriptCode::RegisterLoader() {
  TAssetManager::TLoader loader;
  // Passes no error pointer, so a failed compile shows only as a null asset.
  loader.mCreate = [](const str& name) -> std::shared_ptr<TAsset> { return Get(name, str(), nullptr); };
  TAssetManager::RegisterLoader(str("lua"), loader);
}

}  // namespace CV52
