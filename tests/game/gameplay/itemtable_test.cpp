// The food counter: the plates each stack holds by the plate upgrades and
// the plate places numbered across the stacks; the stacks' places, pictures
// and pickup slots; plates filling a stack with its frame read back; taps
// that claim a plate for the server and every test that refuses one; a
// claimed plate leaving as a carried item and a claim withdrawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "compat/cv40/animated_texture40.h"
#include "core/config.h"
#include "core/texture/texture.h"
#include "gameplay/gamelevel.h"
#include "gameplay/itemtable.h"
#include "gameplay/requestitem.h"
#include "gameplay/unit.h"
#include "gameplay/weddingstateanim.h"
#include "gameplay/weddingwaitress.h"
#include "gameplay_fixture.h"
#include "support/image_encoders.h"
#include "support/rects.h"

namespace {

using namespace CV52;
using gameplaytest::GameplayTest;

// A stack's frames: frame n shows n plates, each its own colour.
constexpr std::array<uint32_t, 4> kFrameColours = {0x808080FF, 0x00FF00FF, 0x0000FFFF, 0xFF0000FF};
constexpr uint32_t kCounterColour = 0xFFFF00FF;
constexpr int kFrameW = 80;
constexpr int kFrameH = 100;

using jxtest::Edges;

// A strip of the four frames, each frame's registration point at its
// top-left corner.
std::string StripPng() {
  std::vector<uint8_t> data;
  for (int y = 0; y < kFrameH; ++y)
    for (const uint32_t c : kFrameColours)
      for (int x = 0; x < kFrameW; ++x)
        data.insert(data.end(), {static_cast<uint8_t>(c >> 24), static_cast<uint8_t>(c >> 16),
                                 static_cast<uint8_t>(c >> 8)});
  return jxtestimg::Png(kFrameW * 4, kFrameH, PNG_COLOR_TYPE_RGB, 8, data);
}

std::string StripXml(const std::string& png) {
  std::string xml = "<sequence name=\"s\" source=\"s.psd\"><img name=\"" + png + "\" w=\"" +
                    std::to_string(kFrameW * 4) + "\" h=\"" + std::to_string(kFrameH) + "\"/><framelist>";
  for (int f = 0; f < 4; ++f)
    xml += "<frame x=\"" + std::to_string(f * kFrameW) + "\" y=\"0\" w=\"" + std::to_string(kFrameW) + "\" h=\"" +
           std::to_string(kFrameH) + "\" regx=\"0\" regy=\"0\"/>";
  return xml + "</framelist></sequence>";
}

class ItemTable : public GameplayTest {
 protected:
  void WriteFiles() override {
    Put("tables/tables_chef.png", jxtestimg::SolidPng(200, 250, kCounterColour));
    for (const char* course : {"starter", "main", "cake"}) {
      Put(std::string("food/stack_") + course + ".png", StripPng());
      Put(std::string("food/stack_") + course + ".xml", StripXml(std::string("stack_") + course + ".png"));
      Put(std::string("food/plate_") + course + ".png", jxtestimg::SolidPng(20, 14, 0xFFFFFFFF));
    }
    Put("ui/checkmark.png", jxtestimg::SolidPng(20, 20, 0x00C000FF));
    Put("ui/checkmark.xml",
        "<sequence name=\"c\" source=\"c.psd\"><img name=\"checkmark.png\" w=\"20\" h=\"20\"/><framelist>"
        "<frame x=\"0\" y=\"0\" w=\"20\" h=\"20\" regx=\"10\" regy=\"10\"/></framelist></sequence>");
  }
  void SetUp() override {
    GameplayTest::SetUp();
    if (HasFatalFailure()) return;
    TConfig::Set(str(TGameLevel::kSeedKey), str("5"));
    mLevel = std::make_unique<TGameLevel>();
    mServer = TWeddingWaitress::Create(506);
    mServer->mLevel = mLevel.get();
    mServer->SetType(TWeddingWaitress::kServer);
    mServer->SetObsRect({});
    mLevel->mActiveWaitress = mServer;
  }
  void TearDown() override {
    mServer.reset();
    mLevel.reset();
    GameplayTest::TearDown();
  }

