/*
 * Runs a guest as a state machine over three values: the current need, the next need and the
 * action. UpdateGuest deals with the held states first, then counts the idle wait, and after that
 * either drains patience in WaitForService or picks a need and sends it through StartNeed. Serving
 * a guest takes ResetTolerance, which makes it idle, and then ResetNeed, which starts the
 * following need; the reverse order would leave the new need idle. Patience is shared by the mood
 * bands, the icon refresh and the expiry of requests, which is stored as a patience value and not
 * as a time.
 */
#include "gameplay/weddingguest.h"

#include <algorithm>

#include "compat/cv40/shims.h"
#include "core/sound/sound.h"
#include "core/texture/texture.h"
#include "gameplay/gamelevel.h"
#include "gameplay/gameplaystate.h"
#include "gameplay/unit.h"
#include "gameplay/weddingchair.h"
#include "gameplay/weddingsprite.h"
#include "gameplay/weddingtable.h"
#include "mobile/utilities/uiutilities.h"

using CV52::str;

namespace {

// The roll a random request is drawn with: fires when below its chance.
int RequestRoll() { return static_cast<int>(GameplayRand() % 101); }

}  // namespace

TWeddingGuest::TWeddingGuest(int layer) : TWeddingStateAnim(layer) {
  mPlate = TWeddingSprite::Create(-1);
  mPlate->SetVisible(false);
  AddChild(mPlate);

  // The glow is a child of the plate, so its position is relative to the plate and it moves along
  // with it.
  mGiftGlow = TWeddingSprite::Create(0);
  mGiftGlow->SetTexture(CV52::TTexture::Get(str("objects/item_gift_glow")));
  mGiftGlow->SetVisible(false);
  mPlate->AddChild(mGiftGlow);
  mGiftGlow->SetSpritePos(static_cast<float>(TUnit(4) + TUnit(18)), static_cast<float>(TUnit(16) + TUnit(-18)), 6);

  mMatchFeedback = TWeddingSprite::Create(0);
  std::shared_ptr<TWeddingSprite> feedback = TWeddingSprite::Create(0);
  feedback->SetVisible(false);
  mMatchFeedback->AddChild(feedback);
  mMatchFeedback->SetVisible(false);
  AddChild(mMatchFeedback);

  mStandHighlight = TWeddingSprite::Create(-1);
  mStandHighlight->SetVisible(false);
  AddChild(mStandHighlight);
  mSeatHighlight = TWeddingSprite::Create(-1);
  mSeatHighlight->SetVisible(false);
  AddChild(mSeatHighlight);

  mCheckmark = TWeddingStateAnim::Create(2);
  mCheckmark->AddState(str("ui/checkmark"));
  mCheckmark->mUseAnimScript = true;
  mCheckmark->SetSpritePos(static_cast<float>(TUnit(0)), static_cast<float>(TUnit(30)), -1);
  mCheckmark->SetVisible(false);
  AddChild(mCheckmark);

  mHappySound = CV40::TSound_Get(str("audio/sfx/guest_happy.caf"), true, 0);
  mDoneEatingSound = CV40::TSound_Get(str("audio/sfx/guest_done_eating.caf"), true, 0);
}

TWeddingGuest::~TWeddingGuest() {
  // The icon hangs in a parent of its own choosing, so it has to be detached here; releasing the
  // guest's pointer alone would not take it out.
  RemoveIcon();
  if (mPlate) mPlate->SetVisible(false);
  mCrySound.reset();
}

std::shared_ptr<TWeddingGuest> TWeddingGuest::Create(int layer) { return std::make_shared<TWeddingGuest>(layer); }

int TWeddingGuest::Init() { return 1; }

// An index outside the five slots means no wait. This is relied upon: the cake asks for slot 5 and
// a seat wish may ask for slot -1, and both get 0.
int TWeddingGuest::WaitTableAt(int index) const {
  if (index < 0 || index >= kWaits) return 0;
  return mWaitTable[static_cast<size_t>(index)];
}

// A null table leaves the old waits and the running timer alone. Otherwise the need timer restarts
// at the first wait, whatever was left on it.
void TWeddingGuest::SetWaitTime(const int waits[kWaits]) {
  if (!waits) return;
  for (int i = 0; i < kWaits; ++i) mWaitTable[static_cast<size_t>(i)] = waits[i];
  mNeedTimer = mWaitTable[0];
}

