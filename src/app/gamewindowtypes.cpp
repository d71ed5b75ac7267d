/*
 * Resolves each window name in the game's list to a class id, through the class itself for two of
 * them and through the type catalogue for the rest. The rows are worked out afresh on each call,
 * so they show what the catalogue holds at that moment; registration must therefore run after the
 * classes have been put there.
 */
#include "app/gamewindowtypes.h"

#include <cstring>

#include "app/gameplayboosts/gameplayboostsmenu.h"
#include "base/debug.h"
#include "base/str.h"
#include "core/window/slider.h"
#include "core/window/window_manager.h"
#include "core/window/window_types.h"

using CV52::str;

int GetGameWindowClassId() {
  return CV52::jxTypeCatalogue().Find(str(kGameWindowTypeName), CV52::TTypeCatalogue::kWindowType);
}

std::vector<SGameWindowType> GetGameWindowTypes() {
  std::vector<SGameWindowType> rows;
  for (const char* name : kGameWindowTypeOrder) {
    int id = 0;
    if (std::strcmp(name, "Slider") == 0)
      id = CV52::TSlider::ClassId();
    else if (std::strcmp(name, "GameplayBoostsMenu") == 0)
      id = TGameplayBoostsMenu::ClassId();
    else
      // The level's and the front end's classes, which the executable put
      // into the catalogue.
      id = CV52::jxTypeCatalogue().Find(str(name), CV52::TTypeCatalogue::kWindowType);
    // An id of 0 means the name has no class, so it gets no row and the rest keep the list's
    // order.
    if (id) rows.push_back({name, id});
  }
  return rows;
}

void RegisterGameWindowTypes() {
  const std::vector<SGameWindowType> rows = GetGameWindowTypes();
  // A missing level class is reported but stops nothing: the rows that were found are still
  // entered.
  if (!GetGameWindowClassId())
    CV52::jxWriteDbg("RegisterGameWindowTypes: no class is entered as \"GameWindow\"; scripts cannot open a level");
  CV52::TWindowManager* windows = CV52::TWindowManager::GetInstance();
  for (const SGameWindowType& row : rows) {
    CV52::jxTypeCatalogue().AddWindowType(str(row.mName), row.mClassId);
    // The script of the moment was made before the type was in the catalogue.
    if (windows) windows->AddWindowType(str(row.mName), row.mClassId);
  }
}
