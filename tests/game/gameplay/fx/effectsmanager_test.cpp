// Effect scripts (tests/fixtures/gameplay/fx): groups and ids, the caller's
// values and "fromgame", motion toward a destination, the fade-out and the
// pulse read back from Mesa, the placement of particles with the device
// padding, randomized rotation speeds, the particle-effect limit and its
// privileged scripts, the kill of a group with a gap, the shared particle
// count across managers, scripts that fail and sounds that cannot play.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>

#include "compat/cv40/shims.h"
#include "core/asset.h"
#include "base/debug.h"
#include "core/sound/sound.h"
#include "core/sound/sound_test_support.h"
#include "core/text/text_graphic.h"
#include "core/texture/texture.h"
#include "gameplay/gameplaystate.h"
#include "gameplay/fx/particleeffect.h"
#include "gameplay/fx/soundeffect.h"
#include "gameplay/fx/effect.h"
#include "gameplay/fx/effectsmanager.h"
#include "gameplay/fx/spriteeffect.h"
#include "gameplay/fx/texteffect.h"
#include "game/gameplay/gameplay_fixture.h"
#include "shell/glview.h"
#include "shell/handheldplatform.h"
#include "shell/iphonedisplay.h"
#include "support/pixel_colours.h"

namespace {

using namespace CV52;
using jxtest::kBlack;
using jxtest::kWhite;
using gameplaytest::GameplayTest;
using gameplaytest::Red;

// Fixture with one manager per test. Tests reach effects by id through Effect and check their look
// through Pixel after DrawEffects. Several of them expect the first group to be 100, which holds
// as long as the process-wide id counter is 0 when a test begins.
class SpecialEffects : public GameplayTest {
 protected:
  void WriteFiles() override {
    // Two tenths of a second of a quiet tone.
    Put("fx/tone.caf", jxsoundtest::Caf(jxsoundtest::Sine(2205, 1, 22050, 440, 0.1), 1, 22050));
    // A second file gives the caller's sound an identity of its own, so comparing TSound pointers
    // tells which of the two an effect took.
    Put("fx/other.caf", jxsoundtest::Caf(jxsoundtest::Sine(2205, 1, 22050, 220, 0.1), 1, 22050));
  }
  template <class T>
  T* Effect(int32_t id) {
    // The cast gives null both for an id the manager does not hold and for an effect of another
    // type, so a non-null result checks both. The pointer is good until an Update or Clear removes
    // the effect.
    return dynamic_cast<T*>(mManager.GetSpecialEffect(id));
  }
  void DrawEffects() {
    // The frame holds this manager's effects over black, so a pixel that is not black was drawn by
    // one of them.
    Draw([&] { mManager.Draw(1.0f, nullptr); });
  }
  // Non-black pixels in the box.
  int Lit(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom) {
    int lit = 0;
    // Right and bottom are exclusive: Lit(110, 200, 210, 280) looks at 100 x 80 pixels.
    for (uint32_t y = top; y < bottom; ++y)
      for (uint32_t x = left; x < right; ++x)
        if (Pixel(x, y) != kBlack) ++lit;
    return lit;
  }

