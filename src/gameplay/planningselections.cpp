/*
 * Holds one shared set of wedding picks and tracks whether a level has already used them. A
 * planning runs ResetForPlanning, then its own writes, then FinishPlanning; a level calls
 * TakeForLevel before it reads. The mTaken flag links the two sides, so picks serve one level and
 * the next falls back to the skipped planning's set.
 */
#include "gameplay/planningselections.h"

#include "core/services.h"
#include "gameplay/selectiondialog.h"

using namespace CV52;

TPlanningSelections::TPlanningSelections() { SetSkippedPlanning(); }

TPlanningSelections* TPlanningSelections::GetInstance() {
  return &TEngineServices::Get().mGameServices.Get<TPlanningSelections>();
}

void TPlanningSelections::SetDefaultFoods() {
  mCourses[kAppetizer] = {str("food/food_asparagus"), str(), str("food/icon_asparagus"), str("food/serving_asparagus")};
  mCourses[kDinner] = {str("food/food_steak"), str(), str("food/icon_steak"), str("food/serving_steak")};
  mCourses[kCake] = {str("food/food_cakewhite"), str(), str("food/icon_cake"), str("food/serving_cakewhite")};
}

void TPlanningSelections::SetFood(int32_t course, const str& food, const str& icon, const str& serving) {
  if (course < 0 || course >= kCourseCount) return;
  SCourse& c = mCourses[static_cast<size_t>(course)];
  c.mFood = food;
  c.mIcon = icon;
  c.mServing = serving;
}

void TPlanningSelections::ResetForPlanning() {
  // Courses and mTaken are left alone. If a level has already taken the picks and this planning
  // never reaches FinishPlanning, the next level still gets the skipped set.
  mCorrectChoices = 0;
  mCakeImage = str("ui/wedding_planning/cake_whitetower");
  mCakeTippedImage = mCakeImage;
  mFlowersImage = str("ui/wedding_planning/flowers_rosetower");
  mHeadTableImage = str(TSelectionDialog::BRIDALTABLE_ASSET_DEFAULT);
  mGuestTableStyle = str();
}

void TPlanningSelections::FinishPlanning() { mTaken = false; }

void TPlanningSelections::TakeForLevel() {
  // The first level after a planning finds false and keeps the picks; a second one finds true and
  // has them replaced. The flag is set afterwards because SetSkippedPlanning clears it.
  if (mTaken) SetSkippedPlanning();
  mTaken = true;
}

void TPlanningSelections::SetSkippedPlanning() {
  mTaken = false;
  mCakeImage = str("ui/wedding_planning/cake_whitetower");
  mCakeTippedImage = mCakeImage;
  mHeadTableImage = str(TSelectionDialog::BRIDALTABLE_ASSET_DEFAULT);
  mGuestTableStyle = str();
  // Has to come before the SetFood calls, or asparagus and steak would overwrite cheese and
  // chicken. The cake course is kept from here.
  SetDefaultFoods();
  mCorrectChoices = 3;
  SetFood(kAppetizer, str("food/food_cheese"), str("food/icon_cheese"), str("food/serving_cheese"));
  SetFood(kDinner, str("food/food_chicken"), str("food/icon_chicken"), str("food/serving_chicken"));
  mFlowersImage = str("ui/wedding_planning/flowers_lillies");
}
