// COLLADA documents for tests, fuzz seeds and benchmarks: a square grid of
// quads with normals and texture coordinates, optionally skinned to a row
// of bones with four weights a vertex, and optionally animated with one
// whole-matrix channel a bone. Everything placed in the document follows
// from these parameters, so a reader can compute what an import must give
// without reading the document.
#pragma once

#include <string>

namespace CV52 {

struct SDaeGridSample {
  int mCells = 250;       // quads a side: (cells + 1)^2 vertices
  bool mSkin = false;     // a controller over the grid, bones under a "rig" node
  int mBones = 64;        // bones of the skin, in a row along x
  bool mAnimate = false;  // one channel a bone (needs mSkin)
  int mKeys = 100;        // keys a channel
  float mDuration = 2.0f;  // seconds from the first key to the last

  // Vertex (i, j), i along x and j along y, sits at (i, j, 0) with normal
  // (0, 0, 1) and texture coordinate (i / cells, j / cells) as written.
  // Bone b sits at x = BoneX(b); vertex column i is weighted 0.4, 0.3, 0.2
  // and 0.1 to bones FirstBone(i) and the three after it (wrapping).
  float BoneX(int bone) const { return mBones > 1 ? static_cast<float>(bone) * mCells / (mBones - 1) : 0.0f; }
  int FirstBone(int column) const { return mCells > 0 ? (column * (mBones - 1) / mCells) % mBones : 0; }
  // Key k of bone b moves the bone to (BoneX(b), KeyLift(b, k), 0) from
  // its parent, the rig, at time mDuration * k / (keys - 1).
  float KeyLift(int bone, int key) const { return 0.01f * static_cast<float>((bone + 1) * key); }
};

// The document text; empty for no cells, or for skins without bones or
// animations without keys.
std::string jxDaeGridSample(const SDaeGridSample& sample);

}  // namespace CV52
