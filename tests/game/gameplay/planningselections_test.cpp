// The planning picks the level reads: one instance in the services context,
// made afresh after a reset, holding what skipping the planning gives; the
// default foods and a food pick that keeps the course's second picture.
#include <gtest/gtest.h>

#include <vector>

#include "core/services.h"
#include "gameplay/planningselections.h"
#include "gameplay/selectiondialog.h"

namespace {

using namespace CV52;

// Checks the planning picks twice over: through the shared instance that GetInstance hands out,
// and through a plain TPlanningSelections made on the stack. The services are reset before and
// after each test, so picks changed in one test can't reach the next. The first test reads the
// starting values, spoils two of them and resets; the second writes foods with SetFood and
// SetDefaultFoods and looks at which fields each call touches.
class PlanningSelections : public ::testing::Test {
 protected:
  void SetUp() override { TEngineServices::Reset(); }
  void TearDown() override { TEngineServices::Reset(); }
};

// Flattens a course so that one comparison covers its four fields. The order is food, second
// picture, icon, serving, and the expected lists have to follow it.
std::vector<str> Course(const TPlanningSelections::SCourse& c) { return {c.mFood, c.mSecond, c.mIcon, c.mServing}; }

TEST_F(PlanningSelections, OneInstanceHoldingTheSkippedPlanningUntilAReset) {
  TPlanningSelections* picks = TPlanningSelections::GetInstance();
  ASSERT_NE(picks, nullptr);
  EXPECT_EQ(TPlanningSelections::GetInstance(), picks);
  EXPECT_EQ(picks->mCorrectChoices, 3);
  EXPECT_EQ(Course(picks->mCourses[TPlanningSelections::kAppetizer]),
            (std::vector<str>{str("food/food_cheese"), str(), str("food/icon_cheese"), str("food/serving_cheese")}));
  EXPECT_EQ(Course(picks->mCourses[TPlanningSelections::kDinner]),
            (std::vector<str>{str("food/food_chicken"), str(), str("food/icon_chicken"), str("food/serving_chicken")}));
  EXPECT_EQ(Course(picks->mCourses[TPlanningSelections::kCake]),
            (std::vector<str>{str("food/food_cakewhite"), str(), str("food/icon_cake"), str("food/serving_cakewhite")}));
  EXPECT_EQ(picks->mCakeImage, str("ui/wedding_planning/cake_whitetower"));
  EXPECT_EQ(picks->mCakeTippedImage, str("ui/wedding_planning/cake_whitetower"));
  EXPECT_EQ(picks->mFlowersImage, str("ui/wedding_planning/flowers_lillies"));
  EXPECT_EQ(picks->mHeadTableImage, str("assets/tables/tables_head"));
  EXPECT_EQ(picks->mHeadTableImage, str(TSelectionDialog::BRIDALTABLE_ASSET_DEFAULT));
  EXPECT_EQ(str(TSelectionDialog::BRIDALTABLE_ASSET_DEFAULT_X4), str("assets/tables/bridaltable_03_x4"));
  EXPECT_TRUE(picks->mGuestTableStyle.empty());

  // Changed values, not addresses, prove that the instance is new: a fresh object could be given
  // the old one's address. The old pointer isn't used after the reset.
  picks->mCorrectChoices = 1;
  picks->mFlowersImage = str("other");
  TEngineServices::Reset();
  TPlanningSelections* fresh = TPlanningSelections::GetInstance();
  EXPECT_EQ(fresh->mCorrectChoices, 3);
  EXPECT_EQ(fresh->mFlowersImage, str("ui/wedding_planning/flowers_lillies"));
}

TEST_F(PlanningSelections, DefaultFoodsEmptyTheSecondPictureAndAFoodPickKeepsIt) {
  TPlanningSelections picks;
  // Marks the second picture of each course, so that a call that writes the field shows: SetFood
  // has to leave "kept", SetDefaultFoods has to empty it.
  for (auto& course : picks.mCourses) course.mSecond = str("kept");
  picks.SetFood(TPlanningSelections::kDinner, str("f"), str("i"), str("s"));
  EXPECT_EQ(Course(picks.mCourses[TPlanningSelections::kDinner]),
            (std::vector<str>{str("f"), str("kept"), str("i"), str("s")}));
  // 3 and -1 name no course, so both calls must be ignored; the loop below finds no course that
  // took "x".
  picks.SetFood(3, str("x"), str("x"), str("x"));
  picks.SetFood(-1, str("x"), str("x"), str("x"));
  for (const auto& course : picks.mCourses) EXPECT_NE(course.mFood, str("x"));
  // These defaults aren't what a skipped planning holds: asparagus and steak stand in place of
  // cheese and chicken, while the cake's food is the same in both.
  picks.SetDefaultFoods();
  EXPECT_EQ(Course(picks.mCourses[TPlanningSelections::kAppetizer]),
            (std::vector<str>{str("food/food_asparagus"), str(), str("food/icon_asparagus"),
                              str("food/serving_asparagus")}));
  EXPECT_EQ(Course(picks.mCourses[TPlanningSelections::kDinner]),
            (std::vector<str>{str("food/food_steak"), str(), str("food/icon_steak"), str("food/serving_steak")}));
  EXPECT_EQ(picks.mCourses[TPlanningSelections::kCake].mFood, str("food/food_cakewhite"));
}

}  // namespace
