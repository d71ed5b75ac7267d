#include "app/gameplayboosts/gameplayboostmanager.h"

#include <memory>
#include <string>
#include <string_view>

#include "app/gameplayboosts/jsonutil.h"
#include "app/gameplayboosts/levelboosttarget.h"
#include "app/settings.h"
#include "core/debug.h"
#include "core/lua/binding.h"
#include "core/services.h"
#include "core/window/lua_modules.h"
#include "core/window/modal_window.h"
#include "core/window/screen.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"

using CV52::jxWriteDbg;
using CV52::str;

namespace {

const char* const kGameplayBoostsLuaModule = "gameplayboosts";
const char* const kCurrency = "currency";

void BindBoostGlobals(CV52::TWindowScript& script) { TGameplayBoostManager::RegisterLuaGlobals(script.GetOwnState()); }

int LuaGetBoostCount(const str& externalId) {
  TGameplayBoostManager* manager = TGameplayBoostManager::GetInstance();
  if (!manager) {
    jxWriteDbg("GetBoostCount: no boost inventory; answered 0");
    return 0;
  }
  const TGameplayBoost* boost = manager->GetBoostFromITunesID(externalId);
  if (!boost) {
    jxWriteDbg("GetBoostCount: no boost for " + CV52::jxLogExcerpt(externalId) + "; answered 0");
    return 0;
  }
  return boost->GetCount();
}

void LuaAwardFreeBoost(const str& externalId) {
  if (TGameplayBoostManager* manager = TGameplayBoostManager::GetInstance())
    manager->AwardFreeBoost(externalId);
  else
    jxWriteDbg("AwardFreeBoost: no boost inventory; nothing awarded");
}

}  // namespace

TGameplayBoostManager* TGameplayBoostManager::Create() {
  return CV52::TEngineServices::Get().mGameServices.Install(std::make_unique<TGameplayBoostManager>());
}

TGameplayBoostManager* TGameplayBoostManager::GetInstance() {
  return CV52::TEngineServices::Get().mGameServices.Find<TGameplayBoostManager>();
}

void TGameplayBoostManager::Destroy() {
  CV52::TEngineServices::Get().mGameServices.Remove<TGameplayBoostManager>().reset();
}

void TGameplayBoostManager::RegisterLuaModule() {
  CV52::TLuaModules::Get().Register(str(kGameplayBoostsLuaModule), &BindBoostGlobals);
}

void TGameplayBoostManager::RegisterLuaGlobals(lua_State* L) {
  if (!L) return;
  CV52::jxLuaBind(L, "GetBoostCount", &LuaGetBoostCount);
  CV52::jxLuaBind(L, "AwardFreeBoost", &LuaAwardFreeBoost);
}

bool TGameplayBoostManager::LoadBoosts() {
  mBoosts.clear();
  Json::Value root;
  if (!JsonUtil::LoadJsonFile(root, str(kGameplayBoostDefinitionsJsonFilePath), str())) {
    jxWriteDbg("TGameplayBoostManager: Failed to read boost definitions JSON!");
    return false;
  }
  const Json::Value* boosts = root.isObject() ? root.find(kJsonDefinitionsField_Boosts,
                                                          kJsonDefinitionsField_Boosts +
                                                              std::char_traits<char>::length(kJsonDefinitionsField_Boosts))
                                              : nullptr;
  if (!boosts || !boosts->isArray()) {
    jxWriteDbg("TGameplayBoostManager: Failed to parse boost definitions!");
    return false;
  }
  for (const Json::Value& element : *boosts) {
    if (!element.isObject()) continue;
    TGameplayBoost boost;
    boost.LoadDefinition(element);
    mBoosts.emplace(boost.GetID(), boost);
  }
  if (TSettings* settings = TSettings::GetInstance()) {
    for (auto& [id, boost] : mBoosts) boost.SetCount(settings->GetGameplayBoostCount(id));
  } else {
    jxWriteDbg("TGameplayBoostManager: no settings; every boost count starts at 0");
  }
  return true;
}

void TGameplayBoostManager::SaveState() {
  TSettings* settings = TSettings::GetInstance();
  if (!settings) {
    jxWriteDbg("TGameplayBoostManager::SaveState: no settings; the counts are not stored");
    return;
  }
  for (const auto& [id, boost] : mBoosts) settings->SetGameplayBoostCount(id, boost.GetCount());
}

int TGameplayBoostManager::GetBoostCount(const str& id) const {
  const auto found = mBoosts.find(id);
  return found == mBoosts.end() ? 0 : found->second.GetCount();
}

bool TGameplayBoostManager::StoreCount(const str& id, long long count, const char* what) {
  const auto found = mBoosts.find(id);
  if (found == mBoosts.end()) {
    jxWriteDbg(str::getFormatted("TGameplayBoostManager::%s: no boost ", what) + CV52::jxLogExcerpt(id) +
               "; nothing changed");
    return false;
  }
  found->second.SetCount(count < 0 ? 0 : count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count));
  // Stored at once: a quit without a deactivation keeps the change.
  if (TSettings* settings = TSettings::GetInstance())
    settings->SetGameplayBoostCount(id, found->second.GetCount());
  else
    jxWriteDbg(str::getFormatted("TGameplayBoostManager::%s: no settings; the count is not stored", what));
  return true;
}

void TGameplayBoostManager::IncrementBoostCount(const str& id, int n) {
  StoreCount(id, static_cast<long long>(GetBoostCount(id)) + n, "IncrementBoostCount");
}

void TGameplayBoostManager::DecrementBoostCount(const str& id, int n) {
  StoreCount(id, static_cast<long long>(GetBoostCount(id)) - n, "DecrementBoostCount");
}

const TGameplayBoost* TGameplayBoostManager::GetBoostFromITunesID(const str& externalId) const {
  const std::string text(externalId.get_utf8(), static_cast<size_t>(externalId.bytes()));
  const size_t at = text.find(kCurrency);
  if (at == std::string::npos) return nullptr;
  const std::string_view suffix = std::string_view(text).substr(at);
  for (const auto& [id, boost] : mBoosts) {
    const str& own = boost.GetExternalIdSuffix();
    if (std::string_view(own.get_utf8(), static_cast<size_t>(own.bytes())) == suffix) return &boost;
  }
  return nullptr;
}

void TGameplayBoostManager::AwardFreeBoost(const str& externalId) {
  const TGameplayBoost* boost = GetBoostFromITunesID(externalId);
  if (!boost) {
    jxWriteDbg("TGameplayBoostManager::AwardFreeBoost: no boost for " + CV52::jxLogExcerpt(externalId) +
               "; nothing awarded");
    return;
  }
  IncrementBoostCount(boost->GetID(), 1);
  if (TSettings* settings = TSettings::GetInstance()) settings->SetFreeBoostReceived(true);
  CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance();
  if (!wm) return;
  if (CV52::TModalWindow* top = wm->GetTopModalWindow())
    if (top->GetName() == str(kBoostsMenuName)) wm->PopModal(str(kBoostsMenuName));
  CV52::TScreen* root = wm->GetScreen();
  CV52::TWindow* game = root ? root->GetChildWindow(str(kGameWindowName), -1) : nullptr;
  if (auto* level = dynamic_cast<TLevelBoostTarget*>(game)) {
    level->RefreshBoostButton();
    level->Resume();
  }
}
