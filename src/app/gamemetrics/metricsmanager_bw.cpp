/*
 * Looks the shared instance up on each call, keeping no pointer.
 */
#include "app/gamemetrics/metricsmanager_bw.h"

#include "core/services.h"

TMetricsManager_BW* TMetricsManager_BW::GetInstance() {
  return &CV52::TEngineServices::Get().mGameServices.Get<TMetricsManager_BW>();
}
