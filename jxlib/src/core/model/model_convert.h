// Moves values between the model file's messages and the engine's own types:
// vectors, matrices, colours, materials and primitive types. Readers read
// every field whether present or not (an absent one gives its default);
// writers set every field they write. Nothing here keeps state or can fail.
#pragma once

#include "base/color.h"
#include "base/math.h"
#include "core/model/proto/color.pb.h"
#include "core/model/proto/mat.pb.h"
#include "core/model/proto/material.pb.h"
#include "core/model/proto/mesh.pb.h"
#include "core/model/proto/vec.pb.h"
#include "core/render/light.h"
#include "core/render/renderer.h"

namespace CV52 {

void ReadVecFromProto(const CvProtoBuf::Vec2& from, TVec2& to);
void ReadVecFromProto(const CvProtoBuf::Vec3& from, TVec3& to);
void ReadVecFromProto(const CvProtoBuf::Vec4& from, TVec4& to);
void WriteVecToProto(const TVec2& from, CvProtoBuf::Vec2& to);
void WriteVecToProto(const TVec3& from, CvProtoBuf::Vec3& to);
void WriteVecToProto(const TVec4& from, CvProtoBuf::Vec4& to);

// Row i of the message (row0 .. row3, each x .. w) is row i of the matrix, so
// the message's floats in file order are the matrix in its memory order.
void ReadMatFromProto(const CvProtoBuf::Mat4& from, TMat4& to);
void WriteMatToProto(const TMat4& from, CvProtoBuf::Mat4& to);

// The packed value unchanged.
void ReadColorFromProto(const CvProtoBuf::Color& from, TColor32& to);
// Each byte / 255.
void ReadColorFromProto(const CvProtoBuf::Color& from, TColor& to);
void WriteColorToProto(const TColor32& from, CvProtoBuf::Color& to);
// Each channel clamped to 0..1 (NaN as 0), x 255 and truncated.
void WriteColorToProto(const TColor& from, CvProtoBuf::Color& to);

// The colours by name: the message keeps ambient first, the engine diffuse.
void ReadMaterialFromProto(const CvProtoBuf::Material& from, TMaterial& to);
void WriteMaterialToProto(const TMaterial& from, CvProtoBuf::Material& to);

// The draw type of a mesh type; a value outside the enum reads as a fan.
TRenderer::EDrawType Q3dToCv(CvProtoBuf::Mesh_MeshType type);
// The mesh type of a draw type; a value outside 1..6 writes as a fan.
CvProtoBuf::Mesh_MeshType CvToQ3d(TRenderer::EDrawType type);

}  // namespace CV52
