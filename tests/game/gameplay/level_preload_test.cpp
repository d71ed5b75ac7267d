// The animations of a level's figures stay loaded from the level's loading
// on: a figure that changes state in play finds its animation already there
// instead of reading its description and decoding its image again.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compat/cv40/animated_texture40.h"
#include "game/support/level_play_fixture.h"
#include "gameplay/gamelevel.h"
#include "gameplay/weddingstateanim.h"
#include "gameplay/weddingwaitress.h"

namespace {

using namespace CV52;
using CV40::TAnimatedTexture40;
using leveltest::LevelPlayTest;

std::shared_ptr<TAnimatedTexture40> Loaded(const str& state) {
  return TAnimatedTexture40::InternalGet(TAnimatedTexture40::GetHandle(state, str(), str()));
}

class LevelPreload : public LevelPlayTest {};

// Every state of the characters and the chef is loaded once the level
// plays, although each figure shows only one of them.
TEST_F(LevelPreload, EveryStateOfTheFiguresIsLoadedOnceTheLevelPlays) {
  TGameLevel* level = PlayLevel(1, 0);
  ASSERT_NE(level, nullptr);
  std::vector<TWeddingStateAnim*> figures;
  for (const auto& waitress : level->mWaitresses) figures.push_back(waitress.get());
  ASSERT_TRUE(level->mChef);
  figures.push_back(level->mChef.get());
  ASSERT_GE(figures.size(), 3u);
  for (TWeddingStateAnim* figure : figures) {
    ASSERT_GT(figure->mStates.size(), 1u);
    for (const str& state : figure->mStates) EXPECT_TRUE(Loaded(state)) << state.get_utf8();
  }
}

// A state played, left and played again shows the same animation object:
// leaving it freed nothing, coming back loaded nothing.
TEST_F(LevelPreload, AStateLeftAndPlayedAgainShowsTheSameAnimation) {
  TGameLevel* level = PlayLevel(1, 0);
  ASSERT_NE(level, nullptr);
  ASSERT_TRUE(level->mChef);
  TWeddingStateAnim& chef = *level->mChef;
  chef.PlayStateInfinite(0);
  const std::weak_ptr<TAnimatedTexture40> idle = chef.GetCurRef();
  ASSERT_FALSE(idle.expired());
  chef.PlayStateInfinite(1);
  Ticks(3);
  ASSERT_NE(chef.GetCurRef(), idle.lock());
  EXPECT_FALSE(idle.expired());
  chef.PlayStateInfinite(0);
  EXPECT_EQ(chef.GetCurRef(), idle.lock());
}

}  // namespace
