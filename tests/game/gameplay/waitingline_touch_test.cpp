// The waiting line on the harness's screens: the harness lays the display
// out as the game does (a 960 x 640 design area), so at either screen scale
// every place of the line stands on the screen and the player's own touch,
// through the engine's touch events, picks the front guest up and seats it.
#include <gtest/gtest.h>

#include <string>

#include "game/support/level_play_fixture.h"
#include "gameplay/seatingtouchhandler.h"
#include "gameplay/unit.h"
#include "gameplay/weddingchair.h"
#include "gameplay/weddingguest.h"
#include "gameplay/weddingtable.h"
#include "shell/handheldplatform.h"

namespace {

using namespace leveltest;

class WaitingLineTouch : public LevelPlayTest {
 protected:
  explicit WaitingLineTouch(float scale) { mOptions.deviceScale = scale; }

  void ExpectLineOnScreenAndFrontGuestSeatedByTouch() {
    TGameLevel* level = PlayLevel(1, 0);
    ASSERT_NE(level, nullptr);
    ASSERT_FALSE(level->mTables.empty());
    const TRect screen(0, 0, mWidth, mHeight);

    // Every filled place of the line: the guest's feet and its tapping
    // rectangle inside the screen.
    int filled = 0;
    for (int place = 0; place < TGameLevel::kWaitingSlots; ++place) {
      TWeddingGuest* guest = level->mWaitingSlots[static_cast<size_t>(place)];
      if (!guest) continue;
      ++filled;
      const TRect tap = guest->GetTappingRect();
      EXPECT_TRUE(tap.left >= screen.left && tap.right <= screen.right && tap.top >= screen.top &&
                  tap.bottom <= screen.bottom)
          << "place " << place << " at " << Show(tap) << " on a " << mWidth << " x " << mHeight << " screen";
      EXPECT_LT(static_cast<int>(guest->mHomePos.y), screen.bottom) << "place " << place;
    }
    ASSERT_GT(filled, 0) << "the sample level lines guests up";

    // The front guest, picked up where it stands and dropped on the first
    // table's first chair, through raw touches only.
    TWeddingGuest* guest = level->mWaitingSlots[0];
    ASSERT_NE(guest, nullptr);
    ASSERT_TRUE(TickUntil([&] { return guest->mVisible; }, 300)) << "the front guest comes forward";
    ASSERT_EQ(guest->GetCurrentNeed(), TWeddingGuest::kNeedSeat);
    TWeddingTable* table = level->mTables[0].get();
    TRect chair;
    table->GetChair(0)->GetChairRect(&chair);
    ASSERT_TRUE(chair.top >= screen.top && chair.bottom <= screen.bottom) << "chair at " << Show(chair);
    const TRect tap = guest->GetTappingRect();
    const TPoint from((tap.left + tap.right) / 2, (tap.top + tap.bottom) / 2);
    const TPoint to((chair.left + chair.right) / 2, (chair.top + chair.bottom) / 2);
    Touch(TEvent::TTouchInfo::kBegan, from.x, from.y);
    Tick();
    EXPECT_EQ(level->mHeldGuest, guest) << "a touch at " << from.x << ", " << from.y;
    EXPECT_TRUE(level->mSeatingTouchHandler->IsDragging());
    for (int i = 1; i <= 5; ++i) {
      Touch(TEvent::TTouchInfo::kMoved, from.x + (to.x - from.x) * i / 5, from.y + (to.y - from.y) * i / 5);
      Tick();
    }
    EXPECT_EQ(level->mHoveredChair, table->GetChair(0).get());
    Touch(TEvent::TTouchInfo::kEnded, to.x, to.y);
    Tick();
    EXPECT_EQ(level->mHeldGuest, nullptr);
    EXPECT_EQ(guest->GetCurrentTable(), table);
    EXPECT_EQ(guest->GetSeatIndex(), 0);
    EXPECT_EQ(guest->mLineColumn, -1) << "it left the line";
    EXPECT_NE(level->mWaitingSlots[0], guest);
  }
};

class WaitingLineTouchScale1 : public WaitingLineTouch {
 protected:
  WaitingLineTouchScale1() : WaitingLineTouch(1.0f) {}
};
class WaitingLineTouchScale2 : public WaitingLineTouch {
 protected:
  WaitingLineTouchScale2() : WaitingLineTouch(2.0f) {}
};

// The default device: a design unit is a pixel.
TEST_F(WaitingLineTouchScale2, TheLineStandsOnTheScreenAndATouchSeatsTheFrontGuest) {
  ExpectLineOnScreenAndFrontGuestSeatedByTouch();
  EXPECT_FLOAT_EQ(THandheldPlatform::GetDeviceScale(), 1.0f);
}

// Half the screen: half a pixel a design unit.
TEST_F(WaitingLineTouchScale1, TheLineStandsOnTheScreenAndATouchSeatsTheFrontGuest) {
  ExpectLineOnScreenAndFrontGuestSeatedByTouch();
  EXPECT_FLOAT_EQ(THandheldPlatform::GetDeviceScale(), 0.5f);
}

}  // namespace
