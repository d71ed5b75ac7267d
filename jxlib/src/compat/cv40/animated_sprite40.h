// The animated sprite of the older interface, the base of the game's
// animated objects. It shows the frames of a legacy animated texture and is
// driven by Lua: each sprite owns a private Lua state holding the built-in
// animation library (animationscript.lua) and the texture's script; playing
// an animation starts a coroutine in that state which picks frames and
// waits between them. The coroutine is a timed task of the platform's task
// list, so the animation goes on with the frame loop by itself.
//
// Tasks are never deleted while they may be running (a coroutine may call
// Die): a reset takes them off the task list and keeps them, paused, until
// the next reset.
//
// Configuration read: none. Main thread only.
#pragma once

#include <lua5.1/lua.h>

#include <cstdint>
#include <memory>

#include "compat/cv40/animated_texture40.h"
#include "core/classidentity.h"
#include "core/lua/binding.h"
#include "core/sprite/sprite.h"
#include "base/str.h"
#include "core/task.h"

namespace CV52 {
class TScript;
}

namespace CV40 {

struct TAnimatedSpriteData40 {
  int32_t mCurrentFrame = 0;
  std::shared_ptr<TAnimatedTexture40> mTexture;
  std::shared_ptr<CV52::TClock> mClock;  // empty: the platform's time
  CV52::TScript* mScript = nullptr;
  CV52::TScript* mThread = nullptr;
  CV52::TScript* mRetiredScript = nullptr;
  CV52::TScript* mRetiredThread = nullptr;
  float mSpeed = 1.0f;
  // The script's state ran a texture's script other than the default one.
  bool mScriptRanOwnTextureScript = false;
};

// The play-time timers' clock holder of the older interface.
class TClockStatic {
 public:
  TClockStatic() : mClock(CV52::TClock::Create()) {}
  std::shared_ptr<CV52::TClock> mClock;
};

class TAnimatedSprite40 : public CV52::TSprite {
 public:
  explicit TAnimatedSprite40(int layer = 0);
  ~TAnimatedSprite40() override;

  JX_CLASS_IDENTITY(TAnimatedSprite40, CV52::TSprite)

  void Draw(const CV52::TDrawSpec& parent, int depth) override;
  void Draw(float scale, const CV52::TDrawSpec& parent, int depth) override;
  void DrawDevice(const CV52::TDrawSpec& parent, int depth) override;
  // With a texture and no centre of its own, the bounds are taken about
  // the current frame's registration point (mirrored with the sprite).
  CV52::TRect GetRect(const CV52::TDrawSpec& parent, int depth) override;
  bool HitTest(const CV52::TPoint& point, const CV52::TDrawSpec& parent, int unused, int depth) override;
  // The drawn texture, and the animation's when it is a legacy animated
  // texture.
  void SetTexture(std::shared_ptr<CV52::TTexture> texture) override;

  // Starts the script function `name` as a new coroutine (making the Lua
  // state first when there is a texture). An empty name only starts a
  // fresh coroutine.
  void Play(const CV52::str& name);
  // The task to run Lua text in: the coroutine, else the script (made when
  // missing).
  CV52::TScript* GetScript();
  // Ignored below -1.
  void SetCurrentFrame(int frame);
  int GetCurrentFrame() const { return mData->mCurrentFrame; }
  // The texture's frame count; 1 without a texture.
  int GetNumFrames() const;
  // The coroutine waits to go on, or (depth not 0) a legacy animated child
  // plays at depth - 1. -1 reaches every level.
  bool IsPlaying(int depth);
  // Stops or (after 1 ms) resumes the coroutine and, depth not 0, those of
  // the legacy animated children. Nothing without a coroutine.
  void Pause(bool pause, int depth);
  // Stops the script and the coroutine; safe from inside the coroutine.
  void Die();
  // The animation's texture becomes that of (name, image, mask); the drawn
  // texture stays. False when it does not load.
  bool Init(const CV52::str& name, const CV52::str& image, const CV52::str& mask);
  using CV52::TSprite::Init;
  void SetAlpha(float alpha) { mDrawSpec.mAlpha = alpha; }
  // min + a platform random number modulo (max - min); min when max is min.
  uint32_t Random(uint32_t min, uint32_t max);
  void RemoveSprite();
  void NewScript();
  // NewScript, or the state kept with only its coroutine ended when a new
  // one would hold what it holds: the library, the natives and the
  // texture's script, run again. The caller vouches with `untouched` that
  // no Lua ran in the state since it was made but definitions of DoAnim and
  // coroutines of those; a texture script other than the default one, run
  // then or due now (it could leave anything behind), makes a new state. A
  // state costs hundreds of microseconds to make and close, and a figure
  // can change animation every few frames.
  void RenewScript(bool untouched);
  void NewThread();
  // From the coroutine: with a number, due again after that many ms, else
  // paused until resumed; then it yields.
  static int WaitLuaNextFrame(lua_State* L);
  std::shared_ptr<TAnimatedSprite40> GetRef();

  TAnimatedSpriteData40& GetData() { return *mData; }
  const std::shared_ptr<TAnimatedTexture40>& GetAnimTexture() const { return mData->mTexture; }

 private:
  // Puts the sprite's frame on the texture.
  void SyncFrame();
  void ResetThread();
  void ResetScript();
  void Reset();
  void RegisterNatives(lua_State* L);
  // The package path of a state made for the sprite's texture.
  void SetTexturePath(CV52::TScript& script);
  // Runs the texture's script, if there is a texture, in `script`.
  void RunTextureScript(CV52::TScript& script);
  CV52::str ScriptText() { return mData->mTexture ? mData->mTexture->GetScript() : CV52::str(); }
  void SetLayerNative(int layer, bool noResort) { SetLayer(layer, noResort); }

  std::unique_ptr<TAnimatedSpriteData40> mData;
  // The task was never handed to a task list (there was none): ours to
  // delete.
  bool mScriptOwned = false;
  bool mThreadOwned = false;
  CV52::TLiveness mLiveness;
};

}  // namespace CV40
