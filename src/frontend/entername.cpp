#include "frontend/entername.h"

#include "compat/cv40/shims.h"
#include "core/sound/sound.h"
#include "core/task.h"
#include "core/window/message.h"
#include "core/window/text_window.h"
#include "core/window/window_manager.h"
#include "core/window/window_types.h"
#include "mobile/utilities/uiutilities.h"

using CV52::str;

namespace {

// The name typed so far; empty without a text edit "nameedit".
bool EnterNameIsEmpty(CV52::TWindow* edit) {
  CV52::TText* text = CV52::TWindow::GetCast<CV52::TText>(edit);
  return !text || text->GetText().empty();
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
  if (ok && EnterNameIsEmpty(GetChildWindow(str("nameedit"), -1)))
    ok->SetFlags(ok->GetFlags() & ~static_cast<uint32_t>(CV52::TWindow::kVisible));
}

bool TEnterName::OnMessage(CV52::TMessage* message) {
  if (!message || message->GetType() != CV52::TMessage::kTextEditChanged) return false;
  if (mKeystroke) mKeystroke->Play(false, 0.0f);
  if (CV52::TWindow* edit = GetChildWindow(str("nameedit"), -1))
    UIUtilities::ShowWindow(GetChildWindow(str("enterok"), -1), !EnterNameIsEmpty(edit));
  if (CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance()) wm->InvalidateScreen();
  return true;
}
