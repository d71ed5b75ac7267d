// A large model file for benchmarks and tools: a square grid of quads as a
// skinned mesh whose vertices follow bones in bands across the grid, a model
// with the grid's skeleton (a chain of bones), and one animation with a
// channel and evenly spaced keys for every bone.
#pragma once

#include "q3d_writer.h"

namespace CV52 {

struct SQ3dGridSample {
  int mCells = 250;  // quads a side: (cells + 1)^2 vertices
  int mBones = 64;
  int mKeys = 100;
};

// Adds the sample's elements (built as the engine's own) to `writer`: the
// skin "grid", the model "rig" and the animation "wave". False for a size
// outside what a mesh can index (more than 65,536 vertices) or without bones
// or keys.
bool jxQ3dGridSample(const SQ3dGridSample& sample, TQ3dWriter& writer);

}  // namespace CV52
