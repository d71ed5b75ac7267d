// An animated game sprite that owns a list of named animations, its states
// (a state's number is its index in the order added), and plays one of them
// a number of times or forever. Playing writes a Lua function "DoAnim" into
// the sprite's own animation script (or, when mUseAnimScript, runs the
// animation's own script) and plays it. Its position is the registration
// point of the animation: the anchor is not used.
//
// Successive generated scripts shift their frame delay by a fudge shared by
// every state animation of the process (-10, -5, 0, 5, 10, then -10 again)
// and by a small random amount, so neighbouring sprites do not animate in
// step.
//
// A new animation keeps the script's Lua state while nothing but DoAnim
// definitions (generated ones and the textures' default scripts) ran in it:
// a new state would hold the same, and making and closing one is most of
// what an animation change costs. The sprite's script is its own: nothing
// else runs Lua in it.
//
// Main thread only. Configuration read: none.
#pragma once

#include <memory>
#include <vector>

#include "compat/cv40/animated_texture40.h"
#include "core/classidentity.h"
#include "base/str.h"
#include "gameplay/weddinganimsprite.h"

class TWeddingStateAnim : public TWeddingAnimSprite {
 public:
  explicit TWeddingStateAnim(int layer = 0);
  ~TWeddingStateAnim() override;

  JX_CLASS_IDENTITY(TWeddingStateAnim, TWeddingAnimSprite)

  static std::shared_ptr<TWeddingStateAnim> Create(int layer);

  // Stores (x, y) as the position of the registration point; the anchor and
  // the draw flags are left alone.
  void SetSpritePos(float x, float y, int anchor) override;
  // With a current animation, its current frame's bounding box moved by the
  // truncated position; without one, as TWeddingSprite's.
  void GetSpriteRect(CV52::TRect* out, int depth) override;
  void GetAbsoluteRect(CV52::TRect* out, int depth) override;

  // Plays the state's frames forever, until the next play or Stop.
  virtual void PlayStateInfinite(int state);
  // Plays the state's frames `times` times, ending on its last frame.
  virtual void PlayState(int state, int times);
  // As GetSpriteRect, with the bounding box scaled by the draw scale.
  virtual void GetDeviceSpriteRect(CV52::TRect* out, int depth);
  virtual void GetDeviceAbsoluteRect(CV52::TRect* out, int depth);

  // Appends the path, every ".xml" removed.
  void AddState(CV52::str path);
  // Loads the current state's animation and plays it; nothing plays when it
  // does not load. A state index outside the list plays nothing and is
  // logged.
  void Start();
  // Writes the generated "DoAnim" into the sprite's script and answers the
  // text it wrote.
  CV52::str SetAnimScript();
  // The text SetAnimScript wrote last; empty before.
  const CV52::str& GetAnimScriptText() const { return mAnimScriptText; }
  // The current state's frame count (the argument is not read).
  int GetNumFrames(int unused);
  // A fresh, empty animation script: the running animation ends where it
  // stands.
  void Stop();
  void ClearStates() { mStates.clear(); }
  // Neither this sprite's animation nor a descendant's is running.
  bool IsDone();
  const std::shared_ptr<CV40::TAnimatedTexture40>& GetCurRef() const { return mCurRef; }
  int32_t GetCurState() const { return mCurState; }

  bool mLoop = false;
  int32_t mRepeatCount = 0;
  int32_t mCurState = 0;
  std::shared_ptr<CV40::TAnimatedTexture40> mCurRef;
  int32_t mFrameTime = 60;
  std::vector<CV52::str> mStates;
  bool mUseAnimScript = false;

 private:
  CV52::str mAnimScriptText;
  // Since the script's state was made, only DoAnim definitions (generated
  // ones and the textures' default scripts) and their coroutines ran in it.
  bool mOnlyGeneratedScripts = true;
};
