// The level's boxes: the hint box of tutorials and notes, the loading box,
// the menu, the planner's opening talk bubble that holds play until it is
// tapped away or has shown for 12 s, and the older hint-box tutorial's two
// steps that follow a sprite action.
#include "base/color.h"
#include "core/platform.h"
#include "base/str.h"
#include "core/stringtable.h"
#include "core/texture/texture.h"
#include "gameplay/gamelevel.h"
#include "gameplay/hintbox.h"
#include "gameplay/loadingbox.h"
#include "gameplay/lookups.h"
#include "gameplay/smenu.h"
#include "gameplay/unit.h"
#include "gameplay/weddingsprite.h"
#include "gameplay/weddingwaitress.h"

using CV52::str;

namespace {

// What the string table answers for a label it does not hold.
constexpr const char* kMissingText = "#####";

str Text(const str& id) {
  CV52::TStringTable* strings = Strings();
  return strings ? strings->GetString(id) : str(kMissingText);
}

const CV52::TColor kHintColour(0.1f, 0.1f, 0.1f, 1.0f);

}  // namespace

void TGameLevel::MakeHintBoxAndMenu() {
  mMenu = TSMenu::Create(0);
  mMenu->mLevel = this;
  mHintBox = THintBox::Create(10516);
  mHintBox->mLevel = this;
}

void TGameLevel::MakeLoadingBox() {
  mLoadingBox = TLoadingBox::Create(10517);
  mLoadingBox->mLevel = this;
  mLoadingBox->SetSpritePos(static_cast<float>(-mDeviceWidth / 2), static_cast<float>(-mDeviceHeight / 2), -1);
  mLoadingBox->InitLoading();
}

void TGameLevel::SetUpHintBox() {
  if (!mHintBox) return;
  mHintBox->SetBackground(CV52::TTexture::Get(str("ui/hintbg")));
  mHintBox->CreateHint(TUnit(30), TUnit(22), TUnit(328), TUnit(180), 5, "fonts/vagrounded.mvec", TUnit(14),
                       kHintColour);
  if (mRootSprite) mRootSprite->AddChild(mHintBox);
}

void TGameLevel::PlaceMenu() {
  if (!mMenu) return;
  if (mRootSprite) mRootSprite->AddChild(mMenu);
  mMenu->SetSpritePos(DeviceX(746), DeviceY(10), -1);
}

void TGameLevel::ShowTutorialIntroHint() {
  if (!mTutorialLevel || mTutorialStep != 0 || !mHintBox) return;
  mHintBox->SetHint(Text(str("tutorialIntro")));
  mHintBox->SetSpritePos(DeviceX(176), DeviceY(326), -1);
  mHintBox->SetVisible(true);
}

void TGameLevel::CreateBriselTalkBubble() {
  // A level loads once; a second call replaces the bubble in the tree.
  if (mTalkBubble && mTalkBubble->mParent) mTalkBubble->mParent->RemoveChild(mTalkBubble);
  // 1.
  mTalkBubble = THintBox::Create(10517);
  mTalkBubble->mLevel = this;
  mTalkBubble->SetBackground(CV52::TTexture::Get(str("ui/tutorial_box_1")));
  const int w = mTalkBubble->GetSpriteWidth();
  const int h = mTalkBubble->GetSpriteHeight();
  // 2.
  // Most levels have no picture: a label that is absent is no fault here.
  const str imageId = str::getFormatted("specialIntroImage%d.%d", CurrentVenue(), CurrentLevel() + 1);
  CV52::TStringTable* strings = Strings();
  const str image = strings && strings->Has(imageId) ? Text(imageId) : str(kMissingText);
  const bool hasImage = image != str(kMissingText);
  // 3.
  mTalkBubbleImage = TWeddingSprite::Create(0);
  mTalkBubbleImage->mLevel = this;
  mTalkBubble->AddChild(mTalkBubbleImage);
  int textWidth = TUnit(520);
  if (hasImage) {
    mTalkBubbleImage->SetTexture(CV52::TTexture::Get(image));
    mTalkBubbleImage->SetSpritePos(
        static_cast<float>(w - mTalkBubbleImage->GetSpriteWidth() - TUnit(37)),
        static_cast<float>((h - mTalkBubbleImage->GetSpriteHeight()) / 2), -1);
    mTalkBubbleImage->SetVisible(true);
    textWidth = TUnit(480);
  } else {
    mTalkBubbleImage->SetVisible(false);
  }
  // 4.
  mTalkBubble->CreateHint(TUnit(40), TUnit(18), textWidth, h - TUnit(18) - TUnit(20), 37, "fonts/vagrounded.mvec",
                          TUnit(32), CV52::TColor(0, 0, 0, 1));
  // 5. On the root by its layer, over the floor's figures.
  if (mRootSprite) mRootSprite->AddChild(mTalkBubble);
  mTalkBubble->SetSpritePos(DeviceX(190), DeviceY(470), -1);
  mTalkBubble->SetVisible(false);
  mTalkBubbleShown = false;
}

void TGameLevel::ShowBriselTalkBubble() {
  mTalkBubbleShown = true;
  mTalkBubbleTime = 0;
  const str id = mArcade ? str::getFormatted("arcadeNoteText%d", CurrentVenue())
                         : str::getFormatted("noteText%d.%d", CurrentVenue(), CurrentLevel() + 1);
  if (!mTalkBubble) return;
  mTalkBubble->SetHint(Text(id));
  mTalkBubble->SetVisible(true);
}

void TGameLevel::CloseBriselTalkBubble() {
  mTutorial.NotifyOfEvent(CV52::str("CLOSE_BRISEL_TALK_BUBBLE"), 0);
  if (mTalkBubble) mTalkBubble->SetVisible(false);
  mTalkBubbleShown = false;
}

void TGameLevel::HandleHintBoxTutorial(CV52::TSprite* sprite) {
  const auto* character = dynamic_cast<const TWeddingWaitress*>(sprite);
  if (mTutorialLevel && mTutorialStep == 27 && character && character->GetType() == TWeddingWaitress::kPlanner) {
    if (mHintBox) {
      mHintBox->SetVisible(true);
      mHintBox->SetHint(mTutorialHints.Hint(27));
      mHintBox->SetSpritePos(DeviceX(770), DeviceY(410), -1);
    }
    mTutorialStep = 28;
    // Out of view.
    if (mTutorialPointer)
      mTutorialPointer->SetSpritePos(static_cast<float>(mDeviceWidth), static_cast<float>(mDeviceHeight), -1);
  }
  if (mTutorialLevel && mTutorialStep == 30) {
    if (mHintBox) {
      mHintBox->SetVisible(true);
      mHintBox->SetSpritePos(static_cast<float>(mDeviceWidth), static_cast<float>(mDeviceHeight), -1);
    }
    mTutorialLevel = false;
  }
}
