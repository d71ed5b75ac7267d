/*
 * Runs the high-score window as a small state machine: button presses and service replies change
 * mViewState, and UpdateText and UpdateButtons then hide everything and show what the new state
 * calls for. OnMessage starts a request and enters a fetching state; a task handed over in the
 * constructor polls through UpdateServerStatus until the global table or an error can be shown.
 * The submit dialog reports back through SubmissionDone, which starts the same chain of fetches
 * again. The service pointer may be null, so each path tests it before use.
 */
#include "frontend/hiscore.h"

#include <algorithm>
#include <string>

#include "app/settings.h"
#include "base/debug.h"
#include "core/config.h"
#include "core/hiscores/jxhiscores.h"
#include "core/logonce.h"
#include "core/stringtable.h"
#include "core/text/text_state.h"
#include "core/window/message.h"
#include "core/window/modal_window.h"
#include "core/window/text_window.h"
#include "core/window/window_manager.h"
#include "core/window/window_types.h"
#include "frontend/hiscoresubmit.h"
#include "frontend/updatehiscorewindow.h"
#include "gameplay/lookups.h"
#include "gameplay/unit.h"
#include "mobile/utilities/uiutilities.h"

using CV52::str;

namespace {

// Every text and picture UpdateText may show, besides the row labels.
constexpr const char* kHiscoreTexts[] = {"eligible", "eligible_no_astrix", "highscoresasterisk", "server", "error",
                                         "info",     "category",           "local",              "global", "topplayers",
                                         "congratulations", "dnq", "yourrank", "yourrankglobalinfo", "rankvalue"};
// The buttons UpdateButtons decides on.
constexpr const char* kHiscoreButtons[] = {"view", "viewlocal", "submit", "moreinfo", "categoryleft", "categoryright"};

// A range test over 1 to 3, so it relies on the enum keeping the fetching states side by side; 0,
// 4 and 5 fall outside.
bool HiscoreIsFetching(int32_t view) { return view >= THiscore::kViewFetchingCategories && view <= THiscore::kViewFetching; }

// Whether a score server address names a host: after its scheme, if it
// has one, something other than a path. The service's own default is a
// bare path, which reaches nobody.
bool HiscoreAddressNamesHost(const str& address) {
  std::string text(address.get_utf8());
  // With "://" found at index 4, seven characters are erased and the text then starts right after
  // the scheme. If a "/" comes next, the address holds only a path and is refused, just like a
  // bare path without a scheme.
  const size_t scheme = text.find("://");
  if (scheme != std::string::npos) text.erase(0, scheme + 3);
  // The emptiness test is needed on its own: text[0] of an empty std::string is the null
  // character, which would pass the other three tests and count as a host.
  return !text.empty() && text[0] != '/' && text[0] != ' ' && text[0] != '\t';
}

}  // namespace

THiscore::THiscore() {
  // The service is looked up once and kept for the window's life. Without settings it stays null,
  // and the window then shows empty tables and offers neither "view" nor "submit".
  if (TSettings* settings = TSettings::GetInstance()) mService = settings->GetHiscores();
  CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance();
  if (CV52::TModalWindow* top = wm ? wm->GetTopModalWindow() : nullptr)
    top->AdoptTask(new TUpdateHiscoreWindow(this, mLiveness.Token()));
  else
    CV52::jxWriteDbg("THiscore: no modal window to poll the score server; server tables never arrive");
}

THiscore::~THiscore() = default;

void THiscore::RegisterWindowType() { CV52::jxTypeCatalogue().AddWindowType(str(kWindowTypeName), ClassId()); }

CV52::TWindow* THiscore::Child(const char* name) { return GetChildWindow(str(name), -1); }

void THiscore::Show(const char* name, bool show) { UIUtilities::ShowWindow(Child(name), show); }

// The text is set only if the child is a TText, but the child is shown either way. Text from
// players or the server must be escaped by the caller, since markup is passed on as it is.
void THiscore::ShowText(const char* name, const str& text) {
  CV52::TWindow* window = Child(name);
  if (!window) return;
  if (CV52::TText* label = CV52::TWindow::GetCast<CV52::TText>(window)) label->SetText(text);
  UIUtilities::ShowWindow(window, true);
}

// Without settings the answer is 0, the online mode.
int THiscore::ScoreMode() const {
  const TSettings* settings = TSettings::GetInstance();
  return settings ? settings->GetScoreMode() : 0;
}

// Mode 1 passes as well as mode 0; only 2 rules the server out. The service is tested before its
// address is read, so a null one simply means not offered.
bool THiscore::OnlineOffered() const {
  return ScoreMode() != 2 && mService && HiscoreAddressNamesHost(mService->GetData().mServerAddress);
}

