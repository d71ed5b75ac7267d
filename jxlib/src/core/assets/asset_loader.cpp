// The asset loader and its Lua globals.
#include "core/assets/asset_loader.h"

#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>

#include <algorithm>

#include "core/assets/assetloadersupport.h"
#include "base/debug.h"
#include "core/file/file.h"
#include "core/lua/lua_table.h"
#include "core/lua/script.h"

namespace CV52 {

namespace {

// Compares bytes. The length test comes first so that std::equal never reads past the end of text;
// an empty prefix matches everything.
bool TextStartsWith(const str& text, const str& prefix) {
  return text.bytes() >= prefix.bytes() &&
         std::equal(prefix.get_utf8(), prefix.get_utf8() + prefix.bytes(), text.get_utf8());
}

bool TextEndsWith(const str& text, const char* suffix) {
  const int n = static_cast<int>(std::char_traits<char>::length(suffix));
  return text.bytes() >= n && std::char_traits<char>::compare(text.get_utf8() + text.bytes() - n, suffix, n) == 0;
}

}  // namespace

TAssetLoader::TAssetLoader() : mData(std::make_unique<TAssetLoaderData>()) {}
TAssetLoader::~TAssetLoader() = default;

str TAssetLoader::GetNextFile(const str& folder, const str& cursor, bool subfolders) {
  // next goes in as the cursor and comes back as the key found. AddFiles ends its walk on the
  // empty string returned here.
  str next = cursor;
  return TFile::GetNextFile(folder, &next, subfolders) ? next : str();
}

bool TAssetLoader::LoadSpec(const str& listFile, const str& tableName) {
  TScript script(nullptr);
  lua_State* L = script.GetState();
  if (!L) return false;
  const std::shared_ptr<const bool> alive = mLiveness.Token();
  jxLuaBind(L, "_AddFiles", this, &TAssetLoader::AddFiles, alive);
  jxLuaBind(L, "SetFlags", this, &TAssetLoader::SetFlags, alive);
  jxLuaBind(L, "Start", this, &TAssetLoader::StartLoading, alive);
  jxLuaBind(L, "GetNextFile", this, &TAssetLoader::GetNextFile, alive);
  // The support chunk runs before the list, so that what it defines is there for the list to use.
  // sizeof counts the closing zero byte, hence the - 1. A failure to compile is only logged, and
  // the list still runs.
  if (luaL_loadbuffer(L, kAssetLoaderSupport, sizeof kAssetLoaderSupport - 1, "@assetloadersupport.lua") == 0)
    script.RunFunction(0, 0);
  else
    jxWriteDbg(str::getFormatted("ERROR TAssetLoader: the support chunk does not compile: %s", lua_tostring(L, -1)));
  lua_settop(L, 0);
  if (!script.RunScript(listFile)) return false;
  if (tableName.empty()) return true;
  // table and load are declared after script, so they are destroyed before it.
  std::unique_ptr<TLuaTable> table(script.GetGlobalTable(tableName));
  if (!table) return false;
  std::unique_ptr<TLuaFunction> load(script.GetGlobalFunction("Load"));
  if (!load) return false;
  // A Lua error inside Load is reported through _ALERT and does not change
  // the result.
  const int handler = lua_gettop(L) + 1;
  jxLuaPushErrorHandler(L);
  load->Push();
  table->Push();
  lua_pcall(L, 1, 0, handler);
  // lua_pcall leaves nothing on success but one message on error; cutting back to handler - 1
  // removes the handler and, if there is one, the message.
  lua_settop(L, handler - 1);
  return true;
}

void TAssetLoader::StartLoading() { mData->StartLoading(); }

int TAssetLoader::AddFiles(const str& name, bool exclude, bool subfolders) {
  std::set<str>& pending = mData->mPending;
  // The cursor stays the plain key; only the copy put in the set gets flags.
  for (str key = GetNextFile(name, str(), subfolders); !key.empty(); key = GetNextFile(name, key, subfolders)) {
    if (exclude)
      pending.erase(key);
    else if (pending.find(key) == pending.end())
      pending.insert(AppendFlags(key));
  }
  return 0;
}

// A second call for the same prefix replaces its text. Flags are appended when AddFiles inserts a
// name, so names already pending keep what they had.
void TAssetLoader::SetFlags(const str& prefix, const str& flags) { mData->mFlags[prefix] = flags; }

str TAssetLoader::AppendFlags(const str& name) const {
  // Every prefix that begins the name counts, not only those up to the first
  // that does not: "a/b" sorting between "a/" and "a/c" must not hide "a/".
  std::vector<const std::pair<const str, str>*> prefixes;
  for (const auto& entry : mData->mFlags)
    if (entry.first != name && TextStartsWith(name, entry.first)) prefixes.push_back(&entry);
  // Two different prefixes of one name cannot have equal length, so the order is fully fixed. With
  // "a/" -> "x" and "a/b" -> "y", the name "a/b1" becomes "a/b1?y,x".
  std::sort(prefixes.begin(), prefixes.end(),
            [](const auto* a, const auto* b) { return a->first.bytes() > b->first.bytes(); });
  str result = name;
  for (const auto* entry : prefixes) {
    result += result.find('?') >= 0 ? "," : "?";
    result += entry->second;
  }
  return result;
}

int TAssetLoader::GetSize(const str& name) {
  TFile file;
  return file.Open(name, kFileRead) ? static_cast<int>(file.Size()) : 0;
}

void TAssetLoaderData::StartLoading() {
  if (mPending.empty()) return;
  // An animation description covers the pictures named after it.
  const std::vector<str> names(mPending.begin(), mPending.end());
  // Walks a copy because the inner loop erases from mPending. For "hero.xml" the stem is "hero",
  // which drops "hero_1.png" and also "hero2.xml"; a name dropped this way is skipped when its
  // turn comes.
  for (const str& name : names) {
    if (!TextEndsWith(name, ".xml") || mPending.find(name) == mPending.end()) continue;
    const str stem = name.substr(0, name.length_u() - 4);
    for (auto it = mPending.begin(); it != mPending.end();) {
      if (*it != name && TextStartsWith(*it, stem))
        it = mPending.erase(it);
      else
        ++it;
    }
  }
  TAssetManager* manager = TAssetManager::GetInstance();
  for (const str& name : mPending) {
    std::shared_ptr<TAsset> asset = manager ? manager->LoadAsset(name, false, false) : nullptr;
    if (asset)
      mLoaded.push_back(std::move(asset));
    else
      jxWriteDbg(str::getFormatted("TAssetLoader Failed to load %s", jxLogExcerpt(name)));
  }
  // Names that failed go too, so they are tried again only after being added anew.
  mPending.clear();
}

}  // namespace CV52
