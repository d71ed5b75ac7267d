/*
 * Plays numbered animations by running a Lua function, DoAnim, in the sprite's script. States are
 * added first; a play call then sets the loop flag, repeat count and state number, and Start loads
 * the animation and runs either its own script or the one SetAnimScript writes. The rectangle
 * methods measure the current frame around mPos and fall back to the still sprite's rectangle
 * while no animation is held.
 */
#include "gameplay/weddingstateanim.h"

#include <string>

#include "base/debug.h"
#include "core/lua/script.h"
#include "gameplay/gameplaystate.h"
#include "gameplay/weddingsprite.h"
#include "shell/handheldplatform.h"

using namespace CV52;

TWeddingStateAnim::TWeddingStateAnim(int layer) : TWeddingAnimSprite(layer) {}

TWeddingStateAnim::~TWeddingStateAnim() = default;

std::shared_ptr<TWeddingStateAnim> TWeddingStateAnim::Create(int layer) {
  return std::make_shared<TWeddingStateAnim>(layer);
}

void TWeddingStateAnim::SetSpritePos(float x, float y, int) {
  mPos = TVec2(x, y);
  mDrawSpec.mMatrix.m[2][0] = x;
  mDrawSpec.mMatrix.m[2][1] = y;
}

void TWeddingStateAnim::GetSpriteRect(TRect* out, int depth) {
  if (!out) return;
  if (!mCurRef) {
    *out = TWeddingSprite::ScaledRect(*this, depth);
    return;
  }
  const TRect box = mCurRef->GetBoundingBox(GetCurrentFrame());
  const int32_t x = static_cast<int32_t>(mPos.x);
  const int32_t y = static_cast<int32_t>(mPos.y);
  *out = TRect(box.left + x, box.top + y, box.right + x, box.bottom + y);
}

void TWeddingStateAnim::GetAbsoluteRect(TRect* out, int depth) {
  if (!out) return;
  GetSpriteRect(out, depth);
  TWeddingSprite::MoveByParent(*this, out);
}

void TWeddingStateAnim::GetDeviceSpriteRect(TRect* out, int depth) {
  if (!out) return;
  if (!mCurRef) {
    *out = TWeddingSprite::ScaledRect(*this, depth);
    return;
  }
  const TRect box = mCurRef->GetBoundingBox(GetCurrentFrame());
  const float scale = THandheldPlatform::GetDrawScale();
  // The box's edges are scaled about the registration point and the position is not: edge -40 at
  // scale 0.5 with x 300 gives 280.
  auto scaled = [scale](int32_t edge) { return static_cast<int32_t>(static_cast<float>(edge) * scale); };
  const int32_t x = static_cast<int32_t>(mPos.x);
  const int32_t y = static_cast<int32_t>(mPos.y);
  *out = TRect(scaled(box.left) + x, scaled(box.top) + y, scaled(box.right) + x, scaled(box.bottom) + y);
}

void TWeddingStateAnim::GetDeviceAbsoluteRect(TRect* out, int depth) {
  if (!out) return;
  GetDeviceSpriteRect(out, depth);
  TWeddingSprite::MoveByParent(*this, out);
}

void TWeddingStateAnim::AddState(str path) {
  std::string text = path.get_utf8();
  // Searches from the start after each cut, so an extension formed by the cut goes too.
  for (size_t at; (at = text.find(".xml")) != std::string::npos;) text.erase(at, 4);
  mStates.push_back(str(text.c_str()));
}

void TWeddingStateAnim::PlayStateInfinite(int state) {
  mLoop = true;
  // One pass of the frames is enough, since the generated script repeats it.
  mRepeatCount = 1;
  mCurState = state;
  Start();
}

void TWeddingStateAnim::PlayState(int state, int times) {
  mLoop = false;
  mRepeatCount = times;
  mCurState = state;
  Start();
}

void TWeddingStateAnim::Start() {
  // Comes before the index check, so even a bad state number ends the running animation. The
  // argument tells whether the Lua state may be kept, and the flag is then set again for the new
  // run.
  RenewScript(mOnlyGeneratedScripts);
  mOnlyGeneratedScripts = true;
  if (mCurState < 0 || mCurState >= static_cast<int32_t>(mStates.size())) {
    jxWriteDbg(str::getFormatted("TWeddingStateAnim::Start: state %d of %d states added; nothing plays", mCurState,
                                 static_cast<int>(mStates.size())));
    return;
  }
  mCurRef = CV40::TAnimatedTexture40::Get(mStates[mCurState], str(), str());
  SetTexture(mCurRef);
  // The animation did not load: the sprite stays idle.
  if (!mTexture) return;
  if (mUseAnimScript) {
    // Such a script may leave more than DoAnim behind, so the next renewal must not keep the Lua
    // state.
    if (!mCurRef->HasDefaultScript()) mOnlyGeneratedScripts = false;
    GetScript()->DoLuaString(mCurRef->GetScript());
  } else {
    SetAnimScript();
  }
  Play(str("DoAnim"));
}

str TWeddingStateAnim::SetAnimScript() {
  SGameplayProcessState& state = SGameplayProcessState::Get();
  const int32_t fudge = state.mAnimFudge;
  state.mAnimFudge += 5;
  if (state.mAnimFudge > 10) state.mAnimFudge = -10;
  // The random part is -2 to 1, so the default frame time of 60 gives a delay of 48 to 71.
  const int32_t delay = mFrameTime + fudge + static_cast<int32_t>(GameplayRand() & 3) - 2;

  std::string text = "function DoAnim()\n";
  text += "    delay(" + std::to_string(delay) + ");\n";
  const int frames = GetNumFrames(0);
  if (frames > 0) {
    if (mLoop) text += " repeat   ";
    text += "    frames{";
    // Frames count from 1: three frames played twice give frames{1,2,3,1,2,3}.
    for (int32_t r = 0; r < mRepeatCount; ++r) {
      if (r > 0) text += ",";
      for (int f = 1; f <= frames; ++f) text += (f == 1 ? "" : ",") + std::to_string(f);
    }
    text += "};\n";
    if (mLoop) text += " until false; ";
  }
  text += "end\n";
  mAnimScriptText = str(text.c_str());
  GetScript()->DoLuaString(mAnimScriptText);
  return mAnimScriptText;
}

int TWeddingStateAnim::GetNumFrames(int) { return mCurRef ? mCurRef->GetNumFrames() : 0; }

// Leaves mCurState and mCurRef alone, so the rectangles still measure the same animation.
void TWeddingStateAnim::Stop() {
  RenewScript(mOnlyGeneratedScripts);
  mOnlyGeneratedScripts = true;
}

bool TWeddingStateAnim::IsDone() { return !IsPlaying(-1); }
