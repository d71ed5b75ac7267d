/*
 * Holds five Lua scripts as raw string literals, which can run only once their angle-bracket
 * macros have been replaced by Lua values. Each script sets up its fonts, and the helpers it
 * needs, as globals and then calls MakeDialog with a table of nested windows. Statements placed
 * after MakeDialog report or touch the dialog just made, so they have to stay last. Button
 * commands close a dialog by the name given to MakeDialog, so the two must agree. Several scripts
 * set the same globals, such as _promo_Button, so within one Lua state the script run last decides
 * their meaning.
 */
#include "mobile/coreservices/promotemplates.h"

// Positions, sizes and font heights pass through _promo_Scale, which must be defined first because
// the font tables call it while the script loads: with a scale of 0.5, a headline.x of 100 becomes
// 50. A kept section needs all its macros filled, so a button without data must have its section
// removed. Each section ends in a comma, which Lua accepts before a closing brace, so removing one
// leaves a valid table. Write no less-than or greater-than sign outside macros, not even in a Lua
// comment, since ContainsMacros would take such a pair for an unfilled macro.
const char* const gkAdvertisement = R"LUA(-- An interstitial advertisement, run as the modal dialog "advertisement".
function _promo_Scale(val)
  return <scale> * val
end

function _promo_SubmitMetrics(name)
  StartMetric(name)
  SetMetricStr(<type>)
  SetMetricStr(<subtype>)
  SetMetricStr(<category>)
  SetMetricStr(<campaign>)
  SetMetricStr(<level>)
  EndMetric(name)
end

_promo_HeadlineFont = { <headline.font>, _promo_Scale(<headline.size>), <headline.color> }
_promo_SublineFont = { <subline.font>, _promo_Scale(<subline.size>), <subline.color> }
_promo_ButtonFont = { <button.font>, _promo_Scale(<button.size>), <button.color> }
_promo_ButtonStyle = { doNotScale = true, font = _promo_ButtonFont, flags = kHAlignCenter + kVAlignCenter,
                       type = kPush }

-- A button; one with a label gets a text child in the button font.
function _promo_Button(button)
  return function()
    if button.label then
      table.insert(button, SelectLayer(kAllLayers))
      table.insert(button, FitToChildren())
      table.insert(button, AppendStyle({ font = _promo_ButtonFont, flags = kHAlignCenter + kVAlignCenter }))
      table.insert(button, Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "#" .. button.label })
      table.insert(button, PopStyle())
    end
    button.doNotScale = true
    Button(button)()
  end
end

MakeDialog {
  name = "advertisement",
  x = 0, y = 0, w = kMax, h = kMax,
  Bitmap {
    name = "bkgnd", x = kCenter, y = kCenter, image = <bkgnd>,
    Advertisement {
      name = "adwindow", x = 0, y = 0, w = kMax, h = kMax,
      Text { name = "headline", font = _promo_HeadlineFont, label = "#" .. <headline>,
             flags = kHAlignCenter + kVAlignTop,
             x = _promo_Scale(<headline.x>), y = _promo_Scale(<headline.y>),
             w = _promo_Scale(<headline.w>), h = _promo_Scale(<headline.h>) },
      Text { name = "subline", font = _promo_SublineFont, label = "#" .. <subline>,
             flags = kHAlignCenter + kVAlignTop,
             x = _promo_Scale(<subline.x>), y = _promo_Scale(<subline.y>),
             w = _promo_Scale(<subline.w>), h = _promo_Scale(<subline.h>) },
      SetStyle(_promo_ButtonStyle),
      -- {closebox.begin}
      _promo_Button { name = "close", x = _promo_Scale(<closebox.x>), y = _promo_Scale(<closebox.y>),
                      label = <closebox.label>, graphics = { <closebox.up>, <closebox.down> },
                      command = function()
                        _promo_SubmitMetrics("Cancel_Upsell")
                        PopModal("advertisement")
                      end },
      -- {closebox.end}
      -- {close.begin}
      _promo_Button { name = "close", x = _promo_Scale(<close.x>), y = _promo_Scale(<close.y>),
                      label = <close.label>, graphics = { <close.up>, <close.down> },
                      command = function()
                        _promo_SubmitMetrics("Cancel_Upsell")
                        PopModal("advertisement")
                      end },
      -- {close.end}
      -- {appstore.begin}
      _promo_Button { name = "appstore", x = _promo_Scale(<appstore.x>), y = _promo_Scale(<appstore.y>),
                      label = <appstore.label>, graphics = { <appstore.up>, <appstore.down> },
                      command = function()
                        _promo_SubmitMetrics("Click_Upsell")
                        AdvertisementButton_appstore(<appstore.id>)
                        PopModal("advertisement")
                      end },
      -- {appstore.end}
    },
  },
  -- {moregamesiga.begin}
  MoreGamesWidgetIGA { name = "moregamesiga" },
  -- {moregamesiga.end}
}

