#include "gameplay/fx/effectsmanager.h"

#include <lua5.1/lua.h>

#include <iterator>
#include <string>

#include "compat/cv35/lua_particle_system.h"
#include "compat/cv40/shims.h"
#include "base/debug.h"
#include "core/logonce.h"
#include "core/outside_number.h"
#include "core/lua/script.h"
#include "core/lua/script_code.h"
#include "core/services.h"
#include "core/sound/sound.h"
#include "core/stringtable.h"
#include "core/text/text_state.h"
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

// The ranges of an entry's numbers. Positions, offsets and speeds in pixels
// stay within the style coordinates' bound, so that the draw's sums of a few
// of them stay inside an int; a speed heads toward the destination, so
// below 0 it would only move the effect away for good. Scales as a window
// style's pictures (a few tenths to a few times in content); degrees and
// seconds far beyond any effect, and a day's effect still ends.
constexpr double kEffectPixels = kStyleNumberLimit;
constexpr double kEffectScale = 64.0;
constexpr double kEffectDegrees = 1.0e6;
constexpr double kEffectSeconds = 1.0e5;
constexpr double kEffectFontSize = TTextState::kMaxFontSize;

using EEffectKind = SEffectNumberKey::EKind;
constexpr uint32_t kEffectPlacedKinds = EEffectKind::kSprite | EEffectKind::kText | EEffectKind::kParticles;
constexpr uint32_t kEffectMovingKinds = EEffectKind::kSprite | EEffectKind::kText;

constexpr SEffectNumberKey kEffectNumberKeys[] = {
    {"position", "x", kEffectPlacedKinds, -kEffectPixels, kEffectPixels},
    {"position", "y", kEffectPlacedKinds, -kEffectPixels, kEffectPixels},
    {"position_offset", "x", kEffectPlacedKinds, -kEffectPixels, kEffectPixels},
    {"position_offset", "y", kEffectPlacedKinds, -kEffectPixels, kEffectPixels},
    {"", "velocity", kEffectPlacedKinds, 0.0, kEffectPixels},
    {"", "fadeout_point", kEffectPlacedKinds, 0.0, 1.0},
    {"", "start_scale", kEffectMovingKinds, 0.0, kEffectScale},
    {"", "end_scale", kEffectMovingKinds, 0.0, kEffectScale},
    {"", "rotation", kEffectMovingKinds, -kEffectDegrees, kEffectDegrees},
    {"", "rotation_speed", kEffectMovingKinds, -kEffectDegrees, kEffectDegrees},
    {"", "duration", kEffectMovingKinds | EEffectKind::kSound, -kEffectSeconds, kEffectSeconds},
    {"", "pulse_interval", EEffectKind::kSprite, -kEffectSeconds, kEffectSeconds},
    {"", "font_size", EEffectKind::kText, 0.0, kEffectFontSize},
    {"", "outline", EEffectKind::kText, 0.0, kEffectFontSize},
    {"color", "r", EEffectKind::kText, 0.0, 1.0},
    {"color", "g", EEffectKind::kText, 0.0, 1.0},
    {"color", "b", EEffectKind::kText, 0.0, 1.0},
    {"outlineColor", "r", EEffectKind::kText, 0.0, 1.0},
    {"outlineColor", "g", EEffectKind::kText, 0.0, 1.0},
    {"outlineColor", "b", EEffectKind::kText, 0.0, 1.0},
};

// The listed key, found while compiling: a key missing from the list
// indexes past its end, which no constant evaluation accepts, so no number
// is read that the list (and the tests that walk it) does not know.
consteval const SEffectNumberKey& EffectNumber(std::string_view table, std::string_view key) {
  size_t i = 0;
  while (i < std::size(kEffectNumberKeys) &&
         !(kEffectNumberKeys[i].mTable == table && kEffectNumberKeys[i].mKey == key))
    ++i;
  return kEffectNumberKeys[i];
}
consteval const SEffectNumberKey& EffectNumber(std::string_view key) { return EffectNumber("", key); }

