// The Lua particle system without drawing: script loading, the creation
// slots and their defaults, the pool and its lists, the update queue, the
// overall alpha, the API chunk's generator and timeout, and the guards for
// what scripts are not supposed to do.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "compat/cv35/lua_particle_system.h"
#include "core/debug.h"
#include "core/lua/script.h"
#include "core/services.h"

namespace {

using namespace CV52;
using namespace CV35;

class LuaParticles : public ::testing::Test {
 protected:
  void SetUp() override {
    TEngineServices::Reset();
    mSystem = std::make_unique<TLuaParticleSystem>();
    gRandom->Seed(20240611u);
  }
  void TearDown() override {
    mSystem.reset();
    TEngineServices::Reset();
  }
  void Run(const std::string& lua) { ASSERT_EQ(mSystem->GetScript()->DoLuaString(str(lua.c_str())), 0) << lua; }
  double Number(const char* global) { return mSystem->GetScript()->GetGlobalNumber(str(global)); }
  // The particles of a layer, newest first.
  std::vector<TParticle*> Layer(int layer) {
    std::vector<TParticle*> out;
    mSystem->ForEach(layer, [&](TParticle* p) { out.push_back(p); });
    return out;
  }
  // A pool and `textures` layers whose textures are not files (empty
  // handles: the lists work all the same).
  void Pool(int particles, int textures = 1) {
    Run("SetNumParticles(" + std::to_string(particles) + ")");
    for (int i = 0; i < textures; ++i) Run(std::string("SetTexture('none") + std::to_string(i) + "', true)");
  }