  // As a member it outlives the test body and TearDown, so a test whose effects lean on its own
  // locals has to clear it before those locals go.
  TSpecialEffectsManager mManager;
};

// A script's group is the next multiple of 100 above the counter: 0 gives 100, 103 gives 200, 203
// gives 300. Within the group the ids count up by one for each effect added.
TEST_F(SpecialEffects, EachScriptTakesAFreshHundredAndItsEffectsTheIdsFromIt) {
  EXPECT_EQ(TSpecialEffectsManager::GetID(), 0);
  EXPECT_EQ(mManager.AddSpecialEffectScript(str("fx/three_sprites.lua"), nullptr), 100);
  EXPECT_EQ(mManager.GetCount(), 3u);
  for (int id = 100; id <= 102; ++id) {
    auto* sprite = Effect<TSpriteSpecialEffect>(id);
    ASSERT_NE(sprite, nullptr) << id;
    // Ids 100, 101 and 102 stand at x = 1, 3 and 5, which ties each id to its place in the
    // script's list.
    EXPECT_FLOAT_EQ(sprite->mPos.x, static_cast<float>(2 * (id - 100) + 1)) << "in the order listed";
    EXPECT_FLOAT_EQ(sprite->mDuration, -1.0f);
  }
  // The counter holds the next free id, one past the last effect, not the last id given.
  EXPECT_EQ(TSpecialEffectsManager::GetID(), 103);
  // Another manager shares the counter.
  TSpecialEffectsManager other;
  EXPECT_EQ(other.AddSpecialEffectScript(str("fx/three_sprites.lua"), nullptr), 200);
  EXPECT_NE(other.GetSpecialEffect(202), nullptr);
  // Ids are unique across managers, but a lookup sees just the manager's own effects.
  EXPECT_EQ(mManager.GetSpecialEffect(202), nullptr);
  // Entries without a known type, or that are no table, add nothing.
  EXPECT_EQ(mManager.AddSpecialEffectScript(str("fx/skipped.lua"), nullptr), 300);
  // Three sprites from before and one from this script. The skipped entries use up no id either:
  // the sprite has 300 and the next effect gets 301.
  EXPECT_EQ(mManager.GetCount(), 4u);
  EXPECT_NE(Effect<TSpriteSpecialEffect>(300), nullptr);
  // A single effect added by hand takes the next id.
  EXPECT_EQ(mManager.AddSpecialEffect(new TSpriteSpecialEffect(), false), 301);
}

// The caller's numbers differ from field to field, so a value that lands in the wrong field shows
// up.
TEST_F(SpecialEffects, FromGameKeysTakeTheCallersValuesAndOwnKeysTheScripts) {
  SSpecialEffectScriptParams params;
  params.mPos = TVec2(12, 34);
  params.mStartScale = 2;
  params.mEndScale = 3;
  params.mRotation = 45;
  params.mRotationSpeed = 10;
  params.mText = str("Hi");
  params.mOutline = 3;
  params.mOutlineColor = TColor(1, 0, 0, 1);
  params.mAlpha = 0.5f;
  params.mOffset = TVec2(1, 2);
  params.mDest = TVec2(5, 6);
  const int group = mManager.AddSpecialEffectScript(str("fx/fromgame.lua"), &params);
  // The script lists a sprite, a text and a particle effect in that order, hence the group's id
  // plus 0, 1 and 2.
  auto* sprite = Effect<TSpriteSpecialEffect>(group);
  auto* text = Effect<TTextSpecialEffect>(group + 1);
  auto* particles = Effect<TParticleSpecialEffect>(group + 2);
  ASSERT_TRUE(sprite && text && particles);
  EXPECT_FLOAT_EQ(sprite->mPos.x, 12);
  EXPECT_FLOAT_EQ(sprite->mPos.y, 34);
  EXPECT_FLOAT_EQ(sprite->mStartScale, 2);
  EXPECT_FLOAT_EQ(sprite->mEndScale, 3);
  EXPECT_FLOAT_EQ(sprite->mRotation, 45);
  EXPECT_FLOAT_EQ(sprite->mRotationSpeed, 10);
  EXPECT_FLOAT_EQ(sprite->mAlpha, 0.5f);
  EXPECT_FLOAT_EQ(sprite->mOffset.y, 2);
  EXPECT_FLOAT_EQ(sprite->mDest.x, 5);
  // An offset from the caller fills mOffset but leaves mUseOffset off. The script's own
  // position_offset, further down, turns it on.
  EXPECT_FALSE(sprite->mUseOffset);
  EXPECT_FLOAT_EQ(text->mStartScale, 2);
  // The outline is put into the text as markup: the colour (1, 0, 0) becomes the hex digits
  // ff0000, its alpha is left out, and the size 3 is written as it is.
  EXPECT_EQ(text->GetShownText(), str("<outline color='ff0000' size='3'>Hi</outline>"));
  ASSERT_NE(text->GetTextGraphic(), nullptr);
  EXPECT_EQ(text->GetTextGraphic()->GetText(), text->GetShownText());
  EXPECT_FLOAT_EQ(particles->mPos.x, 12);
  EXPECT_FLOAT_EQ(particles->mAlpha, 0.5f);
  ASSERT_NE(particles->mParticles, nullptr);

  // A followed position is copied at every update.
  TVec2 followed(50, 60);
  // The effect reads through this pointer again at later updates, so the vector must live as long
  // as the effect is updated.
  params.mFollowPos = &followed;
  const int follower = mManager.AddSpecialEffectScript(str("fx/fromgame.lua"), &params);
  // The followed position wins over mPos from the start: x is 50, although mPos still says 12.
  EXPECT_FLOAT_EQ(Effect<TSpriteSpecialEffect>(follower)->mPos.x, 50);
  followed = TVec2(70, 80);
  mManager.Update(0.1f);
  EXPECT_FLOAT_EQ(Effect<TSpriteSpecialEffect>(follower)->mPos.y, 80);
  EXPECT_FLOAT_EQ(Effect<TSpriteSpecialEffect>(follower)->mRotation, 46) << "45 + 0.1 s x 10";
  // This ends the effects behind sprite, text and particles, so those pointers are stale until
  // they are assigned again below.
  mManager.Clear();

  // Without a caller, the script's own values stand; its text comes from
  // the string table.
  const int own = mManager.AddSpecialEffectScript(str("fx/own_values.lua"), nullptr);
  sprite = Effect<TSpriteSpecialEffect>(own);
  text = Effect<TTextSpecialEffect>(own + 1);
  ASSERT_TRUE(sprite && text);
  EXPECT_FLOAT_EQ(sprite->mPos.x, 7);
  EXPECT_FLOAT_EQ(sprite->mStartScale, 0.5f);
  EXPECT_FLOAT_EQ(sprite->mEndScale, 1.5f);
  EXPECT_FLOAT_EQ(sprite->mRotation, 30);
  EXPECT_FLOAT_EQ(sprite->mRotationSpeed, 12);
  EXPECT_FLOAT_EQ(sprite->mOffset.x, 4);
  EXPECT_FLOAT_EQ(sprite->mOffset.y, 5);
  EXPECT_TRUE(sprite->mUseOffset) << "on with position_offset";
  EXPECT_FLOAT_EQ(text->mPos.x, 9);
  EXPECT_FLOAT_EQ(text->mPos.y, 0) << "a missing coordinate is 0";
  EXPECT_TRUE(text->mUseOffset);
  EXPECT_EQ(text->GetShownText(), str("<outline color='00ff00' size='2'>Bonus</outline>"));
  EXPECT_EQ(text->mFontSize, 24);
  EXPECT_FLOAT_EQ(text->mColor.red, 1);
  EXPECT_FLOAT_EQ(text->mColor.green, 0);
}

// With a destination, an effect's duration is derived from the distance and the speed instead of
// being read as given.
TEST_F(SpecialEffects, AMoverLivesUntilItArrivesAndTheCallersDurationCutsASpriteShort) {
  SSpecialEffectScriptParams params;
  params.mDest = TVec2(300, 400);
  int group = mManager.AddSpecialEffectScript(str("fx/movers.lua"), &params);
  auto* sprite = Effect<TSpriteSpecialEffect>(group);
  auto* text = Effect<TTextSpecialEffect>(group + 1);
  ASSERT_TRUE(sprite && text);
  // From (0, 0) to (300, 400) is a distance of 500. At 200 a second that takes 2.5 s, and the
  // velocity is the direction (0.6, 0.8) times 200.
  EXPECT_FLOAT_EQ(sprite->mDuration, 2.5f);
  EXPECT_FLOAT_EQ(sprite->mVelocity.x, 120);
  EXPECT_FLOAT_EQ(sprite->mVelocity.y, 160);
  EXPECT_FLOAT_EQ(text->mDuration, 2.5f);
  mManager.Update(0.5f);
  EXPECT_FLOAT_EQ(sprite->mPos.x, 60);
  EXPECT_FLOAT_EQ(text->mPos.y, 80);
  // In total 2.6 s, past the 2.5 s of the journey. Both effects are removed here, so sprite and
  // text must not be read afterwards.
  mManager.Update(2.1f);
  EXPECT_EQ(mManager.GetCount(), 0u) << "both arrived";

  params.mDuration = 1;
  group = mManager.AddSpecialEffectScript(str("fx/movers.lua"), &params);
  EXPECT_FLOAT_EQ(Effect<TSpriteSpecialEffect>(group)->mDuration, 1.0f);
  EXPECT_FLOAT_EQ(Effect<TTextSpecialEffect>(group + 1)->mDuration, 2.5f) << "not for a text";
  // Just past the sprite's 1 s and well short of the text's 2.5 s, so one of the pair goes and the
  // other stays.
  mManager.Update(1.01f);
  EXPECT_EQ(mManager.GetSpecialEffect(group), nullptr);
  EXPECT_NE(mManager.GetSpecialEffect(group + 1), nullptr);
}

// Alpha stays at 1 until 1.5 s and then falls to 0 at 2 s, as (2 - t) / 0.5. At 1.75 s that is
// 0.5, a red of 128; at 1.9 s it is 0.2, a red of 51.
TEST_F(SpecialEffects, FadeOutKeepsFullAlphaToItsPointThenFallsLinearly) {
  mManager.AddSpecialEffectScript(str("fx/fade.lua"), nullptr);
  const struct {
    float step;
    int red;  // of the white square's centre over black
  } steps[] = {{0.0f, 255}, {1.0f, 255}, {0.5f, 255}, {0.25f, 128}, {0.15f, 51}};
  float at = 0;
  for (const auto& s : steps) {
    // The steps are increments, not times: they add up to 0, 1, 1.5, 1.75 and 1.9 s.
    mManager.Update(s.step);
    at += s.step;
    DrawEffects();
    EXPECT_NEAR(Red(Pixel(100, 100)), s.red, 3) << "at " << at << " s";
    // The square covers columns 92 to 107. Checking both sides of its left edge at each step shows
    // that fading leaves the size alone.
    EXPECT_EQ(Pixel(91, 100), kBlack) << "16 pixels centred on (100, 100)";
    EXPECT_NE(Pixel(92, 100), kBlack) << "at " << at << " s";
  }
  mManager.Update(0.1f);
  EXPECT_EQ(mManager.GetCount(), 0u) << "over at 2 s";
}

// The scale has a period of pi seconds, so the steps of pi / 4 and pi / 2 land on its largest and
// smallest values.
TEST_F(SpecialEffects, APulsingSpriteKeepsPulsing) {
  const int group = mManager.AddSpecialEffectScript(str("fx/pulse.lua"), nullptr);
  // Scale 1 + sin(t / 0.5): 16 pixels at 0, 32 at pi / 4 s, none at 3 pi / 4.
  DrawEffects();
  EXPECT_EQ(Pixel(160, 240), kWhite);
  // At scale 1 the sprite covers columns 152 to 167, so 146 is outside; at scale 2 it covers 144
  // to 175 and takes 146 in.
  EXPECT_EQ(Pixel(146, 240), kBlack);
  mManager.Update(static_cast<float>(M_PI / 4));
  DrawEffects();
  EXPECT_EQ(Pixel(146, 240), kWhite);
  // Near the lower right corner of the doubled square, whose rows run from 224 to 255, so the
  // height is seen to grow with the width.
  EXPECT_EQ(Pixel(174, 255), kWhite);
  EXPECT_EQ(Pixel(142, 240), kBlack);
  mManager.Update(static_cast<float>(M_PI / 2));
  DrawEffects();
  EXPECT_EQ(Pixel(160, 240), kBlack);
  // Many periods later it still pulses, and lives.
  mManager.Update(static_cast<float>(20 * M_PI));
  DrawEffects();
  // Twenty whole periods bring the scale back to 0, so black here means the phase was kept. The
  // half period that follows must show the doubled sprite again.
  EXPECT_EQ(Pixel(160, 240), kBlack);
  mManager.Update(static_cast<float>(M_PI / 2));
  DrawEffects();
  EXPECT_EQ(Pixel(146, 240), kWhite);
  EXPECT_NE(mManager.GetSpecialEffect(group), nullptr);
}

TEST_F(SpecialEffects, ParticlesAreOffsetByTheDevicePaddingAndSpritesAreNot) {
  // A 1136 x 640 landscape device showing a 960 x 640 game: 88 pixels of
  // padding left and right.
  TGLView view;
  view.awakeFromNib();
  TIPhoneDisplay display;
  // The display and the fixed screen are the process's: both go back
  // however the test ends.
  struct SLent {
    // The destructor also runs when an ASSERT returns early. Declared after the display, it is
    // destroyed first, so Forget is called while the display still exists.
    TIPhoneDisplay* display;
    ~SLent() {
      TEngineServices::Get().mDisplay.Forget(display);
      TIPhoneDisplay::mDeviceDimensions[0] = TIPhoneDisplay::mDeviceDimensions[1] = 0;
      TIPhoneDisplay::mScaleFactor = 1.0f;
    }
  } lent{&display};
  TEngineServices::Get().mDisplay.Lend(&display);
  TIPhoneDisplay::SetFixedDisplay(1136, 640, 960, 640, 1600, 640, 2);
  THandheldDisplayMode mode;
  mode.width = 960;
  mode.height = 640;
  mode.windowed = true;
  mode.scaleMode = 1;
  mode.orientation = THandheldDisplayMode::kLandscape;
  ASSERT_TRUE(display.SetHandheldDisplayMode(mode));
  // (1136 - 960) / 2 = 88. The placement checks below rest on this number, so the test stops here
  // if it is different.
  ASSERT_EQ(THandheldPlatform::GetDevicePaddingX(), 88);
  const int group = mManager.AddSpecialEffectScript(str("fx/placed.lua"), nullptr);
  EXPECT_FLOAT_EQ(Effect<TSpriteSpecialEffect>(group)->mPos.x, 10);
  EXPECT_FLOAT_EQ(Effect<TSpriteSpecialEffect>(group)->mPos.y, 20);
  // The sprite's x of 10 plus the 88 of padding. The y stays 20, as the game is as high as the
  // device.
  EXPECT_FLOAT_EQ(Effect<TParticleSpecialEffect>(group + 1)->mPos.x, 98);
  EXPECT_FLOAT_EQ(Effect<TParticleSpecialEffect>(group + 1)->mPos.y, 20);
  // The view and the display are locals and the manager is not, so its effects end while both
  // still exist.
  mManager.Clear();
}

TEST_F(SpecialEffects, RandomizedRotationSpeedsAreWholeDegreesWithinTheSpeed) {
  std::set<float> seen;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    Seed(seed);
    // A copy by value: drawing from it foretells the numbers the script will get without moving
    // the shared generator on.
    TRandom copy = *TEngineServices::Get().GetSharedRandom();
    // The remainder runs from 0 to 179, so the speed runs from -90 to 89: 0 gives -90, 179 gives
    // 89, and 90 itself is not reached.
    const float first = static_cast<float>(copy.Rand32() % 180) - 90.0f;
    // The third sprite takes the second number, because the second sprite, with a whole part of 0,
    // draws none. An extra draw anywhere in between would break this match.
    const float third = static_cast<float>(copy.Rand32() % 180) - 90.0f;
    const int group = mManager.AddSpecialEffectScript(str("fx/spin.lua"), nullptr);
    const float speed = Effect<TSpriteSpecialEffect>(group)->mRotationSpeed;
    EXPECT_FLOAT_EQ(speed, first) << seed;
    EXPECT_GE(speed, -90.0f);
    EXPECT_LT(speed, 90.0f);
    EXPECT_EQ(speed, std::floor(speed));
    seen.insert(speed);
    EXPECT_FLOAT_EQ(Effect<TSpriteSpecialEffect>(group + 1)->mRotationSpeed, 0.5f) << "a whole part of 0 stays";
    EXPECT_FLOAT_EQ(Effect<TSpriteSpecialEffect>(group + 2)->mRotationSpeed, third) << "over the magnitude";
    EXPECT_FLOAT_EQ(Effect<TSpriteSpecialEffect>(group + 3)->mRotationSpeed, 45.5f) << "not randomized";
    mManager.Clear();
  }
  // Repeats among 40 seeds are expected, so the bound is loose; it rules out a speed that hardly
  // depends on the generator.
  EXPECT_GT(seen.size(), 20u);
}