// The sound of `name`; empty when it cannot be loaded, so the effect has
// nothing to play.
std::shared_ptr<TSound> LoadSound(const str& name) {
  std::shared_ptr<TSound> sound = TSound::Get(name, true);
  // A sound with no file was named by the look-up itself.
  if (!sound) return nullptr;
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
  // `file` and `where` ("sfx_list[2]") name a number the entry holds to its
  // key's range.
  TEntry(lua_State* L, int index, const str& file, str where)
      : mL(L), mIndex(index), mFile(file), mWhere(std::move(where)) {}

  bool Has(const char* key) const { return Type(key) != LUA_TNIL; }
  bool IsFromGame(const char* key) const {
    Push(key);
    const bool fromGame = lua_type(mL, -1) == LUA_TSTRING && std::string(lua_tostring(mL, -1)) == kFromGame;
    lua_pop(mL, 1);
    return fromGame;
  }
  // The number at `key`, within its range; `fallback` when absent, of
  // another type (as when its table is) or NaN.
  double Number(const SEffectNumberKey& key, double fallback) const {
    const bool inTable = !key.mTable.empty();
    if (inTable) {
      Push(key.mTable);
      if (lua_type(mL, -1) != LUA_TTABLE) {
        lua_pop(mL, 1);
        return fallback;
      }
    }
    lua_pushlstring(mL, key.mKey.data(), key.mKey.size());
    lua_rawget(mL, inTable ? -2 : mIndex);
    const bool isNumber = lua_type(mL, -1) == LUA_TNUMBER;
    const double value = isNumber ? lua_tonumber(mL, -1) : fallback;
    lua_pop(mL, inTable ? 2 : 1);
    const double taken = ClampNumber(value, key.mLow, key.mHigh, fallback);
    if (taken != value) Report(key, value, taken);
    return taken;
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
  bool HasTable(std::string_view key) const { return Type(key) == LUA_TTABLE; }

 private:
  int Type(std::string_view key) const {
    Push(key);
    const int type = lua_type(mL, -1);
    lua_pop(mL, 1);
    return type;
  }
  void Push(std::string_view key) const {
    lua_pushlstring(mL, key.data(), key.size());
    lua_rawget(mL, mIndex);
  }
  // An effect script runs each time its effect shows: said once a run.
  void Report(const SEffectNumberKey& key, double value, double taken) const {
    std::string name(mWhere.get_utf8());
    if (!key.mTable.empty()) name.append(".").append(key.mTable);
    name.append(".").append(key.mKey);
    const str path(name.c_str());
    jxWriteDbgOnce(str("effect-number:") + mFile + ":" + path,
                   str::getFormatted("TSpecialEffectsManager: %s: %s is %g (%g to %g); %g taken", jxLogExcerpt(mFile),
                                     path.get_utf8(), value, key.mLow, key.mHigh, taken));
  }

  lua_State* mL;
  int mIndex;
  const str& mFile;
  str mWhere;
};

// The channels of a colour table (each 1 when missing); `missing` when the
// entry has no such table.
TColor ReadColour(const TEntry& entry, const SEffectNumberKey& r, const SEffectNumberKey& g,
                  const SEffectNumberKey& b, const TColor& missing) {
  if (!entry.HasTable(r.mTable)) return missing;
  return TColor(static_cast<float>(entry.Number(r, 1.0)), static_cast<float>(entry.Number(g, 1.0)),
                static_cast<float>(entry.Number(b, 1.0)), 1.0f);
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
    double x = entry.Number(EffectNumber("position", "x"), 0.0);
    double y = entry.Number(EffectNumber("position", "y"), 0.0);
    if (padded) {
      x += THandheldPlatform::GetDevicePaddingX();
      y += THandheldPlatform::GetDevicePaddingY();
    }
    effect.mPos = TVec2(static_cast<float>(x), static_cast<float>(y));
  }
  if (entry.Has("position_offset")) {
    effect.mOffset = TVec2(static_cast<float>(entry.Number(EffectNumber("position_offset", "x"), 0.0)),
                           static_cast<float>(entry.Number(EffectNumber("position_offset", "y"), 0.0)));
    effect.mUseOffset = true;
  }
  effect.mUseOffset = entry.Bool("use_position_offset", effect.mUseOffset);
}

