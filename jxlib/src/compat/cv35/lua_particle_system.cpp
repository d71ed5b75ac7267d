#include "compat/cv35/lua_particle_system.h"

#include <lua5.1/lauxlib.h>
#include <lua5.1/lualib.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <string>

#include "compat/cv35/particle_apply.h"
#include "compat/cv35/particles_lua.h"
#include "base/debug.h"
#include "core/file/file.h"
#include "core/guid.h"
#include "core/lua/compiled_chunk.h"
#include "core/lua/lua_table.h"
#include "core/lua/script.h"
#include "core/lua/script_code.h"
#include "core/services.h"

namespace CV35 {

using namespace CV52;

namespace {

// The systems' shared generator and the private one of processes used
// without a system.
struct SParticleRandom {
  std::unique_ptr<TRandom> mShared;
  int32_t mCount = 0;
  TRandom mFallback;
  // A seed fixed by jxSeedParticleRandom, for generators made later.
  bool mSeedFixed = false;
  uint32_t mSeed = 0;
};

SParticleRandom& ParticleRandom() { return TEngineServices::Get().mProcessState.Get<SParticleRandom>(); }

// The creation slots in the order they run, with their fields and the
// family each accepts.
struct SSlot {
  ParticlePart mPart;
  int (*mFamily)();
};
const SSlot kCreationSlots[9] = {
    {offsetof(TParticle, mAge), &TProcessInt::ClassId},
    {offsetof(TParticle, mUp), &TProcessVec::ClassId},
    {offsetof(TParticle, mVelocity), &TProcessVec::ClassId},
    {offsetof(TParticle, mPosition), &TProcessVec::ClassId},
    {offsetof(TParticle, mFrame), &TProcessInt::ClassId},
    {offsetof(TParticle, mScale), &TProcessFloat::ClassId},
    {offsetof(TParticle, mExtra1), &TProcessFloat::ClassId},
    {offsetof(TParticle, mColor), &TProcessColor::ClassId},
    {offsetof(TParticle, mSpecular), &TProcessColor::ClassId},
};

// The fields the queue functions write (_DoAge ... _DoSpecular); the first
// entry is _Do's whole particle.
const SSlot kFields[9] = {
    {kWholeParticle, &TProcessTask::ClassId},
    {offsetof(TParticle, mAge), &TProcessInt::ClassId},
    {offsetof(TParticle, mUp), &TProcessVec::ClassId},
    {offsetof(TParticle, mVelocity), &TProcessVec::ClassId},
    {offsetof(TParticle, mPosition), &TProcessVec::ClassId},
    {offsetof(TParticle, mFrame), &TProcessInt::ClassId},
    {offsetof(TParticle, mScale), &TProcessFloat::ClassId},
    {offsetof(TParticle, mColor), &TProcessColor::ClassId},
    {offsetof(TParticle, mSpecular), &TProcessColor::ClassId},
};

int OpenMath(lua_State* L) {
  luaopen_math(L);
  return 0;
}

// Hands "Type not found: KIND" to the script host's alert (the kind is the
// light userdata argument). Runs protected.
int AlertTypeNotFound(lua_State* L) {
  const char* kind = static_cast<const char*>(lua_touserdata(L, 1));
  lua_pushstring(L, "_ALERT");
  lua_rawget(L, LUA_GLOBALSINDEX);
  lua_pushfstring(L, "Type not found: %s", kind ? kind : "");
  if (!lua_isfunction(L, -2)) return lua_error(L);
  lua_call(L, 1, 0);
  return 0;
}

// Leaves the global Update and the elapsed milliseconds (the light userdata
// argument points at them) on the stack. Runs protected.
int PushUpdateCall(lua_State* L) {
  const lua_Number ms = *static_cast<const lua_Number*>(lua_touserdata(L, 1));
  lua_getglobal(L, "Update");
  lua_pushnumber(L, ms);
  return 2;
}

}  // namespace

TRandom* jxParticleRandom() { return ParticleRandom().mShared.get(); }

int32_t jxParticleRandomCount() { return ParticleRandom().mCount; }

void jxSeedParticleRandom(uint32_t seed) {
  SParticleRandom& random = ParticleRandom();
  random.mSeedFixed = true;
  random.mSeed = seed;
  if (random.mShared) random.mShared->Seed(seed);
  random.mFallback.Seed(seed);
}

TRandom& jxParticleDrawRandom() {
  SParticleRandom& random = ParticleRandom();
  return random.mShared ? *random.mShared : random.mFallback;
}

TLuaParticleSystem::TLuaParticleSystem() {
  SParticleRandom& random = ParticleRandom();
  if (!random.mShared) {
    random.mShared = std::make_unique<TRandom>();
    if (random.mSeedFixed) {
      random.mShared->Seed(random.mSeed);
    } else {
      long guid[4] = {0, 0, 0, 0};
      jxGenerateGUID(guid);
      unsigned long key[4];
      for (int i = 0; i < 4; ++i) key[i] = static_cast<unsigned long>(guid[i]) & 0xFFFFFFFFul;
      random.mShared->SeedArray(key, 4);
    }
  }
  ++random.mCount;
  NewScript();
}

TLuaParticleSystem::~TLuaParticleSystem() {
  ClearProcesses();
  // Found, not made: a system that outlives a reset of the context makes no
  // new state on its way out.
  if (SParticleRandom* random = TEngineServices::Get().mProcessState.Find<SParticleRandom>();
      random && --random->mCount <= 0) {
    random->mCount = 0;
    random->mShared.reset();
  }
  mScript.reset();
  for (std::unique_ptr<TProcessValue>& slot : mInit) slot.reset();
  mFactories.clear();
  mScriptCode.reset();
}

void TLuaParticleSystem::NewScript() {
  mScript.reset();
  mUpdateName = LUA_NOREF;
  for (SKindCacheEntry& entry : mKindCache) entry = SKindCacheEntry();
  mScript = std::make_unique<TScript>(nullptr);
  lua_State* L = mScript->GetOwnState();
  if (!L) return;
  if (lua_cpcall(L, OpenMath, nullptr) != 0) {
    jxWriteDbg("TLuaParticleSystem: the math library did not open");
    lua_settop(L, 0);
  }
  mFactories.clear();
  for (int i = 0; i < static_cast<int>(std::size(kProcessKinds)); ++i) mFactories[str(kProcessKinds[i].mName)] = i;
  RegisterNatives();
  const int height = lua_gettop(L);
  // Compiled once: every effect's new state runs the library.
  static const TCompiledChunk sLibrary(kParticlesLua, sizeof kParticlesLua - 1, "particles.lua");
  if (sLibrary.Load(L) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
    const char* message = lua_tostring(L, -1);
    jxWriteDbg(str::getFormatted("TLuaParticleSystem: particles.lua failed: %s", message ? message : "?"));
  }
  lua_settop(L, height);
}

void TLuaParticleSystem::RegisterNatives() {
  lua_State* L = mScript->GetOwnState();
  const auto token = mLiveness.Token();
  using T = TLuaParticleSystem;
  jxLuaBind(L, "SetNumParticles", this, &T::SetNumParticles, token);
  jxLuaBind(L, "_SetTexture", this, &T::SetTextureNative, token);
  jxLuaBind(L, "CreateParticles", this, &T::CreateParticlesNative, token);
  jxLuaBind(L, "_InitAge", this, &T::InitSlot<0>, token);
  jxLuaBind(L, "_InitUp", this, &T::InitSlot<1>, token);
  jxLuaBind(L, "_InitVelocity", this, &T::InitSlot<2>, token);
  jxLuaBind(L, "_InitPosition", this, &T::InitSlot<3>, token);
  jxLuaBind(L, "_InitFrame", this, &T::InitSlot<4>, token);
  jxLuaBind(L, "_InitScale", this, &T::InitSlot<5>, token);
  jxLuaBind(L, "_InitExtra1", this, &T::InitSlot<6>, token);
  jxLuaBind(L, "_InitColor", this, &T::InitSlot<7>, token);
  jxLuaBind(L, "_InitSpecular", this, &T::InitSlot<8>, token);
  jxLuaBind(L, "_Do", this, &T::DoField<0>, token);
  jxLuaBind(L, "_DoAge", this, &T::DoField<1>, token);
  jxLuaBind(L, "_DoUp", this, &T::DoField<2>, token);
  jxLuaBind(L, "_DoVelocity", this, &T::DoField<3>, token);
  jxLuaBind(L, "_DoPosition", this, &T::DoField<4>, token);
  jxLuaBind(L, "_DoFrame", this, &T::DoField<5>, token);
  jxLuaBind(L, "_DoScale", this, &T::DoField<6>, token);
  jxLuaBind(L, "_DoColor", this, &T::DoField<7>, token);
  jxLuaBind(L, "_DoSpecular", this, &T::DoField<8>, token);
  jxLuaBind(L, "Process", this, &T::ProcessNative, token);
  jxLuaBind(L, "SetDone", this, &T::SetDoneNative, token);
  jxLuaBind(L, "ResetDone", this, &T::ResetDoneNative, token);
  jxLuaBind(L, "_SetBlendMode", this, &T::SetBlendModeNative, token);
  jxLuaBind(L, "RandomRange", this, &T::RandomRange, token);
  jxLuaBind(L, "RandomFloat", this, &T::RandomFloat, token);
  lua_pushlightuserdata(L, this);
  jxLuaCallProtected(L, RegisterQueueFunctions, 1, 0, "TLuaParticleSystem: registering the queue functions");
}

// Runs protected, with the system as its light userdata argument.
int TLuaParticleSystem::RegisterQueueFunctions(lua_State* L) {
  auto* self = static_cast<TLuaParticleSystem*>(lua_touserdata(L, 1));
  using T = TLuaParticleSystem;
  static const struct {
    const char* mName;
    lua_CFunction mFunction;
  } kQueueFunctions[] = {
      {"Do", &T::QueueArguments<0>},         {"DoAge", &T::QueueArguments<1>},
      {"DoUp", &T::QueueArguments<2>},       {"DoVelocity", &T::QueueArguments<3>},
      {"DoPosition", &T::QueueArguments<4>}, {"DoFrame", &T::QueueArguments<5>},
      {"DoScale", &T::QueueArguments<6>},    {"DoColor", &T::QueueArguments<7>},
      {"DoSpecular", &T::QueueArguments<8>},
  };
  for (const auto& f : kQueueFunctions) {
    lua_pushlightuserdata(L, self);
    lua_pushcclosure(L, f.mFunction, 1);
    lua_setfield(L, LUA_GLOBALSINDEX, f.mName);
  }
  // The name Update kept where Update() finds it without making a string.
  lua_pushliteral(L, "Update");
  self->mUpdateName = luaL_ref(L, LUA_REGISTRYINDEX);
  return 0;
}

bool TLuaParticleSystem::Init(const str& name) {
  if (!mScript) return false;
  const std::string text(name.get_utf8(), static_cast<size_t>(name.bytes()));
  if (text.find(".lua") == std::string::npos) {
    mScript->DoLuaString(name, name.bytes());
  } else {
    if (!TFile::Exists(name)) {
      jxWriteDbg(str::getFormatted("TLuaParticleSystem: particle script %s not found", jxLogExcerpt(name)));
      return false;
    }
    const size_t slash = text.rfind('/');
    mScriptDir = slash == std::string::npos ? str() : str(text.substr(0, slash + 1).c_str());
    str error;
    mScriptCode = TScriptCode::Get(name, mScriptDir + "?;assets/?;assets/fx/?", &error);
    if (!mScriptCode) {
      jxWriteDbg(str::getFormatted("TLuaParticleSystem: particle script %s does not load: %s",
                                   jxLogExcerpt(name), error));
      return false;
    }
    lua_State* L = mScript->GetState();
    const int height = lua_gettop(L);
    if (luaL_loadbuffer(L, mScriptCode->GetBytes(), mScriptCode->GetLength(), name.get_utf8()) != 0) {
      const char* message = lua_tostring(L, -1);
      jxWriteDbg(str::getFormatted("TLuaParticleSystem: particle script %s does not load: %s", jxLogExcerpt(name),
                                   message ? message : "?"));
      lua_settop(L, height);
      return false;
    }
    // A failing run is reported by the host; Init() still runs, as it does
    // after failing Lua text.
    mScript->RunFunction(0, 0);
    if (mScript->GetState() == L) lua_settop(L, height);
  }
  mScript->DoLuaString(str("Init();"));
  mDone = false;
  return true;
}

void TLuaParticleSystem::Update(int ms) {
  // Update(ms) called as the text "Update(ms);" would call it, without
  // compiling that text on every frame; errors are reported the same way.
  if (lua_State* L = mScript ? mScript->GetState() : nullptr) {
    const int height = lua_gettop(L);
    bool pushed = false;
    if (mUpdateName != LUA_NOREF && lua_checkstack(L, 2)) {
      // A global function Update read raw, which neither runs Lua code nor
      // makes anything, so it needs no protection.
      lua_rawgeti(L, LUA_REGISTRYINDEX, mUpdateName);
      lua_rawget(L, LUA_GLOBALSINDEX);
      if (lua_isfunction(L, -1)) {
        lua_pushnumber(L, ms);
        pushed = true;
      } else {
        lua_settop(L, height);
      }
    }
    if (!pushed) {
      // Anything else (an Update that a metatable of the globals answers,
      // or none) is read as Lua reads it.
      lua_Number arg = ms;
      lua_pushlightuserdata(L, &arg);
      pushed = jxLuaCallProtected(L, PushUpdateCall, 1, 2, "TLuaParticleSystem::Update");
    }
    if (pushed) mScript->RunFunction(1, 0);
    if (mScript->GetState() == L) lua_settop(L, height);
  }
  ProcessParticles(ms);
}

void TLuaParticleSystem::SetAlpha(float alpha) {
  if (!(alpha > 0.0f)) alpha = 0.0f;
  if (alpha > 1.0f) alpha = 1.0f;
  mAlpha = alpha;
}

TProcessValue* TLuaParticleSystem::GetProcess(const str& kind) {
  const auto found = mFactories.find(kind);
  if (found != mFactories.end()) return kProcessKinds[found->second].mCreate();
  if (lua_State* L = mScript ? mScript->GetState() : nullptr) {
    // The kind goes to the alert as text, never as Lua source.
    lua_pushlightuserdata(L, const_cast<char*>(kind.get_utf8()));
    jxLuaCallProtected(L, AlertTypeNotFound, 1, 0, "TLuaParticleSystem: reporting an unknown process kind");
  }
  return nullptr;
}

void TLuaParticleSystem::ClearProcesses() {
  for (ProcessPair& pair : mProcesses) Spare(pair.mProcess, pair.mKind);
  mProcesses.clear();
}

TProcessValue* TLuaParticleSystem::TakeProcess(const str& kind, int& index) {
  const auto found = mFactories.find(kind);
  if (found == mFactories.end()) {
    index = -1;
    return GetProcess(kind);
  }
  index = found->second;
  return TakeSpare(index);
}

TProcessValue* TLuaParticleSystem::TakeSpare(int index) {
  std::vector<std::unique_ptr<TProcessValue>>& spares = mSpares[index];
  if (spares.empty()) return kProcessKinds[index].mCreate();
  TProcessValue* process = spares.back().release();
  spares.pop_back();
  return process;
}

void TLuaParticleSystem::Spare(TProcessValue* process, int index) {
  if (!process) return;
  if (index < 0 || index >= static_cast<int>(std::size(mSpares)) || mSpares[index].size() >= kSparesPerKind) {
    delete process;
    return;
  }
  // Reserved up to the limit at once, so that keeping never allocates
  // after the first time.
  std::vector<std::unique_ptr<TProcessValue>>& spares = mSpares[index];
  try {
    if (spares.capacity() < kSparesPerKind) spares.reserve(kSparesPerKind);
  } catch (...) {
    delete process;
    return;
  }
  spares.emplace_back(process);
}

TProcessValue* TLuaParticleSystem::GetCreationProcess(int slot) const {
  return slot >= 0 && slot < kSlots ? mInit[slot].get() : nullptr;
}

int TLuaParticleSystem::CreateParticles(int n) {
  int created = 0;
  const int textures = GetTextureCount();
  for (int k = 0; k < n; ++k) {
    TParticle* particle = NewParticle();
    if (!particle) break;
    *particle = TParticle();
    particle->mScale = 1.0f;
    for (int s = 0; s < kSlots; ++s)
      if (mInit[s]) mInit[s]->RawProcess(particle, kCreationSlots[s].mPart, 0);
    // Only a texture's list can hold it.
    if (particle->mFrame < 0 || particle->mFrame >= textures) {
      ReleaseParticle(particle);
      continue;
    }
    LinkParticle(particle, particle->mFrame);
    ++created;
  }
  return created;
}

void TLuaParticleSystem::ProcessParticles(int ms) {
  const bool fade = mAlpha < 1.0f;
  if (!mProcesses.empty() || fade) {
    int random = 0;
    for (const ProcessPair& pair : mProcesses)
      if (DrawsRandom(pair.mKind)) ++random;
    // Each particle must get the queued processes in queue order, and the
    // shared generator's draws go particle by particle. Running one process
    // over a block of particles, then the next, gives every particle the
    // same as running the queue particle by particle, as long as at most
    // one process draws: with two, which particle gets which draw depends
    // on the order, so they run particle by particle.
    if (random <= 1)
      ProcessBlocks(ms, fade);
    else
      ProcessEach(ms, fade);
  }
  ClearProcesses();
}

void TLuaParticleSystem::ProcessEach(int ms, bool fade) {
  const size_t queued = mProcesses.size();
  for (size_t layer = 0; layer < mHeads.size(); ++layer) {
    int32_t previous = -1;
    for (int32_t i = mHeads[layer]; i >= 0;) {
      const int32_t next = mNext[static_cast<size_t>(i)];
      TParticle* particle = Record(i);
      bool keep = true;
      for (size_t q = 0; q < queued && keep; ++q)
        keep = mProcesses[q].mProcess->RawProcess(particle, mProcesses[q].mPart, ms);
      if (!keep) {
        RemoveParticle(previous, i, static_cast<int>(layer));
      } else {
        if (fade) particle->mColor.SetAlpha(static_cast<uint8_t>(particle->mColor.Alpha() * mAlpha));
        previous = i;
      }
      i = next;
    }
  }
}

void TLuaParticleSystem::ProcessBlocks(int ms, bool fade) {
  using particle_apply::ForKept;
  using particle_apply::SRun;
  using particle_apply::SScatter;
  // A block is small enough to stay in the cache while every queued
  // process runs over it, and lives on the stack: nothing is allocated.
  TParticle* particles[kParticleBlock];
  const ProcessPair* const queue = mProcesses.data();
  const size_t queued = mProcesses.size();
  const float alpha = mAlpha;
  // The queue over one block; answers the particles still kept, as bits.
  const auto applyQueue = [&](auto at, int count, uint64_t full) {
    uint64_t keep = full;
    for (size_t q = 0; q < queued; ++q)
      keep &= ~ApplyToBlock(queue[q].mKind, queue[q].mProcess, queue[q].mPart, at, keep, count, ms, keep == full);
    if (fade)
      ForKept<false>(keep, count, [&](int k) {
        TParticle* const p = at[k];
        p->mColor.SetAlpha(static_cast<uint8_t>(p->mColor.Alpha() * alpha));
      });
    return keep;
  };
  // Copies the stores into the block cannot change, kept in registers.
  const int32_t* const next = mNext.data();
  char* const records = reinterpret_cast<char*>(mParticles);
  const size_t stride = static_cast<size_t>(mStride);
  // A list made in one go links its records in pool order (first, first
  // + 1, ...) until particles end and their records are reused. Such a
  // run (RunFrom) is found without following its links one by one, each
  // waiting for the last, and is reached from its first record; any other
  // block is gathered by following the links, a pointer a particle.
  for (size_t layer = 0; layer < mHeads.size(); ++layer) {
    int32_t previous = -1;  // the last particle kept so far
    int32_t removed = 0;
    for (int32_t i = mHeads[layer]; i >= 0;) {
      const int32_t first = i;
      int count = RunFrom(first, kParticleBlock);
      const bool run = count > 0;
      int32_t last = first + count - 1;
      if (run) {
        i = next[last];
      } else {
        for (; i >= 0 && count < kParticleBlock; i = next[i], ++count) {
          particles[count] = reinterpret_cast<TParticle*>(records + static_cast<size_t>(i) * stride);
          last = i;
        }
      }
      const uint64_t full = count == kParticleBlock ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
      const uint64_t keep =
          run ? applyQueue(SRun{reinterpret_cast<TParticle*>(records + static_cast<size_t>(first) * stride)}, count, full)
              : applyQueue(SScatter{particles}, count, full);
      // The link into the block is right already (the block before it
      // left it so), and so are the links inside a block without endings.
      if (keep == full) {
        previous = last;
        continue;
      }
      // The block relinked in its order without the ended particles, which
      // go to the front of the free list in that order, as removing them
      // one by one does.
      int32_t o = first;
      for (int k = 0; k < count; ++k) {
        const int32_t after = mNext[static_cast<size_t>(o)];
        if ((keep >> k & 1) == 0) {
          mNext[static_cast<size_t>(o)] = mFreeHead;
          mFreeHead = o;
          ++removed;
        } else {
          if (previous < 0)
            mHeads[layer] = o;
          else
            mNext[static_cast<size_t>(previous)] = o;
          previous = o;
        }
        o = after;
      }
      // The next block's first particle (or the end) follows the last kept.
      if (previous < 0)
        mHeads[layer] = i;
      else
        mNext[static_cast<size_t>(previous)] = i;
    }
    mCounts[layer] -= removed;
  }
}

// --- Natives ----------------------------------------------------------------------------

void TLuaParticleSystem::SetNumParticles(int n) { InitNumParticles(n, nullptr, 0); }

void TLuaParticleSystem::SetTextureNative(str name, bool add) {
  if (!add) ResetTextures();
  const std::shared_ptr<TTexture> texture = TTexture::Get(mScriptDir + name);
  AddTexture(texture);
  if (texture)
    mTextureSize = TVec2(static_cast<float>(texture->GetWidth()), static_cast<float>(texture->GetHeight()));
}

void TLuaParticleSystem::CreateParticlesNative(int n) { CreateParticles(n); }

template <int Slot>
void TLuaParticleSystem::InitSlot(str kind, TLuaTable* params) {
  mInit[Slot].reset();
  std::unique_ptr<TProcessValue> process(GetProcess(kind));
  // A process of another family cannot fill the slot.
  if (!process || !process->IsKindOf(kCreationSlots[Slot].mFamily())) return;
  process->Init(params);
  mInit[Slot] = std::move(process);
}

template <int Field>
void TLuaParticleSystem::DoField(str kind, TLuaTable* params) {
  int index = -1;
  TProcessValue* process = TakeProcess(kind, index);
  Queue(Field, process, index, [params](TProcessValue* p) { p->Init(params); });
}

template <class ReadParameters>
void TLuaParticleSystem::Queue(int field, TProcessValue* process, int index, ReadParameters read) {
  if (!process) return;
  // _Do takes only tasks (a value needs a field); a field takes a value of
  // its own type, or a task.
  const bool fits = process->IsKindOf(TProcessTask::ClassId()) ||
                    (field != 0 && process->IsKindOf(kFields[field].mFamily()));
  if (!fits) {
    Spare(process, index);
    return;
  }
  // Every kind's Read sets all its parameters, so a reused one keeps
  // nothing of its last use.
  std::unique_ptr<TProcessValue> owned(process);
  read(process);
  mProcesses.push_back(ProcessPair{process, kFields[field].mPart, index});
  owned.release();
}

int TLuaParticleSystem::FindKind(const char* name, size_t length) {
  // Lua strings are interned, so a script's kind names are the same few
  // pointers update after update; each hit is checked against the name
  // all the same, in case a string was collected and its memory reused.
  const auto names = [name, length](int kind) {
    const char* known = kProcessKinds[kind].mName;
    return std::strlen(known) == length && std::memcmp(known, name, length) == 0;
  };
  for (const SKindCacheEntry& entry : mKindCache)
    if (entry.mName == name && entry.mIndex >= 0 && names(entry.mIndex)) return entry.mIndex;
  for (int i = 0; i < static_cast<int>(std::size(kProcessKinds)); ++i) {
    if (names(i)) {
      mKindCache[mKindCacheNext] = SKindCacheEntry{name, i};
      mKindCacheNext = (mKindCacheNext + 1) % static_cast<int>(std::size(mKindCache));
      return i;
    }
  }
  return -1;
}

// Do, DoAge ... DoSpecular: (kind, parameters...), queued as _Do ...
// _DoSpecular queue (kind, {parameters...}), without a table made per
// call. Upvalue 1 is the system: the closure lives in the system's own Lua
// state, which the system closes before it goes, so it never outlives it.
template <int Field>
int TLuaParticleSystem::QueueArguments(lua_State* L) {
  auto* self = static_cast<TLuaParticleSystem*>(lua_touserdata(L, lua_upvalueindex(1)));
  const int top = lua_gettop(L);
  // What may raise a Lua error (running out of memory) happens first,
  // while no C++ object is alive: a number kind made a string, and, when
  // a parameter has a metatable whose reads must run as Lua runs them, the
  // parameters packed into a table as the Lua wrapper packed them.
  if (top >= 1 && lua_type(L, 1) == LUA_TNUMBER) lua_tolstring(L, 1, nullptr);
  bool packed = false;
  for (int i = 2; i <= top && !packed; ++i)
    if (lua_istable(L, i) && lua_getmetatable(L, i)) {
      lua_pop(L, 1);
      packed = true;
    }
  if (packed) {
    lua_createtable(L, top - 1, 0);
    for (int i = 2; i <= top; ++i) {
      lua_pushvalue(L, i);
      lua_rawseti(L, -2, i - 1);
    }
  }
  if (self) self->QueueFromStack(L, Field, top, packed);
  return 0;
}

void TLuaParticleSystem::QueueFromStack(lua_State* L, int field, int top, bool packed) {
  try {
    size_t length = 0;
    const char* name = top >= 1 && lua_type(L, 1) == LUA_TSTRING ? lua_tolstring(L, 1, &length) : "";
    const int index = FindKind(name, length);
    if (index < 0) {
      GetProcess(str(name, static_cast<int>(length)));  // the alert
      return;
    }
    TProcessValue* process = TakeSpare(index);
    if (!packed) {
      Queue(field, process, index, [L, top](TProcessValue* p) { p->InitFromArguments(L, 2, top - 1); });
      return;
    }
    // Takes the packed table; released as the binding releases its table
    // arguments, also when queueing throws.
    struct SRelease {
      void operator()(TLuaTable* table) const { TLuaTable::DeferDelete(table); }
    };
    const std::unique_ptr<TLuaTable, SRelease> params(new TLuaTable(L));
    TLuaTable* const table = params.get();
    Queue(field, process, index, [table](TProcessValue* p) { p->Init(table); });
  } catch (const std::exception& e) {
    jxWriteDbg(str::getFormatted("ERROR TLuaParticleSystem: queueing a process failed: %s", e.what()));
  } catch (...) {
    jxWriteDbg("ERROR TLuaParticleSystem: queueing a process failed");
  }
}

void TLuaParticleSystem::ProcessNative(int ms) { ProcessParticles(ms); }
void TLuaParticleSystem::SetDoneNative() { mDone = true; }
void TLuaParticleSystem::ResetDoneNative() { mDone = false; }

void TLuaParticleSystem::SetBlendModeNative(int mode, int layer) {
  SetBlendMode(static_cast<TEffect::EBlendMode>(mode), layer);
}

int TLuaParticleSystem::RandomRange(int low, int high) {
  TRandom* random = jxParticleRandom();
  return random ? random->RandRange(low, high) : low;
}
float TLuaParticleSystem::RandomFloat() {
  TRandom* random = jxParticleRandom();
  return random ? random->RandFloat() : 0.0f;
}

}  // namespace CV35
