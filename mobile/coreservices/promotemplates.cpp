#include "mobile/coreservices/promotemplates.h"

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
