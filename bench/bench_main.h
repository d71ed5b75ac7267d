// Shared main of the benchmarks: benchmarks come in pairs named "<case>/ours"
// and "<case>/ref" (the reference: the standard library, raw GL, the decoder
// called directly ...). After the run each pair's ratio ours/ref is printed
// with the goal registered for it.
#pragma once

#include <string>

namespace jxbench {

// Registers the largest acceptable ratio ours/ref for a case; returns true so
// it can initialise a static.
bool Goal(const std::string& caseName, double maxRatio, const std::string& note = "");

// Runs this program again under callgrind with `environment` (e.g.
// "JX_RENDER_PROBE=ours:1000") set and only its Probe benchmark selected,
// counting instructions only inside the function named `toggle`; answers the
// total, or -1 when valgrind is missing or the run fails.
double CallgrindInstructions(const std::string& environment, const std::string& toggle);

}  // namespace jxbench
