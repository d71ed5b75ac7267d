// The sample's crasher level (venue 1 level 5, tools/make-sample-level.py)
// played headless: a crasher comes forward and sets the exit sign moving,
// the player's finger drags it onto the sign, which lights, and lets go: the
// crasher is thrown out, counts as done and is gone from the level on the
// next tick, the sign idle again; the tutorial, which heard of the crasher
// last, points at it while it is there and at nothing once it is gone. Every picture of the crashers and the sign
// is the sample's own, told apart by its colour on the frame; and every
// picture of a crasher wears dark glasses, which no guest's has.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/debug.h"
#include "game/support/content_pictures.h"
#include "game/support/level_play_fixture.h"
#include "gameplay/gamelevel.h"
#include "gameplay/gamelevel_shared.h"
#include "gameplay/levelfilereader.h"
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

// Where the sample's figures have their eyes (tools/sample_pictures.py,
// figure: the head in the top fifth of the frame, the eyes a little below
// its middle), in widths of the picture, as both a frame of a guest's
// animation and its still picture (the frame's top square made smaller)
// have them.
constexpr double kCrasherEyeLineTop = 0.17, kCrasherEyeLineBottom = 0.28;
constexpr double kCrasherEyeLineLeft = 0.37, kCrasherEyeLineRight = 0.63;

// The share of a figure's eye line that is near black (no channel above
// 0x30, and showing): dark glasses cover much of it, bare eyes a few
// pixels.
double CrasherEyeLineDarkShare(const leveltest::SContentPicture& p) {
  int dark = 0, all = 0;
  const double w = p.mWidth;
  for (int y = 0; y < p.mHeight; ++y)
    for (int x = 0; x < p.mWidth; ++x) {
      const double fx = (x + 0.5) / w, fy = (y + 0.5) / w;
      if (fx < kCrasherEyeLineLeft || fx > kCrasherEyeLineRight || fy < kCrasherEyeLineTop ||
          fy > kCrasherEyeLineBottom)
        continue;
      ++all;
      const TColor32 c = p.At(x, y);
      dark += c.Alpha() >= 128 && std::max({c.Red(), c.Green(), c.Blue()}) <= 0x30;
    }
  return all ? static_cast<double>(dark) / all : 0.0;
}

// A wedding crasher stands in the line and asks for a seat as a guest does,
// so a person tells it by its looks alone: every picture the level shows of
// a crasher (its still picture and every frame of the animation of each of
// its states, as the level's character table names them) wears dark
// glasses that no guest type's picture of the same kind has. Over the eye
// line, a crasher's share of near-black pixels is at least 15 points above
// every guest's: bare eyes fill a few hundredths of it, glasses a third or
// more.
TEST_F(CrasherLevelAsShipped, EveryCrasherPictureWearsDarkGlassesNoGuestPictureHas) {
  SLevelFile file;
  ASSERT_TRUE(TLevelFileReader(str("scripts/game1.5.lua"), 1).Load(*mScript, file));
  const auto isCrasher = [](size_t type) { return IsCrasherType(static_cast<int>(type)); };
  struct SShown {
    size_t type;
    std::string name;  // the picture, and the frame's number in its animation
    bool still;
    double dark;
  };
  std::vector<SShown> shown;
  std::set<size_t> crashers, guests;
  for (size_t type = 0; type < file.mCharImages.size(); ++type) {
    std::set<std::string> names;
    for (const str& n : file.mCharImages[type])
      if (!n.empty()) names.insert(n.get_utf8());
    if (names.empty()) continue;
    (isCrasher(type) ? crashers : guests).insert(type);
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) {
        leveltest::SContentPicture still;
        ASSERT_TRUE(leveltest::LoadContentPicture(name, &still));
        shown.push_back({type, name, true, CrasherEyeLineDarkShare(still)});
        continue;
      }
      const std::vector<leveltest::SContentPicture> frames = leveltest::LoadContentFrames(name);
      ASSERT_FALSE(frames.empty());
      for (size_t f = 0; f < frames.size(); ++f)
        shown.push_back({type, name + " frame " + std::to_string(f), false, CrasherEyeLineDarkShare(frames[f])});
    }
  }
  EXPECT_EQ(crashers, (std::set<size_t>{19, 20}));
  ASSERT_FALSE(guests.empty());
  // Every type the level brings is among them.
  for (const SLevelGuestEntry& g : file.mObjects.mGuests)
    EXPECT_TRUE(crashers.count(static_cast<size_t>(g.mType)) || guests.count(static_cast<size_t>(g.mType))) << g.mType;
  for (const SShown& crasher : shown) {
    if (!isCrasher(crasher.type)) continue;
    for (const SShown& guest : shown) {
      if (isCrasher(guest.type) || guest.still != crasher.still) continue;
      EXPECT_GE(crasher.dark - guest.dark, 0.15)
          << crasher.name << " (" << crasher.dark << " of its eye line dark) looks like " << guest.name << " ("
          << guest.dark << ")";
    }
  }
}

}  // namespace
