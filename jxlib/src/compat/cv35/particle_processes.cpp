/*
 * Turns script parameters into the stored state of the particle processes and supplies the virtual
 * entry points that run them. Init wraps a Lua table, and InitFromArguments a range of stack
 * slots, in a TProcessParams; the kind's Read then pulls its values by position, so one Read
 * serves both sources. Applying comes later: RawProcess reaches Process, which forwards to the
 * inline Apply using what Read stored. The kProcessKinds table ties script names to factories, and
 * its order is shared with the block dispatch.
 */
#include "compat/cv35/particle_processes.h"

#include "compat/cv35/particle_apply.h"

#include <lua5.1/lua.h>

#include <cmath>
#include <memory>

#include "core/classregistry.h"
#include "core/lua/lua_table.h"
#include "core/outside_number.h"

namespace CV35 {

using namespace CV52;

namespace {

double ReadNumber(TLuaTable* params, int index) {
  if (!params) return 0;
  const double v = params->GetNumber(static_cast<double>(index), 0);
  // Only NaN differs from itself, so this turns NaN into 0 before it can reach a field or an
  // integer conversion.
  return v == v ? v : 0;
}

float ReadFloat(TLuaTable* params, int index) { return static_cast<float>(ReadNumber(params, index)); }

// A channel from 0 to 1 as its byte, truncated; beyond the range the
// nearer end, NaN 0.
uint8_t ChannelByte(double v) { return static_cast<uint8_t>(ClampToInt(v * 255.0, 0, 255)); }

}  // namespace

// A parameter table read once per Init. Scripts queue processes on every
// update, so the reads are direct when neither the table nor the element
// read has a metatable: nothing can run then and no read can fail. Any
// other table is read through the handle's protected reads, with the same
// results.
TProcessParams::TProcessParams(TLuaTable* table) : mTable(table) {
  // When the handle is null, has no state or the stack cannot grow, mIndex stays 0, which sends
  // later reads through the handle and leaves the destructor nothing to undo.
  if (!table || !(L = table->GetState()) || !lua_checkstack(L, 6)) return;
  mHeight = lua_gettop(L);
  table->Push();
  // lua_getmetatable pushes only when there is a metatable, so the success branch has just the
  // table on top, while the other branch drops whatever was pushed by returning to mHeight.
  if (lua_istable(L, -1) && !lua_getmetatable(L, -1)) {
    mIndex = lua_gettop(L);
  } else {
    lua_settop(L, mHeight);
  }
}

TProcessParams::TProcessParams(lua_State* state, int first, int count) : L(state), mFirst(first), mCount(count) {}

// The table stays on the Lua stack for the object's whole life, so anything pushed above it
// meanwhile is dropped here too. With arguments mIndex is 0 and the caller's slots are left alone.
TProcessParams::~TProcessParams() {
  if (mIndex) lua_settop(L, mHeight);
}

bool TProcessParams::PushElement(int index) {
  if (mFirst) {
    if (index < 1 || index > mCount) return false;
    lua_pushvalue(L, mFirst + index - 1);
    return true;
  }
  // mIndex is an absolute slot, so it still names the table when other values lie above it.
  lua_rawgeti(L, mIndex, index);
  return true;
}

double TProcessParams::Number(int index) {
  if (!mIndex && !mFirst) return ReadNumber(mTable, index);
  if (!PushElement(index)) return 0;
  const double v = lua_tonumber(L, -1);
  lua_pop(L, 1);
  return v == v ? v : 0;
}

int32_t TProcessParams::Int(int index) { return ClampToInt(Number(index), INT32_MIN, INT32_MAX); }

float TProcessParams::Float(int index) { return static_cast<float>(Number(index)); }

TVec3 TProcessParams::Vec3(int index) {
  if (!mIndex && !mFirst) return TableGetVec3(mTable, index);
  double v[3] = {0, 0, 0};
  // Element fails only for an element with a metatable, which the handle then reads. In argument
  // mode mTable is null and this fallback would give a zero vector, hence the constructor's demand
  // that no argument has a metatable.
  if (!Element(index, v, 3)) return TableGetVec3(mTable, index);
  return TVec3(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]));
}

TColor32 TProcessParams::Color(int index) {
  if (!mIndex && !mFirst) return TableGetColor(mTable, index);
  double v[4] = {0, 0, 0, 0};
  if (!Element(index, v, 4)) return TableGetColor(mTable, index);
  // Channels are given as red, green, blue, alpha, and a missing one is 0: {1, 0.5, 0} becomes
  // 255, 127, 0 with alpha 0, so a script must give alpha to get a visible colour.
  return TColor32(ChannelByte(v[0]), ChannelByte(v[1]), ChannelByte(v[2]), ChannelByte(v[3]));
}

