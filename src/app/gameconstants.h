// Names the level, its pause menu and the boost menu share: one definition
// each for the whole game.
//
// Configuration read: none.
#pragma once

// The guests' mood pictures, numbered from 0 with two digits.
inline constexpr const char* kHappyBackgroundFormat = "bgHappy%.2d";
inline constexpr const char* kNeutralBackgroundFormat = "bgNeutral%.2d";
inline constexpr const char* kMadBackgroundFormat = "bgMad%.2d";
// Window names.
inline constexpr const char* kPauseButtonName = "pause";
inline constexpr const char* kBoostMenuButtonName = "gameplayboostsmenubutton";
inline constexpr const char* kBoostCountImageName = "boostCountImage";
