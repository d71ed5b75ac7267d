// Draw batching: how many GL draw calls reach Mesa (counted by the
// recorder) and what they draw (pixels read back).
#include <GLES/gl.h>

#include <cmath>
#include <cstring>

#include "base/debug.h"
#include "core/render/recorder/glrecorder.h"
#include "support/gl_test_support.h"

namespace jxtest {
namespace {

class BatchTest : public GlTest {
 protected:
  // Renderer, recorder and an open 2D pass on a black screen.
  TRenderer* Open() {
    TRenderer* r = Renderer();
    mRec.reset();  // recorders nest: the old one goes before the new one comes
    mRec = std::make_unique<TGlRecorder>(TGlRecorder::kForward);
    EXPECT_TRUE(r->BeginDraw());
    ClearScreen(0, 0, 0, 1);
    EXPECT_TRUE(r->Begin2d());
    mRec->Reset();
    return r;
  }
  void Close(TRenderer* r) {
    r->End2d();
    r->EndDraw(true);
  }
  void TearDown() override {
    mRec.reset();
    GlTest::TearDown();
  }
  uint64_t Draws() const { return mRec->Counts().mDrawCalls; }
  TDrawCache* Cache(TRenderer* r) { return r->GetData()->mDrawCache; }

  std::unique_ptr<TGlRecorder> mRec;
};

TEST_F(BatchTest, TwoQuadsOfOneTextureAreOneDrawOfTwelveVertices) {
  TRenderer* r = Open();
  auto red = Texture(kRed);
  Sprite(r, red, 0, 0, 10, 10);
  Sprite(r, red, 20, 0, 10, 10);
  EXPECT_EQ(Draws(), 0u);
  Close(r);
  EXPECT_EQ(Draws(), 1u);
  EXPECT_EQ(mRec->Counts().mVertices, 12u);
  EXPECT_EQ(Pixel(5, 5), kRed);
  EXPECT_EQ(Pixel(25, 5), kRed);
  EXPECT_EQ(Pixel(15, 5), kBlack);
}

// A second texture starts a run of its own in the same batch: both runs go
// to GL in one upload when the batch is drawn, one draw each, in order.
TEST_F(BatchTest, ASecondTextureStartsItsOwnRunOfTheBatch) {
  TRenderer* r = Open();
  auto red = Texture(kRed);
  auto green = Texture(kGreen);
  Sprite(r, red, 0, 0, 10, 10);
  EXPECT_EQ(Draws(), 0u);
  Sprite(r, green, 20, 0, 10, 10);
  EXPECT_EQ(Draws(), 0u);
  EXPECT_EQ(Cache(r)->GetRunCount(), 1u);
  Close(r);
  EXPECT_EQ(Draws(), 2u);
  EXPECT_EQ(mRec->Counts().mVertices, 12u);
  EXPECT_EQ(mRec->Calls(EGlFunc::BufferData), 1u);
  EXPECT_EQ(Pixel(5, 5), kRed);
  EXPECT_EQ(Pixel(25, 5), kGreen);
}

// A 4 x 4 surface texture of one TColor32 word, drawn through DrawSprite.
std::shared_ptr<TSurfaceTexture> Surface(uint32_t word) {
  auto t = TSurfaceTexture::Create(4, 4, true, TTexture::kTypePlain, true, false, str());
  const std::vector<TColor32> px(16, TColor32(word));
  if (t) t->GetTextureData()->FillSurface(4, 4, px.data());
  return t;
}

// A 10 x 10 sprite centred at (x, y).
void Draw(TSurfaceTexture& t, float x, float y) { t.DrawSprite(TDrawSpec(TVec2(x, y), 1.0f, 2.5f, 0)); }

// Sprites whose texture changes every time, three places each painted four
// times: each place shows the texture drawn there last, every sprite is a
// draw of its own, and the batch reaches GL in one upload.
TEST_F(BatchTest, SpritesOfTexturesTakingTurnsAreDrawnInTheirOrder) {
  std::shared_ptr<TSurfaceTexture> t[3] = {Surface(0xFFFF0000u), Surface(0xFF00FF00u), Surface(0xFF0000FFu)};
  ASSERT_TRUE(t[0] && t[1] && t[2]);
  const uint32_t colour[3] = {kRed, kGreen, 0x0000FFFFu};
  TRenderer* r = Open();
  for (int pass = 0; pass < 4; ++pass)
    for (int place = 0; place < 3; ++place) Draw(*t[(place + pass + 1) % 3], 10.0f + 20.0f * place, 10.0f);
  EXPECT_EQ(Draws(), 0u);
  EXPECT_EQ(Cache(r)->GetRunCount(), 11u);
  Close(r);
  EXPECT_EQ(Draws(), 12u);
  EXPECT_EQ(mRec->Calls(EGlFunc::BufferData), 1u);
  EXPECT_EQ(mRec->Counts().mRedundant, 0u) << ::testing::PrintToString(mRec->RedundantLog());
  for (int place = 0; place < 3; ++place)
    EXPECT_EQ(Pixel(10u + 20u * static_cast<uint32_t>(place), 10), colour[(place + 4) % 3]) << place;
}

// A texture drawn in an earlier run of the batch that changes its pixels,
// or goes, before the batch is drawn: what waits for it is drawn first, so
// the earlier sprite shows what it was drawn with.
TEST_F(BatchTest, ATextureThatChangesOrGoesDrawsItsWaitingRunFirst) {
  auto green = Surface(0xFF00FF00u);
  ASSERT_TRUE(green);
  for (bool goes : {false, true}) {
    SCOPED_TRACE(goes ? "destroyed" : "filled anew");
    auto red = Surface(0xFFFF0000u);
    ASSERT_TRUE(red);
    TRenderer* r = Open();
    Draw(*red, 10, 10);
    Draw(*green, 30, 10);
    EXPECT_EQ(Draws(), 0u);
    if (goes) {
      red.reset();
    } else {
      const std::vector<TColor32> blue(16, TColor32(0xFF0000FFu));
      red->GetTextureData()->FillSurface(4, 4, blue.data());
    }
    EXPECT_EQ(Draws(), 2u);
    if (red) Draw(*red, 50, 10);
    Close(r);
    EXPECT_EQ(Pixel(10, 10), kRed);
    EXPECT_EQ(Pixel(30, 10), kGreen);
    EXPECT_EQ(Pixel(50, 10), goes ? kBlack : 0x0000FFFFu);
    TRenderer::ShutDown();
  }
}

TEST_F(BatchTest, SpritesOfOneTextureTakeOneDrawPer199) {
  auto red = Texture(kRed);
  {
    // The texture's first use applies its sampling settings once, some of
    // which GL already holds; from then on nothing is set twice.
    TRenderer* r = Open();
    Sprite(r, red, 0, 0, 8, 8);
    Close(r);
  }
  for (int n : {1, 199, 200, 398, 1000}) {
    TRenderer* r = Open();
    for (int i = 0; i < n; ++i) Sprite(r, red, static_cast<float>(i % 32) * 10, static_cast<float>(i / 32) * 10, 8, 8);
    Close(r);
    EXPECT_EQ(Draws(), static_cast<uint64_t>((n + 198) / 199)) << n << " sprites";
    EXPECT_EQ(mRec->Counts().mVertices, static_cast<uint64_t>(n) * 6) << n << " sprites";
    EXPECT_EQ(mRec->Counts().mRedundant, 0u) << ::testing::PrintToString(mRec->RedundantLog());
    EXPECT_EQ(Pixel(static_cast<uint32_t>((n - 1) % 32) * 10 + 4, static_cast<uint32_t>((n - 1) / 32) * 10 + 4), kRed);
    TRenderer::ShutDown();
  }
}

// Quads (x, 0) .. (x + 1, 1) along a row as a triangle list.
std::vector<TTransformedLitVert> Strip(int quads, float y) {
  std::vector<TTransformedLitVert> v(static_cast<size_t>(quads) * 6);
  for (int q = 0; q < quads; ++q) {
    TTransformedLitVert quad[4];
    Quad(quad, static_cast<float>(q % 320), y + static_cast<float>(q / 320), 1, 1);
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i) v[static_cast<size_t>(q) * 6 + i] = quad[order[i]];
  }
  return v;
}

TEST_F(BatchTest, SetsAboveTheBatchLimitAreDrawnOnTheirOwn) {
  TDbgCapture log;
  TRenderer* r = Open();
  r->GetDefault2dEffect()->SetTexture(Texture(kRed));

  std::vector<TTransformedLitVert> fits = Strip(199, 0);  // 1194 vertices
  r->DrawVertices(TRenderer::kTriangles, TVertexSet(fits.data(), static_cast<uint32_t>(fits.size())));
  EXPECT_EQ(Cache(r)->GetVertexLimit(), 1194u);
  EXPECT_EQ(Draws(), 0u);
  EXPECT_TRUE(Cache(r)->IsPending());

  // A text run of 200 glyph quads: 1200 vertices.
  std::vector<TTransformedLitVert> run = Strip(200, 10);
  r->DrawVertices(TRenderer::kTriangles, TVertexSet(run.data(), static_cast<uint32_t>(run.size())));
  EXPECT_EQ(Draws(), 2u);  // the batch first, then the run at once
  EXPECT_EQ(mRec->Counts().mVertices, 1194u + 1200u);
  EXPECT_EQ(log.Count("exceeds the batch limit"), 1u);

  r->DrawVertices(TRenderer::kTriangles, TVertexSet(run.data(), static_cast<uint32_t>(run.size())));
  EXPECT_EQ(log.Count("exceeds the batch limit"), 1u);  // said once
  Close(r);
  EXPECT_EQ(Pixel(198, 0), kRed);
  EXPECT_EQ(Pixel(199, 10), kRed);  // the 200th quad of the run
  EXPECT_EQ(Pixel(200, 10), kBlack);
}

TEST_F(BatchTest, OversizedSetOfAProxyPageStillGetsItsCoordinatesRemapped) {
  TRenderer* r = Open();
  auto page = TTestTexture::Make(2, 1, kBlack);
  mTextures.push_back(page);
  // Left texel red, right texel green; the proxy is the right half.
  const uint8_t texels[8] = {255, 0, 0, 255, 0, 255, 0, 255};
  page->Data()->WithBound([&] {
    jxGl().TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 2, 1, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  });
  r->GetDefault2dEffect()->mFiltering = TBasicEffect::kFilterNearest;
  r->GetDefault2dEffect()->mDirty = true;
  r->GetDefault2dEffect()->SetTexture(std::make_shared<TTestProxy>(page, 0.5f, 0.0f, 0.5f, 1.0f));
  std::vector<TTransformedLitVert> run = Strip(200, 0);
  r->DrawVertices(TRenderer::kTriangles, TVertexSet(run.data(), static_cast<uint32_t>(run.size())));
  Close(r);
  EXPECT_EQ(Pixel(0, 0), kGreen);
  EXPECT_EQ(Pixel(199, 0), kGreen);
  // The caller's vertices are untouched: the remap happens in a copy.
  EXPECT_EQ(run[0].mUV.x, 0.0f);
}

TEST_F(BatchTest, ProxiesOfOnePageShareABatchWithRemappedCoordinates) {
  TRenderer* r = Open();
  auto page = Texture(kRed, 64);
  auto left = std::make_shared<TTestProxy>(page, 0.0f, 0.0f, 0.5f, 0.25f);
  auto right = std::make_shared<TTestProxy>(page, 0.5f, 0.25f, 0.5f, 0.25f);
  Sprite(r, left, 0, 0, 10, 10);
  Sprite(r, right, 20, 0, 10, 10);
  EXPECT_EQ(Draws(), 0u);
  ASSERT_EQ(Cache(r)->GetVertexCount(), 12u);
  const auto* v = reinterpret_cast<const TTransformedLitVert*>(Cache(r)->GetVertexBytes());
  EXPECT_FLOAT_EQ(v[2].mUV.x, 0.5f);  // corner (1, 1) of the left window
  EXPECT_FLOAT_EQ(v[2].mUV.y, 0.25f);
  EXPECT_FLOAT_EQ(v[6].mUV.x, 0.5f);  // corner (0, 0) of the right window
  EXPECT_FLOAT_EQ(v[6].mUV.y, 0.25f);
  EXPECT_FLOAT_EQ(v[8].mUV.x, 1.0f);
  EXPECT_FLOAT_EQ(v[8].mUV.y, 0.5f);
  Close(r);
  EXPECT_EQ(Draws(), 1u);
}

TEST_F(BatchTest, AFanOfLitVerticesIsNotConvertedButDrawnAtOnce) {
  TRenderer* r = Open();
  r->GetDefault2dEffect()->SetTexture(Texture(kRed));
  Sprite(r, r->GetDefault2dEffect()->GetTexture(), 0, 0, 10, 10);
  TLitVert fan[4];
  const TVec3 p[4] = {TVec3(40, 0, 0), TVec3(50, 0, 0), TVec3(50, 10, 0), TVec3(40, 10, 0)};
  for (int i = 0; i < 4; ++i) fan[i] = TLitVert{p[i], TColor32(255, 255, 255, 255), TVec2(0, 0)};
  r->DrawVertices(TRenderer::kTriangleFan, TVertexSet(fan, 4));
  EXPECT_EQ(Draws(), 2u);
  EXPECT_FALSE(Cache(r)->IsPending());
  Close(r);
  EXPECT_EQ(Draws(), 2u);
  EXPECT_EQ(Pixel(45, 5), kRed);
}

TEST_F(BatchTest, IndexedBatchesOffsetTheirIndicesAndDropTrianglesThatPointOutside) {
  TDbgCapture log;
  TRenderer* r = Open();
  r->GetDefault2dEffect()->SetTexture(Texture(kRed));
  TTransformedLitVert quad[4];
  Quad(quad, 0, 0, 10, 10);

  Sprite(r, r->GetDefault2dEffect()->GetTexture(), 100, 0, 10, 10);  // unindexed
  const uint16_t first[6] = {0, 1, 2, 0, 2, 3};
  r->DrawIndexedVertices(TRenderer::kTriangles, TVertexSet(quad, 4), first, 6);
  EXPECT_EQ(Draws(), 1u);  // the unindexed batch went first
  EXPECT_TRUE(Cache(r)->IsIndexed());

  TTransformedLitVert tri[3];
  Quad(quad, 20, 0, 10, 10);
  tri[0] = quad[0];
  tri[1] = quad[1];
  tri[2] = quad[2];
  const uint16_t second[6] = {0, 1, 2, 0, 1, 9};  // the second triangle names vertex 9 of 3
  r->DrawIndexedVertices(TRenderer::kTriangles, TVertexSet(tri, 3), second, 6);
  EXPECT_EQ(log.Count("beyond the 3 of their set"), 1u);
  ASSERT_EQ(Cache(r)->GetIndexCount(), 9u);
  const uint16_t* idx = Cache(r)->GetIndices();
  EXPECT_EQ(idx[6], 4);
  EXPECT_EQ(idx[7], 5);
  EXPECT_EQ(idx[8], 6);

  // Drawn at once (a strip), a draw naming a vertex outside is dropped whole.
  const uint16_t strip[4] = {0, 1, 3, 7};
  r->DrawIndexedVertices(TRenderer::kTriangleStrip, TVertexSet(quad, 4), strip, 4);
  EXPECT_TRUE(log.Contains("index 7 at 3 is beyond the 4 vertices"));
  EXPECT_EQ(Draws(), 2u);  // only the flush of the indexed batch
  Close(r);
  EXPECT_EQ(Draws(), 2u);
  EXPECT_EQ(mRec->Counts().mVertices, 6u + 9u);
  EXPECT_EQ(Pixel(5, 5), kRed);
  EXPECT_EQ(Pixel(27, 2), kRed);
}

TEST_F(BatchTest, ABatchThatWouldOverflowIsDrawnFirst) {
  TRenderer* r = Open();
  r->GetDefault2dEffect()->SetTexture(Texture(kRed));
  std::vector<TTransformedLitVert> a(800), b(400);  // whole triangles only: 798 and 399
  for (auto* set : {&a, &b}) {
    std::vector<TTransformedLitVert> s = Strip(static_cast<int>(set->size() / 6) + 1, 0);
    std::memcpy(set->data(), s.data(), set->size() * sizeof(TTransformedLitVert));
  }
  r->DrawVertices(TRenderer::kTriangles, TVertexSet(a.data(), 800));
  EXPECT_EQ(Cache(r)->GetVertexCount(), 798u);
  r->DrawVertices(TRenderer::kTriangles, TVertexSet(b.data(), 400));  // 399 whole
  EXPECT_EQ(Draws(), 1u);
  EXPECT_EQ(mRec->Counts().mVertices, 798u);
  EXPECT_EQ(Cache(r)->GetVertexCount(), 399u);
  Close(r);
}

TEST_F(BatchTest, EachEffectOfAChainDrawsTheSameVerticesInItsOwnBatch) {
  TRenderer* r = Renderer();
  auto second = T2dEffect::Create();
  second->SetTexture(Texture(kGreen));
  second->mBlendMode = TEffect::kBlendAdd;
  r->GetDefault2dEffect()->mNext = second;
  TGlRecorder rec(TGlRecorder::kForward);
  ASSERT_TRUE(r->BeginDraw());
  ClearScreen(0, 0, 0, 1);
  ASSERT_TRUE(r->Begin2d());
  rec.Reset();
  Sprite(r, Texture(kRed), 0, 0, 10, 10);
  EXPECT_EQ(rec.Counts().mDrawCalls, 1u);  // the first pass is drawn before the second
  r->End2d();
  r->EndDraw(true);
  EXPECT_EQ(rec.Counts().mDrawCalls, 2u);
  EXPECT_EQ(rec.Counts().mVertices, 12u);
  EXPECT_EQ(Pixel(5, 5), 0xFFFF00FFu);  // red, then green added
  r->GetDefault2dEffect()->mNext.reset();
}

// The batch keeps its colours in GL's byte order, whichever way a quad came
// in: a fan turned into triangles, a triangle list copied, or a sprite
// written straight into it. All three share one draw and keep their tints.
TEST_F(BatchTest, EveryWayIntoTheBatchKeepsItsColour) {
  TRenderer* r = Open();
  auto white = TSurfaceTexture::Create(4, 4, true, TTexture::kTypePlain, true, false, str());
  ASSERT_TRUE(white);
  const std::vector<TColor32> px(16, TColor32(0xFFFFFFFFu));
  white->GetTextureData()->FillSurface(4, 4, px.data());
  r->GetDefault2dEffect()->SetTexture(white);

  TTransformedLitVert fan[4];
  Quad(fan, 0, 0, 10, 10, 1.0f, TColor(1.0f, 0.5f, 0.0f, 1));
  r->DrawVertices(TRenderer::kTriangleFan, TVertexSet(fan, 4));
  TTransformedLitVert quad[4];
  Quad(quad, 20, 0, 10, 10, 1.0f, TColor(0.0f, 0.25f, 1.0f, 1));
  TTransformedLitVert list[6] = {quad[0], quad[1], quad[2], quad[0], quad[2], quad[3]};
  r->DrawVertices(TRenderer::kTriangles, TVertexSet(list, 6));
  TDrawSpec spec(TVec2(45, 5), 1.0f, 2.5f, 0);
  spec.mTint = TColor(0.5f, 1.0f, 0.25f, 1);
  white->DrawSprite(spec);
  EXPECT_EQ(Draws(), 0u);
  EXPECT_EQ(Cache(r)->GetVertexCount(), 18u);
  Close(r);
  EXPECT_EQ(Draws(), 1u);
  EXPECT_EQ(Pixel(5, 5), 0xFF7F00FFu);
  EXPECT_EQ(Pixel(25, 5), 0x003FFFFFu);
  EXPECT_EQ(Pixel(45, 5), 0x7FFF3FFFu);
}

// Between two sprites of one texture, another user of the back end wants
// other state (blending off here) without touching the effect: the second
// sprite notices and commits the effect's state again, so both blend.
TEST_F(BatchTest, StateWantedBetweenTwoSpritesIsPutBackForTheSecond) {
  TRenderer* r = Open();
  ClearScreen(0, 0, 1, 1);
  auto red = TSurfaceTexture::Create(4, 4, true, TTexture::kTypePlain, true, false, str());
  ASSERT_TRUE(red);
  const std::vector<TColor32> px(16, TColor32(0xFFFF0000u));
  red->GetTextureData()->FillSurface(4, 4, px.data());
  red->DrawSprite(TDrawSpec(TVec2(5, 5), 0.5f, 2.5f, 0));
  r->GetImpl()->SetBlendMode(TEffect::kBlendOff);
  red->DrawSprite(TDrawSpec(TVec2(25, 5), 0.5f, 2.5f, 0));
  Close(r);
  EXPECT_EQ(Draws(), 1u);
  for (uint32_t x : {5u, 25u}) {
    const uint32_t p = Pixel(x, 5);
    EXPECT_NEAR(static_cast<int>(p >> 24), 0x80, 1) << x;
    EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 0x80, 1) << x << ": the blue behind shows through";
  }
}

