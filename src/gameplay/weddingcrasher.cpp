/*
 * Cuts the guest's course down to a single wish. UpdateGuest counts down the first wait, starts
 * the request for a seat and then drains patience while it stands. Once the seat is given,
 * ResetNeed empties patience and sets need 15, so every later UpdateGuest takes the patience-out
 * branch until OnKickedOut silences it.
 */
#include "gameplay/weddingcrasher.h"

#include "gameplay/gamelevel.h"

TWeddingCrasher::~TWeddingCrasher() = default;

std::shared_ptr<TWeddingCrasher> TWeddingCrasher::Create(int layer) { return std::make_shared<TWeddingCrasher>(layer); }

int TWeddingCrasher::UpdateGuest(int dt) {
  if (mKickedOut) return kCodeNothing;
  if (mPatience < 1) {
    UpdateTolerancePenaltyTimer(dt);
    mPatience = 0;
    return kCodePatienceOut;
  }
  if (mCurrentAction != kActionWaiting) {
    if (mNeedTimer < 1) {
      if (mCurrentAction != kActionIdle) return kCodeNothing;
      mCurrentNeed = mNextNeed;
      if (mCurrentNeed == kNeedSeat) {
        mCurrentAction = kActionWaiting;
        mNextNeed = kCodePatienceOut;
        if (mLevel) mLevel->ShowParticle(kNeedSeat, this);
      }
      return mCurrentNeed;
    }
    mNeedTimer -= dt;
    return mCurrentNeed;
  }
  // The band is read before the drain and again after it, so the icon is rebuilt only on the tick
  // that crosses a band.
  const int band = GetToleranceLevel();
  if (!mPatienceFrozen && !(mLevel && mLevel->mTutorial.IsGuestTolerancePaused())) mPatience -= dt;
  if (band != GetToleranceLevel() || mRefreshIcon) {
    mRefreshIcon = false;
    RemoveIcon();
    if (mLevel) mLevel->ShowParticle(mCurrentNeed, this);
  }
  return kCodeNothing;
}

int TWeddingCrasher::ResetNeed() {
  mCurrentAction = kActionWaiting;
  if (mNextNeed == kNeedSeat) {
    mCurrentNeed = kNeedSeat;
    mNextNeed = kCodePatienceOut;
    return kNeedSeat;
  }
  mCurrentNeed = kCodePatienceOut;
  mNextNeed = kCodePatienceOut;
  mPatience = 0;
  return kCodePatienceOut;
}

void TWeddingCrasher::OnKickedOut() {
  mKickedOut = true;
  mRemoveMe = true;
}
