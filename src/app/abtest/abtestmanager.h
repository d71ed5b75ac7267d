// The game's A/B tests by name: "planning_back_button" and "show_comics".
// Each activation records the empty status block "GameLaunch_A" or
// "GameLaunch_B" (the planning test's group), each deactivation the
// planning test's results (game-state commands, core/game_state.h).
//
// The manager is one of the game's services (the services context's
// mGameServices); it registers the Lua module "abtests", whose globals the
// tests bind to themselves.
//
// Main thread only. Configuration read: none.
#pragma once

#include <map>
#include <string_view>
#include <memory>

#include "app/abtest/abtest.h"
#include "base/str.h"

struct lua_State;

class TABTestManager {
 public:
  // Makes the manager with its two tests as the game's service, replacing
  // one there is.
  static TABTestManager* Create();
  static TABTestManager* GetInstance();

  TABTestManager();
  ~TABTestManager();
  TABTestManager(const TABTestManager&) = delete;
  TABTestManager& operator=(const TABTestManager&) = delete;

  void OnActivate();
  void OnDeactivate();
  // Null for a name that is no test.
  TABTest* GetTest(const CV52::str& name) const;
  void RegisterLuaGlobals(lua_State* L);

 private:
  struct SByteOrder {
    bool operator()(const CV52::str& a, const CV52::str& b) const { 
      return std::string_view(a.get_utf8(), static_cast<size_t>(a.bytes())) <
             std::string_view(b.get_utf8(), static_cast<size_t>(b.bytes()));
    }
  };
  std::map<CV52::str, std::unique_ptr<TABTest>, SByteOrder> mTests;
};