  // A counter at (x, y) with the test's food files.
  std::shared_ptr<TItemTable> Counter(int upgrade, float x = 40, float y = 40) {
    auto counter = TItemTable::Create(3);
    counter->mLevel = mLevel.get();
    counter->LoadFoodTable(upgrade);
    counter->SetType(TItemTable::kObjectType);
    counter->SetSpritePos(x, y, -1);
    str files[3][4];
    const char* courses[] = {"starter", "main", "cake"};
    for (int c = 0; c < 3; ++c) {
      files[c][0] = str((std::string("food/plate_") + courses[c]).c_str());
      files[c][1] = str("food/empty");
      files[c][2] = str("food/bubble");
      files[c][3] = str((std::string("food/stack_") + courses[c]).c_str());
    }
    counter->SetFoodFile(files);
    return counter;
  }
  static TRect StackRect(TItemTable& counter, int course) {
    TRect r;
    counter.GetObstacleRect(course, &r);
    return r;
  }
  static TPoint Inside(const TRect& r) { return TPoint(r.left + 2, r.top + 2); }
  size_t Queued() const { return mServer->GetQueue().size() + (mServer->HasCurrentDest() ? 1 : 0); }

  std::unique_ptr<TGameLevel> mLevel;
  std::shared_ptr<TWeddingWaitress> mServer;
};

TEST_F(ItemTable, TheMenuSetsThePlatesEachStackHoldsAndTheSlotsWalkTheStacks) {
  struct Case {
    int upgrade;
    std::array<int, 3> allowed;
    std::vector<int> courseOfSlot;  // slots 0 up to two past the last
  };
  const Case cases[] = {
      {0, {2, 2, 2}, {0, 0, 1, 1, 2, 2, 3, 3}},
      {1, {2, 3, 2}, {0, 0, 1, 1, 1, 2, 2, 3, 3}},
      {2, {3, 3, 2}, {0, 0, 0, 1, 1, 1, 2, 2, 3, 3}},
      {5, {3, 3, 2}, {0, 0, 0, 1, 1, 1, 2, 2, 3, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.upgrade);
    auto counter = TItemTable::Create(3);
    counter->LoadFoodTable(c.upgrade);
    EXPECT_EQ(counter->mTexture, TTexture::Get(str("tables/tables_chef")));
    EXPECT_EQ(counter->mPlateUpgrade, c.upgrade);
    for (int course = 0; course < 3; ++course)
      EXPECT_EQ(counter->mFoodItems[static_cast<size_t>(course)]->mPlatesAllowed, c.allowed[static_cast<size_t>(course)]);
    EXPECT_EQ(counter->GetNumPlatesAllowed(), c.allowed[0] + c.allowed[1] + c.allowed[2]);
    for (size_t slot = 0; slot < c.courseOfSlot.size(); ++slot)
      EXPECT_EQ(counter->GetCourseTypeForSlot(static_cast<int>(slot)), c.courseOfSlot[slot]) << "slot " << slot;
  }

  // The carried kinds of the courses, and back.
  const std::array<std::pair<CourseEnum, int>, 4> kinds = {
      {{kCourseAppetizer, 1}, {kCourseDinner, 2}, {kCourseCake, 3}, {kCourseNone, 9}}};
  for (const auto& [course, kind] : kinds) {
    EXPECT_EQ(TItemTable::GetCarriedItemType(course), kind);
    EXPECT_EQ(TItemTable::GetCourseForCarriedItem(kind), course == kCourseNone ? kCourseNone : course);
  }
  for (const int other : {0, 4, 6, 7, 10, -1}) EXPECT_EQ(TItemTable::GetCourseForCarriedItem(other), kCourseNone);

  // A new stack: no plate, two allowed, no course, paused on frame 0.
  auto stack = TFoodItem::Create(0);
  EXPECT_EQ(stack->mItemType, kCourseNone);
  EXPECT_EQ(stack->mPlatesReady, 0);
  EXPECT_EQ(stack->mPlatesAllowed, 2);
  EXPECT_EQ(stack->mClaimed, 0);
  EXPECT_EQ(stack->GetCurrentFrame(), 0);
  auto counter = TItemTable::Create(3);
  EXPECT_EQ(str(counter->GetTypeName()), str("TItemTable"));
  EXPECT_TRUE(counter->IsKindOf(TWeddingObject::ClassId()));
  EXPECT_EQ(str(stack->GetTypeName()), str("TFoodItem"));
  EXPECT_TRUE(stack->IsKindOf(TWeddingAnimSprite::ClassId()));
}

TEST_F(ItemTable, TheFoodFilesPlaceEachStackWithItsTwoPickupSlots) {
  for (const float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(scale);
    SetScales(scale, scale);
    auto counter = Counter(0, 100, 50);
    const char* courses[] = {"starter", "main", "cake"};
    const int xs[] = {-5, 45, 100};
    const int ys[] = {-15, 70, 155};
    EXPECT_EQ(counter->mFoodFiles[1][3], str("food/stack_main"));
    EXPECT_EQ(counter->mFoodFiles[2][2], str("food/bubble"));
    EXPECT_EQ(counter->mChildren.size(), 1u + 9u) << "its check mark, each stack and its two slots";
    for (int c = 0; c < 3; ++c) {
      SCOPED_TRACE(c);
      const std::shared_ptr<TFoodItem>& stack = counter->mFoodItems[static_cast<size_t>(c)];
      EXPECT_EQ(stack->mItemType, c);
      EXPECT_TRUE(stack->mVisible);
      EXPECT_EQ(stack->GetAnimTexture(),
                CV40::TAnimatedTexture40::Get(str((std::string("food/stack_") + courses[c]).c_str()), str(), str()));
      EXPECT_FLOAT_EQ(stack->mDrawSpec.mMatrix.m[2][0], static_cast<float>(TUnit(xs[c])));
      EXPECT_FLOAT_EQ(stack->mDrawSpec.mMatrix.m[2][1], static_cast<float>(TUnit(ys[c])));
      // Its absolute rectangle: the frame at its place on the counter.
      const int left = 100 + TUnit(xs[c]);
      const int top = 50 + TUnit(ys[c]);
      EXPECT_EQ(Edges(StackRect(*counter, c)),
                (std::vector<int>{left, top, left + static_cast<int>(kFrameW * scale),
                                  top + static_cast<int>(kFrameH * scale)}));
      // The stack and its two slots' markers are the counter's.
      EXPECT_EQ(stack->mParent, counter.get());
      EXPECT_EQ(stack->mLayer, 0);
      TRect own;
      stack->GetSpriteRect(&own, -1);
      for (int s = 0; s < 2; ++s) {
        const TFoodRequestItem& slot = stack->mSlots[static_cast<size_t>(s)];
        ASSERT_NE(slot.mRequestItem, nullptr);
        EXPECT_EQ(slot.mRequestItem->mParent, counter.get());
        EXPECT_EQ(slot.mPlateImage, str((std::string("food/plate_") + courses[c]).c_str()));
        EXPECT_EQ(slot.mRequestItem->mLayer, 10517);
        EXPECT_EQ(slot.mRequestItem->mObjectType, c + 1);
        EXPECT_TRUE(slot.mRequestItem->mVisible);
        EXPECT_FALSE(slot.mRequestItem->mCheckmark->mVisible);
        // At the middle of the stack, the second 20 design units right.
        EXPECT_EQ(slot.mRequestItem->GetSpritePos().x, (own.left + own.right) / 2 + s * TUnit(20));
        EXPECT_EQ(slot.mRequestItem->GetSpritePos().y, (own.top + own.bottom) / 2);
      }
    }
    // No stack past the three: the rectangle is left as it was.
    for (const int none : {-1, 3}) {
      TRect r(1, 2, 3, 4);
      counter->GetObstacleRect(none, &r);
      EXPECT_EQ(Edges(r), (std::vector<int>{1, 2, 3, 4}));
    }
  }
}

TEST_F(ItemTable, PlatesFillAStackUpToItsSizeAndItsFrameShowsThem) {
  auto root = TSprite::Create(0);
  auto counter = Counter(1);
  root->AddChild(counter);
  TFoodItem& dinner = *counter->mFoodItems[kCourseDinner];
  TFoodItem& cake = *counter->mFoodItems[kCourseCake];
  // The part of each stack no other stack covers.
  const TPoint dinnerSpot(StackRect(*counter, kCourseDinner).left + 60, StackRect(*counter, kCourseDinner).top + 40);
  const TPoint cakeSpot(StackRect(*counter, kCourseCake).left + 60, StackRect(*counter, kCourseCake).bottom - 5);
  for (int plates = 0; plates <= 4; ++plates) {
    SCOPED_TRACE(plates);
    if (plates > 0) {
      counter->AddFood(kCourseDinner);
      counter->AddFood(kCourseCake);
    }
    const int dinnerReady = std::min(plates, 3);
    const int cakeReady = std::min(plates, 2);
    EXPECT_EQ(dinner.mPlatesReady, dinnerReady);
    EXPECT_EQ(cake.mPlatesReady, cakeReady) << "a full stack takes no more";
    EXPECT_EQ(dinner.GetCurrentFrame(), dinnerReady);
    EXPECT_EQ(cake.GetCurrentFrame(), cakeReady);
    Draw([&] { root->Draw(TDrawSpec(), -1); });
    EXPECT_EQ(Pixel(dinnerSpot.x, dinnerSpot.y), kFrameColours[static_cast<size_t>(dinnerReady)]);
    EXPECT_EQ(Pixel(cakeSpot.x, cakeSpot.y), kFrameColours[static_cast<size_t>(cakeReady)]);
  }
  EXPECT_EQ(counter->mFoodItems[kCourseAppetizer]->mPlatesReady, 0);
  EXPECT_EQ(Pixel(230, 60), kCounterColour) << "the counter's own picture beside the stacks";
  // No stack for a slot past the three.
  counter->AddFood(kCourseNone);
  counter->DecClickCount(kCourseNone);
  EXPECT_EQ(counter->RemoveFood(kCourseNone), nullptr);
}

TEST_F(ItemTable, ATapClaimsAReadyPlateForTheServerUntilATestRefusesIt) {
  auto counter = Counter(1);
  TFoodItem& starter = *counter->mFoodItems[kCourseAppetizer];
  TFoodItem& main = *counter->mFoodItems[kCourseDinner];
  const TRect s = StackRect(*counter, kCourseAppetizer);
  const TRect m = StackRect(*counter, kCourseDinner);
  // Where the appetizer's stack overlaps the dinner's.
  const TPoint both(m.left + 2, m.top + 2);
  ASSERT_LT(both.x, s.right);
  ASSERT_LT(both.y, s.bottom);

  // Nothing ready: refused.
  EXPECT_EQ(counter->OnMouseDown(Inside(s)), 0);
  EXPECT_EQ(Queued(), 0u);

  counter->AddFood(kCourseAppetizer);
  counter->AddFood(kCourseAppetizer);
  for (int i = 0; i < 3; ++i) counter->AddFood(kCourseDinner);

  // Two claims on the appetizer: its slots, in order, go to the server.
  EXPECT_EQ(counter->OnMouseDown(Inside(s)), 1);
  EXPECT_EQ(starter.mClaimed, 1);
  EXPECT_EQ(counter->OnMouseDown(both), 1) << "the first stack in course order takes it";
  EXPECT_EQ(starter.mClaimed, 2);
  EXPECT_EQ(main.mClaimed, 0);
  ASSERT_EQ(Queued(), 2u);
  EXPECT_EQ(mServer->GetCurrentDest().mSprite, starter.mSlots[0].mRequestItem.get());
  EXPECT_EQ(mServer->GetQueue().back().mSprite, starter.mSlots[1].mRequestItem.get());
  for (const TFoodRequestItem& slot : starter.mSlots) {
    EXPECT_EQ(slot.mRequestItem->mClickCount, 1);
    EXPECT_TRUE(slot.mRequestItem->mCheckmark->mVisible) << "a claimed plate shows its check mark";
  }
  // A third tap on two claims is refused; where the stacks overlap the
  // next stack takes it.
  EXPECT_EQ(counter->OnMouseDown(Inside(s)), 0);
  EXPECT_EQ(starter.mClaimed, 2);
  EXPECT_EQ(counter->OnMouseDown(both), 1);
  EXPECT_EQ(main.mClaimed, 1);
  EXPECT_EQ(mServer->GetQueue().back().mSprite, main.mSlots[0].mRequestItem.get());

  // Two claims refuse a third whatever the plates ready (three here).
  EXPECT_EQ(counter->OnMouseDown(Inside(m)), 1);
  EXPECT_EQ(counter->OnMouseDown(Inside(m)), 0);
  EXPECT_EQ(main.mClaimed, 2);
  EXPECT_EQ(main.mPlatesReady, 3);

  // One plate ready and claimed: refused.
  counter->AddFood(kCourseCake);
  const TRect k = StackRect(*counter, kCourseCake);
  const TPoint cakeOnly(k.right - 2, k.bottom - 2);
  EXPECT_EQ(counter->OnMouseDown(cakeOnly), 1);
  EXPECT_EQ(counter->OnMouseDown(cakeOnly), 0);
  EXPECT_EQ(counter->mFoodItems[kCourseCake]->mClaimed, 1);
  EXPECT_EQ(Queued(), 5u);
}

TEST_F(ItemTable, TheEdgesThePigeonsAndARefusingLevelKeepTheClaims) {
  auto counter = Counter(0);
  counter->AddFood(kCourseCake);
  TFoodItem& cake = *counter->mFoodItems[kCourseCake];
  const TRect k = StackRect(*counter, kCourseCake);
  // The cake's stack alone is under these points (the dinner's ends above).
  struct Case {
    const char* what;
    TPoint point;
    int answer;
  };
  const Case edges[] = {
      {"right edge", TPoint(k.right, k.bottom - 5), 0},
      {"bottom edge", TPoint(k.right - 5, k.bottom), 0},
      {"left and top edges", TPoint(k.left + 60, k.top + 30), 1},
  };
  for (const Case& c : edges) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(counter->OnMouseDown(c.point), c.answer);
    EXPECT_EQ(cake.CheckForCollision(c.point), c.answer == 1);
  }
  EXPECT_TRUE(cake.CheckForCollision(TPoint(k.left, k.top)));
  EXPECT_FALSE(cake.CheckForCollision(TPoint(k.left - 1, k.top)));
  ASSERT_EQ(cake.mClaimed, 1);
  counter->AddFood(kCourseCake);
  const TPoint inside(k.right - 5, k.bottom - 5);

  // The pigeons on the counter: no claim while their event is on.
  mLevel->mBriselEvents.AddBriselEvent(TItemTable::kPigeonsEvent, TPoint(10, 10), TPoint(10, 10), TPoint(10, 10));
  mLevel->mBriselEvents.Update(20);
  ASSERT_TRUE(mLevel->mBriselEvents.IsBriselEventActive(TItemTable::kPigeonsEvent));
  EXPECT_EQ(counter->OnMouseDown(inside), 0);
  EXPECT_EQ(cake.mClaimed, 1);
  mLevel->mBriselEvents.RemoveBriselEvent(TItemTable::kPigeonsEvent);

  // The level refuses the claim without a server to send.
  mLevel->mActiveWaitress.reset();
  EXPECT_EQ(counter->OnMouseDown(inside), 0);
  EXPECT_EQ(cake.mClaimed, 1);
  mLevel->mActiveWaitress = mServer;
  EXPECT_EQ(counter->OnMouseDown(inside), 1);
  EXPECT_EQ(cake.mClaimed, 2);
  // A counter of no level handles no tap.
  auto loose = Counter(0);
  loose->mLevel = nullptr;
  loose->AddFood(kCourseCake);
  EXPECT_EQ(loose->OnMouseDown(inside), 0);
}

TEST_F(ItemTable, AClaimedPlateLeavesAsACarriedItemAndAWithdrawnClaimFreesItsSlot) {
  auto counter = Counter(0);
  TFoodItem& main = *counter->mFoodItems[kCourseDinner];
  counter->AddFood(kCourseDinner);
  counter->AddFood(kCourseDinner);
  const TRect m = StackRect(*counter, kCourseDinner);
  const TPoint tap(m.left + 60, m.top + 40);
  ASSERT_EQ(counter->OnMouseDown(tap), 1);
  ASSERT_EQ(counter->OnMouseDown(tap), 1);

  const std::shared_ptr<TRequestItem> plate = counter->RemoveFood(kCourseDinner);
  ASSERT_NE(plate, nullptr);
  EXPECT_EQ(plate->mObjectType, 2) << "a dinner plate, as guests' needs know it";
  EXPECT_EQ(plate->mTexture, TTexture::Get(str("food/plate_main")));
  EXPECT_EQ(plate->mLayer, 10517);
  EXPECT_TRUE(plate->mVisible);
  EXPECT_EQ(plate->mParent, nullptr);
  EXPECT_EQ(plate->mLevel, mLevel.get());
  EXPECT_NE(plate, main.mSlots[0].mRequestItem);
  EXPECT_NE(plate, main.mSlots[1].mRequestItem);
  EXPECT_EQ(main.mClaimed, 1);
  EXPECT_EQ(main.mPlatesReady, 1);
  EXPECT_EQ(main.GetCurrentFrame(), 1);
  EXPECT_EQ(main.mSlots[1].mRequestItem->mClickCount, 0) << "the slot at the claim count loses its mark";
  EXPECT_FALSE(main.mSlots[1].mRequestItem->mCheckmark->mVisible);

  // The other claim withdrawn: its slot's mark goes, the plate stays.
  counter->DecClickCount(kCourseDinner);
  EXPECT_EQ(main.mClaimed, 0);
  EXPECT_EQ(main.mPlatesReady, 1);
  EXPECT_EQ(main.mSlots[0].mRequestItem->mClickCount, 0);
  EXPECT_FALSE(main.mSlots[0].mRequestItem->mCheckmark->mVisible);

  // Without a claim neither hands anything out or goes below the first
  // slot.
  EXPECT_EQ(counter->RemoveFood(kCourseDinner), nullptr);
  counter->DecClickCount(kCourseDinner);
  EXPECT_EQ(main.mClaimed, 0);
  EXPECT_EQ(main.mPlatesReady, 1);
  EXPECT_EQ(main.GetCurrentFrame(), 1);
  // The plate is still there for the next tap.
  EXPECT_EQ(counter->OnMouseDown(tap), 1);
  const std::shared_ptr<TRequestItem> second = counter->RemoveFood(kCourseDinner);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(main.mPlatesReady, 0);
  EXPECT_EQ(main.GetCurrentFrame(), 0);
}

}  // namespace
