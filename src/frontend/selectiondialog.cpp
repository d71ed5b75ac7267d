/*
 * Runs the wedding planning screen, from picking one entry in each row to starting the level. The
 * script table g_preWeddingSelection fills the buttons when the dialog opens and is read again
 * when a row is scored. Touches fill mChoice while mState is kChoosing; PlaceOrder, called from
 * Lua, moves to kScoring and starts the repeating tick, which leads through kVerdict to kDone.
 * Results gather in the TPlanningSelections singleton, and the count of right picks goes on to
 * TSettings at the end. OnContinueSelection, also called from Lua, loads the level's data and
 * swaps the screen.
 */
#include "gameplay/selectiondialog.h"

#include <lua5.1/lua.h>

#include "app/settings.h"
#include "base/debug.h"
#include "compat/cv40/shims.h"
#include "core/game_state.h"
#include "core/lua/lua_table.h"
#include "core/sound/sound.h"
#include "core/stringtable.h"
#include "core/task.h"
#include "core/texture/texture.h"
#include "core/window/image.h"
#include "core/window/modal_window.h"
#include "core/window/text_window.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "core/window/window_types.h"
#include "frontend/slidingbriselwindow.h"
#include "gameplay/lookups.h"
#include "gameplay/planningselections.h"
#include "gameplay/unit.h"
#include "mobile/utilities/uiutilities.h"

using CV52::str;

namespace {

// What the dialog reads of one pick of g_preWeddingSelection; a field the
// table leaves out reads empty (false, or the type's default).
struct SPlanningPick {
  str mFlavorText;
  bool mIsValid = false;
  bool mHasType = false;
  int mType = 0;
  str mButtonImage;
  str mGameImage;
  str mThoughtBubbleImage;
  str mServingImage;
  str mTippedImage;
};

lua_State* SelectionScriptState() {
  return CV52::jxWindowScriptState();
}

// The pick of row `row`, entry `entry`: g_preWeddingSelection[3 row + entry + 1].
SPlanningPick ReadPlanningPick(int row, int entry) {
  SPlanningPick pick;
  lua_State* L = SelectionScriptState();
  // Without a script state or stack room the default pick goes back: not valid, no type, empty
  // names.
  if (!L || !lua_checkstack(L, 6)) return pick;
  const int height = lua_gettop(L);
  lua_pushstring(L, "g_preWeddingSelection");
  // Raw reads run no metamethods, so a missing global or field reads as nil and no script code
  // runs here.
  lua_rawget(L, LUA_GLOBALSINDEX);
  if (lua_istable(L, -1)) {
    // Lua counts from 1 and the rows lie end to end, three entries each: row 1, entry 2 is 3 * 1 +
    // 2 + 1 = 6.
    lua_rawgeti(L, -1, 3 * row + entry + 1);
    if (lua_istable(L, -1)) {
      const int t = lua_gettop(L);
      pick.mFlavorText = CV52::jxLuaRawString(L, t, "flavorText");
      lua_pushstring(L, "isValid");
      lua_rawget(L, t);
      pick.mIsValid = lua_toboolean(L, -1) != 0;
      lua_pop(L, 1);
      lua_pushstring(L, "entry");
      lua_rawget(L, t);
      if (lua_istable(L, -1)) {
        const int e = lua_gettop(L);
        lua_pushstring(L, "type");
        lua_rawget(L, e);
        if (lua_type(L, -1) == LUA_TNUMBER) {
          const double type = lua_tonumber(L, -1);
          // The range is tested before the cast because converting a double that int cannot hold
          // is undefined. NaN fails the comparisons and counts as no type; 2.7 becomes 2.
          pick.mHasType = type >= -1000.0 && type <= 1000.0;
          pick.mType = pick.mHasType ? static_cast<int>(type) : 0;
        }
        lua_pop(L, 1);
        pick.mButtonImage = CV52::jxLuaRawString(L, e, "buttonImage");
        pick.mGameImage = CV52::jxLuaRawString(L, e, "gameImage");
        pick.mThoughtBubbleImage = CV52::jxLuaRawString(L, e, "thoughtBubbleImage");
        pick.mServingImage = CV52::jxLuaRawString(L, e, "servingImage");
        pick.mTippedImage = CV52::jxLuaRawString(L, e, "tippedImage");
      }
    }
  }
  // Drops whatever the nested reads left on the stack, however deep they got.
  lua_settop(L, height);
  return pick;
}

void PlaySelectionSound(const std::shared_ptr<CV52::TSound>& sound) {
  if (sound) sound->Play(false, 0);
}

void RunSelectionLua(CV52::TWindow* window, const str& text) {
  if (CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance()) wm->DoLuaString(window, text);
}

}  // namespace

