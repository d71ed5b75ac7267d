/*
 * Holds the launch reporters as raw pointers in the order they were added and drives them in two
 * passes, one that starts them and a polling one that updates them and prunes the finished; the
 * instance is found through the services registry, not a static pointer.
 */
#include "mobile/launchreporter/launchreportermanager.h"

#include <algorithm>
#include <memory>

#include "core/services.h"
#include "mobile/launchreporter/launchreporter.h"

void TLaunchReporterManager::Create() {
  if (GetInstance()) return;
  CV52::TEngineServices::Get().mGameServices.Install(std::make_unique<TLaunchReporterManager>());
}

TLaunchReporterManager* TLaunchReporterManager::GetInstance() {
  return CV52::TEngineServices::Get().mGameServices.Find<TLaunchReporterManager>();
}

void TLaunchReporterManager::AddReporter(TLaunchReporter* reporter) {
  if (reporter) mReporters.push_back(reporter);
}

void TLaunchReporterManager::StartAll() {
  for (TLaunchReporter* reporter : mReporters) reporter->NotifyLaunchRequest();
}

void TLaunchReporterManager::CheckStatus() {
  for (TLaunchReporter* reporter : mReporters) reporter->Update();
  // Pruning waits until the update loop has ended, so the vector does not change under that loop;
  // remove_if keeps the order of the rest.
  mReporters.erase(std::remove_if(mReporters.begin(), mReporters.end(),
                                  [](TLaunchReporter* r) { return r->GetState() == 2 || r->GetState() == 4; }),
                   mReporters.end());
}
