/*
 * Lets the player edit a name or an account, sends the score and follows the request to its end.
 * Submit reads the edits and, once a request has started, adopts a task that polls through
 * UpdateServerStatus. That call either closes the dialog and reports to the owner, or shows an
 * error from which "submiterrorok" leads back to editing. The owner is reached only through
 * GetOwner, since the high-score window may be gone before the reply comes.
 */
#include "frontend/hiscoresubmit.h"

#include "app/settings.h"
#include "base/debug.h"
#include "compat/cv40/shims.h"
#include "core/hiscores/jxhiscores.h"
#include "core/sound/sound.h"
#include "core/text/text_state.h"
#include "core/window/button.h"
#include "core/window/message.h"
#include "core/window/text_edit.h"
#include "core/window/text_window.h"
#include "core/window/window_manager.h"
#include "frontend/hiscore.h"
#include "frontend/updatehiscoresubmitwindow.h"
#include "mobile/utilities/uiutilities.h"

using CV52::str;

namespace {

// Shown while editing; "submittoserver" among them.
constexpr const char* kSubmitEditingParts[] = {"header",        "headershadow", "playertext",     "yourscore",
                                               "eligiblescore", "nameeditbox",  "submittoserver", "submitcancel"};
// Shown while editing with online scores only: the account's parts.
constexpr const char* kSubmitAccountParts[] = {"yourjxaccount",   "nametext",    "passtext",
                                               "accounteditbox", "passeditbox", "remember"};

}  // namespace

THiscoreSubmit::THiscoreSubmit(THiscore* owner) : mOwner(owner) {
  if (owner) mOwnerAlive = owner->GetLivenessToken();
  mKeystroke = CV40::TSound_Get(str(kKeystrokeSound), true, 0);
  if (TSettings* settings = TSettings::GetInstance()) mService = settings->GetHiscores();
}

THiscoreSubmit::~THiscoreSubmit() = default;

// The raw pointer is handed out only if the token still exists and its flag is true. A null owner
// leaves the weak pointer empty and so gives null as well.
THiscore* THiscoreSubmit::GetOwner() const {
  const std::shared_ptr<const bool> alive = mOwnerAlive.lock();
  return alive && *alive ? mOwner : nullptr;
}

CV52::TWindow* THiscoreSubmit::Child(const char* name) { return GetChildWindow(str(name), -1); }

void THiscoreSubmit::Show(const char* name, bool show) { UIUtilities::ShowWindow(Child(name), show); }

// A missing child, or one that is no text, reads as an empty string, so Submit treats an absent
// "accountedit" like one left blank.
str THiscoreSubmit::EditText(const char* name) {
  CV52::TText* text = CV52::TWindow::GetCast<CV52::TText>(Child(name));
  return text ? text->GetText() : str();
}

void THiscoreSubmit::OnSetFocus(CV52::TWindow* /*previous*/) {
  CV52::TWindow* name = Child("nameedit");
  CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance();
  if (name && wm) wm->SetFocus(name);
}

void THiscoreSubmit::SetupSubmitWindow() {
  TSettings* settings = TSettings::GetInstance();
  if (CV52::TText* name = CV52::TWindow::GetCast<CV52::TText>(Child("nameedit")))
    name->SetText(settings ? settings->GetCurrentUserName() : str());
  str account;
  str password;
  // Account and password are filled in only when the service has a remembered pair; otherwise both
  // edits stay as the script made them.
  if (mService && mService->GetRememberedUserInfo(&account, &password)) {
    if (CV52::TText* edit = CV52::TWindow::GetCast<CV52::TText>(Child("accountedit"))) edit->SetText(account);
    // Only a password field shows stars: written anywhere else the password
    // would stand on the screen in the clear.
    CV52::TTextEdit* pass = CV52::TWindow::GetCast<CV52::TTextEdit>(Child("passedit"));
    if (pass && pass->IsPassword())
      pass->SetText(password);
    else if (pass)
      CV52::jxWriteDbg("THiscoreSubmit: \"passedit\" is not a password field (style key \"password\"); the remembered "
                       "password is not filled in");
    // Submit passes this button's state on, so it has to be on for a remembered account; left off,
    // an untouched dialog would send the account with remember set to false.
    if (CV52::TButton* remember = CV52::TWindow::GetCast<CV52::TButton>(Child("remember"))) remember->SetOn(true);
  }
  Show("submitconnect", false);
  Show("submiterror", false);
  Show("submiterrorok", false);
  int32_t best = 0;
  // The label changes only when there is an unsubmitted best score, and otherwise keeps the text
  // the script gave it.
  if (CV52::TText* score = CV52::TWindow::GetCast<CV52::TText>(Child("eligiblescore")))
    if (mService && mService->GetUserBestScore(CV52::TJxHiscores::kBestUnsubmitted, &best, nullptr, nullptr))
      score->SetText(str::getFormatted("%d", best));
  if (CV52::TWindow* name = Child("nameedit"))
    if (CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance()) wm->SetFocus(name);
}

