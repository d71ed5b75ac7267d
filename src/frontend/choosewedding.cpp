/*
 * Builds a canvas of ten cakes from the settings, the stored scores and Lua tables, draws it, and
 * turns a release into a level number. PostChildrenInit does the building in one pass: each level
 * gets its sprites, its thresholds from a script run, its stars and its place, and is hung on
 * mCanvas. Draw and OnMouseUp afterwards only read that result. Without the map or the settings
 * the build stops early, which leaves mCanvas null and every level disabled, so nothing is drawn
 * or hit. The Lua reads put the stack back to the height they found, because they share the window
 * script's state.
 */
#include "frontend/choosewedding.h"

#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>

#include <cmath>
#include <cstdint>

#include "app/settings.h"
#include "base/debug.h"
#include "compat/cv40/shims.h"
#include "core/lua/instruction_budget.h"
#include "core/lua/lua_loader.h"
#include "core/lua/script.h"
#include "core/outside_number.h"
#include "core/render/renderer.h"
#include "core/sound/sound.h"
#include "core/sprite/draw_state.h"
#include "core/sprite/sprite.h"
#include "core/texture/texture.h"
#include "core/window/window_manager.h"
#include "core/window/window_types.h"
#include "core/window/window_script.h"
#include "frontend/cakevenue.h"
#include "frontend/metamap.h"
#include "gameplay/lookups.h"
#include "gameplay/unit.h"
#include "shell/handheldplatform.h"

using CV52::str;

namespace {

void ChooseWeddingPlace(CV52::TSprite& sprite, int x, int y) {
  TCakeVenue::PlaceSprite(sprite, static_cast<float>(x), static_cast<float>(y));
}

// dofile and DoDataFile inside a level script (a level file may build on
// another's): the file runs in the caller's environment, upvalue 1.
int ChooseWeddingDoFile(lua_State* L) {
  const char* name = lua_tostring(L, 1);
  if (!name) return luaL_error(L, "a file name is expected");
  // Drops extra arguments so the name is alone at index 1 and the loaded chunk lands at index 2.
  lua_settop(L, 1);
  if (CV52::jxLuaLoadFile(L, name) != 0) return lua_error(L);
  // Gives the nested file the level's own table as environment, so what it assigns is visible to
  // the level script and stays out of the window script's globals.
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_setfenv(L, -2);
  // Unprotected on purpose of the caller's pcall: an error in the nested file unwinds to
  // ReadLevelThresholds and fails the whole level script.
  lua_call(L, 0, LUA_MULTRET);
  // The results sit above the name: a file returning two values leaves the top at 3, and 2 is
  // answered.
  return lua_gettop(L) - 1;
}

// A whole number of a level's table entry, truncated; `fallback` when the
// entry is not a number.
int ChooseWeddingThreshold(lua_State* L, int table, const char* key, int fallback) {
  // `table` must be an absolute index, since pushing the key shifts relative ones. The raw read
  // runs no metamethod, which matters because this happens after the protected call has ended.
  lua_pushstring(L, key);
  lua_rawget(L, table);
  // The type test is strict: 1500.7 gives 1500, but the string "1500" gives the fallback, although
  // Lua would convert it.
  const int value =
      lua_type(L, -1) == LUA_TNUMBER ? CV52::ClampToInt(std::trunc(lua_tonumber(L, -1)), INT32_MIN, INT32_MAX, fallback)
                                     : fallback;
  lua_pop(L, 1);
  return value;
}

// The number of a colour component as a tint value (0 to 1 for 0 to 255).
float ChooseWeddingComponent(lua_State* L, int index) { return static_cast<float>(lua_tonumber(L, index) / 255.0); }

}  // namespace

// Runs for each level as the window is constructed. Stars start unlit, with the "on" picture
// hidden behind the same place as the "off" one; cake, plate and overlay stay null until
// Initialize.
TChooseWedding::CakeLevel::CakeLevel() {
  const auto on = CV52::TTexture::Get(str("assets/metamapslide/level_star_on"));
  const auto off = CV52::TTexture::Get(str("assets/metamapslide/level_star_off"));
  for (size_t i = 0; i < 3; ++i) {
    mStarOn[i] = CV52::TSprite::Create(3, on);
    mStarOn[i]->SetVisible(false);
    mStarOff[i] = CV52::TSprite::Create(3, off);
  }
  mExpertIcon = CV52::TSprite::Create(3, CV52::TTexture::Get(str("assets/metamapslide/metamap_expertgoal_icon")));
  mExpertIcon->SetVisible(false);
}

