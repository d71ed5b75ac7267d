// The list of launch reports the game sends at start: Create makes the one
// manager (one of the game's services in the services context), AddReporter
// appends, StartAll sends them all in order, CheckStatus polls them and
// drops those that are done with 200 or failed. The manager does not own
// the reporters.
//
// Main thread only. Configuration read: none.
#pragma once

#include <vector>

class TLaunchReporter;

class TLaunchReporterManager {
 public:
  // Makes the manager once; later calls keep the first one and its list.
  static void Create();
  // Null before Create.
  static TLaunchReporterManager* GetInstance();

  TLaunchReporterManager() = default;
  virtual ~TLaunchReporterManager() = default;
  TLaunchReporterManager(const TLaunchReporterManager&) = delete;
  TLaunchReporterManager& operator=(const TLaunchReporterManager&) = delete;

  void AddReporter(TLaunchReporter* reporter);
  virtual void StartAll();
  // Updates every reporter, then drops those in state 2 or 4; those in
  // flight (1) and done with 204 (3) stay.
  virtual void CheckStatus();

  const std::vector<TLaunchReporter*>& GetReporters() const { return mReporters; }

 private:
  std::vector<TLaunchReporter*> mReporters;
};
