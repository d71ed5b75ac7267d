// The twenty process kinds as a particle script uses them: each is queued
// on a field of one particle with known fields, under a seeded generator,
// and the field is read back.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "compat/cv35/lua_particle_system.h"
#include "core/lua/script.h"
#include "core/services.h"

namespace {

using namespace CV52;
using namespace CV35;

// Fixture for tests that run one particle through queued processes. A test takes a particle from
// Fresh(), queues processes with Run(), calls ProcessParticles() and then reads the particle's
// fields. Holding the pool at one particle makes it plain which particle a process acted on.
class ParticleProcesses : public ::testing::Test {
 protected:
  void SetUp() override {
    // Services are reset on both sides of each test, so nothing registered by one test reaches the
    // next.
    TEngineServices::Reset();
    mSystem = std::make_unique<TLuaParticleSystem>();
    // The generator is reached through a global function and outlives the system, so it is seeded
    // again for each test. Random results then don't depend on which tests ran before.
    jxParticleRandom()->Seed(777u);
    Run("SetNumParticles(1) SetTexture('none')");
  }
  void TearDown() override {
    // The system goes first, while the services it was used with are still in place.
    mSystem.reset();
    TEngineServices::Reset();
  }
  // ASSERT_EQ leaves only this function: after a failed script the calling test is marked failed
  // but carries on.
  void Run(const std::string& lua) { ASSERT_EQ(mSystem->GetScript()->DoLuaString(str(lua.c_str())), 0) << lua; }
  // One fresh particle with the creation defaults, then `setup` applied.
  TParticle* Fresh(const std::function<void(TParticle&)>& setup) {
    // With a pool of one, the next CreateParticles(1) has a particle to hand out only once the old
    // one is back.
    Run("SetTexture('none')");  // returns any particle to the pool
    Run("CreateParticles(1)");
    TParticle* p = nullptr;
    // At most one particle is live, so the last one visited is the one just made. If there is
    // none, p stays null and the caller can assert on it; ASSERT itself can't be used in a
    // function that returns a value.
    mSystem->ForEach(0, [&](TParticle* q) { p = q; });
    if (p && setup) setup(*p);
    return p;
  }

