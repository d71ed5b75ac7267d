// The metrics queue and the analytics game-state handler, as far as the
// platform's start-up, frame and teardown use them.
#pragma once

#include <map>
#include <vector>

#include "core/game_state.h"
#include "core/str.h"

namespace CV52 {

class TMetricsManager {
 public:
  // The queue kept in `fileName` (configuration "metricsfile").
  explicit TMetricsManager(const str& fileName);
  ~TMetricsManager();
  static TMetricsManager* GetInstance();
  // Once per frame; returns at once while there is nothing to send.
  void Idle();
  const str& GetFileName() const { return mFileName; }

 private:
  str mFileName;
};

// Starts the analytics session for a game identifier and knows the
// parameter names of each analytics event. No outside service is contacted:
// the session start and the descriptors are recorded.
class TFlurryGameStateHandler : public TGameStateHandler {
 public:
  explicit TFlurryGameStateHandler(const str& gameId);
  bool SetState(const char* key, const char* value) override;
  // A later descriptor for the same name replaces the earlier one.
  void AddFlurryEventDescriptor(const str& name, const std::vector<str>& parameterNames);
  const str& GetGameId() const { return mGameId; }
  const std::map<str, std::vector<str>>& GetDescriptors() const { return mDescriptors; }

 private:
  str mGameId;
  std::map<str, std::vector<str>> mDescriptors;
};

}  // namespace CV52
