// The wedding-planning screen (window type "SelectionDialog", built by the
// per-level window script "scripts/selection_scripts/selection%d.%d.lua"
// with its Lua table g_preWeddingSelection): three rows of three pictures,
// one picked per row; after the player places the order the rows are
// scored 350 ms apart (a heart with "+100" under a right pick, a dim one
// with "+0" under a wrong one), the heroine ("slidingBrisel") slides in
// 500 ms later with her verdict, and 600 ms after that Continue leads to
// the level. The picks go into TPlanningSelections, which the level reads
// while it loads.
//
// States (mState): 1 choosing, 2 scoring, 3 verdict, 4 done.
//
// The declaration lives with the gameplay because the level reads the two
// head-table names; the screen itself is the front end's
// (frontend/selectiondialog.cpp), and only the front end makes or calls
// one.
//
// Lua globals PlaceOrder and OnContinueSelection, bound to the dialog with
// its liveness token: once it is gone a call does nothing and writes one
// line. PlaceOrder before every row has a pick is ignored (one line).
// OnContinueSelection replaces the screen from inside its own call: nothing
// of the dialog is touched after it asks for the swap.
//
// Stored: the profile's total of right planning picks (TSettings).
//
// Main thread only. Configuration read: none.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "base/math.h"
#include "base/str.h"
#include "core/classidentity.h"
#include "core/lua/binding.h"
#include "core/touch/touchmanager.h"
#include "core/window/window.h"
#include "gameplay/simpletimer.h"

namespace CV52 {
class TSound;
class TWindowStyle;
}  // namespace CV52

class TSelectionDialog : public CV52::TWindow {
 public:
  static constexpr const char* kWindowTypeName = "SelectionDialog";
  static constexpr const char* BRIDALTABLE_ASSET_DEFAULT = "assets/tables/tables_head";
  static constexpr const char* BRIDALTABLE_ASSET_DEFAULT_X4 = "assets/tables/bridaltable_03_x4";
  static constexpr int kRows = 3;
  static constexpr int kEntries = 3;
  enum EState : int32_t { kChoosing = 1, kScoring = 2, kVerdict = 3, kDone = 4 };

  // Takes the first touch of a finger on a picture while choosing, and
  // every new touch once the dialog is done (ignored there), while the
  // dialog is enabled and its modal is the top one.
  class TSelectionDialogTouchHandler : public CV52::TTouchHandler {
   public:
    explicit TSelectionDialogTouchHandler(TSelectionDialog* dialog) : mDialog(dialog) {}
    ~TSelectionDialogTouchHandler() override;
    JX_CLASS_IDENTITY(TSelectionDialogTouchHandler, CV52::TTouchHandler)

    bool HandleUncaptured(const CV52::TTouch& touch) override;
    bool HandleCaptured(const CV52::TTouch& touch) override;

    TSelectionDialog* mDialog;  // the owner; null once it goes
  };

  TSelectionDialog();
  ~TSelectionDialog() override;
  JX_CLASS_IDENTITY(TSelectionDialog, CV52::TWindow)
  // Puts the window type into the type catalogue (before the engine starts).
  static void RegisterWindowType();

  void PostChildrenInit(CV52::TWindowStyle& style) override;
  bool OnTaskAnimate() override;

  // The Lua globals.
  void PlaceOrder();
  void OnContinueSelection();

  void SelectWeddingPlanningItem(int row, int entry);
  void ScoreCurrentChoice();
  void UpdateResultWindow(bool right);
  void AttachResultWindow(int row, int entry, CV52::TWindow* result);
  void SetButtonImage(int row, int entry, const CV52::str& path, bool keepPlate);
  void SetButtonLabel(int row, int entry, const CV52::str& text);
  void ShowOkButton(bool show);
  void ShowContinueButton(bool show);
  // True while choosing when `point` (client coordinates) lies on one of
  // the nine pictures.
  bool HitTest(const CV52::TPoint& point);
  void OnTouchDown(const CV52::TPoint& point);
  void HandleStateScoring();
  void HandleStateBriselSlide();
  // Every row has a pick.
  bool AllRowsPicked() const;

  std::array<int32_t, kRows> mChoice{-1, -1, -1};
  int32_t mState = kChoosing;
  TSimpleTimer mTimer;
  int32_t mScoreRow = 0;
  bool mSlideStarted = false;
  std::shared_ptr<CV52::TSound> mStartSound;
  std::shared_ptr<CV52::TSound> mRightSound;
  std::shared_ptr<CV52::TSound> mWrongSound;
  std::shared_ptr<CV52::TSound> mLoseSound;
  std::shared_ptr<CV52::TSound> mWinSound;
  std::shared_ptr<CV52::TSound> mClickSound;
  std::shared_ptr<TSelectionDialogTouchHandler> mTouchHandler;

 private:
  // The named child of the dialog at any depth formatted with row and
  // entry, else null.
  CV52::TWindow* Child(const char* format, int row, int entry = 0);
  // The picture button under `point` (client coordinates): its row and entry.
  bool EntryAt(const CV52::TPoint& point, int* row, int* entry);

  CV52::TLiveness mLiveness;
};
