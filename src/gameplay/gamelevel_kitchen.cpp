// TGameLevel's kitchen: the food counter and its stacks, the queue of
// courses the chef cooks for it (every plate the server takes is ordered
// again), the chef's cooking and idling, the tap routing's step for the
// counter and the server taking a claimed plate when she reaches it.
#include <memory>

#include "core/sound/sound.h"
#include "gameplay/gamelevel.h"
#include "gameplay/itemtable.h"
#include "gameplay/requestitem.h"
#include "gameplay/weddingstateanim.h"
#include "gameplay/weddingwaitress.h"

using CV52::TPoint;
using CV52::TRect;

namespace {

constexpr int kItemTableLayer = 3;
// The upgrades that give the counter a third plate (dinner, then
// appetizer), and those that shorten the cooking.
constexpr int kPlateUpgrades[] = {9, 10};
constexpr int kChefUpgrades[] = {6, 30};
constexpr int32_t kCookingMs[] = {2000, 1000, 500};
constexpr int kChefIdle = 0;
constexpr int kChefCooking = 1;

void Play(const std::shared_ptr<CV52::TSound>& sound) {
  if (sound) sound->Play(false, 0);
}

}  // namespace

void TGameLevel::CreateFoodCounter() {
  mItemTable = TItemTable::Create(kItemTableLayer);
  mItemTable->mLevel = this;
  AddObject(mItemTable, false);
  int upgrades = 0;
  for (const int id : kPlateUpgrades) upgrades += IsUpgradeAvailable(id) ? 1 : 0;
  mItemTable->LoadFoodTable(upgrades);
  mItemTable->SetType(TItemTable::kObjectType);
  mItemTable->SetSpritePos(DeviceX(740), DeviceY(30), -1);
  for (int slot = 0; slot < mItemTable->GetNumPlatesAllowed(); ++slot)
    AddQueueItem(mItemTable->GetCourseTypeForSlot(slot));
}

void TGameLevel::AddFoodCounterObstacles() {
  if (!mItemTable) return;
  for (int course = 0; course < TItemTable::kCourses; ++course) {
    TRect r;
    mItemTable->GetObstacleRect(course, &r);
    mObstacleRects.push_back(r);
  }
}

void TGameLevel::AddQueueItem(CourseEnum course) {
  int upgrades = 0;
  for (const int id : kChefUpgrades) upgrades += IsUpgradeAvailable(id) ? 1 : 0;
  mQueue.push_back(QueueItem{course, kCookingMs[upgrades]});
}

void TGameLevel::UpdateQueueItem(int elapsed) {
  if (mTutorial.IsCookPaused()) return;
  if (mChef) {
    if (!mQueue.empty()) {
      if (mChef->IsDone() || mChef->GetCurState() == kChefIdle) {
        mChef->PlayState(kChefCooking, 1);
        Play(mSoundEffects[kSndPreparingFood]);
      }
    } else if (mChef->IsDone() && mChef->GetCurState() > kChefIdle) {
      mChef->PlayStateInfinite(kChefIdle);
    }
  }
  if (mQueue.empty()) return;
  QueueItem& cooking = mQueue.front();
  cooking.mTimeLeft -= elapsed;
  if (cooking.mTimeLeft >= 0) return;
  Play(mSoundEffects[kSndFoodReady]);
  if (mItemTable) mItemTable->AddFood(cooking.mCourse);
  mQueue.pop_front();
}

bool TGameLevel::HitsFoodCounter(const TPoint& p) {
  if (!mItemTable) return false;
  TRect r;
  mItemTable->GetSpriteRect(&r, -1);
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

void TGameLevel::VisitRequestItem(CV52::TSprite* sprite, TWeddingWaitress* character) {
  auto* marker = dynamic_cast<TRequestItem*>(sprite);
  if (!marker || !character) return;
  const int kind = marker->mObjectType;
  const CourseEnum course = TItemTable::GetCourseForCarriedItem(kind);
  const bool freeHand = !character->mRightItem || !character->mLeftItem;
  if (freeHand && character->GetType() == TWeddingWaitress::kServer &&
      mTutorial.IsItemTypeOkayForServerToPickup(kind)) {
    std::shared_ptr<TRequestItem> dish = mItemTable ? mItemTable->RemoveFood(course) : nullptr;
    // A counter with no claim on the stack hands out nothing, and nothing
    // is ordered again.
    if (!dish) return;
    AddQueueItem(course);
    if (!character->mRightItem)
      character->SetRightItem(dish);
    else
      character->SetLeftItem(dish);
    mTutorial.NotifyOfEvent(CV52::str("ITEM_PICKEDUP"), kind, dish);
    Play(mSoundEffects[kSndPickupFood]);
    return;
  }
  marker->SetCheck(false);
  if (kind >= 1 && kind <= 3 && mItemTable) mItemTable->DecClickCount(course);
}