  std::unique_ptr<TLuaParticleSystem> mSystem;
};

TEST_F(ParticleProcesses, EachKindWritesItsField) {
  struct Case {
    const char* name;
    std::function<void(TParticle&)> setup;
    const char* lua;
    int ms;
    std::function<void(const TParticle&)> check;
  };
  // Some expected values rest on rounding or on argument order. Colours pack as alpha, red, green,
  // blue, and 0.5 becomes 127 (0x7F) because 127.5 is cut, not rounded. cFade ends on its first
  // colour and starts from its last. fScale takes a start value, then pairs of duration and value:
  // at age 150, the list 0, 100, 1, 100, 3 is halfway from 1 to 3, giving 2. Past the last segment
  // the field keeps its old value, here 7.
  const Case cases[] = {
      {"vConstant", nullptr, "DoPosition('vConstant', Vec3(1, 2, 3))", 16,
       [](const TParticle& p) { EXPECT_EQ(p.mPosition.z, 3.0f); }},
      {"vRange equal ends", nullptr, "DoVelocity('vRange', Vec3(4, 5, 6), Vec3(4, 5, 6))", 16,
       [](const TParticle& p) { EXPECT_EQ(p.mVelocity.y, 5.0f); }},
      {"iConstant", nullptr, "DoAge('iConstant', 42.9)", 16, [](const TParticle& p) { EXPECT_EQ(p.mAge, 42); }},
      {"iAge", [](TParticle& p) { p.mAge = 100; }, "DoAge('iAge')", 20,
       [](const TParticle& p) { EXPECT_EQ(p.mAge, 120); }},
      {"iRange 3..3", nullptr, "DoFrame('iRange', 3, 3)", 16, [](const TParticle& p) { EXPECT_EQ(p.mFrame, 3); }},
      {"cConstant", nullptr, "DoColor('cConstant', Color(1, 0, 0.5, 1))", 16,
       [](const TParticle& p) { EXPECT_EQ(p.mColor.mColor, 0xFFFF007Fu); }},
      {"cRange equal colours", nullptr, "DoSpecular('cRange', Color(0, 1, 0, 0.5), Color(0, 1, 0, 0.5))", 16,
       [](const TParticle& p) { EXPECT_EQ(p.mSpecular.mColor, 0x7F00FF00u); }},
      {"cFade at half way", [](TParticle& p) { p.mAge = 50; },
       "DoColor('cFade', Color(1, 1, 1, 1), 100, Color(0, 0, 0, 0))", 16,
       [](const TParticle& p) { EXPECT_EQ(p.mColor.mColor, 0x7F7F7F7Fu); }},
      {"cFade past the end", [](TParticle& p) { p.mAge = 150; },
       "DoColor('cFade', Color(1, 1, 1, 1), 100, Color(0, 0, 0, 0))", 16,
       [](const TParticle& p) { EXPECT_EQ(p.mColor.mColor, 0xFFFFFFFFu); }},
      {"fConstant", nullptr, "DoScale('fConstant', 0.25)", 16, [](const TParticle& p) { EXPECT_EQ(p.mScale, 0.25f); }},
      {"fScale at 50", [](TParticle& p) { p.mAge = 50; }, "DoScale('fScale', 0, 100, 1)", 16,
       [](const TParticle& p) { EXPECT_FLOAT_EQ(p.mScale, 0.5f); }},
      {"fScale second segment", [](TParticle& p) { p.mAge = 150; }, "DoScale('fScale', 0, 100, 1, 100, 3)", 16,
       [](const TParticle& p) { EXPECT_FLOAT_EQ(p.mScale, 2.0f); }},
      {"fScale from 100 on", [](TParticle& p) { p.mAge = 100, p.mScale = 7; }, "DoScale('fScale', 0, 100, 1)", 16,
       [](const TParticle& p) { EXPECT_EQ(p.mScale, 7.0f); }},
      {"fScale duration 0 ends the list", [](TParticle& p) { p.mAge = 50, p.mScale = 7; },
       "DoScale('fScale', 0, 0, 1)", 16, [](const TParticle& p) { EXPECT_EQ(p.mScale, 7.0f); }},
      {"fScale single value", [](TParticle& p) { p.mScale = 7; }, "DoScale('fScale', 3)", 16,
       [](const TParticle& p) { EXPECT_EQ(p.mScale, 7.0f); }},
      {"vNormalizeVelocity", [](TParticle& p) { p.mVelocity = TVec3(3, 4, 9); },
       "DoUp('vNormalizeVelocity', Vec3(2, 2, 2))", 16,
       [](const TParticle& p) {
         // Only x and y count towards the length: (3, 4) has length 5, giving (0.6, 0.8), which is
         // scaled by 2 and turned to point against the velocity. The velocity's z of 9 is dropped.
         EXPECT_FLOAT_EQ(p.mUp.x, -1.2f);
         EXPECT_FLOAT_EQ(p.mUp.y, -1.6f);
         EXPECT_EQ(p.mUp.z, 0.0f);
       }},
      {"vRadius 0 gives the centre", nullptr, "DoPosition('vRadius', 0, Vec3(5, 6, 7), Vec3(1, 1, 1))", 16,
       [](const TParticle& p) {
         EXPECT_FLOAT_EQ(p.mPosition.x, 5.0f);
         EXPECT_FLOAT_EQ(p.mPosition.y, 6.0f);
         EXPECT_EQ(p.mPosition.z, 7.0f);
       }},
      {"vRadius 10", nullptr, "DoPosition('vRadius', 10, Vec3(5, 6, 7))", 16,
       [](const TParticle& p) {
         // The direction is random, so only the distance from the centre in x and y can be
         // checked.
         EXPECT_NEAR(std::hypot(p.mPosition.x - 5, p.mPosition.y - 6), 10.0, 1e-4);
       }},
      {"vOscillate at the start", [](TParticle& p) { p.mUp = TVec3(1, 1, 2); },
       "DoPosition('vOscillate', Vec3(0, 0, 1), Vec3(10, 20, 0), 101)", 16,
       [](const TParticle& p) {
         // x and y are mUp's 1 times the swing of 10 and 20. The 3 in z is the first vector's 1
         // plus mUp's 2.
         EXPECT_FLOAT_EQ(p.mPosition.x, 10.0f);
         EXPECT_FLOAT_EQ(p.mPosition.y, 20.0f);
         EXPECT_FLOAT_EQ(p.mPosition.z, 3.0f);
       }},
      {"vOscillate half way", [](TParticle& p) { p.mUp = TVec3(1, 0.5f, 0), p.mAge = 151; },
       "DoPosition('vOscillate', Vec3(0, 0, 0), Vec3(10, 20, 0), 101)", 16,
       [](const TParticle& p) {
         // Age 151 wraps at 101 to 50, which is half of 100, so the swing is at its opposite end:
         // -10 times 1 and -20 times 0.5.
         EXPECT_FLOAT_EQ(p.mPosition.x, -10.0f);
         EXPECT_FLOAT_EQ(p.mPosition.y, -10.0f);
       }},
      {"vAdd", [](TParticle& p) { p.mVelocity = TVec3(1, 1, 1); }, "DoVelocity('vAdd', Vec3(10, -20, 0))", 250,
       [](const TParticle& p) {
         // The amount is per second: 250 ms adds a quarter of it, so 1 + 2.5 and 1 - 5.
         EXPECT_FLOAT_EQ(p.mVelocity.x, 3.5f);
         EXPECT_FLOAT_EQ(p.mVelocity.y, -4.0f);
         EXPECT_FLOAT_EQ(p.mVelocity.z, 1.0f);
       }},
      {"vRotate a quarter turn", [](TParticle& p) { p.mExtra1 = 0.7f; }, "DoUp('vRotate', 1, 0)", 250,
       [](const TParticle& p) {
         // One turn per second for 250 ms is a quarter turn. The second argument is 0, so the 0.7
         // in mExtra1 has no effect.
         EXPECT_NEAR(p.mUp.x, -1.0, 1e-6);
         EXPECT_NEAR(p.mUp.y, 0.0, 1e-6);
       }},
      {"vRotate spread by mExtra1", [](TParticle& p) { p.mExtra1 = 0.5f, p.mUp = TVec3(0, -3, 5); },
       "DoUp('vRotate', 0, 2)", 250,
       [](const TParticle& p) {
         // The rate is 0 + 2 * 0.5, again one turn per second. The length of 3 in x and y is not
         // kept: the result has length 1, while z passes through.
         EXPECT_NEAR(p.mUp.x, -1.0, 1e-6);
         EXPECT_NEAR(p.mUp.y, 0.0, 1e-6);
         EXPECT_EQ(p.mUp.z, 5.0f);
       }},
      {"move", [](TParticle& p) { p.mVelocity = TVec3(10, 20, 0), p.mPosition = TVec3(1, 1, 0); }, "Do('move')", 500,
       [](const TParticle& p) {
         EXPECT_FLOAT_EQ(p.mPosition.x, 6.0f);
         EXPECT_FLOAT_EQ(p.mPosition.y, 11.0f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TParticle* p = Fresh(c.setup);
    ASSERT_NE(p, nullptr);
    Run(c.lua);
    // Exactly one entry also shows that no process from an earlier case is still queued.
    ASSERT_EQ(mSystem->GetQueueLength(), 1u);
    mSystem->ProcessParticles(c.ms);
    // Checked before p is read, since a particle that was removed would no longer hold a result.
    ASSERT_EQ(mSystem->GetLiveCount(), 1);
    c.check(*p);
  }
}

TEST_F(ParticleProcesses, TasksDecideTheParticlesFate) {
  struct Case {
    const char* lua;
    float y;
    int age;
    bool kept;
  };
  // Both limits are inclusive: age 1000 stays and 1001 goes. clipy acts on the whole part of its
  // limit, so 479.5 is removed although it is below 479.9.
  const Case cases[] = {
      {"Do('expire', 1000)", 0, 1000, true},   {"Do('expire', 1000)", 0, 1001, false},
      {"Do('clipy', 479.9)", 479.0f, 0, true}, {"Do('clipy', 479.9)", 479.5f, 0, false},
      {"Do('move')", 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lua);
    Fresh([&](TParticle& p) { p.mPosition.y = c.y, p.mAge = c.age; });
    Run(c.lua);
    mSystem->ProcessParticles(16);
    EXPECT_EQ(mSystem->GetLiveCount(), c.kept ? 1 : 0);
  }
}

TEST_F(ParticleProcesses, RandomKindsStayInTheirRanges) {
  std::set<uint32_t> picked;
  for (int i = 0; i < 200; ++i) {
    TParticle* p = Fresh(nullptr);
    // Each process writes a different field, so all five can share one pass without disturbing
    // each other.
    Run("DoColor('cSelect', Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1))"
        "DoScale('fRange', 2, 3) DoVelocity('vRange', Vec3(-1, 0, 5), Vec3(1, 0, 6)) DoFrame('iRange', -2, 2)"
        "DoSpecular('cRange', Color(0, 0.2, 0, 0), Color(0, 0.4, 0, 0))");
    mSystem->ProcessParticles(16);
    picked.insert(p->mColor.mColor);
    EXPECT_GE(p->mScale, 2.0f);
    // fRange is held to less than its upper end, while the vector and integer ranges may reach
    // theirs.
    EXPECT_LT(p->mScale, 3.0f);
    EXPECT_GE(p->mVelocity.x, -1.0f);
    EXPECT_LE(p->mVelocity.x, 1.0f);
    EXPECT_GE(p->mVelocity.z, 5.0f);
    EXPECT_LE(p->mVelocity.z, 6.0f);
    EXPECT_GE(p->mFrame, -2);
    EXPECT_LE(p->mFrame, 2);
    // Green 0.2 and 0.4 of 255 are 51 and 102. The other channels are 0 at both ends, so the mask
    // below must find nothing in them.
    EXPECT_GE(p->mSpecular.Green(), 51);
    EXPECT_LE(p->mSpecular.Green(), 102);
    EXPECT_EQ(p->mSpecular.mColor & 0xFFFF00FFu, 0u);
  }
  // Equality demands both that each of the three colours turned up within the 200 rounds and that
  // no blend of them ever did.
  EXPECT_EQ(picked, (std::set<uint32_t>{0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu}));
}

TEST_F(ParticleProcesses, KindsBelongToTheirFamilies) {
  const struct {
    const char* kind;
    const char* type;
    // A function pointer rather than a stored id, so the id is asked for when the check runs.
    int (*family)();
  } cases[] = {
      {"vConstant", "TVecConstant", &TProcessVec::ClassId},
      {"vRange", "TVecRange", &TProcessVec::ClassId},
      {"iConstant", "TIntConstant", &TProcessInt::ClassId},
      {"iAge", "TIntAge", &TProcessInt::ClassId},
      {"iRange", "TIntRange", &TProcessInt::ClassId},
      {"cConstant", "TColorConstant", &TProcessColor::ClassId},
      {"cRange", "TColorRange", &TProcessColor::ClassId},
      {"cSelect", "TColorSelect", &TProcessColor::ClassId},
      {"cFade", "TColorFade", &TProcessColor::ClassId},
      {"fConstant", "TFloatConstant", &TProcessFloat::ClassId},
      {"fRange", "TFloatRange", &TProcessFloat::ClassId},
      {"fScale", "TFloatScale", &TProcessFloat::ClassId},
      {"vNormalizeVelocity", "TVecNormalizeVelocity", &TProcessVec::ClassId},
      {"vRadius", "TVecRadius", &TProcessVec::ClassId},
      {"vOscillate", "TVecOscillate", &TProcessVec::ClassId},
      {"vAdd", "TVecAdd", &TProcessVec::ClassId},
      {"vRotate", "TVecRotate", &TProcessVec::ClassId},
      {"move", "TMove", &TProcessTask::ClassId},
      {"clipy", "TClipY", &TProcessTask::ClassId},
      {"expire", "TExpire", &TProcessTask::ClassId},
  };
  int (*const families[])() = {&TProcessVec::ClassId, &TProcessInt::ClassId, &TProcessFloat::ClassId,
                               &TProcessColor::ClassId, &TProcessTask::ClassId};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // GetProcess() hands over a raw pointer, and the test deletes the process through its base
    // class.
    std::unique_ptr<TProcessValue> process(mSystem->GetProcess(str(c.kind)));
    ASSERT_NE(process, nullptr);
    EXPECT_STREQ(process->GetTypeName(), c.type);
    EXPECT_TRUE(process->IsKindOf(TProcessValue::ClassId()));
    // Checks all five families, so a kind must belong to its own and to none of the other four.
    for (auto family : families) EXPECT_EQ(process->IsKindOf(family()), family == c.family);
  }
}

}  // namespace
