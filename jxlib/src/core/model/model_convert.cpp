/*
 * Copies values field by field between the model file's protobuf messages and the engine's math,
 * colour, material and draw types, in both directions. The larger converters are built on the
 * smaller: a matrix goes row by row through the Vec4 pair, a material colour by colour through the
 * TColor pair, and a TColor through TColor32. Targets belong to the caller and are overwritten in
 * place; draw types are returned.
 */
#include "core/model/model_convert.h"

namespace CV52 {

void ReadVecFromProto(const CvProtoBuf::Vec2& from, TVec2& to) {
  to.x = from.x();
  to.y = from.y();
}

void ReadVecFromProto(const CvProtoBuf::Vec3& from, TVec3& to) {
  to.x = from.x();
  to.y = from.y();
  to.z = from.z();
}

void ReadVecFromProto(const CvProtoBuf::Vec4& from, TVec4& to) {
  to.x = from.x();
  to.y = from.y();
  to.z = from.z();
  to.w = from.w();
}

void WriteVecToProto(const TVec2& from, CvProtoBuf::Vec2& to) {
  to.set_x(from.x);
  to.set_y(from.y);
}

void WriteVecToProto(const TVec3& from, CvProtoBuf::Vec3& to) {
  to.set_x(from.x);
  to.set_y(from.y);
  to.set_z(from.z);
}

void WriteVecToProto(const TVec4& from, CvProtoBuf::Vec4& to) {
  to.set_x(from.x);
  to.set_y(from.y);
  to.set_z(from.z);
  to.set_w(from.w);
}

void ReadMatFromProto(const CvProtoBuf::Mat4& from, TMat4& to) {
  // An absent row is read from protobuf's default instance, so none of these pointers is null and
  // no presence check is needed.
  const CvProtoBuf::Vec4* rows[4] = {&from.row0(), &from.row1(), &from.row2(), &from.row3()};
  for (int i = 0; i < 4; ++i) {
    TVec4 row;
    ReadVecFromProto(*rows[i], row);
    to.m[i][0] = row.x;
    to.m[i][1] = row.y;
    to.m[i][2] = row.z;
    to.m[i][3] = row.w;
  }
}

void WriteMatToProto(const TMat4& from, CvProtoBuf::Mat4& to) {
  // The mutable accessors create rows the message does not have yet, so a written matrix carries
  // all four, even those holding only zeros.
  CvProtoBuf::Vec4* rows[4] = {to.mutable_row0(), to.mutable_row1(), to.mutable_row2(), to.mutable_row3()};
  for (int i = 0; i < 4; ++i) WriteVecToProto(from.Row(i), *rows[i]);
}

void ReadColorFromProto(const CvProtoBuf::Color& from, TColor32& to) { to = TColor32(from.argb()); }

void ReadColorFromProto(const CvProtoBuf::Color& from, TColor& to) { to.Init(TColor32(from.argb())); }

void WriteColorToProto(const TColor32& from, CvProtoBuf::Color& to) { to.set_argb(from.mColor); }

// Not an exact round trip: 0.5 x 255 is 127.5, stored as 127, which reads back as about 0.498.
void WriteColorToProto(const TColor& from, CvProtoBuf::Color& to) {
  // TColor32's conversion clamps before it multiplies: a float outside the
  // integer's range has no defined conversion.
  WriteColorToProto(TColor32(from), to);
}

void ReadMaterialFromProto(const CvProtoBuf::Material& from, TMaterial& to) {
  ReadColorFromProto(from.diffuse(), to.mDiffuse);
  ReadColorFromProto(from.ambient(), to.mAmbient);
  ReadColorFromProto(from.specular(), to.mSpecular);
  ReadColorFromProto(from.emissive(), to.mEmissive);
  to.mPower = from.shininess();
}

void WriteMaterialToProto(const TMaterial& from, CvProtoBuf::Material& to) {
  WriteColorToProto(from.mDiffuse, *to.mutable_diffuse());
  WriteColorToProto(from.mAmbient, *to.mutable_ambient());
  WriteColorToProto(from.mSpecular, *to.mutable_specular());
  WriteColorToProto(from.mEmissive, *to.mutable_emissive());
  to.set_shininess(from.mPower);
}

// Without a default label, a compiler that checks enum switches can point out a mesh type added
// without a case; the return after the switch catches stray values.
TRenderer::EDrawType Q3dToCv(CvProtoBuf::Mesh_MeshType type) {
  switch (type) {
    case CvProtoBuf::Mesh_MeshType_MESH_TYPE_TRIANGLE_LIST:
      return TRenderer::kTriangles;
    case CvProtoBuf::Mesh_MeshType_MESH_TYPE_TRIANGLE_FAN:
      return TRenderer::kTriangleFan;
    case CvProtoBuf::Mesh_MeshType_MESH_TYPE_TRIANGLE_STRIP:
      return TRenderer::kTriangleStrip;
    case CvProtoBuf::Mesh_MeshType_MESH_TYPE_LINES:
      return TRenderer::kLines;
    case CvProtoBuf::Mesh_MeshType_MESH_TYPE_LINE_STRIP:
      return TRenderer::kLineStrip;
    case CvProtoBuf::Mesh_MeshType_MESH_TYPE_POINTS:
      return TRenderer::kPoints;
  }
  return TRenderer::kTriangleFan;
}

// The inverse of Q3dToCv for the six named types. The fan leaves the switch to share the last
// return with values outside the enum.
CvProtoBuf::Mesh_MeshType CvToQ3d(TRenderer::EDrawType type) {
  switch (type) {
    case TRenderer::kPoints:
      return CvProtoBuf::Mesh_MeshType_MESH_TYPE_POINTS;
    case TRenderer::kLines:
      return CvProtoBuf::Mesh_MeshType_MESH_TYPE_LINES;
    case TRenderer::kLineStrip:
      return CvProtoBuf::Mesh_MeshType_MESH_TYPE_LINE_STRIP;
    case TRenderer::kTriangles:
      return CvProtoBuf::Mesh_MeshType_MESH_TYPE_TRIANGLE_LIST;
    case TRenderer::kTriangleStrip:
      return CvProtoBuf::Mesh_MeshType_MESH_TYPE_TRIANGLE_STRIP;
    case TRenderer::kTriangleFan:
      break;
  }
  return CvProtoBuf::Mesh_MeshType_MESH_TYPE_TRIANGLE_FAN;
}

}  // namespace CV52
