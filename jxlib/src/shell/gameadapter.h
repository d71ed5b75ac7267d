// The engine's side of the seam with the game: the five routines main hands
// VantrelExec (shell/vantrelexec.h) and the pre-initialisation, each only
// forwarding to the game's callback of the same moment. The game's callbacks
// are declared here, not included: the engine includes nothing of the game,
// and the executable that links this unit links the game, which defines
// them.
//
// Main thread only. Configuration read: none.
#pragma once

namespace CV52 {
class TEvent;
class TPlatform;
}  // namespace CV52

// The game's callbacks (defined by the game).
void CorvaneInit();
void CorvaneEnter(CV52::TPlatform* platform, const char* commandLine);
void CorvaneUpdate(float seconds);
int CorvaneHandleEvent(CV52::TPlatform* platform, const CV52::TEvent* event);
void CorvaneExit(CV52::TPlatform* platform);

namespace CV52 {

// CorvaneInit, before the application object and the engine's services.
void jxPreInit();
// CorvaneEnter with the platform; always true.
bool jxInit(const char* commandLine);
// CorvaneHandleEvent with the platform; true when it answered non-zero.
bool jxEvent(const TEvent& event);
// The window stack drawn.
void jxDraw();
// CorvaneExit with the platform.
void jxShutDown();

}  // namespace CV52