// A script's compiled code is cached only while held: the manager holds the
// effect and particle scripts it ran, so their effects, made and ended every
// few frames, compile each file once; the code goes with the manager.
TEST_F(SpecialEffects, TheManagerKeepsTheScriptsItRanCompiled) {
  TAssetManager* assets = TAssetManager::GetInstance();
  ASSERT_NE(assets, nullptr);
  {
    // A manager of its own in an inner scope, so that its destructor has run before the last two
    // checks.
    TSpecialEffectsManager manager;
    const int group = manager.AddSpecialEffectScript(str("fx/placed.lua"), nullptr);
    ASSERT_NE(manager.GetSpecialEffect(group + 1), nullptr) << "the particle effect";
    manager.Clear();
    // GetAsset finds what is cached and does not load: after the manager is gone it gives null
    // although the file is still there. A non-null result therefore means the code is held.
    EXPECT_NE(assets->GetAsset(str("fx/placed.lua")), nullptr) << "the effect script, after its effects";
    EXPECT_NE(assets->GetAsset(str("fx/particles_idle.lua")), nullptr) << "the particle script";
    // Run again, it finds them.
    const int again = manager.AddSpecialEffectScript(str("fx/placed.lua"), nullptr);
    EXPECT_NE(manager.GetSpecialEffect(again + 1), nullptr);
    manager.Clear();
  }
  EXPECT_EQ(assets->GetAsset(str("fx/placed.lua")), nullptr) << "gone with the manager";
  EXPECT_EQ(assets->GetAsset(str("fx/particles_idle.lua")), nullptr);
}

