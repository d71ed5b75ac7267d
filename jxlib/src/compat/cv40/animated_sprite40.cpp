#include "compat/cv40/animated_sprite40.h"

#include <lua5.1/lauxlib.h>

#include "compat/cv40/animationscript_lua.h"
#include "base/debug.h"
#include "core/lua/compiled_chunk.h"
#include "core/lua/interrupt.h"
#include "core/lua/script.h"
#include "core/outside_number.h"
#include "base/random.h"
#include "core/services.h"
#include "core/task.h"

namespace CV40 {

using namespace CV52;

namespace {

// Holds a removed sprite until the task list's next pass, so that a sprite
// whose own coroutine removed it is not destroyed under that coroutine.
class TReleaseLater : public TTask {
 public:
  explicit TReleaseLater(std::shared_ptr<TSprite> sprite) : mHeld(std::move(sprite)) {}
  bool DoTask() override { return false; }

 private:
  std::shared_ptr<TSprite> mHeld;
};

// The animation library, compiled once: every state a sprite starts runs it.
int LoadAnimationLibrary(lua_State* L) {
  static const TCompiledChunk sLibrary(kAnimationScriptLua, sizeof kAnimationScriptLua - 1, "ganimationscript");
  return sLibrary.Load(L);
}

}  // namespace

TAnimatedSprite40::TAnimatedSprite40(int layer) : TSprite(layer), mData(std::make_unique<TAnimatedSpriteData40>()) {}

TAnimatedSprite40::~TAnimatedSprite40() {
  // Twice: the first retires the live tasks, the second deletes them.
  Reset();
  Reset();
}

std::shared_ptr<TAnimatedSprite40> TAnimatedSprite40::GetRef() {
  return std::static_pointer_cast<TAnimatedSprite40>(weak_from_this().lock());
}

// --- tasks -----------------------------------------------------------------------------

namespace {

// Hands the task to the platform's list; false when there is none (the
// caller then keeps it).
bool Adopt(TTask* task) {
  TTaskList* tasks = TEngineServices::Get().GetTaskList();
  if (!tasks) return false;
  tasks->AdoptTask(task);
  return true;
}

// The retired task is deleted; the current one, when the list gives it back
// (or it was never in one), becomes the retired one, paused. A task the list
// no longer has was deleted with the list.
void Retire(TScript*& current, TScript*& retired, bool& currentOwned) {
  delete retired;
  retired = nullptr;
  if (!current) return;
  TTaskList* tasks = TEngineServices::Get().GetTaskList();
  if (currentOwned || (tasks && tasks->OrphanTask(current))) {
    retired = current;
    retired->Pause();
  }
  current = nullptr;
  currentOwned = false;
}

}  // namespace

void TAnimatedSprite40::ResetThread() {
  Retire(mData->mThread, mData->mRetiredThread, mThreadOwned);
  mData->mSpeed = 1.0f;
}

void TAnimatedSprite40::ResetScript() { Retire(mData->mScript, mData->mRetiredScript, mScriptOwned); }

void TAnimatedSprite40::Reset() {
  ResetThread();
  ResetScript();
}

void TAnimatedSprite40::NewScript() {
  Reset();
  auto* script = new TScript(nullptr);
  if (mData->mClock) script->SetClock(mData->mClock);
  mData->mScript = script;
  mData->mScriptRanOwnTextureScript = false;
  mScriptOwned = !Adopt(script);
  lua_State* L = script->GetOwnState();
  if (!L) return;
  const int height = lua_gettop(L);
  if (LoadAnimationLibrary(L) != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
    const char* message = lua_tostring(L, -1);
    jxWriteDbg(str::getFormatted("TAnimatedSprite40[%p]: the animation library failed: %s", static_cast<void*>(this),
                                 str(message ? message : "?")));
  }
  lua_settop(L, height);
  RegisterNatives(L);
  if (mData->mTexture) SetTexturePath(*script);
  RunTextureScript(*script);
}

void TAnimatedSprite40::SetTexturePath(TScript& script) {
  const str folder = mData->mTexture->GetPath();
  script.SetLuaPath(str::getFormatted("?;?.lua;scripts/?;scripts/?.lua;%s?;%s?.lua", folder, folder));
}

void TAnimatedSprite40::RunTextureScript(TScript& script) {
  if (!mData->mTexture) return;
  const str& text = mData->mTexture->GetScript();
  // The default script only defines DoAnim, which every texture's script
  // run here defines again; any other script could leave anything behind.
  if (!text.empty() && !mData->mTexture->HasDefaultScript()) mData->mScriptRanOwnTextureScript = true;
  script.DoLuaString(text);
}

void TAnimatedSprite40::RenewScript(bool untouched) {
  const bool ownTextureScript =
      mData->mTexture && !mData->mTexture->GetScript().empty() && !mData->mTexture->HasDefaultScript();
  if (!untouched || !mData->mScript || !mData->mScript->GetOwnState() || mData->mScriptRanOwnTextureScript ||
      ownTextureScript) {
    NewScript();
    return;
  }
  // What NewScript does after the state is made, on the state kept.
  ResetThread();
  if (mData->mTexture)
    SetTexturePath(*mData->mScript);
  else
    mData->mScript->SetLuaPath(TScript::mDefaultLuaPath);
  RunTextureScript(*mData->mScript);
}

void TAnimatedSprite40::RegisterNatives(lua_State* L) {
  using T = TAnimatedSprite40;
  const auto token = mLiveness.Token();
  jxLuaBind(L, "SetCurrentFrame", this, &T::SetCurrentFrame, token);
  jxLuaBind(L, "Die", this, &T::Die, token);
  jxLuaBind(L, "Pause", this, &T::Pause, token);
  jxLuaBind(L, "IsPlaying", this, &T::IsPlaying, token);
  jxLuaBind(L, "Load", this, static_cast<bool (T::*)(const str&, const str&, const str&)>(&T::Init), token);
  jxLuaBind(L, "GetScript", this, &T::ScriptText, token);
  jxLuaBind(L, "SetAlpha", this, &T::SetAlpha, token);
  jxLuaBind(L, "SetLayer", this, &T::SetLayerNative, token);
  jxLuaBind(L, "RemoveSprite", this, &T::RemoveSprite, token);
  jxLuaBind(L, "Random", this, &T::Random, token);
  // It yields, which a bound function cannot: a plain closure. The state
  // never outlives the sprite (its tasks are deleted with it).
  lua_pushliteral(L, "WaitLuaNextFrame");
  lua_pushlightuserdata(L, this);
  lua_pushcclosure(L, &T::WaitLuaNextFrame, 1);
  lua_rawset(L, LUA_GLOBALSINDEX);
}

void TAnimatedSprite40::NewThread() {
  ResetThread();
  if (!mData->mScript) return;
  TLuaThread* thread = mData->mScript->NewThread(-1);
  if (!thread) return;
  if (mData->mClock) thread->SetClock(mData->mClock);
  mData->mThread = thread;
  mThreadOwned = !Adopt(thread);
}

TScript* TAnimatedSprite40::GetScript() {
  if (mData->mThread) return mData->mThread;
  if (!mData->mScript) NewScript();
  return mData->mScript;
}

void TAnimatedSprite40::Play(const str& name) {
  if (!mData->mScript) {
    if (!mData->mTexture) return;
    NewScript();
  }
  NewThread();
  if (name.empty()) return;
  TScript* thread = mData->mThread;
  lua_State* L = thread ? thread->GetOwnState() : nullptr;
  if (!L) return;
  lua_pushstring(L, name.get_utf8());
  lua_rawget(L, LUA_GLOBALSINDEX);
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 1);
    jxWriteDbg(str::getFormatted("TAnimatedSprite40[%p]::Play(%s) no such anim",
                                 static_cast<void*>(this), jxLogExcerpt(name)));
    return;
  }
  const int status = jxLuaResume(L, 0);
  if (status > LUA_YIELD) {
    const char* message = lua_tostring(L, -1);
    jxWriteDbg(str::getFormatted("TAnimatedSprite40[%p]::Play: lua_resume [%d] error: %s", static_cast<void*>(this),
                                 status, str(message ? message : "?")));
    lua_pop(L, 1);
  }
}

