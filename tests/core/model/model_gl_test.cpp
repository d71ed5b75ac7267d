// Meshes drawn through Mesa's OpenGL ES 1.1, headless, the pixels read back:
// vertex colours as the engine packs them, and meshes placed by the bones of
// a skeleton.
#include <gtest/gtest.h>

#include <vector>

#include "core/model/model_fixture.h"
#include "core/model/skeleton.h"
#include "core/model/skin_mesh.h"
#include "support/gl_test_support.h"
#include "support/pixel_colours.h"

namespace {

using namespace CV52;
using jxtest::kBlack;
using jxtest::kRed;
using modeltest::AxisAngle;

class ModelGlTest : public jxtest::GlTest {
 protected:
  // A frame with a 2D pass open over a black screen, the 2D effect on a
  // white texture so that vertex colours show as they are.
  TRenderer* Open() {
    TRenderer* r = Renderer();
    EXPECT_TRUE(r->BeginDraw());
    ClearScreen(0, 0, 0, 1);
    EXPECT_TRUE(r->Begin2d());
    r->GetDefault2dEffect()->SetTexture(Texture(jxtest::kWhite));
    return r;
  }
  void Close(TRenderer* r) {
    r->End2d();
    r->EndDraw(true);
  }
};

// A red square of lit vertices over (x, y) .. (x + 20, y + 20) as a fan.
std::shared_ptr<TMeshImpl> ModelGlSquare(float x, float y) {
  return modeltest::LitMesh({TVec3(x, y, 0), TVec3(x + 20, y, 0), TVec3(x + 20, y + 20, 0), TVec3(x, y + 20, 0)},
                            {0, 1, 2, 3}, TRenderer::kTriangleFan, TColor32(255, 0, 0, 255));
}

TEST_F(ModelGlTest, ALitTriangleShowsItsVertexColour) {
  TRenderer* r = Open();
  auto mesh = modeltest::LitMesh({TVec3(10, 10, 0), TVec3(60, 10, 0), TVec3(10, 60, 0)}, {0, 1, 2},
                                 TRenderer::kTriangles, TColor32(255, 0, 0, 255));
  mesh->Draw();
  Close(r);
  EXPECT_EQ(Pixel(20, 20), kRed);
  EXPECT_EQ(Pixel(55, 55), kBlack);
}

TEST_F(ModelGlTest, ABoneCarriesARigidMeshWhereItsMatrixPutsIt) {
  // Bone "arm": a quarter turn about z, then 100 right and 150 down; the
  // bone "dup" twice, the later 200 right.
  TMat4 arm;
  AxisAngle(TVec3(0, 0, 1), 1.5707963f).ToMatrix(arm);
  arm.m[0][3] = 100;
  arm.m[1][3] = 150;
  TSkeleton skeleton(str("sk"), {TBone(str("a"), str("arm"), TBone::kNoParent, arm),
                                 TBone(str("d1"), str("dup"), TBone::kNoParent, modeltest::Translation(0, 300, 0)),
                                 TBone(str("d2"), str("dup"), TBone::kNoParent, modeltest::Translation(200, 0, 0))});
  auto square = ModelGlSquare(10, 20);  // centre (20, 30)
  // The test's own maths: the column-vector point transform of the bone,
  // then the world's own move of (0, 200) as a row vector's translation.
  const TVec3 moved = arm * TVec3(20, 30, 0);
  const TMat4 world(TVec4(1, 0, 0, 0), TVec4(0, 1, 0, 0), TVec4(0, 0, 1, 0), TVec4(0, 200, 0, 1));

  struct {
    const char* id;
    TVec3 centre;  // where the square's centre lands
  } const kCases[] = {
      {"arm", TVec3(moved.x, moved.y + 200, 0)},
      {"dup", TVec3(220, 230, 0)},
      {"nobody", TVec3(20, 230, 0)},
      {"", TVec3(20, 230, 0)},
  };
  for (const auto& c : kCases) {
    TRenderer* r = Open();
    r->SetWorldMatrix(world);
    skeleton.Draw(square, str(c.id));
    EXPECT_TRUE(r->GetWorldMatrix() == world) << c.id;
    Close(r);
    const uint32_t x = static_cast<uint32_t>(c.centre.x), y = static_cast<uint32_t>(c.centre.y);
    EXPECT_EQ(Pixel(x, y), kRed) << c.id;
    // The square is 20 across whichever way it turned: 15 off the centre is
    // outside it.
    EXPECT_EQ(Pixel(x + 15, y), kBlack) << c.id;
    EXPECT_EQ(Pixel(x, y + 15), kBlack) << c.id;
    if (c.centre.x != 20) {
      EXPECT_EQ(Pixel(20, 230), kBlack) << c.id;
    }
  }
}

TEST_F(ModelGlTest, ASkinnedMeshDrawsItsBindPoseUntilPosed) {
  auto base = ModelGlSquare(10, 10);  // centre (20, 20)
  TSkinMesh::TVertexSkinInfo follow;
  follow.mBones[0] = 0;
  auto skin = std::make_shared<TSkinMesh>(str("skin"), base, std::vector<TSkinMesh::TVertexSkinInfo>(4, follow),
                                          std::vector<TMat4>{TMat4()}, std::vector<str>{str("b0")});
  TSkeleton skeleton(str("sk"), modeltest::RootBones({TVec3(100, 0, 0)}));

  TRenderer* r = Open();
  skin->Draw();
  Close(r);
  EXPECT_EQ(Pixel(20, 20), kRed);
  EXPECT_EQ(Pixel(120, 20), kBlack);

  r = Open();
  skeleton.Draw(skin, str());  // posed by the skeleton, then drawn
  Close(r);
  EXPECT_EQ(Pixel(20, 20), kBlack);
  EXPECT_EQ(Pixel(120, 20), kRed);
}

}  // namespace