TSelectionDialog::TSelectionDialogTouchHandler::~TSelectionDialogTouchHandler() = default;

bool TSelectionDialog::TSelectionDialogTouchHandler::HandleUncaptured(const CV52::TTouch& touch) {
  if (touch.mPhase != CV52::TTouch::kBegan || !mDialog) return false;
  if (mDialog->mState != kChoosing && mDialog->mState != kDone) return false;
  if (!mDialog->IsEnabled()) return false;
  CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance();
  CV52::TModalWindow* modal = mDialog->FindParentModal();
  // Only the topmost modal may answer, so the entries do not react beneath another dialog opened
  // over this one.
  if (!wm || !modal || modal != wm->GetTopModalWindow()) return false;
  CV52::TPoint p(touch.mX, touch.mY);
  mDialog->ScreenToClient(&p);
  // While choosing, only a touch on an entry is claimed. In kDone HitTest is false everywhere, so
  // the second test claims a touch at any point, and OnTouchDown then ignores it.
  if (!mDialog->HitTest(p) && mDialog->mState != kDone) return false;
  mDialog->OnTouchDown(p);
  return true;
}

bool TSelectionDialog::TSelectionDialogTouchHandler::HandleCaptured(const CV52::TTouch&) { return true; }

void TSelectionDialog::RegisterWindowType() {
  CV52::jxTypeCatalogue().AddWindowType(str(kWindowTypeName), ClassId());
}

TSelectionDialog::TSelectionDialog() {
  mTimer.mDuration = 350;
  TPlanningSelections::GetInstance()->ResetForPlanning();
  if (lua_State* L = SelectionScriptState()) {
    const auto token = mLiveness.Token();
    CV52::jxLuaBind(L, "PlaceOrder", this, &TSelectionDialog::PlaceOrder, token);
    CV52::jxLuaBind(L, "OnContinueSelection", this, &TSelectionDialog::OnContinueSelection, token);
  } else {
    CV52::jxWriteDbg("TSelectionDialog: no window script; PlaceOrder and OnContinueSelection are not registered");
  }
  mTouchHandler = std::make_shared<TSelectionDialogTouchHandler>(this);
}

TSelectionDialog::~TSelectionDialog() {
  // The handler unregisters as it goes; nothing reaches the dialog through
  // it afterwards.
  mTouchHandler->mDialog = nullptr;
  mTouchHandler.reset();
}

// Builds the name printf style: "buttonImage%d%d" with row 1, entry 2 gives "buttonImage12". A
// format with a single %d uses the row and ignores the entry.
CV52::TWindow* TSelectionDialog::Child(const char* format, int row, int entry) {
  return GetChildWindow(str::getFormatted(format, row, entry), -1);
}

