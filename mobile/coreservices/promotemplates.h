// The Lua templates of the promotion windows, filled by promoscript.h: the
// interstitial advertisement and its OK popup, the e-mail capture
// advertisement, and the dedicated e-mail capture dialog and its popup. A template's macros stand
// where a Lua value goes (never inside quotes of its own); its optional
// sections lie between the marker comments "-- {name.begin}" and
// "-- {name.end}". Their globals begin with "_promo_" so that they cannot
// meet the game's.
//
// Configuration read: none.
#pragma once

// The advertisement: the dialog "advertisement" with its background, texts
// and the "closebox", "close" and "appstore" buttons, the "moregamesiga"
// widget, and the metric blocks "View_Upsell", "Click_Upsell" and
// "Cancel_Upsell".
extern const char* const gkAdvertisement;
// The OK popup of the e-mail capture advertisement: the dialog "popupok".
extern const char* const gkQPNOk;
// The e-mail capture advertisement: the dialog "advertisement" with the
// address field, the agreement toggle and the submit button.
extern const char* const gkEmailCapture;
// The dedicated e-mail capture dialog "enteremail"; sizes go through the
// game's Lua function "Unit".
extern const char* const gkEnterEmail;
// Its OK popup, the dialog "popupok".
extern const char* const gkEnterEmailQPNOk;
