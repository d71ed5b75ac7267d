#include "core/bootstrapper.h"

#include <vector>

#include "core/asset.h"
#include "core/display.h"
#include "core/file/file.h"
#include "core/metrics/metrics.h"
#include "core/config.h"
#include "core/platform.h"
#include "core/platformdata.h"
#include "core/render/renderer.h"
#include "core/sound/soundmanager.h"
#include "core/stringtable.h"
#include "core/window/gamestate.h"
#include "core/window/windowmanager.h"
#include "core/xml.h"

namespace CV52 {

const char* const FLURRY_EVENTS_FILE_NAME = "flurryevents.xml";

namespace {

void ReadAnalyticsEvents() {
  if (!TFile::Exists(FLURRY_EVENTS_FILE_NAME)) return;
  TXmlDocument doc;
  if (!doc.LoadFile(FLURRY_EVENTS_FILE_NAME)) return;
  const TiXmlElement* root = doc.FirstChildElement();
  if (!root) return;
  const TiXmlElement* gameId = root->FirstChildElement("gameid");
  const char* id = gameId ? gameId->GetText() : nullptr;
  if (!id || !*id) return;
  auto* handler = new TFlurryGameStateHandler(id);
  TGameState::RegisterHandler(handler);
  for (const TiXmlElement* e = root->FirstChildElement("event"); e; e = e->NextSiblingElement("event")) {
    const char* name = e->Attribute("name");
    if (!name || !*name) continue;
    std::vector<str> parameters;
    for (const TiXmlElement* p = e->FirstChildElement("parameter"); p; p = p->NextSiblingElement("parameter")) {
      const char* pn = p->Attribute("name");
      if (pn && *pn) parameters.push_back(str(pn));
    }
    handler->AddFlurryEventDescriptor(name, parameters);
  }
}

}  // namespace

void TBootstrapper::AssembleServices() {
  mWindowManager = new TWindowManager();
  mAssetManager = new TAssetManager();
  TAssetManager::SetInstance(mAssetManager);
  mStringTable = new TStringTable();
  mPlatformData = new TPlatformData(mWindowManager, mAssetManager, mStringTable);
  mPlatform = new TPlatform(mPlatformData);
  if (TGameState* state = TGameState::GetInstance()) {
    state->SetState("commondatadir", mPlatformData->GetCommonDir());
    state->SetState("userdatadir", mPlatformData->GetUserDir());
  }
  mPlatformData->SetMetricsManager(new TMetricsManager(TConfig::Get("metricsfile", "user:metrics.dat")));
  ReadAnalyticsEvents();
  // Its constructor starts the streaming thread.
  mSoundManager = new TSoundManager();
  TRenderer::GetInstance();
}

void TBootstrapper::DestroyServices() {
  if (mWindowManager) mWindowManager->BeginShutdown();
  TGameState::Delete();
  delete mPlatform;
  mWindowManager = nullptr;
  mAssetManager = nullptr;
  mStringTable = nullptr;
  mPlatformData = nullptr;
  mPlatform = nullptr;
  mSoundManager = nullptr;
  TDisplay::DestroyInstance();
}

}  // namespace CV52
