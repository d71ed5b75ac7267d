// The fixture of the tests that play a level of the sample content through
// the level harness: the level's window type known to the window script,
// the gameplay boosts made for the test (the sample's definitions, none
// owned, the boost menu's globals) and dropped after it, the process
// state a level leaves behind (the last loss pop-up's time) as a fresh
// process has it, and the level opened as the front end does and ticked
// until it is in play. Beside that, what several of these tests do alike:
// a folder laid over the content, the player's drag on the floor, the
// count of sounds started, a sample file read for a changed copy.
//
// A test that needs other harness options sets them in its constructor, as
// with the harness itself; one that needs more set-up overrides SetUp and
// calls this one first.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/gameplayboosts/gameplayboostmanager.h"
#include "game/support/level_harness.h"
#include "gameplay/gamelevel.h"
#include "gameplay/gameplaystate.h"
#include "gameplay/unit.h"
#include "gameplay/weddingguest.h"
#include "shell/handheldplatform.h"

namespace leveltest {

// The sample level's planner and server are boxes of one colour each
// (tools/make-sample-level.py), as 0xRRGGBB.
constexpr uint32_t kPlannerColour = 0x40C0A0;
constexpr uint32_t kServerColour = 0xE070B0;

// A point of the level's design space on the screen: in units, past the
// device's padding.
inline int X(int design) { return ::TUnit(design) + CV52::THandheldPlatform::GetDevicePaddingX(); }
inline int Y(int design) { return ::TUnit(design) + CV52::THandheldPlatform::GetDevicePaddingY(); }

// A rectangle as "(left, top, right, bottom)", for failure messages.
inline std::string Show(const CV52::TRect& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
         std::to_string(r.bottom) + ")";
}

// A point that a tap on the floor gives to `guest` alone, the nearest to
// `near`: inside its tapping rectangle and outside every other guest's
// tapping rectangle and request-balloon rectangle. A balloon floats above
// and beside its guest and takes the taps in a square around it, over the
// guest standing behind in the line as well. False when the others cover
// the guest wholly.
inline bool SpotOnlyOn(TGameLevel* level, TWeddingGuest* guest, const TPoint& near, TPoint* out) {
  const CV52::TRect mine = guest->GetTappingRect();
  bool found = false;
  int64_t best = 0;
  for (int32_t y = mine.top; y < mine.bottom; y += 2) {
    for (int32_t x = mine.left; x < mine.right; x += 2) {
      const TPoint p(x, y);
      const bool covered = std::any_of(level->mGuests.begin(), level->mGuests.end(), [&](TWeddingGuest* other) {
        if (!other || other == guest) return false;
        return other->GetTappingRect().Contains(p) ||
               (other->HasRequestIcon() && other->GetRequestIconRect().Contains(p));
      });
      if (covered) continue;
      const int64_t dx = x - near.x, dy = y - near.y;
      if (!found || dx * dx + dy * dy < best) {
        best = dx * dx + dy * dy;
        *out = p;
        found = true;
      }
    }
  }
  return found;
}

// What a level needs beyond the harness, for a fixture that plays one: the
// level's window type known to the window script, the gameplay boosts made
// as the game's start makes them (the boost menu's globals, then the
// sample's definitions with the counts the player owns; dropped again by
// TearDownLevelPlay), the process state a level leaves behind (the last
// loss pop-up's time) as a fresh process has it.
inline void SetUpLevelPlay(CV52::TWindowScript* script) {
  TGameLevel::RegisterWindowType();
  ASSERT_TRUE(script->AddWindowType(str(TGameLevel::kWindowTypeName), TGameLevel::ClassId()));
  TGameplayBoostManager::RegisterLuaModule();
  ASSERT_TRUE(TGameplayBoostManager::Create()->LoadBoosts());
  SGameplayProcessState::Get().mLastLossEffectTime = 0;
}
inline void TearDownLevelPlay() { TGameplayBoostManager::Destroy(); }

class LevelPlayTest : public LevelHarness {
 protected:
  ~LevelPlayTest() override {
    if (!mOverlay.empty()) jxTestRemoveTree(mOverlay);
  }

