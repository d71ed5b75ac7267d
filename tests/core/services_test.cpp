// The services context: the order the services are made in, the shutdown
// phase before they are destroyed in the reverse order, what a reset puts
// back, the platform services' scopes and the event path to the game.
#include "core/services.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/asset.h"
#include "core/bootstrapper.h"
#include "core/config.h"
#include "base/debug.h"
#include "core/event.h"
#include "core/eventmanager.h"
#include "core/file/file.h"
#include "core/game_state.h"
#include "core/gameroutines.h"
#include "core/metrics/metrics.h"
#include "core/platform.h"
#include "core/platformdata.h"
#include "core/platformservices.h"
#include "core/render/glapi.h"
#include "core/render/renderer.h"
#include "core/render/silhouette.h"
#include "core/sound/soundmanager.h"
#include "core/stringtable.h"
#include "core/text/font_data.h"
#include "core/texture/texturedata.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "support/app_sandbox.h"
#include "support/test_platform_services.h"

using namespace CV52;

namespace {

// The services whose accessors answer right now, in the order of making.
std::string Alive() {
  TPlatform* platform = TPlatform::GetInstance();
  std::string out;
  auto add = [&out](bool alive, const char* name) {
    if (!alive) return;
    if (!out.empty()) out += ",";
    out += name;
  };
  add(platform && platform->GetWindowManager(), "windows");
  add(TAssetManager::GetInstance() != nullptr, "assets");
  add(platform && platform->GetStringTable(), "strings");
  add(platform && platform->GetData(), "data");
  add(platform != nullptr, "platform");
  add(TMetricsManager::GetInstance() != nullptr, "metrics");
  add(TSoundManager::GetInstance() != nullptr, "sound");
  add(TRenderer::Peek() != nullptr, "renderer");
  return out;
}

constexpr const char* kAll = "windows,assets,strings,data,platform,metrics,sound,renderer";

std::vector<std::string> gSeen;

// Sees the assembly store the folders into the game state, and the game
// state going.
class TWatchingHandler : public TGameStateHandler {
 public:
  bool SetState(const char* key, const char*) override {
    if (std::string(key) == "userdatadir") gSeen.push_back("assembly: " + Alive());
    return false;
  }
  void ShutdownHandler() override { gSeen.push_back("game state: " + Alive()); }
};

class TWatchingTask : public TTask {
 public:
  ~TWatchingTask() override { gSeen.push_back("task: " + Alive()); }
  bool DoTask() override { return true; }
};

class TWatchingScript : public TWindowScript {
 public:
  ~TWatchingScript() override { gSeen.push_back("windows: " + Alive()); }
};

class EngineServices : public testing::Test {
 protected:
  void SetUp() override {
    mSandbox.emplace("jxservices", TAppSandbox::InfoPlist("org.test.services", "Services Test", "1.0"),
                     "<settings><gamename>servicestest</gamename></settings>");
    ASSERT_TRUE(mSandbox->Ok());
    gSeen.clear();
  }
  void TearDown() override { mSandbox.reset(); }

  std::optional<TAppSandbox> mSandbox;
  TBootstrapper mBoot;
};

}  // namespace

