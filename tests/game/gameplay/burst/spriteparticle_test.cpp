// Burst particles: a burst's count and the thirteen draws of each particle
// replayed from a copy of the seeded generator, the four phases on hand-
// stepped updates with the motion they allow, the faded tint (zero-length
// fades included), and the particle drawn and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>

#include "base/random.h"
#include "core/services.h"
#include "core/sprite/sprite.h"
#include "gameplay/burst/particlemanager.h"
#include "gameplay/burst/spriteparticle.h"
#include "game/gameplay/gameplay_fixture.h"

namespace {

using namespace CV52;
using TBurstManager = KQParticle::TParticleManager;
using KQParticle::TSpriteParticle;

// A full turn in radians. It scales the direction draw to a whole circle and is the modulus the
// particle's angle is wrapped by.
constexpr float kTurn = 6.28318530717958647692f;

class BurstParticle : public ::testing::Test {
 protected:
  void SetUp() override { TEngineServices::Reset(); }
  void TearDown() override { TEngineServices::Reset(); }

  // The cast is unchecked. It holds because the managers in these tests are filled only by
  // CreateBurst, while at() still throws on an index past the end.
  static TSpriteParticle& At(TBurstManager& manager, size_t i) {
    return static_cast<TSpriteParticle&>(*manager.mParticles.at(i));
  }
  // A particle at (10, 20) with the given timing, velocity (4, -8),
  // acceleration (2, 6), spin 1 rad/s and growth 0.5 a second.
  static TSpriteParticle Timed(float delay, float fadeIn, float hold, float fadeOut,
                               const TColor& tint = TColor(1, 1, 1, 1)) {
    // The arguments after the position are scale, velocity, acceleration, angle, spin, the four
    // phase lengths and growth. The two 0.5f values are therefore different things: the first is
    // the starting angle in radians, the last the growth.
    return TSpriteParticle(TSprite::Create(0), tint, TVec2(10, 20), 1.0f, TVec2(4, -8), TVec2(2, 6), 0.5f, 1.0f,
                           delay, fadeIn, hold, fadeOut, 0.5f);
  }
};

// Each burst is compared with one RandRange call on a copy of its generator, so the count has to
// be the first thing the burst draws.
TEST_F(BurstParticle, CountIsDrawnInclusivelyFromTheGenerator) {
  const struct {
    int min, max;
    std::set<int> expected;
  } cases[] = {{24, 24, {24}}, {3, 5, {3, 4, 5}}, {1, 1, {1}}, {0, 0, {}}};
  for (const auto& c : cases) {
    TSpriteParticle::BurstSettings settings;
    settings.mMinCount = c.min;
    settings.mMaxCount = c.max;
    std::set<int> seen;
    for (unsigned seed = 1; seed <= 40; ++seed) {
      TRandom random;
      random.Seed(seed);
      // The copy is taken after seeding and before the burst, so both generators start from the
      // same state and then advance separately.
      TRandom replay = random;
      TBurstManager manager;
      TSpriteParticle::CreateBurst(manager, random, TSprite::Create(0), settings);
      const int n = static_cast<int>(manager.mParticles.size());
      EXPECT_EQ(n, replay.RandRange(c.min, c.max)) << c.min << ".." << c.max << " seed " << seed;
      // An empty burst is not recorded, which is why the 0..0 case expects an empty set rather
      // than {0}.
      if (n > 0) seen.insert(n);
    }
    // Equality of the sets checks both directions over the 40 seeds: for 3..5, each of 3, 4 and 5
    // turns up, both ends included, and nothing else does.
    EXPECT_EQ(seen, c.expected) << c.min << ".." << c.max;
  }
}

TEST_F(BurstParticle, ThirteenDrawsPerParticleInOrder) {
  // Every range distinct, so a value drawn out of turn lands elsewhere.
  TSpriteParticle::BurstSettings s;
  s.mMinCount = 3;
  s.mMaxCount = 3;
  s.mMinPos = TVec2(-100, 300);
  s.mMaxPos = TVec2(100, 500);
  // Green runs downward, from 0.9 to 0.1, while the other channels rise, so the blend has to work
  // for a minimum above its maximum too.
  s.mMinTint = TColor(0.1f, 0.9f, 0.2f, 0.3f);
  s.mMaxTint = TColor(0.5f, 0.1f, 1.0f, 0.7f);
  s.mMinScale = 2;
  s.mMaxScale = 3;
  s.mMinSpeed = 40;
  s.mMaxSpeed = 80;
  s.mAccel = TVec2(1.5f, -9.0f);
  s.mMinAngle = -1;
  s.mMaxAngle = 1;
  s.mMinSpin = 5;
  s.mMaxSpin = 7;
  s.mMinDelay = 10;
  s.mMaxDelay = 11;
  s.mMinFadeIn = 20;
  s.mMaxFadeIn = 22;
  s.mMinHold = 30;
  s.mMaxHold = 33;
  s.mMinFadeOut = 40;
  s.mMaxFadeOut = 44;
  s.mMinScaleSpeed = -6;
  s.mMaxScaleSpeed = -5;

  TRandom random;
  random.Seed(20240611);
  TRandom replay = random;
  const std::shared_ptr<TSprite> sprite = TSprite::Create(0);
  TBurstManager manager;
  TSpriteParticle::CreateBurst(manager, random, sprite, s);
  ASSERT_EQ(manager.mParticles.size(), 3u);

  // The count is known, but it is asked for just as the burst asks, so that whatever the call
  // takes from the generator is taken from the copy as well.
  ASSERT_EQ(replay.RandRange(3, 3), 3);
  // Multiplying by 2^-32 maps a 32-bit draw onto 0 to 1, for example 0x80000000 to 0.5. The
  // product is a double and is narrowed afterwards, so a draw at the very top can round to 1.0f.
  auto u = [&replay] { return static_cast<float>(replay.Rand32() * 0x1p-32); };
  auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE("particle " + std::to_string(i));
    const TSpriteParticle& p = At(manager, i);
    // Each draw has a statement of its own because the sequence matters. Folded into the arguments
    // of one call, the draws would be evaluated in an unspecified order. These lines must follow
    // the order in which CreateBurst draws.
    const float x = lerp(-100, 100, u());
    const float y = lerp(300, 500, u());
    // One draw blends all four channels, so a tint lies on the line between the two colours. At t
    // = 0.5 it is red 0.3, green 0.5, blue 0.6, alpha 0.5.
    const float t = u();
    const float scale = lerp(2, 3, u());
    // The velocity is drawn in polar form, direction first and then speed, and is turned into x
    // and y by the cosine and sine checked below.
    const float direction = u() * kTurn;
    const float speed = lerp(40, 80, u());
    const float angle = lerp(-1, 1, u());
    const float spin = lerp(5, 7, u());
    const float delay = lerp(10, 11, u());
    const float fadeIn = lerp(20, 22, u());
    const float hold = lerp(30, 33, u());
    const float fadeOut = lerp(40, 44, u());
    const float scaleSpeed = lerp(-6, -5, u());
    EXPECT_NEAR(p.mPosition.x, x, 1e-3);
    EXPECT_NEAR(p.mPosition.y, y, 1e-3);
    EXPECT_NEAR(p.mTint.red, lerp(0.1f, 0.5f, t), 1e-5);
    EXPECT_NEAR(p.mTint.green, lerp(0.9f, 0.1f, t), 1e-5);
    EXPECT_NEAR(p.mTint.blue, lerp(0.2f, 1.0f, t), 1e-5);
    EXPECT_NEAR(p.mTint.alpha, lerp(0.3f, 0.7f, t), 1e-5);
    EXPECT_NEAR(p.mScale, scale, 1e-5);
    EXPECT_NEAR(p.mVelocity.x, std::cos(direction) * speed, 1e-3);
    EXPECT_NEAR(p.mVelocity.y, std::sin(direction) * speed, 1e-3);
    EXPECT_NEAR(p.mAngle, angle, 1e-5);
    EXPECT_NEAR(p.mAngularVelocity, spin, 1e-5);
    EXPECT_NEAR(p.mDelay, delay, 1e-5);
    EXPECT_NEAR(p.mFadeIn, fadeIn, 1e-5);
    EXPECT_NEAR(p.mHold, hold, 1e-5);
    EXPECT_NEAR(p.mFadeOut, fadeOut, 1e-5);
    EXPECT_NEAR(p.mScaleVelocity, scaleSpeed, 1e-5);
    // Acceleration has no range: it is copied from the settings and takes no draw.
    EXPECT_FLOAT_EQ(p.mAcceleration.x, 1.5f);
    EXPECT_FLOAT_EQ(p.mAcceleration.y, -9.0f);
    EXPECT_EQ(p.mSprite, sprite);
    EXPECT_EQ(p.mPhase, TSpriteParticle::kWaiting);
    EXPECT_EQ(p.mPhaseTime, 0.0f);
  }
  // No draw more or fewer: both generators stand at the same place.
  EXPECT_EQ(random.Rand32(), replay.Rand32());
  // The burst shares its one sprite.
  EXPECT_EQ(sprite.use_count(), 4);
}

