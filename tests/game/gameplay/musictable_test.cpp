// The disc jockey's table: its place, the DJ playing behind his console,
// the rectangles and size taken from the DJ whatever the table's own
// picture measures, and the DJ's pause.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "core/lua/script.h"
#include "core/task.h"
#include "core/texture/texture.h"
#include "gameplay/musictable.h"
#include "gameplay/unit.h"
#include "gameplay/weddingobject.h"
#include "gameplay/weddingstateanim.h"
#include "gameplay_fixture.h"
#include "shell/handheldplatform.h"
#include "support/image_encoders.h"
#include "support/rects.h"

namespace {

using namespace CV52;
using gameplaytest::GameplayTest;

constexpr uint32_t kDjGreen = 0x00FF00FF;
constexpr uint32_t kConsoleRed = 0xFF0000FF;
constexpr uint32_t kTableBlue = 0x0000FFFF;

using jxtest::Edges;

class MusicTable : public GameplayTest {
 protected:
  void WriteFiles() override {
    // The DJ: two 40 x 20 frames with the registration point at (10, 5);
    // the console 20 x 10; the table's own picture far larger than both.
    Put("characters/dj/dj_idle.png", jxtestimg::SolidPng(80, 20, kDjGreen));
    Put("characters/dj/dj_idle.xml",
        "<sequence name=\"dj_idle\" source=\"dj_idle.psd\"><img name=\"dj_idle.png\" w=\"80\" h=\"20\"/><framelist>"
        "<frame x=\"0\" y=\"0\" w=\"40\" h=\"20\" regx=\"10\" regy=\"5\"/>"
        "<frame x=\"40\" y=\"0\" w=\"40\" h=\"20\" regx=\"10\" regy=\"5\"/></framelist></sequence>");
    Put("characters/dj/djconsole.png", jxtestimg::SolidPng(20, 10, kConsoleRed));
    Put("ui/down.png", jxtestimg::SolidPng(200, 150, kTableBlue));
  }
  // Steps the clock and the platform's tasks 10 ms at a time for `ms`,
  // collecting the DJ's frames.
  std::set<int> FramesOver(TMusicTable& table, int ms) {
    std::set<int> frames;
    for (int t = 0; t < ms; t += 10) {
      mClock.AdvanceMs(10);
      TEngineServices::Get().GetTaskList()->DoAll(TTask::kUpdateContext);
      frames.insert(table.mDj->GetCurrentFrame());
    }
    return frames;
  }
};

TEST_F(MusicTable, StandsAtItsPlaceWithTheDjPlayingBehindHisConsole) {
  for (const float deviceScale : {1.0f, 2.0f}) {
    SCOPED_TRACE(deviceScale);
    SetScales(deviceScale, 1.0f);
    auto table = TMusicTable::Create(10512);
    EXPECT_EQ(table->mLayer, 10512);
    EXPECT_EQ(table->mObjectType, 1302);
    EXPECT_EQ(table->mTexture, TTexture::Get(str("ui/down")));
    const int x = TUnit(882) + THandheldPlatform::GetDevicePaddingX();
    const int y = TUnit(574) + THandheldPlatform::GetDevicePaddingY();
    EXPECT_EQ(table->GetSpritePos().x, x);
    EXPECT_EQ(table->GetSpritePos().y, y);
    EXPECT_FLOAT_EQ(table->mDrawSpec.mMatrix.m[2][0], static_cast<float>(x)) << "the default anchor: top-left";

    ASSERT_NE(table->mDj, nullptr);
    ASSERT_NE(table->mConsole, nullptr);
    EXPECT_EQ(table->mDj->mStates, std::vector<str>{str("characters/dj/dj_idle")});
    EXPECT_EQ(table->mDj->mFrameTime, 66);
    EXPECT_EQ(table->mDj->GetCurState(), 0);
    EXPECT_TRUE(table->mDj->mLoop) << "his one state plays forever";
    EXPECT_NE(table->mDj->GetCurRef(), nullptr);
    EXPECT_EQ(table->mConsole->mTexture, TTexture::Get(str("characters/dj/djconsole")));
    // The DJ, then the console in front of him.
    size_t dj = 0, console = 0;
    for (size_t i = 0; i < table->mChildren.size(); ++i) {
      if (table->mChildren[i] == table->mDj) dj = i + 1;
      if (table->mChildren[i] == table->mConsole) console = i + 1;
    }
    ASSERT_NE(dj, 0u);
    ASSERT_NE(console, 0u);
    EXPECT_LT(dj, console);
    EXPECT_EQ(table->mDj->mLayer, 0);
    EXPECT_EQ(table->mConsole->mLayer, 0);

    EXPECT_EQ(str(table->GetTypeName()), str("TMusicTable"));
    EXPECT_TRUE(table->IsKindOf(TWeddingObject::ClassId()));
    EXPECT_TRUE(table->IsKindOf(TWeddingSprite::ClassId()));
    EXPECT_NE(TMusicTable::ClassId(), TWeddingObject::ClassId());
    std::shared_ptr<TSprite> plain = TWeddingObject::Create(0);
    EXPECT_EQ(plain->GetCast<TMusicTable>(), nullptr);
  }

  // Drawn: the DJ about his registration point at the table's corner, the
  // console (never placed, so centred on that corner) over him, both over
  // the table's picture.
  SetScales(1.0f, 1.0f);
  auto root = TSprite::Create(0);
  auto table = TMusicTable::Create(0);
  root->AddChild(table);
  table->SetSpritePos(100, 100, 0);
  Draw([&] { root->Draw(TDrawSpec(), -1); });
  EXPECT_EQ(Pixel(100, 100), kConsoleRed);
  EXPECT_EQ(Pixel(91, 96), kConsoleRed);
  EXPECT_EQ(Pixel(92, 108), kDjGreen) << "left of the table's picture: the DJ alone";
  EXPECT_EQ(Pixel(120, 110), kDjGreen) << "over the table's picture";
  EXPECT_EQ(Pixel(150, 150), kTableBlue);
}

TEST_F(MusicTable, ItsRectanglesAndSizeAreTheDjsWhateverThePictureMeasures) {
  struct Case {
    float drawScale;
    std::vector<int> sprite, device;
    int width, height;
  };
  // At (300, 200) with the DJ's frame (-10, -5) to (30, 15) about it; the
  // device rectangle scales the frame by the draw scale, the plain one
  // does not.
  const Case cases[] = {
      {1.0f, {290, 195, 330, 215}, {290, 195, 330, 215}, 40, 20},
      {2.0f, {290, 195, 330, 215}, {280, 190, 360, 230}, 80, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drawScale);
    SetScales(1.0f, c.drawScale);
    auto root = TSprite::Create(0);
    auto table = TMusicTable::Create(0);
    root->AddChild(table);
    table->SetSpritePos(300, 200, 0);
    TRect r;
    table->GetSpriteRect(&r, -1);
    EXPECT_EQ(Edges(r), c.sprite);
    table->GetSpriteRect(&r, 0);
    EXPECT_EQ(Edges(r), c.sprite);
    table->GetAbsoluteRect(&r, -1);
    EXPECT_EQ(Edges(r), c.sprite);
    TRect dj;
    table->mDj->GetAbsoluteRect(&dj, -1);
    EXPECT_EQ(Edges(dj), c.sprite);
    table->GetDeviceAbsoluteRect(&r, -1);
    EXPECT_EQ(Edges(r), c.device);
    EXPECT_EQ(table->GetSpriteWidth(), c.width) << "not the picture's 200";
    EXPECT_EQ(table->GetSpriteHeight(), c.height) << "not the picture's 150";
  }

  // Without his DJ the table has no size.
  SetScales(1.0f, 1.0f);
  auto table = TMusicTable::Create(0);
  table->mDj.reset();
  EXPECT_EQ(table->GetSpriteWidth(), 0);
  EXPECT_EQ(table->GetSpriteHeight(), 0);
  TRect r(1, 2, 3, 4);
  table->GetAbsoluteRect(&r, -1);
  EXPECT_EQ(Edges(r), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(MusicTable, TheDjPausesAndResumes) {
  auto table = TMusicTable::Create(0);
  ASSERT_NE(table->mDj->GetData().mThread, nullptr);
  EXPECT_GT(FramesOver(*table, 400).size(), 1u) << "he plays";
  table->PauseDj(true);
  EXPECT_TRUE(table->mDj->GetData().mThread->IsPaused());
  const int frame = table->mDj->GetCurrentFrame();
  EXPECT_EQ(FramesOver(*table, 400), std::set<int>{frame}) << "paused, he stands";
  table->PauseDj(false);
  EXPECT_FALSE(table->mDj->GetData().mThread->IsPaused());
  EXPECT_GT(FramesOver(*table, 400).size(), 1u) << "he plays again";
}

}  // namespace