_promo_SubmitMetrics("View_Upsell")
)LUA";

// The name "popupok" is passed by gkEmailCapture to DoModalString together with its popup script,
// and the OK button pops the same name, so renaming it means changing these places together. The
// button's empty label still counts as true in Lua, where only nil and false are false, so
// _promo_Button does add a text child, whose label is then just "#". Unlike gkAdvertisement, the
// style and the background also carry a scale of _promo_Scale(1.0), which is the scale macro
// itself, for example 0.5. There are no optional sections here, so the script needs a value for
// each macro it contains.
const char* const gkQPNOk = R"LUA(-- A message with an OK button, run as the modal dialog "popupok".
function _promo_Scale(val)
  return <scale> * val
end

_promo_PopupFont = { <popup.font>, _promo_Scale(<popup.size>), <popup.color> }
_promo_ButtonStyle = { doNotScale = true, font = _promo_PopupFont, flags = kHAlignCenter + kVAlignCenter,
                       type = kPush, scale = _promo_Scale(1.0) }

function _promo_Button(button)
  return function()
    if button.label then
      table.insert(button, SelectLayer(kAllLayers))
      table.insert(button, FitToChildren())
      table.insert(button, AppendStyle({ font = _promo_PopupFont, flags = kHAlignCenter + kVAlignCenter }))
      table.insert(button, Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "#" .. button.label })
      table.insert(button, PopStyle())
    end
    button.doNotScale = true
    Button(button)()
  end
end

MakeDialog {
  name = "popupok",
  x = 0, y = 0, w = kMax, h = kMax,
  Bitmap {
    name = "yesnobackground", x = kCenter, y = kCenter, image = <popup.background>, scale = _promo_Scale(1.0),
    Text { name = "popuptext", font = _promo_PopupFont, label = "#" .. GetAdvertisementOKString(<popuptext>),
           flags = kHAlignCenter + kVAlignCenter,
           x = _promo_Scale(<popup.x>), y = _promo_Scale(<popup.y>),
           w = _promo_Scale(<popup.w>), h = _promo_Scale(<popup.h>) },
    SetStyle(_promo_ButtonStyle),
    _promo_Button { name = "popupok", x = _promo_Scale(<popupok.x>), y = _promo_Scale(<popupok.y>), label = "",
                    graphics = { <popupok.up>, <popupok.down> },
                    command = function() PopModal("popupok") end },
  },
}
)LUA";

// Button labels here are keys, not texts: "close.label" is looked up through
// GetAdvertisementString with the ad_id. The local agree must be declared above _promo_Submit and
// the toggle's command, because both capture that one variable; the last line sets the toggle to
// match its starting value. Submitting appends the answer to the campaign, so an igaemail_id of
// "spring" is sent as "spring_y" or "spring_n". The space before the two dots matters, as Lua
// rejects a number directly followed by them. In the ignore list the raw literal passes the
// backslashes on, and Lua reads them as one backslash and one double quote.
const char* const gkEmailCapture = R"LUA(-- An advertisement asking for an e-mail address, run as the modal dialog
-- "advertisement".
function _promo_Scale(val)
  return <scale> * val
end

function _promo_SubmitMetrics(name)
  StartMetric(name)
  SetMetricStr(<type>)
  SetMetricStr(<subtype>)
  SetMetricStr(<category>)
  SetMetricStr(<campaign>)
  SetMetricStr(<level>)
  EndMetric(name)
end