// Only the yes or no of the call is wanted, so no place is given for the score or the rank.
bool THiscore::HasLocalBest() const {
  return mService && mService->GetUserBestScore(CV52::TJxHiscores::kBestUnsubmitted, nullptr, nullptr, nullptr);
}

void THiscore::PostChildrenInit(CV52::TWindowStyle& style) {
  CV52::TWindow::PostChildrenInit(style);
  for (int r = 0; r < kRows; ++r) {
    // Rows count from 0 but labels from 1: r = 0 looks up "name1" and "score1". A child that is
    // missing or is no text leaves a null pointer, which UpdateScoresTable tests before it sets a
    // text.
    const str nameKey = str::getFormatted("name%d", r + 1);
    const str scoreKey = str::getFormatted("score%d", r + 1);
    mNameLabels[static_cast<size_t>(r)] = CV52::TWindow::GetCast<CV52::TText>(GetChildWindow(nameKey, -1));
    mScoreLabels[static_cast<size_t>(r)] = CV52::TWindow::GetCast<CV52::TText>(GetChildWindow(scoreKey, -1));
    if (!mNameLabels[static_cast<size_t>(r)] || !mScoreLabels[static_cast<size_t>(r)])
      CV52::jxWriteDbgOnce(str("hiscore-rows"),
                           str::getFormatted("THiscore: the window script lacks the text \"%s\" or \"%s\"; that row "
                                             "stays empty",
                                             nameKey, scoreKey));
  }
  if (ScoreMode() == 2) {
    if (CV52::TWindow* panel = Child("leftpanel")) {
      const CV52::TRect at = panel->GetLocalRect();
      // The shift is added to where the panel stands now, so a second run would move it by another
      // 260 units. It belongs in this one-time setup and not in Refresh.
      panel->SetWindowPos(at.left + TUnit(kLocalOnlyPanelShift), at.top);
    }
  }
  // The first fill has to come after the loop above, because hiding and filling the rows work from
  // the stored label pointers.
  UpdateText();
  UpdateButtons();
}

void THiscore::OnDirtyRect(CV52::TRect* rect) {
  if (rect) *rect = CV52::TRect(0, 0, TUnit(1600), TUnit(1200));
}

// To be called after a change of mViewState or mSubmissionResult. Both halves hide their parts
// before showing any, so nothing of the former state stays behind.
void THiscore::Refresh() {
  UpdateText();
  UpdateButtons();
}

// The game-mode and category buttons return true once handled. "view", "viewlocal", the scroll
// buttons and "submit" return false even though they have acted, as does a game-mode press that is
// refused.
bool THiscore::OnMessage(CV52::TMessage* message) {
  if (!message || message->GetType() != CV52::TMessage::kButtonPress) return false;
  const str& name = message->GetName();
  TSettings* settings = TSettings::GetInstance();
  if (name == "gamemodeleft" || name == "gamemoderight") {
    // The mode can be switched only while a table is on show. During a fetch ChangeGameMode would
    // send no new request, and the scores on their way would be those asked for under the old
    // mode.
    if (mViewState != kViewLocal && mViewState != kViewGlobal) return false;
    const int mode = settings ? settings->GetCurrentGameMode() : 0;
    // There are two modes, 0 and 1, and both buttons wrap: left from 0 gives -1, which becomes 1,
    // and right from 1 gives 0.
    if (name == "gamemodeleft")
      ChangeGameMode(mode - 1 < 0 ? 1 : mode - 1);
    else
      ChangeGameMode(mode < 1 ? mode + 1 : 0);
    return true;
  }
  if (name == "categoryleft") {
    ChangeCategory(-1);
    return true;
  }
  if (name == "categoryright") {
    ChangeCategory(1);
    return true;
  }
  if (name == "view") {
    // Fetching starts with the categories, and UpdateServerStatus goes on to the scores by itself.
    // The submission result is cleared so that an earlier verdict does not appear beside the new
    // table.
    mViewState = kViewFetchingCategories;
    mSubmissionResult = kSubmissionNone;
    if (mService) mService->RequestCategoryInformation();
    Refresh();
    return false;
  }
  if (name == "viewlocal") {
    mViewState = kViewLocal;
    Refresh();
    return false;
  }
  if (name == "scrollup" || name == "scrolldown") {
    // The step is taken without a range check. From 0, "scrollup" gives -5, and UpdateScoresTable
    // raises that to 0 before it reads a row.
    mFirstRow += name == "scrollup" ? -kRows : kRows;
    UpdateText();
    return false;
  }
  if (name == "submit") {
    OpenSubmitDialog();
    return false;
  }
  return false;
}

