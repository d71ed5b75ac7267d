// The submit dialog of the high-score window: a modal window built by
// "scripts/hiscoresubmit.lua", in which the player sends the profile's best
// local score to the score server, under a player name ("nameedit") or a
// server account ("accountedit") with its password ("passedit"), and may
// have the account remembered ("remember"). While sending only
// "submitconnect" shows; a failure shows the server's text in
// "submiterror" with "submiterrorok", which returns to editing; a finished
// submission closes the dialog and tells the high-score window whether the
// score qualified.
//
// The remembered password is written only into a "passedit" made as a
// password field (style key "password"), which shows a star for each
// character; into any other it is not written, and one line, without the
// password, says so. The password is never logged.
//
// The dialog keeps the modal window's type identity. Its owner is held
// through the owner's liveness token, so a dialog that outlives its window
// submits and closes without telling it.
//
// Main thread only. Configuration read: none.
#pragma once

#include <memory>

#include "base/str.h"
#include "core/lua/binding.h"
#include "core/window/modal_window.h"

namespace CV52 {
class TJxHiscores;
class TSound;
}  // namespace CV52

class THiscore;

class THiscoreSubmit : public CV52::TModalWindow {
 public:
  static constexpr const char* kKeystrokeSound = "audio/sfx/keystroke.caf";

  // `owner` may be null: the dialog then submits without telling a window.
  explicit THiscoreSubmit(THiscore* owner);
  ~THiscoreSubmit() override;

  // The buttons' presses and the edits' changes.
  bool OnMessage(CV52::TMessage* message) override;
  // Whatever window is passed, the focus goes on to "nameedit".
  void OnSetFocus(CV52::TWindow* previous) override;

  // Fills the edits from the profile and the remembered account, hides the
  // sending and error parts, shows the score and focuses the name.
  void SetupSubmitWindow();
  // Shows the editing parts, or only "submitconnect" while sending.
  void SwitchModes(bool sending);
  // Polls the submission: true while it is pending.
  bool UpdateServerStatus();

  std::shared_ptr<const bool> GetLivenessToken() const { return mLiveness.Token(); }
  THiscore* GetOwner() const;

 private:
  CV52::TWindow* Child(const char* name);
  void Show(const char* name, bool show);
  CV52::str EditText(const char* name);
  void Submit();
  // Shows the error parts with `text` (plain text).
  void ShowError(const CV52::str& text);
  void Close();

  THiscore* mOwner;
  std::weak_ptr<const bool> mOwnerAlive;
  std::shared_ptr<CV52::TSound> mKeystroke;
  CV52::TJxHiscores* mService = nullptr;
  CV52::TLiveness mLiveness;
};
