/*
 * Builds the loading screen as a small tree of sprites and steps its loading animation by hand.
 * The constructor makes only an empty panel and caption; InitLoading then gives them their
 * content, creates the two animations and attaches all four as children. From then on each
 * NextFrame call moves the loading animation, while the heroine is set to loop.
 */
#include "gameplay/loadingbox.h"

#include "compat/cv40/animated_texture40.h"
#include "base/color.h"
#include "base/str.h"
#include "core/stringtable.h"
#include "core/texture/texture.h"
#include "gameplay/lookups.h"
#include "gameplay/unit.h"
#include "gameplay/weddinganimsprite.h"
#include "gameplay/weddingstateanim.h"
#include "gameplay/weddingtext.h"
#include "shell/handheldplatform.h"

using CV52::str;

namespace {

float PaddedX(int units) { return static_cast<float>(TUnit(units) + CV52::THandheldPlatform::GetDevicePaddingX()); }
float PaddedY(int units) { return static_cast<float>(TUnit(units) + CV52::THandheldPlatform::GetDevicePaddingY()); }

}  // namespace

TLoadingBox::TLoadingBox(int)
    : TWeddingSprite(0), mPanel(TWeddingSprite::Create(0)), mCaption(TWeddingText::Create(kCaptionLayer)) {}

TLoadingBox::~TLoadingBox() = default;

std::shared_ptr<TLoadingBox> TLoadingBox::Create(int layer) { return std::make_shared<TLoadingBox>(layer); }

void TLoadingBox::InitLoading() {
  // 1. The panel.
  mPanel->SetTexture(CV52::TTexture::Get(str("ui/bkgd_submenu")));
  AddChild(mPanel);
  mPanel->SetSpritePos(PaddedX(104), PaddedY(80), -1);
  // 2. The loading animation: only NextFrame moves it.
  auto anim = TWeddingAnimSprite::Create(kAnimationLayer);
  anim->SetTexture(CV40::TAnimatedTexture40::Get(str("ui/loading"), str(), str()));
  // Goes through SetLoadingAnim so that mLoadingAnim is set, since NextFrame does nothing without
  // it. The casts drop any fraction of a pixel.
  SetLoadingAnim(anim, CV52::TPoint(static_cast<int32_t>(PaddedX(248)), static_cast<int32_t>(PaddedY(316))));
  // 3. The heroine, looping.
  mHeroine = TWeddingStateAnim::Create(kAnimationLayer);
  mHeroine->AddState(str("ui/loading_brisel"));
  mHeroine->mFrameTime = 55;
  mHeroine->PlayStateInfinite(0);
  AddChild(mHeroine);
  mHeroine->SetSpritePos(PaddedX(480), PaddedY(465), -1);
  // 4. The caption.
  AddChild(mCaption);
  CV52::TStringTable* strings = Strings();
  // Without a platform or its string table the caption is made with empty text.
  mCaption->CreateText(strings ? strings->GetString(str("loading")) : str(), TUnit(480), TUnit(96), 5,
                       "fonts/berkeleyblackitalic.mvec", TUnit(44), CV52::TColor(0, 0, 0, 1));
  mCaption->SetSpritePos(PaddedX(240), PaddedY(74), -1);
}

void TLoadingBox::SetLoadingAnim(std::shared_ptr<TWeddingAnimSprite> anim, CV52::TPoint p) {
  // A replaced animation has to leave the tree, or it would stay a child beside the new one.
  // Passing null therefore just removes the old one.
  if (mLoadingAnim && mLoadingAnim != anim) RemoveChild(mLoadingAnim);
  mLoadingAnim = std::move(anim);
  if (!mLoadingAnim) return;
  AddChild(mLoadingAnim);
  mLoadingAnim->SetSpritePos(static_cast<float>(p.x), static_cast<float>(p.y), -1);
}

void TLoadingBox::NextFrame() {
  if (!mLoadingAnim) return;
  const int frame = mLoadingAnim->GetCurrentFrame();
  const int count = mLoadingAnim->GetNumFrames();
  // With 8 frames, 6 goes to 7 and 7 goes back to 0; a single frame stays at 0.
  mLoadingAnim->SetCurrentFrame(frame < count - 1 ? frame + 1 : 0);
}
