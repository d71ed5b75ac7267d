// The walking characters: what a tap queues and what it refuses, where each
// destination puts her, how she walks her path (speed, facing, the search
// spread over updates), what she carries in which hand, and what she does
// when nothing is queued (the server steps aside and idles, the planner
// fixes and walks home).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/services.h"
#include "core/task.h"
#include "gameplay/movingparticle.h"
#include "gameplay/requestitem.h"
#include "gameplay/unit.h"
#include "gameplay/weddingguest.h"
#include "gameplay/weddingobject.h"
#include "gameplay/weddingsprite.h"
#include "gameplay/weddingtable.h"
#include "gameplay/weddingwaitress.h"
#include "gameplay_fixture.h"
#include "host/timesource.h"
#include "support/image_encoders.h"

namespace {

using namespace CV52;
using gameplaytest::GameplayTest;

using gameplaytest::TTickingSource;

// A strip of `frames` frames of w x h, each registered at its bottom centre.
std::string AnimXml(const std::string& png, int frames, int w, int h) {
  // Frames lie side by side, so frame f starts at x = f * w. Two 40 x 100 frames give an 80 x 100
  // image with frames at x 0 and 40, each registered at (20, 100). A sprite placed at (x, y)
  // therefore stands with its feet on that point.
  std::string xml = "<sequence name=\"a\" source=\"a.psd\"><img name=\"" + png + "\" w=\"" +
                    std::to_string(w * frames) + "\" h=\"" + std::to_string(h) + "\"/><framelist>";
  for (int f = 0; f < frames; ++f)
    xml += "<frame x=\"" + std::to_string(f * w) + "\" y=\"0\" w=\"" + std::to_string(w) + "\" h=\"" +
           std::to_string(h) + "\" regx=\"" + std::to_string(w / 2) + "\" regy=\"" + std::to_string(h) + "\"/>";
  return xml + "</framelist></sequence>";
}

// Exact comparison with no tolerance. EXPECT_TRUE around it prints no coordinates on failure, so a
// check that needs them has to stream them itself.
bool SamePoint(const TPoint& a, const TPoint& b) { return a.x == b.x && a.y == b.y; }

// An object of no kind of its own: it counts no taps.
constexpr int kBare = 1305;

// Builds the art on disk, a steppable clock and factories for characters, guests and objects. The
// tests tap through AddDest and then step her by hand with Tick or UpdatePos, or call a single
// routine such as UpdateAnimation directly, so nothing moves between two checks.
class WeddingWaitress : public GameplayTest {
 protected:
  static constexpr int kWidth = 40;
  static constexpr int kHeight = 100;

  void WriteFiles() override {
    for (const char* state : TWeddingWaitress::kServerStates) {
      std::string name(state);
      // The last four characters, the extension, are cut off so that the same base name serves for
      // both the picture and its XML. The XML refers to the picture without its folder, hence the
      // part after the last slash.
      name = name.substr(0, name.size() - 4);
      const std::string file = name.substr(name.rfind('/') + 1);
      Put(name + ".png", jxtestimg::SolidPng(kWidth * 2, kHeight, 0xC080C0FF));
      Put(name + ".xml", AnimXml(file + ".png", 2, kWidth, kHeight));
    }
    // The planner's strips are numbered in the order in which Planner() adds them, so state n is
    // always p<n>. The state numbers 13 and 14 expected further down depend on that order.
    for (int s = 0; s < 15; ++s) {
      const std::string name = "characters/planner/p" + std::to_string(s);
      Put(name + ".png", jxtestimg::SolidPng(kWidth * 2, kHeight, 0x80C0C0FF));
      Put(name + ".xml", AnimXml("p" + std::to_string(s) + ".png", 2, kWidth, kHeight));
    }
    Put("characters/guest.png", jxtestimg::SolidPng(56, 104, 0xE03030FF));
    Put("characters/guest.xml", AnimXml("guest.png", 1, 56, 104));
    Put("objects/box.png", jxtestimg::SolidPng(100, 60, 0x808080FF));
    Put("objects/item.png", jxtestimg::SolidPng(30, 20, 0xFFFFFFFF));
    Put("ui/selected.png", jxtestimg::SolidPng(60, 20, 0x00FF00FF));
    // Any short sound serves as her fixing sound.
    std::ifstream sound(gameplaytest::FixtureDir() / ".." / ".." / ".." / "content" / "assets" / "audio" / "sfx" /
                            "main_click.caf",
                        std::ios::binary);
    Put(TWeddingWaitress::kFixingSound,
        std::string(std::istreambuf_iterator<char>(sound), std::istreambuf_iterator<char>()));
    Put("ui/checkmark.png", jxtestimg::SolidPng(20, 20, 0x00C000FF));
    Put("ui/checkmark.xml", AnimXml("checkmark.png", 1, 20, 20));
  }
  // The sprites go before the engine that runs their scripts.
  void TearDown() override {
    mKeep.clear();
    GameplayTest::TearDown();
  }