_promo_HeadlineFont = { <headline.font>, _promo_Scale(<headline.size>), <headline.color> }
_promo_SublineFont = { <subline.font>, _promo_Scale(<subline.size>), <subline.color> }
_promo_ButtonFont = { <button.font>, _promo_Scale(<button.size>), <button.color> }
_promo_EditFont = { <emailtextfield.font>, _promo_Scale(<emailtextfield.size>), <emailtextfield.color> }
_promo_ButtonStyle = { doNotScale = true, font = _promo_ButtonFont, flags = kHAlignCenter + kVAlignCenter,
                       type = kPush, scale = _promo_Scale(1.0) }

local agree = true

function _promo_Button(button)
  return function()
    if button.label then
      table.insert(button, SelectLayer(kAllLayers))
      table.insert(button, FitToChildren())
      table.insert(button, AppendStyle({ font = _promo_ButtonFont, flags = kHAlignCenter + kVAlignCenter }))
      table.insert(button, Text { name = "label", x = 0, y = 0, w = kMax, h = kMax,
                                  label = "#" .. GetAdvertisementString(<ad_id>, button.label) })
      table.insert(button, PopStyle())
    end
    button.doNotScale = true
    Button(button)()
  end
end

-- A refused address opens its message and keeps the dialog, the field
-- focused.
function _promo_Refuse(key)
  AdvertisementSetFocus("")
  DoModalString(AdvertisementQPNOK(key), "popupok")
  AdvertisementSetFocus("emailedit")
end

function _promo_Submit()
  local text = GetLabel("emailedit")
  if text == "" then
    _promo_Refuse("emptyemail")
  elseif not ServerIsValidEmail(text) then
    _promo_Refuse("invalidemail")
  else
    AdvertisementSetFocus("")
    local answer = "_n"
    if agree then
      answer = "_y"
    end
    ServerSubscribeEmail{ email = text, campaign = <email.igaemail_id> .. answer }
    _promo_SubmitMetrics("Click_Upsell")
    PopModal("advertisement")
  end
end

MakeDialog {
  name = "advertisement",
  x = 0, y = 0, w = kMax, h = kMax,
  Bitmap {
    name = "bkgnd", x = kCenter, y = kCenter, image = <bkgnd>,
    Advertisement {
      name = "adwindow", x = 0, y = 0, w = kMax, h = kMax,
      Text { name = "headline", font = _promo_HeadlineFont,
             label = "#" .. GetAdvertisementString(<ad_id>, "headline"), flags = kHAlignCenter + kVAlignTop,
             x = _promo_Scale(<headline.x>), y = _promo_Scale(<headline.y>),
             w = _promo_Scale(<headline.w>), h = _promo_Scale(<headline.h>) },
      Text { name = "subline", font = _promo_SublineFont,
             label = "#" .. GetAdvertisementString(<ad_id>, "subline"), flags = kHAlignCenter + kVAlignTop,
             x = _promo_Scale(<subline.x>), y = _promo_Scale(<subline.y>),
             w = _promo_Scale(<subline.w>), h = _promo_Scale(<subline.h>) },
      Bitmap {
        name = "nameeditbox", x = _promo_Scale(<emailtextfield.x>), y = _promo_Scale(<emailtextfield.y>),
        image = <emailtextfield.background>,
        TextEdit { name = "emailedit", font = _promo_EditFont, enablewindow = "enterok",
                   label = "#" .. GetAdvertisementString(<ad_id>, "email.textfield"),
                   x = _promo_Scale(6), y = _promo_Scale(8), w = kMax, h = _promo_Scale(60),
                   flags = kHAlignCenter + kVAlignCenter + kAutoShrink, length = 120,
                   ignore = "()\\\"'[],;:" },
      },
      SetStyle(_promo_ButtonStyle),
      _promo_Button { name = "textfieldbutton", x = _promo_Scale(<emailtextfield.x>),
                      y = _promo_Scale(<emailtextfield.y>), w = _promo_Scale(460), h = _promo_Scale(50),
                      command = function() AdvertisementSetFocus("emailedit") end },
      _promo_Button { name = "agreement", type = kToggle, x = _promo_Scale(<checkbox.x>), y = _promo_Scale(<checkbox.y>),
                      graphics = { <checkbox.up>, <checkbox.down>, <checkbox.over>, <checkbox.downover> },
                      command = function() agree = not agree end },
      _promo_Button { name = "agreementbutton", x = _promo_Scale(<agreement.x>), y = _promo_Scale(<agreement.y>),
                      label = "email.agreementtext", graphics = { <agreement.up>, <agreement.down> },
                      command = function() AdvertisementButton_appstore(<email.agreementlink>) end },
      -- {closebox.begin}
      _promo_Button { name = "close", x = _promo_Scale(<closebox.x>), y = _promo_Scale(<closebox.y>),
                      label = "closebox.label", graphics = { <closebox.up>, <closebox.down> },
                      command = function()
                        _promo_SubmitMetrics("Cancel_Upsell")
                        PopModal("advertisement")
                      end },
      -- {closebox.end}
      -- {close.begin}
      _promo_Button { name = "close", x = _promo_Scale(<close.x>), y = _promo_Scale(<close.y>),
                      label = "close.label", graphics = { <close.up>, <close.down> },
                      command = function()
                        _promo_SubmitMetrics("Cancel_Upsell")
                        PopModal("advertisement")
                      end },
      -- {close.end}
      -- {email.begin}
      _promo_Button { name = "enterok", default = true, x = _promo_Scale(<submit.x>), y = _promo_Scale(<submit.y>),
                      label = "email.submit.label", graphics = { <email.submit.up>, <email.submit.down> },
                      command = _promo_Submit },
      -- {email.end}
    },
  },
  -- {moregamesiga.begin}
  MoreGamesWidgetIGA { name = "moregamesiga" },
  -- {moregamesiga.end}
}

