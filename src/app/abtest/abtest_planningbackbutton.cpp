/*
 * Reports the player's planning results as one metrics block and counts button presses in the
 * settings. Window scripts reach the three methods through Lua globals bound to this object. The
 * block is built from the settings' counters at the moment of the call, so a press counted earlier
 * is included in the next block sent.
 */
#include "app/abtest/abtest_planningbackbutton.h"

#include "app/settings.h"
#include "base/debug.h"
#include "core/game_state.h"

using CV52::jxWriteDbg;
using CV52::str;

TABTest_PlanningBackButton::TABTest_PlanningBackButton() : TABTest(str(kName)) { mEnabled = true; }

void TABTest_PlanningBackButton::RegisterLuaGlobals(lua_State* L) {
  if (!L) return;
  // The bindings are given a raw pointer to this test, so each also gets the token of the base
  // class's liveness member.
  const auto alive = mLiveness.Token();
  CV52::jxLuaBind(L, "ABTest_UsePlanningBackButton", this, &TABTest_PlanningBackButton::DoAction, alive);
  CV52::jxLuaBind(L, "SendABTestBackButtonMetric", this, &TABTest_PlanningBackButton::SendMetricsEvent, alive);
  CV52::jxLuaBind(L, "ABTest_BackButtonPressed", this, &TABTest_PlanningBackButton::BackButtonPressed, alive);
}

void TABTest_PlanningBackButton::SendMetricsEvent() {
  TSettings* settings = TSettings::GetInstance();
  CV52::TGameState* state = CV52::TGameState::GetInstance();
  // Both objects are checked before the first command, so a missing one leaves no block begun
  // without its end.
  if (!settings || !state) {
    jxWriteDbg(str::getFormatted("TABTest_PlanningBackButton::SendMetricsEvent: no %s; nothing recorded",
                                 settings ? "game state" : "settings"));
    return;
  }
  const int wins = settings->GetWinCount();
  const int losses = settings->GetLossCount();
  const int games = wins + losses;
  const int stars = settings->GetStarRatingCount();
  const int planning = settings->GetCorrectPlanningChoicesCount();
  // Testing games first avoids a division by zero, and the casts keep the fraction: 7 stars over 3
  // wins and 1 loss give 7 / 4 = 1.75, sent as "1.750", where integer division would give 1.
  const float starRatio = stars < 1 || games < 1 ? 0.0f : static_cast<float>(stars) / static_cast<float>(games);
  const float planningRatio =
      planning < 1 || games < 1 ? 0.0f : static_cast<float>(planning) / static_cast<float>(games);
  const str group(IsUserA() ? "Planning_Back_Button_A" : "Planning_Back_Button_B");
  state->SetState(str("begin-status"), group);
  // The values carry no labels, so only their order tells them apart; keep it when changing the
  // block.
  state->SetState(str("add-value"), settings->GetNumCompletedLevelsEstimate());
  state->SetState(str("add-value"), str::getFormatted("%d:%d", wins, losses));
  state->SetState(str("add-value"), str::getFormatted("%.3f", starRatio));
  state->SetState(str("add-value"), str::getFormatted("%.3f", planningRatio));
  state->SetState(str("add-value"), settings->GetABTestBackButtonPressCount());
  state->SetState(str("end-status"), group);
}

void TABTest_PlanningBackButton::BackButtonPressed() {
  if (TSettings* settings = TSettings::GetInstance())
    settings->SetABTestBackButtonPressCount(settings->GetABTestBackButtonPressCount() + 1);
  else
    jxWriteDbg("TABTest_PlanningBackButton::BackButtonPressed: no settings; the press is not counted");
}