  // A character standing at (x, y) on an empty floor.
  std::shared_ptr<TWeddingWaitress> Server(int x, int y) {
    // The character comes with no obstacles and an infinite idle, so a test that wants obstacles
    // has to set them after this call. The start point is also where she stands until the first
    // walking update.
    auto w = TWeddingWaitress::Create(0);
    w->Load(TWeddingWaitress::kServerColour);
    w->SetType(TWeddingWaitress::kServer);
    w->SetObsRect({});
    w->SetStartPoint(TPoint(x, y));
    w->PlayStateInfinite(kWaitressIdle);
    mKeep.push_back(w);
    return w;
  }
  std::shared_ptr<TWeddingWaitress> Planner(int x, int y) {
    auto w = TWeddingWaitress::Create(0);
    // The order of the AddState calls fixes the state indices, so a strip inserted in the middle
    // would shift the ones after it.
    for (int s = 0; s < 15; ++s) w->AddState(str(("characters/planner/p" + std::to_string(s) + ".xml").c_str()));
    w->SetType(TWeddingWaitress::kPlanner);
    w->mFrameTime = 50;
    w->SetObsRect({});
    w->SetStartPoint(TPoint(x, y));
    w->PlayStateInfinite(kWaitressIdle);
    mKeep.push_back(w);
    return w;
  }
  // A guest standing with its feet at (x, y).
  std::shared_ptr<TWeddingGuest> Guest(int x, int y) {
    // SetSpritePos places the registration point, which AnimXml puts at the bottom centre. That is
    // why (x, y) are the feet and not the top left corner, as they are for the textured objects
    // below.
    auto g = TWeddingGuest::Create(0);
    g->AddState(str("characters/guest.xml"));
    g->PlayStateInfinite(0);
    g->SetSpritePos(static_cast<float>(x), static_cast<float>(y), -1);
    mKeep.push_back(g);
    return g;
  }
  // An object of `type` with the 100 x 60 picture at (x, y), its check mark
  // over its middle; no picture when `picture` is false (and of a kind that
  // counts no taps, its rectangle is the unset one: she walks to its
  // position).
  std::shared_ptr<TWeddingObject> Object(int type, int x, int y, bool picture = true) {
    // AddDest takes a raw pointer, so the object must outlive the call. Because mKeep holds a
    // reference, a test may write Object(...).get() in one expression without the object dying at
    // its end.
    auto o = TWeddingObject::Create(0);
    if (picture) o->SetTexture(TTexture::Get(str("objects/box")));
    o->SetType(type);
    o->SetSpritePos(static_cast<float>(x), static_cast<float>(y), 0);
    o->mCheckmark->SetSpritePos(50, 30, -1);
    mKeep.push_back(o);
    return o;
  }
  // One 20 ms tick: the clock, the animations, then her walk.
  bool Tick(TWeddingWaitress& w) {
    // The clock step and the time handed to UpdatePos must stay equal, or the animations and the
    // walk would run at different speeds. The result is true on the tick in which she arrives.
    mClock.AdvanceMs(20);
    TEngineServices::Get().GetTaskList()->DoAll(TTask::kUpdateContext);
    return w.UpdatePos(20);
  }

