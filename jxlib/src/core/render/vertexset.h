// The vertex formats handed to OpenGL and the vertex set, the description of
// a vertex array that every drawing caller builds. The layouts are the
// strides and offsets the GL state cache gives OpenGL, so they are fixed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/color.h"
#include "base/math.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace CV52 {

class TVbo;

// Lit 3D vertex.
struct TVert {
  TVec3 mPosition;
  TVec3 mNormal;
  TVec2 mUV;
};

// Coloured vertex in model space.
struct TLitVert {
  TVec3 mPosition;
  TColor32 mColor;
  TVec2 mUV;
};

// Coloured vertex in viewport pixels (x right, y down); z is a depth.
struct TTransformedLitVert {
  TVec3 mPosition;
  TColor32 mColor;
  TVec2 mUV;
};

// Coloured vertex in pixels of the whole render target, whatever the
// viewport. mUnused is carried but never read.
struct TPreScaledTransformedLitVert {
  TVec3 mPosition;
  float mUnused;
  TColor32 mColor;
  TVec2 mUV;
};

// Vertex of a vertex buffer object.
struct TVboVertex {
  TVec3 mPosition;
  TVec2 mUV;
};

static_assert(sizeof(TVert) == 32 && offsetof(TVert, mNormal) == 12 && offsetof(TVert, mUV) == 24);
static_assert(sizeof(TLitVert) == 24 && offsetof(TLitVert, mColor) == 12 && offsetof(TLitVert, mUV) == 16);
static_assert(sizeof(TTransformedLitVert) == 24 && offsetof(TTransformedLitVert, mColor) == 12 &&
              offsetof(TTransformedLitVert, mUV) == 16);
static_assert(sizeof(TPreScaledTransformedLitVert) == 28 &&
              offsetof(TPreScaledTransformedLitVert, mColor) == 16 &&
              offsetof(TPreScaledTransformedLitVert, mUV) == 20);
static_assert(sizeof(TVboVertex) == 20 && offsetof(TVboVertex, mUV) == 12);

// Describes a vertex array; it does not own the vertices. It lives on the
// stack of whoever draws and is never copied (only re-aimed at another array
// of the same type with the two-argument constructor).
class TVertexSet {
 public:
  enum EVertexType : uint32_t {
    kVert = 0,
    kLitVert = 1,
    kTransformedLitVert = 2,
    kPreScaledTransformedLitVert = 3,
    kVbo = 4,       // vertices in a vertex buffer object
    kNoFormat = 5,  // the draw cache's batch before its first draw
  };

  TVertexSet(TVert* vertices, uint32_t count) : mType(kVert), mData(vertices), mCount(count) {}
  TVertexSet(TLitVert* vertices, uint32_t count) : mType(kLitVert), mData(vertices), mCount(count) {}
  TVertexSet(TTransformedLitVert* vertices, uint32_t count)
      : mType(kTransformedLitVert), mData(vertices), mCount(count) {}
  TVertexSet(TPreScaledTransformedLitVert* vertices, uint32_t count)
      : mType(kPreScaledTransformedLitVert), mData(vertices), mCount(count) {}
  // Vertices of a vertex buffer: count = bytes / 20; when `vertices` is given
  // they are uploaded into the buffer at `offset` first. Every vertex is
  // drawn in `colour`.
  TVertexSet(TVbo* vbo, uint32_t offset, TVboVertex* vertices, uint32_t bytes, TColor32 colour);
  // The type and count of `other` over another array.
  TVertexSet(const TVertexSet& other, void* data)
      : mType(other.mType), mData(data), mCount(other.mCount), mColor(other.mColor) {}
  // A set of any type, the draw cache's batch among them.
  TVertexSet(EVertexType type, void* data, uint32_t count) : mType(type), mData(data), mCount(count) {}

  TVertexSet(const TVertexSet&) = delete;
  TVertexSet& operator=(const TVertexSet&) = delete;

