// The Lua particle system without drawing: script loading, the creation
// slots and their defaults, the pool and its lists, the update queue, the
// overall alpha, the API chunk's generator and timeout, and the guards for
// what scripts are not supposed to do.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "compat/cv35/lua_particle_system.h"
#include "core/lua/lua_table.h"
#include "base/debug.h"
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
    jxParticleRandom()->Seed(20240611u);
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

  // The ways a list can lie in the pool, which the block and quad passes
  // take apart differently.
  struct SLayout {
    const char* name;
    int layers;
    const char* frame;  // the creation process of the frame
    bool reuse;         // some particles end, and new ones take their records
  };
  static constexpr SLayout kLayouts[] = {
      {"one layer in pool order", 1, "InitFrame(0)", false},
      {"two interleaved layers", 2, "InitFrame('iRange', 0, 1)", false},
      {"one layer, records reused at its front", 1, "InitFrame(0)", true},
  };
  // A fresh system of 400 records holding particles laid out as `layout`
  // says: 300 made by an age range, the layout's frame and `inits`, then
  // with reuse some of them ended and 60 more made.
  void MakeLayout(const SLayout& layout, unsigned seed, const char* inits) {
    mSystem = std::make_unique<TLuaParticleSystem>();
    jxParticleRandom()->Seed(seed);
    Pool(400, layout.layers);
    Run(std::string("InitAge('iRange', 0, 300) ") + layout.frame + " " + inits + " CreateParticles(300)");
    if (layout.reuse) {
      Run("Do('expire', 240)");
      mSystem->ProcessParticles(0);
      ASSERT_LT(mSystem->GetCount(0), 270);
      Run("CreateParticles(60)");
    }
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
    jxParticleRandom()->Seed(99u);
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

// The quads Draw2d hands to its indexed draw: one a particle in list
// order, newest first, each corner where the corner formula puts it, on
// lists whose records are in pool order, interleaved with another layer's,
// or partly reused after particles ended.
TEST_F(LuaParticles, QuadsFollowTheListAndTheCornerFormula) {
  const TVec2 origin(10.25f, -3.5f);
  for (const SLayout& layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    ASSERT_NO_FATAL_FAILURE(MakeLayout(
        layout, 777u,
        "InitPosition('vRange', Vec3(-30, -30, -5), Vec3(30, 30, 5)) InitColor('cRange', Color(0, 0, 0, 0), "
        "Color(1, 1, 1, 1)) InitScale('fRange', 0.5, 2) InitUp('vRange', Vec3(-1, -1, 0), Vec3(1, 1, 0))"));
    const TVec2 size = mSystem->GetTextureSize();
    for (int layer = 0; layer < layout.layers; ++layer) {
      const std::vector<TParticle*> live = Layer(layer);
      ASSERT_GT(live.size(), 64u);
      std::vector<TTransformedLitVert> quads(live.size() * 4 + 4);
      ASSERT_EQ(mSystem->WriteQuads(layer, quads.data(), origin), live.size() * 4);
      for (size_t n = 0; n < live.size(); ++n) {
        const TParticle& p = *live[n];
        const float w = size.x * p.mScale, h = size.y * p.mScale;
        static constexpr float kCorners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (int c = 0; c < 4; ++c) {
          const TTransformedLitVert& v = quads[n * 4 + static_cast<size_t>(c)];
          const float u = kCorners[c][0], t = kCorners[c][1];
          const float x = origin.x + p.mPosition.x - (u - 0.5f) * w * p.mUp.y - (t - 0.5f) * h * p.mUp.x - 0.5f;
          const float y = origin.y + p.mPosition.y + (u - 0.5f) * w * p.mUp.x - (t - 0.5f) * h * p.mUp.y - 0.5f;
          ASSERT_NEAR(v.mPosition.x, x, 1e-4f) << "particle " << n << " corner " << c;
          ASSERT_NEAR(v.mPosition.y, y, 1e-4f) << "particle " << n << " corner " << c;
          ASSERT_EQ(v.mPosition.z, 0.1f);
          ASSERT_EQ(v.mColor.mColor, p.mColor.mColor);
          ASSERT_EQ(v.mUV.x, u);
          ASSERT_EQ(v.mUV.y, t);
        }
        // MakeQuad2di gives the same quad to the bit.
        TTransformedLitVert one[4];
        mSystem->MakeQuad2di(one, live[n], origin);
        ASSERT_EQ(std::memcmp(one, &quads[n * 4], sizeof one), 0) << "particle " << n;
      }
    }
  }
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

// Every number a particle script gives becomes an integer through one
// clamping conversion: counts within the pool's limit (with one line when
// cut), parameters within int32 (NaN as 0), colour channels within a byte,
// blend modes refused with one line when no mode has the number; and the
// pool stays whole whatever is queued with such numbers.
TEST_F(LuaParticles, HostileNumbersAreClampedOrRefused) {
  const char* const kHostile[] = {"1e9", "-1", "1e30", "0/0", "-math.huge", "'many'"};
  const int kMax = TParticleSystem::kMaxParticles;
  const struct {
    int pool;           // SetNumParticles(h)
    int poolLines;      // lines saying the pool was cut
    int created;        // CreateParticles(h) on a pool of 8
    int32_t age;        // InitAge('iConstant', h)
    uint8_t channel;    // InitColor('cConstant', Color(h, h, h, h))
    int blend;          // SetBlendMode(h, 0) over the additive mode
    int blendLines;
  } expected[] = {
      {kMax, 1, 8, 1000000000, 255, TEffect::kBlendAdditive, 1},
      {0, 0, 0, -1, 0, TEffect::kBlendAdditive, 1},
      {kMax, 1, 8, INT32_MAX, 255, TEffect::kBlendAdditive, 1},
      {0, 0, 0, 0, 0, TEffect::kBlendAlpha, 0},
      {0, 0, 0, INT32_MIN, 0, TEffect::kBlendAdditive, 1},
      {0, 0, 0, 0, 0, TEffect::kBlendAlpha, 0},
  };
  for (int v = 0; v < 6; ++v) {
    const std::string h = kHostile[v];
    SCOPED_TRACE(h);
    mSystem = std::make_unique<TLuaParticleSystem>();
    TDbgCapture log;
    Run("SetNumParticles(" + h + ")");
    EXPECT_EQ(mSystem->GetNumParticles(), expected[v].pool);
    EXPECT_EQ(log.Count("particles asked for"), static_cast<size_t>(expected[v].poolLines));

    Pool(8);
    Run("InitAge('iConstant', " + h + ") InitColor('cConstant', Color(" + h + ", " + h + ", " + h + ", " + h +
        ")) CreateParticles(" + h + ")");
    EXPECT_EQ(mSystem->GetLiveCount(), expected[v].created);
    for (TParticle* p : Layer(0)) {
      EXPECT_EQ(p->mAge, expected[v].age);
      EXPECT_EQ(p->mColor.Alpha(), expected[v].channel);
      EXPECT_EQ(p->mColor.Red(), expected[v].channel);
    }

    log.Clear();
    Run("SetBlendMode(" + h + ", 0)");
    EXPECT_EQ(mSystem->GetBlendMode(0), expected[v].blend);
    EXPECT_EQ(log.Count("does not exist"), static_cast<size_t>(expected[v].blendLines));

    // Every kind that reads a number, fed the value, over a full pool.
    Run("SetNumParticles(8) SetTexture('none0', true) InitAge('iRange', " + h + ", " + h + ") CreateParticles(8)");
    Run("Do('expire', " + h + ") Do('clipy', " + h + ") DoAge('iRange', " + h + ", 7) DoFrame('iConstant', " + h +
        ") DoPosition('vOscillate', Vec3(" + h + ", 1, 1), Vec3(2, " + h + ", 2), " + h + ") DoScale('fScale', " + h +
        ", " + h + ", 1, 5, " + h + ") DoColor('cFade', Color(1, 1, 1, 1), " + h + ", Color(" + h + ", 0, 0, " + h +
        ")) DoColor('cRange', Color(" + h + ", 0, 0, 1), Color(1, " + h + ", 1, 1)) DoUp('vRotate', " + h + ", " + h +
        ") Do('move') Process(" + h + ") Process(16)");
    EXPECT_EQ(mSystem->GetLiveCount() + mSystem->GetFreeCount(), mSystem->GetNumParticles());
    Run("r = RandomRange(" + h + ", " + h + ")");
    EXPECT_EQ(Number("r"), static_cast<double>(expected[v].age)) << "the range's ends are held as the age's";
  }
}

TEST_F(LuaParticles, TheRandomFunctionsDrawFromTheSharedGenerator) {
  Run("a = RandomRange(3, 3) f = RandomFloat()");
  EXPECT_EQ(Number("a"), 3);
  const double f = Number("f");
  EXPECT_GE(f, 0.0);
  EXPECT_LT(f, 1.0);
  TRandom reference;
  reference.Seed(99);
  jxParticleRandom()->Seed(99);
  Run("b = RandomRange(1, 1000000)");
  EXPECT_EQ(Number("b"), reference.RandRange(1, 1000000));
}

TEST_F(LuaParticles, TheSharedGeneratorLivesAsLongAsSomeSystem) {
  EXPECT_EQ(jxParticleRandomCount(), 1);
  auto second = std::make_unique<TLuaParticleSystem>();
  EXPECT_EQ(jxParticleRandomCount(), 2);
  TRandom* shared = jxParticleRandom();
  mSystem.reset();
  EXPECT_EQ(jxParticleRandom(), shared);
  second.reset();
  EXPECT_EQ(jxParticleRandom(), nullptr);
  EXPECT_EQ(jxParticleRandomCount(), 0);
  mSystem = std::make_unique<TLuaParticleSystem>();
  EXPECT_NE(jxParticleRandom(), nullptr);
}

// The update queue is applied in blocks of particles, one process over the
// block after the other; every particle must still end up as running the
// queue particle by particle gives it. The reference here applies fresh
// processes of the same kinds and parameters (read from tables) one
// particle at a time through RawProcess, on copies, under the same seed:
// lists of more than one block, ending tasks among other processes, random
// kinds, segment lists of one and of several segments, and the overall
// alpha; on two interleaved layers (no block's records follow one
// another), on one layer in pool order (every block's do), and on one
// layer whose front reuses records that ended (both kinds of block). The
// ended records go to the free list in list order, the last first.
TEST_F(LuaParticles, TheQueueGivesEveryParticleWhatRunningItParticleByParticleGives) {
  struct Step {
    const char* function;  // the queue function
    ParticlePart part;
    const char* kind;
    const char* args;  // Lua expressions after the kind
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    float alpha;
  };
  const ParticlePart whole = kWholeParticle;
  const ParticlePart age = offsetof(TParticle, mAge), color = offsetof(TParticle, mColor),
                     scale = offsetof(TParticle, mScale), position = offsetof(TParticle, mPosition),
                     velocity = offsetof(TParticle, mVelocity), up = offsetof(TParticle, mUp),
                     specular = offsetof(TParticle, mSpecular), frame = offsetof(TParticle, mFrame);
  const Case cases[] = {
      {"move, one-segment fade and scale, expire",
       {{"Do", whole, "move", ""},
        {"DoColor", color, "cFade", "Color(1, 1, 1, 1), 250, Color(1, 0.5, 0, 0)"},
        {"DoScale", scale, "fScale", "1, 250, 2"},
        {"Do", whole, "expire", "150"}},
       1.0f},
      {"age, segment lists, clipping",
       {{"DoAge", age, "iAge", ""},
        {"DoColor", color, "cFade", "Color(1, 1, 1, 1), 60, Color(0, 0, 1, 0.5), 90, Color(0.2, 0.4, 0.6, 1), 0"},
        {"DoScale", scale, "fScale", "0.5, 40, 3, 70, -1, 80, 2"},
        {"Do", whole, "clipy", "20.5"}},
       1.0f},
      {"one random kind after an ending task",
       {{"Do", whole, "expire", "100"}, {"DoVelocity", velocity, "vRange", "Vec3(-5, -5, 0), Vec3(5, 5, 1)"}},
       1.0f},
      {"two random kinds and an ending task",
       {{"DoPosition", position, "vRange", "Vec3(0, 0, 0), Vec3(10, 10, 10)"},
        {"Do", whole, "expire", "200"},
        {"DoColor", color, "cRange", "Color(0, 0, 0, 0), Color(1, 1, 1, 1)"}},
       1.0f},
      {"kinds that run through their own Process",
       {{"DoVelocity", velocity, "vAdd", "Vec3(0, 98, 0)"},
        {"DoUp", up, "vRotate", "0.5, 2"},
        {"DoPosition", position, "vOscillate", "Vec3(1, 2, 3), Vec3(4, 5, 6), 50"},
        {"DoSpecular", specular, "cSelect", "Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1)"},
        {"DoUp", up, "vNormalizeVelocity", "Vec3(2, 2, 2)"},
        {"DoFrame", frame, "iConstant", "7"},
        {"DoScale", scale, "fConstant", "0.75"}},
       1.0f},
      {"the overall alpha with an ending task", {{"Do", whole, "move", ""}, {"Do", whole, "expire", "120"}}, 0.5f},
      {"the overall alpha alone", {}, 0.25f},
  };
  for (const SLayout& layout : kLayouts)
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(layout.name) + ": " + c.name);
    ASSERT_NO_FATAL_FAILURE(MakeLayout(
        layout, 4242u,
        "InitVelocity('vRange', Vec3(-40, -40, 0), Vec3(40, 40, 0))"
        "InitPosition('vRange', Vec3(-30, -30, 0), Vec3(30, 30, 0)) InitColor('cRange', Color(0, 0, 0, 0), "
        "Color(1, 1, 1, 1)) InitScale('fRange', 0.5, 2) InitExtra1('fRange', 0, 1) "
        "InitUp('vRange', Vec3(-1, -1, 0), Vec3(1, 1, 0))"));
    for (int layer = 0; layer < layout.layers; ++layer)
      ASSERT_GT(mSystem->GetCount(layer), 64) << "more than one block a layer";
    const int liveBefore = mSystem->GetLiveCount();
    mSystem->SetAlpha(c.alpha);

    // The reference, on copies of the particles.
    std::vector<std::unique_ptr<TProcessValue>> processes;
    for (const Step& step : c.steps) {
      Run(std::string("__params = { ") + step.args + " }");
      std::unique_ptr<TLuaTable> params(mSystem->GetScript()->GetGlobalTable(str("__params")));
      ASSERT_NE(params, nullptr);
      int kind = -1;
      for (int k = 0; k < 20; ++k)
        if (std::strcmp(kProcessKinds[k].mName, step.kind) == 0) kind = k;
      ASSERT_GE(kind, 0) << step.kind;
      processes.emplace_back(kProcessKinds[kind].mCreate());
      processes.back()->Init(params.get());
    }
    const unsigned seed = 99u;
    jxParticleRandom()->Seed(seed);
    std::vector<std::vector<std::pair<TParticle*, TParticle>>> expected(2);
    std::vector<TParticle*> endedInOrder;
    for (int layer = 0; layer < layout.layers; ++layer)
      for (TParticle* p : Layer(layer)) {
        TParticle copy = *p;
        bool keep = true;
        for (size_t q = 0; q < c.steps.size() && keep; ++q) keep = processes[q]->RawProcess(&copy, c.steps[q].part, 20);
        if (!keep) {
          endedInOrder.push_back(p);
          continue;
        }
        if (c.alpha < 1.0f) copy.mColor.SetAlpha(static_cast<uint8_t>(copy.mColor.Alpha() * c.alpha));
        expected[static_cast<size_t>(layer)].emplace_back(p, copy);
      }

    // The system, from the same seed.
    for (const Step& step : c.steps) Run(std::string(step.function) + "('" + step.kind + "'" + (*step.args ? ", " : "") + step.args + ")");
    ASSERT_EQ(mSystem->GetQueueLength(), c.steps.size());
    jxParticleRandom()->Seed(seed);
    const int freeBefore = mSystem->GetFreeCount();
    mSystem->ProcessParticles(20);
    int ended = 0;
    for (int layer = 0; layer < layout.layers; ++layer) {
      const std::vector<TParticle*> live = Layer(layer);
      const auto& want = expected[static_cast<size_t>(layer)];
      ASSERT_EQ(live.size(), want.size()) << "layer " << layer;
      EXPECT_EQ(mSystem->GetCount(layer), static_cast<int32_t>(want.size()));
      for (size_t k = 0; k < live.size(); ++k) {
        ASSERT_EQ(live[k], want[k].first) << "layer " << layer << " keeps its order, at " << k;
        EXPECT_EQ(std::memcmp(live[k], &want[k].second, sizeof(TParticle)), 0) << "layer " << layer << " particle " << k;
      }
    }
    for (const auto& layer : expected) ended += static_cast<int>(layer.size());
    ended = liveBefore - ended;
    EXPECT_EQ(ended, static_cast<int>(endedInOrder.size()));
    EXPECT_EQ(mSystem->GetFreeCount(), freeBefore + ended);
    for (size_t k = endedInOrder.size(); k-- > 0;)
      ASSERT_EQ(mSystem->NewParticle(), endedInOrder[k]) << "the last one ended is handed out first, " << k;
  }
}

