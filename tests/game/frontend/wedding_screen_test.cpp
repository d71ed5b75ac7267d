// The wedding's preparation drawn headless on Mesa and read back, on the
// sample content, from the first wedding's invitation to its level: the
// couple's portraits at their places on the photo, a plan tap, three picks
// by tap and OK; once scored, each picked button shows its heart (full for
// a right pick, dim for a wrong one) and the heroine rests on her mark;
// Continue leads through the level's introduction to the level.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "app/gameplayboosts/gameplayboostmanager.h"
#include "game/frontend/wedding_fixture.h"
#include "gameplay/gamelevel.h"
#include "gameplay/unit.h"

namespace {

using namespace CV52;
using frontendtest::WeddingHarness;

// The sample's colours (tools/make-sample-level.py): bride n and groom n,
// the two hearts and the heroine.
uint32_t WeddingScreenBride(int n) { return 0xF00000u | static_cast<uint32_t>(n * 20) << 8 | 0xC0u; }
uint32_t WeddingScreenGroom(int n) { return 0x2000F0u | static_cast<uint32_t>(n * 20) << 8; }
constexpr uint32_t kWeddingScreenHeart = 0xFF1E5A;
constexpr uint32_t kWeddingScreenHeartDim = 0x8C7882;
constexpr uint32_t kWeddingScreenHeroine = 0x30B090;

class WeddingScreen : public WeddingHarness {
 protected:
  void SetUp() override {
    WeddingHarness::SetUp();
    if (HasFatalFailure()) return;
    TGameLevel::RegisterWindowType();
    ASSERT_TRUE(mScript->AddWindowType(str(TGameLevel::kWindowTypeName), TGameLevel::ClassId()));
    TGameplayBoostManager::Create();
  }
  void TearDown() override {
    TGameplayBoostManager::Destroy();
    WeddingHarness::TearDown();
  }
};

TEST_F(WeddingScreen, FromTheFirstInvitationThroughPlanningToTheLevel) {
  ASSERT_NE(OpenInvitation(1, 0), nullptr);
  auto* photo = TWindow::GetCast<TInvitationPhoto>(FindWindow("photo"));
  ASSERT_NE(photo, nullptr);
  ASSERT_EQ(photo->mBride, 1);
  Draw();
  EXPECT_EQ(Pixel(TUnit(470), TUnit(94)), WeddingScreenBride(1));
  EXPECT_EQ(Pixel(TUnit(518), TUnit(110)), WeddingScreenGroom(photo->mGroom));

  ASSERT_TRUE(TapWindow("plan"));
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "selection"; }, 50)) << TopModalName();
  auto* dialog = TWindow::GetCast<TSelectionDialog>(FindWindow("selectionDialog"));
  ASSERT_NE(dialog, nullptr);
  // At 1.1 the first entry of each row is right: right, wrong, right.
  const std::array<int, 3> picks = {0, 1, 0};
  for (int r = 0; r < 3; ++r)
    ASSERT_TRUE(TapWindow(str::getFormatted("buttonImage%d%d", r, picks[static_cast<size_t>(r)]).get_utf8()));
  ASSERT_TRUE(Shown("chooseok"));
  ASSERT_TRUE(TapWindow("chooseok"));
  ASSERT_TRUE(TickUntil([&] { return dialog->mState == TSelectionDialog::kDone; }, 300));
  Draw();
  for (int r = 0; r < 3; ++r) {
    TWindow* heart = FindWindow(str::getFormatted("resultImage%d", r).get_utf8());
    ASSERT_NE(heart, nullptr);
    TRect at;
    heart->GetWindowRect(&at);
    TRect button;
    FindWindow(str::getFormatted("button%d%d", r, picks[static_cast<size_t>(r)]).get_utf8())->GetWindowRect(&button);
    EXPECT_TRUE(at.left >= button.left && at.right <= button.right && at.top >= button.top) << "row " << r;
    // Below its "+100" or "+0".
    EXPECT_EQ(Pixel((at.left + at.right) / 2, at.bottom - 6), picks[static_cast<size_t>(r)] == 0 ? kWeddingScreenHeart
                                                                                              : kWeddingScreenHeartDim)
        << "row " << r;
  }
  TSlidingBriselWindow* heroine = Heroine();
  ASSERT_NE(heroine, nullptr);
  EXPECT_EQ(heroine->mPos.x, static_cast<float>(TSlidingBriselWindow::BRISEL_FINAL_X));
  EXPECT_EQ(Pixel(TSlidingBriselWindow::BRISEL_FINAL_X, TUnit(400) + TUnit(60)), kWeddingScreenHeroine);
  EXPECT_TRUE(Shown("brisel_bubble"));

  ASSERT_TRUE(TapWindow("choosecontinue"));
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "levelintro"; }, 50)) << TopModalName();
  ASSERT_TRUE(TapWindow("start"));
  ASSERT_TRUE(TickUntil([this] { return TWindow::GetCast<TGameLevel>(FindWindow("GameWindow")) != nullptr; }, 100));
  EXPECT_EQ(TopModalName(), "maingamewindow");
  EXPECT_EQ(TPlanningSelections::GetInstance()->mCorrectChoices, 2);
}

}  // namespace
