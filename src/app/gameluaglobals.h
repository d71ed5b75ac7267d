// The game's own Lua globals of the window scripts (the Lua module "game"),
// in this order: GetRandomRange(low, high), LaunchPrivacyPolicy(),
// PlayComicMusic(), InSplashScreen(on), QuitApplication(), InGame(),
// InQuitConfirm(on), SettingIsEnabled(key), PopTopModal(),
// WindowExists(name), DeviceIsIpad(); and its Lua numbers (the module
// "gamenumbers"), in this order: kDeviceScale, kDrawScale, kDevicePaddingX,
// kDevicePaddingY, kDeviceScreenWidth, kDeviceScreenHeight, gMaxScreenWidth,
// gMaxScreenHeight, gCenterX (0), gCenterY (the vertical padding), then
// kUseCheatsButtons.
//
// SettingIsEnabled answers false for a secret key (the store key, the
// signatures, the secret keys), as the engine's GetSetting does.
// LaunchPrivacyPolicy: with anonymous scores (score mode 1) it opens
// "scripts/privacy.lua" as a new modal window over the top one (nothing
// without a top modal window); otherwise it opens the page the setting
// "privacypolicyurl" names through the host's opener (an unset page opens
// nothing and writes one line).
//
// Main thread only. Configuration read: "privacypolicyurl",
// "cheatsenabled".
#pragma once

#include "base/str.h"

// Registers the module of the globals: they bind on the window scripts
// alive now and on every later one.
void RegisterGameLuaGlobals();
// Computes the numbers from the display of the moment (all but
// kUseCheatsButtons) and sets them on the live window script; later
// scripts get them too.
void SetGameLuaNumbers();
// Sets kUseCheatsButtons: 1 when "cheatsenabled" is enabled, else 0.
void SetCheatsButtonsLuaNumber();

// The globals' functions.
int GetRandomRangeLua(int low, int high);
void LaunchPrivacyPolicy();
void PlayComicMusic();
void InSplashScreen(bool on);
void QuitApplication();
bool InGame();
void InQuitConfirm(bool on);
bool SettingIsEnabled(CV52::str key);
bool WindowExists(CV52::str name);
// The flags the globals set (false at start).
bool IsInSplashScreen();
bool IsInQuitConfirm();

inline constexpr const char* kPrivacyScript = "scripts/privacy.lua";
