/*
 * Turns a byte buffer into a Q3dFile message under a size and a nesting limit, and walks a parsed
 * message to count its non-finite floats. The parse starts the protobuf runtime's log routing
 * first, so that whatever the runtime reports meanwhile reaches the engine's log. The count is a
 * set of overloads of one function, each summing its parts down to the single float. The only
 * state kept is process-wide: the once flag, the log handler and the exit hook.
 */
#include "core/model/q3d_parse.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/stubs/common.h>
#include <google/protobuf/stubs/logging.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "base/debug.h"

namespace CV52 {

namespace {

// Two labels cover all levels: fatal lines are written as ERROR, informational ones as WARNING.
void ForwardProtobufLine(google::protobuf::LogLevel level, const char* /*file*/, int /*line*/,
                         const std::string& message) {
  const char* kind = level >= google::protobuf::LOGLEVEL_ERROR ? "ERROR" : "WARNING";
  jxWriteDbg(str::getFormatted("%s protobuf: %s", kind, jxLogExcerpt(message.data(), message.size()).c_str()));
}

// Static objects constructed before this is registered are destroyed after it runs, so their
// destructors must not touch protobuf messages.
void ShutDownProtobufAtExit() { google::protobuf::ShutdownProtobufLibrary(); }

// The non-finite floats of each message kind that holds any; a message that
// is absent is not walked (its defaults are finite).
uint64_t Q3dNonFinite(float v) { return std::isfinite(v) ? 0 : 1; }
uint64_t Q3dNonFinite(const CvProtoBuf::Vec2& v) { return Q3dNonFinite(v.x()) + Q3dNonFinite(v.y()); }
// Components are counted, not vectors: (NaN, 1, infinity) adds 2.
uint64_t Q3dNonFinite(const CvProtoBuf::Vec3& v) {
  return Q3dNonFinite(v.x()) + Q3dNonFinite(v.y()) + Q3dNonFinite(v.z());
}
uint64_t Q3dNonFinite(const CvProtoBuf::Vec4& v) {
  return Q3dNonFinite(v.x()) + Q3dNonFinite(v.y()) + Q3dNonFinite(v.z()) + Q3dNonFinite(v.w());
}
uint64_t Q3dNonFinite(const CvProtoBuf::Mat4& m) {
  return Q3dNonFinite(m.row0()) + Q3dNonFinite(m.row1()) + Q3dNonFinite(m.row2()) + Q3dNonFinite(m.row3());
}
// Shininess is the one float here; the colours are packed integers.
uint64_t Q3dNonFinite(const CvProtoBuf::Material& m) { return Q3dNonFinite(m.shininess()); }
uint64_t Q3dNonFinite(const CvProtoBuf::Effect3d& e) { return e.has_material() ? Q3dNonFinite(e.material()) : 0; }

uint64_t Q3dNonFinite(const CvProtoBuf::Mesh& mesh) {
  uint64_t n = 0;
  for (const CvProtoBuf::Vertex& v : mesh.vertices()) {
    n += Q3dNonFinite(v.position());
    if (v.has_normal()) n += Q3dNonFinite(v.normal());
    if (v.has_uv()) n += Q3dNonFinite(v.uv());
  }
  return n;
}

// An effect and the chain of effects after it (a loop: the parse bounds the
// chain's length by its nesting limit).
uint64_t Q3dNonFinite(const CvProtoBuf::Effect& first) {
  uint64_t n = 0;
  // The has_next test is what ends the loop: next() on an effect without one gives the default
  // instance, never null, and following that would not terminate.
  for (const CvProtoBuf::Effect* e = &first; e; e = e->has_next() ? &e->next() : nullptr) {
    if (e->has_effect3d()) n += Q3dNonFinite(e->effect3d());
    if (e->has_toon() && e->toon().has_material()) n += Q3dNonFinite(e->toon().material());
    if (e->has_inking()) {
      n += Q3dNonFinite(e->inking().inkwidth());
      if (e->inking().has_base()) n += Q3dNonFinite(e->inking().base());
    }
  }
  return n;
}

}  // namespace

uint64_t jxQ3dCountNonFinite(const CvProtoBuf::Q3dFile& file) {
  uint64_t n = 0;
  for (const CvProtoBuf::SkeletalAnimation& animation : file.animations()) {
    n += Q3dNonFinite(animation.duration());
    for (const CvProtoBuf::SkeletalAnimation::AnimationChannel& channel : animation.channels()) {
      for (const CvProtoBuf::Quat& q : channel.rotations()) n += Q3dNonFinite(q.quat());
      for (const CvProtoBuf::Vec3& t : channel.translations()) n += Q3dNonFinite(t);
      for (const CvProtoBuf::Vec3& s : channel.scales()) n += Q3dNonFinite(s);
    }
  }
  for (const CvProtoBuf::Camera& camera : file.cameras())
    if (camera.has_viewmatrix()) n += Q3dNonFinite(camera.viewmatrix());
  for (const CvProtoBuf::Mesh& mesh : file.meshes()) n += Q3dNonFinite(mesh);
  for (const CvProtoBuf::Skin& skin : file.skins()) {
    for (const CvProtoBuf::Skin::VertexSkinData& v : skin.vertices())
      for (const float w : v.weights()) n += Q3dNonFinite(w);
    // A skin carries a mesh of its own, counted in addition to those in the file's mesh list.
    n += Q3dNonFinite(skin.mesh());
    for (const CvProtoBuf::Mat4& m : skin.invbindmatrices()) n += Q3dNonFinite(m);
  }
  for (const CvProtoBuf::Model& model : file.models()) {
    for (const CvProtoBuf::Model::MeshData& piece : model.meshes())
      if (piece.has_effect()) n += Q3dNonFinite(piece.effect());
    if (model.has_skeleton()) {
      for (const CvProtoBuf::Skeleton::Bone& bone : model.skeleton().bones()) {
        if (bone.has_translation()) n += Q3dNonFinite(bone.translation());
        if (bone.has_rotation()) n += Q3dNonFinite(bone.rotation().quat());
      }
    }
    if (model.has_matrix()) n += Q3dNonFinite(model.matrix());
  }
  return n;
}

void jxQ3dRuntimeStart() {
  static std::once_flag sStarted;
  // Threads that arrive during the first call wait until it is done, so no parse begins before the
  // handler is in place.
  std::call_once(sStarted, [] {
    google::protobuf::SetLogHandler(&ForwardProtobufLine);
    std::atexit(&ShutDownProtobufAtExit);
  });
}

bool jxQ3dParse(const uint8_t* data, size_t size, const str& fileName, CvProtoBuf::Q3dFile& file) {
  jxQ3dRuntimeStart();
  // The parse below merges into the message, so anything left from earlier use would mix with the
  // new contents.
  file.Clear();
  // The coded stream counts in int: larger input is refused before anything
  // is read or allocated.
  if (size > kQ3dMaxFileBytes) {
    jxWriteDbg(str::getFormatted("ERROR Q3d: %s is %lu bytes, more than a model file can hold", jxLogExcerpt(fileName),
                                 static_cast<unsigned long>(size)));
    return false;
  }
  // The cast cannot overflow, as the limit checked above is the largest 32-bit int.
  google::protobuf::io::CodedInputStream input(data, static_cast<int>(size));
  // An effect starts at depth 3 (model, mesh data, effect), so with a limit of 64 a chain can hold
  // at most 62 effects, fewer when the last ones carry nested messages.
  input.SetRecursionLimit(kQ3dNestingLimit);
  // The order of the tests matters. The partial merge ignores missing required fields, leaving
  // them to the last test, which logs their names. The merge also succeeds when it stops early at
  // a zero or end-group tag, which the middle test tells from the true end of input.
  const char* fault = nullptr;
  if (!file.MergePartialFromCodedStream(&input))
    fault = "is malformed, truncated or nested too deeply";
  else if (!input.ConsumedEntireMessage())
    fault = "ends before its last byte";
  else if (!file.IsInitializedWithErrors())
    fault = "lacks a required field";
  if (!fault) return true;
  jxWriteDbg(str::getFormatted("ERROR Q3d: %s (%lu bytes) %s", jxLogExcerpt(fileName), static_cast<unsigned long>(size),
                               fault));
  // A failed merge may have filled part of the message; callers get none of it.
  file.Clear();
  return false;
}

}  // namespace CV52
