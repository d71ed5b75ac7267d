// The preview-build metrics handler: every status block becomes one line of
// comma-separated values appended to the metrics file ("metrics.txt" in the
// user folder unless "outputfile" names another), the file the usage report
// posts. Made and registered at start-up when configuration "glimmerly" is
// enabled or the usage report may be sent.
//
// Configuration read: see core/metrics/gamedata.h.
#pragma once

#include "core/metrics/metricsgamestatehandler.h"

namespace CV52 {

class TGlimmerlyHandler : public TMetricsGameStateHandler {
 public:
  TGlimmerlyHandler() = default;
  // Writes the elapsed blocks that came due and saves the play time.
  ~TGlimmerlyHandler() override;
  void WriteStatusBlock(TStatusBlock& block, TGameData& data) override;
};

}  // namespace CV52