  std::unique_ptr<TLuaParticleSystem> mSystem;
};

TEST_F(LuaParticles, InitTakesAnyTextContainingDotLuaAsAFileName) {
  struct Case {
    const char* text;
    bool ok;
    double marker;  // the global `marker` afterwards
  };
  const Case cases[] = {
      {"marker = 1", true, 1},
      {"marker = 2 -- comment.lua", false, 0},
      {"missing.lua", false, 0},
      {"function Init() marker = 3 end", true, 3},
  };
  for (const Case& c : cases) {
    mSystem = std::make_unique<TLuaParticleSystem>();
    mSystem->SetDone();
    EXPECT_EQ(mSystem->Init(str(c.text)), c.ok) << c.text;
    EXPECT_EQ(Number("marker"), c.marker) << c.text;
    EXPECT_EQ(mSystem->IsDone(), !c.ok) << c.text << ": Init clears the done flag only when it ran";
  }
}

TEST_F(LuaParticles, ANewParticleHasTheCreationDefaults) {
  Pool(4);
  ASSERT_EQ(mSystem->CreateParticles(1), 1);
  const std::vector<TParticle*> live = Layer(0);
  ASSERT_EQ(live.size(), 1u);
  const TParticle& p = *live[0];
  EXPECT_EQ(p.mPosition.x, 0.0f);
  EXPECT_EQ(p.mPosition.y, 0.0f);
  EXPECT_EQ(p.mPosition.z, 0.0f);
  EXPECT_EQ(p.mVelocity.x, 0.0f);
  EXPECT_EQ(p.mVelocity.y, 0.0f);
  EXPECT_EQ(p.mColor.mColor, 0xFFFFFFFFu);
  EXPECT_EQ(p.mSpecular.mColor, 0xFF000000u);
  EXPECT_EQ(p.mAge, 0);
  EXPECT_EQ(p.mFrame, 0);
  EXPECT_EQ(p.mScale, 1.0f);
  EXPECT_EQ(p.mUp.x, 0.0f);
  EXPECT_EQ(p.mUp.y, -1.0f);
  EXPECT_EQ(p.mUp.z, 0.0f);
  EXPECT_EQ(p.mExtra1, 0.0f);
  EXPECT_EQ(mSystem->GetCreationProcess(6), nullptr) << "mExtra1 has no creation process by default";
}

TEST_F(LuaParticles, CreationStopsWhenThePoolRunsOutAndSlotsRunInOrder) {
  Pool(3);
  // The frame reads the age set before it; the kind is named or defaulted.
  Run("InitAge('iConstant', 7) InitScale(2.5) InitPosition('vRange', Vec3(1, 2, 3), Vec3(1, 2, 3))");
  Run("CreateParticles(5)");
  EXPECT_EQ(mSystem->GetCount(0), 3);
  EXPECT_EQ(mSystem->GetFreeCount(), 0);
  for (TParticle* p : Layer(0)) {
    EXPECT_EQ(p->mAge, 7);
    EXPECT_EQ(p->mScale, 2.5f);
    EXPECT_EQ(p->mPosition.y, 2.0f);
  }
}

TEST_F(LuaParticles, AProcessThatEndsAParticleSkipsTheLaterOnes) {
  Pool(4);
  Run("InitAge(2000) CreateParticles(1) InitAge(10) CreateParticles(1)");
  ASSERT_EQ(mSystem->GetCount(0), 2);
  Run("Do('expire', 1000) DoAge('iConstant', 5)");
  EXPECT_EQ(mSystem->GetQueueLength(), 2u);
  mSystem->ProcessParticles(16);
  EXPECT_EQ(mSystem->GetQueueLength(), 0u) << "the queue is emptied after processing";
  const std::vector<TParticle*> live = Layer(0);
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(live[0]->mAge, 5);
  // The removed record went back to the front of the free list untouched
  // by the process queued after the one that ended it.
  TParticle* removed = mSystem->NewParticle();
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(removed->mAge, 2000);
}

// Every particle gets the queued processes in queue order, and the shared
// generator's draws go particle by particle, newest first: with two random
// kinds queued, and with one random kind after a task that ends a particle
// (which gets no draw).
TEST_F(LuaParticles, RandomDrawsGoParticleByParticleInQueueOrder) {
  auto fraction = [](TRandom& r) { return static_cast<float>(0.0 + (10.0 - 0.0) * (r.Rand32() * (1.0 / 4294967296.0))); };
  struct Case {
    const char* name;
    const char* queue;
    bool positionDrawn;  // the queue draws position x, y, z first
    bool velocityDrawn;  // then velocity x, y, z
    bool middleEnds;     // "expire" ends the middle particle first
  };
  const Case cases[] = {
      {"two random kinds", "DoPosition('vRange', Vec3(0, 0, 0), Vec3(10, 10, 10)) "
                           "DoVelocity('vRange', Vec3(0, 0, 0), Vec3(10, 10, 10))",
       true, true, false},
      {"one after an ending task", "Do('expire', 100) DoVelocity('vRange', Vec3(0, 0, 0), Vec3(10, 10, 10))", false,
       true, true},
  };
  for (const Case& c : cases) {
    mSystem = std::make_unique<TLuaParticleSystem>();
    Pool(4);
    Run("InitAge(0) CreateParticles(1) InitAge(500) CreateParticles(1) InitAge(0) CreateParticles(1)");
    const std::vector<TParticle*> before = Layer(0);
    ASSERT_EQ(before.size(), 3u);
    gRandom->Seed(99u);
    TRandom expected;
    expected.Seed(99u);
    Run(c.queue);
    mSystem->ProcessParticles(16);
    const std::vector<TParticle*> after = Layer(0);
    ASSERT_EQ(after.size(), c.middleEnds ? 2u : 3u) << c.name;
    for (TParticle* p : before) {
      if (c.middleEnds && p == before[1]) continue;
      SCOPED_TRACE(c.name);
      if (c.positionDrawn) {
        EXPECT_EQ(p->mPosition.x, fraction(expected));
        EXPECT_EQ(p->mPosition.y, fraction(expected));
        EXPECT_EQ(p->mPosition.z, fraction(expected));
      }
      if (c.velocityDrawn) {
        EXPECT_EQ(p->mVelocity.x, fraction(expected));
        EXPECT_EQ(p->mVelocity.y, fraction(expected));
        EXPECT_EQ(p->mVelocity.z, fraction(expected));
      }
    }
    if (c.middleEnds) {
      EXPECT_EQ(after[0], before[0]) << "the list keeps its order";
      EXPECT_EQ(after[1], before[2]);
      EXPECT_EQ(before[1]->mVelocity.x, 0.0f) << "an ended particle gets no draw";
      EXPECT_EQ(mSystem->NewParticle(), before[1]) << "the ended record is handed out first";
    }
  }
}

// Parameter tables are read as ordinary Lua reads: a table or an element
// with an __index metamethod gives what the metamethod answers.
TEST_F(LuaParticles, ParametersAreReadThroughMetatables) {
  Pool(2);
  Run("CreateParticles(1)");
  Run("_DoScale('fConstant', setmetatable({}, { __index = function(t, k) return 0.25 end }))");
  Run("_DoPosition('vConstant', { setmetatable({}, { __index = function(t, k) return k * 2 end }) })");
  Run("_DoColor('cConstant', setmetatable({}, { __index = function(t, k) return { 1, 0, 0, 1 } end }))");
  mSystem->ProcessParticles(16);
  const TParticle& p = *Layer(0)[0];
  EXPECT_EQ(p.mScale, 0.25f);
  EXPECT_EQ(p.mPosition.x, 2.0f);
  EXPECT_EQ(p.mPosition.y, 4.0f);
  EXPECT_EQ(p.mPosition.z, 6.0f);
  EXPECT_EQ(p.mColor.mColor, 0xFFFF0000u);
}

// Queued processes are reused from update to update; one queued again with
// other parameters behaves as a new one.
TEST_F(LuaParticles, AProcessQueuedAgainKeepsNothingOfItsLastUse) {
  Pool(2);
  Run("InitAge(50) CreateParticles(1)");
  TParticle& p = *Layer(0)[0];
  for (int round = 0; round < 3; ++round) {
    Run("DoColor('cFade', Color(1, 1, 1, 1), 100, Color(0, 0, 0, 0)) DoScale('fScale', 0, 100, 1, 100, 3)");
    mSystem->ProcessParticles(16);
    EXPECT_EQ(p.mColor.mColor, 0x7F7F7F7Fu) << round;
    EXPECT_FLOAT_EQ(p.mScale, 0.5f) << round;
    // A single value never writes; fewer colours pick among fewer.
    p.mColor = TColor32(0x12345678u);
    p.mScale = 7;
    Run("DoColor('cFade', Color(1, 0, 0, 1)) DoScale('fScale', 2)");
    mSystem->ProcessParticles(16);
    EXPECT_EQ(p.mColor.mColor, 0x12345678u) << round;
    EXPECT_EQ(p.mScale, 7.0f) << round;
    Run("DoSpecular('cSelect', Color(0, 0, 1, 1), Color(0, 0, 1, 1), Color(0, 0, 1, 1))");
    mSystem->ProcessParticles(16);
    Run("DoSpecular('cSelect', Color(0, 1, 0, 1))");
    mSystem->ProcessParticles(16);
    EXPECT_EQ(p.mSpecular.mColor, 0xFF00FF00u) << round;
  }
}

TEST_F(LuaParticles, AScriptQueuesItsProcessesInEveryUpdate) {
  Pool(2);
  ASSERT_TRUE(mSystem->Init(str("function Init() CreateParticles(1) end\n"
                                "function Update(ms) if ms > 0 then DoAge('iAge') end end")));
  for (int i = 1; i <= 3; ++i) {
    mSystem->Update(20);
    EXPECT_EQ(Layer(0)[0]->mAge, 20 * i);
    EXPECT_EQ(mSystem->GetQueueLength(), 0u);
  }
  mSystem->Update(0);  // queues nothing: nothing runs
  EXPECT_EQ(Layer(0)[0]->mAge, 60);
}

TEST_F(LuaParticles, OverallAlphaIsClampedAndScalesOnlyTheAlphaByte) {
  const struct {
    float in, stored;
  } cases[] = {{1.5f, 1.0f}, {-2.0f, 0.0f}, {0.25f, 0.25f}, {NAN, 0.0f}};
  for (const auto& c : cases) {
    mSystem->SetAlpha(c.in);
    EXPECT_EQ(mSystem->GetAlpha(), c.stored) << c.in;
  }
  Pool(2);
  Run("InitColor(Color(0x11 / 255, 0x22 / 255, 0x33 / 255, 1)) CreateParticles(1)");
  mSystem->SetAlpha(0.5f);
  mSystem->ProcessParticles(10);
  EXPECT_EQ(Layer(0)[0]->mColor.mColor, 0x7F112233u);
  mSystem->ProcessParticles(10);
  EXPECT_EQ(Layer(0)[0]->mColor.mColor, 0x3F112233u) << "the overall alpha compounds on every update";
}

TEST_F(LuaParticles, TexturesAreAddedAndResetWithTheirParticles) {
  Run("SetNumParticles(6) SetTexture('a') SetTexture('b', true)");
  ASSERT_EQ(mSystem->GetTextureCount(), 2);
  EXPECT_EQ(mSystem->GetBlendMode(0), TEffect::kBlendAdditive);
  EXPECT_EQ(mSystem->GetBlendMode(1), TEffect::kBlendAdditive);
  Run("SetBlendMode(kBlendNormal) SetBlendMode(kBlendCopy, 1)");
  EXPECT_EQ(mSystem->GetBlendMode(0), TEffect::kBlendAlpha);
  EXPECT_EQ(mSystem->GetBlendMode(1), TEffect::kBlendReplace);
  Run("InitFrame(0) CreateParticles(2) InitFrame(1) CreateParticles(3)");
  EXPECT_EQ(mSystem->GetCount(0), 2);
  EXPECT_EQ(mSystem->GetCount(1), 3);
  EXPECT_EQ(mSystem->GetFreeCount(), 1);
  Run("SetTexture('c')");
  EXPECT_EQ(mSystem->GetTextureCount(), 1);
  EXPECT_EQ(mSystem->GetCount(0), 0);
  EXPECT_EQ(mSystem->GetFreeCount(), 6) << "every live particle went back to the pool";
  Run("SetNumParticles(4)");
  EXPECT_EQ(mSystem->GetFreeCount(), 4);
  EXPECT_EQ(mSystem->GetTextureCount(), 1) << "a new pool keeps the textures";
}

TEST_F(LuaParticles, AParticleKeepsItsCreationTexture) {
  Pool(4, 2);
  Run("CreateParticles(1) DoFrame('iConstant', 1) Process(10)");
  EXPECT_EQ(mSystem->GetCount(0), 1);
  EXPECT_EQ(mSystem->GetCount(1), 0);
  EXPECT_EQ(Layer(0)[0]->mFrame, 1);
}

TEST_F(LuaParticles, TheGeneratorEmitsWholeParticlesAndCarriesTheRest) {
  const struct {
    double rate;
    int ms;
    std::vector<int> expected;
  } cases[] = {
      {30, 50, {1, 2, 1, 2, 1, 2}},
      {10, 40, {0, 0, 1, 0, 1, 0, 0, 1}},
      {0, 40, {0, 0, 0}},
      {-5, 40, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    Run("g = NewParticleGenerator()");
    Run("same = (g == ParticlesPerSecond)");
    EXPECT_EQ(mSystem->GetScript()->DoLuaString(str("assert(same)")), 0);
    for (size_t i = 0; i < c.expected.size(); ++i) {
      Run("n = g(" + std::to_string(c.rate) + ", " + std::to_string(c.ms) + ")");
      EXPECT_EQ(Number("n"), c.expected[i]) << "rate " << c.rate << " call " << i;
    }
  }
}

TEST_F(LuaParticles, ATimeoutRunsOutAfterItsDuration) {
  Run("t = NewTimeout(100) r = {}");
  Run("for i = 1, 5 do r[i] = t(40) and 1 or 0 end");
  const int expected[] = {0, 0, 0, 1, 1};
  for (int i = 0; i < 5; ++i) {
    Run("v = r[" + std::to_string(i + 1) + "]");
    EXPECT_EQ(Number("v"), expected[i]) << "call " << i + 1;
  }
}

TEST_F(LuaParticles, SpawnCreatesThenCallsCreateAndGravityQueuesAnAdd) {
  Pool(4);
  Run("made = 0 function Create() made = made + 1 end Spawn(2) Gravity(100)");
  EXPECT_EQ(mSystem->GetCount(0), 2);
  EXPECT_EQ(Number("made"), 1);
  mSystem->ProcessParticles(500);
  for (TParticle* p : Layer(0)) EXPECT_FLOAT_EQ(p->mVelocity.y, 50.0f);
}

TEST_F(LuaParticles, WhatScriptsMustNotDoIsRefusedWithoutHarm) {
  TDbgCapture log;
  // No texture yet: a particle cannot join a list, so none is made.
  Run("SetNumParticles(3) CreateParticles(2)");
  EXPECT_EQ(mSystem->GetLiveCount(), 0);
  EXPECT_EQ(mSystem->GetFreeCount(), 3);
  // A creation frame that names no texture.
  Run("SetTexture('one') InitFrame(4) CreateParticles(2) InitFrame(-1) CreateParticles(1)");
  EXPECT_EQ(mSystem->GetLiveCount(), 0);
  EXPECT_EQ(mSystem->GetFreeCount(), 3);
  // A missing layer, a value kind without a field, a kind of the wrong
  // family, an unknown kind.
  Run("SetBlendMode(kBlendOpaque, 5) Do('vConstant', Vec3(1, 1, 1)) DoAge('vConstant', Vec3(1, 1, 1)) Do('nosuch')");
  EXPECT_EQ(mSystem->GetBlendMode(0), TEffect::kBlendAdditive);
  EXPECT_EQ(mSystem->GetQueueLength(), 0u);
  EXPECT_EQ(log.Count("Type not found: nosuch"), 1u);
  Run("InitColor('nosuch')");
  EXPECT_EQ(mSystem->GetCreationProcess(7), nullptr);
  Run("InitAge('vConstant', Vec3(1, 2, 3))");
  EXPECT_EQ(mSystem->GetCreationProcess(0), nullptr) << "a slot takes only its own family";
  // A colour that is not a table reads as 0; odd kinds on a moving pool.
  Run("InitAge(0) InitFrame(0) InitColor('cConstant', 5) InitVelocity(Vec3(0, 0, 0)) CreateParticles(3)");
  ASSERT_EQ(mSystem->GetLiveCount(), 3);
  for (TParticle* p : Layer(0)) EXPECT_EQ(p->mColor.mColor, 0u);
  Run("DoPosition('vOscillate', Vec3(1, 1, 1), Vec3(2, 2, 2), 1) DoUp('vNormalizeVelocity', Vec3(2, 2, 2))"
      "DoColor('cSelect') DoScale('fScale', 3) DoColor('cFade', Color(1, 1, 1, 1)) DoVelocity('vRotate', 1, 0)");
  mSystem->ProcessParticles(16);
  for (TParticle* p : Layer(0)) {
    for (float v : {p->mPosition.x, p->mPosition.y, p->mPosition.z, p->mUp.x, p->mUp.y, p->mUp.z, p->mScale,
                    p->mVelocity.x, p->mVelocity.y})
      EXPECT_TRUE(std::isfinite(v));
    EXPECT_FLOAT_EQ(p->mPosition.x, 1.0f) << "a period below 2 holds the peak (c = 1) times up.x 0";
    EXPECT_FLOAT_EQ(p->mPosition.y, 0.0f) << "1 + (2 - 1) x 1 x -1";
    EXPECT_EQ(p->mUp.x, 0.0f) << "a particle at rest gets (0, 0, 0)";
    EXPECT_EQ(p->mUp.y, 0.0f);
    EXPECT_EQ(p->mColor.mColor, 0u) << "cSelect without colours and cFade with one value write nothing";
    EXPECT_EQ(p->mScale, 1.0f);
  }
  // A pool beyond the 16-bit indices is held to the largest one.
  log.Clear();
  Run("SetNumParticles(20000)");
  EXPECT_EQ(mSystem->GetNumParticles(), TParticleSystem::kMaxParticles);
  EXPECT_EQ(log.Count("20000 particles asked for"), 1u);
  Run("SetNumParticles(-4)");
  EXPECT_EQ(mSystem->GetNumParticles(), 0);
  Run("CreateParticles(3) Process(10)");
  EXPECT_EQ(mSystem->GetLiveCount(), 0);
}

TEST_F(LuaParticles, TheRandomFunctionsDrawFromTheSharedGenerator) {
  Run("a = RandomRange(3, 3) f = RandomFloat()");
  EXPECT_EQ(Number("a"), 3);
  const double f = Number("f");
  EXPECT_GE(f, 0.0);
  EXPECT_LT(f, 1.0);
  TRandom reference;
  reference.Seed(99);
  gRandom->Seed(99);
  Run("b = RandomRange(1, 1000000)");
  EXPECT_EQ(Number("b"), reference.RandRange(1, 1000000));
}

TEST_F(LuaParticles, TheSharedGeneratorLivesAsLongAsSomeSystem) {
  EXPECT_EQ(gRandomCount, 1);
  auto second = std::make_unique<TLuaParticleSystem>();
  EXPECT_EQ(gRandomCount, 2);
  TRandom* shared = gRandom;
  mSystem.reset();
  EXPECT_EQ(gRandom, shared);
  second.reset();
  EXPECT_EQ(gRandom, nullptr);
  EXPECT_EQ(gRandomCount, 0);
  mSystem = std::make_unique<TLuaParticleSystem>();
  EXPECT_NE(gRandom, nullptr);
}

}  // namespace
