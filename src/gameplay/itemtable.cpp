/*
 * Counts ready and claimed plates for each course and turns taps into claims, then claims into
 * carried items. AddFood raises the ready count, OnMouseDown adds a claim once the level accepts
 * it, and RemoveFood or DecClickCount ends one. mClaimed is also the index of the next slot to
 * claim, so slots fill from 0 upwards and are released from the highest down. LoadFoodTable and
 * SetFoodFile set the capacities and the pictures first.
 */
#include "gameplay/itemtable.h"

#include "compat/cv40/animated_texture40.h"
#include "core/texture/texture.h"
#include "gameplay/gamelevel.h"
#include "gameplay/requestitem.h"
#include "gameplay/unit.h"

using CV52::str;
using CV52::TPoint;
using CV52::TRect;

// ---------------------------------------------------------------- a slot

void TFoodRequestItem::Reset() { mRequestItem = TRequestItem::Create(kLayer); }

// The marker stays in its slot for the next claim; what leaves is a separate item.
std::shared_ptr<TRequestItem> TFoodRequestItem::SpawnNewRequestItem() {
  if (mRequestItem) mRequestItem->SetCheck(false);
  auto plate = TRequestItem::Create(kLayer);
  plate->SetTexture(CV52::TTexture::Get(mPlateImage));
  plate->SetVisible(true);
  return plate;
}

// ---------------------------------------------------------------- a stack

TFoodItem::TFoodItem(int layer) : TWeddingAnimSprite(layer) {
  // The pause stops the animation from advancing, so the frame keeps meaning the number of plates.
  SetCurrentFrame(0);
  Pause(true, 0);
}

TFoodItem::~TFoodItem() = default;

std::shared_ptr<TFoodItem> TFoodItem::Create(int layer) { return std::make_shared<TFoodItem>(layer); }

// Replacing the markers drops the kind and position the old ones had, which is why SetFoodFile
// calls this before placing, typing and attaching them.
void TFoodItem::SetFood(const str& animation, const str& plateImage) {
  SetTexture(CV40::TAnimatedTexture40::Get(animation, str(), str()));
  for (TFoodRequestItem& slot : mSlots) {
    slot.mPlateImage = plateImage;
    slot.Reset();
  }
}

void TFoodItem::SetItemType(CourseEnum course) {
  mItemType = course;
  for (TFoodRequestItem& slot : mSlots)
    if (slot.mRequestItem) slot.mRequestItem->SetType(TItemTable::GetCarriedItemType(course));
}

void TFoodItem::AddFood() {
  if (mPlatesReady >= mPlatesAllowed) return;
  ++mPlatesReady;
  SetCurrentFrame(mPlatesReady);
}

std::shared_ptr<TRequestItem> TFoodItem::RemoveFood() {
  // Only a claimed plate leaves; without a claim the slot index would fall
  // below the first slot.
  if (mClaimed < 1) return nullptr;
  // With 3 plates ready and 2 claimed, this leaves 2 ready and 1 claimed, shows frame 2 and clears
  // the check mark of slot 1.
  --mClaimed;
  --mPlatesReady;
  SetCurrentFrame(mPlatesReady);
  std::shared_ptr<TRequestItem> plate = mSlots[static_cast<size_t>(mClaimed)].SpawnNewRequestItem();
  plate->SetType(TItemTable::GetCarriedItemType(mItemType));
  return plate;
}

void TFoodItem::DecClickCountAndRemoveCheckMark() {
  if (mClaimed < 1) return;
  // mPlatesReady stays as it is, so the plate can be claimed again.
  --mClaimed;
  if (const auto& marker = mSlots[static_cast<size_t>(mClaimed)].mRequestItem) marker->SetCheck(false);
}

void TFoodItem::UpdateRequestItemPos(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  const std::shared_ptr<TRequestItem>& marker = mSlots[static_cast<size_t>(slot)].mRequestItem;
  if (!marker) return;
  TRect r;
  GetSpriteRect(&r, -1);
  // The markers are children of the counter, not of the stack, so they need placing again if the
  // stack moves.
  marker->SetSpritePos(static_cast<float>((r.left + r.right) / 2 + slot * TUnit(20)),
                       static_cast<float>((r.top + r.bottom) / 2), -1);
  marker->SetVisible(true);
}

bool TFoodItem::CheckForCollision(const TPoint& point) {
  TRect r;
  GetAbsoluteRect(&r, -1);
  return point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom;
}

// ---------------------------------------------------------------- the counter

TItemTable::TItemTable(int layer) : TWeddingObject(layer) {
  for (auto& stack : mFoodItems) stack = TFoodItem::Create(0);
}

TItemTable::~TItemTable() = default;

std::shared_ptr<TItemTable> TItemTable::Create(int layer) { return std::make_shared<TItemTable>(layer); }

int TItemTable::GetCarriedItemType(CourseEnum course) {
  switch (course) {
    case kCourseAppetizer: return 1;
    case kCourseDinner: return 2;
    case kCourseCake: return 3;
    default: return 9;
  }
}