  // Makes this test's folder laid over the sample content (a fresh temp
  // folder named after `prefix`, removed with the fixture) and gives it to
  // the harness; called from a constructor, before SetUp lays it over.
  const std::string& MakeOverlay(const char* prefix) {
    mOverlay = jxTestMakeTempDir(prefix);
    mOptions.overlay = mOverlay;
    return mOverlay;
  }

  void SetUp() override {
    LevelHarness::SetUp();
    if (HasFatalFailure()) return;
    SetUpLevelPlay(mScript);
  }
  void TearDown() override {
    TearDownLevelPlay();
    LevelHarness::TearDown();
  }

  // The level window, once the level's screen has made it.
  TGameLevel* Level() { return TWindow::GetCast<TGameLevel>(FindWindow("GameWindow")); }

  // Starts the content's screen flow, opens the level (`level` counted from
  // 0) of the venue and ticks, at most `maxTicks` times, until the level is
  // in play; the level, or null when it never got there.
  TGameLevel* PlayLevel(int venue, int level, int maxTicks = 100) {
    if (!StartContent()) return nullptr;
    Ticks(3);
    return PlayOpenedLevel(venue, level, maxTicks);
  }

  // The same for a test that has started the content itself and changed
  // what the level reads (preferences, settings) before opening it.
  TGameLevel* PlayOpenedLevel(int venue, int level, int maxTicks = 100) {
    OpenLevel(venue, level);
    TGameLevel* game = nullptr;
    TickUntil(
        [&] {
          game = Level();
          return game && game->GetGameMode() == TGameLevel::GM_PLAY;
        },
        maxTicks);
    return game && game->GetGameMode() == TGameLevel::GM_PLAY ? game : nullptr;
  }

  // Ticks, at most `maxTicks` times, until every guest of the level has
  // come forward; whether they all did.
  bool WaitForAllGuests(TGameLevel* game, int maxTicks = 200) {
    return TickUntil([&] { return game->mActiveGuests.size() == game->mGuests.size(); }, maxTicks);
  }

  // How many sounds started so far have `fragment` in their name.
  size_t SoundCount(const std::string& fragment) const {
    return static_cast<size_t>(std::count_if(mSounds.begin(), mSounds.end(), [&](const SSound& s) {
      return s.name.find(fragment) != std::string::npos;
    }));
  }

  // The player's drag from `from` to `to` on the floor as the level's touch
  // handlers hand it on: the tap routing first, then, when the tap left the
  // touch to it, the seating drag in five moves, a tick after each step.
  void DragOnFloor(TGameLevel* level, const TPoint& from, const TPoint& to) {
    const bool tapped = level->OnGameTouchDown(from);
    if ((tapped && !level->mHeldGuest) || !level->SeatingHitTest(from)) return;
    level->OnSeatingTouchDown(from);
    Tick();
    for (int i = 1; i <= 5; ++i) {
      level->OnSeatingTouchMove(TPoint(from.x + (to.x - from.x) * i / 5, from.y + (to.y - from.y) * i / 5));
      Tick();
    }
    level->OnSeatingTouchUp(to);
    Tick();
  }

  // A file of the assets as the harness lays them out by default (a quick
  // level where there is one, else the sample content's file), for a test
  // that lays a changed copy of it over the content.
  static std::string SampleAsset(const std::string& path) {
    const std::filesystem::path quick = QuickLevelsDir() / path;
    std::ifstream in(std::filesystem::exists(quick) ? quick : SampleContentDir() / "assets" / path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // The folder MakeOverlay made; empty when the test lays none.
  std::string mOverlay;
};

}  // namespace leveltest