// --- The update ---------------------------------------------------------------

int TWeddingGuest::UpdateGuest(int dt) {
  // 1. The penalty timer runs while patience is out.
  if (mPatience <= 0 && !mPatienceFrozen) mTolerancePenaltyTimer -= dt;

  // 2. Dancing, the couple's games, and a rowdy guest, who stands still
  // until the heroine calms it.
  if (mCurrentAction == kActionDancing) return kCodeNothing;
  // The level gets 18 or 19 on every update for as long as the action lasts, and patience does not
  // drain meanwhile.
  if (mCurrentAction == kActionLoveMatch || mCurrentAction == kActionCoupleRequest) return mCurrentAction;
  // This also holds the guests that joined through EnterParty, since they carry the same need.
  // Returning here keeps their need timer and patience still.
  if (mCurrentNeed == kNeedRowdy) return kCodeNothing;

  // 3. A reseat drawn on an earlier update becomes the request now. It
  // expires when patience has fallen to the request time itself.
  if (mReseatPending) {
    if (mLevel) mLevel->PlayWantSwitchSound();
    // StartNeed already set the action to waiting on the update that drew the reseat, so the next
    // update goes on to WaitForService with need 7.
    mReseatPending = false;
    PlayStateInfinite(kStateIdle);
    mPlate->SetVisible(false);
    mCurrentNeed = kNeedReseat;
    mRequestExpiry = mReseatRequestTime;
    return kNeedReseat;
  }

  // 4. The idle wait between needs; a neighbour's open coffee or tissue
  // request wears on the guest at a tenth of the rate, down to none: no
  // mood lies below angry.
  if (mNeedTimer > 0 && mCurrentAction != kActionWaiting) {
    // The division is whole: a tick of 33 ms costs 3 points and a tick under 10 ms costs none.
    mNeedTimer -= dt;
    if (mCurrentTable && (mCurrentTable->mOpenCoffeeRequests > 0 || mCurrentTable->mOpenTissueRequests > 0) &&
        !mPatienceFrozen)
      mPatience = std::max(0, mPatience - dt / 10);
    return ShowGiftHighlight();
  }

  // 5.
  if (mCurrentAction == kActionWaiting) return WaitForService(dt);
  if (mCurrentAction != kActionIdle) return ShowGiftHighlight();

  // 6. The idle wait is over: the next need. A wait for neighbours that
  // runs out here costs a mood level whatever the wish.
  if (mNextNeed == kNeedSeatWishWait) {
    int code = kCodeNothing;
    if (CheckSeatWish(dt, false, &code)) return code;
  } else if (mNextNeed == kNeedSeat) {
    mCurrentNeed = kNeedSeat;
  } else if (mCurrentNeed == kNeedDance || (mCurrentNeed == kNeedReseat && mNextNeed == kNeedDance)) {
    // A guest that wants to dance asks through the reseat need, with the dance kept as the next
    // need. Because 11 lies above kNeedRowdy, StartNeed skips its counting and leaves the 5000
    // standing.
    mNextNeed = kNeedDance;
    mCurrentNeed = kNeedReseat;
    mNeedTimer = 5000;
  } else if (mForcedReseat) {
    mForcedReseat = false;
    // The state is saved before the current need is overwritten below, so an expired reseat
    // request returns the guest to the need it had before.
    SaveStateBeforeReseat();
    mReseatPending = true;
    RemoveIcon();
    mReseatChance = 0;
    mCurrentNeed = mNextNeed;
  } else if (!DrawRequests()) {
    mCurrentNeed = mNextNeed;
  }
  return StartNeed();
}

void TWeddingGuest::RegisterBriselEvent(int type, int iconUp) {
  if (!mLevel) return;
  // The bubble sits left of the guest; an odd seat's a little higher, clear
  // of its neighbour's.
  const CV52::TPoint at(static_cast<int32_t>(mPos.x), static_cast<int32_t>(mPos.y));
  const int up = TUnit(iconUp) + (mSeatIndex % 2 != 0 ? TUnit(20) : 0);
  mBriselEventId = mLevel->mBriselEvents.AddBriselEvent(type, at, CV52::TPoint(at.x - TUnit(90), at.y - up), at);
}