_promo_SubmitMetrics("View_Upsell")
SetChecked("agreement", agree)
)LUA";

// Follows the same check as gkEmailCapture, first an empty and then an invalid address, but
// subscribes with the address alone: no campaign, no agreement answer and no metrics. Coordinates
// from macros go through Unit, so there is no scale macro to fill. The submit button lies outside
// the optional sections, so its macros are needed whichever close button is kept. The image macro
// bkgnd and the position macros bkgnd.x and bkgnd.y are separate names and each needs its own
// value. The last line puts the focus in the address field, which exists only after MakeDialog has
// built it.
const char* const gkEnterEmail = R"LUA(-- The dialog "enteremail" asking for an e-mail address.
_promo_HeadlineFont = { <headline.font>, Unit(<headline.size>), <headline.color> }
_promo_SublineFont = { <subline.font>, Unit(<subline.size>), <subline.color> }
_promo_ButtonFont = { <button.font>, Unit(<button.size>), <button.color> }
_promo_EditFont = { <emailtextfield.font>, Unit(<emailtextfield.size>), <emailtextfield.color> }
_promo_ButtonStyle = { doNotScale = true, font = _promo_ButtonFont, flags = kHAlignCenter + kVAlignCenter,
                       type = kPush, scale = 1.0 }

function GetStartEditEmailText()
  return <email.textfield>
end

function _promo_Button(button)
  return function()
    if button.label then
      table.insert(button, SelectLayer(kAllLayers))
      table.insert(button, FitToChildren())
      table.insert(button, AppendStyle({ font = _promo_ButtonFont, flags = kHAlignCenter + kVAlignCenter }))
      table.insert(button, Text { name = "label", x = 0, y = 0, w = kMax, h = kMax,
                                  label = "#" .. GetEnterEmailString(<ad_id>, button.label) })
      table.insert(button, PopStyle())
    end
    button.doNotScale = true
    Button(button)()
  end
end

-- A refused address opens its message and keeps the dialog, the field
-- focused.
function _promo_Refuse(key)
  EnterEmailSetFocus("")
  DoModalString(EnterEmailQPNOK(key), "popupok")
  EnterEmailSetFocus("emailedit")
end

function _promo_Submit()
  local text = GetLabel("emailedit")
  if text == "" then
    _promo_Refuse("emptyemail")
  elseif not ServerIsValidEmail(text) then
    _promo_Refuse("invalidemail")
  else
    EnterEmailSetFocus("")
    ServerSubscribeEmail{ email = text }
    PopModal("enteremail")
  end
end

