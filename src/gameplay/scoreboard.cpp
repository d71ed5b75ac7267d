/*
 * Draws the score as text: LoadObj creates the text and fetches the format that each later
 * SetScore fills in.
 */
#include "gameplay/scoreboard.h"

#include "base/color.h"
#include "core/stringtable.h"
#include "gameplay/lookups.h"
#include "gameplay/unit.h"

using CV52::str;

TScoreBoard::TScoreBoard(int layer) : TWeddingText(layer) {}

TScoreBoard::~TScoreBoard() = default;

std::shared_ptr<TScoreBoard> TScoreBoard::Create(int layer) { return std::make_shared<TScoreBoard>(layer); }

void TScoreBoard::LoadObj() {
  CreateText(str("0"), TUnit(120), TUnit(44), 5, "fonts/vagrounded.mvec", TUnit(40), CV52::TColor(0, 0, 0, 1));
  CV52::TStringTable* strings = Strings();
  // LoadObj must run before SetScore, which reads the format kept here.
  mFormat = strings ? strings->GetString(str("scoreDisplay")) : str();
}

void TScoreBoard::SetScore(int score) { SetText(str::getFormatted(mFormat, score)); }
