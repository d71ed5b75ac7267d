// The Lua tests' world: a bundle made of the fixture scripts in
// tests/fixtures/lua, "user:" and "cache:" in temporary folders, an asset
// manager with the ".lua" loader, a manual clock, and the log captured.
#pragma once

#include <gtest/gtest.h>
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/asset.h"
#include "base/debug.h"
#include "core/file/file.h"
#include "core/lua/script.h"
#include "core/lua/script_code.h"
#include "core/services.h"
#include "host/timesource.h"
#include "support/fs_fixture.h"
#include "support/source_tree.h"

inline std::filesystem::path jxLuaFixtureDir() { return jxTestFixtureDir("lua"); }

class TLuaTest : public TFsFixture {
 protected:
  void SetUp() override {
    CV52::TEngineServices::Reset();
    const std::filesystem::path fixtures = std::filesystem::absolute(jxLuaFixtureDir());
    TFsFixture::SetUp();
    for (const auto& entry : std::filesystem::directory_iterator(fixtures))
      std::filesystem::copy_file(entry.path(), mRoot + "/assets/" + entry.path().filename().string());
    mManager = std::make_unique<CV52::TAssetManager>();
    CV52::TAssetManager::SetInstance(mManager.get());
    CV52::TScriptCode::RegisterLoader();
    Rescan();
  }

  void TearDown() override {
    CV52::TAssetManager::UnregisterLoader(CV52::str("lua"));
    CV52::TAssetManager::SetInstance(nullptr);
    mManager.reset();
    TFsFixture::TearDown();
    CV52::TEngineServices::Reset();
  }

  static void Rescan() {
    CV52::TFile::ShutDownFileSystem();
    CV52::TFile::ScanForResources();
  }

  // The global `name` of L as text ("<nil>" for nil), read raw.
  static std::string Global(lua_State* L, const char* name) {
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    lua_getfield(L, -1, "_G");
    lua_pushstring(L, name);
    lua_rawget(L, -2);
    std::string text = "<nil>";
    if (lua_isboolean(L, -1)) text = lua_toboolean(L, -1) ? "true" : "false";
    else if (lua_isstring(L, -1)) {
      size_t n = 0;
      const char* s = lua_tolstring(L, -1, &n);
      text.assign(s, n);
    } else if (!lua_isnil(L, -1)) {
      text = std::string("<") + lua_typename(L, lua_type(L, -1)) + ">";
    }
    lua_pop(L, 3);
    return text;
  }

  CV52::TManualTimeScope mClock{1000};
  CV52::TDbgCapture mLog;
  std::unique_ptr<CV52::TAssetManager> mManager;
};
