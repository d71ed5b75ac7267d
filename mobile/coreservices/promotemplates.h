// The Lua templates of the promotion windows, filled by promoscript.h: the
// interstitial advertisement and its OK popup. A template's macros stand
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
