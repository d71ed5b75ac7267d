/*
 * Offers up to three items on buttons, stores the confirmed one and moves the game to its next
 * screen. PostChildrenInit reads the stored record, fills mChoices from Lua and sets up the
 * buttons; after that the Lua globals SelectUpgrade and SaveUpgrade drive the dialog, in that
 * order. mChoices, mMetricsSubtypes, mDescriptions and mAdopted share one slot index from 0 to 2,
 * while the button windows are named from 1. Level and settings are looked up again when needed
 * instead of being kept.
 */
#include "frontend/upgradedialog.h"

#include <lua5.1/lua.h>

#include <cmath>

#include "app/addons/devicehelpers.h"
#include "app/gamemetrics/gamemetricsmanager.h"
#include "app/settings.h"
#include "base/debug.h"
#include "compat/cv40/shims.h"
#include "core/byteorder.h"
#include "core/game_state.h"
#include "core/lua/lua_table.h"
#include "core/prefs.h"
#include "core/render/renderer.h"
#include "core/stringtable.h"
#include "core/texture/texture.h"
#include "core/window/button.h"
#include "core/window/image.h"
#include "core/window/modal_window.h"
#include "core/window/screen.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "core/window/window_types.h"
#include "gameplay/gamelevel.h"
#include "gameplay/lookups.h"
#include "gameplay/unit.h"
#include "mobile/utilities/uiutilities.h"
#include "shell/handheldplatform.h"

using CV52::str;

namespace {

constexpr unsigned kUpgradeRecordBytes = sizeof(int32_t) * TUpgradeDialog::kLevelSlots;

lua_State* UpgradeScriptState() {
  return CV52::jxWindowScriptState();
}

// A table's value read without metamethods, so nothing a script set up can
// raise an error through this frame.
void PushUpgradeRawField(lua_State* L, int table, const char* key) {
  lua_pushstring(L, key);
  // The pushed key shifts relative indices by one, so -1 becomes -2. Absolute indices and
  // pseudo-indices such as LUA_GLOBALSINDEX, which lies below LUA_REGISTRYINDEX, stay as they are.
  lua_rawget(L, table < 0 && table > LUA_REGISTRYINDEX ? table - 1 : table);
}

// A Lua number as an id; anything else (and anything no int holds) -1.
int32_t UpgradeIdAt(lua_State* L, int index) {
  // The type test refuses numeric strings such as "3", which lua_isnumber would accept. The range
  // test comes before the cast because casting a double that no int32_t can hold is undefined; a
  // fraction is cut off, 3.9 giving 3.
  if (lua_type(L, index) != LUA_TNUMBER) return -1;
  const double value = lua_tonumber(L, index);
  if (!std::isfinite(value) || value < -2147483648.0 || value > 2147483647.0) return -1;
  return static_cast<int32_t>(value);
}

// Pushes entry `id` of "UpgradeItem" when it is a table and answers true;
// pushes nothing otherwise.
bool PushUpgradeItem(lua_State* L, int32_t id) {
  PushUpgradeRawField(L, LUA_GLOBALSINDEX, "UpgradeItem");
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return false;
  }
  lua_rawgeti(L, -1, id);
  // Takes out the "UpgradeItem" table beneath the entry, so the caller has exactly one value to
  // pop on success.
  lua_remove(L, -2);
  if (lua_istable(L, -1)) return true;
  lua_pop(L, 1);
  return false;
}

// "prereq" of the item: 0 when the item or the field is missing.
int32_t UpgradePrerequisite(lua_State* L, int32_t id) {
  if (!PushUpgradeItem(L, id)) return 0;
  PushUpgradeRawField(L, -1, "prereq");
  // A prerequisite that is not a number counts as 0, no requirement, but a number outside the int
  // range gives -1, which ChooseOffers never accepts.
  const int32_t prereq = lua_type(L, -1) == LUA_TNUMBER ? UpgradeIdAt(L, -1) : 0;
  lua_pop(L, 2);
  return prereq;
}

// Reads one text field of the item; a missing state or item gives an empty string.
str UpgradeField(lua_State* L, int32_t id, const char* key) {
  if (!L || !PushUpgradeItem(L, id)) return str();
  const str value = CV52::jxLuaRawString(L, -1, key);
  lua_pop(L, 1);
  return value;
}

// Needs no dialog, so SaveUpgrade can still call it after the dialog has been popped.
void RunUpgradeLua(const char* text) {
  CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance();
  if (wm) wm->DoLuaString(wm->GetScreen(), str(text));
}

}  // namespace

