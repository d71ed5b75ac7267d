// Vertex buffers and the shared scratch memory.
#include <GLES/gl.h>

#include "base/debug.h"
#include "core/render/recorder/glrecorder.h"
#include "core/render/rawmemorycache.h"
#include "core/render/vbo.h"
#include "support/gl_test_support.h"

namespace jxtest {
namespace {

using VboTest = GlTest;

TEST(RawMemoryCache, SizesLockingAndDroppingAtLowMemory) {
  TDbgCapture log;
  TRawMemoryCache::FreeMemory();  // whatever earlier transfers left behind
  std::shared_ptr<TRawMemoryCache> cache = TRawMemoryCache::GetInstance();
  EXPECT_EQ(cache->GetSize(), 0u);
  uint8_t* big = cache->LockCache(4000);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(cache->GetSize(), 4000u);
  // Touches the last byte, so the whole 4000 must be writable.
  big[3999] = 7;

  // A second lock would hand the same bytes to a second transfer.
  EXPECT_EQ(cache->LockCache(10), nullptr);
  EXPECT_TRUE(log.Contains("already locked"));
  // The refused lock must not resize memory that the first holder is still using.
  EXPECT_EQ(cache->GetSize(), 4000u);

  TRawMemoryCache::FreeMemory();  // locked: kept
  EXPECT_EQ(TRawMemoryCache::GetInstance(), cache);
  cache->UnlockCache();

  uint8_t* small = cache->LockCache(100);
  ASSERT_NE(small, nullptr);
  // The size follows the request down as well as up.
  EXPECT_EQ(cache->GetSize(), 100u);
  cache->UnlockCache();
  uint8_t* grown = cache->LockCache(200);
  // Byte 150 lies past the previous size of 100, so it was added by this growth.
  EXPECT_EQ(grown[150], 0);  // new bytes are zero
  cache->UnlockCache();

  TRawMemoryCache::FreeMemory();
  std::shared_ptr<TRawMemoryCache> fresh = TRawMemoryCache::GetInstance();
  // Holding the old cache also keeps its address from being reused, which makes comparing the
  // pointers meaningful.
  EXPECT_NE(fresh, cache);  // the old one lives on only in our handle
  EXPECT_EQ(fresh->GetSize(), 0u);
}

TEST_F(VboTest, VertexBufferIsDrawnAndDeletedWithItsObject) {
  TRenderer* r = Renderer();
  TGlRecorder rec(TGlRecorder::kForward);
  auto vbo = std::make_unique<TVbo>(TVbo::kDynamic, 4 * sizeof(TVboVertex));
  // Kept apart because the name is still needed once the object is gone.
  const GLuint name = vbo->GetName();
  ASSERT_NE(name, 0u);
  TVboVertex square[4] = {
      {TVec3(20, 20, 0), TVec2(0, 0)},
      {TVec3(60, 20, 0), TVec2(1, 0)},
      {TVec3(20, 60, 0), TVec2(0, 1)},
      {TVec3(60, 60, 0), TVec2(1, 1)},
  };
  {
    // The set holds a raw pointer to the buffer, and this block ends it before vbo is reset.
    TVertexSet set(vbo.get(), 0, square, sizeof square, TColor32(255, 0, 0, 255));
    EXPECT_EQ(set.GetCount(), 4u);
    ASSERT_TRUE(r->BeginDraw());
    ClearScreen(0, 0, 0, 1);
    ASSERT_TRUE(r->Begin2d());
    // With no texture, the red comes from the set's colour alone.
    r->GetDefault2dEffect()->SetTexture(nullptr);
    r->DrawVertices(TRenderer::kTriangleStrip, set);
    r->End2d();
    r->EndDraw(true);
  }
  EXPECT_EQ(Pixel(40, 40), 0xFF0000FFu);
  EXPECT_EQ(Pixel(10, 40), 0x000000FFu);
  EXPECT_EQ(Pixel(61, 40), 0x000000FFu);

  TDbgCapture log;
  TVboVertex tooMany[5] = {};
  // Starting one 20-byte vertex in, five vertices would end at byte 120 of 80.
  vbo->AssignRange(sizeof(TVboVertex), tooMany, sizeof tooMany);
  EXPECT_TRUE(log.Contains("do not fit a buffer of 80 bytes"));

  // Clears the counts so that the one DeleteBuffers call can only come from the reset below.
  rec.Reset();
  vbo.reset();
  EXPECT_EQ(rec.Calls(EGlFunc::DeleteBuffers), 1u);
  EXPECT_FALSE(glIsBuffer(name));
  // GL may hand the deleted name out again, and a stale entry could then pass for the new buffer's
  // binding.
  EXPECT_NE(TGlStateCache::Get()->GetAppliedVertexBuffer(), name);
}

TEST_F(VboTest, UnitSquareOfTheBackEnd) {
  Renderer();
  TRendererImpl* impl = TRenderer::GetInstance()->GetImpl();
  TVertexSet* set = impl->GetUnitTextureVertexSet();
  // A second request returns the same pointer: the set is kept, not built per call.
  EXPECT_EQ(set, impl->GetUnitTextureVertexSet());
  EXPECT_EQ(set->GetType(), TVertexSet::kVbo);
  EXPECT_EQ(set->GetCount(), 4u);
  // Opaque white leaves a texture's own colours unchanged when the two are multiplied.
  EXPECT_EQ(set->GetColor().mColor, 0xFFFFFFFFu);
  EXPECT_EQ(set->GetVbo(), impl->GetUnitTextureVbo());
  // Four vertices of 20 bytes: three position floats and two texture coordinates each.
  EXPECT_EQ(impl->GetUnitTextureVbo()->GetSize(), 80u);
  // 64 is the smallest maximum that OpenGL ES 1.x permits.
  EXPECT_GE(impl->GetMaxTextureSize(), 64);
}

}  // namespace
}  // namespace jxtest
