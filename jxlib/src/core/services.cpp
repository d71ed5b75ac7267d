/*
 * Builds, tears down and resets the engine's services, and forwards engine requests to the live
 * platform. Assemble fills the slots in dependency order; Destroy first quiets the users of the
 * services and then empties the slots backwards. Reset runs Destroy and then wipes what was lent
 * or installed from outside. The forwarding methods go either through GetLivePlatformData, which
 * is null without a platform, or through GetPlatformServices, which falls back to a default
 * object.
 */
#include "core/services.h"

#include <vector>

#include "core/asset.h"
#include "core/bootstrapper.h"
#include "core/config.h"
#include "core/debug.h"
#include "core/display.h"
#include "core/file/file.h"
#include "core/game_state.h"
#include "core/gameroutines.h"
#include "core/metrics/metrics.h"
#include "core/platform.h"
#include "core/platformdata.h"
#include "core/platformservices.h"
#include "core/render/renderer.h"
#include "core/sound/soundmanager.h"
#include "core/stringtable.h"
#include "core/text/font_data.h"
#include "core/text/mini_vec_draw.h"
#include "core/usagereport.h"
#include "core/window/window_manager.h"
#include "core/xml.h"

namespace CV52 {

// constinit makes the build fail if this ever needs run-time initialisation, so static
// constructors in other units can already use the context.
constinit services_detail::TContextStorage services_detail::gContextStorage;

namespace {

// The analytics event descriptions: a game-state handler that knows each
// event's parameter names.
void ReadAnalyticsEvents() {
  if (!TFile::Exists(FLURRY_EVENTS_FILE_NAME)) return;
  TXmlDocument doc;
  if (!doc.LoadFile(FLURRY_EVENTS_FILE_NAME)) return;
  const TiXmlElement* root = doc.FirstChildElement();
  if (!root) return;
  const TiXmlElement* gameId = root->FirstChildElement("gameid");
  const char* id = gameId ? gameId->GetText() : nullptr;
  // Without a game id no handler is made, and the events in the file are ignored.
  if (!id || !*id) return;
  auto* handler = new TFlurryGameStateHandler(id);
  TGameState::RegisterHandler(handler);
  for (const TiXmlElement* e = root->FirstChildElement("event"); e; e = e->NextSiblingElement("event")) {
    const char* name = e->Attribute("name");
    // An event without a name is skipped whole; a parameter without one is only left out, and its
    // event is still described, if need be with an empty list.
    if (!name || !*name) continue;
    std::vector<str> parameters;
    for (const TiXmlElement* p = e->FirstChildElement("parameter"); p; p = p->NextSiblingElement("parameter")) {
      const char* pn = p->Attribute("name");
      if (pn && *pn) parameters.push_back(str(pn));
    }
    handler->AddFlurryEventDescriptor(name, parameters);
  }
}

TPlatformServices& DefaultPlatformServices() {
  // Made on the first call and shared from then on, so callers always have an object to talk to.
  static TPlatformServices sDefaults;
  return sDefaults;
}

}  // namespace

void TEngineServices::Assemble() {
  // The platform's slot stands for the whole assembly: a second call would otherwise replace
  // services that others still point to.
  if (mPlatform.Get()) {
    jxWriteDbg("TEngineServices::Assemble: the services exist already");
    return;
  }
  TWindowManager* windowManager = mWindowManager.Own(std::make_unique<TWindowManager>());
  TAssetManager* assetManager = mAssetManager.Own(std::make_unique<TAssetManager>());
  TStringTable* stringTable = mStringTable.Own(std::make_unique<TStringTable>());
  // Takes the three pointers made above, so those services must come first, and Destroy deletes
  // them after the platform data. Own keeps the ownership in the slot and answers a plain pointer.
  TPlatformData* data = mPlatformData.Own(std::make_unique<TPlatformData>(windowManager, assetManager, stringTable));
  mPlatform.Own(std::make_unique<TPlatform>(data));
  if (TGameState* state = TGameState::GetInstance()) {
    state->SetState("commondatadir", data->GetCommonDir());
    state->SetState("userdatadir", data->GetUserDir());
  }
  // The configuration may name another metrics file; the second argument is the fallback.
  mMetricsManager.Own(std::make_unique<TMetricsManager>(TConfig::Get("metricsfile", "user:metrics.dat")));
  ReadAnalyticsEvents();
  mSoundManager.Own(std::make_unique<TSoundManager>());
  // The result is dropped: the call is made so that the renderer exists when Assemble returns.
  TRenderer::GetInstance();
}

void TEngineServices::Destroy() {
  // Read now, because the platform's slot is empty by the time the last steps ask.
  const bool hadPlatform = mPlatform.Get() != nullptr;
  // The shutdown phase, while every service still exists: the window manager
  // stops taking work, the game state and its handlers go, the windows (and
  // what they hold of textures and sounds) and the platform's tasks are
  // emptied, all before the renderer and the sound manager they use.
  if (TWindowManager* windowManager = mWindowManager.Get()) windowManager->BeginShutdown();
  TGameState::Delete();
  if (TWindowManager* windowManager = mWindowManager.Get()) windowManager->DestroyWindows();
  // The list belongs to the platform data, so the tasks are destroyed here while the platform and
  // the other services still stand.
  if (TPlatformData* data = mPlatformData.Get()) data->GetTaskList().DestroyAll();
  // Then each service in the reverse order of its making.
  TJxMiniVecDraw::DestroyInstance();
  mTextFonts.Destroy();
  TRenderer::ShutDown();
  // On a slot that owns nothing Destroy does nothing and leaves a lent instance answered, so this
  // sequence also works after a partial start or none.
  mSoundManager.Destroy();
  mMetricsManager.Destroy();
  mPlatform.Destroy();
  mPlatformData.Destroy();
  mStringTable.Destroy();
  mAssetManager.Destroy();
  mWindowManager.Destroy();
  // Last, what outlives the services: the usage report posts the metrics,
  // and the configuration and the file system's resource map are emptied.
  if (hadPlatform) {
    // Posting comes before the configuration is cleared and the file system shut down.
    if (IsPostMetricsEnabled(true)) PostMetrics();
    TConfig::Clear();
    TFile::ShutDownFileSystem();
  }
  // The bus outlives every handler that could still leave it; the display
  // the shell made before the assembly goes after it.
  mEventManager.Destroy();
  mDisplay.Destroy();
}

void TEngineServices::Reset() {
  TEngineServices& services = Get();
  // Runs first so that owned services go in their proper order; the Clear calls below then find
  // those slots without an owned instance.
  services.Destroy();
  // Lent instances belong to whoever lent them: they are forgotten, not
  // deleted.
  services.mDisplay.Clear();
  services.mEventManager.Clear();
  services.mWindowManager.Clear();
  services.mAssetManager.Clear();
  services.mStringTable.Clear();
  services.mPlatformData.Clear();
  services.mPlatform.Clear();
  services.mMetricsManager.Clear();
  services.mSoundManager.Clear();
  services.mRenderer.Clear();
  services.mGameState.Clear();
  services.mMiniVecDraw.Clear();
  services.mTextFonts.Clear();
  // Destroy does not touch this slot or the type catalogue's, so Clear is what deletes an owned
  // instance in these two.
  services.mTextureDecoders.Clear();
  services.mTypeCatalogue.Clear();
  services.InstallPlatformServices(nullptr);
  services.mLifecycleHooks = TLifecycleHooks();
  // The listener is taken off before the clearing that follows, so it hears nothing of it.
  TConfig::SetListener(nullptr);
  // Needed even after Destroy, which clears the configuration only when there was a platform.
  TConfig::Clear();
  gGameRoutines = GameRoutines();
}

// The platform data is made before the platform and goes after it. Testing the platform's slot
// first hides the data during those stretches, when it exists alone.
TPlatformData* TEngineServices::GetLivePlatformData() const { return mPlatform.Get() ? mPlatformData.Get() : nullptr; }

bool TEngineServices::SendEvent(const TEvent& event) {
  TPlatformData* data = GetLivePlatformData();
  // False means either that there is no platform or that the game answered false.
  return data && data->SendEvent(event);
}

TRandom* TEngineServices::GetSharedRandom() const {
  TPlatformData* data = GetLivePlatformData();
  // Points into the platform data, so it must not be kept past that object's life.
  return data ? &data->GetRandom() : nullptr;
}

void TEngineServices::OpenBrowser(const str& url) const {
  if (TPlatformData* data = GetLivePlatformData()) data->OpenBrowser(url.get_utf8());
}

void TEngineServices::RequestQuit() const {
  if (TPlatformData* data = GetLivePlatformData()) data->Exit(0);
}

void TEngineServices::IgnoreInputEvents(bool on) const {
  if (TPlatformData* data = GetLivePlatformData()) data->IgnoreInputEvents(on);
}

bool TEngineServices::StringToClipboard(const str& text) const {
  TPlatformData* data = GetLivePlatformData();
  return data && data->StringToClipboard(text);
}

str TEngineServices::StringFromClipboard() const { return GetPlatformServices().StringFromClipboard(); }

void TEngineServices::ExposeKeyboard(int type, int capitalization) const {
  TPlatformServices& services = GetPlatformServices();
  // Type and capitalisation are sent before the show request, so the keyboard is already set up
  // when it is asked to appear.
  services.KeyboardRequest(TPlatformServices::kKeyboardSetType, str(), TPlatformData::KeyboardTypeValue(type));
  services.KeyboardRequest(TPlatformServices::kKeyboardSetCaps, str(),
                           TPlatformData::CapitalizationValue(capitalization));
  services.KeyboardRequest(TPlatformServices::kKeyboardShow, str(), 0);
}

void TEngineServices::HideKeyboard() const {
  GetPlatformServices().KeyboardRequest(TPlatformServices::kKeyboardHide, str(), 0);
}

void TEngineServices::SetKeyboardText(const str& text) const {
  GetPlatformServices().KeyboardRequest(TPlatformServices::kKeyboardText, text, 0);
}

uint32_t TEngineServices::GetCursorMode() const {
  TPlatformData* data = GetLivePlatformData();
  return data ? data->GetCursorMode() : 0;
}

TFontData& TEngineServices::GetFontData() {
  // Asks the slot directly, not GetLivePlatformData, so the platform data's fonts are also used
  // while the platform itself is not there. Without platform data the context's own cache is used,
  // made on the first call.
  if (TPlatformData* data = mPlatformData.Get()) return data->GetFontData();
  if (TFontData* fonts = mTextFonts.Get()) return *fonts;
  return *mTextFonts.Own(std::make_unique<TFontData>());
}

uint32_t TEngineServices::GetMsSinceStart() { return TPlatformData::GetMsSinceStart(); }

str TEngineServices::GetPreferredLocalization() { return TPlatformData::GetPreferredLocalization(); }

TTaskList* TEngineServices::GetTaskList() const {
  TPlatformData* data = GetLivePlatformData();
  return data ? &data->GetTaskList() : nullptr;
}

TPlatformServices& TEngineServices::GetPlatformServices() const {
  return mPlatformServices ? *mPlatformServices : DefaultPlatformServices();
}

TPlatformServices* TEngineServices::InstallPlatformServices(TPlatformServices* services) {
  // The answer lets a caller put the earlier services back later; null stands for the defaults
  // both ways. Nothing is deleted here.
  TPlatformServices* previous = mPlatformServices;
  mPlatformServices = services;
  return previous;
}

}  // namespace CV52
