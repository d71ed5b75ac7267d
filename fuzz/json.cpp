// JSON text reaches JsonParse from downloads and saved data. The reader must
// answer one value for any input (nil when malformed), keep the stack
// balanced, and whatever it reads must write as JSON that reads back.
#include <lua5.1/lua.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "core/lua/json.h"
#include "core/lua/lua_table.h"
#include "core/lua/script.h"

using namespace CV52;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TScript* sScript = new TScript(nullptr);
  lua_State* L = sScript->GetState();
  const str text(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<TLuaTable> value(TLuaTable::JsonParse(L, text));
  if (!value || lua_gettop(L) != 0) std::abort();
  value->Push();
  const bool wasNil = lua_isnil(L, -1);
  lua_pop(L, 1);
  if (!wasNil) {
    // What the writer writes is JSON and reads back. Three rounds reach a
    // fixed point: a string that looks like a number is written bare, a
    // number too large for a double is then written as null, which reads as
    // false. From there each round writes text of the same length (the order
    // of object members may differ).
    str written = value->JsonStringify();
    size_t lengths[3] = {0, 0, 0};
    for (size_t& length : lengths) {
      std::unique_ptr<TLuaTable> again(TLuaTable::JsonParse(L, written));
      again->Push();
      if (lua_isnil(L, -1)) std::abort();
      lua_pop(L, 1);
      written = again->JsonStringify();
      length = static_cast<size_t>(written.bytes());
    }
    if (lengths[1] != lengths[2]) std::abort();
  }
  if (lua_gettop(L) != 0) std::abort();
  lua_gc(L, LUA_GCSTEP, 0);
  return 0;
}