  // Shared ownership of what the factories made, because the waitress is given plain pointers to
  // guests and objects. It has to be emptied while the engine still exists.
  std::vector<std::shared_ptr<TSprite>> mKeep;
};

// ---- queueing ---------------------------------------------------------------

TEST_F(WeddingWaitress, AGuestIsQueuedOnceInARowAndNotWhileSheWalksToIt) {
  auto w = Server(500, 600);
  auto g1 = Guest(200, 300);
  auto g2 = Guest(700, 300);
  struct Step {
    const char* what;
    TWeddingGuest* guest;
    bool accepted;
    size_t queued;
  };
  // The rows build on each other and must keep their order. The first tap becomes the current
  // destination and leaves the queue at 0. A repeat is compared with the last one queued, or with
  // the current destination when none is queued, so g1 is accepted again in the fifth row because
  // g2 was queued in between.
  const Step steps[] = {
      {"first guest: she walks to it at once", g1.get(), true, 0},
      {"the guest she walks to, nothing queued", g1.get(), false, 0},
      {"another guest", g2.get(), true, 1},
      {"the same guest again in a row", g2.get(), false, 1},
      {"the guest she walks to, with others queued", g1.get(), true, 2},
      {"the last queued again", g1.get(), false, 2},
      {"the other one once more", g2.get(), true, 3},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(w->AddDest(s.guest), s.accepted) << s.what;
    EXPECT_EQ(w->GetQueue().size(), s.queued) << s.what;
  }
  ASSERT_TRUE(w->HasCurrentDest());
  EXPECT_EQ(w->GetCurrentDest().mGuest, g1.get());
  // Only accepted taps count: g1 was accepted in rows one and five, g2 in rows three and seven,
  // which makes two each. The refused taps leave the counters alone.
  EXPECT_EQ(g1->GetClick(), 2) << "served twice, counted twice";
  EXPECT_EQ(g2->GetClick(), 2);
}

TEST_F(WeddingWaitress, AnObjectTappedTwiceIsQueuedOnceExceptTheWineTable) {
  struct Case {
    int type;
    size_t queued;
  };
  // The second number is the queue length after two taps on the same object. Only 1312 is taken
  // twice in a row, the other kinds listed stay at one.
  const Case cases[] = {{1301, 1}, {1311, 1}, {1304, 1}, {1, 1}, {1312, 2}};
  for (const Case& c : cases) {
    auto w = Server(500, 600);
    // This first destination occupies her, so the tapped object goes into the queue instead of
    // becoming the current destination at once.
    auto first = Object(1301, 100, 100);
    auto tapped = Object(c.type, 300, 200);
    ASSERT_TRUE(w->AddDest(first.get()));
    EXPECT_TRUE(w->AddDest(tapped.get())) << c.type;
    EXPECT_EQ(w->AddDest(tapped.get()), c.queued == 2) << c.type;
    EXPECT_EQ(w->GetQueue().size(), c.queued) << c.type;
  }
}

TEST_F(WeddingWaitress, TheCurrentDestinationIsTakenAgainOnlyByItsOwnKinds) {
  struct Case {
    int type;
    bool again;
  };
  // Compare with the test above: 1 and 1304 are refused as a repeat of the last queued entry, yet
  // accepted here as a repeat of the current destination. These are two separate rules, and
  // changing one must leave the other as it is.
  const Case cases[] = {{1, true},     {2, true},     {3, true},     {1304, true}, {1312, true},
                        {4, false},    {1301, false}, {1303, false}, {1310, false}, {1311, false}};
  for (const Case& c : cases) {
    auto w = Server(500, 600);
    auto o = Object(c.type, 300, 200);
    ASSERT_TRUE(w->AddDest(o.get())) << c.type;
    ASSERT_TRUE(w->HasCurrentDest());
    // With an empty queue the second tap can only be judged against the current destination, not
    // against a queued entry.
    ASSERT_TRUE(w->GetQueue().empty());
    EXPECT_EQ(w->AddDest(o.get()), c.again) << c.type;
  }
}

TEST_F(WeddingWaitress, AtMostTheLimitLessOneWaitAndEachIsVisitedInOrder) {
  auto w = Server(500, 600);
  std::vector<std::shared_ptr<TWeddingObject>> objects;
  // A grid of ten columns by twelve rows. Object 37 is in column 7 and row 3, at (10 + 630, 10 +
  // 120) = (640, 130). There are twenty more objects than she can take, so the limit is really
  // reached.
  for (int i = 0; i < 120; ++i) objects.push_back(Object(1301, 10 + (i % 10) * 90, 10 + (i / 10) * 40));
  int accepted = 0;
  // The first tap fills the current destination and the next 99 fill the queue. From the 101st on,
  // the queue already holds mMaxQueue - 1 = 99 entries and the tap is refused.
  for (auto& o : objects) accepted += w->AddDest(o.get()) ? 1 : 0;
  EXPECT_EQ(accepted, 100) << "one current destination and 99 waiting";
  EXPECT_EQ(w->GetQueue().size(), 99u);
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(w->HasCurrentDest()) << i;
    // At i = 0 the current destination is the first tap, before any move. Each MoveToNextDest then
    // takes the oldest waiting entry, and the hundredth call finds the queue empty and leaves her
    // with no destination.
    EXPECT_EQ(w->GetCurrentDest().mSprite, objects[i].get()) << "visit " << i;
    w->MoveToNextDest();
  }
  EXPECT_FALSE(w->HasCurrentDest());
  // A refusal by the limit still counts as her first tap.
  auto tight = Server(500, 600);
  // A limit of 1 leaves room for 1 - 1 = 0 waiting entries, so even the first tap is refused
  // although she has no destination. The flag is cleared all the same, which means it is changed
  // independently of the outcome.
  tight->mMaxQueue = 1;
  EXPECT_TRUE(tight->mNeverQueued);
  EXPECT_FALSE(tight->AddDest(objects[0].get()));
  EXPECT_FALSE(tight->mNeverQueued);
}

TEST_F(WeddingWaitress, TapsAreCountedOnTheObjectOrOnTheRequestItem) {
  struct Case {
    int type;
    bool item;
    int counted;
  };
  // Kinds 1 and 2 are tried on a request item and the others on a plain object. 1308 and 1305 are
  // accepted as destinations but leave the counter at 0.
  std::vector<Case> cases = {{1308, false, 0}, {1305, false, 0}, {1, true, 1}, {2, true, 1}};
  for (int type : {1000, 1003, 1007, 1301, 1302, 1303, 1307, 1309, 1310, 1311, 1312, 1313})
    cases.push_back({type, false, 1});
  for (const Case& c : cases) {
    auto w = Server(500, 600);
    // She is kept busy, so the object under test is only queued. The counter already stands at its
    // final value then, which shows that a tap is counted when it is accepted and not when she
    // gets there.
    ASSERT_TRUE(w->AddDest(Object(1301, 100, 100).get()));
    std::shared_ptr<TWeddingObject> o;
    if (c.item) {
      auto item = TRequestItem::Create(0);
      item->SetType(c.type);
      o = item;
      mKeep.push_back(o);
    } else {
      o = Object(c.type, 300, 300);
    }
    ASSERT_TRUE(w->AddDest(o.get())) << c.type;
    EXPECT_EQ(o->mClickCount, c.counted) << c.type;
  }
}

// ---- targets ----------------------------------------------------------------

