/*
 * Enters the pause dialog under its type name; constructor and destructor add nothing.
 */
#include "frontend/pausemenu.h"

#include "core/window/window_types.h"

void TPauseMenu::RegisterWindowType() {
  CV52::jxTypeCatalogue().AddWindowType(CV52::str(kWindowTypeName), ClassId());
}

TPauseMenu::TPauseMenu() = default;

TPauseMenu::~TPauseMenu() = default;