void TChooseWedding::CakeLevel::Initialize(const std::shared_ptr<CV52::TTexture>& plate,
                                           const std::shared_ptr<CV52::TTexture>& gray,
                                           const std::shared_ptr<CV52::TTexture>& color) {
  mPlate = CV52::TSprite::Create(0, plate);
  mCake = CV52::TSprite::Create(1, gray);
  mOverlay = CV52::TSprite::Create(2, color);
}

void TChooseWedding::CakeLevel::SetPosition(int x, int y) {
  // These three exist only after Initialize, hence the null test; the icon and the stars come from
  // the constructor.
  for (const auto* sprite : {&mCake, &mOverlay, &mPlate})
    if (*sprite) ChooseWeddingPlace(**sprite, x, y);
  ChooseWeddingPlace(*mExpertIcon, x + TUnit(10), y - TUnit(18));
  // Left, middle and right star, with the middle one lower. Both pictures of a star get the same
  // place, so LightStar can swap them without a visible shift.
  const int offsets[3][2] = {{-TUnit(37), TUnit(35)}, {0, TUnit(42)}, {TUnit(37), TUnit(35)}};
  for (size_t i = 0; i < 3; ++i) {
    ChooseWeddingPlace(*mStarOff[i], x + offsets[i][0], y + offsets[i][1]);
    ChooseWeddingPlace(*mStarOn[i], x + offsets[i][0], y + offsets[i][1]);
  }
}

void TChooseWedding::CakeLevel::SetCanvas(const std::shared_ptr<CV52::TSprite>& canvas) {
  if (!canvas) return;
  for (const auto* sprite : {&mPlate, &mCake, &mOverlay, &mExpertIcon})
    if (*sprite) canvas->AddChild(*sprite, false);
  for (size_t i = 0; i < 3; ++i) {
    canvas->AddChild(mStarOff[i], false);
    canvas->AddChild(mStarOn[i], false);
  }
}

// The index goes straight into the arrays, so callers must keep it within 0 to 2.
void TChooseWedding::CakeLevel::LightStar(int index) {
  mStarOn[static_cast<size_t>(index)]->SetVisible(true);
  mStarOff[static_cast<size_t>(index)]->SetVisible(false);
}

bool TChooseWedding::CakeLevel::HitTest(const CV52::TPoint& p) const {
  if (!mCake) return false;
  CV52::TRect r = mCake->GetRect(TCakeVenue::NeutralSpec(), -1);
  // Only the size is scaled, from the left and top edges: with a scale of 1.5, a cake from 100 to
  // 200 is hit from x 100 up to 249.
  const double scale = CV52::THandheldPlatform::GetDrawScale();
  r.right = static_cast<int32_t>(r.left + (r.right - r.left) * scale);
  r.bottom = static_cast<int32_t>(r.top + (r.bottom - r.top) * scale);
  return r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom;
}

void TChooseWedding::RegisterWindowType() { CV52::jxTypeCatalogue().AddWindowType(str(kWindowTypeName), ClassId()); }

TChooseWedding::TChooseWedding() = default;

TChooseWedding::~TChooseWedding() = default;

