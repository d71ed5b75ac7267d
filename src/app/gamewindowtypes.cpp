#include "app/gamewindowtypes.h"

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
  if (const int level = GetGameWindowClassId()) rows.push_back({kGameWindowTypeName, level});
  // The front end's screens ("MainMenu" ... "OutroWindow") join the table
  // in their places as their classes are built.
  rows.push_back({"Slider", CV52::TSlider::ClassId()});
  rows.push_back({"GameplayBoostsMenu", TGameplayBoostsMenu::ClassId()});
  return rows;
}

void RegisterGameWindowTypes() {
  const std::vector<SGameWindowType> rows = GetGameWindowTypes();
  if (!GetGameWindowClassId())
    CV52::jxWriteDbg("RegisterGameWindowTypes: no class is entered as \"GameWindow\"; scripts cannot open a level");
  CV52::TWindowManager* windows = CV52::TWindowManager::GetInstance();
  for (const SGameWindowType& row : rows) {
    CV52::jxTypeCatalogue().AddWindowType(str(row.mName), row.mClassId);
    // The script of the moment was made before the type was in the catalogue.
    if (windows) windows->AddWindowType(str(row.mName), row.mClassId);
  }
}