// The limit counts particle effects, not scripts, and a dropped effect is not reported through the
// return value.
TEST_F(SpecialEffects, AtTwentyParticleEffectsOnlyPrivilegedScriptsAddMore) {
  for (int i = 0; i < 20; ++i) mManager.AddSpecialEffectScript(str("fx/one_particles.lua"), nullptr);
  EXPECT_EQ(TParticleSpecialEffect::GetNumActive(), 20);
  const int dropped = mManager.AddSpecialEffectScript(str("fx/one_particles.lua"), nullptr);
  // The twenty scripts took the groups 100 to 2000. The dropped one still uses up a group, so a
  // caller gets an id that names no effect.
  EXPECT_EQ(dropped, 2100);
  EXPECT_EQ(mManager.GetSpecialEffect(dropped), nullptr);
  EXPECT_EQ(TParticleSpecialEffect::GetNumActive(), 20);
  const int privileged = mManager.AddSpecialEffectScript(str("fx/fx_goal_reached.lua"), nullptr);
  EXPECT_NE(Effect<TParticleSpecialEffect>(privileged), nullptr);
  EXPECT_EQ(TParticleSpecialEffect::GetNumActive(), 21);
  // The answer depends on the script's name alone; neither of these two scripts is run here.
  EXPECT_TRUE(TSpecialEffectsManager::IsPrivileged(str("fx/fx_end_of_game_fullscreen.lua")));
  EXPECT_FALSE(TSpecialEffectsManager::IsPrivileged(str("fx/fx_normal_point_explosion.lua")));
  // An idle particle system lives on from update to update.
  mManager.Update(0.5f);
  EXPECT_EQ(TParticleSpecialEffect::GetNumActive(), 21);
}

