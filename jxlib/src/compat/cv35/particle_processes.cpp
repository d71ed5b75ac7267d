#include "compat/cv35/particle_processes.h"

#include <lua5.1/lua.h>

#include <cmath>
#include <memory>

#include "core/classregistry.h"
#include "core/lua/lua_table.h"

namespace CV35 {

using namespace CV52;

namespace {

constexpr double kTwoPi = 6.283185307179586;

// The shared generator; a process used before any particle system exists
// draws from a private one instead of failing.
TRandom& Random() {
  static TRandom sFallback;
  return gRandom ? *gRandom : sFallback;
}

// One 32-bit draw scaled into [0, 1).
double Fraction() { return Random().Rand32() * (1.0 / 4294967296.0); }

double ReadNumber(TLuaTable* params, int index) {
  if (!params) return 0;
  const double v = params->GetNumber(static_cast<double>(index), 0);
  return v == v ? v : 0;
}

// Truncated toward zero, held to the int32 range (no undefined conversion).
int32_t Truncate(double v) {
  if (v <= -2147483648.0) return INT32_MIN;
  if (v >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(v);
}

float ReadFloat(TLuaTable* params, int index) { return static_cast<float>(ReadNumber(params, index)); }

uint8_t ChannelByte(double v) {
  const double b = v * 255.0;
  if (!(b > 0)) return 0;
  if (b >= 255.0) return 255;
  return static_cast<uint8_t>(b);
}

// A byte from `from` towards `from` + `delta` (both exact in float) at x.
uint8_t RampByte(float from, float delta, float x) {
  float v = from + x * delta;
  v = v > 0.0f ? v : 0.0f;  // NaN too
  v = v < 255.0f ? v : 255.0f;
  return static_cast<uint8_t>(v);
}

// A parameter table read once per Init. Scripts queue processes on every
// update, so the reads are direct when neither the table nor the element
// read has a metatable: nothing can run then and no read can fail. Any
// other table is read through the handle's protected reads, with the same
// results.
class TParams {
 public:
  explicit TParams(TLuaTable* table) : mTable(table) {
    if (!table || !(L = table->GetState()) || !lua_checkstack(L, 6)) return;
    mHeight = lua_gettop(L);
    table->Push();
    if (lua_istable(L, -1) && !lua_getmetatable(L, -1)) {
      mIndex = lua_gettop(L);
    } else {
      lua_settop(L, mHeight);
    }
  }
  ~TParams() {
    if (mIndex) lua_settop(L, mHeight);
  }
  TParams(const TParams&) = delete;
  TParams& operator=(const TParams&) = delete;

  double Number(int index) {
    if (!mIndex) return ReadNumber(mTable, index);
    lua_rawgeti(L, mIndex, index);
    const double v = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return v == v ? v : 0;
  }
  int32_t Int(int index) { return Truncate(Number(index)); }
  float Float(int index) { return static_cast<float>(Number(index)); }
  TVec3 Vec3(int index) {
    if (!mIndex) return TableGetVec3(mTable, index);
    double v[3] = {0, 0, 0};
    if (!Element(index, v, 3)) return TableGetVec3(mTable, index);
    return TVec3(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]));
  }
  TColor32 Color(int index) {
    if (!mIndex) return TableGetColor(mTable, index);
    double v[4] = {0, 0, 0, 0};
    if (!Element(index, v, 4)) return TableGetColor(mTable, index);
    return TColor32(ChannelByte(v[0]), ChannelByte(v[1]), ChannelByte(v[2]), ChannelByte(v[3]));
  }
  // The length without metamethods, as TLuaTable::GetSize.
  int Size() {
    if (!mIndex) return mTable ? mTable->GetSize() : 0;
    return static_cast<int>(lua_objlen(L, mIndex));
  }

 private:
  // The first `n` numbers of element `index` (left as 0 when it is no
  // table); false when the element has a metatable.
  bool Element(int index, double* v, int n) {
    lua_rawgeti(L, mIndex, index);
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      return true;
    }
    if (lua_getmetatable(L, -1)) {
      lua_pop(L, 2);
      return false;
    }
    for (int i = 0; i < n; ++i) {
      lua_rawgeti(L, -1, i + 1);
      const double d = lua_tonumber(L, -1);
      v[i] = d == d ? d : 0;
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return true;
  }

