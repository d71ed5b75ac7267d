// The free upgrade between weddings (window type "UpgradeDialog", made by
// "scripts/upgradeswindow.lua", which the level queues after the second,
// fourth, sixth and eighth level of a venue): up to three upgrades for the
// rest of the venue are offered on the buttons "button1" to "button3", the
// player picks one ("chooseok" appears after the first pick) and confirms;
// the pick is stored in the venue's record and in metrics, and the story
// moves on to the next invitation or, after a venue's last level, to the
// venue map.
//
// The offers come from two Lua tables of the window script's state:
// "UpgradePriorityVenue%d" (the venue's ids in the order they are offered,
// ended by the first id below 1) and "UpgradeItem" (per id: "prereq",
// "description", "metricssubtype", "icon", "down"; each optional). An id is
// offered when it is not owned yet and its prerequisite is 0, or an owned
// id; a negative prerequisite is never offered. Owned are the ids chosen at
// lower level indices of the venue.
//
// The venue's record is the preference "levelUpgrade%d" of the current
// profile: ten int32, little-endian, entry k the id chosen after level
// index k (0 none), 40 bytes; a record of another length than 40 reads as
// far as it goes, one longer than 40 as all zero. The level reads the same
// record when it loads.
//
// While the dialog exists the level behind it ("GameWindow") cannot be
// paused; it looks the level up again when it goes, so a level destroyed
// first is left alone.
//
// Lua globals SelectUpgrade(index) and SaveUpgrade(), bound to the dialog
// with its liveness token: once it is gone a call does nothing but log.
// SelectUpgrade takes only 0, 1 and 2; SaveUpgrade without a pick does
// nothing. A current level index outside 0 to 9 stores nothing but still
// moves the story on.
//
// Main thread only. Configuration read: none.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "base/str.h"
#include "core/classidentity.h"
#include "core/lua/binding.h"
#include "core/window/text_window.h"
#include "core/window/window.h"

namespace CV52 {
class TTexture;
class TWindowStyle;
}  // namespace CV52

class TGameLevel;

class TUpgradeDialog : public CV52::TWindow {
 public:
  static constexpr const char* kWindowTypeName = "UpgradeDialog";
  static constexpr int kButtons = 3;
  static constexpr int kLevelSlots = 10;
  static constexpr const char* kLuaGlobals[] = {"SelectUpgrade", "SaveUpgrade"};

  using TLevelUpgrades = std::array<int32_t, kLevelSlots>;

  TUpgradeDialog();
  ~TUpgradeDialog() override;
  JX_CLASS_IDENTITY(TUpgradeDialog, CV52::TWindow)
  // Puts the window type into the type catalogue (before the engine starts).
  static void RegisterWindowType();

  // The base's steps, then the offers, the buttons and their texts.
  void PostChildrenInit(CV52::TWindowStyle& style) override;
  // The selected and hover pictures under the buttons.
  void Draw() override;

  // The Lua globals.
  void SelectUpgrade(int index);
  void SaveUpgrade();

  // The venue's record of the profile: all zero when absent or longer than
  // 40 bytes; a shorter one fills its first bytes.
  static TLevelUpgrades ReadLevelUpgrades(int venue, int32_t profile);
  static bool WriteLevelUpgrades(int venue, int32_t profile, const TLevelUpgrades& upgrades);

  std::shared_ptr<const bool> GetLivenessToken() const { return mLiveness.Token(); }

  std::shared_ptr<CV52::TTexture> mRolloverPicture;
  std::shared_ptr<CV52::TTexture> mSelectedPicture;
  int32_t mSelected = -1;
  TLevelUpgrades mLevelUpgrades{};
  std::array<int32_t, kButtons> mChoices{-1, -1, -1};
  std::array<CV52::TText, kButtons> mDescriptions;
  std::array<CV52::str, kButtons> mMetricsSubtypes;

 private:
  // The level window under the root when there is one.
  static TGameLevel* FindLevel();
  // Fills mChoices from the two Lua tables.
  void ChooseOffers(int venue, int level);
  // Builds button k (k + 1 in its name) for its offer, or removes it.
  void SetUpButton(int k);
  // "chooseok" anywhere under the dialog's modal window.
  CV52::TWindow* ConfirmButton();

  // Which description texts the dialog adopted.
  std::array<bool, kButtons> mAdopted{};
  CV52::TLiveness mLiveness;
};