void TSelectionDialog::PostChildrenInit(CV52::TWindowStyle& style) {
  CV52::TWindow::PostChildrenInit(style);
  ShowOkButton(false);
  ShowContinueButton(false);
  CV52::TStringTable* strings = Strings();
  for (int r = 0; r < kRows; ++r) {
    for (int e = 0; e < kEntries; ++e) {
      const SPlanningPick pick = ReadPlanningPick(r, e);
      // An entry without a type counts as 0 here and keeps its plate, whereas ScoreCurrentChoice
      // treats it as 8, which stores no picture.
      const int layoutType = pick.mHasType ? pick.mType : 0;
      SetButtonImage(r, e, pick.mButtonImage, layoutType == 0 || layoutType == 1);
      SetButtonLabel(r, e, strings && !pick.mFlavorText.empty() ? strings->GetString(pick.mFlavorText) : str());
    }
  }
  mStartSound = CV40::TSound_Get(str("audio/sfx/lets_plan_a_wedding_button.caf"), true, 0);
  mRightSound = CV40::TSound_Get(str("audio/sfx/planning_right_choice.caf"), true, 0);
  mWrongSound = CV40::TSound_Get(str("audio/sfx/planning_wrong_choice.caf"), true, 0);
  mLoseSound = CV40::TSound_Get(str("audio/sfx/planning_lose.caf"), true, 0);
  mWinSound = CV40::TSound_Get(str("audio/sfx/planning_win.caf"), true, 0);
  mClickSound = CV40::TSound_Get(str("audio/sfx/dialog_click"), true, 0);
  PlaySelectionSound(mStartSound);
  if (auto* brisel = CV52::TWindow::GetCast<TSlidingBriselWindow>(GetChildWindow(str("slidingBrisel"), -1)))
    brisel->HideBriselBubble();
  for (int r = 0; r < kRows; ++r) UIUtilities::ShowWindow(Child("resultImage%d", r), false);
  TPlanningSelections::GetInstance()->SetDefaultFoods();
}

void TSelectionDialog::SetButtonImage(int row, int entry, const str& path, bool keepPlate) {
  if (auto* image = CV52::TWindow::GetCast<CV52::TImage>(Child("buttonImage%d%d", row, entry))) {
    image->SetTexture(CV52::TTexture::Get(path), 1.0f);
    const CV52::TRect at = image->GetLocalRect();
    // The shift is added to the current position, so a second call for the same entry would move a
    // cake picture another 20 units.
    if (path.find(str("/cake_")) >= 0)
      image->SetWindowPos(at.left + TUnit(20), at.top);
    else if (path.find(str("/travel_")) >= 0)
      image->SetWindowPos(at.left, at.top + TUnit(6));
  }
  if (!keepPlate)
    if (CV52::TWindow* plate = Child("buttonPlate%d%d", row, entry))
      if (CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance()) wm->SafeDestroyWindow(plate);
  UIUtilities::ShowWindow(Child("buttonSelected%d%d", row, entry), false);
  UIUtilities::ShowWindow(Child("buttonRollover%d%d", row, entry), false);
}

void TSelectionDialog::SetButtonLabel(int row, int entry, const str& text) {
  if (auto* label = CV52::TWindow::GetCast<CV52::TText>(Child("buttonLabel%d%d", row, entry))) label->SetText(text);
}

void TSelectionDialog::ShowOkButton(bool show) { UIUtilities::ShowWindow(GetChildWindow(str("chooseok"), -1), show); }

void TSelectionDialog::ShowContinueButton(bool show) {
  UIUtilities::ShowWindow(GetChildWindow(str("choosecontinue"), -1), show);
}

// Anything outside 0 to kEntries - 1 counts as not picked yet.
bool TSelectionDialog::AllRowsPicked() const {
  for (const int32_t choice : mChoice)
    if (choice < 0 || choice >= kEntries) return false;
  return true;
}

// The point is in the dialog's client space, so both corners of each picture are brought there
// before the test. The row and entry outputs are written only on a hit.
bool TSelectionDialog::EntryAt(const CV52::TPoint& p, int* row, int* entry) {
  for (int r = 0; r < kRows; ++r)
    for (int e = 0; e < kEntries; ++e) {
      const CV52::TWindow* image = Child("buttonImage%d%d", r, e);
      if (!image) continue;
      CV52::TRect rect;
      image->GetWindowRect(&rect);
      CV52::TPoint topLeft(rect.left, rect.top), bottomRight(rect.right, rect.bottom);
      ScreenToClient(&topLeft);
      ScreenToClient(&bottomRight);
      // Right and bottom edges are excluded, so pictures that share an edge never both claim a
      // point: with x from 100 to 200, 100 hits and 200 misses.
      if (p.x >= topLeft.x && p.x < bottomRight.x && p.y >= topLeft.y && p.y < bottomRight.y) {
        *row = r;
        *entry = e;
        return true;
      }
    }
  return false;
}

bool TSelectionDialog::HitTest(const CV52::TPoint& p) {
  int row = 0, entry = 0;
  return mState == kChoosing && EntryAt(p, &row, &entry);
}

