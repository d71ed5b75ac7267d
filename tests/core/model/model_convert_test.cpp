// Conversions between the model file's value messages and the engine's
// vectors, matrices, colours, materials and draw types.
#include "core/model/model_convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace CV52;

TEST(ModelConvert, VectorsCopyEveryComponentBothWays) {
  CvProtoBuf::Vec2 v2;
  WriteVecToProto(TVec2(1.5f, -2.0f), v2);
  // IsInitialized fails while a required field is unset, so this would catch a writer that skips
  // one.
  EXPECT_TRUE(v2.IsInitialized());
  TVec2 back2;
  ReadVecFromProto(v2, back2);
  EXPECT_EQ(back2.x, 1.5f);
  EXPECT_EQ(back2.y, -2.0f);

  CvProtoBuf::Vec3 v3;
  WriteVecToProto(TVec3(1.0f, 2.0f, 3.0f), v3);
  EXPECT_TRUE(v3.IsInitialized());
  // Starts at 9 so that a component the reader left untouched would show up.
  TVec3 back3(9, 9, 9);
  ReadVecFromProto(v3, back3);
  EXPECT_EQ(back3.x, 1.0f);
  EXPECT_EQ(back3.y, 2.0f);
  EXPECT_EQ(back3.z, 3.0f);

  CvProtoBuf::Vec4 v4;
  WriteVecToProto(TVec4(4.0f, 3.0f, 2.0f, 1.0f), v4);
  EXPECT_TRUE(v4.IsInitialized());
  TVec4 back4;
  ReadVecFromProto(v4, back4);
  EXPECT_EQ(back4.x, 4.0f);
  EXPECT_EQ(back4.y, 3.0f);
  EXPECT_EQ(back4.z, 2.0f);
  EXPECT_EQ(back4.w, 1.0f);

  // Absent components read their default.
  TVec3 partial(9, 9, 9);
  CvProtoBuf::Vec3 onlyX;
  onlyX.set_x(5.0f);
  // Reading replaces the whole vector instead of merging into it: y and z go from 9 to 0 though
  // the message lacks them.
  ReadVecFromProto(onlyX, partial);
  EXPECT_EQ(partial.x, 5.0f);
  EXPECT_EQ(partial.y, 0.0f);
  EXPECT_EQ(partial.z, 0.0f);
}

TEST(ModelConvert, MatrixRowsAreTheMatrixInRowMajorOrder) {
  CvProtoBuf::Mat4 message;
  CvProtoBuf::Vec4* rows[4] = {message.mutable_row0(), message.mutable_row1(), message.mutable_row2(),
                               message.mutable_row3()};
  for (int i = 0; i < 4; ++i) {
    // Row i holds 4i+1 to 4i+4, so row 2 is 9, 10, 11, 12. Read in order, element n must then be
    // n+1; a transposed read would put 5 at element 1.
    rows[i]->set_x(4.0f * i + 1);
    rows[i]->set_y(4.0f * i + 2);
    rows[i]->set_z(4.0f * i + 3);
    rows[i]->set_w(4.0f * i + 4);
  }
  TMat4 matrix;
  ReadMatFromProto(message, matrix);
  const float* flat = &matrix.m[0][0];
  for (int i = 0; i < 16; ++i) EXPECT_EQ(flat[i], static_cast<float>(i + 1)) << "element " << i;

  CvProtoBuf::Mat4 written;
  WriteMatToProto(matrix, written);
  EXPECT_TRUE(written.IsInitialized());
  // Comparing serialised bytes checks all sixteen values and their presence at once.
  EXPECT_EQ(written.SerializeAsString(), message.SerializeAsString());

  // An absent matrix reads as sixteen zeros, not the identity.
  TMat4 zero;
  ReadMatFromProto(CvProtoBuf::Mat4(), zero);
  for (int i = 0; i < 16; ++i) EXPECT_EQ((&zero.m[0][0])[i], 0.0f) << "element " << i;
}

