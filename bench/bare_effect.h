// An effect script started the bare way, with the Lua C API alone: the
// reference side of the benchmarks that start the game's effects. A start
// is a new state over the C library's allocator with the standard libraries
// and kDeviceScale, the script's chunk run from its compiled bytes (made
// once, as the game keeps its effect scripts compiled) or from its source,
// and `sfx_list` read into plain records; a particle script's start is a
// state of its own with the calls its Init makes writing into plain structs.
#pragma once

#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <lua5.1/lualib.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace jxbench {

// Every key either kind of entry reads.
struct SEffectRecord {
  std::string type, text, texture, font, particles;
  double x = 0, y = 0, offsetX = 0, offsetY = 0, startScale = 1, endScale = 1, rotation = 0, rotationSpeed = 0;
  double velocity = 0, duration = -1, fadeout = 0, pulse = -1, fontSize = 30, r = 1, g = 1, b = 1, outline = 0;
  bool randomize = false, useOffset = false, positionFromGame = false, outlineFromGame = false;
};

inline double BareNumber(lua_State* L, int t, const char* key, double fallback) {
  lua_getfield(L, t, key);
  const double v = lua_type(L, -1) == LUA_TNUMBER ? lua_tonumber(L, -1) : fallback;
  lua_pop(L, 1);
  return v;
}

inline std::string BareString(lua_State* L, int t, const char* key) {
  lua_getfield(L, t, key);
  size_t n = 0;
  const char* s = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &n) : nullptr;
  std::string v = s ? std::string(s, n) : std::string();
  lua_pop(L, 1);
  return v;
}

inline void BarePair(lua_State* L, int t, const char* key, const char* a, const char* b, double* x, double* y) {
  lua_getfield(L, t, key);
  if (lua_type(L, -1) == LUA_TTABLE) {
    *x = BareNumber(L, lua_gettop(L), a, *x);
    *y = BareNumber(L, lua_gettop(L), b, *y);
  }
  lua_pop(L, 1);
}

// `sfx_list` of the state into records; false when there is none.
inline bool ReadEffectRecords(lua_State* L, std::vector<SEffectRecord>& out) {
  lua_getglobal(L, "sfx_list");
  const int list = lua_gettop(L);
  if (lua_type(L, list) != LUA_TTABLE) {
    lua_pop(L, 1);
    return false;
  }
  lua_pushnil(L);
  while (lua_next(L, list) != 0) {
    const int t = lua_gettop(L);
    SEffectRecord r;
    r.type = BareString(L, t, "type");
    r.text = BareString(L, t, "text");
    r.texture = BareString(L, t, "texture_name");
    r.font = BareString(L, t, "font");
    r.particles = BareString(L, t, "particles_script");
    r.positionFromGame = BareString(L, t, "position") == "fromgame";
    BarePair(L, t, "position", "x", "y", &r.x, &r.y);
    lua_getfield(L, t, "position_offset");
    r.useOffset = lua_type(L, -1) == LUA_TTABLE;
    lua_pop(L, 1);
    BarePair(L, t, "position_offset", "x", "y", &r.offsetX, &r.offsetY);
    r.startScale = BareNumber(L, t, "start_scale", 1);
    r.endScale = BareNumber(L, t, "end_scale", 1);
    r.rotation = BareNumber(L, t, "rotation", 0);
    r.rotationSpeed = BareNumber(L, t, "rotation_speed", 0);
    lua_getfield(L, t, "randomize_rotation_speed");
    r.randomize = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    r.velocity = BareNumber(L, t, "velocity", 0);
    r.duration = BareNumber(L, t, "duration", -1);
    r.fadeout = BareNumber(L, t, "fadeout_point", 0);
    r.pulse = BareNumber(L, t, "pulse_interval", -1);
    r.fontSize = BareNumber(L, t, "font_size", 30);
    BarePair(L, t, "color", "r", "g", &r.r, &r.g);
    double unused = 0;
    BarePair(L, t, "color", "b", "b", &r.b, &unused);
    r.outlineFromGame = BareString(L, t, "outline") == "fromgame";
    r.outline = BareNumber(L, t, "outline", 0);
    out.push_back(std::move(r));
    lua_pop(L, 1);
  }
  lua_settop(L, list - 1);
  return true;
}