// Without a sprite the burst stops before its first draw, the count included, so the generator's
// next number is the one an untouched copy gives.
TEST_F(BurstParticle, AnEmptySpriteAddsNothingAndDrawsNothing) {
  TSpriteParticle::BurstSettings s;
  s.mMinCount = 5;
  s.mMaxCount = 5;
  TRandom random;
  random.Seed(7);
  TRandom untouched = random;
  TBurstManager manager;
  TSpriteParticle::CreateBurst(manager, random, nullptr, s);
  EXPECT_TRUE(manager.mParticles.empty());
  EXPECT_EQ(random.Rand32(), untouched.Rand32());
}

// The generator is left unseeded because the values checked here do not depend on what is drawn.
TEST_F(BurstParticle, DefaultSettingsMakeOneTransparentParticleOfOneSecondPhases) {
  TRandom random;
  TBurstManager manager;
  TSpriteParticle::CreateBurst(manager, random, TSprite::Create(0), TSpriteParticle::BurstSettings());
  ASSERT_EQ(manager.mParticles.size(), 1u);
  const TSpriteParticle& p = At(manager, 0);
  EXPECT_EQ(p.mTint.alpha, 0.0f);
  EXPECT_EQ(p.mTint.red, 0.0f);
  EXPECT_EQ(p.mScale, 1.0f);
  EXPECT_EQ(p.mVelocity.x, 0.0f);
  EXPECT_EQ(p.mVelocity.y, 0.0f);
  EXPECT_EQ(p.mDelay, 0.0f);
  EXPECT_EQ(p.mFadeIn, 1.0f);
  EXPECT_EQ(p.mHold, 1.0f);
  EXPECT_EQ(p.mFadeOut, 1.0f);
}

