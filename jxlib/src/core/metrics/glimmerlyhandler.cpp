/*
 * Writes a status block as one line of the metrics file, leaving format and file access to
 * TGameData.
 */
#include "core/metrics/glimmerlyhandler.h"

#include <vector>

namespace CV52 {

TGlimmerlyHandler::~TGlimmerlyHandler() { WriteDueAndSavePlayTime(); }

void TGlimmerlyHandler::WriteStatusBlock(TStatusBlock& block, TGameData& data) {
  std::vector<str> values;
  block.CollectGameStateValues(data, values);
  data.Write(block.GetName(), values);
}

}  // namespace CV52
