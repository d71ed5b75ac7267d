/*
 * Installs an object without data as a game service and registers a Lua module that gives window
 * scripts the system's major version. The version method is static, so the binding needs neither
 * the object nor a check that it still lives.
 */
#include "app/iplatform.h"

#include <memory>

#include "core/lua/binding.h"
#include "core/services.h"
#include "base/str.h"
#include "core/window/lua_modules.h"
#include "core/window/window_script.h"
#include "mobile/utilities/uiutilities.h"

using CV52::str;

namespace {

constexpr const char* kIPlatformLuaModule = "iplatform";

void BindPlatformGlobals(CV52::TWindowScript& script) {
  CV52::jxLuaBind(script.GetOwnState(), "GetMajorSystemVersion", &TIPlatform::GetMajorSystemVersion);
}

}  // namespace

void TIPlatform::Create() {
  CV52::TServiceRegistry& services = CV52::TEngineServices::Get().mGameServices;
  // The installed service is itself the mark that setup was done, so the module is not registered
  // twice.
  if (services.Find<TIPlatform>()) return;
  services.Install(std::make_unique<TIPlatform>());
  CV52::TLuaModules::Get().Register(str(kIPlatformLuaModule), &BindPlatformGlobals);
}

TIPlatform* TIPlatform::GetInstance() { return CV52::TEngineServices::Get().mGameServices.Find<TIPlatform>(); }

// The same reading as the utilities' global of the same name.
int TIPlatform::GetMajorSystemVersion() { return UIUtilities::GetMajorSystemVersion(); }
