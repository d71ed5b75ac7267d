#include "gameplay/fx/effectsmanager.h"

#include <lua5.1/lua.h>

#include <string>

#include "compat/cv35/lua_particle_system.h"
#include "compat/cv40/shims.h"
#include "base/debug.h"
#include "core/logonce.h"
#include "core/lua/script.h"
#include "core/lua/script_code.h"
#include "core/services.h"
#include "core/sound/sound.h"
#include "core/stringtable.h"
#include "core/texture/texture.h"
#include "gameplay/gameplaystate.h"
#include "gameplay/fx/particleeffect.h"
#include "gameplay/fx/soundeffect.h"
#include "gameplay/fx/effect.h"
#include "gameplay/fx/spriteeffect.h"
#include "gameplay/fx/texteffect.h"
#include "shell/handheldplatform.h"

using namespace CV52;

namespace {

const char* const kPrivilegedScripts[] = {
    "fx/fx_last_guest_foreground.lua",       "fx/fx_upgrade.lua",
    "fx/fx_goal_reached.lua",                "fx/fx_expert_goal_reached.lua",
    "fx/fx_end_of_level_1_fullscreen.lua",   "fx/fx_end_of_level_2_fullscreen.lua",
    "fx/fx_end_of_level_3_fullscreen.lua",   "fx/fx_end_of_level_4_fullscreen.lua",
    "fx/fx_end_of_level_5_fullscreen.lua",   "fx/fx_end_of_game_fullscreen.lua",
};

const char* const kFromGame = "fromgame";

// The sound of `name`; empty when it cannot be loaded, so the effect has
// nothing to play.
std::shared_ptr<TSound> LoadSound(const str& name) {
  std::shared_ptr<TSound> sound = TSound::Get(name, true);
  if (!CV40::ValidAsset(sound)) {
    jxWriteDbgOnce(str("effect-sound:") + name,
                   str::getFormatted("TSpecialEffectsManager: sound %s does not load", jxLogExcerpt(name)));
    return nullptr;
  }
  return sound;
}

// One entry of `sfx_list` at a stack index, read raw: no metamethod runs,
// so no Lua error can come from here. A value of the wrong type reads as
// the default.
class TEntry {
 public:
  TEntry(lua_State* L, int index) : mL(L), mIndex(index) {}

  bool Has(const char* key) const { return Type(key) != LUA_TNIL; }
  bool IsFromGame(const char* key) const {
    Push(key);
    const bool fromGame = lua_type(mL, -1) == LUA_TSTRING && std::string(lua_tostring(mL, -1)) == kFromGame;
    lua_pop(mL, 1);
    return fromGame;
  }
  double Number(const char* key, double fallback) const {
    Push(key);
    const double value = lua_type(mL, -1) == LUA_TNUMBER ? lua_tonumber(mL, -1) : fallback;
    lua_pop(mL, 1);
    return value;
  }
  bool Bool(const char* key, bool fallback) const {
    Push(key);
    const bool value = lua_isnil(mL, -1) ? fallback : lua_toboolean(mL, -1) != 0;
    lua_pop(mL, 1);
    return value;
  }
  str String(const char* key) const {
    Push(key);
    size_t length = 0;
    const char* text = lua_type(mL, -1) == LUA_TSTRING ? lua_tolstring(mL, -1, &length) : nullptr;
    const str value = text ? str(std::string(text, length).c_str()) : str();
    lua_pop(mL, 1);
    return value;
  }
  // The numbers of a sub-table's fields; false when the key holds no table.
  bool Fields(const char* key, std::initializer_list<const char*> names, std::initializer_list<double*> out,
              double fallback) const {
    Push(key);
    const bool isTable = lua_type(mL, -1) == LUA_TTABLE;
    auto target = out.begin();
    for (const char* name : names) {
      double value = fallback;
      if (isTable) {
        lua_pushstring(mL, name);
        lua_rawget(mL, -2);
        if (lua_type(mL, -1) == LUA_TNUMBER) value = lua_tonumber(mL, -1);
        lua_pop(mL, 1);
      }
      **target++ = value;
    }
    lua_pop(mL, 1);
    return isTable;
  }