  TLuaTable* mTable;
  lua_State* L = nullptr;
  int mHeight = 0;
  int mIndex = 0;  // the table's stack slot; 0: read through the handle
};

// Reads value, ms, value, ms, ..., value in ascending index order: a
// duration of 0 (or none) ends the list after the value before it.
template <class Value, class Read>
void ReadSegments(TParams& params, std::vector<Value>& values, std::vector<int32_t>& durations, Read read) {
  values.clear();
  durations.clear();
  const int size = params.Size();
  for (int k = 1; k <= size; k += 2) {
    values.push_back(read(params, k));
    const int32_t duration = params.Int(k + 1);
    if (duration == 0) break;
    durations.push_back(duration);
  }
}

// The segment an age falls in and the fraction through it; false past the
// last segment (or with fewer than two values).
bool FindSegment(const std::vector<int32_t>& durations, size_t values, int32_t age, size_t& index, float& x) {
  int64_t a = age;
  size_t i = 0;
  while (i < durations.size() && a >= durations[i]) {
    a -= durations[i];
    ++i;
  }
  if (i + 1 >= values) return false;
  index = i;
  x = static_cast<float>(a) / static_cast<float>(durations[i]);
  return true;
}

}  // namespace

TColor32 TableGetColor(TLuaTable* params, int index) {
  if (!params) return TColor32();
  std::unique_ptr<TLuaTable> table(params->GetTable(static_cast<double>(index)));
  if (!table) return TColor32();
  return TColor32(ChannelByte(ReadNumber(table.get(), 1)), ChannelByte(ReadNumber(table.get(), 2)),
                  ChannelByte(ReadNumber(table.get(), 3)), ChannelByte(ReadNumber(table.get(), 4)));
}

TVec3 TableGetVec3(TLuaTable* params, int index) {
  if (!params) return TVec3();
  std::unique_ptr<TLuaTable> table(params->GetTable(static_cast<double>(index)));
  if (!table) return TVec3();
  return TVec3(ReadFloat(table.get(), 1), ReadFloat(table.get(), 2), ReadFloat(table.get(), 3));
}

// --- Identities ------------------------------------------------------------------------

namespace {
int Family(const char* name) { return TClassRegistry::Register(name, jxClassFamily<TProcessValue>(), nullptr); }
// The registry hands out objects as the family's base.
template <class T>
void* RegistryFactory() {
  return static_cast<TProcessValue*>(new T());
}
template <class T>
int Kind(const char* name) {
  return TClassRegistry::Register(name, jxClassFamily<TProcessValue>(), &RegistryFactory<T>);
}
}  // namespace