MakeDialog {
  name = "enteremail",
  x = Unit(<size.x>), y = Unit(<size.y>), w = Unit(<size.w>), h = Unit(<size.h>),
  Bitmap {
    name = "bkgnd", x = Unit(<bkgnd.x>), y = Unit(<bkgnd.y>), image = <bkgnd>,
    EnterEmail {
      name = "enteremailwindow", x = 0, y = 0, w = kMax, h = kMax,
      Text { name = "headline", font = _promo_HeadlineFont,
             label = "#" .. GetEnterEmailString(<ad_id>, "headline"), flags = kHAlignCenter + kVAlignTop,
             x = Unit(<headline.x>), y = Unit(<headline.y>), w = Unit(<headline.w>), h = Unit(<headline.h>) },
      Text { name = "subline", font = _promo_SublineFont,
             label = "#" .. GetEnterEmailString(<ad_id>, "subline"), flags = kHAlignCenter + kVAlignTop,
             x = Unit(<subline.x>), y = Unit(<subline.y>), w = Unit(<subline.w>), h = Unit(<subline.h>) },
      Bitmap {
        name = "nameeditbox", x = Unit(<emailtextfield.x>), y = Unit(<emailtextfield.y>),
        image = <emailtextfield.background>,
        TextEdit { name = "emailedit", font = _promo_EditFont,
                   label = "#" .. GetEnterEmailString(<ad_id>, "email.textfield"),
                   x = 6, y = 8, w = kMax, h = 60, flags = kHAlignCenter + kVAlignCenter + kAutoShrink,
                   length = 120, ignore = "()\\\"'[],;:" },
      },
      SetStyle(_promo_ButtonStyle),
      _promo_Button { name = "textfieldbutton", x = Unit(<emailtextfield.x>), y = Unit(<emailtextfield.y>),
                      w = 460, h = 50, command = function() EnterEmailSetFocus("emailedit") end },
      -- {closebox.begin}
      _promo_Button { name = "close", x = Unit(<closebox.x>), y = Unit(<closebox.y>), label = "closebox.label",
                      graphics = { <closebox.up>, <closebox.down> },
                      command = function() PopModal("enteremail") end },
      -- {closebox.end}
      -- {close.begin}
      _promo_Button { name = "close", x = Unit(<close.x>), y = Unit(<close.y>), label = "close.label",
                      graphics = { <close.up>, <close.down> },
                      command = function() PopModal("enteremail") end },
      -- {close.end}
      _promo_Button { name = "enterok", default = true, x = Unit(<submit.x>), y = Unit(<submit.y>),
                      label = "email.submit.label", graphics = { <email.submit.up>, <email.submit.down> },
                      command = _promo_Submit },
    },
  },
}

EnterEmailSetFocus("emailedit")
)LUA";

// The button is a plain Button with its type given in place, because this script defines neither
// _promo_Button nor a button style; _promo_PopupFont is the only global it sets. The dialog name
// has to stay "popupok", since gkEnterEmail passes that name to DoModalString and the OK command
// pops it. The image comes from bkgnd.image here, not from bkgnd as in gkEnterEmail. The popuptext
// macro is an argument, not the final label: a value of abc gives GetEnterEmailOKString("abc"),
// and "#" is put in front of what that returns.
const char* const gkEnterEmailQPNOk = R"LUA(-- A message with an OK button, run as the modal dialog "popupok".
_promo_PopupFont = { <popup.font>, Unit(<popup.size>), <popup.color> }

MakeDialog {
  name = "popupok",
  x = 0, y = 0, w = kMax, h = kMax,
  Bitmap {
    name = "yesnobackground", x = Unit(<bkgnd.x>), y = Unit(<bkgnd.y>), image = <bkgnd.image>,
    Text { name = "popuptext", font = _promo_PopupFont, label = "#" .. GetEnterEmailOKString(<popuptext>),
           flags = kHAlignCenter + kVAlignCenter,
           x = Unit(<popup.x>), y = Unit(<popup.y>), w = Unit(<popup.w>), h = Unit(<popup.h>) },
    Button { name = "popupok", x = Unit(<popupok.x>), y = Unit(<popupok.y>), type = kPush,
             graphics = { <popupok.up>, <popupok.down> },
             command = function() PopModal("popupok") end },
  },
}
)LUA";
