/*
 * Checks where the engine's scripts may take code from, and how a refused or failed load is
 * reported. Files are put into the bundle's assets, the user and cache folders and archives, and
 * after a rescan they are reached through RunScript, dofile, loadfile and require; loadstring and
 * load get their chunks from the script itself. Bytecode runs only from the bundle, and native
 * libraries are not loaded at all. The Lua snippets leave their outcomes in globals, which the C++
 * side then reads with Global.
 */
#include "core/lua/lua_loader.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/lua/lua_fixture.h"
#include "core/lua/script.h"

using namespace CV52;

namespace {

class LuaLoaderTest : public TLuaTest {
 protected:
  // A chunk compiled here with lua_dump.
  static std::string Compile(const char* source) {
    // A plain state of its own, closed once the bytes are copied out, so the dump does not depend
    // on the engine's state.
    lua_State* L = luaL_newstate();
    std::string bytes;
    EXPECT_EQ(luaL_loadstring(L, source), 0);
    // lua_dump takes the function on top of the stack and hands over its bytecode in pieces, so
    // the writer appends. Returning 0 tells it to go on.
    lua_dump(
        L,
        [](lua_State*, const void* p, size_t n, void* out) {
          static_cast<std::string*>(out)->append(static_cast<const char*>(p), n);
          return 0;
        },
        &bytes);
    lua_close(L);
    return bytes;
  }
};

TEST_F(LuaLoaderTest, PrecompiledChunksRunOnlyFromTheBundle) {
  // The chunk counts its own runs, so one global shows how many loads went through.
  const std::string chunk = Compile("chunk_ran = (chunk_ran or 0) + 1");
  ASSERT_EQ(chunk[0], '\x1b');
  Put("assets/chunk.luac", chunk);
  // A first line starting with '#' is skipped in a Lua file; the bytecode behind it must still be
  // recognised.
  Put("assets/hashed.luac", "#!/usr/bin/env lua\n" + chunk);
  Put("home/user/chunk.luac", chunk);
  Put("home/cache/chunk.luac", chunk);
  Put("home/user/source.lua", "source_ran = true");
  // Archives: the bundle's are the bundle, one that came into a writable
  // folder is not.
  Put("assets/bundle.jxp", Archive({{"inbundle.luac", chunk}}));
  // The file in this archive is asked for as plain "packed.luac", a name that does not show that
  // it came from the cache folder.
  Put("home/cache/pack.jxp", Archive({{"packed.luac", chunk}}));
  Rescan();
  TScript script(nullptr);
  lua_State* L = script.GetState();
  EXPECT_TRUE(script.RunScript("chunk.luac"));
  EXPECT_TRUE(script.RunScript("hashed.luac"));
  EXPECT_TRUE(script.RunScript("inbundle.luac"));
  // One run for each of the three files that belong to the bundle.
  EXPECT_EQ(Global(L, "chunk_ran"), "3");
  EXPECT_TRUE(script.RunScript("user:source.lua"));
  EXPECT_EQ(Global(L, "source_ran"), "true");
  EXPECT_TRUE(mLog.Lines().empty());

  // The user folder's file once more, this time by its full path on disk.
  const std::string userPath = "::" + mRoot + "/home/user/chunk.luac";
  for (const std::string& name :
       {std::string("user:chunk.luac"), std::string("cache:chunk.luac"), userPath, std::string("packed.luac")}) {
    SCOPED_TRACE(name);
    mLog.Clear();
    EXPECT_FALSE(script.RunScript(name.c_str()));
    ASSERT_EQ(mLog.Lines().size(), 1u);
    EXPECT_TRUE(mLog.Contains("Lua error: cannot load " + name + ": precompiled chunks are accepted only from the bundle"));
  }
  // Still three: the refused chunks were turned away before any of their code ran.
  EXPECT_EQ(Global(L, "chunk_ran"), "3");

  // The same for dofile, loadfile and require.
  mLog.Clear();
  // loadfile answers nil and a message, while dofile and require raise their errors and so need
  // pcall. With this package.path, 'chunk' becomes 'user:chunk.luac'.
  EXPECT_EQ(script.DoLuaString("f, message = loadfile('user:chunk.luac')\n"
                               "ok, dofile_message = pcall(dofile, 'cache:chunk.luac')\n"
                               "package.path = 'user:?.luac'\n"
                               "ok, require_message = pcall(require, 'chunk')"),
            0);
  EXPECT_EQ(Global(L, "f"), "<nil>");
  EXPECT_NE(Global(L, "message").find("cannot load user:chunk.luac: precompiled"), std::string::npos);
  EXPECT_NE(Global(L, "dofile_message").find("cannot load cache:chunk.luac: precompiled"), std::string::npos);
  EXPECT_NE(Global(L, "require_message").find("error loading module 'chunk' from file 'user:chunk.luac'"),
            std::string::npos);
  EXPECT_NE(Global(L, "require_message").find("precompiled chunks are accepted only from the bundle"),
            std::string::npos);
  EXPECT_EQ(Global(L, "chunk_ran"), "3");
}

// A script can make bytecode with string.dump; loadstring and load take
// text as source only, and still compile source given whole or in pieces.
TEST_F(LuaLoaderTest, LoadstringAndLoadTakeSourceOnly) {
  TScript script(nullptr);
  lua_State* L = script.GetState();
  // The reader for f2 hands over the whole dump on its first call and nil, the end, on its second.
  // The parts for s2 are six pieces making 1+2+3 and then 34 times '+1', together 40, and
  // parts[41] is nil and ends the source. An error inside the reader comes back as the message of
  // load. The '=' before "bad" makes Lua use the chunk name as it stands.
  EXPECT_EQ(script.DoLuaString("local dumped = string.dump(function() return 1 end)\n"
                               "f1, m1 = loadstring(dumped, 'dumped')\n"
                               "local given = false\n"
                               "f2, m2 = load(function() if given then return nil end given = true return dumped end)\n"
                               "s1 = loadstring('return 6 * 7')()\n"
                               "local parts = {'return ', '1', '+', '2', '+', '3'}\n"
                               "for i = 7, 40 do parts[#parts + 1] = '+1' end\n"
                               "local i = 0\n"
                               "s2 = load(function() i = i + 1 return parts[i] end)()\n"
                               "f3, m3 = load(function() error('reader failed') end)\n"
                               "f4, m4 = loadstring('return +', '=bad')"),
            0);
  EXPECT_EQ(Global(L, "f1"), "<nil>");
  EXPECT_NE(Global(L, "m1").find("cannot load dumped: precompiled chunks are accepted only from the bundle"),
            std::string::npos);
  EXPECT_EQ(Global(L, "f2"), "<nil>");
  EXPECT_NE(Global(L, "m2").find("precompiled chunks are accepted only from the bundle"), std::string::npos);
  EXPECT_EQ(Global(L, "s1"), "42");
  EXPECT_EQ(Global(L, "s2"), "40");
  EXPECT_EQ(Global(L, "f3"), "<nil>");
  EXPECT_NE(Global(L, "m3").find("reader failed"), std::string::npos);
  EXPECT_EQ(Global(L, "f4"), "<nil>");
  EXPECT_NE(Global(L, "m4").find("bad:1:"), std::string::npos);
}

TEST_F(LuaLoaderTest, RequireKeepsDotsAndListsEveryPathTried) {
  TScript script(nullptr);
  lua_State* L = script.GetState();
  EXPECT_EQ(script.DoLuaString("m = require 'a.b'; again = require 'a.b'; name = m.name; same = (m == again)"), 0);
  EXPECT_EQ(Global(L, "name"), "a.b");
  EXPECT_EQ(Global(L, "same"), "true");
  // The second require got the stored module, so the module's code ran once.
  EXPECT_EQ(Global(L, "loaded_modules"), "1");

  EXPECT_EQ(script.DoLuaString("ok, message = pcall(require, 'nosuch')"), 0);
  const std::string message = Global(L, "message");
  EXPECT_EQ(message.find("module 'nosuch' not found:"), 0u) << message;
  std::string tried;
  // Joined into one string and searched for whole, so the order counts too: the four places with
  // ".lua" come before the same four without it.
  for (const char* path : {"nosuch.lua", "scripts/nosuch.lua", "../nosuch.lua", "../../nosuch.lua", "nosuch",
                           "scripts/nosuch", "../nosuch", "../../nosuch"})
    tried += std::string("\n\tno file '") + path + "'";
  EXPECT_NE(message.find(tried), std::string::npos) << message;
  EXPECT_NE(message.find(std::string("\n\t") + kLuaNoDynamicLibraries), std::string::npos) << message;

  EXPECT_EQ(script.DoLuaString("package.path = {}; ok, message = pcall(require, 'x')"), 0);
  EXPECT_NE(Global(L, "message").find("'package.path' must be a string"), std::string::npos);
}

TEST_F(LuaLoaderTest, LoadfileAndDofileReadTheVirtualFileSystem) {
  TScript script(nullptr);
  lua_State* L = script.GetState();
  // What an unrelated call may leave behind: the missing file's cause is
  // its own, not this.
  errno = EINVAL;
  // a.lua runs once through the loaded function and once through dofile, which gives the 2 below.
  EXPECT_EQ(script.DoLuaString("f = loadfile('a.lua'); f(); dofile('a.lua')\n"
                               "g, message = loadfile('missing.lua')\n"
                               "h, shebang = loadfile('shebang.lua'); ok, runtime = pcall(h)"),
            0);
  EXPECT_EQ(Global(L, "runs"), "2");
  EXPECT_EQ(Global(L, "g"), "<nil>");
  EXPECT_EQ(Global(L, "message"), "cannot open missing.lua: No such file or directory");
  EXPECT_EQ(Global(L, "runtime").find("shebang.lua:2: attempt to index global 'undefined_global'"), 0u)
      << Global(L, "runtime");
}

TEST_F(LuaLoaderTest, NativeModulesAreNeverLoaded) {
  Dl_info info{};
  // Finds the file that holds lua_newstate in this process. A copy of it gives require a real
  // binary to find under the name mod.so.
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&lua_newstate), &info), 0);
  const std::string folder = mRoot + "/native";
  std::filesystem::create_directories(folder);
  const std::string library = folder + "/mod.so";
  std::filesystem::copy_file(info.dli_fname, library);
  // Lua reads LUA_CPATH when the package library is opened, so it must be set before the script
  // makes its state.
  setenv("LUA_CPATH", (folder + "/?.so").c_str(), 1);
  {
    TScript script(nullptr);
    lua_State* L = script.GetState();
    EXPECT_EQ(script.DoLuaString("cpath = package.cpath\n"
                                 "ok, message = pcall(require, 'mod')\n"
                                 "f, err, where = package.loadlib('" + str(library.c_str()) + "', 'luaopen_mod')"),
              0);
    EXPECT_EQ(Global(L, "cpath"), folder + "/?.so");
    EXPECT_EQ(Global(L, "ok"), "false");
    EXPECT_NE(Global(L, "message").find(kLuaNoDynamicLibraries), std::string::npos) << Global(L, "message");
    EXPECT_EQ(Global(L, "f"), "<nil>");
    EXPECT_EQ(Global(L, "err"), kLuaNoDynamicLibraries);
    // The third result of package.loadlib says what failed; "absent" is standard Lua's answer
    // where dynamic loading is not supported.
    EXPECT_EQ(Global(L, "where"), "absent");
  }
  // The environment belongs to the whole process, and later tests would otherwise get this search
  // path.
  unsetenv("LUA_CPATH");
  // With RTLD_NOLOAD nothing is loaded; a handle comes back only for a library already in the
  // process.
  EXPECT_EQ(dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST(LuaLoaderDeathTest, ThePanicFunctionNamesTheError) {
  // The block runs in a child process, since an error outside any pcall ends the program. The
  // message is matched as a regular expression against what the child writes to stderr, hence the
  // escaped parentheses.
  EXPECT_EXIT(
      {
        lua_State* L = jxLuaNewState();
        lua_pushstring(L, "boom");
        lua_error(L);
      },
      testing::ExitedWithCode(EXIT_FAILURE), "PANIC: unprotected error in call to Lua API \\(boom\\)");
}

}  // namespace
