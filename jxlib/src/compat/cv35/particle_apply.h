// The process kinds' work on one particle, inline, for the code that
// applies processes: each kind's Process, and the particle system's pass,
// which runs the update queue over blocks of particles (ApplyToBlock
// dispatches on the kind once per block, so the pass costs no call per
// process and particle; a block's particles that are still kept are bits
// of one word). Internal to the particle code.
//
// Main thread only. Configuration read: none.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "compat/cv35/particle_processes.h"

namespace CV35 {

namespace particle_apply {

constexpr double kTwoPi = 6.283185307179586;

// The shared generator, or the private one before any particle system
// exists.
inline CV52::TRandom& Random() { return jxParticleDrawRandom(); }

// One 32-bit draw scaled into [0, 1).
inline double Fraction() { return Random().Rand32() * (1.0 / 4294967296.0); }

// The segment an age falls in and the fraction through it; false past the
// last segment (or with fewer than two values).
inline bool FindSegment(const int32_t* durations, size_t count, size_t values, int32_t age, size_t& index,
                        float& x) {
  int64_t a = age;
  size_t i = 0;
  while (i < count && a >= durations[i]) {
    a -= durations[i];
    ++i;
  }
  if (i + 1 >= values) return false;
  index = i;
  x = static_cast<float>(a) / static_cast<float>(durations[i]);
  return true;
}

using TFloat4 = float __attribute__((vector_size(16)));
using TInt4 = int32_t __attribute__((vector_size(16)));
using TByte4 = uint8_t __attribute__((vector_size(4)));

// The colour word at x along a ramp of four start channels and four steps
// (in the word's byte order): each channel from + x * step, held to 0..255
// (NaN as 0) and truncated, all four at once.
inline CV52::TColor32 RampColor(const float* ramp, float x) {
  TFloat4 from, step;
  std::memcpy(&from, ramp, sizeof from);
  std::memcpy(&step, ramp + 4, sizeof step);
  TFloat4 v = from + x * step;
  const TFloat4 low = {0.0f, 0.0f, 0.0f, 0.0f}, high = {255.0f, 255.0f, 255.0f, 255.0f};
  v = v > low ? v : low;
  v = v < high ? v : high;
  const TInt4 channels = __builtin_convertvector(v, TInt4);
  uint32_t word;
#if defined(__SSE2__)
  // Each channel is 0..255 already: the saturating packs keep it.
  const __m128i words = reinterpret_cast<__m128i>(channels);
  word = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(words, words), words)));
#else
  const TByte4 bytes = __builtin_convertvector(channels, TByte4);
  std::memcpy(&word, &bytes, sizeof word);
#endif
  // The bytes in memory are blue, green, red, alpha on our little-endian
  // targets: the word's own layout.
  return CV52::TColor32(word);
}

}  // namespace particle_apply

// --- Vector kinds ------------------------------------------------------------------------

inline bool TVecConstant::Apply(TParticle*, CV52::TVec3& field, int) {
  field = mValue;
  return true;
}

inline bool TVecRange::Apply(TParticle*, CV52::TVec3& field, int) {
  using particle_apply::Fraction;
  field.x = static_cast<float>(mLow.x + (mHigh.x - mLow.x) * Fraction());
  field.y = static_cast<float>(mLow.y + (mHigh.y - mLow.y) * Fraction());
  field.z = static_cast<float>(mLow.z + (mHigh.z - mLow.z) * Fraction());
  return true;
}

inline bool TVecNormalizeVelocity::Apply(TParticle* particle, CV52::TVec3& field, int) {
  const float x = -particle->mVelocity.x, y = -particle->mVelocity.y;
  const float length = std::sqrt(x * x + y * y);
  if (!(length > 0) || !std::isfinite(length)) {
    field = CV52::TVec3();
    return true;
  }
  field = CV52::TVec3(x / length * mScale.x, y / length * mScale.y, 0.0f);
  return true;
}

inline bool TVecRadius::Apply(TParticle*, CV52::TVec3& field, int) {
  const double angle = particle_apply::Fraction() * particle_apply::kTwoPi;
  field = CV52::TVec3(static_cast<float>(mCenter.x + mRadius * std::cos(angle)),
                      static_cast<float>(mCenter.y + mRadius * std::sin(angle)), mCenter.z);
  return true;
}

