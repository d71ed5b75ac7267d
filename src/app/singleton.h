// One instance of a game service made and destroyed by type, for the
// services whose class keeps its instance in the services context's game
// services (TGameplayBoostManager, TABTestManager, TPrecache): the context
// holds the object, so a test's TEngineServices::Reset forgets it as it
// forgets every other service.
//
// Main thread only. Configuration read: none.
#pragma once

#include "core/services.h"

template <class T>
class TSingleton {
 public:
  // Makes the instance through the class's own Create (which also binds
  // what the class offers scripts), replacing one there is.
  static T* CreateInstance() { return T::Create(); }
  // Null while there is none.
  static T* GetInstance() { return CV52::TEngineServices::Get().mGameServices.Find<T>(); }
  static void DestroyInstance() { CV52::TEngineServices::Get().mGameServices.Remove<T>().reset(); }
};
