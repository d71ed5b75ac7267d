// TGameLevel's stations: the disc jockey's table, where servers bring song
// requests, the wrapping station beside the planner's table, whose favour
// cards the planner lays on empty chairs, and the guest book; their
// set-up, the taps that send a character to them and the visits an
// arrival there runs.
#include <memory>

#include "core/sound/sound.h"
#include "gameplay/dishbin.h"
#include "gameplay/gamelevel.h"
#include "gameplay/gamelevel_shared.h"
#include "gameplay/guestbook.h"
#include "gameplay/musictable.h"
#include "gameplay/requestitem.h"
#include "gameplay/unit.h"
#include "gameplay/weddingchair.h"
#include "gameplay/weddingguest.h"
#include "gameplay/weddingtable.h"
#include "gameplay/weddingwaitress.h"
#include "gameplay/wrappingstation.h"

using CV52::str;
using CV52::TPoint;
using CV52::TRect;

namespace {

// Connects a tap on a station with what happens when the character gets there. The touch handlers
// queue a destination through OnSpriteAction or AddDest, and the Visit methods later act on what
// the character carries by then. A favour card goes from the station into the planner's right hand
// in VisitLetterFavor, and from there either onto an empty chair or back to the station.
// MakeStations must run before PlaceMusicTableAndGuestBook, which passes on the music table
// unchecked.
constexpr int kSongListItem = 6;
constexpr int kFavourCardItem = 10;

}  // namespace

void TGameLevel::MakeStations() {
  mMusicTable = TMusicTable::Create(10512);
  mMusicTable->mLevel = this;
  mGuestBook = TGuestBook::Create(0);
  mGuestBook->mLevel = this;
}

void TGameLevel::PlaceMusicTableAndGuestBook() {
  AddObject(mMusicTable, true);
  if (mGuestBook) {
    // mLastRequest comes from loading stage 4, so the guest book can be loaded only after that
    // stage.
    mGuestBook->LoadObj(mLastRequest);
    mGuestBook->SetSpritePos(DeviceX(0), DeviceY(470), -1);
  }
}

void TGameLevel::CreateFavourTable() {
  if (!mBriselTable) return;
  // The picture is loaded first because the obstacle below takes its size from the sprite.
  mBriselTable->LoadDishBin(str("tables/table_cards"));
  mBriselTable->SetSpritePos(DeviceX(0), DeviceY(518), -1);
  // The obstacle's right edge is the table's width alone, not an offset
  // from its left.
  mObstacleRects.emplace_back(static_cast<int>(DeviceX(20)), static_cast<int>(DeviceY(528)),
                              mBriselTable->GetSpriteWidth(),
                              static_cast<int>(DeviceY(598)) + mBriselTable->GetSpriteHeight());
  mWrappingStation = TWrappingStation::Create(10508);
  mWrappingStation->mLevel = this;
  mWrappingStation->LoadImage(str("objects/card_box"));
  // The interval is handed over here, so mFavorAppearTime has to be set before this method runs.
  mWrappingStation->mInterval = mFavorAppearTime;
  mWrappingStation->SetSpritePos(DeviceX(54), DeviceY(538), -1);
  AddObject(mWrappingStation, false);
}

bool TGameLevel::OnMusicTableTouch(const TPoint& p) {
  if (!mMusicTable) return false;
  TRect r;
  mMusicTable->GetAbsoluteRect(&r, -1);
  if (!r.Contains(p)) return false;
  // Only a server may be sent to the music table. With anyone else active the wrong-choice sound
  // plays, yet the method still returns true because the tap did land on the table.
  if (mActiveWaitress && mActiveWaitress->GetType() == TWeddingWaitress::kServer)
    OnSpriteAction(mMusicTable.get(), mMusicTable->mObjectType);
  else if (const auto& sound = mSoundEffects[kSndPlanningWrongChoice])
    sound->Play(false, 0);
  return true;
}

bool TGameLevel::OnPlannerTableTouch(const TPoint& p) {
  if (!mBriselTable || !mBriselTable->IsPointWithinDishBin(p)) return false;
  // The wrapping station is tested before the table around it, so the champagne pause blocks taps
  // on the table but not on the station.
  if (mWrappingStation && mWrappingStation->HitTest(p))
    OnSpriteAction(mWrappingStation.get(), mWrappingStation->mObjectType);
  else if (!mTutorial.IsChampagnePaused())
    OnSpriteAction(mBriselTable.get(), mBriselTable->mObjectType);
  else if (const auto& sound = mSoundEffects[kSndPlanningWrongChoice])
    sound->Play(false, 0);
  return true;
}