int TAnimatedSprite40::WaitLuaNextFrame(lua_State* L) {
  auto* self = static_cast<TAnimatedSprite40*>(lua_touserdata(L, lua_upvalueindex(1)));
  if (self && self->mData->mThread) {
    TScript* thread = self->mData->mThread;
    if (lua_gettop(L) >= 1 && lua_isnumber(L, 1)) {
      // Script numbers of any size: a wait beyond 2^31 ms (24 days) is as
      // good as forever, none below 0, and NaN none.
      thread->SetDelay(static_cast<unsigned>(ClampToInt(lua_tonumber(L, 1), 0, INT32_MAX)), TAnimTask::kRepeatFromNow);
    } else {
      thread->Pause();
    }
  }
  return lua_yield(L, 0);
}

// --- control ---------------------------------------------------------------------------

void TAnimatedSprite40::Pause(bool pause, int depth) {
  if (!mData->mThread) return;
  if (mData->mScript) {
    if (pause)
      mData->mThread->Pause();
    else
      mData->mThread->SetDelay(1, TAnimTask::kRepeatFromNow);
  }
  if (depth == 0) return;
  for (const std::shared_ptr<TSprite>& child : mChildren)
    if (auto animated = child->GetCast<TAnimatedSprite40>()) animated->Pause(pause, depth - 1);
}