#define JX_FAMILY_ID(Name)          \
  int Name::ClassId() {             \
    static const int sId = Family(#Name); \
    return sId;                     \
  }
#define JX_KIND_ID(Name)                    \
  int Name::ClassId() {                     \
    static const int sId = Kind<Name>(#Name); \
    return sId;                             \
  }

JX_FAMILY_ID(TProcessValue)
JX_FAMILY_ID(TProcessVec)
JX_FAMILY_ID(TProcessInt)
JX_FAMILY_ID(TProcessFloat)
JX_FAMILY_ID(TProcessColor)
JX_FAMILY_ID(TProcessTask)
JX_KIND_ID(TVecConstant)
JX_KIND_ID(TVecRange)
JX_KIND_ID(TIntConstant)
JX_KIND_ID(TIntAge)
JX_KIND_ID(TIntRange)
JX_KIND_ID(TColorConstant)
JX_KIND_ID(TColorRange)
JX_KIND_ID(TColorSelect)
JX_KIND_ID(TColorFade)
JX_KIND_ID(TFloatConstant)
JX_KIND_ID(TFloatRange)
JX_KIND_ID(TFloatScale)
JX_KIND_ID(TVecNormalizeVelocity)
JX_KIND_ID(TVecRadius)
JX_KIND_ID(TVecOscillate)
JX_KIND_ID(TVecAdd)
JX_KIND_ID(TVecRotate)
JX_KIND_ID(TMove)
JX_KIND_ID(TClipY)
JX_KIND_ID(TExpire)

const SProcessKind kProcessKinds[20] = {
    {"vConstant", &TVecConstant::Create},
    {"vRange", &TVecRange::Create},
    {"iConstant", &TIntConstant::Create},
    {"iAge", &TIntAge::Create},
    {"iRange", &TIntRange::Create},
    {"cConstant", &TColorConstant::Create},
    {"cRange", &TColorRange::Create},
    {"cSelect", &TColorSelect::Create},
    {"cFade", &TColorFade::Create},
    {"fConstant", &TFloatConstant::Create},
    {"fRange", &TFloatRange::Create},
    {"fScale", &TFloatScale::Create},
    {"vNormalizeVelocity", &TVecNormalizeVelocity::Create},
    {"vRadius", &TVecRadius::Create},
    {"vOscillate", &TVecOscillate::Create},
    {"vAdd", &TVecAdd::Create},
    {"vRotate", &TVecRotate::Create},
    {"move", &TMove::Create},
    {"clipy", &TClipY::Create},
    {"expire", &TExpire::Create},
};

// --- Vector kinds ------------------------------------------------------------------------

void TVecConstant::Init(TLuaTable* params) {
  TParams p(params);
  mValue = p.Vec3(1);
}
inline bool TVecConstant::Apply(TParticle*, TVec3& field, int) {
  field = mValue;
  return true;
}

void TVecRange::Init(TLuaTable* params) {
  TParams p(params);
  mLow = p.Vec3(1);
  mHigh = p.Vec3(2);
}
inline bool TVecRange::Apply(TParticle*, TVec3& field, int) {
  field.x = static_cast<float>(mLow.x + (mHigh.x - mLow.x) * Fraction());
  field.y = static_cast<float>(mLow.y + (mHigh.y - mLow.y) * Fraction());
  field.z = static_cast<float>(mLow.z + (mHigh.z - mLow.z) * Fraction());
  return true;
}

void TVecNormalizeVelocity::Init(TLuaTable* params) {
  TParams p(params);
  mScale = p.Vec3(1);
}
inline bool TVecNormalizeVelocity::Apply(TParticle* particle, TVec3& field, int) {
  const float x = -particle->mVelocity.x, y = -particle->mVelocity.y;
  const float length = std::sqrt(x * x + y * y);
  if (!(length > 0) || !std::isfinite(length)) {
    field = TVec3();
    return true;
  }
  field = TVec3(x / length * mScale.x, y / length * mScale.y, 0.0f);
  return true;
}

void TVecRadius::Init(TLuaTable* params) {
  TParams p(params);
  mRadius = p.Float(1);
  mCenter = p.Vec3(2);
}
inline bool TVecRadius::Apply(TParticle*, TVec3& field, int) {
  const double angle = Fraction() * kTwoPi;
  field = TVec3(static_cast<float>(mCenter.x + mRadius * std::cos(angle)),
                static_cast<float>(mCenter.y + mRadius * std::sin(angle)), mCenter.z);
  return true;
}

void TVecOscillate::Init(TLuaTable* params) {
  TParams p(params);
  mBase = p.Vec3(1);
  mPeak = p.Vec3(2);
  mPeriod = p.Int(3);
  if (mPeriod == 0) mPeriod = 1;
}
inline bool TVecOscillate::Apply(TParticle* particle, TVec3& field, int) {
  // A period below 2 ms has no cycle to walk (and would divide by zero).
  double c = 1.0;
  if (mPeriod >= 2) c = std::cos(kTwoPi * static_cast<double>(particle->mAge % mPeriod) / (mPeriod - 1));
  const TVec3& up = particle->mUp;
  field = TVec3(static_cast<float>(mBase.x + (mPeak.x - mBase.x) * c * up.x),
                static_cast<float>(mBase.y + (mPeak.y - mBase.y) * c * up.y), static_cast<float>(mBase.z + c * up.z));
  return true;
}

void TVecAdd::Init(TLuaTable* params) {
  TParams p(params);
  mValue = p.Vec3(1);
}
inline bool TVecAdd::Apply(TParticle*, TVec3& field, int ms) {
  const float k = static_cast<float>(ms) / 1000.0f;
  field.x += mValue.x * k;
  field.y += mValue.y * k;
  field.z += mValue.z * k;
  return true;
}

void TVecRotate::Init(TLuaTable* params) {
  TParams p(params);
  mLow = p.Float(1);
  mHigh = p.Float(2);
}
inline bool TVecRotate::Apply(TParticle* particle, TVec3& field, int ms) {
  const double rate = mHigh == 0 ? mLow : mLow + (mHigh - mLow) * particle->mExtra1;
  const double angle = kTwoPi * rate * ms / 1000.0;
  const double c = std::cos(angle), s = std::sin(angle);
  const double x = field.x * c + field.y * s, y = field.y * c - field.x * s;
  const double length = std::sqrt(x * x + y * y);
  if (length > 0 && std::isfinite(length)) {
    field.x = static_cast<float>(x / length);
    field.y = static_cast<float>(y / length);
  }
  return true;
}

// --- Int kinds -----------------------------------------------------------------------------

void TIntConstant::Init(TLuaTable* params) {
  TParams p(params);
  mValue = p.Int(1);
}
inline bool TIntConstant::Apply(TParticle*, int32_t& field, int) {
  field = mValue;
  return true;
}

void TIntAge::Init(TLuaTable*) {}
inline bool TIntAge::Apply(TParticle*, int32_t& field, int ms) {
  field = static_cast<int32_t>(static_cast<uint32_t>(field) + static_cast<uint32_t>(ms));
  return true;
}

void TIntRange::Init(TLuaTable* params) {
  TParams p(params);
  mLow = p.Int(1);
  mHigh = p.Int(2);
}
inline bool TIntRange::Apply(TParticle*, int32_t& field, int) {
  field = Random().RandRange(mLow, mHigh);
  return true;
}

// --- Colour kinds ----------------------------------------------------------------------

void TColorConstant::Init(TLuaTable* params) {
  TParams p(params);
  mValue = p.Color(1);
}
inline bool TColorConstant::Apply(TParticle*, TColor32& field, int) {
  field = mValue;
  return true;
}

void TColorRange::Init(TLuaTable* params) {
  TParams p(params);
  mLow = p.Color(1);
  mHigh = p.Color(2);
}
inline bool TColorRange::Apply(TParticle*, TColor32& field, int) {
  const int a = Random().RandRange(mLow.Alpha(), mHigh.Alpha());
  const int r = Random().RandRange(mLow.Red(), mHigh.Red());
  const int g = Random().RandRange(mLow.Green(), mHigh.Green());
  const int b = Random().RandRange(mLow.Blue(), mHigh.Blue());
  field = TColor32(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), static_cast<uint8_t>(a));
  return true;
}

void TColorSelect::Init(TLuaTable* params) {
  mColors.clear();
  TParams p(params);
  const int size = p.Size();
  for (int i = 1; i <= size; ++i) mColors.push_back(p.Color(i));
}
inline bool TColorSelect::Apply(TParticle*, TColor32& field, int) {
  if (mColors.empty()) return true;
  const int pick = Random().RandRange(0, static_cast<int>(mColors.size()) - 1);
  if (pick >= 0 && static_cast<size_t>(pick) < mColors.size()) field = mColors[static_cast<size_t>(pick)];
  return true;
}

void TColorFade::Init(TLuaTable* params) {
  TParams p(params);
  ReadSegments(p, mValues, mDurations, [](TParams& q, int k) { return q.Color(k); });
  // Each segment's start channels and their steps to the next value as
  // floats (red, green, blue, alpha), made once rather than per particle.
  mRamps.clear();
  for (size_t i = 0; i + 1 < mValues.size(); ++i) {
    const TColor32 a = mValues[i], b = mValues[i + 1];
    const uint8_t from[4] = {a.Red(), a.Green(), a.Blue(), a.Alpha()};
    const uint8_t to[4] = {b.Red(), b.Green(), b.Blue(), b.Alpha()};
    for (int c = 0; c < 4; ++c) mRamps.push_back(static_cast<float>(from[c]));
    for (int c = 0; c < 4; ++c) mRamps.push_back(static_cast<float>(to[c]) - static_cast<float>(from[c]));
  }
}
inline bool TColorFade::Apply(TParticle* particle, TColor32& field, int) {
  size_t i = 0;
  float x = 0;
  if (!FindSegment(mDurations, mValues.size(), particle->mAge, i, x)) return true;
  const float* r = mRamps.data() + i * 8;
  field = TColor32(RampByte(r[0], r[4], x), RampByte(r[1], r[5], x), RampByte(r[2], r[6], x), RampByte(r[3], r[7], x));
  return true;
}

// --- Float kinds -------------------------------------------------------------------------

void TFloatConstant::Init(TLuaTable* params) {
  TParams p(params);
  mValue = p.Float(1);
}
inline bool TFloatConstant::Apply(TParticle*, float& field, int) {
  field = mValue;
  return true;
}

void TFloatRange::Init(TLuaTable* params) {
  TParams p(params);
  mLow = p.Float(1);
  mHigh = p.Float(2);
}
inline bool TFloatRange::Apply(TParticle*, float& field, int) {
  field = static_cast<float>(mLow + (mHigh - mLow) * Fraction());
  return true;
}

void TFloatScale::Init(TLuaTable* params) {
  TParams p(params);
  ReadSegments(p, mValues, mDurations, [](TParams& q, int k) { return q.Float(k); });
}
inline bool TFloatScale::Apply(TParticle* particle, float& field, int) {
  size_t i = 0;
  float x = 0;
  if (!FindSegment(mDurations, mValues.size(), particle->mAge, i, x)) return true;
  field = mValues[i] + x * (mValues[i + 1] - mValues[i]);
  return true;
}

// --- Tasks ----------------------------------------------------------------------------------

void TMove::Init(TLuaTable*) {}
inline bool TMove::Apply(TParticle* particle, int ms) {
  const float k = static_cast<float>(ms) / 1000.0f;
  particle->mPosition.x += particle->mVelocity.x * k;
  particle->mPosition.y += particle->mVelocity.y * k;
  particle->mPosition.z += particle->mVelocity.z * k;
  return true;
}

void TClipY::Init(TLuaTable* params) {
  TParams p(params);
  mLimit = p.Int(1);
}
inline bool TClipY::Apply(TParticle* particle, int) { return particle->mPosition.y <= static_cast<float>(mLimit); }

void TExpire::Init(TLuaTable* params) {
  TParams p(params);
  mLifetime = p.Int(1);
}
inline bool TExpire::Apply(TParticle* particle, int) { return particle->mAge <= mLifetime; }

// --- Batches ------------------------------------------------------------------------------

namespace {

// The kinds' loops, flattened (everything they call inline), so each is
// compiled with its kind's work inline.
template <class Kind, class Field>
int ApplyField(Kind* kind, TParticle* const* particles, const uint8_t* keep, int count, ParticlePart part, int ms) {
  if (part < 0) return 0;
  for (int k = 0; k < count; ++k) {
    if (!keep[k]) continue;
    TParticle* particle = particles[k];
    kind->Apply(particle, *reinterpret_cast<Field*>(reinterpret_cast<char*>(particle) + part), ms);
  }
  return 0;  // a value always keeps its particle
}

template <class Kind>
int ApplyTask(Kind* kind, TParticle* const* particles, uint8_t* keep, int count, int ms) {
  int ended = 0;
  for (int k = 0; k < count; ++k)
    if (keep[k] && !kind->Apply(particles[k], ms)) {
      keep[k] = 0;
      ++ended;
    }
  return ended;
}

}  // namespace

#define JX_FIELD_BATCH(Name, Field)                                                                      \
  bool Name::Process(TParticle* particle, Field& field, int ms) { return Apply(particle, field, ms); }    \
  [[gnu::flatten]] int Name::RawProcessMany(TParticle* const* particles, uint8_t* keep, int count,        \
                                             ParticlePart part, int ms) {                                \
    return ApplyField<Name, Field>(this, particles, keep, count, part, ms);                              \
  }
#define JX_TASK_BATCH(Name)                                                                              \
  bool Name::Process(TParticle* particle, int ms) { return Apply(particle, ms); }                        \
  [[gnu::flatten]] int Name::RawProcessMany(TParticle* const* particles, uint8_t* keep, int count,        \
                                             ParticlePart, int ms) {                                     \
    return ApplyTask<Name>(this, particles, keep, count, ms);                                            \
  }

JX_FIELD_BATCH(TVecConstant, TVec3)
JX_FIELD_BATCH(TVecRange, TVec3)
JX_FIELD_BATCH(TIntConstant, int32_t)
JX_FIELD_BATCH(TIntAge, int32_t)
JX_FIELD_BATCH(TIntRange, int32_t)
JX_FIELD_BATCH(TColorConstant, TColor32)
JX_FIELD_BATCH(TColorRange, TColor32)
JX_FIELD_BATCH(TColorSelect, TColor32)
JX_FIELD_BATCH(TColorFade, TColor32)
JX_FIELD_BATCH(TFloatConstant, float)
JX_FIELD_BATCH(TFloatRange, float)
JX_FIELD_BATCH(TFloatScale, float)
JX_FIELD_BATCH(TVecNormalizeVelocity, TVec3)
JX_FIELD_BATCH(TVecRadius, TVec3)
JX_FIELD_BATCH(TVecOscillate, TVec3)
JX_FIELD_BATCH(TVecAdd, TVec3)
JX_FIELD_BATCH(TVecRotate, TVec3)
JX_TASK_BATCH(TMove)
JX_TASK_BATCH(TClipY)
JX_TASK_BATCH(TExpire)

#undef JX_FIELD_BATCH
#undef JX_TASK_BATCH

}  // namespace CV35