TEST_F(SpecialEffects, KillingAGroupReachesEveryIdOfItsHundredAndEndsThemAfterTheDelay) {
  const int group = mManager.AddSpecialEffectScript(str("fx/four_one_short.lua"), nullptr);
  ASSERT_EQ(group, 100);
  mManager.Update(0.2f);
  // This leaves a gap in the ids, so a kill that stopped at the first missing one would not reach
  // 103.
  ASSERT_EQ(mManager.GetSpecialEffect(102), nullptr) << "the short one is over";
  TSpecialEffectsManager next;
  next.AddSpecialEffectScript(str("fx/three_sprites.lua"), nullptr);  // 200 .. 202, not in the group
  mManager.AddSpecialEffect(new TSpriteSpecialEffect(), false);        // 203
  // The group is the hundred from 100 to 199. The other manager's script moved the counter on,
  // which put the sprite added by hand outside it, at 203.
  mManager.KillSpecialEffectsGroup(100, 0.5f);
  for (int id : {100, 101, 103}) {
    ASSERT_NE(mManager.GetSpecialEffect(id), nullptr) << id;
    EXPECT_FLOAT_EQ(mManager.GetSpecialEffect(id)->mKillDelay, 0.5f) << id;
  }
  // A delay of -1 marks an effect that is not being killed.
  EXPECT_FLOAT_EQ(mManager.GetSpecialEffect(203)->mKillDelay, -1.0f) << "another hundred";
  mManager.Update(0.3f);
  // Three effects are 0.3 s into their 0.5 s and still count, with 203 beside them. The next 0.3 s
  // takes them past the delay.
  EXPECT_EQ(mManager.GetCount(), 4u) << "fading";
  mManager.Update(0.3f);
  EXPECT_EQ(mManager.GetCount(), 1u);
  EXPECT_NE(mManager.GetSpecialEffect(203), nullptr);
  EXPECT_EQ(next.GetCount(), 3u);
}