// The scales, rotation, rotation speed, velocity, duration and fade-out of
// a sprite or text entry, with the caller's alpha, offset and destination.
void ReadMotion(TSpecialEffect& effect, const TEntry& entry, const SSpecialEffectScriptParams* params,
                const SSpecialEffectScriptParams& caller) {
  effect.mStartScale = static_cast<float>(entry.IsFromGame("start_scale") ? caller.mStartScale
                                                                           : entry.Number(EffectNumber("start_scale"), 1.0));
  effect.mEndScale =
      static_cast<float>(entry.IsFromGame("end_scale") ? caller.mEndScale : entry.Number(EffectNumber("end_scale"), 1.0));
  effect.mRotation =
      static_cast<float>(entry.IsFromGame("rotation") ? caller.mRotation : entry.Number(EffectNumber("rotation"), 0.0));
  if (params) {
    effect.mOffset = params->mOffset;
    effect.mDest = params->mDest;
  }
  const float speed = static_cast<float>(entry.IsFromGame("rotation_speed") ? caller.mRotationSpeed
                                                                             : entry.Number(EffectNumber("rotation_speed"), 0.0));
  effect.SetRotationProperties(speed, entry.Bool("randomize_rotation_speed", false));
  effect.SetVelocity(
      static_cast<float>(entry.IsFromGame("velocity") ? caller.mVelocity : entry.Number(EffectNumber("velocity"), 0.0)));
  if (entry.Has("duration")) effect.SetDuration(static_cast<float>(entry.Number(EffectNumber("duration"), -1.0)));
  effect.mFadeoutPoint = static_cast<float>(entry.Number(EffectNumber("fadeout_point"), 0.0));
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
  effect->mPulseInterval = static_cast<float>(entry.Number(EffectNumber("pulse_interval"), -1.0));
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
  const int32_t size = ClampToInt(entry.Number(EffectNumber("font_size"), 30.0), 0, TTextState::kMaxFontSize);
  const TColor colour = ReadColour(entry, EffectNumber("color", "r"), EffectNumber("color", "g"),
                                   EffectNumber("color", "b"), TColor(1.0f, 1.0f, 1.0f, 1.0f));
  int32_t outline = 0;
  TColor outlineColour(0.0f, 0.0f, 0.0f, 1.0f);
  if (entry.IsFromGame("outline")) {
    outline = caller.mOutline;
    outlineColour = caller.mOutlineColor;
  } else {
    outline = ClampToInt(entry.Number(EffectNumber("outline"), 0.0), 0, TTextState::kMaxFontSize);
    if (outline > 0)
      outlineColour = ReadColour(entry, EffectNumber("outlineColor", "r"), EffectNumber("outlineColor", "g"),
                                 EffectNumber("outlineColor", "b"), TColor(0.0f, 0.0f, 0.0f, 1.0f));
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
  if (entry.Has("duration")) effect->SetDuration(static_cast<float>(entry.Number(EffectNumber("duration"), 5.0)));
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
      static_cast<float>(entry.IsFromGame("velocity") ? caller.mVelocity : entry.Number(EffectNumber("velocity"), 0.0)));
  if (params && params->mDuration > 0.0f) effect->SetDuration(params->mDuration);
  effect->mFadeoutPoint = static_cast<float>(entry.Number(EffectNumber("fadeout_point"), 0.0));
  const str own = entry.String("particles_script");
  if (!own.empty()) script = own;
  effect->Initialize(script);
  return effect;
}

// "sfx_list[2]" for the entry under the key at `index`, as a line names it.
str EffectListPlace(lua_State* L, int index) {
  if (lua_type(L, index) == LUA_TNUMBER) return str::getFormatted("sfx_list[%g]", lua_tonumber(L, index));
  if (lua_type(L, index) == LUA_TSTRING) return str("sfx_list.") + jxLogExcerpt(str(lua_tostring(L, index)));
  return str("sfx_list");
}

}  // namespace

std::span<const SEffectNumberKey> TSpecialEffectsManager::NumberKeys() { return kEffectNumberKeys; }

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
        const TEntry entry(L, lua_gettop(L), path, EffectListPlace(L, -2));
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