TEST_F(BurstParticle, PhasesAdvanceOnePerUpdateAndMotionWaitsForTheFadeIn) {
  // The phases end at 0.5, 0.75, 1.0 and 1.5 s. Quarters are exact in binary, so the second update
  // lands exactly on the 0.5 s delay, and reaching the limit is enough to leave a phase. Whether
  // an update moves the particle depends on the phase it starts in: the second ends in the fade-in
  // but began waiting, so it moves nothing, while the sixth moves it and then kills it.
  TSpriteParticle p = Timed(0.5f, 0.25f, 0.25f, 0.5f);
  // Phase after each 0.25 s update, and whether that update moved it.
  const struct {
    int phase;
    bool moves;
  } steps[] = {{0, false}, {1, false}, {2, true}, {3, true}, {3, true}, {4, true}, {4, false}};
  TVec2 position = p.mPosition;
  TVec2 velocity = p.mVelocity;
  float scale = p.mScale;
  float angle = p.mAngle;
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE("update " + std::to_string(i + 1));
    p.Update(0.25f);
    EXPECT_EQ(p.mPhase, steps[i].phase);
    if (steps[i].moves) {
      // Position from the velocity before the step.
      position = TVec2(position.x + 0.25f * velocity.x, position.y + 0.25f * velocity.y);
      // Velocity changes only after the position has used it. The first move goes from (10, 20) to
      // (11, 18) and leaves velocity (4.5, -6.5); the second reaches (12.125, 16.375).
      velocity = TVec2(velocity.x + 0.25f * 2.0f, velocity.y + 0.25f * 6.0f);
      scale += 0.25f * 0.5f;
      angle += 0.25f;
    }
    EXPECT_FLOAT_EQ(p.mPosition.x, position.x);
    EXPECT_FLOAT_EQ(p.mPosition.y, position.y);
    EXPECT_FLOAT_EQ(p.mVelocity.x, velocity.x);
    EXPECT_FLOAT_EQ(p.mVelocity.y, velocity.y);
    EXPECT_FLOAT_EQ(p.mScale, scale);
    EXPECT_FLOAT_EQ(p.mAngle, angle);
    EXPECT_EQ(p.IsAlive(), i < 5) << "dies at 1.5 s";
    if (i == 5) {
      EXPECT_EQ(p.mPhaseTime, 0.0f);
    }
  }
}