TEST_F(EngineServices, MadeInTheStartUpOrderAndTornDownAfterAShutdownPhase) {
  TGameState::RegisterHandler(new TWatchingHandler());
  jxCVInit();
  EXPECT_EQ(Alive(), "");
  mBoot.AssembleServices();
  // The game state learns the folders once the platform exists, before the
  // metrics, the sounds and the renderer.
  EXPECT_EQ(gSeen, std::vector<std::string>{"assembly: windows,assets,strings,data,platform"});
  EXPECT_EQ(Alive(), kAll);
  TEngineServices& services = TEngineServices::Get();
  EXPECT_EQ(TPlatform::GetInstance(), services.mPlatform.Get());
  EXPECT_EQ(mBoot.mPlatformData, services.mPlatformData.Get());
  EXPECT_EQ(mBoot.mSoundManager, TSoundManager::GetInstance());
  EXPECT_EQ(TPlatform::GetInstance()->GetMetricsManager(), TMetricsManager::GetInstance());
  EXPECT_EQ(TConfig::Get(TConfig::kGameName), str("servicestest"));
  EXPECT_TRUE(TFile::Exists("settings.xml"));

  // A second assembly builds nothing.
  TPlatform* const platform = TPlatform::GetInstance();
  {
    TDbgCapture log;
    services.Assemble();
    EXPECT_TRUE(log.Contains("TEngineServices::Assemble: the services exist already"));
  }
  EXPECT_EQ(TPlatform::GetInstance(), platform);

  gSeen.clear();
  TPlatform::GetInstance()->AdoptTask(new TWatchingTask());
  TPlatform::GetInstance()->GetWindowManager()->AttachWindowScript(new TWatchingScript());
  mBoot.DestroyServices();
  // The game state, the windows and the platform's tasks go while every
  // service still exists.
  EXPECT_EQ(gSeen, (std::vector<std::string>{std::string("game state: ") + kAll, std::string("windows: ") + kAll,
                                             std::string("task: ") + kAll}));
  EXPECT_EQ(Alive(), "");
  EXPECT_EQ(TGameState::GetInstance(), nullptr);
  // Then the configuration and the resource map are emptied.
  EXPECT_EQ(TConfig::Get(TConfig::kGameName, "none"), str("none"));
  EXPECT_FALSE(TFile::Exists("settings.xml"));
  // Nothing left to tear down: a second teardown is harmless.
  mBoot.DestroyServices();
  EXPECT_EQ(Alive(), "");
}

// What is still held at each step of the teardown, read from the context's
// slots themselves: the shutdown phase sees everything, the platform's
// texture-refresh listeners go inside its destructor after the silhouettes'
// shared arrays were released and after the services made after it, and
// nothing is left at the end.
TEST_F(EngineServices, TheTeardownIsOneSequenceThatReleasesTheSilhouettesWithThePlatform) {
  static auto held = [] {
    TEngineServices& s = TEngineServices::Get();
    std::string out;
    auto add = [&out](bool alive, const char* name) {
      if (!alive) return;
      if (!out.empty()) out += ",";
      out += name;
    };
    add(s.mWindowManager.Get() != nullptr, "windows");
    add(s.mAssetManager.Get() != nullptr, "assets");
    add(s.mStringTable.Get() != nullptr, "strings");
    add(s.mPlatformData.Get() != nullptr, "data");
    add(s.mPlatform.Get() != nullptr, "platform");
    add(s.mMetricsManager.Get() != nullptr, "metrics");
    add(s.mSoundManager.Get() != nullptr, "sound");
    add(s.mRenderer.Get() != nullptr, "renderer");
    add(TSilhouette::mDotProducts || TSilhouette::mSilhouetteVerts, "silhouettes");
    return out;
  };
  class THeldTask : public TTask {
   public:
    explicit THeldTask(const char* name) : mName(name) {}
    ~THeldTask() override { gSeen.push_back(mName + ": " + held()); }
    bool DoTask() override { return true; }
    std::string mName;
  };
  jxCVInit();
  mBoot.AssembleServices();
  // A silhouette drawn in a frame leaves its arrays allocated.
  TSilhouette silhouette(2.0f, TColor(1, 1, 1, 1));
  silhouette.AllocVerts(8);
  silhouette.AllocTransformedVerts(6);
  ASSERT_NE(TSilhouette::mNumVerts, 0u);
  const std::string all = std::string(kAll) + ",silhouettes";
  EXPECT_EQ(held(), all);
  TPlatform::GetInstance()->AdoptTask(new THeldTask("task"));
  TPlatform::GetInstance()->AdoptTextureRefreshListener(new THeldTask("refresh listener"));
  mBoot.DestroyServices();
  EXPECT_EQ(gSeen, (std::vector<std::string>{"task: " + all, "refresh listener: windows,assets,strings,data"}));
  EXPECT_EQ(held(), "");
  EXPECT_EQ(TSilhouette::mNumVerts, 0u);
  EXPECT_EQ(TSilhouette::mNumSilhouetteVerts, 0u);
}