 private:
  int Type(const char* key) const {
    Push(key);
    const int type = lua_type(mL, -1);
    lua_pop(mL, 1);
    return type;
  }
  void Push(const char* key) const {
    lua_pushstring(mL, key);
    lua_rawget(mL, mIndex);
  }

  lua_State* mL;
  int mIndex;
};

TColor ReadColour(const TEntry& entry, const char* key, const TColor& missing) {
  double r, g, b;
  if (!entry.Fields(key, {"r", "g", "b"}, {&r, &g, &b}, 1.0)) return missing;
  return TColor(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), 1.0f);
}

// position, position_offset and use_position_offset, which sprites, texts
// and particles share. The device padding is added to a particle effect's
// own position.
void ReadPlacement(TSpecialEffect& effect, const TEntry& entry, const SSpecialEffectScriptParams& caller,
                   bool padded) {
  if (entry.IsFromGame("position")) {
    if (caller.mFollowPos) {
      effect.mFollowPos = caller.mFollowPos;
      effect.mPos = *caller.mFollowPos;
    } else {
      effect.mPos = caller.mPos;
    }
  } else if (entry.Has("position")) {
    double x, y;
    entry.Fields("position", {"x", "y"}, {&x, &y}, 0.0);
    if (padded) {
      x += THandheldPlatform::GetDevicePaddingX();
      y += THandheldPlatform::GetDevicePaddingY();
    }
    effect.mPos = TVec2(static_cast<float>(x), static_cast<float>(y));
  }
  if (entry.Has("position_offset")) {
    double x, y;
    entry.Fields("position_offset", {"x", "y"}, {&x, &y}, 0.0);
    effect.mOffset = TVec2(static_cast<float>(x), static_cast<float>(y));
    effect.mUseOffset = true;
  }
  effect.mUseOffset = entry.Bool("use_position_offset", effect.mUseOffset);
}

// The scales, rotation, rotation speed, velocity, duration and fade-out of
// a sprite or text entry, with the caller's alpha, offset and destination.
void ReadMotion(TSpecialEffect& effect, const TEntry& entry, const SSpecialEffectScriptParams* params,
                const SSpecialEffectScriptParams& caller) {
  effect.mStartScale = static_cast<float>(entry.IsFromGame("start_scale") ? caller.mStartScale
                                                                           : entry.Number("start_scale", 1.0));
  effect.mEndScale =
      static_cast<float>(entry.IsFromGame("end_scale") ? caller.mEndScale : entry.Number("end_scale", 1.0));
  effect.mRotation =
      static_cast<float>(entry.IsFromGame("rotation") ? caller.mRotation : entry.Number("rotation", 0.0));
  if (params) {
    effect.mOffset = params->mOffset;
    effect.mDest = params->mDest;
  }
  const float speed = static_cast<float>(entry.IsFromGame("rotation_speed") ? caller.mRotationSpeed
                                                                             : entry.Number("rotation_speed", 0.0));
  effect.SetRotationProperties(speed, entry.Bool("randomize_rotation_speed", false));
  effect.SetVelocity(
      static_cast<float>(entry.IsFromGame("velocity") ? caller.mVelocity : entry.Number("velocity", 0.0)));
  if (entry.Has("duration")) effect.SetDuration(static_cast<float>(entry.Number("duration", -1.0)));
  effect.mFadeoutPoint = static_cast<float>(entry.Number("fadeout_point", 0.0));
}

TSpecialEffect* MakeSprite(const TEntry& entry, const SSpecialEffectScriptParams* params,
                          const SSpecialEffectScriptParams& caller) {
  auto* effect = new TSpriteSpecialEffect();
  if (params) {
    effect->mAlpha = params->mAlpha;
    if (params->mTexture)
      effect->mTexture = params->mTexture;
    else if (!params->mTextureName.empty())
      effect->mTexture = TTexture::Get(params->mTextureName);
  }
  ReadPlacement(*effect, entry, caller, false);
  ReadMotion(*effect, entry, params, caller);
  // The caller's duration ends a moving sprite early.
  if (params && params->mDuration > 0.0f) effect->SetDuration(params->mDuration);
  effect->mPulseInterval = static_cast<float>(entry.Number("pulse_interval", -1.0));
  const str texture = entry.String("texture_name");
  if (!texture.empty()) effect->mTexture = TTexture::Get(texture);
  return effect;
}

