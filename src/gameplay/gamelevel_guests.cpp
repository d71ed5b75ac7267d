// The level's side of its guests: the tick that advances them and applies
// the codes they answer, the waiting line at the entrance and the dance
// floor.
#include <algorithm>

#include "app/gamemetrics/gamemetricsmanager.h"
#include "core/logonce.h"
#include "core/platform.h"
#include "core/sound/sound.h"
#include "gameplay/gamelevel.h"
#include "gameplay/gamelevel_shared.h"
#include "gameplay/movingparticle.h"
#include "gameplay/planningselections.h"
#include "gameplay/unit.h"
#include "gameplay/weddingguest.h"
#include "gameplay/weddingstateanim.h"
#include "gameplay/weddingtable.h"
#include "shell/handheldplatform.h"

using CV52::str;

// ---------------------------------------------------------------- loading

void TGameLevel::LoadWeddingGuests() {
  // Only the two counters start over. Guests are appended to mGuests, the object list and the
  // waiting line, so a second call would add to whatever those already hold.
  mGuestCount = 0;
  mGuestsDone = 0;
  for (const SLevelGuestEntry& entry : mLevelFile.mObjects.mGuests) {
    const std::shared_ptr<TWeddingGuest> guest = MakeGuestOfType(entry.mType);
    guest->mLevel = this;
    guest->mGuestType = entry.mType;
    ++mGuestCount;
    // A negative type turns into a huge size_t here, which is why each use of row tests the sign
    // of the type as well as the table size. A type with no row still gets a guest, loaded with
    // null pictures.
    const size_t row = static_cast<size_t>(entry.mType);
    if (entry.mType >= 0 && row < mCharImages.size())
      guest->LoadImage(mCharImages[row].data(), entry.mType);
    else
      guest->LoadImage(nullptr, entry.mType);
    guest->mFrameTime = 66;
    guest->PlayStateInfinite(0);
    if (entry.mType >= 0 && row < mGuestHighlightImages.size()) guest->SetHighlightImage(mGuestHighlightImages[row]);
    // The order is fixed by position: sit, gift, appetizer, dinner, cake. SetWaitTime receives a
    // bare array, so swapping two entries would swap the waits without any compile error.
    const int waits[TWeddingGuest::kWaits] = {entry.mWaitBeforeSit, entry.mWaitBeforeGift, entry.mWaitBeforeAppetizer,
                                              entry.mWaitBeforeDinner, entry.mWaitBeforeCake};
    guest->SetWaitTime(waits);
    guest->mMusicChance = entry.mPercentRequestMusic;
    guest->mDrinkChance = entry.mPercentRequestDrink;
    guest->mReseatChance = entry.mPercentRequestResit;
    guest->mCoffeeChance = entry.mPercentRequestCoffee;
    guest->mTissueChance = entry.mPercentRequestTissue;
    guest->mRowdyChance = entry.mPercentRequestRowdy;
    guest->mPatienceBonus = mPatienceBonusTime;
    guest->mPatiencePenalty = mPatiencePenaltyTime;
    guest->mMusicRequestTime = mMusicRequestTime;
    guest->mDrinkRequestTime = mDrinkRequestTime;
    guest->mReseatRequestTime = mMatchRequestTime;
    guest->mCoffeeRequestTime = mCoffeeRequestTime;
    guest->mTissueRequestTime = mTissueRequestTime;
    guest->mRowdyEventTimePenalty = mRowdyRequestTime;
    // The icon and -1 are the fallback wish. They stay when the entry names no wish, a kind
    // without pictures or a table that does not exist.
    guest->mMatchIcon = str("ui/iconAlone");
    guest->mMatchType = -1;
    // The upgrade bonus goes in before the maximum is copied, so it raises the ceiling as well as
    // the starting patience.
    guest->mPatience = entry.mTolerance + mPatienceUpgradeBonus;
    guest->mMaxPatience = guest->mPatience;
    guest->mLikes = entry.mLikes;
    guest->mDislikes = entry.mDislikes;
    // Patience stays frozen until the guest gets a place in the line. PutGuestInFirstValidSlot may
    // thaw it at once; a guest in the overflow waits for RemoveGuestFromWaitingSlot.
    guest->mPatienceFrozen = true;
    guest->SetVisible(false);
    // The seat wish: a guest kind's first picture, or a table's mark.
    const int mt = entry.mMatchType;
    // Kinds use two ranges, 0 to 19 and 20 upwards, that share the same pictures. A value of 23
    // takes picture row 3, but mMatchType keeps 23, so the range can still be told later.
    if (mt >= 0 && mt < 100) {
      const size_t kind = static_cast<size_t>(mt >= 20 ? mt - 20 : mt);
      if (kind < mCharImages.size()) {
        guest->mMatchIcon = mCharImages[kind][0];
        guest->mMatchType = mt;
      }
    } else if (mt >= 100) {
      // The file names a table by its index in mTables, while the guest stores the table's id.
      // With 152, index 2 is looked up; if that table has id 7, mMatchType becomes 157. The 100 or
      // 150 base survives the translation.
      const size_t index = static_cast<size_t>(mt >= 150 ? mt - 150 : mt - 100);
      if (index < mTables.size() && mTables[index]) {
        guest->mMatchIcon = mTables[index]->mIconName;
        guest->mMatchType = (mt >= 150 ? 150 : 100) + mTables[index]->mTableId;
      }
    }
    // mGuests holds plain pointers. The shared pointer handed to AddObject keeps the guest alive,
    // so a guest must leave mGuests before the object list lets it go.
    mGuests.push_back(guest.get());
    AddObject(guest, true);
    guest->SetSpritePos(0.0f, 0.0f, -1);
    PutGuestInFirstValidSlot(guest.get());
  }
}