TEST_F(EngineServices, AResetForgetsWhatWasLentAndPutsTheDefaultsBack) {
  TEngineServices& services = TEngineServices::Get();
  TAssetManager lent;
  TAssetManager::SetInstance(&lent);
  TTestPlatformServices installed;
  services.GetLifecycleHooks().releaseTextCaches = [] {};
  TConfig::Set("something", "1");
  gGameRoutines.event = [](const TEvent&) { return true; };
  TTextureDecoders::Get().mPng = nullptr;
  TEventManager::Create();
  jxCVInit();
  mBoot.AssembleServices();
  EXPECT_EQ(TAssetManager::GetInstance(), mBoot.mAssetManager) << "the assembly publishes its own";
  TAssetManager::SetInstance(&lent);

  TEngineServices::Reset();
  EXPECT_EQ(Alive(), "");
  EXPECT_EQ(TAssetManager::GetInstance(), nullptr);
  EXPECT_NE(&services.GetPlatformServices(), &installed);
  EXPECT_EQ(services.GetLifecycleHooks().releaseTextCaches, nullptr);
  EXPECT_EQ(TConfig::Get("something", "none"), str("none"));
  EXPECT_EQ(gGameRoutines.event, nullptr);
  EXPECT_EQ(TTextureDecoders::Get().mPng, &EzPngLoadImage) << "the default decoders are back";
  EXPECT_EQ(TEventManager::GetInstance(), nullptr);
  // The lent manager was not deleted: it goes at the end of this scope (a
  // delete by the reset would show in the sanitizer build).
}

TEST(PlatformServices, ScopesNestAndTheGlLookupAsksTheInstalledOnes) {
  TEngineServices& services = TEngineServices::Get();
  TPlatformServices* const before = &services.GetPlatformServices();
  static int sAddress = 0;
  {
    TTestPlatformServices outer;
    EXPECT_EQ(&services.GetPlatformServices(), &outer);
    jxResolveGlExtensions();
    EXPECT_FALSE(jxGlHasFramebufferObjects());
    {
      TTestPlatformServices inner;
      EXPECT_EQ(&services.GetPlatformServices(), &inner);
      // A lookup that knows every name but one leaves them all stand-ins.
      inner.glProc = [](const char* name) -> void* {
        return std::string(name) == "glCheckFramebufferStatusOES" ? nullptr : &sAddress;
      };
      jxResolveGlExtensions();
      EXPECT_FALSE(jxGlHasFramebufferObjects());
      inner.glProc = [](const char*) -> void* { return &sAddress; };
      jxResolveGlExtensions();
      EXPECT_TRUE(jxGlHasFramebufferObjects());
    }
    EXPECT_EQ(&services.GetPlatformServices(), &outer);
    jxResolveGlExtensions();
    EXPECT_FALSE(jxGlHasFramebufferObjects()) << "back to the stand-ins";
  }
  EXPECT_EQ(&services.GetPlatformServices(), before);
}

TEST_F(EngineServices, EventsReachTheGameOnlyThroughAPlatform) {
  static std::vector<int> observed, handled;
  observed.clear();
  handled.clear();
  struct TObserving : TTestPlatformServices {
    void ObserveEvent(const TEvent& event) override { observed.push_back(event.type); }
  } watching;
  gGameRoutines.event = [](const TEvent& event) {
    handled.push_back(event.type);
    return event.type == TEvent::kActivateEvent;
  };
  TEngineServices& services = TEngineServices::Get();
  EXPECT_FALSE(services.HasPlatform());
  EXPECT_FALSE(services.SendEvent(TEvent(TEvent::kActivateEvent, 1)));
  EXPECT_EQ(services.GetTaskList(), nullptr);
  jxCVInit();
  mBoot.AssembleServices();
  EXPECT_TRUE(services.HasPlatform());
  EXPECT_EQ(services.GetTaskList(), &mBoot.mPlatformData->GetTaskList());
  EXPECT_TRUE(services.SendEvent(TEvent(TEvent::kActivateEvent, 1)));
  EXPECT_FALSE(services.SendEvent(TEvent(TEvent::kLowMemoryEvent)));
  const std::vector<int> sent{TEvent::kActivateEvent, TEvent::kLowMemoryEvent};
  EXPECT_EQ(observed, sent);
  EXPECT_EQ(handled, sent);
  mBoot.DestroyServices();
  EXPECT_FALSE(services.SendEvent(TEvent(TEvent::kActivateEvent, 1)));
  EXPECT_EQ(handled, sent);
}

