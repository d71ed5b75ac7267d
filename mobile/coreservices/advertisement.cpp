/*
 * Turns the promotion JSON files into Lua window scripts and answers the calls those scripts make.
 * GetScript passes the interval check, selects an advertisement and a layout, strips unneeded
 * sections and fills the template's macros; an empty result at any stage means nothing is shown.
 * The text lookups ask for the files by name on each call, so this class holds no parsed data. The
 * pacing state lives in the promotional network, where GetScript sets the last request time and
 * the window's constructor clears it.
 */
#include "mobile/coreservices/advertisement.h"

#include <cstdio>
#include <string>

#include "base/debug.h"
#include "core/lua/binding.h"
#include "core/platformservices.h"
#include "core/services.h"
#include "core/window/modal_window.h"
#include "core/window/window_manager.h"
#include "core/window/window_types.h"
#include "host/timesource.h"
#include "mobile/coreservices/promoscript.h"
#include "mobile/coreservices/promostr.h"
#include "mobile/coreservices/promotemplates.h"
#include "mobile/coreservices/promotionalnetwork.h"

using CV52::str;
using promo::Str;

namespace {

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  for (size_t i = 0; prefix[i]; ++i) {
    if (i >= text.size()) return false;
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// "adtimedelta" of the ad file's "config", an integer or decimal text.
void ApplyConfig(const Json::Value& file, TPromotionalNetwork* network) {
  // A file without the setting, or with a value that is neither an integer nor text, leaves the
  // interval already in force unchanged.
  if (!file.isObject() || !file["config"].isObject()) return;
  const Json::Value& delta = file["config"]["adtimedelta"];
  if (delta.isInt()) network->mMinimumAdIntervalSeconds = delta.asInt();
  else if (delta.isString()) network->mMinimumAdIntervalSeconds = str(delta.asCString()).to_int();
}

}  // namespace

TAdvertisement::TAdvertisement() {
  // GetScript reads 0 as "no earlier request", so the next request passes whatever the interval
  // is.
  if (TPromotionalNetwork* network = TPromotionalNetwork::GetInstance()) network->mLastAdTime = 0;
}

TAdvertisement::~TAdvertisement() = default;

bool TAdvertisement::Register() {
  CV52::jxTypeCatalogue().AddWindowType(str("Advertisement"), ClassId());
  // The window manager may not exist yet at this point; the catalogue entry above is made either
  // way.
  if (CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance()) wm->AddWindowType(str("Advertisement"), ClassId());
  return true;
}

void TAdvertisement::BindRequestGlobals(lua_State* L) {
  CV52::jxLuaBind(L, "GetAdvertisement", &TAdvertisement::GetScript);
  CV52::jxLuaBind(L, "GetAdvertisementString", &TAdvertisement::GetAdvertisementString);
  CV52::jxLuaBind(L, "GetAdvertisementOKString", &TAdvertisement::GetAdvertisementOKString);
}

void TAdvertisement::BindWindowGlobals(lua_State* L) {
  CV52::jxLuaBind(L, "AdvertisementButton_appstore", &TAdvertisement::OpenAppStore);
  CV52::jxLuaBind(L, "AdvertisementSetFocus", &TAdvertisement::FocusNamed);
  CV52::jxLuaBind(L, "AdvertisementQPNOK", &TAdvertisement::ShowOkPrompt);
}

str TAdvertisement::GetScript(const str& placement, const str& level) {
  TPromotionalNetwork* network = TPromotionalNetwork::GetInstance();
  if (!network) return str();
  const int64_t now = CV52::jxGetWallSeconds();
  const Json::Value file = promoscript::ReadJsonFile(str(kAdsFile));
  ApplyConfig(file, network);
  // With an interval of 60 and a last request at 1000, a request at 1059 gets an empty script and
  // one at 1060 goes on.
  if (network->mLastAdTime != 0 && now - network->mLastAdTime < network->mMinimumAdIntervalSeconds) return str();
  // The time is taken before an advertisement is chosen, so a request that fails further down, for
  // want of a layout or a macro, still starts the pause.
  network->mLastAdTime = now;

  const Json::Value ad = promoscript::SelectEntry(file, "ads", placement, true);
  const bool email = ad.isObject() && ad.isMember("email");
  // The e-mail capture is offered only with a preference store.
  if (email && !network->GetPrefs()) return str();
  std::string script = email ? gkEmailCapture : gkAdvertisement;
  const Json::Value layout = promoscript::SelectLayout(promoscript::ReadJsonFile(Str(promoscript::GetString(ad, "template"))));
  if (!layout.isObject()) return str();

  for (const char* section : {"closebox", "close", "appstore", "email"})
    promoscript::RemoveUnnecessaryButton(&script, ad.isMember(section), section);
  // With a preference store this section is left as the template has it; without one it depends on
  // the advertisement having the member.
  if (!network->GetPrefs()) promoscript::RemoveUnnecessaryButton(&script, ad.isMember("moregamesiga"), "moregamesiga");

  promoscript::TMacros macros;
  promoscript::CollectMacros(ad, "", &macros);
  promoscript::CollectMacros(layout, "", &macros);
  const std::string id = placement.get_utf8();
  // The computed macros are assigned after both collections, so they replace values of the same
  // name that came from the JSON.
  macros["ad_id"] = promoscript::LuaString(id);
  char scale[32];
  std::snprintf(scale, sizeof scale, "%f", static_cast<double>(promoscript::ScaleFactor()));
  // The scale enters the script as bare number text, 1.5 becoming "1.500000", while the text
  // values go through LuaString first.
  macros["scale"] = scale;
  macros["category"] = promoscript::LuaString(id == "pregame" ? "PGA" : id == "returntogame" ? "RGA" : "IGA");
  macros["level"] = promoscript::LuaString(level.get_utf8());
  script = promoscript::FillMacros(script, macros);
  // A script with a macro still in it is incomplete, so the whole advertisement is withheld
  // instead of being run half filled.
  if (promoscript::ContainsMacros(script)) {
    jxWriteDbg(str::getFormatted("TAdvertisement: the advertisement for %s leaves a macro unfilled; none is shown",
                                 jxLogExcerpt(placement)));
    return str();
  }
  return Str(script);
}

str TAdvertisement::GetAdvertisementString(const str& placement, const str& key) {
  const Json::Value file = promoscript::ReadJsonFile(str(kAdsFile));
  const Json::Value ad = promoscript::SelectEntry(file, "ads", placement, true);
  std::string text = key.get_utf8();
  // The variable carries the key in and the found text out. The advertisement is asked first, so
  // its text wins over the layout's, and the layout file is read only after a miss.
  if (promoscript::GetStringFromJson(&text, ad)) return Str(text);
  const Json::Value layout = promoscript::SelectLayout(promoscript::ReadJsonFile(Str(promoscript::GetString(ad, "template"))));
  if (promoscript::GetStringFromJson(&text, layout)) return Str(text);
  return str(" ");
}

str TAdvertisement::GetAdvertisementOKString(const str& key) {
  std::string text = key.get_utf8();
  if (promoscript::GetStringFromJson(&text, promoscript::ReadJsonFile(str(kPopupFile)))) return Str(text);
  return str(" ");
}

bool TAdvertisement::IsOpenableAddress(const str& address) {
  const std::string text = address.get_utf8();
  // Spaces, control characters and DEL are refused before the scheme is looked at. The cast
  // matters where char is signed: a UTF-8 byte such as 0xC3 would otherwise be negative, compare
  // below 0x20 and be refused.
  for (const char c : text)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
  return StartsWithNoCase(text, "http://") || StartsWithNoCase(text, "https://") || StartsWithNoCase(text, "mailto:");
}

bool TAdvertisement::OpenAppStore(const str& address) {
  if (!IsOpenableAddress(address)) {
    jxWriteDbg(str::getFormatted("TAdvertisement: %s is not an http, https or mailto address and is not opened",
                                 jxLogExcerpt(address)));
    return false;
  }
  return CV52::TEngineServices::Get().GetPlatformServices().OpenUrl(address);
}

void TAdvertisement::FocusNamed(const str& name) {
  CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance();
  if (!wm) return;
  CV52::TWindow* target = nullptr;
  // An empty name, or a name given while no modal window is open, leaves the target null, and
  // SetFocus is then called with null.
  if (!name.empty())
    if (CV52::TModalWindow* top = wm->GetTopModalWindow()) target = top->GetChildWindow(name, -1);
  wm->SetFocus(target);
}

str TAdvertisement::ShowOkPrompt(const str& key) {
  const Json::Value popup = promoscript::ReadJsonFile(str(kPopupFile));
  if (!popup.isObject()) return str();
  promoscript::TMacros macros;
  // The prompt does not carry the key alone: "sent" becomes "message.sent" before it is put into
  // the script.
  macros["popuptext"] = promoscript::LuaString(std::string("message.") + key.get_utf8());
  promoscript::CollectMacros(popup, "", &macros);
  char scale[32];
  std::snprintf(scale, sizeof scale, "%f", static_cast<double>(promoscript::ScaleFactor()));
  macros["scale"] = scale;
  const std::string script = promoscript::FillMacros(gkQPNOk, macros);
  return promoscript::ContainsMacros(script) ? str() : Str(script);
}