// Hands one table of file names to the guests and the item table, so that both work from the same
// menu. Without planning selections nobody's files are changed.
void TGameLevel::SetFoodFileForGuestsAndTable() {
  TPlanningSelections* planning = TPlanningSelections::GetInstance();
  if (!planning) return;
  // One row per course, with the columns in the order food, second, icon, serving. The receivers
  // get only positions, so this order is part of the contract with both SetFoodFile methods.
  str files[3][4];
  for (size_t course = 0; course < 3; ++course) {
    const TPlanningSelections::SCourse& c = planning->mCourses[course];
    files[course][0] = c.mFood;
    files[course][1] = c.mSecond;
    files[course][2] = c.mIcon;
    files[course][3] = c.mServing;
  }
  for (TWeddingGuest* guest : mGuests)
    if (guest) guest->SetFoodFile(files);
  if (mItemTable) mItemTable->SetFoodFile(files);
}

// ---------------------------------------------------------------- sounds

void TGameLevel::PlayWantSwitchSound() { PlayOnce(mSoundEffects[kSndReadyToSwitchSeats]); }

void TGameLevel::PlayBriselAlertSound() { PlayOnce(mSoundEffects[kSndBriselProblem]); }

// Returns the running sound instance so that the caller can keep hold of it, and null when the
// effect slot is empty.
std::shared_ptr<CV52::TSoundInstance> TGameLevel::PlayCrySound() {
  const auto& sound = mSoundEffects[kSndAuntSobs];
  return sound ? sound->Play(true, 0) : nullptr;
}

void TGameLevel::AddChildToRootSprite(const std::shared_ptr<CV52::TSprite>& sprite) {
  if (mRootSprite && sprite) mRootSprite->AddChild(sprite);
}

// ---------------------------------------------------------------- the guest update

