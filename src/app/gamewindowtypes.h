// The game's window types, entered in this order (a row whose class is not
// built yet is left out until it is): "GameWindow" (the level), "MainMenu",
// "OptionsWindow", "Slider", "HiscoreWindow", "ChoosePlayerWindow",
// "CreditsWindow", "EnterNameWindow", "UpgradeDialog", "MetaMap",
// "PauseMenu", "SelectionDialog", "ComicWindow", "ChooseWedding",
// "MusicMenu", "InvitationWindow", "InvitationPhoto",
// "SlidingBriselWindow", "ScreenFade", "OutroWindow", "GameplayBoostsMenu".
//
// The level's and the screens' classes belong to libraries made after the
// application's: the executable puts them into the type catalogue before
// the engine starts ("GameWindow", "MainMenu", ...), and the application
// finds their class ids there by name; a name not in the catalogue is a
// class not built yet.
//
// Main thread only. Configuration read: none.
#pragma once

#include <vector>

struct SGameWindowType {
  const char* mName;
  int mClassId;
};

inline constexpr const char* kGameWindowTypeName = "GameWindow";

// Every row's name, in the table's order.
inline constexpr const char* kGameWindowTypeOrder[] = {
    "GameWindow",         "MainMenu",         "OptionsWindow",       "Slider",           "HiscoreWindow",
    "ChoosePlayerWindow", "CreditsWindow",    "EnterNameWindow",     "UpgradeDialog",    "MetaMap",
    "PauseMenu",          "SelectionDialog",  "ComicWindow",         "ChooseWedding",    "MusicMenu",
    "InvitationWindow",   "InvitationPhoto",  "SlidingBriselWindow", "ScreenFade",       "OutroWindow",
    "GameplayBoostsMenu"};

// The rows there are, in the table's order.
std::vector<SGameWindowType> GetGameWindowTypes();
// Enters every row into the type catalogue (for the window scripts made
// later) and into the live window manager's script, in order.
void RegisterGameWindowTypes();
// The class id entered under "GameWindow"; 0 when there is none.
int GetGameWindowClassId();
