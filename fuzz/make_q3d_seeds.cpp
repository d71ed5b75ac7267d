// Writes the seeds of the model file's fuzz target from the messages the
// tests build: the file that sets every field, a model with one part for
// each kind of effect, and a hand-built mesh with unpacked indices. Run from
// the repository's top folder after building the target make_q3d_fuzz_seeds
// (a fuzzing build):
//   build/san/fuzz/make_q3d_fuzz_seeds fuzz/seeds/q3d_parse_fuzz
#include <cstdio>
#include <string>

#include "core/model/q3d_fixture.h"
#include "core/model/q3d_wire.h"
#include "seed_file.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seeds folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  using jxtest::TQ3dWire;
  bool ok = true;
  const CvProtoBuf::Q3dFile full = jxtest::Q3dFullFile();
  ok &= jxfuzz::WriteSeedFile(folder, "full.q3d", full.SerializeAsString());
  // One kind of effect a model part: inking, toon, 3D, 2D, plain, basic alone.
  CvProtoBuf::Q3dFile kinds;
  CvProtoBuf::Model& model = *kinds.add_models();
  model.set_modelname("kinds");
  for (const char* parts : {"i3ba", "ta", "3ba", "2ba", "a", "b"}) {
    CvProtoBuf::Model_MeshData& part = *model.add_meshes();
    part.set_meshname("plain");
    CvProtoBuf::Effect every;
    jxtest::Q3dSetEffect(every, false);
    CvProtoBuf::Effect& e = *part.mutable_effect();
    for (const char* p = parts; *p; ++p) {
      if (*p == 'i') *e.mutable_inking() = every.inking();
      if (*p == 't') *e.mutable_toon() = every.toon();
      if (*p == '3') *e.mutable_effect3d() = every.effect3d();
      if (*p == '2') e.mutable_effect2d();
      if (*p == 'b') *e.mutable_basic() = every.basic();
      if (*p == 'a') *e.mutable_abstract() = every.abstract();
    }
  }
  ok &= jxfuzz::WriteSeedFile(folder, "effect-kinds.q3d", kinds.SerializeAsString());
  // Unpacked indices and an out-of-range mesh type.
  TQ3dWire mesh;
  mesh.Bytes(1, "m").Varint(4, 1).Varint(4, 2).Varint(5, 7).Message(
      2, TQ3dWire().Message(1, TQ3dWire::Vec({1, 2, 3})).Message(4, TQ3dWire()));
  ok &= jxfuzz::WriteSeedFile(folder, "unpacked.q3d", TQ3dWire().Message(3, mesh).Str());
  if (!ok) std::fprintf(stderr, "could not write every seed\n");
  return ok ? 0 : 1;
}
