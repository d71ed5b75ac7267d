// Where the level's effects land on the screen, on the phone and the
// tablet: a particle effect and a sprite effect started at the same point
// draw the same picture, each quarter of it in the same place, read back
// from Mesa. The picture is no power of two in size, so it fills only part
// of its storage, and its four quarters show whether the whole of it is
// drawn and where.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/support/level_play_fixture.h"
#include "gameplay/fx/effectsmanager.h"
#include "gameplay/gamelevel.h"
#include "shell/handheldplatform.h"
#include "support/image_encoders.h"
#include "support/scratch.h"

namespace {

using namespace CV52;

// The picture: 40 x 24, its quarters red, green (top), blue, yellow
// (bottom), left to right.
constexpr int kPlacementWidth = 40, kPlacementHeight = 24;
constexpr uint8_t kPlacementQuarters[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};

std::string PlacementPicture() {
  std::vector<uint8_t> rgba;
  for (int y = 0; y < kPlacementHeight; ++y)
    for (int x = 0; x < kPlacementWidth; ++x) {
      const uint8_t* c = kPlacementQuarters[(y >= kPlacementHeight / 2 ? 2 : 0) + (x >= kPlacementWidth / 2 ? 1 : 0)];
      rgba.insert(rgba.end(), {c[0], c[1], c[2], 255});
    }
  return jxtestimg::Png(kPlacementWidth, kPlacementHeight, PNG_COLOR_TYPE_RGBA, 8, rgba);
}

// Where each quarter of the picture was drawn: the mean of the pixels that
// changed and show its colour, and how many they are.
struct SPlacedQuarter {
  double x = 0, y = 0;
  int pixels = 0;
};

class EffectPlacementRun : public leveltest::LevelPlayTest {
 public:
  EffectPlacementRun(bool ipad, float scale) {
    mOptions.ipad = ipad;
    mOptions.deviceScale = scale;
    const std::string& overlay = MakeOverlay("jxfxplacement");
    jxTestWriteFile(overlay + "/fx/placement_quads.png", PlacementPicture());
    jxTestWriteFile(overlay + "/fx/placement_sprite.lua",
                    "sfx_list = { { type = \"sprite\", position = \"fromgame\", "
                    "texture_name = \"fx/placement_quads\" } }\n");
    jxTestWriteFile(overlay + "/fx/placement_particles.lua",
                    "sfx_list = { { type = \"particles\", position = \"fromgame\", "
                    "particles_script = \"fx/placement_particle.lua\" } }\n");
    // One particle the picture's size in pixels, as a sprite is drawn.
    jxTestWriteFile(overlay + "/fx/placement_particle.lua",
                    "function Init()\n"
                    "  SetNumParticles(1) SetTexture(\"placement_quads\") SetBlendMode(kBlendNormal)\n"
                    "  InitScale(kDeviceScale) CreateParticles(1)\n"
                    "end\n"
                    "function Update(ms) end\n");
  }
  void TestBody() override {}
  void Up() { SetUp(); }
  void Down() { TearDown(); }
  TGameLevel* Level() {
    TGameLevel* game = PlayLevel(1, 0);
    if (game) game->mGuestCount = 1000;  // it keeps playing
    return game;
  }

  // A particle effect and a sprite effect at three points of the screen.
  void CheckPoints() {
    TGameLevel* game = Level();
    ASSERT_NE(game, nullptr);
    Draw();
    const std::vector<uint8_t> before = ReadFrame();
    // The picture's size on this screen, as the sprite effect scales it.
    const double scale = THandheldPlatform::GetDrawScale();
    // Near the top-left corner, in the middle and near the bottom-right one.
    const TVec2 points[] = {TVec2(60.0f, 220.0f), TVec2(mWidth * 0.5f, mHeight * 0.5f),
                            TVec2(mWidth - 60.0f, mHeight - 60.0f)};
    for (const TVec2& at : points) {
      SCOPED_TRACE(testing::Message() << "at (" << at.x << ", " << at.y << ")");
      const std::vector<SPlacedQuarter> sprite = Placed(*game, before, "fx/placement_sprite.lua", at);
      const std::vector<SPlacedQuarter> particle = Placed(*game, before, "fx/placement_particles.lua", at);
      for (int q = 0; q < 4; ++q) {
        SCOPED_TRACE(testing::Message() << "quarter " << q);
        // The quarter's middle relative to the point, in pixels.
        const double dx = (q % 2 == 0 ? -0.25 : 0.25) * kPlacementWidth * scale;
        const double dy = (q < 2 ? -0.25 : 0.25) * kPlacementHeight * scale;
        const int area = static_cast<int>(kPlacementWidth * kPlacementHeight * scale * scale / 4);
        EXPECT_GT(sprite[q].pixels, area / 2);
        EXPECT_NEAR(sprite[q].x, at.x + dx, 1.0);
        EXPECT_NEAR(sprite[q].y, at.y + dy, 1.0);
        EXPECT_GT(particle[q].pixels, area / 2) << "the whole picture is drawn";
        EXPECT_LT(particle[q].pixels, area * 5 / 4);
        EXPECT_NEAR(particle[q].x, at.x - 0.5 + dx, 1.0);
        EXPECT_NEAR(particle[q].y, at.y - 0.5 + dy, 1.0);
        EXPECT_NEAR(particle[q].x, sprite[q].x, 1.0);
        EXPECT_NEAR(particle[q].y, sprite[q].y, 1.0);
      }
    }
  }

  // The level's frame with the effect script `script` started at `at`,
  // read against the frame `before`: the four quarters' places.
  std::vector<SPlacedQuarter> Placed(TGameLevel& game, const std::vector<uint8_t>& before, const char* script,
                                     const TVec2& at) {
    SSpecialEffectScriptParams params;
    params.mPos = at;
    game.GetEffects().AddSpecialEffectScript(str(script), &params);
    Draw();
    const std::vector<uint8_t> after = ReadFrame();
    game.GetEffects().Clear();
    std::vector<SPlacedQuarter> quarters(4);
    for (int y = 0; y < mHeight; ++y)
      for (int x = 0; x < mWidth; ++x) {
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(x)) * 4;
        if (after[i] == before[i] && after[i + 1] == before[i + 1] && after[i + 2] == before[i + 2]) continue;
        for (int q = 0; q < 4; ++q) {
          int far = 0;
          for (int k = 0; k < 3; ++k) far = std::max(far, std::abs(int{after[i + k]} - int{kPlacementQuarters[q][k]}));
          if (far > 40) continue;
          quarters[q].x += x + 0.5;
          quarters[q].y += y + 0.5;
          ++quarters[q].pixels;
        }
      }
    for (SPlacedQuarter& q : quarters)
      if (q.pixels > 0) {
        q.x /= q.pixels;
        q.y /= q.pixels;
      }
    return quarters;
  }
};

// The effect's point is a screen position: a particle drawn there shows
// the whole picture centred on it (half a pixel up and left), each quarter
// where the sprite effect at that point draws it, near the screen's corner
// as far from it; nothing is scaled toward the corner.
TEST(EffectPlacement, AParticleDrawsItsWholePictureWhereASpriteAtItsPointDoes) {
  struct SCase {
    const char* profile;
    bool ipad;
    float scale;
  };
  const SCase cases[] = {
      {"phone at scale 2", false, 2.0f},
      {"phone at scale 1", false, 1.0f},
      {"tablet at scale 2", true, 2.0f},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.profile);
    EffectPlacementRun run(c.ipad, c.scale);
    run.Up();
    if (!testing::Test::HasFatalFailure()) run.CheckPoints();
    run.Down();
  }
}

}  // namespace
