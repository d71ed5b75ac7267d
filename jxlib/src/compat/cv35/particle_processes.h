// The particle processes: small objects that compute one field of a
// particle, or decide its fate, from parameters a particle script gives.
// Five families (vector, int, float, colour fields, and tasks on the whole
// particle) and twenty kinds, made by kind name through the particle
// system's factories. A value process always keeps its particle; a task may
// end it. Parameters are read once, in Init; applying a process allocates
// nothing.
//
// Random values come from the particle systems' shared generator
// (jxParticleRandom).
// Main thread only. Configuration read: none.
#pragma once

#include <cstdint>
#include <vector>

#include "compat/cv35/particle.h"
#include "core/classidentity.h"
#include "core/classregistry.h"
#include "base/color.h"
#include "base/math.h"
#include "base/random.h"

struct lua_State;

namespace CV52 {
class TLuaTable;
}

namespace CV35 {

// The generator every particle system and process draws from, made (seeded
// from a GUID) with the first particle system and deleted with the last;
// null while no system lives. Kept, with the count of the live systems, in
// the services context's process state.
CV52::TRandom* jxParticleRandom();
int32_t jxParticleRandomCount();
// What a process draws from: the shared generator, or while there is none a
// private one (in the process state too) instead of failing.
CV52::TRandom& jxParticleDrawRandom();
// Fixes the seed of the shared generator (and of the private one): the
// generator of the moment is seeded now, and one made later starts from
// the same seed instead of a GUID, so a run with a fixed seed draws the
// same particles. Cleared with the process state.
void jxSeedParticleRandom(uint32_t seed);

// Parameter readers, by position from 1. A number missing reads 0; a vector
// or colour that is not a table reads (0, 0, 0) or 0. Colour channels are
// 0..1, each becomes its value x 255, truncated (held to 0..255).
CV52::TColor32 TableGetColor(CV52::TLuaTable* params, int index);
CV52::TVec3 TableGetVec3(CV52::TLuaTable* params, int index);

// A kind's parameters by position from 1: the elements of a parameter
// table, or arguments on a Lua stack (the queue functions pass theirs
// without packing them into a table). Reads never run Lua code on the
// direct paths and allocate nothing.
class TProcessParams {
 public:
  explicit TProcessParams(CV52::TLuaTable* table);
  // Arguments first, first + 1, ... first + count - 1 of the running
  // native; none of them is a table with a metatable (the caller checks).
  TProcessParams(lua_State* L, int first, int count);
  ~TProcessParams();
  TProcessParams(const TProcessParams&) = delete;
  TProcessParams& operator=(const TProcessParams&) = delete;

  double Number(int index);
  int32_t Int(int index);  // truncated toward zero, held to int32
  float Float(int index);
  CV52::TVec3 Vec3(int index);
  CV52::TColor32 Color(int index);
  // The length without metamethods, as TLuaTable::GetSize.
  int Size();

 private:
  // Pushes element `index`; false (nothing pushed) past the arguments.
  bool PushElement(int index);
  // The first `n` numbers of element `index` (left as 0 when it is no
  // table); false when the element has a metatable.
  bool Element(int index, double* v, int n);

  CV52::TLuaTable* mTable = nullptr;
  lua_State* L = nullptr;
  int mHeight = 0;
  int mIndex = 0;  // the table's stack slot; 0: read through the handle
  int mFirst = 0;  // the first argument's slot; 0: a table
  int mCount = 0;
};

class TProcessValue {
 public:
  // Class identity (core/classidentity.h): ids from the shared class
  // registry; a kind is made by number as the family's base.
  template <class T, bool kMadeByNumber>
  static int MakeClassId(const char* name) {
    if constexpr (kMadeByNumber)
      return CV52::TClassRegistry::Register(name, CV52::jxClassFamily<TProcessValue>(), &MakeProcess<T>);
    else
      return CV52::TClassRegistry::Register(name, CV52::jxClassFamily<TProcessValue>(), nullptr);
  }
  JX_ROOT_CLASS_IDENTITY(TProcessValue, false)
  virtual ~TProcessValue() = default;
  // Applies the process to the field `part` names (tasks: the particle);
  // false removes the particle.
  virtual bool RawProcess(TParticle* particle, ParticlePart part, int ms) = 0;
  // Reads the kind's parameters; a null table reads as empty.
  virtual void Init(CV52::TLuaTable* params);
  // Reads the kind's parameters from the running native's arguments
  // first .. first + count - 1, as Init reads a table holding them.
  void InitFromArguments(lua_State* L, int first, int count);
  // The kind's reads, from either source.
  virtual void Read(TProcessParams& params) = 0;