void TGameLevel::HandleGuestUpdate(int elapsed) {
  // This must come before the walk, because it erases from mGuests and would shift the indices. A
  // guest marked for removal during the walk stays in the list until the next update.
  RemoveKickedOutGuests();
  // True means some visible guest is not dancing, whether in the line or at a table; it does not
  // refer to the dance floor.
  bool anyOnFloor = false;
  // Indexed: a code applied below may reach back into the list.
  for (size_t i = 0; i < mGuests.size(); ++i) {
    TWeddingGuest* guest = mGuests[i];
    if (!guest) continue;
    // 2.
    if (guest->mVisible && guest->GetCurrentAction() != TWeddingGuest::kActionDancing) anyOnFloor = true;
    // 3.
    if (guest->GetCurrentNeed() == TWeddingGuest::kNeedWaitToDance) {
      // A guest waiting to dance gets only this tick: no new need, no mood change and no code to
      // apply.
      guest->WaitToDance(elapsed);
      continue;
    }
    // 4.
    if (!guest->mParent || guest->GetCurrentAction() == TWeddingGuest::kActionDancing) continue;
    // 5.
    if (guest->GetCurrentNeed() == TWeddingGuest::kNeedDance) {
      // The guest was already counted in anyOnFloor above, so even when the last one leaves for
      // the dance, the last guest notice comes on a later update at the earliest.
      SendToDance(guest);
      continue;
    }
    // 6. Held by the tutorial, the guest draws nothing and says nothing;
    // its mood still runs.
    int code = TWeddingGuest::kCodeNothing;
    // Which lesson can hold a guest depends on where it is: a pause on requests holds the seated
    // ones, a pause on seating the standing ones.
    const bool held = guest->IsOnSeat() ? mTutorial.IsRequestingPaused() : mTutorial.IsSeatingPaused();
    if (!held) {
      code = guest->UpdateGuest(elapsed);
      // The tutorial hears the code as UpdateGuest answered it, before a reseat without a partner
      // is exchanged below. Negative codes are not reported.
      if (code >= 0) mTutorial.NotifyOfEvent(str("REQUEST_DESIRE"), code, guest);
    }
    // 7.
    if (guest->IsOnSeat())
      guest->UpdateMood(elapsed);
    else
      guest->UpdateStandMood();
    // 8. A reseat nobody can be given turns to the next need at once.
    if (code == TWeddingGuest::kNeedReseat && !AssignReseatRequest(guest)) code = guest->ResetNeed();
    // 9.
    DoNewItem(code, guest);
    // A guest that came in on this update is on the floor too: without
    // this the first arrival of a level would read as the floor emptied.
    if (guest->mVisible && guest->GetCurrentAction() != TWeddingGuest::kActionDancing) anyOnFloor = true;
  }
  // Every guest that came in on this update is in mActiveGuests by now: the
  // wishes are matched once for all of them.
  if (mGuestMatchPending) {
    // Cleared before the call, so that a request raised during the matching would be kept for the
    // next update.
    mGuestMatchPending = false;
    LoadGuestMatch();
  }
  // 12. Only once a guest has come in: before that nobody is on the floor
  // because nobody arrived yet.
  if (!anyOnFloor && mGuestEntered && !mArcade && !mLastGuestNoticeGiven) {
    // The condition goes on holding while everybody dances, so without this flag the effect and
    // the notification would start again on each update.
    mLastGuestNoticeGiven = true;
    mEffects.AddSpecialEffectScript(str("fx/fx_last_guest_foreground.lua"), nullptr);
    SpawnNotification(str("lastGuest"), true);
  }
}