TEST(ModelConvert, ColoursReadAndWriteBytesAndFloatChannels) {
  CvProtoBuf::Color message;
  // The top byte is alpha, then red, green and blue: 0x80 is 128, hence alpha 128/255, and 0xFF
  // gives red exactly 1.
  message.set_argb(0x80FF0000u);
  TColor channels;
  ReadColorFromProto(message, channels);
  EXPECT_EQ(channels.red, 1.0f);
  EXPECT_EQ(channels.green, 0.0f);
  EXPECT_EQ(channels.blue, 0.0f);
  EXPECT_FLOAT_EQ(channels.alpha, 128.0f / 255.0f);
  TColor32 packed;
  ReadColorFromProto(message, packed);
  EXPECT_EQ(packed.mColor, 0x80FF0000u);

  CvProtoBuf::Color absent;
  // Starts opaque white, so the zeros below can only come from the read; an absent colour is
  // transparent black.
  TColor fromAbsent(1, 1, 1, 1);
  ReadColorFromProto(absent, fromAbsent);
  EXPECT_EQ(fromAbsent.alpha, 0.0f);
  EXPECT_EQ(fromAbsent.red, 0.0f);

  CvProtoBuf::Color written;
  WriteColorToProto(TColor32(0x12345678u), written);
  EXPECT_TRUE(written.has_argb());
  EXPECT_EQ(written.argb(), 0x12345678u);

  struct SColourWriteCase {
    TColor colour;
    uint32_t argb;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The constructor takes red, green, blue, alpha, while the packed value has alpha on top. In the
  // second case red 2 and blue 1e30 clamp to 1, green -1 and alpha -1e30 to 0, giving 0x00FF00FF.
  // NaN channels become 0.
  const std::vector<SColourWriteCase> cases = {
      // 0.5 x 255 = 127.5, truncated.
      {TColor(1.0f, 0.5f, 0.0f, 1.0f), 0xFFFF7F00u},
      // Out of range or NaN: clamped before the multiplication.
      {TColor(2.0f, -1.0f, 1e30f, -1e30f), 0x00FF00FFu},
      {TColor(nan, 1.0f, nan, nan), 0x0000FF00u},
      {TColor(std::numeric_limits<float>::infinity(), 0.0f, 0.0f, 1.0f), 0xFFFF0000u},
  };
  for (const SColourWriteCase& c : cases) {
    CvProtoBuf::Color out;
    WriteColorToProto(c.colour, out);
    EXPECT_EQ(out.argb(), c.argb) << std::hex << c.argb;
  }
}

TEST(ModelConvert, MaterialColoursMapByName) {
  CvProtoBuf::Material message;
  message.mutable_diffuse()->set_argb(0xFF00FF00u);
  message.set_shininess(12.5f);
  TMaterial material;
  // Set beforehand to prove that an absent colour overwrites the old value.
  material.mAmbient = TColor(1, 1, 1, 1);
  ReadMaterialFromProto(message, material);
  EXPECT_EQ(material.mDiffuse.green, 1.0f);
  EXPECT_EQ(material.mDiffuse.alpha, 1.0f);
  EXPECT_EQ(material.mDiffuse.red, 0.0f);
  // An absent ambient reads as transparent black.
  EXPECT_EQ(material.mAmbient.red, 0.0f);
  EXPECT_EQ(material.mAmbient.alpha, 0.0f);
  EXPECT_EQ(material.mPower, 12.5f);

  // Each colour differs from the other three, so two swapped fields would fail the checks.
  TMaterial distinct;
  distinct.mDiffuse = TColor(1, 0, 0, 1);
  distinct.mAmbient = TColor(0, 1, 0, 1);
  distinct.mSpecular = TColor(0, 0, 1, 1);
  distinct.mEmissive = TColor(1, 1, 1, 0);
  distinct.mPower = 3.0f;
  CvProtoBuf::Material written;
  WriteMaterialToProto(distinct, written);
  EXPECT_EQ(written.diffuse().argb(), 0xFFFF0000u);
  EXPECT_EQ(written.ambient().argb(), 0xFF00FF00u);
  EXPECT_EQ(written.specular().argb(), 0xFF0000FFu);
  EXPECT_EQ(written.emissive().argb(), 0x00FFFFFFu);
  EXPECT_EQ(written.shininess(), 3.0f);
  TMaterial back;
  ReadMaterialFromProto(written, back);
  // Exact equality holds because every channel is 0 or 1, which bytes keep without loss. A channel
  // of 0.5 would be written as 127 and come back as 127/255.
  EXPECT_EQ(back, distinct);
}

TEST(ModelConvert, MeshTypesAndDrawTypesMapBothWays) {
  struct SMeshTypeCase {
    int meshType;
    int drawType;
  };
  // Mesh type -> draw type.
  const std::vector<SMeshTypeCase> reads = {{1, 4}, {2, 6}, {3, 5}, {4, 2}, {5, 3}, {6, 1}, {0, 6}, {7, 6}};
  for (const SMeshTypeCase& c : reads)
    EXPECT_EQ(Q3dToCv(static_cast<CvProtoBuf::Mesh_MeshType>(c.meshType)), c.drawType) << "mesh type " << c.meshType;
  // Draw type -> mesh type; 0 and anything outside 1..6 write a fan.
  const std::vector<SMeshTypeCase> writes = {{6, 1}, {4, 2}, {5, 3}, {1, 4}, {3, 5}, {2, 6}, {2, 0}, {2, 7}, {2, -1}};
  for (const SMeshTypeCase& c : writes)
    EXPECT_EQ(CvToQ3d(static_cast<TRenderer::EDrawType>(c.drawType)), c.meshType) << "draw type " << c.drawType;
  // A fan survives the round trip.
  EXPECT_EQ(Q3dToCv(CvToQ3d(TRenderer::kTriangleFan)), TRenderer::kTriangleFan);
}

}  // namespace
