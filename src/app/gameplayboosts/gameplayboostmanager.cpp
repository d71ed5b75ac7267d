/*
 * Keeps a map from boost identifier to boost and moves counts between that map and the settings.
 * LoadBoosts has to fill the map before lookups find anything; it takes the definitions first,
 * then the stored counts. Both count changes go through StoreCount, which limits the value and
 * passes it to the settings in the same call. The Lua functions look the manager up on each call
 * and name a boost by the suffix of an external identifier.
 */
#include "app/gameplayboosts/gameplayboostmanager.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/gameplayboosts/jsonutil.h"
#include "app/gameplayboosts/levelboosttarget.h"
#include "app/settings.h"
#include "base/debug.h"
#include "core/logonce.h"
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

// What a JSON value is, for a line that says it is the wrong kind.
const char* JsonKind(const Json::Value& value) {
  switch (value.type()) {
    case Json::nullValue: return "null";
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue: return "a number";
    case Json::stringValue: return "a string";
    case Json::booleanValue: return "true or false";
    case Json::arrayValue: return "an array";
    case Json::objectValue: return "an object";
  }
  return "a value";
}

void BindBoostGlobals(CV52::TWindowScript& script) { TGameplayBoostManager::RegisterLuaGlobals(script.GetOwnState()); }

// Takes an external identifier, unlike the member GetBoostCount, which takes the boost's own. A
// script cannot tell an owned count of 0 from a missing manager or boost; only the log line shows
// which it was.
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

// Does not call SaveState. Pointers obtained from GetInstance or GetBoostFromITunesID dangle
// afterwards.
void TGameplayBoostManager::Destroy() {
  CV52::TEngineServices::Get().mGameServices.Remove<TGameplayBoostManager>().reset();
}

void TGameplayBoostManager::RegisterLuaModule() {
  CV52::TLuaModules::Get().Register(str(kGameplayBoostsLuaModule), &BindBoostGlobals);
}

// The bound functions capture no manager, so binding may come before Create and the Lua state may
// outlive the manager.
void TGameplayBoostManager::RegisterLuaGlobals(lua_State* L) {
  if (!L) return;
  CV52::jxLuaBind(L, "GetBoostCount", &LuaGetBoostCount);
  CV52::jxLuaBind(L, "AwardFreeBoost", &LuaAwardFreeBoost);
}