TEST_F(BurstParticle, PhaseTimeCarriesOverAndALongStepMovesOnePhase) {
  // An update adds its time, then leaves at most one phase and subtracts that phase's length. So
  // 0.3 - 0.25 leaves 0.05, and 10.05 - 1 leaves 9.05 in the hold, though that would cover the
  // remaining phases too.
  TSpriteParticle p = Timed(0.25f, 1.0f, 1.0f, 1.0f);
  p.Update(0.3f);
  EXPECT_EQ(p.mPhase, TSpriteParticle::kFadingIn);
  EXPECT_NEAR(p.mPhaseTime, 0.05f, 1e-6);
  p.Update(10.0f);
  EXPECT_EQ(p.mPhase, TSpriteParticle::kHolding);
  EXPECT_NEAR(p.mPhaseTime, 9.05f, 1e-5);
  // No time passes, yet the 9.05 s carried over already exceeds the 1 s hold, so the phase still
  // advances.
  p.Update(0.0f);
  EXPECT_EQ(p.mPhase, TSpriteParticle::kFadingOut);
  EXPECT_NEAR(p.mPhaseTime, 8.05f, 1e-5);
  p.Update(0.0f);
  EXPECT_EQ(p.mPhase, TSpriteParticle::kDead);
  p.Update(1.0f);
  EXPECT_EQ(p.mPhase, TSpriteParticle::kDead) << "never back";
}

TEST_F(BurstParticle, AngleStaysWithinOneTurn) {
  // The wrap keeps the sign, as fmod does: 0.5 + 15 = 15.5 becomes about 2.93, while -0.2 - 2 =
  // -2.2 stays negative instead of moving up into 0 to one turn.
  const struct {
    float angle, spin, expected;
  } cases[] = {
      {6.0f, 1.0f, std::fmod(6.5f, kTurn)},
      {0.5f, 30.0f, std::fmod(15.5f, kTurn)},
      {-0.2f, -4.0f, std::fmod(-2.2f, kTurn)},
  };
  for (const auto& c : cases) {
    TSpriteParticle p(TSprite::Create(0), TColor(1, 1, 1, 1), TVec2(), 1, TVec2(), TVec2(), c.angle, c.spin, 0, 1,
                      1, 1, 0);
    // Even a delay of 0 takes an update to leave, and an update that starts in waiting does not
    // turn the particle. Without this one, the half second below would add no spin.
    p.Update(0.0f);  // waiting -> fading in
    p.Update(0.5f);
    EXPECT_NEAR(p.mAngle, c.expected, 1e-5) << c.angle << " + 0.5 x " << c.spin;
    EXPECT_LT(std::fabs(p.mAngle), kTurn);
  }
}

