#include "core/metrics/metrics.h"

#include "core/debug.h"

namespace CV52 {

namespace {
TMetricsManager* gMetricsManager = nullptr;
}

TMetricsManager::TMetricsManager(const str& fileName) : mFileName(fileName) { gMetricsManager = this; }

TMetricsManager::~TMetricsManager() {
  if (gMetricsManager == this) gMetricsManager = nullptr;
}

TMetricsManager* TMetricsManager::GetInstance() { return gMetricsManager; }

void TMetricsManager::Idle() {}

TFlurryGameStateHandler::TFlurryGameStateHandler(const str& gameId) : mGameId(gameId) {
  jxWriteDbg(str::getFormatted("Analytics session started for game %s", gameId));
}

bool TFlurryGameStateHandler::SetState(const char*, const char*) { return false; }

void TFlurryGameStateHandler::AddFlurryEventDescriptor(const str& name, const std::vector<str>& parameterNames) {
  mDescriptors[name] = parameterNames;
}

}  // namespace CV52
