// The A/B test "planning_back_button": whether the wedding-planning screens
// show a back button. Every player is in group B, so the action never
// applies. It counts the presses of the back button (the settings'
// "backButtonPressCount") and reports the planning results as the
// game-state status block "Planning_Back_Button_B": the completed-levels
// estimate, wins and losses ("%d:%d"), the star ratio and the planning
// ratio per game ("%.3f", 0 with no games) and the presses.
//
// Lua globals: ABTest_UsePlanningBackButton, SendABTestBackButtonMetric,
// ABTest_BackButtonPressed.
//
// Main thread only. Configuration read: none.
#pragma once

#include "app/abtest/abtest.h"

class TABTest_PlanningBackButton : public TABTest {
 public:
  static constexpr const char* kName = "planning_back_button";

  TABTest_PlanningBackButton();

  bool DoAction() override { return mEnabled && IsUserA(); }
  bool IsUserA() override { return false; }
  void RegisterLuaGlobals(lua_State* L) override;

  // Records the status block of the planning results.
  void SendMetricsEvent();
  // One more press of the back button, stored.
  void BackButtonPressed();
};