// The requests are tried in a fixed order and the first hit ends the draw, so a later one gets its
// chance only when those before it failed. Each roll is taken even at a chance of 0. Adding,
// removing or reordering rolls therefore shifts the seeded sequence for everything drawn
// afterwards.
bool TWeddingGuest::DrawRequests() {
  if (RequestRoll() < mMusicChance) {
    mCurrentNeed = kNeedMusic;
    // Expiry is the patience at which the request lapses: with 20000 left and a request time of
    // 6000 it lapses at 14000. While patience is frozen or paused, the request stays open too.
    mRequestExpiry = mPatience - mMusicRequestTime;
    mMusicChance = 0;
    return true;
  }
  if (RequestRoll() < mDrinkChance) {
    mCurrentNeed = kNeedDrink;
    mRequestExpiry = mPatience - mDrinkRequestTime;
    mDrinkChance = 0;
    return true;
  }
  if (RequestRoll() < mCoffeeChance) {
    RegisterBriselEvent(1006, 20);
    mCurrentNeed = kNeedCoffee;
    mRequestExpiry = mPatience - mCoffeeRequestTime;
    mNeedTimer = WaitTableAt(mNextNeed);
    PlayStateInfinite(kStateSpecial);
    mCoffeeChance = 0;
    return true;
  }
  if (RequestRoll() < mTissueChance) {
    RegisterBriselEvent(1005, 10);
    mCurrentNeed = kNeedTissue;
    mRequestExpiry = mPatience - mTissueRequestTime;
    mNeedTimer = WaitTableAt(mNextNeed);
    // The instance is kept so that WaitForService can stop the crying when the request expires.
    if (mLevel) mCrySound = mLevel->PlayCrySound();
    PlayStateInfinite(kStateSpecial);
    mTissueChance = 0;
    return true;
  }
  // The level's flag admits one drawn rowdy guest at a time, and StopRowdy has to clear it before
  // another can be drawn.
  if (RequestRoll() < mRowdyChance && !(mLevel && mLevel->mSomeGuestIsRowdy)) {
    RegisterBriselEvent(1007, 10);
    // The penalty is attached by key, so the event must have been registered first.
    if (mLevel) mLevel->mBriselEvents.SetEventTimePenalty(mBriselEventId, mRowdyEventTimePenalty);
    mRequestExpiry = 0;
    mNeedTimer = 0;
    mCurrentNeed = kNeedRowdy;
    PlayStateInfinite(kStateSpecial);
    mRowdyChance = 0;
    mRowdy = true;
    if (mLevel) mLevel->mSomeGuestIsRowdy = true;
    return true;
  }
  // The roll is taken before the conditions are looked at, so the generator advances equally
  // whether or not a reseat is allowed.
  const bool reseatRoll = RequestRoll() < mReseatChance;
  // A guest of the love match is not asked to move, and its roll goes on to
  // the next need: starting the need it had again would count its course
  // twice and pass over the cake, and it would never finish.
  if (reseatRoll && mLevel && mLevel->mUseRequestResit && CanBeReseated() && !mInLoveGame) {
    // The request itself is made on the next update; the need stays.
    SaveStateBeforeReseat();
    mReseatPending = true;
    RemoveIcon();
    mReseatChance = 0;
    mPlate->SetVisible(false);
    return true;
  }
  return false;
}

// Turns the chosen need into a waiting one, counts its portion, moves the next need on and sets
// the following wait. The need timer does not run while the action is waiting, so the value set
// here is the pause after the guest has gone idle again.
int TWeddingGuest::StartNeed() {
  // 7.
  mCurrentAction = kActionWaiting;
  if (mNextNeed <= kNeedRowdy) {
    const int need = mCurrentNeed;
    if (need == kNeedMusic || need == kNeedDrink) {
      mNeedTimer = 1000;
    } else if (need == kNeedReseat || need == kNeedLoveMatch) {
      // The timer stands.
    } else if (need == kNeedTissue || need == kNeedCoffee) {
      // After a seat wish the next need can be -1, which would read as no wait at all, so a second
      // is used instead.
      mNeedTimer = mNextNeed < 0 ? 1000 : WaitTableAt(mNextNeed);
    } else {
      bool advanced = false;
      if (need <= kNeedCake) {
        if (mLevel) mLevel->ShowParticle(need, this);
        if (need == kNeedCake) {
          // The cake never advances the next need, so it stays the last course of this walk.
          --mCakeCount;
        } else if (need == kNeedDinner) {
          --mDinnerCount;
          advanced = mDinnerCount <= 0;
        } else if (need == kNeedAppetizer) {
          --mAppetizerCount;
          advanced = mAppetizerCount < 1;
        } else {
          advanced = true;
        }
        if (advanced) ++mNextNeed;
      }
      // Both cases read the same slot. Dinner (3) with one portion left moves on to 4 and reads
      // slot 4; with two left it stays at 3 and still reads slot 4. The cake stays at 4 and reads
      // slot 5, which gives 0.
      mNeedTimer = WaitTableAt(advanced ? mNextNeed : mNextNeed + 1);
    }
  }
  // 8. The plate of the new need.
  switch (mCurrentNeed) {
    case kNeedGift: SetPlate(1, false); break;
    case kNeedAppetizer:
    case kNeedDinner: SetPlate(2, true); break;
    case kNeedCake: SetPlate(3, true); break;
    case kNeedMusic: SetPlate(5, false); break;
    case kNeedDrink: SetPlate(6, false); break;
    default: break;
  }
  return mCurrentNeed;
}