  EVertexType GetType() const { return mType; }
  void SetType(EVertexType type) { mType = type; }
  void* GetData() const { return mData; }
  void SetData(void* data) { mData = data; }
  uint32_t GetCount() const { return mCount; }
  void SetCount(uint32_t count) { mCount = count; }
  TColor32 GetColor() const { return mColor; }
  // The buffer of a type-4 set, else null.
  TVbo* GetVbo() const { return mType == kVbo ? static_cast<TVbo*>(mData) : nullptr; }
  // Vertices that belong to the draw (the draw cache's batch, emptied once
  // drawn): whoever draws the set may change them in place rather than
  // copy them first. False unless set.
  bool IsDisposable() const { return mDisposable; }
  void SetDisposable(bool disposable) { mDisposable = disposable; }
  // Colours held in the byte order GL's colour arrays read (jxGlColourWord),
  // not as TColor32 words: the draw cache's batch, whose writers turn the
  // colours as they copy them in, so that drawing it converts nothing.
  // False unless set.
  bool HasGlColours() const { return mGlColours; }
  void SetGlColours(bool gl) { mGlColours = gl; }

  // Bytes per vertex of a type: 32, 24, 24, 28, 20; 0 for no format.
  static uint32_t VertexSize(EVertexType type);
  // Byte offset of the texture coordinate within a vertex of types 0-3 and 4.
  static uint32_t UVOffset(EVertexType type);

 private:
  EVertexType mType;
  void* mData;
  uint32_t mCount;
  TColor32 mColor;
  bool mDisposable = false;
  bool mGlColours = false;
};

// x * 255 truncated and held to a byte; NaN counts as 0. Truncating to 8
// bits instead would turn an over-bright 1.01 into 1 and a tint of -0.01
// into 255.
inline uint8_t jxVertexByte(float x) {
  const float v = x * 255.0f;
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<uint8_t>(v);
}

// A TColor32 word (A R G B, alpha high) as the word whose bytes in memory
// are R, G, B, A, which GL's colour arrays read: the word A B G R,
// byte-swapped to B G R A, then turned right by one byte.
inline uint32_t jxGlColourWord(uint32_t argb) {
  const uint32_t swapped = __builtin_bswap32(argb);
  return (swapped >> 8) | (swapped << 24);
}

// The colour of a quad's vertices from a tint and an alpha (each channel as
// jxVertexByte makes it), in GL's byte order.
inline TColor32 jxGlVertexColour(float alpha, const TColor& tint) {
#if defined(__SSE2__)
  // The four channels at once, each exactly as jxVertexByte makes it: the
  // maximum with 0 answers 0 for NaN and anything not above 0, the minimum
  // holds to 255, and the conversion truncates.
  const __m128 t = _mm_loadu_ps(&tint.red);
  const __m128 rgba = _mm_shuffle_ps(t, _mm_unpackhi_ps(t, _mm_set1_ps(alpha)), _MM_SHUFFLE(1, 0, 1, 0));
  __m128 v = _mm_mul_ps(rgba, _mm_set1_ps(255.0f));
  v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255.0f));
  const __m128i words = _mm_cvttps_epi32(v);
  const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(words, words), _mm_setzero_si128());
  return TColor32(static_cast<uint32_t>(_mm_cvtsi128_si32(bytes)));
#else
  return TColor32(static_cast<uint32_t>(jxVertexByte(tint.red)) | static_cast<uint32_t>(jxVertexByte(tint.green)) << 8 |
                  static_cast<uint32_t>(jxVertexByte(tint.blue)) << 16 |
                  static_cast<uint32_t>(jxVertexByte(alpha)) << 24);
#endif
}

// Copies `count` vertices of `type` (0-3), each colour word turned into GL's
// byte order on the way (types without colours are copied as they are).
void jxCopyVerticesForGl(void* out, const void* in, TVertexSet::EVertexType type, uint32_t count);

// The four screen-space vertices of a quad whose corners are given in fan
// order (top-left, top-right, bottom-right, bottom-left): each corner is
// transformed in place (row vector times `transform`), then moved by
// `position`; z is 0.1. uv[0] is the top-left texture coordinate, uv[1] the
// bottom-right. Colour bytes are the tint's channels x 255 and the alpha x
// 255, truncated and held to 0..255.
void CreateVertsFromRect(const TVec2& position, TTransformedLitVert* vertices, TVec2* corners,
                         const TVec2* uv, const TMat3& transform, float alpha, const TColor& colour);
// The same without position and transform.
void CreateVertsFromRect(TTransformedLitVert* vertices, const TVec2* corners, const TVec2* uv,
                         float alpha, const TColor& colour);

}  // namespace CV52
