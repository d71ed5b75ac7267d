// The level's small composite sprites: the hint box (its background and
// text drawn and read back, the text made anew and filled again), the
// loading box (always on layer 0, its animation stepped frame by frame,
// its screen built from the sample content and shown on a loading frame)
// and the menu with its three slots; their identities; and their places in
// a level of the sample content.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/gameplayboosts/gameplayboostmanager.h"
#include "compat/cv40/animated_texture40.h"
#include "game/support/level_play_fixture.h"
#include "gameplay/gamelevel.h"
#include "gameplay/gameplaystate.h"
#include "gameplay/hintbox.h"
#include "gameplay/loadingbox.h"
#include "gameplay/smenu.h"
#include "gameplay/unit.h"
#include "gameplay/weddinganimsprite.h"
#include "gameplay/weddingstateanim.h"
#include "gameplay/weddingtext.h"
#include "gameplay_fixture.h"
#include "shell/handheldplatform.h"
#include "support/pixel_colours.h"

namespace {

using namespace CV52;
using jxtest::kBlack;
using jxtest::kRed;
using jxtest::kWhite;
using gameplaytest::GameplayTest;

class Boxes : public GameplayTest {
 protected:
  void WriteFiles() override {
    // Eight frames of 15 x 20 cut from the fixtures' 120 x 20 picture.
    std::string frames;
    for (int i = 0; i < 8; ++i)
      frames += "<frame x=\"" + std::to_string(i * 15) + "\" y=\"0\" w=\"15\" h=\"20\" regx=\"0\" regy=\"0\"/>";
    Put("anims/eight.xml", "<sequence name=\"eight\" source=\"eight.psd\"><img name=\"green.png\" w=\"120\" "
                           "h=\"20\"/><framelist>" + frames + "</framelist></sequence>");
  }

