// The sample's crasher level (venue 1 level 5, tools/make-sample-level.py)
// played headless: a crasher comes forward and sets the exit sign moving,
// the player's finger drags it onto the sign, which lights, and lets go: the
// crasher is thrown out, counts as done and is gone from the level on the
// next tick, the sign idle again; the tutorial, which heard of the crasher
// last, points at it while it is there and at nothing once it is gone. Every picture of the crashers and the sign
// is the sample's own, told apart by its colour on the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/debug.h"
#include "game/support/level_play_fixture.h"
#include "gameplay/gamelevel.h"
#include "gameplay/tutorialmanager.h"
#include "gameplay/unit.h"
#include "gameplay/weddingcrasher.h"
#include "gameplay/weddingsprite.h"
#include "gameplay/weddingstateanim.h"

namespace {

using namespace CV52;
using leveltest::LevelPlayTest;
using leveltest::Show;

// The exit sign's colours per state and the crashers' (the generator's).
constexpr uint32_t kSignIdle = 0x1E6E32;
constexpr uint32_t kSignMoving[] = {0x32C85A, 0x96E6AA};
constexpr uint32_t kSignLit = 0xFFE650;
constexpr uint32_t kCrasherColour[] = {0x5A5A5A, 0x784614};

class CrasherLevel : public LevelPlayTest {
 protected:
  TGameLevel* Play() { return PlayLevel(1, 4); }

  static std::vector<TWeddingCrasher*> Crashers(TGameLevel* level) {
    std::vector<TWeddingCrasher*> out;
    for (TWeddingGuest* guest : level->mGuests)
      if (auto* crasher = dynamic_cast<TWeddingCrasher*>(guest)) out.push_back(crasher);
    return out;
  }
  // The middle of a sprite on the screen.
  static TPoint Middle(TWeddingStateAnim& sprite) {
    const TRect r = TWeddingSprite::ScaledRect(sprite, -1);
    return TPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  // The colour of the sign on a frame drawn now, near its right edge,
  // clear of a crasher held over its middle.
  uint32_t SignColour(TGameLevel* level) {
    Draw();
    const TRect r = TWeddingSprite::ScaledRect(*level->mExitSign, -1);
    return Pixel(r.right - (r.right - r.left) / 10, (r.top + r.bottom) / 2);
  }
};

TEST_F(CrasherLevel, ACrasherComesInAndIsDraggedOntoTheExitSignAndThrownOut) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  const std::vector<TWeddingCrasher*> crashers = Crashers(level);
  ASSERT_EQ(crashers.size(), 2u);
  ASSERT_NE(level->mExitSign, nullptr);
  EXPECT_EQ(level->mExitSign->GetCurState(), 0);
  EXPECT_EQ(SignColour(level), kSignIdle);

  // The first crasher comes forward: the sign starts moving.
  TWeddingCrasher* crasher = crashers[0];
  ASSERT_TRUE(TickUntil([&] { return crasher->mVisible; }, 200)) << "the crasher comes in";
  ASSERT_EQ(crasher->GetCurrentNeed(), TWeddingGuest::kNeedSeat);
  Tick();
  EXPECT_EQ(level->mExitSign->GetCurState(), 1);
  const uint32_t moving = SignColour(level);
  EXPECT_TRUE(moving == kSignMoving[0] || moving == kSignMoving[1]) << std::hex << moving;
  {
    Draw();
    const TPoint at = Middle(*crasher);
    EXPECT_EQ(Pixel(at.x, at.y), kCrasherColour[crasher->mGuestType - 19]) << "at " << at.x << ", " << at.y;
  }
  const std::weak_ptr<TWeddingGuest> alive = crasher->GetCast<TWeddingGuest>();
  ASSERT_FALSE(alive.expired());
  const int done = level->mGuestsDone;
  const size_t guests = level->mGuests.size();

  // The finger on the crasher, over the sign (lit), and up there.
  const TRect tap = crasher->GetTappingRect();
  const TPoint from((tap.left + tap.right) / 2, (tap.top + tap.bottom) / 2);
  const TPoint to = Middle(*level->mExitSign);
  Touch(TEvent::TTouchInfo::kBegan, from.x, from.y);
  Tick();
  ASSERT_EQ(level->mHeldGuest, crasher) << "a touch at " << from.x << ", " << from.y << " on " << Show(tap);
  for (int i = 1; i <= 5; ++i) {
    Touch(TEvent::TTouchInfo::kMoved, from.x + (to.x - from.x) * i / 5, from.y + (to.y - from.y) * i / 5);
    Tick();
  }
  EXPECT_EQ(level->mExitSign->GetCurState(), 2);
  EXPECT_EQ(SignColour(level), kSignLit);
  // Let go: thrown out at once, still there until the level's next tick.
  Touch(TEvent::TTouchInfo::kEnded, to.x, to.y);
  ASSERT_FALSE(alive.expired());
  EXPECT_TRUE(crasher->mKickedOut);
  EXPECT_EQ(level->mHeldGuest, nullptr);
  EXPECT_EQ(level->mGuestsDone, done + 1);
  EXPECT_EQ(level->mExitSign->GetCurState(), 0);
  EXPECT_EQ(SignColour(level), kSignIdle);
  // The tutorial heard of the crasher last ("IS_KICKEDOUT"): its arrow
  // points above it while it is there.
  TTutorialManager& tutorial = level->mTutorial;
  tutorial.HideArrows();
  tutorial.PlaceArrowEntity(str("GUEST"));
  ASSERT_EQ(tutorial.GetArrows().size(), 1u);
  EXPECT_EQ(tutorial.GetArrows()[0]->GetSpritePos().x, static_cast<int>(crasher->mPos.x) + TUnit(50));
  tutorial.HideArrows();
  // Gone from the level by the next tick, the other crasher still there.
  Tick();
  EXPECT_TRUE(alive.expired()) << "the level let go of the crasher";
  // The tutorial no longer reaches it: no arrow, one line.
  const size_t lines = LoggedCount("PlaceArrowEntity");
  tutorial.PlaceArrowEntity(str("GUEST"));
  EXPECT_TRUE(tutorial.GetArrows().empty());
  EXPECT_EQ(LoggedCount("PlaceArrowEntity"), lines + 1);
  EXPECT_EQ(level->mGuests.size(), guests - 1);
  EXPECT_EQ(Crashers(level).size(), 1u);
  EXPECT_EQ(std::count(level->mActiveGuests.begin(), level->mActiveGuests.end(), nullptr), 0);
  // The level goes on.
  Ticks(10);
  EXPECT_EQ(level->GetGameMode(), TGameLevel::GM_PLAY);
  for (const SLogLine& line : LogLines())
    EXPECT_EQ(line.line.find("exit_sign"), std::string::npos) << line.line;
}

// The level as shipped loads its guests, the crashers among them, without a
// line in the log: it names no highlight for a type the guests' highlights
// have no place for.
class CrasherLevelAsShipped : public CrasherLevel {
 protected:
  CrasherLevelAsShipped() { mOptions.quickLevels = false; }
};

TEST_F(CrasherLevelAsShipped, ItsGuestsLoadWithoutALogLine) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(Crashers(level).size(), 2u);
  std::vector<std::string> lines;
  for (const auto& l : LogLines())
    if (l.line.find("Unhandled guest type") != std::string::npos) lines.push_back(l.line);
  EXPECT_EQ(lines, std::vector<std::string>());
}

}  // namespace
