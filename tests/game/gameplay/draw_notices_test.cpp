// What the sample level draws beside its scene: the last-guest sign and
// its text once the notice was given, and the loading box and the effects
// still drawn while the level loads, when the scene is not (the
// notification's rise and fade are in draw_level_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/support/level_play_fixture.h"
#include "gameplay/fx/effectsmanager.h"
#include "gameplay/gamelevel.h"
#include "gameplay/loadingbox.h"
#include "gameplay/unit.h"
#include "gameplay/weddingsprite.h"
#include "shell/handheldplatform.h"
#include "support/scratch.h"

namespace {

using namespace CV52;
using leveltest::LevelPlayTest;

class DrawNotices : public LevelPlayTest {
 protected:
  DrawNotices() {
    MakeOverlay("drawnotices");
    // A white square of 40 pixels where the level starts the effect.
    jxTestWriteFile(mOverlay + "/fx/square.lua",
                    "sfx_list = { { type = \"sprite\", texture_name = \"fx/flash\", position = \"fromgame\", "
                    "start_scale = 1, end_scale = 1, duration = 100 } }\n");
  }
  TGameLevel* Play() {
    TGameLevel* game = PlayLevel(1, 0);
    if (!game) return nullptr;
    game->mGuestCount = 1000;
    return game;
  }
  // How many pixels of the box differ between two frames, and by how much
  // at most in any channel.
  struct SChange {
    int pixels = 0;
    int most = 0;
  };
  SChange Change(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const TRect& box) const {
    SChange c;
    for (int y = std::max(0, box.top); y < std::min(mHeight, box.bottom); ++y)
      for (int x = std::max(0, box.left); x < std::min(mWidth, box.right); ++x) {
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(x)) * 4;
        int d = 0;
        for (size_t k = 0; k < 3; ++k) d = std::max(d, std::abs(int{a[i + k]} - int{b[i + k]}));
        if (d == 0) continue;
        ++c.pixels;
        c.most = std::max(c.most, d);
      }
    return c;
  }
  TRect Screen() const { return TRect(0, 0, mWidth, mHeight); }
};

TEST_F(DrawNotices, TheLastGuestSignAndItsTextShowOnceTheNoticeIsGiven) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  ASSERT_NE(level->mLastGuestSign, nullptr);
  ASSERT_FALSE(level->mLastGuestNoticeGiven);
  Draw();
  const std::vector<uint8_t> before = ReadFrame();
  level->mLastGuestNoticeGiven = true;
  Draw();
  const std::vector<uint8_t> after = ReadFrame();
  const int padX = THandheldPlatform::GetDevicePaddingX(), padY = THandheldPlatform::GetDevicePaddingY();
  const TRect sign = TWeddingSprite::ScaledRect(*level->mLastGuestSign, 0);
  const TRect text(TUnit(-10) + padX, TUnit(138) + padY, TUnit(300) + padX, TUnit(240) + padY);
  const TRect both(std::min(sign.left, text.left), std::min(sign.top, text.top), std::max(sign.right, text.right),
                   std::max(sign.bottom, text.bottom));
  const SChange inside = Change(before, after, both);
  EXPECT_GT(inside.pixels, 0) << "the sign or its text drawn";
  EXPECT_EQ(Change(before, after, Screen()).pixels, inside.pixels) << "nothing drawn elsewhere";
}

TEST_F(DrawNotices, WhileLoadingTheEffectsAreDrawnButNotTheScene) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  // Away from everything of the sample's floor that moves by itself, and
  // from the pause button in the top right corner.
  const TPoint at(mWidth - 140, 40);
  SSpecialEffectScriptParams params;
  params.mPos = TVec2(static_cast<float>(at.x), static_cast<float>(at.y));
  level->mGameMode = TGameLevel::GM_LOADING;
  Draw();
  const std::vector<uint8_t> plain = ReadFrame();
  level->GetEffects().AddSpecialEffectScript(str("fx/square.lua"), &params);
  Draw();
  const std::vector<uint8_t> withEffect = ReadFrame();
  level->mGameMode = TGameLevel::GM_PLAY;
  const SChange effect = Change(plain, withEffect, TRect(at.x - 40, at.y - 40, at.x + 40, at.y + 40));
  EXPECT_GT(effect.pixels, 100) << "the effect drawn while loading";
  EXPECT_EQ(Change(plain, withEffect, Screen()).pixels, effect.pixels) << "and nothing else";
  // The loading box, when the level has one, is drawn while loading.
  const std::shared_ptr<TLoadingBox> box = level->mLoadingBox;
  ASSERT_NE(box, nullptr);
  box->SetVisible(true);
  level->mGameMode = TGameLevel::GM_LOADING;
  Draw();
  const std::vector<uint8_t> withBox = ReadFrame();
  level->mLoadingBox.reset();
  Draw();
  const std::vector<uint8_t> withoutBox = ReadFrame();
  level->mLoadingBox = box;
  level->mGameMode = TGameLevel::GM_PLAY;
  EXPECT_GT(Change(withoutBox, withBox, Screen()).pixels, 100);
}

}  // namespace
