/*
 * Runs a cycle on two flags and a clock. Update adds up time and calls AddNewFavor, whose
 * mFavorReady then holds back further cards. SetFavorsInTraveling takes the card away but leaves
 * that flag set, so the cycle stays blocked until DropFavorsOnGuestTable clears it or
 * LeaveFavorOnWrapping puts out a fresh card. Removed cards move to mTakenFavors instead of being
 * released.
 */
#include "gameplay/wrappingstation.h"

#include "compat/cv40/shims.h"
#include "core/sound/sound.h"
#include "core/texture/texture.h"
#include "gameplay/gamelevel.h"
#include "gameplay/unit.h"

using CV52::str;

TWrappingStation::TWrappingStation(int layer) : TWeddingObject(layer) {
  mPickUpSound = CV40::TSound_Get(str(kPickUpSound), true, 0);
  mAnchor = 8;
  SetType(kObjectType);
}

TWrappingStation::~TWrappingStation() = default;

std::shared_ptr<TWrappingStation> TWrappingStation::Create(int layer) {
  return std::make_shared<TWrappingStation>(layer);
}

void TWrappingStation::LoadImage(const str& path) { SetTexture(CV52::TTexture::Get(path)); }

void TWrappingStation::Update(int elapsedMs) {
  mElapsed += elapsedMs;
  // With the default 5000 and steps of 16 ms, 312 steps give 4992 and the card comes on the next,
  // at 5008.
  if (mElapsed < mInterval || mFavorReady) return;
  if (mLevel) mLevel->mTutorial.NotifyOfEvent(str("WRAPPING_STATION"), 0);
  AddNewFavor();
  if (mPickUpSound) mPickUpSound->Play(false, 0);
}

bool TWrappingStation::HitTest(const CV52::TPoint& point) {
  CV52::TRect r;
  GetSpriteRect(&r, 0);
  return point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom;
}

void TWrappingStation::AddNewFavor() {
  mFavorReady = true;
  // A card still shown makes way for the new one.
  if (mFavor) {
    RemoveChild(mFavor);
    mTakenFavors.push_back(mFavor);
  }
  mFavor = TWeddingObject::Create(1);
  mFavor->SetTexture(CV52::TTexture::Get(str(kFavourImage)));
  mFavor->mAnchor = 8;
  mFavor->SetSpritePos(static_cast<float>(TUnit(25)), static_cast<float>(TUnit(17)), -1);
  mFavor->SetVisible(true);
  mFavor->mLevel = mLevel;
  mFavor->SetType(kFavourType);
  AddChild(mFavor);
}

void TWrappingStation::SetFavorsInTraveling() {
  mFavorsTraveling = true;
  if (!mFavor) return;
  RemoveChild(mFavor);
  mFavor->mLevel = nullptr;
  mTakenFavors.push_back(mFavor);
  mFavor.reset();
}

void TWrappingStation::DropFavorsOnGuestTable() {
  mFavorReady = false;
  mFavorsTraveling = false;
  // The clock restarts from zero only here, so time counted while a card was out is dropped.
  mElapsed = 0;
}

void TWrappingStation::LeaveFavorOnWrapping() {
  AddNewFavor();
  mFavorsTraveling = false;
}
