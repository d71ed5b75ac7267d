#include "core/window/text_edit.h"

#include <algorithm>
#include <cstdint>

#include "base/debug.h"
#include "core/event.h"
#include "core/keyboard_kinds.h"
#include "core/services.h"
#include "core/task.h"
#include "core/text/text_graphic.h"
#include "core/text/text_state.h"
#include "core/window/message.h"
#include "core/window/modal_window.h"
#include "core/window/window_manager.h"
#include "core/window/window_style.h"

namespace CV52 {

namespace {

// The caret blinks with this period, shown in the second half of each; the
// task re-reads the phase at this interval.
constexpr uint32_t kBlinkPeriodMs = 800;
constexpr uint32_t kBlinkHalfMs = 400;
constexpr int kCaretTickMs = 200;

// The modifier bits that make a key a command rather than typing: control,
// alt and the one above them. Shift is typing.
constexpr unsigned kCommandModifiers = 0xE;

const char kCaretTag[] = "<cursor>";

int KeyboardTypeFromName(const str& name) {
  if (name == "email") return TKeyboardKinds::kKeyboardEmail;
  if (name == "url") return TKeyboardKinds::kKeyboardURL;
  if (name == "number") return TKeyboardKinds::kKeyboardNumberPad;
  return TKeyboardKinds::kKeyboardDefault;
}

int CapitalizationFromName(const str& name) {
  if (name == "word") return TKeyboardKinds::kCapitalizeWords;
  if (name == "all") return TKeyboardKinds::kCapitalizeAll;
  if (name == "none") return TKeyboardKinds::kCapitalizeNone;
  return TKeyboardKinds::kCapitalizeSentences;
}

bool SetContains(const str& set, int32_t character) {
  return character >= 0 && !set.empty() && set.find(static_cast<int>(character)) >= 0;
}

}  // namespace

TTextEdit::TTextEdit() : mClock(TClock::Create()) {
  mClock->Reset();
  mClock->Start();
  SetConstructionFlags(kFocusable);
}

TTextEdit::~TTextEdit() {
  if (mKeyboardShown) TEngineServices::Get().HideKeyboard();
  Unregister();
}

bool TTextEdit::OnNewParent() {
  CheckRegistration();
  return true;
}

void TTextEdit::Init(TWindowStyle& style) {
  CheckRegistration();
  const bool password = style.GetBool(str("password"), false);
  // A one-line field: names, addresses, codes. 4096 characters is far past
  // any of them; a negative length takes nothing.
  const int32_t length = style.GetInt(str("length"), 10, 0, 4096);
  const str ignore = style.GetString(str("ignore"), str());
  mUtf8 = style.GetBool(str("utf8"), true);
  mKeyboardType = KeyboardTypeFromName(style.GetString(str("keyboard"), str()));
  mAutoCapitalization = CapitalizationFromName(style.GetString(str("capitalization"), str()));

  // The label is the field's first text as written, never a string-table id.
  TWindowManager* wm = TWindowManager::GetInstance();
  const bool tableWasOn = wm ? wm->EnableStringTable(false) : false;
  if (password) {
    mPassword = true;
    mShownDirty = true;
    UpdateText();
  }
  TText::Init(style);
  if (wm) wm->EnableStringTable(tableWasOn);
  mMaxLength = length;
  mIgnore = ignore;
}

void TTextEdit::Draw() {
  CheckRegistration();
  TText::Draw();
}

bool TTextEdit::OnTaskAnimate() {
  UpdateText();
  return true;
}

void TTextEdit::SetText(const str& text) {
  mText = text;
  mCursor = text.length_u();
  mShownDirty = true;
  UpdateText();
}

str TTextEdit::GetText() { return mText; }

void TTextEdit::SetCursor(int position) {
  mCursor = std::clamp(position, 0, mText.length_u());
  mShownDirty = true;
  UpdateText();
}

bool TTextEdit::KeyHit(eKeyType type, int character) {
  switch (type) {
    case kKeyMoveOrErase:
    case kKeyPaste:
      return true;
    case kKeyCharacter: {
      TTextGraphic* graphic = GetGraphic();
      if (mText.length_u() < mMaxLength && graphic && character >= 0 &&
          graphic->IsCodePointPrintable(static_cast<uint32_t>(character), true))
        return true;
      KeyHit(kKeyRefused, character);
      return false;
    }
    default:
      return false;
  }
}

void TTextEdit::Backspace() {
  if (mCursor <= 0) return;
  mText.erase(mCursor - 1, 1);
  --mCursor;
  mShownDirty = true;
  UpdateText();
}

void TTextEdit::RebuildShown() {
  mShown = mPassword ? str::dupchar(static_cast<unsigned>(mText.length_u()), '*') : mText;
  mCursor = std::clamp(mCursor, 0, mText.length_u());
  mShownDirty = false;
}

void TTextEdit::UpdateText() {
  const bool changed = mShownDirty;
  if (changed) RebuildShown();
  TWindowManager* wm = TWindowManager::GetInstance();
  const bool focused = wm && wm->GetFocus() == this;
  if (!focused) {
    // The graphic reads markup: what was typed is escaped so that it shows
    // as typed.
    if (changed || mLastFocused || mCaretShown) TText::SetText(jxEscapeTextMarkup(mShown));
    mLastFocused = false;
    mCaretShown = false;
    return;
  }
  TEngineServices::Get().SetKeyboardText(mShown);
  const bool caret = mClock->GetTime() % kBlinkPeriodMs > kBlinkHalfMs;
  if (caret != mCaretShown) TWindowManager::InvalidateCurrent();
  // A caret tick that changes nothing builds no string.
  if (!changed && mLastFocused && caret == mCaretShown) return;
  mLastFocused = true;
  mCaretShown = caret;
  if (!caret) {
    TText::SetText(jxEscapeTextMarkup(mShown));
    return;
  }
  str displayed = jxEscapeTextMarkup(mShown.substr(0, mCursor));
  if (mEditable) displayed += kCaretTag;
  displayed += jxEscapeTextMarkup(mShown.substr(mCursor));
  TText::SetText(displayed);
}

void TTextEdit::CheckRegistration() {
  if (mTabGroup) return;
  TModalWindow* modal = FindParentModal();
  if (!modal) return;
  StartWindowAnimation(kCaretTickMs, TAnimTask::kRepeatFromNow);
  TextSpider spider(this);
  modal->ForEachChild(&spider, false);
  if (!spider.mJoined) mTabGroup = std::make_shared<TTabGroup>(1, this);
}

void TTextEdit::Unregister() {
  if (mTabGroup) {
    mTabGroup->erase(std::remove(mTabGroup->begin(), mTabGroup->end(), this), mTabGroup->end());
    mTabGroup.reset();
  }
  StopWindowAnimation();
}

void TTextEdit::OnSetFocus(TWindow* previous) {
  // The keyboard now belongs to this field: a field it came from must not
  // hide it when that field goes, and shows its text without the caret.
  if (previous != this)
    if (TTextEdit* from = TWindow::GetCast<TTextEdit>(previous)) {
      from->mKeyboardShown = false;
      from->UpdateText();
    }
  mKeyboardShown = true;
  TEngineServices::Get().ExposeKeyboard(mKeyboardType, mAutoCapitalization);
  UpdateText();
}

void TTextEdit::OnLoseFocus(TWindow* next) {
  (void)next;
  mKeyboardShown = false;
  TEngineServices::Get().HideKeyboard();
}

void TTextEdit::PostChanged() {
  if (TWindowManager* wm = TWindowManager::GetInstance())
    wm->PostWindowMessage(new TMessage(TMessage::kTextEditChanged, GetName(), nullptr));
}

bool TTextEdit::OnChar(const str& text) {
  if (text.empty()) return false;
  return HandleCharacter(static_cast<int32_t>(jx_utf8::to_utf32(text.get_utf8())));
}

bool TTextEdit::HandleCharacter(int32_t c) {
  if (!mEditable) return false;
  if (c == TEvent::kEscape) return false;  // the dialog's cancel
  if (c == TEvent::kEnter) {
    // Refused, Enter travels on to the dialog's default button.
    if (!KeyHit(kKeyEnter, c)) return false;
  } else if (c == TEvent::kTab) {
    if (!KeyHit(kKeyTab, c)) {
      if (!mTabGroup) return false;
      // The next active field after this one, wrapping round; this one
      // when no other is active.
      const TTabGroup& group = *mTabGroup;
      const auto self = std::find(group.begin(), group.end(), this);
      const size_t count = group.size();
      const size_t start = self == group.end() ? 0 : static_cast<size_t>(self - group.begin());
      TTextEdit* next = this;
      for (size_t step = 1; step < count; ++step) {
        TTextEdit* candidate = group[(start + step) % count];
        if (candidate != this && candidate->IsActive()) {
          next = candidate;
          break;
        }
      }
      if (TWindowManager* wm = TWindowManager::GetInstance()) wm->SetFocus(next);
      return false;
    }
  } else if (c == TEvent::kBackspace) {
    if (mCursor > 0) {
      if (!KeyHit(kKeyMoveOrErase, c)) return false;
      Backspace();
    } else if (!KeyHit(kKeyRefused, c)) {
      return false;
    }
  } else if (c > 31) {
    if (c > 127 && !mUtf8 && !mPassword) return false;
    if (!SetContains(mIgnore, c)) {
      if (!KeyHit(kKeyCharacter, c)) return false;
      mText.insert(mCursor, str(static_cast<int>(c)));
      ++mCursor;
      mShownDirty = true;
      UpdateText();
    }
  }
  PostChanged();
  return true;
}

bool TTextEdit::OnKeyDown(signed char key, unsigned modifiers) {
  CheckRegistration();
  const int32_t code = key;
  // Keys this device does not have; kept for the platforms that do.
  bool refusedMove = false;
  if (code == TEvent::kLeft || code == TEvent::kRight) {
    const int step = code == TEvent::kLeft ? -1 : 1;
    if (step < 0 ? mCursor > 0 : mCursor < mText.length_u()) {
      if (KeyHit(kKeyMoveOrErase, code)) {
        mCursor += step;
        mShownDirty = true;
        UpdateText();
        return true;
      }
      refusedMove = true;
    } else {
      KeyHit(kKeyRefused, code);
      return true;
    }
  } else if (code == TEvent::kDelete) {
    if (mCursor < mText.length_u()) {
      mText.erase(mCursor, 1);
      mShownDirty = true;
      UpdateText();
    } else {
      KeyHit(kKeyRefused, code);
    }
    return true;
  }
  if (!refusedMove) {
    if (code > 'Z') return false;
    if ((code == 'V' && (modifiers & TEvent::kControlModifier)) || code == TEvent::kPaste) {
      Paste();
      return true;
    }
  }
  // Keys up to "Z" typed without a command modifier are the field's, so
  // that they do not press the dialog's hotkeys.
  return (modifiers & kCommandModifiers) == 0;
}

void TTextEdit::Paste() {
  if (!KeyHit(kKeyPaste, 0)) return;
  const str clip = TEngineServices::Get().StringFromClipboard();
  if (clip.empty() || (!mUtf8 && !clip.is_ascii())) return;
  const str cut = mMaxLength > 0 ? clip.substr(0, mMaxLength) : str();
  str kept;
  for (int i = 0; i < cut.length_u(); ++i) {
    const int32_t c = static_cast<int32_t>(cut[i]);
    if (c < 32 || SetContains(mIgnore, c)) continue;
    kept += static_cast<int>(c);
  }
  const str before = mText;
  SetText(str());
  if (!kept.empty()) {
    KeyHit(kKeyCharacter, 32);
    SetText(kept);
  }
  // The flow hears of a pasted text as of a typed one.
  if (mText != before) PostChanged();
}

bool TextSpider::Process(TWindow* window) {
  if (window == mEdit) return true;
  if (TTextEdit* other = TWindow::GetCast<TTextEdit>(window)) {
    const std::shared_ptr<TTextEdit::TTabGroup>& group = other->mTabGroup;
    // A field not yet registered joins, when it does, the group found then.
    if (!group || std::find(group->begin(), group->end(), mEdit) != group->end()) return true;
    group->push_back(mEdit);
    mEdit->mTabGroup = group;
    mJoined = true;
    return false;
  }
  // A dialog inside this one keeps its own fields.
  if (window->IsModal()) return true;
  window->ForEachChild(this, false);
  return !mJoined;
}

}  // namespace CV52
