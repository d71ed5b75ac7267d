// The planning screen on the sample content: picks move the highlight and
// OK shows only once every row has one; an early PlaceOrder does nothing;
// the scoring's timeline on 16 ms steps; the verdict for three, none, one
// and two right picks; the picks by type into TPlanningSelections; the
// button pictures' shifts and plates; the touch handler once done; and
// Continue's hand-over to the level.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/touch/touchmanager.h"
#include "core/window/image.h"
#include "game/frontend/wedding_fixture.h"
#include "gameplay/unit.h"

namespace {

using namespace CV52;
using frontendtest::WeddingHarness;

class PlanningDialog : public WeddingHarness {
 protected:
  // Taps the picture of row `row`, entry `entry`.
  void Pick(int row, int entry) {
    ASSERT_TRUE(TapWindow(str::getFormatted("buttonImage%d%d", row, entry).get_utf8()));
  }
  // Picks one entry per row, taps OK and waits until Continue shows.
  void PlanAndScore(TSelectionDialog* dialog, const std::array<int, 3>& picks) {
    for (int r = 0; r < 3; ++r) Pick(r, picks[static_cast<size_t>(r)]);
    ASSERT_TRUE(TapWindow("chooseok"));
    ASSERT_TRUE(TickUntil([&] { return dialog->mState == TSelectionDialog::kDone; }, 300));
  }
  static std::vector<std::string> Course(const TPlanningSelections::SCourse& c) {
    return {c.mFood.get_utf8(), c.mSecond.get_utf8(), c.mIcon.get_utf8(), c.mServing.get_utf8()};
  }
};

TEST_F(PlanningDialog, ASecondPickMovesTheHighlightAndOkShowsOnceEveryRowHasAPick) {
  TSelectionDialog* dialog = OpenPlanning(1, 0);
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(Shown("chooseok"));
  EXPECT_FALSE(Shown("choosecontinue"));
  for (int r = 0; r < 3; ++r) EXPECT_FALSE(Shown(str::getFormatted("resultImage%d", r).get_utf8()));
  EXPECT_EQ(SoundCount("lets_plan_a_wedding_button"), 1u);
  Pick(0, 0);
  EXPECT_TRUE(Shown("buttonSelected00"));
  Pick(0, 2);
  EXPECT_EQ(dialog->mChoice[0], 2);
  EXPECT_FALSE(Shown("buttonSelected00"));
  EXPECT_TRUE(Shown("buttonSelected02"));
  EXPECT_EQ(SoundCount("dialog_click"), 2u);
  Pick(1, 1);
  EXPECT_FALSE(Shown("chooseok"));
  // An early order is ignored with one line: scoring would read a row
  // without a pick.
  ASSERT_TRUE(RunLua("PlaceOrder()"));
  EXPECT_EQ(dialog->mState, TSelectionDialog::kChoosing);
  EXPECT_TRUE(Logged("PlaceOrder ignored"));
  Pick(2, 0);
  EXPECT_TRUE(Shown("chooseok"));
  EXPECT_EQ(dialog->mChoice, (std::array<int32_t, 3>{2, 1, 0}));
  // A tap beside the pictures picks nothing.
  Tap(700, 600);
  EXPECT_EQ(dialog->mChoice, (std::array<int32_t, 3>{2, 1, 0}));
}

TEST_F(PlanningDialog, RowsAreScored350msApartThenTheVerdictAndContinueAtTheFirstStepAfterTheirTimes) {
  TSelectionDialog* dialog = OpenPlanning(1, 0);
  ASSERT_NE(dialog, nullptr);
  for (int r = 0; r < 3; ++r) dialog->SelectWeddingPlanningItem(r, 0);
  dialog->PlaceOrder();
  // Its steps are taken here, 16 ms apart.
  dialog->StopWindowAnimation();
  EXPECT_FALSE(Shown("chooseok"));
  EXPECT_FALSE(Shown("back"));
  EXPECT_EQ(dialog->mState, TSelectionDialog::kScoring);
  std::vector<int> scored, verdict, slide, done;
  TSlidingBriselWindow* heroine = Heroine();
  ASSERT_NE(heroine, nullptr);
  for (int t = 16; t <= 3200; t += 16) {
    mClock->AdvanceMs(16);
    const int row = dialog->mScoreRow;
    const int state = dialog->mState;
    const bool sliding = dialog->mSlideStarted;
    dialog->OnTaskAnimate();
    if (dialog->mScoreRow != row) scored.push_back(t);
    if (state != TSelectionDialog::kVerdict && dialog->mState == TSelectionDialog::kVerdict) verdict.push_back(t);
    if (!sliding && dialog->mSlideStarted) slide.push_back(t);
    if (state != TSelectionDialog::kDone && dialog->mState == TSelectionDialog::kDone) done.push_back(t);
  }
  // 350 ms is 22 steps (352), each wait counted from the step that ended
  // the one before.
  EXPECT_EQ(scored, (std::vector<int>{352, 704, 1056}));
  EXPECT_EQ(verdict, (std::vector<int>{1408}));
  EXPECT_EQ(slide, (std::vector<int>{1920}));
  EXPECT_EQ(done, (std::vector<int>{2528}));
  EXPECT_TRUE(Shown("choosecontinue"));
  // Once done the handler takes every new finger and ignores it.
  TSelectionDialog::TSelectionDialogTouchHandler* handler = dialog->mTouchHandler.get();
  TTouch touch;
  touch.mPhase = TTouch::kBegan;
  touch.mX = 5;
  touch.mY = 5;
  EXPECT_TRUE(handler->HandleUncaptured(touch));
  touch.mPhase = TTouch::kMoved;
  EXPECT_FALSE(handler->HandleUncaptured(touch));
  int x = 0, y = 0;
  ASSERT_TRUE(CentreOf("buttonImage01", &x, &y));
  touch.mPhase = TTouch::kBegan;
  touch.mX = x;
  touch.mY = y;
  EXPECT_TRUE(handler->HandleUncaptured(touch));
  EXPECT_EQ(dialog->mChoice[0], 0) << "taken and ignored";
  EXPECT_EQ(heroine->mPos.y, static_cast<float>(TUnit(400)));
}

TEST_F(PlanningDialog, TheVerdictFollowsTheNumberOfRightPicks) {
  // Level 1.1: the first entry of every row is right.
  const struct {
    std::array<int, 3> picks;
    int right;
    const char* verdict;
    bool frown;
    const char* sound;
  } cases[] = {
      {{0, 0, 0}, 3, "planning_result_perfect", false, "planning_win"},
      {{1, 2, 1}, 0, "planning_result_bad", true, "planning_lose"},
      {{0, 1, 2}, 1, "planning_result_okay", false, "planning_win"},
      {{0, 0, 2}, 2, "planning_result_okay", false, "planning_win"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.verdict + std::string(" ") + std::to_string(c.right));
    const int before = TSettings::GetInstance()->GetCorrectPlanningChoicesCount();
    const size_t rightSounds = SoundCount("planning_right_choice"), wrongSounds = SoundCount("planning_wrong_choice");
    const size_t win = SoundCount("planning_win"), lose = SoundCount("planning_lose");
    TSelectionDialog* dialog = OpenPlanning(1, 0);
    ASSERT_NE(dialog, nullptr);
    PlanAndScore(dialog, c.picks);
    for (int r = 0; r < 3; ++r) {
      const bool right = c.picks[static_cast<size_t>(r)] == 0;
      TWindow* heart = FindWindow(str::getFormatted("resultImage%d", r).get_utf8());
      ASSERT_NE(heart, nullptr);
      EXPECT_TRUE(heart->IsVisible());
      EXPECT_EQ(heart->GetParent(), FindWindow(str::getFormatted("button%d%d", r, c.picks[static_cast<size_t>(r)]).get_utf8()))
          << "the heart sits on the picked button";
      auto* image = TWindow::GetCast<TImage>(heart);
      ASSERT_NE(image, nullptr);
      EXPECT_EQ(image->GetTexture(), TTexture::Get(str(right ? "ui/wedding_planning/scoringheart"
                                                             : "ui/wedding_planning/scoringheart_dim")));
      auto* bonus = TWindow::GetCast<TText>(heart->GetChildWindow(str("bonusText"), -1));
      ASSERT_NE(bonus, nullptr);
      EXPECT_EQ(bonus->GetText().get_utf8(), std::string(right ? "+100" : "+0"));
    }
    EXPECT_EQ(TPlanningSelections::GetInstance()->mCorrectChoices, c.right);
    EXPECT_EQ(TSettings::GetInstance()->GetCorrectPlanningChoicesCount(), before + c.right);
    EXPECT_EQ(SoundCount("planning_right_choice") - rightSounds, static_cast<size_t>(c.right));
    EXPECT_EQ(SoundCount("planning_wrong_choice") - wrongSounds, static_cast<size_t>(3 - c.right));
    EXPECT_EQ(SoundCount(c.sound), (c.frown ? lose : win) + 1);
    EXPECT_EQ(SoundCount(c.frown ? "planning_win" : "planning_lose"), c.frown ? win : lose);
    EXPECT_EQ(TextOf("brisel_speech"), String(c.verdict));
    ASSERT_NE(Heroine(), nullptr);
    EXPECT_EQ(Heroine()->mFrown, c.frown);
    EXPECT_TRUE(Shown("choosecontinue"));
    ASSERT_TRUE(RunLua("PopModal('selection')"));
    Ticks(2);
  }
}

TEST_F(PlanningDialog, PicksGoIntoThePlanningSelectionsByTheirType) {
  TPlanningSelections* picks = TPlanningSelections::GetInstance();
  picks->mCorrectChoices = 7;
  picks->mFlowersImage = str("before");
  TSelectionDialog* dialog = OpenPlanning(1, 0);
  ASSERT_NE(dialog, nullptr);
  // Making the dialog reset the picks; its set-up gave the default foods.
  EXPECT_EQ(picks->mCorrectChoices, 0);
  EXPECT_EQ(picks->mCakeImage, str("ui/wedding_planning/cake_whitetower"));
  EXPECT_EQ(picks->mCakeTippedImage, str("ui/wedding_planning/cake_whitetower"));
  EXPECT_EQ(picks->mFlowersImage, str("ui/wedding_planning/flowers_rosetower"));
  EXPECT_EQ(picks->mHeadTableImage, str(TSelectionDialog::BRIDALTABLE_ASSET_DEFAULT));
  EXPECT_EQ(picks->mGuestTableStyle, str());
  EXPECT_EQ(Course(picks->mCourses[0]), (std::vector<std::string>{"food/food_asparagus", "", "food/icon_asparagus",
                                                                  "food/serving_asparagus"}));
  EXPECT_EQ(Course(picks->mCourses[1]),
            (std::vector<std::string>{"food/food_steak", "", "food/icon_steak", "food/serving_steak"}));
  EXPECT_EQ(Course(picks->mCourses[2]),
            (std::vector<std::string>{"food/food_cakewhite", "", "food/icon_cake", "food/serving_cakewhite"}));

  const std::string full = "gameImage = 'g', thoughtBubbleImage = 'i', servingImage = 's', buttonImage = 'b', "
                           "tippedImage = 't'";
  const struct {
    std::string entry;  // the Lua table of the pick
    int course;         // the course it sets, -1 for none
    const char* cake;   // cake and tipped cake afterwards
    const char* tipped;
    const char* flowers;
    const char* head;
    const char* style;
  } cases[] = {
      {"{ isValid = true, entry = { type = 0, " + full + " } }", 0, "c", "ct", "f", "h", "st"},
      {"{ isValid = true, entry = { type = 1, " + full + " } }", 1, "c", "ct", "f", "h", "st"},
      {"{ isValid = true, entry = { type = 2, " + full + " } }", 2, "b", "t", "f", "h", "st"},
      {"{ isValid = true, entry = { type = 3, " + full + " } }", -1, "c", "ct", "g", "h", "st"},
      {"{ isValid = true, entry = { type = 6, " + full + " } }", -1, "c", "ct", "f", "g", "st"},
      {"{ isValid = true, entry = { type = 7, " + full + " } }", -1, "c", "ct", "f", "h", "g"},
      {"{ isValid = true, entry = { type = 5, " + full + " } }", -1, "c", "ct", "f", "h", "st"},
      {"{ isValid = true, entry = { " + full + " } }", -1, "c", "ct", "f", "h", "st"},
      // Strings left out read empty.
      {"{ isValid = true, entry = { type = 2 } }", 2, "", "", "f", "h", "st"},
      // Without isValid the pick is wrong, but it still sets its course.
      {"{ entry = { type = 0, " + full + " } }", 0, "c", "ct", "f", "h", "st"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    picks->SetDefaultFoods();
    for (auto& course : picks->mCourses) course.mSecond = str("second");
    picks->mCorrectChoices = 0;
    picks->mCakeImage = str("c");
    picks->mCakeTippedImage = str("ct");
    picks->mFlowersImage = str("f");
    picks->mHeadTableImage = str("h");
    picks->mGuestTableStyle = str("st");
    const std::array<std::vector<std::string>, 3> before = {Course(picks->mCourses[0]), Course(picks->mCourses[1]),
                                                            Course(picks->mCourses[2])};
    ASSERT_TRUE(RunLua("g_preWeddingSelection[1] = " + c.entry));
    dialog->mChoice[0] = 0;
    dialog->mScoreRow = 0;
    dialog->ScoreCurrentChoice();
    const bool valid = c.entry.find("isValid") != std::string::npos;
    EXPECT_EQ(picks->mCorrectChoices, valid ? 1 : 0);
    for (int k = 0; k < 3; ++k) {
      std::vector<std::string> expected = before[static_cast<size_t>(k)];
      if (k == c.course) {
        const bool empty = c.entry.find("gameImage") == std::string::npos;
        expected = {empty ? "" : "g", "second", empty ? "" : "i", empty ? "" : "s"};
      }
      EXPECT_EQ(Course(picks->mCourses[static_cast<size_t>(k)]), expected) << "course " << k;
    }
    EXPECT_EQ(picks->mCakeImage, str(c.cake));
    EXPECT_EQ(picks->mCakeTippedImage, str(c.tipped));
    EXPECT_EQ(picks->mFlowersImage, str(c.flowers));
    EXPECT_EQ(picks->mHeadTableImage, str(c.head));
    EXPECT_EQ(picks->mGuestTableStyle, str(c.style));
  }
}

TEST_F(PlanningDialog, CakePicturesSitFurtherRightTravelOnesLowerAndOnlyFoodKeepsItsPlate) {
  TSelectionDialog* dialog = OpenPlanning(1, 0);
  ASSERT_NE(dialog, nullptr);
  // The sample's rows: appetizers (type 0), cakes (type 2, "/cake_"
  // pictures) and flowers (type 3); the script puts every picture at the
  // button's left edge, a cake's 20 left of it (and 20 down, below its
  // caption, which the screen leaves where it is).
  for (int e = 0; e < 3; ++e) {
    const TRect food = FindWindow(str::getFormatted("buttonImage0%d", e).get_utf8())->GetLocalRect();
    const TRect cake = FindWindow(str::getFormatted("buttonImage1%d", e).get_utf8())->GetLocalRect();
    const TRect flowers = FindWindow(str::getFormatted("buttonImage2%d", e).get_utf8())->GetLocalRect();
    EXPECT_EQ(food.left, 0);
    EXPECT_EQ(cake.left, -20 + TUnit(20));
    EXPECT_EQ(cake.top, 20);
    EXPECT_EQ(flowers.left, 0);
    EXPECT_NE(FindWindow(str::getFormatted("buttonPlate0%d", e).get_utf8()), nullptr);
  }
  Tick();
  for (int e = 0; e < 3; ++e) {
    EXPECT_EQ(FindWindow(str::getFormatted("buttonPlate1%d", e).get_utf8()), nullptr) << "a cake has no plate";
    EXPECT_EQ(FindWindow(str::getFormatted("buttonPlate2%d", e).get_utf8()), nullptr) << "flowers have no plate";
  }
  dialog->SetButtonImage(0, 1, str("ui/wedding_planning/travel_paris"), true);
  const TRect travel = FindWindow("buttonImage01")->GetLocalRect();
  EXPECT_EQ(travel.left, 0);
  EXPECT_EQ(travel.top, TUnit(6));
  EXPECT_NE(FindWindow("buttonPlate01"), nullptr);
  EXPECT_EQ(TextOf("buttonLabel00"), String("pickCheese"));
  EXPECT_EQ(TextOf("buttonLabel21"), String("pickRoses"));
}

// A tap picks the pick whose picture holds it: a tap at the middle of
// each tile picks it, in every row, and so does a tap on its caption, which
// lies wholly within its picture. An appetizer's and a flower's picture
// covers its tile; a cake's is shorter than its tile (the level stands the
// same picture on its cake table by its bottom, so it ends at the cake's
// foot) and holds its caption over its empty top.
TEST_F(PlanningDialog, ATapAtTheMiddleOfEveryTileAndOnItsCaptionPicksIt) {
  TSelectionDialog* dialog = OpenPlanning(1, 0);
  ASSERT_NE(dialog, nullptr);
  Tick();
  const auto inside = [](const TRect& inner, const TRect& outer) {
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
  };
  for (int r = 0; r < 3; ++r)
    for (int e = 0; e < 3; ++e) {
      SCOPED_TRACE("row " + std::to_string(r) + " entry " + std::to_string(e));
      TRect tile, picture, caption;
      FindWindow(str::getFormatted("button%d%d", r, e).get_utf8())->GetWindowRect(&tile);
      FindWindow(str::getFormatted("buttonImage%d%d", r, e).get_utf8())->GetWindowRect(&picture);
      FindWindow(str::getFormatted("buttonLabel%d%d", r, e).get_utf8())->GetWindowRect(&caption);
      EXPECT_EQ(picture.left, tile.left);
      EXPECT_EQ(picture.right, tile.right);
      EXPECT_TRUE(inside(picture, tile)) << "the picture takes no tap off its tile";
      EXPECT_TRUE(inside(caption, picture)) << "a tap on any of the caption is its picture's";
      if (r == 1) {
        EXPECT_LT(picture.bottom - picture.top, tile.bottom - tile.top) << "a cake's picture ends at its foot";
      } else {
        EXPECT_EQ(picture.top, tile.top);
        EXPECT_EQ(picture.bottom, tile.bottom);
      }
      const struct {
        const char* what;
        TRect rect;
      } taps[] = {{"the tile's middle", tile}, {"the caption's middle", caption}};
      for (const auto& tap : taps) {
        // Another entry of the row first, so that each tap is seen to pick.
        dialog->SelectWeddingPlanningItem(r, (e + 1) % 3);
        Tap((tap.rect.left + tap.rect.right) / 2, (tap.rect.top + tap.rect.bottom) / 2);
        EXPECT_EQ(dialog->mChoice[static_cast<size_t>(r)], e) << tap.what;
      }
    }
}

TEST_F(PlanningDialog, ContinueRunsTheLevelsScriptRecordsTheTutorialOnlyAtTheFirstWeddingAndOpensTheLevel) {
  const struct {
    int level;
    bool tutorial;
  } cases[] = {{0, true}, {1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    mStates.clear();
    TSelectionDialog* dialog = OpenPlanning(1, c.level);
    ASSERT_NE(dialog, nullptr);
    PlanAndScore(dialog, {0, 0, 0});
    const std::string script = str::getFormatted("assets/scripts/game1.%d.lua", c.level + 1).get_utf8();
    EXPECT_FALSE(RanText(script));
    ASSERT_TRUE(TapWindow("choosecontinue"));
    EXPECT_TRUE(RanText("DoDataFile(" + std::string(jxLuaQuote(str(script.c_str())).get_utf8()) + ")"));
    EXPECT_EQ(RanCount("SwapToModal('scripts/leveldialoggenerator.lua');"), static_cast<size_t>(c.level + 1));
    EXPECT_EQ(Block("Complete_Tutorial"),
              c.tutorial ? std::vector<std::string>{"add-value=1"} : std::vector<std::string>{});
    ASSERT_TRUE(TickUntil([this] { return TopModalName() == "levelintro"; }, 50)) << TopModalName();
    EXPECT_EQ(FindWindow("selectionDialog"), nullptr);
    // The globals of the dialog that went do nothing now.
    ASSERT_TRUE(RunLua("PlaceOrder() OnContinueSelection()"));
    EXPECT_EQ(RanCount("SwapToModal('scripts/leveldialoggenerator.lua');"), static_cast<size_t>(c.level + 1));
    ASSERT_TRUE(RunLua("PopModal('levelintro')"));
    Ticks(2);
  }
  EXPECT_TRUE(Logged("Lua global PlaceOrder"));
  EXPECT_TRUE(Logged("Lua global OnContinueSelection"));
}

}  // namespace