// Applies a request or a lapse to the guest's table, score and sounds. It may call DoNewItem,
// which may come back here with the next need, so the code must be safe to enter again for the
// same guest.
void TGameLevel::AddItem(TWeddingGuest* guest, int code, bool showParticle) {
  if (!guest) return;
  TWeddingTable* table = guest->GetCurrentTable();
  switch (code) {
    case TWeddingGuest::kNeedGift:
      PlayOnce(mSoundEffects[kSndMainClick]);
      mTutorial.NotifyOfEvent(str("ITEM_CREATED"), 4, guest->mCurIcon, guest);
      break;
    case TWeddingGuest::kNeedMusic:
      mTutorial.NotifyOfEvent(str("ITEM_CREATED"), 6, guest->mCurIcon, guest);
      break;
    case TWeddingGuest::kNeedDrink:
      PlayOnce(mSoundEffects[kSndMainClick]);
      break;
    case TWeddingGuest::kNeedTissue:
      // The table counts its open requests; the lapse branch below lowers the count again. A guest
      // without a table is not counted.
      if (table) ++table->mOpenTissueRequests;
      PlayOnce(mSoundEffects[kSndMainClick]);
      break;
    case TWeddingGuest::kNeedCoffee:
      if (table) ++table->mOpenCoffeeRequests;
      PlayOnce(mSoundEffects[kSndMainClick]);
      break;
    case TWeddingGuest::kCodePatienceOut:
    case TWeddingGuest::kCodeRequestExpired: {
      if (code == TWeddingGuest::kCodeRequestExpired) {
        if (guest->mCurIcon) guest->mCurIcon->SetVisible(false);
        guest->KillIcon();
      }
      // Read before ResetNeed moves the guest on, because the counts below belong to the need that
      // has just lapsed.
      const int need = guest->GetCurrentNeed();
      // A tutorial level keeps its coffee count while the lesson runs.
      if (table && need == TWeddingGuest::kNeedCoffee && !mTutorialLevel)
        table->mOpenCoffeeRequests = std::max(0, table->mOpenCoffeeRequests - 1);
      // The floor of zero keeps a lapse that was never counted from making the total negative:
      // max(0, 0 - 1) stays 0.
      if (table && need == TWeddingGuest::kNeedTissue)
        table->mOpenTissueRequests = std::max(0, table->mOpenTissueRequests - 1);
      if (code == TWeddingGuest::kCodePatienceOut) {
        // While the penalty timer is not due, the score is left alone. The break leaves only the
        // switch, so ShowParticle at the end still gets the patience code.
        if (!guest->IsTimeForTolerancePenalty()) break;
        guest->ResetTolerancePenaltyTimer();
        mLevelMetrics.IncrementValue(str("GuestPenaltiesSuffered"), 1);
        AddLevelScore(-50);
        const str text = IsCrasher(*guest) && need == TWeddingGuest::kCodePatienceOut ? str("scoreWeddingCrashing")
                                                                                      : str();
        // Every guest's penalty shows: the throttle is for bursts of one
        // kind of loss, not for several guests at once.
        AddParticle(-50, GetTopCenterPoint(guest), 2, nullptr, text, false);
        if (TGameMetricsManager* metrics = TGameMetricsManager::Instance()) metrics->AddGuestPenalty();
        // A reseat wish is dropped once its penalty is paid and the guest moves to the next need;
        // other needs stay open and can cost points again when the timer is next due.
        if (need == TWeddingGuest::kNeedReseat) {
          DoNewItem(guest->ResetNeed(), guest);
          // The reseat markers are never on show without the seating
          // puzzle's reseat guest.
        }
        break;
      }
      DoNewItem(guest->ResetNeed(), guest);
      if (guest->mCurState == TWeddingGuest::kStateSpecial) {
        guest->Stop();
        if (TGameMetricsManager* metrics = TGameMetricsManager::Instance()) metrics->AddBriselEventExpired();
      }
      // The lapse code is replaced by the need the guest has now, so the particle at the end
      // belongs to the new need.
      code = guest->GetCurrentNeed();
      break;
    }
    default:
      break;
  }
  if (showParticle) ShowParticle(code, guest);
}

// Sorts a code from the guest: some are ignored, some only start a clock, 0 is an arrival, and the
// rest go to AddItem.
void TGameLevel::DoNewItem(int need, TWeddingGuest* guest) {
  if (!guest) return;
  switch (need) {
    case -3:
    case -1:
    case 18:
    case 19:
      return;
    case 8:
    case 9:
    case 10: {
      CV52::TPlatform* platform = CV52::TPlatform::GetInstance();
      // These needs note when they were asked and show their particle directly, without the sounds
      // and table counts of AddItem. With no platform object the start time is 0.
      guest->mRequestStartTime = platform ? platform->GetTime() : 0;
      ShowParticle(need, guest);
      return;
    }
    case 0:
      mLevelMetrics.IncrementValue(str("TotalGuests"), 1);
      guest->SetVisible(true);
      // Appended without a search for duplicates, so an arrival must be applied once per guest.
      // The matching is only flagged here; HandleGuestUpdate runs it after its walk, when all
      // arrivals of that update are listed.
      mActiveGuests.push_back(guest);
      mGuestEntered = true;
      mGuestMatchPending = true;
      // A crasher in the room sets the exit sign moving.
      if (IsCrasher(*guest) && mExitSign) mExitSign->PlayStateInfinite(1);
      return;
    default:
      AddItem(guest, need, true);
      return;
  }
}

