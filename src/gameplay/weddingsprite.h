// The still sprite every visible object of the game stands on: a sprite of
// the scene graph with a game position, a default anchor and the level that
// owns it. Positions are device pixels in the parent's frame; the anchor
// says which point of the sprite lands on the position (see SetSpritePos).
// A sprite's width and height are its texture's size times the display's
// draw scale, truncated; 0 without a texture.
//
// Main thread only. Configuration read: none.
#pragma once

#include <memory>

#include "core/classidentity.h"
#include "base/math.h"
#include "core/sprite/sprite.h"

class TGameLevel;

class TWeddingSprite : public CV52::TSprite {
 public:
  explicit TWeddingSprite(int layer = 0);
  ~TWeddingSprite() override;

  JX_CLASS_IDENTITY(TWeddingSprite, CV52::TSprite)

  static std::shared_ptr<TWeddingSprite> Create(int layer);

  // 0: not handled. Objects that handle a tap answer 1.
  virtual int OnClicked(const CV52::TPoint& point);
  virtual int OnMouseDown(const CV52::TPoint& point);
  virtual int OnMouseMove(const CV52::TPoint& point);
  virtual int OnMouseUp(const CV52::TPoint& point);
  // Places the point of the sprite the anchor names at (x, y); -1 is the
  // default anchor mAnchor. Codes: 0 top-left, 1 top-right, 2 bottom-left,
  // 3 bottom-right, 4 middle of the left edge, 5 of the right edge, 6 of the
  // top edge, 7 of the bottom edge, 8 centre; any other code leaves the
  // position where it was but still applies it.
  virtual void SetSpritePos(float x, float y, int anchor);
  // mPos, each coordinate truncated.
  virtual CV52::TPoint GetSpritePos();
  // The engine's rectangle of the sprite down to `depth`, its right and
  // bottom edges stretched by the draw scale.
  virtual void GetSpriteRect(CV52::TRect* out, int depth);
  // GetSpriteRect moved by the direct parent's translation.
  virtual void GetAbsoluteRect(CV52::TRect* out, int depth);
  virtual int GetSpriteHeight();
  virtual int GetSpriteWidth();

  // The stored position for a placement of a W x H sprite at (x, y) with
  // `anchor`; `current` for a code outside 0 to 8. Halves are not rounded.
  static CV52::TVec2 AnchoredPosition(float x, float y, int anchor, float width, float height,
                                      const CV52::TVec2& current);
  // The sprite rectangle of `sprite` as GetSpriteRect defines it.
  static CV52::TRect ScaledRect(CV52::TSprite& sprite, int depth);
  // `rect` moved by the translation of `sprite`'s parent, when it has one.
  static void MoveByParent(const CV52::TSprite& sprite, CV52::TRect* rect);

  TGameLevel* mLevel = nullptr;
  CV52::TVec2 mPos;
  int32_t mAnchor = 0;
};
