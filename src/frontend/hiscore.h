// The high-score window (window type "HiscoreWindow"), built by its window
// script: the local table of the current profile's game mode kept on the
// device and the global table of a server category, five rows at a time;
// buttons switch between them, walk the game modes and the server's
// categories and scroll, and "submit" opens the submit dialog
// (THiscoreSubmit, "scripts/hiscoresubmit.lua").
//
// View states: 0 the local table, 1 fetching the categories, 2 fetching a
// category's scores, 4 the global table, 5 a server error (3 is handled as
// 1 and 2 but never entered). A request is made through the settings'
// high-score service and its status polled every 20 ms by the window's
// update task (TUpdateHiscoreWindow), which the modal window on top at the
// window's construction runs and which holds the window only through its
// liveness token. The high-score mode (TSettings::GetScoreMode: 0 online,
// 1 anonymous, 2 local only) decides which buttons are offered; a game
// whose score service has no server (its address names no host: the
// bundle's "hiscoreserver.txt" gives none) offers no server table
// ("view"), no sending ("submit") and no note on sending, in any mode.
//
// The script provides the row labels "name1" to "name5" and "score1" to
// "score5"; every other child named below is optional. The text
// "gamemode" names the game mode whose table is shown (its string-table
// text, kGameModeTexts), whatever the view state: the game-mode buttons
// switch the table in the local and the global view alike, and nothing
// else on the screen says which one it is. Names from the
// tables, the server's category names and its error texts go through the
// markup escape before they reach a label, so they show as written.
//
// Main thread only. Configuration read: "hiscoreanon".
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "base/str.h"
#include "core/classidentity.h"
#include "core/lua/binding.h"
#include "core/window/window.h"

namespace CV52 {
class TJxHiscores;
class TText;
class TWindowStyle;
}  // namespace CV52

class THiscore : public CV52::TWindow {
 public:
  static constexpr const char* kWindowTypeName = "HiscoreWindow";
  static constexpr const char* kSubmitScript = "scripts/hiscoresubmit.lua";
  static constexpr int kRows = 5;
  // How far "leftpanel" moves right when only local scores are kept, in
  // design units.
  static constexpr int kLocalOnlyPanelShift = 260;
  // The outline width of the row labels, in design units.
  static constexpr int kRowOutline = 2;
  // The string-table texts that name the table of each game mode (0 story,
  // 1 arcade) in the text "gamemode".
  static constexpr const char* kGameModeTexts[] = {"hiscore_mode_story", "hiscore_mode_arcade"};

  enum EViewState : int32_t {
    kViewLocal = 0,
    kViewFetchingCategories = 1,
    kViewFetchingScores = 2,
    kViewFetching = 3,
    kViewGlobal = 4,
    kViewError = 5,
  };
  enum ESubmission : int32_t { kSubmissionNone = 0, kSubmissionQualified = 1, kSubmissionNotQualified = 2 };

  THiscore();
  ~THiscore() override;
  JX_CLASS_IDENTITY(THiscore, CV52::TWindow)
  // Puts the window type into the type catalogue (before the engine starts).
  static void RegisterWindowType();

  // The base's steps, the row labels, the panel, then the texts and buttons.
  void PostChildrenInit(CV52::TWindowStyle& style) override;
  // The buttons' presses (type 3); everything else is left to others.
  bool OnMessage(CV52::TMessage* message) override;
  // The whole 1600 x 1200 design area.
  void OnDirtyRect(CV52::TRect* rect) override;

  // Run every 20 ms by the update task: in view states 1 and 2 reads the
  // service's request status and moves on.
  void UpdateServerStatus();
  void UpdateText();
  void UpdateButtons();
  void UpdateScoresTable();
  void HideAllText();
  void HideAllButtons();
  // "gamemode" shows the name of the current game mode's table.
  void UpdateGameModeName();
  // A submission ended: the categories are fetched again and the global
  // table says whether the score qualified.
  void SubmissionDone(bool qualified);

  CV52::TJxHiscores* GetService() const { return mService; }
  std::shared_ptr<const bool> GetLivenessToken() const { return mLiveness.Token(); }

  int32_t mViewState = kViewLocal;
  int32_t mSubmissionResult = kSubmissionNone;
  CV52::str mErrorText;
  int32_t mCategory = 0;
  int32_t mFirstRow = 0;
  std::array<CV52::TText*, kRows> mNameLabels{};
  std::array<CV52::TText*, kRows> mScoreLabels{};

 private:
  // The named child at any depth, or null.
  CV52::TWindow* Child(const char* name);
  void Show(const char* name, bool show);
  // Shows the text child with `text` (markup as given).
  void ShowText(const char* name, const CV52::str& text);
  void Refresh();
  // A game-mode button: the mode to switch to from `mode`.
  void ChangeGameMode(int mode);
  // A category button: the category `step` away, wrapping.
  void ChangeCategory(int step);
  void OpenSubmitDialog();
  int ScoreMode() const;
  // The server's tables and sending are offered: scores are not kept local
  // only, and the service's address names a host.
  bool OnlineOffered() const;
  bool HasLocalBest() const;

  CV52::TJxHiscores* mService = nullptr;
  CV52::TLiveness mLiveness;
};
