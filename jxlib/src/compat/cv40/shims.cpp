/*
 * Adapts calls in the older style to CV52 objects: arguments are checked, reshaped and handed on,
 * and no state is kept here between calls. A null object ends a call quietly, with false, null or
 * the fallback where something is returned. The Lua readers all go through TScript_GetTag, which
 * reserves stack room and then leaves one value on top that its caller must consume. Both fill
 * calls meet in TRenderer_FillRect, which either hands over to the renderer or writes the pixels
 * itself. Logging a score first runs the medal text through a small parser that feeds the same
 * score tables.
 */
#include "compat/cv40/shims.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "compat/cv40/paletted_texture.h"
#include "core/config.h"
#include "base/debug.h"
#include "core/hiscores/jxhiscores.h"
#include "core/lua/lua_table.h"
#include "core/lua/script.h"
#include "core/render/renderer.h"
#include "core/sound/sound.h"
#include "core/sprite/draw_state.h"
#include "core/text/text_graphic.h"
#include "core/texture/texture.h"
#include "core/window/modal_window.h"
#include "core/window/window_manager.h"

namespace CV40 {

using namespace CV52;

namespace {

bool HasQuestionMark(const str& s) { return std::strchr(s.get_utf8(), '?') != nullptr; }

// Maps a colour component from 0..1 to a byte: 0.5 gives 127.5 and so 127.
uint8_t Channel(float v) {
  // Truncated as the older interface did; out-of-range values are held to
  // the byte instead of wrapping.
  const float scaled = v * 255.0f;
  // Written as a negated comparison so that NaN, which fails every comparison, also gives 0 and
  // never reaches the cast.
  if (!(scaled > 0.0f)) return 0;
  if (scaled >= 255.0f) return 255;
  return static_cast<uint8_t>(scaled);
}

// The raw value of `key` in the table at `index` (or of the global), pushed.
void RawField(lua_State* L, int index, const char* key) {
  lua_pushstring(L, key);
  // The key just pushed moves every relative index down by one, so -1 becomes -2. Pseudo-indices
  // such as LUA_GLOBALSINDEX do not move with the stack and pass through unchanged.
  lua_rawget(L, index < 0 && index > LUA_REGISTRYINDEX ? index - 1 : index);
}

// Each level either leaves exactly one new value and returns true, or restores the stack and
// returns false. The default style is a choice for the first level only: the recursive call passes
// false, so from there on the search follows "parent". With useDefaultStyle set, the starting
// table's own "parent" is not consulted.
bool GetTag(lua_State* L, const char* name, bool useDefaultStyle, int depth) {
  if (lua_istable(L, -1))
    RawField(L, -1, name);
  else
    RawField(L, LUA_GLOBALSINDEX, name);
  // Only nil counts as absent; a stored false is a found value.
  if (!lua_isnil(L, -1)) return true;
  lua_pop(L, 1);
  if (useDefaultStyle)
    RawField(L, LUA_GLOBALSINDEX, "gCurrentDefaultStyle");
  else if (lua_istable(L, -1))
    RawField(L, -1, "parent");
  else
    lua_pushnil(L);
  // The next style is now on top, which is where the recursive call expects the table it searches.
  // A style that is nil or not a table ends the chain.
  if (lua_istable(L, -1)) {
    if (depth >= kTagLookupMaxDepth) {
      jxWriteDbg(str::getFormatted("TScript_GetTag: the style chain for [%s] is deeper than %d (a cycle?)",
                                   jxLogExcerpt(str(name)),
                                   kTagLookupMaxDepth));
    } else if (GetTag(L, name, false, depth + 1)) {
      // The found value lies above the style table it came through. Removing that table at every
      // level on the way back leaves the value alone on the caller's stack.
      lua_remove(L, -2);
      return true;
    }
  }
  // Drops the style, or the nil pushed in its place, so a failed lookup leaves the stack height
  // unchanged.
  lua_pop(L, 1);
  return false;
}

}  // namespace

// --- windows and platform -------------------------------------------------------------

void PopTopModal() { TWindowManager_PopModal(); }

void TWindowManager_PopModal() {
  TWindowManager* manager = TWindowManager::GetInstance();
  if (!manager) return;
  TModalWindow* top = manager->GetTopModalWindow();
  if (!top) return;
  // Popping goes by name, so a window without one must be given a name first.
  if (top->GetName().empty()) top->SetName(str("topmodal"));
  // The name is held in a local so that the call does not lean on the window it is about to
  // remove.
  const str name = top->GetName();
  manager->PopModal(name);
}

void TPlatform_SetWindowTitle(const str& title) { TConfig::Set(str(TConfig::kWindowTitle), title); }

void TPlatform_FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, const TColor* colour,
                        const std::shared_ptr<TTexture>& target) {
  if (!colour) return;
  TRenderer_FillRect(TURect(left, top, right, bottom), *colour, target);
}

