// The seam between the engine and the game: the five lifecycle callbacks
// the engine adapter (shell/gameadapter.h) forwards to, and the start-up's
// own steps.
//
// CorvaneInit runs before the engine's services exist (after the content's
// "settings.xml" is read, whose values it overrides); CorvaneEnter once they
// do, creating the game's services, window types, Lua globals and numbers,
// the promotional network and the precache, recording the start-up status
// blocks and running the content's screen flow "scripts/mainloop.lua" (a
// preference store that proves the configured key wrong ends the start
// after the profiles, before any play, and the run with status 1, through
// the usual exit steps); CorvaneUpdate every frame; CorvaneHandleEvent for
// every platform event (always 1); CorvaneExit at termination by the system
// or at the end the game asked for (a quit asked for by a script ends the
// process without it).
//
// Configuration written by CorvaneInit: "GameDisplayTechnique",
// "GameLogicalWidth", "GameLogicalHeight", "GameAssetWidth",
// "GameAssetHeight", "encryption", "Use16bitTextSurfaces"; by CorvaneEnter:
// "servertype", "ipad", "promo_game_handle", "promo_game_version".
// Configuration read (settings of the build, from "settings.xml"; none has a
// built-in value): "encryptionkey", "HockeyAppBetaAppID",
// "HockeyAppLiveAppID" (read by the engine's services), "pushappcode",
// "ChartboostAppID", "ChartboostAppSignature", "W3iAppID", "tapjoyappid",
// "tapjoysecretkey", "hasoffersinstalleventid", "privacypolicyurl"; and
// "version", "cheatsenabled". The signature and the secret key are never
// logged.
//
// Main thread only.
#pragma once

namespace CV52 {
class TEvent;
class TPlatform;
}  // namespace CV52

void CorvaneInit();
void CorvaneEnter(CV52::TPlatform* platform, const char* commandLine);
void CorvaneUpdate(float seconds);
int CorvaneHandleEvent(CV52::TPlatform* platform, const CV52::TEvent* event);
void CorvaneExit(CV52::TPlatform* platform);

// The screen flow's first screen is the main menu, the only way on: a flow
// that ended without one (its file missing, failing or running past the
// window script's budget) ends the run with status 1 and one line, as a
// start-up failure does, through the usual exit steps after the frame.
// CorvaneEnter looks once the flow has started, and while the flow still
// waits before making the menu, each frame looks again
// until there is a menu or the flow has ended. A flow a termination signal
// ended is left to the run's usual end.
void CheckMainMenuOpened();

// The first-launch flag: set when "user:prefs.dat" does not exist.
void DetermineIfIsFirstGameLaunch();
bool IsFirstGameLaunch();
// The launch reports and the install or update report.
void StartLaunchReporters();

inline constexpr const char* kPushAppCodeKey = "pushappcode";
inline constexpr const char* kInstallEventIdKey = "hasoffersinstalleventid";
inline constexpr const char* kPrivacyPolicyUrlKey = "privacypolicyurl";
inline constexpr const char* kPushAppName = "Bellwyn Deluxe";
inline constexpr const char* kMainLoopScript = "scripts/mainloop.lua";
// The window type of the main menu (the front end's TMainMenu).
inline constexpr const char* kMainMenuTypeName = "MainMenu";
// The window messages of the application's deactivation and activation.
inline constexpr int kDeactivateMessage = 1001;
inline constexpr int kActivateMessage = 1002;
