// gen-dae: writes a generated COLLADA document (see dae_grid_sample.h).
//   gen-dae OUT.dae [--cells N] [--skin] [--bones N] [--animate] [--keys N]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dae_grid_sample.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: gen-dae OUT.dae [--cells N] [--skin] [--bones N] [--animate] [--keys N]\n");
    return 2;
  }
  CV52::SDaeGridSample sample;
  for (int k = 2; k < argc; ++k) {
    const std::string arg = argv[k];
    // An option that needs a value but comes last fails this test and ends up reported as an
    // unknown argument.
    const bool hasValue = k + 1 < argc;
    if (arg == "--cells" && hasValue) {
      // atoi gives 0 for text that is no number, so "--cells x" ends at the empty document check
      // below.
      sample.mCells = std::atoi(argv[++k]);
    } else if (arg == "--bones" && hasValue) {
      sample.mBones = std::atoi(argv[++k]);
    } else if (arg == "--keys" && hasValue) {
      sample.mKeys = std::atoi(argv[++k]);
    } else if (arg == "--skin") {
      sample.mSkin = true;
    } else if (arg == "--animate") {
      // Animation without a skin would yield an empty document, so this switches on both.
      sample.mSkin = sample.mAnimate = true;
    } else {
      std::fprintf(stderr, "gen-dae: unknown argument %s\n", arg.c_str());
      return 2;
    }
  }
  const std::string text = CV52::jxDaeGridSample(sample);
  // Checked before the file is opened, so bad sizes don't truncate an existing file.
  if (text.empty()) {
    std::fprintf(stderr, "gen-dae: nothing to write for these sizes\n");
    return 1;
  }
  FILE* out = std::fopen(argv[1], "wb");
  // fclose is checked too, since buffered bytes may fail to reach the disk only then.
  if (!out || std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fclose(out) != 0) {
    std::fprintf(stderr, "gen-dae: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
