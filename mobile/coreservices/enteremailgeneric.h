// The dedicated e-mail capture dialog as a Lua window script: "GetEnterEmail"
// (placement) fills the template from "assets/enteremail/enteremail.json"
// (the entry for the placement, without a date window) and its layout file,
// as the advertisements do (promoscript.h); the script, run as the modal
// dialog "enteremail", validates the address and subscribes it through the
// service backend's "ServerIsValidEmail" and "ServerSubscribeEmail".
// TEnterEmailGeneric is the window type "EnterEmail" that holds the dialog's
// controls. Offered only when the promotional network has a preference
// store.
//
// Configuration read: none.
//
// Main thread only.
#pragma once

#include "core/classidentity.h"
#include "base/str.h"
#include "core/window/window.h"

struct lua_State;

class TEnterEmailGeneric : public CV52::TWindow {
 public:
  static constexpr const char* kFolder = "assets/enteremail/";
  static constexpr const char* kDataFile = "assets/enteremail/enteremail.json";
  static constexpr const char* kPopupFile = "assets/enteremail/enteremailpopuptemplate.json";

  TEnterEmailGeneric();
  ~TEnterEmailGeneric() override;

  JX_CLASS_IDENTITY(TEnterEmailGeneric, CV52::TWindow)

  // Adds the window type "EnterEmail" to the type catalogue and to the
  // script of the moment.
  static bool Register();
  // "GetEnterEmail", "GetEnterEmailString", "GetEnterEmailOKString".
  static void BindRequestGlobals(lua_State* L);
  // "RGACloseKeyboard".
  static void BindKeyboardGlobals(lua_State* L);
  // "EnterEmailSetFocus", "EnterEmailQPNOK".
  static void BindWindowGlobals(lua_State* L);

  // The dialog's script for a placement; empty when it is not to be shown.
  static CV52::str GetScript(const CV52::str& placement, const CV52::str& unused);
  // As the advertisement's texts, over the e-mail data; " " when unknown.
  static CV52::str GetEnterEmailString(const CV52::str& placement, const CV52::str& key);
  static CV52::str GetEnterEmailOKString(const CV52::str& key);
  // Hides the on-screen keyboard.
  static void RGACloseKeyboard();
  // The OK popup's script for a message key; empty when it cannot be made.
  static CV52::str EnterEmailShowOkPrompt(const CV52::str& key);
};