void TGameLevel::HandleWrappingStationClickAction(TWrappingStation* station) {
  if (!station || !mPlanner) return;
  // A waiting card is queued as the destination itself, since VisitLetterFavor compares the
  // destination with mFavor. While favours travel the target is the station, where the card can be
  // given back. In neither state is anything queued.
  if (station->HasWaitingFavor())
    mPlanner->AddDest(station->mFavor.get());
  else if (station->mFavorsTraveling)
    mPlanner->AddDest(station);
}

void TGameLevel::VisitMusicTable(CV52::TSprite* table, TWeddingWaitress* character) {
  DropOneClick(table);
  if (!character) return;
  // Both hands are read before the loop, because clearing the right one would make the second pass
  // believe there was a single request. With two, the pop-ups end up 170 and 40 units left of the
  // centre (-110 - 60 and 20 - 60).
  const bool right = character->mRightItem && character->mRightItem->mObjectType == kSongListItem;
  const bool left = character->mLeftItem && character->mLeftItem->mObjectType == kSongListItem;
  const TPoint top = GetTopCenterPoint(character);
  for (const bool rightHand : {true, false}) {
    if (!(rightHand ? right : left)) continue;
    TPoint at = top;
    // Two requests at once: their pop-ups stand apart.
    if (right && left) {
      at.x += rightHand ? -TUnit(110) : TUnit(20);
      at.y += rightHand ? TUnit(56) : -TUnit(20);
    }
    at.x -= TUnit(60);
    AddParticle(mSongPoints, at, 2, nullptr, str("scoreRequest"), false);
    AddLevelScore(mSongPoints);
    // The tutorial is told before the hand is cleared, while the item is still there to pass
    // along.
    mTutorial.NotifyOfEvent(str("ITEM_DELIVERED"), kSongListItem,
                            rightHand ? character->mRightItem : character->mLeftItem);
    if (rightHand)
      character->ClearRightItem();
    else
      character->ClearLeftItem();
  }
}

void TGameLevel::VisitChairTable(TWeddingWaitress* character, CV52::TSprite* sprite) {
  DropOneClick(sprite);
  auto* chair = dynamic_cast<TWeddingChair*>(sprite);
  if (!chair || !character || GetGuest(chair->mTable, chair->mSeat)) return;
  // This copy keeps the card alive after ClearRightItem until the chair has received it.
  const std::shared_ptr<TRequestItem> card = character->mRightItem;
  if (!card || card->mObjectType != kFavourCardItem) {
    // Nothing laid down: nothing to cheer about.
    character->mBusy = false;
    return;
  }
  character->ClearRightItem();
  chair->SetItemFavor(card);
  if (mWrappingStation) mWrappingStation->DropFavorsOnGuestTable();
  mTutorial.NotifyOfEvent(str("FAVOR_LOCATED"), 0);
}

void TGameLevel::VisitLetterFavor(TWeddingWaitress* character) {
  if (!character) return;
  CV52::TSprite* favour = character->HasCurrentDest() ? character->GetCurrentDest().mSprite : nullptr;
  DropOneClick(favour);
  // Only the card still on the station gives favours; one already taken
  // may still be named by a queue.
  if (!mWrappingStation || !mWrappingStation->HasWaitingFavor() || favour != mWrappingStation->mFavor.get()) return;
  // Both hands must be empty, although the card goes into the right one, where the chair and
  // station visits look for it.
  if (character->mRightItem || character->mLeftItem) return;
  auto card = TRequestItem::Create(0);
  card->mLevel = this;
  card->LoadObj(str(TWrappingStation::kFavourImage), false);
  card->SetType(kFavourCardItem);
  character->SetRightItem(card);
  mWrappingStation->SetFavorsInTraveling();
  mTutorial.NotifyOfEvent(str("FAVOR_COLLECTED"), 0);
}

void TGameLevel::VisitWrappingStation(TWeddingWaitress* character) {
  if (!character || !character->mRightItem || !mWrappingStation) return;
  // Takes back what VisitLetterFavor handed out: the right hand is emptied and the station is told
  // the favour is lying there again. An empty right hand changes nothing.
  character->ClearRightItem();
  character->mBusy = false;
  mWrappingStation->LeaveFavorOnWrapping();
}