bool TChooseWedding::ReadLevelThresholds(lua_State* L, const str& path, int* passScore, int* highScore) {
  *passScore = 1000;
  *highScore = 1000;
  if (!L || !lua_checkstack(L, 8)) return false;
  // Each later exit returns to this height. The function is called once per open level on a shared
  // state, so leftovers would pile up.
  const int height = lua_gettop(L);
  if (const int loaded = CV52::jxLuaLoadFile(L, path.get_utf8()); loaded != 0) {
    // A level without a script takes the thresholds' defaults silently.
    if (loaded != LUA_ERRFILE) CV52::jxWriteDbg("TChooseWedding: " + CV52::jxLogExcerpt(str(lua_tostring(L, -1))));
    lua_settop(L, height);
    return false;
  }
  // The environment: its own table, reads falling back to the globals.
  lua_newtable(L);
  const int env = lua_gettop(L);
  lua_newtable(L);
  // Reads that miss in the level's table go on to the globals, so the script can use shared
  // helpers, while its plain assignments stay in its own table.
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  lua_setfield(L, -2, "__index");
  lua_setmetatable(L, env);
  // Set raw in the environment, these hide the global functions of the same names, which the
  // fallback would otherwise find.
  for (const char* name : {"dofile", "DoDataFile"}) {
    lua_pushstring(L, name);
    lua_pushvalue(L, env);
    lua_pushcclosure(L, ChooseWeddingDoFile, 1);
    lua_rawset(L, env);
  }
  // The chunk lies just below its environment, at `env - 1`. It is copied to the top because the
  // call consumes the function it runs.
  lua_pushvalue(L, env);
  lua_setfenv(L, env - 1);
  lua_pushvalue(L, env - 1);
  int status;
  {
    // The bound lives in this block so that it covers the script's run and ends with it.
    CV52::TLuaInstructionBudget budget(L, CV52::kLuaDataFileInstructions, "the level script did not end");
    status = lua_pcall(L, 0, 0, 0);
  }
  if (status != 0) {
    // An error value need not be a string; lua_tostring then gives null and "?" is logged.
    CV52::jxWriteDbg("TChooseWedding: " + CV52::jxLogExcerpt(str(lua_tostring(L, -1) ? lua_tostring(L, -1) : "?")));
    lua_settop(L, height);
    return false;
  }
  lua_pushstring(L, "levelSetting");
  // A raw read sees only what this script set. An ordinary one would fall back to a global
  // "levelSetting" and report thresholds that belong to something else.
  lua_rawget(L, env);
  if (lua_istable(L, -1)) {
    const int setting = lua_gettop(L);
    *passScore = ChooseWeddingThreshold(L, setting, "passScore", 1000);
    *highScore = ChooseWeddingThreshold(L, setting, "highScore", 1000);
  }
  lua_settop(L, height);
  return true;
}