bool TGameplayBoostManager::LoadBoosts() {
  // Cleared before anything can fail, so a failed reload leaves no old boosts behind. Pointers to
  // boosts handed out earlier are invalid from here.
  mBoosts.clear();
  Json::Value root;
  std::string why;
  if (!JsonUtil::LoadJsonFile(root, str(kGameplayBoostDefinitionsJsonFilePath), str(), &why)) {
    ReportDefinitions("Failed to read boost definitions JSON: ", " " + why + "; no boost is defined");
    return false;
  }
  // The root's kind is tested first because jsoncpp's find accepts only an object or null.
  const Json::Value* boosts = root.isObject() ? root.find(kJsonDefinitionsField_Boosts,
                                                          kJsonDefinitionsField_Boosts +
                                                              std::char_traits<char>::length(kJsonDefinitionsField_Boosts))
                                              : nullptr;
  if (!boosts || !boosts->isArray()) {
    const std::string wrong = !root.isObject() ? std::string("its root is ") + JsonKind(root) + ", not an object"
                              : !boosts        ? std::string("it has no member \"boosts\"")
                                               : std::string("its \"boosts\" is ") + JsonKind(*boosts) + ", not an array";
    ReportDefinitions("Failed to parse boost definitions: ", ": " + wrong + "; no boost is defined");
    return false;
  }
  for (Json::ArrayIndex i = 0; i < boosts->size(); ++i) {
    const Json::Value& element = (*boosts)[i];
    const std::string entry = "boosts[" + std::to_string(i) + "]";
    if (!element.isObject()) {
      ReportDefinitions("", ": " + entry + " is " + JsonKind(element) + ", not an object; skipped");
      continue;
    }
    ReportWrongMembers(element, entry);
    TGameplayBoost boost;
    boost.LoadDefinition(element);
    // emplace does not overwrite, which is what keeps the first of two definitions with one ID.
    mBoosts.emplace(boost.GetID(), boost);
  }
  ReportPrerequisiteCycles();
  if (TSettings* settings = TSettings::GetInstance()) {
    // The map key is also the name StoreCount and SaveState write under, so a boost whose ID
    // changes in the definitions no longer finds its old count.
    for (auto& [id, boost] : mBoosts) boost.SetCount(settings->GetGameplayBoostCount(id));
  } else {
    jxWriteDbg("TGameplayBoostManager: no settings; every boost count starts at 0");
  }
  // True means a "boosts" array was found; the inventory is still empty when no element of it is
  // an object.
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

void TGameplayBoostManager::ReportDefinitions(const char* lead, const std::string& what) {
  const std::string line =
      std::string("TGameplayBoostManager: ") + lead + kGameplayBoostDefinitionsJsonFilePath + what;
  // The key holds the whole line, so different problems are each logged while a repeated load does
  // not log the same one again.
  CV52::jxWriteDbgOnce(str(("gameplayboosts:" + line).c_str()), str(line.c_str()));
}

void TGameplayBoostManager::ReportWrongMembers(const Json::Value& definition, const std::string& entry) {
  for (const char* name : {TGameplayBoost::kJsonDefField_ID, TGameplayBoost::kJsonDefField_iconPath,
                           TGameplayBoost::kJsonDefField_prerequisiteBoostID,
                           TGameplayBoost::kJsonDefField_metricsCategory, TGameplayBoost::kJsonDefField_ITunesID}) {
    const Json::Value* member = definition.find(name, name + std::char_traits<char>::length(name));
    // A missing member passes silently, but an explicit JSON null counts as present and is
    // reported.
    if (!member || member->isString()) continue;
    ReportDefinitions("", ": " + entry + " \"" + name + "\" is " + JsonKind(*member) + ", not a string; read as empty");
  }
}

void TGameplayBoostManager::ReportPrerequisiteCycles() const {
  // Each boost is walked along its prerequisites once: a walk that meets a
  // boost of its own path has found a cycle; one that meets a boost an
  // earlier walk finished, or a name no boost has, ends there.
  enum EWalk { kOnPath = 1, kFinished = 2 };
  std::map<str, int, SByteOrder> walked;
  for (const auto& [id, first] : mBoosts) {
    // Suppose A needs B, B needs C and C needs B. The walk from A makes the path A, B, C and then
    // meets B, which is still on it. The report starts at B, giving "B -> C -> B", and leaves out
    // A, which only leads into the cycle. Later walks from B and C stop at once, so the cycle is
    // named once.
    std::vector<str> path;
    str at = id;
    while (mBoosts.count(at) && !walked.count(at)) {
      walked[at] = kOnPath;
      path.push_back(at);
      at = mBoosts.at(at).GetPrerequisiteBoostID();
    }
    const auto met = walked.find(at);
    if (met != walked.end() && met->second == kOnPath) {
      std::string cycle;
      for (auto it = std::find(path.begin(), path.end(), at); it != path.end(); ++it)
        cycle += std::string(CV52::jxLogExcerpt(*it).get_utf8()) + " -> ";
      cycle += CV52::jxLogExcerpt(at).get_utf8();
      ReportDefinitions("", ": the prerequisites form a cycle, " + cycle + "; no boost of it can be reached first");
    }
    // Has to follow the check above: marked sooner, a boost of this path would look finished and
    // its cycle would go unnoticed.
    for (const str& done : path) walked[done] = kFinished;
  }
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
  // The count arrives as long long so that it can leave the 32-bit range and be limited here:
  // 2147483647 + 1 stays at 2147483647, and 2 - 5 = -3 becomes 0.
  found->second.SetCount(count < 0 ? 0 : count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count));
  // Stored at once: a quit without a deactivation keeps the change.
  if (TSettings* settings = TSettings::GetInstance())
    settings->SetGameplayBoostCount(id, found->second.GetCount());
  else
    jxWriteDbg(str::getFormatted("TGameplayBoostManager::%s: no settings; the count is not stored", what));
  return true;
}

void TGameplayBoostManager::IncrementBoostCount(const str& id, int n) {
  // Widened before the addition, so the sum cannot overflow an int. An unknown identifier counts
  // as 0 here and is then refused by StoreCount, so no boost is created.
  StoreCount(id, static_cast<long long>(GetBoostCount(id)) + n, "IncrementBoostCount");
}

void TGameplayBoostManager::DecrementBoostCount(const str& id, int n) {
  StoreCount(id, static_cast<long long>(GetBoostCount(id)) - n, "DecrementBoostCount");
}

const TGameplayBoost* TGameplayBoostManager::GetBoostFromITunesID(const str& externalId) const {
  const std::string text(externalId.get_utf8(), static_cast<size_t>(externalId.bytes()));
  const size_t at = text.find(kCurrency);
  if (at == std::string::npos) return nullptr;
  // For "game.currency5" the match is at index 5 and the suffix is "currency5". The whole suffix
  // has to be equal, so "currency50" does not find that boost. The map is ordered by ID, hence the
  // scan over suffixes.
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
  // The count and the flag are updated before any window is looked up, so the award holds even
  // without a window manager, menu or level.
  IncrementBoostCount(boost->GetID(), 1);
  if (TSettings* settings = TSettings::GetInstance()) settings->SetFreeBoostReceived(true);
  CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance();
  if (!wm) return;
  if (CV52::TModalWindow* top = wm->GetTopModalWindow())
    if (top->GetName() == str(kBoostsMenuName)) wm->PopModal(str(kBoostsMenuName));
  CV52::TScreen* root = wm->GetScreen();
  CV52::TWindow* game = root ? root->GetChildWindow(str(kGameWindowName), -1) : nullptr;
  // The cast gives null for a missing window as well as for one that is not a TLevelBoostTarget,
  // so one test covers both.
  if (auto* level = dynamic_cast<TLevelBoostTarget*>(game)) {
    level->RefreshBoostButton();
    level->Resume();
  }
}