void TSelectionDialog::OnTouchDown(const CV52::TPoint& p) {
  int r = 0, e = 0;
  if (mState != kChoosing || !EntryAt(p, &r, &e)) return;
  PlaySelectionSound(mClickSound);
  SelectWeddingPlanningItem(r, e);
  for (int other = 0; other < kEntries; ++other) {
    UIUtilities::ShowWindow(Child("buttonSelected%d%d", r, other), other == e);
    UIUtilities::ShowWindow(Child("buttonRollover%d%d", r, other), false);
  }
}

void TSelectionDialog::SelectWeddingPlanningItem(int row, int entry) {
  if (mState != kChoosing || row < 0 || row >= kRows || entry < 0 || entry >= kEntries) return;
  // A row can be picked again until PlaceOrder. The new entry overwrites the old one, so once all
  // rows are picked they stay picked and the button need not be hidden here.
  mChoice[static_cast<size_t>(row)] = entry;
  if (AllRowsPicked()) ShowOkButton(true);
}

void TSelectionDialog::PlaceOrder() {
  if (mState != kChoosing) return;
  // Scoring reads each row's pick: a row without one has nothing to score.
  if (!AllRowsPicked()) {
    CV52::jxWriteDbg("TSelectionDialog: PlaceOrder ignored: not every row has a pick yet");
    return;
  }
  // Leaving kChoosing makes a second call return at the top, so the animation is started once and
  // the picks can no longer change.
  mState = kScoring;
  mTimer.Reset();
  ShowOkButton(false);
  UIUtilities::ShowWindow(GetChildWindow(str("back"), -1), false);
  StartWindowAnimation(16, CV52::TAnimTask::kRepeat);
}

bool TSelectionDialog::OnTaskAnimate() {
  if (mState < kChoosing || mState > kDone) return false;
  // Two separate tests: the tick that ends scoring goes straight on to the slide handler, which
  // waits on the timer just reset. In kDone the task keeps repeating without doing anything.
  if (mState == kScoring) HandleStateScoring();
  if (mState == kVerdict) HandleStateBriselSlide();
  return true;
}

// Takes one step each time the timer runs out: rows 0, 1 and 2, then the change to kVerdict on the
// fourth. With the durations 350, 500 and 600 set in this file, the continue button comes after
// about 4 * 350 + 500 + 600 = 2500.
void TSelectionDialog::HandleStateScoring() {
  if (!mTimer.Tick()) return;
  if (mScoreRow > 2) {
    mState = kVerdict;
    mTimer.mDuration = 500;
  } else {
    ScoreCurrentChoice();
    ++mScoreRow;
  }
  mTimer.Reset();
}

void TSelectionDialog::ScoreCurrentChoice() {
  if (mScoreRow < 0 || mScoreRow >= kRows) return;
  const int entry = mChoice[static_cast<size_t>(mScoreRow)];
  if (entry < 0 || entry >= kEntries) return;
  // Read from Lua again, not kept from the opening, so the script must leave the table as it was
  // when the buttons were filled.
  const SPlanningPick pick = ReadPlanningPick(mScoreRow, entry);
  UpdateResultWindow(pick.mIsValid);
  TPlanningSelections* picks = TPlanningSelections::GetInstance();
  if (pick.mIsValid) {
    ++picks->mCorrectChoices;
    PlaySelectionSound(mRightSound);
  } else {
    PlaySelectionSound(mWrongSound);
  }
  // A missing type becomes 8, which has no case: the pick still counts as right or wrong, but no
  // picture is stored.
  switch (pick.mHasType ? pick.mType : 8) {
    case 0:
    case 1:
    case 2:
      picks->SetFood(pick.mType, pick.mGameImage, pick.mThoughtBubbleImage, pick.mServingImage);
      if (pick.mType == 2) {
        picks->mCakeImage = pick.mButtonImage;
        picks->mCakeTippedImage = pick.mTippedImage;
      }
      break;
    case 3:
      picks->mFlowersImage = pick.mGameImage;
      break;
    case 6:
      picks->mHeadTableImage = pick.mGameImage;
      break;
    case 7:
      picks->mGuestTableStyle = pick.mGameImage;
      break;
    default:
      break;
  }
}

