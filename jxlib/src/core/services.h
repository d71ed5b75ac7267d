// The engine's services and their one owner. The context holds the services
// in their slots, owns what the start-up made, and answers the look-ups the
// engine makes of the live platform; the services' own accessors
// (TPlatform::GetInstance, TAssetManager::GetInstance, TRenderer::GetInstance,
// TDisplay::GetInstance, ...) read from it. It also keeps what the engine is lent from outside: the
// platform services the application shell installs (core/platformservices.h)
// and the hooks that later subsystems leave for a memory warning; and it is
// the path by which engine code hands an event to the game. It includes no
// service: the start-up unit (core/assembly.cpp) builds, shuts down and
// resets the services in the order it states, and the platform data answers
// the platform look-ups through core/platformlink.h.
//
// Main thread, but for the slots' reads, which any thread may make.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/serviceregistry.h"
#include "base/str.h"

struct lua_State;

namespace CV52 {

class TAssetManager;
class TDisplay;
class TEvent;
class TEventManager;
class TFontData;
class TGameState;
class TJxMiniVecDraw;
class TLuaModules;
class TMetricsManager;
class TPlatform;
class TPlatformData;
class TPlatformLink;
class TPlatformServices;
class TRenderer;
class TSoundManager;
class TStringTable;
class TRandom;
class TTaskList;
class TTypeCatalogue;
struct TTextureDecoders;
class TWindowManager;

// Deletes a service through the function its owner was given with it, so
// that the context's header needs no service's definition.
template <class T>
struct TServiceDeleter {
  void (*mDelete)(T*) = nullptr;
  void operator()(T* instance) const { mDelete(instance); }
};

// One service's place in the context: the instance its accessor answers
// and, when the context made it, its owner. A service that must be reachable
// while it builds itself (the platform, the renderer, the sound manager) or
// one a test made on its own is answered without being owned.
template <class T>
class TServiceSlot {
 public:
  constexpr TServiceSlot() = default;
  TServiceSlot(const TServiceSlot&) = delete;
  TServiceSlot& operator=(const TServiceSlot&) = delete;

  // The instance answered; null for none. Any thread.
  T* Get() const { return mCurrent.load(std::memory_order_acquire); }
  // Answers `instance` from now on without owning it.
  void Lend(T* instance) { mCurrent.store(instance, std::memory_order_release); }
  // Stops answering `instance` when it is the one answered.
  void Forget(T* instance) { mCurrent.compare_exchange_strong(instance, nullptr, std::memory_order_acq_rel); }
  // Owns `instance` and answers it; answers it too.
  T* Own(std::unique_ptr<T> instance) {
    mOwned = std::unique_ptr<T, TServiceDeleter<T>>(instance.release(), TServiceDeleter<T>{[](T* p) { delete p; }});
    Lend(mOwned.get());
    return mOwned.get();
  }
  bool IsOwned() const { return mOwned != nullptr; }
  // Destroys the owned instance, which is still answered while its
  // destructor runs.
  void Destroy() {
    T* const dying = mOwned.get();
    if (!dying) return;
    mOwned.reset();
    Forget(dying);
  }
  // Takes the owned instance out; nothing is answered from now on.
  std::unique_ptr<T> Release() {
    mCurrent.store(nullptr, std::memory_order_release);
    return std::unique_ptr<T>(mOwned.release());
  }
  // Destroys the owned instance and forgets a lent one.
  void Clear() {
    Destroy();
    mCurrent.store(nullptr, std::memory_order_release);
  }

 private:
  std::unique_ptr<T, TServiceDeleter<T>> mOwned;
  std::atomic<T*> mCurrent{nullptr};
};

// What the application shell asks at a memory warning of services that later
// subsystems build: drop the rendered-text caches and run a full garbage
// collection on the window script's Lua state. Each owner sets its entry
// when it is created and clears it when it goes; a null entry is skipped.
struct TLifecycleHooks {
  void (*releaseTextCaches)() = nullptr;
  void (*collectScriptGarbage)() = nullptr;
  // The window script's Lua state, where keyframe Lua commands run and the
  // animations keep their `gAnimData` entries; null while there is none.
  lua_State* (*windowScriptState)() = nullptr;
};

class TEngineServices {
 public:
  // The one context of the process.
  static TEngineServices& Get();

  constexpr TEngineServices() = default;
  TEngineServices(const TEngineServices&) = delete;
  TEngineServices& operator=(const TEngineServices&) = delete;

  // The three below are the start-up unit's (core/assembly.cpp), which
  // states the order. Assemble builds the services in the start-up order
  // (the slots' order below): window manager, asset manager, string table,
  // platform data, the platform, then the engine's start-up steps (window
  // script, file scan, string tables, loaders), metrics manager, sound
  // manager (its constructor starts the streaming thread), renderer. Logs
  // and builds nothing when a platform exists already.
  void Assemble();
  // Destroys the game's services, shuts the engine's services down, then
  // destroys them in the reverse order (see core/assembly.cpp); also destroys
  // the game state and the display. Safe when nothing was built.
  void Destroy();
  // Puts the context back as a new process has it, for the next test:
  // destroys what it owns, forgets what was lent, installs the default
  // platform services, clears the lifecycle hooks, the configuration, the
  // game's routines and the layers' process-wide state.
  static void Reset();

