// The metrics queue and the analytics game-state handler, as far as the
// platform's start-up, frame and teardown use them. The queue so far is its
// file name: nothing records a metric yet, so there is nothing to read,
// keep or send.
#pragma once

#include <map>
#include <vector>

#include "core/game_state.h"
#include "core/str.h"

namespace CV52 {

class TMetricsManager {
 public:
  // The queue's file is `fileName` (configuration "metricsfile"); nothing
  // reads or writes it yet.
  explicit TMetricsManager(const str& fileName);
  ~TMetricsManager();
  static TMetricsManager* GetInstance();
  // Called once per frame by the platform's frame update, after the
  // update-context tasks and before the game's update. It does nothing:
  // no metric is queued, so none is sent.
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