void TChooseWedding::PostChildrenInit(CV52::TWindowStyle& style) {
  TCustomWindowTouch::PostChildrenInit(style);
  TMetaMap* map = TMetaMap::GetInstance();
  TSettings* settings = TSettings::GetInstance();
  if (!map || !settings) return;
  CV52::TRect limits;
  GetClientRect(&limits);
  limits.top += TUnit(80);
  limits.bottom -= TUnit(140);
  SetTouchLimits(limits);
  const int available = map->GetNumLevelsAvailable();
  const int venue = settings->GetCurrentVenue();
  mCanvas = CV52::TSprite::Create(0);
  const auto plate = CV52::TTexture::Get(str("assets/metamapslide/cake_plate"));
  const auto gray = CV52::TTexture::Get(str("assets/metamapslide/cake_gray"));
  const auto color = CV52::TTexture::Get(str("assets/metamapslide/cake_color"));

  CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance();
  CV52::TWindowScript* script = wm ? wm->GetScript() : nullptr;
  lua_State* L = script ? script->GetState() : nullptr;
  // Components the venue's table leaves out stay 255, as given.
  float r = 255.0f, g = 255.0f, b = 255.0f;
  if (L && lua_checkstack(L, 6)) {
    const int height = lua_gettop(L);
    lua_pushstring(L, str::getFormatted("kColorCakeVenue%d", venue).get_utf8());
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_istable(L, -1)) {
      lua_pushnil(L);
      while (lua_next(L, -2) != 0) {
        // The key's type is tested before lua_tostring, which would turn a number key into a
        // string in place and confuse the next lua_next.
        if (lua_type(L, -2) == LUA_TSTRING) {
          const str key(lua_tostring(L, -2));
          if (key == str("r")) r = ChooseWeddingComponent(L, -1);
          if (key == str("g")) g = ChooseWeddingComponent(L, -1);
          if (key == str("b")) b = ChooseWeddingComponent(L, -1);
        }
        lua_pop(L, 1);
      }
    }
    lua_settop(L, height);
  }

  const int user = settings->GetCurrentUser();
  // Declared outside the loop because a level with an incomplete entry inherits these from the
  // level before it.
  int x = 0, y = 0;
  for (int i = 0; i < kNumLevels; ++i) {
    CakeLevel& level = mLevels[static_cast<size_t>(i)];
    level.Initialize(plate, gray, color);
    level.mEnabled = i < available;
    if (level.mEnabled) {
      level.mCake->mDrawSpec.mTint = CV52::TColor(r, g, b, 255.0f);
      int pass = 1000, high = 1000;
      // Files and scores count levels from 1: index 0 on venue 3 reads "scripts/game3.1.lua" and
      // "Score3.1". If the script fails, both thresholds stay at 1000.
      ReadLevelThresholds(L, str::getFormatted("scripts/game%d.%d.lua", venue, i + 1), &pass, &high);
      const int score = PrefInt(str::getFormatted("Score%d.%d", venue, i + 1), 0, user);
      level.mExpertIcon->SetVisible(false);
      // Each star requires the one before. With a pass score of 1000 and a high score of 2000, a
      // score of 1500 lights two stars and leaves the expert icon hidden.
      if (score >= 1) {
        level.LightStar(0);
        if (score >= pass) {
          level.LightStar(1);
          if (score >= high) {
            level.LightStar(2);
            level.mExpertIcon->SetVisible(true);
          }
        }
      }
    } else {
      const CV52::TColor dark(0.2f, 0.2f, 0.2f, 1.0f);
      level.mCake->mDrawSpec.mTint = dark;
      level.mOverlay->mDrawSpec.mTint = dark;
      level.mPlate->mDrawSpec.mTint = dark;
    }
    // Coordinates the entry leaves out keep the previous level's.
    if (L && lua_checkstack(L, 6)) {
      const int height = lua_gettop(L);
      lua_pushstring(L, "kPositionCake");
      lua_rawget(L, LUA_GLOBALSINDEX);
      if (lua_istable(L, -1)) {
        lua_rawgeti(L, -1, i + 1);
        if (lua_istable(L, -1)) {
          lua_pushnil(L);
          while (lua_next(L, -2) != 0) {
            // The clamp to a million either way leaves room for adding the offset below without
            // overflowing an int.
            const int value = CV52::ClampToInt(std::trunc(lua_tonumber(L, -1)), -1000000, 1000000, 0);
            const bool isX = lua_type(L, -2) == LUA_TSTRING && str(lua_tostring(L, -2)) == str("x");
            if (isX)
              x = TUnit(81) + value;
            else
              y = TUnit(51) + value;
            lua_pop(L, 1);
          }
        }
      }
      lua_settop(L, height);
    }
    // Must follow Initialize, which creates the cake, plate and overlay; placed or hung earlier,
    // those three would be skipped as null.
    level.SetPosition(x, y);
    level.SetCanvas(mCanvas);
  }
}

void TChooseWedding::Draw() {
  if (!mCanvas) return;
  // The pass object has to outlive the draw call, so it is a named local. Drawing the canvas draws
  // the levels' sprites as its children.
  CV52::TBegin2d pass;
  mCanvas->DrawDevice(TCakeVenue::NeutralSpec(), -1);
}

// A press chooses nothing; the point of release alone decides the level.
bool TChooseWedding::OnMouseDown(const CV52::TPoint&) { return true; }

bool TChooseWedding::OnMouseUp(const CV52::TPoint& point) {
  for (int i = 0; i < kNumLevels; ++i) {
    const CakeLevel& level = mLevels[static_cast<size_t>(i)];
    // Disabled cakes are passed over rather than ending the search, and where open cakes overlap
    // the lowest level wins.
    if (!level.mEnabled || !level.HitTest(point)) continue;
    if (const auto click = CV40::TSound_Get(str("assets/audio/sfx/dialog_click"), true, 0)) click->Play(false, 0);
    // The map pops this dialog: nothing here is touched afterwards.
    if (TMetaMap* map = TMetaMap::GetInstance()) map->OnLevelSelected(i + 1);
    break;
  }
  return true;
}
