// Binding native functions as Lua globals. Every later subsystem registers
// its globals through these, beside the class it binds:
//
//   jxLuaBind(L, "Start", this, &TAssetLoader::StartLoading, mLiveness.Token());
//   jxLuaBind(L, "Clamp", &jxClamp);
//
// A global is a C closure whose upvalue holds the function (and the object
// and its liveness token); registering a name again replaces the global.
// Arguments follow one convention: numbers through Lua's conversion (nil and
// non-numbers 0; integer parameters truncate), strings through Lua's string
// conversion (nil and non-strings ""), booleans by Lua truth, tables as
// TLuaTable handles (null for a non-table) that live until the next script
// run. Results are pushed the same way: void pushes nothing, a table result
// (std::unique_ptr<TLuaTable>) pushes its value and a null one a new empty
// table.
//
// Lua errors and C++ do not mix: a bound function never raises a Lua error
// while C++ objects are alive (arguments are converted leniently, never with
// luaL_check*), and every C++ exception is caught here and logged in one line,
// after which the script goes on. A closure whose object has been destroyed
// does nothing and logs one line. Calls with numbers allocate nothing.
//
// Main thread only. Configuration read: none.
#pragma once

#include <lua5.1/lua.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/lua/lua_table.h"
#include "base/str.h"

namespace CV52 {

// The flag an object's closures check before they call it: the object holds
// one of these; its destruction clears the flag. Copies get a flag of their
// own.
class TLiveness {
 public:
  TLiveness() : mAlive(std::make_shared<bool>(true)) {}
  TLiveness(const TLiveness&) : TLiveness() {}
  TLiveness& operator=(const TLiveness&) { return *this; }
  ~TLiveness() { *mAlive = false; }
  std::shared_ptr<const bool> Token() const { return mAlive; }

 private:
  std::shared_ptr<bool> mAlive;
};

// `text` as a Lua string literal (quotes included) that reads back as the
// same bytes, for native code that builds Lua source.
str jxLuaQuote(const str& text);

namespace lua_binding {

// What a closure's userdata holds; destroyed by the userdata's __gc.
struct TRecord {
  virtual ~TRecord() = default;
  // The liveness flag a method's closure checks; null for a free function.
  virtual const bool* AliveFlag() const { return nullptr; }
  str mName;
};

// Registers `thunk` as the global `name` with a userdata of `size` bytes as
// its upvalue, made by `construct(memory, source)`. Protected; false (and
// one log line) when it failed.
bool Register(lua_State* L, const char* name, size_t size, void (*construct)(void* memory, void* source),
              void* source, lua_CFunction thunk);

void LogException(const TRecord* record, const char* what);
void LogGone(const TRecord* record, const char* why);
// A reusable buffer for string results, so that no C++ object with a
// destructor is alive while the result is pushed.
std::string& ResultScratch();

template <class T>
using Plain = std::remove_cv_t<std::remove_reference_t<T>>;

// A table argument: a handle released at the next script run.
class TTableArg {
 public:
  TTableArg(lua_State* L, int index);
  TTableArg(const TTableArg&) = delete;
  TTableArg(TTableArg&& other) noexcept : mTable(other.mTable) { other.mTable = nullptr; }
  ~TTableArg();
  operator TLuaTable*() const { return mTable; }

 private:
  TLuaTable* mTable = nullptr;
};

template <class A>
struct TArg {
  using P = Plain<A>;
  static_assert(std::is_arithmetic_v<P> || std::is_same_v<P, str> || std::is_same_v<P, TLuaTable*>,
                "a bound parameter is a number, a bool, a str or a TLuaTable*");
  using Stored = std::conditional_t<std::is_same_v<P, TLuaTable*>, TTableArg, P>;

  // Before any C++ object exists: the only conversion that may raise (out of
  // memory) is a number turned into a string, done in place now.
  static void Prepare(lua_State* L, int i) {
    if constexpr (std::is_same_v<P, str>)
      if (lua_type(L, i) == LUA_TNUMBER) lua_tolstring(L, i, nullptr);
  }

