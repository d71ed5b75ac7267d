// The analytics handler: every finished status block is sent to the
// analytics client (host/analytics.h, a recorder here) as one event named
// by the block, whose parameters pair the names of the event's descriptor
// with the block's values. A block with no descriptor of its name takes the
// first descriptor, in name order, whose name holds "*" and whose text
// before the first "*" begins the block's name ("level*" for "levelEnd");
// a block with none is dropped. Made and registered at start-up when
// "flurryevents.xml" names a game id, one descriptor per event listed there.
// It is registered after the data folders were given, so it writes no
// "time.dat" and sends no elapsed blocks.
//
// Configuration read: "EnableMetricsLogging" (empty: no log; "true" or an
// integer above 0: the events and the unknown blocks are logged); see also
// core/metrics/gamedata.h.
#pragma once

#include <map>
#include <vector>

#include "core/metrics/metricsgamestatehandler.h"
#include "base/str.h"

namespace CV52 {

class TFlurryGameStateHandler : public TMetricsGameStateHandler {
 public:
  static constexpr const char* kLoggingKey = "EnableMetricsLogging";

  // Installs the uncaught-exception report (host/analytics.h) and starts
  // the analytics session with the game id.
  explicit TFlurryGameStateHandler(const str& gameId);
  // Writes the elapsed blocks that came due (none without a folder).
  ~TFlurryGameStateHandler() override;

  // Sets (replaces) the parameter names of the event.
  void AddFlurryEventDescriptor(const str& event, const std::vector<str>& parameterNames);
  void WriteStatusBlock(TStatusBlock& block, TGameData& data) override;
  bool IsFlurryLoggingEnabled() const;
  // One entry of the debug log.
  static void LogUsingNSLog(const str& text);

  const std::map<str, std::vector<str>>& GetDescriptors() const { return mEventDescriptors; }

 private:
  // The descriptor of a block name, or null.
  const std::vector<str>* FindDescriptor(const str& blockName) const;

  std::map<str, std::vector<str>> mEventDescriptors;
};

}  // namespace CV52