TEST_F(WeddingWaitress, EachKindOfDestinationHasItsPlace) {
  // A 100 x 60 object at (300, 200) in a parent moved by (7, 3): its sprite
  // rectangle is (300, 200, 400, 260), its absolute one (307, 203, 407, 263);
  // she is 40 x 100.
  struct Case {
    int type;
    TPoint target;
  };
  // In most rows x or y can be read off a rectangle: for 1301, 350 is the middle of 300 to 400 and
  // 270 is 10 below the bottom edge at 260. For 1310, 357 is the middle of the absolute 307 to
  // 407. The parent's offset of (7, 3) is there to tell the two rectangles apart.
  const Case cases[] = {
      {1301, {350, 270}}, {1302, {350, 250}}, {1303, {350, 270}}, {1304, {320, 310}},
      {1307, {300, 285}}, {1308, {450, 330}}, {1309, {807, 533}}, {1310, {357, 403}},
      {1311, {270, 260}}, {1312, {270, 260}}, {1313, {350, 260}}, {1305, {227, 353}},
  };
  for (const Case& c : cases) {
    auto w = Server(900, 650);
    ASSERT_EQ(w->GetSpriteWidth(), kWidth);
    ASSERT_EQ(w->GetSpriteHeight(), kHeight);
    auto parent = TWeddingSprite::Create(0);
    parent->SetSpritePos(7, 3, 0);
    auto o = Object(c.type, 300, 200);
    parent->AddChild(o);
    // With a fresh character nothing is current, so AddDest computes the target immediately and it
    // can be read without any walking.
    ASSERT_TRUE(w->AddDest(o.get()));
    EXPECT_EQ(w->mTarget.x, c.target.x) << c.type;
    EXPECT_EQ(w->mTarget.y, c.target.y) << c.type;
    // The object stays in mKeep while the parent goes out of scope at the end of this turn, so it
    // is detached first.
    parent->RemoveChildren();
  }
  // An object of no other kind without a rectangle: its position.
  auto w = Server(900, 650);
  // Without a texture there is no rectangle to measure from, and the fallback is the sprite's own
  // position, unshifted.
  auto bare = Object(kBare, 55, 66, false);
  ASSERT_TRUE(w->AddDest(bare.get()));
  EXPECT_TRUE(SamePoint(w->mTarget, TPoint(55, 66)));
}

TEST_F(WeddingWaitress, AGuestIsServedFromBelowItsFeetUnlessItDances) {
  auto w = Server(900, 650);
  auto g = Guest(300, 200);
  auto dancer = Guest(600, 300);
  // Action 12 marks the guest as dancing.
  dancer->SetCurrentAction(12);
  ASSERT_TRUE(w->AddDest(g.get()));
  EXPECT_TRUE(SamePoint(w->mTarget, TPoint(300, 200 + TUnit(10))));
  ASSERT_TRUE(w->AddDest(dancer.get()));
  // The dancer was only queued behind the first guest, so its target is not computed until it
  // becomes the current destination. No update has moved her, so she is still at her start point
  // (900, 650).
  w->MoveToNextDest();
  EXPECT_TRUE(SamePoint(w->mTarget, TPoint(900, 650))) << "she waits where she stands";
}

TEST_F(WeddingWaitress, ATargetInsideObstaclesEndsJustBelowTheLowestItFallsInto) {
  // The two rectangles overlap between y 180 and 200. A target at (200, 150) is inside the upper
  // one and moves to y 201, which is inside the lower one, and moves again to 261. With the lower
  // one listed first, a single pass over the list would stop at 201, so the check has to be
  // repeated after a move.
  const TRect upper(100, 100, 300, 200), lower(150, 180, 250, 260), aside(600, 100, 700, 500);
  struct Case {
    const char* what;
    std::vector<TRect> obstacles;
    TPoint target, expected;
  };
  const Case cases[] = {
      {"upper, then lower", {upper, lower}, {200, 150}, {200, 261}},
      {"lower listed first", {lower, upper}, {200, 150}, {200, 261}},
      {"on the bottom edge: outside", {upper}, {200, 200}, {200, 200}},
      {"on the left edge: inside", {aside}, {600, 300}, {600, 501}},
      {"clear", {upper, aside}, {400, 300}, {400, 300}},
  };
  for (const Case& c : cases) {
    auto w = Server(900, 650);
    w->SetObsRect(c.obstacles);
    // The target is set directly and CalcDest called by hand, which tests the correction without
    // the placement rules of any kind of destination.
    w->mTarget = c.target;
    w->CalcDest();
    EXPECT_TRUE(SamePoint(w->mTarget, c.expected)) << c.what << ": " << w->mTarget.x << ", " << w->mTarget.y;
    ASSERT_FALSE(w->GetPath().empty()) << c.what;
    // The path must end at the corrected point, not at the one originally asked for.
    EXPECT_TRUE(SamePoint(w->GetPath().back(), c.expected)) << c.what;
  }
}

// ---- walking ----------------------------------------------------------------

TEST_F(WeddingWaitress, SheCoversHerSpeedEachTickAndArrivesOnTime) {
  struct Case {
    float scale;
    float designUnitsPerSecond;
    int perTick;
  };
  // At scale 1, 100 units per second are 100 pixels, or 2 per 20 ms. At scale 2, 200 units are 400
  // pixels per second, or 8 per tick. The distance of 100 units is 100 and 200 pixels, so she
  // needs 50 and 25 ticks.
  const Case cases[] = {{1.0f, 100.0f, 2}, {2.0f, 200.0f, 8}};
  for (const Case& c : cases) {
    SetScales(c.scale, c.scale);
    auto w = Server(TUnit(500), TUnit(300));
    w->mSpeed = static_cast<float>(TUnit(c.designUnitsPerSecond));
    auto there = Object(kBare, TUnit(400), TUnit(300), false);
    ASSERT_TRUE(w->AddDest(there.get()));
    const int distance = TUnit(100);
    int ticks = 0;
    bool arrived = false;
    // The cap turns a walk that never ends into a failed expectation instead of a hanging test.
    while (!arrived && ticks < 1000) {
      arrived = Tick(*w);
      ++ticks;
      if (!arrived) {
        EXPECT_EQ(w->GetPosition().x, TUnit(500) - ticks * c.perTick) << "tick " << ticks;
        EXPECT_EQ(w->GetPosition().y, TUnit(300));
        EXPECT_EQ(w->mFacing, TWeddingWaitress::kFacingLeft);
      }
    }
    EXPECT_TRUE(arrived);
    EXPECT_EQ(ticks, distance / c.perTick) << c.scale;
    EXPECT_TRUE(SamePoint(w->GetPosition(), TPoint(TUnit(400), TUnit(300))));
    EXPECT_EQ(w->mCurAnim, kWaitressIdle) << "stopped";
  }
}

