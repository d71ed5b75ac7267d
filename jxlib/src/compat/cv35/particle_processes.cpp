#include "compat/cv35/particle_processes.h"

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

double Number(TLuaTable* params, int index) {
  if (!params) return 0;
  const double v = params->GetNumber(static_cast<double>(index), 0);
  return v == v ? v : 0;
}

// Truncated toward zero, held to the int32 range (no undefined conversion).
int32_t Int(TLuaTable* params, int index) {
  const double v = Number(params, index);
  if (v <= -2147483648.0) return INT32_MIN;
  if (v >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(v);
}

float Float(TLuaTable* params, int index) { return static_cast<float>(Number(params, index)); }

uint8_t ChannelByte(double v) {
  const double b = v * 255.0;
  if (!(b > 0)) return 0;
  if (b >= 255.0) return 255;
  return static_cast<uint8_t>(b);
}

uint8_t LerpByte(uint8_t from, uint8_t to, float x) {
  const float v = static_cast<float>(from) + x * (static_cast<float>(to) - static_cast<float>(from));
  if (!(v > 0)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<uint8_t>(v);
}

// Reads value, ms, value, ms, ..., value in ascending index order: a
// duration of 0 (or none) ends the list after the value before it.
template <class Value, class Read>
void ReadSegments(TLuaTable* params, std::vector<Value>& values, std::vector<int32_t>& durations, Read read) {
  values.clear();
  durations.clear();
  if (!params) return;
  const int size = params->GetSize();
  for (int k = 1; k <= size; k += 2) {
    values.push_back(read(params, k));
    const int32_t duration = Int(params, k + 1);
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
  return TColor32(ChannelByte(Number(table.get(), 1)), ChannelByte(Number(table.get(), 2)),
                  ChannelByte(Number(table.get(), 3)), ChannelByte(Number(table.get(), 4)));
}

TVec3 TableGetVec3(TLuaTable* params, int index) {
  if (!params) return TVec3();
  std::unique_ptr<TLuaTable> table(params->GetTable(static_cast<double>(index)));
  if (!table) return TVec3();
  return TVec3(Float(table.get(), 1), Float(table.get(), 2), Float(table.get(), 3));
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

void TVecConstant::Init(TLuaTable* params) { mValue = TableGetVec3(params, 1); }
bool TVecConstant::Process(TParticle*, TVec3& field, int) {
  field = mValue;
  return true;
}

void TVecRange::Init(TLuaTable* params) {
  mLow = TableGetVec3(params, 1);
  mHigh = TableGetVec3(params, 2);
}
bool TVecRange::Process(TParticle*, TVec3& field, int) {
  field.x = static_cast<float>(mLow.x + (mHigh.x - mLow.x) * Fraction());
  field.y = static_cast<float>(mLow.y + (mHigh.y - mLow.y) * Fraction());
  field.z = static_cast<float>(mLow.z + (mHigh.z - mLow.z) * Fraction());
  return true;
}

void TVecNormalizeVelocity::Init(TLuaTable* params) { mScale = TableGetVec3(params, 1); }
bool TVecNormalizeVelocity::Process(TParticle* particle, TVec3& field, int) {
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
  mRadius = Float(params, 1);
  mCenter = TableGetVec3(params, 2);
}
bool TVecRadius::Process(TParticle*, TVec3& field, int) {
  const double angle = Fraction() * kTwoPi;
  field = TVec3(static_cast<float>(mCenter.x + mRadius * std::cos(angle)),
                static_cast<float>(mCenter.y + mRadius * std::sin(angle)), mCenter.z);
  return true;
}

void TVecOscillate::Init(TLuaTable* params) {
  mBase = TableGetVec3(params, 1);
  mPeak = TableGetVec3(params, 2);
  mPeriod = Int(params, 3);
  if (mPeriod == 0) mPeriod = 1;
}
bool TVecOscillate::Process(TParticle* particle, TVec3& field, int) {
  // A period below 2 ms has no cycle to walk (and would divide by zero).
  double c = 1.0;
  if (mPeriod >= 2) c = std::cos(kTwoPi * static_cast<double>(particle->mAge % mPeriod) / (mPeriod - 1));
  const TVec3& up = particle->mUp;
  field = TVec3(static_cast<float>(mBase.x + (mPeak.x - mBase.x) * c * up.x),
                static_cast<float>(mBase.y + (mPeak.y - mBase.y) * c * up.y), static_cast<float>(mBase.z + c * up.z));
  return true;
}

void TVecAdd::Init(TLuaTable* params) { mValue = TableGetVec3(params, 1); }
bool TVecAdd::Process(TParticle*, TVec3& field, int ms) {
  const float k = static_cast<float>(ms) / 1000.0f;
  field.x += mValue.x * k;
  field.y += mValue.y * k;
  field.z += mValue.z * k;
  return true;
}

void TVecRotate::Init(TLuaTable* params) {
  mLow = Float(params, 1);
  mHigh = Float(params, 2);
}
bool TVecRotate::Process(TParticle* particle, TVec3& field, int ms) {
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

void TIntConstant::Init(TLuaTable* params) { mValue = Int(params, 1); }
bool TIntConstant::Process(TParticle*, int32_t& field, int) {
  field = mValue;
  return true;
}

void TIntAge::Init(TLuaTable*) {}
bool TIntAge::Process(TParticle*, int32_t& field, int ms) {
  field = static_cast<int32_t>(static_cast<uint32_t>(field) + static_cast<uint32_t>(ms));
  return true;
}

void TIntRange::Init(TLuaTable* params) {
  mLow = Int(params, 1);
  mHigh = Int(params, 2);
}
bool TIntRange::Process(TParticle*, int32_t& field, int) {
  field = Random().RandRange(mLow, mHigh);
  return true;
}

// --- Colour kinds ----------------------------------------------------------------------

void TColorConstant::Init(TLuaTable* params) { mValue = TableGetColor(params, 1); }
bool TColorConstant::Process(TParticle*, TColor32& field, int) {
  field = mValue;
  return true;
}

void TColorRange::Init(TLuaTable* params) {
  mLow = TableGetColor(params, 1);
  mHigh = TableGetColor(params, 2);
}
bool TColorRange::Process(TParticle*, TColor32& field, int) {
  const int a = Random().RandRange(mLow.Alpha(), mHigh.Alpha());
  const int r = Random().RandRange(mLow.Red(), mHigh.Red());
  const int g = Random().RandRange(mLow.Green(), mHigh.Green());
  const int b = Random().RandRange(mLow.Blue(), mHigh.Blue());
  field = TColor32(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), static_cast<uint8_t>(a));
  return true;
}

void TColorSelect::Init(TLuaTable* params) {
  mColors.clear();
  if (!params) return;
  const int size = params->GetSize();
  for (int i = 1; i <= size; ++i) mColors.push_back(TableGetColor(params, i));
}
bool TColorSelect::Process(TParticle*, TColor32& field, int) {
  if (mColors.empty()) return true;
  const int pick = Random().RandRange(0, static_cast<int>(mColors.size()) - 1);
  if (pick >= 0 && static_cast<size_t>(pick) < mColors.size()) field = mColors[static_cast<size_t>(pick)];
  return true;
}

void TColorFade::Init(TLuaTable* params) { ReadSegments(params, mValues, mDurations, TableGetColor); }
bool TColorFade::Process(TParticle* particle, TColor32& field, int) {
  size_t i = 0;
  float x = 0;
  if (!FindSegment(mDurations, mValues.size(), particle->mAge, i, x)) return true;
  const TColor32 a = mValues[i], b = mValues[i + 1];
  field = TColor32(LerpByte(a.Red(), b.Red(), x), LerpByte(a.Green(), b.Green(), x), LerpByte(a.Blue(), b.Blue(), x),
                   LerpByte(a.Alpha(), b.Alpha(), x));
  return true;
}

// --- Float kinds -------------------------------------------------------------------------

void TFloatConstant::Init(TLuaTable* params) { mValue = Float(params, 1); }
bool TFloatConstant::Process(TParticle*, float& field, int) {
  field = mValue;
  return true;
}

void TFloatRange::Init(TLuaTable* params) {
  mLow = Float(params, 1);
  mHigh = Float(params, 2);
}
bool TFloatRange::Process(TParticle*, float& field, int) {
  field = static_cast<float>(mLow + (mHigh - mLow) * Fraction());
  return true;
}

void TFloatScale::Init(TLuaTable* params) { ReadSegments(params, mValues, mDurations, Float); }
bool TFloatScale::Process(TParticle* particle, float& field, int) {
  size_t i = 0;
  float x = 0;
  if (!FindSegment(mDurations, mValues.size(), particle->mAge, i, x)) return true;
  field = mValues[i] + x * (mValues[i + 1] - mValues[i]);
  return true;
}

// --- Tasks ----------------------------------------------------------------------------------

void TMove::Init(TLuaTable*) {}
bool TMove::Process(TParticle* particle, int ms) {
  const float k = static_cast<float>(ms) / 1000.0f;
  particle->mPosition.x += particle->mVelocity.x * k;
  particle->mPosition.y += particle->mVelocity.y * k;
  particle->mPosition.z += particle->mVelocity.z * k;
  return true;
}

void TClipY::Init(TLuaTable* params) { mLimit = Int(params, 1); }
bool TClipY::Process(TParticle* particle, int) { return particle->mPosition.y <= static_cast<float>(mLimit); }

void TExpire::Init(TLuaTable* params) { mLifetime = Int(params, 1); }
bool TExpire::Process(TParticle* particle, int) { return particle->mAge <= mLifetime; }

}  // namespace CV35
