/*
 * Chooses the couple for the invitation, stores it in the preferences and draws the two portraits.
 * All choosing, saving and loading is done in the constructor; Draw only places the textures it
 * finds and skips one that is missing.
 */
#include "frontend/invitationphoto.h"

#include "app/settings.h"
#include "compat/cv40/shims.h"
#include "core/render/renderer.h"
#include "core/texture/texture.h"
#include "core/window/window_types.h"
#include "gameplay/lookups.h"
#include "gameplay/scoretable.h"
#include "gameplay/unit.h"
#include "mobile/utilities/uiutilities.h"
#include "shell/handheldplatform.h"

using CV52::str;

namespace {

// In radians, about pi / 10, which is 18 degrees.
constexpr float kInvitationPhotoTurn = 0.31415927f;

}  // namespace

void TInvitationPhoto::RegisterWindowType() {
  CV52::jxTypeCatalogue().AddWindowType(str(kWindowTypeName), ClassId());
}

TInvitationPhoto::TInvitationPhoto() {
  // Both numbers are drawn before the level is looked at, so a fixed bride replaces her draw
  // without leaving it out, and the groom stays random at every wedding.
  mBride = Utilities::GetRandomRange(1, 10);
  mGroom = Utilities::GetRandomRange(1, 10);
  TSettings* settings = TSettings::GetInstance();
  const int venue = settings ? settings->GetCurrentVenue() : 0;
  const int level = settings ? settings->GetCurrentLevel() : -1;
  // Levels count from 0 here, so level 0 of venue 1 is wedding 1.1 and level 5 of venue 12 is
  // 12.6. The fallbacks 0 and -1 match neither case.
  if (venue == 1 && level == 0)
    mBride = 1;
  else if (venue == 12 && level == 5)
    mBride = 9;
  if (CV52::TPrefsBase* prefs = Prefs()) {
    const int user = settings ? settings->GetCurrentUser() : -1;
    // Both numbers in one save.
    prefs->SetInt(str("FutureBride"), mBride, user, false);
    prefs->SetInt(str("FutureGroom"), mGroom, user, true);
  }
  str path;
  TScoreTable::GetCharacterAssetPath(&path, mBride, 1, str("bride"), str());
  mBrideTexture = CV52::TTexture::Get(path);
  TScoreTable::GetCharacterAssetPath(&path, mGroom, 1, str("groom"), str());
  mGroomTexture = CV52::TTexture::Get(path);
}

TInvitationPhoto::~TInvitationPhoto() = default;

void TInvitationPhoto::Draw() {
  CV52::TBegin2d pass;
  const float scale = CV52::THandheldPlatform::GetDrawScale();
  if (mBrideTexture)
    CV40::TTexture_DrawSprite(mBrideTexture.get(),
                              CV52::TVec2(static_cast<float>(TUnit(470)), static_cast<float>(TUnit(94))), 1.0f, scale,
                              kInvitationPhotoTurn, nullptr, nullptr, 0, nullptr);
  if (mGroomTexture)
    CV40::TTexture_DrawSprite(mGroomTexture.get(),
                              CV52::TVec2(static_cast<float>(TUnit(518)), static_cast<float>(TUnit(110))), 1.0f, scale,
                              kInvitationPhotoTurn, nullptr, nullptr, 0, nullptr);
}