TEST_F(WeddingWaitress, SheFacesLeftAsSoonAsTheNextPointIsOnePixelToHerLeft) {
  struct Case {
    int x;
    int facing;
    int animation;
  };
  // The next point is at x = 480 and 100 pixels further down. From 481 a single pixel to the left
  // already outweighs the long way down, while from 480 there is no sideways part and she walks
  // towards the viewer.
  const Case cases[] = {{481, TWeddingWaitress::kFacingLeft, kWaitressWalkLeft},
                        {480, TWeddingWaitress::kFacingTowards, kWaitressWalkTowards}};
  for (const Case& c : cases) {
    auto w = Server(c.x, 300);
    w->mSpeed = 0.0f;  // only the facing, from where she stands
    w->mTarget = TPoint(480, 400);
    w->CalcDest();
    ASSERT_FALSE(w->GetPath().empty());
    // The cases only hold if the first path point lies straight below x = 480, so this is made
    // certain before the facing is checked.
    ASSERT_EQ(w->GetPath().front().x, 480);
    ASSERT_GT(w->GetPath().front().y, 300);
    w->UpdateAnimation(20, false);
    EXPECT_EQ(w->mFacing, c.facing) << c.x;
    EXPECT_EQ(w->mCurAnim, c.animation) << c.x;
  }
}

TEST_F(WeddingWaitress, WithoutSpeedSheNeverMoves) {
  auto w = Server(500, 300);
  w->mSpeed = 0.0f;
  auto there = Object(kBare, 100, 300, false);
  ASSERT_TRUE(w->AddDest(there.get()));
  for (int i = 0; i < 100; ++i) ASSERT_FALSE(Tick(*w)) << i;
  EXPECT_TRUE(SamePoint(w->GetPosition(), TPoint(500, 300)));
  // A division by the speed of zero would show up here as an infinite or undefined position, even
  // if the rounded one still looked right.
  EXPECT_TRUE(std::isfinite(w->mPrecisePos.x) && std::isfinite(w->mPrecisePos.y));
  EXPECT_FLOAT_EQ(w->mPrecisePos.x, 500.0f);
}

TEST_F(WeddingWaitress, SheStandsStillWhileALongSearchGoesOn) {
  auto w = Server(500, 100);
  // The bar lies across the straight line from (500, 100) to (505, 500), so the path has to go
  // round one of its ends and the search has real work to do.
  w->SetObsRect({TRect(100, 300, 900, 340)});
  auto there = Object(kBare, 505, 500, false);
  TTickingSource ticking;
  // Puts the fixture's clock back however the test ends, including an early return from a failed
  // ASSERT. It is declared after the ticking source and so destroyed before it, which means the
  // global time source never points to a dead object.
  struct TRestore {
    TTimeSource* source;
    ~TRestore() { jxSetTimeSource(source); }
  } restore{&mClock.Source()};
  jxSetTimeSource(&ticking);
  ASSERT_TRUE(w->AddDest(there.get()));
  ASSERT_TRUE(w->GetPathfinding().IsSearching());
  int searching = 0;
  // Each UpdatePos carries the search on and returns false without moving her. Needing more than
  // one call proves that the work is spread over updates, and the cap guards against a search that
  // never finishes.
  while (w->GetPathfinding().IsSearching() && searching < 10000) {
    EXPECT_FALSE(w->UpdatePos(20));
    EXPECT_TRUE(SamePoint(w->GetPosition(), TPoint(500, 100))) << "call " << searching;
    ++searching;
  }
  EXPECT_GT(searching, 1);
  ASSERT_FALSE(w->GetPath().empty());
  EXPECT_TRUE(SamePoint(w->GetPath().back(), TPoint(505, 500)));
  w->UpdatePos(20);
  EXPECT_FALSE(SamePoint(w->GetPosition(), TPoint(500, 100))) << "she walks once the path is whole";
}

TEST_F(WeddingWaitress, AnUnreachableTargetCountsAsReachedWhereSheStands) {
  auto w = Server(500, 100);
  // A walled-in goal.
  w->SetObsRect({TRect(300, 300, 700, 320), TRect(300, 420, 700, 440), TRect(300, 320, 320, 420),
                 TRect(680, 320, 700, 420)});
  auto there = Object(kBare, 500, 380, false);
  ASSERT_TRUE(w->AddDest(there.get()));
  EXPECT_TRUE(w->GetPath().empty());
  // An empty path reports arrival on the next update. Otherwise a destination she cannot reach
  // would hold up those queued behind it.
  EXPECT_TRUE(Tick(*w));
  EXPECT_TRUE(SamePoint(w->GetPosition(), TPoint(500, 100)));
}