CourseEnum TItemTable::GetCourseForCarriedItem(int kind) {
  switch (kind) {
    case 1: return kCourseAppetizer;
    case 2: return kCourseDinner;
    case 3: return kCourseCake;
    default: return kCourseNone;
  }
}

TFoodItem* TItemTable::Stack(int course) const {
  // kCourseNone is 3, equal to kCourses, so it gets no stack.
  if (course < 0 || course >= kCourses) return nullptr;
  return mFoodItems[static_cast<size_t>(course)].get();
}

void TItemTable::LoadFoodTable(int upgrade) {
  SetTexture(CV52::TTexture::Get(str(kTableImage)));
  // Upgrade 0 gives 2, 2 and 2 plates in stack order, upgrade 1 gives 2, 3 and 2, and upgrade 2
  // gives 3, 3 and 2.
  mFoodItems[kCourseDinner]->mPlatesAllowed = upgrade >= 1 ? 3 : 2;
  mFoodItems[kCourseAppetizer]->mPlatesAllowed = upgrade >= 2 ? 3 : 2;
  mFoodItems[kCourseCake]->mPlatesAllowed = 2;
  mPlateUpgrade = upgrade;
}

void TItemTable::SetFoodFile(const str files[kCourses][kFoodFiles]) {
  for (int c = 0; c < kCourses; ++c)
    for (int f = 0; f < kFoodFiles; ++f) mFoodFiles[c][f] = files[c][f];
  for (int c = 0; c < kCourses; ++c) {
    const std::shared_ptr<TFoodItem>& stack = mFoodItems[static_cast<size_t>(c)];
    stack->SetFood(mFoodFiles[c][kStack], mFoodFiles[c][kFullPlate]);
    // The stack is moved before UpdateRequestItemPos, which measures the markers' places from its
    // rectangle.
    stack->mDrawSpec.mMatrix.m[2][0] = static_cast<float>(TUnit(COURSE_SERVING_X[static_cast<size_t>(c)]));
    stack->mDrawSpec.mMatrix.m[2][1] = static_cast<float>(TUnit(COURSE_SERVING_Y[static_cast<size_t>(c)]));
    stack->SetVisible(true);
    stack->UpdateRequestItemPos(0);
    stack->UpdateRequestItemPos(1);
    stack->SetItemType(static_cast<CourseEnum>(c));
    AddChild(stack);
    for (const TFoodRequestItem& slot : stack->mSlots) AddChild(slot.mRequestItem);
  }
}

int TItemTable::GetNumPlatesAllowed() const {
  int total = 0;
  for (const auto& stack : mFoodItems) total += stack->mPlatesAllowed;
  return total;
}

CourseEnum TItemTable::GetCourseTypeForSlot(int slot) const {
  // With 2, 3 and 2 plates allowed, slot 4 becomes 2 after the appetizer and -1 after the dinner,
  // so it is a dinner slot; slot 7 ends at 0 and has no course.
  for (int c = 0; c < kCourses; ++c) {
    slot -= mFoodItems[static_cast<size_t>(c)]->mPlatesAllowed;
    if (slot < 0) return static_cast<CourseEnum>(c);
  }
  return kCourseNone;
}

void TItemTable::GetObstacleRect(int course, TRect* out) {
  TFoodItem* stack = Stack(course);
  if (stack && out) stack->GetAbsoluteRect(out, -1);
}

void TItemTable::AddFood(CourseEnum course) {
  if (TFoodItem* stack = Stack(course)) stack->AddFood();
}

std::shared_ptr<TRequestItem> TItemTable::RemoveFood(CourseEnum course) {
  TFoodItem* stack = Stack(course);
  std::shared_ptr<TRequestItem> plate = stack ? stack->RemoveFood() : nullptr;
  if (plate) plate->mLevel = mLevel;
  return plate;
}

void TItemTable::DecClickCount(CourseEnum course) {
  if (TFoodItem* stack = Stack(course)) stack->DecClickCountAndRemoveCheckMark();
}

int TItemTable::OnMouseDown(const TPoint& point) {
  if (!mLevel) return 0;
  for (const auto& stack : mFoodItems) {
    // A stack that cannot take the tap is passed over rather than ending the search, so an
    // overlapping one still gets its chance.
    if (!stack->CheckForCollision(point)) continue;
    // The second test also keeps mClaimed below 2, a valid index into mSlots further down.
    if (stack->mPlatesReady - stack->mClaimed < 1 || stack->mClaimed >= TFoodItem::kMaxClaims) continue;
    if (!mLevel->mTutorial.IsItemTypeOkayForServerToPickup(GetCarriedItemType(stack->mItemType))) continue;
    if (mLevel->mBriselEvents.IsBriselEventActive(kPigeonsEvent)) continue;
    const std::shared_ptr<TRequestItem>& marker = stack->mSlots[static_cast<size_t>(stack->mClaimed)].mRequestItem;
    // The claim is counted only after the level answers non-zero; a refusal leaves the stack's
    // counts unchanged.
    if (!marker || mLevel->OnSpriteAction(marker.get(), kClaimAction) == 0) continue;
    ++stack->mClaimed;
    return 1;
  }
  return 0;
}
