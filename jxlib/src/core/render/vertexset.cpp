/*
 * Supplies the per-format sizes and offsets of vertices, copies vertex arrays into the form GL
 * reads, and builds the four vertices of a quad. Quads are written with TColor32 colours;
 * jxCopyVerticesForGl is the step that turns those into GL's byte order. That turn is its own
 * inverse, so it must be applied exactly once to a vertex.
 */
#include "core/render/vertexset.h"

#include <cstring>

#include "core/render/vbo.h"

namespace CV52 {

// The count is rounded down, so 45 bytes make 2 vertices. With null vertices nothing is uploaded
// and the buffer's present contents are described.
TVertexSet::TVertexSet(TVbo* vbo, uint32_t offset, TVboVertex* vertices, uint32_t bytes, TColor32 colour)
    : mType(kVbo), mData(vbo), mCount(bytes / sizeof(TVboVertex)), mColor(colour) {
  if (vbo && vertices) vbo->AssignRange(offset, vertices, bytes);
}

uint32_t TVertexSet::VertexSize(EVertexType type) {
  switch (type) {
    case kVert: return sizeof(TVert);
    case kLitVert:
    // Both types share one case because their layouts are identical, which the static_asserts in
    // the header hold to.
    case kTransformedLitVert: return sizeof(TLitVert);
    case kPreScaledTransformedLitVert: return sizeof(TPreScaledTransformedLitVert);
    case kVbo: return sizeof(TVboVertex);
    default: return 0;
  }
}

uint32_t TVertexSet::UVOffset(EVertexType type) {
  switch (type) {
    case kVert: return offsetof(TVert, mUV);
    case kLitVert:
    case kTransformedLitVert: return offsetof(TLitVert, mUV);
    case kPreScaledTransformedLitVert: return offsetof(TPreScaledTransformedLitVert, mUV);
    case kVbo: return offsetof(TVboVertex, mUV);
    default: return 0;
  }
}

namespace {

// Truncates rather than rounds: an alpha of 0.5 becomes 127.
inline TColor32 VertexColour(float alpha, const TColor& colour) {
  return TColor32(jxVertexByte(colour.red), jxVertexByte(colour.green), jxVertexByte(colour.blue),
                  jxVertexByte(alpha));
}

// Vertex after vertex, the colour word turned. A copy of a fixed size is
// made inline, so one pass costs about what the colours alone would.
template <size_t kStride, size_t kColour>
void CopyTurningColours(uint8_t* out, const uint8_t* in, uint32_t count) {
  // The whole vertex is copied first and its colour then overwritten, so fields such as mUnused
  // come along. The arrays must not overlap, as memcpy requires.
  for (uint32_t i = 0; i < count; ++i, in += kStride, out += kStride) {
    std::memcpy(out, in, kStride);
    uint32_t word;
    std::memcpy(&word, in + kColour, 4);
    // For example 0xFF112233 becomes 0xFF332211, which a little-endian machine stores as 11 22 33
    // FF: red, green, blue, alpha.
    word = jxGlColourWord(word);
    std::memcpy(out + kColour, &word, 4);
  }
}

inline void Fill(TTransformedLitVert* v, const TVec2* corners, const TVec2& position, const TVec2* uv,
                 TColor32 c) {
  // Texture coordinates per corner: (u0, v0), (u1, v0), (u1, v1), (u0, v1).
  const float u0 = uv[0].x, v0 = uv[0].y, u1 = uv[1].x, v1 = uv[1].y;
  v[0] = TTransformedLitVert{TVec3(position.x + corners[0].x, position.y + corners[0].y, 0.1f), c, TVec2(u0, v0)};
  v[1] = TTransformedLitVert{TVec3(position.x + corners[1].x, position.y + corners[1].y, 0.1f), c, TVec2(u1, v0)};
  v[2] = TTransformedLitVert{TVec3(position.x + corners[2].x, position.y + corners[2].y, 0.1f), c, TVec2(u1, v1)};
  v[3] = TTransformedLitVert{TVec3(position.x + corners[3].x, position.y + corners[3].y, 0.1f), c, TVec2(u0, v1)};
}

}  // namespace

void jxCopyVerticesForGl(void* out, const void* in, TVertexSet::EVertexType type, uint32_t count) {
  auto* o = static_cast<uint8_t*>(out);
  const auto* i = static_cast<const uint8_t*>(in);
  switch (type) {
    case TVertexSet::kLitVert:
    case TVertexSet::kTransformedLitVert:
      CopyTurningColours<sizeof(TLitVert), offsetof(TLitVert, mColor)>(o, i, count);
      break;
    case TVertexSet::kPreScaledTransformedLitVert:
      CopyTurningColours<sizeof(TPreScaledTransformedLitVert), offsetof(TPreScaledTransformedLitVert, mColor)>(
          o, i, count);
      break;
    default:
      // Handles kVert and kVbo, which carry no colour; kNoFormat has size 0 and copies nothing.
      // The cast makes the product size_t, so large counts do not wrap at 32 bits where size_t is
      // wider.
      std::memcpy(o, i, static_cast<size_t>(count) * TVertexSet::VertexSize(type));
      break;
  }
}

void CreateVertsFromRect(const TVec2& position, TTransformedLitVert* vertices, TVec2* corners,
                         const TVec2* uv, const TMat3& transform, float alpha, const TColor& colour) {
  // The caller's corners are overwritten, so passing the same array again would transform it
  // twice. They do not receive the position: an untransformed corner (10, 0) with position (100,
  // 50) stays (10, 0) while its vertex lands at (110, 50).
  for (int i = 0; i < 4; ++i) corners[i] = corners[i] * transform;
  Fill(vertices, corners, position, uv, VertexColour(alpha, colour));
}

// Corners are only read here, so they can be reused from call to call. The result is four vertices
// in fan order, covering the quad as triangles 0-1-2 and 0-2-3, not the six a triangle list needs.
void CreateVertsFromRect(TTransformedLitVert* vertices, const TVec2* corners, const TVec2* uv, float alpha,
                         const TColor& colour) {
  const TColor32 c = VertexColour(alpha, colour);
  const float u0 = uv[0].x, v0 = uv[0].y, u1 = uv[1].x, v1 = uv[1].y;
  vertices[0] = TTransformedLitVert{TVec3(corners[0], 0.1f), c, TVec2(u0, v0)};
  vertices[1] = TTransformedLitVert{TVec3(corners[1], 0.1f), c, TVec2(u1, v0)};
  vertices[2] = TTransformedLitVert{TVec3(corners[2], 0.1f), c, TVec2(u1, v1)};
  vertices[3] = TTransformedLitVert{TVec3(corners[3], 0.1f), c, TVec2(u0, v1)};
}

}  // namespace CV52