// ---------------------------------------------------------------- the waiting line

void TGameLevel::UpdateGuestPositionInLine(int place) {
  if (place < 0 || place >= kWaitingSlots) return;
  TWeddingGuest* guest = mWaitingSlots[static_cast<size_t>(place)];
  if (!guest) return;
  // The line is a grid three wide, filled from the right, with later rows at smaller y and the
  // middle column lifted. Place 4 is column 1, row 1: x is 160 - 64 = 96 and y is 500 - 140 - 30 =
  // 330 units, before padding.
  const int column = place % 3;
  const int row = place / 3;
  const int32_t x = TUnit(160) + CV52::THandheldPlatform::GetDevicePaddingX() - TUnit(64) * column;
  int32_t y = TUnit(500) + CV52::THandheldPlatform::GetDevicePaddingY() - TUnit(140) * row;
  if (column == 1) y -= TUnit(30);
  guest->SetSpritePos(static_cast<float>(x), static_cast<float>(y), -1);
  guest->mHomePos = CV52::TVec2(static_cast<float>(x), static_cast<float>(y));
  guest->UpdateIconPosition(true);
  // Column and row are the guest's only record of its slot. RemoveGuestFromWaitingSlot rebuilds
  // the index from them, 1 + 3 * 1 = 4, so they must be rewritten whenever a guest shifts.
  guest->mLineColumn = column;
  guest->mLineRow = row;
}

void TGameLevel::PutGuestInFirstValidSlot(TWeddingGuest* guest) {
  if (!guest) return;
  for (int slot = 0; slot < kWaitingSlots; ++slot) {
    if (mWaitingSlots[static_cast<size_t>(slot)]) continue;
    mWaitingSlots[static_cast<size_t>(slot)] = guest;
    guest->mPatienceFrozen = false;
    UpdateGuestPositionInLine(slot);
    return;
  }
  // With the slots full, the guest queues here in order of arrival, with its patience still as
  // LoadWeddingGuests froze it.
  mWaitingOverflow.push_back(guest);
}

void TGameLevel::RemoveGuestFromWaitingSlot(TWeddingGuest* guest) {
  // Column and row are set to -1 below, so a second call for the same guest does nothing.
  if (!guest || guest->mLineColumn < 0 || guest->mLineRow < 0) return;
  const int slot = guest->mLineColumn + 3 * guest->mLineRow;
  guest->mLineColumn = -1;
  guest->mLineRow = -1;
  if (slot < 0 || slot >= kWaitingSlots) return;
  // Closes the gap so that the order of the line is kept: A, B, C without B becomes A, C, empty.
  for (int i = slot; i + 1 < kWaitingSlots; ++i)
    mWaitingSlots[static_cast<size_t>(i)] = mWaitingSlots[static_cast<size_t>(i + 1)];
  mWaitingSlots[kWaitingSlots - 1] = nullptr;
  if (!mWaitingOverflow.empty()) {
    // The guest that has waited longest takes the first free place. The shift has just emptied the
    // last slot, so one is there, and its patience starts to run from here.
    TWeddingGuest* next = mWaitingOverflow.front();
    mWaitingOverflow.pop_front();
    for (auto& place : mWaitingSlots) {
      if (place) continue;
      place = next;
      next->mPatienceFrozen = false;
      break;
    }
  }
  for (int i = 0; i < kWaitingSlots; ++i) UpdateGuestPositionInLine(i);
}