// The two error parts are not touched here: ShowError shows them, and the "submiterrorok" press
// hides them before it calls this.
void THiscoreSubmit::SwitchModes(bool sending) {
  for (const char* name : kSubmitEditingParts) Show(name, !sending);
  // The account's parts need mode 0 and existing settings; in the other modes only the player name
  // can be edited.
  const bool online = TSettings::GetInstance() && TSettings::GetInstance()->GetScoreMode() == 0;
  for (const char* name : kSubmitAccountParts) Show(name, !sending && online);
  Show("submitconnect", sending);
}

bool THiscoreSubmit::OnMessage(CV52::TMessage* message) {
  if (!message) return false;
  if (message->GetType() == CV52::TMessage::kTextEditChanged) {
    if (mKeystroke) mKeystroke->Play(false, 0);
    CV52::TText* name = CV52::TWindow::GetCast<CV52::TText>(Child("nameedit"));
    CV52::TText* account = CV52::TWindow::GetCast<CV52::TText>(Child("accountedit"));
    // Sending needs a name or an account: the button goes when both edits are empty and returns as
    // soon as either has text. If one of the two edits does not exist, the button is left as it
    // is.
    if (name && account) Show("submittoserver", !name->GetText().empty() || !account->GetText().empty());
    CV52::TWindowManager::InvalidateCurrent();
    return true;
  }
  if (message->GetType() != CV52::TMessage::kButtonPress) return CV52::TModalWindow::OnMessage(message);
  const str& button = message->GetName();
  if (button == "submittoserver") {
    Submit();
    return true;
  }
  if (button == "submiterrorok") {
    Show("submiterrorok", false);
    Show("submiterror", false);
    SwitchModes(false);
    return true;
  }
  if (button == "submitcancel") {
    Close();
    return true;
  }
  return CV52::TModalWindow::OnMessage(message);
}

void THiscoreSubmit::Submit() {
  SwitchModes(true);
  const str name = EditText("nameedit");
  const str account = EditText("accountedit");
  const str password = EditText("passedit");
  CV52::TButton* toggle = CV52::TWindow::GetCast<CV52::TButton>(Child("remember"));
  const bool remember = toggle && toggle->IsOn();
  if (!GetOwner()) return;
  // A filled account decides: it is sent with its password and the name goes unused. Only without
  // an account is the name sent, and then the password edit is ignored.
  const bool started = account.empty() ? CV40::TJxHiscores_SubmitScore(mService, name, str(), remember)
                                       : CV40::TJxHiscores_SubmitScore(mService, account, password, remember);
  if (!started) {
    // No request runs: polling would answer the request before this one.
    str message;
    // The status is asked only for its text. That text counts if the service reports a failure and
    // gives one; otherwise the service's own default error is shown, and kDefaultFailureText if
    // that is empty too.
    const bool failed =
        mService && mService->GetServerRequestStatus(&message, nullptr) == CV52::TJxHiscores::kRequestFailed;
    if (!failed || message.empty())
      message = mService && !mService->GetData().mDefaultError.empty() ? mService->GetData().mDefaultError
                                                                        : str(CV52::TJxHiscores::kDefaultFailureText);
    ShowError(message);
    return;
  }
  // The task gets a token of this dialog's own, because the dialog can go away while the request
  // is still running.
  AdoptTask(new TUpdateHiscoreSubmitWindow(this, mLiveness.Token()));
}

// The result tells the task whether to poll again: true only while the request is pending, false
// once it has ended or when there is no service.
bool THiscoreSubmit::UpdateServerStatus() {
  if (!mService) return false;
  str message;
  bool accepted = false;
  const int32_t status = mService->GetServerRequestStatus(&message, &accepted);
  if (status == CV52::TJxHiscores::kRequestPending) return true;
  if (status == CV52::TJxHiscores::kRequestDone) {
    // The owner is fetched before Close because popping may end the dialog and its members with
    // it. After Close only the local owner and accepted are used.
    THiscore* owner = GetOwner();
    Close();
    if (owner) owner->SubmissionDone(accepted);
    return false;
  }
  ShowError(message);
  return false;
}

// The text can come from the server, so it is escaped before it reaches the label.
// SwitchModes(true) has hidden "submitcancel" by now, which makes "submiterrorok" the button that
// leads back to editing.
void THiscoreSubmit::ShowError(const str& text) {
  if (CV52::TText* error = CV52::TWindow::GetCast<CV52::TText>(Child("submiterror")))
    error->SetText(CV52::jxEscapeTextMarkup(text));
  Show("submiterror", true);
  Show("submitconnect", false);
  Show("submiterrorok", true);
  CV52::TWindowManager::InvalidateCurrent();
}

void THiscoreSubmit::Close() {
  CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance();
  // Only the topmost modal window is popped, so the call does nothing when another one lies above
  // the dialog or the dialog is already off the stack.
  if (wm && wm->GetTopModalWindow() == this) wm->PopModal(GetID());
}