  // True while the platform and its data exist.
  bool HasPlatform() const { return GetLivePlatformData() != nullptr; }
  // The platform data while the platform exists; null before and after.
  TPlatformData* GetLivePlatformData() const;
  // The look-ups below reach the platform through mPlatformLink.
  // Hands an event to the game through the platform data; answers the game's
  // answer, false when there is no platform.
  bool SendEvent(const TEvent& event);
  // The platform's task list; null without a platform.
  TTaskList* GetTaskList() const;
  // The random generator the platform shares with scripts; null without a
  // platform.
  TRandom* GetSharedRandom() const;
  // What windows, scripts and texts ask of the platform, so that they need
  // not reach for the platform object; each does nothing (answers the empty
  // value) without a platform. OpenBrowser opens only web and mail
  // addresses; RequestQuit makes the process end at the next frame.
  void OpenBrowser(const str& url) const;
  void RequestQuit() const;
  void IgnoreInputEvents(bool on) const;
  bool StringToClipboard(const str& text) const;
  uint32_t GetCursorMode() const;
  // The clipboard's text, from the platform services; empty where there is
  // no clipboard (this platform).
  str StringFromClipboard() const;
  // The on-screen keyboard, through the platform services, which do
  // nothing where there is none: shown with a keyboard type and a
  // capitalisation (TKeyboardKinds' EKeyboardType and
  // EKeyboardAutocapitalizationType values), hidden, and given the text it
  // mirrors. These and the platform services' own are defined beside the
  // seam (core/platformservices.cpp).
  void ExposeKeyboard(int type, int capitalization) const;
  void HideKeyboard() const;
  void SetKeyboardText(const str& text) const;
  // The one font cache (mTextFonts), made on first use by the text
  // subsystem (core/text/font_data.cpp).
  TFontData& GetFontData();

  // The installed platform services, or the defaults.
  TPlatformServices& GetPlatformServices() const;
  // Installs `services` (not owned; null for the defaults) and answers the
  // one installed before. The GL extension entry points are looked up when
  // a GL context appears (jxResolveGlExtensions), not here.
  TPlatformServices* InstallPlatformServices(TPlatformServices* services);

  TLifecycleHooks& GetLifecycleHooks() { return mLifecycleHooks; }

  // The services in the order they are made; Destroy goes through them
  // backwards. The display is made by the shell before the assembly and
  // goes last; the event bus is made when someone creates it and goes just
  // before the display, after every handler that could leave it; the game
  // state is made on first use after the assembly and goes first.
  TServiceSlot<TDisplay> mDisplay;
  TServiceSlot<TEventManager> mEventManager;
  TServiceSlot<TWindowManager> mWindowManager;
  TServiceSlot<TAssetManager> mAssetManager;
  TServiceSlot<TStringTable> mStringTable;
  TServiceSlot<TPlatformData> mPlatformData;
  // The platform data as the context's look-ups see it, lent by the platform
  // data while it exists; answered only while the platform exists too.
  TServiceSlot<TPlatformLink> mPlatformLink;
  TServiceSlot<TPlatform> mPlatform;
  TServiceSlot<TMetricsManager> mMetricsManager;
  TServiceSlot<TSoundManager> mSoundManager;
  TServiceSlot<TRenderer> mRenderer;
  TServiceSlot<TGameState> mGameState;
  // The glyph rasteriser, made when a display mode is reported or on first
  // use; it goes before the renderer it draws through.
  TServiceSlot<TJxMiniVecDraw> mMiniVecDraw;
  // The font cache text reads, made on first use, with or without a
  // platform (tools and tests draw text without one).
  TServiceSlot<TFontData> mTextFonts;
  // The image decoders texture loading calls, made with the defaults on
  // first use; a test replaces entries and Reset brings the defaults back.
  TServiceSlot<TTextureDecoders> mTextureDecoders;
  // The Lua global modules the game and mobile/ registered for every window
  // script (core/window/lua_modules.h), made on first use.
  TServiceSlot<TLuaModules> mLuaModules;
  // The game's long-lived objects, and the services beside the game
  // (mobile/), each kept by its type: installed after the assembly and
  // destroyed first by Destroy, before the shutdown phase, while every
  // engine service still exists. The game keeps its objects here rather
  // than in statics.
  TServiceRegistry mGameServices;
  // The process-wide state of the engine's layers that is no service (the
  // touch manager, the scratch pixel buffer, the live-object lists, the
  // input flags): made on first use, kept across Destroy (what dies in the
  // shutdown phase still leaves its lists), destroyed by Reset.
  TServiceRegistry mProcessState;
  // The window and sprite types every new window script offers Lua, made
  // with the engine's own types on first use (jxTypeCatalogue); the game
  // adds its own at start. Destroy keeps it; Reset takes it back.
  TServiceSlot<TTypeCatalogue> mTypeCatalogue;

 private:
  TPlatformServices* mPlatformServices = nullptr;
  TLifecycleHooks mLifecycleHooks;
};

namespace services_detail {

// The context's storage: initialised before any code runs (no start-up order
// to get wrong) and never destroyed, so a process that ends with its services
// alive (a quit from inside a frame) leaves them as it found them.
union TContextStorage {
  constexpr TContextStorage() : mContext() {}
  ~TContextStorage() {}
  TEngineServices mContext;
};
extern TContextStorage gContextStorage;

}  // namespace services_detail

inline TEngineServices& TEngineServices::Get() { return services_detail::gContextStorage.mContext; }

}  // namespace CV52
