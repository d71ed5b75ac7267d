// Interstitial advertisements as Lua window scripts. A screen script asks
// "GetAdvertisement"(placement, level) for a script and runs it as the modal
// dialog "advertisement": the advertisement for the placement is chosen from
// "promo/ads/ads.json", a layout for the display's aspect ratio from the
// advertisement's layout file, and the template is filled from both
// (promoscript.h says how values enter the script). TAdvertisement is the
// window type "Advertisement" that holds the advertisement's controls; the
// promotional network registers it and the Lua globals below.
//
// Requests are paced: within the network's minimum interval of the last
// request that passed, the script is empty; a shown advertisement lifts the
// pause.
//
// Configuration read: "GameDisplayTechnique" (through promoscript.h).
//
// Main thread only.
#pragma once

#include "core/classidentity.h"
#include "base/str.h"
#include "core/window/window.h"

struct lua_State;

class TAdvertisement : public CV52::TWindow {
 public:
  static constexpr const char* kAdsFile = "promo/ads/ads.json";
  static constexpr const char* kPopupFile = "promo/ads/popuptemplate.json";

  // Lifts the pause between advertisements.
  TAdvertisement();
  ~TAdvertisement() override;

  JX_CLASS_IDENTITY(TAdvertisement, CV52::TWindow)

  // Adds the window type "Advertisement" to the type catalogue and to the
  // script of the moment.
  static bool Register();
  // "GetAdvertisement", "GetAdvertisementString", "GetAdvertisementOKString".
  static void BindRequestGlobals(lua_State* L);
  // "AdvertisementButton_appstore", "AdvertisementSetFocus",
  // "AdvertisementQPNOK".
  static void BindWindowGlobals(lua_State* L);

  // The script for a placement; empty when nothing is to be shown.
  static CV52::str GetScript(const CV52::str& placement, const CV52::str& level);
  // The key looked up in the placement's advertisement, then in its layout;
  // " " when neither has it.
  static CV52::str GetAdvertisementString(const CV52::str& placement, const CV52::str& key);
  // The key looked up in the popup file; " " when absent.
  static CV52::str GetAdvertisementOKString(const CV52::str& key);
  // Opens an http, https or mailto address through the host's opener;
  // anything else is refused with one line.
  static bool OpenAppStore(const CV52::str& address);
  // The focus to the top modal window's descendant of that name, or to
  // nothing for an empty name.
  static void FocusNamed(const CV52::str& name);
  // The OK popup's script for a message key; empty when it cannot be made.
  static CV52::str ShowOkPrompt(const CV52::str& key);
  // An address the store and agreement buttons may open.
  static bool IsOpenableAddress(const CV52::str& address);
};
