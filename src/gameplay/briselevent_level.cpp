// The level's side of the planner's events: the scripted events of the
// level file, the level metrics the manager counts, and a rowdy guest's
// penalty reaching the guest.
#include "gameplay/briseleventmanager.h"
#include "gameplay/gamelevel.h"
#include "gameplay/unit.h"
#include "gameplay/weddingguest.h"
#include "shell/handheldplatform.h"

using CV52::str;
using CV52::TPoint;

void TGameLevel::LoadDynamicBriselEvents() {
  if (!mLevelFile.mObjects.mPresent) return;
  const int padX = CV52::THandheldPlatform::GetDevicePaddingX();
  const int padY = CV52::THandheldPlatform::GetDevicePaddingY();
  for (const SLevelEventEntry& entry : mLevelFile.mObjects.mEvents) {
    const int x = static_cast<int>(entry.mX) + padX;
    const int y = static_cast<int>(entry.mY) + padY;
    // The chef's table fire stands low on the screen: its bubble goes below.
    const int iconY = entry.mEffectsPath == str("fx/fx_chef_table_fire.lua") ? y + TUnit(40) : y - TUnit(200);
    mBriselEvents.AddBriselEvent(TBriselEventManager::kDynamicType, TPoint(x, y), TPoint(x - TUnit(100), iconY),
                                 TPoint(x, y), entry.mEffectsPath, entry.mDelay);
  }
}

void TGameLevel::CountLevelMetric(const str& name) { mLevelMetrics.IncrementValue(name, 1); }

void TGameLevel::OnBriselEventPenaltyTime(int eventKey) {
  for (TWeddingGuest* guest : mActiveGuests)
    if (guest && guest->mBriselEventId == eventKey) {
      guest->OnBriselEventPenaltyTime();
      return;
    }
}
