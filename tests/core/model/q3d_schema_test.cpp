// The model file's message classes as generated from the schema: every
// message answers its full type name, and every enum field reads 1 while
// absent.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/model/proto/q3dfile.pb.h"

namespace {

// The pointer is shared because a vector built from a braced list copies its elements, which a
// unique_ptr would not allow.
struct SQ3dTypeNameCase {
  std::shared_ptr<google::protobuf::MessageLite> message;
  const char* fullName;
};

// The message type is given explicitly at each call, as nothing in the arguments could reveal it.
// The instance is then held as MessageLite, so the test reaches every class through the same base.
template <typename T>
SQ3dTypeNameCase Q3dTypeNameCase(const char* fullName) {
  return {std::make_shared<T>(), fullName};
}

TEST(Q3dSchema, EveryMessageAnswersItsFullTypeName) {
  using namespace CvProtoBuf;
  // Nested messages have two spellings: the C++ class joins the names with an underscore,
  // Mesh_VertexData, while the type name uses a dot, Mesh.VertexData.
  const std::vector<SQ3dTypeNameCase> cases = {
      Q3dTypeNameCase<Vec2>("CvProtoBuf.Vec2"),
      Q3dTypeNameCase<Vec3>("CvProtoBuf.Vec3"),
      Q3dTypeNameCase<Vec4>("CvProtoBuf.Vec4"),
      Q3dTypeNameCase<Color>("CvProtoBuf.Color"),
      Q3dTypeNameCase<Quat>("CvProtoBuf.Quat"),
      Q3dTypeNameCase<Mat3>("CvProtoBuf.Mat3"),
      Q3dTypeNameCase<Mat4>("CvProtoBuf.Mat4"),
      Q3dTypeNameCase<Material>("CvProtoBuf.Material"),
      Q3dTypeNameCase<Camera>("CvProtoBuf.Camera"),
      Q3dTypeNameCase<Vertex>("CvProtoBuf.Vertex"),
      Q3dTypeNameCase<Mesh>("CvProtoBuf.Mesh"),
      Q3dTypeNameCase<Mesh_VertexData>("CvProtoBuf.Mesh.VertexData"),
      Q3dTypeNameCase<Skin>("CvProtoBuf.Skin"),
      Q3dTypeNameCase<Skin_VertexSkinData>("CvProtoBuf.Skin.VertexSkinData"),
      Q3dTypeNameCase<Skeleton>("CvProtoBuf.Skeleton"),
      Q3dTypeNameCase<Skeleton_Bone>("CvProtoBuf.Skeleton.Bone"),
      Q3dTypeNameCase<SkeletalAnimation>("CvProtoBuf.SkeletalAnimation"),
      Q3dTypeNameCase<SkeletalAnimation_AnimationChannel>("CvProtoBuf.SkeletalAnimation.AnimationChannel"),
      Q3dTypeNameCase<AbstractEffect>("CvProtoBuf.AbstractEffect"),
      Q3dTypeNameCase<BasicEffect>("CvProtoBuf.BasicEffect"),
      Q3dTypeNameCase<Effect2d>("CvProtoBuf.Effect2d"),
      Q3dTypeNameCase<Effect3d>("CvProtoBuf.Effect3d"),
      Q3dTypeNameCase<ToonShadingEffect>("CvProtoBuf.ToonShadingEffect"),
      Q3dTypeNameCase<InkingEffect>("CvProtoBuf.InkingEffect"),
      Q3dTypeNameCase<Effect>("CvProtoBuf.Effect"),
      Q3dTypeNameCase<Model>("CvProtoBuf.Model"),
      Q3dTypeNameCase<Model_MeshData>("CvProtoBuf.Model.MeshData"),
      Q3dTypeNameCase<Q3dFile>("CvProtoBuf.Q3dFile"),
  };
  for (const SQ3dTypeNameCase& c : cases) {
    EXPECT_EQ(c.message->GetTypeName(), c.fullName);
    // A fresh instance of the same type answers the same name.
    std::unique_ptr<google::protobuf::MessageLite> fresh(c.message->New());
    // New() on the base pointer creates an object of the actual class and hands it to the caller,
    // hence the unique_ptr that frees it.
    EXPECT_EQ(fresh->GetTypeName(), c.fullName);
  }
}

TEST(Q3dSchema, AbsentEnumsReadValueOneAndAbsentScalarsTheirZeroes) {
  using namespace CvProtoBuf;
  const Mesh mesh;
  EXPECT_EQ(mesh.vertextype(), 1);
  EXPECT_EQ(mesh.meshtype(), 1);
  // Asked after the getters on purpose: reading an absent field returns its default without
  // setting it.
  EXPECT_FALSE(mesh.has_vertextype());
  const AbstractEffect abstractPart;
  EXPECT_EQ(abstractPart.blend(), 1);
  EXPECT_EQ(abstractPart.cull(), 1);
  // The three flags share one expectation, which fails if any of them reads true.
  EXPECT_FALSE(abstractPart.zwrite() || abstractPart.ztest() || abstractPart.colorwrite());
  const BasicEffect basic;
  EXPECT_EQ(basic.filter(), 1);
  EXPECT_EQ(basic.wrapu(), 1);
  EXPECT_EQ(basic.wrapv(), 1);
  EXPECT_EQ(basic.texturename(), "");
  const Effect3d effect3d;
  EXPECT_EQ(effect3d.shade(), 1);
  // The ambient colour is absent too. Its getter returns a default colour, so a chained read needs
  // no presence check first.
  EXPECT_EQ(effect3d.ambient().argb(), 0u);
  // An absent parent index reads the same as a written 0, not as -1.
  EXPECT_EQ(Skeleton_Bone().parentindex(), 0);
  EXPECT_EQ(Color().argb(), 0u);
  // The default effect's next reads as a default effect.
  const Effect effect;
  EXPECT_FALSE(effect.has_next());
  EXPECT_FALSE(effect.next().has_abstract());
  // This read passes through two absent effects and still gets the enum default. Code that follows
  // the chain therefore has to stop on has_next.
  EXPECT_EQ(effect.next().next().abstract().blend(), 1);
  // An empty file message is complete: nothing in it is required.
  EXPECT_TRUE(Q3dFile().IsInitialized());
  // Its components are required, so a new vector is incomplete until they are set. A file is only
  // held to this for the vectors it contains.
  EXPECT_FALSE(Vec3().IsInitialized());
}

}  // namespace