  // The white pixels (text of the box font) inside the rectangle.
  int WhiteIn(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom) {
    int n = 0;
    for (uint32_t y = top; y < bottom; ++y)
      for (uint32_t x = left; x < right; ++x)
        if (Pixel(x, y) == kWhite) ++n;
    return n;
  }
};

TEST_F(Boxes, IdentitiesAndLayers) {
  const struct {
    std::shared_ptr<TSprite> object;
    const char* name;
    int classId;
    int layer;
  } cases[] = {
      {THintBox::Create(10516), "THintBox", THintBox::ClassId(), 10516},
      {TLoadingBox::Create(5), "TLoadingBox", TLoadingBox::ClassId(), 0},
      {TLoadingBox::Create(10517), "TLoadingBox", TLoadingBox::ClassId(), 0},
      {TSMenu::Create(3), "TSMenu", TSMenu::ClassId(), 3},
  };
  const int kinds[] = {THintBox::ClassId(), TLoadingBox::ClassId(), TSMenu::ClassId()};
  for (const auto& c : cases) {
    EXPECT_STREQ(c.object->GetTypeName(), c.name);
    EXPECT_EQ(c.object->mLayer, c.layer) << c.name;
    EXPECT_TRUE(c.object->IsKindOf(TSprite::ClassId())) << c.name;
    EXPECT_TRUE(c.object->IsKindOf(TWeddingSprite::ClassId())) << c.name;
    EXPECT_FALSE(c.object->IsKindOf(TWeddingText::ClassId())) << c.name;
    for (int kind : kinds) EXPECT_EQ(c.object->IsKindOf(kind), kind == c.classId) << c.name << " / " << kind;
  }
}

TEST_F(Boxes, TheHintBoxDrawsItsBackgroundWithItsTextOverIt) {
  auto box = THintBox::Create(7);
  ASSERT_NE(box->mHint, nullptr);
  EXPECT_EQ(box->mHint->mLayer, 7) << "the text is on the box's own layer";
  EXPECT_EQ(box->mHint->mParent, box.get());
  box->SetBackground(Solid(200, 100, kRed));
  box->SetSpritePos(40, 50, 0);
  EXPECT_EQ(box->GetSpriteWidth(), 200);
  box->CreateHint(20, 30, 160, 40, 0, "fonts/default.mvec", 20, TColor(1, 1, 1, 1));
  EXPECT_EQ(box->mHint->GetSpritePos().x, 20);
  EXPECT_EQ(box->mHint->GetSpritePos().y, 30);
  EXPECT_EQ(box->GetHint(), str()) << "a new text is empty";
  box->SetHint(str("HHHH"));
  EXPECT_EQ(box->GetHint(), str("HHHH"));

  Draw([&] { box->DrawDevice(TDrawSpec(), -1); });
  EXPECT_EQ(Pixel(41, 51), kRed);
  EXPECT_EQ(Pixel(238, 148), kRed);
  EXPECT_EQ(Pixel(39, 51), kBlack);
  EXPECT_EQ(Pixel(241, 151), kBlack);
  // The text lies in its box (60..220, 80..120) and nowhere else.
  EXPECT_GT(WhiteIn(60, 80, 220, 120), 20);
  EXPECT_EQ(WhiteIn(40, 50, 240, 80) + WhiteIn(40, 120, 240, 150), 0);

  // Made anew: the old text graphic goes and the box shows no text until
  // it is filled again.
  box->CreateHint(20, 30, 160, 40, 0, "fonts/default.mvec", 20, TColor(1, 1, 1, 1));
  EXPECT_NE(box->mHint->GetTextGraphic(), nullptr);
  EXPECT_EQ(box->GetHint(), str());
  Draw([&] { box->DrawDevice(TDrawSpec(), -1); });
  EXPECT_EQ(WhiteIn(60, 80, 220, 120), 0);
  box->SetHint(str("HHHH"));
  Draw([&] { box->DrawDevice(TDrawSpec(), -1); });
  EXPECT_GT(WhiteIn(60, 80, 220, 120), 20);

  // Hidden: neither the picture nor the text.
  box->SetVisible(false);
  Draw([&] { box->DrawDevice(TDrawSpec(), -1); });
  EXPECT_EQ(Pixel(41, 51), kBlack);
  EXPECT_EQ(WhiteIn(60, 80, 220, 120), 0);
}

TEST_F(Boxes, TheLoadingAnimationCyclesThroughItsFrames) {
  auto box = TLoadingBox::Create(5);
  box->NextFrame();  // no animation yet: nothing happens
  EXPECT_EQ(box->mLoadingAnim, nullptr);
  ASSERT_NE(box->mPanel, nullptr);
  ASSERT_NE(box->mCaption, nullptr);
  EXPECT_EQ(box->mPanel->mLayer, 0);
  EXPECT_EQ(box->mCaption->mLayer, 100);

  auto anim = TWeddingAnimSprite::Create(10);
  anim->SetTexture(CV40::TAnimatedTexture40::Get(str("anims/eight"), str(), str()));
  ASSERT_EQ(anim->GetNumFrames(), 8);
  box->SetLoadingAnim(anim, TPoint(30, 40));
  EXPECT_EQ(anim->mParent, box.get());
  EXPECT_EQ(anim->mPos.x, 30.0f);
  EXPECT_EQ(anim->mPos.y, 40.0f);
  EXPECT_EQ(anim->GetCurrentFrame(), 0);
  std::string seen;
  for (int i = 0; i < 17; ++i) {
    box->NextFrame();
    seen += std::to_string(anim->GetCurrentFrame());
  }
  EXPECT_EQ(seen, "12345670123456701");

  // Another animation takes the first one's place among the children.
  auto other = TWeddingAnimSprite::Create(10);
  box->SetLoadingAnim(other, TPoint(0, 0));
  EXPECT_EQ(anim->mParent, nullptr);
  EXPECT_EQ(other->mParent, box.get());
  box->NextFrame();
  EXPECT_EQ(other->GetCurrentFrame(), 0) << "a single frame stays on frame 0";
}

TEST_F(Boxes, TheMenuHasThreeBareSlotsOnLayerOne) {
  auto menu = TSMenu::Create(0);
  for (const auto& slot : menu->mButtons) {
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->mLayer, 1);
    EXPECT_EQ(slot->mParent, nullptr);
    EXPECT_EQ(slot->mTexture, nullptr);
  }
  EXPECT_NE(menu->mButtons[0], menu->mButtons[1]);
  EXPECT_NE(menu->mButtons[1], menu->mButtons[2]);
  EXPECT_TRUE(menu->mChildren.empty());
}

// ---------------------------------------------------------------- in a level

using leveltest::LevelPlayTest;

// The panel's colour in the sample content (tools/make-sample-level.py).
constexpr uint32_t kPanelColour = 0xDC78B4;

class LevelBoxes : public LevelPlayTest {
 protected:
  // Opens level 1.1 and ticks until the level window exists.
  TGameLevel* Open() {
    if (!StartContent()) return nullptr;
    Ticks(3);
    OpenLevel(1, 0);
    TickUntil([&] { return Level() != nullptr; }, 100);
    return Level();
  }
  static float X(int units) { return static_cast<float>(TUnit(units) + THandheldPlatform::GetDevicePaddingX()); }
  static float Y(int units) { return static_cast<float>(TUnit(units) + THandheldPlatform::GetDevicePaddingY()); }
};