void TRenderer_FillRect(const TURect& rect, const TColor& colour, const std::shared_ptr<TTexture>& target) {
  // Without a target the renderer does the fill; when there is no renderer either, nothing
  // happens.
  if (!target) {
    if (TRenderer* renderer = TRenderer::GetInstance()) renderer->FillRect(rect, colour, target);
    return;
  }
  const int32_t w = static_cast<int32_t>(target->GetWidth());
  const int32_t h = static_cast<int32_t>(target->GetHeight());
  // Clips to the texture: on a 64x64 target, (-5, 10, 20, 80) becomes (0, 10, 20, 64). The pointer
  // arithmetic below relies on these bounds.
  const int32_t left = std::max(rect.left, 0), top = std::max(rect.top, 0);
  const int32_t right = std::min(rect.right, w), bottom = std::min(rect.bottom, h);
  if (left >= right || top >= bottom) return;
  // A write-only lock is used only when every pixel is replaced; a partial fill needs the pixels
  // outside the rectangle kept.
  const bool whole = left == 0 && top == 0 && right == w && bottom == h;
  TColor32* pixels = nullptr;
  uint32_t pitch = 0;
  if (!target->Lock(&pixels, &pitch, whole ? TTexture::kLockWriteOnly : TTexture::kLockReadWrite)) {
    jxWriteDbg(str::getFormatted("TRenderer_FillRect: texture %s could not be locked",
                                 jxLogExcerpt(target->GetName())));
    return;
  }
  if (pixels) {
    const TColor32 c(Channel(colour.red), Channel(colour.green), Channel(colour.blue), Channel(colour.alpha));
    // The pitch counts pixels here, not bytes, because it is added to a TColor32 pointer. The
    // colour replaces what was there, alpha included; nothing is blended.
    for (int32_t y = top; y < bottom; ++y) std::fill(pixels + size_t(y) * pitch + left, pixels + size_t(y) * pitch + right, c);
  }
  // Pairs with the successful Lock, and so runs even when no pixel pointer came back.
  target->Unlock();
}

// --- Lua -----------------------------------------------------------------------------

bool TScript_GetTag(lua_State* L, const str& name, bool useDefaultStyle) {
  if (!L) return false;
  // Room for the lookup's values, at most two per level.
  if (!lua_checkstack(L, 2 * kTagLookupMaxDepth + 4)) {
    jxWriteDbg(str::getFormatted("TScript_GetTag: no Lua stack left to look up [%s]", jxLogExcerpt(name)));
    return false;
  }
  return GetTag(L, name.get_utf8(), useDefaultStyle, 0);
}

bool TScript_GetTagRoot(TScript* script, const str& name, bool useDefaultStyle) {
  // Searches from the script's own state, while TScript_GetTagLocal uses GetState. A caller must
  // read the result from the same state the lookup used.
  return script && TScript_GetTag(script->GetOwnState(), name, useDefaultStyle);
}

bool TScript_GetTagLocal(TScript* script, const str& name, bool useDefaultStyle) {
  return script && TScript_GetTag(script->GetState(), name, useDefaultStyle);
}