TUpgradeDialog::TUpgradeDialog() {
  // The destructor sets this back to true.
  if (TGameLevel* level = FindLevel()) level->mPauseAllowed = false;
  if (lua_State* L = UpgradeScriptState()) {
    const auto token = mLiveness.Token();
    CV52::jxLuaBind(L, kLuaGlobals[0], this, &TUpgradeDialog::SelectUpgrade, token);
    CV52::jxLuaBind(L, kLuaGlobals[1], this, &TUpgradeDialog::SaveUpgrade, token);
  } else {
    CV52::jxWriteDbg("TUpgradeDialog: no window script; SelectUpgrade and SaveUpgrade are not registered");
  }
  mRolloverPicture = CV52::TTexture::Get(str("ui/upgrades/upgrade_rollover"));
  mSelectedPicture = CV52::TTexture::Get(str("ui/upgrades/upgrade_down"));
}

TUpgradeDialog::~TUpgradeDialog() {
  // The texts are members: the base must not delete them with the children.
  for (int k = 0; k < kButtons; ++k) {
    const size_t i = static_cast<size_t>(k);
    // A text that is no longer among the children is left alone.
    if (mAdopted[i] && HasChild(&mDescriptions[i])) OrphanChild(&mDescriptions[i]);
    mAdopted[i] = false;
  }
  // Looked up again: the level may have gone before the dialog.
  if (TGameLevel* level = FindLevel()) level->mPauseAllowed = true;
}

void TUpgradeDialog::RegisterWindowType() {
  CV52::jxTypeCatalogue().AddWindowType(str(kWindowTypeName), ClassId());
}

// Searches from the screen on each call; null without a window manager, a screen or a level
// window, so callers test the result.
TGameLevel* TUpgradeDialog::FindLevel() {
  CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance();
  CV52::TWindow* root = wm ? wm->GetScreen() : nullptr;
  if (!root) return nullptr;
  return CV52::TWindow::GetCast<TGameLevel>(root->GetChildWindow(str(TGameLevel::kWindowTypeName), -1));
}

TUpgradeDialog::TLevelUpgrades TUpgradeDialog::ReadLevelUpgrades(int venue, int32_t profile) {
  TLevelUpgrades upgrades{};
  CV52::TPrefsBase* prefs = Prefs();
  if (!prefs) return upgrades;
  const str key = str::getFormatted("levelUpgrade%d", venue);
  uint8_t bytes[kUpgradeRecordBytes] = {};
  // A longer record is not copied (the store answers its length): all zero.
  if (prefs->GetBinary(key, bytes, sizeof(bytes), profile) != 0) return upgrades;
  for (size_t i = 0; i < upgrades.size(); ++i) upgrades[i] = static_cast<int32_t>(CV52::ReadLe32(bytes + i * 4));
  return upgrades;
}