 private:
  template <class T>
  static void* MakeProcess() {
    return static_cast<TProcessValue*>(new T());
  }
};

// The four value families apply Process to the field of their type.
template <class Field, class Family>
class TProcessField : public TProcessValue {
 public:
  bool RawProcess(TParticle* particle, ParticlePart part, int ms) override {
    if (part < 0) return true;
    return Process(particle, *reinterpret_cast<Field*>(reinterpret_cast<char*>(particle) + part), ms);
  }
  virtual bool Process(TParticle* particle, Field& field, int ms) = 0;
};

class TProcessVec : public TProcessField<CV52::TVec3, TProcessVec> {
 public:
  JX_UNMADE_CLASS_IDENTITY(TProcessVec, TProcessValue)
};
class TProcessInt : public TProcessField<int32_t, TProcessInt> {
 public:
  JX_UNMADE_CLASS_IDENTITY(TProcessInt, TProcessValue)
};
class TProcessFloat : public TProcessField<float, TProcessFloat> {
 public:
  JX_UNMADE_CLASS_IDENTITY(TProcessFloat, TProcessValue)
};
class TProcessColor : public TProcessField<CV52::TColor32, TProcessColor> {
 public:
  JX_UNMADE_CLASS_IDENTITY(TProcessColor, TProcessValue)
};
class TProcessTask : public TProcessValue {
 public:
  JX_UNMADE_CLASS_IDENTITY(TProcessTask, TProcessValue)
  bool RawProcess(TParticle* particle, ParticlePart, int ms) override { return Process(particle, ms); }
  virtual bool Process(TParticle* particle, int ms) = 0;
};

// A kind: its class name, family, factory and identity. Apply is the
// kind's work (particle_apply.h); Process and the particle system's pass
// call it, so that the pass has it inline.
#define JX_PROCESS_KIND(Name, Family, FieldType)                                                           \
 public:                                                                                                   \
  JX_CLASS_IDENTITY(Name, Family)                                                                          \
  static TProcessValue* Create() { return new Name(); }                                                    \
  void Read(TProcessParams& params) override;                                                             \
  bool Process(TParticle* particle, FieldType field, int ms) override;                                     \
  inline bool Apply(TParticle* particle, FieldType field, int ms);

#define JX_TASK_KIND(Name)                                                                                 \
 public:                                                                                                   \
  JX_CLASS_IDENTITY(Name, TProcessTask)                                                                    \
  static TProcessValue* Create() { return new Name(); }                                                    \
  void Read(TProcessParams& params) override;                                                             \
  bool Process(TParticle* particle, int ms) override;                                                      \
  inline bool Apply(TParticle* particle, int ms);

// "vConstant": field = v.
class TVecConstant final : public TProcessVec {
  JX_PROCESS_KIND(TVecConstant, TProcessVec, CV52::TVec3&)
  CV52::TVec3 mValue;
};
// "vRange": each of x, y, z = low + (high - low) x fraction.
class TVecRange final : public TProcessVec {
  JX_PROCESS_KIND(TVecRange, TProcessVec, CV52::TVec3&)
  CV52::TVec3 mLow, mHigh;
};
// "iConstant": field = n.
class TIntConstant final : public TProcessInt {
  JX_PROCESS_KIND(TIntConstant, TProcessInt, int32_t&)
  int32_t mValue = 0;
};
// "iAge": field += ms.
class TIntAge final : public TProcessInt {
  JX_PROCESS_KIND(TIntAge, TProcessInt, int32_t&)
};
// "iRange": field = an integer in [low, high].
class TIntRange final : public TProcessInt {
  JX_PROCESS_KIND(TIntRange, TProcessInt, int32_t&)
  int32_t mLow = 0, mHigh = 0;
};
// "cConstant": field = c.
class TColorConstant final : public TProcessColor {
  JX_PROCESS_KIND(TColorConstant, TProcessColor, CV52::TColor32&)
  CV52::TColor32 mValue;
};
// "cRange": each channel an integer between the two colours' (alpha, red,
// green, blue drawn in that order).
class TColorRange final : public TProcessColor {
  JX_PROCESS_KIND(TColorRange, TProcessColor, CV52::TColor32&)
  CV52::TColor32 mLow, mHigh;
};
// "cSelect": one of the colours; none leaves the field as it is.
class TColorSelect final : public TProcessColor {
  JX_PROCESS_KIND(TColorSelect, TProcessColor, CV52::TColor32&)
  std::vector<CV52::TColor32> mColors;
};
// "cFade": colour, ms, colour, ms, ..., colour along the age.
class TColorFade final : public TProcessColor {
  JX_PROCESS_KIND(TColorFade, TProcessColor, CV52::TColor32&)
  std::vector<CV52::TColor32> mValues;
  std::vector<int32_t> mDurations;
  std::vector<float> mRamps;  // per segment: 4 start channels, 4 steps
};
// "fConstant": field = x.
class TFloatConstant final : public TProcessFloat {
  JX_PROCESS_KIND(TFloatConstant, TProcessFloat, float&)
  float mValue = 0;
};
// "fRange": field = low + (high - low) x fraction.
class TFloatRange final : public TProcessFloat {
  JX_PROCESS_KIND(TFloatRange, TProcessFloat, float&)
  float mLow = 0, mHigh = 0;
};
// "fScale": float, ms, float, ms, ..., float along the age.
class TFloatScale final : public TProcessFloat {
  JX_PROCESS_KIND(TFloatScale, TProcessFloat, float&)
  std::vector<float> mValues;
  std::vector<int32_t> mDurations;
};
// "vNormalizeVelocity": the unit vector against the velocity in x and y,
// times k; (0, 0, 0) for a particle at rest.
class TVecNormalizeVelocity final : public TProcessVec {
  JX_PROCESS_KIND(TVecNormalizeVelocity, TProcessVec, CV52::TVec3&)
  CV52::TVec3 mScale;
};
// "vRadius": a random point at distance r from the centre, in x and y.
class TVecRadius final : public TProcessVec {
  JX_PROCESS_KIND(TVecRadius, TProcessVec, CV52::TVec3&)
  float mRadius = 0;
  CV52::TVec3 mCenter;
};
// "vOscillate": base to peak and back along the age, weighted by the up
// vector; a period below 2 ms holds the peak.
class TVecOscillate final : public TProcessVec {
  JX_PROCESS_KIND(TVecOscillate, TProcessVec, CV52::TVec3&)
  CV52::TVec3 mBase, mPeak;
  int32_t mPeriod = 1;
};
// "vAdd": field += v x ms / 1000.
class TVecAdd final : public TProcessVec {
  JX_PROCESS_KIND(TVecAdd, TProcessVec, CV52::TVec3&)
  CV52::TVec3 mValue;
};
// "vRotate": turns x and y by low + (high - low) x mExtra1 turns a second
// (low alone when high is 0), then makes them unit length.
class TVecRotate final : public TProcessVec {
  JX_PROCESS_KIND(TVecRotate, TProcessVec, CV52::TVec3&)
  float mLow = 0, mHigh = 0;
};
// "move": position += velocity x ms / 1000.
class TMove final : public TProcessTask {
  JX_TASK_KIND(TMove)
};
// "clipy": keeps the particle while its y is at most the (integer) limit.
class TClipY final : public TProcessTask {
  JX_TASK_KIND(TClipY)
  int32_t mLimit = 0;
};
// "expire": keeps the particle while its age is at most the lifetime.
class TExpire final : public TProcessTask {
  JX_TASK_KIND(TExpire)
  int32_t mLifetime = 0;
};

#undef JX_PROCESS_KIND
#undef JX_TASK_KIND

// A kind's factory, and the kinds in the order the particle system
// registers them.
using TProcessFactory = TProcessValue* (*)();
struct SProcessKind {
  const char* mName;
  TProcessFactory mCreate;
};
extern const SProcessKind kProcessKinds[20];

// The kinds' indices in kProcessKinds.
enum EProcessKind {
  kKindVecConstant,
  kKindVecRange,
  kKindIntConstant,
  kKindIntAge,
  kKindIntRange,
  kKindColorConstant,
  kKindColorRange,
  kKindColorSelect,
  kKindColorFade,
  kKindFloatConstant,
  kKindFloatRange,
  kKindFloatScale,
  kKindVecNormalizeVelocity,
  kKindVecRadius,
  kKindVecOscillate,
  kKindVecAdd,
  kKindVecRotate,
  kKindMove,
  kKindClipY,
  kKindExpire,
};

}  // namespace CV35
