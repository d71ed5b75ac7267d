/*
 * Places and measures a legacy animated sprite through TWeddingSprite's static helpers, so both
 * kinds of sprite follow one set of rules. SetSpritePos anchors by the current texture size and
 * writes the result to mPos and to the draw matrix. The rectangles come from the same helpers, the
 * absolute one built on the local one.
 */
#include "gameplay/weddinganimsprite.h"

#include "gameplay/weddingsprite.h"
#include "shell/handheldplatform.h"

using namespace CV52;

TWeddingAnimSprite::TWeddingAnimSprite(int layer) : TAnimatedSprite40(layer) {}

TWeddingAnimSprite::~TWeddingAnimSprite() = default;

std::shared_ptr<TWeddingAnimSprite> TWeddingAnimSprite::Create(int layer) {
  return std::make_shared<TWeddingAnimSprite>(layer);
}

int TWeddingAnimSprite::OnClicked(const TPoint&) { return 0; }

void TWeddingAnimSprite::SetSpritePos(float x, float y, int anchor) {
  // -1 stands for the sprite's own default anchor.
  if (anchor == -1) anchor = mAnchor;
  mPos = TWeddingSprite::AnchoredPosition(x, y, anchor, static_cast<float>(GetSpriteWidth()),
                                          static_cast<float>(GetSpriteHeight()), mPos);
  mDrawSpec.mFlags |= TDrawSpec::kUseCenter;
  // The third matrix row holds the translation; it must follow mPos, or the sprite is drawn away
  // from its recorded position.
  mDrawSpec.mMatrix.m[2][0] = mPos.x;
  mDrawSpec.mMatrix.m[2][1] = mPos.y;
}

void TWeddingAnimSprite::GetSpriteRect(TRect* out, int depth) {
  if (out) *out = TWeddingSprite::ScaledRect(*this, depth);
}

void TWeddingAnimSprite::GetAbsoluteRect(TRect* out, int depth) {
  if (!out) return;
  // The local rectangle has to be filled first, as MoveByParent shifts it in place.
  GetSpriteRect(out, depth);
  TWeddingSprite::MoveByParent(*this, out);
}

int TWeddingAnimSprite::GetSpriteHeight() {
  const auto& texture = GetAnimTexture();
  if (!texture) return 0;
  // The cast drops the fraction: a height of 33 at a scale of 0.5 gives 16.
  return static_cast<int>(static_cast<float>(texture->GetHeight()) * THandheldPlatform::GetDrawScale());
}

int TWeddingAnimSprite::GetSpriteWidth() {
  const auto& texture = GetAnimTexture();
  if (!texture) return 0;
  return static_cast<int>(static_cast<float>(texture->GetWidth()) * THandheldPlatform::GetDrawScale());
}
