/*
 * Moves a sprite to a target point in steps scaled by elapsed time, then reports itself done. A
 * Load call sets what is shown together with the target and speed, SetStartingPos places the
 * particle, and Update is then called until it returns 0. SetRepeatPath turns the one-way trip
 * into a timed swing and has to follow the Load call, because it copies the target that call set.
 */
#include "gameplay/movingparticle.h"

#include "compat/cv40/shims.h"
#include "base/debug.h"
#include "core/logonce.h"
#include "core/texture/texture.h"
#include "gameplay/points.h"
#include "gameplay/unit.h"
#include "gameplay/weddingtext.h"

using namespace CV52;

namespace {
constexpr const char* kParticleFont = "fonts/vagrounded.mvec";
constexpr uint32_t kMipmap = 1;
constexpr int kCentreAnchor = 8;

// One axis of a step: towards the target by `step`, never past it.
int32_t StepTowards(int32_t at, int32_t target, int32_t step) {
  // Clamps to the target, so the position can later be compared for exact equality: from 95
  // towards 100 by 10 gives 100, not 105.
  if (at < target) return at + step > target ? target : at + step;
  if (at > target) return at - step < target ? target : at - step;
  return at;
}
}  // namespace

TMovingParticle::TMovingParticle(int layer) : TWeddingSprite(layer), mSpeed(static_cast<float>(TUnit(20))) {}

TMovingParticle::~TMovingParticle() = default;

std::shared_ptr<TMovingParticle> TMovingParticle::Create(int layer) {
  return std::make_shared<TMovingParticle>(layer);
}

void TMovingParticle::Draw(const TDrawSpec& parent, int depth) {
  if (mVisible) DrawDevice(parent, depth);
}

void TMovingParticle::LoadParticle(const str& path, const TPoint& target, float speed) {
  SetTexture(TTexture::GetIfPresent(path));
  // Only Update acts on this flag, so a text or layer may still be loaded after a missing picture.
  // An empty path sets the flag too but is not logged.
  mPictureMissing = !mTexture;
  if (mPictureMissing && !path.empty())
    jxWriteDbgOnce(TTexture::MissingPictureKey(path),
                   str::getFormatted("TMovingParticle: picture %s cannot be found; a particle with no text or layer "
                                     "besides finishes at once",
                                     jxLogExcerpt(path)));
  mTarget = target;
  mSpeed = speed;
}

void TMovingParticle::LoadText(const str& text, const TPoint& target, float speed, int size, int width,
                               const TColor& colour) {
  const int n = text.length_u();
  int lines = 3;
  // Line count is guessed from the length alone: 5 characters get one line, 6 to 11 two, 12 or
  // more three. At size 20 a text of 8 characters gets a box of 2 * 20 plus the margin.
  if (n < 6)
    lines = 1;
  else if (n < 12)
    lines = 2;
  const int height = lines * size + TUnit(10);
  if (mText) RemoveChild(mText);
  mText = TWeddingText::Create(0);
  AddChild(mText);
  mText->mAnchor = kCentreAnchor;
  mText->CreateText(text, width, height, 1, kParticleFont, size, colour);
  // Replaces the target and speed of an earlier LoadParticle, so the last of the two calls decides
  // the path.
  mTarget = target;
  mSpeed = speed;
}

std::shared_ptr<TWeddingSprite> TMovingParticle::MakeLayer(const str& path, int x, int y) {
  auto layer = TWeddingSprite::Create(0);
  layer->SetTexture(CV40::TTexture_Get(path, kMipmap));
  AddChild(layer);
  layer->SetSpritePos(static_cast<float>(x), static_cast<float>(y), -1);
  return layer;
}

void TMovingParticle::LoadLayer(const str& path, int x, int y) {
  if (mLayer1) RemoveChild(mLayer1);
  mLayer1 = MakeLayer(path, x, y);
}

void TMovingParticle::LoadLayer2(const str& path, int x, int y) {
  if (mLayer2) RemoveChild(mLayer2);
  mLayer2 = MakeLayer(path, x, y);
}

void TMovingParticle::SetStartingPos(const TPoint& p) {
  SetSpritePos(static_cast<float>(p.x), static_cast<float>(p.y), -1);
}

void TMovingParticle::SetRepeatPath(const TPoint& a, int ms) {
  mRepeatA = a;
  // A later Load call changes mTarget but not this copy, so the swing would still turn between the
  // old points.
  mRepeatB = mTarget;
  mRepeatTimeLeft = ms;
  mRepeating = true;
}

int TMovingParticle::Update(int ms) {
  if (mDone) return 0;
  // Without its picture, a text or a layer the particle shows nothing and
  // has no extent: its position never reads back as the target, so it
  // would stay in its list for the level's life. A balloon whose own
  // picture is missing still shows its layers (a wish, a portrait).
  if (mPictureMissing && !mText && !mLayer1 && !mLayer2) {
    mDone = true;
    return 0;
  }
  TRect at;
  if (mText)
    mText->GetAbsoluteRect(&at, -1);
  else
    GetSpriteRect(&at, -1);
  // The fraction is dropped and not carried over: speed 0.3 over 16 ms is 4.8 and moves 4 pixels.
  const int32_t step = static_cast<int32_t>(mSpeed * static_cast<float>(ms));
  // The axes are independent, so the path can bend: from (0, 0) to (10, 30) by 10 it passes (10,
  // 10) and then moves along y only.
  const TPoint next(StepTowards(at.left, mTarget.x, step), StepTowards(at.top, mTarget.y, step));
  SetSpritePos(static_cast<float>(next.x), static_cast<float>(next.y), -1);

  if (mRepeating) {
    // A swing ends by time, wherever the particle then is. With 100 ms left and updates of 40 ms,
    // three updates return 1 and leave 60, 20 and -20; the fourth still moves it, then finishes.
    if (mRepeatTimeLeft > 0) {
      // Turning round only changes the target; the move towards the other end starts with the next
      // update.
      if (Same(next, mRepeatA))
        mTarget = mRepeatB;
      else if (Same(next, mRepeatB))
        mTarget = mRepeatA;
      mRepeatTimeLeft -= ms;
      return 1;
    }
  } else if (!Same(next, mTarget)) {
    return 1;
  }
  mDone = true;
  return 0;
}
