/*
 * Fills in the invitation for the current level and carries out its two ways onward.
 * PostChildrenInit registers two Lua globals, runs the level's script to read its score
 * thresholds, and sets the texts, the clues, the sliding window and the music. FinishInvitation
 * then swaps to the level's selection script, while SkipWeddingPlanningStage runs the level script
 * and swaps to the level dialog. Lua code goes through RunInvitationLua, and the venue and level
 * in script names come from InvitationCurrentLevel.
 */
#include "frontend/invitationwindow.h"

#include <lua5.1/lua.h>

#include <cmath>
#include <cstdint>

#include "app/settings.h"
#include "base/debug.h"
#include "core/file/file.h"
#include "core/game_state.h"
#include "core/lua/binding.h"
#include "core/outside_number.h"
#include "core/stringtable.h"
#include "core/window/screen.h"
#include "core/window/text_window.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "core/window/window_types.h"
#include "frontend/musicmanager.h"
#include "frontend/slidingbriselwindow.h"
#include "gameplay/lookups.h"
#include "gameplay/planningselections.h"
#include "mobile/utilities/uiutilities.h"

using CV52::str;

namespace {

// What the string table answers for an identifier it does not have.
constexpr const char* kInvitationMissingText = "#####";

// The settings count levels from 0, scripts and text identifiers from 1: venue 12 with stored
// level 5 gives 12 and 6, used as "12.6". Without settings the answer is 1.1.
void InvitationCurrentLevel(int* venue, int* level) {
  TSettings* settings = TSettings::GetInstance();
  *venue = settings ? settings->GetCurrentVenue() : 1;
  *level = settings ? settings->GetCurrentLevel() + 1 : 1;
}

int RunInvitationLua(CV52::TWindow* window, const str& text) {
  CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance();
  if (!wm) return -1;
  // A null window runs the text on the screen instead, as the calls do that replace the invitation
  // itself.
  return wm->DoLuaString(window ? window : wm->GetScreen(), text);
}

// levelSetting[key] of the window script's globals, truncated; 1000 when it
// is not a number.
int InvitationThreshold(const char* key) {
  lua_State* L = CV52::jxWindowScriptState();
  int value = 1000;
  if (!L || !lua_checkstack(L, 4)) return value;
  // The height is noted so that the lua_settop below removes whatever was pushed, whether or not
  // levelSetting was a table.
  const int height = lua_gettop(L);
  lua_pushstring(L, "levelSetting");
  lua_rawget(L, LUA_GLOBALSINDEX);
  if (lua_istable(L, -1)) {
    lua_pushstring(L, key);
    // The key is on top of the stack, so the table lies at -2. The raw read runs no metamethods of
    // the script's tables.
    lua_rawget(L, -2);
    // lua_type accepts real numbers only, whereas lua_isnumber would also take a string such as
    // "500"; such a string leaves the value at 1000. A number like 2500.9 is cut to 2500.
    if (lua_type(L, -1) == LUA_TNUMBER)
      value = CV52::ClampToInt(std::trunc(lua_tonumber(L, -1)), INT32_MIN, INT32_MAX, 1000);
  }
  lua_settop(L, height);
  return value;
}

void RecordInvitationBlock(const char* name, int value) {
  CV52::TGameState* state = CV52::TGameState::GetInstance();
  if (!state) return;
  // The three writes form one block: the same name has to open and close it, with the value in
  // between.
  state->SetState(str("begin-status"), str(name));
  state->SetState(str("add-value"), value);
  state->SetState(str("end-status"), str(name));
}

}  // namespace

void TInvitationWindow::RegisterWindowType() {
  CV52::jxTypeCatalogue().AddWindowType(str(kWindowTypeName), ClassId());
}

TInvitationWindow::TInvitationWindow() = default;

TInvitationWindow::~TInvitationWindow() = default;

void TInvitationWindow::SetChildText(const char* name, const str& text) {
  if (auto* child = CV52::TWindow::GetCast<CV52::TText>(GetChildWindow(str(name), -1))) child->SetText(text);
}