void TSelectionDialog::UpdateResultWindow(bool right) {
  auto* image = CV52::TWindow::GetCast<CV52::TImage>(Child("resultImage%d", mScoreRow));
  if (!image) return;
  // From here until AttachResultWindow the heart has no parent, so a return added in between would
  // leave it loose.
  if (CV52::TWindow* parent = image->GetParent()) parent->OrphanChild(image);
  if (auto* bonus = CV52::TWindow::GetCast<CV52::TText>(image->GetChildWindow(str("bonusText"), -1)))
    bonus->SetText(str(right ? "+100" : "+0"));
  image->SetTexture(
      CV52::TTexture::Get(str(right ? "ui/wedding_planning/scoringheart" : "ui/wedding_planning/scoringheart_dim")),
      1.0f);
  AttachResultWindow(mScoreRow, mChoice[static_cast<size_t>(mScoreRow)], image);
}

void TSelectionDialog::AttachResultWindow(int row, int entry, CV52::TWindow* result) {
  if (!result) return;
  CV52::TWindow* button = Child("button%d%d", row, entry);
  // Without its button the heart has no place: it goes with the dialog.
  if (!button || !button->AdoptChild(result, true)) {
    // The parent check avoids adopting it twice. The heart stays hidden on this path, as the
    // ShowWindow below is not reached.
    if (!result->GetParent()) AdoptChild(result, true);
    return;
  }
  UIUtilities::ShowWindow(result, true);
}

// Works in two timer steps told apart by mSlideStarted: the first chooses the verdict and starts
// the slide, the second closes the planning and offers the continue button.
void TSelectionDialog::HandleStateBriselSlide() {
  if (!mTimer.Tick()) return;
  TPlanningSelections* picks = TPlanningSelections::GetInstance();
  if (mSlideStarted) {
    mState = kDone;
    picks->FinishPlanning();
    // Adds to the stored count instead of replacing it: 5 stored and 2 right picks now give 7.
    if (TSettings* settings = TSettings::GetInstance())
      settings->SetCorrectPlanningChoicesCount(settings->GetCorrectPlanningChoicesCount() + picks->mCorrectChoices);
    ShowContinueButton(true);
    return;
  }
  auto* brisel = CV52::TWindow::GetCast<TSlidingBriselWindow>(GetChildWindow(str("slidingBrisel"), -1));
  // These defaults stand for one or two right picks; three give the perfect text, none the bad one
  // with the frown and the losing sound.
  const char* verdict = "planning_result_okay";
  bool frown = false;
  std::shared_ptr<CV52::TSound> sound = mWinSound;
  if (picks->mCorrectChoices == 3) {
    verdict = "planning_result_perfect";
  } else if (picks->mCorrectChoices < 1) {
    verdict = "planning_result_bad";
    frown = true;
    sound = mLoseSound;
  }
  if (brisel) {
    brisel->SetBriselBubbleText(str(verdict));
    brisel->mFrown = frown;
  }
  PlaySelectionSound(sound);
  if (brisel) brisel->StartBriselWindowSlide();
  mTimer.mDuration = 600;
  mTimer.Reset();
  mSlideStarted = true;
}

void TSelectionDialog::OnContinueSelection() {
  TSettings* settings = TSettings::GetInstance();
  // Without settings this falls back to venue 1, level 1. The stored level is raised by one: venue
  // 2 with level 3 stored loads "assets/scripts/game2.4.lua".
  const int venue = settings ? settings->GetCurrentVenue() : 1;
  const int level = settings ? settings->GetCurrentLevel() + 1 : 1;
  // Has to run before the swap below, while this window still exists to be passed along.
  RunSelectionLua(this, "DoDataFile(" + CV52::jxLuaQuote(str::getFormatted("assets/scripts/game%d.%d.lua", venue, level)) +
                            ")");
  if (venue == 1 && level == 1)
    if (CV52::TGameState* state = CV52::TGameState::GetInstance()) {
      state->SetState(str("begin-status"), str("Complete_Tutorial"));
      state->SetState(str("add-value"), 1);
      state->SetState(str("end-status"), str("Complete_Tutorial"));
    }
  // The swap replaces this screen: nothing of the dialog is touched after
  // it.
  RunSelectionLua(this, str("SwapToModal('scripts/leveldialoggenerator.lua');"));
}
