/*
 * Sets up the disc jockey's table and makes the DJ stand in for it in every size and rectangle
 * query. The constructor places the table, starts the DJ's looping state and adds him and the
 * console as children. The queries then forward to the DJ, so replacing or clearing mDj changes
 * the area the table reports.
 */
#include "gameplay/musictable.h"

#include "base/str.h"
#include "core/texture/texture.h"
#include "gameplay/unit.h"
#include "gameplay/weddingsprite.h"
#include "gameplay/weddingstateanim.h"
#include "shell/handheldplatform.h"

using CV52::str;
using CV52::TRect;

TMusicTable::TMusicTable(int layer) : TWeddingObject(layer) {
  SetType(kObjectType);
  SetTexture(CV52::TTexture::Get(str(kTableImage)));
  SetSpritePos(static_cast<float>(TUnit(882) + CV52::THandheldPlatform::GetDevicePaddingX()),
               static_cast<float>(TUnit(574) + CV52::THandheldPlatform::GetDevicePaddingY()), -1);
  mDj = TWeddingStateAnim::Create(0);
  mDj->AddState(str(kDjState));
  mDj->mFrameTime = kDjFrameTimeMs;
  mDj->PlayStateInfinite(0);
  AddChild(mDj);
  mConsole = TWeddingSprite::Create(0);
  mConsole->SetTexture(CV52::TTexture::Get(str(kConsoleImage)));
  AddChild(mConsole);
}

TMusicTable::~TMusicTable() = default;

std::shared_ptr<TMusicTable> TMusicTable::Create(int layer) { return std::make_shared<TMusicTable>(layer); }

// Forwards to the virtual GetAbsoluteRect, so both queries give the same answer and an override of
// that one changes this one too.
void TMusicTable::GetSpriteRect(TRect* out, int depth) { GetAbsoluteRect(out, depth); }

void TMusicTable::GetAbsoluteRect(TRect* out, int depth) {
  if (!out) return;
  // mDj is public and may be cleared from outside; a default rectangle is then written, so the
  // caller does not read stale values.
  if (mDj)
    mDj->GetAbsoluteRect(out, depth);
  else
    *out = TRect();
}

int TMusicTable::GetSpriteHeight() { return mDj ? mDj->GetSpriteHeight() : 0; }

int TMusicTable::GetSpriteWidth() { return mDj ? mDj->GetSpriteWidth() : 0; }

void TMusicTable::GetDeviceAbsoluteRect(TRect* out, int depth) {
  if (!out) return;
  if (mDj)
    mDj->GetDeviceAbsoluteRect(out, depth);
  else
    *out = TRect();
}

void TMusicTable::PauseDj(bool pause) {
  if (mDj) mDj->Pause(pause, -1);
}
