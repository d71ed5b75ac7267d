// The game's sprite on the engine's legacy animated sprite: the same game
// position, default anchor and owning level as TWeddingSprite, placed by
// the same anchor rules. Its width and height are those of its animated
// texture's current frame times the draw scale; 0 without one.
//
// Main thread only. Configuration read: none.
#pragma once

#include <memory>

#include "compat/cv40/animated_sprite40.h"
#include "core/classidentity.h"
#include "base/math.h"

class TGameLevel;

class TWeddingAnimSprite : public CV40::TAnimatedSprite40 {
 public:
  explicit TWeddingAnimSprite(int layer = 0);
  ~TWeddingAnimSprite() override;

  JX_CLASS_IDENTITY(TWeddingAnimSprite, CV40::TAnimatedSprite40)

  static std::shared_ptr<TWeddingAnimSprite> Create(int layer);

  // 0: not handled.
  virtual int OnClicked(const CV52::TPoint& point);
  // As TWeddingSprite::SetSpritePos.
  virtual void SetSpritePos(float x, float y, int anchor);
  virtual void GetSpriteRect(CV52::TRect* out, int depth);
  virtual void GetAbsoluteRect(CV52::TRect* out, int depth);
  virtual int GetSpriteHeight();
  virtual int GetSpriteWidth();

  const std::shared_ptr<CV40::TAnimatedTexture40>& GetAnimatedTexture() const { return GetAnimTexture(); }

  CV52::TVec2 mPos;
  int32_t mAnchor = 0;
  TGameLevel* mLevel = nullptr;
};
