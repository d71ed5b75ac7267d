// The platform-specific half of the platform object: it owns the services
// built at start-up, keeps the application folders, the millisecond clock,
// the random generator and the platform task list, runs one frame and hands
// every engine event to the game. Main thread only, but for GetMsSinceStart.
#pragma once

#include <cstdint>
#include <memory>

#include "core/event.h"
#include "core/math.h"
#include "core/random.h"
#include "core/str.h"
#include "core/task.h"

namespace CV52 {

class TAssetManager;
class TGLESTextureData;
class TMetricsManager;
class TStringTable;
class TWindowManager;
struct GameRoutines;

// Early set-up, before the configuration file is read: working folder, device
// facts, install identifier.
void jxPlatformEarlySetup();

class TPlatformData {
 public:
  enum EActivityIndicatorStyle { kIndicatorWhiteLarge = 0, kIndicatorWhite = 1, kIndicatorGray = 2 };
  enum EKeyboardType { kKeyboardDefault = 0, kKeyboardNumberPad = 1, kKeyboardURL = 2, kKeyboardEmail = 3 };
  enum EKeyboardAutocapitalizationType {
    kCapitalizeSentences = 0,
    kCapitalizeNone = 1,
    kCapitalizeWords = 2,
    kCapitalizeAll = 3,
  };

  TPlatformData(TWindowManager* windowManager, TAssetManager* assetManager, TStringTable* stringTable);
  ~TPlatformData();
  TPlatformData(const TPlatformData&) = delete;
  TPlatformData& operator=(const TPlatformData&) = delete;

  // Frame and lifecycle.
  void HandleFrameUpdate(float seconds);
  void HandleFrameDraw();
  void HandleAppStartup();
  void HandleAppShutdown();
  void HandleSetConfig(const str& key, const str& value);

  // The game's answer.
  bool SendEvent(const TEvent& event);

  // Milliseconds since the first call, never decreasing; safe from any thread.
  static uint32_t GetMsSinceStart();
  uint32_t GetTime() const { return GetMsSinceStart(); }
  void Sleep(uint32_t ms);
  str FormatTime(const str& format);

  void OpenBrowser(const char* url);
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
  static str GetPreferredLocalization();
  static int GetDeviceType();
  void Init();

  void Exit(int code);
  bool IsQuitRequested() const { return mQuit; }
  void IgnoreInputEvents(bool on);
  bool IsIgnoringInputEvents() const { return mIgnoreInput; }
  bool StringToClipboard(const str&) { return false; }
  str StringFromClipboard() { return str(); }

  TAssetManager* GetAssetManager() const { return mAssetManager; }
  TStringTable* GetStringTable() const { return mStringTable; }
  TWindowManager* GetWindowManager() const { return mWindowManager; }
  void SetWindowManager(TWindowManager* manager) { mWindowManager = manager; }
  TMetricsManager* GetMetricsManager() const { return mMetricsManager; }
  void SetMetricsManager(TMetricsManager* manager) { mMetricsManager = manager; }
  TRandom& GetRandom() { return mRandom; }
  TTaskList& GetTaskList() { return mTaskList; }
  GameRoutines* GetGameRoutines() const { return mGameRoutines; }
  uint32_t GetCursorMode() const { return 0; }
  const str& GetUserDir() const { return mUserDir; }
  const str& GetCommonDir() const { return mCommonDir; }
  const str& GetDesktopDir() const { return mDesktopDir; }
  const str& GetCacheDir() const { return mCacheDir; }

  // Where the platform's outside services go: opening a URL (answers whether
  // the platform opened it) and keyboard/indicator requests. The host sets
  // them; without a host a URL is refused.
  struct THostHooks {
    bool (*openUrl)(const str& url) = nullptr;
    void (*keyboard)(int what, const str& text, int value) = nullptr;
    void (*indicator)(bool on, int style, TPoint position) = nullptr;
  };
  static void SetHostHooks(const THostHooks& hooks);
  static THostHooks GetHostHooks();
  // What the application shell asks at a memory warning of services built
  // by later subsystems, when they exist: drop the rendered-text caches and
  // run a full garbage collection on the window script's Lua state. Each
  // owner sets its own entry when it is created and clears it when it goes;
  // a null entry is skipped.
  struct TLifecycleHooks {
    void (*releaseTextCaches)() = nullptr;
    void (*collectScriptGarbage)() = nullptr;
  };
  static TLifecycleHooks& LifecycleHooks();
  // Sees every event handed to the game, before the game does (the headless
  // host records them); null for none.
  static void SetEventObserver(void (*observer)(const TEvent& event));
  // The texture data every surface texture keeps its pixels in: the GL one,
  // the only back end there is.
  static std::unique_ptr<TGLESTextureData> NewTextureData();
  enum { kKeyboardShow = 0, kKeyboardHide = 1, kKeyboardText = 2, kKeyboardSetType = 3, kKeyboardSetCaps = 4 };

 private:
  TAssetManager* mAssetManager;
  TStringTable* mStringTable;
  TWindowManager* mWindowManager;
  TMetricsManager* mMetricsManager = nullptr;
  TRandom mRandom;
  GameRoutines* mGameRoutines;
  str mUserDir;
  str mCommonDir;
  str mDesktopDir;
  str mCacheDir;
  TTaskList mTaskList;
  bool mQuit = false;
  bool mIgnoreInput = false;
  str mVersion;
};

}  // namespace CV52