// The mode goes into the settings first, because UpdateGameModeName reads it back from there
// during Refresh. The local table needs no more than that redraw, while the global one is
// requested anew for the same category.
void THiscore::ChangeGameMode(int mode) {
  if (TSettings* settings = TSettings::GetInstance()) settings->SetCurrentGameMode(mode);
  if (mViewState == kViewGlobal) {
    mViewState = kViewFetchingScores;
    if (mService) mService->RequestScores(mCategory);
  }
  mSubmissionResult = kSubmissionNone;
  Refresh();
}

void THiscore::ChangeCategory(int step) {
  const int32_t count = mService ? mService->GetCategoryCount() : 0;
  // Without categories there is nothing to walk: wrapping would select -1
  // or divide by nothing.
  if (count <= 0) return;
  // With 3 categories, a step of -1 from 0 gives -1 and wraps to 2, and a step of 1 from 2 gives 3
  // and wraps to 0. An index left over from a longer list also ends at 0.
  mCategory += step;
  if (mCategory < 0) mCategory = count - 1;
  if (mCategory >= count) mCategory = 0;
  mViewState = kViewFetchingScores;
  mService->RequestScores(mCategory);
  Refresh();
}

void THiscore::OpenSubmitDialog() {
  CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance();
  if (!wm) return;
  // The order matters: the script builds the children, SetupSubmitWindow fills them, and
  // SwitchModes then settles which of them are visible. Before the script has run there would be
  // nothing to fill or hide.
  auto* dialog = new THiscoreSubmit(this);
  wm->PushModal(dialog);
  wm->RunScript(dialog, str(kSubmitScript));
  dialog->SetupSubmitWindow();
  dialog->SwitchModes(false);
}

void THiscore::UpdateServerStatus() {
  // Outside the two fetching states a poll changes nothing, so the task may keep running while a
  // table or an error is on show.
  if (mViewState != kViewFetchingCategories && mViewState != kViewFetchingScores) return;
  if (!mService) return;
  str message;
  const int32_t status = mService->GetServerRequestStatus(&message, nullptr);
  if (status == CV52::TJxHiscores::kRequestPending) return;
  if (status == CV52::TJxHiscores::kRequestDone) {
    // The first of two requests is done, so the scores of mCategory are asked for at once. No
    // Refresh is needed, since both fetching states show the same "server" text and no buttons.
    if (mViewState == kViewFetchingCategories) {
      mViewState = kViewFetchingScores;
      mService->RequestScores(mCategory);
      return;
    }
    mViewState = kViewGlobal;
  } else {
    // Every status other than pending and done counts as a failure. The message is kept in a
    // member because UpdateText needs it again at each redraw.
    mErrorText = message;
    mViewState = kViewError;
  }
  Refresh();
  CV52::TWindowManager::InvalidateCurrent();
}

void THiscore::HideAllText() {
  for (size_t r = 0; r < kRows; ++r) {
    UIUtilities::ShowWindow(mNameLabels[r], false);
    UIUtilities::ShowWindow(mScoreLabels[r], false);
  }
  // A text that UpdateText learns to show must also be in kHiscoreTexts, or it would stay on
  // screen after the state changes. "gamemode" is left out because UpdateGameModeName shows it in
  // every state.
  for (const char* name : kHiscoreTexts) Show(name, false);
}

void THiscore::HideAllButtons() {
  for (const char* name : kHiscoreButtons) Show(name, false);
}

void THiscore::UpdateText() {
  HideAllText();
  if (mViewState == kViewLocal || mViewState == kViewGlobal) UpdateScoresTable();
  if (mViewState == kViewLocal) {
    // The notes on sending speak of the score server: only where one is.
    if (OnlineOffered() && HasLocalBest()) {
      Show(CV52::TConfig::IsEnabled(str(CV52::TConfig::kHiscoreAnonymous)) ? "eligible_no_astrix" : "eligible", true);
      Show("highscoresasterisk", true);
    }
    Show("info", true);
  } else if (mViewState == kViewGlobal) {
    str category;
    if (mService && mService->GetCategoryName(mCategory, &category))
      ShowText("category", CV52::jxEscapeTextMarkup(category));
    // This note is the fallback: it is shown first and taken away again when a verdict or a rank
    // replaces it. A verdict and "yourrank" can appear together, since the rank is looked up
    // whatever the submission result is.
    Show("yourrankglobalinfo", true);
    if (mSubmissionResult == kSubmissionNotQualified) {
      Show("dnq", true);
      Show("yourrankglobalinfo", false);
    } else if (mSubmissionResult == kSubmissionQualified) {
      Show("congratulations", true);
      Show("yourrankglobalinfo", false);
    }
    int32_t rank = 0;
    if (mService && mService->GetUserBestScore(CV52::TJxHiscores::kServerScore, nullptr, &rank, nullptr)) {
      CV52::TStringTable* strings = Strings();
      const str number = str::getFormatted("%d", rank);
      ShowText("yourrank", strings ? strings->GetString(str("yourrank"), number) : number);
      Show("yourrankglobalinfo", false);
    }
  } else if (HiscoreIsFetching(mViewState)) {
    Show("server", true);
  } else if (mViewState == kViewError) {
    ShowText("error", CV52::jxEscapeTextMarkup(mErrorText));
  }
  UpdateGameModeName();
}

