/*
 * Prints a level number on a text sprite; LoadObj creates the text with a placeholder that
 * SetLevel replaces, so it comes first. SetLevel prints the number as passed, with no offset.
 */
#include "gameplay/leveldisplay.h"

#include "base/color.h"
#include "base/str.h"
#include "gameplay/unit.h"

using CV52::str;

TLevelDisplay::TLevelDisplay(int layer) : TWeddingText(layer) {}

TLevelDisplay::~TLevelDisplay() = default;

std::shared_ptr<TLevelDisplay> TLevelDisplay::Create(int layer) { return std::make_shared<TLevelDisplay>(layer); }

void TLevelDisplay::LoadObj() {
  CreateText(str("XXX"), TUnit(125), TUnit(40), 5, "fonts/vagrounded.mvec", TUnit(38), CV52::TColor(0, 0, 0, 1));
}

void TLevelDisplay::SetLevel(int, int level) { SetText(str::getFormatted(str("%d"), level)); }
