// Silhouettes: where the facing value changes sign inside each triangle, and
// the screen-space band drawn along that segment.
#include <GLES/gl.h>

#include <cmath>

#include "base/debug.h"
#include "support/gl_test_support.h"

namespace jxtest {
namespace {

class SilhouetteTest : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    mRenderer = Renderer();
    // World and view identity (the eye at the origin), projection identity:
    // x and y from -1 to 1 cover the 320 x 480 viewport.
    mRenderer->SetWorldMatrix(TMat4::IDENTITY);
    mRenderer->SetViewMatrix(TMat4::IDENTITY);
    mRenderer->SetProjectionMatrix(TMat4::IDENTITY);
  }

  // A vertex whose facing value is `facing` (1 towards the eye, -1 away, 0
  // edge-on): the normal is along, against or across the line of sight.
  static TVert V(float x, float y, float z, float facing) {
    TVec3 p(x, y, z);
    TVec3 along = p;
    along.Normalize();
    TVec3 across = CrossProduct(along, TVec3(0, 0, 1));
    if (across.Length() == 0.0f) across = CrossProduct(along, TVec3(0, 1, 0));
    across.Normalize();
    const TVec3 n = facing == 0.0f ? across : along * facing;
    return TVert{p, n, TVec2(0, 0)};
  }

  TRenderer* mRenderer = nullptr;
};

TEST_F(SilhouetteTest, OneCornerFacingTheEyeGivesABandAcrossTheTriangle) {
  TVert tri[3] = {V(0, 0.5f, 0.5f, 1), V(-0.5f, -0.5f, 0.5f, -1), V(0.5f, -0.5f, 0.5f, -1)};
  TSilhouette silhouette(4.0f, TColor(1, 0, 0, 1));
  uint32_t count = 99;
  TTransformedLitVert* band = silhouette.Build(tri, 3, nullptr, 0, &count);
  ASSERT_EQ(count, 6u);
  ASSERT_NE(band, nullptr);
  // Crossings halfway along the edges that leave corner 0: (-0.25, 0) and
  // (0.25, 0), on screen (120, 240) and (200, 240); the band is 4 pixels high.
  const float expected[6][2] = {{120, 238}, {120, 242}, {200, 242}, {200, 242}, {200, 238}, {120, 238}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(band[i].mPosition.x, expected[i][0], 1e-3f) << i;
    EXPECT_NEAR(band[i].mPosition.y, expected[i][1], 1e-3f) << i;
    EXPECT_NEAR(band[i].mPosition.z, 0.5f, 1e-6f);
    EXPECT_EQ(band[i].mColor.mColor, 0xFFFF0000u);
    EXPECT_EQ(band[i].mUV.x, 0.0f);
  }
}

TEST_F(SilhouetteTest, FacingValuesDecideWhichTrianglesCarryAnEdge) {
  TSilhouette silhouette(2.0f, TColor(0, 0, 0, 1));
  struct {
    float f0, f1, f2;
    uint32_t vertices;
  } const kCases[] = {
      {1, 1, 1, 0},    // all facing
      {-1, -1, -1, 0}, // all away
      {0, 0, -1, 6},   // 0 counts as facing: edges 1-2 and 2-0 cross
      {1, -1, 1, 6},
      {0, -1, -1, 0},  // both crossings at corner 0: a segment of no length
  };
  for (const auto& c : kCases) {
    TVert tri[3] = {V(0, 0.5f, 0.5f, c.f0), V(-0.5f, -0.5f, 0.5f, c.f1), V(0.5f, -0.5f, 0.5f, c.f2)};
    uint32_t count = 99;
    silhouette.Build(tri, 3, nullptr, 0, &count);
    EXPECT_EQ(count, c.vertices) << c.f0 << " " << c.f1 << " " << c.f2;
  }
  uint32_t count = 99;
  EXPECT_EQ(silhouette.Build(nullptr, 0, nullptr, 0, &count), nullptr);
  EXPECT_EQ(count, 0u);
}

TEST_F(SilhouetteTest, IndicesChooseWholeTrianglesOnly) {
  TDbgCapture log;
  TVert mesh[6] = {V(0, 0.5f, 0.5f, 1),  V(-0.5f, -0.5f, 0.5f, -1), V(0.5f, -0.5f, 0.5f, -1),
                   V(0, -0.2f, 0.5f, 1), V(-0.4f, 0.6f, 0.5f, -1),  V(0.4f, 0.6f, 0.5f, -1)};
  TSilhouette silhouette(2.0f, TColor(0, 0, 0, 1));
  uint32_t count = 0;
  const uint16_t both[6] = {0, 1, 2, 3, 4, 5};
  silhouette.Build(mesh, 6, both, 6, &count);
  EXPECT_EQ(count, 12u);
  silhouette.Build(mesh, 6, both, 4, &count);  // a trailing partial triangle
  EXPECT_EQ(count, 6u);
  const uint16_t outside[6] = {0, 1, 2, 3, 4, 60};
  silhouette.Build(mesh, 6, outside, 6, &count);
  EXPECT_EQ(count, 6u);
  EXPECT_TRUE(log.Contains("1 triangle(s) name vertices beyond the 6 of the mesh"));
}