int TProcessParams::Size() {
  if (mFirst) {
    // The length Lua gives the table {...} made of the arguments: all of
    // them when the last is not nil, otherwise the border its binary
    // search over the array finds.
    if (mCount <= 0 || !lua_isnil(L, mFirst + mCount - 1)) return mCount > 0 ? mCount : 0;
    int i = 0, j = mCount;
    // Slot j is always nil and slot i is not, or i is 0. For (a, nil, c, nil), m = 2 is nil and
    // sets j to 2, then m = 1 sets i to 1, so the size is 1 although c follows.
    while (j - i > 1) {
      const int m = (i + j) / 2;
      if (lua_isnil(L, mFirst + m - 1))
        j = m;
      else
        i = m;
    }
    return i;
  }
  if (!mIndex) return mTable ? mTable->GetSize() : 0;
  return static_cast<int>(lua_objlen(L, mIndex));
}

bool TProcessParams::Element(int index, double* v, int n) {
  // A missing or non-table element counts as success and leaves the caller's zeros in v; false is
  // kept for the case that needs the protected reads.
  if (!PushElement(index)) return true;
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return true;
  }
  if (lua_getmetatable(L, -1)) {
    // Two values go: the metatable and the element below it.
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

void TProcessValue::Init(TLuaTable* params) {
  TProcessParams p(params);
  Read(p);
}

void TProcessValue::InitFromArguments(lua_State* L, int first, int count) {
  TProcessParams p(L, first, count);
  Read(p);
}

namespace {

// Reads value, ms, value, ms, ..., value in ascending index order: a
// duration of 0 (or none) ends the list after the value before it.
template <class Value, class Read>
void ReadSegments(TProcessParams& params, std::vector<Value>& values, std::vector<int32_t>& durations, Read read) {
  // Clearing first lets a process be initialised again without keeping old segments.
  values.clear();
  durations.clear();
  const int size = params.Size();
  for (int k = 1; k <= size; k += 2) {
    values.push_back(read(params, k));
    // Past the end this reads 0, which ends a well-formed list: {a, 500, b, 300, c} gives three
    // values and durations 500 and 300. A list ending in a duration, such as {a, 500}, has as many
    // durations as values, so FindSegment must also check the value count.
    const int32_t duration = params.Int(k + 1);
    if (duration == 0) break;
    durations.push_back(duration);
  }
}

}  // namespace

TColor32 TableGetColor(TLuaTable* params, int index) {
  if (!params) return TColor32();
  // The returned handle is owned here and released on return.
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

// The order must match EProcessKind: ApplyToBlock picks a static_cast by index, so a shifted entry
// would have a process treated as another class.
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

void TVecConstant::Read(TProcessParams& p) {
  mValue = p.Vec3(1);
}

void TVecRange::Read(TProcessParams& p) {
  mLow = p.Vec3(1);
  mHigh = p.Vec3(2);
}

void TVecNormalizeVelocity::Read(TProcessParams& p) {
  mScale = p.Vec3(1);
}

void TVecRadius::Read(TProcessParams& p) {
  mRadius = p.Float(1);
  mCenter = p.Vec3(2);
}

void TVecOscillate::Read(TProcessParams& p) {
  mBase = p.Vec3(1);
  mPeak = p.Vec3(2);
  mPeriod = p.Int(3);
  // Apply takes the age modulo the period only from 2 up, so a missing period, stored as 1, gives
  // a constant cosine of 1.
  if (mPeriod == 0) mPeriod = 1;
}

void TVecAdd::Read(TProcessParams& p) {
  mValue = p.Vec3(1);
}

void TVecRotate::Read(TProcessParams& p) {
  mLow = p.Float(1);
  // A missing second number reads 0, which Apply takes as "use low alone": {0.25} turns a quarter
  // turn per second whatever mExtra1 holds.
  mHigh = p.Float(2);
}

// --- Int kinds -----------------------------------------------------------------------------

void TIntConstant::Read(TProcessParams& p) {
  mValue = p.Int(1);
}

void TIntAge::Read(TProcessParams&) {}

void TIntRange::Read(TProcessParams& p) {
  mLow = p.Int(1);
  mHigh = p.Int(2);
}

// --- Colour kinds ----------------------------------------------------------------------

void TColorConstant::Read(TProcessParams& p) {
  mValue = p.Color(1);
}

void TColorRange::Read(TProcessParams& p) {
  mLow = p.Color(1);
  mHigh = p.Color(2);
}

void TColorSelect::Read(TProcessParams& p) {
  mColors.clear();
  const int size = p.Size();
  // Every position adds an entry, so an element that is no table becomes a candidate with all
  // channels 0.
  for (int i = 1; i <= size; ++i) mColors.push_back(p.Color(i));
}

void TColorFade::Read(TProcessParams& p) {
  ReadSegments(p, mValues, mDurations, [](TProcessParams& q, int k) { return q.Color(k); });
  // Each segment's start channels and their steps to the next value as
  // floats, in the colour word's byte order (blue, green, red, alpha), made
  // once rather than per particle.
  mRamps.clear();
  // Writing i + 1 < size avoids the unsigned wrap of size - 1 on an empty list. Each segment adds
  // exactly eight floats, because Apply finds segment i at offset i * 8.
  for (size_t i = 0; i + 1 < mValues.size(); ++i) {
    const TColor32 a = mValues[i], b = mValues[i + 1];
    const uint8_t from[4] = {a.Blue(), a.Green(), a.Red(), a.Alpha()};
    const uint8_t to[4] = {b.Blue(), b.Green(), b.Red(), b.Alpha()};
    for (int c = 0; c < 4; ++c) mRamps.push_back(static_cast<float>(from[c]));
    // Steps are signed, which is why both ends become floats first: 200 to 50 stores -150, and
    // halfway along gives 125.
    for (int c = 0; c < 4; ++c) mRamps.push_back(static_cast<float>(to[c]) - static_cast<float>(from[c]));
  }
}

// --- Float kinds -------------------------------------------------------------------------

void TFloatConstant::Read(TProcessParams& p) {
  mValue = p.Float(1);
}

void TFloatRange::Read(TProcessParams& p) {
  mLow = p.Float(1);
  mHigh = p.Float(2);
}

void TFloatScale::Read(TProcessParams& p) {
  // {1, 500, 0} gives 0.5 at age 250. From age 500 on FindSegment answers false, so the field
  // keeps the last value written.
  ReadSegments(p, mValues, mDurations, [](TProcessParams& q, int k) { return q.Float(k); });
}

// --- Tasks ----------------------------------------------------------------------------------

void TMove::Read(TProcessParams&) {}

void TClipY::Read(TProcessParams& p) {
  // The limit loses its fraction: 10.9 is stored as 10, so a particle at y 10.5 is ended.
  mLimit = p.Int(1);
}

void TExpire::Read(TProcessParams& p) {
  // Without a parameter the lifetime is 0, and a particle is ended as soon as its age is above 0.
  mLifetime = p.Int(1);
}

// --- Process: the kinds' work one particle at a time ------------------------------------

#define JX_FIELD_PROCESS(Name, Field) \
  bool Name::Process(TParticle* particle, Field& field, int ms) { return Apply(particle, field, ms); }
#define JX_TASK_PROCESS(Name) \
  bool Name::Process(TParticle* particle, int ms) { return Apply(particle, ms); }

// These bodies serve RawProcess, while the block loops call Apply directly for some kinds; sharing
// Apply keeps both routes to one result. The field type must match the one in the class
// declaration, or the definition fits no declared member.
JX_FIELD_PROCESS(TVecConstant, TVec3)
JX_FIELD_PROCESS(TVecRange, TVec3)
JX_FIELD_PROCESS(TIntConstant, int32_t)
JX_FIELD_PROCESS(TIntAge, int32_t)
JX_FIELD_PROCESS(TIntRange, int32_t)
JX_FIELD_PROCESS(TColorConstant, TColor32)
JX_FIELD_PROCESS(TColorRange, TColor32)
JX_FIELD_PROCESS(TColorSelect, TColor32)
JX_FIELD_PROCESS(TColorFade, TColor32)
JX_FIELD_PROCESS(TFloatConstant, float)
JX_FIELD_PROCESS(TFloatRange, float)
JX_FIELD_PROCESS(TFloatScale, float)
JX_FIELD_PROCESS(TVecNormalizeVelocity, TVec3)
JX_FIELD_PROCESS(TVecRadius, TVec3)
JX_FIELD_PROCESS(TVecOscillate, TVec3)
JX_FIELD_PROCESS(TVecAdd, TVec3)
JX_FIELD_PROCESS(TVecRotate, TVec3)
JX_TASK_PROCESS(TMove)
JX_TASK_PROCESS(TClipY)
JX_TASK_PROCESS(TExpire)

#undef JX_FIELD_PROCESS
#undef JX_TASK_PROCESS

}  // namespace CV35
