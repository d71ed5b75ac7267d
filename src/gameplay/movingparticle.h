// A small sprite that travels in a straight line to a target point and is
// then done: a points text, a heart or a star, a mood icon, a thought
// balloon. It carries an image, up to two extra image layers, or a text. A
// repeating particle swings between two points for a given time instead
// (the icons that hover over a character).
//
// Positions are pixels in the frame of the particle's parent sprite; time is
// milliseconds of the level clock. Each axis moves on its own by
// truncate(speed x ms) per update, so a speed x ms below 1 never moves it.
//
// Main thread only. Configuration read: none.
#pragma once

#include <cstdint>
#include <memory>

#include "core/classidentity.h"
#include "base/color.h"
#include "base/math.h"
#include "base/str.h"
#include "gameplay/weddingsprite.h"

class TWeddingText;

class TMovingParticle : public TWeddingSprite {
 public:
  explicit TMovingParticle(int layer = 0);
  ~TMovingParticle() override;

  JX_CLASS_IDENTITY(TMovingParticle, TWeddingSprite)

  static std::shared_ptr<TMovingParticle> Create(int layer);

  // When visible, through the device draw (the display's draw scale).
  void Draw(const CV52::TDrawSpec& parent, int depth) override;

  // A picture that cannot be found is logged once; the particle then
  // finishes at its next update unless it has a text or a layer. So does a
  // particle loaded without a picture name.
  void LoadParticle(const CV52::str& path, const CV52::TPoint& target, float speed);
  // A text child centred on the particle in a box `width` wide and one, two
  // or three lines of `size` (plus a margin) tall by the text's length.
  void LoadText(const CV52::str& text, const CV52::TPoint& target, float speed, int size, int width,
                const CV52::TColor& colour);
  // An extra picture at (x, y) from the particle; the first call fills the
  // first layer, the next the second.
  void LoadLayer(const CV52::str& path, int x, int y);
  void LoadLayer2(const CV52::str& path, int x, int y);
  void SetStartingPos(const CV52::TPoint& p);
  // Swings between `a` and the current target for `ms`.
  void SetRepeatPath(const CV52::TPoint& a, int ms);
  // 0 once done (and from then on), 1 while it still moves or swings.
  int Update(int ms);

  bool IsDone() const { return mDone; }
  const CV52::TPoint& GetTarget() const { return mTarget; }
  float GetSpeed() const { return mSpeed; }
  const std::shared_ptr<TWeddingText>& GetTextChild() const { return mText; }
  const std::shared_ptr<TWeddingSprite>& GetLayer1() const { return mLayer1; }
  const std::shared_ptr<TWeddingSprite>& GetLayer2() const { return mLayer2; }
  int32_t GetRepeatTimeLeft() const { return mRepeatTimeLeft; }

 private:
  std::shared_ptr<TWeddingSprite> MakeLayer(const CV52::str& path, int x, int y);

  std::shared_ptr<TWeddingText> mText;
  std::shared_ptr<TWeddingSprite> mLayer1;
  std::shared_ptr<TWeddingSprite> mLayer2;
  CV52::TPoint mTarget;
  float mSpeed;
  bool mDone = false;
  bool mPictureMissing = false;
  bool mRepeating = false;
  int32_t mRepeatTimeLeft = 0;
  CV52::TPoint mRepeatA;
  CV52::TPoint mRepeatB;
};
