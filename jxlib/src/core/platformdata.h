// The platform-specific half of the platform object: it reaches the services
// built at start-up (the services context owns them), keeps the application
// folders, the random generator and the platform task list, runs one frame
// and hands every engine event to the game. It answers the services
// context's look-ups (core/platformlink.h) while it exists. What it asks of
// the machine goes through the installed platform services; its time is the
// time source's (jxGetMsSinceStart). Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "core/event.h"
#include "core/keyboard_kinds.h"
#include "base/math.h"
#include "core/platformlink.h"
#include "base/random.h"
#include "base/str.h"
#include "core/task.h"

namespace CV52 {

class TAssetManager;
class TMetricsManager;
class TStringTable;
class TWindowManager;
class UrlConnection;
struct GameRoutines;

// Early set-up, before the configuration file is read: working folder, device
// facts, install identifier.
void jxPlatformEarlySetup();

class TPlatformData final : public TKeyboardKinds, public TPlatformLink {
 public:
  // A fixed type: styles arrive as numbers from scripts, and one this
  // platform does not know must still be a value.
  enum EActivityIndicatorStyle : int32_t { kIndicatorWhiteLarge = 0, kIndicatorWhite = 1, kIndicatorGray = 2 };

  TPlatformData(TWindowManager* windowManager, TAssetManager* assetManager, TStringTable* stringTable);
  ~TPlatformData();
  TPlatformData(const TPlatformData&) = delete;
  TPlatformData& operator=(const TPlatformData&) = delete;

  // Frame and lifecycle.
  void HandleFrameUpdate(float seconds);
  void HandleFrameDraw();
  void HandleAppStartup();
  // Closes the window script and, when the game's init ran, calls the
  // game's shutdown routine.
  void HandleAppShutdown();
  void HandleSetConfig(const str& key, const str& value);

  // The game's answer.
  bool SendEvent(const TEvent& event) override;

  // The game's timer: milliseconds since the clock's first read.
  uint32_t GetTime() const;
  void Sleep(uint32_t ms);
  str FormatTime(const str& format);

  void OpenBrowser(const char* url) override;
  void OpenBrowserExtended(const char* url, bool escape, bool follow);

  void StartActivityIndicator(int style, TPoint position);
  void StopActivityIndicator();

  void ExposeKeyboard();
  void HideKeyboard();
  void SetKeyboardText(const str& text);
  void SetKeyboardType(int type);
  void SetKeyboardAutoCapitalization(int type);

  str GetVersion() const { return mVersion; }
  str GetProductName() const;
  // The bundle's preferred localisation ("en" when none is preferred).
  static str GetPreferredLocalization();
  static int GetDeviceType();
  void Init();

  void Exit(int code) override;
  bool IsQuitRequested() const { return mQuit; }
  // On: the user's interaction is ignored at once. Off: 0.2 s later (on the
  // main run loop), unless it is turned on again before then. Repeated calls
  // with the same value change nothing, so one off always ends what on began.
  void IgnoreInputEvents(bool on) override;
  // Interaction is being ignored (an off still within its 0.2 s counts).
  bool IsIgnoringInputEvents() const { return mIgnoringInteraction; }
  bool StringToClipboard(const str&) override { return false; }
  str StringFromClipboard() { return str(); }

  TAssetManager* GetAssetManager() const { return mAssetManager; }
  TStringTable* GetStringTable() const { return mStringTable; }
  TWindowManager* GetWindowManager() const { return mWindowManager; }
  TMetricsManager* GetMetricsManager() const;
  TRandom& GetRandom() override { return mRandom; }
  TTaskList& GetTaskList() override { return mTaskList; }
  GameRoutines* GetGameRoutines() const { return mGameRoutines; }
  uint32_t GetCursorMode() const override { return 0; }
  const str& GetUserDir() const { return mUserDir; }
  const str& GetCommonDir() const { return mCommonDir; }
  const str& GetDesktopDir() const { return mDesktopDir; }
  const str& GetCacheDir() const { return mCacheDir; }

 private:
  TAssetManager* mAssetManager;
  TStringTable* mStringTable;
  TWindowManager* mWindowManager;
  TRandom mRandom;
  GameRoutines* mGameRoutines;
  str mUserDir;
  str mCommonDir;
  str mDesktopDir;
  str mCacheDir;
  TTaskList mTaskList;
  // Follows redirects before opening; made on first use.
  std::unique_ptr<UrlConnection> mUrlConnection;
  bool mQuit = false;
  // The game's init routine has been called.
  bool mGameStarted = false;
  // The platform services were asked to ignore interaction and not yet to
  // stop; the delayed end, while one is pending (0: none).
  bool mIgnoringInteraction = false;
  uint64_t mIgnoreEnd = 0;
  str mVersion;
};

}  // namespace CV52