TEST_F(BurstParticle, CurrentTintFadesByPhase) {
  const TColor tint(0.2f, 0.4f, 0.6f, 0.8f);
  // Only alpha fades, as a share of the tint's own 0.8: 0.5 s into a 2 s fade-in gives 0.25 x 0.8
  // = 0.2, and 0.25 s into a 1 s fade-out gives 0.75 x 0.8 = 0.6.
  const struct {
    int phase;
    float phaseTime, fadeIn, fadeOut, alpha;
    bool colour;  // r, g, b are the tint's, else all zero
  } cases[] = {
      {0, 0.3f, 1, 1, 0, false},
      {1, 0.0f, 1, 1, 0, true},
      {1, 0.5f, 2, 1, 0.2f, true},
      {1, 3.0f, 2, 1, 0.8f, true},   // past the fade: held at full
      {2, 7.0f, 1, 1, 0.8f, true},
      {3, 0.25f, 1, 1, 0.6f, true},
      {3, 2.0f, 1, 1, 0.0f, true},   // past the fade: held at none
      {4, 0.0f, 1, 1, 0, false},
      // A fade of no length is done at once.
      {1, 0.0f, 0, 1, 0.8f, true},
      {3, 0.0f, 1, 0, 0.0f, true},
  };
  for (const auto& c : cases) {
    TSpriteParticle p = Timed(0, c.fadeIn, 1, c.fadeOut, tint);
    p.mPhase = c.phase;
    // Times past the end of a fade do occur in a life: a long step carries its surplus over, like
    // the 8.05 s found in a 1 s fade-out above.
    p.mPhaseTime = c.phaseTime;
    const TColor now = p.GetCurrentTint();
    const std::string label = "phase " + std::to_string(c.phase) + " at " + std::to_string(c.phaseTime) +
                              " fades " + std::to_string(c.fadeIn) + "/" + std::to_string(c.fadeOut);
    EXPECT_NEAR(now.alpha, c.alpha, 1e-6) << label;
    EXPECT_FLOAT_EQ(now.red, c.colour ? tint.red : 0.0f) << label;
    EXPECT_FLOAT_EQ(now.green, c.colour ? tint.green : 0.0f) << label;
    EXPECT_FLOAT_EQ(now.blue, c.colour ? tint.blue : 0.0f) << label;
  }
}

TEST_F(BurstParticle, ZeroFadesNeverGiveANonNumberAlongALife) {
  TSpriteParticle p = Timed(0, 0, 0.5f, 0);
  std::string phases;
  // The count bounds the loop, since updates of no time can never finish the 0.5 s hold.
  for (int i = 0; i < 6 && p.IsAlive(); ++i) {
    p.Update(0.0f);
    phases += std::to_string(p.mPhase);
    const float alpha = p.GetCurrentTint().alpha;
    EXPECT_FALSE(std::isnan(alpha)) << "phase " << p.mPhase;
    // Here the elapsed time and the fade's length are both 0, and a plain division would give 0/0.
    // The fade-in must count as complete instead.
    if (p.mPhase == TSpriteParticle::kFadingIn) {
      EXPECT_EQ(alpha, 1.0f);
    }
  }
  // The hold is not of zero length: holding waits for its 0.5 s.
  EXPECT_EQ(phases, "122222");
  p.Update(0.5f);
  EXPECT_EQ(p.mPhase, TSpriteParticle::kFadingOut);
  EXPECT_EQ(p.GetCurrentTint().alpha, 0.0f);
  p.Update(0.0f);
  EXPECT_FALSE(p.IsAlive());
}

// Drawn through the engine and read back.
class BurstParticleDraw : public gameplaytest::GameplayTest {};