void THiscore::UpdateGameModeName() {
  const TSettings* settings = TSettings::GetInstance();
  // Mode 1 picks the second text and everything else, missing settings included, the first, so the
  // index stays within kGameModeTexts.
  const int mode = settings && settings->GetCurrentGameMode() == 1 ? 1 : 0;
  CV52::TStringTable* strings = Strings();
  const str id(kGameModeTexts[mode]);
  ShowText("gamemode", strings ? strings->GetString(id) : id);
}

void THiscore::UpdateScoresTable() {
  const bool global = mViewState == kViewGlobal;
  const bool localOnly = ScoreMode() == 2;
  const int32_t count = mService ? mService->GetScoreCount(!global) : 0;
  if (global) {
    if (!localOnly) Show("global", true);
    // The furthest start is the last full page: with 12 scores a start of 10 becomes 12 - 5 = 7.
    // With 3 scores the minimum is -2, which the outer max raises to 0, so it has to be applied
    // last.
    mFirstRow = std::max(std::min(mFirstRow, count - kRows), 0);
  } else {
    if (!localOnly) Show("local", true);
    if (localOnly) Show("topplayers", true);
    mFirstRow = std::max(mFirstRow, 0);
  }
  if (!mService) return;
  const int outline = TUnit(kRowOutline);
  // Rows past the end of the table, and rows whose score cannot be read, are skipped and stay
  // hidden, because UpdateText has called HideAllText before this.
  for (int r = 0; r < kRows && mFirstRow + r < count; ++r) {
    str name;
    int32_t score = 0;
    if (!mService->GetScore(!global, mFirstRow + r, nullptr, &name, nullptr, &score, nullptr)) continue;
    CV52::TText* nameLabel = mNameLabels[static_cast<size_t>(r)];
    CV52::TText* scoreLabel = mScoreLabels[static_cast<size_t>(r)];
    // Names are the players' own (and the server's): escaped, a "<" in one
    // is a letter, not a tag.
    if (nameLabel)
      nameLabel->SetText(str::getFormatted("<outline size='%d' color='000000'>%s</outline>", outline,
                                           CV52::jxEscapeTextMarkup(name)));
    if (scoreLabel)
      scoreLabel->SetText(str::getFormatted("<outline size='%d' color='000000'>%d</outline>", outline, score));
    UIUtilities::ShowWindow(nameLabel, true);
    UIUtilities::ShowWindow(scoreLabel, true);
  }
}

void THiscore::UpdateButtons() {
  HideAllButtons();
  if (mViewState == kViewLocal) {
    Show("moreinfo", true);
    if (HasLocalBest()) Show("submit", true);
    Show("view", true);
  } else if (mViewState == kViewGlobal) {
    Show("viewlocal", true);
    Show("categoryleft", true);
    Show("categoryright", true);
  } else if (mViewState == kViewError) {
    Show("viewlocal", true);
  }
  // From here on buttons are only taken away, so these checks must follow the choice made by view
  // state. "submit" thus needs both an unsubmitted best score and a server.
  const int mode = ScoreMode();
  if (mode != 0) Show("moreinfo", false);
  // Without a score server the server's tables and sending would only ever
  // end in an empty table and a failure: they are not offered.
  if (!OnlineOffered()) {
    Show("view", false);
    Show("submit", false);
  }
}

void THiscore::SubmissionDone(bool qualified) {
  mViewState = kViewFetchingCategories;
  if (mService) mService->RequestCategoryInformation();
  // The verdict waits in mSubmissionResult through both fetches until UpdateText can show it with
  // the global table. Pressing "view" or changing the game mode clears it.
  mSubmissionResult = qualified ? kSubmissionQualified : kSubmissionNotQualified;
  Refresh();
}