// The look-ups the context makes of the platform reach the platform data
// only while the platform lives: nothing before the assembly, the platform
// data's own answers after it, and nothing (no dangling link) after the
// teardown.
TEST_F(EngineServices, ThePlatformLookUpsAnswerOnlyWhileThePlatformLives) {
  int opened = 0;
  TTestPlatformServices machine;
  machine.openUrl = [&opened](const str&) {
    ++opened;
    return true;
  };
  TEngineServices& services = TEngineServices::Get();
  auto answersNothing = [&services] {
    EXPECT_EQ(services.GetSharedRandom(), nullptr);
    EXPECT_EQ(services.GetTaskList(), nullptr);
    EXPECT_FALSE(services.StringToClipboard(str("x")));
    EXPECT_EQ(services.GetCursorMode(), 0u);
    EXPECT_EQ(services.mPlatformLink.Get(), nullptr);
    // Asked without a platform, these do nothing and must not crash.
    services.RequestQuit();
    services.IgnoreInputEvents(true);
    services.OpenBrowser(str("https://example.invalid/"));
  };
  answersNothing();
  jxCVInit();
  mBoot.AssembleServices();
  TPlatformData* const data = mBoot.mPlatformData;
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(services.mPlatformLink.Get(), static_cast<TPlatformLink*>(data));
  EXPECT_EQ(services.GetSharedRandom(), &data->GetRandom());
  EXPECT_EQ(services.GetTaskList(), &data->GetTaskList());
  EXPECT_FALSE(data->IsIgnoringInputEvents());
  services.IgnoreInputEvents(true);
  EXPECT_TRUE(data->IsIgnoringInputEvents());
  EXPECT_FALSE(data->IsQuitRequested());
  services.RequestQuit();
  EXPECT_TRUE(data->IsQuitRequested());
  EXPECT_EQ(opened, 0);
  services.OpenBrowser(str("https://example.invalid/"));
  EXPECT_EQ(opened, 1);
  mBoot.DestroyServices();
  answersNothing();
  EXPECT_EQ(opened, 1);
}

// Text has one font cache, with or without a platform: the one text made
// before the assembly is the one it draws with after it, and it goes with
// the services.
TEST_F(EngineServices, TextHasOneFontCacheWithOrWithoutAPlatform) {
  TEngineServices& services = TEngineServices::Get();
  TFontData* const before = &services.GetFontData();
  EXPECT_EQ(before, services.mTextFonts.Get());
  jxCVInit();
  mBoot.AssembleServices();
  EXPECT_EQ(&services.GetFontData(), before);
  mBoot.DestroyServices();
  EXPECT_EQ(services.mTextFonts.Get(), nullptr);
}

// The platform made on its own (as a tool would) only sets its own state:
// the window script, the file scan and the loaders are the start-up unit's
// steps, taken by the assembly.
TEST_F(EngineServices, TheStartUpStepsAreTheAssemblysNotThePlatformConstructors) {
  jxCVInit();
  {
    TWindowManager windows;
    TAssetManager assets;
    TStringTable strings;
    TPlatformData data(&windows, &assets, &strings);
    TPlatform platform(&data);
    EXPECT_EQ(TPlatform::GetInstance(), &platform);
    EXPECT_EQ(windows.GetScript(), nullptr);
    EXPECT_FALSE(TFile::Exists("settings.xml"));
    EXPECT_EQ(TConfig::Get(TConfig::kGameName, "none"), str("servicestest")) << "settings.xml was read";
  }
  EXPECT_EQ(TPlatform::GetInstance(), nullptr);
  EXPECT_EQ(TEngineServices::Get().mPlatformLink.Get(), nullptr);
  mBoot.AssembleServices();
  ASSERT_NE(mBoot.mWindowManager, nullptr);
  EXPECT_NE(mBoot.mWindowManager->GetScript(), nullptr);
  EXPECT_TRUE(TFile::Exists("settings.xml"));
  EXPECT_EQ(TConfig::Get(TConfig::kGameName), str("servicestest"));
  mBoot.DestroyServices();
}
