// The registries of the services context: the owned objects kept by type
// (made on first use, installed, taken out, destroyed last made first), the
// game's services that go before the engine's, and the layers' process-wide
// state that a reset puts back as a new process has it.
#include "core/serviceregistry.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/asset.h"
#include "core/bootstrapper.h"
#include "core/platform.h"
#include "core/render/rawmemorycache.h"
#include "core/render/renderer.h"
#include "core/services.h"
#include "core/sound/soundmanager.h"
#include "core/text/cached_text_graphic.h"
#include "core/text/character_atlas.h"
#include "core/text/system_text_graphic.h"
#include "core/text/text_graphic.h"
#include "core/touch/touchmanager.h"
#include "core/window/button.h"
#include "core/window/screen.h"
#include "core/window/window.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "host/timesource.h"
#include "support/app_sandbox.h"

using namespace CV52;

namespace {

std::vector<std::string> gProcessLog;

// Objects that note their making and their end; the third finds the first
// while it dies.
struct TFirst {
  TFirst() { gProcessLog.push_back("make first"); }
  ~TFirst() { gProcessLog.push_back("end first"); }
  int mValue = 0;
};
struct TSecond {
  TSecond() { gProcessLog.push_back("make second"); }
  ~TSecond() { gProcessLog.push_back("end second"); }
};
struct TFindsFirstWhileDying {
  explicit TFindsFirstWhileDying(TServiceRegistry& registry) : mRegistry(registry) {}
  ~TFindsFirstWhileDying() {
    gProcessLog.push_back(mRegistry.Find<TFindsFirstWhileDying>() == this ? "end third (found)" : "end third (lost)");
    gProcessLog.push_back(mRegistry.Find<TFirst>() ? "first still there" : "first gone");
    // Made while the registry is being cleared: cleared too.
    mRegistry.Get<TSecond>();
  }
  TServiceRegistry& mRegistry;
};

TEST(ServiceRegistry, KeepsOneObjectPerTypeAndDestroysTheLastMadeFirst) {
  gProcessLog.clear();
  TServiceRegistry registry;
  EXPECT_EQ(registry.Find<TFirst>(), nullptr) << "a look-up makes nothing";
  EXPECT_TRUE(registry.IsEmpty());
  TFirst& first = registry.Get<TFirst>();
  first.mValue = 7;
  EXPECT_EQ(&registry.Get<TFirst>(), &first);
  EXPECT_EQ(registry.Find<TFirst>(), &first);
  EXPECT_EQ(registry.Get<TFirst>().mValue, 7);
  registry.Install(std::make_unique<TFindsFirstWhileDying>(registry));

  // Taken out: no longer found, and the caller owns it.
  registry.Get<TSecond>();
  std::unique_ptr<TSecond> taken = registry.Remove<TSecond>();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(registry.Find<TSecond>(), nullptr);
  EXPECT_EQ(registry.Remove<TSecond>(), nullptr);
  taken.reset();

  // A second install replaces the first one, which goes at once.
  auto replacement = std::make_unique<TFirst>();
  TFirst* const second = replacement.get();
  registry.Install(std::move(replacement));
  EXPECT_EQ(registry.Find<TFirst>(), second);

  gProcessLog.clear();
  registry.Clear();
  EXPECT_EQ(gProcessLog, (std::vector<std::string>{"end first", "end third (found)", "first gone", "make second",
                                            "end second"}));
  EXPECT_TRUE(registry.IsEmpty());
  EXPECT_EQ(registry.Find<TFirst>(), nullptr);
  EXPECT_EQ(registry.Find<TSecond>(), nullptr);
}

// --- The game's services in the context ------------------------------------------------

// Which engine services answer right now.
std::string GameServicesAlive() {
  std::string out;
  auto add = [&out](bool alive, const char* name) {
    if (!alive) return;
    if (!out.empty()) out += ",";
    out += name;
  };
  add(TWindowManager::GetInstance() != nullptr, "windows");
  add(TAssetManager::GetInstance() != nullptr, "assets");
  add(TPlatform::GetInstance() != nullptr, "platform");
  add(TSoundManager::GetInstance() != nullptr, "sound");
  add(TRenderer::Peek() != nullptr, "renderer");
  return out;
}

// What a game keeps instead of a static instance.
class TGameLevels {
 public:
  ~TGameLevels() { gProcessLog.push_back("levels: " + GameServicesAlive()); }
};

class TNotingScript : public TWindowScript {
 public:
  ~TNotingScript() override { gProcessLog.push_back("windows: " + GameServicesAlive()); }
};

TEST(GameServices, GoBeforeTheShutdownPhaseWhileEveryEngineServiceExists) {
  TEngineServices::Reset();
  std::optional<TAppSandbox> sandbox;
  sandbox.emplace("jxgameservices", TAppSandbox::InfoPlist("org.test.game", "Game Test", "1.0"),
                  "<settings><gamename>gametest</gamename></settings>");
  ASSERT_TRUE(sandbox->Ok());
  TBootstrapper boot;
  jxCVInit();
  boot.AssembleServices();
  const std::string all = GameServicesAlive();
  ASSERT_EQ(all, "windows,assets,platform,sound,renderer");
  TEngineServices& services = TEngineServices::Get();
  TGameLevels* levels = services.mGameServices.Install(std::make_unique<TGameLevels>());
  EXPECT_EQ(services.mGameServices.Find<TGameLevels>(), levels);
  TPlatform::GetInstance()->GetWindowManager()->AttachWindowScript(new TNotingScript());

  gProcessLog.clear();
  boot.DestroyServices();
  // The game's object first, then the windows of the shutdown phase.
  EXPECT_EQ(gProcessLog, (std::vector<std::string>{"levels: " + all, "windows: " + all}));
  EXPECT_EQ(services.mGameServices.Find<TGameLevels>(), nullptr);

  // Without an assembly, a reset destroys them too.
  services.mGameServices.Install(std::make_unique<TGameLevels>());
  gProcessLog.clear();
  TEngineServices::Reset();
  EXPECT_EQ(gProcessLog, std::vector<std::string>{"levels: "});
  EXPECT_TRUE(services.mGameServices.IsEmpty());
  sandbox.reset();
}

// --- What a reset puts back ------------------------------------------------------------

// Takes every finger it is offered.
class TGreedyHandler : public TTouchHandler {
 public:
  bool HandleUncaptured(const TTouch&) override { return true; }
  bool HandleCaptured(const TTouch&) override { return true; }
};

bool TouchDown(uintptr_t id, int32_t x, int32_t y) {
  TEvent::TTouchInfo info;
  info.touch = id;
  info.phase = TTouch::kBegan;
  info.x = x;
  info.y = y;
  TEvent::TTouchList list;
  list.Add(info);
  return TTouchManager::GetInstance()->ProcessTouches(list);
}

// A window manager the test lends to the context, with a screen of 100 x
// 100 and a 40 x 30 button at (10, 10).
struct TLentButton {
  TLentButton() {
    TEngineServices::Get().mWindowManager.Lend(mManager.get());
    TScreen* screen = new TScreen();
    mManager->SetScreen(screen);
    screen->SetWindowSize(100, 100);
    mButton = new TButton();
    mButton->SetWindowPos(10, 10);
    mButton->SetWindowSize(40, 30);
    screen->AdoptChild(mButton, false);
  }
  std::unique_ptr<TWindowManager> mManager = std::make_unique<TWindowManager>();
  TButton* mButton = nullptr;
};

// Each object is changed, left alive where it can be, and the context
// reset; then it is found as a new process has it. Each case checks first
// that its change shows, so that a fresh look cannot pass by accident.
TEST(EngineServicesReset, PutsTheLayersProcessStateBackAsANewProcessHasIt) {
  struct SCase {
    const char* name;
    std::function<void()> change;
    std::function<bool()> isFresh;
  };
  std::unique_ptr<TGreedyHandler> handler;
  std::shared_ptr<TCharacterAtlas> atlas;
  std::unique_ptr<TLentButton> lent;
  std::unique_ptr<TWindowScript> oldScript;
  std::unique_ptr<TTextGraphic> cached, system;
  TManualTimeScope clock(1000000);
  const std::vector<SCase> cases = {
      {"touch manager",
       [&] {
         handler = std::make_unique<TGreedyHandler>();
         TTouchManager::GetInstance()->UpdateRegisteredTouchHandlers();
         TouchDown(1, 5, 5);
       },
       // A new manager has no handler to take the finger.
       [] {
         const bool taken = TouchDown(2, 5, 5);
         TTouchManager::GetInstance()->InvalidateAllTouches();
         return !taken;
       }},
      {"scratch pixel buffer", [] { ASSERT_NE(TRawMemoryCache::GetInstance()->LockCache(64), nullptr); },
       [] {
         std::shared_ptr<TRawMemoryCache> cache = TRawMemoryCache::GetInstance();
         return !cache->IsLocked() && cache->GetSize() == 0;
       }},
      {"character swallowed after a hotkey", [] { jxSetIgnoreNextChar(true); },
       [] { return !jxGetIgnoreNextChar(); }},
      {"button lock",
       [&] {
         lent = std::make_unique<TLentButton>();
         TTouchManager::GetInstance()->UpdateRegisteredTouchHandlers();
         ASSERT_TRUE(TouchDown(3, 20, 20));
         // The reset's shutdown phase would destroy the button (and free its
         // lock): it outlives the reset in the test's hands instead.
         TEngineServices::Get().mWindowManager.Forget(lent->mManager.get());
       },
       [] { return !TButton::TButtonTouchHandler::IsGlobalLockHeld(); }},
      {"live window scripts",
       [&] {
         oldScript = std::make_unique<TWindowScript>();
         ASSERT_NE(TEngineServices::Get().GetLifecycleHooks().windowScriptState, nullptr);
       },
       // A script made and gone after the reset leaves no script behind it.
       [] {
         { TWindowScript script; }
         return TEngineServices::Get().GetLifecycleHooks().windowScriptState == nullptr;
       }},
      {"character atlases",
       [&] {
         atlas = std::make_shared<TCharacterAtlas>(nullptr, str("atlasfont"), 20);
         TTextGraphic::RegisterCharacterAtlas(atlas);
       },
       [] { return TTextGraphic::CharacterAtlasList().empty(); }},
      {"cached text graphics",
       [&] {
         cached = std::make_unique<TCachedTextGraphic>(str("cached"), 60, 30, 0, str(), 20, TColor(1, 1, 1, 1));
       },
       [] { return TCachedTextGraphic::AllInstances().empty(); }},
      {"system text graphics",
       [&] {
         system = std::make_unique<TIOSTextGraphic>(str("system"), 60, 30, 0, str(), 20, TColor(1, 1, 1, 1));
       },
       [] { return TIOSTextGraphic::AllInstances().empty(); }},
      // The game's timer starts at its first read after a reset, whatever
      // clock the test before ran on.
      {"game timer",
       [&] {
         jxGetMsSinceStart();
         clock.AdvanceMs(500);
       },
       [] { return jxGetMsSinceStart() == 0; }},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    TEngineServices::Reset();
    EXPECT_TRUE(c.isFresh()) << "fresh before the change";
    TEngineServices::Reset();
    c.change();
    EXPECT_FALSE(c.isFresh()) << "the change shows";
    TEngineServices::Reset();
    EXPECT_TRUE(c.isFresh()) << "fresh after a reset";
  }
  // What outlived the resets goes now, into the state of a new process.
  TEngineServices::Reset();
  handler.reset();
  lent.reset();
  oldScript.reset();
  atlas.reset();
  cached.reset();
  system.reset();
  TEngineServices::Reset();
}

}  // namespace