TEST_F(LevelBoxes, TheLoadingBoxShowsOnLoadingFramesAndStepsOncePerLoadingUpdate) {
  TGameLevel* level = Open();
  ASSERT_NE(level, nullptr);
  ASSERT_EQ(level->GetGameMode(), TGameLevel::GM_LOADING);
  const std::shared_ptr<TLoadingBox> box = level->mLoadingBox;
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->mLayer, 0);
  EXPECT_EQ(box->mPos.x, static_cast<float>(-mWidth / 2));
  EXPECT_EQ(box->mPos.y, static_cast<float>(-mHeight / 2));
  // The screen the sample content makes.
  EXPECT_EQ(box->mPanel->mParent, box.get());
  EXPECT_EQ(box->mPanel->mPos.x, X(104));
  EXPECT_EQ(box->mPanel->mPos.y, Y(80));
  ASSERT_NE(box->mLoadingAnim, nullptr);
  EXPECT_EQ(box->mLoadingAnim->GetNumFrames(), 8);
  EXPECT_EQ(box->mLoadingAnim->mPos.x, X(248));
  ASSERT_NE(box->mHeroine, nullptr);
  EXPECT_EQ(box->mHeroine->mFrameTime, 55);
  EXPECT_EQ(box->mHeroine->mPos.y, Y(465));
  EXPECT_EQ(box->mCaption->GetText(), str("Loading..."));
  EXPECT_EQ(box->mCaption->mPos.x, X(240));

  // A loading frame: the panel is on screen, the level's floor is not.
  Draw();
  const int px = static_cast<int>(X(104)) + 20;
  const int py = static_cast<int>(Y(80)) + 200;
  EXPECT_EQ(Pixel(px, py), kPanelColour);

  // One frame per loading update, as many as the stages that ran.
  const int before = box->mLoadingAnim->GetCurrentFrame();
  const int stage = level->GetLoadStage();
  Tick();
  ASSERT_EQ(level->GetLoadStage(), stage + 1);
  EXPECT_EQ(box->mLoadingAnim->GetCurrentFrame(), (before + 1) % 8);

  ASSERT_TRUE(TickUntil([&] { return level->GetGameMode() == TGameLevel::GM_PLAY; }, 20));
  EXPECT_FALSE(box->mVisible) << "hidden once loading ends";
  const int last = box->mLoadingAnim->GetCurrentFrame();
  Ticks(3);
  EXPECT_EQ(box->mLoadingAnim->GetCurrentFrame(), last) << "play does not step it";
  Draw();
  EXPECT_NE(Pixel(px, py), kPanelColour);
}

TEST_F(LevelBoxes, TheMenuAndTheHintBoxTakeTheirPlaces) {
  TGameLevel* level = Open();
  ASSERT_NE(level, nullptr);
  ASSERT_NE(level->mHintBox, nullptr);
  ASSERT_NE(level->mMenu, nullptr);
  EXPECT_EQ(level->mHintBox->mLayer, 10516);
  EXPECT_EQ(level->mMenu->mLayer, 0);
  // The hint box is set up by the level's start: its picture and text area.
  EXPECT_EQ(level->mHintBox->mParent, level->mRootSprite.get());
  ASSERT_NE(level->mHintBox->mTexture, nullptr);
  EXPECT_EQ(level->mHintBox->mHint->mTextSize.x, static_cast<float>(TUnit(328)));
  EXPECT_EQ(level->mHintBox->mHint->mTextSize.y, static_cast<float>(TUnit(180)));
  EXPECT_EQ(level->mHintBox->mHint->mPos.x, static_cast<float>(TUnit(30)));
  ASSERT_TRUE(TickUntil([&] { return level->GetGameMode() == TGameLevel::GM_PLAY; }, 20));
  EXPECT_FALSE(level->mHintBox->mVisible) << "not a tutorial level";
  EXPECT_EQ(level->mMenu->mParent, level->mRootSprite.get());
  EXPECT_EQ(level->mMenu->mPos.x, X(746));
  EXPECT_EQ(level->mMenu->mPos.y, Y(10));

  // The level's clean-up takes every box out of the tree.
  const std::shared_ptr<THintBox> hint = level->mHintBox;
  const std::shared_ptr<THintBox> bubble = level->mTalkBubble;
  const std::shared_ptr<TSMenu> menu = level->mMenu;
  level->CleanLevel();
  EXPECT_EQ(hint->mParent, nullptr);
  ASSERT_NE(bubble, nullptr);
  EXPECT_EQ(bubble->mParent, nullptr);
  EXPECT_EQ(menu->mParent, nullptr);
}

}  // namespace
