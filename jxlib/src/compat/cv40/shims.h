// The older interface's free functions, kept working on the current engine:
// each forwards to a current service, sometimes after a small conversion
// (texture and sound names with options, draw specs built from loose
// arguments, a Lua tag lookup that follows style inheritance, and a reader
// of the medal text the score tables understand).
//
// Configuration written: "windowtitle". Main thread only.
#pragma once

#include <lua5.1/lua.h>

#include <cstdint>
#include <memory>

#include "core/asset.h"
#include "base/color.h"
#include "base/math.h"
#include "base/str.h"

namespace CV52 {
class TJxHiscores;
class TLuaTable;
class TScript;
class TSound;
class TTextGraphic;
class TTexture;
}  // namespace CV52

namespace CV40 {

// A style's "parent" chain is followed at most this deep, so a cycle ends.
constexpr int kTagLookupMaxDepth = 32;

void PopTopModal();
// Names an unnamed top modal "topmodal", then pops it by name.
void TWindowManager_PopModal();

void TPlatform_SetWindowTitle(const CV52::str& title);
void TPlatform_FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, const CV52::TColor* colour,
                        const std::shared_ptr<CV52::TTexture>& target);
// Onto the screen without a target; into a target, the rectangle clipped to
// it, written through a lock (write-only when it covers the whole texture).
void TRenderer_FillRect(const CV52::TURect& rect, const CV52::TColor& colour,
                        const std::shared_ptr<CV52::TTexture>& target);

// Pushes the value of `name`: from the table on top of the stack when there
// is one, else the global; when nil, from the default style
// ("gCurrentDefaultStyle", with `useDefaultStyle`) or the table's "parent",
// recursively. True with the value left on the stack; false with the stack
// as it was. Tables are read raw, so no Lua error can come from here.
bool TScript_GetTag(lua_State* L, const CV52::str& name, bool useDefaultStyle);
bool TScript_GetTagRoot(CV52::TScript* script, const CV52::str& name, bool useDefaultStyle);
bool TScript_GetTagLocal(CV52::TScript* script, const CV52::str& name, bool useDefaultStyle);
// A new handle (the caller's) on the value, or null when not found.
CV52::TLuaTable* TScript_GetTable(CV52::TScript* script, const CV52::str& name);
double TScript_GetNumber(CV52::TScript* script, const CV52::str& name, double fallback);

void TTextGraphic_Destroy(CV52::TTextGraphic* graphic);
void TTextGraphic_Draw(CV52::TTextGraphic* graphic, const CV52::TRect& rect, float scale, int32_t linePadding,
                       float alpha, const std::shared_ptr<CV52::TTexture>& target);

// Option bits: 1 "mipmap", 2 "alpha", 4 "noalpha". A name with "?palette="
// gives a new paletted texture.
std::shared_ptr<CV52::TTexture> TTexture_Get(const CV52::str& name, uint32_t bits);
void TTexture_DrawSprite(CV52::TTexture* texture, const CV52::TVec2& pos, float alpha, float scaleX, float scaleY,
                         float rotation, const CV52::TVec2* center, const CV52::TColor* colour, int flags,
                         const CV52::TRect* source);
void TTexture_DrawSprite(CV52::TTexture* texture, const CV52::TVec2& pos, float alpha, float scale, float rotation,
                         const CV52::TVec2* center, const CV52::TColor* colour, int flags,
                         const CV52::TRect* source);

// The sound of `name` with "group=<group>" added to its options.
std::shared_ptr<CV52::TSound> TSound_Get(const CV52::str& name, bool flag, int32_t group);

// False for an empty handle or an asset that failed to load; an asset not
// loaded yet is loaded now.
bool ValidAsset(const std::shared_ptr<CV52::TAsset>& asset);

// Records every medal of the game's medal text with KeepMedal: elements
// <medal name="N" per="game"/> (once per game) and <medal name="N"
// per="mode" type="T"/> (once per mode; the current table is the mode),
// apostrophes accepted for quotes. Text it cannot read is logged ("Unable to
// interpret medal data [...]") and reading stops there; the medals before it
// stay recorded. Nothing without score tables.
void ComputeMedalDataFromServerData(CV52::TJxHiscores* tables, const CV52::str& medalText);
// The medals of the text, then the score (KeepScore).
void TJxHiscores_LogScore(CV52::TJxHiscores* tables, int32_t score, bool onePerProfile, const CV52::str& gameData,
                          const CV52::str& medalText);
// Submits the profile's best score and its medals; true when a request
// started.
bool TJxHiscores_SubmitScore(CV52::TJxHiscores* tables, const CV52::str& name, const CV52::str& password,
                             bool remember);

}  // namespace CV40
