// The default event pump: what a game's routines hand the window system, in
// the order it needs. A game whose screens are the window manager's calls
// these from its routines (or takes them as its routines) instead of
// repeating the order:
//
//   bool Event(const TEvent& event) { ...the game's own...; return jxPumpEvent(event); }
//   void Update(float seconds) { jxPumpUpdate(seconds); ...the game's own... }
//   void Draw() { jxPumpDraw(); }
//
// An event's touches go to the touch manager first (buttons and swipes take
// fingers there), then the event itself to the window manager (mouse, keys,
// system events, and the messages a press posted). Update and draw are two
// functions because the shell calls the game's update and draw routines at
// different moments (the draw inside the display's frame). Each does nothing
// without a window manager; none allocates.
//
// Main thread only. Configuration read: none.
#pragma once

namespace CV52 {

class TEvent;

// Routes `event` to the touch manager (touch events with touches), then to
// the window manager. True when a touch handler took part in the touches.
bool jxPumpEvent(const TEvent& event);
// Updates the window manager by `seconds` of game time.
void jxPumpUpdate(float seconds);
// Draws the window manager's stack of screens.
void jxPumpDraw();

}  // namespace CV52