// The wait ends when no neighbouring seat is empty or when the timer drops below 0; exactly 0
// still counts as waiting. A guest without a table has no empty neighbours and so ends its wait at
// once.
bool TWeddingGuest::CheckSeatWish(int dt, bool scoreHeldDislike, int* code) {
  mSeatWishTimer -= dt;
  const bool noEmptyNeighbour = !mCurrentTable || mCurrentTable->GetNumEmptySeatsNextToSeat(mSeatIndex) == 0;
  const bool ranOut = mSeatWishTimer < 0;
  if (!noEmptyNeighbour && !ranOut) return false;
  // ResetTolerance sets the action to idle and ResetNeed sets it back to waiting, so they must run
  // in this order. With the gift in both fields, ResetNeed starts need 1 and leaves 2 as the next.
  ResetTolerance();
  mCurrentNeed = kNeedGift;
  mNextNeed = kNeedGift;
  RemoveIcon();
  const int need = ResetNeed();
  if (mLevel) mLevel->DoNewItem(need, this);
  *code = kCodeNothing;
  if (!ranOut) return true;
  // The wait ran out: a dislike that still holds with every neighbour
  // present scores (only for a guest that waited for service); otherwise a
  // mood level is lost and the run of seatings breaks.
  if (scoreHeldDislike && mLevel && mCurrentTable && mMatchType >= 20 && mMatchType <= 99) {
    const int matches =
        mLevel->GetNumMatchesForGuestNextToAnotherGuest(this, mLevel->GetGuest(mCurrentTable, mSeatIndex - 1)) +
        mLevel->GetNumMatchesForGuestNextToAnotherGuest(this, mLevel->GetGuest(mCurrentTable, mSeatIndex + 1));
    const int present =
        mCurrentTable->GetNumAdjacentSeats(mSeatIndex) - mCurrentTable->GetNumEmptySeatsNextToSeat(mSeatIndex);
    // Only occupied seats have to match: with two adjacent seats and one of them empty, a single
    // match is enough.
    if (matches == present) {
      mLevel->ScoreNegativeSeatingTimeOut(this);
      return true;
    }
  }
  // The loss is taken from patience that ResetTolerance has already raised by the bonus.
  DecreaseToleranceToNextLevel();
  mAngryShown = true;
  PlayState(kStateAngry, 4);
  if (mLevel) mLevel->mSeatingCombo = 0;
  return true;
}

int TWeddingGuest::ShowGiftHighlight() {
  // 10. The tutorial may point at the gifts.
  if (mLevel && mLevel->mTutorial.ShowGiftBoxHighlight() && mGiftGlow && !mGiftGlow->mVisible) {
    mGiftGlowShown = true;
    mGiftGlow->SetVisible(true);
  }
  return kCodeNothing;
}