  static Stored Get(lua_State* L, int i) {
    if constexpr (std::is_same_v<P, bool>) {
      return lua_toboolean(L, i) != 0;
    } else if constexpr (std::is_floating_point_v<P>) {
      return static_cast<P>(lua_tonumber(L, i));
    } else if constexpr (std::is_integral_v<P>) {
      const double d = lua_tonumber(L, i);
      if (!(d == d)) return P(0);
      using Wide = std::conditional_t<std::is_signed_v<P>, int64_t, uint64_t>;
      constexpr double lo = std::is_signed_v<P> ? static_cast<double>(std::numeric_limits<P>::min()) : -4294967296.0;
      constexpr double hi = static_cast<double>(std::numeric_limits<P>::max());
      if (d <= lo) return std::numeric_limits<P>::min();
      if (d >= hi) return std::numeric_limits<P>::max();
      // Truncated toward zero; a negative number for an unsigned parameter
      // wraps as it does in C.
      return static_cast<P>(static_cast<Wide>(static_cast<int64_t>(d)));
    } else if constexpr (std::is_same_v<P, str>) {
      if (lua_type(L, i) != LUA_TSTRING) return str();
      size_t n = 0;
      const char* s = lua_tolstring(L, i, &n);
      return str(s, n);
    } else {
      return TTableArg(L, i);
    }
  }
};

// A result kept in plain data until every C++ object of the call is gone.
struct SResult {
  enum EKind { kNone, kNumber, kBoolean, kString, kTable } kind = kNone;
  double number = 0;
  TLuaTable* table = nullptr;
};

template <class R>
void Keep(SResult& result, R&& value) {
  using P = Plain<R>;
  if constexpr (std::is_same_v<P, bool>) {
    result.kind = SResult::kBoolean;
    result.number = value ? 1 : 0;
  } else if constexpr (std::is_arithmetic_v<P>) {
    result.kind = SResult::kNumber;
    result.number = static_cast<double>(value);
  } else if constexpr (std::is_same_v<P, str>) {
    result.kind = SResult::kString;
    ResultScratch().assign(value.get_utf8(), static_cast<size_t>(value.bytes()));
  } else {
    static_assert(std::is_same_v<P, std::unique_ptr<TLuaTable>>,
                  "a bound result is void, a number, a bool, a str or a std::unique_ptr<TLuaTable>");
    result.kind = SResult::kTable;
    result.table = value.release();
  }
}

int Push(lua_State* L, const SResult& result);

template <class R, class... A, class Call, size_t... I>
int Dispatch(lua_State* L, const TRecord* record, Call&& call, std::index_sequence<I...>) {
  (TArg<A>::Prepare(L, static_cast<int>(I) + 1), ...);
  SResult result;
  try {
    std::tuple<typename TArg<A>::Stored...> args{TArg<A>::Get(L, static_cast<int>(I) + 1)...};
    if constexpr (std::is_void_v<R>)
      call(std::get<I>(args)...);
    else
      Keep(result, call(std::get<I>(args)...));
  } catch (const std::exception& e) {
    LogException(record, e.what());
  } catch (...) {
    LogException(record, "an unknown exception");
  }
  // Only plain data is left: pushing may raise (no memory) without harm.
  return Push(L, result);
}

template <class F>
struct TFreeRecord : TRecord {
  F mFunction;
};

template <class T, class M>
struct TMethodRecord : TRecord {
  const bool* AliveFlag() const override { return mAlive.get(); }
  T* mObject;
  M mMethod;
  std::shared_ptr<const bool> mAlive;
};

template <class Record>
void Construct(void* memory, void* source) {
  new (memory) Record(std::move(*static_cast<Record*>(source)));
}

template <class R, class... A>
int FreeThunk(lua_State* L) {
  auto* record = static_cast<TFreeRecord<R (*)(A...)>*>(lua_touserdata(L, lua_upvalueindex(1)));
  return Dispatch<R, A...>(L, record, record->mFunction, std::index_sequence_for<A...>());
}

template <class T, class M, class R, class... A>
int MethodThunk(lua_State* L) {
  auto* record = static_cast<TMethodRecord<T, M>*>(lua_touserdata(L, lua_upvalueindex(1)));
  if (!*record->mAlive) {
    LogGone(record, "its object is gone");
    return 0;
  }
  T* object = record->mObject;
  M method = record->mMethod;
  return Dispatch<R, A...>(
      L, record, [object, method](auto&&... a) -> R { return (object->*method)(std::forward<decltype(a)>(a)...); },
      std::index_sequence_for<A...>());
}

template <class T, class M, class R, class... A>
bool BindMethod(lua_State* L, const char* name, T* object, M method, std::shared_ptr<const bool> alive) {
  TMethodRecord<T, M> record;
  record.mName = str(name);
  record.mObject = object;
  record.mMethod = method;
  record.mAlive = std::move(alive);
  return Register(L, name, sizeof record, Construct<TMethodRecord<T, M>>, &record, MethodThunk<T, M, R, A...>);
}

template <class T, class R, class... A>
bool BindMethodOf(lua_State* L, const char* name, T* object, R (T::*method)(A...), std::shared_ptr<const bool> alive) {
  return BindMethod<T, R (T::*)(A...), R, A...>(L, name, object, method, std::move(alive));
}
template <class T, class R, class... A>
bool BindMethodOf(lua_State* L, const char* name, T* object, R (T::*method)(A...) const,
                  std::shared_ptr<const bool> alive) {
  return BindMethod<T, R (T::*)(A...) const, R, A...>(L, name, object, method, std::move(alive));
}

}  // namespace lua_binding

// Sets the global `name` to nil when it is a closure of this layer bound
// with the liveness token `alive`, so that an object removes its own globals
// and leaves those a newer object bound under the same names. True when it
// did. Raw reads and writes: no metamethod runs and no Lua error is raised.
bool jxLuaUnbindIfBoundTo(lua_State* L, const char* name, const std::shared_ptr<const bool>& alive);

// A free function as the global `name`.
template <class R, class... A>
bool jxLuaBind(lua_State* L, const char* name, R (*function)(A...)) {
  lua_binding::TFreeRecord<R (*)(A...)> record;
  record.mName = str(name);
  record.mFunction = function;
  return lua_binding::Register(L, name, sizeof record, lua_binding::Construct<decltype(record)>, &record,
                               lua_binding::FreeThunk<R, A...>);
}

// A member function of `object` as the global `name`; the closure calls it
// while `alive` (the object's TLiveness token) is set.
template <class T, class M>
bool jxLuaBind(lua_State* L, const char* name, T* object, M method, std::shared_ptr<const bool> alive) {
  if (!object || !alive) return false;
  return lua_binding::BindMethodOf(L, name, object, method, std::move(alive));
}

}  // namespace CV52
