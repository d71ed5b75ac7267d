// The particle manager's pass: each particle updated once, a dead one
// replaced by the last, which is updated next at the same place; drawing
// in list order under one parent; and a real burst emptied by its deaths.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/random.h"
#include "core/services.h"
#include "core/sprite/sprite.h"
#include "gameplay/burst/particle.h"
#include "gameplay/burst/particlemanager.h"
#include "gameplay/burst/spriteparticle.h"

namespace {

using namespace CV52;
using TBurstManager = KQParticle::TParticleManager;

// Writes its number into the shared journal on every update and draw, and
// dies on its update when told to.
class TJournalParticle : public KQParticle::TParticle {
 public:
  TJournalParticle(int id, std::string* journal, bool dies) : mId(id), mJournal(journal), mDies(dies) {}
  bool IsAlive() const override { return !mDead; }
  void Draw(const TDrawSpec& parent) override {
    *mJournal += std::to_string(mId);
    mDrawnAt = parent.mMatrix.m[2][0];
  }
  void Update(float dt) override {
    *mJournal += std::to_string(mId);
    mLastDt = dt;
    if (mDies) mDead = true;
  }

  int mId;
  std::string* mJournal;
  bool mDies;
  bool mDead = false;
  float mLastDt = 0.0f;
  float mDrawnAt = 0.0f;
};

class BurstParticleManager : public ::testing::Test {
 protected:
  void SetUp() override { TEngineServices::Reset(); }
  void TearDown() override { TEngineServices::Reset(); }

  static std::string Order(const TBurstManager& manager) {
    std::string ids;
    for (const auto& p : manager.mParticles) ids += std::to_string(static_cast<TJournalParticle&>(*p).mId);
    return ids;
  }
};

TEST_F(BurstParticleManager, ADeadParticleIsReplacedByTheLastWhichIsUpdatedNext) {
  const struct {
    std::set<int> dying;
    const char* updates;  // the ids in the order the pass updated them
    const char* after;    // the list after the pass
  } cases[] = {
      {{}, "12345", "12345"},
      {{2}, "12534", "1534"},
      {{5}, "12345", "1234"},
      {{1}, "15234", "5234"},
      {{2, 5}, "12543", "143"},
      {{2, 4}, "12534", "153"},
      {{1, 2, 3, 4, 5}, "15432", ""},
  };
  for (const auto& c : cases) {
    std::string dying;
    for (int id : c.dying) dying += std::to_string(id);
    SCOPED_TRACE("dying: " + dying);
    std::string journal;
    TBurstManager manager;
    for (int id = 1; id <= 5; ++id)
      manager.AddParticle(std::make_shared<TJournalParticle>(id, &journal, c.dying.count(id) > 0));
    manager.Update(0.02f);
    EXPECT_EQ(journal, c.updates);
    EXPECT_EQ(Order(manager), c.after);
    // The survivors go on, each once per pass, in their new order.
    journal.clear();
    manager.Update(0.02f);
    EXPECT_EQ(journal, c.after);
  }
}

TEST_F(BurstParticleManager, DrawsEveryParticleInListOrderUnderTheSameParent) {
  std::string journal;
  TBurstManager manager;
  std::vector<std::shared_ptr<TJournalParticle>> particles;
  for (int id = 1; id <= 4; ++id) {
    particles.push_back(std::make_shared<TJournalParticle>(id, &journal, id == 1));
    manager.AddParticle(particles.back());
  }
  manager.Update(0.5f);
  for (const auto& p : particles) EXPECT_FLOAT_EQ(p->mLastDt, 0.5f);
  journal.clear();
  manager.Draw(TDrawSpec(TVec2(17, 0), 1.0f, 1.0f, 0));
  EXPECT_EQ(journal, "423");
  for (size_t i = 1; i < particles.size(); ++i) EXPECT_FLOAT_EQ(particles[i]->mDrawnAt, 17.0f);
  EXPECT_FLOAT_EQ(particles[0]->mDrawnAt, 0.0f) << "the dead one is gone";
  // An empty handle is not kept, so a pass never meets one.
  manager.AddParticle(nullptr);
  EXPECT_EQ(manager.mParticles.size(), 3u);
}

TEST_F(BurstParticleManager, ABurstLeavesTheListAsItsParticlesDie) {
  // Delays 0 to 1 s and one second in each other phase: every particle is
  // gone within 4 s, and never while some is still waiting for longer.
  KQParticle::TSpriteParticle::BurstSettings s;
  s.mMinCount = 24;
  s.mMaxCount = 24;
  s.mMinTint = TColor(1, 1, 1, 1);
  s.mMaxTint = TColor(1, 1, 1, 1);
  s.mMaxDelay = 1.0f;
  TRandom random;
  random.Seed(99);
  const std::shared_ptr<TSprite> sprite = TSprite::Create(0);
  TBurstManager manager;
  KQParticle::TSpriteParticle::CreateBurst(manager, random, sprite, s);
  ASSERT_EQ(manager.mParticles.size(), 24u);
  size_t left = 24;
  int steps = 0;
  while (!manager.mParticles.empty() && steps < 1000) {
    manager.Update(0.05f);
    ++steps;
    EXPECT_LE(manager.mParticles.size(), left) << "a pass only removes";
    left = manager.mParticles.size();
    for (const auto& p : manager.mParticles) EXPECT_TRUE(p->IsAlive()) << "after " << steps << " steps";
    if (steps * 0.05f < 3.0f - 1e-3f) {
      EXPECT_EQ(left, 24u) << "nothing dies before 3 s";
    }
  }
  EXPECT_TRUE(manager.mParticles.empty());
  EXPECT_LE(steps, 81) << "all gone by 4 s";
  EXPECT_EQ(sprite.use_count(), 1) << "the sprite is released with the last particle";
}

}  // namespace