TEST(CopyVerticesForGl, ColourWordsBecomeRgbaBytesAndNothingElseChanges) {
  TLitVert lit[2] = {{TVec3(1, 2, 3), TColor32(0x11, 0x22, 0x33, 0x44), TVec2(0.5f, 0.25f)},
                     {TVec3(4, 5, 6), TColor32(0xFF, 0x00, 0x80, 0x01), TVec2(1, 0)}};
  TLitVert litOut[2];
  jxCopyVerticesForGl(litOut, lit, TVertexSet::kLitVert, 2);
  TPreScaledTransformedLitVert pre[1] = {{TVec3(7, 8, 9), 3.5f, TColor32(0x01, 0x02, 0x03, 0x04), TVec2(0.75f, 1)}};
  TPreScaledTransformedLitVert preOut[1];
  jxCopyVerticesForGl(preOut, pre, TVertexSet::kPreScaledTransformedLitVert, 1);
  TVert plain[1] = {{TVec3(1, 2, 3), TVec3(0, 0, 1), TVec2(0.5f, 0.5f)}};
  TVert plainOut[1];
  jxCopyVerticesForGl(plainOut, plain, TVertexSet::kVert, 1);

  auto bytes = [](const TColor32& c) {
    uint8_t b[4];
    std::memcpy(b, &c, 4);
    return std::vector<uint8_t>(b, b + 4);
  };
  EXPECT_EQ(bytes(litOut[0].mColor), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
  EXPECT_EQ(bytes(litOut[1].mColor), (std::vector<uint8_t>{0xFF, 0x00, 0x80, 0x01}));
  EXPECT_EQ(bytes(preOut[0].mColor), (std::vector<uint8_t>{0x01, 0x02, 0x03, 0x04}));
  EXPECT_EQ(litOut[1].mPosition.y, 5.0f);
  EXPECT_EQ(litOut[0].mUV.y, 0.25f);
  EXPECT_EQ(preOut[0].mUnused, 3.5f);
  EXPECT_EQ(preOut[0].mUV.x, 0.75f);
  EXPECT_EQ(std::memcmp(plainOut, plain, sizeof plain), 0);
}

// The sprite's colour in GL's order is each channel as jxVertexByte makes
// it, for every kind of value a tint or an alpha can hold.
TEST(GlVertexColour, EachChannelIsItsVertexByte) {
  const float kValues[] = {0.0f, -0.0f, 1.0f, 0.5f, 0.25f, 1.01f, -0.01f, 254.5f / 255.0f, 1e-9f, 2.0f,
                           NAN,  INFINITY, -INFINITY, 0.999f};
  for (float a : kValues) {
    for (float c : kValues) {
      const TColor tint(c, a, 1.0f - c, 0.3f);
      const uint32_t word = jxGlVertexColour(a, tint).mColor;
      uint8_t b[4];
      std::memcpy(b, &word, 4);
      EXPECT_EQ(b[0], jxVertexByte(tint.red)) << c << " " << a;
      EXPECT_EQ(b[1], jxVertexByte(tint.green)) << c << " " << a;
      EXPECT_EQ(b[2], jxVertexByte(tint.blue)) << c << " " << a;
      EXPECT_EQ(b[3], jxVertexByte(a)) << c << " " << a;
    }
  }
}

TEST(CreateVertsFromRect, BytesAreHeldToTheirRange) {
  TTransformedLitVert v[4];
  const TVec2 corners[4] = {TVec2(0, 0), TVec2(4, 0), TVec2(4, 2), TVec2(0, 2)};
  const TVec2 uv[2] = {TVec2(0.25f, 0.5f), TVec2(0.75f, 1.0f)};
  struct {
    float alpha;
    TColor tint;
    uint32_t word;
  } const kCases[] = {
      {1.5f, TColor(1, 1, 1, 1), 0xFFFFFFFFu},
      {-0.2f, TColor(1, 1, 1, 1), 0x00FFFFFFu},
      {1.0f, TColor(1.01f, -0.01f, 0.5f, 1), 0xFFFF007Fu},
      {0.5f, TColor(NAN, 2.0f, 0.0f, 1), 0x7F00FF00u},
  };
  for (const auto& c : kCases) {
    CreateVertsFromRect(v, corners, uv, c.alpha, c.tint);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i].mColor.mColor, c.word) << c.alpha;
  }
  EXPECT_EQ(v[2].mPosition.x, 4.0f);
  EXPECT_EQ(v[2].mPosition.z, 0.1f);
  EXPECT_EQ(v[1].mUV.x, 0.75f);
  EXPECT_EQ(v[1].mUV.y, 0.5f);
  EXPECT_EQ(v[3].mUV.x, 0.25f);
  EXPECT_EQ(v[3].mUV.y, 1.0f);

  TVec2 moved[4] = {TVec2(0, 0), TVec2(4, 0), TVec2(4, 2), TVec2(0, 2)};
  TMat3 turn = TMat3::GetRotation(1.5707964f);
  CreateVertsFromRect(TVec2(100, 50), v, moved, uv, turn, 1.0f, TColor(1, 1, 1, 1));
  EXPECT_NEAR(moved[1].x, 0.0f, 1e-5f);  // corners are transformed in place
  EXPECT_NEAR(moved[1].y, 4.0f, 1e-5f);
  EXPECT_NEAR(v[1].mPosition.x, 100.0f, 1e-4f);
  EXPECT_NEAR(v[1].mPosition.y, 54.0f, 1e-4f);
}

}  // namespace
}  // namespace jxtest