int TWeddingGuest::WaitForService(int dt) {
  // 9.
  const int band0 = GetToleranceLevel();
  if (mCurrentNeed == kNeedSeatWishWait) {
    int code = kCodeNothing;
    if (CheckSeatWish(dt, true, &code)) return code;
  }
  if (!mPatienceFrozen && mCurrentNeed != kNeedRowdy && !(mLevel && mLevel->mTutorial.IsGuestTolerancePaused()))
    mPatience -= dt;
  if (GetToleranceLevel() != band0 || mRefreshIcon) {
    // The icon follows the mood.
    mRefreshIcon = false;
    RemoveIcon();
    if (mLevel) mLevel->ShowParticle(mCurrentNeed, this);
  }
  // This comes before the expiry check, so a guest that runs out on the same tick reports 15 and
  // not 16.
  if (mPatience <= 0) {
    mPatience = 0;
    return kCodePatienceOut;
  }
  const int need = mCurrentNeed;
  // The range covers music, drink, reseat, tissue and coffee. Gifts and courses never expire; they
  // only drain patience.
  const bool request = (need >= kNeedMusic && need <= kNeedCoffee) || need == kNeedLoveMatch;
  if (!request || mPatience > mRequestExpiry) return ShowGiftHighlight();
  // The open request expired.
  if (need == kNeedTissue) {
    if (mCrySound) {
      mCrySound->Kill(0);
      mCrySound.reset();
    }
    if (mLevel) mLevel->mBriselEvents.RemoveBriselEventByKey(1005, mBriselEventId);
    mRefreshIcon = true;
  } else if (need == kNeedCoffee) {
    if (mLevel) mLevel->mBriselEvents.RemoveBriselEventByKey(1006, mBriselEventId);
    mRefreshIcon = true;
  }
  if (!mPatienceFrozen) mPatience -= mPatiencePenalty;
  if (mPatience > 0) {
    // A lapsed reseat request reports the restored need, for example 3 for dinner, and the guest
    // is idle again with its saved timer.
    if (need == kNeedReseat) {
      RestoreStateAfterReseat();
      return mCurrentNeed;
    }
    // Need and action are left as they are, so the caller has to move the guest on; otherwise the
    // next update finds the request expired again and charges the penalty once more.
    return kCodeRequestExpired;
  }
  mPatience = 0;
  return kCodePatienceOut;
}

// Starts the next need directly, without an idle wait or random draws. With dinner next, it
// becomes the current need, its count drops by one, the next need becomes 4 and the timer takes
// slot 4. Unlike StartNeed, it moves on whatever portions are left. After a couple's request only
// the action changes and the need stands.
int TWeddingGuest::ResetNeed() {
  if (mCurrentAction == kActionCoupleRequest) {
    mCurrentAction = kActionWaiting;
    return mCurrentNeed;
  }
  if (mNextNeed < kNeedMusic) {
    mCurrentNeed = mNextNeed;
    mCurrentAction = kActionWaiting;
    // Each need advances the next need once; the cake stays the next need.
    if (mCurrentNeed == kNeedAppetizer) {
      --mAppetizerCount;
      ++mNextNeed;
    } else if (mCurrentNeed == kNeedDinner) {
      --mDinnerCount;
      ++mNextNeed;
    } else if (mCurrentNeed == kNeedCake) {
      --mCakeCount;
    } else if (mCurrentNeed < kNeedCake) {
      ++mNextNeed;
    }
  } else {
    mCurrentAction = kActionWaiting;
    if (mCurrentNeed < kNeedCake) ++mNextNeed;
  }
  const bool needs = mCurrentNeed >= 0 && mCurrentNeed <= kNeedRowdy;
  mNeedTimer = needs ? WaitTableAt(mNextNeed) : 0;
  switch (mCurrentNeed) {
    case kNeedCake: SetPlate(3, true); break;
    case kNeedDinner: SetPlate(2, true); break;
    case kNeedGift: SetPlate(1, false); break;
    default: break;
  }
  return mCurrentNeed;
}

// The values 18 and 19 are actions and leave the need alone. A dance need makes the guest idle, so
// that UpdateGuest can turn it into the reseat request; music and drink make it wait, so that
// patience drains and the request can expire.
void TWeddingGuest::SetCurrentNeed(int need) {
  if (need == kActionLoveMatch || need == kActionCoupleRequest)
    mCurrentAction = need;
  else
    mCurrentNeed = need;
  if (mCurrentNeed == kNeedDance) mCurrentAction = kActionIdle;
  if (mCurrentNeed == kNeedMusic || mCurrentNeed == kNeedDrink) mCurrentAction = kActionWaiting;
}

void TWeddingGuest::SetCurrentAction(int action) {
  mCurrentAction = action;
  if (action == kActionCoupleRequest) {
    // Stepping back lets the interrupted course come round again. If dinner was running, the next
    // need is 4 and becomes 3, which ResetNeed then starts anew. It does not go below the
    // appetizer.
    if (mNextNeed > kNeedAppetizer) --mNextNeed;
  } else if (action == kActionLoveMatch) {
    mCurrentNeed = kNeedLoveMatch;
    if (mNextNeed >= kNeedDinner) --mNextNeed;
  }
}