// ---- items ------------------------------------------------------------------

TEST_F(WeddingWaitress, ASingleItemIsCarriedInTheRightHand) {
  // Both setters must lead to the same result for a lone item: it ends up in the right hand. Only
  // a second item goes to the left.
  for (bool left : {true, false}) {
    auto w = Server(500, 300);
    auto item = TRequestItem::Create(0);
    item->LoadObj(str("objects/item"), false);
    if (left)
      w->SetLeftItem(item);
    else
      w->SetRightItem(item);
    EXPECT_EQ(w->mRightItem, item) << left;
    EXPECT_EQ(w->mLeftItem, nullptr);
    EXPECT_EQ(item->mParent, w.get());
    EXPECT_EQ(item->mAnchor, 7);
    EXPECT_EQ(w->mFacing, TWeddingWaitress::kFacingNone);
    auto second = TRequestItem::Create(0);
    w->SetLeftItem(second);
    EXPECT_EQ(w->mLeftItem, second);
    EXPECT_EQ(w->mRightItem, item);
    EXPECT_EQ(w->GetItemCount(), 2);
    w->ClearRightItem();
    EXPECT_EQ(item->mParent, nullptr);
    // Clearing the right hand does not move the other item by itself. The left one changes over
    // when the next animation is played, and the state is then chosen by the number of trays she
    // carries.
    w->PlayState(kWaitressIdle, 1);
    EXPECT_EQ(w->mRightItem, second) << "the left one moves over";
    EXPECT_EQ(w->GetCurState(), 1) << "idle with one tray";
  }
}

TEST_F(WeddingWaitress, ItemsSitAtTheirOffsetsForEachFacing) {
  struct Row {
    int type;
    bool leftHand, rightHand;
    int offsets[2][5][2];  // [left item, right item][facing][x, y]
  };
  // The offsets depend on the type, on the facing and on whether the other hand is full. A
  // server's right item at facing 0 is at x -30 when she carries two and at -40 when it is alone.
  // An empty pair of braces stands for an empty hand, which the loop skips.
  const Row rows[] = {
      {TWeddingWaitress::kServer, true, true,
       {{{48, -98}, {46, -98}, {-40, -90}, {-34, -100}, {48, -100}},
        {{-30, -98}, {-34, -98}, {44, -88}, {50, -100}, {-36, -100}}}},
      {TWeddingWaitress::kServer, false, true,
       {{}, {{-40, -98}, {-34, -98}, {44, -88}, {50, -100}, {-36, -100}}}},
      {TWeddingWaitress::kPlanner, false, true,
       {{}, {{44, -112}, {-34, -98}, {44, -88}, {-34, -116}, {-40, -104}}}},
      {TWeddingWaitress::kServer, true, false,
       {{{26, -78}, {30, -78}, {-30, -76}, {32, -82}, {26, -78}}, {}}},
  };
  // Offsets are in design units: (48, -98) becomes (96, -196) at scale 2, before the anchor and
  // the item's own size are applied.
  for (float scale : {1.0f, 2.0f}) {
    SetScales(scale, scale);
    for (const Row& row : rows) {
      auto w = Server(500, 300);
      w->SetType(row.type);
      auto left = TRequestItem::Create(0);
      auto right = TRequestItem::Create(0);
      left->LoadObj(str("objects/item"), false);
      right->LoadObj(str("objects/item"), false);
      left->mAnchor = right->mAnchor = 7;
      // Set by hand: the hands' setters would move a single item over.
      if (row.leftHand) w->mLeftItem = left;
      if (row.rightHand) w->mRightItem = right;
      for (int f = 0; f < 5; ++f) {
        w->mFacing = f;
        w->UpdateItemOffsets();
        for (int hand = 0; hand < 2; ++hand) {
          if (!(hand == 0 ? row.leftHand : row.rightHand)) continue;
          TRequestItem& item = hand == 0 ? *left : *right;
          const TVec2 at = TWeddingSprite::AnchoredPosition(
              static_cast<float>(TUnit(row.offsets[hand][f][0])), static_cast<float>(TUnit(row.offsets[hand][f][1])),
              7, static_cast<float>(item.GetSpriteWidth()), static_cast<float>(item.GetSpriteHeight()), TVec2());
          EXPECT_FLOAT_EQ(item.mPos.x, at.x) << "scale " << scale << " type " << row.type << " hand " << hand
                                             << " facing " << f;
          EXPECT_FLOAT_EQ(item.mPos.y, at.y) << "scale " << scale << " type " << row.type << " hand " << hand
                                             << " facing " << f;
        }
      }
    }
  }
}

// ---- idling -----------------------------------------------------------------

