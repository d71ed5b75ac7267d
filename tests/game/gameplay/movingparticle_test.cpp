// Moving particles: the straight flight to a target, the swing between two
// points, the text box by the text's length, and the manager's queue that
// lets a particle in only when it would not cover one already flying.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/debug.h"
#include "core/display.h"
#include "core/services.h"
#include "core/texture/texture.h"
#include "gameplay/movingparticle.h"
#include "gameplay/particlemanager.h"
#include "gameplay/unit.h"
#include "gameplay/weddingsprite.h"
#include "gameplay/weddingtext.h"
#include "gameplay_fixture.h"
#include "support/image_encoders.h"
#include "support/mvec_writer.h"

namespace {

using namespace CV52;
using gameplaytest::GameplayTest;

// Drives particles by hand in fixed 20 ms updates and reads back where each one stands after every
// step. A speed is in pixels per millisecond, so speed times 20 gives the pixels moved per update
// on each axis. Update answers 1 while a particle is under way and 0 once it is done. The first
// tests step lone particles; the later ones hand them to a manager, which queues them, joins them
// to a parent sprite during its own update and takes them out when they finish. The pictures and
// the font written here serve both groups.
class MovingParticle : public GameplayTest {
 protected:
  void WriteFiles() override {
    // The three pictures differ in width, so a width read back tells which one was loaded. The
    // star's height of 40 is also the gap the queue tests count on.
    Put("particles/star.png", jxtestimg::SolidPng(40, 40, 0xFFFF00FF));
    Put("particles/dot.png", jxtestimg::SolidPng(10, 10, 0xFFFFFFFF));
    Put("particles/ring.png", jxtestimg::SolidPng(12, 8, 0xFF0000FF));
    std::vector<jxtest::TMvecGlyph> glyphs;
    // Both ends are included, so the range also takes in the six signs between Z and a: 58 glyphs
    // in all.
    for (uint32_t c = 'A'; c <= 'z'; ++c) glyphs.push_back(jxtest::SquareGlyph(c, 20));
    Put("fonts/vagrounded.mvec", jxtest::AsString(jxtest::MvecFile(glyphs)));
  }
  // The path goes without its .png ending. The target and speed come with the picture; the start
  // is set last, and the first update steps from there.
  static std::shared_ptr<TMovingParticle> Image(const char* path, TPoint from, TPoint to, float speed) {
    auto p = TMovingParticle::Create(0);
    p->LoadParticle(str(path), to, speed);
    p->SetStartingPos(from);
    return p;
  }
  // Reads the drawn rectangle, so it suits only particles with a picture of their own; the text
  // tests read GetSpritePos instead.
  static TPoint TopLeft(TMovingParticle& p) {
    TRect r;
    p.GetSpriteRect(&r, -1);
    return TPoint(r.left, r.top);
  }
  // True only when both halves of the link hold: the parent lists the particle and the particle
  // points back. A false answer may mean just one half is gone, so tests of removal also check
  // mParent by itself.
  static bool InTree(const TSprite& parent, const std::shared_ptr<TMovingParticle>& p) {
    return std::find(parent.mChildren.begin(), parent.mChildren.end(), p) != parent.mChildren.end() &&
           p->mParent == &parent;
  }
};

TEST_F(MovingParticle, EachAxisStepsTowardsTheTargetAndStopsOnIt) {
  auto p = Image("particles/dot", TPoint(0, 0), TPoint(100, 50), 2.0f);
  ASSERT_EQ(p->GetSpriteHeight(), 10);
  struct Step {
    int x, y, answer;
  };
  // At 2.0 a step is 40 pixels on each axis. The second would take y from 40 to 80, so it is held
  // at 50 while x goes on to 80; the answer turns 0 only when both axes have arrived.
  const Step steps[] = {{40, 40, 1}, {80, 50, 1}, {100, 50, 0}};
  for (const Step& s : steps) {
    EXPECT_EQ(p->Update(20), s.answer) << s.x;
    EXPECT_EQ(TopLeft(*p).x, s.x);
    EXPECT_EQ(TopLeft(*p).y, s.y);
  }
  EXPECT_TRUE(p->IsDone());
  EXPECT_EQ(p->Update(20), 0) << "a finished particle stays finished";

  // Leftwards and upwards the same way.
  auto back = Image("particles/dot", TPoint(100, 50), TPoint(0, 0), 2.0f);
  EXPECT_EQ(back->Update(20), 1);
  EXPECT_EQ(TopLeft(*back).x, 60);
  EXPECT_EQ(TopLeft(*back).y, 10);
  EXPECT_EQ(back->Update(20), 1);
  // 10 less 40 would be -30, so the step is cut short at the target in this direction too.
  EXPECT_EQ(TopLeft(*back).y, 0);
}

TEST_F(MovingParticle, AStepBelowOnePixelNeverMoves) {
  struct Case {
    TPoint from, to;
    bool finishes;
  };
  // The lost fraction is not saved up: 100 updates of 0.8 would otherwise add up to 80 pixels. The
  // second case finishes because it starts on its target, not because it moves.
  const Case cases[] = {{TPoint(0, 0), TPoint(100, 50), false}, {TPoint(30, 30), TPoint(30, 30), true}};
  for (const Case& c : cases) {
    auto p = Image("particles/dot", c.from, c.to, 0.04f);  // 0.8 pixels a 20 ms update
    int answer = 1;
    for (int i = 0; i < 100 && answer == 1; ++i) answer = p->Update(20);
    EXPECT_EQ(answer == 0, c.finishes) << c.to.x;
    EXPECT_EQ(TopLeft(*p).x, c.from.x);
    EXPECT_EQ(TopLeft(*p).y, c.from.y);
  }
}

TEST_F(MovingParticle, TheDefaultSpeedIsTwentyDesignUnits) {
  // Each particle is created after the scale is set, so its speed and the expected value are
  // worked out under the same scale.
  for (float scale : {1.0f, 2.0f}) {
    SetScales(scale, scale);
    EXPECT_FLOAT_EQ(TMovingParticle::Create(0)->GetSpeed(), static_cast<float>(TUnit(20))) << scale;
  }
}

TEST_F(MovingParticle, ARepeatSwingsBetweenItsEndsForItsTime) {
  auto p = Image("particles/dot", TPoint(0, 0), TPoint(30, 0), 1.0f);  // 20 pixels a 20 ms update
  // The point given here is end A and the target given to Image is end B; 1000 is the time in
  // milliseconds for the whole swing, not for one crossing.
  p->SetRepeatPath(TPoint(0, 0), 1000);
  std::vector<int> xs;
  int updates = 0;
  while (p->Update(20) == 1) {
    // The limit keeps a particle that never ends from hanging the test. The update that answers 0
    // leaves the loop uncounted.
    ASSERT_LT(++updates, 100);
    xs.push_back(TopLeft(*p).x);
  }
  EXPECT_EQ(updates, 50) << "1000 ms of 20 ms updates, done on the one that finds no time left";
  EXPECT_TRUE(p->IsDone());
  // 20, 30 (B), 10, 0 (A), 20, 30 ...
  ASSERT_GE(xs.size(), 6u);
  const std::vector<int> first(xs.begin(), xs.begin() + 6);
  // Each end cuts the step short and turns the flight round: 20 + 20 stops at 30, then 10, and 10
  // - 20 stops at 0. One full swing thus takes four updates.
  EXPECT_EQ(first, (std::vector<int>{20, 30, 10, 0, 20, 30}));
  EXPECT_EQ(*std::min_element(xs.begin(), xs.end()), 0);
  EXPECT_EQ(*std::max_element(xs.begin(), xs.end()), 30);
}

TEST_F(MovingParticle, TheTextBoxGrowsALineAtSixAndTwelveCharacters) {
  struct Case {
    const char* text;
    int lines;
  };
  // The lengths sit on both sides of each limit: 5 and 6, then 11 and 12. All of them fit 1 +
  // length / 6 in whole numbers, such as 1 + 11 / 6 = 2.
  const Case cases[] = {{"ABCD", 1}, {"ABCDE", 1}, {"ABCDEF", 2}, {"ABCDEFGHIJK", 2}, {"ABCDEFGHIJKL", 3}};
  for (float scale : {1.0f, 2.0f}) {
    SetScales(scale, scale);
    for (const Case& c : cases) {
      auto p = TMovingParticle::Create(0);
      p->LoadText(str(c.text), TPoint(5, 6), 0.5f, 20, 120, TColor(1, 1, 1, 1));
      const auto& text = p->GetTextChild();
      ASSERT_TRUE(text) << c.text;
      EXPECT_EQ(text->mParent, p.get());
      EXPECT_EQ(text->mAnchor, 8);
      EXPECT_FLOAT_EQ(text->mTextSize.x, 120.0f);
      // The line height of 20 is used as given, while the margin of 10 goes through TUnit. For six
      // characters the height is 40 + TUnit(10).
      EXPECT_FLOAT_EQ(text->mTextSize.y, static_cast<float>(c.lines * 20 + TUnit(10))) << c.text << " " << scale;
      EXPECT_EQ(p->GetTarget().x, 5);
      EXPECT_FLOAT_EQ(p->GetSpeed(), 0.5f);
    }
  }
}

TEST_F(MovingParticle, ATextParticleFliesByItsTextsPlace) {
  auto p = TMovingParticle::Create(0);
  p->LoadText(str("ABC"), TPoint(50, 20), 1.0f, 20, 100, TColor(1, 1, 1, 1));
  // At 20 pixels an update, x goes from 10 to 30 and then to 50, and the update that arrives is
  // the one that answers 0.
  p->SetStartingPos(TPoint(10, 20));
  EXPECT_EQ(p->Update(20), 1);
  EXPECT_EQ(p->GetSpritePos().x, 30);
  EXPECT_EQ(p->Update(20), 0);
  EXPECT_EQ(p->GetSpritePos().x, 50);
  EXPECT_EQ(p->GetSpritePos().y, 20);
}

TEST_F(MovingParticle, LayersJoinAsChildrenAtTheirOffsets) {
  auto p = Image("particles/dot", TPoint(0, 0), TPoint(0, 0), 1.0f);
  p->LoadLayer(str("particles/ring"), 3, 4);
  p->LoadLayer2(str("particles/star"), -2, 7);
  ASSERT_TRUE(p->GetLayer1());
  ASSERT_TRUE(p->GetLayer2());
  EXPECT_EQ(p->GetLayer1()->mParent, p.get());
  EXPECT_EQ(p->GetLayer2()->mParent, p.get());
  EXPECT_EQ(p->GetLayer1()->GetSpriteWidth(), 12);
  EXPECT_EQ(p->GetLayer2()->GetSpriteWidth(), 40);
  EXPECT_EQ(p->GetLayer1()->GetSpritePos().x, 3);
  EXPECT_EQ(p->GetLayer1()->GetSpritePos().y, 4);
  EXPECT_EQ(p->GetLayer2()->GetSpritePos().x, -2);
  EXPECT_EQ(p->GetLayer2()->GetSpritePos().y, 7);
}

// A display lent to the engine that draws sprites at twice their size.
class TDoubleDisplay : public TDisplay {
 public:
  bool SetDisplayMode(const TDisplayMode&) override { return false; }
  TDisplayMode GetDisplayMode() override { return TDisplayMode(); }
  void Redraw() override {}
  float GetSpriteDrawScale() override { return 2.0f; }
};

TEST_F(MovingParticle, ItDrawsAtTheDisplaysDrawScaleAndNotWhenHidden) {
  TDoubleDisplay display;
  TEngineServices::Get().mDisplay.Lend(&display);
  // The display lives on this test's stack. Locals are destroyed in reverse order, so this guard
  // withdraws it from the engine before it dies, even when an assertion leaves the test early.
  struct TForget {
    TDoubleDisplay* display;
    ~TForget() { TEngineServices::Get().mDisplay.Forget(display); }
  } forget{&display};
  auto root = TSprite::Create(0);
  auto p = TMovingParticle::Create(0);
  p->SetTexture(Solid(10, 10, 0xFF0000FF));
  p->SetStartingPos(TPoint(40, 60));
  root->AddChild(p);
  Draw([&] { root->Draw(TDrawSpec(), -1); });
  EXPECT_EQ(Pixel(40, 60), 0xFF0000FFu);
  EXPECT_EQ(Pixel(59, 79), 0xFF0000FFu) << "20 x 20 at draw scale 2";
  // The square covers 40 to 59 across and 60 to 79 down, so this is the first pixel past its far
  // corner.
  EXPECT_EQ(Pixel(60, 80), 0x000000FFu);
  p->SetVisible(false);
  Draw([&] { root->Draw(TDrawSpec(), -1); });
  EXPECT_EQ(Pixel(45, 65), 0x000000FFu);
}

class ParticleManager : public MovingParticle {};

TEST_F(ParticleManager, ASecondStarWaitsUntilTheFirstIsItsHeightAway) {
  auto parent = TWeddingSprite::Create(0);
  TParticleManager manager;
  // The manager is handed a plain pointer. The parent is declared first and so outlives it.
  manager.SetParentRef(parent.get());
  // 10 pixels a 20 ms update to the right.
  auto first = Image("particles/star", TPoint(0, 0), TPoint(500, 0), 0.5f);
  auto second = Image("particles/star", TPoint(0, 0), TPoint(0, 300), 0.5f);
  manager.AddParticle(first);
  manager.AddParticle(second);
  EXPECT_TRUE(manager.GetActive().empty()) << "nothing joins before the update";

  int admittedAt = 0;
  // Stops at the first update that lets the second star in; if none of the ten does, admittedAt
  // stays 0 and the check below fails.
  for (int update = 1; update <= 10 && admittedAt == 0; ++update) {
    manager.Update(20);
    ASSERT_TRUE(InTree(*parent, first));
    if (InTree(*parent, second)) admittedAt = update;
  }
  // The first is 10, 20, 30 pixels away at the following checks, then 40.
  EXPECT_EQ(admittedAt, 5);
  EXPECT_EQ(manager.GetActive().size(), 2u);
  EXPECT_TRUE(manager.GetPending().empty());
}

TEST_F(ParticleManager, AStarWaitsForTheFirstToFinishAndTextNeverWaits) {
  auto parent = TWeddingSprite::Create(0);
  TParticleManager manager;
  manager.SetParentRef(parent.get());
  // Away from the origin: a particle without a picture of its own has the
  // unset rectangle, whose centre is (0, 0).
  auto first = Image("particles/star", TPoint(200, 200), TPoint(220, 200), 0.5f);  // done on its second update
  auto second = Image("particles/star", TPoint(200, 200), TPoint(200, 500), 0.5f);
  auto text = TMovingParticle::Create(0);
  text->LoadText(str("+20"), TPoint(200, 500), 0.5f, 20, 100, TColor(1, 1, 1, 1));
  text->SetStartingPos(TPoint(200, 200));
  manager.AddParticle(first);
  manager.AddParticle(second);
  // The text is queued behind the blocked second star, so its joining at once also shows that a
  // waiting particle does not hold up those after it.
  manager.AddParticle(text);

  manager.Update(20);
  EXPECT_TRUE(InTree(*parent, first));
  EXPECT_FALSE(InTree(*parent, second));
  EXPECT_TRUE(InTree(*parent, text)) << "a text has no height and is let in at once";
  manager.Update(20);  // the first reaches its target and leaves
  EXPECT_FALSE(InTree(*parent, first));
  EXPECT_EQ(first->mParent, nullptr);
  // The place freed in this update is used only by the next one's check of the queue.
  EXPECT_FALSE(InTree(*parent, second));
  manager.Update(20);
  EXPECT_TRUE(InTree(*parent, second));
}

TEST_F(ParticleManager, ARepeatingParticleLeavesAfterItsTime) {
  auto parent = TWeddingSprite::Create(0);
  TParticleManager manager;
  manager.SetParentRef(parent.get());
  auto p = Image("particles/dot", TPoint(0, 0), TPoint(30, 0), 1.0f);
  p->SetRepeatPath(TPoint(0, 0), 1000);
  manager.AddParticle(p);
  int updates = 0;
  // Adding only queues the particle, so it is not in the tree before the first update; the second
  // condition lets the loop begin.
  while (InTree(*parent, p) || updates == 0) {
    ASSERT_LT(++updates, 100);
    manager.Update(20);
  }
  // One more than the 50 counted for the lone particle, because this loop also counts the update
  // that ends the flight.
  EXPECT_EQ(updates, 51);
  EXPECT_TRUE(manager.GetActive().empty());
}

// A particle whose picture cannot be found, or that names none, has no
// extent of its own and would never read back as being at its target:
// with nothing else to show it finishes at its first update, flying or
// swinging alike, and the picture is named once however many particles ask
// for it. A text still carries its particle to the target; a layer (a
// balloon's wish) keeps it showing.
TEST_F(ParticleManager, AParticleWithoutItsPictureTextOrLayerFinishesAtOnce) {
  struct SCase {
    const char* name;
    const char* picture;
    bool repeat;
    bool layer;
    bool text;
  };
  const SCase cases[] = {
      {"flying", "particles/gone", false, false, false},
      {"swinging", "particles/gone", true, false, false},
      {"named no picture", "", false, false, false},
      {"with a layer", "particles/gone", true, true, false},
      {"with a text", "particles/gone", false, false, true},
  };
  TDbgCapture log;
  for (const SCase& c : cases) {
    auto parent = TWeddingSprite::Create(0);
    TParticleManager manager;
    manager.SetParentRef(parent.get());
    auto p = Image(c.picture, TPoint(200, 200), TPoint(260, 200), 1.0f);
    // 100000 ms would last 5000 updates, so a swing that ends at the first one cannot have run out
    // of time.
    if (c.repeat) p->SetRepeatPath(TPoint(200, 200), 100000);
    if (c.layer) p->LoadLayer(str("particles/ring"), 3, 4);
    if (c.text) {
      p->LoadText(str("+20"), TPoint(260, 200), 1.0f, 20, 100, TColor(1, 1, 1, 1));
      p->SetStartingPos(TPoint(200, 200));
    }
    manager.AddParticle(p);
    manager.Update(20);
    if (!c.text && !c.layer) {
      EXPECT_TRUE(p->IsDone()) << c.name;
      EXPECT_TRUE(manager.GetActive().empty()) << c.name;
      EXPECT_FALSE(InTree(*parent, p)) << c.name;
      continue;
    }
    if (c.layer) {
      manager.Update(20);
      EXPECT_FALSE(p->IsDone()) << c.name;
      EXPECT_TRUE(InTree(*parent, p)) << c.name;
      continue;
    }
    EXPECT_FALSE(p->IsDone()) << c.name;
    // One update has already run above, so the count starts at 1; 60 pixels at 20 an update make
    // 3.
    int updates = 1;
    while (!manager.GetActive().empty() && updates < 10) {
      manager.Update(20);
      ++updates;
    }
    EXPECT_EQ(updates, 3) << c.name << ": 20 pixels an update over 60";
    EXPECT_EQ(p->GetSpritePos().x, 260) << c.name;
  }
  // The capture spans all the cases. Four of the five ask for this picture and one line is logged;
  // the empty name adds none, which the total size below confirms.
  EXPECT_EQ(log.Count("particles/gone"), 1u);
  EXPECT_EQ(log.Count("TMovingParticle: picture particles/gone cannot be found"), 1u);
  EXPECT_EQ(log.Size(), 1u);
}

TEST_F(ParticleManager, ShutdownEmptiesTheFlightsAndKeepsTheQueue) {
  auto parent = TWeddingSprite::Create(0);
  TParticleManager manager;
  manager.SetParentRef(parent.get());
  auto flying = Image("particles/star", TPoint(0, 0), TPoint(400, 0), 0.5f);
  // It starts where the flying star starts, so at the first check the gap is 0, less than 40, and
  // it stays queued.
  auto waiting = Image("particles/star", TPoint(0, 0), TPoint(0, 0), 0.5f);
  manager.AddParticle(flying);
  manager.AddParticle(waiting);
  manager.Update(20);
  ASSERT_EQ(manager.GetPending().size(), 1u);
  manager.Shutdown();
  EXPECT_TRUE(manager.GetActive().empty());
  EXPECT_EQ(flying->mParent, nullptr);
  EXPECT_TRUE(parent->mChildren.empty());
  // Must stop the test if the queue is empty, since front() on an empty container is undefined.
  ASSERT_EQ(manager.GetPending().size(), 1u);
  EXPECT_EQ(manager.GetPending().front(), waiting);
}

}  // namespace