// Do, DoAge ... DoSpecular take the parameters after the kind as the
// _Do ... _DoSpecular functions take a table of them: the same particle
// results, with nil among the parameters, parameters with metatables, and
// kinds that are not names.
TEST_F(LuaParticles, QueueFunctionsReadTheirArgumentsAsTheTableFormReadsItsTable) {
  const struct {
    const char* arguments;  // Do...(kind, arguments)
    const char* table;      // _Do...(kind, table)
  } cases[] = {
      {"DoSpecular('cSelect', Color(1, 0, 0, 1), nil, Color(0, 1, 0, 1))",
       "_DoSpecular('cSelect', { Color(1, 0, 0, 1), nil, Color(0, 1, 0, 1) })"},
      {"DoSpecular('cSelect', Color(1, 0, 0, 1), Color(0, 0, 1, 1), nil, nil)",
       "_DoSpecular('cSelect', { Color(1, 0, 0, 1), Color(0, 0, 1, 1), nil, nil })"},
      {"DoScale('fScale', 0, 100, 1, nil)", "_DoScale('fScale', { 0, 100, 1, nil })"},
      {"DoColor('cFade', Color(1, 1, 1, 1), '100', Color(0, 0, 0, 0))",
       "_DoColor('cFade', { Color(1, 1, 1, 1), '100', Color(0, 0, 0, 0) })"},
      {"DoPosition('vConstant', setmetatable({}, { __index = function(t, k) return k * 3 end }))",
       "_DoPosition('vConstant', { setmetatable({}, { __index = function(t, k) return k * 3 end }) })"},
      {"DoVelocity('vRange', Vec3(1, 2), Vec3(3, 4, 5), 'ignored')",
       "_DoVelocity('vRange', { Vec3(1, 2), Vec3(3, 4, 5), 'ignored' })"},
      {"DoAge('iRange', 3.9, -2.5)", "_DoAge('iRange', { 3.9, -2.5 })"},
      {"Do('expire', 10) DoAge('iAge')", "_Do('expire', { 10 }) _DoAge('iAge', {})"},
      {"Do(5) Do() Do({})", "_Do(5, {}) _Do(nil, {}) _Do({}, {})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    TParticle results[2];
    size_t alerts[2] = {0, 0};
    size_t live[2] = {0, 0};
    for (int form = 0; form < 2; ++form) {
      mSystem = std::make_unique<TLuaParticleSystem>();
      Pool(2);
      Run("InitAge(50) InitVelocity(Vec3(3, 4, 0)) CreateParticles(1)");
      TDbgCapture log;
      jxParticleRandom()->Seed(31337u);
      Run(form == 0 ? c.arguments : c.table);
      mSystem->ProcessParticles(16);
      alerts[form] = log.Count("Type not found");
      const std::vector<TParticle*> particles = Layer(0);
      live[form] = particles.size();
      if (!particles.empty()) results[form] = *particles[0];
    }
    EXPECT_EQ(live[0], live[1]);
    EXPECT_EQ(alerts[0], alerts[1]);
    if (live[0] == 1 && live[1] == 1) {
      EXPECT_EQ(std::memcmp(&results[0], &results[1], sizeof(TParticle)), 0);
    }
  }
  // The kinds that are not names were reported.
  TDbgCapture log;
  Run("Do(5) Do()");
  EXPECT_EQ(log.Count("Type not found: 5"), 1u);
  EXPECT_EQ(log.Count("Type not found: "), 2u);
}

// An Update that only a metatable of the globals answers is still called.
TEST_F(LuaParticles, UpdateIsFoundAsLuaFindsIt) {
  Run("Update = nil setmetatable(_G, { __index = function(t, k) if k == 'Update' then "
      "return function(ms) rawset(_G, 'seen', ms) end end end })");
  mSystem->Update(33);
  EXPECT_EQ(Number("seen"), 33);
  Run("setmetatable(_G, nil) function Update(ms) seen = ms * 2 end");
  mSystem->Update(21);
  EXPECT_EQ(Number("seen"), 42);
}

}  // namespace