TEST_F(SilhouetteTest, EachBuildOverwritesTheSharedAnswer) {
  TSilhouette silhouette(2.0f, TColor(0, 0, 0, 1));
  TVert a[3] = {V(0, 0.5f, 0.5f, 1), V(-0.5f, -0.5f, 0.5f, -1), V(0.5f, -0.5f, 0.5f, -1)};
  TVert b[3] = {V(0, 0.9f, 0.5f, 1), V(-0.5f, -0.9f, 0.5f, -1), V(0.5f, -0.9f, 0.5f, -1)};
  uint32_t count = 0;
  TTransformedLitVert* first = silhouette.Build(a, 3, nullptr, 0, &count);
  const float y = first[0].mPosition.y;
  TTransformedLitVert* second = silhouette.Build(b, 3, nullptr, 0, &count);
  EXPECT_EQ(first, second);
  EXPECT_NE(second[0].mPosition.y, y);

  // Many edges at once grow the shared array past its first 50 vertices.
  std::vector<TVert> many;
  for (int i = 0; i < 40; ++i) many.insert(many.end(), std::begin(a), std::end(a));
  silhouette.Build(many.data(), static_cast<uint32_t>(many.size()), nullptr, 0, &count);
  EXPECT_EQ(count, 240u);
  EXPECT_GE(TSilhouette::mNumSilhouetteVerts, 240u);
  TSilhouette::ReleaseStaticBuffers();
  EXPECT_EQ(TSilhouette::mSilhouetteVerts, nullptr);
  EXPECT_EQ(TSilhouette::mNumVerts, 0u);
}

TEST_F(SilhouetteTest, EndPointsAtInfinityAreSkipped) {
  // w = z: crossing points in the plane z = 0 have w = 0.
  TMat4 perspective;
  perspective.m[2][3] = 1.0f;
  perspective.m[3][3] = 0.0f;
  mRenderer->SetProjectionMatrix(perspective);
  TSilhouette silhouette(2.0f, TColor(0, 0, 0, 1));
  TVert flat[3] = {V(0, 0.5f, 0, 1), V(-0.5f, -0.5f, 0, -1), V(0.5f, -0.5f, 0, -1)};
  uint32_t count = 99;
  silhouette.Build(flat, 3, nullptr, 0, &count);
  EXPECT_EQ(count, 0u);
  TVert deep[3] = {V(0, 0.5f, 2, 1), V(-0.5f, -0.5f, 2, -1), V(0.5f, -0.5f, 2, -1)};
  silhouette.Build(deep, 3, nullptr, 0, &count);
  EXPECT_EQ(count, 6u);
}

TEST_F(SilhouetteTest, InkingDrawsTheBandInTheInkColour) {
  // The inking effect as the second pass of the 2D effect: in a 2D pass
  // positions are viewport pixels, so the band lands where the crossing
  // points are.
  auto ink = TInkingEffect::Create();
  ink->mInkColor = TColor(0, 1, 0, 1);
  ink->mInkWidth = 6.0f;
  mRenderer->GetDefault2dEffect()->mNext = ink;
  ASSERT_TRUE(mRenderer->BeginDraw());
  ClearScreen(0, 0, 0, 1);
  ASSERT_TRUE(mRenderer->Begin2d());
  mRenderer->GetDefault2dEffect()->SetTexture(nullptr);
  // z = 0.5 so the band passes the depth test of the 3D defaults.
  TVert tri[3] = {V(160, 100, 0.5f, 1), V(100, 300, 0.5f, -1), V(220, 300, 0.5f, -1)};
  mRenderer->DrawVertices(TRenderer::kTriangles, TVertexSet(tri, 3));
  mRenderer->End2d();
  mRenderer->EndDraw(true);
  mRenderer->GetDefault2dEffect()->mNext.reset();
  // Crossings at (130, 200) and (190, 200): a 6-pixel band between them.
  EXPECT_EQ(Pixel(160, 200), 0x00FF00FFu);
  EXPECT_EQ(Pixel(135, 198), 0x00FF00FFu);
  EXPECT_NE(Pixel(160, 195), 0x00FF00FFu);  // the mesh itself, drawn by the first pass
  EXPECT_EQ(Pixel(195, 200), 0x000000FFu);
}

}  // namespace
}  // namespace jxtest