void TInvitationWindow::PostChildrenInit(CV52::TWindowStyle& style) {
  CV52::TWindow::PostChildrenInit(style);
  if (lua_State* L = CV52::jxWindowScriptState()) {
    CV52::jxLuaBind(L, "FinishInvitation", &TInvitationWindow::FinishInvitation);
    CV52::jxLuaBind(L, "SkipWeddingPlanningStage", &TInvitationWindow::SkipWeddingPlanningStage);
  } else {
    CV52::jxWriteDbg("TInvitationWindow: no window script; its Lua globals are not registered");
  }
  int venue = 1, level = 1;
  InvitationCurrentLevel(&venue, &level);
  CV52::TStringTable* strings = Strings();
  SetChildText("level_number", str::getFormatted("%d.%d", venue, level));
  if (strings) SetChildText("bride_and_groom_name", strings->GetString(str::getFormatted("coupleName_%d.%d", venue, level)));

  // The level script sets its tables as globals: a level whose script has no
  // levelSetting must not show the one an earlier script left.
  RunInvitationLua(this, str("levelSetting = nil"));
  // A level without a script shows the defaults, as the level choice does.
  const str levelScript = str::getFormatted("scripts/game%d.%d.lua", venue, level);
  if (CV52::TFile::Exists(levelScript)) RunInvitationLua(this, "DoDataFile(" + CV52::jxLuaQuote(levelScript) + ")");
  // Both thresholds are read only after the level's script has had its chance to set levelSetting.
  // If the script does not exist the table is still nil, and both texts show 1000.
  SetChildText("goal_value", str::getFormatted("%d", InvitationThreshold("passScore")));
  SetChildText("expert_value", str::getFormatted("%d", InvitationThreshold("highScore")));

  for (int i = 0; i < 3; ++i) {
    const str clue = strings ? strings->GetString(str::getFormatted("clue_%d.%d_%d", venue, level, i)) : str();
    // Clues count from 0, so level 1.1 looks for "clue_1.1_0" to "clue_1.1_2". A missing clue
    // hides its bullet together with its line, so no bullet stands alone.
    if (clue.empty() || clue == str(kInvitationMissingText)) {
      UIUtilities::ShowWindow(GetChildWindow(str::getFormatted("bullet%d_image", i), -1), false);
      UIUtilities::ShowWindow(GetChildWindow(str::getFormatted("clue%d", i), -1), false);
    } else {
      SetChildText(str::getFormatted("clue%d", i).get_utf8(), clue);
    }
  }

  if (auto* brisel = CV52::TWindow::GetCast<TSlidingBriselWindow>(GetChildWindow(str("slidingBrisel"), -1))) {
    // Set ahead of the calls below, so that the flag already holds for level 1.1 when the slide
    // starts.
    if (venue == 1 && level == 1) brisel->mShowBubble = false;
    brisel->HideBriselBubble();
    brisel->SetBriselBubbleText(str("brisel_invitation_bubble"));
    brisel->StartBriselWindowSlide();
  }
  if (TMusicManager* music = TMusicManager::GetInstance()) music->PlayMainMenuMusic();
  TSettings* settings = TSettings::GetInstance();
  RecordInvitationBlock("Start_Level", settings ? settings->GetCurrentLevelGlobal() : 0);
}

void TInvitationWindow::FinishInvitation() {
  int venue = 1, level = 1;
  InvitationCurrentLevel(&venue, &level);
  // The swap replaces the invitation; nothing of it is touched afterwards.
  RunInvitationLua(nullptr,
                   str::getFormatted("SwapToModal('scripts/selection_scripts/selection%d.%d.lua');", venue, level));
}

void TInvitationWindow::SkipWeddingPlanningStage() {
  TPlanningSelections* picks = TPlanningSelections::GetInstance();
  // Marked as skipped before anything else, and so before mCorrectChoices is read further down for
  // the total.
  picks->SetSkippedPlanning();
  int venue = 1, level = 1;
  InvitationCurrentLevel(&venue, &level);
  // The current level's own script: level 1.1's under another level's
  // number would start that level with the wrong content.
  RunInvitationLua(nullptr,
                   "DoDataFile(" + CV52::jxLuaQuote(str::getFormatted("assets/scripts/game%d.%d.lua", venue, level)) + ")");
  if (venue == 1 && level == 1) RecordInvitationBlock("Complete_Tutorial", 1);
  if (TSettings* settings = TSettings::GetInstance())
    settings->SetCorrectPlanningChoicesCount(settings->GetCorrectPlanningChoicesCount() + picks->mCorrectChoices);
  // The swap comes last, after the level script has run and the count is stored, because it puts
  // another window in the invitation's place.
  RunInvitationLua(nullptr, str("SwapToModal('scripts/leveldialoggenerator.lua');"));
}
