// The wedding's invitation before every story level (window type
// "InvitationWindow", built by "scripts/invitation.lua", which the venue map
// and the upgrade dialog open with SwapToModal): the level number
// (venue.level), the couple's names ("coupleName_%d.%d"), the level's goal
// and expert goal from its level script ("scripts/game%d.%d.lua",
// levelSetting.passScore and highScore, 1000 each when absent), up to three
// clues ("clue_%d.%d_%d"; one the string table lacks or leaves empty hides
// its bullet and text), while the heroine ("slidingBrisel") slides in with
// the bubble "brisel_invitation_bubble" (none at the first wedding, 1.1).
// It starts the menu music and records the game-state block "Start_Level"
// with the global level number.
//
// Named children, each skipped when missing: "level_number",
// "bride_and_groom_name", "goal_value", "expert_value", "clue%d" and
// "bullet%d_image" (0 to 2), "slidingBrisel".
//
// Lua globals, bound as free functions since neither uses the window:
// FinishInvitation opens the planning screen of the current level
// ("scripts/selection_scripts/selection%d.%d.lua"); SkipWeddingPlanningStage
// gives the planning picks their defaults, adds the three right picks to the
// profile's total and starts the current level ("assets/scripts/
// game%d.%d.lua", then "scripts/leveldialoggenerator.lua"). Both keep
// working after the invitation has gone, on the current venue and level.
//
// Main thread only. Configuration read: none.
#pragma once

#include "core/classidentity.h"
#include "core/window/window.h"

namespace CV52 {
class TWindowStyle;
}

class TInvitationWindow : public CV52::TWindow {
 public:
  static constexpr const char* kWindowTypeName = "InvitationWindow";

  TInvitationWindow();
  ~TInvitationWindow() override;
  JX_CLASS_IDENTITY(TInvitationWindow, CV52::TWindow)
  // Puts the window type into the type catalogue (before the engine starts).
  static void RegisterWindowType();

  void PostChildrenInit(CV52::TWindowStyle& style) override;

  // The Lua globals.
  static void FinishInvitation();
  static void SkipWeddingPlanningStage();

 private:
  void SetChildText(const char* name, const CV52::str& text);
};
