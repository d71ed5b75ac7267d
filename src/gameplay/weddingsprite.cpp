/*
 * Places still sprites and measures them. SetSpritePos turns a point and an anchor into the
 * top-left position, kept in mPos and copied to the draw matrix, while the rectangle methods ask
 * the engine for the sprite's bounds and stretch them by the draw scale. The static helpers hold
 * the arithmetic, so that sprites of other classes can share it.
 */
#include "gameplay/weddingsprite.h"

#include "core/texture/texture.h"
#include "shell/handheldplatform.h"

using namespace CV52;

TWeddingSprite::TWeddingSprite(int layer) : TSprite(layer) {}

TWeddingSprite::~TWeddingSprite() = default;

std::shared_ptr<TWeddingSprite> TWeddingSprite::Create(int layer) { return std::make_shared<TWeddingSprite>(layer); }

int TWeddingSprite::OnClicked(const TPoint&) { return 0; }
int TWeddingSprite::OnMouseDown(const TPoint&) { return 0; }
int TWeddingSprite::OnMouseMove(const TPoint&) { return 0; }
int TWeddingSprite::OnMouseUp(const TPoint&) { return 0; }

// Right and bottom anchors subtract the size less 1, so that the last pixel lands on the point: x
// 100 and width 20 give 81, covering 81 to 100. Middle anchors subtract a plain half, here giving
// 90.
TVec2 TWeddingSprite::AnchoredPosition(float x, float y, int anchor, float w, float h, const TVec2& current) {
  switch (anchor) {
    case 0: return TVec2(x, y);
    case 1: return TVec2(x - (w - 1), y);
    case 2: return TVec2(x, y - (h - 1));
    case 3: return TVec2(x - (w - 1), y - (h - 1));
    case 4: return TVec2(x, y - h * 0.5f);
    case 5: return TVec2(x - (w - 1), y - h * 0.5f);
    case 6: return TVec2(x - w * 0.5f, y);
    case 7: return TVec2(x - w * 0.5f, y - (h - 1));
    case 8: return TVec2(x - w * 0.5f, y - h * 0.5f);
    default: return current;
  }
}

void TWeddingSprite::SetSpritePos(float x, float y, int anchor) {
  if (anchor == -1) anchor = mAnchor;
  // The size is read now, so a texture set later does not move the sprite to suit its anchor; call
  // this again after a change of texture.
  mPos = AnchoredPosition(x, y, anchor, static_cast<float>(GetSpriteWidth()), static_cast<float>(GetSpriteHeight()),
                          mPos);
  // The quad starts at minus the draw centre, (0, 0): the texture's top-left
  // corner lands on the position.
  mDrawSpec.mFlags |= TDrawSpec::kUseCenter;
  mDrawSpec.mMatrix.m[2][0] = mPos.x;
  mDrawSpec.mMatrix.m[2][1] = mPos.y;
}

TPoint TWeddingSprite::GetSpritePos() { return TPoint(static_cast<int32_t>(mPos.x), static_cast<int32_t>(mPos.y)); }

TRect TWeddingSprite::ScaledRect(TSprite& sprite, int depth) {
  const TDrawSpec fresh;
  TRect rect = sprite.GetRect(fresh, depth);
  const float scale = THandheldPlatform::GetDrawScale();
  // The left edge stays fixed: 10 to 110 at scale 0.5 becomes 10 to 60.
  rect.right = static_cast<int32_t>(static_cast<float>(rect.left) + scale * static_cast<float>(rect.right - rect.left));
  rect.bottom = static_cast<int32_t>(static_cast<float>(rect.top) + scale * static_cast<float>(rect.bottom - rect.top));
  return rect;
}

// Goes up one level, so a grandparent's translation is not included. The rectangle must not be
// null.
void TWeddingSprite::MoveByParent(const TSprite& sprite, TRect* rect) {
  if (!sprite.mParent) return;
  const int32_t dx = static_cast<int32_t>(sprite.mParent->mDrawSpec.mMatrix.m[2][0]);
  const int32_t dy = static_cast<int32_t>(sprite.mParent->mDrawSpec.mMatrix.m[2][1]);
  rect->left += dx;
  rect->right += dx;
  rect->top += dy;
  rect->bottom += dy;
}

void TWeddingSprite::GetSpriteRect(TRect* out, int depth) {
  if (out) *out = ScaledRect(*this, depth);
}

void TWeddingSprite::GetAbsoluteRect(TRect* out, int depth) {
  if (!out) return;
  GetSpriteRect(out, depth);
  MoveByParent(*this, out);
}

// Truncated, so a texture 25 high at scale 0.5 counts as 12.
int TWeddingSprite::GetSpriteHeight() {
  if (!mTexture) return 0;
  return static_cast<int>(static_cast<float>(mTexture->GetHeight()) * THandheldPlatform::GetDrawScale());
}

int TWeddingSprite::GetSpriteWidth() {
  if (!mTexture) return 0;
  return static_cast<int>(static_cast<float>(mTexture->GetWidth()) * THandheldPlatform::GetDrawScale());
}