bool TAnimatedSprite40::IsPlaying(int depth) {
  if (mData->mThread && mData->mThread->CoroutineWaiting()) return true;
  if (depth == 0) return false;
  for (const std::shared_ptr<TSprite>& child : mChildren)
    if (auto animated = child->GetCast<TAnimatedSprite40>())
      if (animated->IsPlaying(depth - 1)) return true;
  return false;
}

void TAnimatedSprite40::Die() { Reset(); }

bool TAnimatedSprite40::Init(const str& name, const str& image, const str& mask) {
  mData->mTexture = TAnimatedTexture40::Get(name, image, mask);
  return mData->mTexture != nullptr;
}

uint32_t TAnimatedSprite40::Random(uint32_t min, uint32_t max) {
  // Equal bounds have one answer (the modulo would divide by zero).
  if (max == min) return min;
  TRandom* random = TEngineServices::Get().GetSharedRandom();
  if (!random) return min;
  return min + random->Rand32() % (max - min);
}

void TAnimatedSprite40::RemoveSprite() {
  if (!mParent) return;
  std::shared_ptr<TSprite> self = GetRef();
  if (!self) return;
  mParent->RemoveChild(self);
  // The parent may have held the last handle, and this may run inside the
  // sprite's own coroutine: let the task list drop it after this pass.
  if (TTaskList* tasks = TEngineServices::Get().GetTaskList()) tasks->AdoptTask(new TReleaseLater(std::move(self)));
}

void TAnimatedSprite40::SetCurrentFrame(int frame) {
  if (frame < -1) return;
  mData->mCurrentFrame = frame;
  if (mData->mTexture && frame < mData->mTexture->GetNumFrames()) mData->mTexture->SetCurrentFrame(frame);
}

int TAnimatedSprite40::GetNumFrames() const { return mData->mTexture ? mData->mTexture->GetNumFrames() : 1; }

void TAnimatedSprite40::SetTexture(std::shared_ptr<TTexture> texture) {
  std::shared_ptr<TAnimatedTexture40> animated = texture ? texture->GetCast<TAnimatedTexture40>() : nullptr;
  TSprite::SetTexture(std::move(texture));
  mData->mTexture = std::move(animated);
}

// --- drawing ---------------------------------------------------------------------------

void TAnimatedSprite40::SyncFrame() {
  if (mData->mTexture) mData->mTexture->SetCurrentFrame(mData->mCurrentFrame);
}

void TAnimatedSprite40::Draw(const TDrawSpec& parent, int depth) {
  SyncFrame();
  TSprite::Draw(parent, depth);
}

void TAnimatedSprite40::Draw(float scale, const TDrawSpec& parent, int depth) {
  SyncFrame();
  TSprite::Draw(scale, parent, depth);
}

void TAnimatedSprite40::DrawDevice(const TDrawSpec& parent, int depth) {
  SyncFrame();
  TSprite::DrawDevice(parent, depth);
}

bool TAnimatedSprite40::HitTest(const TPoint& point, const TDrawSpec& parent, int unused, int depth) {
  SyncFrame();
  return TSprite::HitTest(point, parent, unused, depth);
}

TRect TAnimatedSprite40::GetRect(const TDrawSpec& parent, int depth) {
  SyncFrame();
  TAnimatedTexture40* texture = mData->mTexture.get();
  if ((mDrawSpec.mFlags & TDrawSpec::kUseCenter) || !texture) return TSprite::GetRect(parent, depth);
  mDrawSpec.mFlags |= TDrawSpec::kUseCenter;
  const TPoint reg = texture->GetRegistrationPoint(texture->GetCurrentFrame());
  float cx = static_cast<float>(reg.x);
  float cy = static_cast<float>(reg.y);
  if (mDrawSpec.mFlags & TDrawSpec::kMirrorX) cx = static_cast<float>(texture->GetWidth()) - cx;
  if (mDrawSpec.mFlags & TDrawSpec::kMirrorY) cy = static_cast<float>(texture->GetHeight()) - cy;
  mDrawSpec.mCenter = TVec2(cx, cy);
  const TRect rect = TSprite::GetRect(parent, depth);
  mDrawSpec.mFlags &= ~static_cast<uint32_t>(TDrawSpec::kUseCenter);
  return rect;
}

}  // namespace CV40