// ---------------------------------------------------------------- the dance floor

void TGameLevel::AddGuestToDanceFloor(TWeddingGuest* guest) {
  if (!guest) return;
  // The places are used in turn as a ring. When it comes round to a place held by another guest,
  // that one is stopped and hidden to make room.
  const int i = mDanceFloorNext;
  if (TWeddingGuest* before = mDanceFloor[static_cast<size_t>(i)]; before && before != guest) {
    before->Stop();
    before->SetVisible(false);
  }
  mDanceFloor[static_cast<size_t>(i)] = guest;
  // Two columns with rows at smaller y, nudged place by place. Place 3 gives x = 760 + 64 + 20 =
  // 844 and y = 580 - 64 = 516 units, before padding.
  int32_t x = TUnit(760) + CV52::THandheldPlatform::GetDevicePaddingX() + (i % 2) * TUnit(64);
  if (i == 1) x += TUnit(40);
  if (i == 2 || i == 3) x += TUnit(20);
  if ((i == 4 || i == 5) && CurrentVenue() == 10 && CurrentLevel() == 2) x += TUnit(50);
  const int32_t y = TUnit(580) + CV52::THandheldPlatform::GetDevicePaddingY() - (i / 2) * TUnit(64);
  guest->SendToDanceFloor(x, y);
  if (guest->mCurIcon) guest->mCurIcon->SetVisible(false);
  guest->RemoveIcon();
  // Under a blown speaker the dancers stand and look mad.
  guest->PlayStateInfinite(mBriselEvents.IsBriselEventActive(1003) ? 1 : 3);
  mDanceFloorNext = i + 1 > kDancePlaces - 1 ? 0 : i + 1;
}

void TGameLevel::SendToDance(TWeddingGuest* guest) {
  if (!guest) return;
  mTutorial.NotifyOfEvent(str("REQUEST_DESIRE"), TWeddingGuest::kNeedDance, guest);
  // The guest goes to the floor before the check for everyone dancing, which reads the action of
  // each guest, this one included.
  AddGuestToDanceFloor(guest);
  AddParticle(mDancePoints, GetTopCenterPoint(guest), 2, nullptr, str(), true);
  PlayOnce(mSoundEffects[kSndGuestElated]);
  AddLevelScore(mDancePoints);
  // Empty entries count as dancing. Guests still to arrive do not, so the finale waits for them
  // unless mDancePhase forces it.
  const bool allDancing = std::all_of(mGuests.begin(), mGuests.end(), [](const TWeddingGuest* g) {
    return !g || g->GetCurrentAction() == TWeddingGuest::kActionDancing;
  });
  if ((allDancing || mDancePhase) && !mArcade) {
    GetScoreTable().SendToDance(mRootSprite);
    PlayOnce(mSoundEffects[kSndBrideGroomToDancefloor]);
    PlayOnce(mSoundEffects[kSndCrowdCheer]);
    // The level music is stopped only when there is a sting to take its place.
    if (mMarchSting) {
      StopMusic();
      mMarchSting->Play(false, 0);
    }
    // Compared after this dance's points have gone through AddLevelScore. Below the goal the
    // couple still dances, but no win animation starts here.
    if (GetScoreTable().GetScore() >= GetScoreTable().mGoalScore) StartWinAnimation();
    mDancePhase = false;
  }
  BlowSpeaker();
}

// Picks guests by their action and changes only the played state. That lets
// MakeAllGuestsResumeDancing find the same guests again and return them to state 3.
void TGameLevel::MakeAllDancingGuestsStandAndLookMad() {
  for (TWeddingGuest* guest : mGuests)
    if (guest && guest->GetCurrentAction() == TWeddingGuest::kActionDancing) guest->PlayStateInfinite(1);
}

void TGameLevel::MakeAllGuestsResumeDancing() {
  for (TWeddingGuest* guest : mGuests)
    if (guest && guest->GetCurrentAction() == TWeddingGuest::kActionDancing) guest->PlayStateInfinite(3);
}
