// The game's executable: the engine's entry with the game's callbacks on the
// content folder (JX_CONTENT_DIR, or the bundle beside the program).
//
//   game [--headless | --desktop] [--script FILE] [--screenshot FILE] [--trace FILE] [--verbose]
//
// The options are the host's (--help says what each does); whatever the
// user got wrong ends the program with one line naming it: 2 for the
// command line, 1 for everything else. Every log line of a run, the ones
// the console leaves out included, goes to debug.log in the application's
// data folder (shell/commandline.h).
#include <cstdio>

#include "app/gameshellstate.h"
#include "core/assembly.h"
#include "core/model/container_file.h"
#include "frontend/chooseplayer.h"
#include "frontend/choosewedding.h"
#include "frontend/comicwindow.h"
#include "frontend/entername.h"
#include "frontend/invitationphoto.h"
#include "frontend/invitationwindow.h"
#include "frontend/mainmenu.h"
#include "frontend/metamap.h"
#include "frontend/musicmanager.h"
#include "frontend/musicmenu.h"
#include "frontend/options.h"
#include "frontend/outrowindow.h"
#include "frontend/pausemenu.h"
#include "frontend/screenfade.h"
#include "frontend/slidingbriselwindow.h"
#include "frontend/upgradedialog.h"
#include "gameplay/gamelevel.h"
#include "gameplay/selectiondialog.h"
#include "shell/commandline.h"
#include "shell/gameadapter.h"
#include "shell/vantrelexec.h"

using namespace CV52;

namespace {

constexpr const char* kSummary =
    "Starts the game on the content folder: its start-up, then its first\n"
    "screen (scripts/mainloop.lua).\n";

}  // namespace

int main(int argc, char** argv) {
  // The host is chosen before anything reads the clock, so a headless run's
  // manual clock is the only one the engine ever sees.
  if (const int status = jxApplyHostCommandLine(argc, argv, kSummary); status >= 0) return status;
  jxStartDebugLogFile();
  // The level's and the front end's window types go into the catalogue
  // before the engine makes its first window script (the application enters
  // them into the window manager in its table's order); the application,
  // which cannot include either, reaches the level's in-game flag and the
  // front end's music through the links.
  TGameLevel::RegisterWindowType();
  TMainMenu::RegisterWindowType();
  TOptions::RegisterWindowType();
  TChoosePlayer::RegisterWindowType();
  TEnterName::RegisterWindowType();
  TMetaMap::RegisterWindowType();
  TPauseMenu::RegisterWindowType();
  TSelectionDialog::RegisterWindowType();
  TChooseWedding::RegisterWindowType();
  TMusicMenu::RegisterWindowType();
  TInvitationWindow::RegisterWindowType();
  TInvitationPhoto::RegisterWindowType();
  TSlidingBriselWindow::RegisterWindowType();
  TScreenFade::RegisterWindowType();
  TOutroWindow::RegisterWindowType();
  TUpgradeDialog::RegisterWindowType();
  TComicWindow::RegisterWindowType();
  // Model files are assets like any other: their containers answer the
  // asset manager's "q3d" and "dae" names.
  CV52::TContainerFile::RegisterLoaders();
  jxCVInit();
  SGameShellState::Get().mInGame = &TGameLevel::IsInGame;
  TMusicManager::LinkToShell();
  jxPreInit();
  const int status = VantrelExec(argc, argv, &jxInit, &jxEvent, &jxDraw, &CorvaneUpdate, &jxShutDown, false);
  std::fflush(stdout);
  return status;
}
