/*
 * Looks in the game's service registry by type before installing, so this code never puts a second
 * holder there.
 */
#include "mobile/system/prefsholder.h"

#include <memory>

#include "core/services.h"

TPrefsHolder* TPrefsHolder::Create(CV52::TPrefsBase* prefs) {
  CV52::TServiceRegistry& services = CV52::TEngineServices::Get().mGameServices;
  if (TPrefsHolder* holder = services.Find<TPrefsHolder>()) return holder;
  return services.Install(std::unique_ptr<TPrefsHolder>(new TPrefsHolder(prefs)));
}
