// The type catalogue of the services context (core/classregistry.h): the
// window and sprite types every window script offers Lua. The catalogue is
// made on first use holding the engine's own types; the game adds its own
// once, at start, before the engine is assembled (the platform makes the
// first window script):
//   jxTypeCatalogue().AddWindowType(str("Guest"), TGuestWindow::ClassId());
// and each window script made afterwards (a second one too, after the first
// is closed) defines them all as it is made. A script already made learns a
// type only when told itself (TWindowScript::AddWindowType).
// TEngineServices::Reset takes back what was added.
//
// Main thread. Configuration read: none.
#pragma once

#include "core/classregistry.h"

namespace CV52 {

// The catalogue every new window script applies.
TTypeCatalogue& jxTypeCatalogue();

// Puts the engine's own types into `types`: the windows "Bitmap", "Button",
// "Text", "TextEdit", "Window", "Slider" and "XSellWindow", and the sprites
// "Sprite" and "AnimatedSprite". ("ScrollingWindow" comes with
// TSwipeWindow::Register.)
void jxAddEngineTypes(TTypeCatalogue& types);

}  // namespace CV52
