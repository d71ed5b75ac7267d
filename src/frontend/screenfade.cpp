/*
 * Covers the screen with one stretched picture at the opacity last set from Lua; SetFade only
 * stores the value, which the next Draw uses.
 */
#include "frontend/screenfade.h"

#include <cmath>

#include "base/debug.h"
#include "compat/cv40/shims.h"
#include "core/render/renderer.h"
#include "core/texture/texture.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "core/window/window_types.h"

using CV52::str;

void TScreenFade::RegisterWindowType() { CV52::jxTypeCatalogue().AddWindowType(str(kWindowTypeName), ClassId()); }

TScreenFade::TScreenFade() : mBlack(CV52::TTexture::Get(str(kPicture))) {
  if (lua_State* L = CV52::jxWindowScriptState())
    CV52::jxLuaBind(L, "SetFade", this, &TScreenFade::SetFade, mLiveness.Token());
  else
    CV52::jxWriteDbg("TScreenFade: no window script; its Lua global SetFade is not registered");
}

TScreenFade::~TScreenFade() = default;

// NaN needs its own test: it compares false with both bounds and would otherwise be stored.
void TScreenFade::SetFade(float fade) {
  // A float outside [0, 1] would reach the colour's byte undefinedly.
  if (std::isnan(fade) || fade < 0.0f)
    mFade = 0.0f;
  else
    mFade = fade > 1.0f ? 1.0f : fade;
}

void TScreenFade::Draw() {
  if (mFade <= 0.0f || !mBlack) return;
  // A named local, so the batch stays open until the draw call below has been made.
  CV52::TBegin2d pass;
  CV40::TTexture_DrawSprite(mBlack.get(), CV52::TVec2(0.0f, 0.0f), mFade, kPictureScale, 0.0f, nullptr, nullptr, 0,
                            nullptr);
}