bool TUpgradeDialog::WriteLevelUpgrades(int venue, int32_t profile, const TLevelUpgrades& upgrades) {
  CV52::TPrefsBase* prefs = Prefs();
  if (!prefs) return false;
  uint8_t bytes[kUpgradeRecordBytes];
  for (size_t i = 0; i < upgrades.size(); ++i) {
    const uint32_t v = static_cast<uint32_t>(upgrades[i]);
    // Lowest byte first, whatever the machine's byte order: 258 is written as 2, 1, 0, 0.
    for (size_t b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<uint8_t>(v >> (8 * b));
  }
  return prefs->SetBinary(str::getFormatted("levelUpgrade%d", venue), bytes, sizeof(bytes), profile, true);
}

// Walks the venue's priority list and takes the first three ids that qualify. With the list 3, 5,
// 7, 9, level 1 and a record starting with 3, where 5 needs 3, 7 needs 5 and 9 needs nothing, 3 is
// skipped as owned, 5 is taken, 7 is skipped and 9 is taken, giving {5, 9, -1}. Without a script
// state or a list all three stay -1.
void TUpgradeDialog::ChooseOffers(int venue, int level) {
  mChoices = {-1, -1, -1};
  lua_State* L = UpgradeScriptState();
  if (!L) return;
  // Owned: what was chosen before this level of the venue, at most the ten
  // entries of the record.
  const int owned = level < 0 ? 0 : (level > kLevelSlots ? kLevelSlots : level);
  // Looks only at entries below the current level index, so at level 4 entries 0 to 3 count and a
  // value left in entry 4 or later does not.
  auto isOwned = [&](int32_t id) {
    for (int i = 0; i < owned; ++i)
      if (mLevelUpgrades[static_cast<size_t>(i)] == id) return true;
    return false;
  };
  // Each exit after this point restores the saved stack top, whatever was pushed in between.
  const int top = lua_gettop(L);
  PushUpgradeRawField(L, LUA_GLOBALSINDEX, str::getFormatted("UpgradePriorityVenue%d", venue).get_utf8());
  if (!lua_istable(L, -1)) {
    lua_settop(L, top);
    return;
  }
  size_t offered = 0;
  for (int i = 1; offered < mChoices.size(); ++i) {
    lua_rawgeti(L, -1, i);
    const int32_t id = UpgradeIdAt(L, -1);
    lua_pop(L, 1);
    // Reading past the end of the list yields nil, which becomes -1, so this test also ends the
    // loop for a list without an end mark.
    if (id < 1) break;
    if (isOwned(id)) continue;
    const int32_t prereq = UpgradePrerequisite(L, id);
    if (prereq == 0 || (prereq >= 1 && isOwned(prereq))) mChoices[offered++] = id;
  }
  lua_settop(L, top);
}

CV52::TWindow* TUpgradeDialog::ConfirmButton() {
  CV52::TWindow* scope = FindParentModal();
  // Without an enclosing modal the search covers just the dialog's own children.
  if (!scope) scope = this;
  return scope->GetChildWindow(str("chooseok"), -1);
}

void TUpgradeDialog::SetUpButton(int k) {
  const size_t i = static_cast<size_t>(k);
  CV52::TWindow* button = GetChildWindow(str::getFormatted("button%d", k + 1), -1);
  if (!button) return;
  const int32_t id = mChoices[i];
  // No offer for this slot. With its button gone, Draw finds no window for it and skips it.
  if (id < 1) {
    // Orphaned now, deleted between frames.
    if (CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance())
      wm->SafeDestroyWindow(button);
    else if (CV52::TWindow* parent = button->GetParent())
      parent->OrphanChild(button);
    return;
  }
  button->SetFlags(button->GetFlags() | CV52::TWindow::kEnabled | CV52::TWindow::kVisible);
  lua_State* L = UpgradeScriptState();
  const str description = UpgradeField(L, id, "description");
  mMetricsSubtypes[i] = UpgradeField(L, id, "metricssubtype");
  if (auto* layered = button->GetCast<CV52::TLayeredWindow>()) {
    const std::shared_ptr<CV52::TTexture> icon = CV52::TTexture::Get(UpgradeField(L, id, "icon"));
    const std::shared_ptr<CV52::TTexture> down = CV52::TTexture::Get(UpgradeField(L, id, "down"));
    // Layers 0 and 2 get the icon, layers 1 and 3 the down picture.
    const std::shared_ptr<CV52::TTexture>* pictures[] = {&icon, &down, &icon, &down};
    for (int layer = 0; layer < 4; ++layer) {
      auto* image = new CV52::TImage(true);
      image->SetTexture(*pictures[layer], 1.0f);
      layered->SetCurrentLayer(layer);
      // Adoption hands the image over to the button; if it is refused, the image still belongs to
      // this code and is deleted here.
      if (!layered->AdoptChild(image, true)) delete image;
    }
    layered->SetCurrentLayer(0);
  }
  CV52::TStringTable* strings = Strings();
  // A missing description or string table leaves the label empty.
  const str text = description.empty() || !strings ? str() : strings->GetString(description);
  CV52::TText& label = mDescriptions[i];
  label.Create(text, static_cast<unsigned>(static_cast<int32_t>(TUnit(380))),
               static_cast<unsigned>(static_cast<int32_t>(TUnit(110))), 4u, str("fonts/arial.mvec"),
               static_cast<unsigned>(static_cast<int32_t>(TUnit(30))), CV52::TColor(0.1f, 0.1f, 0.1f, 1.0f));
  CV52::TRect r;
  button->GetWindowRect(&r);
  label.SetWindowPos(TUnit(220), DeviceIsIpad() ? r.top - 40 : r.top);
  // Recorded only on success, because the destructor uses it to decide which texts to detach.
  if (AdoptChild(&label, true)) mAdopted[i] = true;
}

// The order matters: the record must be loaded before ChooseOffers tests ownership, and the offers
// must be chosen before metrics and the buttons use them. Without settings this works with venue
// 0, level 0 and profile -1.
void TUpgradeDialog::PostChildrenInit(CV52::TWindowStyle& style) {
  CV52::TWindow::PostChildrenInit(style);
  TSettings* settings = TSettings::GetInstance();
  const int venue = settings ? settings->GetCurrentVenue() : 0;
  const int level = settings ? settings->GetCurrentLevel() : 0;
  const int32_t profile = settings ? settings->GetCurrentUser() : -1;
  mLevelUpgrades = ReadLevelUpgrades(venue, profile);
  ChooseOffers(venue, level);
  if (TGameMetricsManager* metrics = TGameMetricsManager::Instance())
    metrics->AddUpgradeOptions(mChoices[0], mChoices[1], mChoices[2]);
  for (int k = 0; k < kButtons; ++k) SetUpButton(k);
  UIUtilities::ShowWindow(ConfirmButton(), false);
}

void TUpgradeDialog::SelectUpgrade(int index) {
  // A refused index leaves an earlier pick and the confirm button as they were.
  if (index < 0 || index >= kButtons) {
    CV52::jxWriteDbg(str::getFormatted("TUpgradeDialog: SelectUpgrade(%d) ignored; a button is 0, 1 or 2", index));
    return;
  }
  mSelected = index;
  UIUtilities::ShowWindow(ConfirmButton(), true);
}

void TUpgradeDialog::SaveUpgrade() {
  if (mSelected < 0 || mSelected >= kButtons) {
    CV52::jxWriteDbg("TUpgradeDialog: SaveUpgrade without a selected upgrade ignored; the dialog stays open");
    return;
  }
  // Venue and level are copied to locals because they are needed again after the pop.
  TSettings* settings = TSettings::GetInstance();
  const int venue = settings ? settings->GetCurrentVenue() : 0;
  const int level = settings ? settings->GetCurrentLevel() : 0;
  const int32_t id = mChoices[static_cast<size_t>(mSelected)];
  // 1.
  if (TGameMetricsManager* metrics = TGameMetricsManager::Instance()) metrics->AddUpgradeSelection(id);
  // 2.
  if (id >= 1) {
    if (CV52::TGameState* state = CV52::TGameState::GetInstance()) {
      // The three add-value calls pass the global level, the category and the subtype, in that
      // order, between the opening and closing status.
      state->SetState(str("begin-status"), str("Purchase"));
      state->SetState(str("add-value"), settings ? settings->GetCurrentLevelGlobal() : 0);
      state->SetState(str("add-value"), str("upgrades"));
      state->SetState(str("add-value"), mMetricsSubtypes[static_cast<size_t>(mSelected)]);
      state->SetState(str("end-status"), str("Purchase"));
    }
    if (level >= 0 && level < kLevelSlots) {
      // The record loaded at the start is changed in one entry and written back whole, so the
      // other picks survive. A pick made at level index 3 goes into entry 3 and counts as owned
      // from level 4 on.
      mLevelUpgrades[static_cast<size_t>(level)] = id;
      WriteLevelUpgrades(venue, settings ? settings->GetCurrentUser() : -1, mLevelUpgrades);
    } else {
      CV52::jxWriteDbg(str::getFormatted(
          "TUpgradeDialog: upgrade %d not stored; level index %d of venue %d is outside 0 to 9", id, level, venue));
    }
  }
  // The story goes on from here, not from the level that queued the dialog.
  if (TGameLevel* level = FindLevel()) level->mUpgradeDialogQueued = false;
  // 3. The pop may delete this dialog: from here on only locals.
  CV40::TWindowManager_PopModal();
  // 4.
  if (level > 8) {
    // With 5 normal venues, venue 4 moves on to 5, but at venue 5 both venue and level stay
    // unchanged; the map opens either way.
    if (settings && venue + 1 <= settings->GetNumNormalVenues()) {
      settings->SetCurrentVenue(venue + 1);
      settings->SetCurrentLevel(0);
    }
    RunUpgradeLua("SwapToModal('scripts/metamap.lua');");
  } else {
    if (settings) settings->SetCurrentLevel(level + 1);
    RunUpgradeLua("SwapToModal('scripts/invitation.lua');");
  }
}

void TUpgradeDialog::Draw() {
  CV52::TBegin2d pass;
  if (!pass.IsStarted()) return;
  CV52::TRect own;
  GetWindowRect(&own);
  const float scale = CV52::THandheldPlatform::GetDrawScale();
  for (int k = 0; k < kButtons; ++k) {
    CV52::TWindow* window = GetChildWindow(str::getFormatted("button%d", k + 1), -1);
    if (!window) continue;
    CV52::TRect r;
    window->GetWindowRect(&r);
    // The button's centre relative to the dialog's corner: edges at 300 and 500 with the dialog at
    // 100 give x = 300.
    const float x = static_cast<float>(r.left + r.right) / 2.0f - static_cast<float>(own.left);
    const float y = static_cast<float>(r.top + r.bottom) / 2.0f - static_cast<float>(own.top);
    std::shared_ptr<CV52::TTexture> picture;
    // The selected picture takes precedence, so hovering over the picked button does not change
    // it.
    if (k == mSelected) {
      picture = mSelectedPicture;
    } else if (auto* button = window->GetCast<CV52::TButton>()) {
      const auto state = button->GetState();
      if (state == CV52::TButton::kDown || state == CV52::TButton::kOver) picture = mRolloverPicture;
    }
    if (picture) picture->DrawSprite(x, y, 1.0f, scale, 0.0f, 0);
  }
}
