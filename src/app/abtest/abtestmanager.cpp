/*
 * Owns the A/B tests, keyed by their own names, and ties them to window scripts and activation
 * changes. Create installs the manager as a game service, then registers a module callback; that
 * callback looks up the current manager and has each test bind its globals in the script's own
 * state. The destructor removes the module again.
 */
#include "app/abtest/abtestmanager.h"

#include "app/abtest/abtest_planningbackbutton.h"
#include "app/abtest/abtest_showcomics.h"
#include "base/debug.h"
#include "core/game_state.h"
#include "core/services.h"
#include "core/window/lua_modules.h"
#include "core/window/window_script.h"

using CV52::jxWriteDbg;
using CV52::str;

namespace {

const char* const kABTestsLuaModule = "abtests";

// Looks the manager up at each call instead of keeping a pointer, so a script made when there is
// none simply gets no globals.
void BindABTestGlobals(CV52::TWindowScript& script) {
  if (TABTestManager* manager = TABTestManager::GetInstance()) manager->RegisterLuaGlobals(script.GetOwnState());
}

}  // namespace

TABTestManager* TABTestManager::Create() {
  // Install comes before Register because a replaced manager's destructor unregisters the same
  // module name; run after the registration, it would remove the new entry.
  TABTestManager* manager = CV52::TEngineServices::Get().mGameServices.Install(std::make_unique<TABTestManager>());
  CV52::TLuaModules::Get().Register(str(kABTestsLuaModule), &BindABTestGlobals);
  return manager;
}

TABTestManager* TABTestManager::GetInstance() {
  return CV52::TEngineServices::Get().mGameServices.Find<TABTestManager>();
}

TABTestManager::TABTestManager() {
  auto planning = std::make_unique<TABTest_PlanningBackButton>();
  // std::move is only a cast here, so GetName still reads a live test; ownership passes inside
  // emplace.
  mTests.emplace(planning->GetName(), std::move(planning));
  auto comics = std::make_unique<TABTest_ShowComics>();
  mTests.emplace(comics->GetName(), std::move(comics));
}

TABTestManager::~TABTestManager() {
  // Peek can give null, and then there is no registry to leave.
  if (CV52::TLuaModules* modules = CV52::TLuaModules::Peek()) modules->Unregister(str(kABTestsLuaModule));
}

TABTest* TABTestManager::GetTest(const str& name) const {
  const auto found = mTests.find(name);
  return found == mTests.end() ? nullptr : found->second.get();
}

void TABTestManager::RegisterLuaGlobals(lua_State* L) {
  for (const auto& [name, test] : mTests) test->RegisterLuaGlobals(L);
}

void TABTestManager::OnActivate() {
  TABTest* planning = GetTest(str(TABTest_PlanningBackButton::kName));
  CV52::TGameState* state = CV52::TGameState::GetInstance();
  if (!planning || !state) {
    jxWriteDbg("TABTestManager::OnActivate: no game state; the launch block is not recorded");
    return;
  }
  const str group(planning->IsUserA() ? "GameLaunch_A" : "GameLaunch_B");
  state->SetState(str("begin-status"), group);
  state->SetState(str("end-status"), group);
}

void TABTestManager::OnDeactivate() {
  // SendMetricsEvent is not part of the base class, hence the cast; a null from GetTest stays null
  // through it and nothing is sent.
  if (auto* planning = dynamic_cast<TABTest_PlanningBackButton*>(GetTest(str(TABTest_PlanningBackButton::kName))))
    planning->SendMetricsEvent();
}