TEST_F(WeddingWaitress, WithNothingQueuedTheServerStepsAsideAfterHalfASecond) {
  // The guest has to sit at a table, because the idle place is measured from the table's right
  // edge.
  auto guest = Guest(300, 200);
  auto table = TWeddingTable::Create(0);
  table->SetTexture(TTexture::Get(str("objects/box")));
  table->SetSpritePos(250, 100, 0);
  guest->SetCurrentTable(table.get(), 0, 0);

  struct Case {
    const char* what;
    int type;
    bool tappedBefore;
    bool steps;
  };
  const Case cases[] = {{"server", TWeddingWaitress::kServer, true, true},
                        {"never tapped", TWeddingWaitress::kServer, false, false},
                        {"planner", TWeddingWaitress::kPlanner, true, false}};
  for (const Case& c : cases) {
    auto w = c.type == TWeddingWaitress::kServer ? Server(600, 400) : Planner(600, 400);
    if (c.tappedBefore) {
      // A destination right where she stands ends the never-tapped state without moving her, and
      // MoveToNextDest then leaves her with nothing to do.
      auto here = Object(kBare, 600, 400, false);
      ASSERT_TRUE(w->AddDest(here.get()));
      w->MoveToNextDest();
      ASSERT_FALSE(w->HasCurrentDest());
    }
    w->SetPlaceToGoWhenIdle(guest.get());
    // At scale 1 this is (250 + 100 + 30, 400 + 10) = (380, 410): 30 units to the right of the
    // table and 10 below the y she stands at. The place is worked out in each case, also for those
    // who will not go there.
    const TPoint idle(250 + 100 + TUnit(30), 400 + TUnit(10));
    EXPECT_TRUE(SamePoint(w->mIdlePlace, idle)) << c.what;
    const TPoint before = w->mTarget;
    for (int i = 0; i < 25; ++i) w->MoveOutOfTheWayAfterSomeTime(20);
    EXPECT_TRUE(SamePoint(w->mTarget, before)) << c.what << ": 500 ms are not more than 500";
    // The 26th call brings the wait to 520 ms. Only now does the tapped server get the new target,
    // and the request to step aside is used up so that it does not fire again.
    w->MoveOutOfTheWayAfterSomeTime(20);
    EXPECT_EQ(SamePoint(w->mTarget, idle), c.steps) << c.what;
    EXPECT_EQ(w->mGoToIdlePlace, !c.steps) << c.what;
    if (c.steps) {
      ASSERT_FALSE(w->GetPath().empty());
      EXPECT_TRUE(SamePoint(w->GetPath().back(), idle));
      // Stepping aside sets a target and a path but no destination, so she still counts as free.
      EXPECT_FALSE(w->HasCurrentDest());
    }
  }
}

TEST_F(WeddingWaitress, TheAmbientWaitIsDrawnFrom500To5000) {
  auto w = Server(500, 300);
  // The fixed seed makes the run repeatable. There are 4501 possible values, so 40000 even draws
  // hit each about nine times, enough to expect both end values to turn up.
  std::srand(7);
  int low = 1 << 30, high = -1;
  for (int i = 0; i < 40000; ++i) {
    w->mMoving = true;
    w->UpdateAnimation(0, false);  // she stops: a new wait
    ASSERT_FALSE(w->mMoving);
    low = std::min(low, w->mAmbientCountdown);
    high = std::max(high, w->mAmbientCountdown);
  }
  EXPECT_EQ(low, 500);
  EXPECT_EQ(high, 5000);

  // Standing, the wait runs down and the ambient comes with a new wait.
  w->mAmbientCountdown = 30;
  // The wait goes from 30 to 10, which is not yet over. The next 20 ms use it up, and the ambient
  // starts together with a newly drawn wait.
  w->UpdateAnimation(20, false);
  EXPECT_EQ(w->mAmbientCountdown, 10);
  EXPECT_NE(w->mCurAnim, kWaitressAmbient1);
  w->UpdateAnimation(20, false);
  EXPECT_EQ(w->mCurAnim, kWaitressAmbient1);
  EXPECT_GE(w->mAmbientCountdown, 500);
  EXPECT_EQ(w->GetCurState(), 0) << "the server has no ambient state: the current one plays on";
}

TEST_F(WeddingWaitress, ThePlannerFixesThenWalksHome) {
  auto w = Planner(200, 600);
  // 400 pixels per second are 8 per tick, so the 200 pixels to the problem take 25 ticks.
  w->mSpeed = 400.0f;
  auto problem = Object(kBare, 400, 600, false);
  ASSERT_TRUE(w->AddDest(problem.get()));
  int ticks = 0;
  while (!Tick(*w) && ticks < 500) ++ticks;
  ASSERT_LT(ticks, 500);
  EXPECT_TRUE(SamePoint(w->GetPosition(), TPoint(400, 600)));
  EXPECT_TRUE(w->mBusy) << "arrived";
  // Moving on with an empty queue clears the destination but not the busy flag. That flag is what
  // makes the next update start the fixing.
  w->MoveToNextDest();  // the level's visit: nothing else queued
  EXPECT_FALSE(w->HasCurrentDest());
  EXPECT_TRUE(w->mBusy);

  Tick(*w);
  EXPECT_EQ(w->mCurAnim, kWaitressFixing);
  EXPECT_EQ(w->GetCurState(), 13);
  int fixing = 0;
  // She must neither move nor change animation until the busy flag drops. At that moment the
  // target is already set to her start point, which the check after the loop relies on.
  while (w->mBusy && fixing < 500) {
    EXPECT_TRUE(SamePoint(w->GetPosition(), TPoint(400, 600)));
    EXPECT_EQ(w->mCurAnim, kWaitressFixing);
    Tick(*w);
    ++fixing;
  }
  ASSERT_LT(fixing, 500);
  EXPECT_GT(fixing, 1) << "the waving plays out first";
  EXPECT_TRUE(SamePoint(w->mTarget, TPoint(200, 600)));
  int back = 0;
  while (!SamePoint(w->GetPosition(), TPoint(200, 600)) && back < 500) {
    Tick(*w);
    ++back;
  }
  EXPECT_LT(back, 500);
  EXPECT_FALSE(w->mBusy);
}