// The count is shared by the process, so a manager has to take off its own effects and may not set
// it to 0.
TEST_F(SpecialEffects, ClearingOneManagerLeavesAnothersParticleEffectsCounted) {
  auto other = std::make_unique<TSpecialEffectsManager>();
  mManager.AddSpecialEffectScript(str("fx/one_particles.lua"), nullptr);
  mManager.AddSpecialEffectScript(str("fx/one_particles.lua"), nullptr);
  other->AddSpecialEffectScript(str("fx/one_particles.lua"), nullptr);
  EXPECT_EQ(TParticleSpecialEffect::GetNumActive(), 3);
  other->Clear();
  EXPECT_EQ(TParticleSpecialEffect::GetNumActive(), 2);
  other->AddSpecialEffectScript(str("fx/one_particles.lua"), nullptr);
  other.reset();
  EXPECT_EQ(TParticleSpecialEffect::GetNumActive(), 2) << "the destructor clears too";
  mManager.Clear();
  EXPECT_EQ(TParticleSpecialEffect::GetNumActive(), 0);
  // The process values start afresh after a reset of the context.
  mManager.AddSpecialEffectScript(str("fx/one_particles.lua"), nullptr);
  // The fifth group is 500 and its one effect has that id, which leaves 501 as the next.
  EXPECT_EQ(TSpecialEffectsManager::GetID(), 501) << "the fifth script's one effect";
  SGameplayProcessState::Get().mAnimFudge = 5;
  // The fixture's manager still holds a particle effect at this point, so the count goes to 0
  // while an effect counted before is alive.
  TEngineServices::Reset();
  EXPECT_EQ(TParticleSpecialEffect::GetNumActive(), 0);
  EXPECT_EQ(TSpecialEffectsManager::GetID(), 0);
  EXPECT_EQ(SGameplayProcessState::Get().mAnimFudge, -10);
  mManager.Clear();
  // If that old effect took itself off the new count, this would read -1.
  EXPECT_EQ(TParticleSpecialEffect::GetNumActive(), 0) << "an effect from before the reset leaves the count alone";
}