// --- Patience -----------------------------------------------------------------

int TWeddingGuest::GetToleranceLevel() const {
  const int third = mMaxPatience / 3;
  // A largest patience below 3 has no bands: the guest is angry. The band
  // indexes three-entry tables, so a patience below none still reads as
  // angry.
  if (third <= 0) return 0;
  // With a largest patience of 500 a third is 166: 332 and above is band 2, 166 to 331 is band 1
  // and less is band 0. Full patience divides to 3, hence the upper limit.
  return std::clamp(mPatience / third, 0, 2);
}

bool TWeddingGuest::IsFullToleranceLevel() const {
  const int third = mMaxPatience / 3;
  return third > 0 && mPatience / third > 1;
}

void TWeddingGuest::ResetTolerance() {
  // A timer of 0 already counts as due in IsTimeForTolerancePenalty, so clearing it does not put
  // the next penalty off.
  mTolerancePenaltyTimer = 0;
  if (mCurrentAction == kActionDancing) return;
  mPatience = std::min(mMaxPatience, mPatience + mPatienceBonus);
  mCurrentAction = kActionIdle;
}

void TWeddingGuest::DecreaseToleranceToNextLevel() {
  if (mPatienceFrozen) return;
  const int third = mMaxPatience / 3;
  if (third <= 0) {
    mPatience = 0;
  } else if (mPatience >= 3 * third) {
    mPatience = std::max(0, mPatience - third);
  } else {
    mPatience = std::max(0, mPatience - (mPatience % third + 1));
  }
  mRefreshIcon = true;
}

void TWeddingGuest::IncreaseToleranceToNextLevel() {
  if (mPatienceFrozen || mCurState == kStateSpecial) return;
  mTolerancePenaltyTimer = 0;
  // Adds half of the largest patience, not exactly one band: of 600, a guest at 250 goes to 550.
  mPatience = std::min(mMaxPatience, mPatience + mMaxPatience / 2);
  mRefreshIcon = true;
  if (IsOnSeat() && mPatience == mMaxPatience && mCurState != kStateEating)
    PlayState(kStateHappy, Utilities::GetRandomRange(10, 20));
}

void TWeddingGuest::UpdateTolerancePenaltyTimer(int dt) {
  if (!mPatienceFrozen) mTolerancePenaltyTimer -= dt;
}

// Once due it stays due on every call until ResetTolerancePenaltyTimer sets the timer again.
bool TWeddingGuest::IsTimeForTolerancePenalty() const { return !mPatienceFrozen && mTolerancePenaltyTimer < 1; }

void TWeddingGuest::ResetTolerancePenaltyTimer() { mTolerancePenaltyTimer = kTolerancePenaltyTime; }

// --- Reseating and parties ------------------------------------------------------

bool TWeddingGuest::CanBeReseated() {
  for (int type = 15; type <= 18; ++type)
    if (IsEitherNeighborOfThisType(type)) return false;
  return mCurrentNeed == kNeedGift || mCurrentNeed == kNeedAppetizer || mCurrentNeed == kNeedDinner;
}

// Reseating and parties share this one slot. Action and patience are left to the callers, because
// a reseat resumes idle while a party puts both back as they were.
void TWeddingGuest::SaveState() {
  mSaved.mNeed = mCurrentNeed;
  mSaved.mNextNeed = mNextNeed;
  mSaved.mNeedTimer = mNeedTimer;
  mSaved.mAnimState = mCurState;
}

void TWeddingGuest::SaveStateBeforeReseat() {
  SaveState();
  mSaved.mAction = kActionIdle;
}

void TWeddingGuest::RestoreStateAfterReseat() {
  // The reseat icon has to go before ShowParticle puts up the icon of the restored need.
  RemoveIcon();
  mCurrentNeed = mSaved.mNeed;
  mNextNeed = mSaved.mNextNeed;
  mCurrentAction = mSaved.mAction;
  mNeedTimer = mSaved.mNeedTimer;
  PlayStateInfinite(mSaved.mAnimState);
  // The food the guest was eating comes back with it.
  if (mSaved.mAnimState == kStateEating)
    SetPlate(mCurrentNeed, false);
  else if (mLevel)
    mLevel->ShowParticle(mCurrentNeed, this);
}