inline bool TVecOscillate::Apply(TParticle* particle, CV52::TVec3& field, int) {
  // A period below 2 ms has no cycle to walk (and would divide by zero).
  double c = 1.0;
  if (mPeriod >= 2)
    c = std::cos(particle_apply::kTwoPi * static_cast<double>(particle->mAge % mPeriod) / (mPeriod - 1));
  const CV52::TVec3& up = particle->mUp;
  field = CV52::TVec3(static_cast<float>(mBase.x + (mPeak.x - mBase.x) * c * up.x),
                      static_cast<float>(mBase.y + (mPeak.y - mBase.y) * c * up.y),
                      static_cast<float>(mBase.z + c * up.z));
  return true;
}

inline bool TVecAdd::Apply(TParticle*, CV52::TVec3& field, int ms) {
  const float k = static_cast<float>(ms) / 1000.0f;
  field.x += mValue.x * k;
  field.y += mValue.y * k;
  field.z += mValue.z * k;
  return true;
}

inline bool TVecRotate::Apply(TParticle* particle, CV52::TVec3& field, int ms) {
  const double rate = mHigh == 0 ? mLow : mLow + (mHigh - mLow) * particle->mExtra1;
  const double angle = particle_apply::kTwoPi * rate * ms / 1000.0;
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

inline bool TIntConstant::Apply(TParticle*, int32_t& field, int) {
  field = mValue;
  return true;
}

inline bool TIntAge::Apply(TParticle*, int32_t& field, int ms) {
  field = static_cast<int32_t>(static_cast<uint32_t>(field) + static_cast<uint32_t>(ms));
  return true;
}

inline bool TIntRange::Apply(TParticle*, int32_t& field, int) {
  field = particle_apply::Random().RandRange(mLow, mHigh);
  return true;
}

// --- Colour kinds ----------------------------------------------------------------------

inline bool TColorConstant::Apply(TParticle*, CV52::TColor32& field, int) {
  field = mValue;
  return true;
}

inline bool TColorRange::Apply(TParticle*, CV52::TColor32& field, int) {
  CV52::TRandom& random = particle_apply::Random();
  const int a = random.RandRange(mLow.Alpha(), mHigh.Alpha());
  const int r = random.RandRange(mLow.Red(), mHigh.Red());
  const int g = random.RandRange(mLow.Green(), mHigh.Green());
  const int b = random.RandRange(mLow.Blue(), mHigh.Blue());
  field = CV52::TColor32(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
                         static_cast<uint8_t>(a));
  return true;
}

inline bool TColorSelect::Apply(TParticle*, CV52::TColor32& field, int) {
  if (mColors.empty()) return true;
  const int pick = particle_apply::Random().RandRange(0, static_cast<int>(mColors.size()) - 1);
  if (pick >= 0 && static_cast<size_t>(pick) < mColors.size()) field = mColors[static_cast<size_t>(pick)];
  return true;
}

inline bool TColorFade::Apply(TParticle* particle, CV52::TColor32& field, int) {
  size_t i = 0;
  float x = 0;
  if (!particle_apply::FindSegment(mDurations.data(), mDurations.size(), mValues.size(), particle->mAge, i, x))
    return true;
  field = particle_apply::RampColor(mRamps.data() + i * 8, x);
  return true;
}

// --- Float kinds -------------------------------------------------------------------------

inline bool TFloatConstant::Apply(TParticle*, float& field, int) {
  field = mValue;
  return true;
}

inline bool TFloatRange::Apply(TParticle*, float& field, int) {
  field = static_cast<float>(mLow + (mHigh - mLow) * particle_apply::Fraction());
  return true;
}

inline bool TFloatScale::Apply(TParticle* particle, float& field, int) {
  size_t i = 0;
  float x = 0;
  if (!particle_apply::FindSegment(mDurations.data(), mDurations.size(), mValues.size(), particle->mAge, i, x))
    return true;
  field = mValues[i] + x * (mValues[i + 1] - mValues[i]);
  return true;
}

// --- Tasks ----------------------------------------------------------------------------------

inline bool TMove::Apply(TParticle* particle, int ms) {
  const float k = static_cast<float>(ms) / 1000.0f;
  particle->mPosition.x += particle->mVelocity.x * k;
  particle->mPosition.y += particle->mVelocity.y * k;
  particle->mPosition.z += particle->mVelocity.z * k;
  return true;
}

inline bool TClipY::Apply(TParticle* particle, int) { return particle->mPosition.y <= static_cast<float>(mLimit); }

inline bool TExpire::Apply(TParticle* particle, int) { return particle->mAge <= mLifetime; }

// --- Queued processes over particles -------------------------------------------------

// True for the kinds that draw from the shared generator: with two of them
// queued, which particle gets which draw depends on the order the
// processes run in.
inline bool DrawsRandom(int kind) {
  switch (kind) {
    case kKindVecRange:
    case kKindIntRange:
    case kKindColorRange:
    case kKindColorSelect:
    case kKindFloatRange:
    case kKindVecRadius: return true;
    default: return false;
  }
}

namespace particle_apply {

// Where a block's particles are: records one after the other in the pool
// (a list still in the order it was made in), reached from the first
// without a pointer each, or anywhere, through a pointer each.
struct SRun {
  TParticle* mFirst;
  TParticle* operator[](int k) const { return mFirst + k; }
};
struct SScatter {
  TParticle* const* mParticles;
  TParticle* operator[](int k) const { return mParticles[k]; }
};

// A field of a particle by its selector.
template <class Field>
inline Field& FieldOf(TParticle* particle, ParticlePart part) {
  return *reinterpret_cast<Field*>(reinterpret_cast<char*>(particle) + part);
}

// f(k) for the particles of a block still kept, in block order: bit k of
// `keep` is particle k's. `kAll`: all `count` are kept, so no bit needs
// reading.
template <bool kAll, class F>
inline void ForKept(uint64_t keep, int count, F f) {
  if constexpr (kAll) {
    for (int k = 0; k < count; ++k) f(k);
  } else {
    for (; keep != 0; keep &= keep - 1) f(std::countr_zero(keep));
  }
}

// The loops over a block, each answering the particles it ended as bits.
template <bool kAll, class Kind, class Field, class At>
uint64_t FieldBlock(Kind* process, ParticlePart part, At at, uint64_t keep, int count, int ms) {
  if (part < 0) return 0;
  ForKept<kAll>(keep, count, [&](int k) {
    TParticle* const p = at[k];
    process->Apply(p, FieldOf<Field>(p, part), ms);
  });
  return 0;
}

// The segment kinds, with their lists read once for the block rather than
// once a particle: `one(x)` is the value at x along a single segment (its
// operands captured as locals, which stores into the particles cannot
// change), `any(i, x)` the value at x along segment i.
template <bool kAll, class Field, class At, class One, class Any>
uint64_t SegmentBlock(const int32_t* durations, size_t segments, size_t values, ParticlePart part, At at,
                      uint64_t keep, int count, One one, Any any) {
  if (part < 0 || values < 2) return 0;  // with fewer than two values nothing is ever written
  if (segments == 1) {
    // One segment: written while the age is below its duration.
    const int32_t duration = durations[0];
    const float span = static_cast<float>(duration);
    ForKept<kAll>(keep, count, [&](int k) {
      TParticle* const p = at[k];
      const int32_t age = p->mAge;
      if (age < duration) FieldOf<Field>(p, part) = one(static_cast<float>(age) / span);
    });
    return 0;
  }
  ForKept<kAll>(keep, count, [&](int k) {
    TParticle* const p = at[k];
    size_t i = 0;
    float x = 0;
    if (FindSegment(durations, segments, values, p->mAge, i, x)) FieldOf<Field>(p, part) = any(i, x);
  });
  return 0;
}

template <bool kAll, class At>
uint64_t FadeBlock(const TColorFade* process, ParticlePart part, At at, uint64_t keep, int count) {
  const float* const ramps = process->mRamps.data();
  return SegmentBlock<kAll, CV52::TColor32>(
      process->mDurations.data(), process->mDurations.size(), process->mValues.size(), part, at, keep, count,
      [ramps](float x) { return RampColor(ramps, x); },
      [ramps](size_t i, float x) { return RampColor(ramps + i * 8, x); });
}

template <bool kAll, class At>
uint64_t ScaleBlock(const TFloatScale* process, ParticlePart part, At at, uint64_t keep, int count) {
  const float* const v = process->mValues.data();
  const size_t values = process->mValues.size();
  const float from = values >= 2 ? v[0] : 0.0f, step = values >= 2 ? v[1] - v[0] : 0.0f;
  return SegmentBlock<kAll, float>(
      process->mDurations.data(), process->mDurations.size(), values, part, at, keep, count,
      [from, step](float x) { return from + x * step; },
      [v](size_t i, float x) { return v[i] + x * (v[i + 1] - v[i]); });
}

template <bool kAll, class At>
uint64_t MoveBlock(At at, uint64_t keep, int count, int ms) {
  const float s = static_cast<float>(ms) / 1000.0f;
  ForKept<kAll>(keep, count, [&](int k) {
    TParticle* const p = at[k];
    p->mPosition.x += p->mVelocity.x * s;
    p->mPosition.y += p->mVelocity.y * s;
    p->mPosition.z += p->mVelocity.z * s;
  });
  return 0;
}

// The particles for which `keeps(p)` is false, gathered as bits without a
// branch a particle.
template <bool kAll, class At, class Keeps>
uint64_t EndingBlock(At at, uint64_t keep, int count, Keeps keeps) {
  uint64_t ended = 0;
  ForKept<kAll>(keep, count, [&](int k) { ended |= static_cast<uint64_t>(!keeps(at[k])) << k; });
  return ended;
}

template <bool kAll, class Kind, class At>
uint64_t TaskBlock(Kind* process, At at, uint64_t keep, int count, int ms) {
  return EndingBlock<kAll>(at, keep, count, [process, ms](TParticle* p) { return process->Apply(p, ms); });
}

template <bool kAll, class At>
uint64_t ApplyToBlock(int kind, TProcessValue* process, ParticlePart part, At at, uint64_t keep, int count, int ms) {
  switch (kind) {
    case kKindVecConstant:
      return FieldBlock<kAll, TVecConstant, CV52::TVec3>(static_cast<TVecConstant*>(process), part, at, keep, count,
                                                         ms);
    case kKindIntConstant:
      return FieldBlock<kAll, TIntConstant, int32_t>(static_cast<TIntConstant*>(process), part, at, keep, count, ms);
    case kKindIntAge:
      return FieldBlock<kAll, TIntAge, int32_t>(static_cast<TIntAge*>(process), part, at, keep, count, ms);
    case kKindColorConstant:
      return FieldBlock<kAll, TColorConstant, CV52::TColor32>(static_cast<TColorConstant*>(process), part, at, keep,
                                                              count, ms);
    case kKindColorFade: return FadeBlock<kAll>(static_cast<TColorFade*>(process), part, at, keep, count);
    case kKindFloatConstant:
      return FieldBlock<kAll, TFloatConstant, float>(static_cast<TFloatConstant*>(process), part, at, keep, count,
                                                     ms);
    case kKindFloatScale: return ScaleBlock<kAll>(static_cast<TFloatScale*>(process), part, at, keep, count);
    case kKindVecAdd:
      return FieldBlock<kAll, TVecAdd, CV52::TVec3>(static_cast<TVecAdd*>(process), part, at, keep, count, ms);
    case kKindMove: return MoveBlock<kAll>(at, keep, count, ms);
    case kKindClipY: return TaskBlock<kAll>(static_cast<TClipY*>(process), at, keep, count, ms);
    case kKindExpire: return TaskBlock<kAll>(static_cast<TExpire*>(process), at, keep, count, ms);
    default:
      return EndingBlock<kAll>(at, keep, count,
                               [process, part, ms](TParticle* p) { return process->RawProcess(p, part, ms); });
  }
}

}  // namespace particle_apply

// The most particles a block holds: one bit each in a keep mask.
constexpr int kParticleBlock = 64;

// The process of kind `kind` (its index in kProcessKinds) applied to the
// `count` particles of a block (at[0] ... at[count - 1], count at most
// kParticleBlock) in that order, skipping those whose bit in `keep` is
// clear (`all`: every one of them is set). Answers the particles it ended,
// as bits. Each particle gets what process->RawProcess(particle, part, ms)
// gives it: the kinds that are a few arithmetic steps run in a loop of
// their own with their work inline; those that draw random numbers or call
// the maths library, whose work outweighs a call, go through RawProcess.
template <class At>
inline uint64_t ApplyToBlock(int kind, TProcessValue* process, ParticlePart part, At at, uint64_t keep, int count,
                             int ms, bool all) {
  return all ? particle_apply::ApplyToBlock<true>(kind, process, part, at, keep, count, ms)
             : particle_apply::ApplyToBlock<false>(kind, process, part, at, keep, count, ms);
}

}  // namespace CV35
