// The one-line text field: the player types into it with the on-screen
// keyboard (a name, an e-mail address), a caret blinks at the insertion
// point, Tab moves to the next field of the same dialog, and each change is
// posted to the screen flow as a message. It is a text window that keeps the
// edited text and the cursor itself and hands the text graphic an escaped
// copy, so that whatever the player types shows as typed, with the caret tag
// at the cursor. Scripts make it as "TextEdit"; a subclass refines which
// keys are taken by overriding KeyHit.
//
// Each field keeps its own keyboard type and capitalisation and shows the
// keyboard with them when it takes the focus.
//
// Main thread only. Configuration read: none.
#pragma once

#include <memory>
#include <vector>

#include "core/classidentity.h"
#include "base/str.h"
#include "core/window/text_window.h"

namespace CV52 {

class TClock;

class TTextEdit : public TText {
 public:
  // What KeyHit is asked about: a character to insert, a caret move or an
  // erase, Enter, Tab, a paste, and the notice of a refused key (whose
  // answer is not used).
  enum eKeyType : int {
    kKeyCharacter = 0,
    kKeyMoveOrErase = 1,
    kKeyEnter = 2,
    kKeyTab = 3,
    kKeyPaste = 4,
    kKeyRefused = 5,
  };
  // The fields of one dialog, in the order they joined it.
  using TTabGroup = std::vector<TTextEdit*>;

  TTextEdit();
  ~TTextEdit() override;

  JX_CLASS_IDENTITY(TTextEdit, TText)
  bool OnNewParent() override;
  void Init(TWindowStyle& style) override;
  void Draw() override;
  bool OnTaskAnimate() override;
  bool OnChar(const str& text) override;
  bool OnKeyDown(signed char key, unsigned modifiers) override;
  void OnSetFocus(TWindow* previous) override;
  void OnLoseFocus(TWindow* next) override;
  // The edited text, the cursor put after it.
  void SetText(const str& text) override;
  // The edited text as typed (never the stars of a password field).
  str GetText() override;
  // Whether the key is taken. A character is taken while the text is
  // shorter than the maximum length and the font can show it; a refused
  // character is reported as kKeyRefused first.
  virtual bool KeyHit(eKeyType type, int character);

  // OnChar's work for one character (OnChar passes the first one of its
  // text): true when the character was taken, after posting the change
  // message.
  bool HandleCharacter(int32_t character);
  // Removes the character before the cursor.
  void Backspace();
  // Hands the text as it is to be seen to the text graphic (and to the
  // keyboard while focused): stars for a password, escaped for the markup,
  // with the caret tag at the cursor in the shown half of each blink.
  void UpdateText();
  // Joins the dialog's tab group and starts the caret task when the field
  // has none yet and is inside a modal window.
  void CheckRegistration();
  // Leaves the tab group and stops the caret task.
  void Unregister();

  int GetCursor() const { return mCursor; }
  // Puts the insertion point before the character at `position`, kept
  // within the text.
  void SetCursor(int position);
  int GetMaxLength() const { return mMaxLength; }
  bool IsPassword() const { return mPassword; }
  int GetKeyboardType() const { return mKeyboardType; }
  int GetAutoCapitalization() const { return mAutoCapitalization; }
  const std::shared_ptr<TTabGroup>& GetTabGroup() const { return mTabGroup; }

 private:
  friend class TextSpider;
  // The text as shown, before escaping: the text, or a star for each of its
  // characters.
  void RebuildShown();
  void PostChanged();
  // Replaces the text with the clipboard's, cut to the maximum length and
  // stripped of ignored and control characters.
  void Paste();

  int32_t mMaxLength = 10;
  std::shared_ptr<TTabGroup> mTabGroup;
  str mText;
  int32_t mCursor = 0;
  bool mEditable = true;
  bool mUtf8 = false;
  bool mPassword = false;
  bool mCaretShown = false;
  str mIgnore;
  std::shared_ptr<TClock> mClock;
  bool mKeyboardShown = false;
  int32_t mKeyboardType = 0;
  int32_t mAutoCapitalization = 0;

  // What UpdateText last handed over, so that a caret tick that changes
  // nothing builds no string.
  str mShown;
  bool mShownDirty = true;
  bool mLastFocused = false;
};

// Walks a modal window's subtree, depth first and children front to back,
// for the first other text edit whose tab group the field can join.
class TextSpider : public TWindowSpider {
 public:
  explicit TextSpider(TTextEdit* edit) : mEdit(edit) {}
  bool Process(TWindow* window) override;
  TTextEdit* mEdit;
  bool mJoined = false;
};

}  // namespace CV52
