#include "core/metrics/metrics.h"

#include "core/debug.h"
#include "core/services.h"

namespace CV52 {

TMetricsManager::TMetricsManager(const str& fileName) : mFileName(fileName) {
  TEngineServices::Get().mMetricsManager.Lend(this);
}

TMetricsManager::~TMetricsManager() { TEngineServices::Get().mMetricsManager.Forget(this); }

TMetricsManager* TMetricsManager::GetInstance() { return TEngineServices::Get().mMetricsManager.Get(); }

void TMetricsManager::Idle() {}

TFlurryGameStateHandler::TFlurryGameStateHandler(const str& gameId) : mGameId(gameId) {
  jxWriteDbg(str::getFormatted("Analytics session started for game %s", gameId));
}

bool TFlurryGameStateHandler::SetState(const char*, const char*) { return false; }

void TFlurryGameStateHandler::AddFlurryEventDescriptor(const str& name, const std::vector<str>& parameterNames) {
  mDescriptors[name] = parameterNames;
}

}  // namespace CV52