TEST_F(BurstParticleDraw, DrawsTheSharedSpriteTurnedScaledAndTintedWhereTheParticleIs) {
  // A long, thin white bar makes turning and scaling visible at single pixels, and white lets the
  // tint show unchanged. Centred on (100, 80), it covers x 80 to 120 and y 78 to 82.
  const std::shared_ptr<TSprite> bar = TSprite::Create(0, Solid(40, 4, 0xFFFFFFFF));
  const TColor red(1, 0, 0, 1);
  auto particle = [&](float angle, float scale) {
    auto p = std::make_shared<TSpriteParticle>(bar, red, TVec2(100, 80), scale, TVec2(), TVec2(), angle, 0.0f, 0.0f,
                                               1.0f, 1.0f, 1.0f, 0.0f);
    // Setting the phase directly gives the full tint without updates; a new particle would still
    // be waiting and draw nothing.
    p->mPhase = TSpriteParticle::kHolding;
    return p;
  };
  // Pixels read back with red in the highest byte and alpha in the lowest.
  const uint32_t kRed = 0xFF0000FF;
  const uint32_t kBlack = 0x000000FF;
  {
    auto p = particle(0, 1);
    Draw([&] { p->Draw(TDrawSpec()); });
    EXPECT_EQ(Pixel(100, 80), kRed);
    EXPECT_EQ(Pixel(115, 80), kRed);
    EXPECT_EQ(Pixel(125, 80), kBlack) << "half of 40 wide";
    EXPECT_EQ(Pixel(100, 90), kBlack);
    // The shared sprite keeps its own colour for anyone else.
    EXPECT_FLOAT_EQ(bar->mDrawSpec.mTint.green, 1.0f);
  }
  {
    auto p = particle(0, 2);
    Draw([&] { p->Draw(TDrawSpec()); });
    // At scale 2 the bar reaches 40 to each side, so x = 135 is inside; at scale 1 it ended at
    // 120.
    EXPECT_EQ(Pixel(135, 80), kRed) << "twice as long";
  }
  {
    // A quarter turn clockwise on screen (y grows downward).
    auto p = particle(kTurn / 4, 1);
    Draw([&] { p->Draw(TDrawSpec()); });
    // Turned, the bar covers y 60 to 100 in a narrow column at x = 100, so the point that was red
    // at x = 115 is now clear of it.
    EXPECT_EQ(Pixel(100, 95), kRed);
    EXPECT_EQ(Pixel(115, 80), kBlack);
  }
  {
    // Placed under the parent's translation; the parent's alpha does not
    // count, the particle's fade does.
    auto p = particle(0, 1);
    TDrawSpec parent(TVec2(30, 50), 0.1f, 1.0f, 0);
    Draw([&] { p->Draw(parent); });
    // 100 + 30 and 80 + 50. Full red also shows that the parent's 0.1 was not multiplied in.
    EXPECT_EQ(Pixel(130, 130), kRed);
    EXPECT_EQ(Pixel(100, 80), kBlack);
  }
  {
    auto p = particle(0, 1);
    p->mPhase = TSpriteParticle::kFadingOut;
    // Half of the 1 s fade-out leaves alpha 0.5, and red at half strength over black is about 128.
    p->mPhaseTime = 0.5f;
    Draw([&] { p->Draw(TDrawSpec()); });
    EXPECT_NEAR(gameplaytest::Red(Pixel(100, 80)), 128, 2) << "half faded over black";
    EXPECT_EQ(gameplaytest::Green(Pixel(100, 80)), 0);
  }
  for (int phase : {TSpriteParticle::kWaiting, TSpriteParticle::kDead}) {
    auto p = particle(0, 1);
    p->mPhase = phase;
    Draw([&] { p->Draw(TDrawSpec()); });
    EXPECT_EQ(Pixel(100, 80), kBlack) << "phase " << phase;
  }
}

}  // namespace
