// The wedding's preparation on the sample content through the level
// harness: the screen flow started as the game starts it (the main menu up),
// then the invitation or the planning screen of a level opened as the
// screens before them open them, with helpers to find the screens' windows
// and to read their texts, and a record of every game-state value set.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/gameluaglobals.h"
#include "app/settings.h"
#include "core/game_state.h"
#include "core/platform.h"
#include "core/stringtable.h"
#include "core/window/text_window.h"
#include "frontend/invitationphoto.h"
#include "frontend/invitationwindow.h"
#include "frontend/slidingbriselwindow.h"
#include "game/support/level_harness.h"
#include "gameplay/planningselections.h"
#include "gameplay/selectiondialog.h"
#include "mobile/utilities/unitscale.h"
#include "shell/handheldplatform.h"
#include "support/game_state_recorder.h"

namespace frontendtest {

using namespace CV52;

class WeddingHarness : public leveltest::LevelHarness {
 protected:
  void SetUp() override {
    leveltest::LevelHarness::SetUp();
    if (HasFatalFailure()) return;
    RegisterGameLuaGlobals();
    SetGameLuaNumbers();
    ASSERT_TRUE(StartContent());
    ASSERT_TRUE(TickUntil([this] { return TopModalName() == "mainmenu" || TopModalName() == "firstscreen"; }, 50));
    TGameState::RegisterHandler(new jxtest::TGameStateRecorder(&mStates));
  }

  // Sets the venue and the level (counted from 0) and opens the invitation
  // over the menu.
  TInvitationWindow* OpenInvitation(int venue, int level) {
    TSettings::GetInstance()->SetCurrentVenue(venue);
    TSettings::GetInstance()->SetCurrentLevel(level);
    OpenScreen("scripts/invitation.lua");
    if (!TickUntil([this] { return TopModalName() == "invitation"; }, 50)) return nullptr;
    return TWindow::GetCast<TInvitationWindow>(FindWindow("invitationWindow"));
  }
  // Sets the venue and the level and opens that level's planning screen.
  TSelectionDialog* OpenPlanning(int venue, int level) {
    TSettings::GetInstance()->SetCurrentVenue(venue);
    TSettings::GetInstance()->SetCurrentLevel(level);
    OpenScreen(str::getFormatted("scripts/selection_scripts/selection%d.%d.lua", venue, level + 1).get_utf8());
    if (!TickUntil([this] { return TopModalName() == "selection"; }, 50)) return nullptr;
    return TWindow::GetCast<TSelectionDialog>(FindWindow("selectionDialog"));
  }
  TSlidingBriselWindow* Heroine() { return TWindow::GetCast<TSlidingBriselWindow>(FindWindow("slidingBrisel")); }

  std::string String(const char* id) {
    TStringTable* strings = TPlatform::GetInstance()->GetStringTable();
    return strings ? strings->GetString(str(id)).get_utf8() : std::string();
  }
  size_t SoundCount(const std::string& fragment) const {
    size_t n = 0;
    for (const SSound& s : mSounds) n += s.name.find(fragment) != std::string::npos;
    return n;
  }
  size_t RanCount(const std::string& text) const {
    size_t n = 0;
    for (const SLuaText& t : mLuaTexts) n += t.text == text;
    return n;
  }
  // The game-state block "begin-status" = name ... "end-status" = name,
  // with its values, as recorded last; empty when there is none.
  std::vector<std::string> Block(const std::string& name) const {
    std::vector<std::string> values;
    for (size_t i = mStates.size(); i-- > 0;) {
      if (mStates[i] != "begin-status=" + name) continue;
      for (size_t j = i + 1; j < mStates.size() && mStates[j] != "end-status=" + name; ++j) values.push_back(mStates[j]);
      return values;
    }
    return values;
  }
  static float SpeedScale() { return THandheldPlatform::GetDeviceScale() / TUnitGetLogicalUnitScale(); }

  std::vector<std::string> mStates;
};

}  // namespace frontendtest
