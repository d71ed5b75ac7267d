#include "frontend/entername.h"

#include <cstdint>

#include "compat/cv40/shims.h"
#include "core/sound/sound.h"
#include "core/task.h"
#include "core/text/text_graphic.h"
#include "core/window/message.h"
#include "core/window/text_window.h"
#include "core/window/window_manager.h"
#include "core/window/window_types.h"
#include "mobile/utilities/uiutilities.h"

using CV52::str;

namespace {

// Whether a code point is a letter or a digit. Exact over ASCII and
// Latin-1, all that the sample's fonts draw; above them the blocks of
// punctuation, spaces, symbols and marks count as neither, every other
// code point as a letter.
bool EnterNameIsLetterOrDigit(uint32_t c) {
  if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  if (c < 0x100)
    return c == 0xAA || c == 0xB2 || c == 0xB3 || c == 0xB5 || c == 0xB9 || c == 0xBA || (c >= 0xBC && c <= 0xBE) ||
           (c >= 0xC0 && c != 0xD7 && c != 0xF7);
  constexpr uint32_t kNeither[][2] = {
      {0x02B0, 0x0370},   {0x2000, 0x2C00},   {0x2E00, 0x2E80},   {0x3000, 0x3005}, {0x3008, 0x3021},
      {0xD800, 0xF900},   {0xFE00, 0xFE70},   {0xFF00, 0xFF10},   {0xFF1A, 0xFF21}, {0xFFF0, 0x10000},
      {0x1F000, 0x1FC00}, {0xE0000, 0x110000}};
  for (const auto& range : kNeither)
    if (c >= range[0] && c < range[1]) return false;
  return true;
}

// Whether the text edit "nameedit" holds a name: a letter or a digit that
// its font draws. Spaces and marks alone (all that is left of a name typed
// in a script the font lacks) are no name, however they were cut.
bool EnterNameHasName(CV52::TWindow* edit) {
  CV52::TText* text = CV52::TWindow::GetCast<CV52::TText>(edit);
  if (!text) return false;
  const str name = text->GetText();
  CV52::TTextGraphic* graphic = text->GetGraphic();
  const int length = name.length_u();
  for (int i = 0; i < length; ++i) {
    const uint32_t c = name[i];
    if (EnterNameIsLetterOrDigit(c) && (!graphic || graphic->IsCodePointPrintable(c, true))) return true;
  }
  return false;
}

}  // namespace

void TEnterName::RegisterWindowType() { CV52::jxTypeCatalogue().AddWindowType(str(kWindowTypeName), ClassId()); }

TEnterName::TEnterName() : mKeystroke(CV40::TSound_Get(str(kKeystrokeSound), true, 0)) {}

TEnterName::~TEnterName() = default;

void TEnterName::Init(CV52::TWindowStyle& style) {
  CV52::TWindow::Init(style);
  StartWindowAnimation(0, CV52::TAnimTask::kRepeatFromNow);
}

void TEnterName::PostChildrenInit(CV52::TWindowStyle& style) {
  CV52::TWindow::PostChildrenInit(style);
  CV52::TWindow* ok = GetChildWindow(str("enterok"), -1);
  // Only out of sight: the button stays enabled, as the script made it.
  if (ok && !EnterNameHasName(GetChildWindow(str("nameedit"), -1)))
    ok->SetFlags(ok->GetFlags() & ~static_cast<uint32_t>(CV52::TWindow::kVisible));
}

bool TEnterName::OnMessage(CV52::TMessage* message) {
  if (!message || message->GetType() != CV52::TMessage::kTextEditChanged) return false;
  if (mKeystroke) mKeystroke->Play(false, 0.0f);
  if (CV52::TWindow* edit = GetChildWindow(str("nameedit"), -1))
    UIUtilities::ShowWindow(GetChildWindow(str("enterok"), -1), EnterNameHasName(edit));
  if (CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance()) wm->InvalidateScreen();
  return true;
}
