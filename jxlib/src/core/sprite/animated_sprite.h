// The animated sprite: a sprite of the scene graph whose texture may be an
// animated texture. It shows one frame at a time, held still
// (SetCurrentFrame) or played from one of the texture's named timelines
// (Play), advancing before every draw; a timeline that switches to another
// texture's timeline hands the sprite that texture.
//
// An animated texture is shared by every sprite that shows it and has one
// current frame, so each sprite keeps its own frame number and writes it
// into the texture right before every draw, rectangle query and hit test.
// A frame number at or beyond the texture's count is remembered but has no
// picture: the sprite then draws nothing of its own and has no rectangle of
// its own, rather than showing whichever frame another sprite left behind.
//
// Window scripts create these under the sprite type "AnimatedSprite"
// (jxRegisterAnimatedSpriteType).
//
// Main thread only. Configuration read: none.
#pragma once

#include <cstdint>
#include <memory>

#include "core/classidentity.h"
#include "core/sprite/sprite.h"
#include "base/str.h"

namespace CV52 {

class TAnimatedTexture;
class T2dAnimation;
class T2dAnimationInstance;
class TClock;

class TAnimatedSpriteData {
 public:
  TAnimatedSpriteData() = default;
  TAnimatedSpriteData(const TAnimatedSpriteData&) = delete;
  TAnimatedSpriteData& operator=(const TAnimatedSpriteData&) = delete;
  ~TAnimatedSpriteData();

  // Resets a playing instance and lets go of it.
  void Reset();

  // -1: no frame.
  int32_t mCurrentFrame = 0;
  // Empty when the sprite's texture is not an animated one.
  std::shared_ptr<TAnimatedTexture> mTexture;
  std::shared_ptr<T2dAnimationInstance> mInstance;
  // Handed to every new instance; empty gives each instance a clock of its
  // own.
  std::shared_ptr<TClock> mAnimClock;
};

class TAnimatedSprite : public TSprite {
 public:
  explicit TAnimatedSprite(int layer = 0);
  ~TAnimatedSprite() override;

  static std::shared_ptr<TAnimatedSprite> Create(int layer);

  JX_CLASS_IDENTITY(TAnimatedSprite, TSprite)
  // Advance the playing timeline and show its frame, then draw.
  void Draw(const TDrawSpec& parent, int depth) override;
  void Draw(float scale, const TDrawSpec& parent, int depth) override;
  // The own picture where the texture draws the current frame: its
  // registration point on the position, its transform applied first.
  TRect GetRect(const TDrawSpec& parent, int depth) override;
  bool HitTest(const TPoint& point, const TDrawSpec& parent, int unused, int depth) override;
  // An animated texture is recognised and starts at frame 0.
  void SetTexture(std::shared_ptr<TTexture> texture) override;
  void DrawSprite(const TDrawSpec& spec) override;
  // Below -1: ignored. Otherwise stored; a frame of the texture is also
  // shown by it and continued from by a playing timeline.
  virtual void SetCurrentFrame(int frame);
  virtual int GetCurrentFrame() const { return mData->mCurrentFrame; }
  // The animated texture's frame count; 1 without one.
  virtual int GetNumFrames();

  // Plays `animation` from its start (an empty one stops); a previous
  // instance is dropped.
  void Play(std::shared_ptr<T2dAnimation> animation);
  // Plays the texture's timeline of that name; a name it lacks stops.
  // Nothing without an animated texture.
  void Play(const str& name);
  // Ends the timeline; the frame stays.
  void Stop();

  const TAnimatedSpriteData& GetData() const { return *mData; }
  TAnimatedSpriteData& EditData() { return *mData; }

 private:
  // Advances the instance and takes its texture and frame.
  void Advance();
  // The sprite's frame into the shared texture.
  void WriteFrame();
  // The sprite's frame is one of its animated texture's.
  bool FrameInRange() const;

  std::unique_ptr<TAnimatedSpriteData> mData;
};

// Registers the sprite type "AnimatedSprite" with a window script or the
// type catalogue (their AddSpriteType). The engine's types in the catalogue
// come with it (jxAddEngineTypes, core/window/window_types.h).
template <class TScriptHost>
bool jxRegisterAnimatedSpriteType(TScriptHost& script) {
  return script.AddSpriteType(str("AnimatedSprite"), TAnimatedSprite::ClassId());
}

}  // namespace CV52