TEST_F(WeddingWaitress, ThePlannersAmbientsAndHappinessComeOnlyWhenSheIsIdle) {
  auto w = Planner(200, 600);
  std::srand(3);
  int seen[20] = {};
  // Idle is restored before each draw, since an ambient that has started would block the following
  // ones. The animation numbers go up to 19, hence the twenty counters.
  for (int i = 0; i < 200; ++i) {
    w->PlayStateInfinite(kWaitressIdle);
    w->mCurAnim = kWaitressIdle;
    w->DoAmbient();
    ++seen[w->mCurAnim];
  }
  EXPECT_GT(seen[kWaitressAmbient1], 0);
  EXPECT_GT(seen[kWaitressAmbient2], 0);
  EXPECT_GT(seen[kWaitressAmbient3], 0);
  // Two of five draws are about 80 of the 200. If the other three draws are one per ambient, each
  // comes about 40 times, which leaves a wide margin for this comparison.
  EXPECT_GT(seen[kWaitressIdle], seen[kWaitressAmbient1]) << "two of five draws keep her idle";

  w->mCurAnim = kWaitressWalkLeft;
  w->DoAmbient();
  EXPECT_EQ(w->mCurAnim, kWaitressWalkLeft) << "only from idle";
  // The current animation is still set to walking here, so unlike the ambients the happy animation
  // does not depend on it.
  w->PlayHappyAnimation();
  EXPECT_EQ(w->mCurAnim, kWaitressHappy);
  EXPECT_EQ(w->GetCurState(), 14);

  auto server = Server(500, 300);
  // The server ignores both calls and simply stays idle.
  server->DoAmbient();
  EXPECT_EQ(server->mCurAnim, kWaitressIdle);
  server->PlayHappyAnimation();
  EXPECT_EQ(server->mCurAnim, kWaitressIdle);
}

// ---- loading ----------------------------------------------------------------

TEST_F(WeddingWaitress, LoadingGivesTheServerHerStatesAndTheMapsTheirNumbers) {
  auto w = TWeddingWaitress::Create(0);
  EXPECT_EQ(w->mFacing, -1);
  EXPECT_EQ(w->mMaxQueue, 100);
  EXPECT_FLOAT_EQ(w->mSpeed, static_cast<float>(TUnit(100)));
  // Only the server's colour brings states with it. Any other number tried here leaves the list
  // empty.
  w->Load(1);
  EXPECT_TRUE(w->mStates.empty());
  w->Load(TWeddingWaitress::kServerColour);
  ASSERT_EQ(w->mStates.size(), 15u);
  EXPECT_EQ(w->mStates[0], str("characters/pemma/pemma_idle"));
  EXPECT_EQ(w->mStates[14], str("characters/pemma/pemma_2trayright"));
  struct Case {
    int type, animation, state;
  };
  // Each row is type, animation, expected state, and -1 means that the type has no such state. The
  // server's numbers map to themselves. The planner has two states for three animations up to 15,
  // so 3 gives 2 and 12 gives 8, and from 16 to 19 they follow one by one as 11 to 14.
  const Case cases[] = {{0, 0, 0},   {0, 3, 3},   {0, 12, 12}, {0, 17, 17}, {0, 18, -1}, {0, 19, -1},
                        {1, 0, 0},   {1, 3, 2},   {1, 6, 4},   {1, 9, 6},   {1, 12, 8},  {1, 15, 10},
                        {1, 16, 11}, {1, 17, 12}, {1, 18, 13}, {1, 19, 14}};
  for (const Case& c : cases) {
    w->SetType(c.type);
    EXPECT_EQ(w->MapAnimation(c.animation), c.state) << c.type << " " << c.animation;
  }
  EXPECT_TRUE(w->mFixingSound != nullptr);

  auto s = Server(300, 200);
  s->LoadSelected(str("ui/selected"));
  EXPECT_FALSE(s->mSelected->mVisible);
  EXPECT_EQ(s->mSelected->mAnchor, 7);
  EXPECT_EQ(s->mSelected->mParent, s.get());
  EXPECT_EQ(s->mSelected->GetSpriteWidth(), 60);
}

TEST_F(WeddingWaitress, TheIconHoversAboveHerHead) {
  auto w = Server(300, 400);
  auto icon = TMovingParticle::Create(0);
  icon->LoadParticle(str("objects/item"), TPoint(0, 0), 1.0f);
  // The icon gets a parent only so that its removal can be seen: RemoveIcon has to take it out of
  // the holder as well as let go of it.
  auto holder = TWeddingSprite::Create(0);
  holder->AddChild(icon);
  w->SetCurIcon(icon);
  w->UpdateIconPosition();
  // The item picture is 30 wide, so half of it, 15, is taken off to centre it over her. Vertically
  // it is at 400 - 330 = 70 at scale 1, and one layer above her own.
  EXPECT_EQ(icon->GetSpritePos().x, 300 - 15);
  EXPECT_EQ(icon->GetSpritePos().y, 400 - TUnit(330));
  EXPECT_EQ(icon->mLayer, w->mLayer + 1);
  EXPECT_EQ(icon->Update(20), 1) << "it hovers for good";
  w->RemoveIcon();
  EXPECT_EQ(icon->mParent, nullptr);
  EXPECT_EQ(w->mIcon, nullptr);
}

}  // namespace
