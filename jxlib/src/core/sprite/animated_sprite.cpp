#include "core/sprite/animated_sprite.h"

#include <utility>

#include "core/anim/2d_animation_instance.h"
#include "core/anim/animated_texture.h"
#include "core/texture/texture.h"

namespace CV52 {

TAnimatedSpriteData::~TAnimatedSpriteData() { Reset(); }

void TAnimatedSpriteData::Reset() {
  if (!mInstance) return;
  mInstance->Reset();
  mInstance.reset();
}

TAnimatedSprite::TAnimatedSprite(int layer) : TSprite(layer), mData(std::make_unique<TAnimatedSpriteData>()) {}

TAnimatedSprite::~TAnimatedSprite() = default;

std::shared_ptr<TAnimatedSprite> TAnimatedSprite::Create(int layer) {
  return std::make_shared<TAnimatedSprite>(layer);
}

bool TAnimatedSprite::FrameInRange() const {
  return mData->mTexture && mData->mCurrentFrame >= 0 && mData->mCurrentFrame < mData->mTexture->GetNumFrames();
}

void TAnimatedSprite::WriteFrame() {
  if (mData->mTexture) mData->mTexture->SetCurrentFrame(mData->mCurrentFrame);
}

void TAnimatedSprite::Advance() {
  if (!mData->mInstance) return;
  // Held by a local: a virtual SetTexture or SetCurrentFrame of a subclass
  // may stop or replace the instance.
  const std::shared_ptr<T2dAnimationInstance> instance = mData->mInstance;
  instance->Update();
  // The frame is read before a new texture is taken: taking it starts the
  // sprite at frame 0, which would otherwise overwrite the first frame of
  // the timeline just switched to.
  const int frame = instance->GetCurrentFrame();
  if (std::shared_ptr<TAnimatedTexture> texture = instance->GetNewTexture()) SetTexture(std::move(texture));
  SetCurrentFrame(frame);
}

void TAnimatedSprite::Draw(const TDrawSpec& parent, int depth) {
  Advance();
  WriteFrame();
  TSprite::Draw(parent, depth);
}

void TAnimatedSprite::Draw(float scale, const TDrawSpec& parent, int depth) {
  Advance();
  WriteFrame();
  TSprite::Draw(scale, parent, depth);
}

void TAnimatedSprite::DrawSprite(const TDrawSpec& spec) {
  // Children drawn in between may have shown another frame of the shared
  // texture.
  if (mData->mTexture) {
    if (!FrameInRange() && mData->mCurrentFrame != -1) return;
    WriteFrame();
  }
  TSprite::DrawSprite(spec);
}

TRect TAnimatedSprite::GetRect(const TDrawSpec& parent, int depth) {
  const TDrawSpec spec = mDrawSpec.GetRelative(parent);
  TRect rect(kEmptyExtent, kEmptyExtent, -kEmptyExtent, -kEmptyExtent);
  if (mData->mTexture) {
    // As the texture places the frame when it draws: the frame's transform
    // first, its registration point on the position unless the sprite gives
    // a centre of its own. Only the own picture; children are placed by
    // the sprite's spec alone, as they are drawn.
    if (FrameInRange()) {
      WriteFrame();
      TAnimatedTexture& texture = *mData->mTexture;
      const TAnimationFrame& frame = texture.GetData().mFrames[static_cast<size_t>(mData->mCurrentFrame)];
      TDrawSpec own = spec;
      if (!(own.mFlags & TDrawSpec::kUseCenter)) {
        own.mFlags |= TDrawSpec::kUseCenter;
        own.mCenter = TVec2(static_cast<float>(frame.mRegX), static_cast<float>(frame.mRegY));
      }
      if (frame.HasTransform()) own.mMatrix = frame.TransformMatrix() * own.mMatrix;
      if (std::shared_ptr<TTexture> picture = texture.GetCurrentFrameTexture()) rect = TextureRect(*picture, own);
    }
  } else if (mTexture) {
    rect = TextureRect(*mTexture, spec);
  }
  if (depth != 0)
    for (size_t i = 0; i < mChildren.size(); ++i) rect.Union(rect, mChildren[i]->GetRect(spec, depth - 1));
  return rect;
}

bool TAnimatedSprite::HitTest(const TPoint& point, const TDrawSpec& parent, int unused, int depth) {
  WriteFrame();
  return TSprite::HitTest(point, parent, unused, depth);
}

void TAnimatedSprite::SetTexture(std::shared_ptr<TTexture> texture) {
  TSprite::SetTexture(texture);
  if (!texture) {
    mData->mTexture.reset();
    return;
  }
  mData->mTexture = texture->GetCast<TAnimatedTexture>();
  SetCurrentFrame(0);
}

void TAnimatedSprite::SetCurrentFrame(int frame) {
  if (frame < -1) return;
  mData->mCurrentFrame = frame;
  if (!mData->mTexture || frame >= mData->mTexture->GetNumFrames()) return;
  mData->mTexture->SetCurrentFrame(frame);
  if (mData->mInstance) mData->mInstance->SetCurrentFrame(frame);
}

int TAnimatedSprite::GetNumFrames() { return mData->mTexture ? mData->mTexture->GetNumFrames() : 1; }

void TAnimatedSprite::Play(std::shared_ptr<T2dAnimation> animation) {
  if (!animation) {
    Stop();
    return;
  }
  mData->mInstance = T2dAnimationInstance::Create(std::move(animation), mData->mAnimClock);
}

void TAnimatedSprite::Play(const str& name) {
  if (!mData->mTexture) return;
  Play(mData->mTexture->Get2dAnimation(name));
}

void TAnimatedSprite::Stop() { mData->Reset(); }

}  // namespace CV52
