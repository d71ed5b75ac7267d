// The name entry (window type "EnterNameWindow", built by
// "scripts/entername.lua"): the player types a new profile's name, or a new
// name for the current one, into the text edit "nameedit"; the text comes
// from the host's key and text events like any typing, and the field keeps
// only the characters its font draws. The confirmation button "enterok" is
// offered only while the field holds a name, at least one letter or digit
// (spaces and punctuation alone, all that is left of a name typed in a
// script the font lacks, make no player): it is hidden when the window
// opens without one, and every change of the text hides and disables it
// (ending its hover state) when the name has none, shows and enables it
// otherwise. Each change plays the keystroke
// sound "audio/sfx/keystroke.caf" (group 0) once and marks the screen for
// drawing. What the name is used for is the window script's business.
//
// The window's animation task runs from its Init for its whole life with an
// empty tick.
//
// Main thread only. Configuration read: none.
#pragma once

#include <memory>

#include "core/classidentity.h"
#include "core/window/window.h"

namespace CV52 {
class TSound;
class TWindowStyle;
}  // namespace CV52

class TEnterName : public CV52::TWindow {
 public:
  static constexpr const char* kWindowTypeName = "EnterNameWindow";
  static constexpr const char* kKeystrokeSound = "audio/sfx/keystroke.caf";

  TEnterName();
  ~TEnterName() override;

  JX_CLASS_IDENTITY(TEnterName, CV52::TWindow)
  // Enters "EnterNameWindow" into the type catalogue (before the engine
  // starts).
  static void RegisterWindowType();

  void Init(CV52::TWindowStyle& style) override;
  void PostChildrenInit(CV52::TWindowStyle& style) override;
  // Takes the text edits' change messages; every other message goes on.
  bool OnMessage(CV52::TMessage* message) override;
  bool OnTaskAnimate() override { return true; }

  std::shared_ptr<CV52::TSound> mKeystroke;
};