TSpecialEffect* MakeText(const TEntry& entry, const SSpecialEffectScriptParams* params,
                          const SSpecialEffectScriptParams& caller) {
  auto* effect = new TTextSpecialEffect();
  str text;
  if (params) {
    effect->mAlpha = params->mAlpha;
    text = params->mText;
  }
  ReadPlacement(*effect, entry, caller, false);
  ReadMotion(*effect, entry, params, caller);
  const str id = entry.String("text");
  if (!id.empty()) {
    TStringTable* strings = TEngineServices::Get().mStringTable.Get();
    text = strings ? strings->GetString(id) : id;
  }
  const str font = entry.String("font");
  const int32_t size = static_cast<int32_t>(entry.Number("font_size", 30.0));
  const TColor colour = ReadColour(entry, "color", TColor(1.0f, 1.0f, 1.0f, 1.0f));
  int32_t outline = 0;
  TColor outlineColour(0.0f, 0.0f, 0.0f, 1.0f);
  if (entry.IsFromGame("outline")) {
    outline = caller.mOutline;
    outlineColour = caller.mOutlineColor;
  } else {
    outline = static_cast<int32_t>(entry.Number("outline", 0.0));
    if (outline > 0) outlineColour = ReadColour(entry, "outlineColor", TColor(0.0f, 0.0f, 0.0f, 1.0f));
  }
  effect->Initialize(text, font, size, colour, outline, outlineColour);
  return effect;
}

TSpecialEffect* MakeSound(const TEntry& entry, const SSpecialEffectScriptParams* params,
                          const SSpecialEffectScriptParams&) {
  auto* effect = new TSoundSpecialEffect();
  bool fromCaller = false;
  if (params) {
    if (params->mSound)
      effect->mSound = params->mSound;
    else if (!params->mSoundName.empty())
      effect->mSound = LoadSound(params->mSoundName);
    fromCaller = effect->mSound != nullptr;
  }
  if (entry.Has("duration")) effect->SetDuration(static_cast<float>(entry.Number("duration", 5.0)));
  effect->mLooping = entry.Bool("looping", false);
  if (!(entry.Bool("override_sound_from_game", false) && fromCaller)) {
    const str sound = entry.String("sound_name");
    if (!sound.empty()) effect->mSound = LoadSound(sound);
  }
  return effect;
}

TSpecialEffect* MakeParticles(const TEntry& entry, const SSpecialEffectScriptParams* params,
                          const SSpecialEffectScriptParams& caller) {
  auto* effect = new TParticleSpecialEffect();
  str script;
  if (params) {
    effect->mAlpha = params->mAlpha;
    script = params->mParticleScript;
  }
  ReadPlacement(*effect, entry, caller, true);
  if (params) {
    effect->mOffset = params->mOffset;
    effect->mDest = params->mDest;
  }
  effect->SetVelocity(
      static_cast<float>(entry.IsFromGame("velocity") ? caller.mVelocity : entry.Number("velocity", 0.0)));
  if (params && params->mDuration > 0.0f) effect->SetDuration(params->mDuration);
  effect->mFadeoutPoint = static_cast<float>(entry.Number("fadeout_point", 0.0));
  const str own = entry.String("particles_script");
  if (!own.empty()) script = own;
  effect->Initialize(script);
  return effect;
}

}  // namespace

TSpecialEffectsManager::TSpecialEffectsManager() = default;

TSpecialEffectsManager::~TSpecialEffectsManager() { Clear(); }

bool TSpecialEffectsManager::IsPrivileged(const str& path) {
  for (const char* privileged : kPrivilegedScripts)
    if (path == str(privileged)) return true;
  return false;
}