TEST_F(SpecialEffects, AFailingScriptAddsNothingButConsumesItsGroupAndIsLoggedWithFileAndLine) {
  TDbgCapture log;
  // A failed script returns a group id like any other, so success has to be read from the
  // manager's effects. The next script then gets 200, not 100 again.
  EXPECT_EQ(mManager.AddSpecialEffectScript(str("fx/broken.lua"), nullptr), 100);
  EXPECT_EQ(mManager.GetCount(), 0u);
  EXPECT_TRUE(log.Contains("fx/broken.lua:4:"));
  EXPECT_TRUE(log.Contains("stack traceback:"));
  EXPECT_TRUE(log.Contains("effect script fx/broken.lua did not run; group 100 has no effects"));
  // Emptied so that the next check cannot be met by a line of the script before.
  log.Clear();
  EXPECT_EQ(mManager.AddSpecialEffectScript(str("fx/no_such_script.lua"), nullptr), 200);
  EXPECT_TRUE(log.Contains("effect script fx/no_such_script.lua did not run"));
  EXPECT_EQ(mManager.AddSpecialEffectScript(str("fx/three_sprites.lua"), nullptr), 300);
}

TEST_F(SpecialEffects, ASoundEffectWithoutASoundEndsOnItsFirstUpdate) {
  const int group = mManager.AddSpecialEffectScript(str("fx/sounds.lua"), nullptr);
  auto* none = Effect<TSoundSpecialEffect>(group);
  auto* missing = Effect<TSoundSpecialEffect>(group + 1);
  ASSERT_TRUE(none && missing);
  // With 5 s to run, the effect cannot have timed out after the 0.01 s below; it goes because it
  // has nothing to play.
  EXPECT_FLOAT_EQ(none->mDuration, 5.0f);
  EXPECT_EQ(missing->mSound, nullptr) << "a sound that does not load is none";
  mManager.Update(0.01f);
  EXPECT_EQ(mManager.GetCount(), 0u);
}

