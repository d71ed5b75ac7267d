// The engine's "assets" Lua module: loaders, sounds, strings and JSON.
#include "core/window/asset_globals.h"

#include "core/assets/asset_loader.h"
#include "base/debug.h"
#include "core/lua/json.h"
#include "core/lua/lua_table.h"
#include "core/services.h"
#include "core/sound/sound.h"
#include "core/stringtable.h"
#include "core/window/window_script.h"

namespace CV52 {

namespace {

// JsonStringify(value): any value, not only tables. The text is kept in the
// binding's scratch buffer so that no C++ object is alive while it is
// pushed.
int JsonStringifyGlobal(lua_State* L) {
  // Called with no argument, index 1 would hold nothing, so a nil is pushed and JsonStringify()
  // gives the same text as JsonStringify(nil).
  if (lua_gettop(L) == 0) lua_pushnil(L);
  {
    const str text = jxJsonStringify(L, 1);
    lua_binding::ResultScratch().assign(text.get_utf8(), static_cast<size_t>(text.bytes()));
  }
  const std::string& scratch = lua_binding::ResultScratch();
  // The explicit length keeps any zero bytes in the text, and Lua copies the string, so the next
  // call may overwrite the scratch buffer.
  lua_pushlstring(L, scratch.data(), scratch.size());
  return 1;
}

// Setting a global can raise a Lua error, so Bind runs this through jxLuaCallProtected instead of
// calling it directly.
int RegisterJson(lua_State* L) {
  lua_pushcfunction(L, JsonStringifyGlobal);
  lua_setfield(L, LUA_GLOBALSINDEX, "JsonStringify");
  return 0;
}

}  // namespace

TAssetGlobals::TAssetGlobals(TWindowScript& script) : mScript(script) {}

// Clearing here destroys the loaders while mLiveness still exists; left to member order, mLiveness
// would go first.
TAssetGlobals::~TAssetGlobals() {
  mLoaders.clear();
  mRetiredLoaders.clear();
}

void TAssetGlobals::Bind(TWindowScript& script) {
  TAssetGlobals* self = &script.GetModuleObject<TAssetGlobals>();
  lua_State* L = script.GetOwnState();
  const auto alive = self->mLiveness.Token();
  jxLuaBind(L, "LoaderReset", self, &TAssetGlobals::LoaderReset, alive);
  jxLuaBind(L, "_Load", self, &TAssetGlobals::Load, alive);
  jxLuaBind(L, "_Unload", self, &TAssetGlobals::Unload, alive);
  jxLuaBind(L, "PlaySound", self, &TAssetGlobals::PlaySound, alive);
  jxLuaBind(L, "_GetString", self, &TAssetGlobals::GetString, alive);
  jxLuaCallProtected(L, RegisterJson, 0, 0, "TAssetGlobals: JsonStringify");
  jxLuaBind(L, "JsonParse", self, &TAssetGlobals::JsonParse, alive);
}

void TAssetGlobals::LoaderReset() {
  // Loaders already started keep their assets; only their names are
  // forgotten. They go with the script.
  for (auto& entry : mLoaders) mRetiredLoaders.push_back(std::move(entry.second));
  // The moved-from entries hold null pointers. With their keys gone, a later _Unload of an old
  // name finds nothing, and a later _Load of it makes a second loader beside the retired one.
  mLoaders.clear();
}

void TAssetGlobals::Load(const str& spec, const str& group) {
  // A new key yields an empty pointer, filled in place; a repeated spec and group reuses its
  // loader, which is given the spec and started again.
  std::unique_ptr<TAssetLoader>& loader = mLoaders[spec + ":" + group];
  if (!loader) loader = std::make_unique<TAssetLoader>();
  loader->LoadSpec(spec, group);
  loader->StartLoading();
}

// Erasing destroys the loader; an unknown key changes nothing.
void TAssetGlobals::Unload(const str& spec, const str& group) { mLoaders.erase(spec + ":" + group); }

void TAssetGlobals::PlaySound(const str& name) {
  if (std::shared_ptr<TSound> sound = TSound::Get(name, false)) sound->Play(false, 0);
}

str TAssetGlobals::GetString(const str& id, const str& p1, const str& p2, const str& p3, const str& p4,
                             const str& p5) {
  // A leading "#" marks literal text: "#Play" returns "Play" without needing a string table, and
  // p1 to p5 are ignored.
  if (id.find(str("#"), str::kAnchored, 0) == 0) return id.substr(1);
  TStringTable* table = TEngineServices::Get().mStringTable.Get();
  if (!table) {
    jxWriteDbg(str::getFormatted("_GetString: no string table for \"%s\"", jxLogExcerpt(id)));
    return str();
  }
  return table->GetString(id, p1, p2, p3, p4, p5);
}

std::unique_ptr<TLuaTable> TAssetGlobals::JsonParse(const str& text) {
  return std::unique_ptr<TLuaTable>(TLuaTable::JsonParse(mScript.GetState(), text));
}

}  // namespace CV52