int32_t TSpecialEffectsManager::GetID() { return SGameplayProcessState::Get().mEffectId; }

int32_t TSpecialEffectsManager::AddSpecialEffectScript(const str& path, const SSpecialEffectScriptParams* params) {
  const bool privileged = IsPrivileged(path);
  SGameplayProcessState& state = SGameplayProcessState::Get();
  const int32_t group = (state.mEffectId / 100) * 100 + 100;
  state.mEffectId = group;

  auto host = std::make_unique<TScript>(nullptr);
  host->SetGlobalNumber(str("kDeviceScale"), THandheldPlatform::GetDeviceScale());
  // Compiled (and cached) now and kept, RunScript finds it; a script that
  // does not compile fails there with the host's report.
  KeepCode(TScriptCode::Get(path, host->GetLuaPath(), nullptr));
  // The host logs a script's Lua error with its file, line and traceback.
  if (!host->RunScript(path)) {
    jxWriteDbg(str::getFormatted("TSpecialEffectsManager: effect script %s did not run; group %d has no effects",
                                 jxLogExcerpt(path), static_cast<int>(group)));
    return group;
  }
  // Without a caller, "fromgame" reads the record's defaults.
  const SSpecialEffectScriptParams defaults;
  const SSpecialEffectScriptParams& caller = params ? *params : defaults;
  lua_State* L = host->GetOwnState();
  const int height = lua_gettop(L);
  lua_pushliteral(L, "sfx_list");
  lua_rawget(L, LUA_GLOBALSINDEX);
  if (lua_type(L, -1) == LUA_TTABLE) {
    const int list = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, list) != 0) {
      if (lua_type(L, -1) == LUA_TTABLE) {
        const TEntry entry(L, lua_gettop(L));
        const str type = entry.String("type");
        TSpecialEffect* effect = nullptr;
        if (type == str("sprite"))
          effect = MakeSprite(entry, params, caller);
        else if (type == str("text"))
          effect = MakeText(entry, params, caller);
        else if (type == str("sound"))
          effect = MakeSound(entry, params, caller);
        else if (type == str("particles") &&
                 (privileged || TParticleSpecialEffect::GetNumActive() < kMaxParticleEffects))
          effect = MakeParticles(entry, params, caller);
        if (auto* particles = dynamic_cast<TParticleSpecialEffect*>(effect); particles && particles->mParticles)
          KeepCode(particles->mParticles->GetScriptCode());
        if (effect) AddSpecialEffect(effect, false);
      }
      lua_pop(L, 1);
    }
  }
  lua_settop(L, height);
  return group;
}

int32_t TSpecialEffectsManager::AddSpecialEffect(TSpecialEffect* effect, bool) {
  SGameplayProcessState& state = SGameplayProcessState::Get();
  const int32_t id = state.mEffectId++;
  mEffects[id].reset(effect);
  return id;
}

void TSpecialEffectsManager::Update(float dt) {
  for (auto it = mEffects.begin(); it != mEffects.end();) {
    if (it->second->Update(dt))
      ++it;
    else
      it = mEffects.erase(it);
  }
}

void TSpecialEffectsManager::Draw(float scale, TVec2* at) {
  for (auto& [id, effect] : mEffects) effect->Draw(scale, at);
}

TSpecialEffect* TSpecialEffectsManager::GetSpecialEffect(int32_t id) const {
  const auto found = mEffects.find(id);
  return found == mEffects.end() ? nullptr : found->second.get();
}

void TSpecialEffectsManager::KillSpecialEffectsGroup(int32_t group, float delay) {
  for (auto it = mEffects.lower_bound(group); it != mEffects.end() && it->first < group + 100; ++it)
    it->second->Kill(delay);
}

void TSpecialEffectsManager::KeepCode(std::shared_ptr<TScriptCode> code) {
  if (!code) return;
  for (const auto& kept : mKeptCode)
    if (kept == code) return;
  mKeptCode.push_back(std::move(code));
}

void TSpecialEffectsManager::Clear() {
  // Each particle effect leaves the shared count as it goes.
  mEffects.clear();
}
