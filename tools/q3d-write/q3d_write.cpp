// q3d-write: writes a model file made of the engine's own elements.
//
//   q3d-write grid OUT [CELLS [BONES [KEYS]]]
//
// writes the grid sample (tools/q3d-write/q3d_grid_sample.h): a skinned
// grid of CELLS x CELLS quads (250), BONES bones (64) and an animation of
// KEYS keys a bone (100).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "q3d_grid_sample.h"
#include "q3d_writer.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 6 || std::strcmp(argv[1], "grid") != 0) {
    std::fprintf(stderr, "usage: %s grid OUT [CELLS [BONES [KEYS]]]\n", argv[0]);
    return 2;
  }
  CV52::SQ3dGridSample sample;
  int* fields[] = {&sample.mCells, &sample.mBones, &sample.mKeys};
  for (int i = 3; i < argc; ++i) {
    char* end = nullptr;
    const long value = std::strtol(argv[i], &end, 10);
    if (!end || *end != '\0' || value < 1 || value > 1000000) {
      std::fprintf(stderr, "%s: not a count: %s\n", argv[0], argv[i]);
      return 2;
    }
    *fields[i - 3] = static_cast<int>(value);
  }
  CV52::TQ3dWriter writer;
  if (!CV52::jxQ3dGridSample(sample, writer)) {
    std::fprintf(stderr, "%s: a grid of %d cells a side has more vertices than a mesh can index\n", argv[0],
                 sample.mCells);
    return 1;
  }
  if (!writer.WriteFile(argv[2])) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
    return 1;
  }
  std::printf("%s: %zu bytes\n", argv[2], writer.Serialize().size());
  return 0;
}