bool TWeddingGuest::EnterParty(bool enter) {
  if (!enter) {
    RestoreStateAfterParty();
    return true;
  }
  // A party would overwrite the state saved for the reseat, so a guest with a reseat open or
  // pending is refused.
  if (mCurrentNeed == kNeedReseat || mReseatPending || mForcedReseat) return false;
  SaveState();
  mSaved.mAction = mCurrentAction;
  mSaved.mPatience = mPatience;
  RemoveIcon();
  PlayStateInfinite(kStateSpecial);
  // Only the need is set and mRowdy stays as it was, so a guest that merely joined does not spread
  // the rowdiness in OnBriselEventPenaltyTime.
  mCurrentNeed = kNeedRowdy;
  return true;
}

void TWeddingGuest::RestoreStateAfterParty() {
  mCurrentNeed = mSaved.mNeed;
  mNextNeed = mSaved.mNextNeed;
  mCurrentAction = mSaved.mAction;
  mNeedTimer = mSaved.mNeedTimer;
  mPatience = mSaved.mPatience;
  PlayStateInfinite(mSaved.mAnimState);
  if (mSaved.mAnimState != kStateEating && mLevel) mLevel->ShowParticle(mCurrentNeed, this);
}

// Clears the flags only; the need, the animation and the planner's event are left to the caller.
void TWeddingGuest::StopRowdy() {
  mRowdy = false;
  mRowdyAnswered = false;
  if (mLevel) mLevel->mSomeGuestIsRowdy = false;
}

void TWeddingGuest::OnBriselEventPenaltyTime() {
  if (mCurrentNeed != kNeedRowdy || !mRowdy || mRowdyAnswered || !mLevel) return;
  if (TWeddingGuest* next = mLevel->GetNextToBeRowdyBrideMaid()) next->EnterParty(true);
}

// --- Dancing ------------------------------------------------------------------

void TWeddingGuest::WaitToDance(int dt) {
  if (mDanceWaitTimer < 1) {
    mCurrentNeed = kNeedDance;
    mCurrentAction = kActionIdle;
    mDanceWaitTimer = kDanceWait;
    return;
  }
  // The wind-down after the last guest is the level's ending.
  const bool ending = mLevel && mLevel->GetGameMode() == TGameLevel::GM_TIMEOUT;
  // This runs on each tick of the last second, while mReadyToDanceShown keeps the effect script to
  // a single start.
  if (mDanceWaitTimer < 1000 && !ending) DoReadyToDanceEffect();
  mDanceWaitTimer -= dt;
}

void TWeddingGuest::DoReadyToDanceEffect() {
  PlayState(kStateHappy, 1);
  if (mReadyToDanceShown) return;
  // The flag also takes the guest out of IsInLine, even though it may still be in a standing
  // state.
  mReadyToDanceShown = true;
  if (!mLevel) return;
  SSpecialEffectScriptParams params;
  params.mPos = mPos;
  mLevel->GetEffects().AddSpecialEffectScript(str("fx/fx_guest_ready_to_dance.lua"), &params);
}

void TWeddingGuest::SendToDanceFloor(int x, int y) {
  SetSpritePos(static_cast<float>(x), static_cast<float>(y), -1);
  SetHighlight(false);
  mPlate->SetVisible(false);
  RemoveIcon();
  // Frees the seat for others. The dancing action set below then makes UpdateGuest return at once
  // and ResetTolerance leave the patience alone.
  SetCurrentTable(nullptr, -1);
  mCurrentAction = kActionDancing;
}

// --- Neighbours and the seat ----------------------------------------------------

bool TWeddingGuest::IsEitherNeighborOfThisType(int type) {
  if (!mLevel || !mCurrentTable) return false;
  const std::shared_ptr<TWeddingChair> chair = mCurrentTable->GetChair(mSeatIndex);
  if (!chair || !chair->mTable) return false;
  for (int seat : {chair->mSeat - 1, chair->mSeat + 1}) {
    const TWeddingGuest* neighbour = mLevel->GetGuest(chair->mTable, seat);
    if (neighbour && neighbour->mGuestType == type) return true;
  }
  return false;
}

bool TWeddingGuest::DoYouLike(int type) const {
  return std::find(mLikes.begin(), mLikes.end(), type) != mLikes.end();
}