// The compiled bytes of a chunk (lua_dump, debug information kept); empty
// when it does not compile.
inline std::string CompileChunk(const std::string& source, const char* name) {
  lua_State* L = luaL_newstate();
  std::string bytes;
  if (luaL_loadbuffer(L, source.data(), source.size(), name) == 0)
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

// A new state with the standard libraries and kDeviceScale.
inline lua_State* BareEffectState(double deviceScale) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  lua_pushnumber(L, deviceScale);
  lua_setglobal(L, "kDeviceScale");
  return L;
}

// One effect start: `chunk` (source or compiled bytes) run in a fresh state,
// its records read into `out` (cleared first), the state closed. Answers the
// records read, 0 when the chunk does not run.
inline size_t BareEffectStart(const std::string& chunk, const char* name, double deviceScale,
                              std::vector<SEffectRecord>& out) {
  lua_State* L = BareEffectState(deviceScale);
  out.clear();
  const bool ran = luaL_loadbuffer(L, chunk.data(), chunk.size(), name) == 0 && lua_pcall(L, 0, 0, 0) == 0 &&
                   ReadEffectRecords(L, out);
  lua_close(L);
  return ran ? out.size() : 0;
}

// A particle system started the bare way: its script's state, kept open
// while the system lives, and the particles its Init made.
struct SBareParticles {
  struct SParticle {
    float x = 0, y = 0, vx = 0, vy = 0, scale = 1, age = 0;
  };
  lua_State* L = nullptr;
  std::vector<SParticle> particles;
  std::string texture;
  double speed = 0, scaleLow = 1, scaleHigh = 1;
  uint32_t seed = 0x9E3779B9u;

  SBareParticles() = default;
  SBareParticles(const SBareParticles&) = delete;
  SBareParticles& operator=(const SBareParticles&) = delete;
  ~SBareParticles() {
    if (L) lua_close(L);
  }

  float Next() {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return static_cast<float>(seed & 0xFFFFFF) / static_cast<float>(0x1000000);
  }

  static SBareParticles* Self(lua_State* L) {
    return static_cast<SBareParticles*>(lua_touserdata(L, lua_upvalueindex(1)));
  }

  // Starts the system: `chunk` run in a state of its own whose calls write
  // into this object, then its Init. False when either fails.
  bool Start(const std::string& chunk, const char* name, double deviceScale) {
    L = luaL_newstate();
    luaopen_base(L);
    luaopen_math(L);
    lua_settop(L, 0);
    lua_pushnumber(L, deviceScale);
    lua_setglobal(L, "kDeviceScale");
    const auto bind = [this](const char* fn, lua_CFunction f) {
      lua_pushlightuserdata(L, this);
      lua_pushcclosure(L, f, 1);
      lua_setglobal(L, fn);
    };
    bind("SetNumParticles", [](lua_State* s) {
      Self(s)->particles.reserve(static_cast<size_t>(luaL_checkinteger(s, 1)));
      return 0;
    });
    bind("SetTexture", [](lua_State* s) {
      Self(s)->texture = luaL_checkstring(s, 1);
      return 0;
    });
    bind("InitVelocity", [](lua_State* s) {
      Self(s)->speed = luaL_checknumber(s, 2);
      return 0;
    });
    bind("InitScale", [](lua_State* s) {
      Self(s)->scaleLow = luaL_checknumber(s, 2);
      Self(s)->scaleHigh = luaL_checknumber(s, 3);
      return 0;
    });
    bind("CreateParticles", [](lua_State* s) {
      SBareParticles* p = Self(s);
      for (lua_Integer i = luaL_checkinteger(s, 1); i > 0; --i) {
        SParticle q;
        const float angle = p->Next() * 6.2831853f, speed = static_cast<float>(p->speed) * p->Next();
        q.vx = speed * std::cos(angle);
        q.vy = speed * std::sin(angle);
        q.scale = static_cast<float>(p->scaleLow + (p->scaleHigh - p->scaleLow) * p->Next());
        p->particles.push_back(q);
      }
      return 0;
    });
    bind("Vec3", [](lua_State* s) {
      lua_createtable(s, 0, 3);
      for (const char* k : {"x", "y", "z"}) {
        lua_pushnumber(s, 0);
        lua_setfield(s, -2, k);
      }
      return 1;
    });
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), name) != 0 || lua_pcall(L, 0, 0, 0) != 0) return false;
    lua_getglobal(L, "Init");
    return lua_pcall(L, 0, 0, 0) == 0 && !particles.empty();
  }
};

}  // namespace jxbench