TEST_F(SpecialEffects, ASoundEffectStartsItsSoundOnceOnItsFirstUpdate) {
  // Getting the same file again yields the same object, so the pointers held here can be compared
  // with those in the effects.
  const std::shared_ptr<TSound> callers = TSound::Get(str("fx/other.caf"), true);
  ASSERT_TRUE(CV40::ValidAsset(callers));
  const std::shared_ptr<TSound> own = TSound::Get(str("fx/tone.caf"), true);
  // Without a caller's sound, each plays its own.
  int group = mManager.AddSpecialEffectScript(str("fx/sound_named.lua"), nullptr);
  auto* looping = Effect<TSoundSpecialEffect>(group);
  ASSERT_TRUE(looping && Effect<TSoundSpecialEffect>(group + 1));
  EXPECT_EQ(looping->mSound, own);
  EXPECT_EQ(Effect<TSoundSpecialEffect>(group + 1)->mSound, own);
  EXPECT_TRUE(looping->mLooping);
  EXPECT_FLOAT_EQ(looping->mDuration, 2.0f);
  // Adding the effect picks its sound but does not play it; the first update does.
  EXPECT_FALSE(looping->mStarted);
  mManager.Update(0.01f);
  ASSERT_EQ(mManager.GetCount(), 2u);
  EXPECT_TRUE(looping->mStarted);
  ASSERT_NE(looping->mInstance, nullptr);
  const auto first = looping->mInstance;
  mManager.Update(0.01f);
  EXPECT_EQ(looping->mInstance, first) << "started once";
  // The total of 2.02 s is past the looping effect's 2 s and short of the other's 5 s.
  mManager.Update(2.0f);
  EXPECT_EQ(mManager.GetSpecialEffect(group), nullptr) << "over after its duration";
  EXPECT_NE(mManager.GetSpecialEffect(group + 1), nullptr) << "5 s by default";
  mManager.Clear();

  // The caller's sound stands where the script lets it override its own.
  SSpecialEffectScriptParams params;
  params.mSound = callers;
  group = mManager.AddSpecialEffectScript(str("fx/sound_named.lua"), &params);
  // The first entry does not allow an override and keeps its own sound; the second takes the
  // caller's.
  EXPECT_EQ(Effect<TSoundSpecialEffect>(group)->mSound, own);
  EXPECT_EQ(Effect<TSoundSpecialEffect>(group + 1)->mSound, callers);
  mManager.Clear();
  // A caller's sound given by name.
  params.mSound = nullptr;
  params.mSoundName = str("fx/other.caf");
  group = mManager.AddSpecialEffectScript(str("fx/sound_named.lua"), &params);
  // The name leads to the same object that was passed by pointer before.
  EXPECT_EQ(Effect<TSoundSpecialEffect>(group + 1)->mSound, callers);
}

// Both scripts go through the same checks, so a duration of 0 must not end the text or divide its
// alpha down to nothing.
TEST_F(SpecialEffects, TextsDrawOnTheirPointAndADurationOfZeroDrawsAsEndless) {
  SSpecialEffectScriptParams params;
  params.mText = str("Hi");
  for (const char* script : {"fx/texts.lua", "fx/texts_zero.lua"}) {
    const int group = mManager.AddSpecialEffectScript(str(script), &params);
    mManager.Update(1.0f);
    ASSERT_NE(mManager.GetSpecialEffect(group), nullptr) << script << ": endless";
    DrawEffects();
    EXPECT_GT(Lit(110, 200, 210, 280), 100) << script;
    EXPECT_EQ(Lit(0, 0, 320, 190), 0) << script << ": centred on (160, 240)";
    // Killed, it fades over the delay.
    mManager.KillSpecialEffectsGroup(group, 1.0f);
    // A quarter of the 1 s delay is left, so alpha is 0.25 and full white is drawn at about 64.
    mManager.Update(0.75f);
    DrawEffects();
    int brightest = 0;
    // Glyph edges are only partly covered and darker, so the brightest pixel of the row through
    // the middle stands for the text's alpha.
    for (uint32_t x = 110; x < 210; ++x) brightest = std::max(brightest, Red(Pixel(x, 240)));
    EXPECT_NEAR(brightest, 64, 4) << script;
    // At 1.05 s the delay is over, and the next script starts with an empty manager.
    mManager.Update(0.3f);
    EXPECT_EQ(mManager.GetCount(), 0u) << script;
  }
}

}  // namespace
