// The back end's two shortcuts for short batches: nearest sampling where
// texels land on pixels exactly, and no blending where alpha blending would
// write the source unchanged. Each case is drawn through Mesa both ways and
// read back (the pictures must match), and through the recorder, whose
// picture of the context tells which way the batch was drawn.
#include <GLES/gl.h>

#include <cstring>
#include <functional>
#include <vector>

#include "core/render/recorder/glrecorder.h"
#include "support/gl_test_support.h"

namespace jxtest {
namespace {

constexpr uint32_t kTexW = 40, kTexH = 24;  // stored padded to 64 x 32

// A picture whose neighbouring texels differ a lot in every channel, so any
// blend of two texels shows; with `alpha`, its alpha varies as much.
std::shared_ptr<TSurfaceTexture> RandomPicture(bool alpha, uint32_t seed) {
  auto t = TSurfaceTexture::Create(kTexW, kTexH, alpha, TTexture::kTypePlain, true, false, str());
  std::vector<TColor32> px(size_t{kTexW} * kTexH);
  for (uint32_t y = 0; y < kTexH; ++y)
    for (uint32_t x = 0; x < kTexW; ++x) {
      const uint32_t h = (x * 2654435761u) ^ (y * 40503u + seed) * 2246822519u;
      px[y * kTexW + x] = TColor32(static_cast<uint8_t>(h >> 24), static_cast<uint8_t>(h >> 16),
                                   static_cast<uint8_t>(h >> 8), alpha ? static_cast<uint8_t>(h >> 3) : 255);
    }
  t->GetTextureData()->FillSurface(kTexW, kTexH, px.data());
  return t;
}

// A sprite of the whole texture with its corners (top-left, top-right,
// bottom-right, bottom-left) and the texture coordinates of the top-left
// and bottom-right corners.
void Draw(TRenderer* r, const std::shared_ptr<TTexture>& t, const TVec2 (&corners)[4], TVec2 uv0 = TVec2(0, 0),
          TVec2 uv1 = TVec2(1, 1), float alpha = 1.0f, TColor tint = TColor(1, 1, 1, 1)) {
  r->GetDefault2dEffect()->SetTexture(t);
  const TVec2 uv[2] = {uv0, uv1};
  TTransformedLitVert v[4];
  CreateVertsFromRect(v, corners, uv, alpha, tint);
  r->DrawVertices(TRenderer::kTriangleFan, TVertexSet(v, 4));
}

void Rect(TRenderer* r, const std::shared_ptr<TTexture>& t, float x, float y, float w, float h) {
  const TVec2 c[4] = {TVec2(x, y), TVec2(x + w, y), TVec2(x + w, y + h), TVec2(x, y + h)};
  Draw(r, t, c);
}

struct TCase {
  const char* name;
  bool alphaTexture;
  // Draws inside a 2D pass; `t` is the case's texture, `other` a second one.
  std::function<void(TRenderer*, const std::shared_ptr<TTexture>& t, const std::shared_ptr<TTexture>& other)> draw;
  // The way the last batch (one of `t`) is drawn.
  bool nearest;
  bool noBlend;
};

std::vector<TCase> Cases() {
  const float w = kTexW, h = kTexH;
  return {
      {"exact blit, tinted", false,
       [=](TRenderer* r, auto& t, auto&) {
         const TVec2 c[4] = {TVec2(13, 7), TVec2(13 + w, 7), TVec2(13 + w, 7 + h), TVec2(13, 7 + h)};
         Draw(r, t, c, TVec2(0, 0), TVec2(1, 1), 1.0f, TColor(1.0f, 0.5f, 0.25f, 1.0f));
       },
       true, true},
      {"RGBA texture with alpha", true, [=](TRenderer* r, auto& t, auto&) { Rect(r, t, 13, 7, w, h); }, true, false},
      {"alpha below 255", false,
       [=](TRenderer* r, auto& t, auto&) {
         const TVec2 c[4] = {TVec2(13, 7), TVec2(13 + w, 7), TVec2(13 + w, 7 + h), TVec2(13, 7 + h)};
         Draw(r, t, c, TVec2(0, 0), TVec2(1, 1), 0.5f);
       },
       true, false},
      // Negative whole offsets round like positive ones.
      {"exact blit over the top left corner", false, [=](TRenderer* r, auto& t, auto&) { Rect(r, t, -5, -3, w, h); },
       true, true},
      {"half-pixel offset", false, [=](TRenderer* r, auto& t, auto&) { Rect(r, t, 13.5f, 7, w, h); }, false, true},
      {"scaled 2x", false, [=](TRenderer* r, auto& t, auto&) { Rect(r, t, 13, 7, 2 * w, 2 * h); }, false, true},
      {"mirrored", false,
       [=](TRenderer* r, auto& t, auto&) {
         const TVec2 c[4] = {TVec2(13, 7), TVec2(13 + w, 7), TVec2(13 + w, 7 + h), TVec2(13, 7 + h)};
         Draw(r, t, c, TVec2(1, 0), TVec2(0, 1));
       },
       false, true},
      {"rotated a quarter turn", false,
       [=](TRenderer* r, auto& t, auto&) {
         const TVec2 c[4] = {TVec2(13 + h, 7), TVec2(13 + h, 7 + w), TVec2(13, 7 + w), TVec2(13, 7)};
         Draw(r, t, c);
       },
       false, true},
      // Exact, then (after a batch of another texture) scaled: the scaled
      // batch samples linearly again.
      {"exact then scaled", false,
       [=](TRenderer* r, auto& t, auto& other) {
         Rect(r, t, 13, 7, w, h);
         Rect(r, other, 100, 7, w, h);
         Rect(r, t, 13, 100, 1.5f * w, 1.5f * h);
       },
       false, true},
  };
}

using DrawShortcutsTest = GlTest;

// Restores the shortcuts whatever a test does.
struct TShortcutsScope {
  explicit TShortcutsScope(bool on) : mSaved(TRendererImpl::msDrawShortcuts) { TRendererImpl::msDrawShortcuts = on; }
  ~TShortcutsScope() { TRendererImpl::msDrawShortcuts = mSaved; }
  bool mSaved;
};

TEST_F(DrawShortcutsTest, ShortcutsDrawTheSamePixelsAsThePlainPath) {
  TRenderer* r = Renderer();
  for (const TCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    auto t = RandomPicture(c.alphaTexture, 1);
    auto other = RandomPicture(false, 2);
    auto frame = [&](bool shortcuts) {
      TShortcutsScope scope(shortcuts);
      ClearScreen(0.2f, 0.4f, 0.6f, 1.0f);
      EXPECT_TRUE(r->BeginDraw());
      EXPECT_TRUE(r->Begin2d());
      c.draw(r, t, other);
      r->End2d();
      r->EndDraw(false);
      std::vector<uint8_t> px(size_t{kScreenW} * kScreenH * 4);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glReadPixels(0, 0, kScreenW, kScreenH, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
      return px;
    };
    const std::vector<uint8_t> plain = frame(false);
    const std::vector<uint8_t> quick = frame(true);
    // The case drew something: at least the texture's area differs from the
    // background.
    size_t drawn = 0;
    for (size_t i = 0; i < plain.size(); i += 4)
      if (plain[i] != 51 || plain[i + 1] != 102 || plain[i + 2] != 153) ++drawn;
    EXPECT_GE(drawn, size_t{kTexW} * kTexH / 2);
    size_t differing = 0, first = plain.size();
    for (size_t i = 0; i < plain.size(); i += 4)
      if (std::memcmp(&plain[i], &quick[i], 4) != 0) {
        if (first == plain.size()) first = i / 4;
        ++differing;
      }
    EXPECT_EQ(differing, 0u) << "first at x " << first % kScreenW << ", GL row " << first / kScreenW;
  }
}

// Through a recorder without a driver: after a frame, the context holds the
// state its last batch was drawn with.
TEST_F(DrawShortcutsTest, ShortcutsAreTakenOnlyWhereTheyGiveTheSamePixels) {
  TGlRecorder rec(TGlRecorder::kNoContext, kScreenW, kScreenH);
  TGlStateCache::DestroyCurrent();  // read afresh from the recorder's context
  TRenderer* r = Renderer();
  for (const TCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    auto t = RandomPicture(c.alphaTexture, 1);
    auto other = RandomPicture(false, 2);
    ASSERT_TRUE(r->BeginDraw());
    ASSERT_TRUE(r->Begin2d());
    c.draw(r, t, other);
    r->End2d();
    r->EndDraw(false);
    const TGlApi& gl = jxGl();
    GLint mag = 0, min = 0;
    gl.GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
    gl.GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
    const GLint want = c.nearest ? GL_NEAREST : GL_LINEAR;
    EXPECT_EQ(mag, want);
    EXPECT_EQ(min, want);
    EXPECT_EQ(gl.IsEnabled(GL_BLEND) == GL_FALSE, c.noBlend);
  }
}

// The shortcut changes what is applied for one draw, never what the effect
// wants: the texture keeps its wanted sampling and its sampling generation,
// so the renderer's record of what it committed stays true, and the next
// batch of the same texture that is not exact samples linearly again.
TEST_F(DrawShortcutsTest, AnExactBatchLeavesTheWantedSamplingAlone) {
  TGlRecorder rec(TGlRecorder::kNoContext, kScreenW, kScreenH);
  TGlStateCache::DestroyCurrent();
  TRenderer* r = Renderer();
  auto t = RandomPicture(false, 1);
  auto other = RandomPicture(false, 2);
  TGLESTextureData* data = t->GetTextureData();
  const TGlApi& gl = jxGl();
  auto boundMag = [&] {
    GLint v = 0;
    gl.GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &v);
    return v;
  };
  GLint bound = 0;

  ASSERT_TRUE(r->BeginDraw());
  ASSERT_TRUE(r->Begin2d());
  Rect(r, t, 0, 0, kTexW, kTexH);
  const uint32_t generation = data->GetSamplingGeneration();
  r->GetData()->Flush();  // draws the exact batch
  Rect(r, other, 50, 0, kTexW, kTexH);
  gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(static_cast<GLuint>(bound), data->GetGlTexture());
  EXPECT_EQ(boundMag(), GL_NEAREST);
  EXPECT_EQ(data->GetWantedParameter(0), GL_LINEAR);
  EXPECT_EQ(data->GetWantedParameter(1), GL_LINEAR);
  EXPECT_EQ(data->GetSamplingGeneration(), generation);

  Rect(r, t, 0, 50, 2 * kTexW, 2 * kTexH);
  r->GetData()->Flush();  // the other texture's run, then this one
  Rect(r, other, 100, 100, 2 * kTexW, kTexH);
  gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(static_cast<GLuint>(bound), data->GetGlTexture());
  EXPECT_EQ(boundMag(), GL_LINEAR);
  EXPECT_EQ(data->GetSamplingGeneration(), generation);
  r->End2d();
  r->EndDraw(false);
}

}  // namespace
}  // namespace jxtest