TLuaTable* TScript_GetTable(TScript* script, const str& name) {
  if (!TScript_GetTagRoot(script, name, true)) return nullptr;
  return new TLuaTable(script->GetOwnState());  // takes the value off the stack
}

double TScript_GetNumber(TScript* script, const str& name, double fallback) {
  // The fallback covers only a tag that is not found. A found value goes through lua_tonumber, so
  // the string "12" gives 12 and a value that cannot be converted gives 0.
  if (!TScript_GetTagLocal(script, name, true)) return fallback;
  lua_State* L = script->GetState();
  const double value = lua_tonumber(L, -1);
  // The lookup left its value on the stack; without this pop each call would grow it by one.
  lua_pop(L, 1);
  return value;
}

// --- text ----------------------------------------------------------------------------

void TTextGraphic_Destroy(TTextGraphic* graphic) { delete graphic; }

void TTextGraphic_Draw(TTextGraphic* graphic, const TRect& rect, float scale, int32_t linePadding, float alpha,
                       const std::shared_ptr<TTexture>& target) {
  if (!graphic) return;
  // The padding is set on the graphic itself and stays there after the draw.
  graphic->SetLinePadding(linePadding);
  const int32_t height = rect.bottom - rect.top;
  // Only the left, top and height of the rectangle are used. A negative height is held to 0, since
  // the unsigned cast would turn it into a huge one.
  graphic->Draw(TVec2(static_cast<float>(rect.left), static_cast<float>(rect.top)),
                static_cast<uint32_t>(std::max(height, 0)), scale, alpha, target);
}

// --- textures and sounds -----------------------------------------------------------

std::shared_ptr<TTexture> TTexture_Get(const str& name, uint32_t bits) {
  std::string n = name.get_utf8();
  bool question = n.find('?') != std::string::npos;
  // The first option added to a plain name brings the question mark with it: "a" with bit 1
  // becomes "a?mipmap".
  if (bits & 1) {
    if (!question) n += "?";
    n += "mipmap";
    question = true;
  }
  if (bits & 2) {
    if (!question) n += "?";
    n += "alpha";
    question = true;
  }
  if (bits & 4) {
    if (!question) n += "?";
    n += "noalpha";
  }
  const str full(n.data(), static_cast<unsigned long>(n.size()));
  // Only a palette option directly after the question mark selects the paletted loader.
  if (n.find("?palette=") != std::string::npos) return TPalettedTexture::Get(full);
  return TTexture::Get(full);
}

void TTexture_DrawSprite(TTexture* texture, const TVec2& pos, float alpha, float scaleX, float scaleY, float rotation,
                         const TVec2* center, const TColor* colour, int flags, const TRect* source) {
  if (!texture) return;
  TDrawSpec spec(pos, alpha, 1.0f, static_cast<unsigned>(flags));
  // The spec starts at scale 1 because the two axes are scaled separately here.
  spec.mMatrix.Scale(scaleX, scaleY);
  // The position row is written again after scaling, so it holds pos whatever Scale did to it,
  // before the rotation is applied.
  spec.mMatrix.m[2][0] = pos.x;
  spec.mMatrix.m[2][1] = pos.y;
  spec.mMatrix.Rotate(rotation);
  if (colour) spec.mTint = *colour;
  // A given source rectangle switches its own flag on here, unlike in the uniform-scale overload
  // below.
  if (source) {
    spec.mSourceRect = *source;
    spec.mFlags |= TDrawSpec::kUseSourceRect;
  }
  if (center) {
    spec.mCenter = *center;
    spec.mFlags |= TDrawSpec::kUseCenter;
  }
  texture->DrawSprite(spec);
}

void TTexture_DrawSprite(TTexture* texture, const TVec2& pos, float alpha, float scale, float rotation,
                         const TVec2* center, const TColor* colour, int flags, const TRect* source) {
  if (!texture) return;
  TDrawSpec spec(pos, alpha, scale, static_cast<unsigned>(flags));
  spec.mMatrix.Rotate(rotation);
  if (colour) spec.mTint = *colour;
  // The older interface set the rectangle without its flag: the caller's
  // flags say whether it is used.
  if (source) spec.mSourceRect = *source;
  if (center) {
    spec.mCenter = *center;
    spec.mFlags |= TDrawSpec::kUseCenter;
  }
  texture->DrawSprite(spec);
}