void TWeddingGuest::SetCurrentTable(TWeddingTable* table, int seat, int) {
  // The old seat is released before the new one is taken, so a move within one table ends with its
  // guest count unchanged and the right seat marked. The range check guards the seat array only;
  // the count changes for any seat number.
  if (mCurrentTable) {
    if (mSeatIndex >= 0 && mSeatIndex < TWeddingTable::kMaxSeats) mCurrentTable->mSeatTaken[mSeatIndex] = false;
    --mCurrentTable->mGuestCount;
  }
  if (table) {
    mLastTable = table;
    if (seat >= 0 && seat < TWeddingTable::kMaxSeats) table->mSeatTaken[seat] = true;
    ++table->mGuestCount;
    mLastSeat = seat;
    FixPlateBasedOnNeed();
    const std::shared_ptr<TWeddingChair> chair = table->GetChair(seat);
    if (chair && chair->getItemFavor()) {
      if (mLevel) {
        CV52::TRect rect;
        GetSpriteRect(&rect, -1);
        mLevel->AddParticle(100, CV52::TPoint((rect.left + rect.right) / 2, rect.top), 20, nullptr, str("scoreFavor"),
                            true);
        mLevel->AddLevelScore(100);
      }
      // Removing the favour makes it pay once; the next guest on this chair gets nothing for it.
      chair->RemoveItemFavor();
    }
  } else {
    mPlate->SetVisible(false);
  }
  // Until here both fields still name the former seat, which is what the calls above see.
  mCurrentTable = table;
  mSeatIndex = seat;
}

void TWeddingGuest::Hide() {
  SetVisible(false);
  SetCurrentTable(nullptr, -1);
}

bool TWeddingGuest::IsOnSeat() const {
  return mCurState == kStateEating || (mCurState >= kStateHappy && mCurState <= kStateSpecial);
}

bool TWeddingGuest::IsInLine() const {
  return (mCurState == kStateStand || mCurState == kStateImpatient) && !mReadyToDanceShown;
}

// --- Moods --------------------------------------------------------------------

void TWeddingGuest::UpdateMood(int) {
  if (mCurState == kStateEating || !IsOnSeat() || mNextNeed == kNeedSeat) return;
  // Tissue, coffee and rowdy guests play their special state, which the mood must not replace.
  if (mCurrentNeed == kNeedSeat || mCurrentNeed == kNeedTissue || mCurrentNeed == kNeedCoffee ||
      mCurrentNeed == kNeedRowdy)
    return;
  const int band = GetToleranceLevel();
  const int code = band == 2 ? kStateHappy : band == 1 ? kStateIdle : kStateAngry;
  if (mAngryShown) {
    // An angry outburst started elsewhere plays to its end before the band decides again.
    if (mCurState == kStateAngry && !IsDone()) return;
    mAngryShown = false;
  }
  if (band == 0 && IsDone()) {
    PlayState(kStateAngry, 4);
  } else if ((code == kStateIdle && mCurState != kStateIdle) || (band == mPrevMoodBand && IsDone())) {
    PlayStateInfinite(kStateIdle);
  } else if (code != mPrevMoodCode) {
    if (code == kStateHappy) {
      PlayState(kStateHappy, 20);
      if (mHappySound) mHappySound->Play(false, 0);
    } else if (code == kStateAngry) {
      PlayState(kStateAngry, 4);
    } else {
      PlayStateInfinite(kStateIdle);
    }
  }
  mPrevMoodBand = band;
  mPrevMoodCode = code;
}

void TWeddingGuest::UpdateStandMood() {
  // With a largest patience of 500 the guest turns impatient at 166. The state checks keep the
  // endless animation from restarting on every tick.
  if (mPatience > mMaxPatience / 3) {
    if (mCurState != kStateStand) PlayStateInfinite(kStateStand);
  } else if (mCurState != kStateImpatient) {
    PlayStateInfinite(kStateImpatient);
  }
}

void TWeddingGuest::ShowAngryAnimation() {
  mAngryShown = true;
  PlayState(kStateAngry, 4);
}

bool TWeddingGuest::HasBonus(int kind) const {
  return kind >= 0 && kind < kBonusKinds && mBonus[static_cast<size_t>(kind)];
}

// A kind outside the table is ignored, and HasBonus answers false for it.
void TWeddingGuest::SetBonus(int kind, bool set) {
  if (kind >= 0 && kind < kBonusKinds) mBonus[static_cast<size_t>(kind)] = set;
}
