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
  // The application's own classes; every other row is a class of a later
  // library (the level, the front end's screens), which the executable
  // enters into the type catalogue before the engine starts. A row whose
  // class is not in the catalogue yet is left out.
  const SGameWindowType own[] = {{"Slider", CV52::TSlider::ClassId()},
                                 {"GameplayBoostsMenu", TGameplayBoostsMenu::ClassId()}};
  static constexpr const char* kOrder[] = {
      kGameWindowTypeName, "MainMenu",       "OptionsWindow",      "Slider",          "HiscoreWindow",
      "ChoosePlayerWindow", "CreditsWindow", "EnterNameWindow",    "UpgradeDialog",   "MetaMap",
      "PauseMenu",          "SelectionDialog", "ComicWindow",      "ChooseWedding",   "MusicMenu",
      "InvitationWindow",   "InvitationPhoto", "SlidingBriselWindow", "ScreenFade",   "OutroWindow",
      "GameplayBoostsMenu"};
  std::vector<SGameWindowType> rows;
  for (const char* name : kOrder) {
    int id = 0;
    for (const SGameWindowType& row : own)
      if (str(row.mName) == name) id = row.mClassId;
    if (!id) id = CV52::jxTypeCatalogue().Find(str(name), CV52::TTypeCatalogue::kWindowType);
    if (id) rows.push_back({name, id});
  }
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
