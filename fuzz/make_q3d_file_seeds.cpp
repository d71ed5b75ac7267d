// Writes the seeds of the model container's fuzz target with the model file
// writer (tools/q3d-write): a small grid sample (a skinned grid, its model
// with a skeleton, an animation of every bone) and the tests' file that sets
// every field. The wire-level cases are the parse entry's seeds
// (fuzz/seeds/q3d_parse_fuzz), copied beside them. Run from the repository's
// top folder after building the target make_q3d_file_seeds (a fuzzing build):
//   build/san/fuzz/make_q3d_file_seeds fuzz/seeds/q3d_fuzz
#include <cstdio>
#include <string>

#include "core/model/q3d_fixture.h"
#include "q3d_grid_sample.h"
#include "q3d_writer.h"
#include "seed_file.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seeds folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  bool ok = true;
  for (const CV52::SQ3dGridSample& sample : {CV52::SQ3dGridSample{3, 2, 4}, CV52::SQ3dGridSample{8, 5, 9}}) {
    CV52::TQ3dWriter writer;
    ok &= CV52::jxQ3dGridSample(sample, writer);
    const std::string name =
        "grid-" + std::to_string(sample.mCells) + "-" + std::to_string(sample.mBones) + ".q3d";
    ok &= jxfuzz::WriteSeedFile(folder, name, writer.Serialize());
  }
  CV52::TQ3dWriter full;
  full.GetFile() = jxtest::Q3dFullFile();
  ok &= jxfuzz::WriteSeedFile(folder, "full.q3d", full.Serialize());
  return ok ? 0 : 1;
}