std::shared_ptr<TSound> TSound_Get(const str& name, bool flag, int32_t group) {
  str full = name;
  // Joins to options already present: "step" with group 2 becomes "step?group=2", and "step?x"
  // becomes "step?x,group=2".
  full += HasQuestionMark(name) ? "," : "?";
  full += str::getFormatted("group=%d", group);
  return TSound::Get(full, flag);
}

bool ValidAsset(const std::shared_ptr<TAsset>& asset) {
  if (!asset) return false;
  // Loads within this call, so the state has to be read again below. Any state other than
  // kLoadFailed then counts as valid.
  if (asset->GetLoadState() == TAsset::kNotLoaded) asset->InternalLoadNow();
  return asset->GetLoadState() != TAsset::kLoadFailed;
}

namespace {

// The value between the double quotes after `key` (searched from `from`);
// false when the key or the closing quote is missing. `next` is set after
// the closing quote.
bool QuotedValue(const std::string& text, const char* key, size_t from, std::string* value, size_t* next) {
  // The key must include the opening quote, as in per=", because the value starts right after it.
  // The outputs are written only on success.
  const size_t at = text.find(key, from);
  if (at == std::string::npos) return false;
  const size_t start = at + std::strlen(key);
  const size_t end = text.find('"', start);
  if (end == std::string::npos) return false;
  value->assign(text, start, end - start);
  *next = end + 1;
  return true;
}

}  // namespace

void ComputeMedalDataFromServerData(TJxHiscores* tables, const str& medalText) {
  if (!tables) return;
  std::string text(medalText.get_utf8(), static_cast<size_t>(medalText.bytes()));
  // With quotes and tabs made uniform, one set of search patterns serves both ways of writing the
  // text.
  std::replace(text.begin(), text.end(), '\'', '"');
  std::replace(text.begin(), text.end(), '\t', ' ');
  const char* const kStart = "<medal name=\"";
  size_t pos = 0;
  for (;;) {
    const size_t at = text.find(kStart, pos);
    if (at == std::string::npos) return;
    std::string name, per, type;
    size_t next = 0;
    const size_t nameStart = at + std::strlen(kStart);
    const size_t nameEnd = text.find('"', nameStart);
    bool readable = nameEnd != std::string::npos;
    if (readable) {
      // For <medal name='Ace' per='game'/> this takes Ace, then reads game from per, and the medal
      // is kept as once per game.
      name.assign(text, nameStart, nameEnd - nameStart);
      readable = QuotedValue(text, "per=\"", nameEnd + 1, &per, &next);
    }
    if (readable && per == "game") {
      tables->KeepMedal(str(name.c_str()), TJxHiscores::kMedalPerGame, str());
    } else if (readable && per == "mode" && QuotedValue(text, "type=\"", next, &type, &next)) {
      // A type must be present for a per-mode medal, but its value is not passed on.
      tables->KeepMedal(str(name.c_str()), TJxHiscores::kMedalPerMode, str());
    } else {
      jxWriteDbg(str::getFormatted("Unable to interpret medal data [%s]", jxLogExcerpt(medalText)));
      return;
    }
    // Continues after the last value read, so each round moves forward and the loop ends.
    pos = next;
  }
}

void TJxHiscores_LogScore(TJxHiscores* tables, int32_t score, bool onePerProfile, const str& gameData,
                          const str& medalText) {
  if (!tables) return;
  // Medal text that cannot be read does not hold back the score, which is kept either way.
  ComputeMedalDataFromServerData(tables, medalText);
  tables->KeepScore(score, onePerProfile, gameData);
}

bool TJxHiscores_SubmitScore(TJxHiscores* tables, const str& name, const str& password, bool remember) {
  return tables && tables->SubmitData(name, password, remember, TJxHiscores::kSubmitAll);
}

}  // namespace CV40
