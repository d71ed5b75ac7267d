// Large batches stream through a ring of buffer objects; a frame of more
// batches than the ring holds reuses objects the GL may still draw from.
// Every batch must still draw its own vertices, whichever object it went
// through: each of 300 batches paints its own cell in its own colour, read
// back from Mesa.
#include <GLES/gl.h>

#include <iterator>
#include <utility>
#include <vector>

#include "support/gl_test_support.h"

namespace jxtest {
namespace {

using StreamRingTest = GlTest;

std::shared_ptr<TSurfaceTexture> White(uint32_t side) {
  auto t = TSurfaceTexture::Create(side, side, false, TTexture::kTypePlain, true, false, str());
  std::vector<TColor32> px(size_t{side} * side, TColor32(255, 255, 255, 255));
  t->GetTextureData()->FillSurface(side, side, px.data());
  return t;
}

// A quad as the two triangles of a triangle list, written at `out`.
void QuadTriangles(TTransformedLitVert* out, const TVec2 (&corners)[4], const TColor& tint) {
  const TVec2 uv[2] = {TVec2(0, 0), TVec2(1, 1)};
  TTransformedLitVert fan[4];
  CreateVertsFromRect(fan, corners, uv, 1.0f, tint);
  out[0] = fan[0], out[1] = fan[1], out[2] = fan[2];
  out[3] = fan[0], out[4] = fan[2], out[5] = fan[3];
}

constexpr uint32_t kCell = 8, kColumns = kScreenW / kCell, kBatches = 300;
// Quads in each batch: enough bytes for the ring (more than 4 KB of
// vertices), few enough that the draw cache keeps each set in one batch.
constexpr uint32_t kQuadsPerBatch = 40;

TColor32 ColourOf(uint32_t i) {
  return TColor32(static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i % 256), static_cast<uint8_t>(i / 2 + 7), 255);
}

TEST_F(StreamRingTest, MoreLargeBatchesThanTheRingEachDrawTheirOwnVertices) {
  TRenderer* r = Renderer();
  // Two textures taken in turn keep every set a batch of its own.
  const std::shared_ptr<TTexture> textures[2] = {White(8), White(8)};
  ClearScreen(0, 0, 0, 1);
  ASSERT_TRUE(r->BeginDraw());
  ASSERT_TRUE(r->Begin2d());
  std::vector<TTransformedLitVert> set(size_t{kQuadsPerBatch} * 6);
  static_assert(kQuadsPerBatch * 6 * sizeof(TTransformedLitVert) >= 4096, "a set the ring takes");
  for (uint32_t i = 0; i < kBatches; ++i) {
    const float x = static_cast<float>(i % kColumns * kCell), y = static_cast<float>(i / kColumns * kCell);
    const TColor32 c = ColourOf(i);
    const TColor tint(c.Red() / 255.0f, c.Green() / 255.0f, c.Blue() / 255.0f, 1.0f);
    for (uint32_t q = 0; q < kQuadsPerBatch; ++q) {
      // The batch's quads shrink towards the cell's corner; the first
      // covers the whole cell.
      const float s = static_cast<float>(kCell) * static_cast<float>(kQuadsPerBatch - q) / kQuadsPerBatch;
      const TVec2 corners[4] = {TVec2(x, y), TVec2(x + s, y), TVec2(x + s, y + s), TVec2(x, y + s)};
      QuadTriangles(&set[size_t{q} * 6], corners, tint);
    }
    r->GetDefault2dEffect()->SetTexture(textures[i % 2]);
    r->DrawVertices(TRenderer::kTriangles, TVertexSet(set.data(), static_cast<uint32_t>(set.size())));
  }
  r->End2d();
  r->EndDraw(false);
  uint32_t wrong = 0;
  for (uint32_t i = 0; i < kBatches; ++i) {
    // The far corner of a cell: only the batch's first, whole-cell quad
    // covers it.
    const uint32_t px = i % kColumns * kCell + kCell - 2, py = i / kColumns * kCell + kCell - 2;
    const TColor32 c = ColourOf(i);
    const uint32_t want = static_cast<uint32_t>(c.Red()) << 24 | static_cast<uint32_t>(c.Green()) << 16 |
                          static_cast<uint32_t>(c.Blue()) << 8 | 255u;
    const uint32_t got = Pixel(px, py);
    if (got != want && ++wrong <= 5) ADD_FAILURE() << "batch " << i << ": 0x" << std::hex << got << ", want 0x" << want;
  }
  EXPECT_EQ(wrong, 0u);
}

// The size of every buffer object GL holds, by name (Mesa names them from 1).
std::vector<std::pair<GLuint, GLint>> BufferSizes() {
  GLint bound = 0;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
  std::vector<std::pair<GLuint, GLint>> sizes;
  for (GLuint name = 1; name < 1024; ++name) {
    if (!glIsBuffer(name)) continue;
    glBindBuffer(GL_ARRAY_BUFFER, name);
    GLint size = 0;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    sizes.emplace_back(name, size);
  }
  glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(bound));
  return sizes;
}

// A frame drawn again streams the same sizes through the same objects, so
// the GL can refill their storage instead of allocating it anew: its short
// last batch must not land on an object that held a full batch the frame
// before, nor the frame go on to objects it did not use before.
TEST_F(StreamRingTest, AFrameDrawnAgainUploadsTheSameSizesToTheSameObjects) {
  TRenderer* r = Renderer();
  const std::shared_ptr<TTexture> textures[2] = {White(8), White(8)};
  const uint32_t quads[] = {40, 40, 40, 40, 40, 31};
  static_assert(31 * 6 * sizeof(TTransformedLitVert) >= 4096, "every set a batch the ring takes");
  auto frame = [&] {
    ClearScreen(0, 0, 0, 1);
    ASSERT_TRUE(r->BeginDraw());
    ASSERT_TRUE(r->Begin2d());
    for (uint32_t i = 0; i < std::size(quads); ++i) {
      std::vector<TTransformedLitVert> set(size_t{quads[i]} * 6);
      const TVec2 corners[4] = {TVec2(0, 0), TVec2(8, 0), TVec2(8, 8), TVec2(0, 8)};
      for (uint32_t q = 0; q < quads[i]; ++q) QuadTriangles(&set[size_t{q} * 6], corners, TColor(1, 1, 1, 1));
      r->GetDefault2dEffect()->SetTexture(textures[i % 2]);
      r->DrawVertices(TRenderer::kTriangles, TVertexSet(set.data(), static_cast<uint32_t>(set.size())));
    }
    r->End2d();
    r->EndDraw(false);
  };
  frame();
  const auto first = BufferSizes();
  for (int again = 0; again < 3; ++again) {
    frame();
    EXPECT_EQ(BufferSizes(), first) << "after drawing the frame " << again + 2 << " times";
  }
  // The frame went through the ring, in more than one batch (the draw cache
  // joins sets up to its buffer's size), each vertex once.
  GLint bytes = 0, frameBytes = 0;
  for (const auto& entry : first) bytes += entry.second;
  for (uint32_t n : quads) frameBytes += static_cast<GLint>(n * 6 * sizeof(TTransformedLitVert));
  EXPECT_GE(first.size(), 2u);
  EXPECT_EQ(bytes, frameBytes);
}

}  // namespace
}  // namespace jxtest
