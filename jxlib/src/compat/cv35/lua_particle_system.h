// The Lua particle system: a particle pool (TParticleSystem) driven by a
// particle script in a Lua state of its own. The script chooses, per
// particle field, processes (particle_processes.h): nine creation slots
// initialise each new particle, and the processes it queues during an
// update are applied to every live particle, then dropped. The script sees
// 27 native functions and the API chunk "particles.lua" built on them.
//
// A script provides Init() (run once after loading), Update(ms) (before
// every update's processing) and, when it uses Spawn, Create(). Its texture
// names are relative to its own folder.
//
// Main thread only; gRandom and the shared vertex buffer are used without
// locks. Configuration read: none.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "compat/cv35/particle_processes.h"
#include "compat/cv35/particle_system.h"
#include "core/lua/binding.h"
#include "base/random.h"
#include "base/str.h"

struct lua_State;

namespace CV52 {
class TScript;
class TScriptCode;
class TLuaTable;
}  // namespace CV52

namespace CV35 {


class TLuaParticleSystem : public TParticleSystem {
 public:
  struct ProcessPair {
    TProcessValue* mProcess;  // owned by the queue
    ParticlePart mPart;
    int mKind;  // index in kProcessKinds, for reuse
  };
  using TFactory = TProcessValue* (*)();

  TLuaParticleSystem();
  ~TLuaParticleSystem() override;

  // Replaces the Lua state: a new one with the math library, the factories,
  // the native functions and the API chunk.
  void NewScript();
  // `name` containing ".lua" is a script file (false when it is missing or
  // does not compile); any other text is Lua source. Then runs Init().
  bool Init(const CV52::str& name) override;
  // Runs the script's Update(ms), then the queued processes.
  void Update(int ms) override;
  // The overall alpha, held to [0, 1]; every update multiplies each live
  // particle's alpha by it.
  void SetAlpha(float alpha);
  float GetAlpha() const { return mAlpha; }
  bool IsDone() const { return mDone; }
  void SetDone() { mDone = true; }
  void ResetDone() { mDone = false; }

  // A new process of the kind, or null (after "Type not found: KIND"
  // through the script host's alert).
  TProcessValue* GetProcess(const CV52::str& kind);
  // Empties the queue. Its processes are kept for reuse by later queue
  // calls (a few of each kind; the rest are deleted), since scripts queue
  // the same kinds on every update.
  void ClearProcesses();
  // Creates up to n particles from the creation slots; answers how many.
  int CreateParticles(int n);
  // Applies the queue to every live particle, then empties it.
  void ProcessParticles(int ms);

  CV52::TScript* GetScript() const { return mScript.get(); }
  const CV52::str& GetScriptDir() const { return mScriptDir; }
  size_t GetQueueLength() const { return mProcesses.size(); }
  // The process in creation slot `slot` (0 age, 1 up, 2 velocity,
  // 3 position, 4 frame, 5 scale, 6 extra1, 7 colour, 8 specular), or null.
  TProcessValue* GetCreationProcess(int slot) const;

  // The compiled particle script Init loaded; null for Lua text or before.
  const std::shared_ptr<CV52::TScriptCode>& GetScriptCode() const { return mScriptCode; }

 private:
  static constexpr int kSlots = 9;

  // The native functions behind the Lua globals.
  void SetNumParticles(int n);
  void SetTextureNative(CV52::str name, bool add);
  void CreateParticlesNative(int n);
  template <int Slot>
  void InitSlot(CV52::str kind, CV52::TLuaTable* params);
  template <int Field>
  void DoField(CV52::str kind, CV52::TLuaTable* params);
  void ProcessNative(int ms);
  void SetDoneNative();
  void ResetDoneNative();
  void SetBlendModeNative(int mode, int layer);
  int RandomRange(int low, int high);
  float RandomFloat();

  template <class ReadParameters>
  void Queue(int field, TProcessValue* process, int index, ReadParameters read);
  template <int Field>
  static int QueueArguments(lua_State* L);
  void QueueFromStack(lua_State* L, int field, int top, bool packed);
  // The index in kProcessKinds of the kind named by these bytes, or -1.
  int FindKind(const char* name, size_t length);

  void RegisterNatives();
  static int RegisterQueueFunctions(lua_State* L);
  // A process of the kind for the queue, reused when one is spare, and its
  // index in kProcessKinds; null (after the alert) for an unknown kind.
  TProcessValue* TakeProcess(const CV52::str& kind, int& index);
  TProcessValue* TakeSpare(int index);
  void Spare(TProcessValue* process, int index);
  // ProcessParticles' two orders: every particle through the whole queue
  // in turn, or every process over a block of particles in turn.
  void ProcessEach(int ms, bool fade);
  void ProcessBlocks(int ms, bool fade);

  std::unique_ptr<CV52::TScript> mScript;
  std::shared_ptr<CV52::TScriptCode> mScriptCode;
  CV52::str mScriptDir;
  // The kinds by name: their index in kProcessKinds.
  std::map<CV52::str, int> mFactories;
  // The last few kind names the queue functions were given, as Lua string
  // pointers, with their kinds.
  struct SKindCacheEntry {
    const char* mName = nullptr;
    int mIndex = -1;
  };
  SKindCacheEntry mKindCache[8];
  int mKindCacheNext = 0;
  static constexpr size_t kSparesPerKind = 8;
  std::vector<std::unique_ptr<TProcessValue>> mSpares[20];
  std::vector<ProcessPair> mProcesses;
  // mInitAge, mInitUp, mInitVelocity, mInitPosition, mInitFrame,
  // mInitScale, mInitExtra1, mInitColor, mInitSpecular, in that order.
  std::unique_ptr<TProcessValue> mInit[kSlots];
  int mUpdateName = -2;  // the registry reference of the string "Update"; -2 (LUA_NOREF): none
  float mAlpha = 1.0f;
  bool mDone = false;
  CV52::TLiveness mLiveness;
};

}  // namespace CV35
